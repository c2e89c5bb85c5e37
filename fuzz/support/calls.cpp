#include "fuzz/support/calls.h"

#include <algorithm>
#include <vector>

#include "fuzz/calls_headers.inc"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"
#include "src/frame/guard.h"

#define NCL_CALL(name, ...) {#name, [](fz::Call& c) -> int32_t { return static_cast<int32_t>(name(__VA_ARGS__)); }},
// A row whose count or length and buffers come from one draw, made first:
// NCL_CALLN(export, const int64_t n = c.draw<T>(kind), arguments using n...).
#define NCL_CALLN(name, draw, ...) \
    {#name, [](fz::Call& c) -> int32_t { draw; return static_cast<int32_t>(name(__VA_ARGS__)); }},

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

SamplingChannelBuffer* Call::sampling(int64_t frames) {
    auto* buffers = outc<SamplingChannelBuffer>(8);
    const LibHandle* lh = frame::lookup_lib_handle(handle);
    const NodeContext* ctx = lh != nullptr ? lh->pNodeContext : nullptr;
    for (int c = 0; c < 8; ++c) {
        uint64_t room = 0;
        if (ctx != nullptr && frames > 0) {
            const SamplingChannelEntry& e = ctx->Sampling.Entries[c];
            room = std::min<uint64_t>(static_cast<uint64_t>(frames) * e.wMultiple, e.dwSampleLimit);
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
