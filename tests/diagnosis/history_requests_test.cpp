// The request each history export sends, and the capability rows.
#include <gtest/gtest.h>

#include "tests/diagnosis/history_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using histtest::HistoryTest;
using testsupport::ExpectedRequest;

// Writes each word with its most significant byte first, whatever the host's order: 'X' becomes 00
// 00 00 58. The expected payloads below are built with it.
std::vector<uint8_t> be32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

// The five requests that follow a stop or a clear, in this order. The count readers below are
// expected to return 0 without sending anything, so their answers come from what was fetched here;
// a change to this list affects them too.
const std::vector<ExpectedRequest> kRefresh = {
    {0, 0x1042, {0, 0, 0}, 0, 0}, {0, 0x1043, {0, 0, 0}, 0, 0}, {0, 0x1096, {0, 0, 0}, 0, 0},
    {0, 0x1097, {0, 0, 0}, 0, 0}, {0, 0x108B, {0, 0, 0}, 0, 0},
};

// Puts the refresh behind the request that causes it, so the stop and clear rows name only their
// own first request.
std::vector<ExpectedRequest> then_refresh(ExpectedRequest first) {
    std::vector<ExpectedRequest> out = {first};
    out.insert(out.end(), kRefresh.begin(), kRefresh.end());
    return out;
}

TEST_F(HistoryTest, EachExportSendsItsRequest) {
    start(4);
    hsim->ops = {sim::op_event(0, 1), sim::op_event(5, 2)};
    hsim->alarms.resize(2);
    hsim->messages.resize(2);
    // Static, because the lambdas below capture nothing and can still use static locals. All rows
    // share these variables, so a row that depends on their contents has to set them itself.
    static uint16_t n, end, length;
    static uint8_t buffer[4096];
    static SignalHistorySettings s;
    static SignalHistorySettings3 s3;
    s.wCount = 1;
    s.Items[0] = {1, 5, 1, 3};
    s3.wCount = 1;
    s3.Items[0] = {2, 9, 5, 4, 3};
    // Both start exports are expected to send this same request; it differs from the stop request
    // only in its first argument, 1 instead of 0.
    const ExpectedRequest start_request = {0, 0x0051, {1, 0, 0}, 1, 0};
    // The rows share one handle, and the recording state passes from row to row. The stop in the
    // third row leaves the recording stopped for the history readers after it, which answer 1
    // while it runs; the start of cnc_startomhis therefore stands behind them. Keep a new reader
    // between those two. A row with an empty request list also asserts that nothing is sent,
    // whether its result is 0 or 1.
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_stopophis", [](uint16_t h) { return cnc_stopophis(h); }, then_refresh({0, 0x0051, {0, 0, 0}, 1, 0}), 0},
            {"cnc_startophis", [](uint16_t h) { return cnc_startophis(h); }, {start_request}, 0},
            {"cnc_stopomhis", [](uint16_t h) { return cnc_stopomhis(h); }, then_refresh({0, 0x0051, {0, 0, 0}, 1, 0}), 0},
            {"cnc_rdophisno", [](uint16_t h) { return cnc_rdophisno(h, &n); }, {}, 0},
            {"cnc_rdophisno3", [](uint16_t h) { return cnc_rdophisno3(h, &n); }, {}, 0},
            {"cnc_rdalmhisno", [](uint16_t h) { return cnc_rdalmhisno(h, &n); }, {}, 0},
            {"cnc_rdalmhisno3", [](uint16_t h) { return cnc_rdalmhisno3(h, &n); }, {}, 0},
            {"cnc_rdomhisno", [](uint16_t h) { return cnc_rdomhisno(h, &n); }, {}, 0},
            {"cnc_rdomhisinfo", [](uint16_t h) { return cnc_rdomhisinfo(h, buffer); }, {}, 1},
            {"cnc_rdophistry", [](uint16_t h) { return cnc_rdophistry(h, 1, 2, 100); }, {}, 1},
            {"cnc_rdophistry2",
             [](uint16_t h) {
                 // end and length are both input and output, so they are set inside the call: a
                 // row must not start from what another one left in them.
                 end = 2, length = 100;
                 return cnc_rdophistry2(h, 1, &end, &length, buffer);
             },
             {}, 1},
            {"cnc_rdophistry3",
             [](uint16_t h) {
                 // Records 1 to 2 of the caller go out as 0 and 1; the request counts from 0.
                 end = 2, length = 100;
                 return cnc_rdophistry3(h, 1, &end, &length, buffer);
             },
             {{0, 0x1044, {0, 1, 0}, 0, 0}}, 0},
            {"cnc_rdophistry4",
             [](uint16_t h) {
                 // Same range as the third form, but with another command in class 1 and a third
                 // argument. The room of 100 bytes holds both records, 16 and 24 bytes long in
                 // this form, so one request is enough.
                 end = 2, length = 100;
                 return cnc_rdophistry4(h, 1, &end, &length, buffer);
             },
             {{1, 0x21A4, {0, 1, 1984}, 0, 0}}, 0},
            {"cnc_rdalmhistry", [](uint16_t h) { return cnc_rdalmhistry(h, 1, 2, 1000, buffer); }, {}, 1},
            {"cnc_rdalmhistry2", [](uint16_t h) { return cnc_rdalmhistry2(h, 1, 2, 1000, buffer); }, {}, 1},
            {"cnc_rdalmhistry3", [](uint16_t h) { return cnc_rdalmhistry3(h, 1, 2, 1000, buffer); },
             {{1, 0x218A, {0, 1, 0}, 0, 0}}, 0},
            {"cnc_rdalmhistry4", [](uint16_t h) { return cnc_rdalmhistry4(h, 1, 2, 1000, buffer); },
             {{1, 0x218A, {0, 1, 0}, 0, 0}}, 0},
            {"cnc_rdalmhistry5", [](uint16_t h) { return cnc_rdalmhistry5(h, 2, 2, 1000, buffer); },
             {{1, 0x218B, {1, 1, 0}, 0, 0}, {0, 0x1046, {1, 100, 0}, 0, 0}}, 0},
            {"cnc_rdomhistry2", [](uint16_t h) { return cnc_rdomhistry2(h, 1, 2, 1000, buffer); },
             {{1, 0x218C, {0, 1, 0}, 0, 0}}, 0},
            {"cnc_rdomhistry", [](uint16_t h) { return cnc_rdomhistry(h, 1, buffer, buffer); }, {}, 1},
            {"cnc_clearophis", [](uint16_t h) { return cnc_clearophis(h, -1); },
             then_refresh({1, 0x2042, {0xFFFFFFFF, 0, 0}, 1, 0}), 0},
            {"cnc_clearomhis", [](uint16_t h) { return cnc_clearomhis(h); }, then_refresh({1, 0x2042, {3, 0, 0}, 1, 0}),
             0},
            {"cnc_startomhis", [](uint16_t h) { return cnc_startomhis(h); }, {start_request}, 0},
            {"cnc_rdhissgnl", [](uint16_t h) { return cnc_rdhissgnl(h, &s); }, {{0, 0x1047, {0, 19, 0}, 0, 0}}, 0},
            {"cnc_rdhissgnl3", [](uint16_t h) { return cnc_rdhissgnl3(h, &s3); }, {{0, 0x1047, {0, 59, 0}, 0, 0}}, 0},
            {"cnc_wrhissgnl",
             [](uint16_t h) {
                 // Filled again because cnc_rdhissgnl was handed the same structure in an earlier
                 // row. The expected payload shows the conversion: the leading 1 goes out as the
                 // letter 'X', then 5 and 3 follow, and the last word is 0.
                 s.wCount = 1;
                 s.Items[0] = {1, 5, 1, 3};
                 return cnc_wrhissgnl(h, &s);
             },
             {{1, 0x2043, {0, 0, 0}, 6, 1, be32({'X', 5, 3, 0})}}, 0},
            {"cnc_wrhissgnl3",
             [](uint16_t h) {
                 // Here the leading 2 goes out as 'F' and the 9 moves from second place to the
                 // last word, giving 'F', 5, 3, 9. The 4 appears nowhere in the payload.
                 s3.wCount = 1;
                 s3.Items[0] = {2, 9, 5, 4, 3};
                 return cnc_wrhissgnl3(h, &s3);
             },
             {{1, 0x2043, {1, 1, 0}, 6, 1, be32({'F', 5, 3, 9})}}, 0},
            {"cnc_wrkeyhistry", [](uint16_t h) { return cnc_wrkeyhistry(h, 0x41); }, {}, 0},
        });
}

// Lists the same 28 exports as the request test above, so a new export needs a row in both.
TEST_F(HistoryTest, NoExportTestsTheExtendedFunctionFlag) {
    start();
    // These rows hold only a name and a call, with no expected result beside them. That is why the
    // arguments can be null pointers and token numbers, unlike the request rows, which need real
    // buffers to get as far as their exchange.
    testsupport::expect_capability_rows(
        ctrl(), handle, "history",
        {
            {"cnc_stopophis", [](uint16_t h) { return cnc_stopophis(h); }},
            {"cnc_stopomhis", [](uint16_t h) { return cnc_stopomhis(h); }},
            {"cnc_startophis", [](uint16_t h) { return cnc_startophis(h); }},
            {"cnc_startomhis", [](uint16_t h) { return cnc_startomhis(h); }},
            {"cnc_clearophis", [](uint16_t h) { return cnc_clearophis(h, 0); }},
            {"cnc_clearomhis", [](uint16_t h) { return cnc_clearomhis(h); }},
            {"cnc_rdophisno", [](uint16_t h) { return cnc_rdophisno(h, nullptr); }},
            {"cnc_rdophisno3", [](uint16_t h) { return cnc_rdophisno3(h, nullptr); }},
            {"cnc_rdalmhisno", [](uint16_t h) { return cnc_rdalmhisno(h, nullptr); }},
            {"cnc_rdalmhisno3", [](uint16_t h) { return cnc_rdalmhisno3(h, nullptr); }},
            {"cnc_rdomhisno", [](uint16_t h) { return cnc_rdomhisno(h, nullptr); }},
            {"cnc_rdomhisinfo", [](uint16_t h) { return cnc_rdomhisinfo(h, nullptr); }},
            {"cnc_rdophistry", [](uint16_t h) { return cnc_rdophistry(h, 1, 2, 3); }},
            {"cnc_rdophistry2", [](uint16_t h) { return cnc_rdophistry2(h, 1, nullptr, nullptr, nullptr); }},
            {"cnc_rdophistry3", [](uint16_t h) { return cnc_rdophistry3(h, 1, nullptr, nullptr, nullptr); }},
            {"cnc_rdophistry4", [](uint16_t h) { return cnc_rdophistry4(h, 1, nullptr, nullptr, nullptr); }},
            {"cnc_rdalmhistry", [](uint16_t h) { return cnc_rdalmhistry(h, 1, 2, 3, nullptr); }},
            {"cnc_rdalmhistry2", [](uint16_t h) { return cnc_rdalmhistry2(h, 1, 2, 3, nullptr); }},
            {"cnc_rdalmhistry3", [](uint16_t h) { return cnc_rdalmhistry3(h, 1, 2, 3, nullptr); }},
            {"cnc_rdalmhistry4", [](uint16_t h) { return cnc_rdalmhistry4(h, 1, 2, 3, nullptr); }},
            {"cnc_rdalmhistry5", [](uint16_t h) { return cnc_rdalmhistry5(h, 1, 2, 3, nullptr); }},
            {"cnc_rdomhistry2", [](uint16_t h) { return cnc_rdomhistry2(h, 1, 2, 3, nullptr); }},
            {"cnc_rdomhistry", [](uint16_t h) { return cnc_rdomhistry(h, 1, nullptr, nullptr); }},
            {"cnc_rdhissgnl", [](uint16_t h) { return cnc_rdhissgnl(h, nullptr); }},
            {"cnc_rdhissgnl3", [](uint16_t h) { return cnc_rdhissgnl3(h, nullptr); }},
            {"cnc_wrhissgnl", [](uint16_t h) { return cnc_wrhissgnl(h, nullptr); }},
            {"cnc_wrhissgnl3", [](uint16_t h) { return cnc_wrhissgnl3(h, nullptr); }},
            {"cnc_wrkeyhistry", [](uint16_t h) { return cnc_wrkeyhistry(h, 0x61); }},
        });
}

}  // namespace
