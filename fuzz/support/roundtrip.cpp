#include "fuzz/support/roundtrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fuzz/calls_headers.inc"
#include "fuzz/support/landed.h"
#include "nclink_cnc.h"

namespace fz {

Trip::Slot& Trip::slot_at(int slot) {
    if (slot < 0) finding("a pair row names slot %d", slot);
    if (static_cast<size_t>(slot) >= slots_.size()) slots_.resize(static_cast<size_t>(slot) + 1);
    return slots_[static_cast<size_t>(slot)];
}

uint8_t* Trip::buffer(int slot, size_t size, ValueKind kind, size_t width) {
    Slot& s = slot_at(slot);
    if (!s.buffer) {
        s.buffer = true;
        s.kind = kind;
        s.width = width;
        s.size = size;
        s.zeros.assign(size + 2 * kCanary, Arena::kPattern);
        std::fill_n(s.zeros.begin() + kCanary, size, 0x00);
        s.ones.assign(size + 2 * kCanary, Arena::kPattern);
        std::fill_n(s.ones.begin() + kCanary, size, 0xFF);
        s.back.assign(size + 2 * kCanary, Arena::kPattern);
        std::fill_n(s.back.begin() + kCanary, size, 0x5A);
    }
    switch (phase_) {
        case kReadOnes: return s.ones.data() + kCanary;
        case kReadBack: return s.back.data() + kCanary;
        default: return s.zeros.data() + kCanary;
    }
}

char* Trip::text(int slot, size_t room) {
    text_each(slot, 0, 0, room);
    return reinterpret_cast<char*>(buffer(slot, room, kBytes, 1));
}

void Trip::mark(int slot, size_t offset, size_t size, size_t stride, bool fixed, bool text) {
    Slot& s = slot_at(slot);
    const Slot::Marked m{offset, size, stride, fixed, text};
    if (std::find(s.marked.begin(), s.marked.end(), m) == s.marked.end()) s.marked.push_back(m);
}

void Trip::field(int slot, size_t offset, size_t width, int64_t low, int64_t high) {
    Slot& s = slot_at(slot);
    for (const Slot::Field& f : s.fields) {
        if (f.offset == offset) return;  // given again at every call
    }
    s.fields.push_back(Slot::Field{offset, width, low, high, false});
}

void Trip::scaled(int slot, size_t offset, size_t count, size_t stride, size_t decimals_width, bool own_decimals) {
    Slot& s = slot_at(slot);
    for (const Slot::Field& f : s.fields) {
        if (f.offset == offset) return;
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t at = offset + i * stride;
        if (at + 4 + decimals_width > s.size) break;
        s.fields.push_back(Slot::Field{at, decimals_width, own_decimals ? 1 : 0, 0, true});
    }
}

const std::vector<uint8_t>& Trip::written(int slot) { return slot_at(slot).sent; }

bool Trip::compared(int slot, size_t byte) {
    const Slot& s = slot_at(slot);
    return byte < s.mask.size() && s.mask[byte] != 0;
}

namespace {

int32_t read_i32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t read_decimals(const uint8_t* p, size_t width) {
    if (width == 2) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return read_i32(p);
}

}  // namespace

void Trip::put_values(Slot& s) {
    uint8_t* data = s.zeros.data() + kCanary;
    auto usable = [&](size_t at, size_t w) {
        if (at + w > s.size) return false;
        for (size_t i = at; i < at + w; ++i) {
            if (!s.mask[i] || s.fixed[i]) return false;
        }
        return true;
    };
    // The input decides which values change, up to 64 of them.
    size_t changed = 0;
    if (!s.fields.empty()) {
        for (const Slot::Field& f : s.fields) {
            if (changed >= 64 || in_.remaining_bytes() == 0) break;
            if (f.scaled) {
                if (!usable(f.offset, 4 + f.width) || !in_.ConsumeBool()) continue;
                ++changed;
                // Fewer than ten digits (a controller refuses more), up to eight decimal places, or vacant.
                int32_t value = in_.ConsumeIntegralInRange<int32_t>(-999999999, 999999999);
                if (f.low == 1) {  // the controller's own decimal places
                    std::memcpy(data + f.offset, &value, 4);
                    continue;
                }
                int32_t decimals = in_.ConsumeIntegralInRange<int32_t>(0, 8);
                if (in_.ConsumeIntegralInRange<int>(0, 15) == 0) value = 0, decimals = -1;
                std::memcpy(data + f.offset, &value, 4);
                if (f.width == 2) {
                    const auto d = static_cast<int16_t>(decimals);
                    std::memcpy(data + f.offset + 4, &d, 2);
                } else {
                    std::memcpy(data + f.offset + 4, &decimals, 4);
                }
                continue;
            }
            if (!usable(f.offset, f.width) || !in_.ConsumeBool()) continue;
            ++changed;
            const int64_t v = in_.ConsumeIntegralInRange<int64_t>(f.low, f.high);
            std::memcpy(data + f.offset, &v, f.width);  // a little-endian host: the low bytes
        }
        return;
    }
    const size_t w = s.kind == kBytes ? 1 : s.width;
    for (size_t at = 0; at + w <= s.size && changed < 64 && in_.remaining_bytes() > 0; at += w) {
        if (!usable(at, w) || !in_.ConsumeBool()) continue;
        ++changed;
        if (s.kind == kReal64 || s.kind == kReal32) {
            // Numbers a controller keeps exactly: an integer and up to six decimal places.
            const double v = in_.ConsumeIntegralInRange<int32_t>(-99999999, 99999999) /
                             std::pow(10.0, in_.ConsumeIntegralInRange<int>(0, 6));
            if (s.kind == kReal64) {
                std::memcpy(data + at, &v, 8);
            } else {
                const float f = static_cast<float>(v);
                std::memcpy(data + at, &f, 4);
            }
        } else {
            const std::vector<uint8_t> b = in_.ConsumeBytes<uint8_t>(w);
            if (!b.empty()) std::memcpy(data + at, b.data(), b.size());
        }
    }
}

void Trip::put_back() {
    for (Slot& s : slots_) {
        if (s.buffer && s.original.size() == s.size) std::copy(s.original.begin(), s.original.end(), s.zeros.begin() + kCanary);
    }
}

void Trip::after(Phase p, const char* name) {
    for (size_t k = 0; k < slots_.size(); ++k) {
        Slot& s = slots_[k];
        if (p == kReadZeros && !s.held.empty()) s.returned = [&] {
            int64_t v = 0;
            if (s.held_size == 2) v = s.held_signed ? int64_t{*reinterpret_cast<int16_t*>(s.held.data())}
                                                    : int64_t{*reinterpret_cast<uint16_t*>(s.held.data())};
            else if (s.held_size == 4) v = s.held_signed ? int64_t{*reinterpret_cast<int32_t*>(s.held.data())}
                                                         : int64_t{*reinterpret_cast<uint32_t*>(s.held.data())};
            return std::clamp<int64_t>(v, 0, s.number);
        }();
        if (!s.buffer) continue;
        for (const std::vector<uint8_t>* v : {&s.zeros, &s.ones, &s.back}) {
            for (size_t i = 0; i < kCanary; ++i) {
                if ((*v)[i] != Arena::kPattern) finding("%s wrote before buffer %zu", name, k);
                if ((*v)[kCanary + s.size + i] != Arena::kPattern) {
                    finding("%s wrote past the end of buffer %zu (%zu bytes), at +%zu", name, k, s.size, i);
                }
            }
        }
        if (p == kReadOnes) {
            s.fixed.assign(s.size, 0);
            s.ignored.assign(s.size, 0);
            for (const Slot::Marked& m : s.marked) {
                if (m.text) continue;  // once the values are in (below)
                for (size_t base = 0; base < s.size; base += m.stride) {
                    for (size_t i = base + m.offset; i < base + m.offset + m.size && i < s.size; ++i) {
                        (m.fixed ? s.fixed : s.ignored)[i] = 1;
                    }
                    if (m.stride == 0) break;
                }
            }
            // The bytes both reads wrote alike are the value; the rest the read leaves alone.
            s.mask.assign(s.size, 0);
            for (size_t i = 0; i < s.size; ++i) {
                s.mask[i] = s.zeros[kCanary + i] == s.ones[kCanary + i] && !s.ignored[i] ? 1 : 0;
            }
            s.original.assign(s.zeros.begin() + kCanary, s.zeros.begin() + kCanary + static_cast<ptrdiff_t>(s.size));
            put_values(s);
            // A text's value ends at its 0.
            for (const Slot::Marked& m : s.marked) {
                if (!m.text) continue;
                for (size_t base = 0; base < s.size; base += m.stride) {
                    bool ended = false;
                    for (size_t i = base + m.offset; i < base + m.offset + m.size && i < s.size; ++i) {
                        if (ended) s.mask[i] = 0;
                        ended = ended || s.zeros[kCanary + i] == 0;
                    }
                    if (m.stride == 0) break;
                }
            }
            s.sent.assign(s.zeros.begin() + kCanary, s.zeros.begin() + kCanary + static_cast<ptrdiff_t>(s.size));
        }
    }
}

void Trip::expect_same(const char* what, const char* against, const uint8_t* wrote, const uint8_t* back,
                       const std::vector<uint8_t>& mask, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (i < mask.size() && !mask[i]) continue;
        if (wrote[i] == back[i]) continue;
        const size_t from = i & ~size_t{7};
        const size_t to = std::min(size, from + 16);
        std::string a, b;
        char hex[4];
        for (size_t k = from; k < to; ++k) {
            std::snprintf(hex, sizeof hex, "%02X ", wrote[k]);
            a += hex;
            std::snprintf(hex, sizeof hex, "%02X ", back[k]);
            b += hex;
        }
        finding("%s: %s differs at byte %zu of %zu: wrote [+%zu] %s, got %s", what, against, i, size, from, a.c_str(),
                b.c_str());
    }
}

void Trip::expect_same_number(const char* what, const char* against, int32_t wv, int32_t wd, int32_t bv,
                               int32_t bd) {
    const bool wrote_vacant = wv == 0 && wd == -1, back_vacant = bv == 0 && bd == -1;
    bool same = wrote_vacant == back_vacant;
    if (same && !wrote_vacant) {
        if (wd < 0 || bd < 0 || wd > 30 || bd > 30) {
            same = wv == bv && wd == bd;
        } else {
            const double a = wv / std::pow(10.0, wd), b = bv / std::pow(10.0, bd);
            same = std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
        }
    }
    if (!same) finding("%s: %s differs: wrote %d e-%d, got %d e-%d", what, against, wv, wd, bv, bd);
}

void Trip::compare(const char* name) {
    for (size_t k = 0; k < slots_.size(); ++k) {
        Slot& s = slots_[k];
        if (!s.buffer) continue;
        char what[160];
        std::snprintf(what, sizeof what, "%s (buffer %zu)", name, k);
        const uint8_t* back = s.back.data() + kCanary;
        std::vector<uint8_t> mask = s.mask;
        for (const Slot::Field& f : s.fields) {
            if (!f.scaled) continue;
            bool all = true;
            for (size_t i = f.offset; i < f.offset + 4 + f.width; ++i) {
                all = all && s.mask[i];
                mask[i] = 0;
            }
            if (!all) continue;
            char at[200];
            std::snprintf(at, sizeof at, "%s, the number at byte %zu", what, f.offset);
            expect_same_number(at, reader_ != 0 ? "the read back on the other handle" : "the read back", read_i32(&s.sent[f.offset]),
                               read_decimals(&s.sent[f.offset + 4], f.width), read_i32(back + f.offset),
                               read_decimals(back + f.offset + 4, f.width));
        }
        expect_same(what, reader_ != 0 ? "the read back on the other handle" : "the read back", s.sent.data(), back, mask, s.size);
    }
}

// What the pairs by hand share (fuzz/pairs_manual.inc).
namespace {

// The axes of the handle's path on the machine the harness runs.
int path_axes(uint16_t handle) {
    static const sim::MachineModel* m = sim::find_machine("full");
    uint16_t path = 1, paths = 1;
    if (m == nullptr || cnc_getpath(handle, &path, &paths) != 0 || path < 1 || path > m->paths.size()) return 3;
    return m->paths[path - 1].axes;
}

}  // namespace

int16_t on_path(Trip& t, int slot) {
    const auto path = t.range<int16_t>(slot, 1, 3);
    if (cnc_setpath(t.h(), path) != 0) finding("cnc_setpath(%d) refused on the machine's node", path);
    return path;
}

const ParamCase& param_case(Trip& t, int slot, bool settings) {
    if (settings) {
        static const ParamCase kSettings[] = {{0, 0, 5, 0}, {2, 0, 5, 0}, {20, 0, 5, 0}};
        return kSettings[t.range<size_t>(slot, 0, std::size(kSettings) - 1)];
    }
    // Every value of the path: as many as the path has axes.
    static ParamCase all[3];
    const int16_t axes = static_cast<int16_t>(path_axes(t.h()));
    all[0] = {1006, -1, static_cast<int16_t>(4 + axes), 0};
    all[1] = {1825, -1, static_cast<int16_t>(4 + 2 * axes), 2};
    all[2] = {1320, -1, static_cast<int16_t>(4 + 8 * axes), 4};
    static const ParamCase kOne[] = {
        // number, axis, length, type: common ones of each type, then one
        // value of a per-axis or per-spindle parameter.
        {1401, 0, 5, 0}, {7200, 0, 6, 2}, {1410, 0, 8, 3}, {6711, 0, 8, 3},
        {1006, 1, 5, 0}, {1825, 2, 6, 2}, {4020, 1, 8, 3}, {3741, 2, 8, 3},
        {1320, 1, 12, 4}, {1321, 3, 12, 4}, {1420, 2, 12, 4}, {1826, 1, 12, 4},
    };
    const size_t pick = t.range<size_t>(slot, 0, std::size(kOne) + std::size(all) - 1);
    return pick < std::size(kOne) ? kOne[pick] : all[pick - std::size(kOne)];
}

void param_fields(Trip& t, int slot, const ParamCase& p) {
    const int width = p.type == 0 ? 1 : p.type == 2 ? 2 : p.type == 3 ? 4 : 8;
    const size_t n = static_cast<size_t>((p.length - 4) / width);
    if (p.type == 4) {
        t.scaled(slot, 4, n, 8, 4, true);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const int64_t low = width == 1 ? -128 : width == 2 ? -32768 : INT32_MIN;
        const int64_t high = width == 1 ? 127 : width == 2 ? 32767 : INT32_MAX;
        t.field(slot, 4 + i * static_cast<size_t>(width), static_cast<size_t>(width), low, high);
    }
}

int16_t macro_number(Trip& t, int slot) {
    // The local variables, #100 .. #199 and #500 .. #999 of the machine.
    switch (t.range<int>(slot + 100, 0, 2)) {
        case 0: return t.range<int16_t>(slot, 1, 33);
        case 1: return t.range<int16_t>(slot, 100, 199);
        default: return t.range<int16_t>(slot, 500, 999);
    }
}

int32_t pcode_number(Trip& t, int slot) {
    switch (t.range<int>(slot, 0, 3)) {
        case 0: return t.range<int32_t>(slot + 100, 1, 92);
        case 1: return t.range<int32_t>(slot + 100, 10000, 10092);
        case 2: return t.range<int32_t>(slot + 100, 20000, 20092);
        default: return t.range<int32_t>(slot + 100, 90000, 90092);
    }
}

int16_t axis_or_all(Trip& t, int slot) {
    const auto axis = t.range<int16_t>(slot, 0, 3);
    return axis == 0 ? int16_t{-1} : axis;
}

int16_t axis_length(Trip& t, int16_t axis, int header, int width) {
    return static_cast<int16_t>(header + width * (axis < 0 ? path_axes(t.h()) : 1));
}

uint32_t pmc_address(Trip& t, int slot, bool bit) {
    // Areas a program may write (G, Y, R, T, K, C, D, E) and their first bytes.
    const auto area = t.pick<uint32_t>(slot, {0, 2, 5, 6, 7, 8, 9, 12});
    const auto byte = t.range<uint32_t>(slot + 100, 0, 96);
    const auto b = bit ? t.range<uint32_t>(slot + 101, 0, 7) : 0u;
    return area << 20 | byte << 3 | b;
}

namespace {

// The generated rows: the same arguments for both exports.
#define NCL_PAIR(W, R, MASKS, ...)                                                                \
    {#W, #R,                                                                                      \
     [](fz::Trip& trip) {                                                                         \
         return trip.run(#W " then " #R, [](fz::Trip& t) -> int32_t {                             \
             MASKS                                                                                \
             return t.writing() ? static_cast<int32_t>(W(__VA_ARGS__)) : static_cast<int32_t>(R(__VA_ARGS__)); \
         });                                                                                      \
     },                                                                                           \
     nullptr},
// A write of one number the read gives back through its last argument
// (of type T, in slot SLOT); the other arguments alike; MASKS as for NCL_PAIR.
#define NCL_PAIR_VALUE(W, R, MASKS, T, SLOT, ...)                                                 \
    {#W, #R,                                                                                      \
     [](fz::Trip& trip) {                                                                         \
         return trip.run(#W " then " #R, [](fz::Trip& t) -> int32_t {                             \
             MASKS                                                                                \
             T* v = t.buf<T>(SLOT);                                                               \
             return t.writing() ? static_cast<int32_t>(W(__VA_ARGS__, *v)) : static_cast<int32_t>(R(__VA_ARGS__, v)); \
         });                                                                                      \
     },                                                                                           \
     nullptr},
// Rows by hand: a body that returns the write's or the read's result, and
// the simulator-side check (or nullptr).
#define NCL_PAIR_BY_HAND(W, R, LANDED, ...) \
    {#W, #R, [](fz::Trip& trip) { return trip.run(#W " then " #R, [](fz::Trip& t) -> int32_t __VA_ARGS__, LANDED); }, LANDED},

const PairRow kPairs[] = {
#include "fuzz/pairs_manual.inc"
#include "fuzz/pairs.inc"
};

}  // namespace

const std::vector<PairRow>& pair_rows() {
    static const std::vector<PairRow> rows(std::begin(kPairs), std::end(kPairs));
    return rows;
}

}  // namespace fz
