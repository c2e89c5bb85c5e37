// Tool offsets: range reads straight from controller memory and writes by
// request, for the fronts and the remote executor.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace offsets {

constexpr uint16_t kCmdOffsetWrite = 0x2003;
constexpr uint8_t kFlagSecondSet = 0x20;
constexpr uint8_t kFlagOption = 0x40;

// The flag a write carries when library option 2048 is 1.
uint8_t option_flag(const LibHandle* h);

// One request of this family: `buffer` (capacity bytes) holds the payload
// and receives the answer; *answered gets the answer's element count.
int16_t exchange(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, uint16_t type,
                 int32_t count, uint8_t flags, void* buffer, uint32_t capacity, int16_t* answered = nullptr);

// A data table the call needs is missing.
constexpr int16_t kTableMissing = -1;

// Numbers first..*last of the type's columns, number-major; *count in: room
// in entries, out: entries delivered; *last clamped to the path's count.
int16_t read_tool_offsets(LibHandle* h, uint32_t first, uint16_t type, uint32_t* last, uint32_t* count,
                          ScaledValue* values);
int16_t read_tool_offsets_bg(LibHandle* h, uint32_t first, uint16_t type, uint32_t* last, uint32_t* count,
                             ScaledValue* values);
int16_t write_tool_offsets(LibHandle* h, uint32_t first, uint16_t type, uint32_t last, uint32_t count,
                           const ScaledValue* values);

}  // namespace offsets
