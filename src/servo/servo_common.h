// What the servo-family files share: classes, payload types and one
// request with a sized buffer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "src/frame/diag_common.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"

namespace servo {

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeNone = 0;
constexpr uint16_t kTypeU32 = frame::kPayloadU32;
constexpr uint16_t kTypeText = frame::kPayloadBytes4;
constexpr uint16_t kTypeBytes = frame::kPayloadBytes;

using frame::exchange_in_buffer;
using frame::sign_extend32;

}  // namespace servo
