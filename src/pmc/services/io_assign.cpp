#include "src/pmc/services/io_assign.h"

#include <cstring>
#include <utility>

#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/object_read.h"
#include "src/pmc/services/pmc_memory.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr uint32_t kCmdChannels = 30;
constexpr uint32_t kCmdAddresses = 31;
constexpr uint32_t kCmdRead = 32;
constexpr uint32_t kCmdCheckEmpty = 33;
constexpr uint32_t kCmdWrite = 34;
constexpr uint32_t kCmdDelete = 35;
constexpr uint32_t kCmdRawWrite = 129;
constexpr uint32_t kCmdSnpStatus = 122;
constexpr uint32_t kCmdSnpControl = 123;
constexpr uint32_t kDeleteToEnd = 0xFFFFFFFFu;

uint32_t be_u32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// One request on the current path without a permission: the reply, when
// one is wanted, must be exactly `size` bytes into `buffer`.
int16_t plain_request(PmcHandleWorkArea* hwa, uint32_t command, uint32_t p1, uint32_t p2, void* buffer,
                      uint32_t size) {
    const uint32_t path = hwa->wCurrentPath;
    if (!path_below_count(hwa, path)) return kNotConfigured;
    ServiceExchange w(hwa, command, path, p1, p2);
    if (buffer != nullptr) w.receive(buffer, size);
    const int16_t rc = w.run();
    if (rc != kOk || buffer == nullptr) return rc;
    return w.length() == size ? kOk : kFailed;
}

// A change under the id's write permission: its path and semaphore.
int16_t begin_change(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* sem) {
    return begin_object_write(hwa, id, kIoAssignTarget, path, sem);
}

struct IoAssignWriteSource {
    int32_t count;
    const IoAssignEntry* entries;
};

uint32_t put_io_assign_entries(uint8_t* out, uint32_t capacity, ComReq* req) {
    const auto* src = static_cast<const IoAssignWriteSource*>(get_comreq_producer_arg(req));
    if (src->count <= 0 || uint64_t{kIoAssignEntrySize} * static_cast<uint32_t>(src->count) > capacity) return 0;
    for (int32_t k = 0; k < src->count; ++k) {
        uint8_t* at = out + k * kIoAssignEntrySize;
        std::memcpy(at, &src->entries[k], kIoAssignEntrySize);
        swap_io_assign_entry(at);
    }
    return static_cast<uint32_t>(src->count) * kIoAssignEntrySize;
}

}  // namespace

int16_t get_programable_io_channels(LibHandle* h, uint32_t* value) {
    ServiceCall call(h);
    if (value == nullptr) return kBadData;
    const int16_t rc = plain_request(call.hwa(), kCmdChannels, 0, 0, value, 4);
    if (rc == kOk) *value = swap_pmc_dword(*value);
    return rc;
}

int16_t get_io_assignment_address(LibHandle* h, uint32_t selector, uint32_t* first, uint32_t* second,
                                  uint32_t* third) {
    ServiceCall call(h);
    if (first == nullptr || second == nullptr || third == nullptr) return kBadData;
    uint8_t reply[12] = {};
    const int16_t rc = plain_request(call.hwa(), kCmdAddresses, selector, 0, reply, sizeof reply);
    if (rc != kOk) return rc;
    *first = be_u32(reply);
    *second = be_u32(reply + 4);
    *third = be_u32(reply + 8);
    return kOk;
}

int16_t read_io_assignment_data(LibHandle* h, uint32_t id, uint32_t first, int32_t count, IoAssignEntry* entries) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    // A negative count would make the room of the caller's entries huge.
    if (count < 0 || uint64_t{kIoAssignEntrySize} * static_cast<uint32_t>(count) > 0xFFFFFFFFu) return kOutOfRange;
    if (count > 0 && entries == nullptr) return kBadData;
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kIoAssignVersion, kIoAssignTarget, &path, &version); rc != kOk) {
        return rc;
    }
    const uint32_t room = static_cast<uint32_t>(count) * kIoAssignEntrySize;
    {
        ServiceExchange w(hwa, kCmdRead, hwa->wCurrentPath, first, static_cast<uint32_t>(count),
                          get_perm_semaphore(hwa, id));
        if (room != 0) w.receive(entries, room);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
        if (w.length() != room) return kFailed;
    }
    for (int32_t k = 0; k < count; ++k) swap_io_assign_entry(&entries[k]);
    return end_object_read(hwa, id, path, kIoAssignVersion, version);
}

int16_t check_io_assignment_empty(LibHandle* h, uint32_t id, uint32_t value1, uint32_t value2) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kIoAssignVersion, kIoAssignTarget, &path, &version); rc != kOk) {
        return rc;
    }
    {
        ServiceExchange w(hwa, kCmdCheckEmpty, hwa->wCurrentPath, value1, value2, get_perm_semaphore(hwa, id));
        if (const int16_t rc = w.run(); rc != kOk) return rc;
    }
    return end_object_read(hwa, id, path, kIoAssignVersion, version);
}

int16_t write_io_assignment_data(LibHandle* h, uint32_t id, uint32_t first, int32_t count,
                                 const IoAssignEntry* entries) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_change(hwa, id, &path, &sem); rc != kOk) return rc;
    if (count > 0 && entries == nullptr) return kBadData;
    IoAssignWriteSource source{count, entries};
    ServiceExchange w(hwa, kCmdWrite, path, first, static_cast<uint32_t>(count), sem);
    w.produce(put_io_assign_entries, &source);
    return w.run();
}

int16_t delete_io_assignment_data(LibHandle* h, uint32_t id, uint32_t first, int32_t count, bool all) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!all && count < 0) return kOutOfRange;
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_change(hwa, id, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdDelete, path, first, all ? kDeleteToEnd : static_cast<uint32_t>(count), sem);
    return w.run();
}

int16_t write_raw_io_assignment_data(LibHandle* h, uint32_t id, uint32_t value, uint32_t offset, uint32_t length,
                                     const uint8_t* data) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_change(hwa, id, &path, &sem); rc != kOk) return rc;
    if (offset > 0xFFFFFFFFu - length) return kOutOfRange;
    if (length != 0 && data == nullptr) return kBadData;
    // From the end backwards; the window goes back between chunks.
    uint32_t remaining = length;
    uint32_t position = offset + length;
    while (remaining > 0) {
        const uint32_t chunk = remaining < kRawChunk ? remaining : kRawChunk;
        position -= chunk;
        ServiceExchange w(hwa, kCmdRawWrite, path, value, position, sem);
        w.send(data + (position - offset), chunk);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
        remaining -= chunk;
    }
    return kOk;
}

int16_t get_snp_driver_status(LibHandle* h, uint32_t selector, uint32_t* first, uint32_t* second) {
    ServiceCall call(h);
    if (first == nullptr || second == nullptr) return kBadData;
    uint8_t reply[8] = {};
    const int16_t rc = plain_request(call.hwa(), kCmdSnpStatus, selector, 0, reply, sizeof reply);
    if (rc != kOk) return rc;
    *first = be_u32(reply);
    *second = be_u32(reply + 4);
    return kOk;
}

int16_t get_snp_communication_status(LibHandle* h, uint32_t kind, SnpCommStatus* status) {
    ServiceCall call(h);
    if (status == nullptr) return kBadData;
    const int16_t rc = plain_request(call.hwa(), kCmdSnpStatus, kind, 1, status, kSnpCommStatusSize);
    if (rc == kOk) swap_snp_comm_status(status, kind);
    return rc;
}

int16_t control_snp_driver(LibHandle* h, uint32_t value1, uint32_t value2) {
    ServiceCall call(h);
    return plain_request(call.hwa(), kCmdSnpControl, value1, value2, nullptr, 0);
}

int16_t read_snp_parameter(LibHandle* h, SnpParam* param) {
    const int16_t rc =
        read_nonvolatile_memory(h, kSnpParamArea, kSnpParamSize, 0, reinterpret_cast<uint8_t*>(param));
    if (rc == kOk) swap_snp_param_rec(param);
    return rc;
}

int16_t write_snp_parameter(LibHandle* h, const SnpParam* param) {
    if (param == nullptr) return write_nonvolatile_memory(h, kSnpParamArea, kSnpParamSize, 0, nullptr);
    SnpParam copy;
    std::memcpy(&copy, param, sizeof copy);
    swap_snp_param_rec(&copy);
    return write_nonvolatile_memory(h, kSnpParamArea, kSnpParamSize, 0, reinterpret_cast<const uint8_t*>(&copy));
}

}  // namespace pmc

namespace {
template <typename F>
int16_t front(uint16_t handle, F&& f) {
    return pmc::pmc_front(handle, std::forward<F>(f));
}
}  // namespace

extern "C" {

int16_t pmc_get_programable_io_channels(uint16_t handle, uint32_t* value) {
    return front(handle, [&](LibHandle* h) { return pmc::get_programable_io_channels(h, value); });
}
int16_t pmc_get_io_assignment_address(uint16_t handle, uint32_t selector, uint32_t* first, uint32_t* second,
                                      uint32_t* third) {
    return front(handle, [&](LibHandle* h) { return pmc::get_io_assignment_address(h, selector, first, second, third); });
}
int16_t pmc_read_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first, int32_t count,
                                    IoAssignEntry* entries) {
    return front(handle, [&](LibHandle* h) { return pmc::read_io_assignment_data(h, id, first, count, entries); });
}
int16_t pmc_check_io_assignment_empty(uint16_t handle, uint32_t id, uint32_t value1, uint32_t value2) {
    return front(handle, [&](LibHandle* h) { return pmc::check_io_assignment_empty(h, id, value1, value2); });
}
int16_t pmc_write_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first, int32_t count,
                                     const IoAssignEntry* entries) {
    return front(handle, [&](LibHandle* h) { return pmc::write_io_assignment_data(h, id, first, count, entries); });
}
int16_t pmc_delete_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first, int32_t count) {
    return front(handle, [&](LibHandle* h) { return pmc::delete_io_assignment_data(h, id, first, count, false); });
}
int16_t pmc_delete_all_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first) {
    return front(handle, [&](LibHandle* h) { return pmc::delete_io_assignment_data(h, id, first, 0, true); });
}
int16_t pmc_write_raw_io_assignment_data(uint16_t handle, uint32_t id, uint32_t value, uint32_t offset,
                                         uint32_t length, const uint8_t* data) {
    return front(handle,
                 [&](LibHandle* h) { return pmc::write_raw_io_assignment_data(h, id, value, offset, length, data); });
}
int16_t pmc_get_snp_driver_status(uint16_t handle, uint32_t selector, uint32_t* first, uint32_t* second) {
    return front(handle, [&](LibHandle* h) { return pmc::get_snp_driver_status(h, selector, first, second); });
}
int16_t pmc_get_snp_communication_status(uint16_t handle, uint32_t kind, SnpCommStatus* status) {
    return front(handle, [&](LibHandle* h) { return pmc::get_snp_communication_status(h, kind, status); });
}
int16_t pmc_control_snp_driver(uint16_t handle, uint32_t value1, uint32_t value2) {
    return front(handle, [&](LibHandle* h) { return pmc::control_snp_driver(h, value1, value2); });
}
int16_t pmc_read_snp_parameter(uint16_t handle, SnpParam* param) {
    return front(handle, [&](LibHandle* h) { return pmc::read_snp_parameter(h, param); });
}
int16_t pmc_write_snp_parameter(uint16_t handle, const SnpParam* param) {
    return front(handle, [&](LibHandle* h) { return pmc::write_snp_parameter(h, param); });
}

}  // extern "C"
