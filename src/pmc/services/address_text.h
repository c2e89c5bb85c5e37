// PMC and virtual I/O addresses as text and back, and their sync forms (X,
// F and M signals named by their partner areas V, U and W).
//
// Text: [path character ':'] letter, byte number (zero-padded to a minimum
// of digits) and, in the bit form, '.' and the bit number or the bit's
// glyph. Parsing asks the controller first whether the text is a symbol;
// a symbol it knows wins over the literal form.
//
// The implementations open and close a PMC call and check their own
// arguments (null pointers give 5), so that the remote executor can call
// them without an export's front.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kFormBit = 0;
constexpr uint32_t kFormByte = 1;
constexpr uint32_t kPrefixMask = 0xFu;
constexpr uint32_t kPrefixAlways = 1;
constexpr uint32_t kPrefixOtherPath = 2;
constexpr uint32_t kGlyphFlag = 0x80000000u;
constexpr uint32_t kMaxDigits = 10;
// The longest text: 6 + max(digits, 6) characters and its zero byte.
constexpr uint32_t text_room(uint32_t digits) { return 6 + (digits > 6 ? digits : 6) + 1; }
constexpr uint32_t kMaxAdrText = text_room(kMaxDigits);  // 17
constexpr uint32_t kMaxUnitType = 9;
constexpr uint32_t kAreaTypeP = 18;

constexpr uint16_t kCmdSymbolLookup = 57;
constexpr uint16_t kCmdScopedParse = 154;
constexpr uint32_t kSymbolReplyBytes = 8;
constexpr uint32_t kScopedReplyBytes = 16;

// The three glyph bytes of bits 0 to 9 (zero-terminated); "" for others.
const char* get_bit_glyph(uint32_t n);
// The path character of a unit type; 0 for a type above 9.
char path_character(uint32_t unit_type);
// The first PMC path whose unit type is `unit_type`, or -1.
int32_t find_path_by_unit(const PmcHandleWorkArea* hwa, uint32_t unit_type);

// 0 when a P address's record bars its text (attribute 0x08); 4 for a
// record without the bar or an address of another area; else the lookup's
// failure.
int16_t check_barred_p_address(PmcHandleWorkArea* hwa, uint32_t pmc_adr);

// Write at most kMaxAdrText bytes into `text`, and nothing on failure.
int16_t format_pmc_adr_text(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t form, uint32_t digits, uint32_t flags,
                            char* text);
int16_t format_vio_adr_text(PmcHandleWorkArea* hwa, uint32_t vio_adr, int32_t path, uint32_t form, uint32_t digits,
                            uint32_t flags, char* text);

// The sync form is written whenever the area has a partner, also when the
// byte lies outside the area's ranges (3).
int16_t make_sync_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t* sync_adr);
int16_t make_adr_from_sync(PmcHandleWorkArea* hwa, uint32_t sync_adr, uint32_t* pmc_adr);

// 0 with *pmc_adr the symbol's address (0: no symbol; the byte flag is then
// left alone), or the exchange's own failure (-1, -6, -7). A controller
// refusal counts as no symbol; a text that the window cannot take is not
// sent and is no symbol either.
int16_t lookup_symbol_adr(PmcHandleWorkArea* hwa, uint32_t path, const char* text, uint32_t* pmc_adr,
                          uint8_t* byte_flag);
int16_t parse_adr_literal(PmcHandleWorkArea* hwa, const char* text, uint32_t* pmc_adr, uint8_t* byte_flag);

// Implementations of the exports.
int16_t convert_pmc_adr_to_text(LibHandle* h, uint32_t pmc_adr, uint32_t form, uint32_t digits, uint32_t flags,
                                char* text);
int16_t convert_vio_adr_to_text(LibHandle* h, uint32_t vio_adr, int32_t path, uint32_t form, uint32_t digits,
                                uint32_t flags, char* text);
int16_t convert_pmc_adr_to_sync(LibHandle* h, uint32_t pmc_adr, uint32_t* sync_adr);
int16_t convert_pmc_adr_from_sync(LibHandle* h, uint32_t sync_adr, uint32_t* pmc_adr);
int16_t convert_vio_adr_to_sync(LibHandle* h, uint32_t vio_adr, uint32_t* sync_vio_adr);
int16_t convert_vio_adr_from_sync(LibHandle* h, uint32_t sync_vio_adr, uint32_t* vio_adr);
int16_t parse_pmc_adr_text(LibHandle* h, const char* text, uint32_t* pmc_adr, uint8_t* byte_flag);
int16_t parse_scoped_adr_text(LibHandle* h, uint32_t* scope, const char* text, uint32_t* result1, uint32_t* result2,
                              uint32_t* result3, uint32_t option);

}  // namespace pmc
