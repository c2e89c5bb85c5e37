// Alarm lists, the alarm status word, the system alarm text and the
// no-change check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/state/alarms.h"
#include "tests/state/alarm_fixture.h"

namespace {

using statetest::AlarmTest;

std::vector<sim::PendingAlarm> numbered(int type, int n) {
    std::vector<sim::PendingAlarm> v;
    for (int i = 0; i < n; ++i) v.push_back({type, 1000 + i, -1, "T" + std::to_string(i)});
    return v;
}

uint32_t u32_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t u16_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

class AlarmsTest : public AlarmTest {
   protected:
    void SetUp() override {
        StateTest::SetUp();
        start_alarms();
    }
    // Wide numbers-only list: the numbers of the entries before the terminator.
    int16_t numbers(int16_t type, int16_t length, std::vector<uint32_t>* out) {
        std::vector<uint8_t> buf(static_cast<size_t>(std::max<int16_t>(length, 0)) + 8, 0xEE);
        const int16_t r = cnc_rdalminfo(handle, 0, type, length, reinterpret_cast<AlarmInfoEntry*>(buf.data()));
        out->clear();
        for (size_t p = 0; p + 4 <= buf.size() && u32_at(&buf[p]) != 0xFFFFFFFFu; p += 8) {
            if (u32_at(&buf[p]) == 0xEEEEEEEEu) break;
            out->push_back(u16_at(&buf[p + 4]));
        }
        return r;
    }
};

TEST_F(AlarmsTest, ListsByStatusWordAndRoom) {
    struct Case {
        const char* what;
        std::vector<sim::PendingAlarm> pending;
        int16_t type;
        int16_t length;
        int16_t result;
        std::vector<uint32_t> numbers;
    };
    std::vector<sim::PendingAlarm> listed = {{15, 51, -1, "", 1}, {15, 53, -1, "", 3}};
    std::vector<sim::PendingAlarm> two_type0 = numbered(0, 2);
    std::vector<sim::PendingAlarm> five = numbered(2, 5);
    std::vector<uint32_t> first64;
    for (uint32_t i = 0; i < 64; ++i) first64.push_back(1000 + i);
    const Case cases[] = {
        {"status word 0: only the terminator", {}, -1, 100, 0, {}},
        {"type 0 has one entry", two_type0, -1, 100, 0, {1000}},
        {"listed type skips its absent entries", listed, 15, 100, 0, {51, 53}},
        {"room for three of five", five, -1, 4 + 3 * 8, 2, {1000, 1001, 1002}},
        {"room for all five", five, -1, 4 + 5 * 8, 0, {1000, 1001, 1002, 1003, 1004}},
        {"more than 64 alarms: 64 and 0", numbered(3, 70), -1, 4 + 70 * 8, 0, first64},
        {"no room for one entry", five, -1, 4 + 7, 2, {}},
        {"no room for the terminator", five, -1, 4, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::set_alarms(node(), 0, c.pending);
        std::vector<uint32_t> got;
        EXPECT_EQ(numbers(c.type, c.length, &got), c.result);
        if (c.result == 0 || !c.numbers.empty()) { EXPECT_EQ(got, c.numbers); }
    }
}

TEST_F(AlarmsTest, HighTypesNeedCompatibilityMode) {
    sim::set_alarms(node(), 0, {{1, 11, -1, ""}, {20, 22, -1, ""}, {31, 33, -1, ""}});
    std::vector<uint32_t> got;
    EXPECT_EQ(numbers(14, 100, &got), 4);
    lib_handle()->cLibOpt0 = 1;
    AlarmMessageEntry msg[4];
    int16_t count = 4;
    ASSERT_EQ(cnc_rdalmmsg(handle, 14, &count, msg), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(msg[0].dwNumber, 22u);
    EXPECT_EQ(msg[1].dwNumber, 33u);
}

TEST_F(AlarmsTest, TextsCarryTheAxisName) {
    // Axis index 1 is "Y"; index 80 names no axis the tables hold.
    sim::set_alarms(node(), 0, {{1, 7, 1, "ABCDEFGHIJ"}, {2, 8, 80, "FAR"}, {9, 9, 1, "SP"}});
    sim::put_spindle_name(node(), 1, 0, 2, "S2");
    AlarmInfoEntry entries[4];
    ASSERT_EQ(cnc_rdalminfo(handle, 2, -1, sizeof entries, entries), 0);
    EXPECT_EQ(entries[0].wLength, 13);
    EXPECT_EQ(std::string(entries[0].cText, 13), "(Y)ABCDEFGHIJ");
    EXPECT_EQ(entries[0].dwAxis, 2u);  // the axis number
    EXPECT_EQ(std::string(entries[1].cText, entries[1].wLength), "FAR");
    EXPECT_EQ(std::string(entries[2].cText, entries[2].wLength), "(S2)SP");
    // Info kind 1: the axis as a mask, the text without the prefix.
    ASSERT_EQ(cnc_rdalminfo(handle, 1, 1, sizeof entries, entries), 0);
    EXPECT_EQ(entries[0].dwAxis, 2u);
    EXPECT_EQ(std::string(entries[0].cText, entries[0].wLength), "ABCDEFGHIJ");
    AlarmMessageEntry2 msg[4];
    int16_t count = 4;
    ASSERT_EQ(cnc_rdalmmsg2(handle, -1, &count, msg), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(msg[0].dwNumber, 7u);
    EXPECT_EQ(msg[0].wType, 1);
    EXPECT_EQ(msg[0].wAxis, 2);
    EXPECT_EQ(std::string(msg[0].cText, msg[0].wLength), "(Y)ABCDEFGHIJ");
    count = 0;
    EXPECT_EQ(cnc_rdalmmsg(handle, -1, &count, nullptr), 5);
    AlarmMessageEntry small[1];
    EXPECT_EQ(cnc_rdalmmsg(handle, -1, &count, small), 2);
    count = 1;
    EXPECT_EQ(cnc_rdalmmsg(handle, -1, &count, small), 0);  // more than room: the first
    EXPECT_EQ(count, 1);
}

// Compatibility mode reports 8 axes: the narrow layout.
TEST_F(AlarmsTest, NarrowLayoutOfFewAxes) {
    lib_handle()->cLibOpt0 = 1;
    sim::set_alarms(node(), 0, {{1, 0x1234, 2, "TXT"}});
    uint8_t buf[64];
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(cnc_rdalminfo(handle, 0, -1, sizeof buf, reinterpret_cast<AlarmInfoEntry*>(buf)), 0);
    EXPECT_EQ(u16_at(buf), 4);  // axis mask of index 2
    EXPECT_EQ(u16_at(buf + 2), 0x1234);
    EXPECT_EQ(u16_at(buf + 4), 0xFFFF);
    EXPECT_EQ(buf[6], 0xEE);
}

TEST_F(AlarmsTest, StatusWordAndCompatibilityBit) {
    sim::set_alarms(node(), 0, {{1, 1, -1, ""}, {16, 2, -1, ""}});
    AlarmStatusRecord rec{};
    ASSERT_EQ(cnc_alarm(handle, &rec), 0);
    EXPECT_EQ(rec.wAlarm, 0x0002);
    lib_handle()->cLibOpt0 = 1;
    ASSERT_EQ(cnc_alarm(handle, &rec), 0);
    EXPECT_EQ(rec.wAlarm, 0x4002);
    uint32_t word = 0;
    ASSERT_EQ(cnc_alarm2(handle, &word), 0);
    EXPECT_EQ(word, 0x10002u);
    ASSERT_EQ(cnc_clearalm(handle, 0), 0);
    ASSERT_EQ(cnc_alarm2(handle, &word), 0);
    EXPECT_EQ(word, 0u);
}

TEST_F(AlarmsTest, SystemAlarmTextStaysTerminated) {
    alarms().system_alarm = std::string(30, 'A');
    char text[100];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(cnc_rdsysalm(handle, 1, 1, 1, text), 0);
    EXPECT_EQ(text[0], 0);
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(cnc_rdsysalm(handle, 1, 1, 100, text), 0);
    EXPECT_EQ(std::string(text), std::string(30, 'A'));
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(cnc_rdsysalm(handle, 1, 1, 10, text), 0);
    EXPECT_EQ(std::string(text), std::string(9, 'A'));
    EXPECT_EQ(cnc_rdsysalm(handle, 1, 1, 0, text), 2);
    EXPECT_EQ(cnc_rdsysalm(handle, 3, 1, 10, text), 5);
    // A refused read leaves the text empty, not unterminated.
    node().mailboxes.on(1, 0x21A8, [](const sim::MailboxCall&) {
        sim::MailboxAnswer a;
        a.status = 7;
        return a;
    });
    std::memset(text, 'x', sizeof text);
    EXPECT_NE(cnc_rdsysalm(handle, 1, 1, 100, text), 0);
    EXPECT_EQ(text[0], 0);
    ASSERT_EQ(cnc_delsysalm(handle), 0);
}

TEST_F(AlarmsTest, NoChangeCodes) {
    struct Case {
        uint32_t word;
        uint16_t code;
    };
    const Case cases[] = {{0, 0},          {1u << 13, 0},   {1u << 0, 1},  {1u << 3 | 1u << 27, 2},
                          {1u << 27, 3},   {1u << 8, 4},    {1u << 5, 5},  {1u << 11, 6},
                          {1u << 1, 7},    {1u << 2, 8},    {1u << 12, 9}, {1u << 6, 10},
                          {1u << 4, 11},   {0xF0000000u, 0}};
    for (const Case& c : cases) EXPECT_EQ(state::nochange_code(c.word), c.code) << c.word;
}

TEST_F(AlarmsTest, NoChangeInfoOfOneOrEveryPath) {
    start_alarms(sim::make_node(3, 2, 1));
    sim::put_nochange_word(node(), 0, 0x10000001u);
    sim::put_nochange_word(node(), 1, 0x20000000u);
    sim::put_nochange_word(node(), 2, 0x38000000u);
    NochangeInfoRecord rec{};
    ASSERT_EQ(cnc_hdck_nochange_info(handle, -1, &rec), 0);
    EXPECT_EQ(rec.wCount, 3);
    EXPECT_EQ(rec.Paths[0].wBits, 1);
    EXPECT_EQ(rec.Paths[0].wCode, 1);
    EXPECT_EQ(rec.Paths[1].wCode, 0);
    EXPECT_EQ(rec.Paths[2].wBits, 3);
    EXPECT_EQ(rec.Paths[2].wCode, 3);
    // One path: its entry alone, nothing written past it.
    NochangeInfoRecord one;
    std::memset(&one, 0xEE, sizeof one);
    ASSERT_EQ(cnc_hdck_nochange_info(handle, 3, &one), 0);
    EXPECT_EQ(one.wCount, 1);
    EXPECT_EQ(one.Paths[0].wBits, 3);
    EXPECT_EQ(one.Paths[0].wCode, 3);
    EXPECT_EQ(one.Paths[1].wCode, 0xEEEE);
    EXPECT_EQ(cnc_hdck_nochange_info(handle, 4, &one), 4);
    EXPECT_EQ(cnc_hdck_nochange_info(handle, 0, &one), 4);
    sim::remove_table(node(), 189);
    EXPECT_EQ(cnc_hdck_nochange_info(handle, -1, &rec), -6);
}

}  // namespace
