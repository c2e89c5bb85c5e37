// The port's records are big-endian on the board's side and converted field
// by field.
#include "src/boards/usb.h"

#include "src/boards/front.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace boards {
namespace {

using K = FieldKind;

constexpr int16_t kUsbPort = 1;
constexpr uint16_t kUsbPortRefusal = 7;
constexpr uint16_t kUsbLogPortRefusal = 4;
constexpr uint16_t kUsbLogStartRefusal = 5;
constexpr uint16_t kUsbLogCountRefusal = 6;
constexpr int16_t kUsbLogLastStart = 299;
constexpr int16_t kUsbLogMaxCount = 15;

constexpr FieldMap kUsbInfo[] = {
    {0, 0, 8, K::Word}, {8, 8, 64, K::Text}, {72, 72, 64, K::Text}, {136, 136, 64, K::Text}};
constexpr FieldMap kUsbLogHead[] = {{0, 0, 2, K::Word}};
constexpr FieldMap kUsbLogEntry[] = {{0, 0, 4, K::Word}, {4, 4, 6, K::Raw}, {12, 12, 84, K::Text}};
constexpr int32_t kUsbLogFirst = 16;
constexpr int32_t kUsbLogStride = 96;
constexpr FieldMap kUsbFormatResultMap[] = {{0, 0, 2, K::Word}};

}  // namespace

int16_t read_usb_info(LibHandle* h, int16_t port, UsbInfoRecord* info) {
    frame::reset_call_context(h);
    if (port != kUsbPort) return refuse(h, kUsbPortRefusal);
    const uint32_t args[] = {board_arg(port)};
    return read_board_record(h, kUsbReadInfo, args, kUsbInfo, record_side(info));
}

int16_t read_usb_log(LibHandle* h, int16_t port, int16_t start, int16_t count, UsbLogRecord* log) {
    frame::reset_call_context(h);
    if (port != kUsbPort) return refuse(h, kUsbLogPortRefusal);
    if (start < 0 || start > kUsbLogLastStart) return refuse(h, kUsbLogStartRefusal);
    if (count < 1 || count > kUsbLogMaxCount) return refuse(h, kUsbLogCountRefusal);
    BoardCall call(h, kUsbReadLog);
    call.request.arg1 = board_arg(port);
    call.request.arg2 = board_arg(start);
    call.request.arg3 = board_arg(count);
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    // The answer states its own count; more entries than were asked for is
    // not an answer to this request (and could not fit the record), and a
    // negative one is no count at all.
    const int16_t n = static_cast<int16_t>(get_be16(call.answer.data));
    if (n < 0 || n > count) return frame::kControllerData;
    unpack_fields(kUsbLogHead, record_side(log), call.answer_data());
    unpack_list(kUsbLogEntry, record_side(log), call.answer_data(), kUsbLogFirst, kUsbLogStride, n);
    return r;
}

int16_t clear_usb_log(LibHandle* h) {
    frame::reset_call_context(h);
    return send_board_function(h, kUsbClearLog);
}

int16_t start_usb_format(LibHandle* h, int16_t port) {
    frame::reset_call_context(h);
    if (port != kUsbPort) return refuse(h, kUsbPortRefusal);
    BoardCall call(h, kUsbFormatStart);
    call.request.arg1 = board_arg(port);
    return call.run(h);
}

int16_t read_usb_format_result(LibHandle* h, int16_t port, uint16_t* result) {
    frame::reset_call_context(h);
    if (port != kUsbPort) return refuse(h, kUsbPortRefusal);
    const uint32_t args[] = {board_arg(port)};
    uint16_t value = 0;
    const int16_t r = read_board_record(h, kUsbFormatResult, args, kUsbFormatResultMap, record_side(&value));
    *result = r == frame::kOk ? value : 0;
    return r;
}

}  // namespace boards

extern "C" {

NCL_API int16_t usb_rdinfo(uint16_t handle, int16_t port, UsbInfoRecord* info) {
    return boards::board_call(handle, NCL_GUARD(usb_rdinfo), boards::read_usb_info, port, info);
}

NCL_API int16_t usb_rdlog(uint16_t handle, int16_t port, int16_t start, int16_t count, UsbLogRecord* log) {
    return boards::board_call(handle, NCL_GUARD(usb_rdlog), boards::read_usb_log, port, start, count, log);
}

NCL_API int16_t usb_clrlog(uint16_t handle) {
    return boards::board_call(handle, NCL_GUARD(usb_clrlog), boards::clear_usb_log);
}

NCL_API int16_t usb_format_start(uint16_t handle, int16_t port) {
    return boards::board_call(handle, NCL_GUARD(usb_format_start), boards::start_usb_format, port);
}

NCL_API int16_t usb_format_result(uint16_t handle, int16_t port, uint16_t* result) {
    return boards::board_call(handle, NCL_GUARD(usb_format_result), boards::read_usb_format_result, port, result);
}

}  // extern "C"
