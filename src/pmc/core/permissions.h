// PMC object permissions as the application and the services see them: the
// implementations behind the permission exports, and the checks with which
// a service tests the id it is given before it touches an object.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/pmc/core/perm_engine.h"
#include "src/frame/work_areas.h"

namespace pmc {

// API result of an engine result; sets the handle's detail number where the
// result has one.
int16_t map_perm_result(PmcHandleWorkArea* hwa, uint32_t engine_result);
// Service checks: 0 stays 0, a watched object that changed gives 13, any
// other refusal 19.
int16_t map_perm_check_result(uint32_t engine_result);

// What a service keeps per handle work area beyond the permission tables
// (the trace it started) goes when the handle closes: the service sets this
// once it keeps such state, and the close calls it.
using AreaForgetFn = void (*)(const PmcHandleWorkArea* hwa);
void set_area_forget(AreaForgetFn fn);
void forget_area_state(const PmcHandleWorkArea* hwa);

inline uint32_t init_perm_target(uint32_t* holder, uint32_t value) { return *holder = value; }
inline uint32_t init_perm_mode(uint32_t* holder, uint32_t value) { return *holder = value; }

// On the handle's current PMC path.
uint32_t check_cur_perm_read(PmcHandleWorkArea* hwa, uint32_t id, const uint32_t* target);
uint32_t check_cur_perm_write(PmcHandleWorkArea* hwa, uint32_t id, const uint32_t* target);
uint32_t check_cur_perm_work(PmcHandleWorkArea* hwa, uint32_t id, const uint32_t* target);

// The path and controller semaphore that the requests of a service without
// a check of its own (trace, transfers) go with: id 0 the current path and
// semaphore 0 (the controller decides), another id its own path and
// semaphore (get_perm_object), or 19 when this handle does not hold it.
int16_t resolve_perm_object(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* semaphore);

// Implementations (each opens and closes a PMC call). password may be null.
int16_t request_pmc_permission(LibHandle* h, uint32_t target, uint32_t mode, const char* password, uint32_t* id);
int16_t check_pmc_permission(LibHandle* h, uint32_t target, uint32_t mode, const char* password, uint32_t id);
int16_t return_pmc_permission(LibHandle* h, uint32_t id);
int16_t change_pmc_operation(LibHandle* h, uint32_t mode, const char* password, uint32_t* id);
int16_t exchange_pmc_permission(LibHandle* h, uint32_t target, uint32_t mode, const uint32_t* ids, uint32_t* new_id);
int16_t retrieve_pmc_permission(LibHandle* h, uint32_t id, uint8_t* changed);
int16_t get_pmc_object_version(LibHandle* h, uint32_t id, uint32_t* version);
int16_t get_pmc_object_update_counter(LibHandle* h, uint32_t path, uint32_t target, uint32_t* counter);
int16_t get_pmc_permission_status(LibHandle* h, uint32_t id);
int16_t force_release_pmc_object(LibHandle* h, uint32_t target);

}  // namespace pmc
