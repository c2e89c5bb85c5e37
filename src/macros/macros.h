// Custom macro variables: the implementations the fronts (and the remote
// command executor) call, on the current path of a handle.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace macros {

constexpr uint16_t kNoCustomMacro = 65535;
constexpr uint32_t kNameBytes = 32;

struct MacroInfoBlock {
    uint32_t count;
    uint32_t kind;
};

int32_t read_macro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, ScaledValue* out);
int32_t write_macro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, ScaledValue* in);
int32_t read_macro_vars_bg(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, ScaledValue* out);
int32_t write_macro_vars_bg(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, ScaledValue* in);
int32_t read_macro_vars_dbl(LibHandle* h, uint32_t first, uint32_t* count, double* out);
int32_t write_macro_vars_dbl(LibHandle* h, uint32_t first, uint32_t* count, double* in);
int32_t read_macro_vars_attr(LibHandle* h, uint32_t first, uint32_t* count, uint8_t* names, double* values);
int32_t read_macro_names(LibHandle* h, uint32_t first, uint32_t* count, uint8_t* entries24);
int32_t read_macro_info(LibHandle* h, MacroInfoBlock* out);
int32_t read_macro_local_level(LibHandle* h, uint16_t* level);
int32_t read_macro_local_values(LibHandle* h, int16_t level, int16_t first, int16_t last, double* out);

// 0, 3 or 6; *by_request is set for system variables (number 1000 and up).
int32_t check_macro_range(LibHandle* h, bool* by_request, uint32_t first, uint32_t* last);

}  // namespace macros
