// Protected parameters: a protection value and the parameters it guards.
// Every parameter reader withholds them the same way, so that a caller that
// saves and restores parameters sees that something was withheld instead of
// a silent zero. Writes are not affected.
#pragma once

#include <cstdint>
#include <cstring>

#include "nclink_common.h"

namespace settings {

constexpr int16_t kProtectedResult = 7;

constexpr uint32_t kProtectionValues[] = {3210, 3220};  // withheld when nonzero
constexpr uint32_t kProtectedParams[] = {3211, 3221};   // always withheld

// Clears the values of a protected number; true when something was withheld.
inline bool withhold_protected(uint32_t number, ScaledValue* values, uint32_t slots) {
    bool withhold = false;
    for (uint32_t n : kProtectedParams) withhold |= number == n;
    for (uint32_t n : kProtectionValues) {
        if (number != n) continue;
        for (uint32_t k = 0; k < slots; ++k) withhold |= values[k].iValue != 0;
    }
    if (withhold) std::memset(values, 0, sizeof(ScaledValue) * slots);
    return withhold;
}

}  // namespace settings
