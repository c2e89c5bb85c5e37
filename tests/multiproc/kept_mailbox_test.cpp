// A mailbox one process keeps from one call to the next, met by another
// process's node open, re-read, ordinary request and calls on another node:
// nobody waits for the holder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_sampling.h"
#include "nclink_state.h"
#include "sim/sampling_sim.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::kOpeningChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

// What a call that must not wait for the holder may take; a node open reads
// the whole node first (seconds over the shared-memory link on a loaded
// machine), so it gets more: at least three times what a first open of the
// other node took in the same test, since an open that meets the hold does
// that work too (and more processes do it at once).
constexpr auto kCallBound = std::chrono::seconds(3);
constexpr auto kOpenBound = std::chrono::seconds(25);
std::chrono::steady_clock::duration open_bound(std::chrono::steady_clock::duration clean_open) {
    return std::max<std::chrono::steady_clock::duration>(kOpenBound, 3 * clean_open);
}
// A child gives its hold back after this, so that a call that waits for it
// ends instead of hanging the run; it then says so in word kGaveUpWord first.
constexpr uint32_t kHoldLimitMs = 80000;
constexpr uint32_t kGaveUpWord = 1;

frame::MailboxRequest req(uint16_t cls, uint16_t command) {
    frame::MailboxRequest r{};
    r.wClass = cls;
    r.wCommand = command;
    return r;
}

LibHandle* fresh(uint16_t handle) {
    LibHandle* h = frame::lookup_lib_handle(handle);
    if (h != nullptr) frame::reset_call_context(h);
    return h;
}

struct Kind {
    const char* name;
    uint16_t cls;      // the mailbox the hold keeps
    uint16_t command;  // an ordinary request on that mailbox
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
// Group positions keep class-0 mailbox 0, a program upload class-1 mailbox 2,
// a sampling stream the class-2 mailbox, the file-service lock the mutex of
// class-1 mailbox 4.
constexpr Kind kKinds[] = {
    {"grppos", 0, 0x0018},
    {"upload", 1, 0x2018},
    {"sampling", 2, 0x0018},
    {"coded", 1, 0x4001},
};

// Nodes 0 and 1 serve group positions, and a slow upload and sampling
// stream.
std::vector<std::shared_ptr<sim::SamplingSim>> serve_streams(ShmLibrary& lib) {
    sim::StreamSpec slow;
    slow.data.assign(100000, 1);
    slow.rate = 1;
    std::vector<std::shared_ptr<sim::SamplingSim>> parts;
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    for (uint32_t node = 0; node < 2; ++node) {
        parts.push_back(sim::install_sampling_sim(lib.ctrl.nodes[node], 3));
        lib.ctrl.nodes[node].mailboxes.stream(1, 0x200E, slow);
        lib.ctrl.nodes[node].mailboxes.stream(2, 0x005C, slow);
    }
    return parts;
}

int16_t take_hold(uint16_t handle, const std::string& kind) {
    if (kind == "grppos") return cnc_start_grppos(handle);
    if (kind == "upload") {
        frame::MailboxRequest r = req(1, 0x200E);
        return frame::open_stream_transfer(fresh(handle), &r, nullptr, 0);
    }
    if (kind == "sampling") {
        frame::MailboxRequest r = req(2, 0x005C);
        return frame::open_stream_transfer(fresh(handle), &r, nullptr, 0);
    }
    // The file service keeps its lock past the call that took it.
    const int16_t r = frame::lock_resource(fresh(handle), 0x8003);
    if (r == 0) frame::note_locks_kept_past_call(fresh(handle));
    return r;
}

void give_up_hold(uint16_t handle, const std::string& kind) {
    if (kind == "grppos") {
        cnc_stop_grppos(handle);
    } else if (kind == "upload") {
        frame::MailboxRequest r = req(1, 0x200E);
        frame::end_stream_transfer(fresh(handle), &r, frame::kEndCancel);
    } else if (kind == "sampling") {
        frame::MailboxRequest r = req(2, 0x005C);
        frame::end_stream_transfer(fresh(handle), &r, frame::kEndCancel);
    } else {
        frame::unlock_resource(fresh(handle), 0x8003);
    }
}

template <typename F>
std::chrono::steady_clock::duration timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::steady_clock::now() - start;
}

enum KeepStep : uint32_t { kHolding = 1, kSeen, kGivenBack, kTakeAgain, kHoldingAgain, kDone };

// Waits for the parent's step `value`; past the hold's limit, notes that the
// hold is given back because of it.
void hold_until(Steps& steps, uint32_t value) {
    if (!steps.wait_for(value, kHoldLimitMs)) steps.set(1, kGaveUpWord);
}

// Holds the kind on node 0 twice: while the parent opens its first handle,
// and while it calls on a handle opened in between and re-reads the node.
NCL_CHILD_SCENARIO(keep_across_calls) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    const std::string kind = args.at(1);
    Steps steps(("keep_" + kind).c_str());
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    CHILD_CHECK(take_hold(handle, kind) == 0, 13);
    steps.set(kHolding);
    hold_until(steps, kSeen);
    give_up_hold(handle, kind);
    steps.set(kGivenBack);
    // The parent's next handle may be a first open of the node again.
    CHILD_CHECK(steps.wait_for(kTakeAgain, kOpeningChildLimitMs), 14);
    CHILD_CHECK(take_hold(handle, kind) == 0, 15);
    steps.set(kHoldingAgain);
    hold_until(steps, kDone);
    // Idle meanwhile: the parent restarted the controller, so the handle
    // may now hold the restart's error.
    give_up_hold(handle, kind);
    cnc_freelibhndl(handle);
    ncltest::detach_library();
    return 0;
}

class KeptMailboxTest : public ::testing::TestWithParam<Kind> {};

TEST_P(KeptMailboxTest, AnotherProcessNeitherWaitsForItNorUsesIt) {
    const Kind& kind = GetParam();
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    const auto parts = serve_streams(lib);
    Steps steps((std::string("keep_") + kind.name).c_str());
    ASSERT_TRUE(steps.ok());
    uint16_t other = 0;
    const auto clean_open = timed([&] { ASSERT_EQ(cnc_allclibhndl2(1, &other), 0); });
    ncltest::ChildProcess child = ncltest::spawn_self("keep_across_calls", {plat::object_prefix(), kind.name});
    ASSERT_TRUE(steps.wait_for(kHolding, kOpeningChildLimitMs));  // after the child's first open

    // This process's first open of the node: busy or success, at once; the
    // other node's calls go on.
    uint16_t handle = 0;
    int16_t opened = 99;
    EXPECT_LT(timed([&] { opened = cnc_allclibhndl2(0, &handle); }), open_bound(clean_open));
    EXPECT_TRUE(opened == 0 || opened == -1) << opened;
    EXPECT_EQ(steps.get(kGaveUpWord), 0u) << "the open ended only with the hold";
    TimerRecord timer{};
    EXPECT_LT(timed([&] { EXPECT_EQ(cnc_rdtimer(other, 0, &timer), 0); }), kCallBound);
    if (opened == 0) cnc_freelibhndl(handle);
    steps.set(kSeen);

    // A handle opened once the child has given its hold back; then the
    // hold again.
    ASSERT_TRUE(steps.wait_for(kGivenBack));
    int16_t reopened = -1;
    const auto reopen_limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ncltest::kStepLimitMs);
    while ((reopened = cnc_allclibhndl2(0, &handle)) != 0 && std::chrono::steady_clock::now() < reopen_limit) {
        plat::sleep_ms(20);
    }
    ASSERT_EQ(reopened, 0);
    steps.set(kTakeAgain);
    ASSERT_TRUE(steps.wait_for(kHoldingAgain));

    // An ordinary request on the kept mailbox is refused as another handle
    // of the holder's own process would be.
    frame::MailboxRequest r = req(kind.cls, kind.command);
    int16_t ordinary = 99;
    EXPECT_LT(timed([&] { ordinary = frame::exchange_request(fresh(handle), &r, nullptr, 0); }), kCallBound);
    EXPECT_EQ(ordinary, -1);

    // The controller restarts with the holder idle: the node is not read
    // again while the mailbox is kept, and nothing waits for it.
    lib.ctrl.restart(0);
    uint16_t after = 0;
    int16_t reread = 99;
    EXPECT_LT(timed([&] { reread = cnc_allclibhndl2(0, &after); }), kCallBound);
    EXPECT_EQ(reread, -1);
    EXPECT_LT(timed([&] { EXPECT_EQ(cnc_rdtimer(other, 0, &timer), 0); }), kCallBound);
    EXPECT_EQ(steps.get(kGaveUpWord), 0u) << "a call ended only with the hold";
    steps.set(kDone);
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    cnc_freelibhndl(handle);
    cnc_freelibhndl(other);
}

INSTANTIATE_TEST_SUITE_P(Holds, KeptMailboxTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

enum CycleStep : uint32_t { kBothHold = 2, kBothOpened = 4 };

// Group positions on one node, then the first open of the other node.
NCL_CHILD_SCENARIO(grppos_then_open) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("cycle");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t mine = 0;
    CHILD_CHECK(cnc_allclibhndl2(1, &mine) == 0, 12);
    CHILD_CHECK(cnc_start_grppos(mine) == 0, 13);
    steps.arrive();
    CHILD_CHECK(steps.wait_for(kBothHold, kOpeningChildLimitMs), 14);  // after the parent's first open
    uint16_t theirs = 0;
    const int16_t opened = cnc_allclibhndl2(0, &theirs);
    CHILD_CHECK(opened == 0 || opened == -1, 15);
    steps.arrive();
    CHILD_CHECK(steps.wait_for(kBothOpened, kOpeningChildLimitMs), 16);
    CHILD_CHECK(cnc_stop_grppos(mine) == 0, 17);
    if (opened == 0) cnc_freelibhndl(theirs);
    cnc_freelibhndl(mine);
    ncltest::detach_library();
    return 0;
}

TEST(KeptMailboxCycle, TwoProcessesEachKeepingANodeOpenTheOthersNode) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    const auto parts = serve_streams(lib);
    Steps steps("cycle");
    ASSERT_TRUE(steps.ok());
    uint16_t mine = 0;
    const auto clean_open = timed([&] { ASSERT_EQ(cnc_allclibhndl2(0, &mine), 0); });
    ncltest::ChildProcess child = ncltest::spawn_self("grppos_then_open", {plat::object_prefix()});
    ASSERT_EQ(cnc_start_grppos(mine), 0);
    steps.arrive();
    ASSERT_TRUE(steps.wait_for(kBothHold, kOpeningChildLimitMs));  // after the child's first open
    uint16_t theirs = 0;
    int16_t opened = 99;
    EXPECT_LT(timed([&] { opened = cnc_allclibhndl2(1, &theirs); }), open_bound(clean_open));
    EXPECT_TRUE(opened == 0 || opened == -1) << opened;
    steps.arrive();
    EXPECT_TRUE(steps.wait_for(kBothOpened, kOpeningChildLimitMs));
    EXPECT_EQ(cnc_stop_grppos(mine), 0);
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    if (opened == 0) cnc_freelibhndl(theirs);
    cnc_freelibhndl(mine);
}

}  // namespace
