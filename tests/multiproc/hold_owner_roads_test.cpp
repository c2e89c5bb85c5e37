// Who owns a hold kept across calls, on the roads where the owner is gone or
// is another thread: a keeper killed and not yet reaped, a keeper killed
// whose id a live process now has, a work area's hold ended by another
// thread (its own end, eth_exit), and a DNC feed started by a thread that
// then ended, fed by another. After each, the hold is ended for everyone, or
// still its owner's while the owner lives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_gateway.h"
#include "nclink_programs.h"
#include "sim/model.h"
#include "sim/program_store.h"
#include "sim/transfer_sim.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

constexpr int kAxes = 3;
const std::string kHalf = "O77\nG01X1.\nG01";
const std::string kWhole = "O78\nM30\n%";
// What a start on a freed mailbox may take on a loaded machine; one that is
// still held past it waits without end.
constexpr auto kFreedBound = std::chrono::seconds(10);

// Class-1 mailbox 2 carries the program streams; the file service's coded
// lock 0x8003 is the mutex of class-1 mailbox 4.
constexpr uint16_t kServiceLock = 0x8003;
constexpr uint32_t kStreamIndex = 2, kLockIndex = 4, kClass = 1;
constexpr uint16_t kDncLock = 0x106;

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

int16_t feed(uint16_t h, const std::string& text) {
    int32_t n = static_cast<int32_t>(text.size());
    return cnc_download3(h, &n, text.data());
}

int16_t until_answered(const std::function<int16_t()>& end) {
    int16_t r = -1;
    for (int i = 0; i < 5000 && (r = end()) == -1; ++i) plat::sleep_ms(1);
    return r;
}

// Another user's whole upload and download on the stream mailbox.
int16_t upload_again(uint16_t h) {
    if (const int16_t r = cnc_upstart3(h, 0, -9999, -9999); r != 0) return r;
    return cnc_upend3(h);
}
int16_t download_again(uint16_t h) {
    if (const int16_t r = cnc_dwnstart3(h, 0); r != 0) return r;
    if (const int16_t r = feed(h, kWhole); r != 0) return r;
    return until_answered([h] { return cnc_dwnend3(h); });
}

void prepare(ShmLibrary& lib) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    sim::NodeSim& node = lib.ctrl.nodes[0];
    sim::transfer_sim(node).add_dnc_area(node);
    sim::program_store(node).add_program(0, 1234, "KEPT", 4000);
}

int16_t dnc_state(ShmLibrary& lib) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    return sim::transfer_sim(lib.ctrl.nodes[0]).dnc_state(lib.ctrl.nodes[0]);
}

// ---------------------------------------------------------------------------
// A keeper process that dies.

enum KeeperStep : uint32_t { kKeeping = 1 };

// Keeps what its kind names across calls, then waits to be killed.
NCL_CHILD_SCENARIO(hold_keeper) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("hold_keeper");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    if (args.at(1) == "dnc") {
        char name[16] = {};
        CHILD_CHECK(cnc_dncstart2(handle, name) == 0, 13);
        uint32_t n = static_cast<uint32_t>(kHalf.size());
        CHILD_CHECK(cnc_dnc2(handle, &n, kHalf.data()) == 0, 14);
    } else {
        // An upload stream, and the file service's lock past its call.
        CHILD_CHECK(cnc_upstart3(handle, 0, -9999, -9999) == 0, 15);
        char b[8];
        int32_t n = sizeof b;
        CHILD_CHECK(cnc_upload3(handle, &n, b) == 0, 16);
        CHILD_CHECK(frame::lock_resource(fresh(handle), kServiceLock) == 0, 17);
        frame::note_locks_kept_past_call(fresh(handle));
    }
    steps.set(kKeeping);
    for (int i = 0; i < 600; ++i) plat::sleep_ms(100);  // until the parent kills it
    return 20;
}

// A live process that has nothing to do with the node.
NCL_CHILD_SCENARIO(idle_process) {
    for (int i = 0; i < 600; ++i) plat::sleep_ms(100);
    return 0;
}

enum class Road { Zombie, IdReused };

struct ProcessRow {
    const char* name;
    Road road;
    const char* kind;  // "streams": an upload and a coded lock; "dnc": a feed
};

const ProcessRow kProcessRows[] = {
    {"zombie_upload_and_lock", Road::Zombie, "streams"},
    {"zombie_dnc", Road::Zombie, "dnc"},
    {"id_reused_upload_and_lock", Road::IdReused, "streams"},
    {"id_reused_dnc", Road::IdReused, "dnc"},
};

class DeadKeeper : public ::testing::TestWithParam<size_t> {};

TEST_P(DeadKeeper, IsNotBelievedAndItsHoldsEnd) {
    const ProcessRow& row = kProcessRows[GetParam()];
    ShmLibrary lib(true, sim::make_node(1, kAxes, 1));
    ASSERT_TRUE(lib.attached);
    prepare(lib);
    {
        // The ordinary request below is answered.
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        lib.ctrl.nodes[0].mailboxes.fallback = [](const sim::MailboxCall&) { return sim::MailboxAnswer{}; };
    }
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);

    Steps steps("hold_keeper");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess keeper = ncltest::spawn_self("hold_keeper", {plat::object_prefix(), row.kind});
    ASSERT_TRUE(steps.wait_for(kKeeping));
    const bool dnc = std::string(row.kind) == "dnc";
    const uint32_t index = dnc ? static_cast<uint32_t>(frame::map_lock_code(kDncLock)) : kLockIndex;
    const uint32_t cls = dnc ? 0 : kClass;
    ASSERT_NE(frame::kept_record(0, index, cls), nullptr);
    const frame::KeptRecord held = *frame::kept_record(0, index, cls);
    EXPECT_EQ(held.pid, keeper.pid);
    ASSERT_TRUE(frame::mailbox_kept_elsewhere(0, index, cls));

    keeper.kill();
    ncltest::ChildProcess idle;
    if (row.road == Road::IdReused) {
        keeper.wait(kChildLimitMs);
        // The dead keeper's id now names a live process that never kept
        // anything: its records read as the dead keeper left them.
        idle = ncltest::spawn_self("idle_process", {});
        ASSERT_NE(idle.pid, 0u);
        for (uint32_t i : {kStreamIndex, index}) {
            auto* k = const_cast<frame::KeptRecord*>(frame::kept_record(0, i, cls));
            if (k->pid == held.pid) __atomic_store_n(&k->pid, idle.pid, __ATOMIC_RELEASE);
        }
        ASSERT_TRUE(plat::process_alive(idle.pid));
    } else {
        // Not reaped: the kernel keeps the dead keeper's id as a zombie.
        ASSERT_TRUE(ncltest::wait_until_gone(keeper.pid));
    }
    EXPECT_FALSE(frame::mailbox_kept_elsewhere(0, index, cls));

    if (dnc) {
        // The feed nobody ends is aborted; the controller is not ready at once.
        char name[16] = {};
        EXPECT_EQ(cnc_dncstart2(handle, name), 13);
        EXPECT_EQ(dnc_state(lib), sim::kDncAbortCode);
    } else {
        // Ordinary requests on the stream's mailbox (the stream nobody reads
        // is cancelled first) and on the lock's, another user's upload and a
        // re-read of the node all go ahead.
        frame::MailboxRequest r = req(kClass, 0x2018);
        EXPECT_EQ(frame::exchange_request(fresh(handle), &r, nullptr, 0), 0);
        r = req(kClass, 0x4001);
        EXPECT_EQ(frame::exchange_request(fresh(handle), &r, nullptr, 0), 0);
        EXPECT_EQ(upload_again(handle), 0);
        lib.ctrl.restart(0);
        uint16_t after = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &after), 0);
        cnc_freelibhndl(after);
    }
    EXPECT_FALSE(frame::mailbox_kept(0, index, cls));
    cnc_freelibhndl(handle);
}

INSTANTIATE_TEST_SUITE_P(Roads, DeadKeeper, ::testing::Range<size_t>(0, std::size(kProcessRows)),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(kProcessRows[i.param].name); });

// ---------------------------------------------------------------------------
// A work area's hold and the threads of its process.

std::vector<uint8_t> packet(const std::string& target) {
    std::vector<uint8_t> p = {0, 0, 0, 1};  // type 0, path 1, big-endian
    for (const char c : target) p.push_back(static_cast<uint8_t>(c));
    p.push_back(0);
    p.resize(p.size() + 256, 0);
    return p;
}

struct Area {
    alignas(8) unsigned char bytes[NCL_GATEWAY_WORK_AREA_SIZE] = {};
    uint16_t err = 0, dno = 0, ddata = 0;
    GatewayWorkArea* work() { return reinterpret_cast<GatewayWorkArea*>(bytes); }
    bool open() {
        uint8_t reply[NCL_GATEWAY_INIT_REPLY_SIZE];
        return eth_workinit(work(), 0, 0, &err, &dno, &ddata) == NCL_GATEWAY_WORK_AREA_SIZE &&
               eth_init(work(), reply, 0, &err, &dno, &ddata) == NCL_GATEWAY_INIT_REPLY_SIZE;
    }
    int32_t exit() { return eth_exit(work(), 0, &err, &dno, &ddata); }
};

struct AreaKind {
    const char* name;
    std::function<int32_t(Area&)> start;  // the area's start (256)
    std::function<int32_t(Area&)> end;    // its own end (0)
    std::function<int16_t(uint16_t)> again;  // another handle's whole use of the hold
};

const AreaKind kAreaKinds[] = {
    {"upload",
     [](Area& a) {
         uint8_t reply[4] = {};
         return eth_initiateupload(a.work(), packet("O1234").data(), reply, 0, &a.err, &a.dno, &a.ddata);
     },
     [](Area& a) { return eth_abortupload(a.work(), 0, &a.err, &a.dno, &a.ddata); }, upload_again},
    {"download",
     [](Area& a) {
         uint8_t reply[4] = {};
         const int32_t r = eth_initiatedownload(a.work(), packet("O77").data(), reply, 0, &a.err, &a.dno, &a.ddata);
         if (r != 256) return r;
         const int32_t s = eth_downloadsegment(a.work(), kHalf.data(), static_cast<uint16_t>(kHalf.size()), 0, &a.err,
                                               &a.dno, &a.ddata);
         return s == 0 ? r : s;
     },
     [](Area& a) { return eth_abortdownload(a.work(), 0, &a.err, &a.dno, &a.ddata); }, download_again},
    {"dnc",
     [](Area& a) {
         char reply[17] = {};
         return eth_initiatednc(a.work(), packet("").data(), reply, 0, &a.err, &a.dno, &a.ddata);
     },
     [](Area& a) { return eth_terminatednc(a.work(), 0, &a.err, &a.dno, &a.ddata); },
     [](uint16_t h) -> int16_t {
         char name[16] = {};
         if (const int16_t r = cnc_dncstart2(h, name); r != 0) return r;
         return cnc_dncend2(h, -1);
     }},
};

enum class ThreadRoad { OwnEnd, Exit };

struct ThreadRow {
    const char* name;
    ThreadRoad road;
    size_t kind;
};

const ThreadRow kThreadRows[] = {
    {"upload_own_end", ThreadRoad::OwnEnd, 0},   {"download_own_end", ThreadRoad::OwnEnd, 1},
    {"dnc_own_end", ThreadRoad::OwnEnd, 2},      {"upload_exit", ThreadRoad::Exit, 0},
    {"download_exit", ThreadRoad::Exit, 1},      {"dnc_exit", ThreadRoad::Exit, 2},
};

class OtherThread : public ::testing::TestWithParam<size_t> {};

// Thread 1 starts and stays alive; thread 2 ends the hold; a third thread's
// handle then uses the same mailbox or lock at once.
TEST_P(OtherThread, EndsTheHoldForEveryone) {
    const ThreadRow& row = kThreadRows[GetParam()];
    const AreaKind& kind = kAreaKinds[row.kind];
    ShmLibrary lib(true, sim::make_node(1, kAxes, 1));
    ASSERT_TRUE(lib.attached);
    prepare(lib);
    Area area;
    ASSERT_TRUE(area.open()) << area.err;

    std::promise<int32_t> started;
    std::promise<void> leave;
    std::thread starter([&] {
        started.set_value(kind.start(area));
        leave.get_future().wait();
    });
    ASSERT_EQ(started.get_future().get(), 256) << area.err;

    int32_t ended = -99;
    std::thread([&] { ended = row.road == ThreadRoad::OwnEnd ? kind.end(area) : area.exit(); }).join();
    EXPECT_EQ(ended, 0) << area.err;
    if (std::string(kind.name) == "dnc") {
        // The controller takes the feed's end and is ready again.
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        sim::transfer_sim(lib.ctrl.nodes[0]).set_dnc_state(lib.ctrl.nodes[0], 1);
    }

    // The node open (slow on a loaded machine) is not what is timed.
    std::promise<void> opened;
    auto again = std::async(std::launch::async, [&] {
        uint16_t h = 0;
        const int16_t o = cnc_allclibhndl2(0, &h);
        opened.set_value();
        if (o != 0) return int16_t{99};
        const int16_t r = kind.again(h);
        cnc_freelibhndl(h);
        return r;
    });
    opened.get_future().wait_for(std::chrono::milliseconds(ncltest::kStepLimitMs));
    const bool in_time = again.wait_for(kFreedBound) == std::future_status::ready;
    leave.set_value();  // a mutex its thread still held is given up with it
    starter.join();
    EXPECT_TRUE(in_time) << "the hold stayed with the thread that started it";
    EXPECT_EQ(again.get(), 0);
    if (row.road == ThreadRoad::OwnEnd) area.exit();
}

INSTANTIATE_TEST_SUITE_P(Roads, OtherThread, ::testing::Range<size_t>(0, std::size(kThreadRows)),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(kThreadRows[i.param].name); });

// ---------------------------------------------------------------------------
// A DNC feed whose starting thread ended, fed from another thread: another
// process's start does not take the feed's lock as abandoned.

enum DncStep : uint32_t { kStarting = 1, kStartReturned = 2 };

NCL_CHILD_SCENARIO(dnc_start_meanwhile) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("dnc_meanwhile");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    steps.set(kStarting);
    char name[16] = {};
    const int16_t r = cnc_dncstart2(handle, name);
    steps.set(static_cast<uint32_t>(r + 1000), 1);
    steps.set(kStartReturned);
    if (r == 0) cnc_dncend2(handle, -1);
    cnc_freelibhndl(handle);
    ncltest::detach_library();
    return 0;
}

TEST(DncOwnerThreadEnded, AnotherProcessDoesNotAbortTheLiveFeed) {
    ShmLibrary lib(true, sim::make_node(1, kAxes, 1));
    ASSERT_TRUE(lib.attached);
    prepare(lib);
    Area area;
    ASSERT_TRUE(area.open()) << area.err;
    int32_t started = -99;
    std::thread([&] { started = kAreaKinds[2].start(area); }).join();
    ASSERT_EQ(started, 256) << area.err;
    int32_t fed = -99;
    std::thread([&] {
        fed = eth_dncsegment(area.work(), kHalf.data(), static_cast<uint16_t>(kHalf.size()), 0, &area.err, &area.dno,
                             &area.ddata);
    }).join();
    ASSERT_EQ(fed, 0) << area.err;

    Steps steps("dnc_meanwhile");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess other = ncltest::spawn_self("dnc_start_meanwhile", {plat::object_prefix()});
    ASSERT_TRUE(steps.wait_for(kStarting));
    // The other start waits for the feed's end; the feed goes on meanwhile.
    EXPECT_FALSE(steps.wait_for(kStartReturned, 1500)) << "start gave " << static_cast<int>(steps.get(1)) - 1000;
    EXPECT_NE(dnc_state(lib), sim::kDncAbortCode);
    EXPECT_TRUE(frame::mailbox_kept(0, static_cast<uint32_t>(frame::map_lock_code(kDncLock)), 0));

    EXPECT_EQ(eth_terminatednc(area.work(), 0, &area.err, &area.dno, &area.ddata), 0);
    EXPECT_TRUE(steps.wait_for(kStartReturned));
    EXPECT_EQ(other.wait(kChildLimitMs), 0);
    area.exit();
}

}  // namespace
