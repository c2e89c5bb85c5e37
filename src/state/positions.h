// Per-axis positions and distances: the axis-data reader with its data
// kinds, its background and snapshot twins, and the per-axis and per-spindle
// status words.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

// Data kinds of the axis-data readers.
enum AxisDataKind : int16_t {
    kKindAbsolute2 = 0,
    kKindMachine = 1,
    kKindRelative2 = 2,
    kKindDistance2 = 3,
    kKindAbsolute = 4,
    kKindMachine5 = 5,
    kKindRelative = 6,
    kKindDistance = 7,
    kKindSkip = 8,
    kKindServoDelay = 9,
    kKindAccDecDelay = 10,
    kKindHandleInterrupt = 11,
    kKindHandleInterruptUnits = 12,
    kKindRestartA = 13,
    kKindRestartB = 14,
    kKindBlockRestartA = 15,
    kKindBlockRestartB = 16,
    kKindTable75 = 17,
    kKindTable74 = 18,
    kKindAbsoluteBg = 19,
    kKindRelativeBg = 20,
    kKindAbsoluteKzl = 21,
    kKindMachineSnapshotA = 22,
    kKindMachineSnapshotB = 23,
    kKindAbsoluteScaled = 24,
    kKindTable75Scaled = 25,
    kKindMachineScaled = 26,
    kKindRelativeScaled = 27,
    kKindTable74Scaled = 28,
    kKindDistanceScaled = 29,
    kKindMachineAlt = 30,
    kKindMachineAltScaled = 31,
    kKindMachineBg = 32,
    kKindAbsoluteKzlScaled = 33,
    kKindAbsoluteBgScaled = 34,
    kKindRelativeBgScaled = 35,
    kKindMachineBgScaled = 36,
    kKindTable22 = 37,
};

// `count` holds, on entry, the number of entries `out` has room for, and on
// return the number of entries the request covers (1 or the node's maximum).
int16_t read_axis_data(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out);
int16_t read_axis_data_all(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out);
int16_t read_axis_data_bg(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out);

// Kinds 0 and 2: per-axis status words; kind 1: per-spindle status words.
int16_t read_axis_status(LibHandle* h, int16_t kind, int16_t number, uint32_t* count, uint32_t* out);

}  // namespace state
