// A test copy of the shared library: the library's own objects and entry
// point, pointed at a test run's named objects and shared-memory link before
// the entry point attaches, with a report of what the library still holds
// once its own detach has run. tests/multiproc loads it by name.
#include <cstdint>
#include <cstdlib>

#include "src/frame/attach.h"
#include "src/link/link_backend.h"
#include "src/link/shm_link.h"
#include "src/platform/platform.h"
#include "src/pmc/core/locks.h"

#if defined(_WIN32)
#include <windows.h>
#define LIFECYCLE_EXPORT extern "C"
#else
#define LIFECYCLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Kept in step with tests/multiproc/library_lifecycle_test.cpp.
struct LifecycleReport {
    uint32_t detached;      // the report ran, after the library's detach
    uint32_t attached;      // the library still counts itself attached
    uint32_t heap_kept;     // its private heap still exists
    uint32_t objects_open;  // named objects it still has open
};

namespace {

LifecycleReport* g_report = nullptr;

void point_at_test_run() {
    char prefix[128] = {};
#if defined(_WIN32)
    const DWORD n = GetEnvironmentVariableA("NCL_LIFECYCLE_PREFIX", prefix, sizeof prefix);
    if (n == 0 || n >= sizeof prefix) return;
#else
    const char* p = std::getenv("NCL_LIFECYCLE_PREFIX");
    if (p == nullptr) return;
    for (size_t i = 0; i + 1 < sizeof prefix && p[i] != 0; ++i) prefix[i] = p[i];
#endif
    plat::set_object_prefix(prefix);
    linkb::install_backend(&linkb::shm_link_backend());
}

void report() {
    if (g_report == nullptr) return;
    g_report->attached = frame::is_attached() ? 1 : 0;
    g_report->heap_kept = frame::lib_heap() != nullptr ? 1 : 0;
    g_report->objects_open = static_cast<uint32_t>(plat::open_object_count());
    g_report->detached = 1;
}

#if defined(_WIN32)
// The C runtime constructs this before the entry point's attach and destroys
// it after the entry point's detach.
struct Hooks {
    Hooks() { point_at_test_run(); }
    ~Hooks() { report(); }
} g_hooks;
#else
__attribute__((constructor(101))) void before_attach() { point_at_test_run(); }
__attribute__((destructor(101))) void after_detach() { report(); }
#endif

}  // namespace

LIFECYCLE_EXPORT void ncl_lifecycle_report_to(LifecycleReport* r) { g_report = r; }

// Takes GlobalLibLock and keeps it: a thread stuck in the middle of an open.
LIFECYCLE_EXPORT void ncl_lifecycle_hold_lock() { frame::global_lock(); }

// The bound of the detach paths' wait for the lock.
LIFECYCLE_EXPORT void ncl_lifecycle_set_detach_wait_ms(uint32_t ms) { frame::set_detach_wait_ms(ms); }

// Takes the PMC general mutex of a node this process has open and keeps it:
// another thread in the middle of a PMC operation. 1 when it is held.
LIFECYCLE_EXPORT int ncl_lifecycle_hold_general_mutex(uint16_t node) {
    const plat::WaitResult w = plat::mutex_wait(pmc::general_mutex(node), 5000);
    return w == plat::WaitResult::Acquired || w == plat::WaitResult::Abandoned ? 1 : 0;
}
