// The permission engine: grants, checks, changes, exchanges, retrieves,
// queries and releases permissions on PMC objects, keeping the process's
// tables and the controller's semaphores (window commands 15 to 19) in
// step. Every operation that touches the tables holds the node's general
// mutex from start to end, window exchanges included; only a check without
// an id works without it. Link failures raise frame::LinkDownException.
#pragma once

#include <cstdint>

#include "src/platform/platform.h"
#include "src/frame/perm_tables.h"
#include "src/frame/work_areas.h"

namespace pmc {

// Engine results.
enum PermResult : uint32_t {
    kPermOk = 0,
    kPermWindow1 = 1,
    kPermBadArgument1 = 2,
    kPermBadArgument2 = 3,
    kPermNotHeld = 4,
    kPermRefused1 = 5,
    kPermRefused2 = 6,
    kPermRefused3 = 7,
    kPermInvalid = 8,
    kPermRefused5 = 9,
    kPermConflict = 10,
    kPermNoRoom = 11,
    kPermNoVersions = 12,
    kPermFailed = 13,
    kPermChangedVersion = 14,
};

// Window commands of the permissions.
constexpr uint32_t kCmdSemCreate = 15;
constexpr uint32_t kCmdSemAsk = 16;
constexpr uint32_t kCmdSemDelete = 17;
constexpr uint32_t kCmdSemChange = 18;
constexpr uint32_t kCmdSemSuspend = 19;
constexpr uint32_t kSuspendCreate = 0;
constexpr uint32_t kSuspendRaise = 1;
constexpr uint32_t kSuspendSet = 2;

uint32_t map_perm_window_result(int16_t window_result, uint16_t detail_number);

uint32_t perm_request(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t mode, uint32_t* id,
                      const char* password);
uint32_t perm_check(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t mode, uint32_t id,
                    const char* password);
uint32_t perm_return(PmcHandleWorkArea* hwa, uint32_t id);
uint32_t perm_change_mode(PmcHandleWorkArea* hwa, uint32_t* id, uint32_t mode, const char* password);
uint32_t perm_exchange(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t mode, const uint32_t* ids,
                       uint32_t* new_id, const char* password);
uint32_t perm_retrieve(PmcHandleWorkArea* hwa, uint32_t id, uint8_t* changed);
uint32_t perm_get_version(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* version);
uint32_t perm_get_counter(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t* counter);
uint32_t perm_get_status(PmcHandleWorkArea* hwa, uint32_t id);
uint32_t perm_force_release(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target);
// Everything the work area holds; waits at most wait_ms for the mutex.
uint32_t perm_release_all(PmcHandleWorkArea* hwa, uint32_t wait_ms = plat::kInfinite);

// The checks of the services: 0, 4, 8, 10 or 14 for reads, 0 or 4 else.
uint32_t check_perm_read(PmcHandleWorkArea* hwa, uint32_t path, uint32_t id, uint32_t target);
uint32_t check_perm_write(PmcHandleWorkArea* hwa, uint32_t path, uint32_t id, uint32_t target);
uint32_t check_perm_work(PmcHandleWorkArea* hwa, uint32_t path, uint32_t id, uint32_t target);
uint32_t recheck_perm_read(PmcHandleWorkArea* hwa, uint32_t id);
// The id's object: its path (sign-extended) and controller semaphore; 0
// when the id is not held.
uint32_t get_perm_pmc_path(PmcHandleWorkArea* hwa, uint32_t id);
uint32_t get_perm_semaphore(PmcHandleWorkArea* hwa, uint32_t id);
// The one rule of the services that send a permission's semaphore on
// (trace, transfers): an id this work area holds, whose object has a
// controller semaphore at a SemMode that covers the id's own; its path and
// semaphore in one look, else 4.
uint32_t get_perm_object(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* semaphore);

}  // namespace pmc
