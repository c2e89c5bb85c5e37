#include "src/programs/mdi.h"

#include <cstring>

#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/mailbox.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/editing.h"
#include "src/programs/names.h"
#include "src/programs/search.h"

namespace programs {
namespace {

using frame::kBadLength;
using frame::kControllerData;
using frame::kOk;

constexpr uint16_t kReadMdi = 0x202D;
constexpr uint16_t kWriteMdi = 0x2025;
constexpr uint16_t kMdiStatePointerZero = 0x0004;
constexpr char kMdiName[] = "MDI";

using frame::reader_path;

// 0 while the path is idle, 12 while it runs, -7 when the word cannot be read.
int16_t path_idle(LibHandle* h) {
    uint32_t status = 0;
    if (dt::read_dt_status_w12(&status, h, reader_path(h)) != dt::kDone) return kControllerData;
    return status != 0 ? kResultBusy : kOk;
}

}  // namespace

int16_t read_mdi_pointer(LibHandle* h, MdiPointerRecord* out) {
    frame::reset_call_context(h);
    out->dwProgram = 0;
    out->dwZero = 0;
    uint32_t pointer = 0;
    if (const int16_t busy = path_idle(h); busy != kOk) return busy;
    char path[kCallerPointerPath] = {};
    const int16_t result = read_folder_active_pointer(h, path, &pointer);
    if (result != kOk) {
        out->dwPointer = out->dwPointer2 = 0;
        return result;
    }
    if (std::strcmp(path, kMdiName) == 0) {
        uint16_t state = 0;
        if (dt::read_dt_mdi_prg_state(&state, h, reader_path(h)) == dt::kDone && (state & kMdiStatePointerZero) != 0) {
            pointer = 0;
        }
    } else {
        out->dwProgram = kMdiProgram;
    }
    out->dwPointer = out->dwPointer2 = pointer;
    return kOk;
}

int16_t write_mdi_pointer(LibHandle* h, uint32_t pointer) {
    frame::reset_call_context(h);
    if (const int16_t busy = path_idle(h); busy != kOk) return busy;
    return write_folder_active_pointer(h, kMdiName, 0, &pointer);
}

int16_t read_mdi_program(LibHandle* h, uint32_t* length, char* text) {
    frame::reset_call_context(h);
    if (*length < kMdiTextMax) return kBadLength;
    uint8_t answer[kMdiAnswerBytes];
    frame::MailboxRequest r = frame::make_request(1, kReadMdi);
    const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
    if (result == kResultBusy) {
        *length = 0;
        return kOk;
    }
    if (result != kOk) return result;
    uint32_t n = frame::payload_bytes(r.wType, r.wCount);
    if (n > sizeof answer) return kControllerData;
    if (n >= 1 && answer[n - 1] == 0) --n;
    if (n > kMdiTextMax) n = kMdiTextMax;
    std::memcpy(text, answer, n);
    *length = n;
    return kOk;
}

int16_t write_mdi_program(LibHandle* h, uint32_t length, const char* text) {
    frame::reset_call_context(h);
    uint16_t selector = 0;
    dt::read_dt_transfer_channel(&selector, h);
    const uint32_t max = selector != 0 ? kMdiTextMaxWide : kMdiTextMax;
    if (length == 0 || length > max) return kBadLength;
    uint8_t payload[kMdiTextMaxWide + 1] = {};
    std::memcpy(payload, text, length);
    // A closing "%" is the controller's to add.
    if (payload[length - 1] == '%') {
        payload[length - 1] = 0;
        --length;
    }
    frame::MailboxRequest r = frame::make_request(1, kWriteMdi, 0, 0, frame::kPayloadBytes4, length + 1);
    return frame::exchange_request(h, &r, payload, sizeof payload);
}

int16_t read_mdi_state(LibHandle* h, uint16_t* out) {
    frame::reset_call_context(h);
    return dt::read_dt_mdi_prg_state(out, h, reader_path(h)) == dt::kDone ? kOk : kResultBusy;
}

}  // namespace programs
