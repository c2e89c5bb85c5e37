// Signal-history settings and the key-history ring.
#include <gtest/gtest.h>

#include "tests/diagnosis/history_fixture.h"

namespace {

using histtest::HistoryTest;

TEST_F(HistoryTest, KeysGoIntoTheRingBeforeItsIndex) {
    struct Case {
        uint16_t read, write;
        uint8_t key;
        int16_t result;
        uint16_t write_after;
    };
    const Case cases[] = {
        {0, 0, 0x61, 5, 0},       // refused by the filter
        {0, 0, 0x41, 0, 1},
        {5, 4, 0x41, 10, 4},      // full
        {0, 255, 0x41, 10, 255},  // full
        {0, 254, 0x41, 0, 255},
        {10, 255, 0x41, 0, 0},    // wraps
        {0, 256, 0x41, 1, 256},   // outside the ring: nothing is written
        {300, 3, 0x41, 1, 3},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.read << "," << c.write << " key " << int(c.key));
        sim::build_key_ring(node(), c.read, c.write);
        EXPECT_EQ(cnc_wrkeyhistry(handle, c.key), c.result);
        EXPECT_EQ(sim::key_ring_write_index(node()), c.write_after);
        if (c.result == 0) {
            EXPECT_EQ(sim::key_ring_slot(node(), c.write), c.key);
        }
    }
    // The key byte is written before the index.
    sim::build_key_ring(node(), 0, 7);
    ctrl().log.clear();
    ctrl().logging = true;
    ASSERT_EQ(cnc_wrkeyhistry(handle, 0x0A), 0);
    ctrl().logging = false;
    std::vector<uint32_t> writes;
    for (const sim::Transfer& t : ctrl().log)
        if (t.op == sim::Op::Write) writes.push_back(t.length);
    EXPECT_EQ(writes, (std::vector<uint32_t>{1, 2}));
}

TEST_F(HistoryTest, TheKeyHistoryNeedsParameter3195) {
    start(4, true, true);
    sim::build_key_ring(node(), 0, 0);
    EXPECT_EQ(cnc_wrkeyhistry(handle, 0x41), 9);
    EXPECT_EQ(sim::key_ring_write_index(node()), 0);
}

TEST_F(HistoryTest, TheKeyFilterRefusesItsCodes) {
    for (int code = 0; code < 256; ++code) {
        const bool refused = code <= 0x08 || (code >= 0x0B && code <= 0x0F) || (code >= 0x61 && code <= 0x7A) ||
                             (code >= 0x7F && code <= 0x83) || code == 0x85 || code == 0x87 || code == 0x8C ||
                             code == 0x8D || (code >= 0x91 && code <= 0x93) || (code >= 0x9D && code <= 0x9F) ||
                             (code >= 0xA9 && code <= 0xCF) || (code >= 0xE0 && code <= 0xE3) ||
                             (code >= 0xE5 && code <= 0xE7) || (code >= 0xFA && code <= 0xFD);
        EXPECT_EQ(history::kKeyCodeFilter[static_cast<size_t>(code)], refused ? 5 : 0) << code;
    }
}

TEST_F(HistoryTest, SignalSettingsAreWrittenInRuns) {
    start();
    SignalHistorySettings s{};
    auto set = [&](int i, int16_t number, int8_t kind) { s.Items[i] = SignalHistoryItem{number, int16_t(100 + i), kind, 3}; };
    set(0, 3, 1);
    set(1, 4, 7);
    set(2, 5, 5);
    set(3, 9, 2);
    s.wCount = 4;
    clear_log();
    ASSERT_EQ(cnc_wrhissgnl(handle, &s), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].command, 0x2043);
    EXPECT_EQ(log()[0].args[0], 2u);
    EXPECT_EQ(log()[0].args[1], 4u);
    EXPECT_EQ(log()[0].type, 6);
    EXPECT_EQ(log()[0].count, 3);
    EXPECT_EQ(log()[1].args[0], 8u);
    EXPECT_EQ(log()[1].args[1], 8u);
    EXPECT_EQ(log()[1].count, 1);
    EXPECT_EQ(hsim->signals[2][0], uint32_t('X'));
    EXPECT_EQ(hsim->signals[3][0], 0xFFFFFFFFu) << "kind 7";
    EXPECT_EQ(hsim->signals[4][0], uint32_t('R'));
    EXPECT_EQ(hsim->signals[8][1], 103u);

    // Falling numbers break the run.
    set(0, 5, 1);
    set(1, 4, 1);
    s.wCount = 2;
    clear_log();
    ASSERT_EQ(cnc_wrhissgnl(handle, &s), 0);
    EXPECT_EQ(log().size(), 2u);

    for (int16_t count : {0, 21, -1}) {
        s.wCount = count;
        clear_log();
        EXPECT_EQ(cnc_wrhissgnl(handle, &s), 4);
        EXPECT_TRUE(log().empty());
    }
    SignalHistorySettings3 s3{};
    s3.wCount = 61;
    EXPECT_EQ(cnc_wrhissgnl3(handle, &s3), 4);
}

// The internal form takes 32-bit numbers (a remote record's): the largest
// number ends a run rather than overflowing into the smallest.
TEST_F(HistoryTest, TheLargestSignalNumberEndsItsRun) {
    start();
    const history::SignalHistoryEntry3 entries[] = {{INT32_MAX - 1, 0, 1, 1, 0}, {INT32_MAX, 0, 2, 1, 0},
                                                    {INT32_MIN, 0, 3, 1, 0}};
    clear_log();
    EXPECT_EQ(history::write_signal_history_settings3(h(), 3, entries), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].count, 2);
    EXPECT_EQ(log()[1].args[0], uint32_t(INT32_MIN) - 1);
}

TEST_F(HistoryTest, SignalSettingsReadBackWithTheirKinds) {
    start();
    hsim->signals[0] = {'G', 12, 0x105, 0};
    hsim->signals[19] = {'Q', 40, 2, 0};
    hsim->signals[59] = {'F', 7, 6, 99};
    SignalHistorySettings s{};
    s.wReserved = 0xABCD;
    s.wCount = 3;
    ASSERT_EQ(cnc_rdhissgnl(handle, &s), 0);
    EXPECT_EQ(s.wReserved, 0xABCD);
    EXPECT_EQ(s.wCount, 3);
    EXPECT_EQ(s.Items[0].wNumber, 1);
    EXPECT_EQ(s.Items[0].cKind, 2);
    EXPECT_EQ(s.Items[0].wAddress, 12);
    EXPECT_EQ(s.Items[0].cBit, 5);
    EXPECT_EQ(s.Items[19].cKind, 0) << "an unknown letter";
    SignalHistorySettings3 s3{};
    ASSERT_EQ(cnc_rdhissgnl3(handle, &s3), 0);
    EXPECT_EQ(s3.Items[59].wNumber, 60);
    EXPECT_EQ(s3.Items[59].wExtra, 99);
    EXPECT_EQ(s3.Items[59].cKind, 4);
    EXPECT_EQ(log().back().args[1], 59u);
}

}  // namespace
