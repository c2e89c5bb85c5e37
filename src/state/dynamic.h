// The composite readers of the dynamic records (alarm, program numbers,
// sequence number, feed, spindle speed and the axis positions in one call).
#pragma once

#include <cstdint>

namespace state {

// Byte offsets and widths of the header fields of one layout.
struct DynamicLayout {
    uint32_t header;  // where the positions begin
    uint32_t alarm, alarm_width;
    uint32_t program, main, program_width;
    uint32_t sequence, feed, speed;
};

// The front of every dynamic record export: `guard` its guard flags,
// `layout` the record's form, `out` the caller's record of `length` bytes.
int16_t dynamic_front(uint16_t handle, uint32_t guard, const DynamicLayout& layout, int16_t axis, int16_t length,
                      void* out);

}  // namespace state
