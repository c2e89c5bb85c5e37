// The jog MDI buffer: the implementations behind its exports.
#pragma once

#include <cstdint>

#include "nclink_work_offsets.h"
#include "src/frame/libhandle.h"

namespace jogmdi {

int16_t read_jogmdi(LibHandle* h, JogMdiRecord* record);
int16_t write_jogmdi(LibHandle* h, const char* text);
int16_t clear_jogmdi(LibHandle* h);

}  // namespace jogmdi
