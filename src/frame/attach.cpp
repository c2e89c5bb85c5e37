#include "src/frame/attach.h"

#include <atomic>
#include <cstring>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "src/frame/areas.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/handleless.h"

namespace frame {
namespace {

// Detach paths never wait without a limit for a lock another thread holds.
constexpr uint32_t kDetachLockWaitMs = 5000;
uint32_t g_detach_wait_ms = kDetachLockWaitMs;

// Threads that ended while another thread held GlobalLibLock past the detach
// wait. Their handles are closed by the next holder of the lock, so no slot
// stays in use for good. Each entry owns at least one slot, so a table of
// slots' size cannot run out.
std::atomic<uint32_t> g_ended_threads[kHandleCount];
// Entries handed over and not yet taken, counted before an entry is written:
// while it is 0 the table holds none, and every hold of the lock skips it.
std::atomic<uint32_t> g_ended_count{0};
// Depth of GlobalLibLock's holds by its owner (read and written under it):
// the ended threads' handles are closed only at the outermost hold, never in
// the middle of an open or close.
int g_lock_depth = 0;
// The holds of GlobalLibLock by this thread through global_lock: a mailbox
// lock taken under it is only tried, never waited for.
// The thread that holds GlobalLibLock (0: none), set by whoever takes it
// and cleared as its outermost hold goes. Not a thread-local: a thread's end
// closes its handles under the lock after its thread-locals may be gone.
std::atomic<uint32_t> g_lock_owner{0};
void note_lock_owner() { g_lock_owner.store(plat::current_thread_id(), std::memory_order_relaxed); }
void clear_lock_owner() { g_lock_owner.store(0, std::memory_order_relaxed); }

struct ProcessState {
    plat::CriticalSection GlobalLibLock;
    bool lock_ready;
    bool attached;
    int16_t InitError;
    plat::Mapping* common_map;
    uint8_t* ProcCommonVarMap;
    plat::Mapping* owners_map;
    uint32_t* BusyOwners;
    plat::Mapping* kept_map;
    KeptRecord* KeptOwners;
    plat::Heap* LibHeap;
    LibHandle* LibHandleTable;
    uint8_t* PmcHandleAreaBlock;
    uint32_t pmc_area_size;
    uint32_t NodeOpenedFlags[kNodeCount];
    OpenAreaSet OpenAreas;  // the gateway's open work areas
};

ProcessState g_proc;

void on_thread_exit(uint32_t thread_id) { thread_detach(thread_id); }

void release_slot(LibHandle* h) {
    h->dwBusy = 0;
    h->dwInUse = 0;
}

// Under GlobalLibLock. Nothing here waits for the controller: what the
// handle still keeps at the controller (a DNC feed, a stream) is ended by
// link writes alone, and permissions not returned before are dropped, so
// that whatever the earlier return gave, the next handle in this slot owns
// none of them.
void close_slot(LibHandle* h) {
    h->wClosing = kClosingDrops;
    try {
        run_end_steps(h);
    } catch (...) {
    }
    close_node_unwaited(h);
    h->dwInUse = 0;
}

void close_thread_slots(uint32_t thread_id) {
    for (int i = 0; i < kHandleCount; ++i) {
        LibHandle* h = &g_proc.LibHandleTable[i];
        if (h->dwInUse && h->dwOwnerThread == thread_id) close_slot(h);
    }
}

// Under GlobalLibLock, in whichever thread holds it at depth 1: the slots of
// threads that ended while the lock was held elsewhere. They are closed
// without waiting for the controller (close_slot drops their permissions),
// so an unrelated quick call that happens to take the lock is not held up.
void close_ended_threads() {
    if (g_proc.LibHandleTable == nullptr || g_ended_count.load(std::memory_order_acquire) == 0) return;
    for (std::atomic<uint32_t>& entry : g_ended_threads) {
        if (entry.load(std::memory_order_relaxed) == 0) continue;
        const uint32_t id = entry.exchange(0, std::memory_order_acq_rel);
        if (id == 0) continue;
        g_ended_count.fetch_sub(1, std::memory_order_acq_rel);
        // Never leaves with the lock held: the caller's lock or unlock goes on.
        try {
            close_thread_slots(id);
        } catch (...) {
        }
    }
}

bool ended_threads_waiting() {
    if (g_ended_count.load(std::memory_order_acquire) == 0) return false;
    for (const std::atomic<uint32_t>& entry : g_ended_threads) {
        if (entry.load(std::memory_order_acquire) != 0) return true;
    }
    return false;
}

void hand_over_ended_thread(uint32_t thread_id) {
    g_ended_count.fetch_add(1, std::memory_order_acq_rel);
    for (std::atomic<uint32_t>& entry : g_ended_threads) {
        uint32_t expected = 0;
        if (entry.compare_exchange_strong(expected, thread_id, std::memory_order_acq_rel)) return;
    }
    g_ended_count.fetch_sub(1, std::memory_order_acq_rel);
}

// Takes GlobalLibLock within the detach wait, at depth 1; false when another
// thread holds it longer.
bool enter_for_detach() {
    if (!plat::cs_enter_timed(&g_proc.GlobalLibLock, g_detach_wait_ms)) return false;
    ++g_lock_depth;
    note_lock_owner();
    return true;
}

// The ending thread's slots go to the next holder of the lock, which closes
// them as it takes or leaves it.
void hand_over_slots(uint32_t thread_id) {
    hand_over_ended_thread(thread_id);
    // The holder may have left in between and not seen the hand-over.
    if (plat::cs_enter_timed(&g_proc.GlobalLibLock, 0)) {
        ++g_lock_depth;
        note_lock_owner();
        global_unlock();
    }
}

// Only the ending thread itself makes slots with its id, so its own look at
// the table without the lock is enough to tell whether it holds any.
bool thread_owns_slots(uint32_t thread_id) {
    for (int i = 0; i < kHandleCount; ++i) {
        const LibHandle* h = &g_proc.LibHandleTable[i];
        if (h->dwInUse && h->dwOwnerThread == thread_id) return true;
    }
    return false;
}

}  // namespace

bool process_attach() {
    if (g_proc.attached) return true;
    g_proc = ProcessState{};
    plat::cs_init(&g_proc.GlobalLibLock);
    g_proc.lock_ready = true;
    g_proc.attached = true;
    plat::set_thread_exit_callback(&on_thread_exit);
    // Exit is told from unload whatever the process opens later.
    plat::watch_process_exit();

    void* view = nullptr;
    bool created = false;
    g_proc.common_map = plat::mapping_create_or_open(kCommonMapName, kCommonMapSize, &view, &created);
    if (g_proc.common_map == nullptr) {
        g_proc.InitError = kSystemError;
        return true;
    }
    g_proc.ProcCommonVarMap = static_cast<uint8_t*>(view);
    g_proc.owners_map = plat::mapping_create_or_open(kCommonOwnersName, kCommonOwnersSize, &view, &created);
    if (g_proc.owners_map == nullptr) {
        g_proc.InitError = kSystemError;
        return true;
    }
    g_proc.BusyOwners = static_cast<uint32_t*>(view);
    g_proc.kept_map = plat::mapping_create_or_open(kKeptMailboxesName, kKeptMailboxesSize, &view, &created);
    if (g_proc.kept_map == nullptr) {
        g_proc.InitError = kSystemError;
        return true;
    }
    g_proc.KeptOwners = static_cast<KeptRecord*>(view);

    g_proc.LibHeap = plat::heap_create();
    if (g_proc.LibHeap == nullptr) {
        g_proc.InitError = kSystemError;
        return true;
    }
    g_proc.LibHandleTable =
        static_cast<LibHandle*>(plat::heap_alloc(g_proc.LibHeap, sizeof(LibHandle) * kHandleCount, true));
    if (g_proc.LibHandleTable == nullptr) {
        g_proc.InitError = kSystemError;
        return true;
    }
    uint32_t size = 0;
    pmc_handle_work_area_size(&size);
    g_proc.pmc_area_size = (size + 31u) & ~31u;
    g_proc.PmcHandleAreaBlock =
        static_cast<uint8_t*>(plat::heap_alloc(g_proc.LibHeap, size_t{g_proc.pmc_area_size} * kHandleCount, true));
    if (g_proc.PmcHandleAreaBlock == nullptr) {
        plat::heap_free(g_proc.LibHeap, g_proc.LibHandleTable);
        g_proc.LibHandleTable = nullptr;
        g_proc.InitError = kSystemError;
        return true;
    }
    return true;
}

void process_detach(bool process_exit) {
    if (!g_proc.attached) return;
    if (process_exit) {
        // The process ends: other threads may still run inside the library,
        // so nothing is freed and nothing is waited for; only the busy bytes
        // of this process's asynchronous requests are given back. Thread
        // detach that comes after this returns at once.
        plat::note_process_exiting();
        clear_own_busy_bytes();
        return;
    }
    // Unload: runs under the loader's lock, so nothing waits for the
    // controller (close_slot drops the permissions the slots still hold).
    // When another thread keeps GlobalLibLock past the wait, it may be in
    // the middle of an open or a close: nothing it may hold is closed or
    // freed, and the lock itself stays.
    if (!plat::cs_enter_timed(&g_proc.GlobalLibLock, g_detach_wait_ms)) {
        plat::set_thread_exit_callback(nullptr);
        g_proc.attached = false;
        return;
    }
    ++g_lock_depth;
    note_lock_owner();
    for (std::atomic<uint32_t>& entry : g_ended_threads) entry.store(0, std::memory_order_relaxed);
    g_ended_count.store(0, std::memory_order_relaxed);
    if (g_proc.LibHandleTable != nullptr) {
        for (int i = 0; i < kHandleCount; ++i) {
            if (g_proc.LibHandleTable[i].dwInUse) close_slot(&g_proc.LibHandleTable[i]);
        }
        // The gateway's areas hold node connections too.
        close_open_areas();
        // Nothing of this process can collect an answer any more.
        clear_own_busy_bytes();
        plat::heap_free(g_proc.LibHeap, g_proc.PmcHandleAreaBlock);
        plat::heap_free(g_proc.LibHeap, g_proc.LibHandleTable);
        g_proc.PmcHandleAreaBlock = nullptr;
        g_proc.LibHandleTable = nullptr;
    }
    g_lock_depth = 0;
    clear_lock_owner();
    plat::cs_leave(&g_proc.GlobalLibLock);
    // Its lock is taken before GlobalLibLock, so only now.
    pmc::release_pmc_query_caches();
    if (g_proc.LibHeap != nullptr) plat::heap_destroy(g_proc.LibHeap);
    g_proc.LibHeap = nullptr;
    reset_link_state();
    plat::set_thread_exit_callback(nullptr);
    plat::cs_delete(&g_proc.GlobalLibLock);
    g_proc.lock_ready = false;
    plat::mapping_close(g_proc.kept_map);
    plat::mapping_close(g_proc.owners_map);
    plat::mapping_close(g_proc.common_map);
    plat::release_object_registry();
    g_proc = ProcessState{};
}

void thread_detach(uint32_t thread_id, bool under_loader_lock) {
    if (!g_proc.attached || g_proc.LibHandleTable == nullptr) return;
    // At process exit nothing is closed and nothing is waited for (other
    // threads may still be inside a call; the busy bytes are cleared by the
    // exit-time process detach, which may have run before this).
    if (plat::process_exiting()) return;
    if (!thread_owns_slots(thread_id)) return;
    if (under_loader_lock) {
        // Every load, thread start and thread end of the process waits for
        // this one: the lock is tried once, and when another thread holds
        // it the slots go to that thread. Their permissions are dropped.
        if (!plat::cs_enter_timed(&g_proc.GlobalLibLock, 0)) {
            hand_over_slots(thread_id);
            return;
        }
        ++g_lock_depth;
        note_lock_owner();
        close_thread_slots(thread_id);
        global_unlock();
        return;
    }
    // Closing under the lock keeps the close from racing an open or close of
    // the same node on another thread; the waits are bounded because this
    // runs from the thread-exit hook. When one runs out, the holder of the
    // lock closes this thread's handles, dropping what is left of their
    // permissions.
    if (!enter_for_detach()) {
        hand_over_slots(thread_id);
        return;
    }
    // The permissions go back outside the lock, as at a close: marked
    // closing under it, returned, then freed under it.
    LibHandle* const table = g_proc.LibHandleTable;
    bool any = false;
    for (int i = 0; i < kHandleCount; ++i) {
        if (table[i].dwInUse && table[i].dwOwnerThread == thread_id && table[i].wClosing == 0) {
            table[i].wClosing = kClosingReturns;
            any = true;
        }
    }
    if (any) {
        global_unlock();
        for (int i = 0; i < kHandleCount; ++i) {
            if (table[i].dwInUse && table[i].dwOwnerThread == thread_id && table[i].wClosing == kClosingReturns) {
                return_permissions(&table[i]);
            }
        }
        if (!enter_for_detach()) {
            hand_over_slots(thread_id);
            return;
        }
    }
    close_thread_slots(thread_id);
    global_unlock();
}

void set_detach_wait_ms(uint32_t ms) { g_detach_wait_ms = ms; }

bool is_attached() { return g_proc.attached; }

void global_lock() {
    plat::cs_enter(&g_proc.GlobalLibLock);
    note_lock_owner();
    if (++g_lock_depth == 1) close_ended_threads();
}

void global_unlock() {
    // The outermost hold closes what ended threads handed over before the
    // lock is free; one handed over just after that takes one more round.
    // This thread holds the lock throughout the closes (holds_global_lock).
    while (g_lock_depth == 1) {
        close_ended_threads();
        g_lock_depth = 0;
        clear_lock_owner();
        plat::cs_leave(&g_proc.GlobalLibLock);
        if (!ended_threads_waiting() || !plat::cs_enter_timed(&g_proc.GlobalLibLock, 0)) return;
        g_lock_depth = 1;
        note_lock_owner();
    }
    // A hold nested in an outer one of this thread: the thread still holds it.
    --g_lock_depth;
    plat::cs_leave(&g_proc.GlobalLibLock);
}

plat::Heap* lib_heap() { return g_proc.LibHeap; }
int16_t init_error() { return g_proc.InitError; }
LibHandle* handle_table() { return g_proc.LibHandleTable; }
uint8_t* common_var_map() { return g_proc.ProcCommonVarMap; }
uint32_t* common_var_owners() { return g_proc.BusyOwners; }
KeptRecord* kept_records() { return g_proc.KeptOwners; }
bool holds_global_lock() {
    return g_lock_owner.load(std::memory_order_relaxed) == plat::current_thread_id() && g_lock_depth > 0;
}
OpenAreaSet& open_area_set() { return g_proc.OpenAreas; }

bool node_users_busy(uint16_t node, const LibHandle* except) {
    const LibHandle* table = g_proc.LibHandleTable;
    if (table != nullptr) {
        for (int i = 0; i < kHandleCount; ++i) {
            const LibHandle& o = table[i];
            // A closing slot still returns its permissions from the PMC node area.
            if (&o != except && o.dwInUse && o.wNode == node && (o.dwBusy || o.wClosing)) return true;
        }
    }
    return open_area_busy(node, except);
}

int16_t open_node_for_handle(LibHandle* h) {
    int16_t r = open_link_node(h);
    if (r != kOk) return r;
    r = open_node_session(h);
    if (r != kOk) {
        close_link_node(h);
        return r;
    }
    h->pNodeContext->wOpenWords[0] = 3;
    h->pNodeContext->wOpenWords[1] = 0;
    return kOk;
}

int16_t close_node_for_handle(LibHandle* h) {
    close_node_session(h);
    close_link_node(h);
    return kOk;
}

void return_permissions(LibHandle* h) {
    // What the handle keeps at the controller ends first, the way its own end
    // calls would end it (a trace before the permission it runs under).
    try {
        run_end_steps(h);
    } catch (...) {
    }
    try {
        pmc_notify_handle_close(h);
    } catch (...) {
    }
}

void close_node_unwaited(LibHandle* h) {
    h->wClosing = kClosingDrops;
    try {
        close_node_for_handle(h);
    } catch (...) {
    }
    h->wClosing = 0;
}

uint32_t get_node_opened(uint32_t node) { return node < kNodeCount ? g_proc.NodeOpenedFlags[node] : 0; }
void set_node_opened(uint32_t node, uint32_t value) {
    if (node < kNodeCount) g_proc.NodeOpenedFlags[node] = value;
}

int16_t allocate_handle(uint32_t node, uint16_t* handle) {
    if (!g_proc.attached) return kNodeError;
    plat::watch_process_exit();
    if (g_proc.InitError != 0) return g_proc.InitError;
    if (g_proc.LibHandleTable == nullptr) return kNodeError;
    // Per-node tables have eight entries: refuse any other node before
    // anything is indexed with it.
    if (node >= kNodeCount) return kNodeError;

    LibHandle* const table = g_proc.LibHandleTable;
    global_lock();
    int16_t result = kOk;
    LibHandle* h = nullptr;
    int slot = -1;
    try {
        // A node not marked opened is read again in place: not while any
        // other user of it is inside a call.
        if (g_proc.NodeOpenedFlags[node] == 0 && node_users_busy(static_cast<uint16_t>(node), nullptr)) result = kBusy;
        if (result == kOk) {
            for (int i = 0; i < kHandleCount; ++i) {
                if (!table[i].dwInUse) {
                    slot = i;
                    break;
                }
            }
            if (slot < 0) result = kBadHandle;
        }
        if (result == kOk) {
            h = &table[slot];
            // The owner is set with the claim, under the lock: thread detach
            // and the close of ended threads' handles look for it there.
            h->pPmcHandleArea = g_proc.PmcHandleAreaBlock + size_t{g_proc.pmc_area_size} * slot;
            h->dwInUse = 1;
            h->dwBusy = 1;
            h->StickyLinkError = 0;
            h->wNode = static_cast<uint16_t>(node);
            h->wHandle = static_cast<uint16_t>(slot + 1);
            h->dwOwnerThread = plat::current_thread_id();
            h->wReinit = g_proc.NodeOpenedFlags[node] == 0 ? 1 : 0;
            h->cOpenDone = 0;
            result = open_node_for_handle(h);
            if (result == kOk) {
                const int16_t e = check_link_alive(h);
                if (e != kOk) {
                    close_node_unwaited(h);
                    h->StickyLinkError = e;
                    propagate_link_error(h);
                    if (e != kBadHandle) {
                        result = e;
                    } else {
                        if (node_users_busy(h->wNode, h)) result = kBusy;
                        if (result == kOk) {
                            h->StickyLinkError = 0;
                            h->wReinit = 1;
                            result = open_node_for_handle(h);
                        }
                    }
                }
            }
            if (result == kOk) {
                g_proc.NodeOpenedFlags[node] = 1;
                // Read while the lock keeps a re-read of the node away.
                h->dwExtFunc = h->pNodeContext->wCapability & 1u;
            }
        }
    } catch (...) {
        result = kSystemError;
    }
    if (result != kOk && h != nullptr) release_slot(h);
    global_unlock();

    if (result != kOk) return result <= -100 ? kSystemError : result;
    *handle = static_cast<uint16_t>(slot + 1);
    h->dwBusy = 0;
    plat::arm_thread_exit_hook();
    return kOk;
}

int16_t free_handle(uint16_t handle) {
    LibHandle* h = lookup_lib_handle(handle);
    if (h == nullptr) return kBadHandle;
    // The PMC permissions go back outside the lock: their window commands
    // can each wait up to the poll limit, and other threads' calls go on
    // meanwhile. The slot stays in use (so its node stays open) and is
    // marked closing until it is freed under the lock.
    global_lock();
    if (!h->dwInUse || h->wClosing != 0) {
        global_unlock();
        return kBadHandle;
    }
    h->wClosing = kClosingReturns;
    global_unlock();
    return_permissions(h);
    global_lock();
    // Freed in one pass: the node close drops whatever the return left.
    if (h->dwInUse) close_slot(h);
    global_unlock();
    return kOk;
}

}  // namespace frame

extern "C" {

NCL_API int16_t cnc_allclibhndl(uint16_t* handle) { return cnc_allclibhndl2(0, handle); }

NCL_API int16_t cnc_allclibhndl2(uint32_t node, uint16_t* handle) {
    if (handle == nullptr) return frame::kBadData;
    try {
        return frame::allocate_handle(node, handle);
    } catch (...) {
        return frame::kSystemError;
    }
}

NCL_API int16_t cnc_freelibhndl(uint16_t handle) {
    try {
        return frame::free_handle(handle);
    } catch (...) {
        return frame::kSystemError;
    }
}

}  // extern "C"
