#include "src/pmc/core/addresses.h"

#include <cstring>

#include "src/pmc/core/memory.h"
#include "src/pmc/core/results.h"

namespace pmc {
namespace {

constexpr uint32_t kAreaTypes = 23;  // 0 to 22
constexpr uint8_t kTypeLetter[kAreaTypes] = {0,   'X', 'Y', 'F', 'G', 'M', 'N', 'R', 'A', 'S', 'T', 'C',
                                             'D', 0,   'K', 'U', 'V', 'W', 'P', 'L', 'E', 'Z', 0};
constexpr uint16_t kTypeRangeCode[kAreaTypes] = {
    kNoRangeCode, 3, 2, 1, 0, 10, 11, 5, 4, kNoRangeCode, 6, 8, 9, kNoRangeCode, 7,
    kNoRangeCode, kNoRangeCode, kNoRangeCode, kNoRangeCode, kNoRangeCode, 12, 13, kNoRangeCode};
constexpr uint8_t kRangeCodeLetter[] = {'G', 'F', 'Y', 'X', 'A', 'R', 'T', 'K', 'C', 'D', 'M', 'N', 'E', 'Z'};
constexpr uint32_t kWidthSizes[] = {1, 2, 4, 1};

struct SyncPair {
    uint32_t type;
    uint32_t partner;
};
constexpr SyncPair kSyncPairs[] = {{1, 16}, {3, 15}, {5, 17}};

// What a bit value writes into the bit image, indexed by the value.
constexpr uint8_t kBitImageBytes[2] = {0x00, 0xFF};

constexpr uint32_t kAreaTypeMask = 0xFFu << 20;

uint32_t with_area_type(uint32_t a, uint32_t type) { return (a & ~kAreaTypeMask) | ((type & 0xFFu) << 20); }

const PmcNodeWorkArea* node_of(const PmcHandleWorkArea* hwa) { return hwa != nullptr ? hwa->pNodeArea : nullptr; }

// Inside [first, first + size) for the whole run, in 64 bits: a controller
// that states an area near the top of the 32-bit range must not wrap.
bool holds_run(uint32_t first, uint32_t size, uint32_t byte, uint32_t length) {
    return first <= byte && uint64_t{byte} < uint64_t{first} + size &&
           uint64_t{byte} + length <= uint64_t{first} + size;
}

int16_t sync_swap(uint32_t in, uint32_t* out, bool forward) {
    const uint32_t type = adr_area_type(in);
    for (const SyncPair& p : kSyncPairs) {
        if ((forward ? p.type : p.partner) == type) {
            *out = with_area_type(in, forward ? p.partner : p.type);
            return kOk;
        }
    }
    return kNoSuchArea;
}

}  // namespace

uint32_t usable_path_count(const PmcNodeWorkArea* node) {
    if (node == nullptr || node->wPathCount > kMaxPmcPaths) return 0;
    return node->wPathCount;
}

bool current_path_valid(const PmcHandleWorkArea* hwa) {
    return hwa != nullptr && hwa->wCurrentPath < usable_path_count(node_of(hwa));
}

uint8_t pmc_area_letter(uint32_t pmc_adr) {
    const uint32_t type = adr_area_type(pmc_adr);
    return type < kAreaTypes ? kTypeLetter[type] : 0;
}

uint32_t pmc_area_type(uint8_t letter) {
    const uint8_t upper = (letter >= 'a' && letter <= 'z') ? static_cast<uint8_t>(letter - 'a' + 'A') : letter;
    if (upper == 0) return 0;
    for (uint32_t t = 0; t < kAreaTypes; ++t) {
        if (kTypeLetter[t] == upper) return t;
    }
    return 0;
}

uint8_t range_code_letter(uint16_t code) {
    return code < sizeof kRangeCodeLetter ? kRangeCodeLetter[code] : 0;
}

uint16_t range_code_of_type(uint32_t pmc_adr) {
    const uint32_t type = adr_area_type(pmc_adr);
    return type < kAreaTypes ? kTypeRangeCode[type] : kNoRangeCode;
}

uint32_t get_pmc_width_size(uint32_t width) { return width < 4 ? kWidthSizes[width] : 0; }

int16_t to_sync_type(uint32_t pmc_adr, uint32_t* sync_adr) { return sync_swap(pmc_adr, sync_adr, true); }
int16_t from_sync_type(uint32_t sync_adr, uint32_t* pmc_adr) { return sync_swap(sync_adr, pmc_adr, false); }

int16_t search_pmc_map(PmcHandleWorkArea* hwa, uint32_t path, uint16_t letter, uint32_t byte, uint32_t length,
                       const PmcAreaRecord** record, uint32_t* offset) {
    const PmcNodeWorkArea* node = node_of(hwa);
    if (path >= usable_path_count(node)) return kNotConfigured;
    int16_t pending = kNoSuchArea;
    const PmcAreaRecord* r = node->pFirstArea[path];
    const uint32_t n = r != nullptr ? node->wAreaCount[path] : 0;
    for (uint32_t i = 0; i < n; ++i, ++r) {
        if (r->wLetter != letter) continue;
        if (!holds_run(r->dwFirstByte, r->dwByteCount, byte, length)) {
            pending = kOutOfRange;
            continue;
        }
        *record = r;
        if (offset != nullptr) *offset = byte - r->dwFirstByte;
        return kOk;
    }
    return pending;
}

int16_t find_pmc_adr_map(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t length, const PmcAreaRecord** record,
                         uint32_t* offset) {
    const uint32_t path = adr_path(pmc_adr);
    if (path >= usable_path_count(node_of(hwa))) return kNotConfigured;
    const uint8_t letter = pmc_area_letter(pmc_adr);
    if (letter == 0) return kNoSuchArea;
    return search_pmc_map(hwa, path, letter, adr_byte(pmc_adr), length, record, offset);
}

int16_t resolve_pmc_phy_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t length, uint32_t* byte_address,
                            uint32_t* bit_number, const PmcAreaRecord** record) {
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = find_pmc_adr_map(hwa, pmc_adr, length, &r, &offset);
    if (rc != kOk) return rc;
    *byte_address = r->dwLinkAddress + offset;
    *bit_number = adr_bit(pmc_adr);
    if (record != nullptr) *record = r;
    return kOk;
}

int16_t resolve_pmc_bit_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t* bit_address,
                            const PmcAreaRecord** record) {
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = find_pmc_adr_map(hwa, pmc_adr, 1, &r, &offset);
    if (rc != kOk) return rc;
    *bit_address = r->dwBitImageAddress + 8 * offset + adr_bit(pmc_adr);
    if (record != nullptr) *record = r;
    return kOk;
}

int16_t check_effective_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr) {
    uint32_t byte_address = 0, bit = 0;
    return resolve_pmc_phy_adr(hwa, pmc_adr, 1, &byte_address, &bit);
}

int16_t search_vio_map(PmcHandleWorkArea* hwa, uint32_t vio_adr, int32_t path, uint32_t length,
                       const PmcAreaRecord** record, uint32_t* offset) {
    const PmcNodeWorkArea* node = node_of(hwa);
    if (path < 0 || static_cast<uint32_t>(path) >= usable_path_count(node)) return kNotConfigured;
    const uint32_t type = vio_area_type(vio_adr);
    const uint32_t byte = adr_byte(vio_adr);
    const PmcAreaRecord* r = node->pFirstArea[path];
    const uint32_t n = r != nullptr ? node->wAreaCount[path] : 0;
    for (uint32_t i = 0; i < n; ++i, ++r) {
        if (r->cVioType != type) continue;
        if (r->dwVioFirstByte > byte || uint64_t{byte} + length > uint64_t{r->dwVioFirstByte} + r->dwByteCount) {
            continue;
        }
        *record = r;
        *offset = byte - r->dwVioFirstByte;
        return kOk;
    }
    return kOutOfRange;
}

int16_t resolve_vio_phy_adr(PmcHandleWorkArea* hwa, uint32_t vio_adr, uint32_t length, uint32_t* byte_address,
                            uint32_t* bit_number, const PmcAreaRecord** record) {
    if (hwa == nullptr) return kNotConfigured;
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = search_vio_map(hwa, vio_adr, hwa->wCurrentPath, length, &r, &offset);
    if (rc != kOk) return rc;
    *byte_address = r->dwLinkAddress + offset;
    *bit_number = adr_bit(vio_adr);
    if (record != nullptr) *record = r;
    return kOk;
}

int16_t resolve_vio_bit_adr(PmcHandleWorkArea* hwa, uint32_t vio_adr, uint32_t* bit_address) {
    if (hwa == nullptr) return kNotConfigured;
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = search_vio_map(hwa, vio_adr, hwa->wCurrentPath, 1, &r, &offset);
    if (rc != kOk) return rc;
    *bit_address = r->dwBitImageAddress + 8 * offset + adr_bit(vio_adr);
    return kOk;
}

void rd_pmc_phy_value(PmcHandleWorkArea* hwa, uint32_t width, uint32_t size, void* buffer, uint32_t byte_address,
                      uint32_t bit_number) {
    switch (width) {
        case kWidthByte: rd_pmcmem_raw_blk(hwa, byte_address, buffer, size); break;
        case kWidthWord: rd_pmcmem_raw_blk16(hwa, byte_address, buffer, size / 2); break;
        case kWidthLong: rd_pmcmem_raw_blk32(hwa, byte_address, buffer, size / 4); break;
        case kWidthBit: {
            const uint8_t b = rd_pmcmem_u8(hwa, byte_address);
            *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>((b >> (bit_number & 7u)) & 1u);
            break;
        }
        default: break;
    }
}

void wr_pmc_phy_value(PmcHandleWorkArea* hwa, uint32_t width, uint32_t size, uint32_t byte_address,
                      const void* buffer, uint32_t bit_number) {
    switch (width) {
        case kWidthByte: wr_pmcmem_raw_blk(hwa, byte_address, buffer, size); break;
        case kWidthWord: wr_pmcmem_raw_blk16(hwa, byte_address, buffer, size / 2); break;
        case kWidthLong: wr_pmcmem_raw_blk32(hwa, byte_address, buffer, size / 4); break;
        case kWidthBit: {
            const uint8_t mask = static_cast<uint8_t>(1u << (bit_number & 7u));
            const uint8_t b = rd_pmcmem_u8(hwa, byte_address);
            const bool set = *static_cast<const uint8_t*>(buffer) != 0;
            wr_pmcmem_u8(hwa, byte_address, static_cast<uint8_t>(set ? (b | mask) : (b & ~mask)));
            break;
        }
        default: break;
    }
}

void wr_pmc_bit_image(PmcHandleWorkArea* hwa, uint32_t bit_address, bool set) {
    wr_pmcmem_raw_blk(hwa, bit_address, &kBitImageBytes[set ? 1 : 0], 1);
}

namespace {

using Resolver = int16_t (*)(PmcHandleWorkArea*, uint32_t, uint32_t, uint32_t*, uint32_t*, const PmcAreaRecord**);

int16_t rd_value(PmcHandleWorkArea* hwa, Resolver resolve, uint32_t adr, void* buffer, uint32_t width) {
    const uint32_t size = get_pmc_width_size(width);
    uint32_t byte_address = 0, bit = 0;
    const int16_t rc = resolve(hwa, adr, size, &byte_address, &bit, nullptr);
    if (rc == kOk) rd_pmc_phy_value(hwa, width, size, buffer, byte_address, bit);
    return rc;
}

int16_t wr_value(PmcHandleWorkArea* hwa, Resolver resolve, uint32_t adr, const void* buffer, uint32_t width) {
    const uint32_t size = get_pmc_width_size(width);
    uint32_t byte_address = 0, bit = 0;
    const int16_t rc = resolve(hwa, adr, size, &byte_address, &bit, nullptr);
    if (rc == kOk) wr_pmc_phy_value(hwa, width, size, byte_address, buffer, bit);
    return rc;
}

}  // namespace

int16_t rd_pmc_adr_value(PmcHandleWorkArea* hwa, uint32_t pmc_adr, void* buffer, uint32_t width) {
    return rd_value(hwa, resolve_pmc_phy_adr, pmc_adr, buffer, width);
}

int16_t wr_pmc_adr_value(PmcHandleWorkArea* hwa, uint32_t pmc_adr, const void* buffer, uint32_t width) {
    if (width != kWidthBit) return wr_value(hwa, resolve_pmc_phy_adr, pmc_adr, buffer, width);
    // A signal bit goes through the bit image: the other bits of its byte
    // are never touched by the library.
    uint32_t bit_address = 0;
    const int16_t rc = resolve_pmc_bit_adr(hwa, pmc_adr, &bit_address);
    if (rc == kOk) wr_pmc_bit_image(hwa, bit_address, *static_cast<const uint8_t*>(buffer) != 0);
    return rc;
}

int16_t rd_vio_adr_value(PmcHandleWorkArea* hwa, uint32_t vio_adr, void* buffer, uint32_t width) {
    return rd_value(hwa, resolve_vio_phy_adr, vio_adr, buffer, width);
}

int16_t wr_vio_adr_value(PmcHandleWorkArea* hwa, uint32_t vio_adr, const void* buffer, uint32_t width) {
    return wr_value(hwa, resolve_vio_phy_adr, vio_adr, buffer, width);
}

int16_t vio_to_pmc_adr(PmcHandleWorkArea* hwa, uint32_t vio_adr, int32_t path, uint32_t* pmc_adr) {
    if (hwa == nullptr) return kNotConfigured;
    if (path < 0) path = hwa->wCurrentPath;
    if (static_cast<uint32_t>(path) >= usable_path_count(node_of(hwa))) return kNotConfigured;
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = search_vio_map(hwa, vio_adr, path, 1, &r, &offset);
    if (rc != kOk) return rc;
    const uint32_t type = pmc_area_type(static_cast<uint8_t>(r->wLetter));
    const uint32_t byte = (r->dwFirstByte + offset) & 0x1FFFFu;
    *pmc_adr = (static_cast<uint32_t>(path) << 29) | (type << 20) | (byte << 3) | adr_bit(vio_adr);
    return kOk;
}

int16_t pmc_to_vio_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t* vio_adr, uint32_t* path) {
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = find_pmc_adr_map(hwa, pmc_adr, 1, &r, &offset);
    if (rc != kOk) return rc;
    const uint32_t byte = (r->dwVioFirstByte + offset) & 0x1FFFFu;
    *vio_adr = ((r->cVioType & 0x1Fu) << 20) | (byte << 3) | adr_bit(pmc_adr);
    *path = adr_path(pmc_adr);
    return kOk;
}

}  // namespace pmc
