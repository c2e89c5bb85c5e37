// The PMC window mutex between two processes on one controller: after a link
// drop inside one process's exchange, the other gets the window at once.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <thread>

#include "nclink_cnc.h"
#include "src/frame/guard.h"
#include "src/pmc/core/locks.h"
#include "tests/pmc/pmc_fixture.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::Steps;
using pmctest::kEcho;
using pmctest::WindowCall;

// Plays a child process and its parent against each other over one shared-memory controller. The
// parent's worker thread sends a request that gets no answer and so stays in the exchange with the
// window mutex held, while the child tries for the same window. Steps shared by both processes put
// the sides in turn: one sets a step once its state is in place, the other waits for it before
// testing.
constexpr uint16_t kSilent = 78;  // a command this PMC never answers

enum Step : uint32_t { kChildOpened = 1, kParentInExchange, kChildRefused, kParentDropped, kChildDone };

NCL_CHILD_SCENARIO(pmc_window_after_drop) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmcwin");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    LibHandle* rec = frame::lookup_lib_handle(h);
    steps.set(kChildOpened);
    CHILD_CHECK(steps.wait_for(kParentInExchange), 13);
    // The same named mutex: the parent's exchange holds it.
    CHILD_CHECK(pmc::lock_pmc_window_mutex(rec, 0, 0) == -101, 14);
    steps.set(kChildRefused);
    CHILD_CHECK(steps.wait_for(kParentDropped), 15);
    CHILD_CHECK(pmc::lock_pmc_window_mutex(rec, 0, 0) == 0, 16);
    // Given back at once, so that the full exchange below has to take the window by itself.
    pmc::unlock_pmc_window_mutex(rec, 0);
    WindowCall c;
    c.send = {9, 8, 7};
    const int16_t r = pmc::pmc_front(h, [&](LibHandle* x) { return pmctest::window_body(x, c); });
    CHILD_CHECK(r == 0 && c.reply == c.send, 17);
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 18);
    steps.set(kChildDone);
    ncltest::detach_library();
    return 0;
}

TEST(PmcMultiProcess, AfterALinkDropInAnExchangeAnotherProcessGetsTheWindowAtOnce) {
    ncltest::ShmLibrary lib;
    ASSERT_TRUE(lib.server.running());
    sim::PmcServer server;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        server.attach(0, sim::build_pmc(lib.ctrl.nodes[0], sim::make_pmc(1)));
        server.on(kEcho, [](sim::NodeSim&, const sim::PmcRequest& r) { return sim::pmc_reply(r.data); });
        server.on(kSilent, nullptr, sim::PmcPolicy{0, true});
    }
    sim::install_pmc_server(lib.ctrl, server);
    Steps steps("pmcwin");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self("pmc_window_after_drop", {plat::object_prefix()});
    ASSERT_NE(child.pid, 0u);
    ASSERT_TRUE(steps.wait_for(kChildOpened));

    int16_t result = 0;
    std::thread worker([&] {
        uint16_t h = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
        // Without this the exchange would run out of polls, return -1 and free the mutex, perhaps
        // before the child has tried it.
        pmc::get_pmc_handle_area(frame::lookup_lib_handle(h))->pNodeArea->iPollLimit = INT32_MAX;
        WindowCall c;
        c.command = kSilent;
        result = pmc::pmc_front(h, [&](LibHandle* x) { return pmctest::window_body(x, c); });
        cnc_freelibhndl(h);
    });
    // A logged request shows that the worker is inside its exchange. The lock is dropped before
    // each sleep, so the log can be filled meanwhile.
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
            if (!server.log.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    steps.set(kParentInExchange);
    EXPECT_TRUE(steps.wait_for(kChildRefused));
    lib.ctrl.fail_link_after(1);
    // The worker is still polling, so it runs into the failed link by itself; result may be read
    // only after the join.
    worker.join();
    EXPECT_TRUE(testsupport::is_link_error(result)) << result;
    lib.ctrl.heal_link();
    // A window still pending refuses the next request with -6, so this must come before the child
    // is told to go on.
    server.answer_now(lib.ctrl, 0);  // the PMC finishes the abandoned request
    steps.set(kParentDropped);
    EXPECT_TRUE(steps.wait_for(kChildDone));
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    sim::uninstall_pmc_server(lib.ctrl, server);
}

}  // namespace
