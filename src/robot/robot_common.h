// What the robot, 3-D interference check and graphics files share: one
// mailbox request with the answer's byte count, and the bounded text copies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/frame/diag_common.h"
#include "src/frame/mailbox.h"
#include "src/frame/padded_copy.h"
#include "src/frame/results.h"

namespace diag::graphics3d {

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeNone = 0;
constexpr uint16_t kTypeBytes = frame::kPayloadBytes;

using frame::exchange_in_buffer;

// Records of `size` bytes that an element count reports (negative: none).
inline uint32_t reported(int16_t answered, uint32_t size) {
    return answered > 0 ? static_cast<uint32_t>(answered) / size : 0;
}

using frame::sign_extend32;
using frame::sign_extend8;

using frame::copy_zero_padded;

// The length of a text in a field of `width` bytes: a field without a
// terminator counts as full.
inline uint32_t field_length(const void* field, uint32_t width) {
    const void* z = std::memchr(field, 0, width);
    return z == nullptr ? width : static_cast<uint32_t>(static_cast<const uint8_t*>(z) - static_cast<const uint8_t*>(field));
}

}  // namespace diag::graphics3d
