// The forms a tool's data takes on its way between a caller and the
// controller: the caller's record (ToolRecord, ToolRecordF2), the wide record
// of the implementations (one 32-bit word per field: 39 words, or 59 with
// fields 41 to 60) and the 220-byte big-endian wire record, with the four
// conversions between them; and the tool items with their widths and the
// 8-byte item payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/frame/record_codec.h"

namespace tools {

constexpr uint32_t kWideWords = 39;
constexpr uint32_t kWideWordsF2 = 59;
constexpr uint32_t kWideBytes = 4 * kWideWords;
constexpr uint32_t kWideBytesF2 = 4 * kWideWordsF2;
constexpr uint32_t kToolBytes = 140;       // a ToolRecord, and the wire bytes a cnc_wrtool write sends
constexpr uint32_t kToolWireBytes = 220;   // a ToolWireRecord, and a ToolRecordF2
constexpr uint32_t kItemPayloadBytes = 8;

// The tool's fields: wire offset = offset in the caller's record.
extern const frame::codec::Table kToolFields;

// Caller's record (140 or 220 bytes) -> wide record (words = 39 or 59):
// bytes zero-extended, the 16-bit signed fields sign-extended, fields 17 and
// 18 into the halves of word 17; the reserved bytes are not read.
void widen_tool(const void* caller, size_t caller_bytes, uint32_t* wide, uint32_t words);
// Wide record -> wire record (220 bytes, zeroed here): reserved bytes 50-59
// and, for 39 words, bytes 140-219 stay zero.
void encode_tool(const uint32_t* wide, uint32_t words, uint8_t* wire);
// Wire record -> wide record: every 16-bit field zero-extended.
void decode_tool(const uint8_t* wire, uint32_t* wide, uint32_t words);
// Wide record -> caller's record: the low bytes of each word; the reserved
// bytes are not written.
void narrow_tool(const uint32_t* wide, uint32_t words, void* caller, size_t caller_bytes);

// Width in bytes of a tool item's value: 1, 2 or 4 (4 for numbers outside 1..80).
uint32_t tool_item_width(int32_t item);
// The item's value as its width takes it from a 32-bit storage holding a
// u8, an i16 or an i32 (host order): zero-extended, sign-extended or as is.
uint32_t widen_item_storage(int32_t item, const void* storage4);
// The 8-byte payload of an item write and of a search: item number, then the
// value placed by the item's width.
void build_item_payload(uint32_t item, uint32_t value, uint8_t* out8);

// The search fronts' widening: 8 bytes = the item number (i16) and its
// 32-bit value storage, as a ToolSearchSpec begins.
void widen_tool_item_value(const void* spec8, uint32_t* value);

}  // namespace tools
