#include "src/memory/cnc_memory.h"

#include <algorithm>
#include <cstring>

#include "src/datatables/dtaccess.h"
#include "src/datatables/readers.h"
#include "src/frame/link.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace memory {
namespace {

using frame::kOk;

constexpr uint16_t kCmdRead = 0x100A, kCmdWrite = 0x100B, kCmdRead2 = 0x10D4, kCmdWrite2 = 0x10D5;
constexpr uint8_t kFlagMode1 = 0x10;
constexpr uint32_t kHighOffset = 0x80000000u;
constexpr uint32_t kFileSramTable = 129;
constexpr uint32_t kFileSramExtraKind = 90;

bool bad_type(int16_t type) { return type < 0 || type > 2; }
uint32_t item_size(int16_t type) { return 1u << type; }

// A link address word plus an offset, split for a direct transfer.
void split_address(uint32_t word, uint32_t offset, uint16_t* space, uint32_t* at) {
    const uint32_t sum = word + offset;
    *space = static_cast<uint16_t>((sum >> 26) & 0x1F);
    *at = sum & 0x3FFFFFFu;
}

int16_t check_bus_call(int16_t type, uint32_t offset, int32_t count, const void* buffer) {
    if (count < 0) return frame::kBadLength;
    if (offset >= kHighOffset) return frame::kBadNumber;
    if (bad_type(type)) return frame::kBadAttribute;
    if (count > 0 && buffer == nullptr) return frame::kBadData;
    return kOk;
}

// The whole item range must lie inside the 32-bit address space.
bool range_fits(int16_t type, uint32_t address, uint32_t count) {
    return uint64_t{count} * item_size(type) <= (uint64_t{1} << 32) - address;
}

int16_t read_items(LibHandle* h, uint16_t command, uint8_t flags, int16_t type, uint32_t address, uint32_t count,
                   void* buffer) {
    const uint32_t size = item_size(type);
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, kItemBatch);
        uint32_t elements[kItemBatch] = {};
        frame::MailboxRequest q = frame::make_request(0, command, address + done * size, n, 0, 0, flags,
                                                      static_cast<uint32_t>(type));
        const int16_t result = frame::exchange_request(h, &q, elements, sizeof elements);
        if (result != kOk) return result;
        if (q.wCount < 0 || static_cast<uint32_t>(q.wCount) > n) return frame::kControllerData;
        const uint32_t m = static_cast<uint32_t>(q.wCount);
        for (uint32_t i = 0; i < m; ++i) {
            const uint32_t e = elements[i];
            uint8_t* p = out + static_cast<size_t>(done + i) * size;
            if (size == 1) {
                *p = static_cast<uint8_t>(e);
            } else if (size == 2) {
                const uint16_t w = static_cast<uint16_t>(e);
                std::memcpy(p, &w, 2);
            } else {
                std::memcpy(p, &e, 4);
            }
        }
        if (m < kItemBatch) break;
        done += kItemBatch;
    }
    return kOk;
}

int16_t write_items(LibHandle* h, uint16_t command, uint8_t flags, int16_t type, uint32_t address, uint32_t count,
                    const void* buffer) {
    const uint32_t size = item_size(type);
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (uint32_t done = 0; done < count; done += kItemBatch) {
        const uint32_t n = std::min(count - done, kItemBatch);
        uint32_t elements[kItemBatch] = {};
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = in + static_cast<size_t>(done + i) * size;
            if (size == 1) {
                elements[i] = *p;
            } else if (size == 2) {
                uint16_t w;
                std::memcpy(&w, p, 2);
                elements[i] = w;
            } else {
                std::memcpy(&elements[i], p, 4);
            }
        }
        frame::MailboxRequest q = frame::make_request(0, command, address + done * size, n, frame::kPayloadU32, n,
                                                      flags, static_cast<uint32_t>(type));
        const int16_t result = frame::exchange_request(h, &q, elements, sizeof elements);
        if (result != kOk) return result;
    }
    return kOk;
}

// The checks every item call makes before its first request.
int16_t check_item_call(LibHandle* h, int16_t type, uint32_t address, uint32_t count, const void* buffer,
                        bool detailed) {
    const int16_t r = check_cnc_memory_range(type, address, count);
    if (r == frame::kBadAttribute && detailed) h->DetailError.wNumber = 1;
    if (r != kOk) return r;
    if (!range_fits(type, address, count)) return frame::kBadLength;
    if (count > 0 && buffer == nullptr) return frame::kBadData;
    return kOk;
}

int16_t check_mode(LibHandle* h, int16_t mode, uint8_t* flags) {
    if (mode != 0 && mode != 1) {
        h->DetailError.wNumber = 2;
        return frame::kBadAttribute;
    }
    *flags = mode == 1 ? kFlagMode1 : 0;
    return kOk;
}

// Area lookup of the file-SRAM services: 0, or 5 for a kind or area that is
// not there (the address and size found are written all the same).
int16_t locate_file_sram(LibHandle* h, uint32_t kind, uint32_t* address, uint32_t* size) {
    if (kind >= kHighOffset) return frame::kBadData;
    if (kind == kFileSramExtraKind && dt::locate_data_table(kFileSramTable, h) == 0) return frame::kBadData;
    if (dt::read_dt_file_sram_area(static_cast<int32_t>(kind), address, size, h) != dt::kDone) return frame::kBadData;
    return *size == 0 ? frame::kBadData : kOk;
}

int16_t move_file_sram(LibHandle* h, uint32_t kind, uint32_t offset, int32_t length, void* buffer, bool write) {
    frame::reset_call_context(h);
    if (kind >= kHighOffset || offset >= kHighOffset) return frame::kBadData;
    if (length < 1 || length > static_cast<int32_t>(kFileSramMaxLength)) return frame::kBadLength;
    if (buffer == nullptr) return frame::kBadData;
    uint32_t address = 0, size = 0;
    const int16_t r = locate_file_sram(h, kind, &address, &size);
    if (r != kOk) return r;
    // Nothing moves unless the whole transfer lies inside the area.
    if (uint64_t{offset} + static_cast<uint32_t>(length) > size) return frame::kBadData;
    uint16_t space = 0;
    uint32_t at = 0;
    split_address(address, offset, &space, &at);
    if (write) {
        frame::write_mem_bytes(h, space, at, buffer, static_cast<uint32_t>(length));
    } else {
        frame::read_mem_bytes(h, space, at, buffer, static_cast<uint32_t>(length));
    }
    return kOk;
}

}  // namespace

int16_t read_bus_memory(LibHandle* h, int16_t type, uint16_t space, uint32_t offset, int32_t count, void* buffer) {
    const int16_t r = check_bus_call(type, offset, count, buffer);
    if (r != kOk || count == 0) return r;
    const auto n = static_cast<uint32_t>(count);
    if (type == 0) frame::link_read_block(h, space, offset, buffer, n);
    if (type == 1) frame::link_read_block_u16(h, space, offset, buffer, n);
    if (type == 2) frame::link_read_block_u32(h, space, offset, buffer, n);
    return kOk;
}

int16_t write_bus_memory(LibHandle* h, int16_t type, uint16_t space, uint32_t offset, int32_t count,
                         const void* buffer) {
    const int16_t r = check_bus_call(type, offset, count, buffer);
    if (r != kOk || count == 0) return r;
    const auto n = static_cast<uint32_t>(count);
    if (type == 0) frame::link_write_block(h, space, offset, buffer, n);
    if (type == 1) frame::link_write_block_u16(h, space, offset, buffer, n);
    if (type == 2) frame::link_write_block_u32(h, space, offset, buffer, n);
    return kOk;
}

int16_t check_cnc_memory_range(int16_t type, uint32_t address, uint32_t) {
    if (bad_type(type)) return frame::kBadAttribute;
    if (uint64_t{address} > (uint64_t{1} << 32) - item_size(type)) return frame::kBadNumber;
    return kOk;
}

int16_t read_cnc_memory(LibHandle* h, int16_t type, uint32_t address, uint32_t count, void* buffer) {
    frame::reset_call_context(h);
    const int16_t r = check_item_call(h, type, address, count, buffer, false);
    if (r != kOk) return r;
    return read_items(h, kCmdRead, 0, type, address, count, buffer);
}

int16_t write_cnc_memory(LibHandle* h, int16_t type, uint32_t address, uint32_t count, const void* buffer) {
    frame::reset_call_context(h);
    const int16_t r = check_item_call(h, type, address, count, buffer, false);
    if (r != kOk) return r;
    return write_items(h, kCmdWrite, 0, type, address, count, buffer);
}

int16_t read_cnc_memory2(LibHandle* h, int16_t type, uint32_t address, uint32_t count, void* buffer, int16_t mode) {
    frame::reset_call_context(h);
    h->DetailError.wNumber = 0;
    int16_t r = check_item_call(h, type, address, count, buffer, true);
    if (r != kOk) return r;
    uint8_t flags = 0;
    if ((r = check_mode(h, mode, &flags)) != kOk) return r;
    return read_items(h, kCmdRead2, flags, type, address, count, buffer);
}

int16_t write_cnc_memory2(LibHandle* h, int16_t type, uint32_t address, uint32_t count, const void* buffer,
                          int16_t mode) {
    frame::reset_call_context(h);
    h->DetailError.wNumber = 0;
    int16_t r = check_item_call(h, type, address, count, buffer, true);
    if (r != kOk) return r;
    uint8_t flags = 0;
    if ((r = check_mode(h, mode, &flags)) != kOk) return r;
    return write_items(h, kCmdWrite2, flags, type, address, count, buffer);
}

int16_t read_cexec_sram_size(LibHandle* h, uint32_t* address, uint32_t* size) {
    if (dt::read_dt_cexe_sram_area(address, size, h) != dt::kDone) return frame::kNoCapability;
    return *size == 0 ? frame::kNotAvailable : kOk;
}

int16_t transfer_cexec_sram(LibHandle* h, int32_t offset, void* buffer, uint32_t* length, int16_t write) {
    frame::reset_call_context(h);
    if (static_cast<int32_t>(*length) < 1) return frame::kBadLength;
    if (offset < 0) return frame::kBadNumber;
    uint32_t address = 0, size = 0;
    const int16_t r = read_cexec_sram_size(h, &address, &size);
    if (r != kOk) return r;
    const auto start = static_cast<uint32_t>(offset);
    if (start >= size) return frame::kBadNumber;
    if (uint64_t{start} + *length > size) *length = size - start;
    uint16_t space = 0;
    uint32_t at = 0;
    split_address(address, start, &space, &at);
    if (write) {
        frame::write_mem_bytes(h, space, at, buffer, *length);
    } else {
        frame::read_mem_bytes(h, space, at, buffer, *length);
    }
    return kOk;
}

int16_t read_cexec_info(LibHandle* h, int16_t kind, uint32_t record[4]) {
    frame::reset_call_context(h);
    if (kind < 0 || kind >= kCexeInfoKinds) return frame::kBadNumber;
    if (dt::read_dt_cexe_info(kind, record, h) != dt::kDone) return frame::kNoCapability;
    return kOk;
}

int16_t read_file_sram_info(LibHandle* h, uint32_t kind, uint32_t* size) {
    frame::reset_call_context(h);
    uint32_t address = 0;
    return locate_file_sram(h, kind, &address, size);
}

int16_t read_file_sram_info2(LibHandle* h, uint32_t kind, uint32_t* address, uint32_t* size) {
    frame::reset_call_context(h);
    const int16_t r = locate_file_sram(h, kind, address, size);
    if (r != kOk) return r;
    return *address == 0 ? frame::kBadData : kOk;
}

int16_t read_file_sram(LibHandle* h, uint32_t kind, uint32_t offset, int32_t length, void* buffer) {
    return move_file_sram(h, kind, offset, length, buffer, false);
}

int16_t write_file_sram(LibHandle* h, uint32_t kind, uint32_t offset, int32_t length, const void* buffer) {
    return move_file_sram(h, kind, offset, length, const_cast<void*>(buffer), true);
}

}  // namespace memory
