// Actual feed and spindle speed, per-spindle data, the spindle's feed axis
// and the background axis status.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

// Data kinds of read_spindle_data.
enum SpindleDataKind : int16_t {
    kSpindleLoad = 0,
    kSpindleMaxRpm = 1,
    kSpindleGear = 2,
    kSpindleSpeed = 3,  // with its decimal places
    kSpindleMeter48 = 4,
    kSpindlePair50First = 5,
    kSpindleMeter49 = 6,
    kSpindlePair50Second = 7,
};

int16_t read_actual_feed(LibHandle* h, ScaledValue* out);
// Always 0: a speed that cannot be read is 0 with 0 decimal places.
int16_t read_actual_spindle_speed(LibHandle* h, ScaledValue* out);
int16_t read_speed_t89(LibHandle* h, ScaledValue* out);
int16_t read_speed_t155(LibHandle* h, ScaledValue* out);
int16_t read_speed_t186(LibHandle* h, ScaledValue* out, uint8_t* flag);
int16_t read_jogdrun_feed(LibHandle* h, int16_t axis, uint16_t* word, ScaledValue* out);
// Spindle 1 .. max, -1 for all, 0 for the path's current spindle; `count` as
// for read_axis_data.
int16_t read_spindle_data(LibHandle* h, int16_t kind, int16_t spindle, uint32_t* count, ScaledValue* out);
int16_t read_spcss(LibHandle* h, uint32_t* out);
int16_t read_active_spindle(LibHandle* h, uint16_t* spindle, uint16_t* path);
int16_t read_spindle_feed(LibHandle* h, int16_t spindle, int32_t* out);
// `count` in: the words asked for (at most `capacity`, the room of `out`);
// out: the words read.
int16_t read_axis_status_bg(LibHandle* h, uint32_t* count, uint32_t* out, uint32_t capacity);

}  // namespace state
