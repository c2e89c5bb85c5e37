#include "src/state/operations.h"

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace state {
namespace {

struct Operation {
    uint16_t cls;
    uint16_t command;
    uint16_t type;
};

constexpr Operation kStart = {0, 0x104C, frame::kPayloadU32};
constexpr Operation kReset = {0, 0x0057, frame::kPayloadU32};
constexpr Operation kReset2 = {0, 0x0065, frame::kPayloadU32};
constexpr Operation kClearAlarms = {1, 0x20F5, 0};
constexpr Operation kPanelCalibration = {1, 0x20DF, frame::kPayloadU32};

// The argument is the caller's value sign-extended; nothing is sent or
// copied back beside it.
int16_t send_operation(LibHandle* h, const Operation& op, int32_t argument = 0) {
    frame::reset_call_context(h);
    frame::MailboxRequest r{};
    r.dwArg1 = static_cast<uint32_t>(argument);
    r.wClass = op.cls;
    r.wCommand = op.command;
    r.wType = op.type;
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace

int16_t send_start_request(LibHandle* h) { return send_operation(h, kStart); }
int16_t send_reset_request(LibHandle* h) { return send_operation(h, kReset); }
int16_t send_reset2_request(LibHandle* h) { return send_operation(h, kReset2); }

int16_t clear_alarms(LibHandle* h, int16_t id) {
    if (id != 0) {
        frame::reset_call_context(h);
        return frame::kBadAttribute;
    }
    return send_operation(h, kClearAlarms, id);
}

int16_t send_tpnlcalib_request(LibHandle* h, int16_t value) { return send_operation(h, kPanelCalibration, value); }

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_start(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_start), [](LibHandle* h) { return state::send_start_request(h); });
}

NCL_API int16_t cnc_reset(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_reset), [](LibHandle* h) { return state::send_reset_request(h); });
}

NCL_API int16_t cnc_reset2(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_reset2), [](LibHandle* h) { return state::send_reset2_request(h); });
}

NCL_API int16_t cnc_clralm(uint16_t handle, int16_t id) {
    return guarded(handle, NCL_GUARD(cnc_clralm), [&](LibHandle* h) { return state::clear_alarms(h, id); });
}

NCL_API int16_t cnc_settpnlcalib(uint16_t handle, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_settpnlcalib),
                   [&](LibHandle* h) { return state::send_tpnlcalib_request(h, value); });
}

}  // extern "C"
