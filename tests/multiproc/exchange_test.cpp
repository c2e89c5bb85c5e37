// One mailbox shared by two processes: requests queue behind the mailbox
// mutex and never interleave, and a process that dies while it waits leaves
// the mutex abandoned, not lost.
#include <gtest/gtest.h>

#include <mutex>

#include "nclink_cnc.h"
#include "sim/standard_node.h"
#include "src/frame/session.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

enum Step : uint32_t { kOpened = 1, kGo };

// The child reads the display mode once (slowly answered) and reports the
// result by its exit code.
NCL_CHILD_SCENARIO(read_display_mode) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("dspmode");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    steps.set(kOpened);
    CHILD_CHECK(steps.wait_for(kGo), 15);
    uint16_t mode = 0;
    CHILD_CHECK(cnc_getdspmode(h, &mode) == 0, 13);
    CHILD_CHECK(mode == sim::kStandardDisplayMode, 14);
    cnc_freelibhndl(h);
    ncltest::detach_library();
    return 0;
}

sim::MailboxCounters counters(ShmLibrary& lib) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    return lib.ctrl.nodes[0].mailboxes.counters(0, 0);
}

void set_policy(ShmLibrary& lib, const sim::AnswerPolicy& policy) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    lib.ctrl.nodes[0].mailboxes.set_policy(0, 0x0011, policy);
}

bool wait_for_requests(ShmLibrary& lib, uint64_t n) {
    for (int i = 0; i < 20000; ++i) {
        if (counters(lib).requests >= n) return true;
        plat::sleep_ms(1);
    }
    return false;
}

TEST(MultiProcessExchange, ASecondProcessWaitsForTheMailboxThenSucceeds) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    sim::AnswerPolicy slow;
    slow.after_polls = 200;  // about 200 ms of polling
    set_policy(lib, slow);
    Steps steps("dspmode");
    ASSERT_TRUE(steps.ok());
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("read_display_mode", {plat::object_prefix()});
    ASSERT_TRUE(steps.wait_for(kOpened));
    const sim::MailboxCounters opened = counters(lib);  // both opens done
    steps.set(kGo);
    ASSERT_TRUE(wait_for_requests(lib, opened.requests + 1));  // the child's request is posted
    uint16_t mode = 0;
    EXPECT_EQ(cnc_getdspmode(h, &mode), 0);
    EXPECT_EQ(mode, sim::kStandardDisplayMode);
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    const sim::MailboxCounters c = counters(lib);
    EXPECT_EQ(c.requests, opened.requests + 2);
    EXPECT_EQ(c.answers, opened.answers + 2);
    EXPECT_EQ(c.violations, 0u);
    cnc_freelibhndl(h);
}

TEST(MultiProcessExchange, AProcessKilledWhileItWaitsLeavesTheMutexAbandoned) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    sim::AnswerPolicy never;
    never.never = true;
    set_policy(lib, never);
    Steps steps("dspmode");
    ASSERT_TRUE(steps.ok());
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("read_display_mode", {plat::object_prefix()});
    ASSERT_TRUE(steps.wait_for(kOpened));
    const uint64_t opened = counters(lib).requests;
    steps.set(kGo);
    ASSERT_TRUE(wait_for_requests(lib, opened + 1));
    child.kill();
    child.wait(kChildLimitMs);
    {
        // The controller answers the dead process's request; the mailbox is
        // free again, its mutex abandoned.
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        lib.ctrl.nodes[0].mailboxes.answer_pending(lib.ctrl.nodes[0], 0, 0);
        lib.ctrl.nodes[0].mailboxes.set_policy(0, 0x0011, sim::AnswerPolicy{});
    }
    uint16_t mode = 0;
    EXPECT_EQ(cnc_getdspmode(h, &mode), 0);
    EXPECT_EQ(mode, sim::kStandardDisplayMode);
    EXPECT_EQ(counters(lib).violations, 0u);
    cnc_freelibhndl(h);
}

}  // namespace
