// Recording control and the counts the handle keeps from its stop.
#include <gtest/gtest.h>

#include "tests/diagnosis/history_fixture.h"

namespace {

using histtest::HistoryTest;

TEST_F(HistoryTest, AFreshHandleReadsNoCountAndStartsNothing) {
    start();
    clear_log();
    uint16_t count = 77;
    EXPECT_EQ(cnc_rdophisno(handle, &count), 1);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(cnc_startophis(handle), 1);
    EXPECT_TRUE(log().empty());
}

TEST_F(HistoryTest, StopReadsTheFiveCountsOnceAndASecondStopSendsNothing) {
    start();
    hsim->ops.assign(3, sim::op_event(0, 1));
    hsim->alarms.resize(2);
    hsim->messages.resize(4);
    hsim->count_override[0] = 0x10005;  // above 65535: the caller sees the low 16 bits
    clear_log();
    ASSERT_EQ(cnc_stopophis(handle), 0);
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x0051, 0x1042, 0x1043, 0x1096, 0x1097, 0x108B}));
    EXPECT_FALSE(hsim->recording);
    uint16_t n = 0;
    EXPECT_EQ(cnc_rdophisno3(handle, &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(h()->dwHistoryCounters[0], 0x10005u);
    EXPECT_EQ(cnc_rdalmhisno3(handle, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cnc_rdophisno(handle, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(cnc_rdalmhisno(handle, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cnc_rdomhisno(handle, &n), 0);
    EXPECT_EQ(n, 4);

    clear_log();
    EXPECT_EQ(cnc_stopophis(handle), -1);
    EXPECT_EQ(cnc_stopomhis(handle), -1);  // one flag serves every history
    EXPECT_TRUE(log().empty());

    // Another handle of the node has its own flag.
    const uint16_t other = open();
    EXPECT_EQ(cnc_rdophisno(other, &n), 1);
    cnc_freelibhndl(other);

    EXPECT_EQ(cnc_startomhis(handle), 0);
    EXPECT_TRUE(hsim->recording);
    EXPECT_EQ(cnc_rdophisno(handle, &n), 1);
}

TEST_F(HistoryTest, AStopWhoseCountRequestsFailStillStops) {
    start();
    hsim->ops.resize(2);
    hsim->faults[0x1097].status = 3;  // no alarm count: the refresh stops there
    ASSERT_EQ(cnc_stopophis(handle), 0);
    EXPECT_EQ(h()->cHistoryState, 1);
    uint16_t n = 9;
    EXPECT_EQ(cnc_rdophisno(handle, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cnc_rdomhisno(handle, &n), 0);
    EXPECT_EQ(n, 0);  // never filled
}

TEST_F(HistoryTest, ARefusedStopOrStartKeepsTheFlag) {
    start();
    hsim->faults[0x0051].status = 12;
    EXPECT_EQ(cnc_stopophis(handle), 3);
    EXPECT_EQ(h()->cHistoryState, 0);
    hsim->faults.clear();
    ASSERT_EQ(cnc_stopophis(handle), 0);
    hsim->faults[0x0051].status = 12;
    EXPECT_EQ(cnc_startophis(handle), 3);
    EXPECT_EQ(h()->cHistoryState, 1);
}

TEST_F(HistoryTest, ClearSendsTheSelectorAndRefreshesTheCountsWhileStopped) {
    start();
    struct Case {
        int16_t selector;
        uint32_t sent;
    };
    for (const Case c : {Case{-1, 0xFFFFFFFFu}, Case{0, 1}, Case{5, 6}}) {
        SCOPED_TRACE(c.selector);
        clear_log();
        EXPECT_EQ(cnc_clearophis(handle, c.selector), 0);
        ASSERT_EQ(log().size(), 1u);  // running: no refresh
        EXPECT_EQ(log()[0].cls, 1u);
        EXPECT_EQ(log()[0].args[0], c.sent);
    }
    hsim->messages.resize(3);
    stop();
    EXPECT_EQ(cnc_clearomhis(handle), 0);
    EXPECT_EQ(hsim->last_clear, 3);
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x2042, 0x1042, 0x1043, 0x1096, 0x1097, 0x108B}));
    uint16_t n = 9;
    EXPECT_EQ(cnc_rdomhisno(handle, &n), 0);
    EXPECT_EQ(n, 0);
    // A refused clear still refreshes and gives its own result.
    hsim->faults[0x2042].status = 12;
    clear_log();
    EXPECT_EQ(cnc_clearophis(handle, 1), 3);
    EXPECT_EQ(log().size(), 6u);
}

TEST_F(HistoryTest, TheMessageCountNeedsParameter3112) {
    start(4, false);
    stop();
    uint16_t n = 0;
    EXPECT_EQ(cnc_rdomhisno(handle, &n), 9);
}

TEST_F(HistoryTest, TheStubsGiveOneWhateverTheyAreGiven) {
    start();
    EXPECT_EQ(cnc_rdomhisinfo(0, nullptr), 1);
    EXPECT_EQ(cnc_rdomhisinfo(999, nullptr), 1);
    EXPECT_EQ(cnc_rdophistry(0, 1, 2, 3), 1);
    EXPECT_EQ(cnc_rdomhistry(0, 1, nullptr, nullptr), 1);
    uint8_t buffer[64];
    clear_log();
    EXPECT_EQ(cnc_rdalmhistry(handle, 1, 10, sizeof buffer, buffer), 1);
    EXPECT_EQ(cnc_rdalmhistry2(handle, 1, 10, sizeof buffer, buffer), 1);
    EXPECT_EQ(cnc_rdalmhistry(handle, 3, 2, sizeof buffer, buffer), 3);
    uint16_t end = 5, length = 100;
    EXPECT_EQ(cnc_rdophistry2(handle, 3, &end, &length, buffer), 1);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(cnc_rdophisno(handle, nullptr), 5);
}

}  // namespace
