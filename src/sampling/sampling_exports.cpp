// The sampling exports and the trace channels built on them: the fronts
// widen the caller's records, distribute the frames into the caller's
// channel buffers and count what each channel has received.
#include <algorithm>
#include <cstring>

#include "nclink_cnc.h"
#include "nclink_sampling.h"
#include "nclink_settings.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/sampling/sampling.h"
#include "src/sampling/sampling_stream.h"
#include "src/frame/detail_error.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/settings/params.h"

namespace {

using frame::guarded;

// Size in bytes of the stack buffer that one read fills: 1536 words of 16 bits.
constexpr uint32_t kWorkBytes = 3072;
constexpr uint32_t kChannels = sampling::kMaxChannels;
constexpr int32_t kLibOptParamAxes = 2;
constexpr uint16_t kCmdStream = 0x005C;
constexpr int16_t kNotOwner = 13;

using sampling::table_of;

// Run after a successful start, so that the sample limits in distribute count from zero for the
// new run; a handle without a table is left alone.
void clear_delivered(LibHandle* h) {
    if (SamplingChannelTable* t = table_of(h)) std::fill(std::begin(t->DeliveredCounts), std::end(t->DeliveredCounts), 0u);
}

// Hands the frames of one read to the channel buffers: each channel takes
// its multiple of samples from a frame until its sample limit is reached.
void distribute(LibHandle* h, const sampling::SamplingLayout& l, const uint16_t* frames, uint32_t frame_count,
                uint16_t** positions, SamplingChannelBuffer* buffers) {
    SamplingChannelTable* t = table_of(h);
    const uint32_t sum = static_cast<uint32_t>(l.sum);
    for (uint32_t f = 0; f < frame_count; ++f) {
        // A frame is one leading word followed by sum sample words, and the leading word is
        // skipped. With a sum of 5 the third frame (f = 2) starts at word 12 and its samples at
        // word 13.
        const uint16_t* samples = frames + static_cast<size_t>(f) * (sum + 1) + 1;
        uint32_t offset = 0;
        for (uint32_t c = 0; c < l.channels; ++c) {
            const uint32_t m = l.Entries[c].wMultiple;
            // A channel with multiple 0 takes no words of the frame. Its position is null and its
            // buffer unchecked, so it must be passed over before anything is written.
            if (m == 0) continue;
            // Multiples that add up to more than the frame's sum stop here, before the copy would
            // run into the next frame.
            if (offset + m > sum) break;
            // Both values are held in 64 bits so that delivered + m cannot wrap round near a limit
            // of 4294967295.
            const uint64_t limit = l.Entries[c].dwSampleLimit;
            const uint64_t delivered = t->DeliveredCounts[c];
            uint32_t take = m;
            // Limit 10 with 8 delivered and a multiple of 4 takes 2 samples; the next frame then
            // takes 0.
            if (delivered + m > limit) take = delivered >= limit ? 0 : static_cast<uint32_t>(limit - delivered);
            std::memcpy(positions[c], samples + offset, take * sizeof(uint16_t));
            positions[c] += take;
            // Runs on across read calls until the next start, whereas the caller's pCount is reset
            // by read_samples on each call.
            t->DeliveredCounts[c] += take;
            *buffers[c].pCount += take;
            // Moves by the full multiple even when fewer samples were taken, otherwise the next
            // channel would read this one's leftovers.
            offset += m;
        }
    }
}

// The caller's array holds one buffer per channel of this handle's set-up:
// every step works from one copy of the layout, bounded by that count.
int16_t read_samples(LibHandle* h, int16_t* status, int32_t frames, SamplingChannelBuffer* buffers) {
    if (status == nullptr || buffers == nullptr) return frame::kBadData;
    const SamplingChannelTable* t = table_of(h);
    if (t == nullptr) return frame::kBadData;
    // The layout is another handle's set-up: its limits do not size this
    // caller's buffers.
    if (t->pOwner != nullptr && !sampling::owns_setup(h)) {
        h->DetailError.wNumber = 1;
        return kNotOwner;
    }
    const sampling::SamplingLayout l = sampling::sampling_layout(h);
    const int32_t sum = l.sum;
    const uint32_t n = l.channels;
    bool any = false;
    for (uint32_t c = 0; c < n; ++c) any = any || l.Entries[c].wMultiple != 0;
    if (!any || sum <= 0 || sum > sampling::kMaxFrameSum) {
        // A handle without channels of its own reading another's stream.
        if (!sampling::stream_held_by_other(h, kCmdStream)) return frame::kBadData;
        h->DetailError.wNumber = 1;
        return kNotOwner;
    }
    // The buffers are checked before the first count is reset, so a refused call leaves the
    // caller's memory as it was. Channels with multiple 0 may have null pointers.
    for (uint32_t c = 0; c < n; ++c) {
        if (l.Entries[c].wMultiple != 0 && (buffers[c].pSamples == nullptr || buffers[c].pCount == nullptr))
            return frame::kBadData;
    }
    const uint32_t frame_words = static_cast<uint32_t>(sum) + 1;
    // A sum of 5 gives 6 words or 12 bytes a frame, hence 256 frames a call; a sum of 1024 gives
    // 2050 bytes and 1 frame.
    const uint32_t per_call = kWorkBytes / (2 * frame_words);  // at least 1: the sum is at most 1024
    uint16_t work[kWorkBytes / 2];
    uint16_t* positions[kChannels] = {};
    for (uint32_t c = 0; c < n; ++c) {
        if (l.Entries[c].wMultiple == 0) continue;
        positions[c] = buffers[c].pSamples;
        *buffers[c].pCount = 0;
    }
    // With frames at zero or below the loop does not run: the counts are 0, status stays unwritten
    // and the result is kOk.
    int32_t remaining = frames;
    while (remaining > 0) {
        uint16_t state = 1;
        uint16_t read = 0;
        // Goes in as the number of frames wanted and is afterwards taken as the number of words
        // received, which is why it is divided by frame_words below.
        uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(remaining), per_call);
        const int16_t r = sampling::read_sampling_frames(h, l, &state, &count, &read, work, kWorkBytes / 2);
        // Frames already taken from the stream go to the channels with
        // whatever ended the read.
        const uint32_t got = std::min<uint32_t>({read, per_call, count / frame_words});
        // got is the smallest of three bounds, which keeps distribute within work: 10 frames
        // reported with 30 words of 6-word frames hand out 5.
        distribute(h, l, work, got, positions, buffers);
        if (r != frame::kOk) return r;
        *status = static_cast<int16_t>(state);
        // A state other than 1 or an empty read ends the call early with kOk; the caller sees the
        // shortfall in its channel counts.
        if (state != 1 || read == 0) return frame::kOk;
        remaining -= read;
    }
    return frame::kOk;
}

// The trace kinds' data codes.
constexpr int16_t kServoCodes[27] = {5,  4,  1,  2,  3,  22, 7,  25, 50, 99, 23, 113, 114, 48,
                                     75, 78, 81, 84, 49, 76, 79, 82, 85, 51, 52, 65,  66};
constexpr int16_t kSpindleCodes[9] = {15, 1, 3, 4, 22, 31, 32, 2, 39};
constexpr int16_t kSpindleCodeBit7 = 13;
constexpr int16_t kDiagSpindle = 400;
constexpr int16_t kParamAxisKind = 1023;

using frame::refuse_with_detail;

// Checks the trace channels one by one, translates each into a SamplingChannelSetting and hands
// the finished set to cnc_sdsetchnl. Since that call comes last, no channel is set when one is
// refused. The number given to refuse_with_detail tells the fields apart: 3 limit, 20 kind, 21
// number, 22 axis, 23 attribute.
int16_t trace_set(uint16_t handle, LibHandle* h, int16_t count, int32_t limit, const TraceChannelSetting* channels) {
    if (count < 1 || count > static_cast<int16_t>(kChannels)) return frame::kBadNumber;
    if (channels == nullptr) return frame::kBadData;
    // -1 passes as the largest limit: the cast to uint32_t below turns it into 4294967295 samples.
    if (limit < 8 && limit != -1) return refuse_with_detail(h, 3);
    SamplingChannelSetting built[kChannels] = {};
    const int32_t servo_axes = frame::get_node_servo_axis_total(h);
    const int32_t spindles = frame::get_node_spindle_total(h);
    for (int16_t i = 0; i < count; ++i) {
        const TraceChannelSetting& c = channels[i];
        if (c.cNumber < 1 || c.cNumber > 8) return refuse_with_detail(h, 21);
        // The sign picks the group: positive numbers are servo axes, negative ones spindles, and 0
        // is neither. With 2 spindles -2 passes and -3 is refused.
        if (c.cAxis == 0 || (c.cAxis > 0 && c.cAxis > servo_axes) || (c.cAxis < 0 && -c.cAxis > spindles))
            return refuse_with_detail(h, 22);
        if (c.wAttribute > 15) return refuse_with_detail(h, 23);
        int16_t code = 0;
        if (c.cAxis < 0) {
            ParamDataRecord diag{};
            if (settings::read_prm_core(frame::kGuardPlain, handle, kDiagSpindle, 0, 5, &diag,
                                        settings::read_diag_records) != frame::kOk)
                return frame::kSystemError;
            if (c.wKind < 0 || c.wKind > 8) return refuse_with_detail(h, 20);
            code = c.wKind == 0 && (static_cast<uint8_t>(diag.u.cValues[0]) & 0x80) ? kSpindleCodeBit7
                                                                                     : kSpindleCodes[c.wKind];
        } else {
            if (c.wKind < 0 || c.wKind > 26) return refuse_with_detail(h, 20);
            code = kServoCodes[c.wKind];
            // Parameter 1023 for every axis of the node takes library
            // option 2; the caller's setting comes back afterwards.
            int32_t saved = 0;
            int32_t size = 4;
            cnc_getlibopt(handle, kLibOptParamAxes, &saved, &size);
            const int32_t on = 1;
            cnc_setlibopt(handle, kLibOptParamAxes, &on, 4);
            ParamDataRecord kinds{};
            const int32_t room = std::min<int32_t>(4 + frame::get_node_axis_total(h), sizeof kinds);
            const int16_t r = settings::read_prm_core(frame::kGuardPlain, handle, kParamAxisKind, -1,
                                                      static_cast<int16_t>(room), &kinds, settings::read_prm_records);
            // Restored before r is looked at, so a read that returns an error leaves the caller's
            // option in place as well.
            cnc_setlibopt(handle, kLibOptParamAxes, &saved, 4);
            if (r != frame::kOk) return frame::kSystemError;
            const int8_t v = c.cAxis <= room - 4 ? kinds.u.cValues[c.cAxis - 1] : 0;
            // A positive even value negates the code: servo kind 0 has code 5 and goes out as -5
            // when the axis's value is 2.
            if (v > 0 && v % 2 == 0) code = static_cast<int16_t>(-code);
        }
        built[i].cNumber = c.cNumber;
        built[i].cAxis = c.cAxis;
        built[i].dwSampleLimit = static_cast<uint32_t>(limit);
        // Attribute 3 gives 3 * 4096 + 3072 = 15360, or 0x3C00: the attribute fills the top four
        // bits, which is why 15 is its maximum.
        built[i].wFlags = static_cast<uint16_t>(c.wAttribute * 4096u + 0x0C00u);
        built[i].wDataCode = code;
    }
    return cnc_sdsetchnl(handle, count, built);
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_sdsetchnl(uint16_t handle, int16_t count, const SamplingChannelSetting* channels) {
    return guarded(handle, NCL_GUARD(cnc_sdsetchnl), [&](LibHandle* h) -> int16_t {
        if (count < 1 || count > static_cast<int16_t>(kChannels)) return frame::kBadNumber;
        if (channels == nullptr) return frame::kBadData;
        sampling::SamplingChannelRecord wide[kChannels] = {};
        for (int16_t i = 0; i < count; ++i) {
            wide[i].wKind = static_cast<uint16_t>(static_cast<int16_t>(channels[i].cNumber));
            wide[i].wSource = channels[i].cAxis;
            wide[i].dwSampleCount = channels[i].dwSampleLimit;
            wide[i].wMode = channels[i].wFlags;
            wide[i].wExtra = channels[i].wDataCode;
        }
        return sampling::set_sampling_channels(h, static_cast<uint16_t>(count), wide);
    });
}

NCL_API int16_t cnc_sdclrchnl(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_sdclrchnl), [&](LibHandle* h) { return sampling::clear_sampling_channels(h); });
}

NCL_API int16_t cnc_sdstartsmpl(uint16_t handle, int16_t path, uint32_t value, uint16_t multiples[8]) {
    return guarded(handle, NCL_GUARD(cnc_sdstartsmpl), [&](LibHandle* h) -> int16_t {
        if (multiples == nullptr) return frame::kBadData;
        uint32_t pairs[16] = {};
        const int16_t r = sampling::start_sampling(h, path, &value, pairs);
        if (r != frame::kOk) return r;
        // pairs holds two words per channel and the second is the multiple: channel index 3 takes
        // pairs[7]. kChannels entries are written however few channels are set up, so the caller's
        // array needs its full size.
        for (uint32_t i = 0; i < kChannels; ++i) multiples[i] = static_cast<uint16_t>(pairs[2 * i + 1]);
        // Comes after the check of r: a failed start keeps the counts of the run before it.
        clear_delivered(h);
        return r;
    });
}

// a1 and a3 are sign-extended to 32 bits, so -1 becomes 0xFFFFFFFF. The pairs that
// start_sampling_b fills are dropped; a caller of this form gets no multiples.
NCL_API int16_t cnc_sdstartsmplb(uint16_t handle, int16_t a1, uint32_t a2, int16_t a3, int16_t path, uint32_t value) {
    return guarded(handle, NCL_GUARD(cnc_sdstartsmplb), [&](LibHandle* h) -> int16_t {
        const uint32_t words[4] = {static_cast<uint32_t>(static_cast<int32_t>(a1)), a2,
                                   static_cast<uint32_t>(static_cast<int32_t>(a3)), value};
        uint32_t pairs[16] = {};
        const int16_t r = sampling::start_sampling_b(h, path, words, pairs);
        if (r == frame::kOk) clear_delivered(h);
        return r;
    });
}

NCL_API int16_t cnc_sdcancelsmpl(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_sdcancelsmpl), [&](LibHandle* h) { return sampling::cancel_sampling(h); });
}

NCL_API int16_t cnc_sdreadsmpl(uint16_t handle, int16_t* status, int32_t frames, SamplingChannelBuffer* channels) {
    return guarded(handle, NCL_GUARD(cnc_sdreadsmpl),
                   [&](LibHandle* h) { return read_samples(h, status, frames, channels); });
}

NCL_API int16_t cnc_sdendsmpl(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_sdendsmpl), [&](LibHandle* h) { return sampling::end_sampling(h); });
}

NCL_API int16_t cnc_sdread1shot(uint16_t handle, uint16_t* values) {
    return guarded(handle, NCL_GUARD(cnc_sdread1shot), [&](LibHandle* h) -> int16_t {
        if (values == nullptr) return frame::kBadData;
        return sampling::read_sampling_one_shot(h, values);
    });
}

NCL_API int16_t cnc_sdkuvoinfo(uint16_t handle, int32_t* count, SamplingInfoRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_sdkuvoinfo), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        uint8_t wire[sampling::kInfoEntries * sampling::kInfoRecordBytes] = {};
        const int16_t r = sampling::read_sampling_info(h, count, wire);
        if (r != frame::kOk) return r;
        // The returned count is clamped before it drives the loop: wire holds kInfoEntries
        // records, and a negative count copies none. *count itself keeps the returned value.
        const int32_t n = std::clamp<int32_t>(*count, 0, sampling::kInfoEntries);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* at = wire + sampling::kInfoRecordBytes * static_cast<uint32_t>(i);
            std::memcpy(&records[i].wValue1, at, 2);
            std::memcpy(&records[i].wValue2, at + 2, 2);
            std::memcpy(&records[i].wValue3, at + 4, 2);
            records[i].cValue4 = at[6];
            records[i].cValue5 = at[7];
        }
        return r;
    });
}

NCL_API int16_t cnc_sdtsetchnl(uint16_t handle, int16_t count, int32_t limit, const TraceChannelSetting* channels) {
    return guarded(handle, NCL_GUARD(cnc_sdtsetchnl),
                   [&](LibHandle* h) { return trace_set(handle, h, count, limit, channels); });
}

// The other trace exports run no guard of their own: the sampling exports
// they call run it.
NCL_API int16_t cnc_sdtclrchnl(uint16_t handle) { return cnc_sdclrchnl(handle); }

NCL_API int16_t cnc_sdtstartsmpl(uint16_t handle, uint16_t path, uint32_t value) {
    // cnc_sdstartsmpl refuses a null array, so the multiples go into a local one and are dropped.
    uint16_t multiples[8];
    return cnc_sdstartsmpl(handle, static_cast<int16_t>(path), value, multiples);
}

NCL_API int16_t cnc_sdtcancelsmpl(uint16_t handle) { return cnc_sdcancelsmpl(handle); }

NCL_API int16_t cnc_sdtreadsmpl(uint16_t handle, int16_t* status, int32_t length, SamplingChannelBuffer* channels) {
    // Eight units of length make one frame and the remainder is dropped: 20 reads 2 frames. Less
    // than 8 would ask for 0 frames and is refused before the handle is looked at.
    if (length < 8) return frame::kBadNumber;
    return cnc_sdreadsmpl(handle, status, length / 8, channels);
}

NCL_API int16_t cnc_sdtendsmpl(uint16_t handle) { return cnc_sdendsmpl(handle); }

NCL_API int16_t cnc_sdtread1shot(uint16_t handle, uint16_t* values) { return cnc_sdread1shot(handle, values); }

}  // extern "C"
