// Linux implementation of the platform layer.
//
// Named objects are POSIX shared-memory segments. Unlike Windows objects they
// outlive every process, so each segment starts with a small header (format
// version, init state, kind, size) that lets an opener tell a finished object
// from a half-made or stale one. A named mutex is such a segment holding a
// robust, recursive, process-shared pthread mutex: the kernel's robust list
// marks it abandoned when its holder (thread or process) dies.
#include "src/platform/faults.h"
#include "src/platform/platform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// ---------------------------------------------------------------------------
// Real time. The layer's own bounded waits use it even when a test has
// installed a virtual clock: that clock drives the library's polling, not the
// operating system's objects.
void real_sleep_ms(uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uint64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Deadlines of the bounded waits are taken on the monotonic clock, so that a
// step of the wall clock neither lengthens nor shortens them.
[[maybe_unused]] timespec monotonic_deadline(uint32_t timeout_ms) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += static_cast<time_t>(timeout_ms / 1000);
    t.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// One bounded mutex wait. ThreadSanitizer does not intercept
// pthread_mutex_clocklock, so under it (the race-checking build) the wait
// uses the wall-clock pthread_mutex_timedlock, which it does see as a lock.
int timed_lock(pthread_mutex_t* m, uint32_t timeout_ms) {
#if defined(__SANITIZE_THREAD__)
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += static_cast<time_t>(timeout_ms / 1000);
    t.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    int rc;
    while ((rc = pthread_mutex_timedlock(m, &t)) == EINTR) {
    }
    return rc;
#else
    const timespec deadline = monotonic_deadline(timeout_ms);
    int rc;
    while ((rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline)) == EINTR) {
    }
    return rc;
#endif
}

void real_sleep_thunk(void*, uint32_t ms) { real_sleep_ms(ms); }
uint32_t real_tick_thunk(void*) { return static_cast<uint32_t>(monotonic_ms()); }

std::atomic<void (*)(void*, uint32_t)> g_sleep{real_sleep_thunk};
std::atomic<uint32_t (*)(void*)> g_tick{real_tick_thunk};
std::atomic<void*> g_clock_ctx{nullptr};

// The clock of the segments' waits for their creator (tests install one).
std::atomic<void (*)(void*, uint32_t)> g_segment_sleep{real_sleep_thunk};
std::atomic<uint32_t (*)(void*)> g_segment_tick{real_tick_thunk};
std::atomic<void*> g_segment_clock_ctx{nullptr};

uint32_t segment_tick() { return g_segment_tick.load(std::memory_order_acquire)(g_segment_clock_ctx.load(std::memory_order_acquire)); }
void segment_sleep(uint32_t ms) {
    g_segment_sleep.load(std::memory_order_acquire)(g_segment_clock_ctx.load(std::memory_order_acquire), ms);
}

// ---------------------------------------------------------------------------
// Names and the process-local registry of open objects.
char g_prefix[128] = "";

// A shm name is one path component after the leading '/'. '%' is escaped too,
// so that "a/b" and "a%2Fb" stay two objects.
std::string effective_name(const char* name) {
    std::string raw = g_prefix;
    raw += name ? name : "";
    std::string out = "/";
    for (char c : raw) {
        if (c == '/') out += "%2F";
        else if (c == '\\') out += "%5C";
        else if (c == '%') out += "%25";
        else out += c;
    }
    return out;
}

pthread_mutex_t g_registry_lock = PTHREAD_MUTEX_INITIALIZER;

struct RegistryLock {
    RegistryLock() { pthread_mutex_lock(&g_registry_lock); }
    ~RegistryLock() { pthread_mutex_unlock(&g_registry_lock); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

// Never destroyed: the frame's destructor function may still close objects
// after static destructors have run. It lives in static storage rather than
// on the heap, so that unloading the library leaks nothing once every object
// is closed. Guarded by g_registry_lock.
using OpenCounts = std::map<std::string, std::size_t>;
alignas(OpenCounts) unsigned char g_open_counts_storage[sizeof(OpenCounts)];

OpenCounts& open_counts() {
    static OpenCounts* counts = new (g_open_counts_storage) OpenCounts;
    return *counts;
}

// Returns false when the registry cannot grow (the caller then fails).
bool registry_add(const std::string& name) {
    try {
        ++open_counts()[name];
        return true;
    } catch (...) {
        return false;
    }
}

void registry_remove(const std::string& name) {
    auto& counts = open_counts();
    auto it = counts.find(name);
    if (it == counts.end()) return;
    if (--it->second == 0) counts.erase(it);
}

// ---------------------------------------------------------------------------
// Segments: header + caller's bytes.
struct SegmentHeader {
    uint32_t version;     // layout of this header; another value: the segment is replaced
    uint32_t init_state;  // moved by the creator only: 0 made, 1 being set up, 2 ready
    uint32_t kind;        // mapping or mutex, so that neither opens the other's segment
    uint32_t size;        // the caller's bytes
    uint32_t creator;     // process id of the creator, there before the segment has its full size
};
constexpr uint32_t kSegmentVersion = 2;
constexpr uint32_t kInitMade = 0;
constexpr uint32_t kInitBusy = 1;
constexpr uint32_t kInitReady = 2;
constexpr uint32_t kKindMapping = 1;
constexpr uint32_t kKindMutex = 2;
// Keeps the caller's bytes on a cache line of their own.
constexpr std::size_t kHeaderBytes = 64;
static_assert(sizeof(SegmentHeader) <= kHeaderBytes);
// How long an opener waits for a creator to finish before it looks whether
// the creator still runs. Setting up takes microseconds; a segment whose
// creator has gone is stale, one whose creator runs but stalls is waited for
// up to the longer bound and then not used, so that no process ever makes a
// second object under the same name while the first one's creator lives.
//
// What the creator check can know: the creator's id is written before the
// segment has a header's size, so a segment too small to hold one has a
// creator that is unknown, not dead: it is waited for like a live one (up to
// the longer bound), never replaced. An id is looked up in this process's pid
// namespace only: a creator of another namespace can look dead (its id means
// nothing here) and a dead creator's reused id can look alive. Neither
// verdict sticks: it is taken afresh in every round, judges only the object
// it was read from (a new object under the name starts the wait over), and
// a segment that looks alive is still given up after the longer bound.
constexpr uint32_t kInitWaitMs = 1000;
constexpr uint32_t kStalledCreatorWaitMs = 10000;
constexpr mode_t kObjectMode = 0660;

struct Segment {
    void* base = nullptr;
    std::size_t bytes = 0;
    uint32_t size = 0;  // the caller's bytes
};

void* caller_bytes(const Segment& s) { return static_cast<unsigned char*>(s.base) + kHeaderBytes; }

enum class OpenResult { Ok, Absent, Mismatch, Stale, Failed };

// Opens a finished segment of this kind. size 0 accepts any size. On Stale,
// *stale_ino names the object found, for replace_stale.
OpenResult open_segment(const std::string& name, uint32_t kind, uint32_t size, Segment* out, ino_t* stale_ino) {
    uint32_t start = segment_tick();
    bool seen = false;
    ino_t seen_ino = 0;
    for (;;) {
        const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) return errno == ENOENT ? OpenResult::Absent : OpenResult::Failed;
        struct stat st{};
        if (fstat(fd, &st) != 0) {
            close(fd);
            return OpenResult::Failed;
        }
        // Another object under the name (replaced, or made afresh): its wait
        // starts now, and nothing learnt of the one before applies to it.
        if (!seen || st.st_ino != seen_ino) {
            seen = true;
            seen_ino = st.st_ino;
            start = segment_tick();
        }
        uint32_t creator = 0;  // 0: not written yet, so unknown
        // Too small for a header: the creator has not sized it yet.
        if (static_cast<std::size_t>(st.st_size) >= kHeaderBytes) {
            const std::size_t bytes = static_cast<std::size_t>(st.st_size);
            void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (base == MAP_FAILED) {
                close(fd);
                return OpenResult::Failed;
            }
            auto* h = static_cast<SegmentHeader*>(base);
            if (std::atomic_ref<uint32_t>(h->init_state).load(std::memory_order_acquire) == kInitReady) {
                close(fd);
                OpenResult r = OpenResult::Ok;
                if (h->version != kSegmentVersion || bytes != kHeaderBytes + h->size) r = OpenResult::Stale;
                else if (h->kind != kind || (size != 0 && h->size != size)) r = OpenResult::Mismatch;
                if (r != OpenResult::Ok) {
                    munmap(base, bytes);
                    *stale_ino = st.st_ino;
                    return r;
                }
                out->base = base;
                out->bytes = bytes;
                out->size = h->size;
                return OpenResult::Ok;
            }
            creator = std::atomic_ref<uint32_t>(h->creator).load(std::memory_order_acquire);
            munmap(base, bytes);
        } else if (static_cast<std::size_t>(st.st_size) >= sizeof(SegmentHeader)) {
            // Not sized yet, but the creator's id is there already.
            SegmentHeader first{};
            if (pread(fd, &first, sizeof first, 0) == static_cast<ssize_t>(sizeof first)) creator = first.creator;
        }
        close(fd);
        const uint32_t waited = segment_tick() - start;
        if (waited >= kStalledCreatorWaitMs) return OpenResult::Failed;
        // Only a creator known to have gone leaves the segment stale.
        if (waited >= kInitWaitMs && creator != 0 && !process_alive(creator)) {
            *stale_ino = st.st_ino;
            return OpenResult::Stale;
        }
        segment_sleep(1);
    }
}

// Removes the name when it still denotes the stale object `ino`. Replacers
// serialise on an flock of that object, so a second replacer that saw the same
// stale object finds the name gone (or taken by a new segment) and leaves it.
void replace_stale(const std::string& name, ino_t ino) {
    const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat st{};
    if (fstat(fd, &st) == 0 && st.st_ino == ino && flock(fd, LOCK_EX) == 0) {
        const int again = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (again >= 0) {
            struct stat now{};
            if (fstat(again, &now) == 0 && now.st_ino == ino) shm_unlink(name.c_str());
            close(again);
        }
        flock(fd, LOCK_UN);
    }
    close(fd);
}

enum class CreateResult { Ok, Exists, Failed };

using SegmentInit = bool (*)(void* bytes);

CreateResult create_segment(const std::string& name, uint32_t kind, uint32_t size, SegmentInit init, Segment* out) {
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kObjectMode);
    if (fd < 0) return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    const std::size_t bytes = kHeaderBytes + size;
    // The creator's id goes in before the segment has the size of a header,
    // so an opener that can read a header can also tell whether its creator
    // still runs. The umask has narrowed the mode given to shm_open.
    SegmentHeader first{};
    first.creator = current_process_id();
    void* base = MAP_FAILED;
    if (fchmod(fd, kObjectMode) == 0 && pwrite(fd, &first, sizeof first, 0) == static_cast<ssize_t>(sizeof first) &&
        ftruncate(fd, static_cast<off_t>(bytes)) == 0)
        base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (base == MAP_FAILED) {
        shm_unlink(name.c_str());
        return CreateResult::Failed;
    }
    auto* h = static_cast<SegmentHeader*>(base);
    std::atomic_ref<uint32_t> state(h->init_state);
    uint32_t expected = kInitMade;
    state.compare_exchange_strong(expected, kInitBusy, std::memory_order_acq_rel);
    h->version = kSegmentVersion;
    h->kind = kind;
    h->size = size;
    Segment s{base, bytes, size};
    if (init && !init(caller_bytes(s))) {
        munmap(base, bytes);
        shm_unlink(name.c_str());
        return CreateResult::Failed;
    }
    state.store(kInitReady, std::memory_order_release);
    *out = s;
    return CreateResult::Ok;
}

// Create-or-open with the replacement of stale segments. A few rounds cover
// the races with other processes creating or replacing the same name.
bool create_or_open_segment(const std::string& name, uint32_t kind, uint32_t size, SegmentInit init, Segment* out,
                            bool* created) {
    for (int round = 0; round < 4; ++round) {
        ino_t stale = 0;
        switch (open_segment(name, kind, size, out, &stale)) {
            case OpenResult::Ok:
                *created = false;
                return true;
            case OpenResult::Mismatch:
            case OpenResult::Failed:
                return false;
            case OpenResult::Stale:
                replace_stale(name, stale);
                continue;
            case OpenResult::Absent:
                break;
        }
        switch (create_segment(name, kind, size, init, out)) {
            case CreateResult::Ok:
                *created = true;
                return true;
            case CreateResult::Exists:
                continue;
            case CreateResult::Failed:
                return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Thread exit hook: a thread key whose destructor runs the callback. A C++
// thread_local with a destructor would hold a reference on the shared
// library while its thread lives (dlclose would then unload nothing); a key
// holds none, and is deleted when the callback goes (at unload), so no
// destructor in unloaded code runs later. exit() runs no key destructor, so
// the main thread's hook does not run at exit.
std::atomic<ThreadExitCallback> g_thread_exit{nullptr};
pthread_mutex_t g_exit_key_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_key_t g_exit_key;
bool g_exit_key_made = false;  // under g_exit_key_lock

void on_thread_key_exit(void*) {
    if (ThreadExitCallback cb = g_thread_exit.load(std::memory_order_acquire)) cb(current_thread_id());
}

std::atomic<uint16_t> g_code_page{0};
constexpr uint16_t kDefaultCodePage = 1252;

}  // namespace

// ---------------------------------------------------------------------------
// Critical section.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CriticalSection::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(CriticalSection));

static pthread_mutex_t* cs_mutex(CriticalSection* cs) { return reinterpret_cast<pthread_mutex_t*>(cs->storage); }

void cs_init(CriticalSection* cs) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (cs->storage) pthread_mutex_t, &attr);
    pthread_mutexattr_destroy(&attr);
}

void cs_enter(CriticalSection* cs) { pthread_mutex_lock(cs_mutex(cs)); }

bool cs_enter_timed(CriticalSection* cs, uint32_t timeout_ms) {
    if (timeout_ms == 0) return pthread_mutex_trylock(cs_mutex(cs)) == 0;
    if (timeout_ms == kInfinite) return pthread_mutex_lock(cs_mutex(cs)) == 0;
    return timed_lock(cs_mutex(cs), timeout_ms) == 0;
}

void cs_leave(CriticalSection* cs) { pthread_mutex_unlock(cs_mutex(cs)); }

void cs_delete(CriticalSection* cs) { pthread_mutex_destroy(cs_mutex(cs)); }

// ---------------------------------------------------------------------------
// Private heap. Blocks are kept on a list so that heap_destroy frees what is
// left, as destroying a Windows heap does.
struct BlockLink {
    BlockLink* prev;
    BlockLink* next;
};
static_assert(sizeof(BlockLink) % alignof(std::max_align_t) == 0, "keeps malloc's alignment for the caller");

struct Heap {
    pthread_mutex_t lock;
    BlockLink blocks;  // list head
    std::size_t live;
};

Heap* heap_create() {
    auto* heap = static_cast<Heap*>(std::malloc(sizeof(Heap)));
    if (!heap) return nullptr;
    pthread_mutex_init(&heap->lock, nullptr);
    heap->blocks.prev = heap->blocks.next = &heap->blocks;
    heap->live = 0;
    return heap;
}

void* heap_alloc(Heap* heap, std::size_t bytes, bool zero) {
    if (!heap || alloc_fault_hits()) return nullptr;
    if (bytes > SIZE_MAX - sizeof(BlockLink)) return nullptr;
    const std::size_t total = sizeof(BlockLink) + bytes;
    auto* link = static_cast<BlockLink*>(zero ? std::calloc(1, total) : std::malloc(total));
    if (!link) return nullptr;
    pthread_mutex_lock(&heap->lock);
    link->prev = &heap->blocks;
    link->next = heap->blocks.next;
    heap->blocks.next->prev = link;
    heap->blocks.next = link;
    ++heap->live;
    pthread_mutex_unlock(&heap->lock);
    return link + 1;
}

void heap_free(Heap* heap, void* block) {
    if (!heap || !block) return;
    BlockLink* link = static_cast<BlockLink*>(block) - 1;
    pthread_mutex_lock(&heap->lock);
    link->prev->next = link->next;
    link->next->prev = link->prev;
    --heap->live;
    pthread_mutex_unlock(&heap->lock);
    std::free(link);
}

void heap_destroy(Heap* heap) {
    if (!heap) return;
    for (BlockLink* link = heap->blocks.next; link != &heap->blocks;) {
        BlockLink* next = link->next;
        std::free(link);
        link = next;
    }
    pthread_mutex_destroy(&heap->lock);
    std::free(heap);
}

std::size_t heap_live_blocks(Heap* heap) {
    if (!heap) return 0;
    pthread_mutex_lock(&heap->lock);
    const std::size_t live = heap->live;
    pthread_mutex_unlock(&heap->lock);
    return live;
}

// ---------------------------------------------------------------------------
// Named mapping.
struct Mapping {
    std::string name;
    Segment segment;
};

static Mapping* finish_mapping(const std::string& name, const Segment& s, void** view) {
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
        munmap(s.base, s.bytes);
        return nullptr;
    }
    m->segment = s;
    *view = caller_bytes(s);
    return m;
}

Mapping* mapping_create_or_open(const char* name, uint32_t size, void** view, bool* created) {
    if (!name || !view || size == 0 || mapping_fault_hits()) return nullptr;
    if (size > UINT32_MAX - kHeaderBytes) return nullptr;
    try {
        const std::string n = effective_name(name);
        Segment s;
        bool made = false;
        if (!create_or_open_segment(n, kKindMapping, size, nullptr, &s, &made)) return nullptr;
        Mapping* m = finish_mapping(n, s, view);
        if (m && created) *created = made;
        return m;
    } catch (...) {
        return nullptr;
    }
}

Mapping* mapping_open_existing(const char* name, uint32_t size, void** view, uint32_t* size_out) {
    if (!name || !view) return nullptr;
    try {
        const std::string n = effective_name(name);
        Segment s;
        ino_t stale = 0;
        if (open_segment(n, kKindMapping, size, &s, &stale) != OpenResult::Ok) return nullptr;
        Mapping* m = finish_mapping(n, s, view);
        if (m && size_out) *size_out = s.size;
        return m;
    } catch (...) {
        return nullptr;
    }
}

void mapping_close(Mapping* mapping) {
    if (!mapping) return;
    munmap(mapping->segment.base, mapping->segment.bytes);
    {
        RegistryLock lock;
        registry_remove(mapping->name);
    }
    delete mapping;
}

void mapping_unlink(const char* name) {
    try {
        shm_unlink(effective_name(name).c_str());
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Named mutex. All opens of one name in this process share one record and one
// view: the robust list that the kernel walks at thread exit points into the
// view, so a view must stay mapped while any thread of ours may hold the mutex.
struct NamedMutex {
    std::string name;
    Segment segment;
    std::size_t opens;               // under g_registry_lock
    std::atomic<std::size_t> holds;  // successful waits minus releases, all threads
};

namespace {

// In static storage, as the registry is: a map on the heap would stay
// behind at every unload.
using OpenMutexes = std::map<std::string, NamedMutex*>;
alignas(OpenMutexes) unsigned char g_open_mutexes_storage[sizeof(OpenMutexes)];

OpenMutexes& open_mutexes() {
    static OpenMutexes* mutexes = new (g_open_mutexes_storage) OpenMutexes;
    return *mutexes;
}

pthread_mutex_t* named_pthread_mutex(NamedMutex* m) { return static_cast<pthread_mutex_t*>(caller_bytes(m->segment)); }

bool init_shared_mutex(void* bytes) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    const bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutex_init(static_cast<pthread_mutex_t*>(bytes), &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

}  // namespace

NamedMutex* mutex_create_or_open(const char* name) {
    if (!name || mutex_fault_hits()) return nullptr;
    try {
        const std::string n = effective_name(name);
        RegistryLock lock;
        auto& mutexes = open_mutexes();
        auto it = mutexes.find(n);
        if (it != mutexes.end()) {
            if (!registry_add(n)) return nullptr;
            ++it->second->opens;
            return it->second;
        }
        Segment s;
        bool created = false;
        if (!create_or_open_segment(n, kKindMutex, sizeof(pthread_mutex_t), init_shared_mutex, &s, &created))
            return nullptr;
        auto* m = new (std::nothrow) NamedMutex;
        bool ok = m != nullptr;
        if (ok) {
            try {
                m->name = n;
                mutexes[n] = m;
            } catch (...) {
                ok = false;
            }
        }
        if (ok && !registry_add(n)) {
            mutexes.erase(n);
            ok = false;
        }
        if (!ok) {
            delete m;
            munmap(s.base, s.bytes);
            return nullptr;
        }
        m->segment = s;
        m->opens = 1;
        m->holds.store(0, std::memory_order_relaxed);
        return m;
    } catch (...) {
        return nullptr;
    }
}

WaitResult mutex_wait(NamedMutex* mutex, uint32_t timeout_ms) {
    if (!mutex) return WaitResult::Failed;
    pthread_mutex_t* pm = named_pthread_mutex(mutex);
    int rc;
    if (timeout_ms == 0) {
        rc = pthread_mutex_trylock(pm);
    } else if (timeout_ms == kInfinite) {
        rc = pthread_mutex_lock(pm);
    } else {
        rc = timed_lock(pm, timeout_ms);
    }
    switch (rc) {
        case 0:
            mutex->holds.fetch_add(1, std::memory_order_relaxed);
            return WaitResult::Acquired;
        case EOWNERDEAD:
            // Held now; mark it usable again, as a Windows wait on an
            // abandoned mutex does.
            if (pthread_mutex_consistent(pm) != 0) {
                pthread_mutex_unlock(pm);
                return WaitResult::Failed;
            }
            mutex->holds.fetch_add(1, std::memory_order_relaxed);
            return WaitResult::Abandoned;
        case EBUSY:
        case ETIMEDOUT:
            return WaitResult::Timeout;
        default:
            return WaitResult::Failed;
    }
}

bool mutex_release(NamedMutex* mutex) {
    if (!mutex) return false;
    if (pthread_mutex_unlock(named_pthread_mutex(mutex)) != 0) return false;
    mutex->holds.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void mutex_close(NamedMutex* mutex) {
    if (!mutex) return;
    RegistryLock lock;
    registry_remove(mutex->name);
    if (--mutex->opens != 0) return;
    open_mutexes().erase(mutex->name);
    // A hold that outlives the last close keeps its view: the robust list
    // still points into it. The view (one page) is left mapped.
    if (mutex->holds.load(std::memory_order_relaxed) == 0) munmap(mutex->segment.base, mutex->segment.bytes);
    delete mutex;
}

void mutex_unlink(const char* name) {
    try {
        shm_unlink(effective_name(name).c_str());
    } catch (...) {
    }
}

// The map sits in static storage: an empty one holds no memory.
void release_object_registry() {}

std::size_t open_object_count() {
    RegistryLock lock;
    std::size_t total = 0;
    for (const auto& entry : open_counts()) total += entry.second;
    return total;
}

bool object_is_open(const char* name) {
    if (!name) return false;
    try {
        const std::string n = effective_name(name);
        RegistryLock lock;
        return open_counts().count(n) != 0;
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

uint32_t atomic_inc(volatile uint32_t* value) { return __atomic_add_fetch(value, 1u, __ATOMIC_SEQ_CST); }
uint32_t atomic_dec(volatile uint32_t* value) { return __atomic_sub_fetch(value, 1u, __ATOMIC_SEQ_CST); }

// ---------------------------------------------------------------------------
void install_segment_clock(const Clock* clock) {
    if (clock && clock->sleep_ms && clock->tick_ms) {
        g_segment_clock_ctx.store(clock->ctx, std::memory_order_release);
        g_segment_sleep.store(clock->sleep_ms, std::memory_order_release);
        g_segment_tick.store(clock->tick_ms, std::memory_order_release);
    } else {
        g_segment_sleep.store(real_sleep_thunk, std::memory_order_release);
        g_segment_tick.store(real_tick_thunk, std::memory_order_release);
        g_segment_clock_ctx.store(nullptr, std::memory_order_release);
    }
}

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

namespace {

// gettid is a system call every time; every export asks for the id once. A
// thread keeps its id for life, so it is asked once per thread; the child of
// a fork (its one thread has a new id) asks again.
thread_local uint32_t t_thread_id = 0;
void forget_thread_id() { t_thread_id = 0; }
[[maybe_unused]] const int g_thread_id_fork_hook = pthread_atfork(nullptr, nullptr, forget_thread_id);

}  // namespace

uint32_t current_thread_id() {
    if (t_thread_id == 0) t_thread_id = static_cast<uint32_t>(gettid());
    return t_thread_id;
}

uint32_t current_process_id() { return static_cast<uint32_t>(getpid()); }

namespace {

// The state and start time fields of /proc/<pid>/stat. The command name
// (field 2) is in parentheses and may hold spaces and parentheses itself:
// the fields after it are counted from its last ')'.
enum class StatRead { Read, Gone, Unreadable };
StatRead read_process_stat(uint32_t pid, char* state, uint64_t* start) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ESRCH ? StatRead::Gone : StatRead::Unreadable;
    char buf[1024];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf - 1)) < 0 && errno == EINTR) {
    }
    close(fd);
    if (n <= 0) return n == 0 ? StatRead::Gone : StatRead::Unreadable;
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');
    if (p == nullptr || p[1] != ' ' || p[2] == '\0') return StatRead::Unreadable;
    p += 2;
    *state = *p;
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p, ' ');
        if (p == nullptr) return StatRead::Unreadable;
        ++p;
    }
    char* end = nullptr;
    *start = std::strtoull(p, &end, 10);
    return end != p ? StatRead::Read : StatRead::Unreadable;
}

std::atomic<uint32_t> g_self_pid{0};
std::atomic<uint64_t> g_self_start{0};
void forget_self_identity() { g_self_pid.store(0, std::memory_order_relaxed); }
[[maybe_unused]] const int g_identity_fork_hook = pthread_atfork(nullptr, nullptr, forget_self_identity);

}  // namespace

bool process_start_time(uint32_t pid, uint64_t* start) {
    // 0 and values that turn negative as a pid_t would address process groups.
    if (pid == 0 || pid > static_cast<uint32_t>(INT_MAX)) return false;
    char state = 0;
    uint64_t s = 0;
    switch (read_process_stat(pid, &state, &s)) {
        case StatRead::Read:
            // A zombie has ended: only its parent has not collected it yet.
            if (state == 'Z' || state == 'X' || state == 'x') return false;
            *start = s;
            return true;
        case StatRead::Gone:
            return false;
        case StatRead::Unreadable:
            break;
    }
    // No /proc to ask: the id alone, the start unknown.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    *start = 0;
    return true;
}

bool process_alive(uint32_t pid) {
    uint64_t start = 0;
    return process_start_time(pid, &start);
}

ProcessIdentity current_process_identity() {
    const uint32_t known = g_self_pid.load(std::memory_order_acquire);
    if (known != 0) return ProcessIdentity{known, g_self_start.load(std::memory_order_relaxed)};
    const auto pid = static_cast<uint32_t>(getpid());
    uint64_t start = 0;
    if (!process_start_time(pid, &start)) start = 0;
    g_self_start.store(start, std::memory_order_relaxed);
    g_self_pid.store(pid, std::memory_order_release);
    return ProcessIdentity{pid, start};
}

bool process_runs(const ProcessIdentity& id) {
    uint64_t start = 0;
    if (!process_start_time(id.pid, &start)) return false;
    return start == id.start || start == 0 || id.start == 0;
}

// 0 means "not set": the default applies again.
uint16_t ansi_code_page() {
    const uint16_t set = g_code_page.load(std::memory_order_relaxed);
    return set != 0 ? set : kDefaultCodePage;
}

void set_ansi_code_page(uint16_t code_page) { g_code_page.store(code_page, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
void set_thread_exit_callback(ThreadExitCallback callback) {
    g_thread_exit.store(callback, std::memory_order_release);
    if (callback != nullptr) return;
    pthread_mutex_lock(&g_exit_key_lock);
    if (g_exit_key_made) pthread_key_delete(g_exit_key);
    g_exit_key_made = false;
    pthread_mutex_unlock(&g_exit_key_lock);
}

void arm_thread_exit_hook() {
    pthread_mutex_lock(&g_exit_key_lock);
    if (!g_exit_key_made) g_exit_key_made = pthread_key_create(&g_exit_key, &on_thread_key_exit) == 0;
    if (g_exit_key_made) pthread_setspecific(g_exit_key, &g_exit_key_made);
    pthread_mutex_unlock(&g_exit_key_lock);
}

void use_loader_thread_detach() {}

namespace {
std::atomic<uint32_t> g_exit_watches{0};
std::atomic<bool> g_exiting{false};
void on_process_exit() { g_exiting.store(true, std::memory_order_release); }
}  // namespace

void watch_process_exit() {
    // atexit in a shared object registers with that object: dlclose runs the
    // handler too, but after the destructor functions, and never later from
    // unloaded code. exit() runs it before them only when it was registered
    // after the program's start-up registered the loader's own exit work: a
    // library loaded with dlopen registers at its load, one the program is
    // linked with only at its first open (hence a second registration).
    uint32_t n = g_exit_watches.load(std::memory_order_acquire);
    while (n < 2) {
        if (g_exit_watches.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) {
            std::atexit(&on_process_exit);
            return;
        }
    }
}

bool process_exiting() { return g_exiting.load(std::memory_order_acquire); }

void note_process_exiting() { g_exiting.store(true, std::memory_order_release); }

}  // namespace plat
