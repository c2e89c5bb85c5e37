#include "src/state/presets.h"

#include <algorithm>

#include "nclink_state.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"
#include "src/state/positions.h"
#include "src/state/values.h"

namespace state {
namespace {

constexpr uint16_t kCmdRelativePosition = 0x2001;
constexpr uint16_t kCmdAxisValues2002 = 0x2002;
constexpr uint16_t kCmdWorkCoordinate = 0x201A;
constexpr uint16_t kCmdFrp = 0x2088;
constexpr uint16_t kCmdCancelOverlap = 0x201B;

int16_t write_zeros(LibHandle* h, uint16_t command, int16_t axis) {
    frame::reset_call_context(h);
    const ScaledValue zeros[kAxisCapacity] = {};
    return write_axis_values(h, command, axis, kAxisCapacity, zeros);
}

using AxisWriter = int16_t (*)(LibHandle*, int16_t, uint32_t, const ScaledValue*);

int16_t preset_front(uint16_t handle, uint32_t flags, AxisWriter write, int16_t length, const AxisPositionRecord* record) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const int16_t axis = record->wAxis;
        const uint32_t axes = frame::query_path_axis_count(h);
        if (axis > static_cast<int32_t>(axes)) return frame::kBadAttribute;
        const uint32_t n = axis < 0 ? axes : 1;
        if (length < static_cast<int32_t>(4 + 4 * n) || n > kAxisCapacity) return frame::kBadLength;
        ScaledValue work[kAxisCapacity] = {};
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t v = static_cast<uint32_t>(record->iData[i]);
            make_value_unset(&work[i], &v);
        }
        // Only the values the caller gave are counted, so a path with more
        // axes than the record carries is refused instead of sent unfilled
        // entries.
        return write(h, axis, n, work);
    });
}

int16_t overlap_front(uint16_t handle, uint32_t flags, int16_t axis, int16_t length, OverlapRecord* record) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (axis != -1) return frame::kBadAttribute;
        const uint32_t compat = std::min<uint32_t>(frame::query_max_axes_compat(h), kAxisCapacity);
        if (length < static_cast<int32_t>(4 + 8 * compat)) return frame::kBadLength;
        uint32_t placed = 0;
        for (int16_t kind : {kKindHandleInterrupt, kKindHandleInterruptUnits}) {
            ScaledValue work[kAxisCapacity] = {};
            uint32_t count = kAxisCapacity;
            const int16_t r = read_axis_data(h, kind, -1, &count, work);
            if (r != frame::kOk) return r;
            const uint32_t n = std::min(count, compat);
            for (uint32_t i = 0; i < n; ++i) record->iData[placed + i] = work[i].iValue;
            placed += n;
        }
        record->wAxis = -1;
        return frame::kOk;
    });
}

}  // namespace

int16_t write_axis_values(LibHandle* h, uint16_t command, int16_t axis, uint32_t count, const ScaledValue* values) {
    const int32_t a = frame::get_path_axis_count(h);
    int32_t first = 0, items = 0;
    if (axis >= 1 && axis <= a) {
        if (count < 1) return frame::kBadLength;
        first = axis - 1;
        items = 1;
    } else if (axis == -1) {
        if (count < static_cast<uint32_t>(a) || a > static_cast<int32_t>(kAxisCapacity)) return frame::kBadLength;
        items = a;
    } else {
        return frame::kBadAttribute;
    }
    uint32_t payload[2 * kAxisCapacity] = {};
    for (int32_t i = 0; i < items; ++i) {
        payload[2 * i] = static_cast<uint32_t>(values[i].iValue);
        const int32_t d = values[i].iDecimals >= 0 ? values[i].iDecimals : dt::read_dt_axis_decimals(h, first + i);
        payload[2 * i + 1] = static_cast<uint32_t>(d);
    }
    frame::MailboxRequest q = frame::make_request(1, command, static_cast<uint32_t>(first),
                                                  static_cast<uint32_t>(first + items - 1), frame::kPayloadU32Pairs,
                                                  static_cast<uint32_t>(items));
    return frame::exchange_request(h, &q, payload, 8 * static_cast<uint32_t>(items));
}

int16_t write_relative_position(LibHandle* h, int16_t axis, uint32_t count, const ScaledValue* values) {
    frame::reset_call_context(h);
    return write_axis_values(h, kCmdRelativePosition, axis, count, values);
}
int16_t write_axis_values_2002(LibHandle* h, int16_t axis, uint32_t count, const ScaledValue* values) {
    frame::reset_call_context(h);
    return write_axis_values(h, kCmdAxisValues2002, axis, count, values);
}
int16_t preset_work_coordinate(LibHandle* h, int16_t axis, uint32_t count, const ScaledValue* values) {
    frame::reset_call_context(h);
    return write_axis_values(h, kCmdWorkCoordinate, axis, count, values);
}
int16_t set_frp(LibHandle* h, int16_t axis) { return write_zeros(h, kCmdFrp, axis); }
int16_t cancel_movrlap(LibHandle* h, int16_t axis) { return write_zeros(h, kCmdCancelOverlap, axis); }

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_wrrelpos(uint16_t handle, int16_t length, const AxisPositionRecord* record) {
    return state::preset_front(handle, NCL_GUARD(cnc_wrrelpos), state::write_relative_position, length, record);
}

NCL_API int16_t cnc_prstwkcd(uint16_t handle, int16_t length, const AxisPositionRecord* record) {
    return state::preset_front(handle, NCL_GUARD(cnc_prstwkcd), state::preset_work_coordinate, length, record);
}

NCL_API int16_t cnc_setfrp(uint16_t handle, int16_t axis) {
    return guarded(handle, NCL_GUARD(cnc_setfrp), [&](LibHandle* h) { return state::set_frp(h, axis); });
}

NCL_API int16_t cnc_canmovrlap(uint16_t handle, int16_t axis) {
    return guarded(handle, NCL_GUARD(cnc_canmovrlap), [&](LibHandle* h) { return state::cancel_movrlap(h, axis); });
}

NCL_API int16_t cnc_rdmovrlap(uint16_t handle, int16_t axis, int16_t length, OverlapRecord* record) {
    return state::overlap_front(handle, NCL_GUARD(cnc_rdmovrlap), axis, length, record);
}

NCL_API int16_t cnc_rdmovrlapm(uint16_t handle, int16_t axis, int16_t length, OverlapRecord* record) {
    return state::overlap_front(handle, NCL_GUARD(cnc_rdmovrlapm), axis, length, record);
}

}  // extern "C"
