#include "src/state/torque.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"

namespace state {
namespace {

constexpr uint16_t kCmdTorqueLimit = 0x000D;
constexpr int kMostDivisions = 10;
constexpr int32_t kCurrent2Places = 2;

}  // namespace

int32_t rescale_decimals(int32_t value, int32_t decimals, int32_t target) {
    int64_t v = value;
    for (int i = 0; decimals > target && i < kMostDivisions && v != 0; --decimals, ++i) v /= 10;
    if (decimals > target) return 0;
    for (; decimals < target && v != 0; ++decimals) {
        v *= 10;
        if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

int16_t read_load_torque(LibHandle* h, int16_t kind, int16_t number, uint32_t* count, uint32_t* out) {
    frame::reset_call_context(h);
    uint32_t max = 0;
    if (kind == kTorqueAxes) {
        max = frame::get_max_axes(h);
    } else if (kind == kTorqueSpindles) {
        max = frame::get_max_spindles(h);
    } else {
        return frame::kBadAttribute;
    }
    ItemRange range;
    const int16_t r = check_items(number, max, count, frame::kBadAttribute, &range);
    if (r != frame::kOk) return r;
    for (uint32_t i = 0; i < range.count; ++i) {
        const int32_t index = range.first + static_cast<int32_t>(i);
        uint32_t word = 0;
        const int32_t d = kind == kTorqueAxes ? dt::read_dt_axis_load_torque(index, &word, h, h->wPathIndex)
                                              : dt::read_dt_spindle_load_torque(index, &word, h, h->wPathIndex);
        if (d == dt::kOutOfRange) {
            *count = i;  // the path ends before the node's maximum: what was read
            break;
        }
        if (d != dt::kDone) return frame::kBadAttribute;
        out[i] = word;
    }
    return frame::kOk;
}

int16_t write_torque_limit(LibHandle* h, int16_t axis, uint32_t count, const uint16_t* limits) {
    frame::reset_call_context(h);
    const int32_t a = frame::get_path_axis_count(h);
    int32_t first = 0, last = -1;
    if (axis >= 1 && axis <= a) {
        if (count < 1) return frame::kBadLength;
        first = last = axis - 1;
    } else if (axis == kAllItems) {
        if (count < static_cast<uint32_t>(a)) return frame::kBadLength;
        last = a - 1;
    } else {
        return frame::kBadAttribute;
    }
    for (int32_t i = first; i <= last; ++i) {
        uint32_t limit = limits[i - first];
        frame::MailboxRequest q = frame::make_request(0, kCmdTorqueLimit, static_cast<uint32_t>(i), 0, frame::kPayloadU32, 1);
        const int16_t r = frame::exchange_request(h, &q, &limit, sizeof limit);
        if (r != frame::kOk) return r;
    }
    return frame::kOk;
}

int16_t read_servo_monitor(LibHandle* h, int16_t kind, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    const uint32_t max = frame::get_max_axes(h);
    if (*count < max) return frame::kBadLength;
    *count = max;
    for (uint32_t i = 0; i < max; ++i) {
        const int32_t axis = static_cast<int32_t>(i);
        const int32_t path = h->wPathIndex;
        int32_t value = 0, decimals = 0;
        uint32_t word = 0;
        int32_t d = dt::kDone;
        switch (kind) {
            case kLoopGain: d = dt::read_dt_servo_loop_gain(axis, &word, h, path); value = static_cast<int32_t>(word); break;
            case kServoSpeed: d = dt::read_dt_servo_speed(axis, &word, h, path); value = static_cast<int32_t>(word); break;
            case kServoCurrent:
                d = dt::read_dt_servo_current(axis, &value, &decimals, h, path);
                value = rescale_decimals(value, decimals, 0);
                decimals = 0;
                break;
            case kServoCurrent2:
                d = dt::read_dt_servo_current2(axis, &value, &decimals, h, path);
                value = rescale_decimals(value, decimals, kCurrent2Places);
                decimals = kCurrent2Places;
                break;
            default: return frame::kBadAttribute;
        }
        if (d == dt::kOutOfRange) {
            *count = i;  // the path ends before the node's maximum: what was read
            break;
        }
        if (d != dt::kDone) return frame::kControllerData;
        out[i] = ScaledValue{value, decimals};
    }
    return frame::kOk;
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_loadtorq(uint16_t handle, int16_t kind, int16_t number, int16_t length, LoadTorqueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_loadtorq), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const int32_t axes = frame::query_path_axis_count(h);
        if (number > axes) return frame::kBadAttribute;
        // Entries past the items read stay 0.
        uint32_t values[state::kAxisCapacity] = {};
        uint32_t count = state::kAxisCapacity;
        const int16_t r = state::read_load_torque(h, kind, number, &count, values);
        if (r != frame::kOk) return r;
        // The record's entries run to the path's axes (or the node's items)
        // whatever the reader found: those past it stay 0.
        const uint32_t items = number == state::kAllItems
                                   ? static_cast<uint32_t>(kind == state::kTorqueAxes ? frame::get_max_axes(h)
                                                                                      : frame::get_max_spindles(h))
                                   : 1u;
        const uint32_t n = std::min<uint32_t>({items, static_cast<uint32_t>(axes), state::kAxisCapacity});
        if (length < static_cast<int32_t>(4 + 2 * n)) return frame::kBadLength;
        for (uint32_t i = 0; i < n; ++i) record->wData[i] = static_cast<uint16_t>(values[i]);
        record->wKind = static_cast<uint16_t>(kind);
        record->wNumber = static_cast<uint16_t>(number);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_wrtrqlimit(uint16_t handle, int16_t length, TorqueLimitRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtrqlimit), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const int16_t axis = record->wAxis;
        const int32_t axes = frame::query_path_axis_count(h);
        if (axis > axes) return frame::kBadAttribute;
        const uint32_t n = axis < 0 ? static_cast<uint32_t>(std::max(axes, 0)) : 1;
        if (length < static_cast<int32_t>(4 + 2 * n) || n > state::kAxisCapacity) return frame::kBadLength;
        uint16_t limits[state::kAxisCapacity] = {};
        std::memcpy(limits, record->wLimits, 2 * n);
        // Only the limits the caller gave are counted: a path with more axes
        // than that is refused rather than sent unfilled entries.
        return state::write_torque_limit(h, axis, n, limits);
    });
}

}  // extern "C"
