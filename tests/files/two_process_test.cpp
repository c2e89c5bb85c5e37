// The file-service lock seen from two processes: a flash get holds it from
// its start to its end, and a card call of another process waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_files.h"
#include "sim/card_usb_sim.h"
#include "sim/flash_sim.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

// The values run from 1 to 3, so a step word that still holds 0 means that nothing has been
// reported.
enum Step : uint32_t { kHolding = 1, kCalling, kRelease };

// Adds the card, USB and flash tables to node 0 under one hold of the controller's mutex. Both
// tests call it before they open a handle.
void add_services(ShmLibrary& lib) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    sim::add_card_usb_tables(lib.ctrl.nodes[0]);
    sim::flash_sim(lib.ctrl.nodes[0]).add_tables(lib.ctrl.nodes[0]);
}

// Word 1: the card call's result + 100 once it returned.
NCL_CHILD_SCENARIO(card_call_waits) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("files_wait");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    // The parent reports this step only after its get has started, so the card call below is sure
    // to find the lock taken.
    CHILD_CHECK(steps.wait_for(kHolding), 13);
    // Reported before the call, since the call itself blocks and nothing could be reported from
    // inside it.
    steps.set(kCalling);
    const int16_t r = cnc_canmcdfinfo(handle);
    // The offset tells a result of 0 from a word not yet written: 0 is stored as 100, and 13 would
    // be stored as 113.
    steps.set(static_cast<uint32_t>(r + 100), 1);
    cnc_freelibhndl(handle);
    ncltest::detach_library();
    return 0;
}

NCL_CHILD_SCENARIO(flash_get_holds) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("files_kill");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    CHILD_CHECK(cnc_fromgetstart(handle, 0, "PROGA") == 0, 13);
    steps.set(kHolding);
    // Keeps the process alive with its get unfinished, so that the lock is still held when the
    // parent kills it.
    steps.wait_for(kRelease);  // killed before that
    return 0;
}

TEST(FilesTwoProcesses, ACardCallWaitsForAnotherProcesssFlashGet) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    add_services(lib);
    Steps steps("files_wait");
    ASSERT_TRUE(steps.ok());
    uint16_t a = 0, second = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &a), 0);
    ASSERT_EQ(cnc_allclibhndl2(0, &second), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("card_call_waits", {plat::object_prefix()});
    ASSERT_EQ(cnc_fromgetstart(a, 0, "PROGA"), 0);
    // This thread already holds the lock through the first handle, so waiting here could never
    // end; the call returns 13 instead.
    EXPECT_EQ(cnc_canmcdfinfo(second), 13) << "a second handle of the holding thread";
    steps.set(kHolding);
    ASSERT_TRUE(steps.wait_for(kCalling));
    // The child reports just before it calls, so it gets time to come back too early before its
    // result word is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(steps.get(1), 0u) << "the card call waits for the lock";
    // The lock stays held across the get's calls.
    std::vector<uint8_t> image(131072 + 128);
    uint32_t length = static_cast<uint32_t>(image.size());
    // Starts at 1, so that the 0 expected below must have been written by the call.
    uint16_t more = 1;
    EXPECT_EQ(cnc_fromget(a, &more, image.data(), &length), 0);
    EXPECT_EQ(more, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(steps.get(1), 0u);
    EXPECT_EQ(cnc_fromgetend(a), 0);
    EXPECT_TRUE(steps.wait_for(100, ncltest::kStepLimitMs, 1));
    EXPECT_EQ(steps.get(1), 100u) << "the card call ran once the get ended";
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    cnc_freelibhndl(second);
    cnc_freelibhndl(a);
}

TEST(FilesTwoProcesses, ACardCallRunsOnceTheHoldingProcessIsKilled) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    add_services(lib);
    Steps steps("files_kill");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("flash_get_holds", {plat::object_prefix()});
    ASSERT_TRUE(steps.wait_for(kHolding));
    // Means "not returned yet". It also stays if the thread gets no handle, and the last check
    // then fails.
    std::atomic<int> result{1000};
    // The call blocks until the child is gone, so it needs its own thread; this one has to stay
    // free to do the killing.
    std::thread caller([&] {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) return;
        result = cnc_canmcdfinfo(h);
        cnc_freelibhndl(h);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(result.load(), 1000) << "waits while the other process holds the lock";
    child.kill();
    child.wait(kChildLimitMs);
    // Must come after the kill: joined earlier, the thread would still be waiting for the child's
    // lock.
    caller.join();
    EXPECT_EQ(result.load(), 0);
    cnc_freelibhndl(handle);
}

}  // namespace
