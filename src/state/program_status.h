// Single items of the path's status block: the alarm status word, the
// program numbers and the sequence number.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

int16_t read_alarm_status(LibHandle* h, uint32_t* word);
int16_t read_program_numbers(LibHandle* h, uint32_t* executing, uint32_t* main);
int16_t read_sequence_number(LibHandle* h, uint32_t* out);

}  // namespace state
