#include "src/pmc/services/address_text.h"

#include <cstdio>
#include <cstring>

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/results.h"
#include "src/pmc/core/signals.h"
#include "src/pmc/core/window.h"
#include "src/pmc/services/scan_text.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr char kPathCharacters[] = " 12345678S";
constexpr char kSeparators[] = ":;\n/";
constexpr char kBitGlyphs[10][4] = {
    {0x1B, '\xD2', 0x01, 0}, {0x1B, '\xD3', 0x01, 0}, {0x1B, '\xD4', 0x01, 0}, {0x1B, '\xD5', 0x01, 0},
    {0x1B, '\xD6', 0x01, 0}, {0x1B, '\xD7', 0x01, 0}, {0x1B, '\xD8', 0x01, 0}, {0x1B, '\xD9', 0x01, 0},
    {0x1B, '\xDA', 0x01, 0}, {0x1B, '\xDB', 0x01, 0},
};

constexpr uint32_t make_adr(uint32_t path, uint32_t type, uint32_t byte, uint32_t bit) {
    return (path << 29) | ((type & 0xFFu) << 20) | ((byte & 0x1FFFFu) << 3) | (bit & 7u);
}

uint32_t unit_type_of(const PmcHandleWorkArea* hwa, uint32_t path) {
    const PmcNodeWorkArea* node = node_area_of(hwa);
    return node != nullptr && path < static_cast<uint32_t>(kMaxPmcPaths) ? node->dwUnitType[path] : 0;
}

// The text of letter, number and bit on `path`, made in a bounded buffer
// first: the caller's buffer has no size, so it gets at most kMaxAdrText.
int16_t format_adr_text(PmcHandleWorkArea* hwa, uint32_t path, uint8_t letter, uint32_t number, uint32_t bit,
                        uint32_t form, uint32_t digits, uint32_t flags, char* text) {
    if (form != kFormBit && form != kFormByte) return kOutOfRange;
    if (digits > kMaxDigits) return kOutOfRange;
    const uint32_t rule = flags & kPrefixMask;
    const bool prefix = rule == kPrefixAlways || (rule == kPrefixOtherPath && path != hwa->wCurrentPath);
    char p = 0;
    if (prefix) {
        p = path_character(unit_type_of(hwa, path));
        if (p == 0) return kNoSuchArea;  // a unit type without a path character
    }
    const int w = static_cast<int>(digits);
    const char c = static_cast<char>(letter);
    char local[kMaxAdrText + 8] = {};
    if (form == kFormByte) {
        if (prefix) std::snprintf(local, sizeof local, "%c:%c%0*u", p, c, w, number);
        else std::snprintf(local, sizeof local, "%c%0*u", c, w, number);
    } else if ((flags & kGlyphFlag) != 0) {
        if (prefix) std::snprintf(local, sizeof local, "%c:%c%0*u%s", p, c, w, number, get_bit_glyph(bit));
        else std::snprintf(local, sizeof local, "%c%0*u%s", c, w, number, get_bit_glyph(bit));
    } else {
        if (prefix) std::snprintf(local, sizeof local, "%c:%c%0*u.%u", p, c, w, number, bit);
        else std::snprintf(local, sizeof local, "%c%0*u.%u", c, w, number, bit);
    }
    const size_t n = std::strlen(local);
    if (n + 1 > kMaxAdrText) return kOutOfRange;  // cannot happen with the bounds above
    std::memcpy(text, local, n + 1);
    return kOk;
}

// Is `byte` inside one of the ranges of the address's range code on its path?
int16_t check_sync_range(PmcHandleWorkArea* hwa, uint32_t pmc_adr) {
    const uint16_t code = range_code_of_type(pmc_adr);
    if (code == kNoRangeCode) return kNoSuchArea;
    PmcInfo info{};
    const int16_t rc = list_pmc_info(hwa, code, &info, adr_path(pmc_adr));
    if (rc != kOk) return rc;
    const uint32_t byte = adr_byte(pmc_adr);
    for (uint32_t i = 0; i < info.dwCount && i < kPmcInfoPlaces; ++i) {
        if (info.Entry[i].dwFirstByte <= byte && byte <= info.Entry[i].dwLastByte) return kOk;
    }
    return kOutOfRange;
}

uint32_t window_capacity(const PmcHandleWorkArea* hwa) {
    const PmcNodeWorkArea* node = node_area_of(hwa);
    if (node == nullptr || node->qwWindowAddress == 0 || node->dwWindowSize < kWinHeaderSize) return 0;
    return node->dwWindowSize - kWinHeaderSize;
}

// A failure that the exchange made itself, as opposed to a status the
// controller answered with.
bool own_exchange_failure(int16_t rc, const ComReq& req) {
    return rc != kOk && (req.dwStatus == 0 || req.dwStatus == kStatusReplyTooLong);
}

}  // namespace

const char* get_bit_glyph(uint32_t n) { return n < 10 ? kBitGlyphs[n] : ""; }

char path_character(uint32_t unit_type) { return unit_type <= kMaxUnitType ? kPathCharacters[unit_type] : 0; }

int32_t find_path_by_unit(const PmcHandleWorkArea* hwa, uint32_t unit_type) {
    const PmcNodeWorkArea* node = node_area_of(hwa);
    const uint32_t n = usable_path_count(node);
    for (uint32_t p = 0; p < n; ++p) {
        if (node->dwUnitType[p] == unit_type) return static_cast<int32_t>(p);
    }
    return -1;
}

int16_t check_barred_p_address(PmcHandleWorkArea* hwa, uint32_t pmc_adr) {
    if (adr_area_type(pmc_adr) != kAreaTypeP) return kNoSuchArea;
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = find_pmc_adr_map(hwa, pmc_adr, 1, &r, &offset);
    if (rc != kOk) return rc;
    return (r->wAttributes & kAttrNoText) != 0 ? kOk : kNoSuchArea;
}

int16_t format_pmc_adr_text(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t form, uint32_t digits, uint32_t flags,
                            char* text) {
    const uint32_t path = adr_path(pmc_adr);
    if (!path_below_count(hwa, path)) return kNotConfigured;
    const uint8_t letter = pmc_area_letter(pmc_adr);
    if (letter == 0) return kNoSuchArea;
    if (check_barred_p_address(hwa, pmc_adr) == kOk) return kNoSuchArea;
    return format_adr_text(hwa, path, letter, adr_byte(pmc_adr), adr_bit(pmc_adr), form, digits, flags, text);
}

int16_t format_vio_adr_text(PmcHandleWorkArea* hwa, uint32_t vio_adr, int32_t path, uint32_t form, uint32_t digits,
                            uint32_t flags, char* text) {
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = search_vio_map(hwa, vio_adr, path, 1, &r, &offset);
    if (rc != kOk) return rc;
    return format_adr_text(hwa, static_cast<uint32_t>(path), static_cast<uint8_t>(r->wLetter), adr_byte(vio_adr),
                           adr_bit(vio_adr), form, digits, flags, text);
}

int16_t make_sync_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t* sync_adr) {
    if (to_sync_type(pmc_adr, sync_adr) != kOk) return kNoSuchArea;
    return check_sync_range(hwa, pmc_adr);
}

int16_t make_adr_from_sync(PmcHandleWorkArea* hwa, uint32_t sync_adr, uint32_t* pmc_adr) {
    if (from_sync_type(sync_adr, pmc_adr) != kOk) return kNoSuchArea;
    return check_sync_range(hwa, *pmc_adr);
}

int16_t lookup_symbol_adr(PmcHandleWorkArea* hwa, uint32_t path, const char* text, uint32_t* pmc_adr,
                          uint8_t* byte_flag) {
    *pmc_adr = 0;
    const size_t length = std::strlen(text) + 1;
    const uint32_t capacity = window_capacity(hwa);
    // A text the window cannot carry names no symbol; with no window at all
    // the exchange reports that itself.
    if (capacity != 0 && length > capacity) return kOk;
    ServiceExchange x(hwa, kCmdSymbolLookup, path);
    x.send(text, static_cast<uint32_t>(length));
    const int16_t rc = x.run();
    if (own_exchange_failure(rc, x.req)) return rc;
    if (rc != kOk) return kOk;  // the controller knows no such symbol
    uint32_t n = 0;
    const uint8_t* reply = x.reply(&n);
    if (reply == nullptr || n != kSymbolReplyBytes) return kFailed;
    const uint32_t adr = uint32_t{reply[0]} << 24 | uint32_t{reply[1]} << 16 | uint32_t{reply[2]} << 8 | reply[3];
    if (adr == 0) return kOk;
    *pmc_adr = adr;
    *byte_flag = reply[4] != 0 ? 1 : 0;
    return kOk;
}

int16_t parse_adr_literal(PmcHandleWorkArea* hwa, const char* text, uint32_t* pmc_adr, uint8_t* byte_flag) {
    uint32_t path = hwa->wCurrentPath;
    char c = text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const char* at = c != '\0' && c != ' ' ? std::strchr(kPathCharacters, c) : nullptr;
    if (at != nullptr && std::strlen(text) > 3 && std::strchr(kSeparators, text[1]) != nullptr) {
        const int32_t found = find_path_by_unit(hwa, static_cast<uint32_t>(at - kPathCharacters));
        if (found < 0) return kNotConfigured;
        path = static_cast<uint32_t>(found);
        text += 2;
        const int16_t rc = lookup_symbol_adr(hwa, path, text, pmc_adr, byte_flag);
        if (rc != kOk || *pmc_adr != 0) return rc;
    }

    char letter = 0, bit_char = 0, dummy = 0;
    uint32_t number = 0;
    uint32_t bit = 0;
    uint8_t flag = 0;
    if (scan_text(text, "%c%u.%c%c", &letter, &number, &bit_char, &dummy) == 3) {
        bit = static_cast<uint32_t>(static_cast<unsigned char>(bit_char)) - '0';
        if (bit > 7 || static_cast<int32_t>(number) < 0) return kBadData;
    } else if (scan_text(text, "%c%u%c", &letter, &number, &dummy) == 2 && static_cast<int32_t>(number) >= 0) {
        flag = 1;
    } else {
        return kBadData;
    }
    const uint32_t type = pmc_area_type(static_cast<uint8_t>(letter));
    if (type == 0) return kBadData;
    *byte_flag = flag;
    *pmc_adr = make_adr(path, type, number, bit);
    return check_effective_adr(hwa, *pmc_adr);
}

int16_t convert_pmc_adr_to_text(LibHandle* h, uint32_t pmc_adr, uint32_t form, uint32_t digits, uint32_t flags,
                                char* text) {
    ServiceCall call(h);
    if (text == nullptr) return kBadData;
    return format_pmc_adr_text(call.hwa(), pmc_adr, form, digits, flags, text);
}

int16_t convert_vio_adr_to_text(LibHandle* h, uint32_t vio_adr, int32_t path, uint32_t form, uint32_t digits,
                                uint32_t flags, char* text) {
    ServiceCall call(h);
    if (text == nullptr) return kBadData;
    if (!path_below_count(call.hwa(), static_cast<uint32_t>(path))) return kNotConfigured;
    return format_vio_adr_text(call.hwa(), vio_adr, path, form, digits, flags, text);
}

int16_t convert_pmc_adr_to_sync(LibHandle* h, uint32_t pmc_adr, uint32_t* sync_adr) {
    ServiceCall call(h);
    if (sync_adr == nullptr) return kBadData;
    if (!path_below_count(call.hwa(), adr_path(pmc_adr))) return kNotConfigured;
    return make_sync_adr(call.hwa(), pmc_adr, sync_adr);
}

int16_t convert_pmc_adr_from_sync(LibHandle* h, uint32_t sync_adr, uint32_t* pmc_adr) {
    ServiceCall call(h);
    if (pmc_adr == nullptr) return kBadData;
    if (!path_below_count(call.hwa(), adr_path(sync_adr))) return kNotConfigured;
    return make_adr_from_sync(call.hwa(), sync_adr, pmc_adr);
}

namespace {

using SyncStep = int16_t (*)(PmcHandleWorkArea*, uint32_t, uint32_t*);

// A virtual address through its PMC address on the current path, one sync
// step, and back; the caller's variable is written only on success.
int16_t convert_vio_sync(LibHandle* h, uint32_t vio_adr, uint32_t* out, SyncStep step) {
    ServiceCall call(h);
    if (out == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t pmc_adr = 0, partner = 0, result = 0, path = 0;
    int16_t rc = vio_to_pmc_adr(hwa, vio_adr, -1, &pmc_adr);
    if (rc == kOk) rc = step(hwa, pmc_adr, &partner);
    if (rc == kOk) rc = pmc_to_vio_adr(hwa, partner, &result, &path);
    if (rc == kOk) *out = result;
    return rc;
}

}  // namespace

int16_t convert_vio_adr_to_sync(LibHandle* h, uint32_t vio_adr, uint32_t* sync_vio_adr) {
    return convert_vio_sync(h, vio_adr, sync_vio_adr, make_sync_adr);
}

int16_t convert_vio_adr_from_sync(LibHandle* h, uint32_t sync_vio_adr, uint32_t* vio_adr) {
    return convert_vio_sync(h, sync_vio_adr, vio_adr, make_adr_from_sync);
}

int16_t parse_pmc_adr_text(LibHandle* h, const char* text, uint32_t* pmc_adr, uint8_t* byte_flag) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (text == nullptr || pmc_adr == nullptr || byte_flag == nullptr) return kBadData;
    if (!current_path_valid(hwa)) return kNotConfigured;
    const int16_t rc = lookup_symbol_adr(hwa, hwa->wCurrentPath, text, pmc_adr, byte_flag);
    if (rc != kOk || *pmc_adr != 0) return rc;
    return parse_adr_literal(hwa, text, pmc_adr, byte_flag);
}

int16_t parse_scoped_adr_text(LibHandle* h, uint32_t* scope, const char* text, uint32_t* result1, uint32_t* result2,
                              uint32_t* result3, uint32_t option) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (scope == nullptr || text == nullptr || result1 == nullptr || result2 == nullptr || result3 == nullptr) {
        return kBadData;
    }
    if (!current_path_valid(hwa)) return kNotConfigured;
    uint8_t reply[kScopedReplyBytes] = {};
    ServiceExchange x(hwa, kCmdScopedParse, hwa->wCurrentPath, *scope, option);
    x.send(text, static_cast<uint32_t>(std::strlen(text) + 1)).receive(reply, sizeof reply);
    int16_t rc = x.run();
    if (rc == kOk && x.length() != kScopedReplyBytes) rc = kFailed;
    if (rc != kOk) return rc;
    uint32_t* out[4] = {scope, result1, result2, result3};
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t* b = reply + 4 * i;
        *out[i] = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    }
    return kOk;
}

}  // namespace pmc
