// Pieces the history files share: classes, element types, the result codes
// of the family and the exchange of one request.
#pragma once

#include <cstdint>

#include "src/frame/diag_common.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"

namespace history {

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeNone = 0;
constexpr uint16_t kTypeU32 = frame::kPayloadU32;
constexpr uint16_t kTypeQuads = frame::kPayloadU32Quads;

constexpr int16_t kNotInUse = 9;  // switched off by a parameter
constexpr int16_t kRingFull = 10;

using frame::exchange_in_buffer;
using diag::low16;

// The selector above 1 lets a pass try the newest request.
inline uint16_t selector(const LibHandle* h) { return diag::transfer_selector(h); }

}  // namespace history
