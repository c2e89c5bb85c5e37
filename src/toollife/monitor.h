// The servo and spindle monitors of a path: the implementations behind the
// spindle exports of include/nclink_toollife.h (the servo exports use
// state::read_servo_monitor). Each checks its own capacity and kind, since
// the remote executor calls it directly.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace monitors {

// `capacity` in: the elements `values` holds; out: the most spindles a path
// of the node has, or 1 for the single-value kinds.
int16_t read_spindle_opmode(LibHandle* h, uint32_t* capacity, uint16_t* values);
// Kinds: 0 position error per spindle, 1 and 2 the leading and following
// spindle of the synchronized pair, 3 the current spindle.
int16_t read_position_errors(LibHandle* h, int16_t kind, uint32_t* capacity, uint32_t* values);
// Kinds: 0 the synchronization error of the pair, 1 that of the current spindle.
int16_t read_sync_errors(LibHandle* h, int16_t kind, uint32_t* value);
int16_t read_spindle_alarms(LibHandle* h, uint32_t* capacity, uint16_t* values);
// Kinds: 0 control inputs, 1 control outputs; four signal bytes per spindle,
// the first in bits 0 to 7.
int16_t read_spindle_ctrl_signals(LibHandle* h, int16_t kind, uint32_t* capacity, uint32_t* values);

}  // namespace monitors
