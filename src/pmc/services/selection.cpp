#include "src/pmc/services/selection.h"

#include <algorithm>
#include <cstring>

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/results.h"
#include "src/pmc/core/window.h"
#include "src/frame/work_areas.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr int16_t kSelectRefused = kVersionChanged;  // 13: -1 is not a path to select
constexpr uint32_t kAvailableIoBytes = 12;
constexpr uint32_t kU32Bytes = 4;
constexpr uint32_t kAlarmReplyHeader = 4;
constexpr uint16_t kAlarmStatusLast = 0;
constexpr uint16_t kAlarmStatusNone = 0xFFFF;
constexpr uint32_t kActualIoAreaTypeMask = 0x0FF00000u;
constexpr uint32_t kActualIoAreaTypeShift = 20;

PmcNodeWorkArea* node_of(LibHandle* h) { return node_area_of(get_pmc_handle_area(h)); }
uint32_t path_count(LibHandle* h) { return usable_path_count(node_of(h)); }

uint16_t be16_at(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// A request whose reply must be exactly `length` bytes into `buffer`.
int16_t exact_request(PmcHandleWorkArea* hwa, uint16_t command, uint32_t p0, void* buffer, uint32_t length) {
    ServiceExchange w(hwa, command, p0);
    set_comreq_recv_buffer(&w.req, buffer, length);
    const int16_t rc = w.run();
    if (rc != kOk) return rc;
    return w.length() == length ? kOk : kFailed;
}

// The path of a request that names one: a negative index (or only -1, for
// `only_minus_one`) means the current PMC path.
bool request_path(LibHandle* h, int32_t path, bool only_minus_one, uint32_t* out) {
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (hwa == nullptr) return false;
    if (only_minus_one ? path == -1 : path < 0) path = hwa->wCurrentPath;
    if (path < 0 || static_cast<uint32_t>(path) >= path_count(h)) return false;
    *out = static_cast<uint32_t>(path);
    return true;
}

}  // namespace

int16_t select_pmc(LibHandle* h, int32_t path) {
    ServiceCall call(h);
    if (path == -1) return kSelectRefused;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (hwa == nullptr || path < 0 || static_cast<uint32_t>(path) >= path_count(h)) return kNotConfigured;
    hwa->wCurrentPath = static_cast<uint16_t>(path);
    return kOk;
}

int16_t search_unit_type(LibHandle* h, uint32_t unit_type, uint32_t* path) {
    ServiceCall call(h);
    if (path == nullptr) return kBadData;
    const PmcNodeWorkArea* node = node_of(h);
    for (uint32_t p = 0; p < path_count(h); ++p) {
        if (node->dwUnitType[p] == unit_type) {
            *path = p;
            return kOk;
        }
    }
    return kNotConfigured;
}

int16_t select_pmc_unit(LibHandle* h, uint32_t unit_type) {
    uint32_t path = 0;
    const int16_t rc = search_unit_type(h, unit_type, &path);
    ServiceCall call(h);
    if (rc == kOk) get_pmc_handle_area(h)->wCurrentPath = static_cast<uint16_t>(path);
    return rc;
}

int16_t get_current_pmc(LibHandle* h, uint32_t* path) {
    ServiceCall call(h);
    if (path == nullptr) return kBadData;
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    *path = hwa->wCurrentPath;
    return kOk;
}

int16_t get_current_pmc_unit(LibHandle* h, uint32_t* unit_type) {
    ServiceCall call(h);
    if (unit_type == nullptr) return kBadData;
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    *unit_type = hwa->pNodeArea->dwUnitType[hwa->wCurrentPath];
    return kOk;
}

int16_t get_number_of_pmc(LibHandle* h, uint32_t* count) {
    ServiceCall call(h);
    if (count == nullptr) return kBadData;
    const uint32_t n = path_count(h);
    if (n == 0) return kNotConfigured;
    *count = n;
    return kOk;
}

int16_t get_unit_type(LibHandle* h, int32_t path, uint32_t* unit_type) {
    ServiceCall call(h);
    if (unit_type == nullptr) return kBadData;
    uint32_t p = 0;
    if (!request_path(h, path, false, &p)) return kNotConfigured;
    *unit_type = node_of(h)->dwUnitType[p];
    return kOk;
}

int16_t get_pmc_unit_types(LibHandle* h, uint32_t* unit_types, int32_t* count) {
    ServiceCall call(h);
    if (unit_types == nullptr || count == nullptr) return kBadData;
    const uint32_t n = path_count(h);
    if (n == 0) return kNotConfigured;
    if (*count > static_cast<int32_t>(n)) *count = static_cast<int32_t>(n);
    for (int32_t p = 0; p < *count; ++p) unit_types[p] = node_of(h)->dwUnitType[p];
    return kOk;
}

int16_t set_language(LibHandle* h, int32_t language) {
    ServiceCall call(h);
    if (path_count(h) == 0) return kNotConfigured;
    if (language < 0 || language > kMaxLanguage) return kOutOfRange;
    get_pmc_handle_area(h)->iLanguage = language;
    return kOk;
}

int16_t get_detail_error(LibHandle* h, PmcDetailError* error) {
    if (error == nullptr) return kBadData;
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (hwa == nullptr) return kNotConfigured;
    error->wNumber = hwa->wDetailNumber;
    error->wData = hwa->wDetailData;
    return kOk;
}

int32_t effective_pmc_language(LibHandle* h) {
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (hwa == nullptr) return 0;
    if (hwa->iLanguage != kNoLanguage) return hwa->iLanguage;
    return hwa->pNodeArea != nullptr ? static_cast<int32_t>(hwa->pNodeArea->dwLanguage) : 0;
}

int16_t get_pmc_node_language(LibHandle* h, uint32_t* language) {
    ServiceCall call(h);
    if (language == nullptr) return kBadData;
    if (path_count(h) == 0) return kNotConfigured;
    *language = node_of(h)->dwLanguage;
    return kOk;
}

int16_t get_pmc_language(LibHandle* h, uint32_t* language) {
    ServiceCall call(h);
    if (language == nullptr) return kBadData;
    if (path_count(h) == 0) return kNotConfigured;
    *language = static_cast<uint32_t>(effective_pmc_language(h));
    return kOk;
}

int16_t pmc_get_node_language_front(uint16_t handle, uint32_t* language) {
    return pmc_front(handle, [&](LibHandle* h) { return get_pmc_node_language(h, language); });
}

int16_t pmc_get_language_front(uint16_t handle, uint32_t* language) {
    return pmc_front(handle, [&](LibHandle* h) { return get_pmc_language(h, language); });
}

int16_t read_pmc_software_version(LibHandle* h, PmcSoftwareVersion* version) {
    ServiceCall call(h);
    if (version == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    return exact_request(hwa, kCmdSoftwareVersion, hwa->wCurrentPath, version, sizeof *version);
}

int16_t read_alarm_messages(LibHandle* h, int16_t first_number, int16_t* count, int16_t* status, char* buffer) {
    ServiceCall call(h);
    if (count == nullptr || status == nullptr || buffer == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (hwa == nullptr) return kNotConfigured;
    const auto last = static_cast<int16_t>(first_number + *count - 1);
    // A count below 1 asks for no slot of the caller's buffer: nothing may be
    // written into it.
    if (first_number < 1 || last < 1 || *count < 1) return kBadData;

    const uint32_t language = static_cast<uint32_t>(effective_pmc_language(h));
    int16_t running = 0;
    char* slot = buffer;
    for (int32_t number = first_number; number <= last;) {
        ServiceExchange w(hwa, kCmdAlarmMessage, hwa->wCurrentPath, static_cast<uint32_t>(number), language);
        const int16_t rc = w.run();
        if (rc != kOk) return rc;
        const uint32_t length = w.length();
        const uint8_t* reply = w.reply();
        if (length <= kAlarmReplyHeader || reply == nullptr) {
            *count = running;
            *status = length >= kAlarmReplyHeader && reply != nullptr ? static_cast<int16_t>(be16_at(reply + 2)) : 0;
            return kOk;
        }
        // Bounded by the slot and by the reply, whether or not the PMC
        // terminated its text.
        const uint32_t room = std::min(kAlarmSlotBytes - 1, length - kAlarmReplyHeader);
        const auto* text = reply + kAlarmReplyHeader;
        const void* nul = std::memchr(text, 0, room);
        const uint32_t n = nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - text) : room;
        std::memcpy(slot, text, n);
        slot[n] = '\0';
        ++number;
        running = static_cast<int16_t>(running + be16_at(reply));
        slot += kAlarmSlotBytes;
        *count = running;
        const uint16_t state = be16_at(reply + 2);
        *status = static_cast<int16_t>(state);
        if (state == kAlarmStatusLast || state == kAlarmStatusNone) break;
    }
    return kOk;
}

int16_t get_alarm_status(LibHandle* h, int32_t path, uint32_t* status) {
    ServiceCall call(h);
    if (status == nullptr) return kBadData;
    uint32_t p = 0;
    if (!request_path(h, path, false, &p)) return kNotConfigured;
    const int16_t rc = exact_request(get_pmc_handle_area(h), kCmdAlarmStatus, p, status, kU32Bytes);
    if (rc == kOk) *status = swap_pmc_dword(*status);
    return rc;
}

int16_t get_available_io_connection(LibHandle* h, uint32_t* value1, uint32_t* value2, uint32_t* value3) {
    ServiceCall call(h);
    if (value1 == nullptr || value2 == nullptr || value3 == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    uint32_t stAvailableIO[3] = {};
    const int16_t rc = exact_request(hwa, kCmdAvailableIo, hwa->wCurrentPath, stAvailableIO, kAvailableIoBytes);
    if (rc != kOk) return rc;
    *value1 = stAvailableIO[0];
    *value2 = stAvailableIO[1];
    *value3 = stAvailableIO[2];
    return kOk;
}

int16_t get_io_device_id(LibHandle* h, uint32_t selector, int32_t* count, uint32_t* ids) {
    ServiceCall call(h);
    if (count == nullptr || ids == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    if (*count < 1) return kOutOfRange;
    const uint64_t capacity = std::min<uint64_t>(uint64_t{static_cast<uint32_t>(*count)} * kU32Bytes, 0xFFFFFFFCu);
    ServiceExchange w(hwa, kCmdIoDeviceId, hwa->wCurrentPath, selector);
    set_comreq_recv_buffer(&w.req, ids, static_cast<uint32_t>(capacity));
    const int16_t rc = w.run();
    if (rc == kOk) *count = static_cast<int32_t>(w.length() / kU32Bytes);
    return rc;
}

int16_t read_actual_io_assignment_data(LibHandle* h, ActualIoRequest* request, ActualIoList* list) {
    ServiceCall call(h);
    if (request == nullptr || request->pPosition == nullptr || list == nullptr ||
        (list->dwCount != 0 && list->pEntries == nullptr)) {
        return kBadData;
    }
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    const uint32_t total = list->dwCount;
    const auto selector = static_cast<uint32_t>(static_cast<int32_t>(request->cSelector));
    ActualIoPosition* position = request->pPosition;
    uint32_t done = 0;
    int16_t rc = kOk;
    while (done < total) {
        const uint32_t n = std::min(total - done, kActualIoPerRequest);
        ServiceExchange w(hwa, kCmdActualIo, hwa->wCurrentPath, n, selector);
        set_comreq_send_data(&w.req, position, sizeof *position);
        set_comreq_recv_buffer(&w.req, &list->pEntries[done], n * static_cast<uint32_t>(sizeof(ActualIoEntry)));
        rc = w.run();
        if (rc != kOk) break;
        const uint32_t got = w.length() / static_cast<uint32_t>(sizeof(ActualIoEntry));
        if (w.length() == 0) break;
        done += got;
        if (got < kActualIoPerRequest) break;
        // Continue behind the last entry received.
        const ActualIoEntry& e = list->pEntries[done - 1];
        for (int k = 0; k < 4; ++k) position->wPosition[k] = e.wAssign[2 + k];
        position->dwAreaType = (e.dwAddress & kActualIoAreaTypeMask) >> kActualIoAreaTypeShift;
    }
    list->dwCount = done;
    return rc;
}

namespace {

struct AddressListSource {
    const ActualIoList* list;
    uint32_t done;
};

// The address fields of the entries still to read, at most one request's
// worth; nothing when the whole list could never travel in one buffer.
uint32_t put_io_address_list(uint8_t* buffer, uint32_t capacity, ComReq* req) {
    const auto* src = static_cast<const AddressListSource*>(get_comreq_producer_arg(req));
    const uint32_t total = src->list->dwCount;
    if (uint64_t{total} * kU32Bytes > capacity) return 0;
    const uint32_t n = std::min(total - src->done, kActualIoByAddressPerRequest);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t address = src->list->pEntries[src->done + i].dwAddress;
        std::memcpy(buffer + kU32Bytes * i, &address, kU32Bytes);
    }
    return n * kU32Bytes;
}

}  // namespace

int16_t read_actual_io_assignment_data_by_address(LibHandle* h, ActualIoList* list) {
    ServiceCall call(h);
    if (list == nullptr || (list->dwCount != 0 && list->pEntries == nullptr)) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    const uint32_t total = list->dwCount;
    uint32_t done = 0;
    while (done < total) {
        const uint32_t n = std::min(total - done, kActualIoByAddressPerRequest);
        AddressListSource source{list, done};
        ServiceExchange w(hwa, kCmdActualIoByAddress, hwa->wCurrentPath, n);
        set_comreq_send_producer(&w.req, put_io_address_list, &source);
        const int16_t rc = w.run();
        if (rc != kOk) return rc;
        const uint8_t* reply = w.reply();
        // Never more records than this request asked for, whatever the
        // reply length says.
        const uint32_t records = std::min(w.length() / kActualIoReplyRecord, n);
        if (records == 0 || reply == nullptr) break;
        for (uint32_t k = 0; k < records; ++k) {
            ActualIoEntry& e = list->pEntries[done + k];
            const uint8_t* r = reply + kActualIoReplyRecord * k;
            std::memcpy(e.wAssign, r, sizeof e.wAssign);
            std::memcpy(&e.dwValue, r + sizeof e.wAssign, sizeof e.dwValue);
        }
        done += records;
    }
    return kOk;
}

int16_t get_instruction_set_version(LibHandle* h, PmcInstructionSetVersion* version) {
    ServiceCall call(h);
    if (version == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!current_path_valid(hwa)) return kNotConfigured;
    const int16_t rc = exact_request(hwa, kCmdInstructionSetVersion, hwa->wCurrentPath, version, sizeof *version);
    if (rc == kOk) swap_instruction_set_version(version);
    return rc;
}

int16_t get_common_memory_group(LibHandle* h, int32_t path, uint32_t* member) {
    ServiceCall call(h);
    if (member == nullptr) return kBadData;
    uint32_t p = 0;
    if (!request_path(h, path, true, &p)) return kNotConfigured;
    uint32_t dwMember = 0;
    const int16_t rc = exact_request(get_pmc_handle_area(h), kCmdCommonMemoryGroup, p, &dwMember, kU32Bytes);
    if (rc == kOk) *member = swap_pmc_dword(dwMember);
    return rc;
}

}  // namespace pmc

extern "C" {

int16_t pmc_select_pmc(uint16_t handle, int32_t path) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::select_pmc(h, path); });
}
int16_t pmc_select_pmc_unit(uint16_t handle, uint32_t unit_type) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::select_pmc_unit(h, unit_type); });
}
int16_t pmc_get_current_pmc(uint16_t handle, uint32_t* path) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_current_pmc(h, path); });
}
int16_t pmc_get_current_pmc_unit(uint16_t handle, uint32_t* unit_type) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_current_pmc_unit(h, unit_type); });
}
int16_t pmc_get_number_of_pmc(uint16_t handle, uint32_t* count) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_number_of_pmc(h, count); });
}
int16_t pmc_get_unit_type(uint16_t handle, int32_t path, uint32_t* unit_type) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_unit_type(h, path, unit_type); });
}
int16_t pmc_search_unit_type(uint16_t handle, uint32_t unit_type, uint32_t* path) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::search_unit_type(h, unit_type, path); });
}
int16_t pmc_get_pmc_unit_types(uint16_t handle, uint32_t* unit_types, int32_t* count) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_pmc_unit_types(h, unit_types, count); });
}
int16_t pmc_set_language(uint16_t handle, int32_t language) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::set_language(h, language); });
}
int16_t pmc_getdtailerr(uint16_t handle, PmcDetailError* error) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_detail_error(h, error); });
}
int16_t pmc_read_pmc_software_version(uint16_t handle, PmcSoftwareVersion* version) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_pmc_software_version(h, version); });
}
int16_t pmc_rdalmmsg(uint16_t handle, int16_t first_number, int16_t* count, int16_t* status, char* buffer) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::read_alarm_messages(h, first_number, count, status, buffer); });
}
int16_t pmc_get_alarm_status(uint16_t handle, int32_t path, uint32_t* status) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_alarm_status(h, path, status); });
}
int16_t pmc_get_available_io_connection(uint16_t handle, uint32_t* value1, uint32_t* value2, uint32_t* value3) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::get_available_io_connection(h, value1, value2, value3); });
}
int16_t pmc_get_io_device_id(uint16_t handle, uint32_t selector, int32_t* count, uint32_t* ids) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_io_device_id(h, selector, count, ids); });
}
int16_t pmc_read_actual_io_assignment_data(uint16_t handle, ActualIoRequest* request, ActualIoList* list) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_actual_io_assignment_data(h, request, list); });
}
int16_t pmc_read_actual_io_assignment_data_by_address(uint16_t handle, ActualIoList* list) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_actual_io_assignment_data_by_address(h, list); });
}
int16_t pmc_get_instruction_set_version(uint16_t handle, PmcInstructionSetVersion* version) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_instruction_set_version(h, version); });
}
int16_t pmc_get_common_memory_group(uint16_t handle, int32_t path, uint32_t* member) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_common_memory_group(h, path, member); });
}

}  // extern "C"
