// Signed values as the 32-bit words that requests and wide records carry:
// each sign-extended from the width its source has.
#pragma once

#include <cstdint>

namespace frame {

constexpr uint32_t sign_extend8(int8_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }
constexpr uint32_t sign_extend16(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }
// Narrower signed arguments arrive here sign-extended by the conversion.
constexpr uint32_t sign_extend32(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace frame
