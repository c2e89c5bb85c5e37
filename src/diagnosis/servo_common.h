// What the servo-family files share: classes, payload types and one
// request with a sized buffer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "src/frame/mailbox.h"
#include "src/frame/results.h"

namespace servo {

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeNone = 0;
constexpr uint16_t kTypeU32 = frame::kPayloadU32;
constexpr uint16_t kTypeText = frame::kPayloadBytes4;
constexpr uint16_t kTypeBytes = frame::kPayloadBytes;

inline uint32_t sx(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

// One request: `buffer` (capacity bytes) holds the payload and receives the
// answer, never more than it holds. *answer_bytes: the bytes the answer's
// payload holds, on success.
inline int16_t exchange(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3,
                        uint16_t type, int32_t count, void* buffer, uint32_t capacity,
                        uint32_t* answer_bytes = nullptr) {
    frame::MailboxRequest r = frame::make_request(cls, command, a1, a2, type, static_cast<uint32_t>(count), 0, a3);
    const int16_t result = frame::exchange_request(h, &r, capacity > 0 ? buffer : nullptr, capacity);
    if (answer_bytes != nullptr)
        *answer_bytes = result == frame::kOk ? std::min(frame::payload_bytes(r.wType, r.wCount), capacity) : 0;
    return result;
}

}  // namespace servo
