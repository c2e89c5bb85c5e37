// Run status of the selected path.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

constexpr int kStatusCodes = 7;

// The seven status codes into out[0..6].
int16_t read_status_record(LibHandle* h, uint16_t* out);
int16_t read_status_record_bg(LibHandle* h, uint16_t* out);
// The seven codes and four further words into out[0..10].
int16_t read_status_record2(LibHandle* h, uint16_t* out);
int16_t read_status_word0(LibHandle* h, uint16_t* out);
int16_t read_status_word1(LibHandle* h, uint16_t* out);
int16_t read_status_flag_code(LibHandle* h, uint16_t* out);
int16_t read_dtsv_info(LibHandle* h, uint16_t* out);

}  // namespace state
