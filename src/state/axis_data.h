// Per-axis and per-spindle values as self-describing records, by class, and
// the older element layouts built on them.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

enum AxisDataClass : int16_t {
    kClassPositions = 1,
    kClassServo = 2,
    kClassSpindles = 3,
    kClassCurrentSpindle = 4,
    kClassSpeeds = 5,
    kClassSafety = 6,
    kClassPositions7 = 7,
};

// As read_axis_data, without the scaling and machine-position options, for
// kinds 0 to 18; kind 0 is the position of data table 156.
int16_t read_axis_data_class7(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out);

// cnc_rdaxisdata's reads by class (the older element exports use it too);
// the front has checked the arguments.
int16_t read_axis_data_by_class(LibHandle* h, int16_t cls, int16_t* types, int16_t count, int16_t* length,
                                AxisDataRecord* out);

}  // namespace state
