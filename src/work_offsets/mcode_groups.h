// M-code group data and the interference check ranges: the
// implementations behind their exports.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace mgroups {

struct MgrpEntry;  // one entry as the controller answers it (32 bytes)

int16_t read_mgrp_data(LibHandle* h, uint32_t first, uint32_t* count, MgrpEntry* entries);
int16_t write_mgrp_data(LibHandle* h, uint32_t first, uint32_t count, const int32_t* values);
int16_t read_intchk(LibHandle* h, uint32_t first, int16_t axis, uint32_t* last, uint32_t* count, ScaledValue* values);
int16_t write_intchk(LibHandle* h, uint32_t first, int16_t axis, uint32_t last, uint32_t count,
                     const ScaledValue* values);
int16_t read_intinfo(LibHandle* h, uint32_t* count);

}  // namespace mgroups
