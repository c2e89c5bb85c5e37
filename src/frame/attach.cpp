#include "src/frame/attach.h"

#include <atomic>
#include <cstring>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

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

struct ProcessState {
    plat::CriticalSection GlobalLibLock;
    bool lock_ready;
    bool attached;
    int16_t InitError;
    plat::Mapping* common_map;
    uint8_t* ProcCommonVarMap;
    plat::Mapping* owners_map;
    uint32_t* BusyOwners;
    plat::Heap* LibHeap;
    LibHandle* LibHandleTable;
    uint8_t* PmcHandleAreaBlock;
    uint32_t pmc_area_size;
    uint32_t NodeOpenedFlags[kNodeCount];
};

ProcessState g_proc;

void on_thread_exit(uint32_t thread_id) { thread_detach(thread_id); }

void release_slot(LibHandle* h) {
    h->dwBusy = 0;
    h->dwInUse = 0;
}

void close_slot(LibHandle* h) {
    close_node_for_handle(h);
    h->dwInUse = 0;
}

void close_thread_slots(uint32_t thread_id) {
    for (int i = 0; i < kHandleCount; ++i) {
        LibHandle* h = &g_proc.LibHandleTable[i];
        if (h->dwInUse && h->dwOwnerThread == thread_id) close_slot(h);
    }
}

// Under GlobalLibLock.
void close_ended_threads() {
    if (g_proc.LibHandleTable == nullptr || g_ended_count.load(std::memory_order_acquire) == 0) return;
    for (std::atomic<uint32_t>& entry : g_ended_threads) {
        if (entry.load(std::memory_order_relaxed) == 0) continue;
        const uint32_t id = entry.exchange(0, std::memory_order_acq_rel);
        if (id == 0) continue;
        g_ended_count.fetch_sub(1, std::memory_order_acq_rel);
        close_thread_slots(id);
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
        // of this process's asynchronous requests are given back.
        clear_own_busy_bytes();
        return;
    }
    const bool locked = plat::cs_enter_timed(&g_proc.GlobalLibLock, g_detach_wait_ms);
    if (locked) ++g_lock_depth;
    for (std::atomic<uint32_t>& entry : g_ended_threads) entry.store(0, std::memory_order_relaxed);
    g_ended_count.store(0, std::memory_order_relaxed);
    if (g_proc.LibHandleTable != nullptr) {
        for (int i = 0; i < kHandleCount; ++i) {
            if (g_proc.LibHandleTable[i].dwInUse) close_slot(&g_proc.LibHandleTable[i]);
        }
        plat::heap_free(g_proc.LibHeap, g_proc.PmcHandleAreaBlock);
        plat::heap_free(g_proc.LibHeap, g_proc.LibHandleTable);
        g_proc.PmcHandleAreaBlock = nullptr;
        g_proc.LibHandleTable = nullptr;
    }
    if (locked) {
        g_lock_depth = 0;
        plat::cs_leave(&g_proc.GlobalLibLock);
    }
    if (g_proc.LibHeap != nullptr) plat::heap_destroy(g_proc.LibHeap);
    g_proc.LibHeap = nullptr;
    reset_link_state();
    plat::set_thread_exit_callback(nullptr);
    plat::cs_delete(&g_proc.GlobalLibLock);
    g_proc.lock_ready = false;
    plat::mapping_close(g_proc.owners_map);
    plat::mapping_close(g_proc.common_map);
    g_proc = ProcessState{};
}

void thread_detach(uint32_t thread_id) {
    if (!g_proc.attached || g_proc.LibHandleTable == nullptr) return;
    if (!thread_owns_slots(thread_id)) return;
    // Closing under the lock keeps the close from racing an open or close of
    // the same node on another thread; the wait is bounded because this runs
    // from the thread-exit hook. When it runs out, the holder of the lock
    // closes this thread's handles as it leaves it.
    if (!plat::cs_enter_timed(&g_proc.GlobalLibLock, g_detach_wait_ms)) {
        hand_over_ended_thread(thread_id);
        // The holder may have left in between and not seen the hand-over.
        if (plat::cs_enter_timed(&g_proc.GlobalLibLock, 0)) {
            ++g_lock_depth;
            global_unlock();
        }
        return;
    }
    ++g_lock_depth;
    close_thread_slots(thread_id);
    global_unlock();
}

void set_detach_wait_ms(uint32_t ms) { g_detach_wait_ms = ms; }

bool is_attached() { return g_proc.attached; }

void global_lock() {
    plat::cs_enter(&g_proc.GlobalLibLock);
    if (++g_lock_depth == 1) close_ended_threads();
}

void global_unlock() {
    // The outermost hold closes what ended threads handed over before the
    // lock is free; one handed over just after that takes one more round.
    while (g_lock_depth == 1) {
        close_ended_threads();
        g_lock_depth = 0;
        plat::cs_leave(&g_proc.GlobalLibLock);
        if (!ended_threads_waiting() || !plat::cs_enter_timed(&g_proc.GlobalLibLock, 0)) return;
        g_lock_depth = 1;
    }
    --g_lock_depth;
    plat::cs_leave(&g_proc.GlobalLibLock);
}

plat::Heap* lib_heap() { return g_proc.LibHeap; }
int16_t init_error() { return g_proc.InitError; }
LibHandle* handle_table() { return g_proc.LibHandleTable; }
uint8_t* common_var_map() { return g_proc.ProcCommonVarMap; }
uint32_t* common_var_owners() { return g_proc.BusyOwners; }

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
        if (g_proc.NodeOpenedFlags[node] == 0) {
            for (int i = 0; i < kHandleCount; ++i) {
                if (table[i].dwInUse && table[i].wNode == node && table[i].dwBusy) result = kBusy;
            }
        }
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
                    close_node_for_handle(h);
                    h->StickyLinkError = e;
                    propagate_link_error(h);
                    if (e != kBadHandle) {
                        result = e;
                    } else {
                        for (int i = 0; i < kHandleCount; ++i) {
                            if (i != slot && table[i].dwInUse && table[i].wNode == node && table[i].dwBusy) {
                                result = kBusy;
                            }
                        }
                        if (result == kOk) {
                            h->StickyLinkError = 0;
                            h->wReinit = 1;
                            result = open_node_for_handle(h);
                        }
                    }
                }
            }
            if (result == kOk) g_proc.NodeOpenedFlags[node] = 1;
        }
    } catch (...) {
        result = kSystemError;
    }
    if (result != kOk && h != nullptr) release_slot(h);
    global_unlock();

    if (result != kOk) return result <= -100 ? kSystemError : result;
    *handle = static_cast<uint16_t>(slot + 1);
    h->dwExtFunc = h->pNodeContext->wCapability & 1u;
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
    h->wClosing = 1;
    global_unlock();
    try {
        pmc_notify_handle_close(h);
    } catch (...) {
    }
    global_lock();
    try {
        if (h->dwInUse) close_slot(h);
    } catch (...) {
        h->dwInUse = 0;
    }
    h->wClosing = 0;
    global_unlock();
    return kOk;
}

}  // namespace frame

extern "C" {

NCL_API int16_t cnc_allclibhndl(uint16_t* handle) { return cnc_allclibhndl2(0, handle); }

NCL_API int16_t cnc_allclibhndl2(uint32_t node, uint16_t* handle) {
    if (handle == nullptr) return frame::kSystemError;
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
