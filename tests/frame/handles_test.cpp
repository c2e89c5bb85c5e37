// Load, handle table and handle life.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/link/link_backend.h"
#include "src/frame/session.h"
#include "src/platform/platform.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::holdings;
using testsupport::LibraryTest;
using testsupport::SimLibrary;

TEST_F(LibraryTest, AllSlotsOpenThenTheNextGivesNoHandleAndAFreedNumberComesBack) {
    std::vector<uint16_t> handles;
    for (int i = 0; i < 128; ++i) handles.push_back(open());
    // Slots are given out from the lowest, and the handle number is the slot index plus one, so 0
    // is not a valid handle and 128 is the highest.
    for (int i = 0; i < 128; ++i) EXPECT_EQ(handles[i], i + 1);
    uint16_t extra = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &extra), -8);
    // With the table full, freeing 57 leaves a single free slot, so the next open must return that
    // number. The loop below can then free 57 along with the rest, because it is open again.
    ASSERT_EQ(cnc_freelibhndl(57), 0);
    EXPECT_EQ(cnc_allclibhndl(&extra), 0);
    EXPECT_EQ(extra, 57);
    for (uint16_t h : handles) EXPECT_EQ(cnc_freelibhndl(h), 0);
    EXPECT_EQ(holdings().slots_in_use, 0);
    EXPECT_EQ(frame::device_ref_count(), 0u);
    EXPECT_FALSE(frame::device_is_open());
}

TEST_F(LibraryTest, BadHandlesAndNodesAreRefused) {
    const uint16_t h = open();
    uint16_t type = 0;
    // 0 and 129 lie just outside the range 1 to 128, and h + 1 lies inside it but is not open. The
    // casts give the list a single element type, since h + 1 is an int.
    for (uint16_t bad : {uint16_t{0}, uint16_t{129}, uint16_t{0xFFFF}, uint16_t(h + 1)}) {
        EXPECT_EQ(cnc_getmactype(bad, &type), -8) << bad;
        EXPECT_EQ(cnc_freelibhndl(bad), -8) << bad;
    }
    uint16_t other = 0;
    // Nodes run from 0 to 7, so 8 is the first one refused. 0x80000000 would be negative in a
    // signed comparison and must not slip under the limit that way.
    for (uint32_t node : {8u, 9u, 0x80000000u}) EXPECT_EQ(cnc_allclibhndl2(node, &other), -3) << node;
    // Nowhere to put the number: a bad argument, not a library that could
    // not set itself up.
    EXPECT_EQ(cnc_allclibhndl2(0, nullptr), 5);
    EXPECT_EQ(cnc_allclibhndl(nullptr), 5);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(LibraryTest, AnotherThreadsHandleIsRefused) {
    uint16_t theirs = 0;
    std::atomic<bool> opened{false}, done{false};
    std::thread keeper([&] {
        EXPECT_EQ(cnc_allclibhndl2(0, &theirs), 0);
        // The thread has to stay alive during the checks, because its end would close the handle
        // and -8 would then prove nothing about ownership.
        opened = true;
        while (!done) std::this_thread::yield();
        EXPECT_EQ(cnc_freelibhndl(theirs), 0);
    });
    while (!opened) std::this_thread::yield();
    uint16_t type = 0;
    EXPECT_EQ(cnc_getmactype(theirs, &type), -8);
    EXPECT_EQ(cnc_freelibhndl(theirs), -8);
    // The flag must be set before the join, or the keeper would spin for good. After the refusals
    // the owner's own free still gives 0, so the failed attempts did not harm the slot.
    done = true;
    keeper.join();
}

TEST_F(LibraryTest, AThreadThatEndsClosesOnlyItsOwnHandles) {
    const uint16_t mine = open();
    uint16_t a = 0, b = 0;
    std::thread t([&] {
        EXPECT_EQ(cnc_allclibhndl2(0, &a), 0);
        EXPECT_EQ(cnc_allclibhndl2(0, &b), 0);
    });
    // The thread ends without freeing its handles. Their cleanup has to be finished when the join
    // returns, since the counts are read straight after it.
    t.join();
    EXPECT_EQ(holdings().slots_in_use, 1);
    EXPECT_EQ(frame::node_connection_count(0), 1u);
    uint16_t type = 0;
    EXPECT_EQ(cnc_getmactype(mine, &type), 0);
    EXPECT_EQ(cnc_freelibhndl(mine), 0);
    EXPECT_EQ(holdings().slots_in_use, 0);
}

// A thread that ends while another thread holds GlobalLibLock past the
// detach wait (a slow open does) hands its handles to the holder, which
// closes them before the lock is free.
TEST_F(LibraryTest, AThreadEndingWhileTheLockIsHeldPastTheWaitLeavesNoSlotInUse) {
    // The short wait keeps the test quick. It also has to be bounded at all: the main thread joins
    // while it holds the lock, so a detach that waited without limit would deadlock.
    frame::set_detach_wait_ms(20);
    std::atomic<bool> opened{false}, locked{false};
    std::thread t([&] {
        uint16_t a = 0, b = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &a), 0);
        EXPECT_EQ(cnc_allclibhndl2(0, &b), 0);
        opened = true;
        while (!locked) std::this_thread::yield();
    });
    while (!opened) std::this_thread::yield();
    // The lock is taken before the thread is let go, so its detach is sure to find it held.
    frame::global_lock();
    locked = true;
    t.join();  // its detach waited 20 ms and gave up
    // Both slots are still in use here, which shows that the detach left the work behind and did
    // not touch the table without the lock. Leaving the outermost hold below is what closes them.
    EXPECT_EQ(holdings().slots_in_use, 2);
    frame::global_lock();  // a nested hold closes nothing in the middle of an open
    frame::global_unlock();
    EXPECT_EQ(holdings().slots_in_use, 2);
    frame::global_unlock();
    EXPECT_EQ(holdings().slots_in_use, 0);
    EXPECT_EQ(frame::node_connection_count(0), 0u);
    // The setting outlives this test's handles, so it is put back for the tests that follow.
    frame::set_detach_wait_ms(5000);
}

// The hand-over race: a thread whose detach wait runs out just as the holder
// leaves the lock. Whichever of the two comes second closes the thread's
// slot: once both have left, no slot of the thread is in use.
TEST_F(LibraryTest, AThreadEndingJustAsTheHolderLeavesTheLockLeavesNoSlotInUse) {
    const uint16_t keeper = open();  // the node stays open: the thread's opens are quick
    frame::set_detach_wait_ms(1);
    for (int round = 0; round < 100; ++round) {
        std::atomic<bool> opened{false}, locked{false};
        std::thread t([&] {
            uint16_t a = 0;
            EXPECT_EQ(cnc_allclibhndl2(0, &a), 0);
            opened = true;
            while (!locked) std::this_thread::yield();
        });
        while (!opened) std::this_thread::yield();
        frame::global_lock();
        locked = true;
        // Leave at some moment around the end of the thread's 1 ms wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(25 * (round % 80));
        // This spins instead of sleeping, because a sleep can overrun by far more than the 25 µs
        // step.
        while (std::chrono::steady_clock::now() < until) {
        }
        frame::global_unlock();
        t.join();
        // The one slot left is the keeper's. A thread's slot that neither side closed would make
        // it 2.
        ASSERT_EQ(holdings().slots_in_use, 1) << "round " << round;
    }
    frame::set_detach_wait_ms(5000);
    EXPECT_EQ(cnc_freelibhndl(keeper), 0);
}

// The close of a handed-over slot that throws (here: the device close, as
// the last handle of the node goes) leaves the lock free and the slot closed.
linkb::Backend g_base_backend;
// The replacement close is a plain function pointer, and a lambda that captures cannot become one,
// so the backend it calls on to is kept at namespace scope.
linkb::Backend g_throwing_backend;
TEST_F(LibraryTest, AHandedOverCloseThatThrowsLeavesTheLockFree) {
    g_base_backend = linkb::backend();
    g_throwing_backend = g_base_backend;
    g_throwing_backend.close = [](void* ctx, void* device) {
        // The real close runs first, so the simulated device is closed properly and the exception
        // is the one thing that differs from a normal close.
        g_base_backend.close(ctx, device);
        throw std::runtime_error("device close");
    };
    linkb::install_backend(&g_throwing_backend);
    frame::set_detach_wait_ms(20);
    std::atomic<bool> opened{false}, locked{false};
    std::thread t([&] {
        uint16_t a = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &a), 0);
        opened = true;
        while (!locked) std::this_thread::yield();
    });
    while (!opened) std::this_thread::yield();
    frame::global_lock();
    locked = true;
    t.join();
    frame::set_detach_wait_ms(5000);
    bool threw = false;
    try {
        // This unlock closes the slot the thread left behind, and with it the device, so the
        // exception is raised inside it. It must not come out to the caller.
        frame::global_unlock();
    } catch (...) {
        threw = true;
        frame::global_unlock();  // so that the rest of the run goes on
    }
    linkb::install_backend(&g_base_backend);
    EXPECT_FALSE(threw);
    EXPECT_EQ(holdings().slots_in_use, 0);
    uint16_t h = 0;
    // A second thread does the check because the lock can be taken again by the thread that holds
    // it, so this one would not notice a lock left held. The normal backend is back by then, and
    // the free here closes the device without throwing.
    std::thread other([&] { EXPECT_EQ(cnc_allclibhndl2(0, &h), 0); EXPECT_EQ(cnc_freelibhndl(h), 0); });
    other.join();
}

TEST_F(LibraryTest, TwoHandlesShareTheNodeAndTheLastOneFreesIt) {
    const uint16_t h1 = open();
    // The count is taken after the first open, so it includes the node's mutexes. It stays the
    // same with the second handle, as the objects belong to the node and not to the handle.
    const size_t objects_one = plat::open_object_count();
    ctrl().logging = true;
    const uint16_t h2 = open();
    // The node is open in this process already: no second node check.
    for (const sim::Transfer& t : ctrl().log) EXPECT_NE(t.address, linkb::kCtlNodeCheck);
    EXPECT_EQ(plat::open_object_count(), objects_one);
    EXPECT_EQ(frame::node_connection_count(0), 2u);
    EXPECT_EQ(cnc_freelibhndl(h1), 0);
    // The first free lowers the node's connection count from 2 to 1 and leaves device, context and
    // mutexes in place for h2. The second takes it to 0 and drops them.
    EXPECT_TRUE(frame::device_is_open());
    EXPECT_NE(frame::node_context_of(0), nullptr);
    EXPECT_NE(frame::lib_mutex(0, 7, 3), nullptr);
    EXPECT_EQ(cnc_freelibhndl(h2), 0);
    EXPECT_FALSE(frame::device_is_open());
    EXPECT_EQ(frame::node_context_of(0), nullptr);
    EXPECT_EQ(frame::lib_mutex(0, 0, 0), nullptr);
}

TEST_F(LibraryTest, NodeOpenFailuresReleaseEverything) {
    struct Case {
        const char* what;
        // Plain function pointers are enough, as the lambdas capture nothing and get the
        // controller as an argument.
        void (*arrange)(sim::Controller&);
        int16_t expected;
    };
    const Case cases[] = {
        {"node refused", [](sim::Controller& c) { c.nodes[0].node_check_value = 4; }, -3},
        {"no device", [](sim::Controller& c) { c.faults.device_open_fails = true; }, -3},
        {"no node window", [](sim::Controller& c) { c.nodes[0].window_word = 0; }, -3},
        {"board state not ready", [](sim::Controller& c) { c.nodes[0].reg_board_state = 0x10; }, -1},
        {"board not ready", [](sim::Controller& c) { c.nodes[0].reg_board_ready = 0; }, -1},
        {"window not ready", [](sim::Controller& c) { c.nodes[0].win_put_u16(sim::kWinReadyWord, 0); }, -1},
        {"link down", [](sim::Controller& c) { c.nodes[0].status = 0x00; }, -9},
        {"link fault", [](sim::Controller& c) { c.nodes[0].status = 0x60; c.nodes[0].reg_link = 0x0100; }, -4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The old library is destroyed before the new one is built. Assigning straight away would
        // construct the second while the first still existed.
        lib.reset();
        lib = std::make_unique<SimLibrary>();
        const testsupport::Holdings before = holdings();
        k.arrange(ctrl());
        uint16_t h = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &h), k.expected);
        EXPECT_EQ(holdings(), before) << testsupport::describe(holdings());
        // The simulator's own count is checked too, since the library's figures could balance
        // while a device was left open.
        EXPECT_EQ(ctrl().devices_open, 0);
    }
}

TEST_F(LibraryTest, ARefusedNodeClosesTheDeviceOnlyWhenNoOtherNodeHoldsIt) {
    ctrl().nodes[1].node_check_value = 4;
    const uint16_t h = open(0);
    uint16_t other = 0;
    // The refused open must give back no more than the device reference it took itself. Node 0
    // keeps its one, and the device closes when that handle goes.
    EXPECT_EQ(cnc_allclibhndl2(1, &other), -3);
    EXPECT_TRUE(frame::device_is_open());
    EXPECT_EQ(frame::device_ref_count(), 1u);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
    EXPECT_FALSE(frame::device_is_open());
}

TEST_F(LibraryTest, ARestartedControllerRetiresOldHandlesAndANewOpenReadsTheNodeAgain) {
    const uint16_t old_handle = open();
    ctrl().restart(0);
    uint16_t fresh = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &fresh), 0);
    uint16_t type = 0;
    EXPECT_EQ(cnc_getmactype(fresh, &type), 0);
    // The old handle is asked twice because the error has to stay with it, even though a fresh
    // handle on the same node works. Freeing it still gives 0, so a retired handle does not keep
    // its slot.
    EXPECT_EQ(cnc_getmactype(old_handle, &type), -8);
    EXPECT_EQ(cnc_getmactype(old_handle, &type), -8);
    EXPECT_EQ(cnc_freelibhndl(old_handle), 0);
    EXPECT_EQ(cnc_freelibhndl(fresh), 0);
}

TEST(Attach, FailingPlatformObjectsLeaveTheLibraryLoadedAndEveryOpenGivesSystemError) {
    struct Case {
        const char* what;
        // The fields are, in order, which heap allocation fails, whether the mapping fails, and
        // from which mutex creation on the failures begin. 0 or false means no failure of that
        // kind.
        plat::Faults faults;
    };
    const Case cases[] = {
        {"mapping", {0, true, 0}},
        {"heap block for the handle table", {1, false, 0}},
        {"heap block for the PMC areas", {2, false, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const size_t objects = plat::open_object_count();
        // The library is built without attaching, so the faults can be in place before the attach
        // runs.
        SimLibrary lib(false);
        plat::set_faults(k.faults);
        lib.attach();
        // The faults are cleared before the opens, so the -6 for each node comes from the stored
        // init error and not from a new failure.
        plat::clear_faults();
        EXPECT_TRUE(frame::is_attached());
        EXPECT_EQ(frame::init_error(), -6);
        for (uint32_t node = 0; node < 8; ++node) {
            uint16_t h = 0;
            EXPECT_EQ(cnc_allclibhndl2(node, &h), -6);
        }
        // Depending on where the attach failed there may be no heap. If there is one, it must hold
        // no blocks: when the second allocation fails, the first has to be given back.
        if (frame::lib_heap() != nullptr) {
            EXPECT_EQ(plat::heap_live_blocks(frame::lib_heap()), 0u);
        }
        lib.detach();
        EXPECT_EQ(plat::open_object_count(), objects);
    }
}

TEST(Attach, MutexCreationFailingAtOpenGivesSystemErrorAndReleasesTheNode) {
    SimLibrary lib;
    const testsupport::Holdings before = holdings();
    // An open creates 34 mutexes, 32 for the mailboxes and two for the PMC, so these values reach
    // from the first creation to the last. The later the failure, the more objects have to be
    // closed again.
    for (uint32_t from : {1u, 17u, 32u, 33u, 34u}) {
        SCOPED_TRACE(from);
        plat::set_faults({0, false, from});
        uint16_t h = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &h), -6);
        plat::clear_faults();
        EXPECT_EQ(holdings(), before) << testsupport::describe(holdings());
    }
}

TEST(Attach, AllocationFailingAtOpenGivesSystemError) {
    SimLibrary lib;
    const testsupport::Holdings before = holdings();
    // The open's first and second heap allocations fail in turn. With the second, the block
    // already obtained must be returned for the holdings to match.
    for (uint32_t n : {1u, 2u}) {
        plat::set_faults({n, false, 0});
        uint16_t h = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &h), -6);
        plat::clear_faults();
        EXPECT_EQ(holdings(), before) << testsupport::describe(holdings());
    }
}

TEST(PmcEntryPoints, ReportTheirWorkAreaSizesAndManageTheNodeMutexes) {
    uint32_t size = 0;
    // The sizes are asked for before a library is attached, so these two calls must not depend on
    // the load having run.
    EXPECT_EQ(pmc_handle_work_area_size(&size), 0);
    EXPECT_EQ(size, 48u);
    EXPECT_EQ(pmc_node_work_area_size(&size), 0);
    EXPECT_EQ(size, 1208u);

    SimLibrary lib;
    const size_t before = plat::open_object_count();
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(3, &h), 0);
    // 32 mailbox mutexes and the two PMC mutexes of the node.
    EXPECT_EQ(plat::open_object_count(), before + 34);
    EXPECT_TRUE(plat::object_is_open("OvarnPmcLibWindowMutex_3_0"));
    EXPECT_TRUE(plat::object_is_open("OvarnPmcLibGeneralMutex_3_0"));
    // The name ends in the node number and the two mailbox indexes. They run from 0 to 7 and from
    // 0 to 3, which makes the 32 mutexes, and 7_3 is the last of them.
    EXPECT_TRUE(plat::object_is_open("OvarnR7kLibMutex_3_7_3"));
    const LibHandle* rec = frame::lookup_lib_handle(h);
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->pPmcHandleArea, nullptr);
    EXPECT_NE(rec->pPmcNodeArea, nullptr);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
    EXPECT_EQ(plat::open_object_count(), before);
}

}  // namespace
