/*
 * Works out the digit counts, decimal places and unit codes that go with the values of the
 * handle's current path. Two unit flags are the common starting point; per-axis kinds also need
 * one attribute word per axis, which a shared walk hands to the caller's lambda. Any failed table
 * or parameter read is reported as kControllerData, while running past the path's last axis is
 * normal for a request over all axes. The exported call checks its arguments, renumbers the kind
 * and hands over to read_figures under the guard.
 */
#include "src/state/figures.h"

#include <algorithm>

#include "nclink_state.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"

namespace state {
namespace {

constexpr uint16_t kParamSameDecimals = 3104;
constexpr uint16_t kParamShortOffsets = 6008;
constexpr uint16_t kTotalDigits = 9;
constexpr uint32_t kAttrNoConversion = 0x01;

struct UnitFlags {
    bool a = false;
    bool b = false;
    bool same = false;  // the second unit follows the first
};

// `same` is written only when with_same is set, so a caller that passes false relies on the
// default false of a fresh UnitFlags.
int16_t read_unit_flags(LibHandle* h, bool with_same, UnitFlags* f) {
    uint32_t a = 0, b = 0;
    if (dt::read_dt_path_unit_flag_a(&a, h, h->wPathIndex) != dt::kDone ||
        dt::read_dt_path_unit_flag_b(&b, h, h->wPathIndex) != dt::kDone) {
        return frame::kControllerData;
    }
    f->a = a != 0;
    f->b = b != 0;
    if (with_same) {
        uint8_t bit = 0;
        if (dt::test_prm_bit(h, kParamSameDecimals, 0x01, &bit) != dt::kPrmReaderDone) return frame::kControllerData;
        f->same = bit != 0;
    }
    return frame::kOk;
}

// Bits 4 to 7 of the attribute hold the places less 2: 0x10 gives 1 + 2 = 3, and the result lies
// in 2 .. 17.
uint16_t base_places(uint32_t attr) { return static_cast<uint16_t>(((attr >> 4) & 15) + 2); }

// Walks axes first .. last; `each` gets the index and the attribute word.
// The end of the path's axes ends the walk with 0.
template <typename F>
int16_t walk_axes(LibHandle* h, int32_t first, int32_t last, F&& each) {
    for (int32_t i = first; i <= last; ++i) {
        uint32_t attr = 0;
        const int32_t d = dt::read_dt_axis_attr(i, &attr, h, h->wPathIndex);
        // The end of the axes is handed back apart from real failures, because only the caller
        // knows whether it is normal. Axes before it have already gone through `each`.
        if (d == dt::kOutOfRange) return dt::kOutOfRange;
        if (d != dt::kDone) return frame::kControllerData;
        each(i - first, attr);
    }
    return frame::kOk;
}

int16_t read_figures_axes(LibHandle* h, int16_t kind, bool with_same, uint16_t* f1, uint16_t* f2, uint16_t* f3) {
    UnitFlags u;
    int16_t r = read_unit_flags(h, with_same, &u);
    if (r != frame::kOk) return r;
    // Kind -3 gives first = last = 2, and walk_axes counts from `first`, so that one axis lands in
    // f2[0] and f3[0].
    const int32_t first = kind < 0 ? -kind - 1 : 0;
    const int32_t last = kind < 0 ? first : std::min<int32_t>(frame::get_max_axes(h), kAxisCapacity) - 1;
    r = walk_axes(h, first, last, [&](int32_t i, uint32_t attr) {
        uint16_t a = base_places(attr), b = a;
        // Each flag adds one place, but only on axes that convert. With 3 base places, flag a set
        // and b clear, the results are 4 and 3; with `same` set the second becomes 4 too.
        if (!(attr & kAttrNoConversion)) {
            a = static_cast<uint16_t>(a + (u.a ? 1 : 0));
            b = static_cast<uint16_t>(b + (u.b ? 1 : 0));
        }
        if (u.same) b = a;
        f2[i] = a;
        f3[i] = b;
    });
    if (r == dt::kOutOfRange) {
        // A single axis beyond the path's end is the caller's mistake. For all axes it just ends
        // the list, and the entries after the last axis stay as the caller left them.
        if (kind < 0) return frame::kBadAttribute;
    } else if (r != frame::kOk) {
        return r;
    }
    *f1 = kTotalDigits;
    return frame::kOk;
}

}  // namespace

int16_t read_figures(LibHandle* h, int16_t kind, uint16_t* f1, uint16_t* f2, uint16_t* f3) {
    frame::reset_call_context(h);
    const int32_t path = h->wPathIndex;
    // The per-axis kinds leave here, so the switch sees only path-wide kinds and unknown ones.
    // Kinds 1, 2 and 6 do not write f3.
    if (kind < 0 || kind == 0 || kind == 5) return read_figures_axes(h, kind, false, f1, f2, f3);
    if (kind == 3) return read_figures_axes(h, kind, true, f1, f2, f3);
    UnitFlags u;
    switch (kind) {
        case 1: {
            uint32_t a = 0, b = 0, d17 = 0;
            if (read_unit_flags(h, false, &u) != frame::kOk ||
                dt::read_dt_ofs_figures(&a, &b, &d17, h, path) != dt::kDone) {
                return frame::kControllerData;
            }
            // With d17 = 3 and flag a set the term is 5 - 3 + 1 = 3, so f1 is 6. With d17 = 7 the
            // term is negative and is held at 0, leaving f1 at 9. The 64-bit sum cannot overflow
            // whatever d17 holds.
            const int64_t term = 5 - static_cast<int64_t>(static_cast<int32_t>(d17)) + (u.a ? 1 : 0);
            *f1 = static_cast<uint16_t>(kTotalDigits - std::max<int64_t>(0, term));
            *f2 = static_cast<uint16_t>(d17);
            return frame::kOk;
        }
        case 2: {
            uint8_t bit = 0;
            if (dt::test_prm_bit(h, kParamShortOffsets, 0x01, &bit) != dt::kPrmReaderDone ||
                read_unit_flags(h, false, &u) != frame::kOk) {
                return frame::kControllerData;
            }
            *f1 = bit ? 8 : 12;
            *f2 = u.a ? 4 : 3;
            return frame::kOk;
        }
        case 4: {
            uint32_t attr = 0;
            if (read_unit_flags(h, false, &u) != frame::kOk ||
                dt::read_dt_path_ref_axis_attr(&attr, h, path) != dt::kDone) {
                return frame::kControllerData;
            }
            *f2 = static_cast<uint16_t>(base_places(attr) + (u.a ? 1 : 0));
            *f3 = static_cast<uint16_t>(base_places(attr) + (u.b ? 1 : 0));
            *f1 = kTotalDigits;
            return frame::kOk;
        }
        case 6: {
            int32_t value = 0, decimals = 0;
            if (dt::read_dt_act_feed(&value, &decimals, h, path) != dt::kDone) return frame::kControllerData;
            *f1 = kTotalDigits;
            *f2 = static_cast<uint16_t>(decimals);
            return frame::kOk;
        }
        default: return frame::kBadAttribute;
    }
}

// Kinds 0, 3 and 4 write one entry to each array; kinds 1 and 2 write one per axis, so the arrays
// must have room for up to kAxisCapacity entries.
int16_t read_axis_data_units(LibHandle* h, int16_t kind, uint16_t* u1, uint16_t* u2) {
    frame::reset_call_context(h);
    if (kind < 0 || kind > 4) return frame::kBadAttribute;
    UnitFlags u;
    const int16_t r = read_unit_flags(h, kind == 2, &u);
    if (r != frame::kOk) return r;
    if (kind == 0) {
        *u1 = u.a ? 1 : 0;
        *u2 = u.b ? 1 : 0;
        return frame::kOk;
    }
    if (kind >= 3) {
        *u1 = *u2 = u.a ? 4 : 3;
        return frame::kOk;
    }
    const int32_t last = std::min<int32_t>(frame::get_max_axes(h), kAxisCapacity) - 1;
    const int16_t w = walk_axes(h, 0, last, [&](int32_t i, uint32_t attr) {
        // An axis without conversion gets code 2 in both arrays, whatever the unit flags say.
        if (attr & kAttrNoConversion) {
            u1[i] = u2[i] = 2;
            return;
        }
        u1[i] = u.a ? 1 : 0;
        u2[i] = u.same ? u1[i] : (u.b ? 1 : 0);
    });
    return w == dt::kOutOfRange ? frame::kOk : w;
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_getfigure(uint16_t handle, int16_t kind, uint16_t* f1, uint16_t* f2, uint16_t* f3) {
    return guarded(handle, NCL_GUARD(cnc_getfigure), [&](LibHandle* h) -> int16_t {
        if (state::any_null(f1, f2, f3)) return frame::kBadData;
        // This bound also keeps the index into kInternal valid. Negative kinds bypass the table
        // unchanged, while kind 3, for example, becomes internal kind 5 and kind 5 becomes 3.
        if (kind > 6) return frame::kBadAttribute;
        constexpr int16_t kInternal[7] = {0, 1, 2, 5, 6, 3, 4};
        return state::read_figures(h, kind >= 0 ? kInternal[kind] : kind, f1, f2, f3);
    });
}

}  // extern "C"
