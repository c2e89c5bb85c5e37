// Real-time macro variables and I/O write enables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/macros/macro_fixture.h"
#include "tests/support/requests.h"

namespace {

using namespace macrotest;

// A 16-byte I/O entry in controller order.
std::vector<uint8_t> entry(uint16_t word, uint32_t a, uint32_t b, uint32_t c) {
    std::vector<uint8_t> e = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 0, 0};
    for (uint32_t v : {a, b, c}) {
        for (int s = 24; s >= 0; s -= 8) e.push_back(static_cast<uint8_t>(v >> s));
    }
    return e;
}

TEST_F(MacroTest, VariableRangesAreCutAtTheSetsCount) {
    for (int i = 0; i < 10; ++i) rtm->set1[i] = i + 0.5;
    double values[40] = {};
    struct Case {
        uint32_t first, count;
        int16_t result;
        uint32_t got;
        std::vector<std::pair<uint32_t, uint32_t>> asked;
    } const cases[] = {
        // 10 is the count itself: asked for, and the controller's refusal (with
        // the values it had) ends the read normally.
        {5, 20, 0, 5, {{5, 10}}},
        {11, 20, 0, 0, {}},  // empty after the cut: nothing sent
        {0, 1, 0, 1, {{0, 0}}},
        {0, 0, 2, 0, {}},
        {0x80000000u, 1, 3, 0, {}},  // negative as a signed number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        node().mailboxes.clear_request_log();
        uint32_t count = c.count;
        EXPECT_EQ(cnc_rdrtmrvars(handle, c.first, &count, values), c.result);
        if (c.result == 0) {
            EXPECT_EQ(count, c.got);
        }
        ASSERT_EQ(log().size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ(log()[i].command, 0x10A1);
            EXPECT_EQ(log()[i].args[0], c.asked[i].first);
            EXPECT_EQ(log()[i].args[1], c.asked[i].second);
        }
    }
    uint32_t count = 20;
    ASSERT_EQ(cnc_rdrtmrvars(handle, 5, &count, values), 0);
    EXPECT_EQ(values[0], 5.5);
    EXPECT_EQ(values[4], 9.5);

    sim::RtmSim big;
    big.set1.assign(40, 1.0);
    big.count1 = 40;
    big.take_limit = 20;
    start({}, big);
    count = 41;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_rdrtmrvars(handle, 0, &count, values), 0);
    EXPECT_EQ(count, 40u);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[1].args[0], 32u);
    EXPECT_EQ(log()[1].args[1], 40u);

    // A controller that takes fewer than sent ends the write there.
    for (int i = 0; i < 40; ++i) values[i] = 100 + i;
    count = 40;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrrtmrvars(handle, 0, &count, values), 0);
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(rtm->set1[19], 119.0);
    EXPECT_EQ(rtm->set1[20], 1.0);

    // Set 2 through the same core.
    count = 3;
    values[0] = 7;
    ASSERT_EQ(cnc_wrrtmrvar(handle, 1, &count, values), 0);
    EXPECT_EQ(rtm->set2[1], 7.0);
    uint32_t n = 0;
    ASSERT_EQ(cnc_getrtmrvars(handle, &n), 0);
    EXPECT_EQ(n, 40u);
    ASSERT_EQ(cnc_getrtmrvar(handle, &n), 0);
    EXPECT_EQ(n, 5u);
}

TEST_F(MacroTest, IoInformationEnablesAndRanges) {
    for (uint32_t i = 0; i < 40; ++i) rtm->info.push_back(entry(static_cast<uint16_t>(i), i * 10, 0x01020304, 7));
    RtmIoInfoRecord info[40] = {};
    uint32_t count = 40;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_getrtmioinfo(handle, 3, info, &count), 0);
    EXPECT_EQ(count, 40u);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].args[0], 0u);
    EXPECT_EQ(log()[1].args[0], 32u);
    EXPECT_EQ(log()[1].args[2], 3u);
    EXPECT_EQ(info[39].wWord, 39);
    EXPECT_EQ(info[39].dwValues[0], 390u);
    EXPECT_EQ(info[39].dwValues[1], 0x01020304u);

    RtmIoAddress a{-2, 0, 10, 3, {}};
    uint8_t bytes[4] = {0x11, 0x22, 0x08, 0x44};
    count = 4;
    ASSERT_EQ(cnc_wrrtmiowrenbl(handle, &a, &count, bytes), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(log().back().args[0], 0xFFFFFFFEu);
    EXPECT_EQ(log().back().args[2], 13u);
    uint8_t back[4] = {};
    count = 4;
    ASSERT_EQ(cnc_rdrtmiowrenbl(handle, &a, &count, back), 0);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(bytes, bytes + 4));
    a.dwIndex = 12;
    uint8_t bit = 0;
    ASSERT_EQ(cnc_rdrtmiowrenblbit(handle, &a, &bit), 0);
    EXPECT_EQ(bit, 1);
    uint8_t result = 0;
    ASSERT_EQ(cnc_wrrtmiowrenblbit(handle, &a, &result, 1), 0);
    EXPECT_EQ(result, 0x5A);
    EXPECT_EQ(log().back().payload, be_words({-2, 12, 3, 1, 0}));

    RtmIoRangeRecord ranges[2] = {};
    ranges[0] = {5, {9, 9, 9, 9, 9, 9}, {100, 200}};
    ranges[1] = {6, {}, {300, 400}};
    count = 2;
    ASSERT_EQ(cnc_wrrtmiowrenblrng(handle, ranges, 0, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(log().back().payload, [] {
        std::vector<uint8_t> p = entry(5, 0, 100, 200);
        const std::vector<uint8_t> q = entry(6, 0, 300, 400);
        p.insert(p.end(), q.begin(), q.end());
        return p;
    }());
    uint32_t number = 0;
    ASSERT_EQ(cnc_getrtmiorngnum(handle, &number), 0);
    EXPECT_EQ(number, 2u);
    RtmIoRangeRecord got[3] = {};
    count = 3;
    ASSERT_EQ(cnc_rdrtmiowrenblrng(handle, got, 0, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(got[1].wWord, 6);
    EXPECT_EQ(got[1].dwValues[1], 400u);
}

// Reads take what their answer's payload holds: an answer that names
// elements but carries none (or a negative count) delivers nothing.
TEST_F(MacroTest, RealTimeReadsCountWhatTheirPayloadHolds) {
    const auto bare = [](uint16_t type, int16_t count) {
        sim::MailboxAnswer a;
        a.type = type;
        a.count = count;
        return a;
    };
    RtmIoInfoRecord info[4];
    double values[4];
    RtmIoRangeRecord ranges[4];
    const RtmIoAddress address{0, 0, 0, 0, {}};
    uint8_t bytes[4];
    uint32_t count = 0;
    struct Case {
        const char* what;
        uint16_t cls, command;
        sim::MailboxAnswer answer;
        std::function<int16_t()> call;
        int16_t result;
    } const cases[] = {
        {"io info", 1, 0x210F, bare(0, 32), [&] { return cnc_getrtmioinfo(handle, 3, info, &count); }, 0},
        {"ranges", 0, 0x10AB, bare(0, 32), [&] { return cnc_rdrtmiowrenblrng(handle, ranges, 0, &count); }, 0},
        {"set 1", 0, 0x10A1, bare(0, 4), [&] { return cnc_rdrtmrvars(handle, 0, &count, values); }, 0},
        {"set 1, negative", 0, 0x10A1, bare(2, -4), [&] { return cnc_rdrtmrvars(handle, 0, &count, values); }, -7},
        {"enables", 0, 0x10A9, bare(0, 4), [&] { return cnc_rdrtmiowrenbl(handle, &address, &count, bytes); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(info, 0xA5, sizeof info);
        const sim::MailboxAnswer a = c.answer;
        node().mailboxes.on(c.cls, c.command, [a](const sim::MailboxCall&) { return a; });
        count = 4;
        EXPECT_EQ(c.call(), c.result);
        if (c.result == 0) { EXPECT_EQ(count, 0u); }
    }
}

TEST_F(MacroTest, WithoutRealTimeMacroEveryExportGivesSix) {
    sim::RtmSim none;
    none.present = false;
    start({}, none);
    uint32_t count = 1, n = 0;
    double d[1] = {};
    RtmIoAddress a{};
    uint8_t b[1] = {};
    RtmIoInfoRecord info[1];
    RtmIoRangeRecord ranges[1] = {};
    node().mailboxes.clear_request_log();
    const int16_t results[] = {
        cnc_getrtmrvars(handle, &n),
        cnc_getrtmrvar(handle, &n),
        cnc_rdrtmrvars(handle, 0, &count, d),
        cnc_rdrtmrvar(handle, 0, &count, d),
        cnc_wrrtmrvars(handle, 0, &count, d),
        cnc_wrrtmrvar(handle, 0, &count, d),
        cnc_getrtmioinfo(handle, 0, info, &count),
        cnc_getrtmiorngnum(handle, &n),
        cnc_rdrtmiowrenbl(handle, &a, &count, b),
        cnc_wrrtmiowrenbl(handle, &a, &count, b),
        cnc_rdrtmiowrenblbit(handle, &a, b),
        cnc_wrrtmiowrenblbit(handle, &a, b, 0),
        cnc_rdrtmiowrenblrng(handle, ranges, 0, &count),
        cnc_wrrtmiowrenblrng(handle, ranges, 0, &count),
    };
    for (size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], 6) << "export " << i;
    EXPECT_TRUE(log().empty());
}

TEST_F(MacroTest, RealTimeRequestsOfEachExport) {
    static double d[2] = {1.0, 2.0};
    static uint32_t count, n;
    static RtmIoAddress a{1, 0, 4, 2, {}};
    static uint8_t b[2] = {1, 0};
    static RtmIoInfoRecord info[2];
    static RtmIoRangeRecord ranges[1] = {};
    rtm->info.push_back(entry(1, 2, 3, 4));
    rtm->ranges.push_back(entry(1, 0, 3, 4));
    const std::vector<uint8_t> one_two = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0};
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_getrtmrvars", [](uint16_t hd) { return cnc_getrtmrvars(hd, &n); }, {}, 0},
            {"cnc_getrtmrvar", [](uint16_t hd) { return cnc_getrtmrvar(hd, &n); }, {}, 0},
            {"cnc_rdrtmrvars", [](uint16_t hd) { count = 2; return cnc_rdrtmrvars(hd, 1, &count, d); },
             {{0, 0x10A1, {1, 2, 0}, 0, 0}}, 0},
            {"cnc_rdrtmrvar", [](uint16_t hd) { count = 2; return cnc_rdrtmrvar(hd, 1, &count, d); },
             {{0, 0x10A2, {1, 2, 0}, 0, 0}}, 0},
            {"cnc_wrrtmrvars", [](uint16_t hd) { count = 2; d[0] = 1; d[1] = 2; return cnc_wrrtmrvars(hd, 1, &count, d); },
             {{1, 0x20FD, {1, 2, 0}, 2, 2, one_two}}, 0},
            {"cnc_wrrtmrvar", [](uint16_t hd) { count = 2; d[0] = 1; d[1] = 2; return cnc_wrrtmrvar(hd, 1, &count, d); },
             {{1, 0x20FE, {1, 2, 0}, 2, 2, one_two}}, 0},
            {"cnc_getrtmioinfo", [](uint16_t hd) { count = 2; return cnc_getrtmioinfo(hd, 9, info, &count); },
             {{1, 0x210F, {0, 2, 9}, 8, 0}}, 0},
            {"cnc_getrtmiorngnum", [](uint16_t hd) { return cnc_getrtmiorngnum(hd, &n); },
             {{0, 0x10AC, {0, 0, 0}, 1, 0}}, 0},
            {"cnc_rdrtmiowrenbl", [](uint16_t hd) { count = 2; return cnc_rdrtmiowrenbl(hd, &a, &count, b); },
             {{0, 0x10A9, {1, 4, 5}, 4, 0}}, 0},
            {"cnc_wrrtmiowrenbl", [](uint16_t hd) { count = 2; b[0] = 1; b[1] = 0; return cnc_wrrtmiowrenbl(hd, &a, &count, b); },
             {{1, 0x2108, {1, 4, 5}, 4, 2, std::vector<uint8_t>{1, 0}}}, 0},
            {"cnc_rdrtmiowrenblbit", [](uint16_t hd) { return cnc_rdrtmiowrenblbit(hd, &a, b); },
             {{0, 0x10AA, {1, 4, 2}, 4, 0}}, 0},
            {"cnc_wrrtmiowrenblbit", [](uint16_t hd) { return cnc_wrrtmiowrenblbit(hd, &a, b, 1); },
             {{1, 0x2109, {0, 0, 0}, 1, 5, be_words({1, 4, 2, 1, 0})}}, 0},
            {"cnc_rdrtmiowrenblrng", [](uint16_t hd) { count = 1; return cnc_rdrtmiowrenblrng(hd, ranges, 0, &count); },
             {{0, 0x10AB, {0, 1, 0}, 8, 0}}, 0},
            {"cnc_wrrtmiowrenblrng", [](uint16_t hd) { count = 1; return cnc_wrrtmiowrenblrng(hd, ranges, 3, &count); },
             {{1, 0x210A, {3, 1, 0}, 8, 16}}, 0},
        });
}

}  // namespace
