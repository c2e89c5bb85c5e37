// Servo tuning: start and stop it, and the tuning status of each axis of
// the path.
#include <algorithm>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/servo/servo.h"
#include "src/servo/servo_common.h"
#include "src/frame/guard.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/frame/node_context.h"

namespace servo {
namespace {

using frame::relay::in;

constexpr uint16_t kCmdRequest = 0x21AC;
constexpr uint16_t kCmdStopTuning = 0x21AD;
constexpr uint16_t kTuningParam = 2420;
constexpr uint8_t kTuningParamBit = 0x40;
constexpr uint32_t kMaxPathAxes = 72;

enum TuningStatus : uint16_t { kIdle = 0, kSelected = 1, kFlagA = 2, kFlagB = 3 };

constexpr frame::relay::Row kRequestRow = {kClass1, kCmdRequest, {in(0)}, kTypeNone, 0, 0, {}, 0, {}, false};
constexpr frame::relay::Row kStopTuningRow = {kClass1, kCmdStopTuning, {}, kTypeNone, 0, 0, {}, 0, {}, false};

}  // namespace

int16_t request_servo_tuning(LibHandle* h, int16_t value) {
    const uint32_t v = sign_extend32(value);
    return frame::relay::run(h, kRequestRow, &v, 1, nullptr, 0);
}

int16_t stop_servo_tuning(LibHandle* h) { return frame::relay::run(h, kStopTuningRow, nullptr, 0, nullptr, 0); }

int16_t read_servo_tuning_status(LibHandle* h, int16_t* length, uint16_t* status) {
    frame::reset_call_context(h);
    if (*length < 2 * static_cast<int32_t>(frame::get_max_axes(h))) return frame::kBadLength;
    // The path's axes never exceed the maximum per path, so the caller's room
    // covers them.
    const uint32_t axes = std::min<uint32_t>(frame::get_path_axis_count(h), frame::get_max_axes(h));
    *length = static_cast<int16_t>(2 * axes);
    uint8_t selected[kMaxPathAxes] = {};
    if (const int32_t r = dt::read_prm_byte_array(h, kTuningParam, selected, kMaxPathAxes); r != dt::kPrmReaderDone)
        return static_cast<int16_t>(r);
    for (uint32_t i = 0; i < axes && i < kMaxPathAxes; ++i) {
        uint8_t a = 0, b = 0;
        if (dt::read_dt_svgtung_status(static_cast<int32_t>(i), &a, &b, h, h->wPathIndex) != dt::kDone)
            return frame::kControllerData;
        status[i] = a ? kFlagA : b ? kFlagB : (selected[i] & kTuningParamBit) ? kSelected : kIdle;
    }
    return frame::kOk;
}

}  // namespace servo

extern "C" {

using frame::guarded;

NCL_API int16_t cnc_reqsvgtung(uint16_t handle, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_reqsvgtung), [&](LibHandle* h) { return servo::request_servo_tuning(h, value); });
}

NCL_API int16_t cnc_stopsvgtung(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_stopsvgtung), [&](LibHandle* h) { return servo::stop_servo_tuning(h); });
}

NCL_API int16_t cnc_rdsvgtungstat(uint16_t handle, int16_t* length, uint16_t* status) {
    return guarded(handle, NCL_GUARD(cnc_rdsvgtungstat), [&](LibHandle* h) -> int16_t {
        if (length == nullptr || status == nullptr) return frame::kBadData;
        return servo::read_servo_tuning_status(h, length, status);
    });
}

}  // extern "C"
