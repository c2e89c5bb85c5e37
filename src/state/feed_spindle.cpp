#include "src/state/feed_spindle.h"

#include <algorithm>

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

constexpr uint16_t kParamSpindleAxis = 1023;
constexpr uint8_t kSpeedFlagBit = 1u << 2;

using PathValueReader = int32_t (*)(int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);

int16_t read_path_value(LibHandle* h, PathValueReader reader, ScaledValue* out) {
    frame::reset_call_context(h);
    int32_t value = 0, decimals = 0;
    if (reader(&value, &decimals, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    *out = ScaledValue{value, decimals};
    return frame::kOk;
}

// One value of a spindle by data kind; decimal places 0 except for the speed.
int32_t read_spindle_value(int16_t kind, int32_t index, ScaledValue* out, LibHandle* h, int32_t path) {
    uint32_t w0 = 0, w1 = 0;
    int32_t r = dt::kDone;
    int32_t decimals = 0;
    switch (kind) {
        case kSpindleLoad: r = dt::read_dt_spindle_load_rpm_gear(index, &w0, nullptr, nullptr, h, path); break;
        case kSpindleMaxRpm: r = dt::read_dt_spindle_load_rpm_gear(index, nullptr, &w0, nullptr, h, path); break;
        case kSpindleGear: r = dt::read_dt_spindle_load_rpm_gear(index, nullptr, nullptr, &w0, h, path); break;
        case kSpindleSpeed: {
            int32_t v = 0;
            r = dt::read_dt_act_spindle_speed(index, &v, &decimals, h, path);
            w0 = static_cast<uint32_t>(v);
            break;
        }
        case kSpindleMeter48: r = dt::read_dt_spmeter_t48(index, &w0, h, path); break;
        case kSpindlePair50First: r = dt::read_dt_spindle_pair_t50(index, &w0, &w1, h, path); break;
        case kSpindleMeter49: r = dt::read_dt_spindle_t49(index, &w0, h, path); break;
        case kSpindlePair50Second:
            r = dt::read_dt_spindle_pair_t50(index, &w1, &w0, h, path);
            break;
        default: return dt::kTooSmall;
    }
    if (r == dt::kDone) *out = ScaledValue{static_cast<int32_t>(w0), kind == kSpindleSpeed ? decimals : 0};
    return r;
}

}  // namespace

int16_t read_actual_feed(LibHandle* h, ScaledValue* out) { return read_path_value(h, dt::read_dt_act_feed, out); }
int16_t read_speed_t89(LibHandle* h, ScaledValue* out) { return read_path_value(h, dt::read_dt_speed_t89, out); }
int16_t read_speed_t155(LibHandle* h, ScaledValue* out) { return read_path_value(h, dt::read_dt_speed_t155, out); }

int16_t read_actual_spindle_speed(LibHandle* h, ScaledValue* out) {
    frame::reset_call_context(h);
    int32_t value = 0, decimals = 0;
    if (dt::read_dt_act_spindle_speed(-1, &value, &decimals, h, h->wPathIndex) != dt::kDone) value = decimals = 0;
    *out = ScaledValue{value, decimals};
    return frame::kOk;
}

int16_t read_speed_t186(LibHandle* h, ScaledValue* out, uint8_t* flag) {
    frame::reset_call_context(h);
    uint32_t value = 0;
    int32_t decimals = 0;
    uint8_t status = 0;
    if (dt::read_dt_speed_t186(&value, &decimals, &status, h, h->wPathIndex) != dt::kDone) {
        return frame::kControllerData;
    }
    *out = ScaledValue{static_cast<int32_t>(value), decimals};
    *flag = (status & kSpeedFlagBit) ? 1 : 0;
    return frame::kOk;
}

int16_t read_jogdrun_feed(LibHandle* h, int16_t axis, uint16_t* word, ScaledValue* out) {
    frame::reset_call_context(h);
    if (axis == 0) axis = 1;
    if (axis < 1 || axis > frame::get_max_axes(h)) return frame::kBadAttribute;
    uint32_t w = 0;
    int32_t value = 0, decimals = 0;
    const int32_t r = dt::read_dt_jogdrun_feed(axis - 1, &w, &value, &decimals, h, h->wPathIndex);
    if (r == dt::kOutOfRange) return frame::kBadAttribute;
    if (r != dt::kDone) return frame::kNoCapability;
    *word = static_cast<uint16_t>(w);
    *out = ScaledValue{value, decimals};
    return frame::kOk;
}

int16_t read_spindle_data(LibHandle* h, int16_t kind, int16_t spindle, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    if (frame::get_node_spindle_total(h) == 0) return frame::kNoCapability;
    int32_t path = h->wPathIndex;
    ItemRange items;
    const int16_t checked =
        check_spindle_items(h, spindle, frame::get_max_spindles(h), count, frame::kBadNumber, &items, &path);
    if (checked != frame::kOk) return checked;
    if (kind < 0 || kind > kSpindlePair50Second) return frame::kBadAttribute;
    for (uint32_t i = 0; i < items.count; ++i) {
        const int32_t r = read_spindle_value(kind, items.first + static_cast<int32_t>(i), &out[i], h, path);
        if (r == dt::kOutOfRange) return frame::kOk;
        if (r != dt::kDone) return frame::kControllerData;
    }
    return frame::kOk;
}

int16_t read_spcss(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    uint32_t w[3] = {};
    if (dt::read_dt_spcss(&w[0], &w[1], &w[2], h, h->wPathIndex) != dt::kDone) return frame::kNoCapability;
    std::copy(w, w + 3, out);
    return frame::kOk;
}

int16_t read_active_spindle(LibHandle* h, uint16_t* spindle, uint16_t* path) {
    frame::reset_call_context(h);
    int32_t s = 0, p = h->wPathIndex;
    const int32_t r = dt::read_dt_current_spindle(&s, &p, h, h->wPathIndex);
    if (r == dt::kOutOfRange) return 9;
    if (r != dt::kDone) return frame::kSystemError;
    *spindle = static_cast<uint16_t>(s);
    *path = static_cast<uint16_t>(p);
    return frame::kOk;
}

int16_t read_spindle_feed(LibHandle* h, int16_t spindle, int32_t* out) {
    frame::reset_call_context(h);
    if (spindle < 1 || spindle > frame::get_max_spindles(h)) return frame::kBadAttribute;
    const int32_t path = h->wPathIndex;
    int32_t node_spindle = 0;
    if (dt::resolve_spindle_index(spindle - 1, &node_spindle, h, path) != dt::kDone) return frame::kControllerData;
    uint8_t assigned[kAxisCapacity] = {};
    if (dt::read_prm_byte_array(h, kParamSpindleAxis, assigned, kAxisCapacity) != dt::kPrmReaderDone) {
        return frame::kControllerData;
    }
    // Every axis the node can have, not only the first 48.
    const uint32_t axes = std::min<uint32_t>(frame::get_max_axes(h), kAxisCapacity);
    const auto* it = std::find(assigned, assigned + axes, static_cast<uint8_t>(-(node_spindle + 1)));
    if (it == assigned + axes) return frame::kSystemError;
    if (dt::read_dt_spdl_feed(static_cast<int32_t>(it - assigned), &out[0], &out[1], h, path) != dt::kDone) {
        return frame::kControllerData;
    }
    return frame::kOk;
}

int16_t read_axis_status_bg(LibHandle* h, uint32_t* count, uint32_t* out, uint32_t capacity) {
    frame::reset_call_context(h);
    if (*count == 0) return frame::kBadLength;
    const uint32_t n = std::min<uint32_t>({*count, frame::get_max_axes(h), capacity});
    uint32_t read = 0;
    for (; read < n; ++read) {
        uint32_t word = 0;
        const int32_t r = dt::read_dt_axis_status_bg(static_cast<int32_t>(read), &word, h, h->wPathIndex);
        if (r == dt::kOutOfRange) break;
        if (r == dt::kAbsent) return frame::kNoCapability;
        if (r != dt::kDone) return frame::kSystemError;
        out[read] = word;
    }
    *count = read;
    return frame::kOk;
}

namespace {

// The front of the four spindle-data exports: one value per spindle read,
// up to the path's spindle count, 16 or 32 bits wide.
int16_t spindle_data_front(uint16_t handle, uint32_t guard, int16_t kind, int16_t spindle, SpindleDataRecord* record,
                           bool wide) {
    return frame::guarded(handle, guard, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const uint16_t live = frame::query_live_spindle_count(h);
        if (live < 1) return frame::kNoCapability;
        if (spindle > static_cast<int32_t>(live)) return frame::kBadNumber;
        ScaledValue work[kSpindleCapacity] = {};
        uint32_t count = kSpindleCapacity;
        const int16_t r = read_spindle_data(h, kind, spindle, &count, work);
        if (r != frame::kOk) return r;
        const uint32_t n = std::min<uint32_t>({count, frame::query_path_spindle_count(h), kSpindleCapacity});
        for (uint32_t i = 0; i < n; ++i) {
            if (wide) {
                record->u.iData[i] = work[i].iValue;
            } else {
                record->u.wData[i] = static_cast<int16_t>(work[i].iValue);
            }
        }
        record->wSpindle = spindle;
        return frame::kOk;
    });
}

using ValueReader = int16_t (*)(LibHandle*, ScaledValue*);

int16_t actual_value_front(uint16_t handle, uint32_t guard, ValueReader reader, ActualValueRecord* record) {
    return frame::guarded(handle, guard, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        ScaledValue v{};
        const int16_t r = reader(h, &v);
        if (r == frame::kOk) record->iData = v.iValue;
        return r;
    });
}

}  // namespace
}  // namespace state

extern "C" {

NCL_API int16_t cnc_actf(uint16_t handle, ActualValueRecord* record) {
    return state::actual_value_front(handle, NCL_GUARD(cnc_actf), state::read_actual_feed, record);
}

NCL_API int16_t cnc_acts(uint16_t handle, ActualValueRecord* record) {
    return state::actual_value_front(handle, NCL_GUARD(cnc_acts), state::read_actual_spindle_speed, record);
}

NCL_API int16_t cnc_rdspload(uint16_t handle, int16_t spindle, SpindleDataRecord* record) {
    return state::spindle_data_front(handle, NCL_GUARD(cnc_rdspload), state::kSpindleLoad, spindle, record, false);
}

NCL_API int16_t cnc_rdspmaxrpm(uint16_t handle, int16_t spindle, SpindleDataRecord* record) {
    return state::spindle_data_front(handle, NCL_GUARD(cnc_rdspmaxrpm), state::kSpindleMaxRpm, spindle, record, false);
}

NCL_API int16_t cnc_rdspgear(uint16_t handle, int16_t spindle, SpindleDataRecord* record) {
    return state::spindle_data_front(handle, NCL_GUARD(cnc_rdspgear), state::kSpindleGear, spindle, record, false);
}

NCL_API int16_t cnc_acts2(uint16_t handle, int16_t spindle, SpindleDataRecord* record) {
    return state::spindle_data_front(handle, NCL_GUARD(cnc_acts2), state::kSpindleSpeed, spindle, record, true);
}

NCL_API int16_t cnc_rdspcss(uint16_t handle, SpindleCssRecord* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdspcss), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return state::read_spcss(h, record->dwWords);
    });
}

NCL_API int16_t cnc_rdactspdl(uint16_t handle, uint16_t* spindle, uint16_t* path) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdactspdl), [&](LibHandle* h) -> int16_t {
        if (state::any_null(spindle, path)) return frame::kBadData;
        return state::read_active_spindle(h, spindle, path);
    });
}

// Only the six bytes the controller gives are written.
NCL_API int16_t cnc_rdspdlfeed(uint16_t handle, int16_t spindle, SpindleFeedRecord* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdspdlfeed), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        int32_t words[2] = {};
        const int16_t r = state::read_spindle_feed(h, spindle, words);
        if (r != frame::kOk) return r;
        record->iFeed = words[0];
        record->wValue = static_cast<int16_t>(words[1]);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdaxisstatus_bg(uint16_t handle, int16_t* count, uint32_t* words) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdaxisstatus_bg), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, words)) return frame::kBadData;
        uint32_t work[state::kAxisCapacity] = {};
        uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(*count));
        const int16_t r = state::read_axis_status_bg(h, &n, work, state::kAxisCapacity);
        if (r != frame::kOk) return r;
        std::copy(work, work + n, words);
        *count = static_cast<int16_t>(n);
        return frame::kOk;
    });
}

}  // extern "C"
