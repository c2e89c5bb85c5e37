// The shared library's own entry point and destructor at work: a test copy
// of the library (the library's objects, its entry point and the
// shared-memory link; tests/exports/lifecycle_hooks.cpp) is loaded by a
// child process against the controller this process serves, then unloaded
// or left to the process's exit. What the library still holds after its own
// detach is reported into the shared step words.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/pmc_perm_sim.h"
#include "src/platform/platform.h"
#include "tests/support/multiproc.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

// Kept in step with tests/exports/lifecycle_hooks.cpp.
struct LifecycleReport {
    uint32_t detached;
    uint32_t attached;
    uint32_t heap_kept;
    uint32_t objects_open;
};
// Step words: 0 the child's progress, 1 calls made, 2 a failing result,
// 8.. the report.
enum Word : uint32_t { kProgress = 0, kCalls = 1, kFailure = 2, kReport = 8 };
constexpr uint32_t kCallsWanted = 20;

using OpenFn = int16_t (*)(uint32_t, uint16_t*);
using FreeFn = int16_t (*)(uint16_t);
using CallFn = int16_t (*)(uint16_t, uint16_t*);
using ReportFn = void (*)(LifecycleReport*);
using HoldFn = void (*)();
using WaitFn = void (*)(uint32_t);
using AreaInitFn = int32_t (*)(void*, uint16_t, uint16_t, uint16_t*, uint16_t*, uint16_t*);
using AreaOpenFn = int32_t (*)(void*, void*, uint16_t, uint16_t*, uint16_t*, uint16_t*);
using AreaBatchFn = int32_t (*)(void*, void*, void*, uint16_t, uint16_t*, uint16_t*, uint16_t*);
using PermitFn = int16_t (*)(uint16_t, uint32_t, uint32_t, uint32_t*);
using PathsFn = int16_t (*)(uint32_t*);
using AreaInfoFn = int16_t (*)(uint32_t, uint8_t, uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*);
using HoldMutexFn = int (*)(uint16_t);

// The test library in a child, with its exports.
struct Loaded {
    void* module = nullptr;
    OpenFn open = nullptr;
    FreeFn free = nullptr;
    CallFn call = nullptr;
    ReportFn report_to = nullptr;
    HoldFn hold_lock = nullptr;
    WaitFn set_detach_wait = nullptr;
    AreaInitFn area_prepare = nullptr;
    AreaOpenFn area_open = nullptr;
    AreaBatchFn area_batch = nullptr;
    PermitFn request_permission = nullptr;
    PathsFn pmc_paths = nullptr;
    AreaInfoFn pmc_area_info = nullptr;
    HoldMutexFn hold_general_mutex = nullptr;
    bool ok() const {
        return module && open && free && call && report_to && hold_lock && set_detach_wait && area_prepare &&
               area_open && area_batch && request_permission && pmc_paths && pmc_area_info && hold_general_mutex;
    }
};

#if defined(_WIN32)
void* find(void* m, const char* name) { return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m), name)); }
bool still_loaded() { return GetModuleHandleA("nclink_lifecycle.dll") != nullptr; }
bool unload(void* m) { return FreeLibrary(static_cast<HMODULE>(m)) != 0; }
#else
void* find(void* m, const char* name) { return dlsym(m, name); }
bool still_loaded() { return dlopen(NCL_LIFECYCLE_LIB_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr; }
bool unload(void* m) { return dlclose(m) == 0; }
#endif

Loaded load(const std::string& prefix, Steps* steps) {
#if defined(_WIN32)
    SetEnvironmentVariableA("NCL_LIFECYCLE_PREFIX", prefix.c_str());
    void* m = LoadLibraryA(NCL_LIFECYCLE_LIB_PATH);
#else
    setenv("NCL_LIFECYCLE_PREFIX", prefix.c_str(), 1);
    void* m = dlopen(NCL_LIFECYCLE_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
#endif
    Loaded l;
    if (m == nullptr) return l;
    l.module = m;
    l.open = reinterpret_cast<OpenFn>(find(m, "cnc_allclibhndl2"));
    l.free = reinterpret_cast<FreeFn>(find(m, "cnc_freelibhndl"));
    l.call = reinterpret_cast<CallFn>(find(m, "cnc_getmactype"));
    l.report_to = reinterpret_cast<ReportFn>(find(m, "ncl_lifecycle_report_to"));
    l.hold_lock = reinterpret_cast<HoldFn>(find(m, "ncl_lifecycle_hold_lock"));
    l.set_detach_wait = reinterpret_cast<WaitFn>(find(m, "ncl_lifecycle_set_detach_wait_ms"));
    l.area_prepare = reinterpret_cast<AreaInitFn>(find(m, "eth_workinit"));
    l.area_open = reinterpret_cast<AreaOpenFn>(find(m, "eth_init"));
    l.area_batch = reinterpret_cast<AreaBatchFn>(find(m, "eth_remotecontrol"));
    l.request_permission = reinterpret_cast<PermitFn>(find(m, "pmc_request_permission"));
    l.pmc_paths = reinterpret_cast<PathsFn>(find(m, "pmc_get_number_of_pmc_path"));
    l.pmc_area_info = reinterpret_cast<AreaInfoFn>(find(m, "pmc_get_pmc_address_info"));
    l.hold_general_mutex = reinterpret_cast<HoldMutexFn>(find(m, "ncl_lifecycle_hold_general_mutex"));
    if (l.report_to) l.report_to(reinterpret_cast<LifecycleReport*>(steps->words + kReport));
    return l;
}

std::atomic_ref<uint32_t> word(Steps* s, Word w) { return std::atomic_ref<uint32_t>(s->words[w]); }

constexpr uint32_t kAreaBytes = 432;  // what eth_workinit gives

// Prepares and opens a gateway work area on node 0.
bool open_area(const Loaded& l, void* area) {
    uint16_t err = 0, dno = 0, ddata = 0;
    uint8_t reply[360];
    return l.area_prepare(area, 0, 0, &err, &dno, &ddata) == int32_t{kAreaBytes} &&
           l.area_open(area, reply, 0, &err, &dno, &ddata) > 0;
}

uint32_t ms_since(std::chrono::steady_clock::time_point t0) {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

// A thread that takes the node's PMC general mutex (once the node is open in
// this process) and keeps it; returns when it is held.
bool keep_general_mutex_held(const Loaded& l) {
    std::atomic<int> held{-1};
    std::thread([&held, hold = l.hold_general_mutex] {
        held = hold(0);
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }).detach();
    while (held < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return held == 1;
}

// Well under what a wait for the general mutex (15 s) or for GlobalLibLock
// (5 s) would take, and generous for a loaded machine.
constexpr uint32_t kPromptMs = 1000;

// A worker that opened and freed a handle ends; then the library is freed:
// it unloads at once, and its detach closed and freed everything.
NCL_CHILD_SCENARIO(lifecycle_worker_ends_then_unload) {
    plat::set_object_prefix(args.at(0).c_str());
    Steps steps("lifecycle");
    CHILD_CHECK(steps.ok(), 10);
    Loaded l = load(args.at(0), &steps);
    CHILD_CHECK(l.ok(), 11);
    int16_t opened = -1, freed = -1;
    std::thread worker([&] {
        uint16_t h = 0;
        opened = l.open(0, &h);
        freed = l.free(h);
    });
    worker.join();
    CHILD_CHECK(opened == 0 && freed == 0, 12);
    CHILD_CHECK(unload(l.module), 13);
    CHILD_CHECK(!still_loaded(), 14);
    return 0;
}

// The library is freed while a thread that opened a handle (still open)
// lives: it unloads at once, closing that handle; the thread then ends.
NCL_CHILD_SCENARIO(lifecycle_unload_while_worker_lives) {
    plat::set_object_prefix(args.at(0).c_str());
    Steps steps("lifecycle");
    CHILD_CHECK(steps.ok(), 10);
    Loaded l = load(args.at(0), &steps);
    CHILD_CHECK(l.ok(), 11);
    std::atomic<int> state{0};
    int16_t opened = -1;
    std::thread worker([&] {
        uint16_t h = 0;
        opened = l.open(0, &h);
        state = 1;
        while (state != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (state != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CHILD_CHECK(opened == 0, 12);
    CHILD_CHECK(unload(l.module), 13);
    const bool unloaded = !still_loaded();
    state = 2;
    worker.join();
    CHILD_CHECK(unloaded, 14);
    return 0;
}

// The library is freed while another thread keeps GlobalLibLock past the
// detach wait: the unload frees nothing that thread may hold (the table,
// the heap, the lock stay). The process then ends without its leak check,
// which would count what was kept on purpose.
NCL_CHILD_SCENARIO(lifecycle_unload_while_the_lock_is_held) {
    plat::set_object_prefix(args.at(0).c_str());
    auto* steps = new Steps("lifecycle");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 10);
    Loaded l = load(args.at(0), steps);
    CHILD_CHECK(l.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(l.open(0, &h) == 0, 12);
    l.set_detach_wait(20);
    std::atomic<bool> held{false};
    std::thread([&] {
        l.hold_lock();
        held = true;
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }).detach();
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CHILD_CHECK(unload(l.module), 13);
    std::fflush(nullptr);
    std::_Exit(0);
}

// exit() while a worker keeps calling into the library: the exit-time
// detach frees nothing, the process ends.
NCL_CHILD_SCENARIO(lifecycle_exit_with_a_thread_inside) {
    plat::set_object_prefix(args.at(0).c_str());
    auto* steps = new Steps("lifecycle");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 10);
    Loaded l = load(args.at(0), steps);
    CHILD_CHECK(l.ok(), 11);
    std::thread([steps, l] {
        uint16_t h = 0;
        if (l.open(0, &h) != 0) {
            word(steps, kFailure).store(1);
            return;
        }
        for (;;) {
            uint16_t type = 0;
            const int16_t r = l.call(h, &type);
            if (r != 0 && word(steps, kFailure).load() == 0) word(steps, kFailure).store(0x10000u | uint16_t(r));
            word(steps, kCalls).fetch_add(1);
        }
    }).detach();
    CHILD_CHECK(steps->wait_for(kCallsWanted, ncltest::kOpeningChildLimitMs, kCalls), 12);  // the first open, then the calls
    std::exit(0);
}

// The main thread holds a handle while another thread keeps GlobalLibLock
// (as a first open does): the process ends at once at exit, without the
// detach wait.
NCL_CHILD_SCENARIO(lifecycle_exit_while_the_lock_is_held) {
    plat::set_object_prefix(args.at(0).c_str());
    auto* steps = new Steps("lifecycle");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 10);
    Loaded l = load(args.at(0), steps);
    CHILD_CHECK(l.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(l.open(0, &h) == 0, 12);
    std::atomic<bool> held{false};
    std::thread([&] {
        l.hold_lock();
        held = true;
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }).detach();
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    word(steps, kProgress).store(1);
#if defined(_WIN32)
    ExitProcess(0);
#else
    std::exit(0);
#endif
}


// Unload with a gateway area open while another thread holds the node's PMC
// general mutex: the unload drops the area's records without waiting.
NCL_CHILD_SCENARIO(lifecycle_unload_with_an_area_open_and_the_general_mutex_held) {
    plat::set_object_prefix(args.at(0).c_str());
    auto* steps = new Steps("lifecycle");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 10);
    Loaded l = load(args.at(0), steps);
    CHILD_CHECK(l.ok(), 11);
    auto* area = new uint64_t[kAreaBytes / 8]();
    CHILD_CHECK(open_area(l, area), 12);
    CHILD_CHECK(keep_general_mutex_held(l), 13);
    const auto t0 = std::chrono::steady_clock::now();
    CHILD_CHECK(unload(l.module), 14);
    const uint32_t took = ms_since(t0);
    std::fprintf(stderr, "unload took %u ms\n", took);
    CHILD_CHECK(took < kPromptMs, 15);
    CHILD_CHECK(!still_loaded(), 16);
    std::fflush(nullptr);
    std::_Exit(0);  // the mutex stays held by a thread that never ends
}

// The caller freed one area and reused another without eth_exit; the unload
// closes both from what the library kept and touches neither.
NCL_CHILD_SCENARIO(lifecycle_unload_after_the_caller_dropped_its_areas) {
    plat::set_object_prefix(args.at(0).c_str());
    Steps steps("lifecycle");
    CHILD_CHECK(steps.ok(), 10);
    Loaded l = load(args.at(0), &steps);
    CHILD_CHECK(l.ok(), 11);
    auto* freed = new uint64_t[kAreaBytes / 8]();
    auto* reused = new uint64_t[kAreaBytes / 8]();
    CHILD_CHECK(open_area(l, freed) && open_area(l, reused), 12);
    delete[] freed;
    std::memset(reused, 0xA5, kAreaBytes);
    CHILD_CHECK(unload(l.module), 13);
    CHILD_CHECK(!still_loaded(), 14);
    const auto* bytes = reinterpret_cast<const uint8_t*>(reused);
    for (uint32_t i = 0; i < kAreaBytes; ++i) CHILD_CHECK(bytes[i] == 0xA5, 15);
    delete[] reused;
    return 0;
}

// A process that opened only gateway areas, one of them in a global
// container its exit destroys, exits with a thread inside a batch and
// another holding the general mutex: the exit-time detach touches nothing.
std::vector<uint64_t> g_exit_area;

NCL_CHILD_SCENARIO(lifecycle_exit_with_only_areas_open) {
    plat::set_object_prefix(args.at(0).c_str());
    auto* steps = new Steps("lifecycle");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 10);
    Loaded l = load(args.at(0), steps);
    CHILD_CHECK(l.ok(), 11);
    g_exit_area.assign(kAreaBytes / 8, 0);
    CHILD_CHECK(open_area(l, g_exit_area.data()), 12);
    auto* busy = new uint64_t[kAreaBytes / 8]();
    CHILD_CHECK(open_area(l, busy), 13);
    std::thread([steps, l, busy] {
        for (;;) {
            alignas(8) uint8_t requests[8] = {};  // a batch of no records
            alignas(8) static thread_local uint8_t responses[2910];
            uint16_t err = 0, dno = 0, ddata = 0;
            const int32_t r = l.area_batch(busy, requests, responses, 0, &err, &dno, &ddata);
            if (r < 0 && word(steps, kFailure).load() == 0) word(steps, kFailure).store(0x10000u | err);
            word(steps, kCalls).fetch_add(1);
        }
    }).detach();
    CHILD_CHECK(steps->wait_for(kCallsWanted, ncltest::kStepLimitMs, kCalls), 14);
    CHILD_CHECK(keep_general_mutex_held(l), 15);
    word(steps, kProgress).store(1);
#if defined(_WIN32)
    ExitProcess(0);
#else
    std::exit(0);
#endif
}

// A thread that opened a handle ends while another thread holds
// GlobalLibLock: neither its end nor an unrelated load waits for the lock.
NCL_CHILD_SCENARIO(lifecycle_thread_ends_while_the_lock_is_held) {
    plat::set_object_prefix(args.at(0).c_str());
    auto* steps = new Steps("lifecycle");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 10);
    Loaded l = load(args.at(0), steps);
    CHILD_CHECK(l.ok(), 11);
    std::atomic<int> state{0};
    int16_t opened = -1;
    std::thread ending([&] {
        uint16_t h = 0;
        opened = l.open(0, &h);
        state = 1;
        while (state != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (state != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CHILD_CHECK(opened == 0, 12);
    std::atomic<bool> held{false};
    std::thread([&] {
        l.hold_lock();
        held = true;
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }).detach();
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto t0 = std::chrono::steady_clock::now();
    state = 2;
    // The ending thread is in its detach by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t1 = std::chrono::steady_clock::now();
#if defined(_WIN32)
    HMODULE other = LoadLibraryA("version.dll");
    const uint32_t load_took = ms_since(t1);
    CHILD_CHECK(other != nullptr, 13);
#else
    void* other = dlopen("libm.so.6", RTLD_NOW);
    const uint32_t load_took = ms_since(t1);
    CHILD_CHECK(other != nullptr, 13);
#endif
    ending.join();
    const uint32_t end_took = ms_since(t0);
    std::fprintf(stderr, "load took %u ms, thread end %u ms\n", load_took, end_took);
    CHILD_CHECK(load_took < kPromptMs, 14);
#if defined(_WIN32)
    // Under the loader's lock the thread's end only hands its handle over.
    CHILD_CHECK(end_took < kPromptMs, 15);
#endif
    std::fflush(nullptr);
    std::_Exit(0);
}

#if defined(_WIN32)
// A thread holding a PMC permission ends while another thread holds the
// node's general mutex: its detach, under the loader's lock, drops the
// permission without waiting for the mutex or sending anything.
NCL_CHILD_SCENARIO(lifecycle_thread_with_a_permission_ends) {
    plat::set_object_prefix(args.at(0).c_str());
    auto* steps = new Steps("lifecycle");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 10);
    Loaded l = load(args.at(0), steps);
    CHILD_CHECK(l.ok(), 11);
    std::atomic<int> state{0};
    int16_t opened = -1, permitted = -1;
    std::thread ending([&] {
        uint16_t h = 0;
        uint32_t id = 0;
        opened = l.open(0, &h);
        if (opened == 0) permitted = l.request_permission(h, 5, 1, &id);
        state = 1;
        while (state != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (state != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CHILD_CHECK(opened == 0 && permitted == 0, 12);
    CHILD_CHECK(keep_general_mutex_held(l), 13);
    word(steps, kProgress).store(1);
    CHILD_CHECK(steps->wait_for(2, ncltest::kStepLimitMs, kProgress), 14);
    const auto t0 = std::chrono::steady_clock::now();
    state = 2;
    ending.join();
    const uint32_t took = ms_since(t0);
    std::fprintf(stderr, "thread end took %u ms\n", took);
    CHILD_CHECK(took < kPromptMs, 15);
    word(steps, kProgress).store(3);
    CHILD_CHECK(steps->wait_for(4, ncltest::kStepLimitMs, kProgress), 16);
    std::fflush(nullptr);
    std::_Exit(0);
}
#endif

// A PMC query without a handle fills the process-wide caches; the unload
// frees them with the rest (the leak check at the end counts them).
NCL_CHILD_SCENARIO(lifecycle_unload_after_a_handleless_query) {
    plat::set_object_prefix(args.at(0).c_str());
    Steps steps("lifecycle");
    CHILD_CHECK(steps.ok(), 10);
    for (int round = 0; round < 2; ++round) {
        Loaded l = load(args.at(0), &steps);
        CHILD_CHECK(l.ok(), 11);
        uint16_t h = 0;
        CHILD_CHECK(l.open(0, &h) == 0, 12);
        uint32_t paths = 0;
        CHILD_CHECK(l.pmc_paths(&paths) == 0 && paths != 0, 13);
        uint32_t address = 0, size = 0, first = 0, attribute = 0;
        l.pmc_area_info(0, 'R', 0, &address, &size, &first, &attribute);  // fills the area cache
        CHILD_CHECK(l.free(h) == 0, 14);
        CHILD_CHECK(unload(l.module), 15);
        CHILD_CHECK(!still_loaded(), 16);
    }
    return 0;
}

class LibraryLifecycle : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(lib.attached);
        ASSERT_TRUE(steps.ok());
        // A PMC with permissions on node 0, for the scenarios that need one.
        {
            std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
            server.attach(0, sim::build_pmc(lib.ctrl.nodes[0], sim::make_perm_pmc(1)));
            sim::serve_pmc_semaphores(server, sems);
        }
        sim::install_pmc_server(lib.ctrl, server);
    }
    void TearDown() override { sim::uninstall_pmc_server(lib.ctrl, server); }
    size_t pmc_requests() {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        return server.log.size();
    }
    ncltest::ChildProcess spawn(const char* scenario) { return ncltest::spawn_self(scenario, {plat::object_prefix()}); }
    LifecycleReport report() const {
        LifecycleReport r;
        r.detached = steps.get(kReport + 0);
        r.attached = steps.get(kReport + 1);
        r.heap_kept = steps.get(kReport + 2);
        r.objects_open = steps.get(kReport + 3);
        return r;
    }

    // An unload closes and frees everything whether or not a thread that
    // opened a handle lives: one test per scenario, each within its own limit.
    void expect_unload_frees_everything(const char* scenario) {
        for (uint32_t w = 0; w < 16; ++w) steps.set(0, w);
        ncltest::ChildProcess child = spawn(scenario);
        ASSERT_NE(child.pid, 0u);
        EXPECT_EQ(child.wait(ncltest::kOpeningChildLimitMs), 0);
        const LifecycleReport r = report();
        EXPECT_EQ(r.detached, 1u);
        EXPECT_EQ(r.attached, 0u);
        EXPECT_EQ(r.heap_kept, 0u);
        EXPECT_EQ(r.objects_open, 0u);
    }

    ShmLibrary lib;
    Steps steps{"lifecycle"};
    sim::PmcServer server;
    sim::PmcSemaphoreModel sems;
};

TEST_F(LibraryLifecycle, UnloadClosesAndFreesEverythingOnceTheThreadThatOpenedAHandleEnded) {
    expect_unload_frees_everything("lifecycle_worker_ends_then_unload");
}

TEST_F(LibraryLifecycle, UnloadClosesAndFreesEverythingWhileTheThreadThatOpenedAHandleLives) {
    expect_unload_frees_everything("lifecycle_unload_while_worker_lives");
}

TEST_F(LibraryLifecycle, UnloadThatCannotTakeTheLockFreesNothing) {
    ncltest::ChildProcess child = spawn("lifecycle_unload_while_the_lock_is_held");
    ASSERT_NE(child.pid, 0u);
    EXPECT_EQ(child.wait(ncltest::kOpeningChildLimitMs), 0);
    const LifecycleReport r = report();
    EXPECT_EQ(r.detached, 1u);
    EXPECT_EQ(r.heap_kept, 1u);
}

TEST_F(LibraryLifecycle, ExitWithAThreadInsideFreesNothing) {
    ncltest::ChildProcess child = spawn("lifecycle_exit_with_a_thread_inside");
    ASSERT_NE(child.pid, 0u);
    EXPECT_EQ(child.wait(ncltest::kOpeningChildLimitMs), 0);
    EXPECT_EQ(steps.get(kFailure), 0u) << "first failing result: " << int16_t(steps.get(kFailure) & 0xFFFF);
    const LifecycleReport r = report();
    EXPECT_EQ(r.detached, 1u);
    EXPECT_EQ(r.attached, 1u);
    EXPECT_EQ(r.heap_kept, 1u);
}

TEST_F(LibraryLifecycle, ExitWhileAnotherThreadHoldsTheLockEndsAtOnce) {
    ncltest::ChildProcess child = spawn("lifecycle_exit_while_the_lock_is_held");
    ASSERT_NE(child.pid, 0u);
    ASSERT_TRUE(steps.wait_for(1, ncltest::kOpeningChildLimitMs, kProgress));  // after a first open
    // Well inside the 5 s that a detach waiting for the lock would take.
    EXPECT_EQ(child.wait(2500), 0);
}

TEST_F(LibraryLifecycle, UnloadWithAnAreaOpenWaitsForNoController) {
    ncltest::ChildProcess child = spawn("lifecycle_unload_with_an_area_open_and_the_general_mutex_held");
    ASSERT_NE(child.pid, 0u);
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    const LifecycleReport r = report();
    EXPECT_EQ(r.detached, 1u);
    EXPECT_EQ(r.heap_kept, 0u);
}

TEST_F(LibraryLifecycle, UnloadTouchesNoAreaTheCallerFreedOrReused) {
    ncltest::ChildProcess child = spawn("lifecycle_unload_after_the_caller_dropped_its_areas");
    ASSERT_NE(child.pid, 0u);
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    const LifecycleReport r = report();
    EXPECT_EQ(r.detached, 1u);
    EXPECT_EQ(r.heap_kept, 0u);
    EXPECT_EQ(r.objects_open, 0u);
}

TEST_F(LibraryLifecycle, ExitOfAProcessWithOnlyAreasOpenIsAnExit) {
    ncltest::ChildProcess child = spawn("lifecycle_exit_with_only_areas_open");
    ASSERT_NE(child.pid, 0u);
    ASSERT_TRUE(steps.wait_for(1, ncltest::kStepLimitMs, kProgress));
    EXPECT_EQ(child.wait(2500), 0);
    EXPECT_EQ(steps.get(kFailure), 0u) << "first failing err: " << int16_t(steps.get(kFailure) & 0xFFFF);
    const LifecycleReport r = report();
    EXPECT_EQ(r.detached, 1u);
    EXPECT_EQ(r.attached, 1u);  // the exit path closes and frees nothing
    EXPECT_EQ(r.heap_kept, 1u);
}

TEST_F(LibraryLifecycle, AThreadEndingWhileTheLockIsHeldHoldsNoLoad) {
    ncltest::ChildProcess child = spawn("lifecycle_thread_ends_while_the_lock_is_held");
    ASSERT_NE(child.pid, 0u);
    EXPECT_EQ(child.wait(ncltest::kOpeningChildLimitMs), 0);
}

TEST_F(LibraryLifecycle, AThreadHoldingAPermissionEndsWithoutWaitingForTheController) {
#if defined(_WIN32)
    ncltest::ChildProcess child = spawn("lifecycle_thread_with_a_permission_ends");
    ASSERT_NE(child.pid, 0u);
    ASSERT_TRUE(steps.wait_for(1, ncltest::kOpeningChildLimitMs, kProgress));  // after a first open
    const size_t before = pmc_requests();
    steps.set(2, kProgress);
    EXPECT_TRUE(steps.wait_for(3, kChildLimitMs, kProgress));
    EXPECT_EQ(pmc_requests(), before) << "the thread's end sent PMC commands";
    steps.set(4, kProgress);
    EXPECT_EQ(child.wait(ncltest::kOpeningChildLimitMs), 0);
#else
    GTEST_SKIP() << "a thread's end returns its permissions outside the loader's lock here";
#endif
}

TEST_F(LibraryLifecycle, UnloadFreesTheHandlelessQueryCaches) {
    ncltest::ChildProcess child = spawn("lifecycle_unload_after_a_handleless_query");
    ASSERT_NE(child.pid, 0u);
    EXPECT_EQ(child.wait(ncltest::kOpeningChildLimitMs), 0);
    const LifecycleReport r = report();
    EXPECT_EQ(r.detached, 1u);
    EXPECT_EQ(r.heap_kept, 0u);
}

}  // namespace
