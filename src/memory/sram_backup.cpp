#include "src/memory/sram_backup.h"

#include <cstring>

#include "nclink_memory.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/tool_readers.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/transfer.h"

namespace memory {
namespace {

using frame::kOk;

constexpr char kDevice[] = "MAIN       ";  // the device name, blank-padded to 11
constexpr char kFile[] = "SRAM_BAK.001";
using frame::kStreamEnded;
constexpr int16_t kEndedEarly = 13;

// What one read of the backup gives: a -2 is a normal end once the end had
// been seen before this read.
int16_t read_once(LibHandle* h, uint32_t* length, void* buffer, bool* ended_before) {
    *ended_before = h->cUploadEnded != 0;
    int16_t r = programs::read_upload_data(h, length, static_cast<char*>(buffer));
    if (r == kStreamEnded) r = *ended_before ? kOk : kEndedEarly;
    return r;
}

}  // namespace

int16_t read_sram_backup_info(LibHandle* h, uint32_t* count, SramBackupEntry* entry) {
    frame::reset_call_context(h);
    std::memset(entry, 0, sizeof *entry);
    entry->number = 1;
    std::memcpy(entry->device_name, kDevice, sizeof kDevice);
    uint32_t address = 0, size = 0;
    if (dt::read_dt_sram_area(&address, &size, h) != dt::kDone) return frame::kNotAvailable;
    entry->size = size;
    entry->file_count = 1;
    std::memcpy(entry->file_name, kFile, sizeof kFile);
    *count = 1;
    return kOk;
}

int16_t start_sram_backup(LibHandle* h) { return programs::start_upload(h, programs::kKindSramBackup, 0, 0); }

int16_t read_sram_backup(LibHandle* h, uint16_t* more, void* buffer, uint32_t* length) {
    bool ended_before = false;
    const int16_t r = read_once(h, length, buffer, &ended_before);
    *more = h->cUploadEnded ? 0 : 1;
    return r;
}

int16_t end_sram_backup(LibHandle* h) {
    const int16_t r = programs::end_upload(h);
    if (r == kOk && !h->cUploadEnded) {
        h->DetailError.wNumber = 1;
        return frame::kBadData;
    }
    return r;
}

int16_t start_sram_backup_upload(LibHandle* h, uint32_t, uint32_t) {
    if (h->cFlashTransferState != 0) return frame::kBusy;
    h->cFlashTransferState = kTransferSramBackup;
    const int16_t r = start_sram_backup(h);
    if (r != kOk) h->cFlashTransferState = 0;
    return r;
}

int16_t read_sram_backup_data(LibHandle* h, uint32_t* length, void* buffer) {
    if (h->cFlashTransferState != kTransferSramBackup) return frame::kNotAvailable;
    bool ended_before = false;
    const int16_t r = read_once(h, length, buffer, &ended_before);
    if (r == kEndedEarly) h->cFlashTransferState = 0;
    h->cFlashTransferEnd = h->cUploadEnded ? 1 : 0;
    return r;
}

int16_t end_sram_backup_upload(LibHandle* h) {
    const int16_t r = end_sram_backup(h);
    h->cFlashTransferState = 0;
    return r;
}

}  // namespace memory

using frame::guarded;
using namespace memory;

NCL_API int16_t cnc_getsraminfo(uint16_t handle, SramInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_getsraminfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        uint32_t count = 0;
        SramBackupEntry e{};
        const int16_t r = read_sram_backup_info(h, &count, &e);
        if (r != frame::kOk) return r;
        std::memset(info, 0, sizeof *info);
        info->iNumber = static_cast<int32_t>(e.number);
        std::memcpy(info->cDeviceName, e.device_name, sizeof info->cDeviceName);
        info->dwSize = e.size;
        info->wFileCount = static_cast<int16_t>(e.file_count);
        std::memcpy(info->cFileName, e.file_name, sizeof info->cFileName);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_sramgetstart(uint16_t handle, int16_t) {
    return guarded(handle, NCL_GUARD(cnc_sramgetstart), [&](LibHandle* h) { return start_sram_backup(h); });
}

NCL_API int16_t cnc_sramget(uint16_t handle, uint16_t* more, void* buffer, uint32_t* length) {
    return guarded(handle, NCL_GUARD(cnc_sramget), [&](LibHandle* h) -> int16_t {
        if (more == nullptr || buffer == nullptr || length == nullptr) return frame::kBadData;
        return read_sram_backup(h, more, buffer, length);
    });
}

NCL_API int16_t cnc_sramgetend(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_sramgetend), [&](LibHandle* h) { return end_sram_backup(h); });
}
