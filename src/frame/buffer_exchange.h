// One mailbox request whose payload and answer share the caller's buffer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"

namespace frame {

// `buffer` (capacity bytes) holds the payload and receives the answer, never
// more than it holds (a longer answer is -7 from the exchange). *held: the
// bytes of the answer's payload within the buffer (0 unless the exchange gave
// 0); *answered: the element count standing in the request afterwards.
inline int16_t exchange_in_buffer(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2,
                                  uint32_t a3, uint16_t type, uint32_t count, void* buffer, uint32_t capacity,
                                  uint32_t* held = nullptr, int16_t* answered = nullptr) {
    MailboxRequest r = make_request(cls, command, a1, a2, type, count, 0, a3);
    const int16_t result = exchange_request(h, &r, capacity > 0 ? buffer : nullptr, capacity);
    if (answered != nullptr) *answered = r.wCount;
    if (held != nullptr) *held = result == kOk ? std::min(payload_bytes(r.wType, r.wCount), capacity) : 0;
    return result;
}

}  // namespace frame
