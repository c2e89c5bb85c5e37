#include "src/pmc/services/pmc_memory.h"

#include <cstring>

#include "src/pmc/core/memory.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr uint32_t kKeepMemoryEntry = 2;
constexpr uint32_t kKeepMemoryAddress = 144;
constexpr uint32_t kKeepMemorySize = 148;

constexpr uint16_t kCmdReserve = 7;
constexpr uint16_t kCmdStatus = 8;
constexpr uint16_t kCmdRead = 9;
constexpr uint16_t kCmdWrite = 10;
constexpr uint16_t kCmdInitialize = 11;
constexpr uint32_t kStatusReplyBytes = 8;
constexpr uint32_t kStatusByte = 2;
constexpr uint32_t kStatusValue = 4;
constexpr uint32_t kValue4Bytes = 4;

struct KeepMemory {
    uint32_t address = 0;
    uint32_t size = 0;
};

// Located anew by every call: the controller may publish another block.
KeepMemory locate_keep_memory(PmcHandleWorkArea* hwa) {
    const uint32_t entry = get_ctrl_dir_entry(hwa, kKeepMemoryEntry);
    KeepMemory k;
    k.size = rd_pmcmem_be_u32(hwa, entry + kKeepMemorySize);
    if (k.size != 0) k.address = rd_pmcmem_be_u32(hwa, entry + kKeepMemoryAddress) | kLinkAddressBit;
    return k;
}

// The block's place for `length` bytes at `offset`: 6 without a block, 2
// outside it (the sum in 64 bits, so that it cannot wrap into the block).
int16_t keep_memory_span(PmcHandleWorkArea* hwa, uint32_t offset, uint16_t length, KeepMemory* k) {
    *k = locate_keep_memory(hwa);
    if (k->size == 0) return kNothingThere;
    if (offset >= k->size || uint64_t{offset} + length > k->size) return kTooLong;
    return kOk;
}

// A nonvolatile request on the current PMC path.
int16_t nonvolatile_request(PmcHandleWorkArea* hwa, uint16_t command, uint32_t id, uint32_t p2, uint32_t p3,
                            const void* send, uint32_t send_length, void* recv, uint32_t recv_capacity,
                            uint32_t* reply_length) {
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    ServiceExchange x(hwa, command, hwa->wCurrentPath, id, p2, p3);
    x.send(send, send_length);
    if (recv != nullptr) x.receive(recv, recv_capacity);
    const int16_t rc = x.run();
    if (reply_length != nullptr) *reply_length = x.length();
    return rc;
}

}  // namespace

int16_t read_keep_memory(LibHandle* h, uint32_t offset, uint8_t* buffer, uint16_t length) {
    ServiceCall call(h);
    if (buffer == nullptr) return kBadData;
    KeepMemory k;
    if (const int16_t rc = keep_memory_span(call.hwa(), offset, length, &k); rc != kOk) return rc;
    rd_pmcmem_be_blk8(call.hwa(), k.address + offset, buffer, length);
    return kOk;
}

int16_t write_keep_memory(LibHandle* h, uint32_t offset, const uint8_t* data, uint16_t length) {
    ServiceCall call(h);
    if (data == nullptr) return kBadData;
    KeepMemory k;
    if (const int16_t rc = keep_memory_span(call.hwa(), offset, length, &k); rc != kOk) return rc;
    wr_pmcmem_be_blk8(call.hwa(), k.address + offset, data, length);
    return kOk;
}

int16_t keep_memory_size(LibHandle* h, uint32_t* size) {
    ServiceCall call(h);
    if (size == nullptr) return kBadData;
    *size = locate_keep_memory(call.hwa()).size;
    return *size == 0 ? kNothingThere : kOk;
}

int16_t reserve_nonvolatile_memory(LibHandle* h, uint32_t id, uint32_t value2, uint8_t value3, uint32_t value4) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    if (value3 < 1) return kBadData;
    return nonvolatile_request(hwa, kCmdReserve, id, value2, value3, &value4, kValue4Bytes, nullptr, 0, nullptr);
}

int16_t get_nonvolatile_memory_status(LibHandle* h, uint32_t id, uint32_t* value, uint8_t* status) {
    ServiceCall call(h);
    if (value == nullptr || status == nullptr) return kBadData;
    uint8_t reply[kStatusReplyBytes] = {};
    uint32_t length = 0;
    const int16_t rc = nonvolatile_request(call.hwa(), kCmdStatus, id, 0, 0, nullptr, 0, reply, sizeof reply, &length);
    if (rc != kOk) return rc;
    if (length != kStatusReplyBytes) return kFailed;
    std::memcpy(value, reply + kStatusValue, sizeof *value);
    *status = reply[kStatusByte];
    return kOk;
}

int16_t read_nonvolatile_memory(LibHandle* h, uint32_t id, uint32_t length, uint32_t offset, uint8_t* buffer) {
    ServiceCall call(h);
    if (buffer == nullptr) return kBadData;
    uint32_t got = 0;
    const int16_t rc = nonvolatile_request(call.hwa(), kCmdRead, id, offset, length, nullptr, 0, buffer, length, &got);
    if (rc != kOk) return rc;
    return got == length ? kOk : kFailed;
}

int16_t write_nonvolatile_memory(LibHandle* h, uint32_t id, uint32_t length, uint32_t offset, const uint8_t* data) {
    ServiceCall call(h);
    if (data == nullptr) return kBadData;
    return nonvolatile_request(call.hwa(), kCmdWrite, id, offset, length, data, length, nullptr, 0, nullptr);
}

int16_t initialize_nonvolatile_memory(LibHandle* h, uint32_t id) {
    ServiceCall call(h);
    return nonvolatile_request(call.hwa(), kCmdInitialize, id, 0, 0, nullptr, 0, nullptr, 0, nullptr);
}

}  // namespace pmc

extern "C" {

int16_t pmc_rdkpm(uint16_t handle, uint32_t offset, uint8_t* buffer, uint16_t length) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_keep_memory(h, offset, buffer, length); });
}
int16_t pmc_wrkpm(uint16_t handle, uint32_t offset, const uint8_t* data, uint16_t length) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_keep_memory(h, offset, data, length); });
}
int16_t pmc_kpmsiz(uint16_t handle, uint32_t* size) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::keep_memory_size(h, size); });
}
int16_t pmc_reserve_nonvolatile_memory(uint16_t handle, uint32_t id, uint32_t value2, uint8_t value3, uint32_t value4) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::reserve_nonvolatile_memory(h, id, value2, value3, value4); });
}
int16_t pmc_get_nonvolatile_memory_status(uint16_t handle, uint32_t id, uint32_t* value, uint8_t* status) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_nonvolatile_memory_status(h, id, value, status); });
}
int16_t pmc_read_nonvolatile_memory(uint16_t handle, uint32_t id, uint32_t length, uint32_t offset, uint8_t* buffer) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::read_nonvolatile_memory(h, id, length, offset, buffer); });
}
int16_t pmc_write_nonvolatile_memory(uint16_t handle, uint32_t id, uint32_t length, uint32_t offset,
                                     const uint8_t* data) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::write_nonvolatile_memory(h, id, length, offset, data); });
}
int16_t pmc_initialize_nonvolatile_memory(uint16_t handle, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::initialize_nonvolatile_memory(h, id); });
}

}  // extern "C"
