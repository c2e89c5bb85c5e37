// Remote diagnosis. The areas sent carry nothing of the caller's or of the
// stack: they go out as zeros.
#include "src/frame/diag_common.h"
#include "src/maintenance/remote_diag.h"

#include <cstring>

#include "nclink_maintenance.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace maintenance {
namespace {

constexpr uint16_t kClass1 = 1;
constexpr uint16_t kCmdStart = 0x20F1;
constexpr uint16_t kCmdStop = 0x20F2;
constexpr uint16_t kCmdRead = 0x20F3;
constexpr uint16_t kCmdInquiry = 0x20F4;

using frame::sign_extend32;

// The numbers of the area's head from big-endian, in place.
void convert_head(uint8_t* area) {
    for (uint32_t at : {0u, 4u}) {
        const uint32_t v = frame::load_be32(area + at);
        std::memcpy(area + at, &v, 4);
    }
    for (uint32_t at : {8u, 10u}) {
        const uint16_t v = frame::load_be16(area + at);
        std::memcpy(area + at, &v, 2);
    }
}

int16_t area_request(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, uint8_t* area) {
    frame::reset_call_context(h);
    std::memset(area, 0, kRemoteDiagnosisArea);
    return frame::exchange_in_buffer(h, kClass1, command, a1, a2, 0, frame::kPayloadBytes, kRemoteDiagnosisArea, area,
                                     kRemoteDiagnosisArea);
}

int16_t plain_request(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(kClass1, command, a1, a2, frame::kPayloadU32, 0);
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace

int16_t start_remote_diagnosis(LibHandle* h, int8_t selector, int16_t value, uint8_t area[kRemoteDiagnosisArea]) {
    const int16_t r = area_request(h, kCmdStart, sign_extend32(selector), sign_extend32(value), area);
    if (r != frame::kOk) return r;
    convert_head(area);
    const uint16_t last = frame::load_be16(area + 48);
    std::memcpy(area + 48, &last, 2);
    return frame::kOk;
}

int16_t stop_remote_diagnosis(LibHandle* h, int8_t selector, int16_t value) {
    return plain_request(h, kCmdStop, sign_extend32(selector), sign_extend32(value));
}

int16_t read_remote_diagnosis(LibHandle* h, int8_t selector, uint16_t* word, uint8_t area[kRemoteDiagnosisArea]) {
    const int16_t r = area_request(h, kCmdRead, sign_extend32(selector), 0, area);
    if (r != frame::kOk) return r;
    convert_head(area);
    *word = frame::load_be16(area + 48);  // the area keeps its copy as it came
    return frame::kOk;
}

int16_t change_remote_inquiry(LibHandle* h, int8_t selector, int16_t value) {
    return plain_request(h, kCmdInquiry, sign_extend32(selector), sign_extend32(value));
}

}  // namespace maintenance

namespace {

using frame::guarded;

}  // namespace

extern "C" {

NCL_API int16_t cnc_pdf_startrmtdgn(uint16_t handle, int8_t selector, int16_t value, RemoteDiagnosisRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_pdf_startrmtdgn), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint8_t area[maintenance::kRemoteDiagnosisArea];
        const int16_t r = maintenance::start_remote_diagnosis(h, selector, value, area);
        if (r == frame::kOk) std::memcpy(record, area, sizeof *record);
        return r;
    });
}

NCL_API int16_t cnc_pdf_stoprmtdgn(uint16_t handle, int8_t selector, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_pdf_stoprmtdgn),
                   [&](LibHandle* h) -> int16_t { return maintenance::stop_remote_diagnosis(h, selector, value); });
}

NCL_API int16_t cnc_pdf_rdrmtdgn(uint16_t handle, int8_t selector, uint16_t* word, RemoteDiagnosisRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_pdf_rdrmtdgn), [&](LibHandle* h) -> int16_t {
        if (word == nullptr || record == nullptr) return frame::kBadData;
        uint8_t area[maintenance::kRemoteDiagnosisArea];
        uint16_t w = 0;
        const int16_t r = maintenance::read_remote_diagnosis(h, selector, &w, area);
        if (r != frame::kOk) return r;
        std::memcpy(record, area, sizeof *record);
        *word = w;
        return r;
    });
}

NCL_API int16_t cnc_pdf_chginquiry(uint16_t handle, int8_t selector, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_pdf_chginquiry),
                   [&](LibHandle* h) -> int16_t { return maintenance::change_remote_inquiry(h, selector, value); });
}

}  // extern "C"
