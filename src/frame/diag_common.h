// What the diagnosis families share: the word a signed argument travels in,
// the transfer selector, the result 10 of the stream readers, and one
// mailbox request whose answer stays in the caller's buffer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"

namespace diag {

// A signed argument as its 32-bit request word (sign-extended).
constexpr uint32_t sx(int32_t v) { return static_cast<uint32_t>(v); }
constexpr uint32_t low16(uint32_t w) { return w & 0xFFFF; }

// The controller's transfer channel selector (0 without a node).
inline uint16_t transfer_selector(const LibHandle* h) {
    return h->pNodeContext != nullptr ? h->pNodeContext->wTransferSelector : 0;
}

// A stream read's 10: no data has come yet (call again).
constexpr int16_t kNoDataYet = 10;

// One request: `buffer` (capacity bytes) holds the payload and receives the
// answer, never more than it holds (a longer answer is -7 from the
// exchange). *held: the bytes of the answer's payload within the buffer (0
// unless the exchange gave 0); *answered: the element count standing in the
// request afterwards.
inline int16_t exchange(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3,
                        uint16_t type, uint32_t count, void* buffer, uint32_t capacity, uint32_t* held = nullptr,
                        int16_t* answered = nullptr) {
    frame::MailboxRequest r = frame::make_request(cls, command, a1, a2, type, count, 0, a3);
    const int16_t result = frame::exchange_request(h, &r, capacity > 0 ? buffer : nullptr, capacity);
    if (answered != nullptr) *answered = r.wCount;
    if (held != nullptr) *held = result == frame::kOk ? std::min(frame::payload_bytes(r.wType, r.wCount), capacity) : 0;
    return result;
}

}  // namespace diag
