// Single items of the punch-press data, addressed by tool number.
#include <gtest/gtest.h>

#include "tests/tools/punch_fixture.h"

namespace {

using punchtest::PunchTest;

using PunchItems = PunchTest;

// Both flags default to set, so {} in a case means the machine with tool data and multi-tools.
struct Flags {
    bool tool_data = true, multi = true;
};

// The tool number picks the source: 0 is the control data, 1 to 40 are punch tools, and numbers
// from 5001 are multi-tools when their flag is set, so 5003 is multi-tool 3. A bad tool number
// gives 3, a bad item number 4.
TEST_F(PunchItems, ReadsRouteByToolNumber) {
    struct Case {
        const char* what;
        Flags flags;
        uint16_t tool, item;
        int16_t result;
        int32_t value = 0;
        int16_t decimals = 0;
        int32_t second = 0;
    };
    // Item numbers differ from those of the list records. For control data they count from 0, so
    // item 3 is iItem4. For tool 2, item 0 gives the dwItem1 value 20, while item 2 gives the
    // iItem2 value 2500.
    const Case cases[] = {
        {"control item 1", {}, 0, 0, 0, 120},
        {"control item 2, sign-extended", {}, 0, 1, 0, -5},
        {"control item 4 with places", {}, 0, 3, 0, 12500, 3},
        {"control item 5, both fields", {}, 0, 4, 0, 1000, 0, 2000},
        {"control item 6", {}, 0, 5, 4},
        {"tool 2, item 2 real", {}, 2, 2, 0, 2500, 3},
        {"tool 2, item 1 by its size", {}, 2, 0, 0, 20},
        {"tool 40, item 4 out of range", {}, 40, 4, 0, 0, -1},
        {"tool 3, the byte item", {}, 3, 7, 0, 3},
        {"tool 1, item 13", {}, 1, 13, 4},
        {"tool 41", {}, 41, 0, 3},
        {"5003 is multi-tool 3: item 1 is its item 3", {}, 5003, 1, 0, 45000, 3},
        {"multi-tool 3, item 0", {}, 5003, 0, 0, 103},
        {"multi-tool 11", {}, 5011, 0, 3},
        {"multi-tool item 9", {}, 5002, 9, 4},
        {"5000 is punch tool 5000", {}, 5000, 0, 3},
        {"6000 without the multi-tool flag", {true, false}, 6000, 0, 3},
        {"300 with the tool-data flag clear", {false, true}, 300, 0, 3},
        {"5002 with the tool-data flag clear", {false, true}, 5002, 0, 0, 102},
        {"30 with the tool-data flag clear", {false, true}, 30, 2, 0, 30500, 3},
    };
    // Both flags clear is a combination that no case uses, so the first case starts a machine;
    // later ones restart it only when their flags differ.
    Flags current{false, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.flags.tool_data != current.tool_data || c.flags.multi != current.multi || handle == 0) {
            sim::PunchModel m;
            m.tool_data = c.flags.tool_data;
            m.multi = c.flags.multi;
            start(m);
            current = c.flags;
        }
        // 77 stands in the decimal places as a marker: a refused read must leave it there.
        PunchItemRecord r{c.tool, c.item, {}, 77, 0};
        r.Value.iPair[0] = r.Value.iPair[1] = 0;
        EXPECT_EQ(cnc_rd1punchtl_ex(handle, &r), c.result);
        if (c.result != 0) {
            EXPECT_EQ(r.wDecimals, 77);
            continue;
        }
        EXPECT_EQ(r.wDecimals, c.decimals);
        if (c.second != 0) {
            EXPECT_EQ(r.Value.iPair[0], c.value);
            EXPECT_EQ(r.Value.iPair[1], c.second);
        } else if (c.value >= -32768 && c.value <= 32767 && c.decimals == 0) {
            EXPECT_EQ(r.Value.wValue, c.value);
        } else {
            EXPECT_EQ(r.Value.iValue, c.value);
        }
    }
}

// A type that does not fit the item gives 2, an unknown item 4 and an unknown tool 3, in each case
// with nothing sent. Multi-tool item 0 takes type 16, which shows that its type goes unchecked.
TEST_F(PunchItems, WritesCheckTheTypeWhereTheTablesSay) {
    start();
    struct Case {
        const char* what;
        uint16_t tool, item;
        int16_t type;
        int32_t value;
        int16_t decimals;
        int16_t result;
        uint16_t command;  // 0: nothing sent
    };
    // The command shows where a write goes: 0x2017 writes a parameter for the control data, 0x21B4
    // the tool table and 0x21B5 the multi-tool table.
    const Case cases[] = {
        {"control item 3 with type 10", 0, 3, 10, 5, 0, 2, 0},
        {"control item 3 with type 12", 0, 3, 12, 4000, 3, 0, 0x2017},
        {"control item 1 with type 12", 0, 0, 12, 5, 0, 2, 0},
        {"control item 7", 0, 7, 10, 5, 0, 4, 0},
        {"tool item 3 with type 10", 4, 3, 10, 1234, 3, 0, 0x21B4},
        {"tool item 2 with type 10", 4, 2, 10, 1234, 3, 2, 0},
        {"tool item 0, size 4, type 10", 4, 0, 10, 1, 0, 2, 0},
        {"tool item 0, size 4, type 12", 4, 0, 12, 99, 0, 0, 0x21B4},
        {"multi-tool item 0, no type check", 5004, 0, 16, 7, 0, 0, 0x21B5},
        {"tool 99", 99, 0, 12, 1, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PunchItemRecord r{c.tool, c.item, {}, c.decimals, 0};
        r.Value.iPair[0] = c.value;
        r.Value.iPair[1] = 0;
        clear_log();
        EXPECT_EQ(cnc_wrpunchtl_ex(handle, c.type, &r), c.result);
        // Adding up the three write commands also catches a second request sent to the wrong
        // table.
        const size_t sent = requests(0x2017) + requests(0x21B4) + requests(0x21B5);
        EXPECT_EQ(sent, c.command == 0 ? 0u : 1u);
        if (c.command != 0) {
            EXPECT_EQ(requests(c.command), 1u);
        }
    }
    // What went in reads back.
    PunchItemRecord back{4, 3, {}, 0, 0};
    ASSERT_EQ(cnc_rd1punchtl_ex(handle, &back), 0);
    EXPECT_EQ(back.Value.iValue, 1234);
    back = {4, 0, {}, 0, 0};
    ASSERT_EQ(cnc_rd1punchtl_ex(handle, &back), 0);
    EXPECT_EQ(back.Value.iValue, 99);
    back = {4, 2, {}, 0, 0};
    ASSERT_EQ(cnc_rd1punchtl_ex(handle, &back), 0);
    // 4.5 mm for tool 4; the attempt with type 10 was refused before it could change this.
    EXPECT_EQ(back.Value.iValue, 4500);  // item 2 kept its value
}

TEST_F(PunchItems, IndirectReadsAskTheControllerForTheToolNumber) {
    start();
    PunchItemIndirectRecord r{77, 0, 0, {}, 0, 0};
    // Preset to -1 so that the 3 expected below cannot be a leftover.
    r.Value.iPair[0] = r.Value.iPair[1] = -1;
    clear_log();
    ASSERT_EQ(cnc_rd2punchtl_ex(handle, &r), 0);
    // Item 0 gives 3 here, unlike a direct read, where item 0 of a punch tool is ten times its
    // number.
    EXPECT_EQ(r.Value.wValue, 3);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].command, 0x220C);
    EXPECT_EQ(log()[0].args[0], 77u);
    // 78 names tool 5003, multi-tool 3.
    r = {78, 1, 0, {}, 0, 0};
    ASSERT_EQ(cnc_rd2punchtl_ex(handle, &r), 0);
    EXPECT_EQ(r.Value.iValue, 45000);
    EXPECT_EQ(r.wDecimals, 3);
    for (uint32_t refused : {0u, 99u}) {
        // The 5 in the decimal places must survive the refusal, as the 77 does in the direct
        // reads.
        r = {refused, 0, 0, {}, 5, 0};
        EXPECT_EQ(cnc_rd2punchtl_ex(handle, &r), 3);
        EXPECT_EQ(r.wDecimals, 5);
    }
}

// An integer item of a size the items cannot have gives 4 in both
// directions.
TEST_F(PunchItems, AnItemOfAnotherSizeHasNoValue) {
    sim::PunchModel m;
    // Item 0 of a tool normally has size 4 and accepts type 12. With size 3 the same write gives
    // 4, no value, and not the 2 of a wrong type.
    m.item1_size = 3;
    start(m);
    PunchItemRecord r{0, 2, {}, 0, 0};
    EXPECT_EQ(cnc_rd1punchtl_ex(handle, &r), 4);
    r = {5, 0, {}, 0, 0};
    EXPECT_EQ(cnc_rd1punchtl_ex(handle, &r), 4);
    clear_log();
    EXPECT_EQ(cnc_wrpunchtl_ex(handle, 12, &r), 4);
    r = {0, 2, {}, 0, 0};
    EXPECT_EQ(cnc_wrpunchtl_ex(handle, 12, &r), 4);
    EXPECT_TRUE(log().empty());
}

// The machines install the punch part and keep no pointer to it: its
// handlers keep it alive themselves.
TEST_F(PunchItems, TheSimulatorPartOutlivesItsInstaller) {
    start();
    // Drops the fixture's own reference. The read below has to ask the controller which tool 77
    // means, so it succeeds only if the handlers still answer.
    psim.reset();
    PunchItemIndirectRecord r{77, 0, 0, {}, 0, 0};
    ASSERT_EQ(cnc_rd2punchtl_ex(handle, &r), 0);
    EXPECT_EQ(r.Value.wValue, 3);
}

}  // namespace
