// Fronts of the flash-ROM files.
#include <cstring>

#include "nclink_files.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/datatables/flash_block.h"
#include "src/files/flash_files.h"

namespace {

using frame::guarded;

uint32_t device_word(int16_t device) { return static_cast<uint32_t>(static_cast<int32_t>(device)); }

// A transfer call that loses the link ends the transfer, its lock with it.
template <typename F>
int16_t transfer_call(LibHandle* h, F&& f) {
    try {
        return f();
    } catch (const frame::LinkDownException&) {
        files::end_flash_transfer_after_fault(h);
        throw;
    }
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_getfrominfo(uint16_t handle, int16_t device, uint16_t* devices, FromInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_getfrominfo), [&](LibHandle* h) -> int16_t {
        if (devices == nullptr || info == nullptr) return frame::kBadData;
        char list[files::kFlashDeviceNameBytes + files::kFlashMaxEntries * files::kFlashEntryBytes];
        uint32_t count = files::kFlashMaxEntries;
        const int16_t r = files::read_flash_directory(h, device_word(device), 1, &count, list);
        if (r != frame::kOk) return r;
        *devices = 1;
        std::memset(info, 0, sizeof *info);
        info->lDevice = 0;
        std::memcpy(info->szDeviceName, "MAIN       ", 12);
        info->dwCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            const char* rec = list + files::kFlashDeviceNameBytes + i * files::kFlashEntryBytes;
            FromInfoEntry& e = info->Entries[i];
            std::memcpy(e.szName, rec, 11);
            e.szName[11] = '\0';
            std::memcpy(&e.dwSize, rec + 16, 4);
            std::memcpy(&e.dwType, rec + 20, 4);
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_fromgetstart(uint16_t handle, int16_t device, const char* name) {
    return guarded(handle, NCL_GUARD(cnc_fromgetstart), [&](LibHandle* h) -> int16_t {
        if (name == nullptr) return frame::kBadData;
        uint8_t field[8];
        if (int16_t r = files::flash_name_field(h, name, field); r != frame::kOk) return r;
        uint32_t size = 0;
        return transfer_call(h, [&] { return files::start_flash_file_get(h, device_word(device), field, &size); });
    });
}

NCL_API int16_t cnc_fromget(uint16_t handle, uint16_t* more, void* buffer, uint32_t* length) {
    return guarded(handle, NCL_GUARD(cnc_fromget), [&](LibHandle* h) -> int16_t {
        if (more == nullptr || length == nullptr || (buffer == nullptr && *length != 0)) return frame::kBadData;
        const int16_t r = transfer_call(h, [&] { return files::read_flash_image(h, length, buffer); });
        *more = r == files::kImageDelivered ? 0 : 1;
        return r == files::kImageDelivered ? frame::kOk : r;
    });
}

NCL_API int16_t cnc_fromgetend(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_fromgetend), [&](LibHandle* h) -> int16_t {
        return transfer_call(h, [&] { return files::end_flash_file_get(h); });
    });
}

NCL_API int16_t cnc_fromputstart(uint16_t handle, int16_t device) {
    return guarded(handle, NCL_GUARD(cnc_fromputstart), [&](LibHandle* h) -> int16_t {
        return transfer_call(h, [&] { return files::start_flash_file_put(h, device_word(device)); });
    });
}

NCL_API int16_t cnc_fromput(uint16_t handle, const void* buffer, uint32_t* length) {
    return guarded(handle, NCL_GUARD(cnc_fromput), [&](LibHandle* h) -> int16_t {
        if (length == nullptr || (buffer == nullptr && *length != 0)) return frame::kBadData;
        return transfer_call(h, [&] { return files::write_flash_image(h, length, buffer); });
    });
}

NCL_API int16_t cnc_fromputend(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_fromputend), [&](LibHandle* h) -> int16_t {
        return transfer_call(h, [&] { return files::end_flash_file_put(h); });
    });
}

NCL_API int16_t cnc_fromremove(uint16_t handle, int16_t device, const char* name) {
    return guarded(handle, NCL_GUARD(cnc_fromremove), [&](LibHandle* h) -> int16_t {
        if (name == nullptr) return frame::kBadData;
        uint8_t field[8];
        if (int16_t r = files::flash_name_field(h, name, field); r != frame::kOk) return r;
        return files::remove_flash_file(h, device_word(device), field);
    });
}

}  // extern "C"
