// Readers of modal G codes, commanded addresses and commanded values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "nclink_cnc.h"
#include "sim/modal_tables.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/modal_readers.h"
#include "src/frame/guard.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;

constexpr int kPaths = 2;
// Path 0 owns node axes 0 to 2 and path 1 owns node axes 3 to 5, so axis 1 of path 1 is node axis
// 3 + 1 = 4.
constexpr int kAxes = 3;
constexpr int kGroupRoom = 24;  // group table 55 is laid out with room for this many groups
constexpr uint32_t kItemRow = 16;  // decode entries per group in the standard tables

using Row = std::array<uint32_t, 4>;  // a GCodeReadEntry as {group, code, word2, flags}

// Turns the delivered entries into plain arrays, so one comparison covers group order, codes,
// second words and flags. Pass the count the reader left behind, not the capacity; with 0 the
// result is empty.
std::vector<Row> rows(const dt::GCodeReadEntry* e, int32_t n) {
    std::vector<Row> r;
    for (int32_t i = 0; i < n; ++i) r.push_back({e[i].dwGroup, e[i].dwCode, e[i].dwWord2, e[i].dwFlags});
    return r;
}

// Each test writes raw table contents into a simulated controller, calls a reader directly through
// h(), and compares the result code and the entries with what was written. The readers take their
// count by pointer: capacity going in, number of entries coming out, so tests set it again before
// a repeated call. Tests that need a table missing or reshaped call restart() again, which
// discards everything written before it.
class ModalReaders : public LibraryTest {
   protected:
    void SetUp() override { restart(); }
    void TearDown() override {
        // The handle is released before the base class tears down, while the library it was opened
        // on still exists. The zero check covers a test whose open gave no handle.
        if (handle != 0) cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }

    // A fresh controller with the standard modal tables and a handle on it.
    // The node caches a table's address once found, so tables are removed
    // or reshaped before the open.
    void restart(std::initializer_list<int> absent = {}, const sim::ModalBlockOptions& options = {},
                 const std::function<void(sim::NodeSim&)>& shape = {}) {
        if (handle != 0) cnc_freelibhndl(handle);
        // Zeroed right after the release, so a failure before the new open can't make TearDown
        // free the same handle twice.
        handle = 0;
        // Destroys the old library before the new one is built. Assignment alone would construct
        // the new one while the old one was still alive.
        lib.reset();
        const sim::NodeModel model = sim::make_node(kPaths, kAxes, 1);
        lib = std::make_unique<testsupport::SimLibrary>(model);
        sim::NodeSim& n = node();
        // One count word and 24 item words make 100 bytes. The case with twenty groups fills 84 of
        // them.
        sim::add_table(n, 55, 4 + 4 * kGroupRoom);
        sim::build_modal_tables(n, model);
        for (const sim::ModalSet* set : {&sim::kForeground, &sim::kBackground}) {
            sim::add_modal_block_tables(n, *set, kPaths, options);
        }
        // The hook runs after the standard tables exist, so it can replace them. Removal comes
        // last, so a table listed as absent stays absent even if the hook adds it.
        if (shape) shape(n);
        for (int t : absent) sim::remove_table(n, t);
        handle = open();
    }
    // Looks the record up and resets its call context every time, so each direct reader call
    // starts from a fresh context. Tests therefore call h() anew in each reader call and don't
    // keep the pointer, which a restart would leave behind.
    LibHandle* h() {
        LibHandle* r = testsupport::record(handle);
        frame::reset_call_context(r);
        return r;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    // The open needs data table 40 and caches its address: a directory that
    // ends before it makes it absent for the readers.
    void hide_path_config() { sim::set_directory_count(node(), 40); }

    // Word 0 is the group count and the item word of group g sits at byte 4 + 4 * g, so group 2 is
    // at byte 12. An item is where the group's codes start in the decode table, or kNoGroupItem
    // for an absent group. Words past the new count keep their old contents.
    void set_groups(const std::vector<uint32_t>& items) {
        sim::table_put_u32(node(), 55, 0, static_cast<uint32_t>(items.size()));
        for (size_t g = 0; g < items.size(); ++g) sim::table_put_u32(node(), 55, 4 + 4 * static_cast<uint32_t>(g), items[g]);
    }
    // The index counts 16-bit entries and is the group's item word plus the code: group 1 with
    // code 3 is 16 + 3 = 19, at byte 38.
    void set_decode(uint32_t index, uint16_t entry) { sim::table_put_u16(node(), 56, 2 * index, entry); }
    // Each path has a 56-byte row with the type word at its start and the G code system at 44, so
    // path 1's words are at bytes 56 and 100.
    void set_path_type(int path, uint32_t type, uint32_t system) {
        sim::table_put_u32(node(), 40, 56u * path, type);
        sim::table_put_u32(node(), 40, 56u * path + 44, system);
    }

    // Counts reads that match both address and length exactly. A range read in two pieces, or a
    // longer read that covers it, doesn't count, so an expected 1 also pins down how the data was
    // fetched.
    size_t reads_at(uint32_t address, uint32_t length) const {
        size_t n = 0;
        for (const sim::Transfer& t : lib->ctrl.log) n += (t.op == sim::Op::Read && t.address == address && t.length == length);
        return n;
    }
    // Clears before switching on, so the log holds just the transfers of the call that follows.
    // Tables are filled before this and logging is turned off after the call.
    void log_on() {
        ctrl().clear_log();
        ctrl().logging = true;
    }

    // Zero means that no handle is open; restart() and TearDown both rely on it.
    uint16_t handle = 0;
};

// ---- Modal G codes ----

using GCodeReader = int32_t (*)(int32_t, int32_t, int32_t, int32_t*, dt::GCodeReadEntry*, LibHandle*, int32_t);

// Pairs a reader with the table set it has to read. Tests write through the set and read through
// the function, so a reader that used the other side's tables would miss the values.
struct GCodeSide {
    const char* name;
    GCodeReader read;
    const sim::ModalSet* set;
};
const GCodeSide kModalSides[] = {
    {"foreground", dt::read_dt_gcode_modal, &sim::kForeground},
    {"background", dt::read_dt_gcode_modal_bg, &sim::kBackground},
};

// Selector -1 asks for the whole range, which is the smaller of group count and capacity; 0 and up
// asks for one group. An absent group is left out of a longer range, even if nothing remains, but
// it is kPastEnd when the range is a single group: {A, A} gives kDone with count 0, while {A}
// gives kPastEnd.
TEST_F(ModalReaders, GroupSelectorsAndCapacity) {
    constexpr uint32_t A = sim::kNoGroupItem;
    const std::vector<uint32_t> twenty(20, 0);
    const struct Case {
        const char* name;
        std::vector<uint32_t> items;
        int32_t selector;
        int32_t capacity;
        int32_t result;
        std::vector<uint32_t> groups;  // groups delivered
    } cases[] = {
        {"all groups", {0, 16, 32}, -1, 8, dt::kDone, {0, 1, 2}},
        {"absent groups are skipped", {0, A, 32}, -1, 8, dt::kDone, {0, 2}},
        {"every group absent", {A, A}, -1, 8, dt::kDone, {}},
        {"one group, absent", {A}, -1, 8, dt::kPastEnd, {}},
        {"selector at the count", {0, 0, 0, 0, 0}, 5, 8, dt::kPastEnd, {}},
        {"last group, absent", {0, 0, 0, 0, A}, 4, 8, dt::kPastEnd, {}},
        {"one group", {0, 16, 32}, 1, 8, dt::kDone, {1}},
        {"capacity 3 of 20", twenty, -1, 3, dt::kDone, {0, 1, 2}},
        {"selector below -1", {0, 16, 32}, -2, 8, dt::kPastEnd, {}},
        {"capacity 0", {0}, -1, 0, dt::kTooSmall, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_groups(c.items);
        dt::GCodeReadEntry e[9] = {};
        // No case has a capacity above 8, so entry 8 is a guard that must still hold this value
        // after the call.
        e[8].dwGroup = 0xBEEF;
        int32_t count = c.capacity;
        log_on();
        EXPECT_EQ(dt::read_dt_gcode_modal(0, 0, c.selector, &count, e, h(), 0), c.result);
        ctrl().logging = false;
        // After an error neither the count nor the entries are checked.
        if (c.result != dt::kDone) continue;
        std::vector<uint32_t> got;
        for (int32_t i = 0; i < count; ++i) got.push_back(e[i].dwGroup);
        EXPECT_EQ(got, c.groups);
        EXPECT_EQ(e[8].dwGroup, 0xBEEFu);
        if (c.selector == -1) {
            // The item words of the range are read in one transfer, and no more of them.
            const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(c.items.size()), c.capacity);
            // With twenty groups and capacity 3 this is a single 12-byte read that starts just
            // after the count word.
            EXPECT_EQ(reads_at(sim::table_address(node(), 55) + 4, 4 * n), 1u);
        }
    }
}

TEST_F(ModalReaders, BlockAndCountAreCheckedFirst) {
    for (const GCodeReader read : {dt::read_dt_gcode_modal, dt::read_dt_gcode_oneshot}) {
        dt::GCodeReadEntry e[4];
        // Valid blocks are 0 to 3; these are the nearest values on either side. The capacity is
        // good here, so the block alone causes the error.
        for (int32_t block : {-1, 4}) {
            int32_t count = 4;
            EXPECT_EQ(read(0, block, -1, &count, e, h(), 0), dt::kOutOfRange) << block;
        }
        int32_t count = 0;
        EXPECT_EQ(read(0, 0, -1, &count, e, h(), 0), dt::kTooSmall);
    }
}

// The low seven bits of a code byte are the code and bit 7 is passed on as flag 0x80, so 0x83
// gives code 3. With decoding, the entry at 16 + 3 = 19 replaces the code: in 0x802A the low bits
// give 42 and the top bit becomes a second word of 1.
TEST_F(ModalReaders, CodeBytesFlagsAndDecoding) {
    // Group 1 (item word 16) holds code 3 with bit 7 set; group 2 code 21.
    for (const GCodeSide& s : kModalSides) {
        for (int32_t block : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(s.name) + " block " + std::to_string(block));
            // Groups 0, 3 and 4 are expected as plain zero rows, so their bytes are cleared
            // explicitly for each side and block.
            for (int g = 0; g < 5; ++g) sim::put_code_byte(node(), *s.set, 1, block, g, 0);
            sim::put_code_byte(node(), *s.set, 1, block, 1, 0x80 | 3);
            sim::put_code_byte(node(), *s.set, 1, block, 2, 21);
            // The mark is set whichever block is being read. Blocks 0, 2 and 3 must come back
            // without flag 8 although it is there.
            sim::put_group_mark(node(), *s.set, 1, 2, true);  // counts in block 1 only
            set_decode(kItemRow + 3, 0x8000 | 42);                 // decoded with a second word of 1
            // Index 2 * 16 + 21 = 53 lies beyond group 2's own sixteen entries, in the stretch
            // that starts at 48 for group 3. That is harmless here because group 3 holds code 0
            // and uses entry 48.
            set_decode(2 * kItemRow + 21, 21);

            dt::GCodeReadEntry e[5] = {};
            int32_t count = 5;
            ASSERT_EQ(s.read(0, block, -1, &count, e, h(), 1), dt::kDone);
            const uint32_t mark = block == 1 ? 8 : 0;
            EXPECT_EQ(rows(e, count), (std::vector<Row>{
                                          {0, 0, 0, 0}, {1, 3, 0, 0x80}, {2, 21, 0, mark}, {3, 0, 0, 0}, {4, 0, 0, 0}}));

            // The same bytes are read again with decoding on. Only the code and second word of
            // group 1 change; the flags come from the code byte and the mark, not from the decode
            // entry.
            count = 5;
            ASSERT_EQ(s.read(1, block, -1, &count, e, h(), 1), dt::kDone);
            EXPECT_EQ(rows(e, count), (std::vector<Row>{
                                          {0, 0, 0, 0}, {1, 42, 1, 0x80}, {2, 21, 0, mark}, {3, 0, 0, 0}, {4, 0, 0, 0}}));
        }
    }
}

TEST_F(ModalReaders, DecodeOptionAndEmptyDecodeEntries) {
    // Path type word 1 with the decode option set turns 21 into 71.
    restart({}, sim::ModalBlockOptions{.decode_option = 1});
    sim::put_code_byte(node(), sim::kForeground, 0, 0, 2, 21);
    set_decode(2 * kItemRow + 21, 21);
    dt::GCodeReadEntry e[1] = {};
    int32_t count = 1;
    ASSERT_EQ(dt::read_dt_gcode_modal(1, 0, 2, &count, e, h(), 0), dt::kDone);
    EXPECT_EQ(rows(e, count), (std::vector<Row>{{2, 71, 0, 0}}));
    count = 1;
    ASSERT_EQ(dt::read_dt_gcode_modal(0, 0, 2, &count, e, h(), 0), dt::kDone);
    EXPECT_EQ(e[0].dwCode, 21u);  // raw code without decoding

    // 0xFFFF marks an empty entry and has to be recognised before the top bit is split off.
    // Otherwise it would pass for code 32767 with a second word of 1.
    set_decode(2 * kItemRow + 21, 0xFFFF);
    count = 1;
    EXPECT_EQ(dt::read_dt_gcode_modal(1, 0, 2, &count, e, h(), 0), dt::kAbsent);
}

// A path type of 1 selects table 55 whatever the system is. With type 0 the table is 57 + 2 *
// system for systems 0 to 2, so system 1 gives 59; higher systems are kAbsent. The value
// 0xFFFFFFFF matters because 57 + 2 * system would wrap in 32 bits to 55, a table that exists.
TEST_F(ModalReaders, GroupTablesFollowPathTypeAndGCodeSystem) {
    // Tables 55, 57, 59 and 61 each hold one group whose code decodes to its table number.
    restart({}, {}, [](sim::NodeSim& n) {
        for (int t : {55, 57, 59, 61}) {
            // All four decode entries hold the table number, so the decoded code itself tells
            // which group table was used.
            std::vector<uint16_t> decode(4, static_cast<uint16_t>(t));
            sim::add_gcode_tables(n, t, {0}, decode);
        }
    });
    const struct {
        uint32_t type, system;
        int32_t result;
        uint32_t code;
    } cases[] = {{1, 2, dt::kDone, 55}, {0, 0, dt::kDone, 57}, {0, 1, dt::kDone, 59},
                 {0, 2, dt::kDone, 61}, {0, 3, dt::kAbsent, 0}, {0, 0xFFFFFFFF, dt::kAbsent, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " system " << c.system);
        // Type and system change while the handle stays open, so the reader has to fetch them at
        // each call and not keep them from the open.
        set_path_type(0, c.type, c.system);
        dt::GCodeReadEntry e[1] = {};
        int32_t count = 1;
        EXPECT_EQ(dt::read_dt_gcode_modal(1, 0, -1, &count, e, h(), 0), c.result);
        if (c.result == dt::kDone) { EXPECT_EQ(e[0].dwCode, c.code); }
    }
}

// Each case picks arguments that really need the missing table: table 56 is used only when
// decoding, table 94 for block 3 and table 104 for the marks of block 1.
TEST_F(ModalReaders, AbsentTablesOfTheModalReader) {
    const struct {
        const char* name;
        int table;
        int32_t decode, block;
    } cases[] = {
        {"group table", 55, 0, 0}, {"decode table", 56, 1, 0}, {"block record", 54, 0, 0},
        {"block 3 areas", 94, 0, 3}, {"block 1 marks", 104, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart({c.table});
        dt::GCodeReadEntry e[5] = {};
        int32_t count = 5;
        EXPECT_EQ(dt::read_dt_gcode_modal(c.decode, c.block, -1, &count, e, h(), 0), dt::kAbsent);
    }
}

// ---- One-shot G codes ----

TEST_F(ModalReaders, OneShotCodes) {
    constexpr uint32_t A = sim::kNoGroupItem;
    const struct {
        const char* name;
        GCodeReader read;
        const sim::ModalSet* set;
    } sides[] = {{"foreground", dt::read_dt_gcode_oneshot, &sim::kForeground},
                 {"background", dt::read_dt_gcode_oneshot_bg, &sim::kBackground}};
    for (const auto& s : sides) {
        for (int32_t block : {0, 2, 3}) {
            SCOPED_TRACE(std::string(s.name) + " block " + std::to_string(block));
            // The four words are the decoded code, its second word, the flags and the raw code.
            // For block 2 decoding gives {1, 12, 11, 0x180} and raw reading gives {1, 13, 0,
            // 0x180}; the reader adds 0x80 to the stored flags. Groups 0 and 2 stay absent.
            sim::put_oneshot(node(), *s.set, 1, block, 1, {10u + block, 11, 0x100, 13});
            sim::put_oneshot(node(), *s.set, 1, block, 3, {20u + block, 21, 0x200, 23});
            dt::GCodeReadEntry e[4] = {};
            int32_t count = 4;
            ASSERT_EQ(s.read(1, block, -1, &count, e, h(), 1), dt::kDone);
            EXPECT_EQ(rows(e, count), (std::vector<Row>{{1, 10u + block, 11, 0x180}, {3, 20u + block, 21, 0x280}}));
            count = 4;
            ASSERT_EQ(s.read(0, block, -1, &count, e, h(), 1), dt::kDone);
            EXPECT_EQ(rows(e, count), (std::vector<Row>{{1, 13, 0, 0x180}, {3, 23, 0, 0x280}}));

            count = 4;
            EXPECT_EQ(s.read(0, block, 3, &count, e, h(), 1), dt::kDone);
            EXPECT_EQ(count, 1);
            for (int32_t selector : {0, 4, -2}) {  // absent group, past the four groups, below -1
                count = 4;
                EXPECT_EQ(s.read(0, block, selector, &count, e, h(), 1), dt::kPastEnd) << selector;
            }
            count = 1;  // the capacity cuts the range, absent groups included
            EXPECT_EQ(s.read(0, block, -1, &count, e, h(), 1), dt::kDone);
            // Capacity 1 reaches only group 0, which is absent, so the call succeeds with no
            // entries. Asking for group 0 by selector, as above, is an error instead.
            EXPECT_EQ(count, 0);
            // Both groups are made absent again, so codes left over from this block can't satisfy
            // the checks of the next one.
            sim::put_oneshot(node(), *s.set, 1, block, 1, {A, 0, 0, 0});
            sim::put_oneshot(node(), *s.set, 1, block, 3, {A, 0, 0, 0});
        }
    }
}

// ---- Command address list ----

TEST_F(ModalReaders, AddressListOccurrences) {
    const uint32_t M = 'M', X = 'X', S = 'S';
    // Path 1's list has its current position at 2. Entry 2 carries an extra bit above the letter
    // byte, which must neither reach the letters nor stop it from counting as an M.
    sim::put_address_list(node(), sim::kAddressListTyped, 1, 2,
                          {{X, 10}, {M, 11}, {0x100 | M, 12}, {M, 2}, {S, 14}, {M, 15}});
    dt::CommandAddressEntry e[8] = {};
    int32_t count = 8;
    ASSERT_EQ(dt::read_dt_cmd_addresses(&count, e, h(), 1), dt::kDone);
    ASSERT_EQ(count, 6);
    // An occurrence is the number of earlier entries with the same letter, so the four Ms at
    // positions 1, 2, 3 and 5 are numbered 0 to 3, and the S between them doesn't interrupt the
    // count.
    const struct {
        uint8_t letter;
        uint32_t occurrence;
    } want[] = {{'X', 0}, {'M', 0}, {'M', 1}, {'M', 2}, {'S', 0}, {'M', 3}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].cLetter, want[i].letter);
        EXPECT_EQ(e[i].cLetter2, 0);
        EXPECT_EQ(e[i].dwOccurrence, want[i].occurrence);
        EXPECT_EQ(e[i].dwValueIndex, i == 3 ? 2u : 10u + i);  // entry 3's index equals the current position
        // Only the entry at the current position gets the address of its letter word. Entry 3 has
        // value index 2, so comparing the position with the index instead of the list place would
        // mark the wrong one.
        EXPECT_EQ(e[i].dwLetterAddress, i == 2 ? sim::address_list_entry(node(), sim::kAddressListTyped, 1, 2) : 0u);
    }

    // The current entry's letter can be refreshed from its address.
    sim::table_put_u32(node(), sim::kAddressListTyped, 168 + 8 + 16, 'T');
    // The offset 192 written above is path 1's record at 168, plus 8 header bytes, plus two 8-byte
    // entries: the letter word of entry 2.
    EXPECT_EQ(dt::read_dt_entry_target(&e[2], h(), 1), dt::kDone);
    EXPECT_EQ(e[2].cLetter, 'T');
    EXPECT_EQ(dt::read_dt_entry_target(&e[1], h(), 1), dt::kDone);  // no address: unchanged
    EXPECT_EQ(e[1].cLetter, 'M');
}

// The number of entries is the smallest of the stored count, the capacity and what the record can
// hold. A 168-byte record of table 66 has 8 header bytes and room for (168 - 8) / 8 = 20 entries;
// table 67 stops at 19. A negative capacity gives no entries and is not an error.
TEST_F(ModalReaders, AddressListIsBoundedByCapacityAndByTheRecord) {
    std::vector<sim::AddressListEntry> long_list;
    for (uint32_t i = 0; i < 20; ++i) long_list.push_back({'A' + i, i});
    const struct {
        const char* name;
        uint32_t type;   // path type word: 0 selects the shorter table 67
        int table;
        uint32_t controller_count;
        int32_t capacity;
        int32_t filled;
    } cases[] = {
        {"capacity below the count", 1, 66, 20, 5, 5},
        {"count past the record of 66", 1, 66, 1000, 30, 20},
        {"count past the record of 67", 0, 67, 0xFFFFFFFF, 30, 19},
        {"negative capacity", 1, 66, 4, -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_path_type(0, c.type, 0);
        sim::put_address_list(node(), c.table, 0, 99, long_list);
        // Overwrites the count stored with the list, so it can claim far more entries than the
        // record holds.
        sim::table_put_u32(node(), c.table, 0, c.controller_count);
        dt::CommandAddressEntry e[31] = {};
        e[30].dwValueIndex = 0xBEEF;
        int32_t count = c.capacity;
        ASSERT_EQ(dt::read_dt_cmd_addresses(&count, e, h(), 0), dt::kDone);
        EXPECT_EQ(count, c.filled);
        if (c.filled > 0) { EXPECT_EQ(e[c.filled - 1].cLetter, 'A' + c.filled - 1); }
        // The array starts zeroed, so a zero letter here shows that nothing was written after the
        // last counted entry.
        EXPECT_EQ(e[c.filled].cLetter, 0);
        EXPECT_EQ(e[30].dwValueIndex, 0xBEEFu);
    }

    // The list the node open keeps holds the longest record.
    sim::table_put_u32(node(), 66, 0, 500);
    set_path_type(0, 1, 0);
    // The extra word sits right behind the list, so an entry written past its capacity would
    // change 0xCAFE. iCount goes in as the capacity and comes back as the count.
    struct {
        dt::CommandAddressList list;
        uint32_t after;
    } kept = {{dt::kCommandAddressCapacity, {}}, 0xCAFE};
    ASSERT_EQ(dt::read_dt_cmd_addresses(&kept.list.iCount, kept.list.Entries, h(), 0), dt::kDone);
    EXPECT_EQ(kept.list.iCount, dt::kCommandAddressCapacity);
    EXPECT_EQ(kept.after, 0xCAFEu);
}

TEST_F(ModalReaders, AddressListTablesAbsent) {
    dt::CommandAddressEntry e[4];
    int32_t count = 4;
    // The open reads the list; the list tables are located at every use.
    sim::remove_table(node(), sim::kAddressListTyped);
    EXPECT_EQ(dt::read_dt_cmd_addresses(&count, e, h(), 0), dt::kAbsent);
    // Without the path type word the reader can't choose between tables 66 and 67.
    hide_path_config();
    EXPECT_EQ(dt::read_dt_cmd_addresses(&count, e, h(), 0), dt::kAbsent);
}

// ---- Values of listed addresses ----

dt::CommandAddressEntry item(uint8_t letter, uint32_t index, uint32_t occurrence = 0, uint32_t address = 0) {
    // The braces zero the fields that aren't set here, cLetter2 among them. A zero address means
    // the entry isn't the current one, so its letter is used as given.
    dt::CommandAddressEntry e{};
    e.cLetter = letter;
    e.dwValueIndex = index;
    e.dwOccurrence = occurrence;
    e.dwLetterAddress = address;
    return e;
}

using ValueReader = int32_t (*)(int32_t, const dt::CommandAddressEntry*, int32_t, int32_t*, dt::CommandReadEntry*,
                                LibHandle*, int32_t);
struct ValueSide {
    const char* name;
    ValueReader read;
    const sim::ModalSet* set;
};
const ValueSide kValueSides[] = {
    {"foreground", dt::read_dt_cmd_values, &sim::kForeground},
    {"background", dt::read_dt_cmd_values_bg, &sim::kBackground},
};

// Bits 0x88 of the first flag byte are moved up by eight and bits 0x70 of the second stay in
// place; the rest are dropped, which is why 0x77 with 0x8F gives 0. For 0x88 and 0x10 the result
// is 0x8810, or 0x8818 in block 1, where the mark adds 8.
TEST_F(ModalReaders, ValueRecordsGiveValueDecimalsAndFlags) {
    const struct {
        uint8_t flag1, flag2;
        uint32_t flags;
    } flag_cases[] = {{0x80, 0, 0x8000}, {0x08, 0, 0x800}, {0x77, 0x8F, 0}, {0, 0x70, 0x70}, {0x88, 0x10, 0x8810}};
    for (const ValueSide& s : kValueSides) {
        for (int32_t block : {0, 1, 3}) {
            for (const auto& f : flag_cases) {
                SCOPED_TRACE(testing::Message() << s.name << " block " << block << " flags " << f.flags);
                // The record number 7 is the value index of the item below; the index, not the
                // letter, finds the value.
                sim::put_value_record(node(), *s.set, 1, block, 7, {-12.5, -3, f.flag1, f.flag2});
                sim::put_value_mark(node(), *s.set, 1, 7, true);
                const dt::CommandAddressEntry items[] = {item('X', 7)};
                dt::CommandReadEntry e[1] = {};
                int32_t count = 1;
                ASSERT_EQ(s.read(block, items, 1, &count, e, h(), 1), dt::kDone);
                ASSERT_EQ(count, 1);
                EXPECT_EQ(e[0].cLetter, 'X');
                EXPECT_EQ(e[0].dValue, -12.5);
                EXPECT_EQ(e[0].iDecimals, -3);
                EXPECT_EQ(e[0].dwFlags, f.flags | (block == 1 ? 8u : 0u));
            }
        }
    }
}

TEST_F(ModalReaders, SkippedItemsAndCapacity) {
    const uint32_t current = sim::address_list_entry(node(), sim::kAddressListTyped, 0, 0);
    // Byte 8 is the letter word of path 0's first list entry, the one that current points to. The
    // item listed as F must therefore be delivered as Y.
    sim::table_put_u32(node(), sim::kAddressListTyped, 8, 'Y');
    for (uint32_t i = 0; i < 4; ++i) sim::put_value_record(node(), sim::kForeground, 0, 0, i, {double(i), 0, 0, 0});
    const dt::CommandAddressEntry list[] = {
        item('X', 0), item(0xFF, 1, 1), item('M', 2, 2), item('F', 3, 1, current), item('M', 1, 3)};
    const struct {
        const char* name;
        uint8_t repeated_valid;
        int32_t capacity;
        std::string letters;  // letters delivered
        std::vector<uint32_t> occurrences;
    } cases[] = {
        {"repeated M codes valid", 1, 8, "XMYM", {0, 2, 1, 3}},
        {"repeated M codes not valid", 0, 8, "XY", {0, 1}},
        {"capacity stops the reader", 1, 2, "XM", {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t v = c.repeated_valid;
        // Byte 61 of path 0's record decides whether repeated M codes count. When it is 0, the Ms
        // with occurrence 2 and 3 are skipped, but the refreshed Y with occurrence 1 stays.
        sim::table_put_bytes(node(), 54, 61, &v, 1);
        dt::CommandReadEntry e[9] = {};
        e[8].dwFlags = 0xBEEF;
        // Skipped items use up no capacity: with room for two, the 0xFF item is passed over and
        // the M after it still fits.
        int32_t count = c.capacity;
        ASSERT_EQ(dt::read_dt_cmd_values(0, list, 5, &count, e, h(), 0), dt::kDone);
        std::string letters;
        std::vector<uint32_t> occurrences;
        for (int32_t i = 0; i < count; ++i) {
            letters += static_cast<char>(e[i].cLetter);
            occurrences.push_back(e[i].dwOccurrence);
        }
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(occurrences, c.occurrences);
        EXPECT_EQ(e[8].dwFlags, 0xBEEFu);
    }

    // A single item that is skipped is an error; no items at all is too small.
    const uint8_t off = 0;
    sim::table_put_bytes(node(), 54, 61, &off, 1);
    dt::CommandReadEntry e[1];
    // In the longer list these same items are passed over quietly. Asked for alone they leave
    // nothing to deliver, and the reader reports kPastEnd.
    for (const dt::CommandAddressEntry& single : {item(0xFF, 1, 1), item('M', 2, 2)}) {
        int32_t count = 1;
        EXPECT_EQ(dt::read_dt_cmd_values(0, &single, 1, &count, e, h(), 0), dt::kPastEnd);
    }
    int32_t count = 1;
    EXPECT_EQ(dt::read_dt_cmd_values(0, list, 0, &count, e, h(), 0), dt::kTooSmall);
    count = 0;
    EXPECT_EQ(dt::read_dt_cmd_values(0, list, 1, &count, e, h(), 0), dt::kTooSmall);
    count = 1;
    EXPECT_EQ(dt::read_dt_cmd_values(4, list, 1, &count, e, h(), 0), dt::kOutOfRange);
}

// The value of L comes from table 157 as an unsigned number: 4000000000 is above the signed 32-bit
// maximum and would turn into -294967296 if read as signed. Without that table the foreground
// reader falls back to the ordinary value record, while the background reader reports kAbsent.
TEST_F(ModalReaders, AddressLTakesTheValueOfItsOwnTable) {
    const dt::CommandAddressEntry items[] = {item('L', 2)};
    const struct {
        const char* name;
        bool table_157;
        ValueReader read;
        const sim::ModalSet* set;
        int32_t result;
        double value;
    } cases[] = {
        {"foreground", true, dt::read_dt_cmd_values, &sim::kForeground, dt::kDone, 4000000000.0},
        {"background", true, dt::read_dt_cmd_values_bg, &sim::kBackground, dt::kDone, 4000000000.0},
        {"foreground without table 157", false, dt::read_dt_cmd_values, &sim::kForeground, dt::kDone, 5.5},
        {"background without table 157", false, dt::read_dt_cmd_values_bg, &sim::kBackground, dt::kAbsent, 0},
    };
    sim::put_l_value(node(), 0, 4000000000u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts once, for the first case without the table; the removal then lasts. The cases
        // that need table 157 must therefore come first in the list.
        if (!c.table_157 && sim::table_address(node(), 157) != 0) restart({157});
        // Written inside the loop because a restart discards it. The 5.5 differs from the L value,
        // so the result shows which source was used.
        sim::put_value_record(node(), *c.set, 0, 0, 2, {5.5, 1, 0, 0});
        dt::CommandReadEntry e[1] = {};
        int32_t count = 1;
        EXPECT_EQ(c.read(0, items, 1, &count, e, h(), 0), c.result);
        if (c.result == dt::kDone) { EXPECT_EQ(e[0].dValue, c.value); }
    }
}

TEST_F(ModalReaders, AbsentTablesOfTheValueReaders) {
    const struct {
        const char* name;
        int table;
        int32_t block;
    } cases[] = {{"block record", 54, 0}, {"block 3 areas", 94, 3}, {"block 1 marks", 104, 1}};
    const dt::CommandAddressEntry items[] = {item('X', 0)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart({c.table});
        dt::CommandReadEntry e[1];
        int32_t count = 1;
        EXPECT_EQ(dt::read_dt_cmd_values(c.block, items, 1, &count, e, h(), 0), dt::kAbsent);
    }
}

// ---- Columns of the commanded value tables ----

using ColumnReader = int32_t (*)(int32_t, int32_t*, dt::CommandReadEntry*, LibHandle*, int32_t);

// Columns are delivered in table order with the G columns left out and the count closed up, so X
// lands in entry 0 and F in entry 1. The reader adds 0x8800 to the stored flags: 0x4 becomes
// 0x8804. A smaller capacity cuts the list without an error.
TEST_F(ModalReaders, OtherValuesAreEveryColumnButG) {
    const struct {
        const char* name;
        ColumnReader read;
        const sim::ModalSet* set;
    } sides[] = {{"foreground", dt::read_dt_cmd_other_values, &sim::kForeground},
                 {"background", dt::read_dt_cmd_other_values_bg, &sim::kBackground}};
    for (const auto& s : sides) {
        for (int32_t block : {0, 2, 3}) {
            SCOPED_TRACE(std::string(s.name) + " block " + std::to_string(block));
            sim::put_command_columns(node(), *s.set, 1, block,
                                     {{'G', 1.0, 0, 0}, {'X', 2.5, 3, 0x4}, {'G', 3.0, 0, 0}, {'F', 100.0 + block, 0, 0}});
            dt::CommandReadEntry e[4] = {};
            int32_t count = 4;
            ASSERT_EQ(s.read(block, &count, e, h(), 1), dt::kDone);
            ASSERT_EQ(count, 2);
            EXPECT_EQ(e[0].cLetter, 'X');
            EXPECT_EQ(e[0].dValue, 2.5);
            EXPECT_EQ(e[0].iDecimals, 3);
            EXPECT_EQ(e[0].dwFlags, 0x8804u);
            EXPECT_EQ(e[0].dwOccurrence, 0u);
            EXPECT_EQ(e[1].cLetter, 'F');
            EXPECT_EQ(e[1].dValue, 100.0 + block);
            count = 1;
            ASSERT_EQ(s.read(block, &count, e, h(), 1), dt::kDone);
            EXPECT_EQ(count, 1);
        }
    }
}

TEST_F(ModalReaders, ColumnCountIsBoundedByTheTable) {
    std::vector<sim::CommandColumn> full;
    for (int j = 0; j < sim::kValueColumns; ++j) full.push_back({'X', double(j)});
    sim::put_command_columns(node(), sim::kForeground, 0, 0, full);
    // Replaces the true column count, so the table's own width is what has to stop the reader.
    sim::table_put_u32(node(), 64, 0, 0xFFFFFFFF);
    // Room for 100 entries is more than the table has columns, so the capacity can't be what
    // limits the count.
    std::vector<dt::CommandReadEntry> e(100);
    int32_t count = 100;
    log_on();
    ASSERT_EQ(dt::read_dt_cmd_other_values(0, &count, e.data(), h(), 0), dt::kDone);
    ctrl().logging = false;
    EXPECT_EQ(count, sim::kValueColumns);
    EXPECT_EQ(e[59].dValue, 59.0);
    // Nothing past the last column of path 0 was read.
    const uint32_t path1 = sim::table_address(node(), 64) + 5776;
    // Path records lie 5776 bytes apart, so a read starting in the second stretch of that size
    // would belong to path 1.
    for (const sim::Transfer& t : ctrl().log) EXPECT_FALSE(t.address >= path1 && t.address < path1 + 5776);
}

TEST_F(ModalReaders, OtherValuesBlockAndTables) {
    dt::CommandReadEntry e[1];
    int32_t count = 1;
    EXPECT_EQ(dt::read_dt_cmd_other_values(-1, &count, e, h(), 0), dt::kOutOfRange);
    count = 0;
    EXPECT_EQ(dt::read_dt_cmd_other_values(0, &count, e, h(), 0), dt::kTooSmall);
    // Block 0 takes its columns from table 64 and block 3 from table 96, so each pair removes the
    // table its block needs.
    for (const auto& [table, block] : {std::pair{64, 0}, std::pair{96, 3}}) {
        restart({table});
        count = 1;
        EXPECT_EQ(dt::read_dt_cmd_other_values(block, &count, e, h(), 0), dt::kAbsent) << table;
    }
}

// ---- Values by axis name ----

std::string entry_name(const dt::CommandReadEntry& e) {
    // The name occupies four bytes with no terminator when it is full, so a fifth zero byte is
    // added here. Shorter names end at their first zero byte.
    const char b[5] = {char(e.cLetter), char(e.cLetter2), char(e.NameTail[0]), char(e.NameTail[1]), 0};
    return std::string(b);
}

// Each axis takes the column whose name equals its own. The X column belongs to no axis of this
// path and must not appear, and the occurrence is the axis number within the path plus one.
TEST_F(ModalReaders, AxisValuesMatchColumnsByName) {
    // Path 1's axes are node axes 3, 4 and 5: A, B and C.
    sim::put_axis_name(node(), 4, "B2", 2);
    sim::put_axis_name(node(), 5, "CQR", 3);
    for (const auto* set : {&sim::kForeground, &sim::kBackground}) {
        sim::put_command_columns(node(), *set, 1, 2,
                                 {{'A', 1.5, 2, 0x1, "", 0},  // no name: the letter alone
                                  {'G', 9.0, 0, 0, "A"},      // a G column never matches
                                  {'B', 2.5, 3, 0x2, "B2"},
                                  {'C', 3.5, 4, 0x4, "CQR"},
                                  {'X', 4.5, 5, 0x8, "X"}});
    }
    const struct {
        const char* name;
        int32_t (*read)(int32_t, int32_t, int32_t*, dt::CommandReadEntry*, LibHandle*, int32_t);
    } sides[] = {{"foreground", dt::read_dt_cmd_axis_values}, {"background", dt::read_dt_cmd_axis_values_bg}};
    for (const auto& s : sides) {
        SCOPED_TRACE(s.name);
        dt::CommandReadEntry e[4] = {};
        e[3].dwFlags = 0xBEEF;
        int32_t count = 3;
        ASSERT_EQ(s.read(2, -1, &count, e, h(), 1), dt::kDone);
        ASSERT_EQ(count, 3);
        const struct {
            const char* name;
            double value;
            int32_t decimals;
            uint32_t flags;
        } want[] = {{"A", 1.5, 2, 0x8801}, {"B2", 2.5, 3, 0x8802}, {"CQR", 3.5, 4, 0x8804}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(entry_name(e[i]), want[i].name);
            // Axis 1 of the path gives 2, although it is node axis 4.
            EXPECT_EQ(e[i].dwOccurrence, static_cast<uint32_t>(i) + 1);
            EXPECT_EQ(e[i].dValue, want[i].value);
            EXPECT_EQ(e[i].iDecimals, want[i].decimals);
            EXPECT_EQ(e[i].dwFlags, want[i].flags);
        }
        EXPECT_EQ(e[3].dwFlags, 0xBEEFu);

        // A single selected axis goes to entry 0 but keeps its own occurrence, 2 for axis 1.
        count = 1;
        ASSERT_EQ(s.read(2, 1, &count, e, h(), 1), dt::kDone);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(entry_name(e[0]), "B2");
        EXPECT_EQ(e[0].dwOccurrence, 2u);
        EXPECT_EQ(e[0].dValue, 2.5);
    }
}

// The stored name length is not bounded, so the copy has to stop at four bytes. A second word of 0
// gives one character whatever the length says. In the last three cases the name is XLON and a
// column called XLON exists, yet the value stays 0: a name that fills the field gets no column. An
// axis without a match is still delivered, with kDone.
TEST_F(ModalReaders, AxisNamesNeverWritePastTheirField) {
    // Axis 0 of path 0 is node axis 0. The entry's name field holds four bytes.
    sim::put_command_columns(node(), sim::kForeground, 0, 0,
                             {{'X', 1.0, 0, 0, "XLONGNAM"}, {'X', 2.0, 0, 0, "XLON"}, {'Y', 3.0, 0, 0, "Y"}});
    const struct {
        const char* name;
        std::string bytes;
        uint32_t length, word;
        std::string entry_name;
        double value;  // 0: no column matched
    } cases[] = {
        {"length 0", "X", 0, 1, "", 0},
        {"second word 0 means one character", "YZ", 7, 0, "Y", 3.0},
        {"length 3 reads four bytes", "XYZW", 3, 1, "XYZ", 0},
        {"length 4 fills the field", "XLON", 4, 1, "XLON", 0},
        {"length 200", "XLONGNAM", 200, 1, "XLON", 0},
        {"length 0xFFFFFFFF", "XLONGNAM", 0xFFFFFFFF, 1, "XLON", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::put_axis_name(node(), 0, c.bytes, c.length, c.word);
        // Entries past the first stand guard over the bytes a name length could reach.
        dt::CommandReadEntry e[12] = {};
        // Fills the eleven entries after the first with a pattern. The capacity is 1, so every one
        // of those bytes must survive.
        std::memset(&e[1], 0xA5, sizeof e - sizeof e[0]);
        int32_t count = 1;
        ASSERT_EQ(dt::read_dt_cmd_axis_values(0, 0, &count, e, h(), 0), dt::kDone);
        EXPECT_EQ(entry_name(e[0]), c.entry_name);
        EXPECT_EQ(e[0].dwOccurrence, 1u);
        EXPECT_EQ(e[0].dValue, c.value);
        const auto* guard = reinterpret_cast<const uint8_t*>(&e[1]);
        for (size_t i = 0; i < sizeof e - sizeof e[0]; ++i) ASSERT_EQ(guard[i], 0xA5) << i;
    }
}

// Reading all axes needs room for all of them: capacity 2 for three axes is kTooSmall, not a
// shortened list as in the column reader. Any negative axis means all axes, and an axis equal to
// the count is kPastEnd.
TEST_F(ModalReaders, AxisValuesChecks) {
    dt::CommandReadEntry e[4];
    const struct {
        const char* name;
        int32_t block, axis, capacity, result;
    } cases[] = {
        {"block 4", 4, 0, 4, dt::kOutOfRange},   {"capacity 0", 0, 0, 0, dt::kTooSmall},
        {"axis at the count", 0, kAxes, 4, dt::kPastEnd}, {"all axes, capacity below the count", 0, -1, kAxes - 1, dt::kTooSmall},
        {"all axes, any negative number", 0, -7, kAxes, dt::kDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t count = c.capacity;
        EXPECT_EQ(dt::read_dt_cmd_axis_values(c.block, c.axis, &count, e, h(), 0), c.result);
        if (c.result == dt::kDone) { EXPECT_EQ(count, kAxes); }
    }
    // Table 40 goes first, on the simulator as it stands. The restarts for 44 and 64 then build
    // complete new ones, so each pass has only its own table missing.
    for (int t : {40, 44, 64}) {
        if (t == 40) hide_path_config();
        else restart({t});
        int32_t count = 4;
        EXPECT_EQ(dt::read_dt_cmd_axis_values(0, -1, &count, e, h(), 0), dt::kAbsent) << t;
    }
}

// ---- Per-path items and block status ----

TEST_F(ModalReaders, PathItems) {
    // Every path and item gets its own number, so a reader that ignored the path or used another
    // item's table would return a wrong value.
    for (int p = 0; p < kPaths; ++p) {
        sim::put_repeat_value(node(), p, 100u + p);
        sim::put_l_value(node(), p, 200u + p);
        sim::put_coord_number(node(), p, static_cast<uint16_t>(54 + p));
    }
    for (int32_t p = 0; p < kPaths; ++p) {
        uint32_t repeat = 0, l = 0;
        uint16_t coord = 0;
        EXPECT_EQ(dt::read_dt_repeat_value(&repeat, h(), p), dt::kDone);
        EXPECT_EQ(dt::read_dt_cmd_l_value(&l, h(), p), dt::kDone);
        EXPECT_EQ(dt::read_dt_coord_num(&coord, h(), p), dt::kDone);
        EXPECT_EQ(repeat, 100u + p);
        EXPECT_EQ(l, 200u + p);
        EXPECT_EQ(coord, 54 + p);
    }
    restart({152, 157, 134});
    uint32_t v = 7;
    uint16_t c = 7;
    EXPECT_EQ(dt::read_dt_repeat_value(&v, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_cmd_l_value(&v, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_coord_num(&c, h(), 0), dt::kAbsent);
    // A missing table leaves the output untouched: the 7 set before the calls is still there after
    // both.
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(c, 7);
}

TEST_F(ModalReaders, BlockStatusWordsAreTheStoredAreaWords) {
    uint32_t w[4] = {};
    ASSERT_EQ(dt::read_dt_block_status(&w[0], &w[1], &w[2], &w[3], h(), 1), dt::kDone);
    // Records in table 54 are 68 bytes long, so path 1's three area words are at bytes 96, 100 and
    // 104.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(w[b], sim::table_get_u32(node(), 54, 68 + 28 + 4 * b)) << b;
    EXPECT_EQ(w[3], sim::table_get_u32(node(), 94, 8));
    // The stored word must not be zero, or the check for 0 after table 94 is removed would prove
    // nothing.
    EXPECT_NE(w[3], 0u);

    restart({94});
    ASSERT_EQ(dt::read_dt_block_status(&w[0], &w[1], &w[2], &w[3], h(), 1), dt::kDone);
    // Without table 94 the call still succeeds and the reader overwrites the earlier word with 0.
    // Table 54 holds the other three words, and its absence is an error.
    EXPECT_EQ(w[3], 0u);
    restart({54});
    EXPECT_EQ(dt::read_dt_block_status(&w[0], &w[1], &w[2], &w[3], h(), 1), dt::kAbsent);
}

// ---- Link failures ----

TEST_F(ModalReaders, LinkFailuresReachTheCaller) {
    sim::put_address_list(node(), sim::kAddressListTyped, 0, 0, {{'X', 0}, {'L', 1}});
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'X', 1.0, 0, 0, "X"}, {'Y', 2.0}});
    // Runs four readers in one guarded call on block 1, so the marks are read too. The -100 keeps
    // a reader's own unexpected result apart from the 0 of a complete run.
    const auto run = [](uint16_t hd) {
        return frame::guarded(hd, frame::kGuardPlain, [](LibHandle* h) -> int16_t {
            frame::reset_call_context(h);
            dt::GCodeReadEntry g[8];
            dt::CommandAddressEntry a[dt::kCommandAddressCapacity];
            dt::CommandReadEntry v[8];
            int32_t n = 8;
            if (dt::read_dt_gcode_modal(1, 1, -1, &n, g, h, 0) != dt::kDone) return -100;
            int32_t items = dt::kCommandAddressCapacity;
            if (dt::read_dt_cmd_addresses(&items, a, h, 0) != dt::kDone) return -100;
            n = 8;
            // The count that came back from the list reader is passed on as the number of items,
            // so X and L are both looked up, each from its own kind of table.
            if (dt::read_dt_cmd_values(1, a, items, &n, v, h, 0) != dt::kDone) return -100;
            n = 8;
            if (dt::read_dt_cmd_axis_values(1, -1, &n, v, h, 0) != dt::kDone) return -100;
            return 0;
        });
    };
    // The node stays connected through the sweep, so the tables this run
    // locates stay cached and every run makes the same transfers.
    ASSERT_EQ(run(handle), 0);
    testsupport::link_fault_sweep(*lib, run);
}

}  // namespace
