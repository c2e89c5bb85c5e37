#include "src/frame/session.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "nclink_pmc.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/frame/spin_lock.h"

namespace frame {
namespace {

constexpr int kNodes = 8;
constexpr int kMaxHolders = 4;  // handles of one thread nesting holds on one mutex
// What a mailbox lock taken under GlobalLibLock is tried for: 1 ms apart,
// about a second, long enough for another process's ordinary exchange on a
// loaded machine and short enough that no program can stretch it; a mailbox
// kept across calls is given up at once.
constexpr uint32_t kLockedMailboxTries = 1000;
// An ordinary request looks this often whether the holder it waits for has
// come to keep the mailbox across calls.
constexpr uint32_t kKeptCheckSliceMs = 10;

// A mailbox was refused to this thread under GlobalLibLock: the node open in
// progress gives the busy result (its requests' own results are not all
// looked at), and no further mailbox is tried.
// A mailbox refused to the holder of GlobalLibLock since the open looked
// last: written and read only under that lock (a plain global, since a
// thread-local may already be gone when a thread's end closes its handles).
bool g_mailbox_refused = false;

// Who holds a LibMutex in this process, with the number of holds each handle
// took: the mutexes are recursive, so nested holds must all be given back.
// Of a handle's holds, those taken in the call that runs now hold the
// operating system's mutex too (`os`, on that call's thread); the others are
// kept across calls, carried by the record every process sees and this
// table, not by a thread, so that any thread may end them.
struct MutexHolders {
    const LibHandle* handle[kMaxHolders];
    uint32_t holds[kMaxHolders];
    uint32_t os[kMaxHolders];
};
// The owner table: any thread may end a kept hold, with or without the
// mutex.
SpinLock g_holders_lock;
// The holds of every handle that hold the mutex itself now (the sum of the
// table's `os`): a call's end that finds none has nothing to keep.
std::atomic<uint32_t> g_thread_holds{0};
// The end of a kept hold waits this long for a holder inside its own call.
constexpr uint32_t kEndMutexWaitMs = 1000;

struct SessionState {
    volatile uint32_t NodeConnectionCount[kNodes];
    NodeContext* NodeContextTable[kNodes];
    void* PmcNodeAreaTable[kNodes];
    uint32_t PmcNodeAreaSize[kNodes];
    uint16_t NodeRestartMarker[kNodes];
    plat::NamedMutex* LibMutexTable[kNodes][kLockIndexes][kLockClasses];
    MutexHolders LibMutexOwnerTable[kNodes][kLockIndexes][kLockClasses];
};

SessionState g_session;

bool valid_lock(const LibHandle* h, int32_t index, int32_t cls) {
    return h->wNode < kNodes && index >= 0 && index < kLockIndexes && cls >= 0 && cls < kLockClasses;
}

void set_handle_defaults(LibHandle* h) {
    h->dwAddrBias = 0;
    h->wPathNo = 1;
    h->DetailError = {0, 0};
    h->wMacType = 0;
    h->wPmcMacType = 0;
    h->cWaitLock = 1;
    h->cDncWait = 0;
    h->cCountPolls = 1;
    h->wMailboxCount = 5;
    h->cOpenDone = 1;
    h->cDncActive = h->cDncMark2 = h->cDncMark3 = 0;
    h->cHistoryState = 0;
    h->dwHistoryCounters[0] = 0;
    h->cParamMode = 1;
    h->cParamFlag = 0;
    h->cMacroMode = 1;
    h->cLegacyResultFlag = 0;
    h->cLibOpt0 = 0;
    h->cLibOpt1 = 1;
    h->cLibOpt2 = 0;
    h->cLibOpt3 = 0;
    h->cLibOpt4 = 1;
    h->cLibOpt5 = 1;  // inverted: option value 0
    h->wLibOpt6 = 0;
    h->cLibOpt8 = h->cLibOpt9 = 0;
    h->wLibOpt10 = 0;
    h->cLibOpt16 = h->cLibOpt32 = h->cLibOpt64 = h->cLibOpt128 = 0;
    h->cLibOpt256 = h->cLibOpt512 = h->cLibOpt1024 = h->cLibOpt2048 = h->cLibOpt4096 = 0;
    h->dwFlashState[3] = 0;
    h->wFlashWord = 0;
    h->cFlashTransferState = 0;
    h->cFlashTransferEnd = 0;
    h->cAxisDataFlag = 0;
    h->wCodePage = plat::ansi_code_page();
    h->cProgReadFlag = 0;
    h->cFolderPathsHeld = 0;
    h->cPrmCatalogueLimit = 1;
    h->cPcodeRangeCheck = 1;
}

void take_node_objects(LibHandle* h) {
    h->pNodeContext = g_session.NodeContextTable[h->wNode];
    h->pPmcNodeArea = g_session.PmcNodeAreaTable[h->wNode];
    h->wRestartMarker = g_session.NodeRestartMarker[h->wNode];
}

// A node record being filled, with its PMC node work area.
struct NodeRecord {
    NodeContext* context;
    void* pmc_area;
    uint32_t pmc_size;
};

bool alloc_node_record(NodeRecord* rec) {
    uint32_t size = 0;
    pmc_node_work_area_size(&size);
    auto* ctx = static_cast<NodeContext*>(alloc_lib_memory(sizeof(NodeContext)));
    if (ctx == nullptr) return false;
    void* area = alloc_lib_memory(size);
    if (area == nullptr) {
        free_lib_memory(ctx);
        return false;
    }
    *rec = NodeRecord{ctx, area, size};
    return true;
}

// Frees the blocks only: what the PMC step hung on the area is released
// through the handle that filled it.
void free_node_record(NodeRecord* rec) {
    free_lib_memory(rec->pmc_area);
    free_lib_memory(rec->context);
    *rec = NodeRecord{};
}

bool node_reserved(const NodeContext* ctx) {
    if (ctx == nullptr) return false;
    for (const auto& by_index : ctx->Reservations) {
        for (const MailboxReservation& res : by_index) {
            if (res.pOwner != nullptr) return true;
        }
    }
    return false;
}

// The record read again replaces the node's one, in the node's own blocks
// (its other handles point at them), up to its live part: what the node's
// handles set up since keeps.
void put_node_record_in_place(LibHandle* h, NodeRecord* fresh) {
    const uint16_t node = h->wNode;
    NodeContext* shared = g_session.NodeContextTable[node];
    std::memcpy(static_cast<void*>(shared), fresh->context, kNodeRecordReadBytes);

    // The old PMC area's table goes, the new one takes its place.
    h->pPmcNodeArea = g_session.PmcNodeAreaTable[node];
    release_pmc_node_area(h);
    const uint32_t size = g_session.PmcNodeAreaSize[node];
    std::memcpy(g_session.PmcNodeAreaTable[node], fresh->pmc_area, size < fresh->pmc_size ? size : fresh->pmc_size);
    free_node_record(fresh);
    take_node_objects(h);
    pmc_initialize_handle_work_area(h);
}

bool no_holds(const MutexHolders& m) {
    for (const LibHandle* o : m.handle) {
        if (o != nullptr) return false;
    }
    return true;
}

void release_all_holds(const LibHandle* h, int index, int cls) {
    uint32_t os = 0;
    {
        std::lock_guard<SpinLock> lock(g_holders_lock);
        MutexHolders& m = g_session.LibMutexOwnerTable[h->wNode][index][cls];
        for (int k = 0; k < kMaxHolders; ++k) {
            if (m.handle[k] != h) continue;
            const uint32_t n = m.holds[k];
            os += m.os[k];
            g_thread_holds.fetch_sub(m.os[k], std::memory_order_relaxed);
            m.handle[k] = nullptr;
            m.holds[k] = 0;
            m.os[k] = 0;
            // Given back to every process before the mutex is.
            if (n > 0 && no_holds(m)) forget_kept_mailbox(h->wNode, static_cast<uint32_t>(index), static_cast<uint32_t>(cls));
        }
    }
    for (uint32_t i = 0; i < os; ++i) plat::mutex_release(g_session.LibMutexTable[h->wNode][index][cls]);
}

// A keeper a taker may wait for: a handle of this process that another
// thread owns (it ends its hold in a later call of its own). A work area's
// hold, which the waiting thread itself might be the one to end, is not
// waited for.
bool waitable_keeper(const LibHandle* keeper) {
    const LibHandle* table = handle_table();
    if (keeper == nullptr || table == nullptr || keeper < table || keeper >= table + kHandleCount) return false;
    return keeper->dwOwnerThread != plat::current_thread_id();
}

enum class Take : uint8_t { Taken, Kept, NoRoom };

// Under the mutex: the hold is the caller's unless another handle of this
// process keeps it across calls or a live process does.
Take add_hold(const LibHandle* h, int32_t index, int32_t cls, bool kept_elsewhere, const LibHandle** keeper) {
    std::lock_guard<SpinLock> lock(g_holders_lock);
    MutexHolders& m = g_session.LibMutexOwnerTable[h->wNode][index][cls];
    for (int k = 0; k < kMaxHolders; ++k) {
        if (m.handle[k] != nullptr && m.handle[k] != h && m.holds[k] > m.os[k]) {
            *keeper = m.handle[k];
            return Take::Kept;
        }
    }
    if (kept_elsewhere) return Take::Kept;
    int free_slot = -1;
    for (int k = 0; k < kMaxHolders; ++k) {
        if (m.handle[k] == h) {
            ++m.holds[k];
            ++m.os[k];
            g_thread_holds.fetch_add(1, std::memory_order_relaxed);
            return Take::Taken;
        }
        if (m.handle[k] == nullptr && free_slot < 0) free_slot = k;
    }
    if (free_slot < 0) return Take::NoRoom;
    m.handle[free_slot] = h;
    m.holds[free_slot] = 1;
    m.os[free_slot] = 1;
    g_thread_holds.fetch_add(1, std::memory_order_relaxed);
    return Take::Taken;
}

}  // namespace

void reset_call_path(LibHandle* h) {
    h->dwAddrBias = 0;
    h->wPathIndex = static_cast<uint16_t>(h->wPathNo - 1);
}

int16_t reset_call_context(LibHandle* h) {
    reset_call_path(h);
    h->iAxisCountCache = -1;
    h->iServoAxisCountCache = -1;
    h->iSpindleCountCache = -1;
    return kOk;
}

int32_t get_path_index(const LibHandle* h) { return static_cast<int32_t>(h->wPathNo) - 1; }
uint32_t get_address_bias(const LibHandle*) { return 0; }

int16_t open_node_session(LibHandle* h) {
    const uint16_t node = h->wNode;
    if (node >= kNodes) return kNodeError;
    set_handle_defaults(h);

    // Not read again while any handle of any process keeps one of the
    // node's mailboxes between its calls (a stream, a pending request, a
    // coded lock): the record would change under it.
    // (A first open of the node in this process meets what others keep only
    // in the mailboxes it asks.)
    if (h->wReinit && g_session.NodeConnectionCount[node] >= 1 &&
        (node_reserved(g_session.NodeContextTable[node]) || node_mailboxes_kept(node))) {
        return kBusy;
    }

    // The marker is the node's once its record is read.
    uint16_t marker = 0;
    const bool reads_marker = g_session.NodeConnectionCount[node] < 1 || h->wReinit;
    if (reads_marker) {
        int16_t r = check_link_status(h);
        if (r == kOk) r = setup_node_window(h);
        if (r == kOk) r = read_session_marker(h, &marker);
        if (r != kOk) return r;
    }

    try {
        locate_board_mailboxes(h);
    } catch (const LinkDownException&) {
        // The connection goes on without the board addresses.
    }

    const uint32_t n = interlocked_increment(&g_session.NodeConnectionCount[node]);
    NodeRecord aside{};
    if (n > 1) {
        take_node_objects(h);
        pmc_initialize_handle_work_area(h);
        if (!h->wReinit) return kOk;
        // The node's other handles keep using its record while it is read
        // again: the new one is filled aside and put in place on success.
        if (!alloc_node_record(&aside)) {
            interlocked_decrement(&g_session.NodeConnectionCount[node]);
            return kMemoryError;
        }
        h->pNodeContext = aside.context;
        h->pPmcNodeArea = aside.pmc_area;
    } else {
        int16_t r = alloc_node_context(h);
        if (r != kOk) {
            interlocked_decrement(&g_session.NodeConnectionCount[node]);
            return r;
        }
        r = create_node_mutexes(h);
        if (r != kOk) {
            free_node_context(h);
            interlocked_decrement(&g_session.NodeConnectionCount[node]);
            return r;
        }
        g_session.NodeRestartMarker[node] = marker;
        take_node_objects(h);
    }

    reset_node_record(h);
    int16_t r;
    take_mailbox_refusal();
    try {
        r = init_node_from_controller(h);
    } catch (const LinkDownException&) {
        r = check_link_status(h);
        if (r == kOk) r = kLinkDown;
    }
    // A mailbox held elsewhere left part of the record unread.
    if (take_mailbox_refusal() && r == kOk) r = kBusy;
    if (r != kOk) {
        // A refusal after the PMC step has taken its area table and locks
        // just as a link failure has: give them back in either case.
        release_handle_locks(h);
        release_pmc_node_area(h);
        if (n == 1) {
            delete_node_mutexes(h);
            free_node_context(h);
        } else {
            free_node_record(&aside);
            take_node_objects(h);
            pmc_initialize_handle_work_area(h);
        }
        interlocked_decrement(&g_session.NodeConnectionCount[node]);
        return r;
    }
    if (n > 1) {
        g_session.NodeRestartMarker[node] = marker;
        put_node_record_in_place(h, &aside);
    }
    return kOk;
}

void close_node_session(LibHandle* h) {
    const uint16_t node = h->wNode;
    if (node >= kNodes) return;
    // A set-up goes with the handle that made it: no later handle (of this
    // slot or another) starts or reads by it.
    if (h->pNodeContext != nullptr && h->pNodeContext->Sampling.pOwner == h) {
        h->pNodeContext->Sampling = SamplingChannelTable{};
    }
    try {
        pmc_notify_handle_close(h);
    } catch (...) {
    }
    if (g_session.NodeConnectionCount[node] > 0 && interlocked_decrement(&g_session.NodeConnectionCount[node]) == 0) {
        release_pmc_node_area(h);
        release_handle_locks(h);
        delete_node_mutexes(h);
        free_node_context(h);
    } else {
        release_handle_locks(h);
    }
}

int16_t lock_mailbox(LibHandle* h, int32_t index, int32_t cls, uint8_t wait, bool* abandoned) {
    if (abandoned != nullptr) *abandoned = false;
    if (!valid_lock(h, index, cls)) return kLockError;
    plat::NamedMutex* m = g_session.LibMutexTable[h->wNode][index][cls];
    if (m == nullptr) return kLockError;
    const auto i = static_cast<uint32_t>(index);
    const auto c = static_cast<uint32_t>(cls);
    for (;;) {
        plat::WaitResult w = plat::mutex_wait(m, 0);
        const bool taken = w == plat::WaitResult::Acquired || w == plat::WaitResult::Abandoned;
        if (!taken && w == plat::WaitResult::Timeout && wait != 0) {
            if (holds_global_lock()) {
                // Under GlobalLibLock a mailbox is only tried, for a short while
                // nobody else can stretch: its holder may be another program
                // keeping it for as long as it likes, and every call of this
                // process waits behind the lock meanwhile. Tried, never waited
                // on, so no lock order arises with a holder's next entry.
                for (uint32_t k = 0; k < kLockedMailboxTries && !g_mailbox_refused && !mailbox_kept(h->wNode, i, c); ++k) {
                    plat::sleep_ms(1);
                    w = plat::mutex_wait(m, 0);
                    if (w != plat::WaitResult::Timeout) break;
                }
            } else if (wait == kWaitUnlessKept) {
                // An ordinary request waits for a holder inside its own call,
                // not for one that keeps the mailbox across calls (a stream, a
                // coded lock), in this process or another.
                while (w == plat::WaitResult::Timeout && !mailbox_kept(h->wNode, i, c)) {
                    w = plat::mutex_wait(m, kKeptCheckSliceMs);
                }
            } else {
                w = plat::mutex_wait(m, plat::kInfinite);
            }
        }
        // A failed wait is not a held mutex; an abandoned one is.
        if (w != plat::WaitResult::Acquired && w != plat::WaitResult::Abandoned) break;

        // Whose the hold is, asked under the mutex. A record whose keeper
        // died goes (its keeper's holds are over: the taker finds what the
        // controller still runs for it, as after an abandoned mutex); an
        // abandoned mutex whose record names a live keeper is that keeper's.
        const Keeper keeper = kept_state(h->wNode, i, c);
        bool dead_owner = w == plat::WaitResult::Abandoned;
        if (keeper == Keeper::Dead && clear_dead_keeper(h->wNode, i, c)) dead_owner = true;
        const LibHandle* local_keeper = nullptr;
        const Take t = add_hold(h, index, cls, keeper == Keeper::Elsewhere, &local_keeper);
        if (t == Take::Taken) {
            if (abandoned != nullptr) *abandoned = dead_owner && keeper != Keeper::Elsewhere;
            return kOk;
        }
        plat::mutex_release(m);
        if (t == Take::NoRoom) return kLockError;
        // Kept across calls by a live keeper: a taker that waits waits on,
        // outside GlobalLibLock, for another process's or another thread's
        // handle; every other taker is refused at once.
        if (wait != 1 || holds_global_lock() || (local_keeper != nullptr && !waitable_keeper(local_keeper))) break;
        plat::sleep_ms(kKeptCheckSliceMs);
    }
    count_mailbox_refusal(h, static_cast<uint32_t>(index), static_cast<uint32_t>(cls));
    note_mailbox_refused();
    return kLockError;
}

void keep_lock_past_call(LibHandle* h, int32_t index, int32_t cls) {
    if (!valid_lock(h, index, cls)) return;
    bool release = false;
    {
        std::lock_guard<SpinLock> lock(g_holders_lock);
        MutexHolders& m = g_session.LibMutexOwnerTable[h->wNode][index][cls];
        for (int k = 0; k < kMaxHolders; ++k) {
            if (m.handle[k] == h && m.os[k] > 0) {
                --m.os[k];
                g_thread_holds.fetch_sub(1, std::memory_order_relaxed);
                release = true;
                break;
            }
        }
    }
    if (release) plat::mutex_release(g_session.LibMutexTable[h->wNode][index][cls]);
}

bool take_mutex_for_end(LibHandle* h, int32_t index, int32_t cls) {
    if (!valid_lock(h, index, cls)) return false;
    plat::NamedMutex* m = g_session.LibMutexTable[h->wNode][index][cls];
    if (m == nullptr) return false;
    const plat::WaitResult w = plat::mutex_wait(m, kEndMutexWaitMs);
    if (w != plat::WaitResult::Acquired && w != plat::WaitResult::Abandoned) return false;
    {
        std::lock_guard<SpinLock> lock(g_holders_lock);
        MutexHolders& mh = g_session.LibMutexOwnerTable[h->wNode][index][cls];
        int free_slot = -1;
        for (int k = 0; k < kMaxHolders; ++k) {
            if (mh.handle[k] == h) {
                ++mh.holds[k];
                ++mh.os[k];
                g_thread_holds.fetch_add(1, std::memory_order_relaxed);
                return true;
            }
            if (mh.handle[k] == nullptr && free_slot < 0) free_slot = k;
        }
        if (free_slot >= 0) {
            mh.handle[free_slot] = h;
            mh.holds[free_slot] = 1;
            mh.os[free_slot] = 1;
            g_thread_holds.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    plat::mutex_release(m);
    return false;
}

void note_locks_kept_past_call(const LibHandle* h) {
    // Nearly every call ends holding nothing: one load. (This thread's own
    // holds are always seen by it.)
    if (h->wNode >= kNodes || g_thread_holds.load(std::memory_order_relaxed) == 0) return;
    // What this call still holds of the mutexes is kept past it: written in
    // the record, and the mutexes given back, so that the hold is no
    // thread's.
    uint32_t releases[kLockIndexes][kLockClasses] = {};
    bool any = false;
    {
        std::lock_guard<SpinLock> lock(g_holders_lock);
        for (int i = 0; i < kLockIndexes; ++i) {
            for (int c = 0; c < kLockClasses; ++c) {
                MutexHolders& m = g_session.LibMutexOwnerTable[h->wNode][i][c];
                for (int k = 0; k < kMaxHolders; ++k) {
                    if (m.handle[k] != h || m.os[k] == 0) continue;
                    note_kept_mailbox(h->wNode, static_cast<uint32_t>(i), static_cast<uint32_t>(c), h,
                                      i >= kFirstCodedLockIndex ? kKeptCodedLock : kKeptReservation);
                    releases[i][c] = m.os[k];
                    g_thread_holds.fetch_sub(m.os[k], std::memory_order_relaxed);
                    m.os[k] = 0;
                    any = true;
                }
            }
        }
    }
    if (!any) return;
    for (int i = 0; i < kLockIndexes; ++i) {
        for (int c = 0; c < kLockClasses; ++c) {
            for (uint32_t n = 0; n < releases[i][c]; ++n) plat::mutex_release(g_session.LibMutexTable[h->wNode][i][c]);
        }
    }
}

void unlock_mailbox(LibHandle* h, int32_t index, int32_t cls) {
    if (!valid_lock(h, index, cls)) return;
    bool release = false;
    {
        std::lock_guard<SpinLock> lock(g_holders_lock);
        MutexHolders& holders = g_session.LibMutexOwnerTable[h->wNode][index][cls];
        int k = 0;
        while (k < kMaxHolders && holders.handle[k] != h) ++k;
        if (k == kMaxHolders) return;
        // A hold of this call gives the mutex back; one kept across calls
        // has none to give.
        if (holders.os[k] > 0) {
            --holders.os[k];
            g_thread_holds.fetch_sub(1, std::memory_order_relaxed);
            release = true;
        }
        if (holders.holds[k] > 0) --holders.holds[k];
        if (holders.holds[k] == 0) {
            // Every hold of the handle has ended: its mutex holds with them.
            holders.handle[k] = nullptr;
            g_thread_holds.fetch_sub(holders.os[k], std::memory_order_relaxed);
            holders.os[k] = 0;
        }
        if (no_holds(holders)) forget_kept_mailbox(h->wNode, static_cast<uint32_t>(index), static_cast<uint32_t>(cls));
    }
    if (release) plat::mutex_release(g_session.LibMutexTable[h->wNode][index][cls]);
}

void release_handle_locks(LibHandle* h, bool keep_pending) {
    pmc_giveout_node_mutex(h);
    clear_handle_reservations(h, keep_pending);
    if (h->wNode >= kNodes) return;
    for (int i = 0; i < kLockIndexes; ++i) {
        for (int c = 0; c < kLockClasses; ++c) release_all_holds(h, i, c);
    }
}

void release_call_locks(LibHandle* h) {
    pmc_giveout_node_mutex(h);
    if (h->wNode >= kNodes) return;
    // What the running call took still holds the mutex itself (`os`); what
    // the handle kept before the call is carried by its record and stays.
    uint32_t releases[kLockIndexes][kLockClasses] = {};
    {
        std::lock_guard<SpinLock> lock(g_holders_lock);
        for (int i = 0; i < kLockIndexes; ++i) {
            for (int c = 0; c < kLockClasses; ++c) {
                MutexHolders& m = g_session.LibMutexOwnerTable[h->wNode][i][c];
                for (int k = 0; k < kMaxHolders; ++k) {
                    if (m.handle[k] != h || m.os[k] == 0) continue;
                    const uint32_t taken = m.os[k];
                    releases[i][c] = taken;
                    g_thread_holds.fetch_sub(taken, std::memory_order_relaxed);
                    m.os[k] = 0;
                    m.holds[k] = m.holds[k] > taken ? m.holds[k] - taken : 0;
                    if (m.holds[k] == 0) m.handle[k] = nullptr;
                    if (no_holds(m)) forget_kept_mailbox(h->wNode, static_cast<uint32_t>(i), static_cast<uint32_t>(c));
                }
            }
        }
    }
    for (int i = 0; i < kLockIndexes; ++i) {
        for (int c = 0; c < kLockClasses; ++c) {
            for (uint32_t n = 0; n < releases[i][c]; ++n) plat::mutex_release(g_session.LibMutexTable[h->wNode][i][c]);
        }
    }
}

void note_mailbox_refused() {
    if (holds_global_lock()) g_mailbox_refused = true;
}

namespace {
// Process-wide words, not thread-locals: a thread's end closes its handles
// after its thread-locals may be gone.
std::atomic<uint64_t> g_refusal_count{0};
std::atomic<uint32_t> g_refusal_place{0};  // node << 16 | index << 8 | class
}  // namespace

void count_mailbox_refusal(const LibHandle* h, uint32_t index, uint32_t cls) {
    g_refusal_place.store(static_cast<uint32_t>(h->wNode) << 16 | (index & 0xFF) << 8 | (cls & 0xFF),
                          std::memory_order_relaxed);
    g_refusal_count.fetch_add(1, std::memory_order_relaxed);
}

MailboxRefusals mailbox_refusals() {
    const uint32_t place = g_refusal_place.load(std::memory_order_relaxed);
    return MailboxRefusals{g_refusal_count.load(std::memory_order_relaxed), static_cast<uint16_t>(place >> 16),
                           (place >> 8) & 0xFF, place & 0xFF};
}

bool mailbox_refusal_noted() { return g_mailbox_refused; }

bool take_mailbox_refusal() {
    const bool refused = g_mailbox_refused;
    g_mailbox_refused = false;
    return refused;
}

int32_t map_lock_code(uint32_t code) {
    switch (code) {
        case 7: return 5;
        case 0x106: return 6;
        case 0x107: return 7;
        case 0x8000: return 5;
        case 0x8001: return 6;
        case 0x8002: return 7;
        case 0x8003: return 4;
        default: return 7;
    }
}

int16_t alloc_node_context(LibHandle* h) {
    const uint16_t node = h->wNode;
    uint32_t size = 0;
    pmc_node_work_area_size(&size);
    auto* ctx = static_cast<NodeContext*>(alloc_lib_memory(sizeof(NodeContext)));
    if (ctx == nullptr) return kMemoryError;
    void* area = alloc_lib_memory(size);
    if (area == nullptr) {
        free_lib_memory(ctx);
        return kMemoryError;
    }
    std::memset(ctx, 0, sizeof *ctx);
    ctx->dwReplaceProgramNumber = kNoReplaceProgram;
    std::memset(area, 0, size);
    g_session.NodeContextTable[node] = ctx;
    g_session.PmcNodeAreaTable[node] = area;
    g_session.PmcNodeAreaSize[node] = size;
    return kOk;
}

void free_node_context(LibHandle* h) {
    const uint16_t node = h->wNode;
    free_lib_memory(g_session.PmcNodeAreaTable[node]);
    free_lib_memory(g_session.NodeContextTable[node]);
    g_session.PmcNodeAreaTable[node] = nullptr;
    g_session.NodeContextTable[node] = nullptr;
    g_session.PmcNodeAreaSize[node] = 0;
    h->pNodeContext = nullptr;
    h->pPmcNodeArea = nullptr;
}

void reset_node_record(LibHandle* h) {
    std::memset(h->pNodeContext, 0, sizeof(NodeContext));
    h->pNodeContext->dwReplaceProgramNumber = kNoReplaceProgram;
    uint32_t size = 0;
    pmc_node_work_area_size(&size);
    std::memset(h->pPmcNodeArea, 0, size);
}

void release_pmc_node_area(LibHandle* h) { pmc_release_node_work_area(h); }

int16_t create_node_mutexes(LibHandle* h) {
    const uint16_t node = h->wNode;
    for (int i = 0; i < kLockIndexes; ++i) {
        for (int c = 0; c < kLockClasses; ++c) {
            char name[64];
            std::snprintf(name, sizeof name, kLibMutexFormat, node, i, c);
            plat::NamedMutex* m = plat::mutex_create_or_open(name);
            if (m == nullptr) {
                close_node_mutexes(h);
                return kLockError;
            }
            g_session.LibMutexTable[node][i][c] = m;
        }
    }
    if (pmc_initialize_node_mutex(h) != 0) {
        close_node_mutexes(h);
        return kLockError;
    }
    return kOk;
}

void close_node_mutexes(LibHandle* h) {
    const uint16_t node = h->wNode;
    for (int i = 0; i < kLockIndexes; ++i) {
        for (int c = 0; c < kLockClasses; ++c) {
            plat::mutex_close(g_session.LibMutexTable[node][i][c]);
            g_session.LibMutexTable[node][i][c] = nullptr;
            std::lock_guard<SpinLock> lock(g_holders_lock);
            for (uint32_t os : g_session.LibMutexOwnerTable[node][i][c].os) {
                g_thread_holds.fetch_sub(os, std::memory_order_relaxed);
            }
            g_session.LibMutexOwnerTable[node][i][c] = MutexHolders{};
            forget_kept_mailbox(node, static_cast<uint32_t>(i), static_cast<uint32_t>(c));
        }
    }
}

void delete_node_mutexes(LibHandle* h) {
    close_node_mutexes(h);
    pmc_delete_node_mutex(h);
}

void* alloc_lib_memory(uint32_t bytes) { return plat::heap_alloc(lib_heap(), bytes, false); }
void free_lib_memory(void* block) {
    if (block != nullptr) plat::heap_free(lib_heap(), block);
}
void sleep_ms(uint32_t ms) { plat::sleep_ms(ms); }
uint32_t read_tick_count() { return plat::tick_ms(); }
uint32_t interlocked_increment(volatile uint32_t* value) { return plat::atomic_inc(value); }
uint32_t interlocked_decrement(volatile uint32_t* value) { return plat::atomic_dec(value); }

int32_t truncate_to_int(double value) {
    // Out-of-range and non-finite values saturate instead of being undefined.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void scale_to_9_digits(double* value, int32_t* decimals) {
    if (!std::isfinite(*value)) return;  // dividing infinity by 10 never ends
    while (*value < -999999999.0 || *value > 999999999.0) {
        *value /= 10.0;
        --*decimals;
    }
}

uint32_t node_connection_count(uint16_t node) { return node < kNodes ? g_session.NodeConnectionCount[node] : 0; }
NodeContext* node_context_of(uint16_t node) { return node < kNodes ? g_session.NodeContextTable[node] : nullptr; }
plat::NamedMutex* lib_mutex(uint16_t node, int index, int cls) {
    if (node >= kNodes || index < 0 || index >= kLockIndexes || cls < 0 || cls >= kLockClasses) return nullptr;
    return g_session.LibMutexTable[node][index][cls];
}
const LibHandle* lib_mutex_owner(uint16_t node, int index, int cls) {
    if (lib_mutex(node, index, cls) == nullptr) return nullptr;
    std::lock_guard<SpinLock> lock(g_holders_lock);
    const MutexHolders& m = g_session.LibMutexOwnerTable[node][index][cls];
    for (int k = 0; k < kMaxHolders; ++k) {
        if (m.handle[k] != nullptr) return m.handle[k];
    }
    return nullptr;
}
bool lib_mutex_held_by_other(const LibHandle* h, int index, int cls) {
    if (lib_mutex(h->wNode, index, cls) == nullptr) return false;
    std::lock_guard<SpinLock> lock(g_holders_lock);
    const MutexHolders& m = g_session.LibMutexOwnerTable[h->wNode][index][cls];
    for (int k = 0; k < kMaxHolders; ++k) {
        if (m.handle[k] != nullptr && m.handle[k] != h) return true;
    }
    return false;
}
uint32_t lib_mutex_hold_count(uint16_t node, int index, int cls) {
    if (lib_mutex(node, index, cls) == nullptr) return 0;
    std::lock_guard<SpinLock> lock(g_holders_lock);
    const MutexHolders& m = g_session.LibMutexOwnerTable[node][index][cls];
    uint32_t total = 0;
    for (int k = 0; k < kMaxHolders; ++k) total += m.holds[k];
    return total;
}
uint32_t lib_mutex_thread_holds(uint16_t node, int index, int cls) {
    if (lib_mutex(node, index, cls) == nullptr) return 0;
    std::lock_guard<SpinLock> lock(g_holders_lock);
    const MutexHolders& m = g_session.LibMutexOwnerTable[node][index][cls];
    uint32_t total = 0;
    for (int k = 0; k < kMaxHolders; ++k) total += m.os[k];
    return total;
}

}  // namespace frame
