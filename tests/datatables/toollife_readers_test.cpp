// Tool-life tables: group records, tool entries and the choice of an entry,
// divided values, and the searches over groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/datatables/exec_fixture.h"

namespace {

using exectest::ExecTest;

// Five groups of path 1, four entries each, divisor 10, current group 2:
//  1 in use: tools 100, 200, 300 (state 2), free entry; current entry 1 not valid
//  2 in use, divided units, current entry 1 valid: tools 200, 400
//  3 in use, first entry free although the second holds tool 600
//  4 not in use: tool 200
//  5 in use: tool 200
sim::ToolLifeModel standard_tool_life() {
    sim::ToolLifeModel m;
    // Each group has four entry places. A group that lists fewer tools leaves the remaining ones
    // free, so group 1 with three tools has entry 4 free.
    m.tools_per_group = 4;
    m.divisor = 10;
    // The group that the readers use when they are asked for group 0.
    m.current_group = 2;
    m.count_over = 0x0102;
    m.id34 = -3;
    m.id36 = 7;
    // A row holds the flags, the current entry counted from 0, life, count, the figure read by
    // read_dt_tlife_group_values, the one read by read_dt_tlife_group_words, and the tools. A tool
    // has its number, state and the words at +8 and +10. Flag 0x0001 means in use; the further
    // bits in 0x000D give group 2 its divided units and its valid current entry.
    m.groups = {
        {0x0001, 1, 50, 7, 1000, 11, {{100, 1, 81, 101}, {200, 1, 82, 102}, {300, 2, 83, 103}}},
        {0x000D, 1, 105, 47, 1234, 22, {{200, 1, 91, 111}, {400, 3, 92, 112}}},
        {0x0001, 0, 10, 1, 3000, 33, {{500, 0, 0, 0}, {600, 1, 0, 0}}},
        {0x0000, 0, 10, 1, 4000, 44, {{200, 1, 0, 0}}},
        {0x0001, 0, 10, 1, 5000, 55, {{200, 1, 0, 0}}},
    };
    return m;
}

// The tool-life model is built for path 1, and the readers below are called with that path.
class ToolLife : public ExecTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        with(standard_tool_life());
    }
    // Tests call this again to replace the standard model with a changed one, so each test starts
    // from standard_tool_life() and alters only the fields it is about.
    void with(const sim::ToolLifeModel& m) {
        start([&](sim::NodeSim& n) { sim::build_tool_life(n, 2, 1, m); });
    }
};

struct GroupCase {
    const char* name;
    // Counted from 1; 0 asks for the current group.
    int32_t group;
    // A tool number, or an entry number counted from 1 when the mask contains 0x8000.
    uint32_t tool;
    // The low bits select the fields to fill: 0x0001 tool count, 0x0002 life, 0x0004 count, 0x0008
    // and 0x0010 the words at +8 and +10, 0x0020 state, 0x0040 tool number, 0x0080 count type. The
    // high bits say how the entry is chosen: 0x8000 takes tool as an entry number, and 0x4000 asks
    // for the current entry.
    uint16_t mask;
    // 0 is success. In these rows -3 means that the tool or entry is not there, -4 a tool or entry
    // argument that is refused, and -6 a group outside 1 to 5.
    int32_t result;
    dt::ToolLifeReadRecord record;  // tool count, life, count, +8, +10, state, tool number, count type
};

// Group 2 is divided by 10, so life 105 gives 10 and count 47 gives 4. Mask 0xC060 on group 2
// takes the current entry, index 1, which is tool 400 in state 3. Group 1 has no valid current
// entry: mask 0xC040 falls back to the first entry, tool 100, while 0x4021 without entry numbers
// picks none and leaves the state at 0, although tool 100 has state 1.
const GroupCase kGroupCases[] = {
    {"tool count", 1, 0, 0x0001, 0, {3, 0, 0, 0, 0, 0, 0, 0}},
    {"count type ordinary", 1, 0, 0x0080, 0, {0, 0, 0, 0, 0, 0, 0, 1}},
    {"life and count", 1, 0, 0x0006, 0, {0, 50, 7, 0, 0, 0, 0, 0}},
    {"divided life and count drop the remainder", 2, 0, 0x0086, 0, {0, 10, 4, 0, 0, 0, 0, 2}},
    {"group 0 is the current group", 0, 0, 0x0007, 0, {2, 10, 4, 0, 0, 0, 0, 0}},
    {"first entry free: no tools", 3, 0, 0x0007, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"no tools but a tool field", 3, 600, 0x0021, -3, {}},
    {"not in use: no tools", 4, 200, 0x0020, -3, {}},
    {"by tool number", 1, 200, 0x0039, 0, {3, 0, 0, 82, 102, 1, 0, 0}},
    {"tool not in the list", 1, 999, 0x0020, -3, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"tool number field needs an entry number", 1, 200, 0x0040, -4, {}},
    {"tool number too large", 1, 100000000, 0x0020, -4, {}},
    {"by entry number", 1, 3, 0x8060, 0, {0, 0, 0, 0, 0, 2, 300, 0}},
    {"entry number above N", 1, 5, 0x8020, -4, {}},
    {"entry number 0", 1, 0, 0x8020, -4, {}},
    {"entry number of a free entry", 1, 4, 0x8020, -3, {}},
    {"current entry when valid", 2, 0, 0xC060, 0, {0, 0, 0, 0, 0, 3, 400, 0}},
    {"current entry not valid: the first", 1, 0, 0xC040, 0, {0, 0, 0, 0, 0, 0, 100, 0}},
    {"current entry not valid, no entry numbers", 1, 0, 0x4021, 0, {3, 0, 0, 0, 0, 0, 0, 0}},
    {"group above G", 6, 0, 0x0001, -6, {}},
    {"negative group", -1, 0, 0x0001, -6, {}},
};

TEST_F(ToolLife, GroupRecordCases) {
    for (const GroupCase& c : kGroupCases) {
        SCOPED_TRACE(c.name);
        dt::ToolLifeReadRecord r;
        // The record starts out as 0xEE bytes, so an expected 0 proves that the reader cleared the
        // field. This holds for the refused rows too, since their records are compared as well.
        std::memset(&r, 0xEE, sizeof r);
        EXPECT_EQ(dt::read_dt_tlife_group(c.group, c.tool, c.mask, &r, h(), 1), c.result);
        const dt::ToolLifeReadRecord& w = c.record;
        EXPECT_EQ(r.dwToolCount, w.dwToolCount);
        EXPECT_EQ(r.dwLife, w.dwLife);
        EXPECT_EQ(r.dwCount, w.dwCount);
        EXPECT_EQ(r.dwEntryWord8, w.dwEntryWord8);
        EXPECT_EQ(r.dwEntryWord10, w.dwEntryWord10);
        EXPECT_EQ(r.dwEntryState, w.dwEntryState);
        EXPECT_EQ(r.dwToolNumber, w.dwToolNumber);
        EXPECT_EQ(r.wCountType, w.wCountType);
    }
    // The selecting form takes the current entry for tool 0.
    dt::ToolLifeReadRecord r{};
    // read_dt_tlife_group refuses entry number 0 with -4, whereas this form turns it into the
    // current entry, tool 400. Entry number 1 still means the first entry, tool 200.
    EXPECT_EQ(dt::read_dt_tlife_group_sel(2, 0, 0x8040, &r, h(), 1), dt::kDone);
    EXPECT_EQ(r.dwToolNumber, 400u);
    EXPECT_EQ(dt::read_dt_tlife_group_sel(2, 1, 0x8040, &r, h(), 1), dt::kDone);
    EXPECT_EQ(r.dwToolNumber, 200u);
}

TEST_F(ToolLife, CurrentGroupZeroAndDivisorZero) {
    sim::ToolLifeModel m = standard_tool_life();
    m.current_group = 0;
    with(m);
    dt::ToolLifeReadRecord r;
    std::memset(&r, 0xEE, sizeof r);
    // The mask asks for every field except the tool number, 0x0040. With no current group the call
    // succeeds and gives zeros instead of an error.
    EXPECT_EQ(dt::read_dt_tlife_group(0, 0, 0x00BF, &r, h(), 1), dt::kDone);
    EXPECT_EQ(r.dwToolCount + r.dwLife + r.dwCount + r.dwToolNumber + r.wCountType, 0u);

    // A current group the path does not have is refused like any other.
    m.current_group = 9;
    with(m);
    EXPECT_EQ(dt::read_dt_tlife_group(0, 0, 0x0001, &r, h(), 1), dt::kNoGroups);

    // Divided units with a divisor of 0: refused, not divided.
    m = standard_tool_life();
    m.divisor = 0;
    with(m);
    // Life needs the divisor, so the call is refused. The tool count on the next line does not, so
    // a divisor of 0 matters only when a field has to be divided.
    EXPECT_EQ(dt::read_dt_tlife_group(2, 0, 0x0002, &r, h(), 1), dt::kPastEnd);
    EXPECT_EQ(dt::read_dt_tlife_group(2, 0, 0x0001, &r, h(), 1), dt::kDone);  // nothing to divide
    EXPECT_EQ(dt::read_dt_tlife_group(1, 0, 0x0006, &r, h(), 1), dt::kDone);  // group 1 is not divided
    uint32_t values[2] = {};
    EXPECT_EQ(dt::read_dt_tlife_group_values(1, 2, values, 2, h(), 1), dt::kPastEnd);
    // Group 1 comes before the failing group 2, and its value has already been stored when the
    // reader stops.
    EXPECT_EQ(values[0], 1000u);

    // A divisor word is sign-extended and divides unsigned.
    m.divisor = -1;
    with(m);
    EXPECT_EQ(dt::read_dt_tlife_group(2, 0, 0x0002, &r, h(), 1), dt::kDone);
    EXPECT_EQ(r.dwLife, 0u);  // 105 / 0xFFFFFFFF
}

TEST_F(ToolLife, LimitsAndWords) {
    uint32_t g = 9, n = 9;
    EXPECT_EQ(dt::read_dt_tlife_group_max(&g, h(), 1), dt::kDone);
    EXPECT_EQ(dt::read_dt_tlife_tool_max(&n, h(), 1), dt::kDone);
    EXPECT_EQ(g, 5u);
    EXPECT_EQ(n, 4u);
    uint16_t over = 0;
    EXPECT_EQ(dt::read_dt_tlife_cntover(&over, h(), 1), dt::kDone);
    EXPECT_EQ(over, 0x0102);
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(dt::read_dt_tlife_use_grp_ids(&a, &b, &c, h(), 1), dt::kDone);
    EXPECT_EQ(a, -3);  // +34, +28, +36
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 7);

    // Room for five words although only groups 2 and 3 are asked for. The result starts at index
    // 0, whatever the first group, and index 2 must stay as it was.
    uint32_t words[5] = {0, 0, 0, 0, 0xEE};
    EXPECT_EQ(dt::read_dt_tlife_group_words(2, 3, words, 5, h(), 1), dt::kDone);
    EXPECT_EQ(words[0], 22u);
    EXPECT_EQ(words[1], 33u);
    EXPECT_EQ(words[2], 0u);
    // The rows cover a last group above 5, a reversed range, a start at 0, five results for four
    // places and a negative start. Both range readers have to refuse each of them with the same
    // code.
    struct Range {
        int16_t first, last;
        uint32_t capacity;
    } const bad[] = {{1, 6, 8}, {3, 2, 8}, {0, 2, 8}, {1, 5, 4}, {-2, 1, 8}};
    for (const Range& r : bad) {
        SCOPED_TRACE(testing::Message() << r.first << ".." << r.last << " in " << r.capacity);
        EXPECT_EQ(dt::read_dt_tlife_group_words(r.first, r.last, words, r.capacity, h(), 1), dt::kTooSmall);
        EXPECT_EQ(dt::read_dt_tlife_group_values(r.first, r.last, words, r.capacity, h(), 1), dt::kTooSmall);
    }

    uint32_t values[5] = {};
    EXPECT_EQ(dt::read_dt_tlife_group_values(1, 3, values, 5, h(), 1), dt::kDone);
    EXPECT_EQ(values[0], 1000u);
    // Group 2 holds 1234 and is divided by 10, which drops the remainder; groups 1 and 3 are
    // returned as stored.
    EXPECT_EQ(values[1], 123u);  // divided
    EXPECT_EQ(values[2], 3000u);
    // A group not in use ends the range; the values before it stay.
    values[0] = values[1] = 0;
    // Groups 2 and 3 are delivered, then group 4, which is not in use, ends the call with
    // kPastEnd. Group 5 is not reached although it is in use.
    EXPECT_EQ(dt::read_dt_tlife_group_values(2, 5, values, 5, h(), 1), dt::kPastEnd);
    EXPECT_EQ(values[0], 123u);
    EXPECT_EQ(values[1], 3000u);

    sim::ToolLifeModel m = standard_tool_life();
    // Leaves the group words out of the model. The reader then answers kPastEnd, which is a
    // different result from the kAbsent it gives for a missing table.
    m.group_words = false;
    with(m);
    EXPECT_EQ(dt::read_dt_tlife_group_words(1, 2, words, 5, h(), 1), dt::kPastEnd);
}

TEST_F(ToolLife, UsedGroupsAndCurrentEntries) {
    uint32_t used = 0;
    EXPECT_EQ(dt::read_dt_tlife_used_groups(&used, h(), 1), dt::kDone);
    // Group 3 is marked in use but its first entry is free, so it does not count; group 4 lacks
    // the in-use flag.
    EXPECT_EQ(used, 3u);  // groups 1, 2 and 5
    struct Case {
        int32_t group;
        int32_t result;
        // Counted from 1, so the stored index 1 of group 2 is reported as 2. 0 means no current
        // entry, as in group 1, where the index is not valid. Group 0 is refused here and not
        // taken as the current group.
        uint16_t entry;
    } const cases[] = {{2, 0, 2}, {1, 0, 0}, {3, 0, 0}, {6, -6, 0}, {0, -6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The expected 0 in the refused rows shows that the reader clears the caller's value even
        // when it returns -6.
        uint16_t entry = 0xEEEE;
        EXPECT_EQ(dt::read_dt_tlife_use_tool_no(c.group, &entry, h(), 1), c.result);
        EXPECT_EQ(entry, c.entry);
    }
    sim::ToolLifeModel none = standard_tool_life();
    none.groups.clear();
    with(none);
    EXPECT_EQ(dt::read_dt_tlife_used_groups(&used, h(), 1), dt::kNoGroups);
}

TEST_F(ToolLife, GroupsThatHoldATool) {
    struct Case {
        uint32_t tool;
        // The count argument works both ways: it holds the room in the array on the call and the
        // number of groups found on return. That is why each round sets it anew.
        uint16_t capacity;
        int32_t result;
        std::vector<uint32_t> groups;
    } const cases[] = {
        {200, 2, 0, {1, 2}},  // stops after the second
        {200, 8, 0, {1, 2, 5}},
        {600, 8, -3, {}},  // behind a free entry
        {999, 8, -3, {}},
        {200, 0, -4, {}},
        {100000000, 8, -4, {}},
        {0, 8, 0, {2}},  // tool 0: the current group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " capacity " << c.capacity);
        std::vector<uint32_t> groups(8, 0xEE);
        uint16_t count = c.capacity;
        EXPECT_EQ(dt::read_dt_tlife_groups_of_tool(c.tool, groups.data(), &count, h(), 1), c.result);
        // After a failure neither the count nor the array is checked, so callers should not read
        // anything into them.
        if (c.result != 0) continue;
        ASSERT_EQ(count, c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i) EXPECT_EQ(groups[i], c.groups[i]);
        // The place after the last group found must be untouched. No row expects more than three
        // groups, so this index stays within the eight.
        EXPECT_EQ(groups[c.groups.size()], 0xEEu);
    }
    uint32_t groups[2];
    uint16_t count = 2;
    // The same number is refused with -4 by read_dt_tlife_groups_of_tool. Here, with 1 as the
    // fourth argument, it is accepted and gives the current group, 2.
    EXPECT_EQ(dt::find_dt_tlife_tool_groups(100000000, groups, &count, 1, h(), 1), dt::kDone);
    EXPECT_EQ(groups[0], 2u);
}

// A group count that no 16-bit group number reaches is refused by the loops
// over groups instead of followed (0xFFFFFFFF never ended). The link gives
// out after a few thousand transfers, so a loop that follows the count ends
// in a link failure rather than a hang.
TEST_F(ToolLife, GroupCountsNoGroupNumberReachesAreRefused) {
    // 0x8000 is the first count beyond the largest signed 16-bit number, 32767; the other two are
    // the largest signed and unsigned 32-bit values.
    for (uint32_t groups : {0x8000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(groups);
        // Table 138 has 8 bytes per path, with the group count at +0 and the entry count at +4.
        // Path 1 therefore has its group count at byte 8.
        sim::table_put_u32(node(), 138, 8 * 1, groups);
        ctrl().fail_link_after(5000);
        const uint64_t start = ctrl().transfers;
        uint32_t used = 7, found[4] = {};
        uint16_t count = 4;
        EXPECT_EQ(dt::read_dt_tlife_used_groups(&used, h(), 1), -7);
        EXPECT_EQ(used, 7u);
        EXPECT_EQ(dt::read_dt_tlife_groups_of_tool(200, found, &count, h(), 1), -7);
        // Both calls together must stay under 50 transfers, which shows that the count was refused
        // at the start and not followed until the link gave out.
        EXPECT_LT(ctrl().transfers - start, 50u);
        // The link has to work again before the count is read below, and for the next round of the
        // loop.
        ctrl().heal_link();
        uint32_t max = 0;
        EXPECT_EQ(dt::read_dt_tlife_group_max(&max, h(), 1), 0);
        EXPECT_EQ(max, groups) << "the count itself is reported as it stands";
    }
}

// An entry count beyond what an entry number can name, on a layout whose
// entries all lie on one entry in use (entry stride 0): every loop over the
// entries would follow the count, so each reader refuses it with -7 at once.
TEST_F(ToolLife, EntryCountsNoEntryNumberReachesAreRefused) {
    // The 16-bit word at +4 of table 139 is the distance between entries. At 0 each entry number
    // leads to the same entry in use, so a search would never meet a free entry that ends it.
    sim::table_put_u16(node(), 139, 4, 0);
    // 0x10000 is the first count that an unsigned 16-bit entry number cannot reach.
    for (uint32_t tools : {0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tools);
        // The entry count of path 1, at byte 8 + 4 = 12. The group count beside it stays at 5, so
        // the refusals below come from the entries alone.
        sim::table_put_u32(node(), 138, 8 * 1 + 4, tools);
        ctrl().fail_link_after(5000);
        const uint64_t start = ctrl().transfers;
        dt::ToolLifeReadRecord r{};
        EXPECT_EQ(dt::read_dt_tlife_group(1, 0, 0x0001, &r, h(), 1), -7) << "counting the tools";
        EXPECT_EQ(dt::read_dt_tlife_group(1, 999, 0x0020, &r, h(), 1), -7) << "searching a tool";
        EXPECT_EQ(dt::read_dt_tlife_group(1, 0, 0xC040, &r, h(), 1), -7) << "the current entry";
        uint32_t used = 7, found[4] = {};
        uint16_t count = 4;
        EXPECT_EQ(dt::read_dt_tlife_used_groups(&used, h(), 1), -7);
        EXPECT_EQ(used, 7u);
        EXPECT_EQ(dt::read_dt_tlife_groups_of_tool(999, found, &count, h(), 1), -7);
        // A single limit covers the five calls above, so none of them can have walked through the
        // entries.
        EXPECT_LT(ctrl().transfers - start, 50u);
        ctrl().heal_link();
        uint32_t max = 0;
        EXPECT_EQ(dt::read_dt_tlife_tool_max(&max, h(), 1), 0);
        EXPECT_EQ(max, tools) << "the count itself is reported as it stands";
    }
}

TEST_F(ToolLife, AbsentTables) {
    for (int table : {138, 139, 140}) {
        SCOPED_TRACE(table);
        // The model is built again in each round, so exactly one of the three tables is missing at
        // a time.
        start([&](sim::NodeSim& n) {
            sim::build_tool_life(n, 2, 1, standard_tool_life());
            sim::remove_table(n, table);
        });
        dt::ToolLifeReadRecord r{};
        uint32_t u = 7, words[4];
        uint16_t w = 0, count = 4;
        int32_t a, b, c;
        EXPECT_EQ(dt::read_dt_tlife_group(1, 0, 0x0001, &r, h(), 1), dt::kAbsent);
        // Compares two truth values: the reader must answer kAbsent when table 138 is missing and
        // must not when 139 or 140 is. What it returns in those two cases is left open. The
        // comparisons below work in the same way.
        EXPECT_EQ(dt::read_dt_tlife_used_groups(&u, h(), 1) == dt::kAbsent, table == 138);
        EXPECT_EQ(dt::read_dt_tlife_use_tool_no(1, &w, h(), 1), dt::kAbsent);
        EXPECT_EQ(dt::read_dt_tlife_groups_of_tool(200, words, &count, h(), 1), dt::kAbsent);
        EXPECT_EQ(dt::read_dt_tlife_group_values(1, 2, words, 4, h(), 1), dt::kAbsent);
        // This reader depends on tables 138 and 140 but not on 139.
        EXPECT_EQ(dt::read_dt_tlife_group_words(1, 2, words, 4, h(), 1) == dt::kAbsent, table != 139);
        EXPECT_EQ(dt::read_dt_tlife_group_max(&u, h(), 1) == dt::kAbsent, table == 138);
        // With table 138 missing, the caller's maximum is also set to 0 and does not keep its
        // earlier value.
        if (table == 138) { EXPECT_EQ(u, 0u); }
        EXPECT_EQ(dt::read_dt_tlife_cntover(&w, h(), 1) == dt::kAbsent, table == 140);
        EXPECT_EQ(dt::read_dt_tlife_use_grp_ids(&a, &b, &c, h(), 1) == dt::kAbsent, table == 140);
    }
}

TEST_F(ToolLife, EveryReaderPassesTheLinkFaultSweep) {
    // The lambdas below write into these variables by reference, so they have to outlive the
    // sweeps. Their contents are not checked here.
    dt::ToolLifeReadRecord rec{};
    uint32_t u = 0, words[8];
    uint16_t w = 0;
    int32_t a = 0, b = 0, c = 0;
    // Each lambda fixes every argument but the handle and the path, which gives the readers the
    // one signature that sweep() takes. A new tool-life reader needs a row here to be covered.
    const exectest::Reader readers[] = {
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_group_max(&u, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_cntover(&w, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_use_grp_ids(&a, &b, &c, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_group_words(1, 3, words, 8, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_group_values(1, 3, words, 8, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_group(0, 0, 0xC0FF, &rec, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_group_sel(1, 300, 0x003F, &rec, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_used_groups(&u, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_tlife_use_tool_no(2, &w, r, p); },
        [&](LibHandle* r, int32_t p) {
            // Set inside the lambda because the reader overwrites it with the number found. Kept
            // outside, a repeated call would start with less room than the first.
            uint16_t count = 8;
            return dt::read_dt_tlife_groups_of_tool(200, words, &count, r, p);
        },
    };
    for (size_t i = 0; i < std::size(readers); ++i) {
        // The index is the only thing that tells the readers apart in a failure message, as the
        // rows carry no names.
        SCOPED_TRACE(i);
        sweep(readers[i]);
    }
}

}  // namespace
