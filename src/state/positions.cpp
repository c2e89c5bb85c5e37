// Per-axis positions: one reader for every data kind, driven by the kind
// table below, and one front for the fifteen position exports.
#include "src/state/positions.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/motion_readers.h"
#include "src/frame/guard.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"

namespace state {
namespace {

using AxisReader = int32_t (*)(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
using HalvingReader = int32_t (*)(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path,
                                  uint8_t halve);
using SnapshotReader = int32_t (*)(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals,
                                   uint32_t capacity, LibHandle* h, int32_t path);

// Which reader serves a kind: the foreground reader, the background one, or
// the all-axes snapshot.
enum class Road : uint8_t { kNone, kForeground, kBackground, kSnapshot };

struct KindRow {
    Road road;
    AxisReader read;           // one axis at a time
    HalvingReader read_halved; // background scaled kinds: the axis's halving flag
    SnapshotReader snapshot;   // every axis in one guarded copy
};

constexpr KindRow fg(AxisReader r) { return {Road::kForeground, r, nullptr, nullptr}; }
constexpr KindRow bg(AxisReader r) { return {Road::kBackground, r, nullptr, nullptr}; }
constexpr KindRow bg_halved(HalvingReader r) { return {Road::kBackground, nullptr, r, nullptr}; }
constexpr KindRow snapshot(SnapshotReader r) { return {Road::kSnapshot, nullptr, nullptr, r}; }

int32_t read_mach_alt(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return dt::read_dt_mach_pos_alt(a, v, d, h, p, 0);
}
int32_t read_mach_alt_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return dt::read_dt_mach_pos_alt(a, v, d, h, p, 1);
}

constexpr KindRow kKinds[] = {
    /* 0 */ fg(dt::read_dt_abs_pos),
    /* 1 */ fg(dt::read_dt_mach_pos),
    /* 2 */ fg(dt::read_dt_rel_pos),
    /* 3 */ fg(dt::read_dt_dist_to_go),
    /* 4 */ fg(dt::read_dt_abs_pos),
    /* 5 */ fg(dt::read_dt_mach_pos),
    /* 6 */ fg(dt::read_dt_rel_pos),
    /* 7 */ fg(dt::read_dt_dist_to_go),
    /* 8 */ fg(dt::read_dt_pos_t51),
    /* 9 */ fg(dt::read_dt_pos_t10),
    /* 10 */ fg(dt::read_dt_pos_t11),
    /* 11 */ fg(dt::read_dt_hndintrpt),
    /* 12 */ fg(dt::read_dt_hndintrpt),  // converted by the path's unit flags
    /* 13 */ fg(dt::read_dt_prstr_pos_a),
    /* 14 */ fg(dt::read_dt_prstr_pos_b),
    /* 15 */ fg(dt::read_dt_brstr_pos_a),
    /* 16 */ fg(dt::read_dt_brstr_pos_b),
    /* 17 */ fg(dt::read_dt_pos_t75),
    /* 18 */ fg(dt::read_dt_pos_t74),
    /* 19 */ bg(dt::read_dt_abs_pos_bg),
    /* 20 */ bg(dt::read_dt_rel_pos_bg),
    /* 21 */ bg(dt::read_dt_abs_pos_kzl),
    /* 22 */ snapshot(dt::read_dt_mach3_pos_a),
    /* 23 */ snapshot(dt::read_dt_mach3_pos_b),
    /* 24 */ fg(dt::read_dt_abs_pos_scaled),
    /* 25 */ fg(dt::read_dt_pos_t75_scaled),
    /* 26 */ fg(dt::read_dt_mach_pos_scaled),
    /* 27 */ fg(dt::read_dt_rel_pos_scaled),
    /* 28 */ fg(dt::read_dt_pos_t74_scaled),
    /* 29 */ fg(dt::read_dt_dist_to_go_scaled),
    /* 30 */ fg(read_mach_alt),
    /* 31 */ fg(read_mach_alt_scaled),
    /* 32 */ bg(dt::read_dt_mach_pos_bg),
    /* 33 */ bg(dt::read_dt_abs_pos_kzl_scaled),
    /* 34 */ bg_halved(dt::read_dt_abs_pos_bg_scaled),
    /* 35 */ bg_halved(dt::read_dt_rel_pos_bg_scaled),
    /* 36 */ bg_halved(dt::read_dt_mach_pos_bg_scaled),
    /* 37 */ fg(dt::read_dt_pos_t22),
};
constexpr int16_t kKindCount = static_cast<int16_t>(std::size(kKinds));

const KindRow* kind_row(int16_t kind, Road road) {
    if (kind < 0 || kind >= kKindCount || kKinds[kind].road != road) return nullptr;
    return &kKinds[kind];
}

// With the scaling option at its default (the handle keeps it inverted), the
// foreground kinds read their scaled tables.
int16_t scaled_kind(int16_t kind) {
    switch (kind) {
        case kKindAbsolute2:
        case kKindAbsolute: return kKindAbsoluteScaled;
        case kKindMachine:
        case kKindMachine5: return kKindMachineScaled;
        case kKindRelative2:
        case kKindRelative: return kKindRelativeScaled;
        case kKindDistance2:
        case kKindDistance: return kKindDistanceScaled;
        case kKindTable75: return kKindTable75Scaled;
        case kKindTable74: return kKindTable74Scaled;
        default: return kind;
    }
}

constexpr uint32_t kStatusAltMachineBit = 1u << 26;  // bit 22 of the table 65 word, moved up by 4
constexpr uint32_t kParamBgScaling = 3194;
constexpr uint8_t kBgAbsRelPlain = 0x04;
constexpr uint8_t kBgMachineScaled = 0x08;
constexpr uint16_t kParamAxisStatus = 3115;

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Millimetres and inches: the inch value carries one more decimal place.
// Rounds half away from zero; computed in 64 bits and saturated.
void convert_units(int32_t* value, int32_t* decimals, uint32_t flag_a, uint32_t flag_b) {
    const int64_t v = *value;
    if (flag_a == 0 && flag_b != 0) {
        *value = saturate(v > 0 ? (v * 100 + 127) / 254 : (v * 100 - 127) / 254);
        ++*decimals;
    } else if (flag_a != 0 && flag_b == 0) {
        *value = saturate(v > 0 ? (v * 254 + 50) / 100 : (v * 254 - 50) / 100);
        --*decimals;
    }
}

uint8_t halving_flag(LibHandle* h, int32_t index) {
    const uint32_t* mask = frame::get_path_record(h)->dwAxisMask1006;
    if (index < 0 || index >= 96) return 0;
    return static_cast<uint8_t>((mask[index / 32] >> (index % 32)) & 1u);
}

bool param_bit(LibHandle* h, uint16_t number, uint8_t mask) {
    uint8_t r = 0;
    return dt::test_prm_bit(h, number, mask, &r) == dt::kPrmReaderDone && r != 0;
}

}  // namespace

int16_t read_axis_data(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    if (kind == kKindMachineSnapshotA || kind == kKindMachineSnapshotB) return read_axis_data_all(h, kind, axis, count, out);
    if (h->cLibOpt5) kind = scaled_kind(kind);
    const KindRow* row = kind_row(kind, Road::kForeground);
    if (row == nullptr) return frame::kBadNumber;
    ItemRange items;
    const int16_t checked = check_items(axis, frame::get_max_axes(h), count, frame::kBadAttribute, &items);
    if (checked != frame::kOk) return checked;
    const int32_t path = h->wPathIndex;
    uint32_t flag_a = 0, flag_b = 0;
    if (kind == kKindHandleInterruptUnits &&
        (dt::read_dt_path_unit_flag_a(&flag_a, h, path) != dt::kDone ||
         dt::read_dt_path_unit_flag_b(&flag_b, h, path) != dt::kDone)) {
        return frame::kControllerData;
    }
    // Flagged axes take their machine position from another table.
    uint32_t status[kAxisCapacity] = {};
    const bool alt_machine = h->cLibOpt1024 && (kind == kKindMachine || kind == kKindMachineScaled);
    if (alt_machine) {
        uint32_t n = std::min<uint32_t>(*count, kAxisCapacity);
        read_axis_status(h, 0, axis, &n, status);
    }
    for (uint32_t i = 0; i < items.count; ++i) {
        const int32_t index = items.first + static_cast<int32_t>(i);
        int16_t k = kind;
        if (alt_machine && i < kAxisCapacity && (status[i] & kStatusAltMachineBit)) {
            k = kind == kKindMachine ? kKindMachineAlt : kKindMachineAltScaled;
        }
        uint32_t attr = 0;
        if (k == kKindHandleInterruptUnits && dt::read_dt_axis_attr(index, &attr, h, path) != dt::kDone) attr = 0;
        int32_t value = 0, decimals = 0;
        const int32_t r = kKinds[k].read(index, &value, &decimals, h, path);
        if (r == dt::kOutOfRange) return frame::kOk;
        if (r != dt::kDone) return frame::kNoCapability;
        if (k == kKindHandleInterruptUnits && (attr & 1u) == 0) convert_units(&value, &decimals, flag_a, flag_b);
        out[i] = ScaledValue{value, decimals};
    }
    return frame::kOk;
}

int16_t read_axis_data_all(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out) {
    const KindRow* row = kind_row(kind, Road::kSnapshot);
    if (row == nullptr) return frame::kBadNumber;
    ItemRange items;
    const int16_t checked = check_items(axis, frame::get_max_axes(h), count, frame::kBadAttribute, &items);
    if (checked != frame::kOk) return checked;
    int32_t values[kAxisCapacity] = {};
    int32_t decimals[kAxisCapacity] = {};
    uint32_t got = 0;
    const int32_t index = axis == kAllItems ? -1 : items.first;
    const int32_t r = row->snapshot(index, &got, values, decimals, kAxisCapacity, h, h->wPathIndex);
    if (r == dt::kOutOfRange) return frame::kOk;
    if (r != dt::kDone) return frame::kNoCapability;
    const uint32_t n = axis == kAllItems ? std::min({got, *count, kAxisCapacity}) : 1;
    for (uint32_t i = 0; i < n; ++i) out[i] = ScaledValue{values[i], decimals[i]};
    return frame::kOk;
}

int16_t read_axis_data_bg(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    ItemRange items;
    const int16_t checked = check_items(axis, frame::get_max_axes(h), count, frame::kBadAttribute, &items);
    if (checked != frame::kOk) return checked;
    if (h->cLibOpt5) {
        switch (kind) {
            case kKindAbsoluteBg:
                if (!param_bit(h, kParamBgScaling, kBgAbsRelPlain)) kind = kKindAbsoluteBgScaled;
                break;
            case kKindRelativeBg:
                if (!param_bit(h, kParamBgScaling, kBgAbsRelPlain)) kind = kKindRelativeBgScaled;
                break;
            case kKindAbsoluteKzl: kind = kKindAbsoluteKzlScaled; break;
            case kKindMachineBg:
                if (param_bit(h, kParamBgScaling, kBgMachineScaled)) kind = kKindMachineBgScaled;
                break;
            default: break;
        }
    }
    const KindRow* row = kind_row(kind, Road::kBackground);
    if (row == nullptr) return frame::kBadNumber;
    const int32_t path = h->wPathIndex;
    for (uint32_t i = 0; i < items.count; ++i) {
        const int32_t index = items.first + static_cast<int32_t>(i);
        int32_t value = 0, decimals = 0;
        const int32_t r = row->read != nullptr ? row->read(index, &value, &decimals, h, path)
                                               : row->read_halved(index, &value, &decimals, h, path,
                                                                  halving_flag(h, index));
        if (r == dt::kOutOfRange) return frame::kOk;
        if (r == dt::kAbsent) return frame::kNotAvailable;
        if (r != dt::kDone) return frame::kNoCapability;
        out[i] = ScaledValue{value, decimals};
    }
    return frame::kOk;
}

namespace {

constexpr uint32_t kStatusPlainAxis = 1u << 0;
constexpr uint32_t kStatusSecondBit = 1u << 1;
constexpr uint32_t kStatusIdleBit = 1u << 2;
constexpr uint32_t kSpindleDoByte = 1;  // byte +5 of the spindle's output bytes (+4 .. +7)

int16_t read_axis_status_axes(LibHandle* h, int16_t axis, uint32_t* count, uint32_t* out) {
    ItemRange items;
    const int16_t checked = check_items(axis, frame::get_max_axes(h), count, frame::kBadAttribute, &items);
    if (checked != frame::kOk) return checked;
    const int32_t path = h->wPathIndex;
    uint8_t params[kAxisCapacity] = {};
    uint32_t w12 = 0;
    if (dt::read_prm_byte_array(h, kParamAxisStatus, params, kAxisCapacity) != dt::kPrmReaderDone ||
        dt::read_dt_status_w12(&w12, h, path) != dt::kDone) {
        return frame::kControllerData;
    }
    const int32_t run = static_cast<int32_t>(w12);
    for (uint32_t i = 0; i < items.count; ++i) {
        const int32_t index = items.first + static_cast<int32_t>(i);
        uint32_t attr = 0;
        if (dt::read_dt_axis_attr2(index, &attr, h, path) != dt::kDone) break;
        const uint8_t p = index < static_cast<int32_t>(kAxisCapacity) ? params[index] : 0;
        uint32_t word = (p & 1u) ? 0 : kStatusPlainAxis;
        if ((word & kStatusPlainAxis) && !(p & 2u)) word |= kStatusSecondBit;
        if ((word & kStatusSecondBit) && run >= 0 && run <= 2) word |= kStatusIdleBit;
        out[i] = word | (attr << 4);
    }
    return frame::kOk;
}

int16_t read_axis_status_spindles(LibHandle* h, int16_t spindle, uint32_t* count, uint32_t* out) {
    int32_t path = h->wPathIndex;
    ItemRange items;
    const int16_t checked =
        check_spindle_items(h, spindle, frame::get_max_spindles(h), count, frame::kBadAttribute, &items, &path);
    if (checked != frame::kOk) return checked;
    for (uint32_t i = 0; i < items.count; ++i) {
        uint32_t signals[4] = {};
        const int32_t r = dt::read_dt_spindle_ctrl_do(items.first + static_cast<int32_t>(i), signals, h, path);
        if (r == dt::kOutOfRange) return frame::kOk;
        if (r != dt::kDone) return frame::kControllerData;
        const uint32_t b = signals[kSpindleDoByte];
        out[i] = ((b >> 1) & 1u) | (((b >> 3) & 1u) << 1);
    }
    return frame::kOk;
}

}  // namespace

int16_t read_axis_status(LibHandle* h, int16_t kind, int16_t number, uint32_t* count, uint32_t* out) {
    frame::reset_call_context(h);
    switch (kind) {
        case 0:
        case 2: return read_axis_status_axes(h, number, count, out);
        case 1: return read_axis_status_spindles(h, number, count, out);
        default: return frame::kBadAttribute;
    }
}

namespace {

using PositionReader = int16_t (*)(LibHandle*, int16_t, int16_t, uint32_t*, ScaledValue*);

// The front of every position export: the record gets one value per axis
// read, up to the path's axis count.
int16_t position_front(uint16_t handle, uint32_t guard, PositionReader reader, int16_t kind, int16_t axis,
                       int16_t length, AxisPositionRecord* record) {
    return frame::guarded(handle, guard, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const uint32_t path_axes = frame::query_path_axis_count(h);
        if (axis > static_cast<int32_t>(path_axes)) return frame::kBadAttribute;
        ScaledValue work[kAxisCapacity] = {};
        uint32_t count = kAxisCapacity;
        const int16_t r = reader(h, kind, axis, &count, work);
        if (r != frame::kOk) return r;
        const uint32_t n = std::min({count, path_axes, kAxisCapacity});
        if (length < static_cast<int32_t>(4 + 4 * n)) return frame::kBadLength;
        for (uint32_t i = 0; i < n; ++i) record->iData[i] = work[i].iValue;
        record->wAxis = axis;
        return frame::kOk;
    });
}

}  // namespace
}  // namespace state


#define NCL_POSITION_FRONT(name, reader, kind)                                                         \
    NCL_API int16_t name(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record) { \
        return state::position_front(handle, NCL_GUARD(name), reader, kind, axis, length, record);    \
    }

extern "C" {

NCL_POSITION_FRONT(cnc_absolute, state::read_axis_data, state::kKindAbsolute)
NCL_POSITION_FRONT(cnc_absolute2, state::read_axis_data, state::kKindAbsolute2)
NCL_POSITION_FRONT(cnc_relative, state::read_axis_data, state::kKindRelative)
NCL_POSITION_FRONT(cnc_relative2, state::read_axis_data, state::kKindRelative2)
NCL_POSITION_FRONT(cnc_machine, state::read_axis_data, state::kKindMachine)
NCL_POSITION_FRONT(cnc_distance, state::read_axis_data, state::kKindDistance)
NCL_POSITION_FRONT(cnc_skip, state::read_axis_data, state::kKindSkip)
NCL_POSITION_FRONT(cnc_srvdelay, state::read_axis_data, state::kKindServoDelay)
NCL_POSITION_FRONT(cnc_accdecdly, state::read_axis_data, state::kKindAccDecDelay)
NCL_POSITION_FRONT(cnc_absolute_bg, state::read_axis_data_bg, state::kKindAbsoluteBg)
NCL_POSITION_FRONT(cnc_relative_bg, state::read_axis_data_bg, state::kKindRelativeBg)
NCL_POSITION_FRONT(cnc_machine_bg, state::read_axis_data_bg, state::kKindMachineBg)
NCL_POSITION_FRONT(cnc_absolute_kzl, state::read_axis_data_bg, state::kKindAbsoluteKzl)

NCL_API int16_t cnc_distancem(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record) {
    return cnc_distance(handle, axis, length, record);
}

// The type is checked before the handle is looked at.
NCL_API int16_t cnc_machine3(uint16_t handle, int16_t axis, int16_t length, int16_t type, AxisPositionRecord* record) {
    constexpr int16_t kTypeKinds[] = {state::kKindMachineSnapshotA, state::kKindMachine, state::kKindMachineSnapshotB};
    if (type < 0 || type >= static_cast<int16_t>(std::size(kTypeKinds))) return frame::kBadAttribute;
    return state::position_front(handle, NCL_GUARD(cnc_machine3), state::read_axis_data, kTypeKinds[type], axis,
                                 length, record);
}

}  // extern "C"

#undef NCL_POSITION_FRONT
