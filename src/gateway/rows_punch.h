// The adapters of the punch-press rows (153-159, 256, 257, 604, 605): the
// records change their layout on the wire, so each row turns the
// implementation's records into wire data records of 204 bytes (a key and 25
// value slots) and back, one record at a time through a zeroed flat record,
// inside the payload it was given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/gateway/conversion.h"
#include "src/frame/remote_rows.h"
#include "src/punch/punch_tools.h"

namespace gateway::punchrows {

constexpr uint32_t kWire = kWireToolRecordBytes;  // 204
constexpr uint16_t kCodeInfo = 0, kCodeControlOut = 1, kCodeControlIn = 2;
constexpr uint16_t kCodeSafetyOut = 3, kCodeSafetyIn = 4, kCodeToolZoneOut = 5, kCodeToolZoneIn = 6;
constexpr uint16_t kCodeToolsOut = 7, kCodeMultiOut = 8, kCodeToolsIn = 9, kCodeMultiIn = 10;
constexpr uint32_t kInfoWireBytes = 108;
constexpr uint32_t kControlWireBytes = 36;
constexpr uint16_t kControlBase = 10;  // bytes 28-29 of command 154

inline int16_t lo(uint32_t v) { return static_cast<int16_t>(v); }

// n local records of `size` bytes at the start of `p` become n wire data
// records in place. The last record goes first: a wire record never reaches
// a local record that is still to be converted.
inline void records_to_wire(uint16_t code, uint8_t* p, uint32_t size, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) {
        uint8_t flat[kFlatToolRecordBytes] = {};
        convert_tool_zone_layout(code, p + size_t{i} * size, flat, 0, 1);
        expand_values_to_wire_reals(flat, p + size_t{i} * kWire, kWire, 1, 0, nullptr);
    }
}

// n wire data records at `p` become n local records of `size` bytes in
// place, first to last (a local record never reaches a later wire record).
inline void records_from_wire(uint16_t code, uint8_t* p, uint32_t size, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t flat[kFlatToolRecordBytes] = {};
        strip_wire_reals_to_values(p + size_t{i} * kWire, flat, kWire, 1);
        uint8_t local[kFlatToolRecordBytes] = {};
        convert_tool_zone_layout(code, flat, local, 0, 1);
        std::memcpy(p + size_t{i} * size, local, size);
    }
}

inline void put_count(uint8_t* out, int32_t n) {
    const uint16_t v = frame::swap_word(static_cast<uint16_t>(n));
    std::memcpy(out, &v, 2);
}

// 156's room: 204 per record asked; a negative count fits no room.
inline uint64_t asked_records(const RowCtx& c) {
    const int16_t n = lo(c.a3);
    return n < 0 ? uint64_t{1} << 40 : static_cast<uint64_t>(n);
}
// 256's room: one record for the active zone, else 204 per zone asked.
inline uint64_t asked_tool_zones(const RowCtx& c) {
    if (c.a1 == 0) return 1;
    const int16_t n = lo(c.a2);
    return n < 0 ? 0 : static_cast<uint64_t>(n);
}

int16_t read_tool_info_row(RowCtx& c);
int16_t read_control_row(RowCtx& c);
int16_t write_control_row(RowCtx& c);
int16_t read_tool_data_row(RowCtx& c);
int16_t write_tool_data_row(RowCtx& c);
int16_t read_safety_zones_row(RowCtx& c);
int16_t write_safety_zones_row(RowCtx& c);
int16_t read_tool_zones_row(RowCtx& c);
int16_t write_tool_zones_row(RowCtx& c);

}  // namespace gateway::punchrows
