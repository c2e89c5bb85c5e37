// How much of an answer a reader may take. The controller sets an answer's
// element type and count; the exchange copies the payload that type and count
// describe (a type without a payload copies nothing). A reader therefore takes
// the whole records that payload holds, never the bare element count, and
// never more than the room it asked for.
#pragma once

#include <cstdint>

#include "src/frame/mailbox.h"

namespace frame {

// Whole records of `record_bytes` in the payload of `count` elements of
// `type`, at most `room`. A negative or zero count holds none.
inline uint32_t answer_records(uint16_t type, int32_t count, uint32_t record_bytes, uint32_t room) {
    if (record_bytes == 0) return 0;
    const uint32_t n = payload_bytes(type, count) / record_bytes;
    return n < room ? n : room;
}

// The same for an answered request record.
inline uint32_t answer_records(const MailboxRequest& answer, uint32_t record_bytes, uint32_t room) {
    return answer_records(answer.wType, answer.wCount, record_bytes, room);
}

}  // namespace frame
