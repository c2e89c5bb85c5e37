// Dynamic data: the status, program, feed, speed and position values a
// display refreshes, in one call. Three record layouts share one core that
// is given the layout's offsets.
#include <algorithm>
#include <cstring>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/state/dynamic.h"
#include "src/state/feed_spindle.h"
#include "src/state/items.h"
#include "src/state/positions.h"
#include "src/state/program_status.h"

namespace state {
namespace {

constexpr DynamicLayout kLayout = {24, 4, 2, 6, 8, 2, 12, 16, 20};
constexpr DynamicLayout kLayoutO8 = {28, 4, 2, 8, 12, 4, 16, 20, 24};
constexpr DynamicLayout kLayout2 = {28, 4, 4, 8, 12, 4, 16, 20, 24};

static_assert(kLayout.header == offsetof(DynamicRecord, iPositions) &&
              kLayout.main == offsetof(DynamicRecord, wMainProgram) &&
              kLayout.speed == offsetof(DynamicRecord, iSpindleSpeed));
static_assert(kLayoutO8.header == offsetof(DynamicRecordO8, iPositions) &&
              kLayoutO8.program == offsetof(DynamicRecordO8, iProgram) &&
              kLayoutO8.speed == offsetof(DynamicRecordO8, iSpindleSpeed));
static_assert(kLayout2.header == offsetof(DynamicRecord2, iPositions) &&
              kLayout2.alarm == offsetof(DynamicRecord2, iAlarm) &&
              kLayout2.speed == offsetof(DynamicRecord2, iSpindleSpeed));

constexpr uint32_t kGroupBytes = 16;  // four i32 per axis
constexpr uint32_t kCompatAlarmBit = 1u << 14;
constexpr int16_t kGroupKinds[] = {kKindAbsolute, kKindMachine, kKindRelative, kKindDistance};

void put(uint8_t* record, uint32_t offset, uint32_t value, uint32_t width) {
    if (width == 2) {
        const uint16_t low = static_cast<uint16_t>(value);
        std::memcpy(record + offset, &low, 2);
    } else {
        std::memcpy(record + offset, &value, 4);
    }
}

}  // namespace

int16_t dynamic_front(uint16_t handle, uint32_t guard, const DynamicLayout& layout, int16_t axis, int16_t length,
                      void* out) {
    return frame::guarded(handle, guard, [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return frame::kBadData;
        auto* record = static_cast<uint8_t*>(out);
        const uint32_t axes = axis == kAllItems ? frame::query_max_axes_compat(h) : 1;
        if (axis == 0 || axis < kAllItems) return frame::kBadAttribute;
        if (length < static_cast<int32_t>(layout.header + kGroupBytes * axes)) return frame::kBadLength;
        // A single axis the path does not have has no values to hand out.
        if (axis > static_cast<int32_t>(frame::query_path_axis_count(h))) return frame::kBadAttribute;

        uint32_t alarm = 0;
        int16_t r = read_alarm_status(h, &alarm);
        if (r != frame::kOk) return r;
        if (h->cLibOpt0 && (alarm & 0xFFFF0000u)) alarm |= kCompatAlarmBit;
        put(record, layout.alarm, alarm, layout.alarm_width);

        uint32_t executing = 0, main = 0;
        if ((r = read_program_numbers(h, &executing, &main)) != frame::kOk) return r;
        put(record, layout.program, executing, layout.program_width);
        put(record, layout.main, main, layout.program_width);

        uint32_t sequence = 0;
        if ((r = read_sequence_number(h, &sequence)) != frame::kOk) return r;
        put(record, layout.sequence, sequence, 4);

        ScaledValue value{};
        if ((r = read_actual_feed(h, &value)) != frame::kOk) return r;
        put(record, layout.feed, static_cast<uint32_t>(value.iValue), 4);
        if ((r = read_actual_spindle_speed(h, &value)) != frame::kOk) return r;
        put(record, layout.speed, static_cast<uint32_t>(value.iValue), 4);

        std::memcpy(record + 2, &axis, 2);
        const uint32_t groups = frame::query_path_type_w(h) ? 3 : 4;
        uint32_t at = layout.header;
        for (uint32_t g = 0; g < groups; ++g) {
            ScaledValue work[kAxisCapacity] = {};
            uint32_t count = kAxisCapacity;
            if ((r = read_axis_data(h, kGroupKinds[g], axis, &count, work)) != frame::kOk) return r;
            const uint32_t n = std::min({count, axes, kAxisCapacity});
            for (uint32_t i = 0; i < n; ++i, at += 4) put(record, at, static_cast<uint32_t>(work[i].iValue), 4);
        }
        return frame::kOk;
    });
}

}  // namespace state

extern "C" {

NCL_API int16_t cnc_rddynamic(uint16_t handle, int16_t axis, int16_t length, DynamicRecord* record) {
    return state::dynamic_front(handle, NCL_GUARD(cnc_rddynamic), state::kLayout, axis, length, record);
}

NCL_API int16_t cnc_rddynamico8(uint16_t handle, int16_t axis, int16_t length, DynamicRecordO8* record) {
    return state::dynamic_front(handle, NCL_GUARD(cnc_rddynamico8), state::kLayoutO8, axis, length, record);
}

NCL_API int16_t cnc_rddynamic2(uint16_t handle, int16_t axis, int16_t length, DynamicRecord2* record) {
    return state::dynamic_front(handle, NCL_GUARD(cnc_rddynamic2), state::kLayout2, axis, length, record);
}

NCL_API int16_t cnc_rddynamic3(uint16_t handle, int16_t axis, int16_t length, DynamicRecord2* record) {
    return cnc_rddynamic2(handle, axis, length, record);
}

NCL_API int16_t cnc_rddynamic3m(uint16_t handle, int16_t axis, int16_t length, DynamicRecord2* record) {
    return cnc_rddynamic2(handle, axis, length, record);
}

}  // extern "C"
