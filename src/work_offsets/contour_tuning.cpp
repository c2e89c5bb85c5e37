// Contour tuning: three one-request services and the active fine level,
// which the controller keeps as a parameter.
#include "nclink_work_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace contour {
namespace {

constexpr uint16_t kCatSet = 0x2055;
constexpr uint16_t kCatTune = 0x2054;
constexpr uint16_t kSelectFine = 0x2053;
constexpr uint16_t kActiveFineParameter = 31519;
constexpr uint32_t kParameterValues = 72;

int16_t send(LibHandle* h, uint16_t command, uint32_t argument) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, command, argument, 0, frame::kPayloadU32, 0);
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace

int16_t send_hpccatset(LibHandle* h) { return send(h, kCatSet, 0); }

int16_t send_hpccattune(LibHandle* h, uint16_t value, uint16_t* result_word) {
    const int16_t r = send(h, kCatTune, value);
    *result_word = 0;
    return r;
}

int16_t send_hpccselfine(LibHandle* h, uint16_t value) { return send(h, kSelectFine, value); }

int16_t read_hpccactfine(LibHandle* h, uint16_t* fine) {
    frame::reset_call_context(h);
    uint32_t values[kParameterValues] = {};
    const int32_t r = dt::read_prm_dword_array(h, kActiveFineParameter, values, kParameterValues);
    if (r != 0) return static_cast<int16_t>(r);
    *fine = static_cast<uint16_t>(values[0] & 0xFFFF);
    return frame::kOk;
}

}  // namespace contour

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_hpccatset(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_hpccatset), [&](LibHandle* h) -> int16_t { return contour::send_hpccatset(h); });
}

NCL_API int16_t cnc_hpccattune(uint16_t handle, uint16_t value, int16_t* result) {
    return guarded(handle, NCL_GUARD(cnc_hpccattune), [&](LibHandle* h) -> int16_t {
        if (result == nullptr) return frame::kBadData;
        uint16_t word = 0;
        const int16_t r = contour::send_hpccattune(h, value, &word);
        *result = static_cast<int16_t>(word);
        return r;
    });
}

NCL_API int16_t cnc_hpccactfine(uint16_t handle, int16_t* fine) {
    return guarded(handle, NCL_GUARD(cnc_hpccactfine), [&](LibHandle* h) -> int16_t {
        if (fine == nullptr) return frame::kBadData;
        uint16_t word = 0;
        const int16_t r = contour::read_hpccactfine(h, &word);
        if (r == frame::kOk) *fine = static_cast<int16_t>(word);
        return r;
    });
}

NCL_API int16_t cnc_hpccselfine(uint16_t handle, uint16_t value) {
    return guarded(handle, NCL_GUARD(cnc_hpccselfine),
                   [&](LibHandle* h) -> int16_t { return contour::send_hpccselfine(h, value); });
}

}  // extern "C"
