// The process's bookkeeping of PMC object permissions, one set per node:
// permission records, one semaphore entry per object the process holds a
// controller semaphore for, a pool for the passwords of held permissions,
// and the value tables that give targets and modes their meaning. Nothing
// here talks to the controller; every access is made under the node's
// general mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kPmcHandles = 128;
constexpr uint32_t kSemaphoreHandles = 32;
constexpr uint32_t kPermPoolBytes = 256;
constexpr uint32_t kSuspendEntries = 8;
constexpr uint32_t kSuspendInfoBytes = 4 + 8 * kSuspendEntries;  // 68

// Flag bits of a permission record.
constexpr uint8_t kPermInUse = 0x01;
constexpr uint8_t kPermSuspended = 0x02;
constexpr uint8_t kPermChanged = 0x04;
constexpr uint8_t kPermInvalidated = 0x08;

struct PmcHandle {
    PmcHandleWorkArea* pArea;
    uint32_t dwId;
    uint32_t dwSuspendedBy;
    uint32_t dwSemId;
    char* pszPasswd;
    uint16_t wVersion;
    uint8_t byMode;
    uint8_t byFlags;

    bool in_use() const { return (byFlags & kPermInUse) != 0; }
    bool active() const { return in_use() && (byFlags & kPermSuspended) == 0; }
    bool has(uint8_t flag) const { return (byFlags & flag) != 0; }
    void set(uint8_t flag) { byFlags = static_cast<uint8_t>(byFlags | flag); }
    void clear(uint8_t flag) { byFlags = static_cast<uint8_t>(byFlags & ~flag); }
};

struct SemaphoreHandle {
    uint32_t dwPmcSemHandle;
    uint32_t dwId;
    int16_t sPath;
    uint16_t wTarget;
    uint16_t wMode;
    uint16_t wInUse;
};

// Sent to the controller byte for byte as the PC holds it.
struct SuspendInfo {
    int32_t iCount;
    struct Entry {
        uint32_t dwPmcSemHandle;
        uint32_t dwSemMode;
    } Entry[kSuspendEntries];
};
static_assert(sizeof(SuspendInfo) == kSuspendInfoBytes, "suspendinfo is 68 bytes");

struct PermNodeTables {
    PmcHandle Handles[kPmcHandles];
    SemaphoreHandle Semaphores[kSemaphoreHandles];
    char Pool[kPermPoolBytes];
    uint32_t dwHandleCounter;
    uint32_t dwSemaphoreCounter;
};

// The two views of one engine operation: the calling handle's work area
// (owner of new records, and the owner tested where ownership counts) and
// the tables of its node.
struct PmcHandleList {
    PmcHandleWorkArea* pArea;
    PermNodeTables* pTables;
};
struct SemaphoreHandleList {
    PmcHandleWorkArea* pArea;
    PermNodeTables* pTables;
};
// One per node: an operation on one node never sees another node's views.
struct PmcPermContext {
    PmcHandleList* pHandles;
    SemaphoreHandleList* pSemaphores;
};

PermNodeTables* perm_tables(uint16_t node);
PmcPermContext* get_pmc_perm_context(uint16_t node);

// Records.
PmcHandle* alloc_pmc_handle(const PmcHandleList& l);
uint32_t new_pmc_handle_id(const PmcHandleList& l);
PmcHandle* find_pmc_handle(const PmcHandleList& l, uint32_t id);
PmcHandle* find_own_pmc_handle(const PmcHandleList& l, uint32_t id);
PmcHandle* find_any_own_pmc_handle(const PmcHandleList& l);
PmcHandle* find_pmc_handle_by_sem(const PmcHandleList& l, uint32_t sem_id);
PmcHandle* find_pmc_handle_suspended_by(const PmcHandleList& l, uint32_t id);
uint32_t max_active_sem_mode(const PmcHandleList& l, uint32_t sem_id);
uint32_t max_held_sem_mode(const PmcHandleList& l, uint32_t sem_id);
void clear_pmc_handle(PmcHandle* r);
void free_pmc_handle(PmcHandle* r);
// false when a non-empty text found no room (the record then keeps none).
bool set_pmc_handle_passwd(PermNodeTables* t, PmcHandle* r, const char* text);
void clear_pmc_handle_passwd(PmcHandle* r);
char* alloc_perm_string(PermNodeTables* t, size_t length);
// Would a text of this length find a block now?
bool perm_string_fits(const PermNodeTables* t, const char* text);

// Semaphore entries.
SemaphoreHandle* alloc_semaphore_handle(const SemaphoreHandleList& l);
uint32_t new_semaphore_id(const SemaphoreHandleList& l);
SemaphoreHandle* find_semaphore_handle(const SemaphoreHandleList& l, uint32_t id);
SemaphoreHandle* find_semaphore_by_object(const SemaphoreHandleList& l, uint32_t path, uint32_t target);
SemaphoreHandle* find_semaphore_by_pmc_handle(const SemaphoreHandleList& l, uint32_t handle);
void clear_semaphore_handle(SemaphoreHandle* s);

// Value tables.
constexpr uint32_t kNoVersionIndex = 0xFFFFFFFFu;
bool is_node_wide_target(uint32_t target);
bool perm_target_contains(uint32_t requested, uint32_t held);
uint32_t get_perm_version_index(uint32_t target);
uint32_t sem_mode_of(uint32_t perm_mode);
bool sem_modes_conflict(uint32_t wanted, uint32_t present);
bool is_valid_new_mode(uint32_t perm_mode);

// suspendinfo.
bool add_suspend_entry(SuspendInfo* s, uint32_t handle);
bool set_suspend_mode(SuspendInfo* s, uint32_t handle, uint32_t sem_mode);
void drop_suspend_entry(SuspendInfo* s, uint32_t handle);
void compact_suspendinfo(SuspendInfo* s);

// The records of a closing work area whose release could not run: they are
// handed to the node without the general mutex (only the area's own records
// change, and only their owner word), so that the next handle in that slot
// owns none of them; the next operation on the node releases them.
void disown_area_records(uint16_t node, const PmcHandleWorkArea* area);
// Under the general mutex: one record handed to the node (no area owns it
// from now on).
void disown_pmc_handle(PmcHandle* r);
// Under the general mutex: an in-use record handed to the node, or null.
PmcHandle* find_disowned_pmc_handle(PermNodeTables* t);

// Zeroes memory in a way the compiler keeps.
void wipe_secret(void* p, size_t n);

// Every table of every node back to zero (tests only: the tables live as
// long as the process).
void reset_perm_tables_for_tests();

}  // namespace pmc
