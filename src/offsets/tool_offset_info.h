// The small questions and commands around the tool-offset tables.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace offsets {

// {u32 count, u16 memory type, u16 option bits}.
int16_t read_tofs_info(LibHandle* h, uint8_t out[8]);
int16_t read_tofs_input_range(LibHandle* h, uint32_t number, uint16_t type, ScaledValue* start, ScaledValue* end,
                              uint32_t* flags);
int16_t clear_tool_offsets(LibHandle* h, uint16_t type);
int16_t read_tlms_info(LibHandle* h, uint32_t out[5]);
int16_t read_tofs_enable(LibHandle* h, uint8_t* out);
int16_t write_tofs_ms(LibHandle* h, uint32_t a, uint32_t b);
int16_t set_qset_tool_number(LibHandle* h, int16_t number);
int16_t set_qset_zofs_number(LibHandle* h, int16_t number);
int16_t get_qset_tool_number(LibHandle* h, int16_t* number);
int16_t get_qset_zofs_number(LibHandle* h, int16_t* number);
// values: eight 8-byte elements.
int16_t write_tofs_direct_input(LibHandle* h, int16_t number, int16_t type, const void* values);
int16_t read_ofs_length(LibHandle* h, uint32_t out[2]);

}  // namespace offsets
