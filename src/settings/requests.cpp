#include "src/settings/requests.h"

#include <algorithm>
#include <array>
#include <cstddef>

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
    const NodeContext* ctx = h->pNodeContext;
    const uint32_t index = frame::select_mailbox_index(h, &r);
    if (ctx == nullptr || r.wClass >= kMailboxClasses || index >= kMaxMailboxes || h->wPathIndex >= kMaxPaths) return 0;
    const auto laid_out = [](const MailboxAddress& m) { return m.wSpace != 0 || m.dwOffset != 0; };
    const auto offset = [](const MailboxAddress& m) { return m.dwOffset & 0x3FFFFFFu; };
    const MailboxAddress& own = ctx->MailboxAddressTable[r.wClass][h->wPathIndex][index];
    if (!laid_out(own)) return 0;
    // The mailbox offsets in the same memory, in ascending order.
    std::array<uint32_t, kMailboxClasses * kMaxPaths * kMaxMailboxes> offsets{};
    size_t n = 0;
    for (const auto& by_path : ctx->MailboxAddressTable) {
        for (const auto& by_index : by_path) {
            for (const MailboxAddress& m : by_index) {
                if (laid_out(m) && (m.wSpace & 0x1F) == (own.wSpace & 0x1F)) offsets[n++] = offset(m);
            }
        }
    }
    std::sort(offsets.begin(), offsets.begin() + static_cast<std::ptrdiff_t>(n));
    const uint32_t at = offset(own);
    uint32_t length = 0;
    for (size_t k = 0; k < n && length == 0; ++k) {
        if (offsets[k] > at) length = offsets[k] - at;
    }
    if (length == 0) {
        // The last mailbox: as long as the closest two apart.
        for (size_t k = 1; k < n; ++k) {
            const uint32_t d = offsets[k] - offsets[k - 1];
            if (d != 0 && (length == 0 || d < length)) length = d;
        }
    }
    return length > frame::kMbPayload ? length - frame::kMbPayload : 0;
}

}  // namespace settings
