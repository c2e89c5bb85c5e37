// One parameter of the punch-press data read or written through the
// parameter cores: the first {value, decimal places} pair of a read, one
// record {number, axis, type, value, decimal places} for a write.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace punch {

// The read's result (0, or what read_prm_records gave).
int32_t read_param(LibHandle* h, uint16_t number, int16_t axis, int32_t* value, int32_t* decimals);
int32_t write_param(LibHandle* h, uint16_t number, int16_t axis, int16_t type, int32_t value, int32_t decimals);

}  // namespace punch
