// Display figures and unit codes of the path's axes and path-wide values.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

// Internal kinds: negative -n for axis n, 0 and 5 the axes, 3 the axes with
// the common decimal setting, 1 offsets, 2 the fixed pair, 4 the reference
// axis, 6 the actual feed. Per-axis kinds fill f2 and f3 per axis.
int16_t read_figures(LibHandle* h, int16_t kind, uint16_t* f1, uint16_t* f2, uint16_t* f3);
// Kinds 0 (unit flags), 1 and 2 (per axis), 3 and 4 (feed units).
int16_t read_axis_data_units(LibHandle* h, int16_t kind, uint16_t* u1, uint16_t* u2);

}  // namespace state
