#include "src/pmc/services/titles.h"

#include <cstring>

#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/object_read.h"

namespace pmc {
namespace {

constexpr uint32_t kTitleTarget = 2;
constexpr uint32_t kTitleVersion = 1;
constexpr uint32_t kMessageTitleTarget = 180;
constexpr uint32_t kMessageTitleVersion = 9;
constexpr uint32_t kSystemTarget = 7;
constexpr uint32_t kSystemVersion = 6;

constexpr uint32_t kCmdReadSetting = 13;
constexpr uint32_t kCmdWriteSetting = 14;
constexpr uint32_t kCmdWriteTitle = 29;
constexpr uint32_t kCmdReadSystem = 68;
constexpr uint32_t kCmdWriteSystem = 69;
constexpr uint32_t kCmdMessageTitle = 160;
constexpr uint32_t kCmdMessageTitleText = 176;
constexpr uint32_t kMessageTitleReply = 16;

constexpr uint32_t kSettingSize[4] = {1, 1, 2, 4};

struct TitleField {
    uint32_t block, bytes, record;
};
constexpr TitleField kTitleFields[10] = {
    {0, 32, 0},     {32, 32, 48},   {64, 32, 96},   {96, 4, 144},   {100, 2, 152},
    {102, 32, 156}, {134, 16, 204}, {150, 32, 236}, {182, 32, 284}, {214, 32, 332},
};

// One protected read whose exchange is `exchange(path, sem)`.
template <typename Exchange>
int16_t protected_read(PmcHandleWorkArea* hwa, uint32_t id, uint32_t entry, uint32_t target, Exchange exchange) {
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, entry, target, &path, &version); rc != kOk) return rc;
    if (const int16_t rc = exchange(path, get_perm_semaphore(hwa, id)); rc != kOk) return rc;
    return end_object_read(hwa, id, path, entry, version);
}

int16_t protected_write(PmcHandleWorkArea* hwa, uint32_t id, uint32_t target, uint32_t command, const void* data,
                        uint32_t length) {
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_object_write(hwa, id, target, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, command, path, sem);
    set_comreq_send_data(&w.req, data, length);
    return w.run();
}

// The setting's size, or 0 for a kind outside 0 to 3.
uint32_t setting_size(uint32_t kind) { return kind < 4 ? kSettingSize[kind] : 0; }

}  // namespace

int16_t read_title_block(PmcHandleWorkArea* hwa, uint32_t path, uint8_t* block, uint32_t* length) {
    const PmcNodeWorkArea* node = hwa->pNodeArea;
    if (node == nullptr || path >= static_cast<uint32_t>(kMaxPmcPaths)) return kNoSuchTable;
    const uint32_t slot = node->dwTitlePairSlot[path];
    if (slot == 0) return kNoSuchTable;
    uint32_t address = 0, size = 0;
    rd_pmc_dir_pair(hwa, slot, &address, &size);
    if (address == 0 || size == 0) return kNoSuchTable;
    // The whole block, whatever size the pair states: the controller has
    // always laid out 256 bytes.
    rd_pmcmem_be_blk8(hwa, address, block, kTitleBlockBytes);
    *length = kTitleBlockBytes;
    return kOk;
}

int16_t read_pmc_title_block(LibHandle* h, uint8_t* block, uint32_t* length) {
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const uint32_t path = hwa->wCurrentPath;
    uint16_t before = 0, after = 0;
    if (const int16_t rc = rd_pmc_object_version(hwa, path, kTitleVersion, &before); rc != kOk) return rc;
    if (const int16_t rc = read_title_block(hwa, path, block, length); rc != kOk) return rc;
    if (const int16_t rc = rd_pmc_object_version(hwa, path, kTitleVersion, &after); rc != kOk) return rc;
    return before == after ? kOk : kVersionChanged;
}

void unpack_pmc_title(const uint8_t* block, TitleRecord* record) {
    uint8_t* out = reinterpret_cast<uint8_t*>(record);
    std::memset(out, 0, sizeof(TitleRecord));
    for (const TitleField& f : kTitleFields) std::memcpy(out + f.record, block + f.block, f.bytes);
}

int16_t rd_pmc_title(LibHandle* h, TitleRecord* record) {
    ServiceCall call(h);
    if (record == nullptr) return kBadData;
    uint8_t block[kTitleBlockBytes];
    uint32_t length = 0;
    const int16_t rc = read_pmc_title_block(h, block, &length);
    if (rc == kOk) unpack_pmc_title(block, record);
    return rc;
}

int16_t read_title_data(LibHandle* h, uint32_t id, TitleRecord* record) {
    ServiceCall call(h);
    if (record == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    return protected_read(hwa, id, kTitleVersion, kTitleTarget, [&](uint32_t path, uint32_t) {
        uint8_t block[kTitleBlockBytes];
        uint32_t length = 0;
        const int16_t rc = read_title_block(hwa, path, block, &length);
        if (rc == kOk) unpack_pmc_title(block, record);
        return rc;
    });
}

int16_t write_title_data(LibHandle* h, uint32_t id, const TitleRecord* record) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!may_write_object(hwa, id, kTitleTarget)) return kPermissionRefused;
    if (record == nullptr) return kBadData;
    return protected_write(hwa, id, kTitleTarget, kCmdWriteTitle, record, sizeof(TitleRecord));
}

int16_t read_message_title(LibHandle* h, uint32_t id, char* text, uint32_t text_size, uint32_t* value1,
                           uint32_t* value2) {
    ServiceCall call(h);
    if (text == nullptr || value1 == nullptr || value2 == nullptr) return kBadData;
    // The terminator needs a place.
    if (text_size == 0) return kTooLong;
    PmcHandleWorkArea* hwa = call.hwa();
    return protected_read(hwa, id, kMessageTitleVersion, kMessageTitleTarget, [&](uint32_t path, uint32_t sem) {
        uint8_t reply[kMessageTitleReply] = {};
        {
            ServiceExchange w(hwa, kCmdMessageTitle, path, sem);
            if (const int16_t rc = w.run_exact(reply, sizeof reply); rc != kOk) return rc;
        }
        // The text lies in controller memory at the address the reply
        // gives; it is read through the link, never taken as a PC address.
        uint32_t address = 0;
        std::memcpy(&address, reply, 4);
        std::memset(text, 0, text_size);
        for (uint32_t k = 0; k + 1 < text_size; ++k) {
            const uint8_t c = rd_pmcmem_be_u8(hwa, address + k);
            if (c == 0) break;
            text[k] = static_cast<char>(c);
        }
        std::memcpy(value1, reply + 8, 4);
        std::memcpy(value2, reply + 12, 4);
        return kOk;
    });
}

int16_t read_message_title_text(LibHandle* h, uint32_t id, uint32_t p2, uint32_t p3, char* text) {
    ServiceCall call(h);
    if (text == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    return protected_read(hwa, id, kMessageTitleVersion, kMessageTitleTarget, [&](uint32_t path, uint32_t sem) {
        ServiceExchange w(hwa, kCmdMessageTitleText, path, sem, p2, p3);
        const int16_t rc = w.run();
        const uint32_t length = w.length();
        if (rc != kOk || length == 0) {
            text[0] = 0;
            return rc;
        }
        if (length > kMessageTitleTextBytes) {
            std::memcpy(text, w.reply(), kMessageTitleTextBytes);
            text[kMessageTitleTextBytes - 1] = 0;
        } else {
            std::memcpy(text, w.reply(), length);
        }
        return kOk;
    });
}

namespace {
// One setting request: the value in (write) or out (read), the kind's size.
int16_t setting_request(LibHandle* h, uint32_t command, uint32_t number, uint32_t kind, void* in, const void* out) {
    ServiceCall call(h);
    if (in == nullptr && out == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    const uint32_t path = hwa->wCurrentPath;
    if (!path_below_count(hwa, path)) return kNotConfigured;
    const uint32_t size = setting_size(kind);
    if (size == 0) return kNoSuchArea;
    ServiceExchange w(hwa, command, path, number, kind);
    if (in != nullptr) return w.run_exact(in, size);
    set_comreq_send_data(&w.req, out, size);
    return w.run();
}
}  // namespace

int16_t read_setting(LibHandle* h, uint32_t number, uint32_t kind, void* value) {
    return setting_request(h, kCmdReadSetting, number, kind, value, nullptr);
}

int16_t write_setting(LibHandle* h, uint32_t number, uint32_t kind, const void* value) {
    return setting_request(h, kCmdWriteSetting, number, kind, nullptr, value);
}

int16_t read_system_parameter(LibHandle* h, uint32_t id, void* record) {
    ServiceCall call(h);
    if (record == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    return protected_read(hwa, id, kSystemVersion, kSystemTarget, [&](uint32_t path, uint32_t sem) {
        ServiceExchange w(hwa, kCmdReadSystem, path, sem);
        return w.run_exact(record, kSystemParameterBytes);
    });
}

int16_t write_system_parameter(LibHandle* h, uint32_t id, const void* record) {
    ServiceCall call(h);
    if (record == nullptr) return kBadData;
    return protected_write(call.hwa(), id, kSystemTarget, kCmdWriteSystem, record, kSystemParameterBytes);
}

int16_t pmc_read_message_title_text_front(uint16_t handle, uint32_t id, uint32_t p2, uint32_t p3, char* text) {
    return pmc_front(handle, [&](LibHandle* h) { return read_message_title_text(h, id, p2, p3, text); });
}

}  // namespace pmc

extern "C" {

int16_t pmc_rdpmctitle(uint16_t handle, TitleRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::rd_pmc_title(h, record); });
}
int16_t pmc_read_title_data(uint16_t handle, uint32_t id, TitleRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_title_data(h, id, record); });
}
int16_t pmc_write_title_data(uint16_t handle, uint32_t id, const TitleRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_title_data(h, id, record); });
}
int16_t pmc_read_message_title(uint16_t handle, uint32_t id, char* text, uint32_t text_size, uint32_t* value1,
                               uint32_t* value2) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::read_message_title(h, id, text, text_size, value1, value2); });
}
int16_t pmc_read_setting(uint16_t handle, uint32_t number, uint32_t kind, void* value) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_setting(h, number, kind, value); });
}
int16_t pmc_write_setting(uint16_t handle, uint32_t number, uint32_t kind, const void* value) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_setting(h, number, kind, value); });
}
int16_t pmc_read_system_parameter(uint16_t handle, uint32_t id, void* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_system_parameter(h, id, record); });
}
int16_t pmc_write_system_parameter(uint16_t handle, uint32_t id, const void* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_system_parameter(h, id, record); });
}

}  // extern "C"
