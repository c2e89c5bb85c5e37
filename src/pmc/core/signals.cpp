#include "src/pmc/core/signals.h"

#include <cstring>

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/results.h"

namespace pmc {
namespace {

constexpr int16_t kCncPathFirst = 1;
constexpr int16_t kCncPathLast = kMaxCncPaths;
constexpr int16_t kDidoArea0 = 0;
constexpr int16_t kDidoArea1 = 1;
constexpr int16_t kCncPathRefused = kNoPmcPath;  // 11

uint32_t element_size(int16_t data_type) { return get_pmc_width_size(static_cast<uint32_t>(data_type)); }

uint16_t sign_extend_low_byte(uint16_t v) {
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(static_cast<uint8_t>(v))));
}

// 0, 1, 4, or 2 when the path has more entries of the code than places.
int16_t list_one_code(PmcHandleWorkArea* hwa, uint16_t code, PmcInfo* info, uint32_t path) {
    const PmcNodeWorkArea* node = hwa->pNodeArea;
    if (path >= usable_path_count(node)) return kNotConfigured;
    const uint8_t letter = range_code_letter(code);
    if (letter == 0) return kNoSuchArea;
    const PmcAreaRecord* r = node->pFirstArea[path];
    const uint32_t n = r != nullptr ? node->wAreaCount[path] : 0;
    for (uint32_t i = 0; i < n; ++i, ++r) {
        if (r->wLetter != letter) continue;
        if (info->dwCount >= kPmcInfoPlaces) return kTooLong;
        PmcInfoEntry& e = info->Entry[info->dwCount++];
        e.wLetter = sign_extend_low_byte(r->wLetter);
        e.wAttribute = sign_extend_low_byte(r->wAttributes);
        e.dwFirstByte = r->dwFirstByte;
        e.dwLastByte = r->dwByteCount != 0 ? r->dwFirstByte + r->dwByteCount - 1 : 0;
    }
    return kOk;
}

}  // namespace

int16_t access_pmc_range(PmcHandleWorkArea* hwa, uint16_t area_code, uint16_t data_type, uint32_t first,
                         uint32_t last, uint32_t room, void* data, bool write) {
    if (!current_path_valid(hwa)) return kNotConfigured;
    const uint32_t path = hwa->wCurrentPath;
    const int16_t type = static_cast<int16_t>(data_type);
    if (type < 0 || type > 2) return kNoSuchArea;
    uint32_t n = last - first + 1;
    if (n > room) return kTooLong;
    const uint32_t size = element_size(type);
    n -= n % size;
    const uint8_t letter = range_code_letter(area_code);
    if (letter == 0) return kNoSuchArea;
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = search_pmc_map(hwa, path, letter, first, n, &r, &offset);
    if (rc != kOk) return rc;
    if (write && is_range_write_locked(r->wAttributes)) return kNoSuchArea;
    if (n == 0) return kOk;
    if (data == nullptr) return kBadData;
    const uint32_t address = r->dwLinkAddress + offset;
    if (write) {
        switch (type) {
            case 0: wr_pmcmem_raw_blk(hwa, address, data, n); break;
            case 1: wr_pmcmem_raw_blk16(hwa, address, data, n / 2); break;
            default: wr_pmcmem_raw_blk32(hwa, address, data, n / 4); break;
        }
    } else {
        switch (type) {
            case 0: rd_pmcmem_raw_blk(hwa, address, data, n); break;
            case 1: rd_pmcmem_raw_blk16(hwa, address, data, n / 2); break;
            default: rd_pmcmem_raw_blk32(hwa, address, data, n / 4); break;
        }
    }
    return kOk;
}

int16_t rd_pmc_range(LibHandle* h, uint16_t area_code, uint16_t data_type, uint32_t first, uint32_t last,
                     uint32_t room, void* data) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const int16_t rc = current_path_valid(hwa)
                           ? access_pmc_range(hwa, area_code, data_type, first, last, room, data, false)
                           : kNotConfigured;
    end_pmc_call(h);
    return rc;
}

int16_t wr_pmc_range(LibHandle* h, uint16_t area_code, uint16_t data_type, uint32_t first, uint32_t last,
                     uint32_t room, const void* data) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const int16_t rc = current_path_valid(hwa) ? access_pmc_range(hwa, area_code, data_type, first, last, room,
                                                                  const_cast<void*>(data), true)
                                               : kNotConfigured;
    end_pmc_call(h);
    return rc;
}

int16_t list_pmc_info(PmcHandleWorkArea* hwa, uint16_t area_code, PmcInfo* info, uint32_t path) {
    if (hwa == nullptr || info == nullptr) return kBadData;
    info->dwCount = 0;
    int16_t rc = kOk;
    if (area_code == kAllRangeCodes) {
        // Code after code until one has no letter (or the path none at all);
        // only running out of places is reported.
        for (uint16_t code = 0;; ++code) {
            const int16_t one = list_one_code(hwa, code, info, path);
            if (one != kOk) {
                rc = one == kTooLong ? kTooLong : kOk;
                break;
            }
        }
    } else {
        rc = list_one_code(hwa, area_code, info, path);
    }
    return rc;
}

int16_t rd_pmc_info(LibHandle* h, uint16_t area_code, PmcInfo* info) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const int16_t rc = hwa != nullptr ? list_pmc_info(hwa, area_code, info, hwa->wCurrentPath) : kNotConfigured;
    end_pmc_call(h);
    return rc;
}

int16_t get_number_of_address_entries(LibHandle* h, uint32_t* count) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    int16_t rc = kOk;
    if (count == nullptr) rc = kBadData;
    else if (!current_path_valid(hwa)) rc = kNotConfigured;
    else *count = hwa->pNodeArea->pFirstArea[hwa->wCurrentPath] != nullptr ? hwa->pNodeArea->wAreaCount[hwa->wCurrentPath]
                                                                         : 0;
    end_pmc_call(h);
    return rc;
}

int16_t get_address_entry(LibHandle* h, uint32_t first_entry, uint32_t entry_count, PmcAddressEntry* entries) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    int16_t rc = kOk;
    const int32_t first = static_cast<int32_t>(first_entry);
    const int32_t count = static_cast<int32_t>(entry_count);
    if (entries == nullptr) {
        rc = kBadData;
    } else if (!current_path_valid(hwa)) {
        rc = kNotConfigured;
    } else {
        const PmcNodeWorkArea* node = hwa->pNodeArea;
        const PmcAreaRecord* r = node->pFirstArea[hwa->wCurrentPath];
        const int64_t n = r != nullptr ? node->wAreaCount[hwa->wCurrentPath] : 0;
        // In 64 bits, so that no first + count wraps past the bound.
        if (first < 0 || count < 0 || int64_t{first} + count > n) {
            rc = kOutOfRange;
        } else {
            for (int32_t i = 0; i < count; ++i) {
                const PmcAreaRecord& a = r[first + i];
                entries[i] = PmcAddressEntry{a.wLetter, a.wAttributes, a.dwFirstByte, a.dwByteCount};
            }
        }
    }
    end_pmc_call(h);
    return rc;
}

int16_t resolve_cnc_dido(PmcHandleWorkArea* hwa, uint16_t cnc_path, uint16_t kind, uint32_t first,
                         uint32_t count, bool write, uint32_t* address) {
    const PmcNodeWorkArea* node = hwa != nullptr ? hwa->pNodeArea : nullptr;
    const int16_t path = static_cast<int16_t>(cnc_path);
    if (node == nullptr || path < kCncPathFirst || path > kCncPathLast) return kCncPathRefused;
    if (static_cast<int32_t>(count) < 0) return kTooLong;
    const PmcCncSignalArea& area = node->CncArea[path - 1];
    uint32_t base = 0, size = 0;
    switch (static_cast<int16_t>(kind)) {
        case kDidoArea0:
            base = area.dwAddress0;
            size = area.wSize0;
            break;
        case kDidoArea1:
            if (write) return kNoSuchArea;
            base = area.dwAddress1;
            size = area.wSize1;
            break;
        default: return kNoSuchArea;
    }
    if (size == 0) return kCncPathRefused;
    const int32_t start = static_cast<int32_t>(first);
    if (start < 0 || static_cast<uint32_t>(start) >= size || int64_t{start} + count > size) return kOutOfRange;
    *address = base + first;
    return kOk;
}

int16_t read_cnc_dido(LibHandle* h, uint16_t cnc_path, uint16_t kind, uint32_t first, uint32_t count, uint8_t* data) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    uint32_t address = 0;
    int16_t rc = data == nullptr ? kBadData : resolve_cnc_dido(hwa, cnc_path, kind, first, count, false, &address);
    if (rc == kOk) rd_pmcmem_raw_blk(hwa, address, data, count);
    end_pmc_call(h);
    return rc;
}

int16_t write_cnc_dido(LibHandle* h, uint16_t cnc_path, uint16_t kind, uint32_t first, uint32_t count,
                       const uint8_t* data) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    uint32_t address = 0;
    int16_t rc = data == nullptr ? kBadData : resolve_cnc_dido(hwa, cnc_path, kind, first, count, true, &address);
    if (rc == kOk) wr_pmcmem_raw_blk(hwa, address, data, count);
    end_pmc_call(h);
    return rc;
}

namespace {

// The attribute check of the by-address writes: what a range write refuses,
// and bit writes where the area has no bit access.
int16_t check_address_write(const PmcAreaRecord* r, uint32_t width) {
    if (is_range_write_locked(r->wAttributes)) return kNoSuchArea;
    if (width == kWidthBit && (r->wAttributes & kAttrNoBitAccess) != 0) return kNoSuchArea;
    return kOk;
}

int16_t write_address(PmcHandleWorkArea* hwa, const AddressAccess& a, uint32_t address, const uint8_t* value) {
    const PmcAreaRecord* r = nullptr;
    const uint32_t size = get_pmc_width_size(a.width);
    uint32_t target = 0, bit = 0;
    int16_t rc = kOk;
    if (a.vio) rc = resolve_vio_phy_adr(hwa, address, size, &target, &bit, &r);
    else if (a.width == kWidthBit) rc = resolve_pmc_bit_adr(hwa, address, &target, &r);
    else rc = resolve_pmc_phy_adr(hwa, address, size, &target, &bit, &r);
    if (rc == kOk) rc = check_address_write(r, a.width);
    if (rc != kOk) return rc;
    if (!a.vio && a.width == kWidthBit) wr_pmc_bit_image(hwa, target, *value != 0);
    else wr_pmc_phy_value(hwa, a.width, size, target, value, bit);
    return kOk;
}

}  // namespace

int16_t access_pmc_address(LibHandle* h, const AddressAccess& a, uint32_t address, void* value) {
    begin_pmc_call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    int16_t rc = kOk;
    const uint32_t size = get_pmc_width_size(a.width);
    if (value == nullptr || size == 0) {
        rc = kBadData;
    } else if (!current_path_valid(hwa)) {
        rc = kNotConfigured;
    } else if (a.write) {
        rc = write_address(hwa, a, address, static_cast<const uint8_t*>(value));
    } else {
        // Into a local first: the caller's value changes only on success.
        uint8_t local[4] = {};
        rc = a.vio ? rd_vio_adr_value(hwa, address, local, a.width) : rd_pmc_adr_value(hwa, address, local, a.width);
        if (rc == kOk) std::memcpy(value, local, size);
    }
    end_pmc_call(h);
    return rc;
}

}  // namespace pmc

// Exports.
namespace {

constexpr pmc::AddressAccess kAddressAccess[] = {
    {false, pmc::kWidthLong, false}, {false, pmc::kWidthWord, false}, {false, pmc::kWidthByte, false},
    {false, pmc::kWidthBit, false},  {false, pmc::kWidthLong, true},  {false, pmc::kWidthWord, true},
    {false, pmc::kWidthByte, true},  {false, pmc::kWidthBit, true},   {true, pmc::kWidthLong, false},
    {true, pmc::kWidthWord, false},  {true, pmc::kWidthByte, false},  {true, pmc::kWidthBit, false},
    {true, pmc::kWidthLong, true},   {true, pmc::kWidthWord, true},   {true, pmc::kWidthByte, true},
    {true, pmc::kWidthBit, true},
};
enum AddressExport {
    kRdPmc32, kRdPmc16, kRdPmc8, kRdPmcBit, kWrPmc32, kWrPmc16, kWrPmc8, kWrPmcBit,
    kRdVio32, kRdVio16, kRdVio8, kRdVioBit, kWrVio32, kWrVio16, kWrVio8, kWrVioBit,
};

int16_t address_front(uint16_t handle, AddressExport e, uint32_t address, void* value) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::access_pmc_address(h, kAddressAccess[e], address, value); });
}

}  // namespace

extern "C" {

int16_t pmc_rdpmcrng(uint16_t handle, uint16_t area_code, uint16_t data_type, uint16_t first_byte, uint16_t last_byte,
                     uint16_t length, PmcRangeRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return pmc::kBadData;
        if (length < pmc::kRangeHeaderBytes) return pmc::kTooLong;
        record->wAreaCode = area_code;
        record->wDataType = data_type;
        record->wFirstByte = first_byte;
        record->wLastByte = last_byte;
        return pmc::rd_pmc_range(h, area_code, data_type, first_byte, last_byte, length - pmc::kRangeHeaderBytes,
                                 record->u.cData);
    });
}

int16_t pmc_wrpmcrng(uint16_t handle, uint16_t length, PmcRangeRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return pmc::kBadData;
        if (length < pmc::kRangeHeaderBytes) return pmc::kTooLong;
        // Byte numbers are signed here: from 32768 up they name no area.
        const auto first = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(record->wFirstByte)));
        const auto last = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(record->wLastByte)));
        return pmc::wr_pmc_range(h, record->wAreaCode, record->wDataType, first, last,
                                 length - pmc::kRangeHeaderBytes, record->u.cData);
    });
}

int16_t pmc_rdpmcinfo(uint16_t handle, uint16_t area_code, PmcRangeInfoRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return pmc::kBadData;
        pmc::PmcInfo info{};
        const int16_t rc = pmc::rd_pmc_info(h, area_code, &info);
        if (rc != pmc::kOk) return rc;
        record->sCount = static_cast<int16_t>(info.dwCount);
        for (uint32_t i = 0; i < info.dwCount && i < pmc::kPmcInfoPlaces; ++i) {
            const pmc::PmcInfoEntry& e = info.Entry[i];
            record->Entry[i] = PmcRangeInfoEntry{static_cast<uint8_t>(e.wLetter), static_cast<uint8_t>(e.wAttribute),
                                                 static_cast<uint16_t>(e.dwFirstByte),
                                                 static_cast<uint16_t>(e.dwLastByte)};
        }
        return rc;
    });
}

int16_t pmc_get_number_of_address_entries(uint16_t handle, uint32_t* count) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_number_of_address_entries(h, count); });
}

int16_t pmc_get_address_entry(uint16_t handle, uint32_t first_entry, uint32_t entry_count, PmcAddressEntry* entries) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::get_address_entry(h, first_entry, entry_count, entries); });
}

int16_t pmc_read_cnc_dido(uint16_t handle, uint16_t cnc_path, uint16_t kind, uint32_t first_byte, uint32_t byte_count,
                          uint8_t* data) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::read_cnc_dido(h, cnc_path, kind, first_byte, byte_count, data); });
}

int16_t pmc_write_cnc_dido(uint16_t handle, uint16_t cnc_path, uint16_t kind, uint32_t first_byte, uint32_t byte_count,
                           uint8_t* data) {
    return pmc::pmc_front(
        handle, [&](LibHandle* h) { return pmc::write_cnc_dido(h, cnc_path, kind, first_byte, byte_count, data); });
}

int16_t pmc_read_pmc_address_uint32(uint16_t handle, uint32_t address, uint32_t* value) {
    return address_front(handle, kRdPmc32, address, value);
}
int16_t pmc_read_pmc_address_uint16(uint16_t handle, uint32_t address, uint16_t* value) {
    return address_front(handle, kRdPmc16, address, value);
}
int16_t pmc_read_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t* value) {
    return address_front(handle, kRdPmc8, address, value);
}
int16_t pmc_read_pmc_address_bit(uint16_t handle, uint32_t address, uint8_t* value) {
    return address_front(handle, kRdPmcBit, address, value);
}
int16_t pmc_write_pmc_address_uint32(uint16_t handle, uint32_t address, uint32_t value) {
    return address_front(handle, kWrPmc32, address, &value);
}
int16_t pmc_write_pmc_address_uint16(uint16_t handle, uint32_t address, uint16_t value) {
    return address_front(handle, kWrPmc16, address, &value);
}
int16_t pmc_write_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t value) {
    return address_front(handle, kWrPmc8, address, &value);
}
int16_t pmc_write_pmc_address_bit(uint16_t handle, uint32_t address, uint8_t value) {
    return address_front(handle, kWrPmcBit, address, &value);
}
int16_t pmc_read_vio_address_uint32(uint16_t handle, uint32_t address, uint32_t* value) {
    return address_front(handle, kRdVio32, address, value);
}
int16_t pmc_read_vio_address_uint16(uint16_t handle, uint32_t address, uint16_t* value) {
    return address_front(handle, kRdVio16, address, value);
}
int16_t pmc_read_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t* value) {
    return address_front(handle, kRdVio8, address, value);
}
int16_t pmc_read_vio_address_bit(uint16_t handle, uint32_t address, uint8_t* value) {
    return address_front(handle, kRdVioBit, address, value);
}
int16_t pmc_write_vio_address_uint32(uint16_t handle, uint32_t address, uint32_t value) {
    return address_front(handle, kWrVio32, address, &value);
}
int16_t pmc_write_vio_address_uint16(uint16_t handle, uint32_t address, uint16_t value) {
    return address_front(handle, kWrVio16, address, &value);
}
int16_t pmc_write_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t value) {
    return address_front(handle, kWrVio8, address, &value);
}
int16_t pmc_write_vio_address_bit(uint16_t handle, uint32_t address, uint8_t value) {
    return address_front(handle, kWrVioBit, address, &value);
}

}  // extern "C"
