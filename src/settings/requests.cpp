#include "src/settings/requests.h"

#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"

namespace settings {

int16_t exchange_fixed(LibHandle* h, const FixedRequest& kind, uint32_t a1, uint32_t a2, uint32_t a3, int16_t count,
                       void* buffer, uint32_t capacity, frame::MailboxRequest* answered) {
    frame::reset_call_context(h);
    frame::MailboxRequest r{};
    r.wClass = kind.cls;
    r.wCommand = kind.command;
    r.dwArg1 = a1;
    r.dwArg2 = a2;
    r.dwArg3 = a3;
    r.wType = kind.type;
    r.wCount = count;
    const int16_t result = frame::exchange_request(h, &r, buffer, capacity);
    if (answered != nullptr) *answered = r;
    return result;
}

uint32_t mailbox_room(LibHandle* h, const frame::MailboxRequest& r) {
    // The frame's own measure, so a family's check and the exchange's agree.
    return frame::mailbox_payload_room(h, &r, frame::select_mailbox_index(h, &r));
}

}  // namespace settings
