// Pieces the history files share: classes, element types, the result codes
// of the family and the exchange of one request.
#pragma once

#include <cstdint>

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

// One request without a request payload: the answer lands in `buffer`
// (capacity bytes; a longer answer is -7 from the exchange). *answer_bytes:
// the bytes the answer's payload holds, capped at the capacity.
inline int16_t exchange(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3,
                        uint16_t type, int32_t count, void* buffer, uint32_t capacity, uint32_t* answer_bytes) {
    frame::MailboxRequest r = frame::make_request(cls, command, a1, a2, type, static_cast<uint32_t>(count), 0, a3);
    const int16_t result = frame::exchange_request(h, &r, capacity > 0 ? buffer : nullptr, capacity);
    if (answer_bytes != nullptr) {
        const uint32_t bytes = result == frame::kOk ? frame::payload_bytes(r.wType, r.wCount) : 0;
        *answer_bytes = bytes < capacity ? bytes : capacity;
    }
    return result;
}

}  // namespace history
