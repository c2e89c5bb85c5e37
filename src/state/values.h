// Small value operations shared by the fronts of several families.
#pragma once

#include <cstdint>

#include "nclink_common.h"

namespace state {

constexpr int32_t kDecimalsNotGiven = -1;

// The u32 at `source` as the value, decimal places not given.
ScaledValue* make_value_unset(ScaledValue* destination, const uint32_t* source);
// The signed byte or word sign-extended, decimal places not given.
ScaledValue* make_value_unset_i8(ScaledValue* destination, int8_t source);
ScaledValue* make_value_unset_i16(ScaledValue* destination, int16_t source);
// The 32-bit word at p as it lies in memory (p need not be aligned).
uint32_t load_u32(const void* p);
// |v|; the most negative value stays as it is.
int32_t compute_abs(int32_t v);

}  // namespace state
