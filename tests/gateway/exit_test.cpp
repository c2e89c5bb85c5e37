// Process exit while another thread is inside the library: the process-wide
// state that the thread's calls reach (the set of open gateway areas, the
// handleless PMC caches) outlives the static objects exit destroys, so the
// process ends cleanly (under ASan: without a use after free).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "nclink_cnc.h"
#include "nclink_gateway.h"
#include "nclink_pmc.h"
#include "sim/pmc_sim.h"
#include "tests/support/fixture.h"
#include "tests/support/spawn.h"

// Linux: exit runs the static objects' destructors while the thread runs on,
// which ASan sees as a use after free if the thread meets one.
#if !defined(_WIN32)

namespace {

// Never freed: the calls still running at exit use them.
alignas(8) uint8_t g_area[432];
uint8_t g_requests[2];
uint8_t g_responses[4096];
std::atomic<int> g_loops{0};

// Opens a handle and a gateway area, fills the handleless caches, then loops
// on an address query and a gateway entry until the process ends.
void loop_inside_the_library() {
    uint16_t h = 0, err = 0, dno = 0, ddata = 0;
    if (cnc_allclibhndl2(0, &h) != 0) return;
    auto* work = reinterpret_cast<GatewayWorkArea*>(g_area);
    uint8_t reply[360];
    eth_workinit(work, 0, 0, &err, &dno, &ddata);
    if (eth_init(work, reply, 0, &err, &dno, &ddata) <= 0) return;
    for (;;) {
        uint32_t address = 0, size = 0, first = 0, attribute = 0;
        pmc_get_pmc_address_info(0, 'X', 0, &address, &size, &first, &attribute);
        g_requests[0] = g_requests[1] = 0;
        eth_remotecontrol(work, g_requests, g_responses, 0, &err, &dno, &ddata);
        ++g_loops;
    }
}

NCL_CHILD_SCENARIO(exit_while_a_thread_is_inside) {
    testsupport::use_run_prefix();
    // Left to the end of the process on purpose: the looping thread uses them.
    auto* lib = new testsupport::SimLibrary(false);
    auto* server = new sim::PmcServer;
    server->attach(0, sim::build_pmc(lib->ctrl.nodes[0], sim::make_signal_pmc(2)));
    sim::install_pmc_server(lib->ctrl, *server);
    lib->attach();
    std::thread(loop_inside_the_library).detach();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_loops.load() < 50) {
        CHILD_CHECK(std::chrono::steady_clock::now() < until, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::exit(0);
}

TEST(ProcessExit, AThreadInsideAGatewayEntryAndAnAddressQueryMeetsNoFreedState) {
    ncltest::ChildProcess child = ncltest::spawn_self("exit_while_a_thread_is_inside", {});
    EXPECT_EQ(child.wait(60000), 0);
}

}  // namespace

#endif
