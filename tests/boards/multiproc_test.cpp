// Board calls of two processes on one node: the board lock lets one request
// at a time into the board's areas, whichever area each call uses.
#include <gtest/gtest.h>

#include <mutex>

#include "nclink_boards.h"
#include "nclink_cnc.h"
#include "sim/board_sim.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

enum Step : uint32_t { kOpened = 1, kGo };
constexpr int kRounds = 5;  // each call is thousands of transfers over the shared link

// Alternates calls over three areas; a call that fails ends the loop.
int board_calls(uint16_t h) {
    for (int i = 0; i < kRounds; ++i) {
        DnmNodeTable table;
        FlntEntryRecord entry;
        uint16_t format = 0;
        if (dnm_rdnodetable(h, &table) != 0) return 1;
        if (flnt_rdentry(h, &entry) != 0) return 2;
        if (usb_format_result(h, 1, &format) != 0) return 3;
    }
    return 0;
}

NCL_CHILD_SCENARIO(board_call_loop) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("boards");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    steps.arrive();
    CHILD_CHECK(steps.wait_for(kGo, ncltest::kStepLimitMs, 1), 13);
    const int r = board_calls(h);
    CHILD_CHECK(r == 0, 20 + r);
    cnc_freelibhndl(h);
    ncltest::detach_library();
    return 0;
}

TEST(BoardMultiProcess, TwoProcessesNeverHaveTwoRequestsPostedAtOnce) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    sim::BoardServer server;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        server.attach(0, sim::build_board_directory(lib.ctrl.nodes[0]));
        sim::add_standard_board_handlers(server);
        // Slow enough that unserialised calls would overlap.
        for (uint16_t f : {0x0403, 0x0303, 0x0705}) server.set_policy(f, sim::BoardPolicy{3, false, 3, false});
    }
    sim::install_board_server(lib.ctrl, server);
    Steps steps("boards");
    ASSERT_TRUE(steps.ok());
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("board_call_loop", {plat::object_prefix()});
    ASSERT_NE(child.pid, 0u);
    ASSERT_TRUE(steps.wait_for(kOpened));
    steps.set(kGo, 1);
    EXPECT_EQ(board_calls(h), 0);
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    cnc_freelibhndl(h);
    sim::uninstall_board_server(lib.ctrl, server);
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    EXPECT_EQ(server.answers, 2u * 3 * kRounds);
    EXPECT_EQ(server.overlaps, 0u);
}

}  // namespace
