// Windows implementation of the platform layer (mingw-w64).
//
// Named objects are real kernel objects under the names the library formats
// (plus the test prefix). They are never made with a null DACL and no handle
// is inheritable. Mappings carry no header of their own: other programs that
// share these names see exactly the caller's bytes. The system reports a
// view's size in whole pages only, so a mapping this layer creates records its
// size in a trailer at the end of its last page, past the caller's bytes (see
// mapping_create_or_open).
//
// No std::mutex or std::thread in here: this code runs inside the DLL,
// partly from its entry point.
#include "src/platform/faults.h"
#include "src/platform/platform.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace plat {
namespace {

// ---------------------------------------------------------------------------
// Real time. Sleep alone rounds up to the system timer period (often 15.6 ms);
// a high-resolution waitable timer gives about the time asked without
// changing the system-wide resolution.
std::atomic<bool> g_no_high_res_timer{false};

void real_sleep_ms(uint32_t ms) {
    if (ms != 0 && !g_no_high_res_timer.load(std::memory_order_relaxed)) {
        HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                              TIMER_MODIFY_STATE | SYNCHRONIZE);
        if (timer) {
            LARGE_INTEGER due;
            due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, 100 ns units
            const bool armed = SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0;
            if (armed) WaitForSingleObject(timer, INFINITE);
            CloseHandle(timer);
            if (armed) return;
        } else if (GetLastError() == ERROR_INVALID_PARAMETER) {
            // The system does not know the flag: do not ask again.
            g_no_high_res_timer.store(true, std::memory_order_relaxed);
        }
    }
    Sleep(ms);
}

void real_sleep_thunk(void*, uint32_t ms) { real_sleep_ms(ms); }
uint32_t real_tick_thunk(void*) { return GetTickCount(); }

std::atomic<void (*)(void*, uint32_t)> g_sleep{real_sleep_thunk};
std::atomic<uint32_t (*)(void*)> g_tick{real_tick_thunk};
std::atomic<void*> g_clock_ctx{nullptr};

// ---------------------------------------------------------------------------
// Names and the process-local registry of open objects.
char g_prefix[128] = "";

std::string effective_name(const char* name) {
    std::string n = g_prefix;
    n += name ? name : "";
    return n;
}

SRWLOCK g_registry_lock = SRWLOCK_INIT;

struct RegistryLock {
    RegistryLock() { AcquireSRWLockExclusive(&g_registry_lock); }
    ~RegistryLock() { ReleaseSRWLockExclusive(&g_registry_lock); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

// Made on first use under the lock and never destroyed: process detach may
// still close objects after static destructors have run.
std::map<std::string, std::size_t>* g_open_counts = nullptr;

bool registry_add(const std::string& name) {
    try {
        if (!g_open_counts) g_open_counts = new std::map<std::string, std::size_t>;
        ++(*g_open_counts)[name];
        return true;
    } catch (...) {
        return false;
    }
}

void registry_remove(const std::string& name) {
    if (!g_open_counts) return;
    auto it = g_open_counts->find(name);
    if (it == g_open_counts->end()) return;
    if (--it->second == 0) g_open_counts->erase(it);
}

// ---------------------------------------------------------------------------
// Object security: full access for the creating user, SYSTEM and
// administrators; authenticated users get only what sharing needs.
struct ObjectSecurity {
    SECURITY_ATTRIBUTES attributes;
    SECURITY_DESCRIPTOR descriptor;
    alignas(DWORD) unsigned char acl[512];
};

bool add_well_known(PACL acl, WELL_KNOWN_SID_TYPE type, DWORD rights) {
    alignas(DWORD) unsigned char sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(sid);
    return CreateWellKnownSid(type, nullptr, sid, &size) && AddAccessAllowedAce(acl, ACL_REVISION, rights, sid);
}

bool add_token_user(PACL acl, DWORD rights) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length) != 0;
    CloseHandle(token);
    if (ok) ok = AddAccessAllowedAce(acl, ACL_REVISION, rights, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
    return ok;
}

bool build_security(ObjectSecurity* s, DWORD full_rights, DWORD shared_rights) {
    auto* acl = reinterpret_cast<PACL>(s->acl);
    if (!InitializeAcl(acl, sizeof(s->acl), ACL_REVISION)) return false;
    if (!add_token_user(acl, full_rights) || !add_well_known(acl, WinLocalSystemSid, full_rights) ||
        !add_well_known(acl, WinBuiltinAdministratorsSid, full_rights) ||
        !add_well_known(acl, WinAuthenticatedUserSid, shared_rights))
        return false;
    if (!InitializeSecurityDescriptor(&s->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&s->descriptor, TRUE, acl, FALSE))
        return false;
    s->attributes.nLength = sizeof(s->attributes);
    s->attributes.lpSecurityDescriptor = &s->descriptor;
    s->attributes.bInheritHandle = FALSE;
    return true;
}

constexpr DWORD kMutexSharedRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;
constexpr DWORD kMappingSharedRights = FILE_MAP_READ | FILE_MAP_WRITE;

// Opening an existing object with CreateXxx asks for all access, which other
// users do not have: open first with the shared rights, create only when the
// name is absent, and open again when another process created it in between.
template <typename OpenFn, typename CreateFn>
HANDLE open_or_create(OpenFn open, CreateFn create, bool* created) {
    for (int round = 0; round < 3; ++round) {
        HANDLE h = open();
        if (h) {
            *created = false;
            return h;
        }
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
        h = create();
        const DWORD error = GetLastError();
        if (h && error != ERROR_ALREADY_EXISTS) {
            *created = true;
            return h;
        }
        if (h) CloseHandle(h);
        else if (error != ERROR_ACCESS_DENIED) return nullptr;
    }
    return nullptr;
}

std::size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t round_to_pages(std::size_t bytes) {
    const std::size_t page = page_size();
    return (bytes + page - 1) / page * page;
}

// The size of a mapped view as the system reports it: whole pages.
std::size_t view_bytes(void* view) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(view, &info, sizeof(info)) != sizeof(info)) return 0;
    return info.RegionSize;
}

// The size record at the end of the last page of a mapping this layer made.
// Peers see only their bytes at the start of the mapping and never this page
// end; a mapping without the record (a peer made it) is checked by its pages.
struct SizeTrailer {
    uint32_t magic;
    uint32_t size;
    uint32_t check;  // ~size
    uint32_t zero;
};
constexpr uint32_t kTrailerMagic = 0x4D4C434Eu;

SizeTrailer* trailer_of(void* view, std::size_t size) {
    const std::size_t pages = round_to_pages(size);
    if (pages - size < sizeof(SizeTrailer)) return nullptr;  // no room past the caller's bytes
    return reinterpret_cast<SizeTrailer*>(static_cast<unsigned char*>(view) + pages - sizeof(SizeTrailer));
}

void record_size(void* view, uint32_t size) {
    if (SizeTrailer* t = trailer_of(view, size)) *t = SizeTrailer{kTrailerMagic, size, ~size, 0};
}

// The size an existing view was made with: the recorded one, else its pages.
std::size_t made_size(void* view, std::size_t pages) {
    if (pages < sizeof(SizeTrailer)) return pages;
    const auto* t =
        reinterpret_cast<const SizeTrailer*>(static_cast<const unsigned char*>(view) + pages - sizeof(SizeTrailer));
    if (t->magic == kTrailerMagic && t->check == ~t->size && t->zero == 0 && t->size <= pages) return t->size;
    return pages;
}

// An existing view fits `size` when its recorded size is `size`, or, without a
// record, when it has the pages of `size`.
bool view_fits(void* view, std::size_t size) {
    const std::size_t pages = view_bytes(view);
    if (pages != round_to_pages(size)) return false;
    const std::size_t made = made_size(view, pages);
    return made == pages || made == size;
}

// ---------------------------------------------------------------------------
// Thread exit hook. The DLL entry point also runs the frame's thread detach;
// the frame makes the second call harmless.
std::atomic<ThreadExitCallback> g_thread_exit{nullptr};

struct ThreadExitSentinel {
    bool armed = false;
    // The runtime may have given the thread's emulated TLS blocks back by the
    // time this runs (its key destructors run before the thread-local
    // destructors): the sentinel only reads itself, never writes, so a block
    // already on the heap's free list stays intact.
    ~ThreadExitSentinel() {
        if (!armed) return;
        if (ThreadExitCallback cb = g_thread_exit.load(std::memory_order_acquire)) cb(current_thread_id());
    }
};
thread_local ThreadExitSentinel t_exit_sentinel;
// Set in the DLL: its entry point reports thread exits.
std::atomic<bool> g_loader_thread_detach{false};
std::atomic<bool> g_exiting{false};

std::atomic<uint16_t> g_code_page{0};

}  // namespace

// ---------------------------------------------------------------------------
// Critical section.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(CriticalSection::storage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(CriticalSection));

static CRITICAL_SECTION* cs_native(CriticalSection* cs) { return reinterpret_cast<CRITICAL_SECTION*>(cs->storage); }

void cs_init(CriticalSection* cs) { InitializeCriticalSection(new (cs->storage) CRITICAL_SECTION); }

void cs_enter(CriticalSection* cs) { EnterCriticalSection(cs_native(cs)); }

bool cs_enter_timed(CriticalSection* cs, uint32_t timeout_ms) {
    if (TryEnterCriticalSection(cs_native(cs))) return true;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout_ms) {
        real_sleep_ms(1);
        if (TryEnterCriticalSection(cs_native(cs))) return true;
    }
    return false;
}

void cs_leave(CriticalSection* cs) { LeaveCriticalSection(cs_native(cs)); }

void cs_delete(CriticalSection* cs) { DeleteCriticalSection(cs_native(cs)); }

// ---------------------------------------------------------------------------
// Private heap. Its bookkeeping lives in the heap itself.
struct Heap {
    HANDLE handle;
    volatile LONG live;
};

Heap* heap_create() {
    HANDLE h = HeapCreate(0, 0, 0);
    if (!h) return nullptr;
    auto* heap = static_cast<Heap*>(HeapAlloc(h, HEAP_ZERO_MEMORY, sizeof(Heap)));
    if (!heap) {
        HeapDestroy(h);
        return nullptr;
    }
    heap->handle = h;
    return heap;
}

void* heap_alloc(Heap* heap, std::size_t bytes, bool zero) {
    if (!heap || alloc_fault_hits()) return nullptr;
    void* block = HeapAlloc(heap->handle, zero ? HEAP_ZERO_MEMORY : 0, bytes);
    if (block) InterlockedIncrement(&heap->live);
    return block;
}

void heap_free(Heap* heap, void* block) {
    if (!heap || !block) return;
    if (HeapFree(heap->handle, 0, block)) InterlockedDecrement(&heap->live);
}

void heap_destroy(Heap* heap) {
    if (heap) HeapDestroy(heap->handle);
}

std::size_t heap_live_blocks(Heap* heap) {
    return heap ? static_cast<std::size_t>(InterlockedCompareExchange(&heap->live, 0, 0)) : 0;
}

// ---------------------------------------------------------------------------
// Named mapping (paging-file backed).
struct Mapping {
    std::string name;
    HANDLE handle;
    void* view;
};

static Mapping* finish_mapping(const std::string& name, HANDLE h, void* view) {
    Mapping* m = new (std::nothrow) Mapping;
    bool ok = m != nullptr;
    if (ok) {
        try {
            m->name = name;
        } catch (...) {
            ok = false;
        }
    }
    if (ok) {
        RegistryLock lock;
        ok = registry_add(name);
    }
    if (!ok) {
        delete m;
        UnmapViewOfFile(view);
        CloseHandle(h);
        return nullptr;
    }
    m->handle = h;
    m->view = view;
    return m;
}

// An existing object of another size is refused: by its recorded size when
// this layer made it, else by its whole pages.
Mapping* mapping_create_or_open(const char* name, uint32_t size, void** view, bool* created) {
    if (!name || !view || size == 0 || mapping_fault_hits()) return nullptr;
    try {
        const std::string n = effective_name(name);
        bool made = false;
        HANDLE h = open_or_create(
            [&] { return OpenFileMappingA(kMappingSharedRights, FALSE, n.c_str()); },
            [&]() -> HANDLE {
                ObjectSecurity sec;
                if (!build_security(&sec, FILE_MAP_ALL_ACCESS, kMappingSharedRights)) return nullptr;
                return CreateFileMappingA(INVALID_HANDLE_VALUE, &sec.attributes, PAGE_READWRITE, 0, size, n.c_str());
            },
            &made);
        if (!h) return nullptr;
        void* base = MapViewOfFile(h, kMappingSharedRights, 0, 0, 0);
        if (!base || (!made && !view_fits(base, size))) {
            if (base) UnmapViewOfFile(base);
            CloseHandle(h);
            return nullptr;
        }
        if (made) record_size(base, size);
        Mapping* m = finish_mapping(n, h, base);
        if (m) {
            *view = base;
            if (created) *created = made;
        }
        return m;
    } catch (...) {
        return nullptr;
    }
}

// Objects of other programs are opened too. *size_out is the recorded size,
// or the view's size in whole pages when there is no record.
Mapping* mapping_open_existing(const char* name, uint32_t size, void** view, uint32_t* size_out) {
    if (!name || !view) return nullptr;
    try {
        const std::string n = effective_name(name);
        HANDLE h = OpenFileMappingA(kMappingSharedRights, FALSE, n.c_str());
        if (!h) return nullptr;
        void* base = MapViewOfFile(h, kMappingSharedRights, 0, 0, 0);
        const std::size_t pages = base ? view_bytes(base) : 0;
        const std::size_t bytes = pages != 0 ? made_size(base, pages) : 0;
        if (!base || bytes == 0 || pages > UINT32_MAX || (size != 0 && !view_fits(base, size))) {
            if (base) UnmapViewOfFile(base);
            CloseHandle(h);
            return nullptr;
        }
        Mapping* m = finish_mapping(n, h, base);
        if (m) {
            *view = base;
            if (size_out) *size_out = static_cast<uint32_t>(bytes);
        }
        return m;
    } catch (...) {
        return nullptr;
    }
}

void mapping_close(Mapping* mapping) {
    if (!mapping) return;
    UnmapViewOfFile(mapping->view);
    CloseHandle(mapping->handle);
    {
        RegistryLock lock;
        registry_remove(mapping->name);
    }
    delete mapping;
}

// Windows objects vanish with their last handle.
void mapping_unlink(const char*) {}

// ---------------------------------------------------------------------------
// Named mutex.
struct NamedMutex {
    std::string name;
    HANDLE handle;
};

NamedMutex* mutex_create_or_open(const char* name) {
    if (!name || mutex_fault_hits()) return nullptr;
    try {
        const std::string n = effective_name(name);
        bool created = false;
        HANDLE h = open_or_create(
            [&] { return OpenMutexA(kMutexSharedRights, FALSE, n.c_str()); },
            [&]() -> HANDLE {
                ObjectSecurity sec;
                if (!build_security(&sec, MUTEX_ALL_ACCESS, kMutexSharedRights)) return nullptr;
                return CreateMutexA(&sec.attributes, FALSE, n.c_str());
            },
            &created);
        if (!h) return nullptr;
        NamedMutex* m = new (std::nothrow) NamedMutex;
        bool ok = m != nullptr;
        if (ok) {
            try {
                m->name = n;
            } catch (...) {
                ok = false;
            }
        }
        if (ok) {
            RegistryLock lock;
            ok = registry_add(n);
        }
        if (!ok) {
            delete m;
            CloseHandle(h);
            return nullptr;
        }
        m->handle = h;
        return m;
    } catch (...) {
        return nullptr;
    }
}

WaitResult mutex_wait(NamedMutex* mutex, uint32_t timeout_ms) {
    if (!mutex) return WaitResult::Failed;
    switch (WaitForSingleObject(mutex->handle, timeout_ms == kInfinite ? INFINITE : timeout_ms)) {
        case WAIT_OBJECT_0:
            return WaitResult::Acquired;
        case WAIT_ABANDONED:
            return WaitResult::Abandoned;
        case WAIT_TIMEOUT:
            return WaitResult::Timeout;
        default:
            return WaitResult::Failed;
    }
}

bool mutex_release(NamedMutex* mutex) { return mutex && ReleaseMutex(mutex->handle); }

void mutex_close(NamedMutex* mutex) {
    if (!mutex) return;
    CloseHandle(mutex->handle);
    {
        RegistryLock lock;
        registry_remove(mutex->name);
    }
    delete mutex;
}

void mutex_unlink(const char*) {}

std::size_t open_object_count() {
    RegistryLock lock;
    std::size_t total = 0;
    if (g_open_counts)
        for (const auto& entry : *g_open_counts) total += entry.second;
    return total;
}

void release_object_registry() {
    RegistryLock lock;
    if (g_open_counts != nullptr && g_open_counts->empty()) {
        delete g_open_counts;
        g_open_counts = nullptr;
    }
}

bool object_is_open(const char* name) {
    if (!name) return false;
    try {
        const std::string n = effective_name(name);
        RegistryLock lock;
        return g_open_counts && g_open_counts->count(n) != 0;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
void set_object_prefix(const char* prefix) {
    std::strncpy(g_prefix, prefix ? prefix : "", sizeof(g_prefix) - 1);
    g_prefix[sizeof(g_prefix) - 1] = '\0';
}

const char* object_prefix() { return g_prefix; }

uint32_t atomic_inc(volatile uint32_t* value) {
    return static_cast<uint32_t>(InterlockedIncrement(reinterpret_cast<volatile LONG*>(value)));
}

uint32_t atomic_dec(volatile uint32_t* value) {
    return static_cast<uint32_t>(InterlockedDecrement(reinterpret_cast<volatile LONG*>(value)));
}

// ---------------------------------------------------------------------------
void install_clock(const Clock* clock) {
    if (clock && clock->sleep_ms && clock->tick_ms) {
        g_clock_ctx.store(clock->ctx, std::memory_order_release);
        g_sleep.store(clock->sleep_ms, std::memory_order_release);
        g_tick.store(clock->tick_ms, std::memory_order_release);
    } else {
        g_sleep.store(real_sleep_thunk, std::memory_order_release);
        g_tick.store(real_tick_thunk, std::memory_order_release);
        g_clock_ctx.store(nullptr, std::memory_order_release);
    }
}

void sleep_ms(uint32_t ms) { g_sleep.load(std::memory_order_acquire)(g_clock_ctx.load(std::memory_order_acquire), ms); }

uint32_t tick_ms() { return g_tick.load(std::memory_order_acquire)(g_clock_ctx.load(std::memory_order_acquire)); }

uint32_t current_thread_id() { return GetCurrentThreadId(); }

uint32_t current_process_id() { return GetCurrentProcessId(); }

bool process_start_time(uint32_t pid, uint64_t* start) {
    if (pid == 0) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) {
        // A process of another user that we may not open still runs; its
        // start is not told.
        if (GetLastError() != ERROR_ACCESS_DENIED) return false;
        *start = 0;
        return true;
    }
    DWORD code = 0;
    // A process whose exit code is set has ended, whoever still holds it open.
    const bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    FILETIME created{}, exited{}, kernel{}, user{};
    uint64_t s = 0;
    if (alive && GetProcessTimes(h, &created, &exited, &kernel, &user)) {
        s = static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
    }
    CloseHandle(h);
    if (alive) *start = s;
    return alive;
}

bool process_alive(uint32_t pid) {
    uint64_t start = 0;
    return process_start_time(pid, &start);
}

namespace {
std::atomic<uint64_t> g_self_start{0};
std::atomic<bool> g_self_known{false};
}  // namespace

ProcessIdentity current_process_identity() {
    const uint32_t pid = GetCurrentProcessId();
    if (g_self_known.load(std::memory_order_acquire)) return ProcessIdentity{pid, g_self_start.load(std::memory_order_relaxed)};
    FILETIME created{}, exited{}, kernel{}, user{};
    uint64_t s = 0;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        s = static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
    }
    g_self_start.store(s, std::memory_order_relaxed);
    g_self_known.store(true, std::memory_order_release);
    return ProcessIdentity{pid, s};
}

bool process_runs(const ProcessIdentity& id) {
    uint64_t start = 0;
    if (!process_start_time(id.pid, &start)) return false;
    return start == id.start || start == 0 || id.start == 0;
}

// 0 means "not set": the system's code page applies again.
uint16_t ansi_code_page() {
    const uint16_t set = g_code_page.load(std::memory_order_relaxed);
    return set != 0 ? set : static_cast<uint16_t>(GetACP());
}

void set_ansi_code_page(uint16_t code_page) { g_code_page.store(code_page, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
void set_thread_exit_callback(ThreadExitCallback callback) { g_thread_exit.store(callback, std::memory_order_release); }

namespace {
std::atomic<bool> g_exit_watched{false};
std::atomic<uint32_t> g_exit_handlers{0};
thread_local bool t_exit_handler_after_sentinel = false;
void on_process_exit() { g_exiting.store(true, std::memory_order_release); }
}  // namespace

void arm_thread_exit_hook() {
    // The sentinel's first use registers its destructor with the C++ runtime,
    // which holds a reference on the module until the thread ends.
    if (g_loader_thread_detach.load(std::memory_order_acquire)) return;
    t_exit_sentinel.armed = true;
    // The runtime runs a thread's destructors at exit() as an exit handler
    // of their own, registered at the thread's first use: an exit handler
    // registered after it runs first, so the main thread's sentinel sees the
    // process ending. (The static core only; a few threads are enough.)
    if (!t_exit_handler_after_sentinel && g_exit_handlers.fetch_add(1, std::memory_order_relaxed) < 64) {
        t_exit_handler_after_sentinel = true;
        std::atexit(&on_process_exit);
    }
}

void use_loader_thread_detach() { g_loader_thread_detach.store(true, std::memory_order_release); }

// The DLL entry point tells process exit from unload by itself. In a program
// linked with the static core, exit() runs this handler before the C++
// runtime's thread-exit destructors of the main thread.
void watch_process_exit() {
    if (g_loader_thread_detach.load(std::memory_order_acquire)) return;
    if (!g_exit_watched.exchange(true, std::memory_order_acq_rel)) std::atexit(&on_process_exit);
}
bool process_exiting() { return g_exiting.load(std::memory_order_acquire); }
void note_process_exiting() { g_exiting.store(true, std::memory_order_release); }

}  // namespace plat
