// Robot connection: signal states and names, the argument checks, the
// setting checks, group selection and the answers the controller sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/robot/robot.h"
#include "tests/diagnosis/robot_fixture.h"

namespace {

using robottest::RobotTest;

class RobotSignals : public RobotTest {
   protected:
    void SetUp() override {
        RobotTest::SetUp();
        start();
        // Area 0: byte 2 = 0xF0, byte 30 = 0xA5, byte 31 = 0x0F; the single
        // signals: even ones set at bit i mod 8.
        std::vector<uint8_t> area0(32, 0);
        area0[2] = 0xF0;
        area0[30] = 0xA5;
        area0[31] = 0x0F;
        sim::put_robot_area(node(), 0, area0);
        std::vector<uint8_t> singles(16, 0), bits(16, 0);
        for (int i = 0; i < 16; ++i) {
            bits[i] = static_cast<uint8_t>(i % 8);
            singles[i] = i % 2 == 0 ? static_cast<uint8_t>(1u << (i % 8)) : 0xFF ^ static_cast<uint8_t>(1u << (i % 8));
        }
        sim::put_robot_area(node(), 2, singles);
        sim::put_robot_signal_bits(node(), bits);
    }
    uint16_t detail() {
        CncDetailError e{};
        cnc_getdtailerr(handle, &e);
        return e.wNumber;
    }
};

std::vector<uint8_t> states(const RobotSignalRecord* r, int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(r[i].cState);
    return v;
}

TEST_F(RobotSignals, ReadsTheStatesOfTheKindCutToTheSignalsThatExist) {
    struct Case {
        const char* what;
        int8_t mode, kind;
        uint16_t start, count;
        int16_t result;
        uint16_t count_after;
        std::vector<uint8_t> states;
    };
    const std::vector<Case> cases = {
        {"kind 5 from 200: signals 200 to 215 (bytes 30, 31)", 0, 5, 200, 32, 0, 16,
         {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"kind 1 from 20: bits 4 to 7 of byte 2", 0, 1, 20, 10, 0, 4, {1, 1, 1, 1}},
        {"kind 7 from 10: single signals 10 to 15", 0, 7, 10, 10, 0, 6, {1, 0, 1, 0, 1, 0}},
        {"kind 7 from 14", 0, 7, 14, 5, 0, 2, {1, 0}},
        {"kind 7 from 6: signals 8 and 9 from their own addresses", 0, 7, 6, 6, 0, 6, {1, 0, 1, 0, 1, 0}},
        {"count above the kind's batch", 0, 5, 0, 33, 2, 33, {}},
        {"count 0", 0, 5, 0, 0, 2, 0, {}},
        {"kind 8", 0, 8, 0, 1, 4, 1, {}},
        {"kind -1", 0, -1, 0, 1, 4, 1, {}},
        {"start past the kind's signals", 0, 1, 24, 1, 3, 1, {}},
        {"mode 2", 2, 1, 0, 1, 5, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        RobotSignalRecord out[33] = {};
        uint16_t count = c.count;
        EXPECT_EQ(cnc_robo_rdsignals(handle, c.mode, c.kind, c.start, &count, out), c.result);
        EXPECT_EQ(count, c.count_after);
        if (c.result == 0) {
            EXPECT_EQ(states(out, count), c.states);
        }
        EXPECT_TRUE(log().empty()) << "states alone send nothing";
    }
}

TEST_F(RobotSignals, NamesComeInBatchesOfTwelve) {
    RobotSignalRecord out[25] = {};
    uint16_t count = 25;
    ASSERT_EQ(cnc_robo_rdsignals(handle, 1, 5, 0, &count, out), 0);
    EXPECT_EQ(count, 25);
    ASSERT_EQ(log().size(), 3u);
    const uint32_t firsts[3] = {0, 12, 24}, sizes[3] = {12, 12, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log()[i].args[0], firsts[i]);
        EXPECT_EQ(log()[i].args[1], sizes[i]);
    }
    EXPECT_EQ(out[24].wWord, 24);
    EXPECT_STREQ(out[24].szName, "SIGNAL 5.24");
    EXPECT_EQ(out[24].cByte, 5);

    // A failing second batch: the count says the names received before it.
    rsim->faults[0x21D3] = {7, -1, 0, rsim->requests[0x21D3] + 1};
    count = 25;
    EXPECT_NE(cnc_robo_rdsignals(handle, 1, 5, 0, &count, out), 0);
    EXPECT_EQ(count, 12);
}

TEST_F(RobotSignals, ANameAnswerLongerThanAskedFillsNoMoreThanAsked) {
    rsim->faults[0x21D3] = {0, -1, 10, 0};
    RobotSignalRecord out[3] = {};
    std::memset(&out[2], 0x5A, sizeof out[2]);
    uint16_t count = 2;
    ASSERT_EQ(cnc_robo_rdsignals(handle, 1, 1, 0, &count, out), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[2].cByte, 0x5A);
    EXPECT_EQ(out[2].szName[75], 0x5A);
}

TEST_F(RobotSignals, AnAreaWithoutAddressReadsZeroAndAMissingTableGivesSix) {
    sim::clear_robot_area_address(node(), 0);
    RobotSignalRecord out[4];
    std::memset(out, 0x77, sizeof out);
    uint16_t count = 4;
    EXPECT_EQ(cnc_robo_rdsignals(handle, 0, 1, 20, &count, out), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(states(out, 4), std::vector<uint8_t>(4, 0));

    cnc_freelibhndl(handle);
    sim::remove_table(node(), 218);
    handle = open();
    count = 4;
    EXPECT_EQ(cnc_robo_rdsignals(handle, 0, 1, 0, &count, out), 6);
}

TEST_F(RobotSignals, AStartPastTheSignalsGivesNoRecordsInTheImplementation) {
    RobotSignalRecord out[2];
    std::memset(out, 0x77, sizeof out);
    uint16_t count = 2;
    EXPECT_EQ(robot::read_robot_signals(h(), 0, 1, 30, &count, out), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out[0].cState, 0x77);
}

TEST_F(RobotSignals, GroupTextsAreMeasuredInsideTheirFields) {
    struct Case {
        const char* what;
        size_t text1, text2;  // characters; the field's width: no terminator
        int16_t result;
        uint16_t detail;
    };
    const std::vector<Case> cases = {
        {"212 and 32 characters", 212, 32, 0, 0},
        {"text 1 of 213 without a terminator", 213, 0, 5, 2},
        {"text 2 of 33 without a terminator", 0, 33, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        RobotGroupRecord g;
        std::memset(&g, 0, sizeof g);
        std::memset(g.szText1, 'A', c.text1);
        std::memset(g.szText2, 'B', c.text2);
        EXPECT_EQ(cnc_robo_wrgroup(handle, 15, &g), c.result);
        EXPECT_EQ(log().size(), c.result == 0 ? 1u : 0u);
        if (c.result == 5) {
            EXPECT_EQ(detail(), c.detail);
        }
    }
    EXPECT_EQ(cnc_robo_wrgroup(handle, 16, nullptr), 5);
    RobotGroupRecord g{};
    EXPECT_EQ(cnc_robo_wrgroup(handle, 16, &g), 3);
}

TEST_F(RobotSignals, NamesOfFullWidthPassAndKindSevenIsNotWritable) {
    char names[2 * 76];
    std::memset(names, 'N', sizeof names);
    uint16_t count = 2;
    EXPECT_EQ(cnc_robo_wrsignalname(handle, 1, 0, &count, names), 0);
    EXPECT_EQ(count, 2);
    count = 1;
    EXPECT_EQ(cnc_robo_wrsignalname(handle, 7, 0, &count, names), 4);
    count = 25;
    EXPECT_EQ(cnc_robo_wrsignalname(handle, 1, 0, &count, names), 2);
    // The implementation keeps its own limits (the remote road has no front).
    count = 33;
    clear_log();
    EXPECT_EQ(robot::write_robot_signal_names(h(), 5, 0, &count, reinterpret_cast<const uint8_t*>(names)), 2);
    EXPECT_TRUE(log().empty());
}

TEST_F(RobotSignals, TheSettingIsCheckedForThePartsTheMaskSelects) {
    struct Case {
        const char* what;
        uint16_t mask;
        RobotComSetting s;
        int16_t result;
        uint16_t detail;
    };
    auto setting = [](RobotComGroup g1, RobotComGroup g2, RobotComGroup g3, int8_t extra, uint16_t v1, uint16_t v2) {
        RobotComSetting s{};
        s.stGroup1 = g1;
        s.stGroup2 = g2;
        s.stGroup3 = g3;
        s.cExtra = extra;
        s.wValue1 = v1;
        s.wValue2 = v2;
        return s;
    };
    const RobotComSetting bad = setting({9, 9, 0}, {9, 9, 0}, {9, 9, 0}, 99, 5000, 5000);
    const std::vector<Case> cases = {
        {"mask 0 sends anything", 0, bad, 0, 0},
        {"group 1 {1, 3}", 1, setting({1, 3, 0}, {}, {}, 0, 0, 0), 5, 2},
        {"group 2 {1, 3} passes", 2, setting({}, {1, 3, 0}, {}, 0, 0, 0), 0, 0},
        {"group 1 use 4", 1, setting({4, 2, 0}, {}, {}, 0, 0, 0), 5, 1},
        {"group 1 use 0x80", 1, setting({0x80, 2, 0}, {}, {}, 0, 0, 0), 5, 1},
        {"group 2 use 5", 2, setting({}, {5, 3, 0}, {}, 0, 0, 0), 5, 4},
        {"group 2 code 2", 2, setting({}, {1, 2, 0}, {}, 0, 0, 0), 5, 5},
        {"group 3 use 9", 4, setting({}, {}, {9, 3, 0}, 0, 0, 0), 5, 7},
        {"group 3 code 2", 4, setting({}, {}, {1, 2, 0}, 0, 0, 0), 5, 8},
        {"group 3 extra 8", 4, setting({}, {}, {1, 12, 0}, 8, 0, 0), 5, 10},
        {"group 3 extra -1 passes", 4, setting({}, {}, {1, 12, 0}, -1, 0, 0), 0, 0},
        {"value 1 of 1000", 8, setting({}, {}, {}, 0, 1000, 0), 5, 11},
        {"value 2 of 1000", 16, setting({}, {}, {}, 0, 0, 1000), 5, 12},
        {"values of 999", 24, setting({}, {}, {}, 0, 999, 999), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        EXPECT_EQ(cnc_robo_wrcomsetting(handle, c.mask, &c.s), c.result);
        EXPECT_EQ(log().size(), c.result == 0 ? 1u : 0u);
        if (c.result == 5) {
            EXPECT_EQ(detail(), c.detail);
        }
    }
    // What was written reads back.
    const RobotComSetting s = setting({1, 2, 0x1234}, {2, 5, 0x5678}, {3, 12, 0x9ABC}, 7, 999, 12);
    ASSERT_EQ(cnc_robo_wrcomsetting(handle, 0x1F, &s), 0);
    RobotComSetting back{};
    ASSERT_EQ(cnc_robo_rdcomsetting(handle, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST_F(RobotSignals, SelectedSignalsAreCheckedEntryByEntryAndReadBack) {
    struct Case {
        const char* what;
        std::vector<RobotSelectedSignalEntry> entries;
        int16_t result;
        uint16_t detail;
    };
    const std::vector<Case> cases = {
        {"kind 3 with 9", {{0, 0, 1}, {3, 0, 9}}, 5, 2},
        {"kind 7", {{7, 0, 1}}, 5, 1},
        {"kind -1", {{-1, 0, 1}}, 5, 1},
        {"kind 1 with 25", {{1, 0, 25}}, 5, 2},
        {"the limits themselves", {{0, 0, 256}, {1, 0, 24}, {4, 0, 8}, {6, 0, 256}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        uint16_t count = static_cast<uint16_t>(c.entries.size());
        EXPECT_EQ(cnc_robo_wrselectedsignals(handle, 2, &count, c.entries.data()), c.result);
        EXPECT_EQ(log().size(), c.result == 0 ? 1u : 0u);
        if (c.result == 5) {
            EXPECT_EQ(detail(), c.detail);
        }
    }
    RobotSelectedSignalEntry back[4] = {};
    uint16_t count = 4;
    ASSERT_EQ(cnc_robo_rdselectedsignals(handle, 2, &count, back), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(back[1].cKind, 1);
    EXPECT_EQ(back[1].wCount, 24);
    EXPECT_EQ(back[3].wCount, 256);

    // The implementation takes at most 16 entries itself.
    std::vector<RobotSelectedSignalEntry> many(17, RobotSelectedSignalEntry{1, 0, 1});
    count = 17;
    clear_log();
    EXPECT_EQ(robot::write_robot_selected_signals(h(), 2, &count, many.data()), 2);
    EXPECT_EQ(cnc_robo_wrselectedsignals(handle, 2, &count, many.data()), 2);
    EXPECT_TRUE(log().empty());
}

TEST_F(RobotSignals, AnswersLongerThanAskedStayInsideTheCallersRecords) {
    // Alarm messages and selected signals land in a buffer of the library
    // first: the caller's array holds only what it asked for.
    clear_log();
    rsim->faults[0x21D4] = {0, -1, 3, 0};
    RobotAlarmMessage messages[2];
    std::memset(messages, 0x5A, sizeof messages);
    uint16_t count = 1;
    ASSERT_EQ(cnc_robo_rdalmmsg(handle, 0, &count, messages), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(messages[0].szText, "ROBOT ALARM 1");
    EXPECT_EQ(messages[1].szText[0], 0x5A);

    rsim->faults[0x10E3] = {0, -1, 10, 0};
    rsim->selected[3] = {1, 0, 0, 2};
    RobotSelectedSignalEntry selected[2];
    std::memset(selected, 0x5A, sizeof selected);
    count = 1;
    ASSERT_EQ(cnc_robo_rdselectedsignals(handle, 3, &count, selected), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(selected[0].wCount, 2);
    EXPECT_EQ(selected[1].cKind, 0x5A);

    rsim->faults[0x21D5] = {0, -1, 2, 2};  // the last batch, asked for 1
    RobotGroupListRecord groups[8];
    std::memset(groups, 0x5A, sizeof groups);
    count = 7;
    ASSERT_EQ(cnc_robo_rdgrouplist(handle, 0, &count, groups), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(groups[6].cData[0], 7);
    EXPECT_EQ(groups[7].cData[0], 0x5A);
    ASSERT_EQ(log().size(), 5u);  // 1 + 1 + 3 batches of 3, 3 and 1
    EXPECT_EQ(log()[4].args[1], 1u);
}

TEST_F(RobotSignals, GroupSelectionChecksThePathsFromTheLast) {
    struct Case {
        const char* what;
        uint32_t run0, status0, run1, status1;
        int16_t result;
    };
    const std::vector<Case> cases = {
        {"both ready", 0, 3, 0, 2, 0},
        {"second path running", 0, 3, 2, 3, 13},
        {"first path not ready", 0, 1, 0, 3, 12},
        {"second path not ready before the first running", 2, 3, 0, 1, 12},
        {"first path running", 2, 3, 0, 3, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::table_put_u32(node(), 1, 20, c.run0);
        sim::table_put_u32(node(), 1, 12, c.status0);
        sim::table_put_u32(node(), 1, 44 + 20, c.run1);
        sim::table_put_u32(node(), 1, 44 + 12, c.status1);
        clear_log();
        EXPECT_EQ(cnc_robo_selectgroup(handle, 4), c.result);
        EXPECT_EQ(log().size(), c.result == 0 ? 1u : 0u);
    }
    EXPECT_EQ(cnc_robo_selectgroup(handle, 16), 3);

    // A status that cannot be read refuses the selection.
    cnc_freelibhndl(handle);
    sim::remove_table(node(), 1);
    handle = open();
    clear_log();
    EXPECT_EQ(cnc_robo_selectgroup(handle, 4), 6);
    EXPECT_TRUE(log().empty());
}

}  // namespace
