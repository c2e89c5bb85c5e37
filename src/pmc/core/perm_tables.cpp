#include "src/frame/perm_tables.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "src/frame/wipe.h"

namespace pmc {
namespace {

PermNodeTables g_tables[kNodes];
PmcPermContext g_contexts[kNodes];
// The owner of disowned records: an area no handle has.
PmcHandleWorkArea g_disowned_area;

constexpr uint8_t kSemModeTable[16] = {0, 9, 8, 7, 6, 14, 13, 11, 1, 2, 4, 12, 16, 3, 15, 5};

struct Coverage {
    uint32_t held;
    uint32_t covered[11];
};
constexpr Coverage kCoverage[] = {
    {1, {2, 3, 4, 5, 6, 7, 9}},
    {8, {5}},
    {17, {16, 18, 19, 20, 21, 25, 26}},
    {32, {1, 2, 3, 4, 5, 6, 7, 9, 16, 25}},
};

struct VersionRow {
    uint32_t target;
    uint32_t index;
};
constexpr VersionRow kVersionIndex[] = {
    {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 4}, {9, 7}, {16, 8}, {25, 10}, {27, 11}, {180, 9},
};

bool in(uint32_t v, std::initializer_list<uint32_t> set) {
    for (uint32_t x : set) {
        if (x == v) return true;
    }
    return false;
}

uint32_t max_sem_mode(const PmcHandleList& l, uint32_t sem_id, bool active_only) {
    uint32_t m = 0;
    for (const PmcHandle& r : l.pTables->Handles) {
        if (!r.in_use() || r.dwSemId != sem_id) continue;
        if (active_only && !r.active()) continue;
        const uint32_t s = sem_mode_of(r.byMode);
        if (s > m) m = s;
    }
    return m;
}

}  // namespace

PermNodeTables* perm_tables(uint16_t node) { return node < kNodes ? &g_tables[node] : nullptr; }
PmcPermContext* get_pmc_perm_context(uint16_t node) { return node < kNodes ? &g_contexts[node] : nullptr; }

void wipe_secret(void* p, size_t n) { frame::wipe(p, n); }

uint32_t new_pmc_handle_id(const PmcHandleList& l) {
    PermNodeTables* t = l.pTables;
    for (;;) {
        if (++t->dwHandleCounter == 0) ++t->dwHandleCounter;
        if (find_pmc_handle(l, t->dwHandleCounter) == nullptr) return t->dwHandleCounter;
    }
}

PmcHandle* alloc_pmc_handle(const PmcHandleList& l) {
    for (PmcHandle& r : l.pTables->Handles) {
        if (r.in_use()) continue;
        clear_pmc_handle(&r);
        r.pArea = l.pArea;
        r.dwId = new_pmc_handle_id(l);
        r.set(kPermInUse);
        return &r;
    }
    return nullptr;
}

PmcHandle* find_pmc_handle(const PmcHandleList& l, uint32_t id) {
    for (PmcHandle& r : l.pTables->Handles) {
        if (r.in_use() && r.dwId == id) return &r;
    }
    return nullptr;
}

PmcHandle* find_own_pmc_handle(const PmcHandleList& l, uint32_t id) {
    for (PmcHandle& r : l.pTables->Handles) {
        if (r.in_use() && r.dwId == id && r.pArea == l.pArea) return &r;
    }
    return nullptr;
}

PmcHandle* find_any_own_pmc_handle(const PmcHandleList& l) {
    for (PmcHandle& r : l.pTables->Handles) {
        if (r.in_use() && r.pArea == l.pArea) return &r;
    }
    return nullptr;
}

PmcHandle* find_pmc_handle_by_sem(const PmcHandleList& l, uint32_t sem_id) {
    for (PmcHandle& r : l.pTables->Handles) {
        if (r.in_use() && r.dwSemId == sem_id) return &r;
    }
    return nullptr;
}

PmcHandle* find_pmc_handle_suspended_by(const PmcHandleList& l, uint32_t id) {
    for (PmcHandle& r : l.pTables->Handles) {
        if (r.in_use() && r.dwSuspendedBy != 0 && r.dwSuspendedBy == id) return &r;
    }
    return nullptr;
}

uint32_t max_active_sem_mode(const PmcHandleList& l, uint32_t sem_id) { return max_sem_mode(l, sem_id, true); }
uint32_t max_held_sem_mode(const PmcHandleList& l, uint32_t sem_id) { return max_sem_mode(l, sem_id, false); }

void free_pmc_handle(PmcHandle* r) {
    r->clear(kPermInUse);
    clear_pmc_handle_passwd(r);
}

void clear_pmc_handle(PmcHandle* r) {
    free_pmc_handle(r);
    *r = PmcHandle{};
}

void clear_pmc_handle_passwd(PmcHandle* r) {
    if (r->pszPasswd == nullptr) return;
    wipe_secret(r->pszPasswd, std::strlen(r->pszPasswd));
    r->pszPasswd = nullptr;
}

char* alloc_perm_string(PermNodeTables* t, size_t n) {
    size_t run = 0;
    char previous = 0;
    for (size_t i = 0; i < kPermPoolBytes; ++i) {
        const char c = t->Pool[i];
        if (c != 0) run = 0;
        else if (previous == 0) ++run;  // a terminator right after a text neither counts nor resets
        previous = c;
        if (run > n) return &t->Pool[i - n];
    }
    return nullptr;
}

bool perm_string_fits(const PermNodeTables* t, const char* text) {
    if (text == nullptr || text[0] == 0) return true;
    return alloc_perm_string(const_cast<PermNodeTables*>(t), std::strlen(text)) != nullptr;
}

bool set_pmc_handle_passwd(PermNodeTables* t, PmcHandle* r, const char* text) {
    clear_pmc_handle_passwd(r);
    if (text == nullptr || text[0] == 0) return true;
    const size_t n = std::strlen(text);
    char* block = alloc_perm_string(t, n);
    if (block == nullptr) return false;
    std::memcpy(block, text, n + 1);
    r->pszPasswd = block;
    return true;
}

uint32_t new_semaphore_id(const SemaphoreHandleList& l) {
    PermNodeTables* t = l.pTables;
    for (;;) {
        if (++t->dwSemaphoreCounter == 0) ++t->dwSemaphoreCounter;
        if (find_semaphore_handle(l, t->dwSemaphoreCounter) == nullptr) return t->dwSemaphoreCounter;
    }
}

SemaphoreHandle* alloc_semaphore_handle(const SemaphoreHandleList& l) {
    for (SemaphoreHandle& s : l.pTables->Semaphores) {
        if (s.wInUse != 0) continue;
        clear_semaphore_handle(&s);
        s.dwId = new_semaphore_id(l);
        s.wInUse = 1;
        return &s;
    }
    return nullptr;
}

SemaphoreHandle* find_semaphore_handle(const SemaphoreHandleList& l, uint32_t id) {
    for (SemaphoreHandle& s : l.pTables->Semaphores) {
        if (s.wInUse != 0 && s.dwId == id) return &s;
    }
    return nullptr;
}

SemaphoreHandle* find_semaphore_by_object(const SemaphoreHandleList& l, uint32_t path, uint32_t target) {
    const bool node_wide = is_node_wide_target(target);
    for (SemaphoreHandle& s : l.pTables->Semaphores) {
        if (s.wInUse == 0 || s.wTarget != target) continue;
        if (node_wide || static_cast<uint32_t>(static_cast<int32_t>(s.sPath)) == path) return &s;
    }
    return nullptr;
}

SemaphoreHandle* find_semaphore_by_pmc_handle(const SemaphoreHandleList& l, uint32_t handle) {
    for (SemaphoreHandle& s : l.pTables->Semaphores) {
        if (s.wInUse != 0 && s.dwPmcSemHandle == handle) return &s;
    }
    return nullptr;
}

void clear_semaphore_handle(SemaphoreHandle* s) { *s = SemaphoreHandle{}; }

bool is_node_wide_target(uint32_t t) {
    return t == 0 || t == 8 || (t >= 36 && t <= 41) || (t >= 128 && t <= 135) || t == 144 || t == 145 || t == 160 ||
           (t >= 162 && t <= 165);
}

bool perm_target_contains(uint32_t requested, uint32_t held) {
    if (requested == held) return requested != 0;
    for (const Coverage& c : kCoverage) {
        if (c.held != held) continue;
        for (uint32_t v : c.covered) {
            if (v != 0 && v == requested) return true;
        }
    }
    return false;
}

uint32_t get_perm_version_index(uint32_t target) {
    for (const VersionRow& r : kVersionIndex) {
        if (r.target == target) return r.index;
    }
    return kNoVersionIndex;
}

uint32_t sem_mode_of(uint32_t perm_mode) { return perm_mode < 16 ? kSemModeTable[perm_mode] : 0; }

bool sem_modes_conflict(uint32_t wanted, uint32_t present) {
    if (in(wanted, {13, 14, 15})) return in(present, {8, 9, 13, 14, 15});
    if (in(wanted, {8, 9})) return in(present, {13, 14, 15});
    return false;
}

bool is_valid_new_mode(uint32_t m) { return in(m, {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 14, 15}); }

bool add_suspend_entry(SuspendInfo* s, uint32_t handle) {
    for (int32_t k = 0; k < s->iCount; ++k) {
        if (s->Entry[k].dwPmcSemHandle == handle) return true;
    }
    if (s->iCount >= static_cast<int32_t>(kSuspendEntries)) return false;
    s->Entry[s->iCount++] = {handle, 0};
    return true;
}

bool set_suspend_mode(SuspendInfo* s, uint32_t handle, uint32_t sem_mode) {
    for (int32_t k = 0; k < s->iCount; ++k) {
        if (s->Entry[k].dwPmcSemHandle == handle) {
            s->Entry[k].dwSemMode = sem_mode;
            return true;
        }
    }
    return false;
}

void drop_suspend_entry(SuspendInfo* s, uint32_t handle) {
    for (int32_t k = 0; k < s->iCount; ++k) {
        if (s->Entry[k].dwPmcSemHandle == handle) s->Entry[k].dwPmcSemHandle = 0;
    }
}

void compact_suspendinfo(SuspendInfo* s) {
    int32_t n = 0;
    for (int32_t k = 0; k < s->iCount && k < static_cast<int32_t>(kSuspendEntries); ++k) {
        if (s->Entry[k].dwPmcSemHandle != 0) s->Entry[n++] = s->Entry[k];
    }
    s->iCount = n;
    for (uint32_t k = static_cast<uint32_t>(n); k < kSuspendEntries; ++k) s->Entry[k] = {};
}

void disown_area_records(uint16_t node, const PmcHandleWorkArea* area) {
    PermNodeTables* t = perm_tables(node);
    if (t == nullptr || area == nullptr) return;
    for (PmcHandle& r : t->Handles) {
        // Only a word that names this area changes: a record that another
        // operation frees or gives to another area meanwhile keeps its owner.
        PmcHandleWorkArea* expected = const_cast<PmcHandleWorkArea*>(area);
        std::atomic_ref<PmcHandleWorkArea*>(r.pArea).compare_exchange_strong(expected, &g_disowned_area,
                                                                              std::memory_order_acq_rel);
    }
}

void disown_pmc_handle(PmcHandle* r) {
    std::atomic_ref<PmcHandleWorkArea*>(r->pArea).store(&g_disowned_area, std::memory_order_release);
}

PmcHandle* find_disowned_pmc_handle(PermNodeTables* t) {
    for (PmcHandle& r : t->Handles) {
        if (std::atomic_ref<PmcHandleWorkArea*>(r.pArea).load(std::memory_order_acquire) != &g_disowned_area) continue;
        if (r.in_use()) return &r;
        std::atomic_ref<PmcHandleWorkArea*>(r.pArea).store(nullptr, std::memory_order_release);  // freed meanwhile
    }
    return nullptr;
}

void reset_perm_tables_for_tests() {
    for (PermNodeTables& t : g_tables) {
        wipe_secret(t.Pool, sizeof t.Pool);
        t = PermNodeTables{};
    }
    for (PmcPermContext& c : g_contexts) c = PmcPermContext{};
}

}  // namespace pmc
