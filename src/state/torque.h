// Load torque, torque limits and the servo monitors.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

enum LoadTorqueKind : int16_t { kTorqueAxes = 0, kTorqueSpindles = 1 };
enum ServoMonitorKind : int16_t { kLoopGain = 0, kServoCurrent = 1, kServoSpeed = 2, kServoCurrent2 = 3 };

// `count` in: the room of `out`; out: the items the request covers.
int16_t read_load_torque(LibHandle* h, int16_t kind, int16_t number, uint32_t* count, uint32_t* out);
// `count` is the number of limits `limits` holds.
int16_t write_torque_limit(LibHandle* h, int16_t axis, uint32_t count, const uint16_t* limits);
// Every servo axis of the path; `count` as for read_load_torque.
int16_t read_servo_monitor(LibHandle* h, int16_t kind, uint32_t* count, ScaledValue* out);

// The value at `decimals` places brought to `target` places: at most ten
// divisions by 10 (truncating), the multiplications saturated.
int32_t rescale_decimals(int32_t value, int32_t decimals, int32_t target);

}  // namespace state
