#include "src/state/nc_commands.h"

#include <cstring>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace state {
namespace {

constexpr uint16_t kCmdNcCommand = 0x104B;
constexpr uint16_t kCmdDisplayMode = 0x0011;
constexpr uint16_t kCmdSendKey = 0x2143;
constexpr uint16_t kCmdPowerOffAlarm = 0x0060;
constexpr uint32_t kKeyBytes = 8;

frame::MailboxRequest request(uint16_t cls, uint16_t command, uint32_t a1 = 0, uint32_t a2 = 0, uint16_t type = 0,
                              int16_t count = 0) {
    frame::MailboxRequest r{};
    r.dwArg1 = a1;
    r.dwArg2 = a2;
    r.wClass = cls;
    r.wCommand = command;
    r.wType = type;
    r.wCount = count;
    return r;
}

int16_t nc_command(LibHandle* h, uint32_t on) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = request(0, kCmdNcCommand, on, h->pNodeContext->wCommandVariant, frame::kPayloadU32);
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace

int16_t start_nc_command(LibHandle* h, const char*, uint32_t) { return nc_command(h, 1); }
int16_t stop_nc_command(LibHandle* h) { return nc_command(h, 0); }

int16_t get_display_mode(LibHandle* h, uint16_t* mode) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = request(0, kCmdDisplayMode);
    uint32_t answer = 0;
    const int16_t result = frame::exchange_request(h, &r, &answer, sizeof answer);
    if (result == frame::kOk) *mode = static_cast<uint16_t>(answer);
    return result;
}

int16_t send_key(LibHandle* h, const uint8_t* key) {
    frame::reset_call_context(h);
    uint8_t buffer[kKeyBytes];
    std::memcpy(buffer, key, kKeyBytes);
    frame::MailboxRequest r = request(1, kCmdSendKey, 0, 0, frame::kPayloadBytes, kKeyBytes);
    const int16_t result = frame::exchange_request(h, &r, buffer, sizeof buffer);
    return result != frame::kOk ? result : frame::kOk;
}

int16_t send_pwoff_alarm_request(LibHandle* h) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = request(0, kCmdPowerOffAlarm);
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_startnccmd(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_startnccmd), [](LibHandle* h) { return state::start_nc_command(h, nullptr, 0); });
}

NCL_API int16_t cnc_stopnccmd(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_stopnccmd), [](LibHandle* h) { return state::stop_nc_command(h); });
}

NCL_API int16_t cnc_getdspmode(uint16_t handle, uint16_t* mode) {
    return guarded(handle, NCL_GUARD(cnc_getdspmode), [&](LibHandle* h) -> int16_t {
        if (mode == nullptr) return frame::kBadData;
        return state::get_display_mode(h, mode);
    });
}

NCL_API int16_t cnc_sendkey(uint16_t handle, const uint8_t* key) {
    return guarded(handle, NCL_GUARD(cnc_sendkey), [&](LibHandle* h) -> int16_t {
        if (key == nullptr) return frame::kBadData;
        return state::send_key(h, key);
    });
}

NCL_API int16_t cnc_pwoff_alarm(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_pwoff_alarm), [](LibHandle* h) { return state::send_pwoff_alarm_request(h); });
}

}  // extern "C"
