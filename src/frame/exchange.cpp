// The synchronous mailbox exchange: choose the mailbox, take its mutex,
// refuse a mailbox that an asynchronous request or a stream holds, post the
// request, poll for the answer within bounds and decode it.
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace frame {
namespace {

constexpr uint16_t kCommandCopyProgram = 0x2094;  // polls until answered
constexpr uint8_t kFlagNibble23 = 0x10;
constexpr uint8_t kFlagWaitable = 0x04;
constexpr uint32_t kBusyBytesPerNode = 20;

// Commands of the 0x2xxx and 0x3xxx ranges that do not get flag 0x04.
constexpr uint16_t kNoWaitFlagCommands[] = {
    0x2021, 0x2022, 0x2023, 0x2024, 0x202D, 0x202E, 0x2030, 0x2074, 0x2075, 0x2076,
    0x2078, 0x2079, 0x208A, 0x208B, 0x208F, 0x20B0, 0x2112, 0x2115, 0x2149, 0x21AE,
};

struct Remap {
    uint16_t from;
    uint16_t to;
};
constexpr Remap kMacroWriteRemap[] = {{0x2008, 0x10B6}, {0x208D, 0x10B7}};

bool in_no_wait_list(uint16_t command) {
    for (uint16_t c : kNoWaitFlagCommands) {
        if (c == command) return true;
    }
    return false;
}

}  // namespace

uint8_t* busy_byte(uint16_t node, uint32_t index, uint32_t cls) {
    uint8_t* map = common_var_map();
    if (map == nullptr || node >= kNodeCount || index >= kMaxMailboxes || cls >= kMailboxClasses) return nullptr;
    return map + 1 + node * kBusyBytesPerNode + index * kMailboxClasses + cls;
}

uint32_t select_mailbox_index(const LibHandle* h, const MailboxRequest* r) {
    if (r->wClass == 2 || r->wClass == 3) return 0;
    const int32_t nibble = static_cast<int16_t>(r->wCommand) >> 12;
    const int32_t cap = static_cast<int32_t>(h->wMailboxCount) - 1;
    return static_cast<uint32_t>(nibble > cap ? cap : nibble);
}

void release_mailbox(LibHandle* h, uint32_t index, uint32_t cls) {
    unlock_mailbox(h, static_cast<int32_t>(index), static_cast<int32_t>(cls));
}

bool mailbox_held_by_other(LibHandle* h, uint32_t index, uint32_t cls) {
    // The mutex is recursive per thread: taken while another handle holds it
    // (a coded lock, a stream), it was that handle's thread taking it again.
    if (!lib_mutex_held_by_other(h, static_cast<int>(index), static_cast<int>(cls))) return false;
    count_mailbox_refusal(h, index, cls);
    release_mailbox(h, index, cls);
    return true;
}

void refuse_reserved_mailbox(LibHandle* h, const MailboxRequest* r) {
    h->DetailError.wNumber = (r->wCommand >= 0x200B && r->wCommand <= 0x200D) ? 6 : 0;
}

int16_t exchange_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity) {
    NodeContext* ctx = h->pNodeContext;
    uint32_t index = select_mailbox_index(h, r);
    bool wait = true;
    bool counted = true;

    if (ctx->cMacroWriteRemap) {
        for (const Remap& m : kMacroWriteRemap) {
            if (r->wCommand == m.from) {
                r->wCommand = m.to;
                r->wClass = 0;
                index = select_mailbox_index(h, r);
                break;
            }
        }
    }
    const uint16_t nibble = static_cast<uint16_t>(r->wCommand >> 12);
    if (nibble == 2 || nibble == 3) {
        if (!(ctx->cFlag10Option && h->cLibOpt32)) r->cFlags |= kFlagNibble23;
        if (!in_no_wait_list(r->wCommand)) r->cFlags |= kFlagWaitable;
        if ((r->cFlags & kFlagWaitable) && h->cWaitLock == 0) wait = false;
    }
    if (r->wCommand == kCommandCopyProgram) counted = false;
    h->cAsyncBusy = 0;

    // A class or index without a mailbox is refused before any table is
    // indexed with it.
    if (r->wClass >= kMailboxClasses || index >= kMaxMailboxes) return kSystemError;
    // A mailbox another process keeps across calls is refused as one this
    // process's other handle keeps, without waiting for its holder.
    if (mailbox_kept_elsewhere(h->wNode, index, r->wClass)) {
        count_mailbox_refusal(h, index, r->wClass);
        note_mailbox_refused();
        refuse_reserved_mailbox(h, r);
        return kBusy;
    }
    bool dead_keeper = false;
    if (lock_mailbox(h, static_cast<int32_t>(index), r->wClass, wait ? kWaitUnlessKept : 0, &dead_keeper) != kOk) {
        if (mailbox_kept(h->wNode, index, r->wClass)) refuse_reserved_mailbox(h, r);
        return kBusy;
    }

    if (busy_byte_set(h->wNode, index, r->wClass)) {
        h->cAsyncBusy = 1;
        release_mailbox(h, index, r->wClass);
        count_mailbox_refusal(h, index, r->wClass);
        note_mailbox_refused();
        return kBusy;
    }
    const MailboxReservation& res = ctx->Reservations[index][r->wClass];
    if (res.pOwner != nullptr) {
        h->cAsyncBusy = res.cPending;
        release_mailbox(h, index, r->wClass);
        refuse_reserved_mailbox(h, r);
        count_mailbox_refusal(h, index, r->wClass);
        note_mailbox_refused();
        return kBusy;
    }
    if (mailbox_held_by_other(h, index, r->wClass)) {
        note_mailbox_refused();
        return kBusy;
    }

    r->wAnswerStatus = 0;
    r->wAnswerWord1 = 0;
    r->wAnswerWord2 = 0;
    r->dwPathIndex = h->wPathIndex;
    if (payload_bytes(r->wType, r->wCount) > capacity) {
        release_mailbox(h, index, r->wClass);
        return kSystemError;  // the request's own payload lies outside its buffer
    }
    int sent = send_mailbox_request(h, r, index, payload);
    if (sent == kMbNotFree &&
        (dead_keeper || (!mailbox_kept(h->wNode, index, r->wClass) && !(holds_global_lock() && mailbox_refusal_noted())))) {
        // Toggles apart while nothing alive holds the mailbox (its keeper
        // died, or its mutex is ours with no request pending and nobody
        // keeping it): what its last owner left running (a stream of a
        // process killed, a cut exchange) is cancelled before this request.
        cancel_orphan(h, r, index);
        r->wAnswerStatus = 0;
        r->wAnswerWord1 = 0;
        r->wAnswerWord2 = 0;
        sent = send_mailbox_request(h, r, index, payload);
    }
    if (sent != kMbDone) {
        release_mailbox(h, index, r->wClass);
        if (sent != kMbNotFree) return kSystemError;
        // A mailbox the controller does not give back: a node open gives
        // the busy result rather than a record with this answer missing.
        note_mailbox_refused();
        return kBusy;
    }

    bool overflow = false;
    int polled = kMbNotFree;
    for (int counter = kExchangePolls; counter != 0;) {
        polled = poll_mailbox_answer(h, r, index, payload, capacity, &overflow);
        if (polled != kMbNotFree) break;
        if (h->cCountPolls && counted) --counter;
        sleep_ms(1);
    }
    if (polled == kMbNotFree) {
        cancel_mailbox_request(h, r, index);
        for (int i = 0; i < kCancelPolls; ++i) {
            if (poll_mailbox_answer(h, r, index, payload, capacity, &overflow) != kMbNotFree) break;
            sleep_ms(1);
        }
        release_mailbox(h, index, r->wClass);
        return kBusy;
    }
    release_mailbox(h, index, r->wClass);
    if (polled != kMbDone) return kSystemError;
    if (overflow) return kControllerData;
    return decode_answer_status(h, r);
}

}  // namespace frame
