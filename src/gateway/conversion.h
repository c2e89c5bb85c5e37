// Byte-order conversion of remote payloads between the wire (big-endian) and
// the records the implementations read and write. Every conversion works in
// place and takes an element count that the caller has checked against the
// bytes it may touch (remote_layout_bytes says how many a layout touches).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gateway {

constexpr uint16_t kSwapCodeCount = 107;  // codes 0..106; others change nothing
constexpr uint16_t kSwapTaggedShort = 33;  // tag read in host order: output only
constexpr uint16_t kSwapTaggedLong = 61;
constexpr uint16_t kSwapNothing = 59;

// Converts `count` elements of the layout `code` (one record for layouts
// that are not counted); `flags` is accepted and not read.
void swap_remote_payload(uint16_t code, void* payload, uint32_t count, uint16_t flags = 0);
// The bytes that swap_remote_payload(code, p, count) may touch: for counted
// layouts the prefix plus count elements, else the record's extent.
uint64_t remote_layout_bytes(uint16_t code, uint32_t count);
// How many elements of `code` fit into `bytes` (UINT32_MAX for a layout that
// is not counted and fits; 0 when not even the prefix fits).
uint32_t remote_layout_fit(uint16_t code, uint64_t bytes, bool* fits);
// The bytes that the fields of one element of `code` reach from the
// element's start; 0 for a layout with a prefix, a tag or no elements.
uint32_t remote_layout_element_extent(uint16_t code);

// Real numbers on the wire: {i32 value, i16 base, i16 decimals}, big-endian;
// in host records {i32 value, i32 decimals}.
struct WireReal {
    uint8_t bytes[8];
};
struct LocalReal {
    int32_t value;
    int32_t decimals;
};
constexpr uint32_t kRealBytes = 8;
constexpr int16_t kWireRealBase = 10;

void put_wire_reals_from_i32(const int32_t* source, void* target, uint32_t count);
void convert_reals_to_wire(void* buffer, uint32_t count);
void* convert_reals_from_wire(void* buffer, uint32_t count);
// Records of 8 + 8n bytes: {i32, i16, i16, n reals}.
inline uint64_t real_record_bytes(uint32_t n) { return 8 + 8 * uint64_t{n}; }
void convert_real_records_to_wire(void* buffer, uint32_t count, uint32_t n);
void convert_real_records_from_wire(void* buffer, uint32_t count, uint32_t n);

// Tool and zone records on the wire. convert_tool_zone_layout turns local
// records of the tool functions into flat big-endian records (codes 0, 1, 3,
// 5, 7, 8) and back (2, 4, 6, 9, 10); small fields are widened to i32 (i8
// and i16 sign-extended) on the way out and truncated on the way in. Every
// target byte that no field fills is 0. Zone records (3, 4: 16-byte safety
// zones; 5, 6: 12-byte tool zones) go as key = the i16 at 0, values = the
// record's i32 items from 4 on. Other codes convert nothing.
constexpr uint32_t kToolRecordValues = 25;
constexpr uint32_t kFlatToolRecordBytes = 4 + 4 * kToolRecordValues;  // 104
constexpr uint32_t kWireToolRecordBytes = 4 + 8 * kToolRecordValues;  // 204
struct ToolZoneLayout {
    uint32_t source_bytes;  // one record of the source, then of the target
    uint32_t target_bytes;
};
// The record sizes of a code; false for a code without a layout.
bool tool_zone_layout(uint16_t code, ToolZoneLayout* layout);
void convert_tool_zone_layout(uint16_t code, const void* source, void* target, uint32_t reserved, uint32_t count);
inline uint32_t count_tool_record_values(uint32_t) { return kToolRecordValues; }
// Flat records (4 + 4n bytes) to wire records of `record_size` = 4 + 8n
// bytes: {value, base 10, decimals} per value, the key and values copied
// as they are, base and decimals in host order; and back.
void expand_values_to_wire_reals(const void* source, void* target, uint32_t record_size, uint32_t count,
                                 uint16_t decimals, const uint16_t* decimals_list);
void strip_wire_reals_to_values(const void* source, void* target, uint32_t record_size, uint32_t count);

}  // namespace gateway
