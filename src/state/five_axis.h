// 3-D and five-axis machining data of the current path (two sets of up to
// five axes each), their clears, and the distances of the next block.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

constexpr uint32_t kSetAxes = 5;       // axes named by one set
constexpr uint32_t kPulsePairs = 6;    // value pairs of a pulse read

// Five axis numbers of `set` into `axis`; `count` in: the room the caller
// offers for a mailbox read (at least 5), out: 5.
int16_t read_3d_axis_numbers(LibHandle* h, int16_t set, uint32_t* count, uint16_t* axis);
// Value pairs {value, second word} of `set`: 5 (6 for pulses); `pairs`
// holds twice that many words.
int16_t read_3d_tool_tip(LibHandle* h, int16_t set, uint32_t* count, uint32_t* pairs);
int16_t read_3d_machine_overlap(LibHandle* h, int16_t set, uint32_t* count, uint32_t* pairs);
int16_t read_3d_pulse(LibHandle* h, int16_t set, uint32_t* count, uint32_t* pairs);
int16_t clear_3d_pulse_move(LibHandle* h, int16_t set, int16_t item);

int16_t check_5ax_feature(LibHandle* h);
// Pairs of the set's three tool-tip (five machine) items, at index
// (set - 1) * items + k; an empty axis slot gives {0, -1}.
int16_t read_5ax_tool_tip_items(LibHandle* h, int16_t set, uint16_t* count, const int16_t* axis, uint32_t* pairs);
int16_t read_5ax_machine_items(LibHandle* h, int16_t set, uint16_t* count, const int16_t* axis, uint32_t* pairs);
int16_t read_5ax_pulse_tdr(LibHandle* h, int16_t set, uint16_t* count, NamedItemRecord* out);
int16_t read_5ax_pulse_c12(LibHandle* h, int16_t set, uint16_t* count, NamedItemRecord* out);
int16_t read_5ax_pulse_vrh(LibHandle* h, int16_t set, uint16_t* count, NamedItemRecord* out);
int16_t clear_5ax_pulse_request(LibHandle* h, int16_t set, int16_t item);

// Forms of the remote executor.
constexpr uint32_t kManualDataWords = 15;
int16_t read_5ax_manual_data(LibHandle* h, uint32_t* out);
// `length` in: the bytes asked for; out: the bytes filled. `capacity` is the
// byte size of `out`: nothing past it is written.
int16_t read_5ax_overlap(LibHandle* h, int16_t axis, int16_t* length, uint32_t* out, uint32_t capacity);
// `item` bit-coded: 255 all, else one bit.
int16_t clear_5ax_pulse(LibHandle* h, int16_t item);

// `values` and `decimals` hold 48 entries each.
int16_t read_next_distance(LibHandle* h, int16_t axis, int16_t length, uint32_t* count, int32_t* values,
                           int32_t* decimals);
int16_t read_next_distance_bg(LibHandle* h, int16_t axis, int16_t length, uint32_t* count, int32_t* values,
                              int32_t* decimals);

}  // namespace state
