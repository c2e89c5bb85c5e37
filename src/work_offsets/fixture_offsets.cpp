// Fixture offsets: eight numbered offsets of one value per axis, moved as
// offset entries, and the active fixture offset.
#include <algorithm>
#include <cstring>

#include "nclink_work_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/work_offsets/work_offsets.h"

namespace workofs {
namespace {

using frame::kOk;

constexpr uint32_t kFixtures = 8;
constexpr uint16_t kReadCommand = 0x101F;
constexpr uint16_t kWriteCommand = 0x201F;
constexpr uint16_t kActiveNumber = 0x0025;
constexpr uint16_t kActiveValues = 0x0026;
constexpr uint8_t kFlagOption2048 = 0x40;
constexpr uint32_t kNumberBufferBytes = 256;

int16_t resolve_fixofs_axis(LibHandle* h, int16_t* axis, uint32_t* width) { return resolve_write_axis(h, axis, width); }

int16_t check_fixture_range(uint32_t first, uint32_t last) {
    if (first == 0 || first > kFixtures || first > last) return frame::kBadNumber;
    return kOk;
}

// One request of n entries; the answered entries fill their destinations.
int16_t read_fixofs_batch(LibHandle* h, OffsetEntry* entries, ScaledValue** destinations, uint32_t n) {
    frame::MailboxRequest r = frame::make_request(0, kReadCommand, 0, 0, frame::kPayloadU32Quads, n);
    const int16_t result = frame::exchange_request(h, &r, entries, kEntriesPerRequest * sizeof(OffsetEntry));
    if (result != kOk) return result;
    const uint32_t answered = frame::answer_records(r, sizeof(OffsetEntry), n);
    for (uint32_t i = 0; i < answered; ++i) {
        *destinations[i] = ScaledValue{static_cast<int32_t>(entries[i].value), static_cast<int32_t>(entries[i].decimals)};
    }
    return kOk;
}

}  // namespace

int16_t read_fixofs(LibHandle* h, uint32_t first, int16_t axis, uint32_t* last, uint32_t* count, ScaledValue* values) {
    frame::reset_call_context(h);
    if (const int16_t r = check_fixture_range(first, *last); r != kOk) return r;
    uint32_t width = 0;
    if (resolve_fixofs_axis(h, &axis, &width) != kOk) return frame::kBadAttribute;
    const uint32_t end = std::min(*last, kFixtures);
    const uint32_t wanted = width * (end - first + 1);
    if (*count < wanted) return frame::kBadLength;
    *count = wanted;
    *last = end;
    const uint32_t n_axes = live_axes(h);
    OffsetEntry entries[kEntriesPerRequest] = {};
    ScaledValue* destinations[kEntriesPerRequest] = {};
    uint32_t n = 0;
    for (uint32_t j = 0; j < wanted; ++j) {
        if (j % width >= n_axes) continue;
        entries[n] = OffsetEntry{0, 0, first + j / width, width > 1 ? j % width : static_cast<uint32_t>(axis)};
        destinations[n] = &values[j];
        if (++n == kEntriesPerRequest) {
            if (const int16_t r = read_fixofs_batch(h, entries, destinations, n); r != kOk) return r;
            n = 0;
        }
    }
    if (n > 0) return read_fixofs_batch(h, entries, destinations, n);
    return kOk;
}

int16_t write_fixofs(LibHandle* h, uint32_t first, int16_t axis, uint32_t last, uint32_t count,
                     const ScaledValue* values) {
    frame::reset_call_context(h);
    if (const int16_t r = check_fixture_range(first, last); r != kOk) return r;
    uint32_t width = 0;
    if (resolve_fixofs_axis(h, &axis, &width) != kOk) return frame::kBadAttribute;
    const uint32_t end = std::min(last, kFixtures);
    const uint32_t wanted = width * (end - first + 1);
    if (count < wanted) return frame::kBadLength;
    const uint32_t n_axes = live_axes(h);
    int32_t defaults[kMaxSlots] = {};
    for (uint32_t i = 0; i < n_axes; ++i) defaults[i] = dt::read_dt_axis_decimals(h, static_cast<int32_t>(i));
    EntryBatch batch(h, kWriteCommand, h->cLibOpt2048 == 1 ? kFlagOption2048 : 0);
    for (uint32_t j = 0; j < wanted; ++j) {
        if (j % width >= n_axes || is_blank(values[j])) continue;
        const uint32_t a = width > 1 ? j % width : static_cast<uint32_t>(axis);
        const int16_t r = batch.add(
            OffsetEntry{static_cast<uint32_t>(values[j].iValue), written_decimals(values[j], defaults, a), first + j / width, a});
        if (r != kOk) return r;
    }
    return batch.flush();
}

int16_t read_actfixofs(LibHandle* h, int16_t axis, uint32_t* count, uint8_t* number, ScaledValue* values) {
    frame::reset_call_context(h);
    uint32_t width = 0;
    if (resolve_fixofs_axis(h, &axis, &width) != kOk) return frame::kBadAttribute;
    if (*count < width) return frame::kBadLength;
    *count = width;
    frame::MailboxRequest r = frame::make_request(0, kActiveNumber);
    int16_t result = frame::exchange_request(h, &r, number, kNumberBufferBytes);
    if (result != kOk) return result;
    if (width > 1) width = live_axes(h);
    const uint32_t first = static_cast<uint32_t>(axis);
    r = frame::make_request(0, kActiveValues, first, first + width - 1);
    ScaledValue pairs[kMaxSlots] = {};
    result = frame::exchange_request(h, &r, pairs, sizeof pairs);
    if (result != kOk) return result;
    // Never more pairs than asked for and than the caller's buffer holds.
    const uint32_t answered = frame::answer_records(r, sizeof(ScaledValue), std::min(width, *count));
    std::copy(pairs, pairs + answered, values);
    return kOk;
}

}  // namespace workofs

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdactfixofs(uint16_t handle, int16_t axis, ActFixofsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdactfixofs), [&](LibHandle* h) -> int16_t {
        const int32_t path_axes = frame::query_path_axis_count(h);
        if (axis > path_axes) return frame::kBadAttribute;
        if (record == nullptr) return frame::kBadData;
        const uint32_t k = axis < 0 ? std::min<uint32_t>(static_cast<uint32_t>(path_axes), workofs::kMaxSlots) : 1;
        uint32_t count = std::min<uint32_t>(frame::query_max_axes(h), workofs::kMaxSlots);
        uint8_t number[256] = {};
        ScaledValue pairs[workofs::kMaxSlots] = {};
        const int16_t r = workofs::read_actfixofs(h, axis, &count, number, pairs);
        if (r != frame::kOk) return r;
        std::memcpy(&record->wNumber, number, sizeof record->wNumber);
        record->wAxis = axis;
        for (uint32_t i = 0; i < k; ++i) record->iValues[i] = pairs[i].iValue;
        return r;
    });
}

NCL_API int16_t cnc_rdfixofs(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length,
                             ZofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdfixofs), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return workofs::read_range_front(h, first, axis, last, length, record, workofs::offset_range_shape(h, axis),
                                         workofs::read_fixofs);
    });
}

NCL_API int16_t cnc_wrfixofs(uint16_t handle, int16_t length, const ZofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrfixofs), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return workofs::write_range_front(h, length, record, workofs::offset_range_shape(h, record->wAxis),
                                          workofs::write_fixofs);
    });
}

}  // extern "C"
