// Clock and timers; periodic-maintenance names and items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/state/clock.h"
#include "tests/state/panel_fixture.h"

namespace {

using paneltest::PanelTest;

TEST_F(PanelTest, ClockReadsAndSetsBothHalves) {
    ClockRecord date{0, 0, {}};
    ASSERT_EQ(cnc_gettimer(handle, &date), 0);
    EXPECT_EQ(date.wValues[0], 2026);  // stored as 26
    EXPECT_EQ(date.wValues[1], 4);
    EXPECT_EQ(date.wValues[2], 30);

    ClockRecord set{0, 0, {2024, 5, 7}};
    clear_log();
    ASSERT_EQ(cnc_settimer(handle, &set), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].command, 0x2009);
    EXPECT_EQ(sim::payload_u32(log()[0], 0), 2024u);  // the year as the caller gives it
    ASSERT_EQ(cnc_gettimer(handle, &date), 0);
    EXPECT_EQ(date.wValues[0], 2024);  // stored as 24
    EXPECT_EQ(date.wValues[2], 7);

    ClockRecord time{1, 0, {8, 9, 10}};
    clear_log();
    ASSERT_EQ(cnc_settimer(handle, &time), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].command, 0x200A);
    uint16_t all[6] = {};
    ASSERT_EQ(state::read_clock(testsupport::record(handle), -1, all), 0);
    EXPECT_EQ(std::vector<uint16_t>(all, all + 6), (std::vector<uint16_t>{2024, 5, 7, 8, 9, 10}));
    ASSERT_EQ(state::write_clock(testsupport::record(handle), -1, all), 0);

    for (int16_t type : {-1, 2}) {
        ClockRecord bad{type, 0, {1, 2, 3}};
        clear_log();
        EXPECT_EQ(cnc_gettimer(handle, &bad), 3);
        EXPECT_EQ(cnc_settimer(handle, &bad), 3);
        EXPECT_EQ(bad.wValues[0], 1);
        EXPECT_TRUE(log().empty());
    }
    EXPECT_EQ(state::read_clock(testsupport::record(handle), 2, all), 3);
}

TEST_F(PanelTest, ClockWithoutItsTableIsRefused) {
    start_panel(model, paneltest::kPanelWithSignals, 0, {70});
    ClockRecord rec{1, 0, {11, 12, 13}};
    EXPECT_EQ(cnc_gettimer(handle, &rec), -7);
    EXPECT_EQ(rec.wValues[0], 11);
}

TEST_F(PanelTest, TimersByType) {
    TimerRecord w{{5, 0xFFFFFFFFu}};
    ASSERT_EQ(cnc_wrtimer(handle, 3, &w), 0);
    EXPECT_EQ(log().back().flags & 0x80, 0x80);
    TimerRecord r{};
    clear_log();
    ASSERT_EQ(cnc_rdtimer(handle, 3, &r), 0);
    EXPECT_EQ(log()[0].args[0], 3u);
    EXPECT_EQ(log()[0].flags & 0x80, 0x80);
    EXPECT_EQ(r.dwValues[1], 0xFFFFFFFFu);
    // An answer of more than two values does not reach the record.
    node().mailboxes.on(0, 0x0056, [](const sim::MailboxCall&) { return sim::answer_u32({1, 2, 3}); });
    TimerRecord kept{{7, 7}};
    EXPECT_EQ(cnc_rdtimer(handle, 3, &kept), -7);
    EXPECT_EQ(kept.dwValues[0], 7u);
}

PmItemRecord item(const char* name, uint32_t v1, int32_t v2, int32_t v3, uint32_t v4) {
    PmItemRecord r{};
    std::strncpy(r.cName, name, sizeof r.cName);
    r.dwValue1 = v1;
    r.iValue2 = v2;
    r.iValue3 = v3;
    r.dwValue4 = v4;
    return r;
}

TEST_F(PanelTest, MaintenanceItemsWriteAndReadBack) {
    std::vector<PmItemRecord> items = {item("OIL", 1, 2, 3, 0x01020304u), item("FILTER", 5, 6, 7, 8),
                                       item("BELT", 9, 10, 11, 12)};
    ASSERT_EQ(cnc_wrpm_item(handle, 8, -1, 3, items.data()), 0);
    EXPECT_EQ(log().back().args[0], 8u);
    EXPECT_EQ(log().back().args[1], 0xFFFFFFFFu);
    EXPECT_EQ(log().back().args[2], 3u);
    EXPECT_EQ(log().back().payload[64], 0);  // values big-endian on the link
    EXPECT_EQ(log().back().payload[67], 1);

    std::vector<PmItemRecord> back(10);
    for (PmItemRecord& r : back) std::memset(&r, 0xA5, sizeof r);
    int16_t count = 10;
    ASSERT_EQ(cnc_rdpm_item(handle, 8, &count, back.data()), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(back[1].cName), "FILTER");
    EXPECT_EQ(back[0].dwValue4, 0x01020304u);
    EXPECT_EQ(back[2].iValue3, 11);
    EXPECT_EQ(back[0].Unused[0], 0xA5);  // not written
    EXPECT_EQ(back[3].cName[0], static_cast<char>(0xA5));

    count = 5;
    EXPECT_EQ(cnc_rdpm_item(handle, 11, &count, back.data()), 3);
    EXPECT_EQ(count, 5);
    count = 0;
    EXPECT_EQ(cnc_rdpm_item(handle, 1, &count, back.data()), 2);

    // Kind 0 clears twice and ignores the records.
    clear_log();
    ASSERT_EQ(cnc_wrpm_item(handle, 9, 0, 2, items.data()), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].args[1], 0xFFFFFFFFu);
    EXPECT_EQ(log()[0].payload[0], ' ');
    EXPECT_EQ(log()[1].args[1], 1u);
    EXPECT_EQ(log()[1].payload[0], 0);
    EXPECT_EQ(log()[1].count, 160);
}

TEST_F(PanelTest, MaintenanceItemChecksComeBeforeAnyRequest) {
    std::string full(62, 'N');
    std::string longest(61, 'L');
    struct Case {
        const char* what;
        int16_t kind;
        PmItemRecord bad;
        int16_t result;
        uint16_t detail;
    };
    PmItemRecord unterminated = item("", 0, 0, 0, 0);
    std::memcpy(unterminated.cName, full.data(), 62);
    const Case cases[] = {
        {"third value negative", -1, item("X", 0, 0, -1, 0), 5, 4},
        {"second value negative", 3, item("X", 0, -1, 0, 0), 5, 3},
        {"empty name", 1, item("", 0, 0, 0, 0), 5, 1},
        {"name without a zero", -1, unterminated, 5, 1},
        {"a negative value kind 1 does not check", 1, item("X", 0, -1, -1, 0), 0, 0},
        {"61 characters", -1, item(longest.c_str(), 0, 0, 0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PmItemRecord> items = {item("A", 1, 1, 1, 1), item("B", 1, 1, 1, 1), c.bad};
        clear_log();
        EXPECT_EQ(cnc_wrpm_item(handle, 8, c.kind, 3, items.data()), c.result);
        if (c.result == 5) {
            EXPECT_TRUE(log().empty());
            EXPECT_EQ(detail().wNumber, c.detail);
            EXPECT_EQ(detail().wDataNumber, 10);
        }
    }
    // Each check runs over all records before the next: with a negative third
    // value in item 8 and an empty name in item 9 the name check speaks.
    std::vector<PmItemRecord> items = {item("A", 1, 1, -1, 1), item("", 1, -1, 1, 1), item("C", 1, 1, 1, 1)};
    clear_log();
    EXPECT_EQ(cnc_wrpm_item(handle, 8, -1, 3, items.data()), 5);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(detail().wNumber, 1);
    EXPECT_EQ(detail().wDataNumber, 9);
    items[1] = item("B", 1, -1, 1, 1);
    EXPECT_EQ(cnc_wrpm_item(handle, 8, -1, 3, items.data()), 5);
    EXPECT_EQ(detail().wNumber, 3);
    EXPECT_EQ(detail().wDataNumber, 9);
}

TEST_F(PanelTest, MachineItemNamesInChunks) {
    std::vector<PmMachineItemName> names(60);
    for (size_t i = 0; i < names.size(); ++i) std::snprintf(names[i].cName, 62, "ITEM%zu", i + 1);
    clear_log();
    // 60 names from item 1: the first chunk covers the ten items in batches
    // of 15 and 10, the second starts at 50 and is refused.
    EXPECT_EQ(cnc_wrpm_mcnitem(handle, 1, 60, names.data()), 3);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].args[1], 10u);
    EXPECT_EQ(log()[0].count, 620);

    std::vector<PmMachineItemName> back(60);
    int16_t count = 60;
    clear_log();
    ASSERT_EQ(cnc_rdpm_mcnitem(handle, 1, &count, back.data()), 0);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(std::string(back[9].cName), "ITEM10");

    // A controller answering more names than asked: no more are taken.
    data().force_answer_count = 5;
    std::vector<PmMachineItemName> two(3);
    std::memset(two.data(), 0xA5, sizeof(PmMachineItemName) * two.size());
    count = 2;
    ASSERT_EQ(cnc_rdpm_mcnitem(handle, 3, &count, two.data()), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[2].cName[0], static_cast<char>(0xA5));

    PmMachineItemName unterminated;
    std::memset(unterminated.cName, 'Z', 62);
    clear_log();
    EXPECT_EQ(cnc_wrpm_mcnitem(handle, 4, 1, &unterminated), 5);
    EXPECT_EQ(detail().wNumber, 1);
    EXPECT_EQ(detail().wDataNumber, 4);
    EXPECT_TRUE(log().empty());
}

}  // namespace
