// Process-wide state: the handle table, GlobalLibLock, the shared busy-byte
// mapping, the private heap with the PMC handle work areas, and the life of
// a handle from its open to its close.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/platform/platform.h"

namespace frame {

constexpr int kHandleCount = 128;
constexpr int kNodeCount = 8;
constexpr const char* kCommonMapName = "OvarnPelix1ProcCommonVarMap";
constexpr uint32_t kCommonMapSize = 161;  // one byte, then 20 busy bytes per node
// Beside it, the process id that set each busy byte, so that a byte left by
// a process that died can be recognised.
constexpr const char* kCommonOwnersName = "OvarnPelix1ProcCommonVarOwners";
constexpr uint32_t kCommonOwnersSize = kCommonMapSize * 4;
// Who keeps each mailbox lock of each node from one call to the next (a
// stream, group positions, a posted display stop, a coded lock held across
// calls), as every process sees it, so that another process's ordinary
// exchange and node open are refused at once instead of waiting, and a
// keeper that died is known. It is believed only while a process of that id
// and start time runs.
struct KeptRecord {
    uint32_t pid;     // 0: nothing kept. Written last, cleared first.
    uint32_t kind;    // what is kept (KeptKind)
    uint64_t start;   // the keeping process's start time
    uint64_t holder;  // the handle or work area that keeps it, in that process
};
enum KeptKind : uint32_t { kKeptReservation = 1, kKeptCodedLock = 2 };
constexpr const char* kKeptMailboxesName = "OvarnPelix1KeptHolds";
constexpr uint32_t kKeptLockIndexes = 8;
constexpr uint32_t kKeptLockClasses = 4;
constexpr uint32_t kKeptRecordCount = kNodeCount * kKeptLockIndexes * kKeptLockClasses;
constexpr uint32_t kKeptMailboxesSize = kKeptRecordCount * sizeof(KeptRecord);
static_assert(sizeof(KeptRecord) == 24, "the record's layout is shared by every process");

// Attach returns false only when the library must not load.
bool process_attach();
// process_exit: the process ends (nothing is closed or waited for); otherwise
// the library is unloaded and everything is closed.
void process_detach(bool process_exit);
// Closes the thread's handles. Their permissions go back to the controller
// outside GlobalLibLock, waiting a bounded time for the lock. Under the
// loader's lock (under_loader_lock) nothing waits: the lock is tried once,
// the slots go to its holder when it is taken, and the permissions are
// dropped.
void thread_detach(uint32_t thread_id, bool under_loader_lock = false);
// Tests: the bound of the detach paths' wait for GlobalLibLock.
void set_detach_wait_ms(uint32_t ms);
bool is_attached();

void global_lock();
void global_unlock();
// The calling thread holds GlobalLibLock (through global_lock).
bool holds_global_lock();

plat::Heap* lib_heap();
int16_t init_error();
LibHandle* handle_table();
uint8_t* common_var_map();
KeptRecord* kept_records();
uint32_t* common_var_owners();

int16_t open_node_for_handle(LibHandle* h);
int16_t close_node_for_handle(LibHandle* h);
// Closes a node connection without waiting for the controller: the PMC
// permissions still recorded for `h` are dropped and nothing is sent, so it
// may run under GlobalLibLock and under the loader's lock. A close never
// fails half-way.
void close_node_unwaited(LibHandle* h);
// Gives the PMC permissions of a closing handle or area back: outside
// GlobalLibLock, because it may wait for the node's general mutex and for
// the controller (its user is marked closing or busy under the lock before).
void return_permissions(LibHandle* h);
uint32_t get_node_opened(uint32_t node);
void set_node_opened(uint32_t node, uint32_t value);

// Under GlobalLibLock: a user of the node other than `except` is inside a
// call or closing (handles of the table and the gateway's open areas). A
// node is read again in place only when this is false.
bool node_users_busy(uint16_t node, const LibHandle* except);

int16_t allocate_handle(uint32_t node, uint16_t* handle);
int16_t free_handle(uint16_t handle);

}  // namespace frame
