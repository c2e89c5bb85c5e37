// Fixture offsets: the implementations behind the fixture offset exports.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace workofs {

int16_t read_fixofs(LibHandle* h, uint32_t first, int16_t axis, uint32_t* last, uint32_t* count, ScaledValue* values);
int16_t write_fixofs(LibHandle* h, uint32_t first, int16_t axis, uint32_t last, uint32_t count,
                     const ScaledValue* values);
int16_t read_actfixofs(LibHandle* h, int16_t axis, uint32_t* count, uint8_t* number, ScaledValue* values);

}  // namespace workofs
