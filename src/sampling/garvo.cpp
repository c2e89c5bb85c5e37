// Garvo sampling: a start that names the channels, a stream of fixed-length
// records handed out record by record, and the end.
#include <algorithm>
#include <cstring>

#include "src/frame/diag_common.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/sampling/sampling.h"
#include "src/sampling/sampling_stream.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace sampling {
namespace {

constexpr uint16_t kCmdStart = 0x2105;
constexpr uint16_t kCmdStop = 0x2106;
constexpr uint16_t kCmdStream = 0x006C;
using frame::kCallAgain;

struct BitCheck {
    uint16_t number;
    uint8_t mask;
};
constexpr BitCheck kEnabled[] = {{9936, 0x10}, {9915, 0x04}, {9968, 0x01}};

// The streams' mailbox carries a stream another handle keeps: its garvo
// run or a sampling stream, which this handle's start or end must not stop.
bool another_handles_stream(LibHandle* h) {
    const frame::MailboxRequest r = frame::make_request(kStreamClass, kCmdStream);
    const uint32_t index = frame::select_mailbox_index(h, &r);
    if (index >= static_cast<uint32_t>(kMaxMailboxes)) return false;
    const LibHandle* owner = h->pNodeContext->Reservations[index][kStreamClass].pOwner;
    return owner != nullptr && owner != h;
}

int16_t send_stop(LibHandle* h) {
    frame::MailboxRequest r = frame::make_request(1, kCmdStop);
    return frame::exchange_request(h, &r, nullptr, 0);
}

// A run whose handle goes without ending it: its stream and the
// controller's sampling both stop, as at its own end.
void stop_kept_garvo(LibHandle* h, uint32_t index, uint32_t cls) {
    frame::end_kept_stream(h, index, cls);
    // The stop waits for its answer: a close that may not wait leaves the
    // sampling to the next start, which takes it over.
    if (!frame::end_steps_unwaited(h)) send_stop(h);
}

// A second hold of the streams' mailbox for the end of this handle's own
// stream, taken when the claim found the stream this handle's.
struct OwnRunHold {
    LibHandle* h;
    uint32_t index;
    bool held = false;
    OwnRunHold(LibHandle* handle, const StreamClaim& claim) : h(handle), index(claim.index) {
        if (claim.held || index >= static_cast<uint32_t>(kMaxMailboxes)) return;
        if (h->pNodeContext->Reservations[index][kStreamClass].pOwner != h) return;
        held = frame::lock_mailbox(h, static_cast<int32_t>(index), kStreamClass, 0) == frame::kOk;
    }
    ~OwnRunHold() {
        if (held) frame::unlock_mailbox(h, static_cast<int32_t>(index), kStreamClass);
    }
    OwnRunHold(const OwnRunHold&) = delete;
    OwnRunHold& operator=(const OwnRunHold&) = delete;
};

}  // namespace

int16_t start_garvo_sampling(LibHandle* h, uint16_t count, const uint8_t* channels) {
    frame::reset_call_context(h);
    // A record holds six channel words: more would run past the caller's records.
    if (count > NCL_GARVO_CHANNELS) return frame::kBadNumber;
    if (channels == nullptr && count > 0) return frame::kBadData;
    if (h->pNodeContext == nullptr) return frame::kControllerData;
    // The channel count and the controller's sampling are the stream
    // owner's: another handle's start changes and sends nothing. The claim
    // holds the streams' mailbox from the channel list to the open, so no
    // other process's stream opens in between, and the stop after a failed
    // open never ends another process's run.
    const StreamClaim claim(h, kCmdStream, kCmdStream, false);
    if (claim.other || another_handles_stream(h)) return frame::kNotAvailable;
    h->pNodeContext->wGarvoChannelCount = count;
    uint8_t payload[NCL_GARVO_CHANNELS] = {};
    if (count > 0) std::memcpy(payload, channels, count);
    frame::MailboxRequest r = frame::make_request(1, kCmdStart, 0, 0, frame::kPayloadBytes4, count);
    const int16_t sent = frame::exchange_request(h, &r, payload, sizeof payload);
    if (sent == frame::kSystemError) return frame::kBadNumber;
    if (sent == frame::kBadData) h->DetailError.wDataNumber = static_cast<uint16_t>(r.wAnswerWord1);
    if (sent != frame::kOk) return sent;
    frame::MailboxRequest s = frame::make_request(kStreamClass, kCmdStream);
    int16_t opened = 0;
    {
        PathOneHold path(h);
        opened = frame::open_stream_transfer(h, &s, nullptr, 0);
        if (opened == frame::kOk) frame::set_stream_end_step(h, &s, &stop_kept_garvo);
    }
    if (opened == frame::kOk) return opened;
    const int16_t stopped = send_stop(h);
    return stopped != frame::kOk ? stopped : opened;
}

int16_t read_garvo_sampling(LibHandle* h, uint32_t* count, GarvoSampleRecord* records) {
    frame::reset_call_context(h);
    if (count == nullptr || records == nullptr) return frame::kBadData;
    for (const BitCheck& b : kEnabled) {
        uint8_t set = 0;
        if (dt::test_prm_bit(h, b.number, b.mask, &set) != 0) return frame::kControllerData;
        if (set == 0) return frame::kNoCapability;
    }
    PathOneHold path(h);
    frame::MailboxRequest r = frame::make_request(kStreamClass, kCmdStream);
    if (!frame::check_stream_owner(h, &r)) {
        h->DetailError.wNumber = 1;
        return frame::kNotAvailable;
    }
    const uint32_t channels = h->pNodeContext != nullptr ? h->pNodeContext->wGarvoChannelCount : 0;
    if (channels > NCL_GARVO_CHANNELS) return frame::kControllerData;
    const uint32_t length = (channels + 2) * 2;
    uint8_t buffer[(NCL_GARVO_CHANNELS + 2) * 2];
    uint32_t n = 0;
    while (n < *count) {
        const Gathered g = gather_record(h, &r, buffer, length, WhenEmpty::kReturnIfNothing);
        if (g.bytes == length) {
            GarvoSampleRecord& rec = records[n];
            rec.wHeader[0] = frame::load_be16(buffer);
            rec.wHeader[1] = frame::load_be16(buffer + 2);
            for (uint32_t c = 0; c < channels; ++c) rec.wChannel[c] = frame::load_be16(buffer + 4 + 2 * c);
            ++n;
        }
        // Records converted before an end state are handed out with it.
        if (g.state == kStateStopped) {
            *count = n;
            frame::sleep_ms(1);
            return frame::kOk;
        }
        if (g.state == kStateFlag10) {
            *count = n;
            return kCallAgain;
        }
        if (g.state == kStateEnded) {
            *count = n;
            return frame::kOk;
        }
        if (g.result == kCallAgain) {
            *count = n;
            frame::sleep_ms(1);
            return frame::kOk;
        }
        if (g.result != frame::kOk) {
            *count = 0;
            return g.result;
        }
    }
    *count = n;
    return frame::kOk;
}

int16_t end_garvo_sampling(LibHandle* h) {
    frame::reset_call_context(h);
    // Only the stream's owner (or anyone when nobody holds it, in any
    // process) stops the controller's sampling. The claim holds the streams'
    // mailbox from the test to the stop, so no other process's run starts in
    // between and is stopped by it; it waits for a holder inside its own
    // call (a start), never for a stream kept across calls.
    if (h->pNodeContext == nullptr) return frame::kControllerData;
    const StreamClaim claim(h, kCmdStream, kCmdStream, true);
    if (claim.other || another_handles_stream(h)) return frame::kNotAvailable;
    // This handle's own run: the stream's hold goes with its end below, so
    // the stop is sent under a hold of the end's own (the mutex is this
    // thread's already when the run was started here).
    const OwnRunHold own(h, claim);
    PathOneHold path(h);
    frame::MailboxRequest r = frame::make_request(kStreamClass, kCmdStream);
    int16_t result = frame::end_stream_transfer(h, &r, frame::kEndCancel);
    if (result == frame::kNotAvailable) result = frame::kOk;
    const int16_t stopped = send_stop(h);
    return stopped != frame::kOk ? stopped : result;
}

}  // namespace sampling

extern "C" {

NCL_API int16_t cnc_stgarvosmpl(uint16_t handle, uint16_t count, const uint8_t* channels) {
    return frame::guarded(handle, NCL_GUARD(cnc_stgarvosmpl), [&](LibHandle* h) -> int16_t {
        if (channels == nullptr) return frame::kBadData;
        return sampling::start_garvo_sampling(h, count, channels);
    });
}

NCL_API int16_t cnc_rdgarvosmpl(uint16_t handle, uint32_t* count, GarvoSampleRecord* records) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdgarvosmpl),
                          [&](LibHandle* h) { return sampling::read_garvo_sampling(h, count, records); });
}

NCL_API int16_t cnc_edgarvosmpl(uint16_t handle) {
    return frame::guarded(handle, NCL_GUARD(cnc_edgarvosmpl),
                          [&](LibHandle* h) { return sampling::end_garvo_sampling(h); });
}

}  // extern "C"
