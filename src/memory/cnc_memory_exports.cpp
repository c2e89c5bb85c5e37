// Exports of controller memory and the file-SRAM areas: thin fronts over the
// implementations.
#include "nclink_memory.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/memory/cnc_memory.h"

using frame::guarded;
using frame::kBadData;
using frame::kOk;
using namespace memory;

NCL_API int16_t cnc_rdtolmmem(uint16_t handle, int16_t type, uint16_t space, uint32_t offset, int32_t count, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdtolmmem),
                   [&](LibHandle* h) { return read_bus_memory(h, type, space, offset, count, buffer); });
}

NCL_API int16_t cnc_wrtolmmem(uint16_t handle, int16_t type, uint16_t space, uint32_t offset, int32_t count, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_wrtolmmem),
                   [&](LibHandle* h) { return write_bus_memory(h, type, space, offset, count, buffer); });
}

NCL_API int16_t cnc_rdcncmem(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdcncmem),
                   [&](LibHandle* h) { return read_cnc_memory(h, type, address, count, buffer); });
}

NCL_API int16_t cnc_wrcncmem(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_wrcncmem),
                   [&](LibHandle* h) { return write_cnc_memory(h, type, address, count, buffer); });
}

NCL_API int16_t cnc_rdcncmem2(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer, int16_t mode) {
    return guarded(handle, NCL_GUARD(cnc_rdcncmem2),
                   [&](LibHandle* h) { return read_cnc_memory2(h, type, address, count, buffer, mode); });
}

NCL_API int16_t cnc_wrcncmem2(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer, int16_t mode) {
    return guarded(handle, NCL_GUARD(cnc_wrcncmem2),
                   [&](LibHandle* h) { return write_cnc_memory2(h, type, address, count, buffer, mode); });
}

NCL_API int16_t cnc_cexesramsize(uint16_t handle, uint32_t* size) {
    return guarded(handle, NCL_GUARD(cnc_cexesramsize), [&](LibHandle* h) -> int16_t {
        if (size == nullptr) return kBadData;
        frame::reset_call_context(h);
        uint32_t address = 0;  // the area address stays inside the library
        return read_cexec_sram_size(h, &address, size);
    });
}

NCL_API int16_t cnc_rdcexesram(uint16_t handle, int32_t offset, void* buffer, uint32_t* length) {
    return guarded(handle, NCL_GUARD(cnc_rdcexesram), [&](LibHandle* h) -> int16_t {
        if (buffer == nullptr || length == nullptr) return kBadData;
        return transfer_cexec_sram(h, offset, buffer, length, 0);
    });
}

NCL_API int16_t cnc_wrcexesram(uint16_t handle, int32_t offset, void* buffer, uint32_t* length) {
    return guarded(handle, NCL_GUARD(cnc_wrcexesram), [&](LibHandle* h) -> int16_t {
        if (buffer == nullptr || length == nullptr) return kBadData;
        return transfer_cexec_sram(h, offset, buffer, length, 1);
    });
}

NCL_API int16_t cnc_read_cexeinfo(uint16_t handle, int16_t kind, uint32_t* record) {
    return guarded(handle, NCL_GUARD(cnc_read_cexeinfo), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        return read_cexec_info(h, kind, record);
    });
}

NCL_API int16_t cnc_rdfsraminfo(uint16_t handle, uint32_t kind, FileSramInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_rdfsraminfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return kBadData;
        return read_file_sram_info(h, kind, &info->dwSize);
    });
}

NCL_API int16_t cnc_rdfsraminfo2(uint16_t handle, uint32_t kind, FileSramInfo2* info) {
    return guarded(handle, NCL_GUARD(cnc_rdfsraminfo2), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return kBadData;
        return read_file_sram_info2(h, kind, &info->dwAddress, &info->dwSize);
    });
}

NCL_API int16_t cnc_rdfile_sram(uint16_t handle, uint32_t kind, uint32_t offset, uint32_t length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdfile_sram), [&](LibHandle* h) -> int16_t {
        return read_file_sram(h, kind, offset, static_cast<int32_t>(length), buffer);
    });
}

NCL_API int16_t cnc_wrfile_sram(uint16_t handle, uint32_t kind, uint32_t offset, uint32_t length, const void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_wrfile_sram), [&](LibHandle* h) -> int16_t {
        return write_file_sram(h, kind, offset, static_cast<int32_t>(length), buffer);
    });
}
