// The library in two processes on one controller: the test process serves the
// controller and uses it, a second copy of the test program (or ctrlsim) joins
// through the shared-memory link and the named objects of the run prefix.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/session.h"
#include "src/platform/platform.h"
#include "tests/support/fixture.h"
#include "tests/support/multiproc.h"
#include "sim/standard_node.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

// The result lock_mailbox gives in these tests while the other process holds the same mailbox. The
// scenario compares against this exact value, so another error code fails the check too.
constexpr int16_t kLockBusy = -101;

// The node context a handle uses, filled from the default model (one path,
// three axes).
bool context_is_own_and_filled(uint16_t handle) {
    LibHandle* rec = frame::lookup_lib_handle(handle);
    const NodeContext* ctx = frame::node_context_of(0);
    // The null tests come first so that the reads through rec and ctx are valid. The pointer
    // comparison ties the handle to the context this process finds for node 0, and the counts show
    // that the open has filled it.
    return rec != nullptr && ctx != nullptr && rec->pNodeContext == ctx && ctx->wPathCount == 1 &&
           ctx->wAxisTotal == 3;
}

// Both processes open node 0 together (word 0 is the start line), hold their
// handles at the same time (word 1), then free them.
NCL_CHILD_SCENARIO(open_node) {
    // Each check in a scenario has its own number, so a failure points to one step. The prefix in
    // args.at(0) comes from the parent's spawn_self call and leads both processes to the same
    // named objects.
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("open");
    CHILD_CHECK(steps.ok(), 11);
    steps.arrive(0);
    // Two arrivals are needed, this one and the parent's, so neither process starts its open
    // before the other is ready.
    CHILD_CHECK(steps.wait_for(2, ncltest::kStepLimitMs, 0), 12);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 13);
    CHILD_CHECK(context_is_own_and_filled(h), 14);
    steps.arrive(1);
    // Without this second meeting one process could free its handle before the other had opened,
    // and the two would never hold the node together.
    CHILD_CHECK(steps.wait_for(2, ncltest::kStepLimitMs, 1), 15);
    uint16_t path = 0, maxpath = 0;
    CHILD_CHECK(cnc_getpath(h, &path, &maxpath) == 0 && path == 1 && maxpath == 1, 16);
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 17);
    ncltest::detach_library();
    return 0;
}

TEST(MultiProcess, BothProcessesOpenNodeZeroAtOnceEachWithItsOwnContext) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.server.running());
    ASSERT_TRUE(lib.attached);
    Steps steps("open");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self("open_node", {plat::object_prefix()});
    ASSERT_NE(child.pid, 0u);
    steps.arrive(0);
    ASSERT_TRUE(steps.wait_for(2, ncltest::kStepLimitMs, 0));
    uint16_t h = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &h), 0);
    EXPECT_TRUE(context_is_own_and_filled(h));
    steps.arrive(1);
    EXPECT_TRUE(steps.wait_for(2, ncltest::kStepLimitMs, 1));
    // Waiting for the child's exit puts the checks below after its free and its detach.
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    // The child's detach left this process's node alone.
    uint16_t path = 0, maxpath = 0;
    EXPECT_EQ(cnc_getpath(h, &path, &maxpath), 0);
    EXPECT_TRUE(context_is_own_and_filled(h));
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// Steps of the mailbox scenario (word 0).
enum MailboxStep : uint32_t { kChildOpened = 1, kParentLocked, kChildRefused, kParentUnlocked, kChildDone };

// The two sides take turns through word 0: each sets the step it has finished and waits for the
// other's next one. The order is child opened, parent locked, child refused, parent unlocked,
// child done.
NCL_CHILD_SCENARIO(try_mailbox) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("mailbox");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    LibHandle* rec = frame::lookup_lib_handle(h);
    CHILD_CHECK(rec != nullptr, 13);
    steps.set(kChildOpened);
    CHILD_CHECK(steps.wait_for(kParentLocked), 14);
    CHILD_CHECK(frame::lock_mailbox(rec, 2, 1, 0) == kLockBusy, 15);
    steps.set(kChildRefused);
    CHILD_CHECK(steps.wait_for(kParentUnlocked), 16);
    // The same call that was refused above now succeeds, which shows that the refusal came from
    // the parent's hold and not from the arguments.
    CHILD_CHECK(frame::lock_mailbox(rec, 2, 1, 0) == 0, 17);
    // Released before kChildDone is set, because the parent locks the same mailbox again
    // afterwards and expects 0.
    frame::unlock_mailbox(rec, 2, 1);
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 18);
    steps.set(kChildDone);
    ncltest::detach_library();
    return 0;
}

TEST(MultiProcess, MailboxMutexHeldByOneProcessRefusesTheOther) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.server.running());
    Steps steps("mailbox");
    ASSERT_TRUE(steps.ok());
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    LibHandle* rec = frame::lookup_lib_handle(h);
    ASSERT_NE(rec, nullptr);
    ncltest::ChildProcess child = ncltest::spawn_self("try_mailbox", {plat::object_prefix()});
    ASSERT_TRUE(steps.wait_for(kChildOpened));
    // Taken only after the child has reported its open, so the hold covers the child's attempt and
    // not its opening.
    ASSERT_EQ(frame::lock_mailbox(rec, 2, 1, 1), 0);
    steps.set(kParentLocked);
    EXPECT_TRUE(steps.wait_for(kChildRefused));
    frame::unlock_mailbox(rec, 2, 1);
    steps.set(kParentUnlocked);
    EXPECT_TRUE(steps.wait_for(kChildDone));
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    // The child's hold is gone with its release: this process locks again.
    EXPECT_EQ(frame::lock_mailbox(rec, 2, 1, 0), 0);
    frame::unlock_mailbox(rec, 2, 1);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// Attaching succeeds even with nothing serving; the failure shows at the open, which must leave no
// device reference and no open device behind.
TEST(MultiProcess, WithoutAServerTheNodeOpenGivesMinus3) {
    ShmLibrary lib(false);
    ASSERT_TRUE(lib.attached);
    uint16_t h = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &h), -3);
    EXPECT_EQ(frame::device_ref_count(), 0u);
    EXPECT_FALSE(frame::device_is_open());
}

#if NCL_HAVE_CTRLSIM

// The prefix goes first and the caller's arguments last, so an option given without its value,
// such as a lone "--seconds", really ends the command line.
ncltest::Program start_ctrlsim(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--prefix", plat::object_prefix()};
    all.insert(all.end(), args.begin(), args.end());
    return ncltest::spawn_program(NCL_CTRLSIM_PATH, all);
}

TEST(Ctrlsim, ServesTheLibraryUntilStopped) {
    // The prefix must be set before start_ctrlsim reads it.
    testsupport::use_run_prefix();
    ncltest::Program sim = start_ctrlsim({"--model", "2path-lathe"});
    ASSERT_NE(sim.process.pid, 0u) << NCL_CTRLSIM_PATH;
    // The open below needs a running server, otherwise it would give -3 as in the test without
    // one.
    ASSERT_TRUE(sim.wait_for_line("ctrlsim: serving", kChildLimitMs));
    {
        ShmLibrary lib(false);
        ASSERT_TRUE(lib.attached);
        uint16_t h = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
        uint16_t path = 0, maxpath = 0;
        EXPECT_EQ(cnc_getpath(h, &path, &maxpath), 0);
        EXPECT_EQ(path, 1);
        EXPECT_EQ(maxpath, 2);
        EXPECT_EQ(cnc_setpath(h, 2), 0);
        EXPECT_EQ(cnc_getpath(h, &path, &maxpath), 0);
        EXPECT_EQ(path, 2);
        // The first road of an application: run status, display mode.
        StatusInfoRecord info{};
        EXPECT_EQ(cnc_statinfo(h, &info), 0);
        EXPECT_EQ(info.wStatus[1], 1);
        uint16_t mode = 0;
        EXPECT_EQ(cnc_getdspmode(h, &mode), 0);
        EXPECT_EQ(mode, sim::kStandardDisplayMode);
        EXPECT_EQ(cnc_freelibhndl(h), 0);

        ASSERT_TRUE(sim.request_stop());
        // The process must be gone before the next open, which expects to find no server.
        EXPECT_EQ(sim.process.wait(kChildLimitMs), 0) << "a clean exit on the stop request";
        EXPECT_EQ(cnc_allclibhndl2(0, &h), -3) << "nothing serves the link any more";
    }
}

TEST(Ctrlsim, EndsByItselfAfterItsTimeAndRefusesBadArguments) {
    testsupport::use_run_prefix();
    ncltest::Program timed = start_ctrlsim({"--seconds", "1"});
    ASSERT_TRUE(timed.wait_for_line("ctrlsim: serving", kChildLimitMs));
    EXPECT_EQ(timed.process.wait(kChildLimitMs), 0);

    // In order: an unknown model, a value that is no number, an unknown option and a missing
    // value. Each must end with exit code 2 and never announce that it serves.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--model", "no-such-model"},
                                                std::vector<std::string>{"--seconds", "x"},
                                                std::vector<std::string>{"--frobnicate", "1"},
                                                std::vector<std::string>{"--seconds"}}) {
        SCOPED_TRACE(bad.front());
        ncltest::Program p = start_ctrlsim(bad);
        EXPECT_FALSE(p.wait_for_line("ctrlsim: serving", kChildLimitMs));
        EXPECT_EQ(p.process.wait(kChildLimitMs), 2);
    }
}

#endif

}  // namespace
