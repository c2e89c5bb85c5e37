// Servo-data transfer: servo data streamed from the controller (read) or to
// it (write) through the program transfer streams, on mailbox class 1 or 3
// as the controller's transfer channel selects.
#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/servo/servo.h"
#include "src/servo/servo_common.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/programs/transfer.h"

namespace servo {
namespace {

using frame::relay::in;

constexpr uint16_t kCmdReadStart = 0x2152;
constexpr uint16_t kCmdReadEnd = 0x2154;
constexpr uint16_t kCmdWriteStart = 0x2155;
constexpr uint16_t kCmdStopServoData = 0x2158;
using frame::kCallAgain;
using frame::kStreamEnded;

enum StreamStatus : uint16_t { kNoStatus = 0, kFlowing = 1, kWriting = 2, kEnded = 3, kWriteEnded = 4 };

constexpr frame::relay::Row kReadStartRow = {kClass1, kCmdReadStart, {in(0)}, kTypeNone, 0, 0, {}, 0, {}, false};
constexpr frame::relay::Row kWriteStartRow = {kClass1, kCmdWriteStart, {in(0)}, kTypeNone, 0, 0, {}, 0, {}, false};
constexpr frame::relay::Row kReadEndRow = {kClass1, kCmdReadEnd, {}, kTypeNone, 0, 0, {}, 0, {}, false};
constexpr frame::relay::Row kWriteEndRow = {kClass1, kSvWriteEnd, {}, kTypeNone, 0, 0, {}, 0, {}, false};
constexpr frame::relay::Row kStopServoDataRow = {kClass1, kCmdStopServoData, {}, kTypeNone, 0, 0, {}, 0, {}, false};

bool reading(const LibHandle* h) { return h->wStreamCommand == kSvReadStream1 || h->wStreamCommand == kSvReadStream3; }
bool writing(const LibHandle* h) {
    return h->wStreamCommand == kSvWriteStream1 || h->wStreamCommand == kSvWriteStream3;
}

// The start request, then the stream of the command set the selector names;
// a stream that does not open is stopped again.
int16_t start(LibHandle* h, const frame::relay::Row& row, int16_t item, uint16_t stream1, uint16_t stream3) {
    frame::reset_call_context(h);
    uint16_t selector = 0;
    dt::read_dt_transfer_channel(&selector, h);
    const uint32_t v = sign_extend32(item);
    if (const int16_t r = frame::relay::run(h, row, &v, 1, nullptr, 0); r != frame::kOk) return r;
    frame::MailboxRequest s =
        frame::make_request(selector == 0 ? 1 : 3, selector == 0 ? stream1 : stream3, 0, 0, kTypeText, 0);
    const int16_t opened = frame::open_stream_transfer(h, &s, nullptr, 0);
    if (opened != frame::kOk) {
        stop_servo_data_exec(h);
        return opened;
    }
    h->wStreamCommand = s.wCommand;
    return frame::kOk;
}

}  // namespace

int16_t start_servo_data_read(LibHandle* h, int16_t item) {
    const int16_t r = start(h, kReadStartRow, item, kSvReadStream1, kSvReadStream3);
    if (r == frame::kOk) h->cUploadEnded = 0;
    return r;
}

int16_t read_servo_data(LibHandle* h, uint16_t* status, uint32_t* length, char* buffer) {
    if (!reading(h)) return frame::kNotAvailable;
    const int16_t r = programs::read_upload_data(h, length, buffer);
    if (r == frame::kOk || r == kCallAgain) {
        *status = h->cUploadEnded == 1 ? kEnded : kFlowing;
        return r;
    }
    if (r == kStreamEnded) {
        *status = kEnded;
        return frame::kOk;
    }
    *status = kNoStatus;
    return r;
}

int16_t end_servo_data_read(LibHandle* h) {
    if (!reading(h)) return frame::kNotAvailable;
    programs::end_upload(h);
    return frame::relay::run(h, kReadEndRow, nullptr, 0, nullptr, 0);
}

int16_t start_servo_data_write(LibHandle* h, int16_t item) {
    return start(h, kWriteStartRow, item, kSvWriteStream1, kSvWriteStream3);
}

int16_t write_servo_data(LibHandle* h, uint16_t* status, uint32_t* length, const char* buffer) {
    if (!writing(h)) {
        *status = kNoStatus;
        return frame::kNotAvailable;
    }
    const int16_t r = programs::write_download_data(h, length, buffer);
    if (r == frame::kOk || r == kCallAgain) {
        *status = kWriting;
        return r;
    }
    if (r == kStreamEnded) {
        *status = kWriteEnded;
        return frame::kOk;
    }
    *status = kNoStatus;
    return r;
}

int16_t end_servo_data_write(LibHandle* h) {
    if (writing(h)) {
        // First phase: the stream closes; the controller's end follows with
        // the next call. A stream the controller ended with an error is no
        // good write: the second phase reports that. One it had ended well
        // (its end marker met the ended stream) is.
        const int16_t closed = programs::end_download(h);
        h->iServoWriteEndResult = closed == kStreamEnded ? frame::kOk : closed;
        h->wStreamCommand = kSvWriteEnd;
        return frame::kBusy;
    }
    if (h->wStreamCommand == kSvWriteEnd) {
        const int16_t ended = frame::relay::run(h, kWriteEndRow, nullptr, 0, nullptr, 0);
        const int16_t first = h->iServoWriteEndResult;
        h->iServoWriteEndResult = 0;
        return first != frame::kOk ? first : ended;
    }
    return frame::kNotAvailable;
}

int16_t stop_servo_data_exec(LibHandle* h) {
    // The stop goes on class 1: a class-1 stream this handle holds would keep
    // it from the mailbox, so the stream ends first.
    if (h->wStreamCommand == kSvReadStream1) {
        programs::end_upload(h);
        h->wStreamCommand = 0;
    } else if (h->wStreamCommand == kSvWriteStream1) {
        programs::end_download(h);
        h->wStreamCommand = 0;
    }
    return frame::relay::run(h, kStopServoDataRow, nullptr, 0, nullptr, 0);
}

}  // namespace servo

extern "C" {

using frame::guarded;

NCL_API int16_t cnc_svdtstartrd(uint16_t handle, int16_t item) {
    return guarded(handle, NCL_GUARD(cnc_svdtstartrd), [&](LibHandle* h) { return servo::start_servo_data_read(h, item); });
}

NCL_API int16_t cnc_svdtrddata(uint16_t handle, uint16_t* status, uint32_t* length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_svdtrddata), [&](LibHandle* h) -> int16_t {
        if (status == nullptr || length == nullptr || buffer == nullptr) return frame::kBadData;
        uint32_t n = *length;
        const int16_t r = servo::read_servo_data(h, status, &n, static_cast<char*>(buffer));
        if (r == frame::kOk) *length = n;
        return r;
    });
}

NCL_API int16_t cnc_svdtendrd(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_svdtendrd), [&](LibHandle* h) { return servo::end_servo_data_read(h); });
}

NCL_API int16_t cnc_svdtstartwr(uint16_t handle, int16_t item) {
    return guarded(handle, NCL_GUARD(cnc_svdtstartwr),
                   [&](LibHandle* h) { return servo::start_servo_data_write(h, item); });
}

NCL_API int16_t cnc_svdtwrdata(uint16_t handle, uint16_t* status, uint32_t* length, const void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_svdtwrdata), [&](LibHandle* h) -> int16_t {
        if (status == nullptr || length == nullptr || buffer == nullptr) return frame::kBadData;
        uint32_t n = *length;
        const int16_t r = servo::write_servo_data(h, status, &n, static_cast<const char*>(buffer));
        if (r == frame::kOk) *length = n;
        return r;
    });
}

NCL_API int16_t cnc_svdtendwr(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_svdtendwr), [&](LibHandle* h) { return servo::end_servo_data_write(h); });
}

NCL_API int16_t cnc_svdtstopexec(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_svdtstopexec), [&](LibHandle* h) { return servo::stop_servo_data_exec(h); });
}

}  // extern "C"
