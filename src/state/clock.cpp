#include "src/state/clock.h"

#include <algorithm>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace state {
namespace {

constexpr int16_t kBoth = -1;
constexpr int16_t kDate = 0;
constexpr int16_t kTime = 1;
constexpr uint16_t kCmdWriteDate = 0x2009;
constexpr uint16_t kCmdWriteTime = 0x200A;
constexpr uint16_t kCmdReadTimer = 0x0056;
constexpr uint16_t kCmdWriteTimer = 0x205A;
constexpr uint8_t kTimerFlags = 0x80;

bool valid_type(int16_t type) { return type >= kBoth && type <= kTime; }

using ClockReader = int32_t (*)(int32_t*, int32_t*, int32_t*, LibHandle*);

// Without the clock table there is nothing to hand out: -7.
int16_t read_half(LibHandle* h, ClockReader reader, uint16_t* out) {
    int32_t v[3] = {};
    if (reader(&v[0], &v[1], &v[2], h) != dt::kDone) return frame::kControllerData;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint16_t>(v[i]);
    return frame::kOk;
}

int16_t write_half(LibHandle* h, uint16_t command, const uint16_t* in) {
    uint32_t payload[3] = {in[0], in[1], in[2]};
    frame::MailboxRequest r = frame::make_request(1, command, 0, 0, frame::kPayloadU32, 3);
    return frame::exchange_request(h, &r, payload, sizeof payload);
}

}  // namespace

// The date reader already adds the year base to the stored year.
int16_t read_clock(LibHandle* h, int16_t type, uint16_t values[kClockValues]) {
    frame::reset_call_context(h);
    if (!valid_type(type)) return frame::kBadNumber;
    uint16_t staged[kClockValues] = {};
    if (type != kTime) {
        const int16_t r = read_half(h, dt::read_dt_date, staged);
        if (r != frame::kOk) return r;
    }
    if (type != kDate) {
        const int16_t r = read_half(h, dt::read_dt_time, staged + 3);
        if (r != frame::kOk) return r;
    }
    std::copy_n(staged, kClockValues, values);
    return frame::kOk;
}

int16_t write_clock(LibHandle* h, int16_t type, const uint16_t values[kClockValues]) {
    frame::reset_call_context(h);
    if (!valid_type(type)) return frame::kBadNumber;
    if (type != kTime) {
        const int16_t r = write_half(h, kCmdWriteDate, values);
        if (r != frame::kOk || type == kDate) return r;
    }
    return write_half(h, kCmdWriteTime, values + 3);
}

int16_t read_timer(LibHandle* h, uint16_t type, uint32_t out[2]) {
    frame::reset_call_context(h);
    uint32_t staged[2] = {};
    frame::MailboxRequest r = frame::make_request(0, kCmdReadTimer, type, 0, 0, 0, kTimerFlags);
    const int16_t result = frame::exchange_request(h, &r, staged, sizeof staged);
    if (result == frame::kOk) std::copy_n(staged, 2, out);
    return result;
}

int16_t write_timer(LibHandle* h, uint16_t type, const uint32_t in[2]) {
    frame::reset_call_context(h);
    uint32_t payload[2] = {in[0], in[1]};
    frame::MailboxRequest r = frame::make_request(1, kCmdWriteTimer, type, 0, frame::kPayloadU32, 2, kTimerFlags);
    return frame::exchange_request(h, &r, payload, sizeof payload);
}

}  // namespace state

using frame::guarded;

namespace {

constexpr uint32_t kHalf = 3;

bool export_type(int16_t type) { return type == 0 || type == 1; }

}  // namespace

extern "C" {

NCL_API int16_t cnc_gettimer(uint16_t handle, ClockRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_gettimer), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (!export_type(record->wType)) return frame::kBadNumber;
        uint16_t values[state::kClockValues] = {};
        const int16_t r = state::read_clock(h, record->wType, values);
        if (r != frame::kOk) return r;
        std::copy_n(values + kHalf * static_cast<uint32_t>(record->wType), kHalf, record->wValues);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_settimer(uint16_t handle, const ClockRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_settimer), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (!export_type(record->wType)) return frame::kBadNumber;
        uint16_t values[state::kClockValues] = {};
        std::copy_n(record->wValues, kHalf, values + kHalf * static_cast<uint32_t>(record->wType));
        return state::write_clock(h, record->wType, values);
    });
}

NCL_API int16_t cnc_rdtimer(uint16_t handle, uint16_t type, TimerRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtimer), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return state::read_timer(h, type, record->dwValues);
    });
}

NCL_API int16_t cnc_wrtimer(uint16_t handle, uint16_t type, const TimerRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtimer), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return state::write_timer(h, type, record->dwValues);
    });
}

}  // extern "C"
