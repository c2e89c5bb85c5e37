#include "src/state/values.h"

#include <cstring>

namespace state {

ScaledValue* make_value_unset(ScaledValue* destination, const uint32_t* source) {
    destination->iValue = static_cast<int32_t>(*source);
    destination->iDecimals = kDecimalsNotGiven;
    return destination;
}

ScaledValue* make_value_unset_i8(ScaledValue* destination, int8_t source) {
    destination->iValue = source;
    destination->iDecimals = kDecimalsNotGiven;
    return destination;
}

ScaledValue* make_value_unset_i16(ScaledValue* destination, int16_t source) {
    destination->iValue = source;
    destination->iDecimals = kDecimalsNotGiven;
    return destination;
}

uint32_t load_u32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int32_t compute_abs(int32_t v) {
    if (v >= 0 || v == INT32_MIN) return v;
    return -v;
}

}  // namespace state
