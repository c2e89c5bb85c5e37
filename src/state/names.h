// Axis and spindle names in their display forms, and the path's or node's
// axis and spindle counts.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

constexpr uint32_t kSlotBytes = 4;
constexpr int16_t kFormAll = -1;  // the four forms of each axis in turn
constexpr int16_t kFormExtendedBase = 256;

// `length` in: the bytes `out` holds; out: the bytes the names take.
int16_t read_axis_names(LibHandle* h, int16_t form, uint32_t* length, uint8_t* out);
int16_t read_spindle_names(LibHandle* h, int16_t type, uint32_t* length, uint8_t* out);
// `count` out: the axes (spindles) named; `capacity` is the slots `out` holds.
int16_t read_axis_names_ex(LibHandle* h, uint32_t* count, uint16_t scope, uint8_t* out, uint32_t capacity);
int16_t read_spindle_names_ex(LibHandle* h, uint32_t* count, uint16_t scope, uint8_t* out, uint32_t capacity);
int16_t read_path_unit_count_of_path(LibHandle* h, int16_t kind, int16_t scope, uint16_t* count);
// The letter a parameter byte names: 1 .. 9 give '1' .. '9', digits and
// upper-case letters stay, anything else gives 0.
uint8_t axis_letter(uint8_t b);

}  // namespace state
