// What the diagnosis families share: the frame's request and sign-extension
// helpers under the names the files use, and the transfer selector.
#pragma once

#include <algorithm>
#include <cstdint>

#include "src/frame/buffer_exchange.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/sign_extend.h"

namespace diag {

using frame::exchange_in_buffer;
using frame::sign_extend32;
constexpr uint32_t low16(uint32_t w) { return w & 0xFFFF; }

// The controller's transfer channel selector (0 without a node).
inline uint16_t transfer_selector(const LibHandle* h) {
    return h->pNodeContext != nullptr ? h->pNodeContext->wTransferSelector : 0;
}

}  // namespace diag
