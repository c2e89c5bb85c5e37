// Contour control tuning: the implementations behind the tuning exports.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace contour {

int16_t send_hpccatset(LibHandle* h);
int16_t send_hpccattune(LibHandle* h, uint16_t value, uint16_t* result_word);
int16_t send_hpccselfine(LibHandle* h, uint16_t value);
int16_t read_hpccactfine(LibHandle* h, uint16_t* fine);

}  // namespace contour
