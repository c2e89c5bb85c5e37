/*
 * Gathers records of a given size from a controller stream, chunk by chunk, and settles who holds
 * the stream's mailbox. Both ownership checks look first at this process's reservation table,
 * which names an owner and a command. When it names no owner they try the mailbox mutex, which
 * shows a hold by another process. The probe gives the mutex straight back, while a claim keeps it
 * until it is destroyed.
 */
#include "src/frame/diag_common.h"
#include "src/sampling/sampling_stream.h"

#include "src/frame/async.h"
#include "src/frame/results.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"

namespace sampling {

using frame::kCallAgain;

Gathered gather_record(LibHandle* h, frame::MailboxRequest* r, uint8_t* buffer, uint32_t want, WhenEmpty empty,
                       bool ignore_stopped) {
    uint32_t bytes = 0;
    while (bytes < want) {
        uint32_t n = want - bytes;
        uint16_t state = 0;
        const int16_t res = frame::read_stream_chunk(h, r, &n, buffer + bytes, &state);
        // More than was asked for is refused before it is added to bytes, which would otherwise
        // pass want.
        if (n > want - bytes) return {frame::kControllerData, bytes, 0};
        if (ignore_stopped && state == kStateStopped) state = 0;
        const bool nothing = (res == kCallAgain && state == 0) || (res == frame::kOk && n == 0 && state == 0);
        if (nothing) {
            if (empty == WhenEmpty::kReturnIfNothing && bytes == 0) return {kCallAgain, 0, 0};
            frame::sleep_ms(1);
            continue;
        }
        if (res != frame::kOk) return {res, bytes, state};
        bytes += n;
        // A state ends the record even when it is short, so the caller has to compare bytes with
        // what it wanted.
        if (state != 0) return {frame::kOk, bytes, state};
    }
    return {frame::kOk, bytes, 0};
}

bool stream_held_by_other(LibHandle* h, uint16_t command) {
    if (h->pNodeContext == nullptr) return false;
    PathOneHold path(h);
    const frame::MailboxRequest r = frame::make_request(kStreamClass, command);
    const uint32_t index = frame::select_mailbox_index(h, &r);
    if (index >= static_cast<uint32_t>(kMaxMailboxes) || r.wClass >= kMailboxClasses) return false;
    const MailboxReservation& res = h->pNodeContext->Reservations[index][r.wClass];
    if (res.pOwner == h) return false;
    // Within this process another owner counts when its stream is the one asked about; a stream of
    // another command gives false.
    if (res.pOwner != nullptr) return res.wResCommand == command;
    // One try, no wait: a hold by another process is its open stream.
    if (frame::lock_mailbox(h, static_cast<int32_t>(index), r.wClass, 0) != frame::kOk) return true;
    frame::unlock_mailbox(h, static_cast<int32_t>(index), r.wClass);
    return false;
}

StreamClaim::StreamClaim(LibHandle* handle, uint16_t a, uint16_t b, bool wait) : h(handle) {
    if (h->pNodeContext == nullptr) return;
    const frame::MailboxRequest r = frame::make_request(kStreamClass, a);
    index = frame::select_mailbox_index(h, &r);
    if (index >= static_cast<uint32_t>(kMaxMailboxes)) return;
    const MailboxReservation& res = h->pNodeContext->Reservations[index][kStreamClass];
    if (res.pOwner != nullptr) {
        other = res.pOwner != h && (res.wResCommand == a || res.wResCommand == b);
        return;
    }
    // A start waits for another holder inside its call, never for a stream
    // another process keeps open across calls (that gives -1, as in-process).
    if (frame::lock_mailbox(h, static_cast<int32_t>(index), kStreamClass, wait ? frame::kWaitUnlessKept : 0) !=
        frame::kOk) {
        other = true;
        return;
    }
    // The mutex is recursive per thread: another handle of this thread may
    // hold it (the check gives it back then).
    if (frame::mailbox_held_by_other(h, index, kStreamClass)) {
        other = true;
        return;
    }
    // Set on this path alone, so the destructor unlocks exactly when the lock was taken and kept
    // here.
    held = true;
}

StreamClaim::~StreamClaim() {
    if (held) frame::unlock_mailbox(h, static_cast<int32_t>(index), kStreamClass);
}

}  // namespace sampling
