#include "src/pmc/core/permissions.h"

#include <atomic>

#include "nclink_pmc.h"
#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/results.h"

namespace pmc {
namespace {

constexpr uint32_t kExchangeIds = kSuspendEntries;

struct ResultRow {
    int16_t result;
    uint16_t detail;  // 0: the detail number stays as the call left it
};
// Indexed by engine result.
constexpr ResultRow kPermResults[] = {
    {0, 0}, {1, 0},  {5, 1},  {5, 2},  {kPermissionRefused, 0}, {18, 1}, {18, 2},        {18, 3},
    {18, 4}, {18, 5}, {18, 6}, {8, 0}, {-7, 0}, {-6, 0}, {kVersionChanged, 0},
};

// The shape every permission export shares: open the call, a path below
// the node's count, the engine, its result mapped.
template <typename F>
int16_t perm_call(LibHandle* h, uint32_t path, F&& engine) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    int16_t rc = kNotConfigured;
    if (hwa != nullptr && path < usable_path_count(hwa->pNodeArea)) rc = map_perm_result(hwa, engine(hwa));
    const int16_t end = end_pmc_call(h);
    return end != kOk ? end : rc;
}

uint32_t current_path(LibHandle* h) {
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    return hwa != nullptr ? hwa->wCurrentPath : UINT32_MAX;
}


}  // namespace

namespace {
std::atomic<AreaForgetFn> g_area_forget{nullptr};
}  // namespace

void set_area_forget(AreaForgetFn fn) { g_area_forget.store(fn, std::memory_order_release); }

void forget_area_state(const PmcHandleWorkArea* hwa) {
    if (AreaForgetFn fn = g_area_forget.load(std::memory_order_acquire)) fn(hwa);
}

int16_t map_perm_result(PmcHandleWorkArea* hwa, uint32_t engine_result) {
    if (engine_result >= sizeof kPermResults / sizeof kPermResults[0]) return kFailed;
    const ResultRow& row = kPermResults[engine_result];
    if (row.detail != 0 && hwa != nullptr) hwa->wDetailNumber = row.detail;
    return row.result;
}

int16_t map_perm_check_result(uint32_t r) {
    if (r == kPermOk) return kOk;
    if (r == kPermConflict || r == kPermChangedVersion) return kVersionChanged;
    return kPermissionRefused;
}

uint32_t check_cur_perm_read(PmcHandleWorkArea* hwa, uint32_t id, const uint32_t* target) {
    return check_perm_read(hwa, hwa->wCurrentPath, id, *target);
}
uint32_t check_cur_perm_write(PmcHandleWorkArea* hwa, uint32_t id, const uint32_t* target) {
    return check_perm_write(hwa, hwa->wCurrentPath, id, *target);
}
uint32_t check_cur_perm_work(PmcHandleWorkArea* hwa, uint32_t id, const uint32_t* target) {
    return check_perm_work(hwa, hwa->wCurrentPath, id, *target);
}

int16_t resolve_perm_object(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* semaphore) {
    *path = hwa->wCurrentPath;
    *semaphore = 0;
    if (id == 0) return kOk;
    return get_perm_object(hwa, id, path, semaphore) == kPermOk ? kOk : kPermissionRefused;
}

int16_t request_pmc_permission(LibHandle* h, uint32_t target, uint32_t mode, const char* password, uint32_t* id) {
    if (id == nullptr) return kBadData;
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) {
        return perm_request(hwa, hwa->wCurrentPath, target, mode, id, password);
    });
}

int16_t check_pmc_permission(LibHandle* h, uint32_t target, uint32_t mode, const char* password, uint32_t id) {
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) {
        return perm_check(hwa, hwa->wCurrentPath, target, mode, id, password);
    });
}

int16_t return_pmc_permission(LibHandle* h, uint32_t id) {
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) { return perm_return(hwa, id); });
}

int16_t change_pmc_operation(LibHandle* h, uint32_t mode, const char* password, uint32_t* id) {
    if (id == nullptr) return kBadData;
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) { return perm_change_mode(hwa, id, mode, password); });
}

int16_t exchange_pmc_permission(LibHandle* h, uint32_t target, uint32_t mode, const uint32_t* ids, uint32_t* new_id) {
    if (ids == nullptr || new_id == nullptr) return kBadData;
    // Up to eight ids, ended by 0: the list is read no further than that.
    uint32_t list[kExchangeIds + 1] = {};
    for (uint32_t k = 0; k < kExchangeIds && ids[k] != 0; ++k) list[k] = ids[k];
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) {
        return perm_exchange(hwa, hwa->wCurrentPath, target, mode, list, new_id, nullptr);
    });
}

int16_t retrieve_pmc_permission(LibHandle* h, uint32_t id, uint8_t* changed) {
    if (changed == nullptr) return kBadData;
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) { return perm_retrieve(hwa, id, changed); });
}

int16_t get_pmc_object_version(LibHandle* h, uint32_t id, uint32_t* version) {
    if (version == nullptr) return kBadData;
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) { return perm_get_version(hwa, id, version); });
}

int16_t get_pmc_object_update_counter(LibHandle* h, uint32_t path, uint32_t target, uint32_t* counter) {
    if (counter == nullptr) return kBadData;
    return perm_call(h, path, [&](PmcHandleWorkArea* hwa) { return perm_get_counter(hwa, path, target, counter); });
}

int16_t get_pmc_permission_status(LibHandle* h, uint32_t id) {
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) { return perm_get_status(hwa, id); });
}

int16_t force_release_pmc_object(LibHandle* h, uint32_t target) {
    return perm_call(h, current_path(h), [&](PmcHandleWorkArea* hwa) {
        return perm_force_release(hwa, hwa->wCurrentPath, target);
    });
}

}  // namespace pmc

extern "C" {

int16_t pmc_request_permission(uint16_t handle, uint32_t target, uint32_t mode, uint32_t* id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::request_pmc_permission(h, target, mode, nullptr, id); });
}
int16_t pmc_request_permission_with_passwd(uint16_t handle, uint32_t target, uint32_t mode, const char* password,
                                           uint32_t* id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::request_pmc_permission(h, target, mode, password, id); });
}
int16_t pmc_check_permission(uint16_t handle, uint32_t target, uint32_t mode, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::check_pmc_permission(h, target, mode, nullptr, id); });
}
int16_t pmc_check_permission_with_passwd(uint16_t handle, uint32_t target, uint32_t mode, const char* password,
                                         uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::check_pmc_permission(h, target, mode, password, id); });
}
int16_t pmc_return_permission(uint16_t handle, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::return_pmc_permission(h, id); });
}
int16_t pmc_change_operation(uint16_t handle, uint32_t mode, uint32_t* id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::change_pmc_operation(h, mode, nullptr, id); });
}
int16_t pmc_change_operation_with_passwd(uint16_t handle, uint32_t mode, const char* password, uint32_t* id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::change_pmc_operation(h, mode, password, id); });
}
int16_t pmc_exchange_permission(uint16_t handle, uint32_t target, uint32_t mode, const uint32_t* ids, uint32_t* new_id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::exchange_pmc_permission(h, target, mode, ids, new_id); });
}
int16_t pmc_retrieve_permission(uint16_t handle, uint32_t id, uint8_t* changed) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::retrieve_pmc_permission(h, id, changed); });
}
int16_t pmc_get_object_version(uint16_t handle, uint32_t id, uint32_t* version) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_pmc_object_version(h, id, version); });
}
int16_t pmc_get_object_update_counter(uint16_t handle, uint32_t path, uint32_t target, uint32_t* counter) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_pmc_object_update_counter(h, path, target, counter); });
}
int16_t pmc_get_permission_status(uint16_t handle, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_pmc_permission_status(h, id); });
}
int16_t pmc_force_release_object(uint16_t handle, uint32_t target) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::force_release_pmc_object(h, target); });
}

}  // extern "C"
