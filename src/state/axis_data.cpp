#include "src/state/axis_data.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/feed_spindle.h"
#include "src/state/figures.h"
#include "src/state/items.h"
#include "src/state/names.h"
#include "src/state/positions.h"
#include "src/state/safety.h"
#include "src/state/sysinfo.h"
#include "src/state/torque.h"
#include "src/state/values.h"

namespace state {
namespace {

constexpr int kMostTypes = 4;
constexpr int16_t kPositionKinds[16] = {0, 1, 2, 3, 11, 12, 13, 14, 15, 16, 17, 18, 8, 9, 10, 37};
constexpr int16_t kServoKinds[3] = {kServoCurrent, kServoCurrent, kServoCurrent2};
constexpr int16_t kSpindleKinds[5] = {kSpindleMeter48, kSpindlePair50First, kSpindleSpeed, kSpindlePair50Second,
                                      kSpindleMeter49};
constexpr int16_t kClass7Last = 18;
constexpr uint32_t kNameForms = 4;
constexpr uint16_t kUnitServoCurrent = 8;
constexpr uint16_t kUnitServoCurrent2 = 9;
constexpr uint16_t kUnitSpindleSpeed = 5;
constexpr uint16_t kUnitSpindleMeter = 8;

// The caller's records: type t, item j at t * L + j.
struct Records {
    AxisDataRecord* out;
    uint32_t stride;
    AxisDataRecord& at(int t, uint32_t j) const { return out[static_cast<size_t>(t) * stride + j]; }
};

void put_name(AxisDataRecord& r, const uint8_t* name) { std::memcpy(r.cName, name, sizeof r.cName); }
void put_letter(AxisDataRecord& r, char c) {
    r.cName[0] = c;
    r.cName[1] = 0;
}
void put_value(AxisDataRecord& r, const ScaledValue& v, int16_t unit, int16_t flags) {
    r.iValue = v.iValue;
    r.wDecimals = static_cast<int16_t>(v.iDecimals);
    r.wUnit = unit;
    r.wFlags = flags;
}

bool types_in(const int16_t* types, int count, int16_t last) {
    for (int t = 0; t < count; ++t)
        if (types[t] < 0 || types[t] > last) return false;
    return true;
}

// n = the smaller of the two counts and the length word, which becomes n.
uint32_t settle_length(uint16_t c1, uint16_t c2, int16_t* length, uint32_t capacity) {
    const uint32_t n = std::min<uint32_t>({c1, c2, static_cast<uint32_t>(*length), capacity});
    *length = static_cast<int16_t>(n);
    return n;
}

// Bits of the status word moved to the flag word: {first source bit, count}.
uint16_t moved_bits(uint32_t status, int from_a, int count_a, int from_b, int count_b) {
    const uint32_t a = (status >> from_a) & ((1u << count_a) - 1);
    const uint32_t b = (status >> from_b) & ((1u << count_b) - 1);
    return static_cast<uint16_t>(a | (b << 8));
}

// The name form, unit and flags of a position record by its kind.
void describe_position(AxisDataRecord& r, int16_t kind, const uint8_t* names, uint16_t u1, uint16_t u2_kind1,
                       uint16_t u2_kind2, uint32_t status) {
    int form = 1, flag_bit = 1;
    uint16_t unit = u1;
    uint16_t further = moved_bits(status, 3, 8, 19, 7);
    if (kind == kKindMachine) {
        form = 2, flag_bit = 0, unit = u2_kind2;
        further = moved_bits(status, 11, 8, 26, 6);
    } else if (kind == kKindRelative2 || kind == kKindTable74) {
        form = 3;
    } else if (kind == kKindDistance2) {
        flag_bit = 2;
    } else if (kind == kKindHandleInterruptUnits) {
        unit = u2_kind1;
    }
    put_name(r, names + form * kSlotBytes);
    r.wUnit = static_cast<int16_t>(unit);
    r.wFlags = static_cast<int16_t>(((status >> flag_bit) & 1u) | further);
}

using KindReader = int16_t (*)(LibHandle*, int16_t, int16_t, uint32_t*, ScaledValue*);

int16_t positions_class(LibHandle* h, bool class7, const int16_t* types, int count, int16_t* length,
                        AxisDataRecord* out) {
    if (!types_in(types, count, class7 ? 14 : 15)) return frame::kBadAttribute;
    uint16_t c1 = 0, c2 = 0;
    int16_t r = read_path_unit_count(h, kUnitAxes, &c1);
    if (r != frame::kOk) return r;
    uint8_t names[kAxisCapacity * kNameForms * kSlotBytes] = {};
    uint32_t bytes = sizeof names;
    r = read_axis_names(h, h->cLibOpt4096 ? kFormExtendedBase : kFormAll, &bytes, names);
    if (r != frame::kOk) return r;
    uint16_t u1[kAxisCapacity] = {}, u2_kind1[kAxisCapacity] = {}, u2_kind2[kAxisCapacity] = {}, spare[kAxisCapacity];
    r = read_axis_data_units(h, 1, u1, u2_kind1);
    if (r == frame::kOk) r = read_axis_data_units(h, 2, spare, u2_kind2);
    if (r != frame::kOk) return r;
    uint32_t status[kAxisCapacity] = {};
    uint32_t n = kAxisCapacity;
    r = read_axis_status(h, 0, kAllItems, &n, status);
    if (r != frame::kOk) return r;
    static thread_local ScaledValue values[kMostTypes][kAxisCapacity];
    std::memset(values, 0, sizeof values);
    const KindReader read = class7 ? read_axis_data_class7 : read_axis_data;
    for (int t = 0; t < count; ++t) {
        n = kAxisCapacity;
        r = read(h, kPositionKinds[types[t]], kAllItems, &n, values[t]);
        if (r != frame::kOk) return r;
    }
    r = read_path_unit_count(h, kUnitAxes, &c2);
    if (r != frame::kOk) return r;
    const Records rec{out, static_cast<uint32_t>(*length)};
    n = settle_length(c1, c2, length, kAxisCapacity);
    for (int t = 0; t < count; ++t) {
        for (uint32_t j = 0; j < n; ++j) {
            AxisDataRecord& d = rec.at(t, j);
            put_value(d, values[t][j], 0, 0);
            describe_position(d, kPositionKinds[types[t]], names + j * kNameForms * kSlotBytes, u1[j], u2_kind1[j],
                              u2_kind2[j], status[j]);
        }
    }
    return frame::kOk;
}

int16_t servo_class(LibHandle* h, const int16_t* types, int count, int16_t* length, AxisDataRecord* out) {
    if (!types_in(types, count, 2)) return frame::kBadAttribute;
    uint16_t c1 = 0, c2 = 0;
    int16_t r = read_path_unit_count(h, kUnitServoAxes, &c1);
    if (r != frame::kOk) return r;
    uint8_t names[kAxisCapacity * kSlotBytes] = {};
    uint32_t bytes = sizeof names;
    r = read_axis_names(h, h->cLibOpt4096 ? kFormExtendedBase + 1 : 0, &bytes, names);
    if (r != frame::kOk) return r;
    static thread_local ScaledValue values[kMostTypes][kAxisCapacity];
    std::memset(values, 0, sizeof values);
    for (int t = 0; t < count; ++t) {
        uint32_t n = kAxisCapacity;
        r = read_servo_monitor(h, kServoKinds[types[t]], &n, values[t]);
        if (r != frame::kOk) return r;
    }
    r = read_path_unit_count(h, kUnitServoAxes, &c2);
    if (r != frame::kOk) return r;
    const Records rec{out, static_cast<uint32_t>(*length)};
    const uint32_t n = settle_length(c1, c2, length, kAxisCapacity);
    for (int t = 0; t < count; ++t) {
        const bool second = kServoKinds[types[t]] == kServoCurrent2;
        for (uint32_t j = 0; j < n; ++j) {
            ScaledValue v = values[t][j];
            if (types[t] == 0) v.iValue = compute_abs(v.iValue);
            AxisDataRecord& d = rec.at(t, j);
            put_name(d, names + j * kSlotBytes);
            put_value(d, v, second ? kUnitServoCurrent2 : kUnitServoCurrent, 0);
        }
    }
    return frame::kOk;
}

int16_t spindle_class(LibHandle* h, bool current, const int16_t* types, int count, int16_t* length,
                      AxisDataRecord* out) {
    if (!types_in(types, count, 4)) return frame::kBadAttribute;
    if (frame::query_node_spindle_total(h) < 1) return frame::kNoCapability;
    const int16_t unit_kind = current ? kUnitCurrentSpindle : kUnitSpindles;
    uint16_t c1 = 0, c2 = 0;
    int16_t r = read_path_unit_count(h, unit_kind, &c1);
    if (r != frame::kOk) return r;
    uint8_t names[kSpindleCapacity * kSlotBytes] = {};
    uint32_t bytes = sizeof names;
    r = read_spindle_names(h, current ? 1 : 0, &bytes, names);
    if (r != frame::kOk) return r;
    ScaledValue values[kMostTypes][kSpindleCapacity] = {};
    for (int t = 0; t < count; ++t) {
        uint32_t n = kSpindleCapacity;
        r = read_spindle_data(h, kSpindleKinds[types[t]], current ? 0 : kAllItems, &n, values[t]);
        if (r != frame::kOk) return r;
    }
    r = read_path_unit_count(h, unit_kind, &c2);
    if (r != frame::kOk) return r;
    const Records rec{out, static_cast<uint32_t>(*length)};
    const uint32_t n = settle_length(c1, c2, length, kSpindleCapacity);
    for (int t = 0; t < count; ++t) {
        const int16_t kind = kSpindleKinds[types[t]];
        const bool meter = kind == kSpindleMeter48 || kind == kSpindleMeter49;
        for (uint32_t j = 0; j < n; ++j) {
            AxisDataRecord& d = rec.at(t, j);
            put_name(d, names + j * kSlotBytes);
            put_value(d, values[t][j], meter ? kUnitSpindleMeter : kUnitSpindleSpeed, 0);
        }
    }
    return frame::kOk;
}

constexpr uint16_t kUnitFeedPerRev = 6;
constexpr uint16_t kUnitFeedPerRevInch = 7;
constexpr uint16_t kFeedUnitMetric = 3;

int16_t speeds_class(LibHandle* h, const int16_t* types, int count, int16_t* length, AxisDataRecord* out) {
    if (!types_in(types, count, 5)) return frame::kBadAttribute;
    uint16_t s1 = 0, s2 = 0;
    int16_t r = read_path_unit_count(h, kUnitCurrentSpindle, &s1);
    if (r != frame::kOk) return r;
    uint8_t spindle[kSlotBytes] = {};
    uint32_t bytes = sizeof spindle;
    r = read_spindle_names(h, 1, &bytes, spindle);
    if (r != frame::kOk) return r;
    uint16_t u3 = 0, u4 = 0, spare = 0;
    r = read_axis_data_units(h, 3, &u3, &spare);
    if (r == frame::kOk) r = read_axis_data_units(h, 4, &u4, &spare);
    if (r != frame::kOk) return r;
    ScaledValue values[kMostTypes] = {};
    uint16_t jog = 0;
    uint8_t flag[kMostTypes] = {};
    for (int t = 0; t < count; ++t) {
        switch (types[t]) {
            case 0: r = read_actual_feed(h, &values[t]); break;
            case 1: r = read_actual_spindle_speed(h, &values[t]); break;
            case 2: r = read_jogdrun_feed(h, 0, &jog, &values[t]); break;
            case 3: r = read_speed_t89(h, &values[t]); break;
            case 4: r = read_speed_t155(h, &values[t]); break;
            default: r = read_speed_t186(h, &values[t], &flag[t]); break;
        }
        if (r != frame::kOk) return r;
    }
    r = read_path_unit_count(h, kUnitCurrentSpindle, &s2);
    if (r != frame::kOk) return r;
    const Records rec{out, static_cast<uint32_t>(*length)};
    const bool valid = std::min<int32_t>({s1, s2, *length}) > 0;
    *length = 1;
    for (int t = 0; t < count; ++t) {
        AxisDataRecord& d = rec.at(t, 0);
        const ScaledValue& v = values[t];
        switch (types[t]) {
            case 0:
            case 3: put_letter(d, 'F'), put_value(d, v, static_cast<int16_t>(u3), 0); break;
            case 1:
                if (valid) {
                    put_name(d, spindle), put_value(d, v, kUnitSpindleSpeed, 1);
                } else {
                    put_letter(d, 'S'), put_value(d, v, kUnitSpindleSpeed, 0);
                }
                break;
            case 2: put_letter(d, 'F'), put_value(d, v, static_cast<int16_t>(u4), jog != 0 ? 2 : 0); break;
            case 4: put_letter(d, 'S'), put_value(d, v, kUnitSpindleSpeed, 0); break;
            default: {
                uint16_t unit = u3;
                if (flag[t] == 1) unit = u3 == kFeedUnitMetric ? kUnitFeedPerRev : kUnitFeedPerRevInch;
                put_letter(d, 'F'), put_value(d, v, static_cast<int16_t>(unit), valid ? 1 : 0);
                break;
            }
        }
    }
    return frame::kOk;
}

// Runs inside the caller's guard: no second guard on the same handle.
int16_t safety_class(LibHandle* h, const int16_t* types, int16_t selector, int16_t* length, AxisDataRecord* out) {
    const bool axes = types[0] == 1;
    if (types[0] != 1 && types[0] != 2) return frame::kBadAttribute;
    uint16_t c = 0;
    int16_t r = read_path_unit_count(h, axes ? kUnitServoAxes : kUnitSpindles, &c);
    if (r != frame::kOk) return r;
    uint8_t names[kAxisCapacity * kSlotBytes] = {};
    uint32_t bytes = axes ? kAxisCapacity * kSlotBytes : kSpindleCapacity * kSlotBytes;
    r = axes ? read_axis_names(h, h->cLibOpt4096 ? kFormExtendedBase + 1 : 0, &bytes, names)
             : read_spindle_names(h, -1, &bytes, names);
    if (r != frame::kOk) return r;
    const uint32_t n = std::min<uint32_t>({c, static_cast<uint32_t>(*length), kAxisCapacity});
    *length = static_cast<int16_t>(n);
    for (uint32_t j = 0; j < n; ++j) {
        put_name(out[j], names + j * kSlotBytes);
        uint8_t word[4] = {};
        const int16_t index = static_cast<int16_t>(j);
        r = axes ? read_axis_safety_word(h, selector, index, word) : read_spindle_safety_word(h, selector, index, word);
        if (r != frame::kOk) return r;
        std::memcpy(&out[j].iValue, word, sizeof word);
    }
    return frame::kOk;
}

// Saves the two reading options and clears them for as long as it lives.
struct PlainReading {
    LibHandle* h;
    uint8_t opt5, opt1024;
    explicit PlainReading(LibHandle* handle) : h(handle), opt5(handle->cLibOpt5), opt1024(handle->cLibOpt1024) {
        h->cLibOpt5 = 0;
        h->cLibOpt1024 = 0;
    }
    ~PlainReading() {
        h->cLibOpt5 = opt5;
        h->cLibOpt1024 = opt1024;
    }
};

}  // namespace

int16_t read_axis_data_class7(LibHandle* h, int16_t kind, int16_t axis, uint32_t* count, ScaledValue* out) {
    if (kind < 0 || kind > kClass7Last) {
        frame::reset_call_context(h);
        return frame::kBadNumber;
    }
    if (kind != kKindAbsolute2) {
        const PlainReading plain(h);
        return read_axis_data(h, kind, axis, count, out);
    }
    frame::reset_call_context(h);
    ItemRange items;
    const int16_t checked = check_items(axis, frame::get_max_axes(h), count, frame::kBadAttribute, &items);
    if (checked != frame::kOk) return checked;
    for (uint32_t i = 0; i < items.count; ++i) {
        int32_t value = 0, decimals = 0;
        const int32_t r = dt::read_dt_pos_t156(items.first + static_cast<int32_t>(i), &value, &decimals, h,
                                               h->wPathIndex);
        if (r == dt::kOutOfRange) return frame::kOk;
        if (r != dt::kDone) return frame::kNoCapability;
        out[i] = ScaledValue{value, decimals};
    }
    return frame::kOk;
}

int16_t read_axis_data_by_class(LibHandle* h, int16_t cls, int16_t* types, int16_t count, int16_t* length,
                                AxisDataRecord* out) {
    switch (cls) {
        case kClassPositions: return positions_class(h, false, types, count, length, out);
        case kClassPositions7: return positions_class(h, true, types, count, length, out);
        case kClassServo: return servo_class(h, types, count, length, out);
        case kClassSpindles: return spindle_class(h, false, types, count, length, out);
        case kClassCurrentSpindle: return spindle_class(h, true, types, count, length, out);
        case kClassSpeeds: return speeds_class(h, types, count, length, out);
        default: return safety_class(h, types, count, length, out);
    }
}

}  // namespace state

namespace {

// One older export: its class, its type table and its number of types.
struct ElementExport {
    int16_t cls;
    int16_t table[4];
    int16_t types;
};

constexpr ElementExport kRdPosition = {state::kClassPositions, {0, 1, 2, 3}, 4};
constexpr ElementExport kRdSpeed = {state::kClassSpeeds, {0, 1}, 2};
constexpr ElementExport kRdSpeedT155 = {state::kClassSpeeds, {0, 4}, 2};
constexpr ElementExport kRdHndIntrpt = {state::kClassPositions, {4, 5}, 2};
constexpr ElementExport kRdSvMeter = {state::kClassServo, {0}, 1};
constexpr ElementExport kRdSpMeter = {state::kClassSpindles, {0, 1}, 2};
constexpr ElementExport kRdJogDrun = {state::kClassSpeeds, {2}, 1};
constexpr char kJogFlagBit = 0x02;

// Items of a class the work area holds per type.
uint32_t class_items(int16_t cls) {
    switch (cls) {
        case state::kClassSpindles: return state::kSpindleCapacity;
        case state::kClassSpeeds: return 1;
        default: return state::kAxisCapacity;
    }
}

int16_t convert_axis_data(uint16_t handle, const ElementExport& e, int16_t type, int16_t* length,
                          AxisElementRecord* out) {
    if (type < -1 || type > e.types - 1) return frame::kBadAttribute;
    if (state::any_null(length, out)) return frame::kBadData;
    const bool all = type == -1;
    const int16_t* types = all ? e.table : &e.table[type];
    const int16_t count = all ? e.types : 1;
    // The work area holds at most what the class can report per type.
    const int16_t l0 = static_cast<int16_t>(std::clamp<int32_t>(*length, 0, static_cast<int32_t>(class_items(e.cls))));
    int16_t l = l0;
    static thread_local AxisDataRecord work[4 * state::kAxisCapacity];
    std::memset(work, 0, sizeof work);
    const int16_t r = cnc_rdaxisdata(handle, e.cls, const_cast<int16_t*>(types), count, &l, work);
    if (r != frame::kOk) return r;
    *length = l;
    for (int16_t k = 0; k < count; ++k) {
        const int16_t c = all ? k : type;
        for (int16_t j = 0; j < l; ++j) {
            const AxisDataRecord& s = work[k * l0 + j];
            AxisElementRecord& d = out[j * e.types + c];
            d.iValue = s.iValue;
            d.wDecimals = s.wDecimals;
            d.wUnit = s.wUnit;
            if (e.cls == state::kClassServo || e.cls == state::kClassSpindles) d.wUnit = s.wUnit == 8 ? 0 : 1;
            if (e.cls == state::kClassSpeeds) d.wUnit = static_cast<int16_t>(s.wUnit - 3);
            if (e.cls == state::kClassSpeeds && e.table[c] == 2) {
                d.u.flagged.cName = (s.wFlags & kJogFlagBit) ? 'D' : 'J';
                d.u.flagged.cSuffix = 'F';
                d.u.flagged.wFlag = s.wFlags;
            } else if (e.cls == state::kClassPositions || e.cls == state::kClassSpeeds) {
                d.u.flagged.cName = s.cName[0];
                d.u.flagged.cSuffix = s.cName[1];
                d.u.flagged.wFlag = static_cast<int16_t>(s.wFlags & 1);
            } else {
                std::memcpy(d.u.cName, s.cName, 3);
            }
        }
    }
    return frame::kOk;
}

}  // namespace

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdaxisdata(uint16_t handle, int16_t cls, int16_t* types, int16_t count, int16_t* length,
                               AxisDataRecord* out) {
    if (state::any_null(types, length, out)) return frame::kBadData;
    if (*length < 1) return frame::kBadLength;
    if (cls != state::kClassSafety && (count < 1 || count > 4)) return frame::kBadAttribute;
    if (cls < state::kClassPositions || cls > state::kClassPositions7) return frame::kBadNumber;
    return guarded(handle, NCL_GUARD(cnc_rdaxisdata), [&](LibHandle* h) -> int16_t {
        return state::read_axis_data_by_class(h, cls, types, count, length, out);
    });
}

NCL_API int16_t cnc_rdposition(uint16_t handle, int16_t type, int16_t* length, AxisElementRecord* out) {
    return convert_axis_data(handle, kRdPosition, type, length, out);
}

NCL_API int16_t cnc_rdspeed(uint16_t handle, int16_t type, AxisElementRecord* out) {
    int16_t length = 1;
    if (type == 2 || type == -2) return convert_axis_data(handle, kRdSpeedT155, type / 2, &length, out);
    return convert_axis_data(handle, kRdSpeed, type, &length, out);
}

NCL_API int16_t cnc_rdhndintrpt(uint16_t handle, int16_t type, int16_t* length, AxisElementRecord* out) {
    return convert_axis_data(handle, kRdHndIntrpt, type, length, out);
}

NCL_API int16_t cnc_rdsvmeter(uint16_t handle, int16_t* length, AxisElementRecord* out) {
    return convert_axis_data(handle, kRdSvMeter, 0, length, out);
}

NCL_API int16_t cnc_rdspmeter(uint16_t handle, int16_t type, int16_t* length, AxisElementRecord* out) {
    return convert_axis_data(handle, kRdSpMeter, type, length, out);
}

NCL_API int16_t cnc_rdjogdrun(uint16_t handle, uint16_t, AxisElementRecord* out) {
    int16_t length = 1;
    return convert_axis_data(handle, kRdJogDrun, 0, &length, out);
}

NCL_API int16_t cnc_rdspdlspeed(uint16_t handle, int16_t spindle, int16_t type, uint32_t* out) {
    if (out == nullptr) return frame::kBadData;
    if (spindle != -1 && spindle < 1) return frame::kBadNumber;
    if (type < 1 || type > 3) return frame::kBadAttribute;
    int16_t types[1] = {3};
    int16_t length = state::kSpindleCapacity;
    AxisDataRecord work[state::kSpindleCapacity] = {};
    const int16_t r = cnc_rdaxisdata(handle, state::kClassSpindles, types, 1, &length, work);
    if (r != frame::kOk) return r;
    if (spindle == -1) {
        for (int16_t i = 0; i < length; ++i) out[i] = static_cast<uint32_t>(work[i].iValue);
        return frame::kOk;
    }
    if (spindle > length) return frame::kBadNumber;
    *out = static_cast<uint32_t>(work[spindle - 1].iValue);
    return frame::kOk;
}

}  // extern "C"
