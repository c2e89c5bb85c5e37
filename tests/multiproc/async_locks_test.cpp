// Asynchronous requests, streams and coded locks seen from two processes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "nclink_cnc.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/session.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

// Three tests set a parent process against a spawned child on one simulated node, to see who may
// use a mailbox while the other process has a request, a stream or a coded lock open on it. The
// parent owns the simulated controller, and the child attaches by the object prefix passed as its
// first argument. Both open a Steps object of the same name and take turns through it. Each check
// in a child has its own exit code, so a failed child tells where it stopped.
frame::MailboxRequest req(uint16_t cls, uint16_t command) {
    frame::MailboxRequest r{};
    r.wClass = cls;
    r.wCommand = command;
    return r;
}

// The tests call the frame functions directly, so the handle's call context is reset here before
// such a call. An unknown handle gives null and resets nothing.
LibHandle* fresh(uint16_t handle) {
    LibHandle* h = frame::lookup_lib_handle(handle);
    if (h != nullptr) frame::reset_call_context(h);
    return h;
}

// The two sides alternate: the parent sets kStarted and kCollected, the child answers with
// kRefused and kSucceeded.
enum AsyncStep : uint32_t { kStarted = 1, kRefused, kCollected, kSucceeded };

NCL_CHILD_SCENARIO(exchange_while_async) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("async");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    CHILD_CHECK(steps.wait_for(kStarted), 13);
    frame::MailboxRequest r = req(1, 0x2018);
    CHILD_CHECK(frame::exchange_request(fresh(handle), &r, nullptr, 0) == -1, 14);
    // fresh resets the call context again before this read, so the busy mark has to be visible
    // after a reset.
    CHILD_CHECK(fresh(handle)->cAsyncBusy == 1, 15);
    steps.set(kRefused);
    CHILD_CHECK(steps.wait_for(kCollected), 16);
    r = req(1, 0x2018);
    CHILD_CHECK(frame::exchange_request(fresh(handle), &r, nullptr, 0) == 0, 17);
    steps.set(kSucceeded);
    cnc_freelibhndl(handle);
    ncltest::detach_library();
    return 0;
}

TEST(MultiProcessAsync, AnotherProcesssAsynchronousRequestHoldsTheMailboxUntilCollected) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        lib.ctrl.nodes[0].mailboxes.fallback = [](const sim::MailboxCall&) { return sim::MailboxAnswer{}; };
    }
    Steps steps("async");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("exchange_while_async", {plat::object_prefix()});
    frame::MailboxRequest r = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(fresh(handle), &r, nullptr, 0), 0);
    // Set only once the start has returned 0; otherwise the child's exchange could reach the
    // mailbox first and succeed.
    steps.set(kStarted);
    EXPECT_TRUE(steps.wait_for(kRefused));
    // 99 is not the expected result, so the 0 checked below must have been written by the finish
    // call.
    int16_t result = 99;
    r = req(1, 0x2017);
    EXPECT_EQ(frame::finish_async_request(fresh(handle), &r, nullptr, 0, &result), 0);
    EXPECT_EQ(result, 0);
    steps.set(kCollected);
    EXPECT_TRUE(steps.wait_for(kSucceeded));
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    cnc_freelibhndl(handle);
}

enum HoldStep : uint32_t { kHolding = 1 };

// The child opens a stream (or takes a coded lock) and waits to be killed.
NCL_CHILD_SCENARIO(hold_and_wait) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps(args.at(1).c_str());
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    // The second argument is both the name of the steps and the choice of hold: "stream" opens a
    // stream, and "coded" takes the lock.
    if (args.at(1) == "stream") {
        frame::MailboxRequest r = req(1, 0x200E);
        CHILD_CHECK(frame::open_stream_transfer(fresh(handle), &r, nullptr, 0) == 0, 13);
    } else {
        CHILD_CHECK(frame::lock_resource(fresh(handle), 0x8003) == 0, 14);
    }
    steps.set(kHolding);
    // 600 sleeps of 100 ms bound the wait to about a minute, so a child whose parent failed early
    // still ends by itself.
    for (int i = 0; i < 600; ++i) plat::sleep_ms(100);  // until the parent ends it
    return 20;
}

TEST(MultiProcessAsync, AStreamOfAnotherProcessIsKeptByItsRecordUntilItsKeeperDies) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    sim::StreamSpec slow;
    // So much data at a rate of 1 keeps the stream from running out while the parent makes its
    // checks.
    slow.data.assign(100000, 1);
    slow.rate = 1;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        lib.ctrl.nodes[0].mailboxes.stream(1, 0x200E, slow);
    }
    Steps steps("stream");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("hold_and_wait", {plat::object_prefix(), "stream"});
    ASSERT_TRUE(steps.wait_for(kHolding));
    // No thread of the keeper holds the mutex between its calls: the
    // record keeps the stream, and a taker of the mutex is refused by it.
    plat::NamedMutex* m = frame::lib_mutex(0, 2, 1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(plat::mutex_wait(m, 0), plat::WaitResult::Acquired);
    // Released before the mailbox is tried, so that the -101 below comes from the child's record
    // and not from a mutex held here.
    plat::mutex_release(m);
    EXPECT_TRUE(frame::mailbox_kept_elsewhere(0, 2, 1));
    LibHandle* h = fresh(handle);
    EXPECT_EQ(frame::lock_mailbox(h, 2, 1, 0), -101);
    child.kill();
    // A killed keeper keeps nothing, reaped or not; the next taker is told
    // that the holder died.
    ASSERT_TRUE(ncltest::wait_until_gone(child.pid));
    EXPECT_FALSE(frame::mailbox_kept_elsewhere(0, 2, 1));
    bool abandoned = false;
    ASSERT_EQ(frame::lock_mailbox(h, 2, 1, 0, &abandoned), 0);
    EXPECT_TRUE(abandoned);
    // The mailbox is locked by this process now, yet no keeper shows: a plain lock makes no
    // record, and the dead child's no longer counts.
    EXPECT_EQ(frame::kept_state(0, 2, 1), frame::Keeper::None);
    frame::unlock_mailbox(h, 2, 1);
    child.wait(kChildLimitMs);
    cnc_freelibhndl(handle);
}

TEST(MultiProcessAsync, ACodedLockHeldByAnotherProcessIsRefusedWithoutWaiting) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    Steps steps("coded");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("hold_and_wait", {plat::object_prefix(), "coded"});
    ASSERT_TRUE(steps.wait_for(kHolding));
    LibHandle* h = fresh(handle);
    // Asks for a refusal instead of a wait. It is set after fresh, so the reset cannot undo it.
    h->cWaitLock = 0;
    EXPECT_EQ(frame::lock_resource(h, 0x8003), -101);
    // The file-service lock is also the mutex of mailbox 4 of class 1.
    EXPECT_EQ(frame::lock_mailbox(h, 4, 1, 0), -101);
    // Another code is still free, so the child's hold on 0x8003 does not block coded locks as a
    // whole.
    EXPECT_EQ(frame::lock_resource(h, 0x8002), 0);
    frame::unlock_resource(h, 0x8002);
    child.kill();
    child.wait(kChildLimitMs);
    cnc_freelibhndl(handle);
}

}  // namespace
