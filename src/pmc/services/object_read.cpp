#include "src/pmc/services/object_read.h"

#include <cstring>

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"

namespace pmc {

int16_t begin_object_read(PmcHandleWorkArea* hwa, uint32_t id, uint32_t entry, uint32_t target, uint32_t* path,
                          uint16_t* version) {
    *version = 0;
    int16_t rc = kOk;
    if (id != 0) {
        *path = get_perm_pmc_path(hwa, id);
        rc = map_perm_check_result(check_cur_perm_read(hwa, id, &target));
    } else {
        *path = hwa->wCurrentPath;
        rc = rd_pmc_object_version(hwa, *path, entry, version);
    }
    if (rc != kOk) return rc;
    return path_below_count(hwa, *path) ? kOk : kNotConfigured;
}

int16_t end_object_read(PmcHandleWorkArea* hwa, uint32_t id, uint32_t path, uint32_t entry, uint16_t version) {
    if (id != 0) return map_perm_check_result(recheck_perm_read(hwa, id));
    uint16_t now = 0;
    if (const int16_t rc = rd_pmc_object_version(hwa, path, entry, &now); rc != kOk) return rc;
    return now == version ? kOk : kVersionChanged;
}

bool may_write_object(PmcHandleWorkArea* hwa, uint32_t id, uint32_t target) {
    return check_cur_perm_write(hwa, id, &target) == kPermOk;
}

int16_t object_write_path(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* sem) {
    *path = get_perm_pmc_path(hwa, id);
    if (!path_below_count(hwa, *path)) return kNotConfigured;
    *sem = get_perm_semaphore(hwa, id);
    return kOk;
}

int16_t begin_object_write(PmcHandleWorkArea* hwa, uint32_t id, uint32_t target, uint32_t* path, uint32_t* sem) {
    if (!may_write_object(hwa, id, target)) return kPermissionRefused;
    return object_write_path(hwa, id, path, sem);
}

void copy_reply_text(const uint8_t* reply, uint32_t length, uint32_t* at, char* buffer, int64_t room) {
    uint32_t i = *at;
    int64_t stored = 0;
    const bool store = buffer != nullptr && room != 0;
    while (i < length && reply[i] != 0) {
        if (store && (room == kNoLimit || stored < room - 1)) buffer[stored++] = static_cast<char>(reply[i]);
        ++i;
    }
    if (i < length) ++i;  // the terminator
    if (store) buffer[stored] = 0;
    *at = i;
}

bool put_text(uint8_t* out, uint32_t capacity, uint32_t* n, const char* text) {
    const size_t len = text != nullptr ? std::strlen(text) : 0;
    if (uint64_t{*n} + len + 1 > capacity) return false;
    if (len != 0) std::memcpy(out + *n, text, len);
    out[*n + len] = 0;
    *n += static_cast<uint32_t>(len + 1);
    return true;
}

}  // namespace pmc
