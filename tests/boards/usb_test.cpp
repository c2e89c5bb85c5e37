// USB memory: requests, the log's own count, and the format result.
#include <gtest/gtest.h>

#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

constexpr int kArea = 6;

// A log answer stating `count` entries and holding `entries` of them.
Bytes log_answer(int16_t count, int entries) {
    // The size follows `entries` while the first two bytes carry `count`, so an answer can state a
    // number of entries that it does not hold. Three entries make 16 + 3 * 96 = 304 bytes.
    Bytes v(16 + 96u * static_cast<size_t>(entries), 0);
    // High byte first. The cast to uint16_t lets a negative count shift as plain bits: -2 becomes
    // 0xFFFE and goes out as 0xFF, 0xFE.
    v[0] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
    v[1] = static_cast<uint8_t>(count);
    for (int i = 0; i < entries; ++i) {
        const size_t at = 16 + 96u * static_cast<size_t>(i);
        v[at + 1] = static_cast<uint8_t>(i + 1);
        v[at + 2] = 0xAB;
        v[at + 3] = 0xCD;
        v[at + 4] = 0x44;
        std::memcpy(&v[at + 12], "EVENT", 6);
    }
    return v;
}

TEST_F(BoardTest, UsbRequests) {
    UsbInfoRecord info;
    UsbLogRecord log;
    // Starts at 0 so that the 1 checked at the end has to come from the answer to the last
    // request.
    uint16_t result = 0;
    expect_requests({
        {"usb_rdinfo", [&] { return usb_rdinfo(handle, 1, &info); }, 0x0701, kArea, {1, 0, 0, 0}, {}},
        {"usb_rdlog", [&] { return usb_rdlog(handle, 1, 299, 15, &log); }, 0x0702, kArea, {1, 299, 15, 0}, {}},
        {"usb_clrlog", [&] { return usb_clrlog(handle); }, 0x0703, kArea, {0, 0, 0, 0}, {}},
        {"usb_format_start", [&] { return usb_format_start(handle, 1); }, 0x0704, kArea, {1, 0, 0, 0}, {}},
        {"usb_format_result", [&] { return usb_format_result(handle, 1, &result); }, 0x0705, kArea, {1, 0, 0, 0}, {}},
    });
    EXPECT_EQ(result, 1);  // formatted by the start before
}

TEST_F(BoardTest, TheInformationRecordIsConverted) {
    UsbInfoRecord info;
    // The fill shows where the text conversion stops: "SERIAL" and its terminator take indices 0
    // to 6, so index 7 must keep 0xEE.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(usb_rdinfo(handle, 1, &info), 0);
    EXPECT_EQ(info.wValue[0], 0x0101);
    EXPECT_EQ(info.wValue[3], 0x0404);
    EXPECT_STREQ(info.szText8, "USB MEMORY");
    EXPECT_STREQ(info.szText136, "SERIAL");
    EXPECT_EQ(static_cast<uint8_t>(info.szText136[7]), 0xEE);
}

TEST_F(BoardTest, TheLogFillsAsManyEntriesAsTheAnswerCounts) {
    const struct {
        const char* name;
        // `stated` is the count in the answer and `asked` the one in the call. A stated count
        // below 0 or above `asked` gives -7; 15 of 15 is still accepted.
        int16_t stated;
        int held;
        int16_t asked;
        int16_t result;
        int filled;
    } cases[] = {
        {"three of ten", 3, 3, 10, 0, 3},
        {"as many as asked", 15, 15, 15, 0, 15},
        {"none", 0, 0, 5, 0, 0},
        {"a negative count", -2, 1, 5, -7, 0},
        {"more than asked", 6, 6, 5, -7, 0},
        {"more than the record holds", 300, 20, 15, -7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer_with(0x0702, log_answer(c.stated, c.held));
        UsbLogRecord log;
        std::memset(&log, 0xEE, sizeof log);
        EXPECT_EQ(usb_rdlog(handle, 1, 0, c.asked, &log), c.result);
        if (c.result != 0) {
            // A refused answer must leave the whole record alone, the count included, so the
            // comparison covers every byte and not just the entries.
            UsbLogRecord untouched;
            std::memset(&untouched, 0xEE, sizeof untouched);
            EXPECT_EQ(std::memcmp(&log, &untouched, sizeof log), 0);
            continue;
        }
        EXPECT_EQ(log.wCount, c.stated);
        EXPECT_EQ(log.cReserved2[0], 0xEE);
        // Goes on past the filled entries: with three of ten, entries 3 to 14 must still hold the
        // fill and not zeros.
        for (int i = 0; i < 15; ++i) {
            const UsbLogEntry& e = log.entry[i];
            if (i < c.filled) {
                EXPECT_EQ(e.wValue0, i + 1);
                EXPECT_EQ(e.wValue2, 0xABCD);
                EXPECT_EQ(e.cValue4[0], 0x44);
                EXPECT_EQ(e.cReserved10[0], 0xEE);
                EXPECT_STREQ(e.szText12, "EVENT");
            } else {
                EXPECT_EQ(e.wValue0, 0xEEEE) << i;
            }
        }
    }
}

TEST_F(BoardTest, TheFormatResultIsZeroAfterAFailedExchangeAndKeptOnARefusal) {
    server.set_policy(0x0705, sim::BoardPolicy{1, false, 0, true});
    uint16_t result = 0x1234;
    EXPECT_EQ(usb_format_result(handle, 1, &result), -6);
    EXPECT_EQ(result, 0);
    // Set again because the failed exchange above cleared it. The refusal with 5 must leave this
    // value in place, so the two outcomes differ in the output as well as in the return code.
    result = 0x1234;
    EXPECT_EQ(usb_format_result(handle, 2, &result), 5);
    EXPECT_EQ(result, 0x1234);
}

}  // namespace
