// Axis and spindle names: the byte count of a name, the map and the checks,
// the spindle's name form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/datatables/exec_fixture.h"

namespace {

using exectest::ExecTest;

// Path 1 is the path under test. Its axes 0 and 1 sit in node-wide rows 3 and 4 and its spindles 0
// and 1 in rows 2 and 3, so a reader that skipped the mapping would land on another row. Tests
// that need a table missing call start() again with a new build function.
class NameReaders : public ExecTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        // Set before start(), because the build function from names() fills the tables from this
        // model.
        model.paths[1].current_spindle = 1;  // node-wide spindle 3
        start(names());
    }
    // Gives a build function for start(). It captures this and reads model when it runs, so it
    // must not outlive the fixture. The removal has to follow the build that creates the table;
    // the default of -1 removes none.
    exectest::Build names(int absent = -1) {
        return [this, absent](sim::NodeSim& n) {
            sim::build_name_tables(n, model);
            if (absent >= 0) sim::remove_table(n, absent);
        };
    }
};

// Fill byte for the output buffer. No letter of ABCDEFGH has this value, so a byte copied too far
// is seen.
constexpr uint8_t kUntouched = 0xEE;

// What a name of `length` gives: the bytes read (>= 0) or the result, for a
// field of 8 bytes (tables 44, 77) and of 4 bytes (table 181).
struct LengthCase {
    // The length stored in the table, which may be negative or longer than the field. Length 3
    // reads 4 bytes and 7 reads 8, yet 5 reads 5. With capacity 16 the lengths 9 and 11 still give
    // -3, so the field limits them and not the caller's buffer. The last row breaks both limits of
    // the 4-byte field, and -3 shows that the field is tested before the capacity.
    int32_t length;
    uint32_t capacity;
    int32_t field8;
    int32_t field4;
};
const LengthCase kLengths[] = {
    {0, 8, 0, 0},   {2, 8, 2, 2},   {3, 8, 4, 4},    {4, 8, 4, 4},   {5, 8, 5, -3},
    {7, 8, 8, -3},  {8, 8, 8, -3},  {9, 16, -3, -3}, {11, 16, -3, -3},
    {-1, 8, -3, -3}, {-5, 8, -3, -3},
    {3, 3, -4, -4},  // the pad byte must fit too
    {7, 7, -4, -3},
};

TEST_F(NameReaders, NameLengthsFillOrOverflowTheirSlot) {
    const std::string bytes = "ABCDEFGH";
    using Read = std::function<int32_t(uint8_t*, uint32_t, int32_t*)>;
    // Each form pairs a writer and a reader of the same table row, row 3. The readers reach it
    // differently: as axis 0 of path 1 through the map, by the node-wide index 3, or as spindle 1
    // of path 1.
    struct Form {
        const char* name;
        bool field4;
        std::function<void(int32_t)> put;
        Read read;
    } const forms[] = {
        {"axis", false, [&](int32_t l) { sim::put_axis_name(node(), 3, l, bytes); },
         [&](uint8_t* b, uint32_t cap, int32_t* len) {
             // Starts at a value that no case stores, so a reader that leaves the length alone
             // fails. The cast below turns a stored -1 back into -1 for the comparison.
             uint32_t l = 0xDEAD;
             const int32_t r = dt::read_dt_axis_name(0, b, cap, &l, h(), 1);
             *len = static_cast<int32_t>(l);
             return r;
         }},
        {"axis node", false, [&](int32_t l) { sim::put_axis_name(node(), 3, l, bytes); },
         [&](uint8_t* b, uint32_t cap, int32_t* len) {
             uint32_t l = 0xDEAD;
             const int32_t r = dt::read_dt_axis_name_node(3, b, cap, &l, 1, h(), 0);
             *len = static_cast<int32_t>(l);
             return r;
         }},
        {"spindle", false, [&](int32_t l) { sim::put_spindle_name(node(), 3, 0, l, bytes); },
         [&](uint8_t* b, uint32_t cap, int32_t* len) {
             uint32_t l = 0xDEAD;
             const int32_t r = dt::read_dt_spindle_name(1, b, cap, &l, h(), 1);
             *len = static_cast<int32_t>(l);
             return r;
         }},
        {"extended", true, [&](int32_t l) { sim::put_axis_name_ext(node(), 3, static_cast<int16_t>(l), bytes); },
         [&](uint8_t* b, uint32_t cap, int32_t* len) {
             int16_t l = 0x7EAD;
             const int32_t r = dt::read_dt_axis_name_ext(0, b, cap, &l, h(), 1);
             *len = l;
             return r;
         }},
    };
    for (const Form& f : forms) {
        for (const LengthCase& c : kLengths) {
            SCOPED_TRACE(std::string(f.name) + " length " + std::to_string(c.length) + " capacity " +
                         std::to_string(c.capacity));
            f.put(c.length);
            // Larger than the greatest capacity, 16, so a write past the capacity still lands in
            // the array and is found below.
            uint8_t buf[20];
            std::memset(buf, kUntouched, sizeof buf);
            int32_t length = 0;
            const int32_t r = f.read(buf, c.capacity, &length);
            const int32_t want = f.field4 ? c.field4 : c.field8;
            EXPECT_EQ(length, c.length);  // the length is handed out in every case
            // A refusal counts as 0 bytes, so the loop below then checks the whole buffer.
            const uint32_t n = want >= 0 ? static_cast<uint32_t>(want) : 0;
            EXPECT_EQ(r, want >= 0 ? dt::kDone : want);
            // For length 3 the expected text is ABCD: the pad byte is the table's own fourth byte,
            // not a zero.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), bytes.substr(0, n));
            for (uint32_t i = n; i < sizeof buf; ++i) ASSERT_EQ(buf[i], kUntouched) << "byte " << i;
        }
    }
}

TEST_F(NameReaders, AxisNamesGoThroughTheMapAndTheChecks) {
    // A decoy: row 0 is what axis 0 of path 1 would give if the map were skipped.
    sim::put_axis_name(node(), 0, 2, "X0", 0x1111);
    sim::put_axis_name(node(), 3, 2, "X3", 0x3333);
    sim::put_axis_name(node(), 4, 2, "Y4", 0x4444);
    uint8_t name[8] = {};
    uint32_t length = 0, word = 0;
    EXPECT_EQ(dt::read_dt_axis_name(0, name, 8, &length, h(), 1), dt::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 2), "X3");
    EXPECT_EQ(dt::read_dt_axis_name_word(1, &word, h(), 1), dt::kDone);
    EXPECT_EQ(word, 0x4444u);

    // Axis 2 is past path 1's two axes; nothing is written.
    length = word = 77;
    EXPECT_EQ(dt::read_dt_axis_name(2, name, 8, &length, h(), 1), dt::kOutOfRange);
    EXPECT_EQ(dt::read_dt_axis_name_word(-1, &word, h(), 1), dt::kOutOfRange);
    int16_t ext = 77;
    EXPECT_EQ(dt::read_dt_axis_name_ext(2, name, 8, &ext, h(), 1), dt::kOutOfRange);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(ext, 77);

    // The node-wide form: by index, or by the path's map, inside the rows.
    std::memset(name, 0, sizeof name);
    EXPECT_EQ(dt::read_dt_axis_name_node(4, name, 8, &length, 1, h(), 0), dt::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 2), "Y4");
    std::memset(name, 0, sizeof name);
    EXPECT_EQ(dt::read_dt_axis_name_node(0, name, 8, &length, 0, h(), 1), dt::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 2), "X3");
    for (int32_t bad : {-1, 32, 1000}) {
        EXPECT_EQ(dt::read_dt_axis_name_node(bad, name, 8, &length, 1, h(), 0), dt::kOutOfRange) << bad;
    }

    // Without data table 41 the path's own axis number stands.
    start([this](sim::NodeSim& n) {
        // The full set is built first, so that only table 41 is missing. Axis 0 of path 1 then
        // means row 0, where it meant row 3 before.
        names()(n);
        sim::remove_table(n, 41);
        sim::put_axis_name(n, 0, 2, "X0");
    });
    EXPECT_EQ(dt::read_dt_axis_name(0, name, 8, &length, h(), 1), dt::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 2), "X0");

    // Each table is removed in turn, and a reader may report kAbsent just when its own table is
    // the missing one. Other results are not told apart here.
    for (int table : {44, 181}) {
        SCOPED_TRACE(table);
        start(names(table));
        EXPECT_EQ(dt::read_dt_axis_name(0, name, 8, &length, h(), 0) == dt::kAbsent,
                  table == 44);
        EXPECT_EQ(dt::read_dt_axis_name_ext(0, name, 8, &ext, h(), 0) == dt::kAbsent, table == 181);
        EXPECT_EQ(dt::read_dt_axis_name_node(0, name, 8, &length, 1, h(), 0) == dt::kAbsent, table == 44);
        EXPECT_EQ(dt::read_dt_axis_name_word(0, &word, h(), 0) == dt::kAbsent, table == 44);
    }
}

TEST_F(NameReaders, SpindleNameFormFollowsTheControlSignal) {
    sim::put_spindle_name(node(), 2, 0, 5, "FORM0");
    sim::put_spindle_name(node(), 2, 1, 6, "FORM1X");
    sim::put_spindle_name_word(node(), 2, 0xABCD);
    // Bit 1 of the signal byte picks the form: 0x01 has it clear and reads form 0, while 0x02 and
    // 0xFF have it set and read form 1.
    struct Case {
        uint8_t byte5;
        const char* name;
    } const cases[] = {{0x00, "FORM0"}, {0x01, "FORM0"}, {0x02, "FORM1X"}, {0xFF, "FORM1X"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte5));
        sim::put_spindle_signal_byte5(node(), 2, c.byte5);
        uint8_t name[8] = {};
        uint32_t length = 0;
        EXPECT_EQ(dt::read_dt_spindle_name(0, name, 8, &length, h(), 1), dt::kDone);
        EXPECT_EQ(length, std::strlen(c.name));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name), length), c.name);
    }
    uint32_t word = 0;
    EXPECT_EQ(dt::read_dt_spindle_name_word(0, &word, h(), 1), dt::kDone);
    EXPECT_EQ(word, 0xABCDu);

    // -1 is the path's current spindle (node-wide 3); -2 is no spindle.
    sim::put_spindle_name(node(), 3, 0, 2, "S3");
    sim::put_spindle_name_word(node(), 3, 0x3333);
    uint8_t name[8] = {};
    uint32_t length = 0;
    // Spindle 2's signal byte is still 0xFF from the loop, yet form 0 is read here: the form
    // follows the signal of the spindle being read.
    EXPECT_EQ(dt::read_dt_spindle_name(-1, name, 8, &length, h(), 1), dt::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), length), "S3");
    EXPECT_EQ(dt::read_dt_spindle_name_word(-1, &word, h(), 1), dt::kDone);
    EXPECT_EQ(word, 0x3333u);
    EXPECT_EQ(dt::read_dt_spindle_name(-2, name, 8, &length, h(), 1), dt::kOutOfRange);
    // Path 1 has spindles 0 and 1, so 2 is the first number refused.
    EXPECT_EQ(dt::read_dt_spindle_name(2, name, 8, &length, h(), 1), dt::kOutOfRange);

    // Without data table 35 the name is read in form 0; without 77 it fails.
    start([this](sim::NodeSim& n) {
        names(35)(n);
        sim::put_spindle_name(n, 2, 0, 5, "FORM0");
        sim::put_spindle_name(n, 2, 1, 6, "FORM1X");
    });
    EXPECT_EQ(dt::read_dt_spindle_name(0, name, 8, &length, h(), 1), dt::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), length), "FORM0");
    start(names(77));
    EXPECT_EQ(dt::read_dt_spindle_name(0, name, 8, &length, h(), 1), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_spindle_name_word(0, &word, h(), 1), dt::kAbsent);
}

// The names are stored before the sweep, each with a length that its field and the 8-byte buffer
// accept, so that a refusal over the length cannot stand in for a link failure.
TEST_F(NameReaders, EveryReaderPassesTheLinkFaultSweep) {
    sim::put_axis_name(node(), 3, 3, "ABC");
    sim::put_axis_name_ext(node(), 3, 3, "ABC");
    // Stored in form 1, which the signal byte 0x02 below selects. Its 7 bytes read as 8 and fill
    // the buffer exactly.
    sim::put_spindle_name(node(), 3, 1, 7, "SPINDLE");
    sim::put_spindle_signal_byte5(node(), 3, 0x02);
    uint8_t name[8];
    uint32_t length = 0, word = 0;
    int16_t ext = 0;
    const exectest::Reader readers[] = {
        [&](LibHandle* r, int32_t p) { return dt::read_dt_axis_name(0, name, 8, &length, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_axis_name_ext(0, name, 8, &ext, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_axis_name_node(0, name, 8, &length, 0, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_axis_name_word(0, &word, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_spindle_name(-1, name, 8, &length, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_spindle_name_word(1, &word, r, p); },
    };
    for (size_t i = 0; i < std::size(readers); ++i) {
        SCOPED_TRACE(i);
        sweep(readers[i]);
    }
}

}  // namespace
