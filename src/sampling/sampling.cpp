// Servo-data sampling: the channel set-ups, the starts of the two sampling
// streams, their readers, cancel and end, the one-shot read and the
// sampling information entries.
#include "src/frame/diag_common.h"
#include "src/sampling/sampling.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "src/datatables/catalogue.h"
#include "src/sampling/sampling_stream.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/spin_lock.h"

namespace sampling {
namespace {

constexpr uint16_t kCmdSetup = 0x2092;
constexpr uint16_t kCmdSetupTriggered = 0x21A9;
constexpr uint16_t kCmdClear = 0x2093;
constexpr uint16_t kCmdStream = 0x005C;
constexpr uint16_t kCmdStreamTriggered = 0x0073;
constexpr uint16_t kCmdOneShot = 0x10D1;
constexpr uint16_t kCmdOneShot2 = 0x209C;
constexpr uint16_t kCmdInfo = 0x2174;
constexpr uint16_t kParamBase = 9800;
constexpr uint16_t kModeStreamed = 0x0400;
constexpr uint32_t kFrameBuffer = 2048;
constexpr uint16_t kStateStoppedWord = 0xFFFF;
using frame::kCallAgain;
// An end's 10: frames are still unread.
constexpr int16_t kFramesUnread = 10;
constexpr int16_t kNotOwner = 13;

// The one-shot lock of the process: the handle whose buffered start opened
// the node's sampling stream. It holds only while that stream is open on
// that handle, so the stream's end, a cancel by its owner and the handle's
// close all let it go, and a refused start never takes it.
struct OneShotLock {
    const LibHandle* owner = nullptr;
    uint16_t node = 0;
    uint32_t index = 0;
};
frame::SpinLock g_lock_mutex;
OneShotLock g_one_shot_lock;

bool lock_holds(const OneShotLock& l) {
    if (l.owner == nullptr) return false;
    const NodeContext* ctx = frame::node_context_of(l.node);
    if (ctx == nullptr || l.index >= static_cast<uint32_t>(kMaxMailboxes)) return false;
    const MailboxReservation& res = ctx->Reservations[l.index][kStreamClass];
    return res.pOwner == l.owner && res.wResCommand == kCmdStream && !res.cPending;
}

using frame::sign_extend32;

// Samples of a channel in one frame, by its source number and rate selector.
uint16_t multiple_of(int16_t source, uint16_t mode, uint32_t base, bool triggered) {
    const uint32_t k = mode & 0x0F;
    if (source >= 0 || (triggered && source == kTriggerSource)) {
        return static_cast<uint16_t>(k >= 1 && k <= 4 ? base << k : base);
    }
    if (source >= -50) return static_cast<uint16_t>(k == 1 ? 2 * base : base);
    return 1;
}

// The channel table holds one handle's set-up: another handle neither
// starts nor reads by it.
bool setup_of_other(const LibHandle* h) {
    const SamplingChannelTable* t = h->pNodeContext != nullptr ? &h->pNodeContext->Sampling : nullptr;
    return t != nullptr && t->pOwner != nullptr && t->pOwner != h;
}

int16_t refuse_not_owner(LibHandle* h) {
    h->DetailError.wNumber = 1;
    return kNotOwner;
}

int16_t setup(LibHandle* h, uint16_t count, const SamplingChannelRecord* channels,
              const SamplingTriggerRecord* triggers, bool triggered) {
    frame::reset_call_context(h);
    if (count == 0 || count > kMaxChannels) return frame::kBadNumber;
    if (channels == nullptr) return frame::kBadData;
    // While a sampling stream is open only its owner changes the channels;
    // the claim keeps other processes' streams from opening meanwhile. It
    // waits for a holder inside its own call (a set-up, a start's re-send
    // and open), never for a stream kept across calls.
    const StreamClaim claim(h, kCmdStream, kCmdStreamTriggered, true);
    if (claim.other) return refuse_not_owner(h);
    uint32_t words[5 * kMaxChannels + 4 * kMaxTriggers] = {};
    uint32_t trigger_channels = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SamplingChannelRecord& c = channels[i];
        words[5 * i] = c.wKind;
        words[5 * i + 1] = sign_extend32(c.wSource);
        words[5 * i + 2] = c.dwSampleCount;
        words[5 * i + 3] = c.wMode;
        words[5 * i + 4] = sign_extend32(c.wExtra);
        if (triggered && c.wSource == kTriggerSource && ++trigger_channels > 1) return frame::kBadData;
    }
    uint32_t trigger_count = 0;
    if (trigger_channels == 1 && triggers != nullptr) {
        for (; trigger_count < kMaxTriggers && triggers[trigger_count].wFirst != 0; ++trigger_count) {
            const SamplingTriggerRecord& t = triggers[trigger_count];
            uint32_t* w = words + 5 * count + 4 * trigger_count;
            w[0] = sign_extend32(t.wFirst);
            w[1] = sign_extend32(t.cSecond);
            w[2] = t.cThird;
            w[3] = t.wFourth;
        }
    }
    const uint32_t n = 5u * count + 4u * trigger_count;
    uint32_t words_sent[std::size(words)];
    std::memcpy(words_sent, words, sizeof words);
    const int16_t sent =
        triggered ? frame::exchange_in_buffer(h, 1, kCmdSetupTriggered, count, trigger_count, 0, frame::kPayloadU32, n,
                                              words, sizeof words)
                  : frame::exchange_in_buffer(h, 1, kCmdSetup, 0, 0, 0, frame::kPayloadU32, n, words, sizeof words);
    if (sent != frame::kOk) return sent;
    SamplingChannelTable* t = table_of(h);
    if (t == nullptr) return frame::kControllerData;
    // The controller holds this handle's channels now, whatever the library
    // can make of them below.
    t->pOwner = h;
    t->wSetupCommand = triggered ? kCmdSetupTriggered : kCmdSetup;
    t->wSetupChannels = triggered ? count : 0;
    t->wSetupTriggers = triggered ? static_cast<uint16_t>(trigger_count) : 0;
    t->wSetupWords = static_cast<uint16_t>(n);
    static_assert(sizeof t->dwSetupWords == sizeof words);
    std::memcpy(t->dwSetupWords, words_sent, sizeof words);
    for (uint32_t i = 0; i < count; ++i) {
        t->Entries[i].dwSampleLimit = 0;
        t->Entries[i].wMultiple = 0;
    }
    uint8_t base = 0;
    if (dt::read_prm_byte_array(h, kParamBase, &base, 1) != 0) {
        // The controller has the channels but the library cannot lay out
        // their frames: no start may use what the table held before.
        t->wFrameSum = 0;
        return frame::kControllerData;
    }
    h->wSamplingChannelCount = count;
    t->wFrameSum = 0;
    int32_t sum = 0;
    bool unusable = false;
    for (uint32_t i = 0; i < count; ++i) {
        const SamplingChannelRecord& c = channels[i];
        if (!(c.wMode & kModeStreamed)) continue;
        const uint16_t m = multiple_of(c.wSource, c.wMode, base, triggered);
        // A multiple of 0 (parameter 9800 is 0) gives frames no sample can
        // be counted in.
        if (m == 0) unusable = true;
        SamplingChannelEntry& e = t->Entries[i];
        e.dwSampleLimit = c.dwSampleCount;
        e.wMultiple = m;
        e.dwRemainder = m != 0 ? c.dwSampleCount % m : 0;
        sum += m;
    }
    // Frames larger than the gathering buffer are refused, as is a set-up
    // whose multiples cannot be formed; the table then holds no channels.
    if (unusable || sum > (triggered ? kMaxFrameSumTriggered : kMaxFrameSum)) {
        for (uint32_t i = 0; i < count; ++i) t->Entries[i] = SamplingChannelEntry{};
        return frame::kBadData;
    }
    t->wFrameSum = static_cast<int16_t>(sum);
    return frame::kOk;
}

void copy_pairs(const SamplingChannelTable& t, uint32_t pairs[16]) {
    if (pairs == nullptr) return;
    for (uint32_t i = 0; i < kMaxChannels; ++i) {
        pairs[2 * i] = t.Entries[i].dwSampleLimit;
        pairs[2 * i + 1] = t.Entries[i].wMultiple;
    }
}

// Another process may have set the controller's channels since this
// handle's set-up: with the streams' mailbox held, the set-up goes to the
// controller again and the stream opens on it, so the frames follow the
// layout the reads distribute by.
int16_t open_stream(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t* payload,
                    uint32_t words, uint32_t pairs[16], int16_t no_channels) {
    SamplingChannelTable* t = table_of(h);
    if (t == nullptr || t->wFrameSum == 0) return no_channels;
    const StreamClaim claim(h, kCmdStream, kCmdStreamTriggered, true);
    // A stream open on the mailbox (this handle's or another's): the open
    // would be refused, and the running stream keeps its channels.
    if (!claim.held) return frame::kBusy;
    uint32_t setup[sizeof t->dwSetupWords / sizeof t->dwSetupWords[0]];
    std::memcpy(setup, t->dwSetupWords, sizeof setup);
    const uint32_t n = std::min<uint32_t>(t->wSetupWords, std::size(setup));
    const int16_t sent = frame::exchange_in_buffer(h, 1, t->wSetupCommand, t->wSetupChannels, t->wSetupTriggers, 0,
                                                   frame::kPayloadU32, n, setup, sizeof setup);
    if (sent != frame::kOk) return sent;
    frame::MailboxRequest r = frame::make_request(kStreamClass, command, a1, a2, frame::kPayloadU32, words, 0, a3);
    int16_t opened = 0;
    {
        PathOneHold path(h);
        opened = frame::open_stream_transfer(h, &r, payload, words * 4);
    }
    if (opened != frame::kOk) return opened;
    copy_pairs(*t, pairs);
    return frame::kOk;
}

bool path_above_count(LibHandle* h, int32_t selector) {
    return selector > static_cast<int32_t>(frame::get_path_count(h));
}

// One record as the readers hand it out: the frame sum, then each channel's
// multiple of samples in host order (never more than the frame sum in all,
// whatever the table says). A short record gives each channel its remainder
// from the data and zeros after it.
void write_record(const SamplingLayout& t, uint32_t channels, int32_t sum, uint32_t header,
                  const uint8_t* buffer, uint32_t have, bool short_record, uint16_t* at, uint16_t* stop_flag) {
    at[0] = static_cast<uint16_t>(sum);
    if (stop_flag != nullptr) *stop_flag = have >= 4 ? frame::load_be16(buffer + 2) : 0;
    const uint32_t last = static_cast<uint32_t>(sum);
    uint32_t put = 1;
    uint32_t taken = header;
    for (uint32_t c = 0; c < channels && put <= last; ++c) {
        const SamplingChannelEntry& e = t.Entries[c];
        const uint32_t m = std::min<uint32_t>(e.wMultiple, last + 1 - put);
        const uint32_t from_data = short_record ? std::min<uint32_t>(e.dwRemainder, m) : m;
        for (uint32_t s = 0; s < m; ++s) {
            if (s < from_data && taken + 2 <= have) {
                at[put++] = frame::load_be16(buffer + taken);
                taken += 2;
            } else {
                at[put++] = 0;
                if (!short_record) taken += 2;
            }
        }
    }
    for (; put <= last; ++put) at[put] = 0;
}

// The two stream readers: records of the frame sum (and, triggered, two
// header words) handed out as a header word and the samples in host order.
int16_t read_frames(LibHandle* h, const SamplingLayout* layout, bool triggered, uint16_t* state, uint16_t* stop_flag,
                    uint32_t* count, uint16_t* records_read, uint16_t* out, uint32_t room) {
    frame::reset_call_context(h);
    if (state == nullptr || count == nullptr || records_read == nullptr || out == nullptr) return frame::kBadData;
    // Taken before the stream is read: the reads wait for data, and the
    // layout must not change between the records of one call.
    if (setup_of_other(h)) return refuse_not_owner(h);
    const SamplingLayout t = layout != nullptr ? *layout : sampling_layout(h);
    PathOneHold path(h);
    frame::MailboxRequest r = frame::make_request(kStreamClass, triggered ? kCmdStreamTriggered : kCmdStream);
    if (!frame::check_stream_owner(h, &r)) {
        h->DetailError.wNumber = 1;
        return kNotOwner;
    }
    *state = 1;
    *records_read = 0;
    const int32_t sum = t.sum;
    // Another handle of the node may have cleared or replaced the channels.
    if (sum <= 0) return frame::kBadData;
    if (sum > (triggered ? kMaxFrameSumTriggered : kMaxFrameSum)) return frame::kControllerData;
    const uint32_t channels = t.channels;
    const uint32_t header = triggered ? 4 : 0;
    const uint32_t record_bytes = 2 * static_cast<uint32_t>(sum) + header;
    const uint32_t wanted = std::min<uint32_t>(*count, room / (static_cast<uint32_t>(sum) + 1));
    uint32_t words = 0;
    uint8_t buffer[kFrameBuffer];
    static_assert(2 * kMaxFrameSum <= kFrameBuffer && 2 * kMaxFrameSumTriggered + 4 <= kFrameBuffer);
    while (*records_read < wanted) {
        const Gathered g = gather_record(h, &r, buffer, record_bytes, WhenEmpty::kWait, triggered);
        const bool complete = g.result == frame::kOk && g.bytes == record_bytes;
        const bool short_record = g.state == kStateEnded && g.bytes > 0 && g.bytes < record_bytes;
        // A record in hand goes out, also with the state that came with it.
        if (complete || short_record) {
            write_record(t, channels, sum, header, buffer, short_record ? g.bytes : record_bytes, short_record,
                         out + words, triggered ? stop_flag : nullptr);
            words += static_cast<uint32_t>(sum) + 1;
            ++*records_read;
        }
        if (g.state == kStateStopped && !triggered) {
            *state = kStateStoppedWord;
            *count = words;
            return frame::kOk;
        }
        if (g.state == kStateFlag10) {
            *count = words;
            return kCallAgain;
        }
        if (g.state == kStateEnded || g.result != frame::kOk) {
            *state = 0;
            *count = words;
            return frame::kOk;
        }
        if (triggered && *stop_flag != 0) break;
    }
    *count = words;
    return frame::kOk;
}

int16_t end_stream(LibHandle* h, uint16_t command, uint8_t mode) {
    PathOneHold path(h);
    frame::MailboxRequest r = frame::make_request(kStreamClass, command);
    return frame::end_stream_transfer(h, &r, mode);
}

}  // namespace

bool sampling_lock_set() {
    const std::lock_guard<frame::SpinLock> lock(g_lock_mutex);
    return lock_holds(g_one_shot_lock);
}
void clear_sampling_lock() {
    const std::lock_guard<frame::SpinLock> lock(g_lock_mutex);
    g_one_shot_lock = OneShotLock{};
}

bool owns_setup(const LibHandle* h) {
    return h->pNodeContext != nullptr && h->pNodeContext->Sampling.pOwner == h;
}

SamplingChannelTable* table_of(LibHandle* h) {
    return h->pNodeContext != nullptr ? &h->pNodeContext->Sampling : nullptr;
}

SamplingLayout sampling_layout(const LibHandle* h) {
    SamplingLayout l{};
    if (h->pNodeContext == nullptr) return l;
    const SamplingChannelTable& t = h->pNodeContext->Sampling;
    std::copy(std::begin(t.Entries), std::end(t.Entries), l.Entries);
    l.sum = t.wFrameSum;
    l.channels = std::min<uint32_t>(h->wSamplingChannelCount, kMaxChannels);
    return l;
}

int32_t frame_sum(const LibHandle* h) { return h->pNodeContext != nullptr ? h->pNodeContext->Sampling.wFrameSum : 0; }

int16_t set_sampling_channels(LibHandle* h, uint16_t count, const SamplingChannelRecord* channels) {
    return setup(h, count, channels, nullptr, false);
}

int16_t set_sampling_channels_trigger(LibHandle* h, uint16_t count, const SamplingChannelRecord* channels,
                                      const SamplingTriggerRecord* triggers) {
    return setup(h, count, channels, triggers, true);
}

int16_t clear_sampling_channels(LibHandle* h) {
    frame::reset_call_context(h);
    const StreamClaim claim(h, kCmdStream, kCmdStreamTriggered, true);
    if (claim.other) return refuse_not_owner(h);
    const int16_t r = frame::exchange_in_buffer(h, 1, kCmdClear, 0, 0, 0, 0, 0, nullptr, 0);
    if (SamplingChannelTable* t = table_of(h)) {
        for (SamplingChannelEntry& e : t->Entries) {
            e.dwSampleLimit = 0;
            e.wMultiple = 0;
        }
        t->wFrameSum = 0;
        t->pOwner = nullptr;
        t->wSetupWords = 0;
    }
    return r;
}

int16_t start_sampling(LibHandle* h, int32_t selector, const uint32_t* start_word, uint32_t pairs[16]) {
    frame::reset_call_context(h);
    if (start_word == nullptr) return frame::kBadData;
    if (setup_of_other(h)) return refuse_not_owner(h);
    if (frame_sum(h) == 0) return frame::kBadData;
    if (path_above_count(h, selector)) return frame::kBadPath;
    uint32_t payload[2] = {sign_extend32(selector), *start_word};
    const int16_t r = open_stream(h, kCmdStream, 0, 0, 0, payload, 2, pairs, frame::kBadData);
    if (r == frame::kOk) {
        // A stream this handle opened without the lock (the slot may have
        // held an earlier handle that took it).
        const std::lock_guard<frame::SpinLock> lock(g_lock_mutex);
        if (g_one_shot_lock.owner == h) g_one_shot_lock = OneShotLock{};
    }
    return r;
}

int16_t start_sampling_b(LibHandle* h, int32_t selector, const uint32_t words[4], uint32_t pairs[16]) {
    frame::reset_call_context(h);
    if (words == nullptr) return frame::kBadData;
    if (setup_of_other(h)) return refuse_not_owner(h);
    if (frame_sum(h) == 0) return frame::kBadData;
    if (path_above_count(h, selector)) return frame::kBadPath;
    uint32_t payload[2] = {sign_extend32(selector), words[3]};
    const int16_t r = open_stream(h, kCmdStream, words[0], words[1], words[2], payload, 2, pairs, frame::kBadData);
    // The lock is this handle's and its stream's: a refused start leaves
    // none behind.
    if (r == frame::kOk) {
        const frame::MailboxRequest s = frame::make_request(kStreamClass, kCmdStream);
        const std::lock_guard<frame::SpinLock> lock(g_lock_mutex);
        g_one_shot_lock = OneShotLock{h, h->wNode, frame::select_mailbox_index(h, &s)};
    }
    return r;
}

int16_t start_sampling_ex(LibHandle* h, int16_t selector, int16_t second, const uint8_t parameters[10],
                          uint32_t pairs[16]) {
    frame::reset_call_context(h);
    if (parameters == nullptr) return frame::kBadData;
    if (setup_of_other(h)) return refuse_not_owner(h);
    if (frame_sum(h) == 0) return frame::kNotAvailable;
    if (path_above_count(h, selector)) return frame::kBadPath;
    uint32_t u32 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    std::memcpy(&u32, parameters, 4);
    std::memcpy(&i16, parameters + 4, 2);
    const int8_t i8 = static_cast<int8_t>(parameters[6]);
    const uint8_t u8 = parameters[7];
    std::memcpy(&u16, parameters + 8, 2);
    uint32_t payload[5] = {u32, sign_extend32(i16), sign_extend32(i8), u8, u16};
    return open_stream(h, kCmdStreamTriggered, sign_extend32(selector), sign_extend32(second), 0, payload, 5, pairs,
                       frame::kNotAvailable);
}

int16_t cancel_sampling(LibHandle* h) {
    frame::reset_call_context(h);
    return end_stream(h, kCmdStream, frame::kEndCancel) == frame::kNotAvailable ? kNotOwner : frame::kOk;
}

int16_t end_sampling(LibHandle* h) {
    frame::reset_call_context(h);
    // Nothing of this handle's to end is no success either.
    const int16_t r = end_stream(h, kCmdStream, 0);
    return r == kFramesUnread || r == frame::kNotAvailable ? kNotOwner : frame::kOk;
}

int16_t end_sampling_ex(LibHandle* h) {
    frame::reset_call_context(h);
    return end_stream(h, kCmdStreamTriggered, frame::kEndCancel) == frame::kNotAvailable ? kNotOwner : frame::kOk;
}

int16_t read_sampling_data(LibHandle* h, uint16_t* state, uint32_t* count, uint16_t* records_read, uint16_t* out,
                           uint32_t room) {
    return read_frames(h, nullptr, false, state, nullptr, count, records_read, out, room);
}

int16_t read_sampling_frames(LibHandle* h, const SamplingLayout& layout, uint16_t* state, uint32_t* count,
                             uint16_t* records_read, uint16_t* out, uint32_t room) {
    return read_frames(h, &layout, false, state, nullptr, count, records_read, out, room);
}

int16_t read_sampling_data_ex(LibHandle* h, uint16_t* state, uint16_t* stop_flag, uint32_t* count,
                              uint16_t* records_read, uint16_t* out, uint32_t room) {
    if (stop_flag == nullptr) return frame::kBadData;
    *stop_flag = 0;
    return read_frames(h, nullptr, true, state, stop_flag, count, records_read, out, room);
}

int16_t read_sampling_one_shot(LibHandle* h, uint16_t* values) {
    if (sampling_lock_set()) return kNotOwner;
    frame::reset_call_context(h);
    if (values == nullptr) return frame::kBadData;
    uint32_t answer[kOneShotWords] = {};
    frame::MailboxRequest r = frame::make_request(0, kCmdOneShot);
    int16_t res = frame::exchange_request(h, &r, answer, sizeof answer);
    if (res == frame::kNotAvailable) {
        r = frame::make_request(1, kCmdOneShot2);
        res = frame::exchange_request(h, &r, answer, sizeof answer);
    }
    if (res != frame::kOk) return res;
    const uint32_t n = std::min<uint32_t>(frame::payload_bytes(r.wType, r.wCount) / 4, kOneShotWords);
    for (uint32_t i = 0; i < n; ++i) values[i] = static_cast<uint16_t>(answer[i]);
    return res;
}

int16_t read_sampling_info(LibHandle* h, int32_t* count, uint8_t* records) {
    frame::reset_call_context(h);
    if (count == nullptr || records == nullptr) return frame::kBadData;
    if (*count < 1) return frame::kBadNumber;
    uint32_t answer[5 * kInfoEntries] = {};
    frame::MailboxRequest r = frame::make_request(1, kCmdInfo, sign_extend32(*count));
    const int16_t res = frame::exchange_request(h, &r, answer, sizeof answer);
    // The entries the answer's payload holds, never more than asked or
    // than the answer buffer holds.
    const uint32_t held = res == frame::kOk ? frame::payload_bytes(r.wType, r.wCount) / 4 : 0;
    const int32_t answered = std::min<int32_t>({r.wCount > 0 ? r.wCount / 5 : 0, *count, static_cast<int32_t>(kInfoEntries)});
    *count = res == frame::kOk ? std::min<int32_t>({static_cast<int32_t>(std::min<uint32_t>(held, sizeof answer / 4) / 5),
                                                    *count, static_cast<int32_t>(kInfoEntries)})
                               : answered;
    if (res != frame::kOk) return res;
    for (int32_t i = 0; i < *count; ++i) {
        const uint32_t* e = answer + 5 * i;
        uint8_t* rec = records + kInfoRecordBytes * static_cast<uint32_t>(i);
        const uint16_t v[3] = {static_cast<uint16_t>(e[0]), static_cast<uint16_t>(e[1]), static_cast<uint16_t>(e[2])};
        std::memcpy(rec, v, sizeof v);
        rec[6] = static_cast<uint8_t>(e[3]);
        rec[7] = static_cast<uint8_t>(e[4]);
    }
    return res;
}

}  // namespace sampling
