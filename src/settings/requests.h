// The one-request services of this family: one table row per request kind,
// one exchange for all of them.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"

namespace settings {

struct FixedRequest {
    uint16_t cls;
    uint16_t command;
    uint16_t type;  // element type announced with the request
};

// Resets the call context and exchanges the request `kind` with arguments a1, a2, a3
// and `count` elements of payload in `buffer` (capacity bytes: also the
// room for the answer, which is delivered there). *answered receives the
// answered request record (its element type and count) when not null.
int16_t exchange_fixed(LibHandle* h, const FixedRequest& kind, uint32_t a1, uint32_t a2, uint32_t a3, int16_t count,
                       void* buffer, uint32_t capacity, frame::MailboxRequest* answered = nullptr);

// The payload room of the mailbox `r` goes to: from its payload area to where
// the node's next mailbox of the same memory begins (the last one is as long
// as the closest two apart). 0 when the node lays that mailbox out nowhere.
// The writes whose payload the caller sizes check it before anything is sent.
uint32_t mailbox_room(LibHandle* h, const frame::MailboxRequest& r);

// Room for answers a request does not use.
constexpr uint32_t kDiscardBytes = 256;

}  // namespace settings
