// Volumetric compensation: runs of per-axis values over compensation points,
// three compensation words, and the punch and read starts of the whole data.
#include <algorithm>
#include <cstring>

#include "nclink_work_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/frame/answer_records.h"
#include "src/frame/detail_error.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace volumetric {
namespace {

using frame::kOk;

constexpr int32_t kPoints = 15625;
constexpr int32_t kAxes = 3;
constexpr int32_t kMaxValues = NCL_VOLC_MAX_VALUES;
constexpr uint32_t kPointsPerRead = 256;
constexpr uint16_t kRead = 0x100D;
constexpr uint16_t kWrite = 0x2014;
constexpr uint16_t kPunch[2] = {0x20E1, 0x302E};
constexpr uint16_t kReadIn[2] = {0x20E0, 0x302D};

enum Refusal : uint16_t {
    kStartPoint = 1,
    kStartAxis = 2,
    kEndPoint = 3,
    kEndAxis = 4,
    kRunLength = 5,
    kMode = 6,
};

using frame::refuse_with_detail;

int16_t start_transfer(LibHandle* h, const uint16_t (&commands)[2]) {
    frame::reset_call_context(h);
    uint16_t selector = 0;
    if (dt::read_dt_transfer_channel(&selector, h) != 0) selector = 0;
    frame::MailboxRequest r =
        selector == 0 ? frame::make_request(1, commands[0], 0, 0, frame::kPayloadBytes4, 0)
                      : frame::make_request(3, commands[1], 0, 0, frame::kPayloadBytes4, 0);
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace

int16_t validate_volc_range(LibHandle* h, const VolcRangeRecord* range) {
    if (range->iStartPoint < 1 || range->iStartPoint > kPoints) return refuse_with_detail(h, kStartPoint);
    if (range->iStartAxis < 1 || range->iStartAxis > kAxes) return refuse_with_detail(h, kStartAxis);
    if (range->cMode == 1) {
        if (range->iEndPoint < range->iStartPoint || range->iEndPoint > kPoints)
            return refuse_with_detail(h, kEndPoint);
        if (range->iEndAxis < 1 || range->iEndAxis > kAxes) return refuse_with_detail(h, kEndAxis);
        const int64_t values = (static_cast<int64_t>(range->iEndPoint) - range->iStartPoint) * kAxes +
                               (range->iEndAxis - range->iStartAxis) + 1;
        if (values < 1 || values > kMaxValues) return refuse_with_detail(h, kRunLength);
    } else if (range->cMode != 0) {
        return refuse_with_detail(h, kMode);
    } else if (range->iCount < 1 || range->iCount > kMaxValues) {
        return refuse_with_detail(h, kRunLength);
    }
    return kOk;
}

void normalize_volc_range(VolcRangeRecord* range) {
    if (range->cMode != 0) return;
    int32_t q = range->iCount / 3;
    const int32_t r = range->iCount % 3;
    int32_t a = r + range->iStartAxis - 1;
    if (a >= 4) {
        ++q;
        a %= 3;
    } else if (a == 0 && range->iStartAxis == 1) {
        --q;
        a = 3;
    }
    range->iEndPoint = range->iStartPoint + q;
    range->iEndAxis = a;
}

// range = {first point, not used, last point}; values hold 3 per point.
// *delivered receives the number of values answered (never above capacity).
int16_t read_volc_data(LibHandle* h, int32_t* values, const uint32_t range[3], uint32_t capacity,
                       uint32_t* delivered) {
    frame::reset_call_context(h);
    // A remote record hands its numbers straight in: a range that is not a
    // run of compensation points would wrap the point count.
    if (range[0] < 1 || range[0] > static_cast<uint32_t>(kPoints)) return refuse_with_detail(h, kStartPoint);
    if (range[2] < range[0] || range[2] > static_cast<uint32_t>(kPoints)) return refuse_with_detail(h, kEndPoint);
    const uint32_t points = range[2] - range[0] + 1;
    frame::MailboxRequest r = frame::make_request(0, kRead, 0, range[0], frame::kPayloadU32, points, 0, range[2]);
    const int16_t result = frame::exchange_request(h, &r, values, capacity * sizeof(int32_t));
    if (result != kOk) return result;
    *delivered = frame::answer_records(r, sizeof(int32_t), std::min(capacity, 3 * points));
    return kOk;
}

namespace {

// range = {first point, first axis, last point, last axis}, points and axes
// counted from 1: a run that lies within the table, its end after its start.
int16_t check_volc_run(LibHandle* h, const uint32_t range[4]) {
    const uint32_t first = range[0], first_axis = range[1], last = range[2], last_axis = range[3];
    if (first < 1 || first > static_cast<uint32_t>(kPoints)) return refuse_with_detail(h, kStartPoint);
    if (first_axis < 1 || first_axis > static_cast<uint32_t>(kAxes)) return refuse_with_detail(h, kStartAxis);
    if (last < first || last > static_cast<uint32_t>(kPoints)) return refuse_with_detail(h, kEndPoint);
    if (last_axis < 1 || last_axis > static_cast<uint32_t>(kAxes) || (last == first && last_axis < first_axis)) {
        return refuse_with_detail(h, kEndAxis);
    }
    return kOk;
}

}  // namespace

int16_t read_volc_run(LibHandle* h, int32_t* values, const uint32_t range[4], uint32_t capacity,
                      uint32_t* delivered) {
    frame::reset_call_context(h);
    const uint32_t first = range[0], first_axis = range[1], last = range[2], last_axis = range[3];
    if (const int16_t c = check_volc_run(h, range); c != kOk) return c;
    // One request reads the whole points into the scratch.
    if (last - first >= kPointsPerRead) return refuse_with_detail(h, kRunLength);
    int32_t got[kAxes * kPointsPerRead] = {};
    const uint32_t span[3] = {first, 0, last};
    uint32_t answered = 0;
    const int16_t r = read_volc_data(h, got, span, kAxes * kPointsPerRead, &answered);
    if (r != kOk) return r;
    // The first point's values before the first axis and the last point's
    // after the last axis are not the run's.
    const uint32_t from = first_axis - 1;
    const uint32_t to = std::min(answered, kAxes * (last - first) + last_axis);
    const uint32_t n = std::min(to > from ? to - from : 0, capacity);
    std::copy(got + from, got + from + n, values);
    *delivered = n;
    return kOk;
}

// range = {first point, first axis, last point, last axis}.
int16_t write_volc_data(LibHandle* h, const int32_t* values, const uint32_t range[4]) {
    frame::reset_call_context(h);
    const uint32_t first = range[0], first_axis = range[1], last = range[2], last_axis = range[3];
    // A remote record hands its numbers straight in: axes outside 1..3 would
    // overrun the three values of one request, and a last point out of range
    // would send requests without end.
    if (const int16_t c = check_volc_run(h, range); c != kOk) return c;
    const int32_t* v = values;
    auto send = [&](uint32_t point, uint32_t from, uint32_t to) -> int16_t {
        const uint32_t n = to - from + 1;
        int32_t payload[kAxes];
        std::copy(v, v + n, payload);
        frame::MailboxRequest r = frame::make_request(1, kWrite, point, from - 1, frame::kPayloadU32, n, 0, to - 1);
        v += n;
        return frame::exchange_request(h, &r, payload, sizeof payload);
    };
    uint32_t point = first;
    if (first_axis >= 2) {
        if (const int16_t r = send(first, first_axis, first == last ? last_axis : kAxes); r != kOk) return r;
        if (first == last) return kOk;
        ++point;
    }
    for (; point < last; ++point) {
        if (const int16_t r = send(point, 1, kAxes); r != kOk) return r;
    }
    return send(last, 1, last_axis);
}

int16_t read_volccomp(LibHandle* h, int32_t words[3]) {
    frame::reset_call_context(h);
    uint32_t got[3];
    for (int32_t i = 0; i < 3; ++i) {
        if (dt::read_dt_volccomp(i, &got[i], h) != 0) return frame::kSystemError;
    }
    for (int32_t i = 0; i < 3; ++i) words[i] = static_cast<int32_t>(got[i]);
    return kOk;
}

int16_t start_volc_punch(LibHandle* h) { return start_transfer(h, kPunch); }
int16_t start_volc_read(LibHandle* h) { return start_transfer(h, kReadIn); }

}  // namespace volumetric

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdvolc(uint16_t handle, VolcRangeRecord* range, int32_t* values) {
    return guarded(handle, NCL_GUARD(cnc_rdvolc), [&](LibHandle* h) -> int16_t {
        if (range == nullptr || values == nullptr) return frame::kBadData;
        if (const int16_t r = volumetric::validate_volc_range(h, range); r != frame::kOk) return r;
        volumetric::normalize_volc_range(range);
        const uint32_t span[4] = {static_cast<uint32_t>(range->iStartPoint), static_cast<uint32_t>(range->iStartAxis),
                                  static_cast<uint32_t>(range->iEndPoint), static_cast<uint32_t>(range->iEndAxis)};
        uint32_t delivered = 0;
        const int16_t r = volumetric::read_volc_run(h, values, span, volumetric::kMaxValues, &delivered);
        if (r != frame::kOk) return r;
        range->iCount = static_cast<int32_t>(delivered);
        return r;
    });
}

NCL_API int16_t cnc_wrvolc(uint16_t handle, VolcRangeRecord* range, const int32_t* values) {
    return guarded(handle, NCL_GUARD(cnc_wrvolc), [&](LibHandle* h) -> int16_t {
        if (range == nullptr || values == nullptr) return frame::kBadData;
        if (const int16_t r = volumetric::validate_volc_range(h, range); r != frame::kOk) return r;
        volumetric::normalize_volc_range(range);
        const uint32_t span[4] = {static_cast<uint32_t>(range->iStartPoint), static_cast<uint32_t>(range->iStartAxis),
                                  static_cast<uint32_t>(range->iEndPoint), static_cast<uint32_t>(range->iEndAxis)};
        return volumetric::write_volc_data(h, values, span);
    });
}

NCL_API int16_t cnc_rdvolccomp(uint16_t handle, int32_t* words) {
    return guarded(handle, NCL_GUARD(cnc_rdvolccomp), [&](LibHandle* h) -> int16_t {
        if (words == nullptr) return frame::kBadData;
        return volumetric::read_volccomp(h, words);
    });
}

NCL_API int16_t cnc_dvpunchvolc(uint16_t handle, int64_t) {
    return guarded(handle, NCL_GUARD(cnc_dvpunchvolc), [&](LibHandle* h) -> int16_t { return volumetric::start_volc_punch(h); });
}

NCL_API int16_t cnc_dvreadvolc(uint16_t handle, int64_t) {
    return guarded(handle, NCL_GUARD(cnc_dvreadvolc), [&](LibHandle* h) -> int16_t { return volumetric::start_volc_read(h); });
}

}  // extern "C"
