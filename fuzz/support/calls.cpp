#include "fuzz/support/calls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "fuzz/calls_headers.inc"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"
#include "src/frame/guard.h"
#include "src/sampling/sampling.h"

#define NCL_CALL(name, ...) {#name, [](fz::Call& c) -> int32_t { return static_cast<int32_t>(name(__VA_ARGS__)); }},
// A row whose count or length and buffers come from one draw, made first:
// NCL_CALLN(export, const int64_t n = c.draw<T>(kind), arguments using n...).
#define NCL_CALLN(name, draw, ...) \
    {#name, [](fz::Call& c) -> int32_t { draw; return static_cast<int32_t>(name(__VA_ARGS__)); }},

// A row that notes something of its call once it returns (the result is r):
// NCL_CALLA(export, made first, noted after, arguments...).
#define NCL_CALLA(name, before, after, ...) \
    {#name, [](fz::Call& c) -> int32_t { before; const int32_t r = static_cast<int32_t>(name(__VA_ARGS__)); after; return r; }},

// A family's first row follows its marker (a row without a call).
#define NCL_FAMILY(family) {#family, nullptr},

namespace fz {
namespace {
const CallRow kTable[] = {
#include "fuzz/calls.inc"
};

struct Rows {
    std::vector<CallRow> rows;
    std::vector<Family> families;
};

const Rows& rows() {
    static const Rows* r = [] {
        auto* out = new Rows;
        for (const CallRow& row : kTable) {
            if (row.run == nullptr) {
                out->families.push_back(Family{row.name, out->rows.size(), out->rows.size()});
            } else {
                out->rows.push_back(row);
                if (!out->families.empty()) out->families.back().end = out->rows.size();
            }
        }
        return out;
    }();
    return *r;
}
}  // namespace

namespace {
struct OwnSetups {
    uint64_t input = 0;
    std::map<uint16_t, OwnSetup> of;
};
OwnSetup& own_of(uint16_t handle) {
    static OwnSetups s;
    if (s.input != input_serial()) {
        s.of.clear();
        s.input = input_serial();
    }
    return s.of[handle];
}
}  // namespace

const OwnSetup& own_setup(uint16_t handle) { return own_of(handle); }

int64_t Call::Held::now() const {
    switch (size) {
        case 1: return is_signed ? *static_cast<const int8_t*>(at) : *static_cast<const uint8_t*>(at);
        case 2: return is_signed ? *static_cast<const int16_t*>(at) : *static_cast<const uint16_t*>(at);
        case 4: return is_signed ? *static_cast<const int32_t*>(at) : *static_cast<const uint32_t*>(at);
        default: return *static_cast<const int64_t*>(at);
    }
}

namespace {
// Exports whose count comes back larger by design: none so far.
bool answers_more(const char* row) {
    static const char* const kRows[] = {""};
    for (const char* r : kRows) {
        if (std::strcmp(r, row) == 0) return true;
    }
    return false;
}
}  // namespace

void Call::check_held(const char* row, int32_t r) const {
    (void)r;
    if (answers_more(row)) return;
    for (const Held& x : helds) {
        if (x.passed < 0) continue;
        const int64_t now = x.now();
        if (now > x.passed) {
            finding("%s: the count passed in and out as %lld came back as %lld", row,
                    static_cast<long long>(x.passed), static_cast<long long>(now));
        }
    }
}

// An accepted set-up replaces the handle's channels; a refused one leaves
// what the library may still hold from its last (a set-up the controller
// took but the library could not lay out holds no frames to read).
void note_sampling_setup(uint16_t handle, int64_t count, const SamplingChannelSetting* channels, int32_t result) {
    if (result != 0 || count < 1 || count > 8 || channels == nullptr) return;
    OwnSetup& o = own_of(handle);
    o.channels = static_cast<uint16_t>(count);
    o.multiples_known = false;
    for (int64_t c = 0; c < 8; ++c) {
        o.limit[c] = c < count ? channels[c].dwSampleLimit : 0;
        o.streamed[c] = c < count && (channels[c].wFlags & 0x0400) != 0;
        o.multiple[c] = 0;
    }
}

// The trace channels: one limit for all, every channel in the frames.
void note_trace_setup(uint16_t handle, int64_t count, int64_t limit, int32_t result) {
    if (result != 0 || count < 1 || count > 8) return;
    OwnSetup& o = own_of(handle);
    o.channels = static_cast<uint16_t>(count);
    o.multiples_known = false;
    for (int64_t c = 0; c < 8; ++c) {
        o.limit[c] = c < count ? static_cast<uint32_t>(limit) : 0;
        o.streamed[c] = c < count;
        o.multiple[c] = 0;
    }
}

// A clear forgets the channels even when its request fails; 13 is another
// handle's stream, which leaves them.
void note_sampling_clear(uint16_t handle, int32_t result) {
    if (result == 13) return;
    own_of(handle).channels = 0;
}

void note_sampling_start(uint16_t handle, const uint16_t* multiples, int32_t result) {
    if (result != 0) return;
    OwnSetup& o = own_of(handle);
    o.multiples_known = multiples != nullptr;
    for (int c = 0; c < 8; ++c) o.multiple[c] = multiples != nullptr ? multiples[c] : 0;
}

// The count is the node's from the handle's start on, also when the start
// then fails; a 1 may be another handle's stream (nothing changed) or a
// failure after the count was taken, so the count is unsure then.
void note_garvo_start(uint16_t handle, int64_t count, int32_t result) {
    OwnSetup& o = own_of(handle);
    if (result == 0) o.garvo = static_cast<int32_t>(count);
    else if (result == 1) o.garvo = -1;
    else if (count <= NCL_GARVO_CHANNELS && result != 5) o.garvo = static_cast<int32_t>(count);
}

namespace {
SamplingCounts g_sampling_counts;
}

void note_sampling_read(uint16_t handle, const SamplingChannelBuffer* buffers, int32_t result) {
    ++g_sampling_counts.reads;
    if (result == 13) ++g_sampling_counts.not_owner;
    if (result != 0) return;
    const OwnSetup& o = own_of(handle);
    uint64_t samples = 0;
    for (int c = 0; c < o.channels; ++c) {
        if (o.streamed[c]) samples += *buffers[c].pCount;
    }
    if (samples > 0) ++g_sampling_counts.delivered;
    g_sampling_counts.samples += samples;
}

const SamplingCounts& sampling_counts() { return g_sampling_counts; }

SamplingChannelBuffer* Call::sampling(int64_t frames) {
    const OwnSetup& o = own_of(handle);
    auto* buffers = outc<SamplingChannelBuffer>(o.channels > 0 ? o.channels : 1);
    for (int c = 0; c < (o.channels > 0 ? o.channels : 1); ++c) {
        uint64_t room = 0;
        if (c < o.channels && o.streamed[c] && frames > 0) {
            const uint64_t m = o.multiples_known ? o.multiple[c] : static_cast<uint64_t>(sampling::kMaxFrameSum);
            room = std::min<uint64_t>(static_cast<uint64_t>(frames) * m, o.limit[c]);
        }
        buffers[c].pSamples = outc<uint16_t>(static_cast<int64_t>(room));
        buffers[c].pCount = outc<uint32_t>(1);
    }
    return buffers;
}

int64_t Call::room() const {
    const LibHandle* lh = frame::lookup_lib_handle(handle);
    if (lh == nullptr || lh->pNodeContext == nullptr) return kDefaultRoom;
    uint32_t most = 0;
    for (const auto& cls : lh->pNodeContext->MailboxRoomTable) {
        for (const auto& path : cls) {
            for (uint32_t room : path) most = std::max(most, room);
        }
    }
    return most > 0 ? most : kDefaultRoom;
}

namespace {
std::vector<uint8_t> g_garvo_before;
}

GarvoSampleRecord* Call::garvo(int64_t n) {
    auto* r = outc<GarvoSampleRecord>(n);
    const size_t bytes = sizeof(GarvoSampleRecord) * static_cast<size_t>(n < 0 ? kCountMax : n);
    g_garvo_before.assign(reinterpret_cast<const uint8_t*>(r), reinterpret_cast<const uint8_t*>(r) + bytes);
    return r;
}

void Call::check_garvo(const GarvoSampleRecord* records, int64_t n, const char* row) {
    const int32_t own = own_of(handle).garvo;
    if (own < 0) return;
    const auto* before = reinterpret_cast<const GarvoSampleRecord*>(g_garvo_before.data());
    for (int64_t i = 0; i < (n < 0 ? kCountMax : n); ++i) {
        for (int32_t c = own; c < NCL_GARVO_CHANNELS; ++c) {
            if (records[i].wChannel[c] != before[i].wChannel[c])
                finding("%s wrote channel word %d of record %lld, past the %d channels of its handle's own start",
                        row, c, static_cast<long long>(i), own);
        }
    }
}

int64_t Call::max_axes() const {
    const LibHandle* lh = frame::lookup_lib_handle(handle);
    return lh != nullptr && lh->pNodeContext != nullptr ? lh->pNodeContext->wMaxAxes : 0;
}

const CallRow* call_rows(size_t* count) {
    *count = rows().rows.size();
    return rows().rows.data();
}

const std::vector<Family>& call_families() { return rows().families; }

}  // namespace fz
