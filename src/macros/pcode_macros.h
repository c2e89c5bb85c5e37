// Compiled-macro (P-code) variables: the implementations the fronts (and the
// remote command executor) call, on the current path of a handle. A value
// lies in controller memory (areas 1 and 2, the #90000 area, the extended
// word area) or is exchanged by request, depending on its number.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace macros {

struct PMacroInfoBlock {
    uint32_t local_count;
    uint32_t count100;
    uint32_t count500;
    uint32_t area1_count;
    uint32_t area2_count;  // the extended count with extended numbering
    uint16_t area1_form;   // 1: word form
    uint16_t area2_form;   // 2 with extended numbering
};

struct PMacroInfo2Block {
    uint32_t local_count;
    uint32_t count100;
    uint32_t count500;
    uint32_t area1_count;
    uint32_t area2_count;
    uint32_t ext_count;    // 0 without an extended area
    uint16_t area1_form;
    uint16_t area2_form;
    uint16_t ext_flag;     // 2 with an extended area
};

int32_t read_pmacro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, ScaledValue* out);
int32_t write_pmacro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, ScaledValue* in);
int32_t read_pmacro_vars_dbl(LibHandle* h, uint32_t first, uint16_t set, uint32_t* count, double* out);
int32_t write_pmacro_vars_dbl(LibHandle* h, uint32_t first, uint16_t set, uint32_t* count, double* in);
int32_t read_pmacro_vars_bg(LibHandle* h, uint32_t first, uint32_t* count, double* out);
int32_t write_pmacro_vars_bg(LibHandle* h, uint32_t first, uint32_t* count, double* in);
int32_t read_pmacro_ext_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, uint16_t* words);
int32_t write_pmacro_ext_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, uint16_t* words);
int32_t read_pmacro_info(LibHandle* h, uint16_t set, PMacroInfoBlock* out);
int32_t read_pmacro_info2(LibHandle* h, uint16_t set, PMacroInfo2Block* out);
int32_t read_pmacro_kind_flags(LibHandle* h, uint16_t* set0, uint16_t* set1, uint16_t* set2);

// The first set the path has (0, 1, 2), or 6.
int32_t get_pmacro_kind(LibHandle* h, uint16_t* set);

}  // namespace macros
