// Per-axis values written to the controller: relative-position and
// work-coordinate presets, and the all-zero requests for one axis or all.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace state {

// `count` is the number of entries `values` holds; decimal places below 0
// take the axis's default.
int16_t write_axis_values(LibHandle* h, uint16_t command, int16_t axis, uint32_t count, const ScaledValue* values);
int16_t write_relative_position(LibHandle* h, int16_t axis, uint32_t count, const ScaledValue* values);
int16_t write_axis_values_2002(LibHandle* h, int16_t axis, uint32_t count, const ScaledValue* values);
int16_t preset_work_coordinate(LibHandle* h, int16_t axis, uint32_t count, const ScaledValue* values);
int16_t set_frp(LibHandle* h, int16_t axis);
int16_t cancel_movrlap(LibHandle* h, int16_t axis);

}  // namespace state
