// Every guarded history export under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/diagnosis/history_fixture.h"

namespace {

using histtest::HistoryTest;

// run must leave the controller as it found it, because the sweep calls it repeatedly; expected is
// its result when the link works.
struct SweepCase {
    std::function<int16_t(uint16_t)> run;
    int16_t expected;
};

// Readers run on a stopped recording: their run stops it first and starts
// it again after, so that it runs the same twice on one handle.
template <typename F>
std::function<int16_t(uint16_t)> stopped(F read) {
    // read is captured by value, since the returned function outlives this call.
    return [read](uint16_t h) -> int16_t {
        int16_t r = cnc_stopophis(h);
        // Without a successful stop there is nothing to read or restart, so the stop's own error
        // is the result.
        if (r != 0) return r;
        r = read(h);
        // The restart comes before the reader's result is looked at. Otherwise a failed read would
        // leave the recording stopped for the next run.
        const int16_t restarted = cnc_startophis(h);
        // The reader's error wins over one of the restart, so the first failure is the one
        // reported.
        return r != 0 ? r : restarted;
    };
}
// Wrapped in stopped(), this sweeps the bare stop and start with no read between them.
int16_t nothing(uint16_t) { return 0; }
// A start right after a stop.
template <int16_t (*Start)(uint16_t)>
int16_t stop_then(uint16_t h) {
    // A failed stop ends the run with its own code, and Start is not called.
    const int16_t r = cnc_stopophis(h);
    return r != 0 ? r : Start(h);
}

std::vector<SweepCase> cases() {
    // The lambdas run long after cases() has returned, so the variables they use must be static.
    static uint16_t n, end, length;
    static uint8_t buffer[4096];
    static SignalHistorySettings s;
    static SignalHistorySettings3 s3;
    return {
        {stopped(nothing), 0},
        {[](uint16_t h) {
             const int16_t r = cnc_stopomhis(h);
             return r != 0 ? r : cnc_startomhis(h);
         },
         0},
        {stop_then<cnc_startophis>, 0},
        {stop_then<cnc_startomhis>, 0},
        {[](uint16_t h) { return cnc_clearophis(h, 0); }, 0},
        {stopped([](uint16_t h) { return cnc_clearomhis(h); }), 0},
        {stopped([](uint16_t h) { return cnc_rdophisno(h, &n); }), 0},
        {stopped([](uint16_t h) { return cnc_rdophisno3(h, &n); }), 0},
        {stopped([](uint16_t h) { return cnc_rdalmhisno(h, &n); }), 0},
        {stopped([](uint16_t h) { return cnc_rdalmhisno3(h, &n); }), 0},
        {stopped([](uint16_t h) { return cnc_rdomhisno(h, &n); }), 0},
        {[](uint16_t h) {
             // Set on every run, because the call may change both. No stop is wrapped around this
             // reader: its expected result is 1 either way.
             end = 2, length = 100;
             return cnc_rdophistry2(h, 1, &end, &length, buffer);
         },
         1},
        {stopped([](uint16_t h) {
             end = 2, length = 100;
             return cnc_rdophistry3(h, 1, &end, &length, buffer);
         }),
         0},
        {stopped([](uint16_t h) {
             end = 2, length = 1000;
             return cnc_rdophistry4(h, 1, &end, &length, buffer);
         }),
         0},
        {[](uint16_t h) { return cnc_rdalmhistry(h, 1, 2, 1000, buffer); }, 1},
        {[](uint16_t h) { return cnc_rdalmhistry2(h, 1, 2, 1000, buffer); }, 1},
        {stopped([](uint16_t h) { return cnc_rdalmhistry3(h, 1, 2, 1000, buffer); }), 0},
        {stopped([](uint16_t h) { return cnc_rdalmhistry4(h, 1, 2, 1000, buffer); }), 0},
        {stopped([](uint16_t h) { return cnc_rdalmhistry5(h, 1, 2, 2000, buffer); }), 0},
        {stopped([](uint16_t h) { return cnc_rdomhistry2(h, 1, 2, 1000, buffer); }), 0},
        {[](uint16_t h) { return cnc_rdhissgnl(h, &s); }, 0},
        {[](uint16_t h) { return cnc_rdhissgnl3(h, &s3); }, 0},
        {[](uint16_t h) {
             // Filled inside the run, so that each repeat passes the same two items whatever an
             // earlier call left in the shared structure.
             s.wCount = 2;
             s.Items[0] = {1, 5, 1, 3};
             s.Items[1] = {4, 5, 1, 3};
             return cnc_wrhissgnl(h, &s);
         },
         0},
        {[](uint16_t h) {
             s3.wCount = 1;
             s3.Items[0] = {2, 9, 5, 4, 3};
             return cnc_wrhissgnl3(h, &s3);
         },
         0},
        {[](uint16_t h) { return cnc_wrkeyhistry(h, 0x41); }, 0},
    };
}

// The parameter range needs the number of cases before any test runs. It has to be raised with
// each new entry in cases(); the check in the test fails if the two differ, so no case is left out
// and no index runs past the list.
constexpr size_t kCases = 25;

class HistorySweep : public HistoryTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(HistorySweep, ExportPassesTheLinkFaultSweep) {
    start(4);
    hsim->ops = {sim::op_event(0, 1), sim::op_event(5, 2)};
    hsim->alarms.resize(2);
    hsim->messages.resize(2);
    hsim->consume_keys = true;
    // The sweep gets the library and hands each run its own handle, so the fixture's handle is
    // given up first and its number cleared.
    cnc_freelibhndl(handle);
    handle = 0;
    const auto all = cases();
    ASSERT_EQ(all.size(), kCases);
    const SweepCase& c = all[GetParam()];
    testsupport::SweepOptions options;
    options.expected = c.expected;
    testsupport::link_fault_sweep(*lib, c.run, options);
}

INSTANTIATE_TEST_SUITE_P(Exports, HistorySweep, ::testing::Range<size_t>(0, kCases));

}  // namespace
