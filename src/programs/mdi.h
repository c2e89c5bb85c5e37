// The MDI program: its text, its execution pointer and its state.
#pragma once

#include <cstdint>

#include "nclink_programs.h"
#include "src/frame/libhandle.h"

namespace programs {

constexpr uint32_t kMdiTextMax = 255;
constexpr uint32_t kMdiTextMaxWide = 500;  // with the transfer-channel selector set
constexpr uint32_t kMdiAnswerBytes = 1024;

int16_t read_mdi_pointer(LibHandle* h, MdiPointerRecord* out);
int16_t write_mdi_pointer(LibHandle* h, uint32_t pointer);
int16_t read_mdi_program(LibHandle* h, uint32_t* length, char* text);
int16_t write_mdi_program(LibHandle* h, uint32_t length, const char* text);
int16_t read_mdi_state(LibHandle* h, uint16_t* out);

}  // namespace programs
