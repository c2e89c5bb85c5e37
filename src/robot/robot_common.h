// What the robot, interference check and graphics files share: one mailbox
// request with the answer's byte count, and the bounded text copies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/frame/diag_common.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"

namespace robot::common {

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeNone = 0;
constexpr uint16_t kTypeBytes = frame::kPayloadBytes;

using diag::exchange;

// Records of `size` bytes that an element count reports (negative: none).
inline uint32_t reported(int16_t answered, uint32_t size) {
    return answered > 0 ? static_cast<uint32_t>(answered) / size : 0;
}

using diag::sx;
inline uint32_t sx8(int8_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

// Bytes up to the first zero (at most n), the rest of the n bytes zero.
inline void copy_text(void* dst, const void* src, uint32_t n) {
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    uint32_t i = 0;
    for (; i < n && s[i] != 0; ++i) d[i] = s[i];
    for (; i < n; ++i) d[i] = 0;
}

// The length of a text in a field of `width` bytes: a field without a
// terminator counts as full.
inline uint32_t field_length(const void* field, uint32_t width) {
    const void* z = std::memchr(field, 0, width);
    return z == nullptr ? width : static_cast<uint32_t>(static_cast<const uint8_t*>(z) - static_cast<const uint8_t*>(field));
}

}  // namespace robot::common
