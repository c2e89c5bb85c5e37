// The PMC part's entry points that the frame calls at load, node connection
// and handle close, and the node's two named PMC mutexes.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nclink_pmc.h"
#include "src/frame/link.h"
#include "src/frame/session.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/perm_engine.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/frame/work_areas.h"

namespace pmc {
namespace {

enum MutexKind { kWindowMutex = 0, kGeneralMutex = 1, kMutexKinds = 2 };
constexpr const char* kMutexFormats[kMutexKinds] = {"OvarnPmcLibWindowMutex_%d_%d", "OvarnPmcLibGeneralMutex_%d_%d"};
// Handles of one thread that may nest holds on one node's mutex (the
// mutexes are recursive for their thread).
constexpr int kMaxHolders = 4;
// The close notification runs from thread detach too, which never waits
// without a limit; a holder's exchange ends within its poll limit, well
// inside this.
constexpr uint32_t kCloseWaitMs = 15000;
std::atomic<uint32_t> g_close_wait_ms{kCloseWaitMs};

struct NodeMutex {
    plat::NamedMutex* mutex;
    const LibHandle* holder[kMaxHolders];
    uint32_t holds[kMaxHolders];
};

NodeMutex g_mutexes[kNodes][kMutexKinds];
// Guards the holder entries only; never held while waiting for anything.
std::mutex g_holder_lock;

NodeMutex* node_mutex(const LibHandle* h, MutexKind kind) {
    return h != nullptr && h->wNode < kNodes ? &g_mutexes[h->wNode][kind] : nullptr;
}

int16_t lock_node_mutex(LibHandle* h, MutexKind kind, uint32_t index, uint32_t timeout_ms) {
    NodeMutex* m = node_mutex(h, kind);
    if (m == nullptr || index != kMutexIndex || m->mutex == nullptr) return kMutexError;
    const plat::WaitResult w = plat::mutex_wait(m->mutex, timeout_ms);
    if (w != plat::WaitResult::Acquired && w != plat::WaitResult::Abandoned) return kMutexError;
    std::lock_guard<std::mutex> guard(g_holder_lock);
    int free_slot = -1;
    for (int k = 0; k < kMaxHolders; ++k) {
        if (m->holder[k] == h) {
            ++m->holds[k];
            return kOk;
        }
        if (m->holder[k] == nullptr && free_slot < 0) free_slot = k;
    }
    if (free_slot < 0) {
        plat::mutex_release(m->mutex);
        return kMutexError;
    }
    m->holder[free_slot] = h;
    m->holds[free_slot] = 1;
    return kOk;
}

void unlock_node_mutex(LibHandle* h, MutexKind kind, uint32_t index) {
    NodeMutex* m = node_mutex(h, kind);
    if (m == nullptr || index != kMutexIndex) return;
    {
        std::lock_guard<std::mutex> guard(g_holder_lock);
        int k = 0;
        while (k < kMaxHolders && m->holder[k] != h) ++k;
        if (k == kMaxHolders) return;
        if (--m->holds[k] == 0) m->holder[k] = nullptr;
    }
    plat::mutex_release(m->mutex);
}

void give_out(LibHandle* h, MutexKind kind) {
    NodeMutex* m = node_mutex(h, kind);
    if (m == nullptr) return;
    uint32_t n = 0;
    {
        std::lock_guard<std::mutex> guard(g_holder_lock);
        for (int k = 0; k < kMaxHolders; ++k) {
            if (m->holder[k] != h) continue;
            n = m->holds[k];
            m->holder[k] = nullptr;
            m->holds[k] = 0;
        }
    }
    for (uint32_t i = 0; i < n; ++i) plat::mutex_release(m->mutex);
}

void close_node_mutexes(uint16_t node) {
    for (NodeMutex& m : g_mutexes[node]) {
        plat::mutex_close(m.mutex);
        std::lock_guard<std::mutex> guard(g_holder_lock);
        m = NodeMutex{};
    }
}

const LibHandle* first_holder(uint16_t node, MutexKind kind) {
    if (node >= kNodes) return nullptr;
    std::lock_guard<std::mutex> guard(g_holder_lock);
    for (const LibHandle* h : g_mutexes[node][kind].holder) {
        if (h != nullptr) return h;
    }
    return nullptr;
}

uint32_t hold_count(uint16_t node, MutexKind kind) {
    if (node >= kNodes) return 0;
    std::lock_guard<std::mutex> guard(g_holder_lock);
    uint32_t total = 0;
    for (uint32_t n : g_mutexes[node][kind].holds) total += n;
    return total;
}

uint32_t wait_time(uint8_t wait) { return wait ? plat::kInfinite : 0; }

int16_t initialize_node_mutexes(LibHandle* h) {
    if (h == nullptr || h->wNode >= kNodes) return kMutexError;
    close_node_mutexes(h->wNode);
    for (int kind = 0; kind < kMutexKinds; ++kind) {
        char name[64];
        std::snprintf(name, sizeof name, kMutexFormats[kind], h->wNode, static_cast<int>(kMutexIndex));
        // The platform layer gives the objects no null DACL and handles that
        // child processes do not inherit.
        plat::NamedMutex* m = plat::mutex_create_or_open(name);
        if (m == nullptr) {
            close_node_mutexes(h->wNode);
            return kMutexError;
        }
        g_mutexes[h->wNode][kind].mutex = m;
    }
    return kOk;
}

// A link failure in the middle leaves no half-read description behind: the
// node then has no PMC paths until it is read again.
int16_t initialize_node_area_or_clear(LibHandle* h) {
    try {
        return initialize_node_work_area(h);
    } catch (...) {
        if (auto* node = static_cast<PmcNodeWorkArea*>(h->pPmcNodeArea)) {
            release_area_table(node);
            std::memset(node, 0, sizeof *node);
        }
        throw;
    }
}

}  // namespace

int16_t lock_pmc_window_mutex(LibHandle* h, uint32_t index, uint8_t wait) {
    return lock_node_mutex(h, kWindowMutex, index, wait_time(wait));
}
void unlock_pmc_window_mutex(LibHandle* h, uint32_t index) { unlock_node_mutex(h, kWindowMutex, index); }
int16_t lock_pmc_general_mutex(LibHandle* h, uint32_t index, uint8_t wait) {
    return lock_node_mutex(h, kGeneralMutex, index, wait_time(wait));
}
void unlock_pmc_general_mutex(LibHandle* h, uint32_t index) { unlock_node_mutex(h, kGeneralMutex, index); }
int16_t lock_pmc_general_mutex_for(LibHandle* h, uint32_t index, uint32_t wait_ms) {
    return lock_node_mutex(h, kGeneralMutex, index, wait_ms);
}

void give_out_node_mutexes(LibHandle* h) {
    give_out(h, kWindowMutex);
    give_out(h, kGeneralMutex);
}

void pmc_wait_ms(uint32_t ms) { frame::sleep_ms(ms); }

void set_close_wait_ms(uint32_t ms) { g_close_wait_ms.store(ms != 0 ? ms : kCloseWaitMs, std::memory_order_relaxed); }

plat::NamedMutex* window_mutex(uint16_t node) { return node < kNodes ? g_mutexes[node][kWindowMutex].mutex : nullptr; }
plat::NamedMutex* general_mutex(uint16_t node) {
    return node < kNodes ? g_mutexes[node][kGeneralMutex].mutex : nullptr;
}
const LibHandle* window_mutex_owner(uint16_t node) { return first_holder(node, kWindowMutex); }
const LibHandle* general_mutex_owner(uint16_t node) { return first_holder(node, kGeneralMutex); }
uint32_t window_mutex_holds(uint16_t node) { return hold_count(node, kWindowMutex); }
uint32_t general_mutex_holds(uint16_t node) { return hold_count(node, kGeneralMutex); }

}  // namespace pmc

// Every entry point catches everything: the frame calls them from C++, but
// they are exports, and no exception leaves through a C interface.
extern "C" {

NCL_API int16_t pmc_handle_work_area_size(uint32_t* size) {
    if (size != nullptr) *size = pmc::kPmcHandleWorkAreaSize;
    return 0;
}

NCL_API int16_t pmc_node_work_area_size(uint32_t* size) {
    if (size != nullptr) *size = pmc::kPmcNodeWorkAreaSize;
    return 0;
}

NCL_API int16_t pmc_initialize_handle_work_area(LibHandle* h) {
    pmc::PmcHandleWorkArea* hwa = pmc::get_pmc_handle_area(h);
    if (hwa == nullptr) return pmc::kFailed;
    std::memset(hwa, 0, pmc::kPmcHandleWorkAreaSize);
    hwa->pOwner = h;
    hwa->pNodeArea = static_cast<pmc::PmcNodeWorkArea*>(h->pPmcNodeArea);
    hwa->wCurrentPath = 0;
    hwa->iLanguage = -1;
    return 0;
}

// A link failure gives the link error as the result, with the node area
// left empty.
NCL_API int16_t pmc_initialize_node_work_area(LibHandle* h) {
    try {
        return pmc::initialize_node_area_or_clear(h);
    } catch (const frame::LinkDownException&) {
        return frame::kLinkDown;
    } catch (...) {
        return pmc::kFailed;
    }
}

NCL_API int16_t pmc_release_node_work_area(LibHandle* h) {
    if (pmc::get_pmc_handle_area(h) == nullptr || h->pPmcNodeArea == nullptr) return pmc::kFailed;
    pmc::release_area_table(static_cast<pmc::PmcNodeWorkArea*>(h->pPmcNodeArea));
    return 0;
}

// A closing handle returns its permissions (and its kept passwords are
// wiped). The wait for the general mutex is bounded: this runs from thread
// detach too.
//
// The records end with the handle whatever the wait gives: when the mutex
// cannot be had, or the close must not wait for the controller at all (the
// frame says so in wClosing), they are disowned, so that the next handle in
// the slot owns none of them.
NCL_API int16_t pmc_notify_handle_close(LibHandle* h) {
    pmc::PmcHandleWorkArea* hwa = pmc::get_pmc_handle_area(h);
    if (h == nullptr || hwa == nullptr) return 0;
    if (h->wClosing == kClosingDrops) {
        pmc::disown_area_records(h->wNode, hwa);
    } else {
        try {
            if (pmc::perm_release_all(hwa, pmc::g_close_wait_ms.load(std::memory_order_relaxed)) != pmc::kPermOk) {
                pmc::disown_area_records(h->wNode, hwa);
            }
        } catch (...) {
            pmc::give_out_node_mutexes(h);
            pmc::disown_area_records(h->wNode, hwa);
        }
    }
    // So does the trace it started: a later handle in its slot reads none.
    pmc::forget_area_state(hwa);
    // A parameter text transfer the handle left open goes with it.
    if (hwa->pParamTextState != nullptr) {
        frame::free_lib_memory(hwa->pParamTextState);
        hwa->pParamTextState = nullptr;
    }
    return 0;
}

NCL_API int16_t pmc_initialize_node_mutex(LibHandle* h) {
    try {
        return pmc::initialize_node_mutexes(h);
    } catch (...) {
        return pmc::kMutexError;
    }
}

NCL_API int16_t pmc_delete_node_mutex(LibHandle* h) {
    try {
        if (h != nullptr && h->wNode < pmc::kNodes) pmc::close_node_mutexes(h->wNode);
    } catch (...) {
    }
    return 0;
}

NCL_API int16_t pmc_giveout_node_mutex(LibHandle* h) {
    try {
        pmc::give_out_node_mutexes(h);
    } catch (...) {
    }
    return 0;
}

}  // extern "C"
