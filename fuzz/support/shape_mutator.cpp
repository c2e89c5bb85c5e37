// The custom mutator over an input's shape (shape.h): linked only into the
// harnesses that name it (NCL_FUZZ_SHAPE_MUTATOR), since it calls libFuzzer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>

#include "fuzz/support/shape.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fz::shape {

namespace {

using Bytes = std::vector<uint8_t>;

bool enabled() {
    static const bool on = [] {
        const char* e = std::getenv("NCL_FUZZ_MUTATOR");
        return e == nullptr || std::strcmp(e, "0") != 0;
    }();
    return on;
}

// NCL_FUZZ_MUTATOR=show: each mutation of a shape is printed.
bool show() {
    static const bool on = [] {
        const char* e = std::getenv("NCL_FUZZ_MUTATOR");
        return e != nullptr && std::strcmp(e, "show") == 0;
    }();
    return on;
}

// The shape of an input: the last one run, one mapped before, or the input
// run once now (the harness notes its shape as it runs).
const Map& map_of(const uint8_t* data, size_t size) {
    static std::unordered_map<uint64_t, Map> known;
    const uint64_t h = hash(data, size);
    if (last().hash == h && last().size == size) return last();
    auto it = known.find(h);
    if (it != known.end() && it->second.size == size) return it->second;
    Bytes copy(data, data + size);
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
    end();
    if (known.size() > 8192) known.clear();
    Map& m = known[h];
    m = last();
    return m;
}

// A whole unit's two spans can be moved only when it ended.
bool whole(const Unit& u) { return u.front1 >= u.front0 && u.back1 >= u.back0 && u.back0 >= u.front1; }

std::vector<size_t> units_of(const Map& m, int l) {
    std::vector<size_t> out;
    for (size_t i = 0; i < m.units.size(); ++i) {
        if (m.units[i].list == l && whole(m.units[i])) out.push_back(i);
    }
    return out;
}

void put_raw(Bytes& b, uint32_t end, uint8_t bytes, uint64_t raw) {
    for (uint8_t i = 0; i < bytes; ++i) {
        if (end < 1u + i) return;
        b[end - 1 - i] = static_cast<uint8_t>(raw >> (8 * (bytes - 1 - i)));
    }
}

// Sets draw d (of the unmodified input, at `shift`ed place) to value v.
void set_draw(Bytes& b, const Draw& d, int64_t shift, int64_t v) {
    v = std::clamp(v, d.min, d.max);
    const int64_t end = static_cast<int64_t>(d.end) + shift;
    if (end < d.bytes || end > static_cast<int64_t>(b.size())) return;
    put_raw(b, static_cast<uint32_t>(end), d.bytes, static_cast<uint64_t>(v - d.min));
}

// After a list gained or lost `delta` units, its count follows.
void recount(Bytes& b, const Map& m, int l, int64_t delta, int64_t shift_of_count) {
    for (const Draw& d : m.draws) {
        if (d.kind != DrawKind::count || d.list != l) continue;
        const int64_t ran = static_cast<int64_t>(units_of(m, l).size());
        set_draw(b, d, shift_of_count, ran + delta);
    }
}

// Inserts `front` and `back` so that they are read right after unit `after`
// (or, with after == nullptr, first in the list at the given places).
void insert_at(Bytes& b, uint32_t front_at, uint32_t back_at, const Bytes& front, const Bytes& back) {
    b.insert(b.begin() + back_at, back.begin(), back.end());
    b.insert(b.begin() + front_at, front.begin(), front.end());
}

struct Spans {
    Bytes front, back;
};
Spans spans_of(const uint8_t* data, const Unit& u) {
    return Spans{Bytes(data + u.front0, data + u.front1), Bytes(data + u.back0, data + u.back1)};
}

constexpr int64_t kEdges[] = {0,      1,          2,          0x7F,       0x80,        0xFF,       0x100,
                              0x7FFF, 0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF,  0x80000000, 0xFFFFFFFF,
                              -1,     -2,         -0x8000,    -0x80000000ll};

struct Mutation {
    const uint8_t* data;
    size_t size;
    const Map& m;
    std::minstd_rand& rng;
    Bytes out;

    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

    // A list with units, picked at random: its units.
    std::vector<size_t> some_list() {
        if (m.lists == 0) return {};
        for (int tries = 0; tries < 4; ++tries) {
            std::vector<size_t> u = units_of(m, static_cast<int>(pick(static_cast<size_t>(m.lists))));
            if (!u.empty()) return u;
        }
        return units_of(m, 0);
    }

    bool erase() {
        const std::vector<size_t> us = some_list();
        if (us.size() < 2) return false;
        const Unit& u = m.units[us[pick(us.size())]];
        out.assign(data, data + size);
        recount(out, m, u.list, -1, 0);
        out.erase(out.begin() + u.back0, out.begin() + u.back1);
        out.erase(out.begin() + u.front0, out.begin() + u.front1);
        return true;
    }

    // A copy of unit `src` (of `from`) read right after unit `at`.
    bool copy_after(const Unit& at, const uint8_t* from, const Unit& src) {
        const Spans s = spans_of(from, src);
        out.assign(data, data + size);
        recount(out, m, at.list, +1, 0);
        insert_at(out, at.front1, at.back0, s.front, s.back);
        return true;
    }

    bool repeat() {
        const std::vector<size_t> us = some_list();
        if (us.empty()) return false;
        const Unit& u = m.units[us[pick(us.size())]];
        return copy_after(u, data, u);
    }

    bool move_after() {
        const std::vector<size_t> us = some_list();
        if (us.empty()) return false;
        return copy_after(m.units[us[pick(us.size())]], data, m.units[us[pick(us.size())]]);
    }

    bool swap() {
        const std::vector<size_t> us = some_list();
        if (us.size() < 2) return false;
        const size_t i = pick(us.size() - 1);
        const Unit& a = m.units[us[i]];
        const Unit& b = m.units[us[i + 1]];
        if (a.front1 > b.front0 || b.back1 > a.back0) return false;
        out.assign(data, data + size);
        // Fronts: [a][gap][b] -> [b][gap][a]; backs: [b][gap][a] -> [a][gap][b].
        auto swap_spans = [this](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
            Bytes mid(out.begin() + x1, out.begin() + y0);
            Bytes x(out.begin() + x0, out.begin() + x1), y(out.begin() + y0, out.begin() + y1);
            Bytes joined;
            joined.insert(joined.end(), y.begin(), y.end());
            joined.insert(joined.end(), mid.begin(), mid.end());
            joined.insert(joined.end(), x.begin(), x.end());
            std::copy(joined.begin(), joined.end(), out.begin() + x0);
        };
        swap_spans(b.back0, b.back1, a.back0, a.back1);
        swap_spans(a.front0, a.front1, b.front0, b.front1);
        return true;
    }

    std::vector<const Draw*> draws_of(DrawKind k) {
        std::vector<const Draw*> v;
        for (const Draw& d : m.draws) {
            if (d.kind == k) v.push_back(&d);
        }
        return v;
    }

    bool edge() {
        const std::vector<const Draw*> ds = draws_of(DrawKind::argument);
        if (ds.empty()) return false;
        const Draw& d = *ds[pick(ds.size())];
        std::vector<int64_t> values;
        for (int64_t e : kEdges) {
            if (e >= d.min && e <= d.max) values.push_back(e);
        }
        for (int64_t e : {d.min, d.max, d.max - 1, d.min + 1}) {
            if (e >= d.min && e <= d.max) values.push_back(e);
        }
        out.assign(data, data + size);
        set_draw(out, d, 0, values[pick(values.size())]);
        return true;
    }

    bool flip() {
        const std::vector<const Draw*> ds = draws_of(DrawKind::answer);
        if (ds.empty()) return false;
        const Draw& d = *ds[pick(ds.size())];
        out.assign(data, data + size);
        if (d.end >= 1 && d.end <= out.size()) out[d.end - 1] ^= static_cast<uint8_t>(1u << pick(8));
        return true;
    }
};

size_t finish(const Bytes& out, uint8_t* data, size_t max_size) {
    if (out.empty() || out.size() > max_size) return 0;
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

}  // namespace

size_t mutate(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
    if (!enabled() || size == 0) return LLVMFuzzerMutate(data, size, max_size);
    std::minstd_rand rng(seed | 1u);
    // A third of the time libFuzzer's own mutation: the bytes inside a call
    // (texts, payloads) still need it.
    const unsigned how = rng() % 9;
    if (how < 3) return LLVMFuzzerMutate(data, size, max_size);
    const Map& m = map_of(data, size);
    Mutation mu{data, size, m, rng, {}};
    bool done = false;
    switch (how) {
        case 3: done = mu.erase(); break;
        case 4: done = mu.repeat(); break;
        case 5: done = mu.swap(); break;
        case 6: done = mu.move_after(); break;
        case 7: done = mu.edge(); break;
        default: done = mu.flip(); break;
    }
    const size_t n = done ? finish(mu.out, data, max_size) : 0;
    if (show()) {
        static const char* const kOps[] = {"", "", "", "delete", "repeat", "swap", "copy", "edge", "flip"};
        std::fprintf(stderr, "mutator: %s on %zu units in %d lists, %zu draws: %zu -> %zu bytes\n", kOps[how],
                     m.units.size(), m.lists, m.draws.size(), size, n);
    }
    return n != 0 ? n : LLVMFuzzerMutate(data, size, max_size);
}

// A call of the second input read right after one of the first's (its
// top-level calls).
size_t cross_over(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2, uint8_t* out,
                  size_t max_out, unsigned seed) {
    if (!enabled() || size1 == 0 || size2 == 0) return 0;
    std::minstd_rand rng(seed | 1u);
    const Map m2 = map_of(data2, size2);
    const Map& m1 = map_of(data1, size1);
    const std::vector<size_t> a = units_of(m1, 0), b = units_of(m2, 0);
    if (a.empty() || b.empty()) return 0;
    Mutation mu{data1, size1, m1, rng, {}};
    mu.copy_after(m1.units[a[mu.pick(a.size())]], data2, m2.units[b[mu.pick(b.size())]]);
    return finish(mu.out, out, max_out);
}

}  // namespace fz::shape
