// Pitch error compensation: signed byte values read straight from the
// controller's memory by the point ranges of data table 92 and written by
// request, and the 32-bit hi-pitch table, read and written by request.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace offsets {

int16_t check_pitch_range(LibHandle* h, uint32_t first, uint32_t* last);
int16_t read_pitch_data(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, int16_t* values);
int16_t write_pitch_data(LibHandle* h, uint32_t first, uint32_t last, uint32_t count, const int16_t* values);
int16_t read_pitch_info(LibHandle* h, int32_t* points);
int16_t read_pitch_block_info(LibHandle* h, uint32_t* count, uint32_t firsts[], uint32_t lasts[], uint16_t kinds[]);
// Results 0, -1 data table 92 missing or without records, -3 point in no
// record, -4 count below 1.
int32_t read_dt_pitch_values(uint32_t point, int32_t* count, int8_t* out, LibHandle* h);

int16_t check_hipitch_enabled(LibHandle* h);
int16_t read_hipitch_data(LibHandle* h, int32_t first, int32_t* count, int32_t* values);
int16_t write_hipitch_data(LibHandle* h, int32_t first, int32_t* count, int32_t* values);
int16_t read_hipitch_info(LibHandle* h, uint32_t* info);

}  // namespace offsets
