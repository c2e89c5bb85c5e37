// Process exit against unload on Linux: exit() with a thread still inside the
// library leaves that thread's calls working to the end; dlclose of the shared
// library closes and frees everything and leaves no handler behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/platform/platform.h"
#include "tests/support/multiproc.h"

#if !defined(_WIN32)
#include <dlfcn.h>

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

// Words of the "exit" steps.
enum ExitWord : uint32_t { kCalls, kFailure, kDetached, kCallsAfterDetach };
constexpr uint32_t kCallsWanted = 20;

std::atomic_ref<uint32_t> word(uint32_t* words, ExitWord w) { return std::atomic_ref<uint32_t>(words[w]); }

// Set only in the exiting child: the steps it reports through.
std::atomic<uint32_t*> g_exit_words{nullptr};

// What the shared library's destructor function does, run here by the test
// program's own: detach, then give the looping thread time to call on.
__attribute__((destructor)) void exiting_child_unloads_library() {
    uint32_t* words = g_exit_words.load();
    if (words == nullptr) return;
    frame::process_detach(plat::process_exiting());
    word(words, kDetached).store(1);
    for (int i = 0; i < 5000 && word(words, kCallsAfterDetach).load() < kCallsWanted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

NCL_CHILD_SCENARIO(exit_with_a_thread_inside) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    auto* steps = new Steps("exit");  // stays mapped while the process ends
    CHILD_CHECK(steps->ok(), 11);
    uint32_t* words = steps->words;
    std::thread([words] {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) {
            word(words, kFailure).store(1);
            return;
        }
        for (;;) {
            uint16_t mode = 0;
            const int16_t r = cnc_getdspmode(h, &mode);
            if (r != 0 && word(words, kFailure).load() == 0) word(words, kFailure).store(0x10000u | uint16_t(r));
            word(words, kCalls).fetch_add(1);
            if (word(words, kDetached).load() != 0) word(words, kCallsAfterDetach).fetch_add(1);
        }
    }).detach();
    CHILD_CHECK(steps->wait_for(kCallsWanted, ncltest::kOpeningChildLimitMs, kCalls), 12);  // the first open, then the calls
    g_exit_words.store(words);
    std::exit(0);
}

TEST(ProcessExit, AThreadInsideTheLibraryCallsOnWhileTheProcessExits) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    Steps steps("exit");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self("exit_with_a_thread_inside", {plat::object_prefix()});
    ASSERT_NE(child.pid, 0u);
    // The child's thread makes a first open before its calls.
    EXPECT_EQ(child.wait(ncltest::kOpeningChildLimitMs), 0);
    EXPECT_EQ(steps.get(kFailure), 0u) << "first failing result: " << int16_t(steps.get(kFailure) & 0xFFFF);
    EXPECT_EQ(steps.get(kDetached), 1u);
    EXPECT_GE(steps.get(kCallsAfterDetach), kCallsWanted);
}

// The shared library loaded and unloaded twice: each unload closes what its
// load made, and exit() afterwards calls nothing of an unloaded copy. The test
// copy of the library is pointed at this run's own served link (the production
// link may be served by another test's simulator, or by none), so the open in
// each round succeeds and the unload has a handle to close.
NCL_CHILD_SCENARIO(load_and_unload_twice) {
    setenv("NCL_LIFECYCLE_PREFIX", args.at(0).c_str(), 1);
    for (int round = 0; round < 2; ++round) {
        void* lib = dlopen(NCL_LIFECYCLE_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
        CHILD_CHECK(lib != nullptr, 10);
        auto open = reinterpret_cast<int16_t (*)(uint32_t, uint16_t*)>(dlsym(lib, "cnc_allclibhndl2"));
        CHILD_CHECK(open != nullptr, 11);
        uint16_t h = 0;
        CHILD_CHECK(open(0, &h) == 0, 12);
        CHILD_CHECK(dlclose(lib) == 0, 13);
        CHILD_CHECK(dlopen(NCL_LIFECYCLE_LIB_PATH, RTLD_NOW | RTLD_NOLOAD) == nullptr, 14);
    }
    return 0;
}

TEST(ProcessExit, UnloadingTheSharedLibraryLeavesNothingBehind) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    EXPECT_EQ(ncltest::spawn_self("load_and_unload_twice", {plat::object_prefix()}).wait(kChildLimitMs), 0);
}

}  // namespace

#endif
