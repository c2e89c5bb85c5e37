// The controller's calendar clock and its numbered timers.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

// Clock values: year, month, day, hour, minute, second. Type -1 both halves,
// 0 the date, 1 the time.
constexpr uint32_t kClockValues = 6;
int16_t read_clock(LibHandle* h, int16_t type, uint16_t values[kClockValues]);
// The year is sent as given; the controller keeps it less 2000.
int16_t write_clock(LibHandle* h, int16_t type, const uint16_t values[kClockValues]);
int16_t read_timer(LibHandle* h, uint16_t type, uint32_t out[2]);
int16_t write_timer(LibHandle* h, uint16_t type, const uint32_t in[2]);

}  // namespace state
