/*
 * Notes where an input's bytes were taken while the provider reads them, in one global map.
 * begin() sets the base pointer and empties the map; list(), unit_begin(), unit_end() and draw()
 * then add offsets worked out from the provider's front pointer and its remaining bytes. end()
 * drops only the base pointer, so last() still returns the finished map.
 */
#include "fuzz/support/shape.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>


// Where the provider stands: its front pointer is private, reached here
// through an explicit instantiation (which access checks leave alone).
namespace {
struct FrontTag {
    using type = const uint8_t* FuzzedDataProvider::*;
    friend type front_member(FrontTag);
};
template <typename Tag, typename Tag::type M>
struct Reach {
    // Instantiating Reach defines this friend, and the declaration in FrontTag lets
    // argument-dependent lookup find it.
    friend typename Tag::type front_member(Tag) { return M; }
};
template struct Reach<FrontTag, &FuzzedDataProvider::data_ptr_>;
}  // namespace

namespace fz::shape {
namespace {

struct Recording {
    const uint8_t* base = nullptr;
    Map map;
    std::vector<size_t> open;  // units begun and not ended
};
Recording g_rec;

uint64_t hash_of(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull ^ size;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// The provider's front offset and back offset (end of what remains).
uint32_t front(FuzzedDataProvider& in) {
    return static_cast<uint32_t>((in.*front_member(FrontTag{})) - g_rec.base);
}
uint32_t back(FuzzedDataProvider& in) { return front(in) + static_cast<uint32_t>(in.remaining_bytes()); }

bool recording(FuzzedDataProvider& in) {
    if (g_rec.base == nullptr) return false;
    const uint8_t* p = in.*front_member(FrontTag{});
    // The end itself counts as inside, since a provider that has read everything from the front
    // stands there.
    return p >= g_rec.base && p <= g_rec.base + g_rec.map.size;
}

}  // namespace

void begin(const uint8_t* data, size_t size) {
    g_rec.base = data;
    g_rec.map = Map{};
    g_rec.map.hash = hash_of(data, size);
    g_rec.map.size = size;
    g_rec.open.clear();
}

int list(FuzzedDataProvider& in, size_t before, int64_t min, int64_t max) {
    // The id is taken even when no count gets noted, so later lists keep their numbers in reading
    // order.
    const int id = g_rec.map.lists++;
    if (!recording(in)) return id;
    const size_t used = before - in.remaining_bytes();
    if (used == 0 || used > 8) return id;
    Draw d;
    // The draw moved the back down, so adding its bytes gives the old end: 1 of 10 bytes drawn
    // leaves back at 9 and end at 10.
    d.end = back(in) + static_cast<uint32_t>(used);
    d.bytes = static_cast<uint8_t>(used);
    d.min = min;
    d.max = max;
    d.kind = DrawKind::count;
    d.list = id;
    g_rec.map.draws.push_back(d);
    return id;
}

int list() { return g_rec.map.lists++; }

void unit_begin(FuzzedDataProvider& in, int l) {
    if (!recording(in)) return;
    Unit u;
    u.front0 = front(in);
    u.back1 = back(in);
    u.list = l;
    // An index, not a pointer: a nested unit's push_back may move the elements.
    g_rec.open.push_back(g_rec.map.units.size());
    g_rec.map.units.push_back(u);
}

void unit_end(FuzzedDataProvider& in) {
    if (!recording(in) || g_rec.open.empty()) return;
    Unit& u = g_rec.map.units[g_rec.open.back()];
    g_rec.open.pop_back();
    u.front1 = front(in);
    u.back0 = back(in);
}

int64_t draw(FuzzedDataProvider& in, int64_t min, int64_t max, DrawKind kind) {
    const size_t before = in.remaining_bytes();
    const int64_t v = in.ConsumeIntegralInRange<int64_t>(min, max);
    const size_t used = before - in.remaining_bytes();
    // No byte is used when min equals max or the input is exhausted, so there is no place to
    // rewrite.
    if (used > 0 && recording(in)) {
        Draw d;
        d.end = back(in) + static_cast<uint32_t>(used);
        d.bytes = static_cast<uint8_t>(used);
        d.min = min;
        d.max = max;
        d.kind = kind;
        g_rec.map.draws.push_back(d);
    }
    return v;
}

uint8_t answer_choice(FuzzedDataProvider& in) {
    return static_cast<uint8_t>(draw(in, 0, 255, DrawKind::answer));
}

const Map& last() { return g_rec.map; }

uint64_t hash(const uint8_t* data, size_t size) { return hash_of(data, size); }

void end() { g_rec.base = nullptr; }

}  // namespace fz::shape
