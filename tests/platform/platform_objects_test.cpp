// Named mappings and mutexes, within one process and across processes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/platform.h"
#include "tests/support/spawn.h"

#if defined(_WIN32)
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <map>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using plat::WaitResult;

// Child exit codes: 10 + the WaitResult of a try, or these.
constexpr int kChildOk = 0;
// Also the code that a child ends with when its scenario name is not known; the last harness test
// relies on that.
constexpr int kChildSetupFailed = 2;
// For a child that found other bytes or counts than expected. race_create also uses it when its
// mutex wait answers anything but Acquired.
constexpr int kChildWrongData = 3;
// A child told to hang returns this if it outlives its own time limit without being killed.
constexpr int kChildNotKilled = 4;
// Keeps the result of a try clear of the codes above, so a WaitResult of 0 arrives as 10 and
// cannot be read as kChildOk.
constexpr int kTryBase = 10;

// Bounds the parent's waits for a child as well as the children's own polling loops, so neither
// side stays blocked when the other one fails.
constexpr uint32_t kChildTimeoutMs = 20000;

int try_code(WaitResult r) { return kTryBase + static_cast<int>(r); }

// The process id keeps runs at the same time apart. A child must be handed the parent's prefix as
// an argument, since its own id would give different names.
std::string run_prefix() { return "t" + std::to_string(plat::current_process_id()) + "_"; }

struct NamedObjects : ::testing::Test {
    std::vector<std::string> used;

    void SetUp() override { plat::set_object_prefix(run_prefix().c_str()); }
    void TearDown() override {
        // Cleared first, because a failed ASSERT may have left the test body with a plan still
        // set.
        plat::clear_faults();
        for (const std::string& n : used) {
            // The list does not record what kind of object a name belongs to, so both unlinks are
            // tried on each name.
            plat::mapping_unlink(n.c_str());
            plat::mutex_unlink(n.c_str());
        }
    }
    // A name of this test; removed at the end (POSIX objects outlive us).
    std::string name(const char* what) {
        // Starts with the running test's name, so tests that all ask for "m" get different
        // objects. In RegistryCountsEveryOpenHandle, name("a") gives
        // "RegistryCountsEveryOpenHandle_a".
        std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        n += "_";
        n += what;
        // A name asked for twice is listed twice, and some names have no object at all, so the
        // unlinks in TearDown also meet absent names.
        used.push_back(n);
        return n;
    }
};

// Runs `body` on a thread of its own and returns what it returned.
template <typename F>
auto on_other_thread(F body) {
    // Value-initialized, then assigned on the thread; the join before the return makes the read
    // see it. The body's result type therefore needs a default value.
    decltype(body()) result{};
    std::thread([&] { result = body(); }).join();
    return result;
}

// ---------------------------------------------------------------------------
// Mutex within one process.

TEST_F(NamedObjects, MutexIsRecursivePerThreadAndExcludesOtherThreads) {
    plat::NamedMutex* m = plat::mutex_create_or_open(name("m").c_str());
    ASSERT_NE(m, nullptr);
    // Releases what it acquires. Otherwise the probing thread would end as the owner and a later
    // wait would report Abandoned.
    auto other_try = [&](uint32_t timeout) {
        return on_other_thread([&] {
            const WaitResult r = plat::mutex_wait(m, timeout);
            if (r == WaitResult::Acquired) plat::mutex_release(m);
            return r;
        });
    };
    EXPECT_FALSE(plat::mutex_release(m));  // not held
    // This wait and the next nest on one thread, so the mutex is held twice and two releases must
    // follow before another thread can get it.
    EXPECT_EQ(plat::mutex_wait(m, plat::kInfinite), WaitResult::Acquired);
    EXPECT_EQ(plat::mutex_wait(m, 0), WaitResult::Acquired);
    EXPECT_EQ(other_try(0), WaitResult::Timeout);
    // A release from a thread that is not the owner is refused and must not lower the owner's
    // count.
    EXPECT_FALSE(on_other_thread([&] { return plat::mutex_release(m); }));

    EXPECT_TRUE(plat::mutex_release(m));
    const uint32_t start = plat::tick_ms();
    EXPECT_EQ(other_try(100), WaitResult::Timeout);  // still held once
    EXPECT_GE(plat::tick_ms() - start, 90u);

    EXPECT_TRUE(plat::mutex_release(m));
    // The two releases above have used up both holds, so a third one finds nothing to release.
    EXPECT_FALSE(plat::mutex_release(m));
    EXPECT_EQ(other_try(0), WaitResult::Acquired);
    plat::mutex_close(m);
}

TEST_F(NamedObjects, TimedWaitGetsTheMutexWhenReleasedInTime) {
    plat::NamedMutex* m = plat::mutex_create_or_open(name("m").c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(plat::mutex_wait(m, 0), WaitResult::Acquired);
    std::atomic<int> got{-1};
    std::thread waiter([&] {
        const WaitResult r = plat::mutex_wait(m, 5000);
        got = static_cast<int>(r);
        if (r == WaitResult::Acquired) plat::mutex_release(m);
    });
    // About 30 ms into a wait of up to 5000 ms, so the release should reach a thread that is
    // already waiting.
    plat::sleep_ms(30);
    EXPECT_TRUE(plat::mutex_release(m));
    waiter.join();
    EXPECT_EQ(got.load(), static_cast<int>(WaitResult::Acquired));
    plat::mutex_close(m);
}

TEST_F(NamedObjects, MutexOfAThreadThatEndedIsAbandonedThenWorksNormally) {
    const std::string n = name("m");
    plat::NamedMutex* m = plat::mutex_create_or_open(n.c_str());
    ASSERT_NE(m, nullptr);
    std::thread([&] {
        // Held twice: the new owner must still need only one release.
        EXPECT_EQ(plat::mutex_wait(m, 0), WaitResult::Acquired);
        EXPECT_EQ(plat::mutex_wait(m, 0), WaitResult::Acquired);
    }).join();
    // Abandoned still makes the caller the owner, which is why a release follows. The state is
    // reported once: the waits after it answer Acquired.
    EXPECT_EQ(plat::mutex_wait(m, 1000), WaitResult::Abandoned);
    EXPECT_TRUE(plat::mutex_release(m));
    EXPECT_EQ(on_other_thread([&] {
                  const WaitResult r = plat::mutex_wait(m, 0);
                  if (r == WaitResult::Acquired) plat::mutex_release(m);
                  return r;
              }),
              WaitResult::Acquired);
    EXPECT_EQ(plat::mutex_wait(m, 0), WaitResult::Acquired);
    EXPECT_TRUE(plat::mutex_release(m));
    plat::mutex_close(m);
}

TEST_F(NamedObjects, RegistryCountsEveryOpenHandle) {
    const std::string a = name("a");
    const std::string b = name("b");
    // Taken as a starting point, so the check does not depend on what else the process has open.
    const std::size_t base = plat::open_object_count();
    plat::NamedMutex* m1 = plat::mutex_create_or_open(a.c_str());
    plat::NamedMutex* m2 = plat::mutex_create_or_open(a.c_str());
    void* view = nullptr;
    plat::Mapping* map = plat::mapping_create_or_open(b.c_str(), 64, &view, nullptr);
    ASSERT_TRUE(m1 && m2 && map);
    // Two mutex handles and one mapping. Both mutex handles have the same name, so the count goes
    // by handle and not by object.
    EXPECT_EQ(plat::open_object_count(), base + 3);
    EXPECT_TRUE(plat::object_is_open(a.c_str()));
    EXPECT_TRUE(plat::object_is_open(b.c_str()));
    EXPECT_FALSE(plat::object_is_open(name("never").c_str()));

    // Two handles, one object: a hold through one excludes a thread using the other.
    ASSERT_EQ(plat::mutex_wait(m1, 0), WaitResult::Acquired);
    // Tried from another thread, because on this one the wait would be a re-entry by the owner and
    // succeed.
    EXPECT_EQ(on_other_thread([&] { return plat::mutex_wait(m2, 0); }), WaitResult::Timeout);
    EXPECT_TRUE(plat::mutex_release(m1));

    plat::mutex_close(m1);
    // m2 still refers to the object, so the name counts as open until its last handle is closed.
    EXPECT_TRUE(plat::object_is_open(a.c_str()));
    EXPECT_EQ(plat::mutex_wait(m2, 0), WaitResult::Acquired);
    EXPECT_TRUE(plat::mutex_release(m2));
    plat::mutex_close(m2);
    plat::mapping_close(map);
    EXPECT_FALSE(plat::object_is_open(a.c_str()));
    EXPECT_FALSE(plat::object_is_open(b.c_str()));
    EXPECT_EQ(plat::open_object_count(), base);
    // Both close functions accept null; the fault plan test and wait_until_held rely on this.
    plat::mutex_close(nullptr);
    plat::mapping_close(nullptr);
}

// ---------------------------------------------------------------------------
// Mapping within one process.

TEST_F(NamedObjects, MappingIsCreatedZeroedAndSharedByLaterOpens) {
    const std::string n = name("map");
    // Not a multiple of a 4096-byte page, so the recorded size, 5000, can be told from the 8192
    // bytes that whole pages would give.
    constexpr uint32_t kSize = 5000;
    void* v1 = nullptr;
    bool created = false;
    plat::Mapping* m1 = plat::mapping_create_or_open(n.c_str(), kSize, &v1, &created);
    ASSERT_NE(m1, nullptr);
    EXPECT_TRUE(created);
    auto* b1 = static_cast<unsigned char*>(v1);
    for (uint32_t i = 0; i < kSize; ++i) ASSERT_EQ(b1[i], 0) << "byte " << i;
    std::memcpy(b1, "first", 5);
    // The last byte shows that the view reaches the full size asked for; the second view reads it
    // back below.
    b1[kSize - 1] = 0x5A;

    void* v2 = nullptr;
    // Preset to the wrong answer, so the false checked below must have been written by the call.
    created = true;
    plat::Mapping* m2 = plat::mapping_create_or_open(n.c_str(), kSize, &v2, &created);
    ASSERT_NE(m2, nullptr);
    EXPECT_FALSE(created);
    auto* b2 = static_cast<unsigned char*>(v2);
    EXPECT_EQ(std::memcmp(b2, "first", 5), 0);
    EXPECT_EQ(b2[kSize - 1], 0x5A);
    // Written through the second view and read through the first, which shows one memory behind
    // both and not a copy made at opening.
    b2[7] = 0x77;
    EXPECT_EQ(b1[7], 0x77);

    void* v3 = nullptr;
    uint32_t size = 0;
    // Size 0 asks for the object whatever its size; the real one comes back through the last
    // argument.
    plat::Mapping* m3 = plat::mapping_open_existing(n.c_str(), 0, &v3, &size);
    ASSERT_NE(m3, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(v3)[7], 0x77);
    EXPECT_EQ(size, kSize);  // the recorded size, not whole pages
    plat::mapping_close(m3);
    plat::mapping_close(m2);
    plat::mapping_close(m1);
}

TEST_F(NamedObjects, MappingOfAnotherSizeOrAbsentIsRefused) {
    const std::string n = name("map");
    void* view = nullptr;
    plat::Mapping* m = plat::mapping_create_or_open(n.c_str(), 100, &view, nullptr);
    ASSERT_NE(m, nullptr);
    void* other = nullptr;
    uint32_t size = 0;
    // The size has to match exactly: an existing mapping of 100 bytes is neither grown nor opened
    // when 10000 are asked for, by creating or by opening.
    EXPECT_EQ(plat::mapping_create_or_open(n.c_str(), 10000, &other, nullptr), nullptr);
    EXPECT_EQ(plat::mapping_open_existing(n.c_str(), 10000, &other, &size), nullptr);
    EXPECT_EQ(plat::mapping_open_existing(name("absent").c_str(), 0, &other, &size), nullptr);
    EXPECT_EQ(plat::mapping_open_existing(name("absent").c_str(), 100, &other, &size), nullptr);
    // Size 0 stands for "any size" when opening, but a new mapping cannot be made with it.
    EXPECT_EQ(plat::mapping_create_or_open(name("empty").c_str(), 0, &other, nullptr), nullptr);
    // Sizes within the same last page are told apart too: the busy-byte
    // mappings of 161 and 644 bytes must not take a mapping of 100.
    EXPECT_EQ(plat::mapping_create_or_open(n.c_str(), 161, &other, nullptr), nullptr);
    EXPECT_EQ(plat::mapping_create_or_open(n.c_str(), 644, &other, nullptr), nullptr);
    EXPECT_EQ(plat::mapping_open_existing(n.c_str(), 161, &other, &size), nullptr);
    // After all the refused calls the first object is still there with its 100 bytes, so a refusal
    // leaves it unchanged.
    plat::Mapping* same = plat::mapping_open_existing(n.c_str(), 0, &other, &size);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(size, 100u);
    plat::mapping_close(same);
    plat::mapping_close(m);
}

TEST_F(NamedObjects, MutexAndMappingDoNotOpenEachOther) {
    const std::string n = name("both");
    plat::NamedMutex* mutex = plat::mutex_create_or_open(n.c_str());
    ASSERT_NE(mutex, nullptr);
    void* view = nullptr;
    // The name already belongs to a mutex that is still open, so creating a mapping under it
    // fails, and so does opening one with any size accepted.
    EXPECT_EQ(plat::mapping_create_or_open(n.c_str(), 64, &view, nullptr), nullptr);
    EXPECT_EQ(plat::mapping_open_existing(n.c_str(), 0, &view, nullptr), nullptr);
    // ... and the mutex is unharmed.
    EXPECT_EQ(plat::mutex_wait(mutex, 0), WaitResult::Acquired);
    EXPECT_TRUE(plat::mutex_release(mutex));
    plat::mutex_close(mutex);
}

TEST_F(NamedObjects, FaultPlanFailsMappingAndMutexCreation) {
    void* view = nullptr;
    // The second field makes the creation of mappings fail; the zeros leave the heap and mutex
    // plans off.
    plat::set_faults(plat::Faults{0, true, 0});
    EXPECT_EQ(plat::mapping_create_or_open(name("map").c_str(), 64, &view, nullptr), nullptr);
    plat::clear_faults();
    // The same name works once the plan is cleared, so the failed attempt left nothing behind that
    // blocks it.
    plat::Mapping* map = plat::mapping_create_or_open(name("map").c_str(), 64, &view, nullptr);
    EXPECT_NE(map, nullptr);
    plat::mapping_close(map);

    // The third field counts mutex creations and fails from that one on: number 1 succeeds and 2,
    // 3 and 4 fail. The heap plan differs, as it fails a single allocation.
    plat::set_faults(plat::Faults{0, false, 2});
    std::vector<plat::NamedMutex*> made;
    for (int i = 1; i <= 4; ++i) {
        plat::NamedMutex* m = plat::mutex_create_or_open(name(("m" + std::to_string(i)).c_str()).c_str());
        EXPECT_EQ(m != nullptr, i < 2) << "creation " << i;
        made.push_back(m);
    }
    plat::clear_faults();
    made.push_back(plat::mutex_create_or_open(name("after").c_str()));
    EXPECT_NE(made.back(), nullptr);
    // Three of the entries are null, which mutex_close accepts.
    for (plat::NamedMutex* m : made) plat::mutex_close(m);
}

// ---------------------------------------------------------------------------
// Across processes. Every child gets the prefix first.

// A one-word mapping between parent and child: the child raises it to
// kFlagHolding, the parent answers kFlagGo.
constexpr uint32_t kFlagHolding = 1;
// The word starts at 0, as a new mapping is zeroed, and moves to 1 by the child and then to 2 by
// the parent.
constexpr uint32_t kFlagGo = 2;

// Gives atomic access to the first word of a view, so that a store in one process and a load in
// another do not race. The view must be aligned for a uint32_t.
std::atomic_ref<uint32_t> flag_word(void* view) { return std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(view)); }

// Makes one attempt without waiting and reports the outcome as its exit code. Acquired and
// Abandoned both grant ownership, so both are followed by a release; the code still tells the
// parent which of them it was.
NCL_CHILD_SCENARIO(try_mutex) {
    plat::set_object_prefix(args.at(0).c_str());
    plat::NamedMutex* m = plat::mutex_create_or_open(args.at(1).c_str());
    if (!m) return kChildSetupFailed;
    const WaitResult r = plat::mutex_wait(m, 0);
    if (r == WaitResult::Acquired || r == WaitResult::Abandoned) plat::mutex_release(m);
    plat::mutex_close(m);
    return try_code(r);
}

// args: prefix, mutex name, flag name, "exit" (return while holding, once the
// parent says go) or "hang" (wait to be killed).
NCL_CHILD_SCENARIO(hold_mutex) {
    plat::set_object_prefix(args.at(0).c_str());
    plat::NamedMutex* m = plat::mutex_create_or_open(args.at(1).c_str());
    // The mutex is taken before the flag is raised, so a parent that sees kFlagHolding knows that
    // the child already owns it. An Abandoned answer counts as a failed setup.
    if (!m || plat::mutex_wait(m, plat::kInfinite) != WaitResult::Acquired) return kChildSetupFailed;
    void* view = nullptr;
    plat::Mapping* flag = plat::mapping_create_or_open(args.at(2).c_str(), sizeof(uint32_t), &view, nullptr);
    if (!flag) return kChildSetupFailed;
    flag_word(view).store(kFlagHolding);
    const bool hang = args.at(3) == "hang";
    const uint32_t start = plat::tick_ms();
    while (plat::tick_ms() - start < kChildTimeoutMs) {
        // A child told to hang ignores the go signal and keeps polling until it is killed or its
        // 20 s are over.
        if (!hang && flag_word(view).load() == kFlagGo) break;
        plat::sleep_ms(1);
    }
    // The flag's mapping is closed, but the mutex is neither released nor closed: ending the
    // process while it is held is what the parent wants to observe.
    plat::mapping_close(flag);
    return hang ? kChildNotKilled : kChildOk;  // the mutex is still held
}

// args: prefix, mapping name, size. Expects "ping" at 0, answers "pong" at 4.
NCL_CHILD_SCENARIO(map_peer) {
    plat::set_object_prefix(args.at(0).c_str());
    const uint32_t size = static_cast<uint32_t>(std::stoul(args.at(2)));
    void* view = nullptr;
    // Preset to true, so a call that does not write it counts as a failure. The parent has already
    // made the mapping, and the child must find that one.
    bool created = true;
    plat::Mapping* m = plat::mapping_create_or_open(args.at(1).c_str(), size, &view, &created);
    if (!m || created) return kChildSetupFailed;
    auto* bytes = static_cast<char*>(view);
    // "ping" is checked before "pong" is written, so a child that got a fresh, zeroed mapping
    // stops with kChildWrongData.
    if (std::memcmp(bytes, "ping", 4) != 0) return kChildWrongData;
    std::memcpy(bytes + 4, "pong", 4);
    plat::mapping_close(m);
    return kChildOk;
}

// Waits until the child holds its mutex; returns the flag's mapping, or null
// when the child never got there.
plat::Mapping* wait_until_held(const std::string& flag_name, ncltest::ChildProcess& child, void** view) {
    const uint32_t start = plat::tick_ms();
    while (plat::tick_ms() - start < kChildTimeoutMs) {
        // Returns null until the child has created the flag, and the loop simply tries again.
        plat::Mapping* flag = plat::mapping_open_existing(flag_name.c_str(), sizeof(uint32_t), view, nullptr);
        // The mapping is handed over open, with its address in *view, and the caller has to close
        // it.
        if (flag && flag_word(*view).load() == kFlagHolding) return flag;
        plat::mapping_close(flag);
        // wait(0) answers -1 while the child runs, so another value means that it ended without
        // raising the flag.
        if (child.wait(0) != -1) return nullptr;  // ended early
        plat::sleep_ms(5);
    }
    return nullptr;
}

TEST_F(NamedObjects, MutexHeldByOneProcessIsTimeoutForAnother) {
    const std::string n = name("m");
    plat::NamedMutex* m = plat::mutex_create_or_open(n.c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(plat::mutex_wait(m, 0), WaitResult::Acquired);
    // The child opens its own handle by name. It must be refused while the parent holds the mutex
    // and succeed after the release, giving the codes for Timeout and then Acquired.
    EXPECT_EQ(ncltest::spawn_self("try_mutex", {run_prefix(), n}).wait(kChildTimeoutMs),
              try_code(WaitResult::Timeout));
    EXPECT_TRUE(plat::mutex_release(m));
    EXPECT_EQ(ncltest::spawn_self("try_mutex", {run_prefix(), n}).wait(kChildTimeoutMs),
              try_code(WaitResult::Acquired));
    plat::mutex_close(m);
}

TEST_F(NamedObjects, MutexOfAProcessThatDiedIsAbandonedThenWorksNormally) {
    // The owner ends in two ways, by returning normally and by being killed. Both must look the
    // same to the next waiter.
    for (const char* how : {"exit", "hang"}) {
        SCOPED_TRACE(how);
        // The names carry the way of ending, so the second round starts with objects that the
        // first has not touched.
        const std::string n = name((std::string("m_") + how).c_str());
        const std::string flag = name((std::string("flag_") + how).c_str());
        plat::NamedMutex* m = plat::mutex_create_or_open(n.c_str());
        ASSERT_NE(m, nullptr);
        ncltest::ChildProcess child = ncltest::spawn_self("hold_mutex", {run_prefix(), n, flag, how});
        ASSERT_NE(child.pid, 0u);
        void* view = nullptr;
        plat::Mapping* held = wait_until_held(flag, child, &view);
        ASSERT_NE(held, nullptr);
        // Proves that the child really holds the mutex; otherwise the Abandoned below would say
        // nothing about its death.
        EXPECT_EQ(plat::mutex_wait(m, 0), WaitResult::Timeout);
        if (std::string(how) == "exit") {
            flag_word(view).store(kFlagGo);
            EXPECT_EQ(child.wait(kChildTimeoutMs), kChildOk);
        } else {
            child.kill();  // the wait below may start while the child is being torn down
        }
        plat::mapping_close(held);
        // The parent kept its handle open all the time, so the object outlived its owner and can
        // report the abandonment. The 1000 ms leave room for a killed child to go.
        EXPECT_EQ(plat::mutex_wait(m, 1000), WaitResult::Abandoned);
        EXPECT_TRUE(plat::mutex_release(m));
        // In the "exit" round this is a second wait for the same child, so wait has to give a code
        // again after the child has been collected.
        EXPECT_NE(child.wait(kChildTimeoutMs), -1);
        EXPECT_FALSE(plat::process_alive(child.pid));

        EXPECT_EQ(plat::mutex_wait(m, 0), WaitResult::Acquired);
        EXPECT_TRUE(plat::mutex_release(m));
        EXPECT_EQ(ncltest::spawn_self("try_mutex", {run_prefix(), n}).wait(kChildTimeoutMs),
                  try_code(WaitResult::Acquired));
        plat::mutex_close(m);
    }
}

TEST_F(NamedObjects, MappingIsSharedWithAnotherProcess) {
    const std::string n = name("map");
    constexpr uint32_t kSize = 256;
    void* view = nullptr;
    bool created = false;
    plat::Mapping* m = plat::mapping_create_or_open(n.c_str(), kSize, &view, &created);
    ASSERT_NE(m, nullptr);
    // The child reports a failed setup if it makes the mapping itself, so the parent must have
    // made it first.
    ASSERT_TRUE(created);
    std::memcpy(view, "ping", 4);
    EXPECT_EQ(ncltest::spawn_self("map_peer", {run_prefix(), n, std::to_string(kSize)}).wait(kChildTimeoutMs),
              kChildOk);
    EXPECT_EQ(std::memcmp(static_cast<char*>(view) + 4, "pong", 4), 0);
    plat::mapping_close(m);
}

// args: prefix, start-line mapping, mapping, mutex, number of children.
// Waits at the start line, then creates or opens both objects at once with
// the other children and counts itself in under the mutex; exits with
// kCreatedBase + 1 when it made the mapping.
constexpr int kCreatedBase = 20;

// words[0] counts children in two phases and words[1] is the parent's start signal. Each child
// reports in, waits for the signal, races to create, adds itself to the count under the mutex, and
// stays until the others have done so too.
NCL_CHILD_SCENARIO(race_create) {
    plat::set_object_prefix(args.at(0).c_str());
    void* line_view = nullptr;
    plat::Mapping* line = plat::mapping_open_existing(args.at(1).c_str(), sizeof(uint32_t) * 2, &line_view, nullptr);
    if (!line) return kChildSetupFailed;
    auto* words = static_cast<uint32_t*>(line_view);
    std::atomic_ref<uint32_t>(words[0]).fetch_add(1);
    const uint32_t start = plat::tick_ms();
    // Polls without sleeping, so the children leave the line close together and their create calls
    // are likely to overlap.
    while (std::atomic_ref<uint32_t>(words[1]).load() == 0) {
        if (plat::tick_ms() - start > kChildTimeoutMs) return kChildSetupFailed;
    }
    void* view = nullptr;
    bool created = false;
    plat::Mapping* m = plat::mapping_create_or_open(args.at(2).c_str(), 64, &view, &created);
    plat::NamedMutex* mutex = plat::mutex_create_or_open(args.at(3).c_str());
    if (!m || !mutex) return kChildSetupFailed;
    if (plat::mutex_wait(mutex, kChildTimeoutMs) != WaitResult::Acquired) return kChildWrongData;
    // Under the shared mutex: a plain increment is enough if the mutex is one.
    auto* count = static_cast<uint32_t*>(view);
    const uint32_t before = *count;
    // Widens the gap between the read and the write. If two children were inside together, both
    // could read 1 and write 2, and the final count would fall short.
    plat::sleep_ms(1);
    *count = before + 1;
    plat::mutex_release(mutex);
    // All hold both objects until each has counted itself in: then every
    // one sees every count (Windows objects would go with their last handle).
    const uint32_t children = static_cast<uint32_t>(std::stoul(args.at(4)));
    // Second phase on the same word: with 4 children it stood at 4 after the start line and
    // reaches 8 when all have counted themselves in.
    std::atomic_ref<uint32_t>(words[0]).fetch_add(1);
    while (std::atomic_ref<uint32_t>(words[0]).load() < 2 * children) {
        if (plat::tick_ms() - start > kChildTimeoutMs) return kChildSetupFailed;
    }
    // Read under the mutex again, as the count is a plain word that the other children wrote under
    // it.
    if (plat::mutex_wait(mutex, kChildTimeoutMs) != WaitResult::Acquired) return kChildWrongData;
    const uint32_t seen = *count;
    plat::mutex_release(mutex);
    if (seen != children) return kChildWrongData;
    plat::mutex_close(mutex);
    plat::mapping_close(m);
    plat::mapping_close(line);
    return kCreatedBase + (created ? 1 : 0);
}

// Several processes create the same mapping and mutex at the same moment:
// one of them makes each object and all of them share it.
TEST_F(NamedObjects, ProcessesCreatingOneObjectAtOnceShareIt) {
    const std::string line_name = name("line"), map_name = name("map"), mutex_name = name("m");
    void* line_view = nullptr;
    // Two words, both 0 in a new mapping, so no child can pass the start line before the parent
    // stores 1.
    plat::Mapping* line = plat::mapping_create_or_open(line_name.c_str(), sizeof(uint32_t) * 2, &line_view, nullptr);
    ASSERT_NE(line, nullptr);
    auto* words = static_cast<uint32_t*>(line_view);
    constexpr int kChildren = 4;
    std::vector<ncltest::ChildProcess> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(ncltest::spawn_self("race_create", {run_prefix(), line_name, map_name, mutex_name,
                                                               std::to_string(kChildren)}));
    }
    const uint32_t start = plat::tick_ms();
    // Bounded, so a child that failed to start cannot block the parent; the exit codes below then
    // show the failure.
    while (std::atomic_ref<uint32_t>(words[0]).load() < kChildren && plat::tick_ms() - start < kChildTimeoutMs) {
        plat::sleep_ms(1);
    }
    std::atomic_ref<uint32_t>(words[1]).store(1);
    int made = 0;
    for (ncltest::ChildProcess& c : children) {
        const int code = c.wait(kChildTimeoutMs);
        EXPECT_TRUE(code == kCreatedBase || code == kCreatedBase + 1) << code;
        // Codes 20 and 21 both mean success, and 21 marks the creator. With 4 children the
        // expected result is one 21 and three 20s.
        made += code == kCreatedBase + 1 ? 1 : 0;
    }
    EXPECT_EQ(made, 1);
    plat::mapping_close(line);
}

TEST(ChildHarness, UnknownScenarioEndsWithCodeTwo) {
    EXPECT_EQ(ncltest::spawn_self("no_such_scenario", {}).wait(kChildTimeoutMs), kChildSetupFailed);
}

// ---------------------------------------------------------------------------
// POSIX: objects that outlive processes.
#if !defined(_WIN32)

std::string shm_path(const std::string& n) { return "/dev/shm/" + run_prefix() + n; }

TEST_F(NamedObjects, PosixObjectsHaveMode0660WhateverTheUmask) {
    const std::string map_name = name("map");
    const std::string mutex_name = name("m");
    // This mask would cut a requested 0660 down to 0600, so finding 0660 shows that the mode does
    // not depend on it. The old mask comes back right after the two creations, as it applies to
    // the whole process.
    const mode_t old_mask = umask(077);
    void* view = nullptr;
    plat::Mapping* map = plat::mapping_create_or_open(map_name.c_str(), 64, &view, nullptr);
    plat::NamedMutex* mutex = plat::mutex_create_or_open(mutex_name.c_str());
    umask(old_mask);
    ASSERT_TRUE(map && mutex);
    for (const std::string& n : {map_name, mutex_name}) {
        struct stat st{};
        ASSERT_EQ(stat(shm_path(n).c_str(), &st), 0) << n;
        EXPECT_EQ(st.st_mode & 0777, 0660u) << n;
    }
    plat::mapping_close(map);
    plat::mutex_close(mutex);
    // Closing leaves the files in place on POSIX; the stat calls below show that unlinking is what
    // removes them.
    plat::mapping_unlink(map_name.c_str());
    plat::mutex_unlink(mutex_name.c_str());
    struct stat st{};
    EXPECT_NE(stat(shm_path(map_name).c_str(), &st), 0);
    EXPECT_NE(stat(shm_path(mutex_name).c_str(), &st), 0);
}

TEST_F(NamedObjects, PosixNamesWithSlashesAreEscapedIntoDistinctObjects) {
    // Escaping must keep these apart: '%' is escaped as well.
    const std::vector<std::string> names = {name("a/b"), name("a%2Fb"), name("a\\b"), name("a%5Cb")};
    std::vector<plat::Mapping*> maps;
    for (std::size_t i = 0; i < names.size(); ++i) {
        void* view = nullptr;
        bool created = false;
        maps.push_back(plat::mapping_create_or_open(names[i].c_str(), 16, &view, &created));
        ASSERT_NE(maps.back(), nullptr) << names[i];
        // If two names were escaped to the same object, the later one would open the earlier and
        // report created as false.
        EXPECT_TRUE(created) << names[i];
    }
    for (plat::Mapping* m : maps) plat::mapping_close(m);
    // Removing "a/b" must leave "a%2Fb" alone, so unlinking has to escape names the same way as
    // creating does.
    plat::mapping_unlink(names[0].c_str());
    void* view = nullptr;
    EXPECT_EQ(plat::mapping_open_existing(names[0].c_str(), 0, &view, nullptr), nullptr);
    plat::Mapping* m = plat::mapping_open_existing(names[1].c_str(), 0, &view, nullptr);
    EXPECT_NE(m, nullptr);
    plat::mapping_close(m);
}

// The segment header as the layer lays it out: version, init state, kind,
// size of the caller's bytes, creator's process id, in 64 bytes.
constexpr uint32_t kLayerVersion = 2;
// The caller's view starts behind these 64 bytes, so its first byte is the first one after the
// header.
constexpr size_t kHeader = 64;

// Plants a leftover segment: a header ahead of bytes that are not zero.
void plant_leftover(const std::string& n, uint32_t version, uint32_t init_state, uint32_t creator,
                    size_t bytes_after = 4096 - kHeader, uint32_t kind = 1) {
    // Builds the same name as shm_path, in the form shm_open takes, so the layer finds the planted
    // object when asked for n.
    const std::string shm = "/" + run_prefix() + n;
    // O_EXCL makes this fail if the name is already in use, so the planted bytes are sure to be in
    // a new object.
    const int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // 0xEE marks old content, and a fresh object would read 0 instead. The default size gives 64 +
    // 4032 = 4096 bytes in all.
    std::vector<unsigned char> bytes(kHeader + bytes_after, 0xEE);
    const uint32_t size = static_cast<uint32_t>(bytes_after);
    // The first 20 of the 64 header bytes; the other 44 keep the 0xEE filler.
    const uint32_t header[5] = {version, init_state, kind, size, creator};
    std::memcpy(bytes.data(), header, sizeof header);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// The id of a process that has ended.
uint32_t ended_process_id() {
    // An unknown scenario makes the child end at once. The wait below is needed before its id can
    // stand for a process that is gone.
    ncltest::ChildProcess child = ncltest::spawn_self("no_such_scenario", {});
    const uint32_t pid = child.pid;
    child.wait(kChildTimeoutMs);
    return pid;
}

// Another format version, or a creator that died before it finished: each is
// replaced by a fresh object.
TEST_F(NamedObjects, PosixStaleSegmentsAreReplaced) {
    struct Case {
        const char* what;
        uint32_t version;
        uint32_t init_state;
        uint32_t creator;
    };
    const uint32_t gone = ended_process_id();
    ASSERT_NE(gone, 0u);
    // Each case has one ground for replacement: the first is finished (state 2) but of another
    // version, the second has the right version but stopped in state 1.
    for (const Case& c : {Case{"version", 0x7777u, 2u, gone}, Case{"unfinished", kLayerVersion, 1u, gone}}) {
        SCOPED_TRACE(c.what);
        const std::string map_name = name((std::string("map_") + c.what).c_str());
        plant_leftover(map_name, c.version, c.init_state, c.creator);
        void* view = nullptr;
        bool created = false;
        plat::Mapping* map = plat::mapping_create_or_open(map_name.c_str(), 64, &view, &created);
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(created);
        // 0 and not 0xEE, so the caller gets new memory and none of the leftover's bytes.
        EXPECT_EQ(static_cast<unsigned char*>(view)[0], 0);
        plat::mapping_close(map);

        const std::string mutex_name = name((std::string("m_") + c.what).c_str());
        // Planted with the default kind 1, which the tests use for mappings. The mutex call
        // replaces it all the same, because the object is stale.
        plant_leftover(mutex_name, c.version, c.init_state, c.creator);
        plat::NamedMutex* mutex = plat::mutex_create_or_open(mutex_name.c_str());
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(plat::mutex_wait(mutex, 0), WaitResult::Acquired);
        EXPECT_TRUE(plat::mutex_release(mutex));
        plat::mutex_close(mutex);
    }
}

// A creator that still runs but takes longer than the first wait is waited
// for: its object is used, not replaced by a second one under its name.
TEST_F(NamedObjects, PosixSegmentOfACreatorThatStillRunsIsWaitedForAndNotReplaced) {
    const std::string n = name("slow");
    // This test's own process is named as the creator, so it is found alive while the segment
    // stays in state 1.
    plant_leftover(n, kLayerVersion, 1u, plat::current_process_id(), 64);
    std::atomic<bool> done{false};
    plat::Mapping* map = nullptr;
    void* view = nullptr;
    bool created = true;
    std::thread opener([&] {
        map = plat::mapping_create_or_open(n.c_str(), 64, &view, &created);
        done = true;
    });
    plat::sleep_ms(1500);  // past the first wait
    // Still waiting after 1.5 s: the opener has neither given up nor made an object of its own.
    EXPECT_FALSE(done.load());
    // The creator finishes.
    const int fd = shm_open(("/" + run_prefix() + n).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    const uint32_t ready = 2;
    // Writes 4 bytes at offset 4, the init state, and changes it from 1 to 2. The rest of the
    // planted segment stays as it was.
    EXPECT_EQ(pwrite(fd, &ready, 4, 4), 4);
    close(fd);
    opener.join();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(static_cast<unsigned char*>(view)[0], 0xEE) << "the creator's bytes, not a fresh object";
    plat::mapping_close(map);
}

// A virtual clock for the openers' waits; `at` runs at every sleep with the
// time reached, as another process would act meanwhile.
struct SegmentClock {
    uint32_t now = 0;
    std::function<void(uint32_t)> at;
    // Time moves before the callback runs, so at(now) sees the moment at which the sleep ends. No
    // real time passes, which lets a 10 s wait finish at once.
    static void sleep(void* ctx, uint32_t ms) {
        auto* c = static_cast<SegmentClock*>(ctx);
        c->now += ms;
        if (c->at) c->at(c->now);
    }
    static uint32_t tick(void* ctx) { return static_cast<SegmentClock*>(ctx)->now; }
    // The installed clock carries this object's address, so the object must stay where it is until
    // its destructor runs.
    SegmentClock() {
        const plat::Clock clock = {sleep, tick, this};
        plat::install_segment_clock(&clock);
    }
    // Runs on an early return from a failed ASSERT too, so later tests get the normal clock back.
    ~SegmentClock() { plat::install_segment_clock(nullptr); }
};

// An object with no header yet, as a creator has it just after making it.
void plant_empty(const std::string& n) {
    const int fd = shm_open(("/" + run_prefix() + n).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
}

// The inode identifies the object behind a name: one that was unlinked and made again while the
// old one still exists has another number. Returns 0 when the name does not exist.
ino_t inode_of(const std::string& n, off_t* size = nullptr) {
    const int fd = shm_open(("/" + run_prefix() + n).c_str(), O_RDONLY, 0);
    if (fd < 0) return 0;
    struct stat st{};
    fstat(fd, &st);
    close(fd);
    if (size != nullptr) *size = st.st_size;
    return st.st_ino;
}

// A segment whose creator is unknown (no id written yet) or still runs is
// waited for up to 10 s and then refused, never replaced: the opener makes no
// second object under the name while its first one may still be made.
TEST_F(NamedObjects, PosixSegmentOfAnUnknownOrRunningCreatorIsRefusedAfterTenSecondsNotReplaced) {
    struct Case {
        const char* what;
        bool empty;
        uint32_t init_state;
        uint32_t creator;
    };
    // Three states that leave the creator's fate open: an object of size 0, a header with creator
    // id 0, and a header in state 1 whose creator is this running process.
    for (const Case& c : {Case{"empty, as just made", true, 0, 0}, Case{"header without a creator", false, 0, 0},
                          Case{"a creator that runs but stalls", false, 1, plat::current_process_id()}}) {
        SCOPED_TRACE(c.what);
        for (const bool mutex : {false, true}) {
            const std::string n = name((std::string(mutex ? "m_" : "map_") + c.what).c_str());
            if (c.empty) plant_empty(n);
            else plant_leftover(n, kLayerVersion, c.init_state, c.creator, 64, mutex ? 2 : 1);
            off_t size_before = 0, size_after = 0;
            const ino_t before = inode_of(n, &size_before);
            // Made anew in every round, so the virtual time starts at 0 and now ends as the sum of
            // the opener's sleeps.
            SegmentClock clock;
            if (mutex) {
                EXPECT_EQ(plat::mutex_create_or_open(n.c_str()), nullptr);
            } else {
                void* view = nullptr;
                bool created = false;
                EXPECT_EQ(plat::mapping_create_or_open(n.c_str(), 64, &view, &created), nullptr);
            }
            // The wait may pass the 10000 ms by less than 100.
            EXPECT_GE(clock.now, 10000u);
            EXPECT_LT(clock.now, 10100u);
            EXPECT_EQ(inode_of(n, &size_after), before) << "the object under the name is still the planted one";
            // Also shows that a refused opener does not grow the empty object: it is still 0
            // bytes, and the planted ones are still 64 + 64 = 128.
            EXPECT_EQ(size_after, size_before);
        }
    }
}

// The name's object changes while an opener waits: a creator that died is
// replaced by another process, whose segment has no id yet. The new object is
// waited for on its own account (not judged by the dead creator) and used.
TEST_F(NamedObjects, PosixSegmentMadeAfreshWhileAnOpenerWaitsIsWaitedForAndUsed) {
    const std::string n = name("afresh");
    const std::string shm = "/" + run_prefix() + n;
    // The creator is dead, so on its own this segment would be replaced; the switch at 900 ms
    // comes before the opener acts on that.
    plant_leftover(n, kLayerVersion, 1u, ended_process_id(), 64);
    SegmentClock clock;
    // Runs inside the opener's sleeps. The times are compared for equality, so the sleeps have to
    // add up to exactly 900 and 2500: steps of 10 ms do, steps of 7 ms would pass both by.
    clock.at = [&](uint32_t now) {
        if (now == 900) {
            // Another process replaces the stale object and has just made its own.
            shm_unlink(shm.c_str());
            // The new object has size 0 and no creator id, so the opener can no longer judge it by
            // the dead process.
            plant_empty(n);
        } else if (now == 2500) {
            // ... and finishes it.
            const int fd = shm_open(shm.c_str(), O_RDWR, 0);
            std::vector<unsigned char> bytes(kHeader + 64, 0xEE);
            // A finished mapping of 64 bytes: state 2, kind 1, with this process as creator.
            // Writing it extends the empty object to 128 bytes.
            const uint32_t header[5] = {kLayerVersion, 2u, 1u, 64u, plat::current_process_id()};
            std::memcpy(bytes.data(), header, sizeof header);
            EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            close(fd);
        }
    };
    void* view = nullptr;
    bool created = true;
    plat::Mapping* map = plat::mapping_create_or_open(n.c_str(), 64, &view, &created);
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(created) << "the other process's object, not a third one";
    EXPECT_EQ(static_cast<unsigned char*>(view)[0], 0xEE);
    plat::mapping_close(map);
}

#endif

// ---------------------------------------------------------------------------
// Windows: an explicit DACL, never a null one.
#if defined(_WIN32)

std::string sid_text(PSID sid) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    // Copied before LocalFree, because the call allocated the text for the caller to release.
    std::string s = text;
    LocalFree(text);
    return s;
}

std::string token_user_sid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // The SID is stored in the same buffer behind the TOKEN_USER and User.Sid points to it, so
    // room for the largest SID is added. The text is made before the buffer goes out of scope.
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    const bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length);
    CloseHandle(token);
    return ok ? sid_text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) : "none";
}

// The DACL of the object `handle` as SID -> allowed rights.
std::map<std::string, DWORD> dacl_of(HANDLE handle, bool* null_dacl) {
    std::map<std::string, DWORD> aces;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    *null_dacl = true;
    // The flag was set to true beforehand, so a failed query counts as a null DACL and cannot pass
    // the caller's check.
    if (GetSecurityInfo(handle, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &sd) != ERROR_SUCCESS)
        return aces;
    *null_dacl = dacl == nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // Skips deny entries and other types, so the map holds granted rights alone.
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // SidStart is the first word of the SID, which lies inside the entry itself. Several
        // entries for one SID are merged by combining their masks.
        aces[sid_text(&allowed->SidStart)] |= allowed->Mask;
    }
    // Freed after the loop, because dacl points into this descriptor.
    LocalFree(sd);
    return aces;
}

// Handles of this process, valid and inheritable ones, found by trying every
// small handle value.
struct HandleCensus {
    size_t valid = 0;
    size_t inheritable = 0;
};
HandleCensus census() {
    HandleCensus c;
    // Handle values are multiples of 4, so this tries 32767 candidates. GetHandleInformation fails
    // for values that are not in use, and those are skipped.
    for (uintptr_t v = 4; v < 0x20000; v += 4) {
        DWORD flags = 0;
        if (!GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags)) continue;
        ++c.valid;
        if (flags & HANDLE_FLAG_INHERIT) ++c.inheritable;
    }
    return c;
}

TEST_F(NamedObjects, WindowsObjectHandlesAreNotInheritable) {
    const HandleCensus before = census();
    plat::NamedMutex* mutex = plat::mutex_create_or_open(name("m").c_str());
    void* view = nullptr;
    plat::Mapping* made = plat::mapping_create_or_open(name("map").c_str(), 64, &view, nullptr);
    plat::Mapping* opened = plat::mapping_create_or_open(name("map").c_str(), 64, &view, nullptr);
    ASSERT_TRUE(mutex && made && opened);
    const HandleCensus after = census();
    // At least 3 more, for the mutex and the two handles to one mapping. The calls may open other
    // handles besides, so the check is not for equality.
    EXPECT_GE(after.valid, before.valid + 3);
    EXPECT_EQ(after.inheritable, before.inheritable);
    // The census does see an inheritable handle.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE event = CreateEventA(&inherit, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // Guards against a census that misses inheritable handles, which would make the comparison
    // above pass for nothing.
    EXPECT_EQ(census().inheritable, before.inheritable + 1);
    CloseHandle(event);
    plat::mapping_close(opened);
    plat::mapping_close(made);
    plat::mutex_close(mutex);
}

TEST_F(NamedObjects, WindowsObjectsGetAnExplicitDaclWithNarrowSharedRights) {
    const std::string mutex_name = name("m");
    const std::string map_name = name("map");
    plat::NamedMutex* mutex = plat::mutex_create_or_open(mutex_name.c_str());
    void* view = nullptr;
    plat::Mapping* map = plat::mapping_create_or_open(map_name.c_str(), 64, &view, nullptr);
    ASSERT_TRUE(mutex && map);
    struct Case {
        HANDLE handle;
        DWORD full;
        DWORD shared;
    };
    // The objects are opened again by their full names with READ_CONTROL, which is enough to read
    // a DACL. The layer's own handles are not needed for it.
    const Case cases[] = {
        {OpenMutexA(READ_CONTROL, FALSE, (run_prefix() + mutex_name).c_str()), MUTEX_ALL_ACCESS,
         SYNCHRONIZE | MUTEX_MODIFY_STATE},
        {OpenFileMappingA(READ_CONTROL, FALSE, (run_prefix() + map_name).c_str()), FILE_MAP_ALL_ACCESS,
         FILE_MAP_READ | FILE_MAP_WRITE},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.handle, nullptr);
        bool null_dacl = true;
        const std::map<std::string, DWORD> aces = dacl_of(c.handle, &null_dacl);
        EXPECT_FALSE(null_dacl);
        // Compared as a whole, so an extra SID or an extra right fails as well as a missing one.
        // If the test runs as SYSTEM, two of the keys are equal and carry the same rights, so the
        // map keeps one entry.
        const std::map<std::string, DWORD> expected = {
            {token_user_sid(), c.full},
            {"S-1-5-18", c.full},      // SYSTEM
            {"S-1-5-32-544", c.full},  // administrators
            {"S-1-5-11", c.shared},    // authenticated users
        };
        EXPECT_EQ(aces, expected);
        CloseHandle(c.handle);
    }
    plat::mutex_close(mutex);
    plat::mapping_close(map);
}

#endif

}  // namespace
