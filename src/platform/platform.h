// The operating-system services the library needs, in the library's terms.
//
// One header, two implementations: win32/ (the real Windows calls, used by the
// mingw-w64 build) and posix/ (Linux). Nothing above this layer includes an
// operating-system header. Every function here is safe to call from any thread
// unless its comment says otherwise; none of them throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// ---------------------------------------------------------------------------
// Process-wide critical section (GlobalLibLock).
// Recursive for its owning thread: the frame re-enters it (a link error spread
// while a handle open already holds it). The storage is opaque and large enough
// for both implementations; cs_init must run before any other call.
struct CriticalSection {
    alignas(16) unsigned char storage[64];
};
void cs_init(CriticalSection* cs);
void cs_enter(CriticalSection* cs);
// Returns true when the section was entered within timeout_ms milliseconds.
// Used only where waiting without a limit is not allowed (detach paths).
bool cs_enter_timed(CriticalSection* cs, uint32_t timeout_ms);
void cs_leave(CriticalSection* cs);
void cs_delete(CriticalSection* cs);

// ---------------------------------------------------------------------------
// Private heap (LibHeap). heap_create returns null on failure. heap_alloc
// returns null on failure (or when the fault plan fails this allocation);
// zero=true hands out zeroed memory. heap_free accepts null.
struct Heap;
Heap* heap_create();
void* heap_alloc(Heap* heap, std::size_t bytes, bool zero);
void heap_free(Heap* heap, void* block);
void heap_destroy(Heap* heap);
// Number of blocks of this heap not yet freed (leak checks in tests).
std::size_t heap_live_blocks(Heap* heap);

// ---------------------------------------------------------------------------
// Named shared mapping.
// mapping_create_or_open creates the named object of `size` bytes, or opens it
// when another process made it. An existing object whose size differs from
// `size` is not used: the call fails. Created objects are zero-filled, never
// inheritable, and readable and writable only by the creating user (Windows:
// the creating user, SYSTEM and administrators with full access, authenticated
// users with read and write; POSIX: mode 0660). On POSIX the segment carries a
// version word and an init-state word ahead of the caller's bytes so that no
// process maps a half-made object; the view returned points at the caller's
// bytes. Returns null on failure.
struct Mapping;
Mapping* mapping_create_or_open(const char* name, uint32_t size, void** view, bool* created);
// Opens an existing mapping only (no creation); size 0 accepts any size and
// reports it through *size_out when that is not null.
Mapping* mapping_open_existing(const char* name, uint32_t size, void** view, uint32_t* size_out);
// Unmaps the view and closes the handle. Accepts null.
void mapping_close(Mapping* mapping);
// POSIX: removes the name (tests clean up their per-run objects). Windows: no-op.
void mapping_unlink(const char* name);

// ---------------------------------------------------------------------------
// Named cross-process mutex, like a Windows mutex: recursive for the owning
// thread (each wait that succeeds must be matched by one release), and a
// holder that dies (thread or process) leaves it abandoned: the next waiter
// acquires it and is told so.
// Security as for mappings: no null DACL, never inheritable (Windows: the
// creating user, SYSTEM and administrators full access; authenticated users
// SYNCHRONIZE and MUTEX_MODIFY_STATE; an existing object is opened with just
// those rights first and created only when absent). Returns null on failure.
struct NamedMutex;
NamedMutex* mutex_create_or_open(const char* name);

enum class WaitResult {
    Acquired,   // now held by the calling thread
    Abandoned,  // now held by the calling thread; the previous holder died
    Timeout,    // held by someone else and the time ran out (or try-once failed)
    Failed      // the wait itself failed; the mutex is NOT held
};
// timeout_ms: 0 tries once, kInfinite waits without limit.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
WaitResult mutex_wait(NamedMutex* mutex, uint32_t timeout_ms);
// Returns false when the calling thread does not hold it.
bool mutex_release(NamedMutex* mutex);
// Closes this process's handle. Accepts null. Does not release a hold.
void mutex_close(NamedMutex* mutex);
void mutex_unlink(const char* name);

// Number of mappings and mutexes this process currently has open
// (a registry for leak checks and for tests of sharing).
std::size_t open_object_count();
// Unload: frees the bookkeeping of open objects once none is open (a load
// makes it anew).
void release_object_registry();
// True when this process currently has the named object open.
bool object_is_open(const char* name);

// ---------------------------------------------------------------------------
// Object names. Production names are exactly the names the library formats;
// tests set a per-run prefix so that parallel runs never share objects.
// The effective name of `name` is prefix + name (on POSIX additionally made
// a valid shm name, '/' and '\\' escaped). Set before attach; not thread-safe.
void set_object_prefix(const char* prefix);
const char* object_prefix();

// ---------------------------------------------------------------------------
// Interlocked counters: return the new value.
uint32_t atomic_inc(volatile uint32_t* value);
uint32_t atomic_dec(volatile uint32_t* value);

// ---------------------------------------------------------------------------
// Time. sleep_ms lasts about the time asked (Windows: a high-resolution
// waitable timer where the system has one, else Sleep; the system timer
// resolution is never changed). tick_ms is a millisecond counter that wraps.
// Tests install a virtual clock; nullptr restores the real one.
struct Clock {
    void (*sleep_ms)(void* ctx, uint32_t ms);
    uint32_t (*tick_ms)(void* ctx);
    void* ctx;
};
void install_clock(const Clock* clock);
void sleep_ms(uint32_t ms);
uint32_t tick_ms();

uint32_t current_thread_id();
uint32_t current_process_id();
// True when a process with this id still runs (a process that has ended
// and not yet been reaped, a zombie, does not).
bool process_alive(uint32_t pid);

// Who a process is: its id together with its start time (Linux: the
// starttime field of /proc/<pid>/stat, in clock ticks since boot; Windows:
// the creation time), so that a process later given the same id is not
// taken for it. A start time of 0 is unknown (the system would not tell).
struct ProcessIdentity {
    uint32_t pid;
    uint64_t start;
};
// This process, asked once (a forked child asks again).
ProcessIdentity current_process_identity();
// The start time of the running process `pid`: false when none runs with
// that id (a zombie, or one whose exit code is set, has ended).
bool process_start_time(uint32_t pid, uint64_t* start);
// True when the process `id` names still runs: one of that id runs and
// started at that time (an unknown start on either side counts as a match).
bool process_runs(const ProcessIdentity& id);

// The ANSI code page of the process (Windows GetACP; POSIX 1252 unless a test
// set another value with set_ansi_code_page).
uint16_t ansi_code_page();
void set_ansi_code_page(uint16_t code_page);

// ---------------------------------------------------------------------------
// Process attach, detach and thread detach.
// Windows: the DLL entry point calls the frame's attach/detach functions.
// POSIX: constructor and destructor functions do. Thread detach: the frame
// arms a per-thread hook (arm_thread_exit_hook) when a thread allocates a
// handle; when that thread ends, the callback set here runs on it with its id.
using ThreadExitCallback = void (*)(uint32_t thread_id);
void set_thread_exit_callback(ThreadExitCallback callback);
void arm_thread_exit_hook();
// The Windows DLL calls this before attaching: its entry point reports
// thread exits (DLL_THREAD_DETACH), so arm_thread_exit_hook registers no
// per-thread destructor (one would keep the DLL loaded while the thread
// lives). The static core keeps the hook.
void use_loader_thread_detach();

// Process exit against unload. Windows: the DLL entry point's reserved
// argument tells them apart (watch_process_exit serves the static core).
// POSIX: the destructor function runs both at exit() and at dlclose.
// watch_process_exit registers an exit handler with this library; the frame
// calls it at attach and again at the first open of a handle or a work area
// (a library the program is linked with attaches before the program's
// start-up, whose exit work would run first). exit() runs the handler before
// any destructor function, dlclose only after them.
// process_exiting: exit() has begun (or, on Windows, the exit-time detach
// ran). In the destructor function it is true exactly when the process
// ends, whether or not a handle was ever opened.
void watch_process_exit();
bool process_exiting();
// The frame's exit-time detach ran: process_exiting is true from now on
// (the Windows DLL learns of exit only there).
void note_process_exiting();

// ---------------------------------------------------------------------------
// Platform fault plan for tests: fail the n-th heap allocation (1-based,
// counted from the moment the plan is set; 0 = never), fail mapping creation,
// fail mutex creation from the n-th creation on (1-based; 0 = never).
struct Faults {
    uint32_t fail_alloc_at;
    bool fail_mapping;
    uint32_t fail_mutex_from;
};
void set_faults(const Faults& faults);
void clear_faults();

#if !defined(_WIN32)
// POSIX tests: the clock of an opener's wait for a segment another process is
// still setting up (nullptr restores the real one). It is not the library's
// clock: that wait is for another process, which a virtual clock does not move.
void install_segment_clock(const Clock* clock);
#endif

}  // namespace plat

// ---------------------------------------------------------------------------
// Other programs on this PC: a named mapping that another program created
// (opened read-only; the effective name carries the object prefix as above),
// and the windows of such a program.
namespace plat {

struct ForeignView {
    const void* data;   // the view, read-only
    std::size_t size;   // the bytes of the view that may be read
    void* handles[2];
};
// False when no mapping of that name exists (or it cannot be mapped).
bool open_foreign_mapping(const char* name, ForeignView* view);
void close_foreign_mapping(ForeignView* view);
// Open attempts since the process started (the tests count them).
uint32_t foreign_mapping_attempts();

using WindowHandle = uint64_t;
constexpr uint32_t kWindowMessageTimeoutMs = 5000;
// Sends `msg` and waits (blocking the thread, at most 5000 ms) for the
// window's answer; false when it was not delivered or not answered in time.
bool send_window_message(WindowHandle window, uint32_t msg, uint64_t wparam, int64_t lparam, uint64_t* answer);
void show_window(WindowHandle window, int32_t command);
bool is_window(WindowHandle window);

#ifndef _WIN32
// Stand-ins for tests: mappings published by name (the bytes are copied),
// and windows that record what they receive and answer as scripted. A
// window that does not answer costs the full time-out on the clock. A
// mapping published with `missed_tries` is found from the next open attempt
// after that many.
void publish_foreign_mapping(const char* name, const void* data, std::size_t size, uint32_t missed_tries = 0);
void withdraw_foreign_mapping(const char* name);
struct StandinMessage {
    uint32_t msg;
    uint64_t wparam;
    int64_t lparam;
};
struct StandinWindow {
    StandinMessage received[32];
    uint32_t count;        // messages received (the first 32 are kept)
    uint64_t answer;       // what the window answers
    bool silent;           // answers nothing: the send times out
    int32_t shows;         // ShowWindow calls and the last command
    int32_t last_show;
};
WindowHandle create_standin_window();
void destroy_standin_window(WindowHandle window);
StandinWindow* standin_window(WindowHandle window);  // null once destroyed
#endif

}  // namespace plat
