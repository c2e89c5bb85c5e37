// A trace result in parts keeps the PMC window from its first part to its
// last: another process's request waits until the whole result is read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "sim/pmc_trace_sim.h"
#include "src/frame/guard.h"
#include "src/pmc/core/locks.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::Steps;

// The two processes take turns in this order: the child opens its handle, the parent gets into a
// result, the child asks for the window, the child is done.
enum Step : uint32_t { kChildOpened = 1, kParentInResult, kChildAsking, kChildDone };

// The child opens its handle before the parent's trace begins, so the only thing it has to wait
// for later is the window. Each check has its own number, 10 to 16, which tells the failures
// apart.
NCL_CHILD_SCENARIO(pmc_trace_second_process) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    // The parent must open its steps under the same name. The other test uses a different name, so
    // the two never share steps.
    Steps steps("pmctrace");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    steps.set(kChildOpened);
    CHILD_CHECK(steps.wait_for(kParentInResult), 13);
    // The other process's result holds the window now.
    CHILD_CHECK(pmc::lock_pmc_window_mutex(frame::lookup_lib_handle(h), 0, 0) == -101, 14);
    steps.set(kChildAsking);
    // 9 is neither of the values 0 and 1, so a 1 afterwards was stored by the call.
    uint8_t active = 9;
    CHILD_CHECK(pmc_is_trace_function_active(h, &active) == 0 && active == 1, 15);  // the other's trace runs
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 16);
    steps.set(kChildDone);
    ncltest::detach_library();
    return 0;
}

// A worker thread reads the result while this thread watches the server's log and leads the child
// through its steps. The order of the logged requests then shows who had to wait.
TEST(PmcTraceMultiProcess, AnotherProcessWaitsForTheLastPartOfAResult) {
    ncltest::ShmLibrary lib;
    ASSERT_TRUE(lib.server.running());
    sim::PmcServer server;
    sim::PmcTraceModel trace;
    sim::PmcSemaphoreModel sems;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        server.attach(0, sim::build_pmc(lib.ctrl.nodes[0], sim::make_pmc(1)));
        sim::serve_pmc_trace(server, trace, sems);
        // The numbers are result, total, part number, two words and data. Only the last part's
        // words, 7 and 8, reach the caller, and the joined data is 300 bytes.
        trace.parts = {sim::trace_part(1, 3, 1, 0, 0, std::vector<uint8_t>(100, 1)),
                       sim::trace_part(2, 3, 2, 0, 0, std::vector<uint8_t>(100, 2)),
                       sim::trace_part(3, 3, 3, 7, 8, std::vector<uint8_t>(100, 3))};
        // Every part comes late, so that the other process has time to ask.
        server.set_policy(121, sim::PmcPolicy{50});
    }
    sim::install_pmc_server(lib.ctrl, server);
    Steps steps("pmctrace");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self("pmc_trace_second_process", {plat::object_prefix()});
    ASSERT_NE(child.pid, 0u);
    ASSERT_TRUE(steps.wait_for(kChildOpened));

    // Written by the worker and read only after the join. A result still at -1 means the worker
    // never got as far as the read.
    int16_t result = -1;
    uint32_t w1 = 0, w2 = 0;
    std::vector<uint8_t> data(400);
    std::atomic<bool> reading{false};
    // An ASSERT that fails in here leaves only the lambda. `reading` then stays false and the loop
    // below runs out with `asked` false.
    std::thread worker([&] {
        // The result read is of this handle's own trace.
        uint16_t h = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
        const TraceParameter p{};
        ASSERT_EQ(pmc_start_trace_function(h, 0, &p), 0);
        {
            std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
            server.log.clear();
        }
        // Set only after the log is cleared, otherwise the request that started the trace could be
        // taken for the first one of the result.
        reading = true;
        uint8_t r = 0;
        result = pmc_get_trace_result(h, 0, &r, 1, 2, &w1, &w2, data.data());
        cnc_freelibhndl(h);
    });
    bool asked = false;
    // Up to 10000 rounds of at least 1 ms, about ten seconds or more. The mutex is released before
    // each sleep.
    for (int waited = 0; !asked && waited < 10000; ++waited) {
        if (reading) {
            std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
            asked = !server.log.empty();
        }
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // EXPECT rather than ASSERT until the join: returning early would destroy a joinable
    // std::thread, which terminates the process.
    EXPECT_TRUE(asked);
    steps.set(kParentInResult);
    EXPECT_TRUE(steps.wait_for(kChildDone));
    worker.join();
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(w1, 7u);
    // The three parts fill indexes 0 to 299, so 300 must keep its zero and 299 holds the last byte
    // of part 3.
    EXPECT_EQ(data[300], 0);
    EXPECT_EQ(data[299], 3);
    std::vector<uint32_t> order;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        // A part request is listed by its part number and any other by 1000 plus its command, so
        // the two cannot be confused: 119 gives 1119, part 2 gives 2.
        for (const sim::PmcRequest& r : server.log) order.push_back(r.command == 121 ? r.params[2] : 1000 + r.command);
    }
    // The child's 115 may come only after part 3. The list is exact, so it also demands that the
    // worker's close sends no abort (118) for this trace started with id 0.
    EXPECT_EQ(order, (std::vector<uint32_t>{1119, 1, 2, 3, 1115}));
    sim::uninstall_pmc_server(lib.ctrl, server);
}

enum LargeStep : uint32_t { kLargeOpened = 1, kParentStarted, kLargeStarted };

// One repeated byte makes the parameter easy to match: the model's results are keyed by the same
// 304 bytes.
TraceParameter filled_parameter(uint8_t v) {
    TraceParameter p;
    std::memset(p.abData, v, sizeof p.abData);
    return p;
}

NCL_CHILD_SCENARIO(pmc_trace_larger_trace) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmctrace2");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    steps.set(kLargeOpened);
    CHILD_CHECK(steps.wait_for(kParentStarted), 13);
    const TraceParameter large = filled_parameter(0x22);
    CHILD_CHECK(pmc_start_trace_function(h, 0, &large) == 0, 14);
    // Closed before the step is set, so whatever the close sends is over when the parent reads.
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 15);
    steps.set(kLargeStarted);
    ncltest::detach_library();
    return 0;
}

// Both processes start a trace on the same node, the child last. Its result is 3 * 464 = 1392
// bytes, far more than the 100 this process has room for, so the read must be refused before
// anything is copied.
TEST(PmcTraceMultiProcess, ALargerTraceAnotherProcessStartedIsNotReadIntoThisOnesBuffer) {
    ncltest::ShmLibrary lib;
    ASSERT_TRUE(lib.server.running());
    sim::PmcServer server;
    sim::PmcTraceModel trace;
    sim::PmcSemaphoreModel sems;
    const TraceParameter small = filled_parameter(0x11);
    constexpr size_t kSmallBytes = 100;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        server.attach(0, sim::build_pmc(lib.ctrl.nodes[0], sim::make_pmc(1)));
        sim::serve_pmc_trace(server, trace, sems);
        trace.results[std::vector<uint8_t>(304, 0x11)] = {
            sim::trace_part(1, 1, 1, 1, 1, std::vector<uint8_t>(kSmallBytes, 0x11))};
        std::vector<std::vector<uint8_t>> large;
        for (uint8_t k = 1; k <= 3; ++k) {
            large.push_back(sim::trace_part(2, 3, k, 2, 2, std::vector<uint8_t>(464, 0x22)));
        }
        trace.results[std::vector<uint8_t>(304, 0x22)] = large;
    }
    sim::install_pmc_server(lib.ctrl, server);
    Steps steps("pmctrace2");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self("pmc_trace_larger_trace", {plat::object_prefix()});
    ASSERT_NE(child.pid, 0u);
    ASSERT_TRUE(steps.wait_for(kLargeOpened));

    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    ASSERT_EQ(pmc_start_trace_function(h, 0, &small), 0);
    // The small trace has to be started first, so that the child's start is the one that replaces
    // it.
    steps.set(kParentStarted);
    ASSERT_TRUE(steps.wait_for(kLargeStarted));
    EXPECT_EQ(child.wait(kChildLimitMs), 0);

    // The buffer this process sized for its own trace, in a heap block of
    // just that size.
    auto data = std::make_unique<uint8_t[]>(kSmallBytes);
    // 0xEE occurs in neither trace's data (0x11 and 0x22), so a single copied byte would show.
    std::memset(data.get(), 0xEE, kSmallBytes);
    uint8_t r = 0x5A;
    uint32_t w1 = 0, w2 = 0;
    // This handle did start a trace with id 0, but the controller now runs the parameter of 0x22
    // bytes instead of 0x11, which gives 5.
    EXPECT_EQ(pmc_get_trace_result(h, 0, &r, 0, 0, &w1, &w2, data.get()), 5);
    EXPECT_EQ(r, 0x5A);
    for (size_t i = 0; i < kSmallBytes; ++i) ASSERT_EQ(data[i], 0xEE) << i;

    // Its own trace again: its result fits and is read.
    ASSERT_EQ(pmc_start_trace_function(h, 0, &small), 0);
    EXPECT_EQ(pmc_get_trace_result(h, 0, &r, 0, 0, &w1, &w2, data.get()), 0);
    EXPECT_EQ(r, 1);
    for (size_t i = 0; i < kSmallBytes; ++i) ASSERT_EQ(data[i], 0x11) << i;
    EXPECT_EQ(cnc_freelibhndl(h), 0);
    sim::uninstall_pmc_server(lib.ctrl, server);
}

}  // namespace
