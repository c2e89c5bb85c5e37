// cb memory and cb parameters.
#include "src/frame/diag_common.h"
#include "src/maintenance/cb.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/tool_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace maintenance {
namespace {

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kCmdReadParams = 0x105A;
constexpr uint16_t kCmdWriteParams = 0x2070;

using frame::sign_extend32;

int16_t check_cb_span(uint32_t offset, uint32_t length) {
    if (offset >= kCbMemoryBytes) return frame::kBadNumber;
    if (length < 1 || length > kCbTransferMax) return frame::kBadLength;
    if (uint64_t{offset} + length > kCbMemoryBytes) return frame::kBadLength;
    return frame::kOk;
}

// A piece of whole records: at most 960 bytes.
uint32_t piece_of(uint32_t remaining, uint32_t size) {
    const uint32_t whole = size <= kCbPieceBytes ? kCbPieceBytes / size * size : kCbPieceBytes;
    return std::min(remaining, whole);
}

void swap16_at(uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    v = frame::swap_word(v);
    std::memcpy(p, &v, 2);
}
void swap32_at(uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v = frame::swap_dword(v);
    std::memcpy(p, &v, 4);
}

}  // namespace

int16_t read_cb_memory(LibHandle* h, uint32_t offset, uint32_t length, uint8_t* out) {
    frame::reset_call_context(h);
    const int16_t bad = check_cb_span(offset, length);
    if (bad != frame::kOk) return bad;
    uint8_t piece[kCbPieceBytes];
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min(length - done, kCbPieceBytes);
        if (dt::read_dt_cb_memory(offset + done, n, piece, h) != dt::kDone) return frame::kNoCapability;
        std::memcpy(out + done, piece, n);
        done += n;
    }
    return frame::kOk;
}

int16_t write_cb_memory(LibHandle* h, uint32_t offset, uint32_t length, const uint8_t* data) {
    frame::reset_call_context(h);
    const int16_t bad = check_cb_span(offset, length);
    if (bad != frame::kOk) return bad;
    if (dt::write_dt_cb_memory(offset, static_cast<int32_t>(length), data, h) != dt::kDone)
        return frame::kNoCapability;
    return frame::kOk;
}

int16_t classify_cb_param(const uint8_t* record, int16_t* axis_word, uint16_t* type) {
    uint16_t number;
    int16_t axis;
    std::memcpy(&number, record, 2);
    std::memcpy(&axis, record + 2, 2);
    *axis_word = axis < 0 ? int16_t{-1} : axis;
    if (number <= 15) {
        *type = 1;
    } else if (number >= 1000 && number <= 1255) {
        *type = 2;
    } else if (number >= 2000 && number <= 2127) {
        *type = axis > 0 ? 2 : 3;
    } else if (number >= 3000 && number <= 3127) {
        *type = 4;
    } else if (number >= 4000 && number <= 4031) {
        *type = axis > 0 ? 4 : 5;
    } else {
        return frame::kBadNumber;
    }
    return frame::kOk;
}

uint32_t cb_param_record_size(uint16_t type) {
    switch (type) {
        case 1:
        case 2: return 8;
        case 3: return 132;
        case 4: return 12;
        case 5: return 260;
        default: return kCbPieceBytes;
    }
}

void convert_cb_params(uint8_t* buffer, int16_t axis_word, uint16_t type, uint32_t count) {
    const uint32_t size = cb_param_record_size(type);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* r = buffer + size * i;
        swap16_at(r);
        swap16_at(r + 2);
        uint32_t values = 0;
        switch (type) {
            case 2: values = 1; break;
            case 3: values = axis_word < 0 ? 32 : 1; break;
            case 4: values = 2; break;
            case 5: values = axis_word < 0 ? 64 : 2; break;
            default: break;
        }
        for (uint32_t v = 0; v < values; ++v) swap32_at(r + 4 + 4 * v);
    }
}

int16_t read_cb_params(LibHandle* h, const int16_t* first, int16_t axis, const int16_t* last, const int16_t* length,
                       uint16_t type, uint8_t* buffer) {
    frame::reset_call_context(h);
    const uint32_t size = cb_param_record_size(type);
    if (type < 1 || type > 5) return frame::kBadNumber;
    if (*last < *first) return frame::kBadNumber;
    if (*length < 1 || static_cast<uint32_t>(*length) > kCbBatchBytes) return frame::kBadLength;
    const uint32_t wanted = static_cast<uint32_t>(*length);
    // Pieces one behind the other, each asking from the first record that
    // has not come yet.
    uint32_t received = 0;
    while (received < wanted) {
        const uint32_t n = piece_of(wanted - received, size);
        const int32_t from = *first + static_cast<int32_t>(received / size);
        frame::MailboxRequest r =
            frame::make_request(kClass0, kCmdReadParams, sign_extend32(from), sign_extend32(*last),
                                frame::kPayloadBytes, n, 0, sign_extend32(axis));
        const int16_t result = frame::exchange_request(h, &r, buffer + received, n);
        if (result != frame::kOk) return result;
        // An answer that takes nothing, more than asked or part of a record
        // would leave the pieces misplaced.
        if (r.wCount <= 0 || static_cast<uint32_t>(r.wCount) > n || r.wCount % size != 0) return frame::kControllerData;
        received += static_cast<uint32_t>(r.wCount);
    }
    const uint32_t records = std::min<uint32_t>(received / size, static_cast<uint32_t>(*last - *first + 1));
    convert_cb_params(buffer, axis < 0 ? int16_t{-1} : axis, type, records);
    return frame::kOk;
}

int16_t write_cb_params(LibHandle* h, const int16_t* length, uint8_t flags, const uint8_t* buffer) {
    frame::reset_call_context(h);
    if (*length < 1 || static_cast<uint32_t>(*length) > kCbBatchBytes) return frame::kBadLength;
    const uint32_t total = static_cast<uint32_t>(*length);
    int16_t axis_word = 0;
    uint16_t type = 0;
    if (classify_cb_param(buffer, &axis_word, &type) != frame::kOk) return frame::kBadNumber;
    const uint32_t size = cb_param_record_size(type);
    // A copy in the controller's order: the caller's records stay as they
    // were, so a call that failed may simply be made again.
    uint8_t copy[kCbBatchBytes] = {};
    std::memcpy(copy, buffer, total);
    convert_cb_params(copy, axis_word, type, total / size);
    uint32_t sent = 0;
    while (sent < total) {
        const uint32_t n = piece_of(total - sent, size);
        frame::MailboxRequest r = frame::make_request(kClass1, kCmdWriteParams, 0, 0, frame::kPayloadBytes, n, flags);
        const int16_t result = frame::exchange_request(h, &r, copy + sent, n);
        if (result != frame::kOk) return result;
        if (r.wCount <= 0 || static_cast<uint32_t>(r.wCount) > n) return frame::kControllerData;
        sent += static_cast<uint32_t>(r.wCount);
    }
    return frame::kOk;
}

}  // namespace maintenance

namespace {

using frame::guarded;

// The fronts' type of a number: wide bands, 0 for none.
uint16_t param_type(int32_t number, int32_t axis) {
    if (number < 0) return 1;
    if (number < 1000) return 1;
    if (number < 2000) return 2;
    if (number < 3000) return axis > 0 ? 2 : 3;
    if (number < 4000) return 4;
    if (number < 5000) return axis > 0 ? 4 : 5;
    return 0;
}

// The implementations' range check, for the fronts' signed values.
int16_t memory_checks(int32_t offset, int32_t length) {
    if (offset < 0) return frame::kBadNumber;
    if (length < 1) return frame::kBadLength;
    return maintenance::check_cb_span(static_cast<uint32_t>(offset), static_cast<uint32_t>(length));
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdcbmem(uint16_t handle, int32_t offset, int32_t length, uint8_t* data) {
    return guarded(handle, NCL_GUARD(cnc_rdcbmem), [&](LibHandle* h) -> int16_t {
        if (data == nullptr) return frame::kBadData;
        const int16_t bad = memory_checks(offset, length);
        if (bad != frame::kOk) return bad;
        uint8_t batch[maintenance::kCbBatchBytes];
        for (int32_t done = 0; done < length;) {
            const int32_t n = std::min<int32_t>(length - done, maintenance::kCbBatchBytes);
            const int16_t r = maintenance::read_cb_memory(h, static_cast<uint32_t>(offset + done),
                                                          static_cast<uint32_t>(n), batch);
            if (r != frame::kOk) return r;
            std::memcpy(data + done, batch, static_cast<size_t>(n));
            done += n;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_wrcbmem(uint16_t handle, int32_t offset, int32_t length, const uint8_t* data) {
    return guarded(handle, NCL_GUARD(cnc_wrcbmem), [&](LibHandle* h) -> int16_t {
        if (data == nullptr) return frame::kBadData;
        const int16_t bad = memory_checks(offset, length);
        if (bad != frame::kOk) return bad;
        for (int32_t done = 0; done < length;) {
            const int32_t n = std::min<int32_t>(length - done, maintenance::kCbBatchBytes);
            const int16_t r = maintenance::write_cb_memory(h, static_cast<uint32_t>(offset + done),
                                                           static_cast<uint32_t>(n), data + done);
            if (r != frame::kOk) return r;
            done += n;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdcbprm(uint16_t handle, int16_t* start, uint16_t axis, int16_t* end, int16_t* length,
                            uint8_t* data) {
    return guarded(handle, NCL_GUARD(cnc_rdcbprm), [&](LibHandle* h) -> int16_t {
        if (start == nullptr || end == nullptr || length == nullptr || data == nullptr) return frame::kBadData;
        const int32_t first = *start, last = *end;
        const int32_t ax = static_cast<int16_t>(axis);
        if (first > last) return frame::kBadNumber;
        if (first / 1000 != last / 1000) return frame::kBadNumber;
        const bool per_axis_band = (last >= 2000 && last <= 2999) || (last >= 4000 && last <= 4999);
        if ((ax == 0 && per_axis_band) || ax < -1 || ax > 32) return frame::kBadAttribute;
        const uint16_t type = param_type(first, ax);
        if (type == 0) return frame::kBadNumber;
        const int32_t size = static_cast<int32_t>(maintenance::cb_param_record_size(type));
        const int32_t count = last - first + 1;
        if (*length < size * count) return frame::kBadLength;
        if (first < 0) return frame::kBadNumber;
        const int32_t n = std::min(count, static_cast<int32_t>(maintenance::kCbBatchBytes) / size);
        const int16_t bytes = static_cast<int16_t>(n * size);
        const int16_t batch_first = static_cast<int16_t>(first);
        const int16_t batch_last = static_cast<int16_t>(first + n - 1);
        uint8_t area[maintenance::kCbBatchBytes] = {};
        const int16_t r = maintenance::read_cb_params(h, &batch_first, static_cast<int16_t>(ax), &batch_last, &bytes,
                                                      type, area);
        if (r != frame::kOk) return r;
        std::memcpy(data, area, static_cast<size_t>(bytes));
        *length = bytes;
        *end = batch_last;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_wrcbprm(uint16_t handle, int16_t* length, const uint8_t* data) {
    return guarded(handle, NCL_GUARD(cnc_wrcbprm), [&](LibHandle* h) -> int16_t {
        if (length == nullptr || data == nullptr) return frame::kBadData;
        if (*length < 1) return frame::kBadLength;
        uint16_t first_number;
        int16_t first_axis;
        std::memcpy(&first_number, data, 2);
        std::memcpy(&first_axis, data + 2, 2);
        const int32_t first = static_cast<int16_t>(first_number);
        const uint16_t type = param_type(first, first_axis);
        if (first < 0 || type == 0) return frame::kBadNumber;
        const int32_t size = static_cast<int32_t>(maintenance::cb_param_record_size(type));
        const int32_t n = std::min(*length / size, static_cast<int32_t>(maintenance::kCbBatchBytes) / size);
        if (n < 1) return frame::kBadLength;  // not one whole record
        *length = static_cast<int16_t>(n * size);
        uint16_t last_number;
        std::memcpy(&last_number, data + (n - 1) * size, 2);
        const int32_t last = static_cast<int16_t>(last_number);
        if (first > last) return frame::kBadNumber;
        if (first / 1000 != last / 1000) return frame::kBadNumber;
        if (*length < size * (last - first + 1)) return frame::kBadLength;
        const int16_t r = maintenance::write_cb_params(h, length, 1, data);
        if (r != frame::kOk) return r;
        *length = static_cast<int16_t>(n * size);
        return frame::kOk;
    });
}

}  // extern "C"
