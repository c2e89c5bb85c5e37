// Volumetric compensation data: the implementations behind its exports.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace volumetric {

int16_t read_volc_data(LibHandle* h, int32_t* values, const uint32_t range[3], uint32_t capacity,
                       uint32_t* delivered);
// A run of values from (first point, first axis) to (last point, last axis),
// axes 1 to 3: the whole points are read and only the run's values (at most
// `capacity`) are copied out; *delivered receives their number.
int16_t read_volc_run(LibHandle* h, int32_t* values, const uint32_t range[4], uint32_t capacity,
                      uint32_t* delivered);
int16_t write_volc_data(LibHandle* h, const int32_t* values, const uint32_t range[4]);
int16_t read_volccomp(LibHandle* h, int32_t words[3]);
int16_t start_volc_punch(LibHandle* h);
int16_t start_volc_read(LibHandle* h);

}  // namespace volumetric
