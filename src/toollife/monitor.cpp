// Servo and spindle monitors: live values read straight from the data
// tables, one direct read per element, no request.
#include "src/toollife/monitor.h"

#include <algorithm>
#include <cstring>

#include "nclink_toollife.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/sysinfo.h"
#include "src/state/torque.h"

namespace monitors {
namespace {

constexpr int32_t kPastPathSpindles = -2;  // the index is not below the path's spindle count
constexpr int32_t kCurrentSpindle = -1;

using frame::reader_path;

using WordReader = int32_t (*)(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
using SignalReader = int32_t (*)(int32_t spindle, uint32_t* signals, LibHandle* h, int32_t path);

int32_t pack_signals(SignalReader reader, int32_t spindle, uint32_t* word, LibHandle* h, int32_t path) {
    uint32_t s[4] = {};
    const int32_t r = reader(spindle, s, h, path);
    if (r == 0) *word = (s[0] & 0xFF) | (s[1] & 0xFF) << 8 | (s[2] & 0xFF) << 16 | (s[3] & 0xFF) << 24;
    return r;
}
int32_t read_ctrl_di(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path) {
    return pack_signals(dt::read_dt_spindle_ctrl_di, spindle, word, h, path);
}
int32_t read_ctrl_do(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path) {
    return pack_signals(dt::read_dt_spindle_ctrl_do, spindle, word, h, path);
}

// The per-spindle loop: element i from spindle i of the path, up to the
// first index past the path's spindles. The elements past them are 0, not
// what the caller's room held. `T` keeps the element's width.
template <typename T>
int16_t spindle_loop(LibHandle* h, WordReader reader, uint32_t* capacity, T* values) {
    const uint32_t m = frame::get_max_spindles(h);
    if (*capacity < m) return frame::kBadLength;
    *capacity = m;
    std::fill_n(values, m, T{});
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t word = 0;
        const int32_t r = reader(static_cast<int32_t>(i), &word, h, reader_path(h));
        if (r == kPastPathSpindles) return frame::kOk;
        if (r != 0) return frame::kNoCapability;
        values[i] = static_cast<T>(word);
    }
    return frame::kOk;
}

}  // namespace

int16_t read_spindle_opmode(LibHandle* h, uint32_t* capacity, uint16_t* values) {
    frame::reset_call_context(h);
    return spindle_loop(h, dt::read_dt_spindle_opmode, capacity, values);
}

int16_t read_spindle_alarms(LibHandle* h, uint32_t* capacity, uint16_t* values) {
    frame::reset_call_context(h);
    return spindle_loop(h, dt::read_dt_spindle_alarm, capacity, values);
}

int16_t read_spindle_ctrl_signals(LibHandle* h, int16_t kind, uint32_t* capacity, uint32_t* values) {
    frame::reset_call_context(h);
    const uint32_t m = frame::get_max_spindles(h);
    if (*capacity < m) return frame::kBadLength;
    if (kind != 0 && kind != 1) return frame::kBadAttribute;
    return spindle_loop(h, kind == 0 ? read_ctrl_di : read_ctrl_do, capacity, values);
}

int16_t read_position_errors(LibHandle* h, int16_t kind, uint32_t* capacity, uint32_t* values) {
    frame::reset_call_context(h);
    if (kind == 0) return spindle_loop(h, dt::read_dt_spindle_poserr, capacity, values);
    if (*capacity == 0) return frame::kBadLength;
    *capacity = 1;
    int32_t r;
    uint32_t v = 0;
    if (kind == 1 || kind == 2) {
        int32_t lead = 0, follow = 0, sync = 0;
        r = dt::read_dt_spindle_sync_errs(&lead, &follow, &sync, h, reader_path(h));
        v = static_cast<uint32_t>(kind == 1 ? lead : follow);
    } else if (kind == 3) {
        r = dt::read_dt_spindle_poserrz(kCurrentSpindle, &v, h, reader_path(h));
    } else {
        return frame::kBadAttribute;
    }
    if (r != 0) return frame::kNoCapability;
    values[0] = v;
    return frame::kOk;
}

int16_t read_sync_errors(LibHandle* h, int16_t kind, uint32_t* value) {
    frame::reset_call_context(h);
    int32_t r;
    uint32_t v = 0;
    if (kind == 0) {
        int32_t lead = 0, follow = 0, sync = 0;
        r = dt::read_dt_spindle_sync_errs(&lead, &follow, &sync, h, reader_path(h));
        v = static_cast<uint32_t>(sync);
    } else if (kind == 1) {
        r = dt::read_dt_spindle_synerr(kCurrentSpindle, &v, h, reader_path(h));
    } else {
        return frame::kBadAttribute;
    }
    if (r != 0) return frame::kNoCapability;
    *value = v;
    return frame::kOk;
}

}  // namespace monitors

namespace {

using frame::guarded;

constexpr uint32_t kAxes = NCL_MONITOR_MAX_AXES;
constexpr uint32_t kSpindles = NCL_MONITOR_MAX_SPINDLES;

// Elements the caller's array receives: the path's live count, at most the
// maximum per path.
uint32_t path_spindles(LibHandle* h) {
    return std::min<uint32_t>({frame::query_max_spindles(h), frame::query_path_spindle_count(h), kSpindles});
}
uint32_t path_servo_axes(LibHandle* h) {
    return std::min<uint32_t>({frame::query_max_axes(h), frame::query_path_servo_axis_count(h), kAxes});
}

// The servo exports: read_servo_monitor into a buffer of the largest path,
// then the path's axes copied with the caller's width.
template <typename T>
int16_t servo_front(LibHandle* h, int16_t kind, T* out) {
    if (out == nullptr) return frame::kBadData;
    ScaledValue buffer[kAxes] = {};
    uint32_t capacity = std::min<uint32_t>(frame::query_max_axes(h), kAxes);
    const int16_t r = state::read_servo_monitor(h, kind, &capacity, buffer);
    if (r != frame::kOk) return r;
    const uint32_t n = path_servo_axes(h);
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<T>(buffer[i].iValue);
    return r;
}

// The per-spindle exports.
template <typename T, typename B>
int16_t spindle_front(LibHandle* h, T* out, int16_t (*impl)(LibHandle*, uint32_t*, B*)) {
    if (out == nullptr) return frame::kBadData;
    B buffer[kSpindles] = {};
    uint32_t capacity = std::min<uint32_t>(frame::query_max_spindles(h), kSpindles);
    const int16_t r = impl(h, &capacity, buffer);
    if (r != frame::kOk) return r;
    const uint32_t n = path_spindles(h);
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<T>(buffer[i]);
    return r;
}

int16_t position_errors_0(LibHandle* h, uint32_t* capacity, uint32_t* values) {
    return monitors::read_position_errors(h, 0, capacity, values);
}

// Control signals: four bytes per spindle in the order the record holds them.
int16_t signals_front(LibHandle* h, int16_t kind, uint8_t* out) {
    if (out == nullptr) return frame::kBadData;
    uint32_t buffer[kSpindles] = {};
    uint32_t capacity = std::min<uint32_t>(frame::query_max_spindles(h), kSpindles);
    const int16_t r = monitors::read_spindle_ctrl_signals(h, kind, &capacity, buffer);
    if (r != frame::kOk) return r;
    const uint32_t n = path_spindles(h);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(buffer[i] >> (8 * b));
    return r;
}

int16_t single_error(LibHandle* h, int16_t kind, uint32_t* out) {
    if (out == nullptr) return frame::kBadData;
    uint32_t capacity = 1, v = 0;
    const int16_t r = monitors::read_position_errors(h, kind, &capacity, &v);
    if (r == frame::kOk) *out = v;
    return r;
}

int16_t sync_error(LibHandle* h, int16_t kind, uint32_t* out) {
    if (out == nullptr) return frame::kBadData;
    uint32_t v = 0;
    const int16_t r = monitors::read_sync_errors(h, kind, &v);
    if (r == frame::kOk) *out = v;
    return r;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdloopgain(uint16_t handle, uint32_t* gains) {
    return guarded(handle, NCL_GUARD(cnc_rdloopgain),
                   [&](LibHandle* h) -> int16_t { return servo_front(h, state::kLoopGain, gains); });
}

NCL_API int16_t cnc_rdcurrent(uint16_t handle, uint16_t* currents) {
    return guarded(handle, NCL_GUARD(cnc_rdcurrent),
                   [&](LibHandle* h) -> int16_t { return servo_front(h, state::kServoCurrent, currents); });
}

NCL_API int16_t cnc_rdsrvspeed(uint16_t handle, uint32_t* speeds) {
    return guarded(handle, NCL_GUARD(cnc_rdsrvspeed),
                   [&](LibHandle* h) -> int16_t { return servo_front(h, state::kServoSpeed, speeds); });
}

NCL_API int16_t cnc_rdopmode(uint16_t handle, uint16_t* modes) {
    return guarded(handle, NCL_GUARD(cnc_rdopmode),
                   [&](LibHandle* h) -> int16_t { return spindle_front(h, modes, monitors::read_spindle_opmode); });
}

NCL_API int16_t cnc_rdposerrs(uint16_t handle, uint32_t* errors) {
    return guarded(handle, NCL_GUARD(cnc_rdposerrs),
                   [&](LibHandle* h) -> int16_t { return spindle_front(h, errors, position_errors_0); });
}

NCL_API int16_t cnc_rdposerrs2(uint16_t handle, uint32_t* errors) {
    return guarded(handle, NCL_GUARD(cnc_rdposerrs2), [&](LibHandle* h) -> int16_t {
        if (errors == nullptr) return frame::kBadData;
        // The first value stays written when the second read fails.
        const int16_t r = single_error(h, 1, &errors[0]);
        if (r != frame::kOk) return r;
        return single_error(h, 2, &errors[1]);
    });
}

NCL_API int16_t cnc_rdposerrz(uint16_t handle, uint32_t* error) {
    return guarded(handle, NCL_GUARD(cnc_rdposerrz), [&](LibHandle* h) -> int16_t { return single_error(h, 3, error); });
}

NCL_API int16_t cnc_rdsynerrsy(uint16_t handle, uint32_t* error) {
    return guarded(handle, NCL_GUARD(cnc_rdsynerrsy), [&](LibHandle* h) -> int16_t { return sync_error(h, 0, error); });
}

NCL_API int16_t cnc_rdsynerrrg(uint16_t handle, uint32_t* error) {
    return guarded(handle, NCL_GUARD(cnc_rdsynerrrg), [&](LibHandle* h) -> int16_t { return sync_error(h, 1, error); });
}

NCL_API int16_t cnc_rdspdlalm(uint16_t handle, uint8_t* alarms) {
    return guarded(handle, NCL_GUARD(cnc_rdspdlalm),
                   [&](LibHandle* h) -> int16_t { return spindle_front(h, alarms, monitors::read_spindle_alarms); });
}

NCL_API int16_t cnc_rdctrldi(uint16_t handle, uint8_t* signals) {
    return guarded(handle, NCL_GUARD(cnc_rdctrldi), [&](LibHandle* h) -> int16_t { return signals_front(h, 0, signals); });
}

NCL_API int16_t cnc_rdctrldo(uint16_t handle, uint8_t* signals) {
    return guarded(handle, NCL_GUARD(cnc_rdctrldo), [&](LibHandle* h) -> int16_t { return signals_front(h, 1, signals); });
}

NCL_API int16_t cnc_rdnspdl(uint16_t handle, uint16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_rdnspdl), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return state::read_path_unit_count(h, state::kUnitSpindles, count);
    });
}

}  // extern "C"
