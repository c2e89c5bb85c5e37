// A hold kept across calls whose owner goes without ending it: the thread
// that opened the handle ends (through the thread-exit hook, and through the
// thread detach the DLL's entry point runs under the loader lock), or its
// process exits without a close or is killed while no other process has the
// node open (on Windows the node's named mutexes then vanish with it, so
// nothing is abandoned). After each road the controller's side is ended, or
// ended by the next user, and another handle starts, works and ends on that
// mailbox; a DNC feed never follows the cut one's half block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_programs.h"
#include "nclink_sampling.h"
#include "sim/model.h"
#include "sim/motion_tables.h"
#include "sim/program_store.h"
#include "sim/sampling_sim.h"
#include "sim/settings_sim.h"
#include "sim/transfer_sim.h"
#include "src/frame/attach.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

enum Step : uint32_t { kStarted = 1 };

const std::string kHalf = "O77\nG01X1.\nG01";
const std::string kWhole = "O78\nM30\n%";
constexpr int kAxes = 3;
constexpr uint32_t kStreamRecords = 4096;
constexpr uint16_t kCmdReadTimer = 0x0056;

int16_t feed(uint16_t h, const std::string& text) {
    int32_t n = static_cast<int32_t>(text.size());
    return cnc_download3(h, &n, text.data());
}

int16_t until_answered(const std::function<int16_t()>& end) {
    int16_t r = -1;
    for (int i = 0; i < 5000 && (r = end()) == -1; ++i) plat::sleep_ms(1);
    return r;
}

int16_t sampling_start(uint16_t h) {
    const SamplingChannelSetting one[1] = {SamplingChannelSetting{1, 1, 0, 100000, 0x0400, 7}};
    if (const int16_t r = cnc_sdsetchnl(h, 1, one); r != 0) return r;
    uint16_t multiples[8] = {};
    return cnc_sdstartsmpl(h, 1, 0, multiples);
}

const uint8_t kTwo[2] = {1, 2};

int16_t dnc_start_and_half(uint16_t h) {
    char name[16] = {};
    if (const int16_t r = cnc_dncstart2(h, name); r != 0) return r;
    uint32_t n = static_cast<uint32_t>(kHalf.size());
    return cnc_dnc2(h, &n, kHalf.data());
}

// The hold kinds: what the owner starts and leaves, what the next user
// starts, works and ends, and an ordinary request on the same mailbox.
struct Kind {
    const char* name;
    bool dnc;
    uint32_t cls, index;
    std::function<int16_t(uint16_t)> start;
    std::function<int16_t(uint16_t)> again;
    std::function<int16_t(uint16_t)> ordinary;
};

const Kind kKinds[] = {
    {"dnc", true, 0, 0, dnc_start_and_half, nullptr, nullptr},
    {"download", false, 1, 2,
     [](uint16_t h) {
         const int16_t r = cnc_dwnstart3(h, 0);
         return r != 0 ? r : feed(h, kHalf);
     },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_dwnstart3(h, 0); r != 0) return r;
         if (const int16_t r = feed(h, kWhole); r != 0) return r;
         return until_answered([h] { return cnc_dwnend3(h); });
     },
     [](uint16_t h) { return cnc_search(h, 78); }},
    {"upload", false, 1, 2,
     [](uint16_t h) {
         const int16_t r = cnc_upstart3(h, 0, -9999, -9999);
         char b[8];
         int32_t n = sizeof b;
         return r != 0 ? r : cnc_upload3(h, &n, b);
     },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_upstart3(h, 0, -9999, -9999); r != 0) return r;
         return cnc_upend3(h);
     },
     nullptr},
    {"sampling", false, 2, 0, sampling_start,
     [](uint16_t h) -> int16_t {
         if (const int16_t r = sampling_start(h); r != 0) return r;
         return cnc_sdcancelsmpl(h);
     },
     nullptr},
    {"garvo", false, 2, 0, [](uint16_t h) { return cnc_stgarvosmpl(h, 2, kTwo); },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_stgarvosmpl(h, 2, kTwo); r != 0) return r;
         return cnc_edgarvosmpl(h);
     },
     nullptr},
    {"grppos", false, 0, 0, [](uint16_t h) { return cnc_start_grppos(h); },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_start_grppos(h); r != 0) return r;
         return cnc_stop_grppos(h);
     },
     [](uint16_t h) {
         TimerRecord t{};
         return cnc_rdtimer(h, 0, &t);
     }},
};

const Kind* find_kind(const std::string& name) {
    for (const Kind& k : kKinds) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

// The roads out of a hold, other than its own end and its handle's close.
enum class Road { ThreadExitHook, DllThreadDetach, ExitWithoutClose, Killed };

struct Row {
    const char* kind;
    Road road;
    // The road itself ends the hold at the controller; else the next
    // user's start does (its orphan rule).
    bool ended_by_road;
};

// Every kind on every road. A thread's end runs its handles' end steps:
// through the hook as at a close; under the loader lock as link writes
// alone (a stream's cancel, the DNC's abort code), which end each of these
// too. An exit or a kill ends nothing itself: the next start does.
std::vector<Row> rows() {
    std::vector<Row> out;
    for (const Kind& k : kKinds) {
        out.push_back({k.name, Road::ThreadExitHook, true});
        out.push_back({k.name, Road::DllThreadDetach, true});
        out.push_back({k.name, Road::ExitWithoutClose, false});
        out.push_back({k.name, Road::Killed, false});
    }
    return out;
}
const std::vector<Row> kRows = rows();

const char* road_name(Road r) {
    switch (r) {
        case Road::ThreadExitHook: return "thread_exit_hook";
        case Road::DllThreadDetach: return "dll_thread_detach";
        case Road::ExitWithoutClose: return "exit_without_close";
        case Road::Killed: return "killed";
    }
    return "";
}

// The child starts its kind's hold on a fresh handle and then exits without
// a close (as the library's exit-time detach would) or waits to be killed.
NCL_CHILD_SCENARIO(hold_owner_leaves) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("hold_roads");
    CHILD_CHECK(steps.ok(), 11);
    const Kind* k = find_kind(args.at(1));
    CHILD_CHECK(k != nullptr, 12);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 13);
    CHILD_CHECK(k->start(handle) == 0, 14);
    if (args.at(2) == "exit") {
        // What the library's unload function does when the process ends.
        frame::process_detach(true);
        steps.set(kStarted);
        std::_Exit(0);
    }
    steps.set(kStarted);
    for (int i = 0; i < 600; ++i) plat::sleep_ms(100);  // until the parent kills it
    return 20;
}

// The controller with the sampling family's part and the DNC area.
void prepare(ShmLibrary& lib) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    sim::NodeSim& node = lib.ctrl.nodes[0];
    const sim::NodeModel nm = sim::make_node(1, kAxes, 1);
    sim::build_motion_tables(node, nm);
    sim::install_settings_sim(node, nm, sim::sampling_params(kAxes), sim::sampling_diagnosis(), true, false);
    std::shared_ptr<sim::SamplingSim> s = sim::install_sampling_sim(node, kAxes);
    // Runs that outlast every road: the 512-byte ring fills and nothing reads
    // it, so a few times the ring's bytes keep each stream going. (A longer
    // run only costs its building at every start, on the server thread.)
    s->garvo_records = kStreamRecords;
    s->frames = kStreamRecords;
    sim::transfer_sim(node).add_dnc_area(node);
}

bool streaming(ShmLibrary& lib, const Kind& k) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    return lib.ctrl.nodes[0].mailboxes.streaming(k.cls, k.index);
}

uint64_t cancels(ShmLibrary& lib, const Kind& k) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    return lib.ctrl.nodes[0].mailboxes.counters(k.cls, k.index).cancels;
}

int16_t dnc_state(ShmLibrary& lib) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    return sim::transfer_sim(lib.ctrl.nodes[0]).dnc_state(lib.ctrl.nodes[0]);
}

// A thread of this process opens a handle, starts the hold and ends, its
// handles closed by the road's detach.
void leave_on_thread(const Kind& k, Road road) {
    int16_t started = -99;
    std::thread t([&] {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) return;
        started = k.start(h);
        // What the DLL's entry point calls as the thread ends.
        if (road == Road::DllThreadDetach) frame::thread_detach(plat::current_thread_id(), true);
    });
    t.join();
    ASSERT_EQ(started, 0);
}

void leave_in_child(const Kind& k, Road road) {
    Steps steps("hold_roads");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self(
        "hold_owner_leaves", {plat::object_prefix(), k.name, road == Road::ExitWithoutClose ? "exit" : "kill"});
    ASSERT_TRUE(steps.wait_for(kStarted));
    if (road == Road::Killed) child.kill();
    child.wait(kChildLimitMs);
}

// The next feed: the cut one is aborted (by the road, or by this start,
// which then gives 13 until the controller is ready again), and only the
// new program runs.
void next_dnc_feed(ShmLibrary& lib, uint16_t h, bool ended_by_road) {
    sim::NodeSim& node = lib.ctrl.nodes[0];
    sim::TransferSim& t = sim::transfer_sim(node);
    if (ended_by_road) {
        EXPECT_EQ(dnc_state(lib), sim::kDncAbortCode);
    }
    char name[16] = {};
    int16_t r = cnc_dncstart2(h, name);
    if (!ended_by_road) {
        EXPECT_EQ(r, 13);
    }
    EXPECT_EQ(dnc_state(lib), sim::kDncAbortCode);
    if (r == 13) {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        t.set_dnc_state(node, 1);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        t.executed.clear();
    }
    if (r == 13) r = cnc_dncstart2(h, name);
    ASSERT_EQ(r, 0);
    uint32_t n = static_cast<uint32_t>(kWhole.size());
    ASSERT_EQ(cnc_dnc2(h, &n, kWhole.data()), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        t.consume(node);
        EXPECT_EQ(t.executed, kWhole);  // nothing of the cut feed's half block
    }
    EXPECT_EQ(cnc_dncend2(h, -1), 0);
}

class HoldRoads : public ::testing::TestWithParam<size_t> {};

TEST_P(HoldRoads, TheHoldEndsAndTheNextUserGoesOn) {
    const Row& row = kRows[GetParam()];
    const Kind& k = *find_kind(row.kind);
    ShmLibrary lib(true, sim::make_node(1, kAxes, 1));
    ASSERT_TRUE(lib.attached);
    prepare(lib);
    // No other handle of the node is open while the owner goes: on Windows
    // the node's named objects go with a killed owner.
    const bool in_child = row.road == Road::ExitWithoutClose || row.road == Road::Killed;
    const uint64_t cancels_before = cancels(lib, k);
    if (in_child) {
        leave_in_child(k, row.road);
    } else {
        leave_on_thread(k, row.road);
    }
    if (HasFatalFailure()) return;
    if (!k.dnc) {
        // Ended at the controller by the road (stopped, or its cancel
        // written where a detach may not wait for the answer), or left to
        // the next start.
        const bool cancelled = cancels(lib, k) > cancels_before;
        EXPECT_EQ(!streaming(lib, k) || cancelled, row.ended_by_road);
    }
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    if (k.dnc) {
        next_dnc_feed(lib, h, row.ended_by_road);
    } else {
        EXPECT_EQ(k.again(h), 0);
        EXPECT_FALSE(streaming(lib, k));
        if (k.ordinary) {
            EXPECT_EQ(k.ordinary(h), 0);
        }
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        // A cut download is cancelled, never stored.
        EXPECT_EQ(sim::program_store(lib.ctrl.nodes[0]).find_number(0, 77), nullptr);
    }
    // A second handle of this process asks the same mailbox too.
    uint16_t other = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &other), 0);
    if (!k.dnc) {
        EXPECT_EQ(k.again(other), 0);
    }
    EXPECT_EQ(cnc_freelibhndl(other), 0);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HoldRoads, ::testing::Range<size_t>(0, kRows.size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             return std::string(kRows[i.param].kind) + "_" + road_name(kRows[i.param].road);
                         });

// ---------------------------------------------------------------------------
// The node open meets what a killed owner left in class-0 mailbox 0, which
// carries the open's own requests.

NCL_CHILD_SCENARIO(mailbox0_owner_killed) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("open_orphan");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    if (args.at(1) == "grppos") {
        CHILD_CHECK(cnc_start_grppos(handle) == 0, 13);
        steps.set(kStarted);
    } else {
        // The controller never answers this one: the parent kills this
        // process while the request is posted.
        steps.set(kStarted);
        TimerRecord t{};
        cnc_rdtimer(handle, 0, &t);
    }
    for (int i = 0; i < 600; ++i) plat::sleep_ms(100);
    return 20;
}

std::vector<uint8_t> node_record() {
    const NodeContext* ctx = frame::node_context_of(0);
    if (ctx == nullptr) return {};
    const auto* b = reinterpret_cast<const uint8_t*>(ctx);
    return std::vector<uint8_t>(b, b + kNodeRecordReadBytes);
}

struct OpenAfterOrphan : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(lib.attached);
        prepare(lib);
        // A clean open's record and timer, for comparison.
        uint16_t h = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
        clean = node_record();
        ASSERT_EQ(cnc_rdtimer(h, 0, &timer), 0);
        ASSERT_EQ(cnc_freelibhndl(h), 0);
    }
    void kill_child(const char* what) {
        Steps steps("open_orphan");
        ASSERT_TRUE(steps.ok());
        ncltest::ChildProcess child = ncltest::spawn_self("mailbox0_owner_killed", {plat::object_prefix(), what});
        ASSERT_TRUE(steps.wait_for(kStarted));
        // The request is posted before the child is killed: a child killed
        // half-way through posting it leaves a free mailbox, not a taken one.
        // On a loaded machine the child's transfers take a scheduler slice
        // each, so the wait is bounded by the child's limit, not a few seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildLimitMs);
        bool posted = false;
        while (!posted && std::chrono::steady_clock::now() < limit) {
            {
                std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
                const auto& log = lib.ctrl.nodes[0].mailboxes.request_log();
                posted = awaited == 0 ? !log.empty()
                                      : std::any_of(log.begin(), log.end(), [&](const sim::MailboxCall& c) {
                                            return c.cls == 0 && c.index == 0 && c.command == awaited;
                                        });
            }
            if (!posted) plat::sleep_ms(1);
        }
        plat::sleep_ms(20);
        child.kill();
        child.wait(kChildLimitMs);
        ASSERT_TRUE(posted) << "the child's request never reached the controller";
    }
    ShmLibrary lib{true, sim::make_node(1, kAxes, 1)};
    std::vector<uint8_t> clean;
    TimerRecord timer{};
    // The command whose request the child posts last (0: any request).
    uint16_t awaited = 0;
};

TEST_F(OpenAfterOrphan, AStreamLeftRunningIsCancelledAndEverySettingRead) {
    kill_child("grppos");
    const Kind& grppos = *find_kind("grppos");
    ASSERT_TRUE(streaming(lib, grppos));
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    EXPECT_FALSE(streaming(lib, grppos));
    EXPECT_TRUE(node_record() == clean) << "the open left part of the node record unread";
    TimerRecord t{};
    EXPECT_EQ(cnc_rdtimer(h, 0, &t), 0);
    EXPECT_EQ(std::memcmp(&t, &timer, sizeof t), 0);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// While it lives, the library's sleeps only move its clock on (a yield each):
// a wait bounded by a count of 1 ms polls then costs its polls, not a
// scheduler slice per sleep on a loaded machine. The clock runs on from the
// real one and is never behind it while installed.
class QuickSleeps {
public:
    QuickSleeps() : base_(plat::tick_ms()), start_(std::chrono::steady_clock::now()) {
        const plat::Clock clock = {sleep, tick, this};
        plat::install_clock(&clock);
    }
    ~QuickSleeps() { plat::install_clock(nullptr); }
    QuickSleeps(const QuickSleeps&) = delete;
    QuickSleeps& operator=(const QuickSleeps&) = delete;
    uint32_t slept_ms() const { return slept_.load(); }

private:
    static void sleep(void* ctx, uint32_t ms) {
        static_cast<QuickSleeps*>(ctx)->slept_ += ms;
        std::this_thread::yield();
    }
    static uint32_t tick(void* ctx) {
        auto* q = static_cast<QuickSleeps*>(ctx);
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - q->start_);
        return q->base_ + static_cast<uint32_t>(real.count()) + q->slept_.load();
    }
    uint32_t base_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<uint32_t> slept_{0};
};

TEST_F(OpenAfterOrphan, AMailboxThatStaysTakenGivesTheBusyResultWithNothingHeld) {
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        sim::AnswerPolicy never;
        never.never = true;
        lib.ctrl.nodes[0].mailboxes.set_policy(0, kCmdReadTimer, never);
        lib.ctrl.nodes[0].mailboxes.clear_request_log();
        awaited = kCmdReadTimer;
    }
    kill_child("hung");
    uint16_t h = 0;
    {
        // The open asks the never-answered cancel its whole count of polls.
        QuickSleeps quick;
        EXPECT_EQ(cnc_allclibhndl2(0, &h), -1);
        EXPECT_GT(quick.slept_ms(), 0u);
    }
    // Everything the open took went back: no connection, no slot, no hold.
    EXPECT_EQ(frame::node_connection_count(0), 0u);
    EXPECT_EQ(frame::node_context_of(0), nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        lib.ctrl.nodes[0].mailboxes.set_policy(0, kCmdReadTimer, sim::AnswerPolicy{});
        lib.ctrl.nodes[0].mailboxes.answer_pending(lib.ctrl.nodes[0], 0, 0);
    }
    // Once the controller lets the mailbox go, the open reads everything.
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    EXPECT_TRUE(node_record() == clean);
    TimerRecord t{};
    EXPECT_EQ(cnc_rdtimer(h, 0, &t), 0);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

}  // namespace
