// Per-path status and program readers, and the guarded record copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "src/datatables/readers.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;

// Three paths let the tests compare path 0 with path 2. A reader that ignored its path argument,
// or stepped by a wrong record size, would still pass for path 0 but not for path 2.
constexpr int kPaths = 3;

// The tests share one simulated controller and one open handle. They change the controller's
// tables directly through node() and read them back through the library, so the expected values
// come from the simulator and not from the code under test.
class StatusReaders : public LibraryTest {
   protected:
    // handle is still 0 at this point, so restart_without has nothing to free and just builds the
    // library and opens the handle.
    void SetUp() override { restart_without({}); }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    // A fresh controller and handle. The node caches a table's address once
    // found, so a table of the model is made absent before the open.
    void restart_without(std::initializer_list<int> tables) {
        // A test may call this again after SetUp. The handle then has to be given back while the
        // library it was opened on still exists; 0 means that none is open yet.
        if (handle != 0) cnc_freelibhndl(handle);
        // Destroys the old instance before the new one is constructed. The assignment on the next
        // line alone would build the new library while the old one was still alive.
        lib.reset();
        lib = std::make_unique<testsupport::SimLibrary>(sim::make_node(kPaths, 2, 1));
        // These tests lay out the background and per-path status tables
        // themselves.
        for (int t : {110, 164, 172}) sim::remove_table(node(), t);
        for (int t : tables) sim::remove_table(node(), t);
        handle = open();
    }
    // The handle's record with a fresh call context, as callers pass it.
    LibHandle* h() {
        // The context is reset at every use, so two reads in a row within one test do not share
        // what the first one left behind.
        LibHandle* r = testsupport::record(handle);
        frame::reset_call_context(r);
        return r;
    }
    // Looked up on each use because restart_without replaces the whole library; a reference kept
    // across such a call would dangle.
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    // Adds a table filled with a byte pattern that makes every field of it
    // differ from its neighbours.
    void add_patterned(int table, uint32_t bytes) {
        // Byte i holds i * 7 + table, cut to 8 bits: table 1 starts 1, 8, 15, 22 and table 78
        // starts 78, 85, 92. As 7 is odd, a value comes back only after 256 bytes, so a wrong
        // offset shows up, and so does a wrong table at the same offset.
        sim::add_table(node(), table, bytes);
        std::vector<uint8_t> fill(bytes);
        for (uint32_t i = 0; i < bytes; ++i) fill[i] = static_cast<uint8_t>(i * 7 + table);
        sim::table_put_bytes(node(), table, 0, fill.data(), bytes);
    }
    // Takes the controller's own byte offset. The XOR 1 of byte_link belongs only to addresses
    // looked up in the transfer log.
    void put_byte(int table, uint32_t offset, uint8_t v) { sim::table_put_bytes(node(), table, offset, &v, 1); }
    // Link address the library sends for the single-byte read of controller
    // byte `offset` of `table` (the link byte is the controller byte XOR 1).
    uint32_t byte_link(int table, uint32_t offset) { return (sim::table_address(node(), table) + offset) ^ 1u; }
    // Counts reads whose start and length both match exactly. A record fetched in two pieces, or
    // as part of a larger block, is not counted, and that is what lets the tests prove a copy was
    // a single transfer.
    size_t reads_at(uint32_t address, uint32_t length) const {
        size_t n = 0;
        for (const sim::Transfer& t : lib->ctrl.log) n += (t.op == sim::Op::Read && t.address == address && t.length == length);
        return n;
    }
    // The log is emptied before it is switched on, so the counts cover just the call that follows.
    // The tests switch logging off again before they evaluate it.
    void log_on() {
        ctrl().clear_log();
        ctrl().logging = true;
    }
    // 0 stands for no open handle; restart_without relies on that value.
    uint16_t handle = 0;
};

// ---- Words of the status block and the other per-path items ----

using U32Reader = int32_t (*)(uint32_t*, LibHandle*, int32_t);

// One row ties a reader to the place its word must come from. The readers share one signature, so
// a single loop can check them all.
struct WordCase {
    const char* name;
    U32Reader read;
    int table;
    uint32_t offset;  // within the path's 44-byte record
};

// Readers with the suffix _bg use table 110, the others table 1, and a pair shares its offset,
// such as 12 for both status_w12 rows. read_dt_status_w20 is not listed because it chooses between
// two tables and has its own test below.
const WordCase kStatusWords[] = {
    {"exe_prgnum", dt::read_dt_exe_prgnum, 1, 0},
    {"exe_prgnum_bg", dt::read_dt_exe_prgnum_bg, 110, 0},
    {"seqnum", dt::read_dt_seqnum, 1, 4},
    {"seqnum_bg", dt::read_dt_seqnum_bg, 110, 4},
    {"prgnum2", dt::read_dt_prgnum2, 1, 8},
    {"status_w12", dt::read_dt_status_w12, 1, 12},
    {"status_w12_bg", dt::read_dt_status_w12_bg, 110, 12},
    {"status_w16", dt::read_dt_status_w16, 1, 16},
    {"status_w16_bg", dt::read_dt_status_w16_bg, 110, 16},
    {"status_w20_bg", dt::read_dt_status_w20_bg, 110, 20},
    {"status_w24", dt::read_dt_status_w24, 1, 24},
    {"status_w24_bg", dt::read_dt_status_w24_bg, 110, 24},
    {"status_flags", dt::read_dt_status_flags, 1, 28},
    {"status_flags_bg", dt::read_dt_status_flags_bg, 110, 28},
    {"alarm_status", dt::read_dt_alarm_status, 1, 32},
    {"alarm_status_bg", dt::read_dt_alarm_status_bg, 110, 32},
    {"opmsg_status", dt::read_dt_opmsg_status, 1, 40},
};

TEST_F(StatusReaders, StatusBlockWordsComeFromTheirTableFieldAndPath) {
    // Without their table they fail and write nothing.
    restart_without({1});
    // Table 1 was removed by the call above and table 110 is removed by restart_without itself, so
    // no row finds its table.
    for (const WordCase& c : kStatusWords) {
        SCOPED_TRACE(c.name);
        // A recognisable value shows that a failing reader leaves the caller's word alone, rather
        // than clearing it.
        uint32_t w = 0xA5A5A5A5;
        EXPECT_EQ(c.read(&w, h(), 1), dt::kAbsent);
        EXPECT_EQ(w, 0xA5A5A5A5u);
    }
    // The tables are added while the handle stays open. An earlier kAbsent must therefore not
    // stick: the same readers have to find the tables now.
    add_patterned(1, 44 * kPaths);
    add_patterned(110, 44 * kPaths);
    for (const WordCase& c : kStatusWords) {
        for (int32_t path : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + " path " + std::to_string(path));
            uint32_t w = 0;
            EXPECT_EQ(c.read(&w, h(), path), dt::kDone);
            // The word sits at 44 * path + offset. For status_w12 on path 2 that is 88 + 12 = byte
            // 100 of table 1.
            EXPECT_EQ(w, sim::table_get_u32(node(), c.table, 44u * path + c.offset));
        }
    }
}

// Goes through the three situations in order: neither table, table 1 alone, then both. The order
// matters, since the last step shows that table 158 wins even after table 1 has already served a
// read.
TEST_F(StatusReaders, RunStateWordPrefersTable158) {
    restart_without({1});
    uint32_t w = 7;
    EXPECT_EQ(dt::read_dt_status_w20(&w, h(), 2), dt::kAbsent);  // both absent
    EXPECT_EQ(w, 7u);

    add_patterned(1, 44 * kPaths);
    EXPECT_EQ(dt::read_dt_status_w20(&w, h(), 2), dt::kDone);
    // Path 2 starts at 2 * 44 = 88, and the word is at +20 in both tables, so only the table
    // number tells the two sources apart.
    EXPECT_EQ(w, sim::table_get_u32(node(), 1, 88 + 20));

    add_patterned(158, 44 * kPaths);
    EXPECT_EQ(dt::read_dt_status_w20(&w, h(), 2), dt::kDone);
    EXPECT_EQ(w, sim::table_get_u32(node(), 158, 88 + 20));
    // Makes sure that the two tables really hold different words here. If they were equal, the
    // check above could not tell which table was read.
    EXPECT_NE(w, sim::table_get_u32(node(), 1, 88 + 20));
}

TEST_F(StatusReaders, Statinfo2StateMapsTwoAndThreeOnly) {
    restart_without({1});
    uint16_t state = 0xEEEE;
    EXPECT_EQ(dt::read_dt_status_h38(&state, h(), 1), dt::kAbsent);
    EXPECT_EQ(state, 0xEEEE);
    sim::add_table(node(), 1, 44 * kPaths);
    // Raw 2 becomes 1, raw 3 becomes 2 and the other values give 0. The row 0x0102 has 2 in its
    // low byte and still gives 0, so the reader has to compare the whole 16-bit word.
    const struct {
        uint16_t raw;
        uint16_t state;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {0x0102, 0}, {0xFFFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // Path 1 starts at byte 44, so the word goes to byte 82 of table 1.
        sim::table_put_u16(node(), 1, 44 * 1 + 38, c.raw);
        // Set again in each round, so that an expected 0 proves the reader wrote it and is not
        // left from the round before.
        state = 0xEEEE;
        EXPECT_EQ(dt::read_dt_status_h38(&state, h(), 1), dt::kDone);
        EXPECT_EQ(state, c.state);
    }
}

// Per-path and node-wide items of the other tables, read into a u32.
struct ItemCase {
    const char* name;
    int table;
    // Room for three path records, or the 4 bytes of table 172, which has no record per path.
    uint32_t table_bytes;
    // The readers differ in their output type, and one takes no path. Each lambda adapts its
    // reader to one signature, with the result widened to 32 bits.
    std::function<int32_t(LibHandle*, int32_t, uint32_t*)> read;
    std::function<uint32_t(sim::NodeSim&, int32_t)> expect;  // the value the controller holds
};

// The record size differs by table: 4 bytes per path in 14 and 130, and 8 in 164, where the item
// is the second 16-bit word. For path 2 of table 164 that is byte 8 * 2 + 2 = 18.
std::vector<ItemCase> other_items() {
    using sim::table_get_u16;
    using sim::table_get_u32;
    return {
        {"block_count", 14, 4 * kPaths, [](LibHandle* h, int32_t p, uint32_t* v) { return dt::read_dt_block_count(v, h, p); },
         [](sim::NodeSim& n, int32_t p) { return table_get_u32(n, 14, 4u * p); }},
        {"repeat_count", 130, 4 * kPaths,
         [](LibHandle* h, int32_t p, uint32_t* v) {
             // The reader fills just 16 bits, so it gets a variable of that size, which is then
             // widened. The result code is held in r so that the value can be handed on before
             // returning, whatever the outcome.
             uint16_t c = 0;
             const int32_t r = dt::read_dt_repeat_count(&c, h, p);
             *v = c;
             return r;
         },
         [](sim::NodeSim& n, int32_t p) { return uint32_t{table_get_u16(n, 130, 4u * p)}; }},
        {"path_h2_t164", 164, 8 * kPaths,
         [](LibHandle* h, int32_t p, uint32_t* v) {
             uint16_t w = 0;
             const int32_t r = dt::read_dt_path_h2_t164(&w, h, p);
             *v = w;
             return r;
         },
         [](sim::NodeSim& n, int32_t p) { return uint32_t{table_get_u16(n, 164, 8u * p + 2)}; }},
        {"statinfo2_word", 172, 4,
         [](LibHandle* h, int32_t, uint32_t* v) {
             // The path is ignored, so paths 0 and 2 both expect the word at byte 0 of table 172.
             uint16_t w = 0;
             const int32_t r = dt::read_dt_statinfo2_word(&w, h);
             *v = w;
             return r;
         },
         [](sim::NodeSim& n, int32_t) { return uint32_t{table_get_u16(n, 172, 0)}; }},
    };
}

TEST_F(StatusReaders, OtherPathItems) {
    for (const ItemCase& c : other_items()) {
        uint32_t absent = 0;
        // Has to run before add_patterned creates the row's table; afterwards this row could no
        // longer see kAbsent.
        EXPECT_EQ(c.read(h(), 0, &absent), dt::kAbsent) << c.name;
        add_patterned(c.table, c.table_bytes);
        for (int32_t path : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + " path " + std::to_string(path));
            uint32_t v = 0;
            EXPECT_EQ(c.read(h(), path, &v), dt::kDone);
            EXPECT_EQ(v, c.expect(node(), path));
        }
    }
}

TEST_F(StatusReaders, OffsetFigures) {
    // A record has 12 bytes, three 32-bit figures one after another. Path 2 therefore starts at 24
    // and its figures are at 24, 28 and 32.
    add_patterned(17, 12 * kPaths);
    uint32_t a = 0, b = 0, d = 0;
    EXPECT_EQ(dt::read_dt_ofs_figures(&a, &b, &d, h(), 2), dt::kDone);
    EXPECT_EQ(a, sim::table_get_u32(node(), 17, 24));
    EXPECT_EQ(b, sim::table_get_u32(node(), 17, 28));
    EXPECT_EQ(d, sim::table_get_u32(node(), 17, 32));
    sim::remove_table(node(), 17);
    EXPECT_EQ(dt::read_dt_ofs_figures(&a, &b, &d, h(), 2), dt::kAbsent);
}

TEST_F(StatusReaders, VolumetricCompensationEntries) {
    EXPECT_EQ(dt::read_dt_volccomp(0, nullptr, h()), dt::kAbsent);  // table checked first
    // The table has room for four entries, yet entry 3 is refused with -2 in the cases below. The
    // limit of three entries is the reader's own and does not follow from the size of the table.
    sim::add_table(node(), 19, 16);
    for (uint32_t e = 0; e < 4; ++e) sim::table_put_u32(node(), 19, 4 * e, 0x1000u + e);
    const struct {
        int32_t entry;
        int32_t result;
        uint32_t value;
    } cases[] = {{0, 0, 0x1000}, {2, 0, 0x1002}, {3, -2, 0xCCCC}, {-1, -2, 0xCCCC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // A refused entry must leave this value in place, so the rows with -2 expect 0xCCCC again.
        uint32_t v = 0xCCCC;
        EXPECT_EQ(dt::read_dt_volccomp(c.entry, &v, h()), c.result);
        EXPECT_EQ(v, c.value);
    }
}

TEST_F(StatusReaders, PathsH0ReadsEachPathsFirstWordIntoItsSlot) {
    // One slot more than the number of paths, holding a marker that shows whether the reader
    // writes past the n it was given.
    uint16_t words[kPaths + 1] = {0, 0, 0, 0xBEEF};
    EXPECT_EQ(dt::read_dt_paths_h0_t164(words, h(), kPaths), dt::kAbsent);
    sim::add_table(node(), 164, 8 * kPaths);
    for (uint32_t p = 0; p < kPaths; ++p) {
        sim::table_put_u16(node(), 164, 8 * p, static_cast<uint16_t>(0x100 + p));
        // The second word of each record gets a different value, so a reader that took +2 instead
        // of +0 would return 0x200 and up.
        sim::table_put_u16(node(), 164, 8 * p + 2, static_cast<uint16_t>(0x200 + p));
    }
    log_on();
    EXPECT_EQ(dt::read_dt_paths_h0_t164(words, h(), kPaths), dt::kDone);
    ctrl().logging = false;
    EXPECT_EQ(words[0], 0x100);
    EXPECT_EQ(words[1], 0x101);
    EXPECT_EQ(words[2], 0x102);
    EXPECT_EQ(words[3], 0xBEEF);  // nothing past the caller's n
    const uint32_t t = sim::table_address(node(), 164);
    // Expects one 2-byte read per path, at 0, 8 and 16 from the table's start, and not one block
    // covering all the records.
    for (uint32_t p = 0; p < kPaths; ++p) EXPECT_EQ(reads_at(t + 8 * p, 2), 1u) << p;
}

// ---- DNC program name ----

TEST_F(StatusReaders, DncNameWithoutProgramLeavesTheBufferAlone) {
    // A record has 40 bytes: the program number at +0 and the name from +4. Path 1 thus has its
    // number at 40 and its name at 44.
    sim::add_table(node(), 184, 40 * kPaths);
    // Read as a signed number this is -1, the mark for no program. The reader then reports kDone
    // with the number -1 and skips the name.
    sim::table_put_u32(node(), 184, 40, 0xFFFFFFFF);
    sim::table_put_bytes(node(), 184, 44, "SHOULD-NOT-BE-READ", 18);
    uint8_t name[dt::kExeNameBytes];
    std::memset(name, 0xAA, sizeof name);
    int32_t number = 0;
    EXPECT_EQ(dt::read_dt_dnc_prgname(name, &number, h(), 1), dt::kDone);
    EXPECT_EQ(number, -1);
    for (uint8_t b : name) ASSERT_EQ(b, 0xAA);
}

TEST_F(StatusReaders, DncNameHandsOutTheNumberReadAfterTheName) {
    uint8_t name[dt::kExeNameBytes] = {};
    int32_t number = 5;
    EXPECT_EQ(dt::read_dt_dnc_prgname(name, &number, h(), 2), dt::kAbsent);
    EXPECT_EQ(number, 5);

    sim::add_table(node(), 184, 40 * kPaths);
    // The rest of the array is filled with zeros, so the memcmp at the end also covers the bytes
    // after the text.
    char text[dt::kExeNameBytes] = "//CNC_MEM/USER/O1234";
    sim::table_put_u32(node(), 184, 80, 1234);
    sim::table_put_bytes(node(), 184, 84, text, sizeof text);
    const uint32_t name_at = sim::table_address(node(), 184) + 84;
    // The controller moves on to the next program while the name is read.
    ctrl().after_read = [name_at](sim::Controller& c, const sim::Transfer& t) {
        // Runs once the name has been transferred and changes the number from 1234 to 1235. A
        // reader that returned the number it read before the name would give 1234 and fail.
        if (t.address == name_at && t.length == dt::kExeNameBytes) sim::table_put_u32(c.nodes[0], 184, 80, 1235);
    };
    EXPECT_EQ(dt::read_dt_dnc_prgname(name, &number, h(), 2), dt::kDone);
    ctrl().after_read = nullptr;
    EXPECT_EQ(number, 1235);
    EXPECT_EQ(std::memcmp(name, text, sizeof text), 0);
}

// ---- Executing program names: the guarded copy ----

struct NameCase {
    const char* name;
    int32_t (*read)(uint8_t*, LibHandle*, int32_t);
    int table;
    // Both the size of one path's record and the number of bytes the reader copies.
    uint32_t bytes;
    // Position of the counter in the path's 32-byte record of table 148. The two names have
    // counters of their own, at byte 1 and byte 0.
    uint32_t sequence_byte;
};

const NameCase kNames[] = {
    {"exe_prgname", dt::read_dt_exe_prgname, 78, dt::kExeNameBytes, 1},
    {"exe_prgname_long", dt::read_dt_exe_prgname_long, 136, dt::kExePathNameBytes, 0},
};

TEST_F(StatusReaders, ProgramNamesCopyThePathsRecordInOneTransfer) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        add_patterned(c.table, c.bytes * kPaths);
        std::vector<uint8_t> want(c.bytes);
        const uint32_t t = sim::table_address(node(), c.table);
        // Fetches the expected record from the simulator's memory directly, past the library, so
        // that the result is compared with an independent source.
        node().get_bytes(sim::space_of(t), sim::offset_of(t) + 2 * c.bytes, want.data(), c.bytes);
        put_byte(148, 32 * 2 + c.sequence_byte, 4);  // a settled, even counter

        // One byte longer than the record; the last one must still be 0xEE after the copy.
        std::vector<uint8_t> got(c.bytes + 1, 0xEE);
        log_on();
        EXPECT_EQ(c.read(got.data(), h(), 2), dt::kDone);
        ctrl().logging = false;
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end() - 1), want);
        EXPECT_EQ(got.back(), 0xEE);
        EXPECT_EQ(reads_at(t + 2 * c.bytes, c.bytes), 1u);
        EXPECT_EQ(reads_at(byte_link(148, 64 + c.sequence_byte), 1), 2u);  // before and after

        sim::remove_table(node(), c.table);
        EXPECT_EQ(c.read(got.data(), h(), 2), dt::kAbsent);
    }
}

// The counter stays odd for `odd_reads` reads of it, then settles.
struct OddCase {
    uint32_t odd_reads;
    int32_t result;
    // With 999 odd reads, the 1000th finds the counter even and one more follows the copy, which
    // makes 1001. With 1000 odd reads the tries are used up, so there is no further read and no
    // copy.
    size_t counter_reads;
    size_t copies;
};

TEST_F(StatusReaders, SequencedCopyWaitsAThousandReadsForAnEvenCounter) {
    const OddCase cases[] = {
        {999, dt::kDone, 1001, 1},          // even at the last try
        {1000, dt::kInconsistent, 1000, 0},  // still odd: give up without copying
    };
    sim::add_table(node(), 78, dt::kExeNameBytes * kPaths);
    const uint32_t seq = byte_link(148, 32 * 1 + 1);
    for (const OddCase& c : cases) {
        SCOPED_TRACE(c.odd_reads);
        put_byte(148, 32 * 1 + 1, 7);
        uint32_t seen = 0;
        ctrl().after_read = [&, seq](sim::Controller& ctl, const sim::Transfer& t) {
            // seen goes up only for reads of the counter, since the address and length are tested
            // first. The new value is stored after read number odd_reads, so the read after that
            // is the first to see 8.
            if (t.address == seq && t.length == 1 && ++seen == c.odd_reads) {
                const uint8_t v = 8;
                sim::table_put_bytes(ctl.nodes[0], 148, 32 * 1 + 1, &v, 1);
            }
        };
        uint8_t name[dt::kExeNameBytes];
        log_on();
        EXPECT_EQ(dt::read_dt_exe_prgname(name, h(), 1), c.result);
        ctrl().logging = false;
        ctrl().after_read = nullptr;
        EXPECT_EQ(reads_at(seq, 1), c.counter_reads);
        EXPECT_EQ(reads_at(sim::table_address(node(), 78) + dt::kExeNameBytes, dt::kExeNameBytes), c.copies);
    }
}

TEST_F(StatusReaders, SequencedCopyGivesUpAfterAThousandTornPasses) {
    // The counter moves on (by two, so it stays even) during the first
    // `torn` copies.
    const struct {
        // Number of passes in which the counter changes during the copy. With 999 the 1000th pass
        // is undisturbed and counts; with 1000 none is left.
        uint32_t torn;
        int32_t result;
        size_t copies;
    } cases[] = {{999, dt::kDone, 1000}, {1000, dt::kInconsistent, 1000}};
    add_patterned(136, dt::kExePathNameBytes * kPaths);
    const uint32_t record = sim::table_address(node(), 136);  // path 0
    for (const auto& c : cases) {
        SCOPED_TRACE(c.torn);
        put_byte(148, 0, 0);
        uint32_t copies = 0;
        ctrl().after_read = [&, record](sim::Controller& ctl, const sim::Transfer& t) {
            if (t.address != record || t.length != dt::kExePathNameBytes || ++copies > c.torn) return;
            // Copy 1 moves the counter from 0 to 2, copy 2 to 4, and so on. At copy 128 the byte
            // wraps from 254 to 0, which is still even and still differs from the value before, so
            // the pass counts as torn there too.
            const uint8_t next = static_cast<uint8_t>(2 * copies);
            sim::table_put_bytes(ctl.nodes[0], 148, 0, &next, 1);
        };
        uint8_t name[dt::kExePathNameBytes];
        log_on();
        EXPECT_EQ(dt::read_dt_exe_prgname_long(name, h(), 0), c.result);
        ctrl().logging = false;
        ctrl().after_read = nullptr;
        EXPECT_EQ(reads_at(record, dt::kExePathNameBytes), c.copies);
        // Each pass reads the counter both before and after its copy. The value read after one
        // copy is not reused as the starting value of the next pass.
        EXPECT_EQ(reads_at(byte_link(148, 0), 1), 2 * c.copies);
    }
}

TEST_F(StatusReaders, SequencedCopyWithoutTable148TakesOnePass) {
    add_patterned(78, dt::kExeNameBytes * kPaths);
    // Without the table there is no counter to compare, so the reader accepts its first copy
    // instead of reporting kAbsent or kInconsistent.
    sim::remove_table(node(), 148);
    uint8_t name[dt::kExeNameBytes] = {};
    log_on();
    EXPECT_EQ(dt::read_dt_exe_prgname(name, h(), 0), dt::kDone);
    ctrl().logging = false;
    EXPECT_EQ(reads_at(sim::table_address(node(), 78), dt::kExeNameBytes), 1u);
    EXPECT_EQ(name[0], static_cast<uint8_t>(78));
}

}  // namespace
