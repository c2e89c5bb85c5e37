// Process-local services: critical section, heap and its fault plan, clock,
// thread-exit hook, counters, code page.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/platform.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <time.h>

// A wall clock that a test can step: while the step is set, CLOCK_REALTIME
// reads that many seconds ahead of the kernel's. The bounded waits of the
// platform layer must not lengthen with it.
static std::atomic<long> g_wall_clock_step_s{0};

// Stands in front of the C library's function of the same name, which needs C linkage to match,
// and forwards to it. CLOCK_REALTIME alone is shifted; CLOCK_MONOTONIC comes back as the kernel
// gave it.
extern "C" int clock_gettime(clockid_t clock, struct timespec* ts) {
    using Fn = int (*)(clockid_t, struct timespec*);
    // RTLD_NEXT finds the definition after this one, so the call does not recurse. A
    // function-local static is initialized once even when several threads arrive together.
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int rc = real(clock, ts);
    if (rc == 0 && clock == CLOCK_REALTIME) ts->tv_sec += g_wall_clock_step_s.load();
    return rc;
}
#endif

namespace {

struct CriticalSectionTest : ::testing::Test {
    plat::CriticalSection cs;
    void SetUp() override { plat::cs_init(&cs); }
    void TearDown() override { plat::cs_delete(&cs); }

    // The join comes before the return, so the plain bool is written before it is read. The thread
    // leaves the section again after a success, or it would end as the owner.
    bool other_thread_enters(uint32_t timeout_ms) {
        bool entered = false;
        std::thread([&] {
            entered = plat::cs_enter_timed(&cs, timeout_ms);
            if (entered) plat::cs_leave(&cs);
        }).join();
        return entered;
    }
};

// Two enters need two leaves: after the first leave the section is still held once, so the other
// thread is refused even after 20 ms.
TEST_F(CriticalSectionTest, IsRecursiveAndKeepsOtherThreadsOutUntilFullyLeft) {
    plat::cs_enter(&cs);
    EXPECT_TRUE(plat::cs_enter_timed(&cs, 0));  // re-entry by the owner
    EXPECT_FALSE(other_thread_enters(0));
    plat::cs_leave(&cs);
    EXPECT_FALSE(other_thread_enters(20));
    plat::cs_leave(&cs);
    EXPECT_TRUE(other_thread_enters(0));
}

TEST_F(CriticalSectionTest, TimedEnterWaitsAboutTheTimeAsked) {
    plat::cs_enter(&cs);
    const uint32_t start = plat::tick_ms();
    EXPECT_FALSE(other_thread_enters(100));
    // The unsigned difference stays right if the tick counter wraps between the two readings.
    const uint32_t elapsed = plat::tick_ms() - start;
    EXPECT_GE(elapsed, 90u);
    EXPECT_LT(elapsed, 2000u);
    plat::cs_leave(&cs);
}

#if !defined(_WIN32)
// With the wall clock an hour ahead, a 100 ms wait still ends after about
// 100 ms. A wait that would outlast 2 s is ended by leaving the section, and
// then reports that it entered.
TEST_F(CriticalSectionTest, TimedEnterIsNotLengthenedByAWallClockStep) {
    plat::cs_enter(&cs);
    // -1 means no answer yet, 0 that the wait timed out, 1 that it entered.
    std::atomic<int> entered{-1};
    // Set before the waiter starts: a deadline it took from CLOCK_REALTIME would then lie 3600 s
    // ahead of the kernel's own clock.
    g_wall_clock_step_s = 3600;
    std::thread waiter([&] {
        entered = plat::cs_enter_timed(&cs, 100) ? 1 : 0;
        if (entered == 1) plat::cs_leave(&cs);
    });
    for (int i = 0; i < 2000 && entered.load() < 0; ++i) plat::sleep_ms(1);
    g_wall_clock_step_s = 0;
    // A waiter that is still blocked gets the section here, so the join below can finish; it then
    // reports 1 and the last check fails.
    plat::cs_leave(&cs);
    waiter.join();
    EXPECT_EQ(entered.load(), 0);
}

// The same check for a named mutex. This test has no fixture, so it sets a prefix with the process
// id itself, which keeps runs side by side from sharing the object.
TEST(NamedMutexWait, TimedWaitIsNotLengthenedByAWallClockStep) {
    plat::set_object_prefix(("t" + std::to_string(plat::current_process_id()) + "_").c_str());
    const char* name = "clock_step_mutex";
    plat::NamedMutex* m = plat::mutex_create_or_open(name);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(plat::mutex_wait(m, 0), plat::WaitResult::Acquired);
    std::atomic<int> got{-1};
    g_wall_clock_step_s = 3600;
    std::thread waiter([&] {
        const plat::WaitResult r = plat::mutex_wait(m, 100);
        got = static_cast<int>(r);
        if (r == plat::WaitResult::Acquired) plat::mutex_release(m);
    });
    for (int i = 0; i < 2000 && got.load() < 0; ++i) plat::sleep_ms(1);
    g_wall_clock_step_s = 0;
    // Ends a wait that the step has lengthened, so that the join returns; got then holds Acquired
    // instead of Timeout.
    EXPECT_TRUE(plat::mutex_release(m));
    waiter.join();
    EXPECT_EQ(got.load(), static_cast<int>(plat::WaitResult::Timeout));
    plat::mutex_close(m);
    // Unlinked while the prefix is still set, since the object was made under it.
    plat::mutex_unlink(name);
    plat::set_object_prefix("");
}
#endif

TEST_F(CriticalSectionTest, TimedEnterSucceedsWhenTheHolderLeavesInTime) {
    plat::cs_enter(&cs);
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        entered = plat::cs_enter_timed(&cs, 5000);
        if (entered) plat::cs_leave(&cs);
    });
    // The holder leaves after about 30 ms, far inside the 5000 ms the waiter allows, so the wait
    // must end by entering.
    plat::sleep_ms(30);
    plat::cs_leave(&cs);
    waiter.join();
    EXPECT_TRUE(entered);
}

// ---------------------------------------------------------------------------
struct HeapTest : ::testing::Test {
    plat::Heap* heap = nullptr;
    void SetUp() override {
        heap = plat::heap_create();
        ASSERT_NE(heap, nullptr);
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body early, perhaps with a fault plan still set;
        // clearing it here keeps it out of the next test.
        plat::clear_faults();
        plat::heap_destroy(heap);
    }
};

TEST_F(HeapTest, CountsLiveBlocksAndZeroesOnRequest) {
    EXPECT_EQ(plat::heap_live_blocks(heap), 0u);
    // Dirty a block and free it, so that a reused block would show the bytes.
    auto* dirty = static_cast<unsigned char*>(plat::heap_alloc(heap, 256, false));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, 256);
    plat::heap_free(heap, dirty);

    auto* clean = static_cast<unsigned char*>(plat::heap_alloc(heap, 256, true));
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(clean) % alignof(std::max_align_t), 0u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(clean[i], 0) << "byte " << i;
    // A request for 0 bytes yields a block of its own, which counts as live: clean and empty make
    // 2.
    void* empty = plat::heap_alloc(heap, 0, false);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(plat::heap_live_blocks(heap), 2u);

    // Freeing null is accepted and leaves the count alone, so the two frees take it from 2 to 1.
    plat::heap_free(heap, nullptr);
    plat::heap_free(heap, clean);
    EXPECT_EQ(plat::heap_live_blocks(heap), 1u);
    // `empty` stays: destroying the heap frees it (the leak checker sees it).
}

TEST_F(HeapTest, FaultPlanFailsExactlyTheNthAllocationCountedFromTheSet) {
    for (uint32_t fail_at : {1u, 3u, 6u}) {
        SCOPED_TRACE(fail_at);
        void* before = plat::heap_alloc(heap, 8, false);  // not counted
        ASSERT_NE(before, nullptr);
        // Counting starts here. With fail_at 3, allocations 1 and 2 succeed, 3 returns null, and 4
        // to 8 succeed again.
        plat::set_faults(plat::Faults{fail_at, false, 0});
        std::vector<void*> blocks;
        for (uint32_t n = 1; n <= 8; ++n) {
            // Zeroed and plain requests alternate, so both kinds have to advance the same count.
            void* block = plat::heap_alloc(heap, 16, n % 2 == 0);
            EXPECT_EQ(block == nullptr, n == fail_at) << "allocation " << n;
            blocks.push_back(block);
        }
        plat::clear_faults();
        EXPECT_EQ(plat::heap_live_blocks(heap), 8u);  // 7 of the plan + `before`
        for (void* block : blocks) plat::heap_free(heap, block);
        plat::heap_free(heap, before);
        EXPECT_EQ(plat::heap_live_blocks(heap), 0u);
    }
}

// ---------------------------------------------------------------------------
struct VirtualClock {
    uint32_t now = 1000;
    std::vector<uint32_t> sleeps;
};

TEST(Clock, InstalledClockTakesSleepAndTickUntilRemoved) {
    VirtualClock vc;
    const plat::Clock clock{
        [](void* ctx, uint32_t ms) {
            auto* c = static_cast<VirtualClock*>(ctx);
            c->sleeps.push_back(ms);
            c->now += ms;
        },
        [](void* ctx) { return static_cast<VirtualClock*>(ctx)->now; },
        &vc,
    };
    // The clock's context points at vc, a local, so it has to be removed before the test returns.
    plat::install_clock(&clock);
    EXPECT_EQ(plat::tick_ms(), 1000u);
    plat::sleep_ms(10000);  // returns at once
    plat::sleep_ms(1);
    // 1000 at the start plus sleeps of 10000 and 1 gives 11001.
    EXPECT_EQ(plat::tick_ms(), 11001u);
    plat::install_clock(nullptr);

    EXPECT_EQ(vc.sleeps, (std::vector<uint32_t>{10000, 1}));
    const uint32_t start = plat::tick_ms();
    plat::sleep_ms(50);
    const uint32_t elapsed = plat::tick_ms() - start;
    EXPECT_GE(elapsed, 49u);
    EXPECT_LT(elapsed, 400u);
    // Still 2: the 50 ms sleep went to the real clock and did not reach the removed one.
    EXPECT_EQ(vc.sleeps.size(), 2u);
}

TEST(Clock, ShortSleepsLastAboutTheirTime) {
    const uint32_t start = plat::tick_ms();
    for (int i = 0; i < 20; ++i) plat::sleep_ms(1);
    const uint32_t elapsed = plat::tick_ms() - start;
    EXPECT_GE(elapsed, 19u);
    // A 1 ms sleep rounded up to a 15.6 ms timer period would take 300 ms.
    EXPECT_LT(elapsed, 250u);
}

// ---------------------------------------------------------------------------
std::atomic<uint32_t> g_exit_calls{0};
// The callback receives nothing but a thread id, so its findings go into globals; they are atomic
// because it runs on the ending thread.
std::atomic<uint32_t> g_exit_arg{0};
std::atomic<uint32_t> g_exit_ran_on{0};

void record_thread_exit(uint32_t thread_id) {
    g_exit_calls.fetch_add(1);
    g_exit_arg = thread_id;
    g_exit_ran_on = plat::current_thread_id();
}

TEST(ThreadExitHook, RunsOnceOnTheEndingArmedThreadWithItsId) {
    plat::set_thread_exit_callback(record_thread_exit);
    // Arming 0, 1 or 2 times must give 0, 1 and 1 calls: a second arm on the same thread adds
    // none.
    for (int arms : {0, 1, 2}) {
        SCOPED_TRACE(arms);
        g_exit_calls = 0;
        g_exit_arg = 0;
        uint32_t id = 0;
        std::thread([&] {
            id = plat::current_thread_id();
            for (int i = 0; i < arms; ++i) plat::arm_thread_exit_hook();
        }).join();
        EXPECT_NE(id, plat::current_thread_id());
        // Read right after the join, so the hook must have run before the join returns.
        EXPECT_EQ(g_exit_calls.load(), arms ? 1u : 0u);
        if (arms) {
            EXPECT_EQ(g_exit_arg.load(), id);
            EXPECT_EQ(g_exit_ran_on.load(), id);
        }
    }
    // Removed so that threads of later tests do not reach this callback.
    plat::set_thread_exit_callback(nullptr);
}

// ---------------------------------------------------------------------------
TEST(Counters, IncrementAndDecrementAreAtomicAndReturnTheNewValue) {
    volatile uint32_t value = 0xFFFFFFFEu;
    EXPECT_EQ(plat::atomic_inc(&value), 0xFFFFFFFFu);
    EXPECT_EQ(plat::atomic_inc(&value), 0u);  // wraps like a Windows LONG counter
    EXPECT_EQ(plat::atomic_dec(&value), 0xFFFFFFFFu);
    value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Two increments and one decrement add 1 per round, so 4 threads of 20000 rounds end
            // at 80000. A lost update in either direction would change the total.
            for (int i = 0; i < 20000; ++i) {
                plat::atomic_inc(&value);
                plat::atomic_inc(&value);
                plat::atomic_dec(&value);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(static_cast<uint32_t>(value), 80000u);
}

TEST(Process, IdsAndLiveness) {
    EXPECT_NE(plat::current_process_id(), 0u);
    EXPECT_TRUE(plat::process_alive(plat::current_process_id()));
    // Process id 0 counts as not alive.
    EXPECT_FALSE(plat::process_alive(0));
    uint32_t other = 0;
    std::thread([&] { other = plat::current_thread_id(); }).join();
    EXPECT_NE(other, plat::current_thread_id());
}

TEST(CodePage, TestValueOverridesTheDefaultUntilCleared) {
    const uint16_t system = plat::ansi_code_page();
#if !defined(_WIN32)
    EXPECT_EQ(system, 1252);
#endif
    plat::set_ansi_code_page(932);
    EXPECT_EQ(plat::ansi_code_page(), 932);
    // 0 removes the override and is not itself taken as a code page.
    plat::set_ansi_code_page(0);
    EXPECT_EQ(plat::ansi_code_page(), system);
}

}  // namespace
