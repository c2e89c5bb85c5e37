// Exports of data-server files: thin fronts over the implementations.
#include "nclink_memory.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/memory/data_server.h"

using frame::guarded;
using frame::kBadData;
using namespace memory;

NCL_API int16_t cnc_rddsdncfile(uint16_t handle, const char* text, uint16_t* word, char* out) {
    return guarded(handle, NCL_GUARD(cnc_rddsdncfile), [&](LibHandle* h) -> int16_t {
        if (word == nullptr || out == nullptr) return kBadData;
        return read_ds_text(h, 0x20CC, text, word, out);
    });
}

NCL_API int16_t cnc_wrdsdncfile(uint16_t handle, const char* first, const char* second) {
    return guarded(handle, NCL_GUARD(cnc_wrdsdncfile), [&](LibHandle* h) { return write_ds_texts(h, 0x20CD, 0, first, second); });
}

NCL_API int16_t cnc_wrdsdncfile2(uint16_t handle, const char* first, const char* second, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_wrdsdncfile2), [&](LibHandle* h) {
        return write_ds_texts(h, 0x214B, static_cast<uint32_t>(static_cast<int32_t>(value)), first, second);
    });
}

NCL_API int16_t cnc_rddsdevinfo(uint16_t handle, int16_t kind, DsDeviceInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_rddsdevinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return kBadData;
        return read_ds_device_info(h, kind, info);
    });
}

NCL_API int16_t cnc_rddsdir(uint16_t handle, const char* text, uint16_t* word, char* out) {
    return guarded(handle, NCL_GUARD(cnc_rddsdir), [&](LibHandle* h) -> int16_t {
        if (word == nullptr || out == nullptr) return kBadData;
        return read_ds_text(h, 0x20CF, text, word, out);
    });
}

NCL_API int16_t cnc_rddsfile(uint16_t handle, const char* device, const DsListRequest* request, DsListHeader* header, DsFileEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rddsfile), [&](LibHandle* h) -> int16_t {
        if (request == nullptr || header == nullptr || entries == nullptr) return kBadData;
        return read_ds_listing(h, device, request, header, entries);
    });
}

NCL_API int16_t cnc_dsmkdir(uint16_t handle, const char* first, const char* second) {
    return guarded(handle, NCL_GUARD(cnc_dsmkdir), [&](LibHandle* h) { return write_ds_texts(h, 0x20D1, 0, first, second); });
}

NCL_API int16_t cnc_dsrmdir(uint16_t handle, const char* first, const char* second) {
    return guarded(handle, NCL_GUARD(cnc_dsrmdir), [&](LibHandle* h) { return write_ds_texts(h, 0x20D2, 0, first, second); });
}

NCL_API int16_t cnc_dsremove(uint16_t handle, const char* first, const char* second) {
    return guarded(handle, NCL_GUARD(cnc_dsremove), [&](LibHandle* h) { return write_ds_texts(h, 0x20D3, 0, first, second); });
}

NCL_API int16_t cnc_dschdir(uint16_t handle, const char* device, const char* path, const DsListRequest* request, DsListHeader* header, DsFileEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_dschdir), [&](LibHandle* h) -> int16_t {
        if (request == nullptr || header == nullptr || entries == nullptr) return kBadData;
        return change_ds_directory(h, device, path, request, header, entries);
    });
}

NCL_API int16_t cnc_dsrename(uint16_t handle, const char* first, const char* second, const char* third) {
    return guarded(handle, NCL_GUARD(cnc_dsrename), [&](LibHandle* h) { return rename_ds_file(h, first, second, third); });
}

NCL_API int16_t cnc_dscopyfile(uint16_t handle, const char* first, const char* second) {
    return guarded(handle, NCL_GUARD(cnc_dscopyfile), [&](LibHandle* h) { return write_ds_texts(h, 0x20D6, 0, first, second); });
}

NCL_API int16_t cnc_dsget_req(uint16_t handle, const char* first, const char* second, int16_t mode) {
    return guarded(handle, NCL_GUARD(cnc_dsget_req), [&](LibHandle* h) { return request_ds_transfer(h, 0x20D7, mode, first, second); });
}

NCL_API int16_t cnc_dsput_req(uint16_t handle, const char* first, const char* second) {
    return guarded(handle, NCL_GUARD(cnc_dsput_req), [&](LibHandle* h) { return request_ds_transfer(h, 0x20D8, 0, first, second); });
}

NCL_API int16_t cnc_dsmget_req(uint16_t handle, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_dsmget_req), [&](LibHandle* h) { return post_ds_buffer(h, 0x20D9, buffer); });
}

NCL_API int16_t cnc_dsmput_req(uint16_t handle, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_dsmput_req), [&](LibHandle* h) { return post_ds_buffer(h, 0x20DA, buffer); });
}

NCL_API int16_t cnc_dslistget_req(uint16_t handle, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_dslistget_req), [&](LibHandle* h) { return post_ds_buffer(h, 0x20DB, buffer); });
}

NCL_API int16_t cnc_dslistput_req(uint16_t handle, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_dslistput_req), [&](LibHandle* h) { return post_ds_buffer(h, 0x20DC, buffer); });
}

NCL_API int16_t cnc_dslistdel_req(uint16_t handle, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_dslistdel_req), [&](LibHandle* h) { return post_ds_buffer(h, 0x20DD, buffer); });
}

NCL_API int16_t cnc_dsftpstat(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_dsftpstat), [&](LibHandle* h) { return ask_ds_state(h, 0x20DE); });
}

NCL_API int16_t cnc_dsftpcancel(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_dsftpcancel), [&](LibHandle* h) { return ask_ds_state(h, 0x20EB); });
}
