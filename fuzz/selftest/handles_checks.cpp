// The checks that look across two handles of a node: a read must stay within
// the room its own handle's set-up gives, and what one handle wrote the other
// must read. Each case runs the honest flow first (it must stay silent), then
// breaks the property.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "fuzz/selftest/cases.h"
#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/roundtrip.h"
#include "nclink_cnc.h"
#include "nclink_sampling.h"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"
#include "src/frame/guard.h"
#include "src/frame/session.h"

namespace {

// One streamed channel of servo axis 1 with the given sample limit.
int16_t set_up(uint16_t h, uint32_t limit) {
    SamplingChannelSetting s{};
    s.cNumber = 1;
    s.cAxis = 1;
    s.dwSampleLimit = limit;
    s.wFlags = 0x0400;
    s.wDataCode = 5;
    const int16_t r = cnc_sdsetchnl(h, 1, &s);
    fz::note_sampling_setup(h, 1, &s, r);
    return r;
}

// Handle A sets up 4 samples, starts and reads them; after its end handle B
// sets up 64. A's next read gets A's room: the honest library refuses it
// (the channels are B's), a broken one that reads by the node's table
// writes B's room into A's buffer.
void sampling_by_node_setup() {
    fz::world();
    fz::tick();
    uint16_t a = 0, b = 0;
    if (cnc_allclibhndl2(0, &a) != 0 || cnc_allclibhndl2(0, &b) != 0) fz::finding("(no handles)");
    if (set_up(a, 4) != 0) fz::finding("(A's set-up refused)");
    uint16_t multiples[8] = {};
    const int16_t started = cnc_sdstartsmpl(a, 1, 0, multiples);
    fz::note_sampling_start(a, multiples, started);
    if (started != 0) fz::finding("(A's start refused: %d)", started);
    std::vector<uint8_t> bytes(64);
    constexpr int32_t kFrames = 2;
    {
        FuzzedDataProvider in(bytes.data(), bytes.size());
        fz::Arena arena;
        fz::Call call{in, arena, a};
        int16_t status = 0;
        SamplingChannelBuffer* buffers = call.sampling(kFrames);
        const int16_t read = cnc_sdreadsmpl(a, &status, kFrames, buffers);
        if (read != 0 || *buffers[0].pCount != 4) fz::finding("(A's read gave %d, %u samples)", read, *buffers[0].pCount);
        arena.check("cnc_sdreadsmpl");
    }
    cnc_sdcancelsmpl(a);
    if (set_up(b, 64) != 0) fz::finding("(B's set-up refused)");
    FuzzedDataProvider in(bytes.data(), bytes.size());
    fz::Arena arena;
    fz::Call call{in, arena, a};
    int16_t status = 0;
    SamplingChannelBuffer* buffers = call.sampling(kFrames);
    const int16_t refused = cnc_sdreadsmpl(a, &status, kFrames, buffers);
    arena.check("cnc_sdreadsmpl");
    if (refused != 13) fz::finding("(A's read by B's set-up gave %d)", refused);
    const LibHandle* lh = frame::lookup_lib_handle(a);
    const SamplingChannelEntry& e = lh->pNodeContext->Sampling.Entries[0];
    const uint32_t room = std::min<uint32_t>(kFrames * e.wMultiple, e.dwSampleLimit);
    for (uint32_t s = 0; s < room; ++s) buffers[0].pSamples[s] = static_cast<uint16_t>(s);
    arena.check("a read by the node's set-up");
}

// A set-up that shrinks: three channels, then one, on one handle; a start
// and a read. The node's table still holds the earlier channels past the new
// count; the honest read fills the one channel its handle set, a broken one
// that walks the table's earlier count writes past the handle's buffers.
void sampling_after_a_shrink() {
    fz::world();
    fz::tick();
    uint16_t a = 0;
    if (cnc_allclibhndl2(0, &a) != 0) fz::finding("(no handle)");
    SamplingChannelSetting three[3] = {};
    for (uint8_t k = 0; k < 3; ++k) {
        three[k].cNumber = static_cast<int8_t>(k + 1);
        three[k].cAxis = 1;
        three[k].dwSampleLimit = 4;
        three[k].wFlags = 0x0400;
        three[k].wDataCode = 5;
    }
    const int16_t first = cnc_sdsetchnl(a, 3, three);
    fz::note_sampling_setup(a, 3, three, first);
    if (first != 0) fz::finding("(the set-up of three refused: %d)", first);
    if (set_up(a, 4) != 0) fz::finding("(the set-up of one refused)");
    uint16_t multiples[8] = {};
    const int16_t started = cnc_sdstartsmpl(a, 1, 0, multiples);
    fz::note_sampling_start(a, multiples, started);
    if (started != 0) fz::finding("(the start refused: %d)", started);
    std::vector<uint8_t> bytes(64);
    FuzzedDataProvider in(bytes.data(), bytes.size());
    fz::Arena arena;
    fz::Call call{in, arena, a};
    int16_t status = 0;
    constexpr int32_t kFrames = 2;
    SamplingChannelBuffer* buffers = call.sampling(kFrames);
    const int16_t read = cnc_sdreadsmpl(a, &status, kFrames, buffers);
    arena.check("cnc_sdreadsmpl");
    if (read != 0) fz::finding("(the read gave %d)", read);
    const LibHandle* lh = frame::lookup_lib_handle(a);
    const SamplingChannelEntry& past = lh->pNodeContext->Sampling.Entries[1];
    if (past.dwSampleLimit != 4) fz::finding("(the table past the new count was cleared: limit %u)", past.dwSampleLimit);
    // What a read by the table's earlier count would do: a second channel.
    std::memset(&buffers[1], 0, sizeof buffers[1]);
    arena.check("a read by the channels of the earlier set-up");
}

// A pair whose read keeps a copy per handle: on one handle the write updates
// the copy and the read back is whole; read on a second handle after the
// write on the first, the copy is stale.
void per_handle_cache() {
    static int32_t stored = 7;
    static std::map<uint16_t, int32_t> cache;
    auto pair = [](fz::Trip& t) -> int32_t {
        auto* v = t.buf<int32_t>(0);
        t.field(0, 0, 4, 100, 0x7FFF);
        if (t.writing()) {
            stored = *v;
            cache[t.h()] = *v;
            return 0;
        }
        auto at = cache.find(t.h());
        *v = at != cache.end() ? at->second : (cache[t.h()] = stored);
        return 0;
    };
    std::vector<uint8_t> bytes(64, 0xFF);
    {
        FuzzedDataProvider in(bytes.data(), bytes.size());
        fz::Trip trip(in, 0x101);
        if (!trip.run("a read that caches per handle", pair)) fz::finding("(the one-handle pair refused)");
    }
    cache.clear();
    FuzzedDataProvider in(bytes.data(), bytes.size());
    fz::Trip trip(in, 0x101);
    int between = 0;
    trip.read_on(0x102, [&between] { ++between; });
    trip.run("a read that caches per handle", pair);
    fz::finding("(no difference seen; the call between ran %d times)", between);
}

const selftest::CaseList kCases({
    {"a sampling read by the node's set-up, not its handle's", "a read by the node's set-up wrote past the end of buffer",
     sampling_by_node_setup},
    {"a sampling read after a set-up that shrinks", "a read by the channels of the earlier set-up wrote past the end",
     sampling_after_a_shrink},
    {"a value read through another handle's cache", "the read back on the other handle differs", per_handle_cache},
});

}  // namespace
