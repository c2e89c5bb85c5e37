// Safety functions: cross-check alarms, safety status values and the MCC
// test status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/state/safety.h"
#include "tests/state/alarm_fixture.h"

namespace {

using statetest::AlarmTest;

class SafetyTest : public AlarmTest {
   protected:
    void SetUp() override {
        StateTest::SetUp();
        start_alarms();
    }
    // A cross-check answer: state, value, two halves {flag, letter, number}.
    static std::array<uint8_t, 16> answer(uint8_t state, uint8_t value, uint8_t f1, char l1, int32_t n1, uint8_t f2,
                                          char l2, int32_t n2) {
        std::array<uint8_t, 16> a{};
        a[0] = state, a[1] = value;
        a[2] = f1, a[3] = static_cast<uint8_t>(l1);
        std::memcpy(&a[4], &n1, 4);
        a[10] = f2, a[11] = static_cast<uint8_t>(l2);
        std::memcpy(&a[12], &n2, 4);
        return a;
    }
};

TEST_F(SafetyTest, CrossCheckTexts) {
    struct Case {
        char letter;
        int32_t number;
        const char* text;
    };
    const Case cases[] = {{'A', 123, "A0123"}, {'A', 10000, "*****"}, {'B', -1, "*****"}, {0, 5, "0005"}, {'Z', 9999, "Z9999"}};
    for (const Case& c : cases) {
        char text[8] = {};
        state::format_crosscheck_text(text, static_cast<uint8_t>(c.letter), c.number);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(SafetyTest, CrossCheckStatusAndGroups) {
    alarms().crosscheck[1] = answer(1, 7, 0x81, 'A', 123, 0x02, 0, 5);
    alarms().crosscheck[9] = answer(0, 0, 0x01, 'C', 1, 0x01, 'D', 2);
    CrossCheckAlarmRecord rec;
    std::memset(&rec, 0xEE, sizeof rec);
    ASSERT_EQ(cnc_get_crosschk_alarm(handle, &rec), 0);
    EXPECT_EQ(rec.dwStatus, 2u);
    EXPECT_EQ(rec.dwValue, 7u);
    EXPECT_STREQ(rec.Groups[0].cText, "A0123");
    EXPECT_STREQ(rec.Groups[1].cText, "0005");
    const uint32_t flags[8] = {1, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(rec.Groups[0].dwFlags, flags, sizeof flags), 0);
    EXPECT_EQ(rec.Groups[1].dwFlags[1], 1u);
    EXPECT_EQ(static_cast<uint8_t>(rec.Groups[2].cText[0]), 0xEE);  // untouched
    EXPECT_EQ(static_cast<uint8_t>(rec.Groups[3].cText[0]), 0xEE);
    struct Case {
        uint8_t s1, s2;
        uint32_t status;
        bool second_groups;
    };
    const Case cases[] = {{1, 1, 1, true}, {0, 1, 3, true}, {0, 0, 0, false}, {2, 1, 2, false}};
    for (const Case& c : cases) {
        alarms().crosscheck[1] = answer(c.s1, 0, 0, 'A', 1, 0, 'B', 2);
        alarms().crosscheck[9] = answer(c.s2, 0, 0, 'C', 3, 0, 'D', 4);
        std::memset(&rec, 0xEE, sizeof rec);
        ASSERT_EQ(cnc_get_crosschk_alarm(handle, &rec), 0);
        EXPECT_EQ(rec.dwStatus, c.status) << int(c.s1) << int(c.s2);
        if (c.second_groups) {
            EXPECT_STREQ(rec.Groups[3].cText, "C0003");
            EXPECT_STREQ(rec.Groups[2].cText, "D0004");
        } else {
            EXPECT_EQ(static_cast<uint8_t>(rec.Groups[3].cText[0]), 0xEE);
        }
    }
}

TEST_F(SafetyTest, StatusValuesScaledByTheAxisFigures) {
    sim::put_axis_u32(node(), model, 2, 4, 0, 0, 0, 1u << 4);  // 3 decimal places
    sim::put_axis_u32(node(), model, 141, 8, 0, 0, 0, 12345);
    sim::put_axis_u32(node(), model, 141, 8, 4, 0, 0, static_cast<uint32_t>(-500));
    uint8_t on = 1;
    sim::table_put_bytes(node(), 188, 0, &on, 1);
    SafetyStatusItem items[3];
    int16_t count = 3;
    ASSERT_EQ(cnc_get_safetysts(handle, 1, 1, &count, items), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(items[0].cName[0], 'X');
    EXPECT_EQ(items[0].dwZero, 0u);
    EXPECT_DOUBLE_EQ(items[0].dFirst, 12.345);
    EXPECT_DOUBLE_EQ(items[0].dSecond, -0.5);
    // Without the scale flag the stored values as they are.
    on = 0;
    sim::table_put_bytes(node(), 188, 0, &on, 1);
    ASSERT_EQ(cnc_get_safetysts(handle, 1, 1, &count, items), 0);
    EXPECT_DOUBLE_EQ(items[0].dFirst, 12345.0);
    struct Case {
        int16_t kind, sub, count, result;
    };
    const Case cases[] = {{0, 1, 3, 4}, {4, 1, 3, 4}, {1, 3, 3, 4}, {2, 2, 3, 4}, {1, 1, 0, 2}, {1, 1, -5, 2}, {1, 2, 5, 0}};
    for (const Case& c : cases) {
        count = c.count;
        EXPECT_EQ(cnc_get_safetysts(handle, c.kind, c.sub, &count, items), c.result) << c.kind << "," << c.sub;
    }
    EXPECT_EQ(count, 2);  // the path's spindles
}

TEST_F(SafetyTest, StatusRecordsAsSent) {
    SafetyStatus2Record recs[10];
    std::memset(recs, 0, sizeof recs);
    int16_t count = 10;
    ASSERT_EQ(cnc_get_safetysts2(handle, 3, 1, &count, recs), 0);
    EXPECT_EQ(count, 3);  // the path's servo axes
    EXPECT_EQ(recs[2].Data[23], 0x5A);
    EXPECT_EQ(recs[3].Data[0], 0);
    struct Case {
        int16_t kind, sub, count, result;
    };
    const Case cases[] = {{5, 1, 1, 3}, {0, 1, 1, 3}, {1, 3, 1, 4}, {2, 2, 1, 4}, {1, 1, 0, 2}};
    for (const Case& c : cases) {
        count = c.count;
        EXPECT_EQ(cnc_get_safetysts2(handle, c.kind, c.sub, &count, recs), c.result) << c.kind << "," << c.sub;
    }
}

TEST_F(SafetyTest, MccTestStatusIntoTheCallersArea) {
    alarms().mcc_words = {9, 0x04030201u, 0x08070605u};
    uint8_t data[48];
    std::memset(data, 0xEE, sizeof data);
    MccTestRecord rec{0, data};
    int16_t count = 2;
    ASSERT_EQ(cnc_get_mccteststs(handle, 1, &count, &rec), 0);
    EXPECT_EQ(rec.dwStatus, 9u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[4], 5);
    EXPECT_EQ(data[8], 9);  // the answer words repeat
    EXPECT_EQ(data[40], 0xEE);  // n x 20 bytes, no more
    struct Case {
        int16_t test, count, result;
    };
    const Case cases[] = {{0, 1, 4}, {11, 1, 4}, {1, -1, 2}, {1, 3277, 2}, {1, 0, 0}};
    for (const Case& c : cases) {
        count = c.count;
        EXPECT_EQ(cnc_get_mccteststs(handle, c.test, &count, &rec), c.result) << c.test << "," << c.count;
    }
    MccTestRecord no_area{0, nullptr};
    count = 1;
    EXPECT_EQ(cnc_get_mccteststs(handle, 1, &count, &no_area), 5);
}

}  // namespace
