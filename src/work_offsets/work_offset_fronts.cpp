// The work zero offset exports.
#include <algorithm>
#include <cstring>

#include "nclink_work_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/work_offsets/work_offsets.h"

namespace workofs {
namespace {

using Reader = int16_t (*)(LibHandle*, uint32_t, int16_t, uint32_t*, uint32_t*, ScaledValue*);

// Values a one-number record carries for `axis`.
uint32_t record_values(LibHandle* h, int16_t axis) {
    // Axis 0 is sized as a single value here; it is turned down later with kBadAttribute by
    // read_offsets or resolve_write_axis.
    return axis < 0 ? std::min<uint32_t>(frame::query_path_axis_count(h), kMaxSlots) : 1;
}

// The checks run in the order axis, length, record, so a null record with a short length answers
// kBadLength. The record is filled only after the reader succeeds, and a failed call leaves it as
// it was.
int16_t read_one(LibHandle* h, int16_t number, int16_t axis, int16_t length, ZofsRecord* record, Reader reader) {
    if (axis > frame::query_path_axis_count(h)) return frame::kBadAttribute;
    const uint32_t k = record_values(h, axis);
    // The record is 4 bytes of number and axis, then 4 bytes per value: eight axes need 4 + 4 * 8
    // = 36 bytes, one axis needs 8. The sign is tested first because a negative length cast to
    // uint32_t would pass as a huge one.
    if (length < 0 || static_cast<uint32_t>(length) < 4 + 4 * k) return frame::kBadLength;
    if (record == nullptr) return frame::kBadData;
    // Zeroed because the reader leaves slots beyond the path's axes unwritten.
    ScaledValue pairs[kMaxSlots] = {};
    // Start and end are the same, so one number is read. A negative number turns into a huge
    // unsigned one, which the reader answers with kBadNumber.
    uint32_t end = static_cast<uint32_t>(number);
    // The count goes in as the room in `pairs`. With a negative axis the reader asks for room for
    // the maximum axes, even when the path has fewer.
    uint32_t count = std::min<uint32_t>(frame::query_max_axes(h), kMaxSlots);
    const int16_t r = reader(h, static_cast<uint32_t>(number), axis, &end, &count, pairs);
    if (r != frame::kOk) return r;
    record->wNumber = number;
    record->wAxis = axis;
    // The record holds integers only, so the decimals that came with each value are dropped.
    for (uint32_t i = 0; i < k; ++i) record->iValues[i] = pairs[i].iValue;
    return r;
}

}  // namespace
}  // namespace workofs

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdzofs(uint16_t handle, int16_t number, int16_t axis, int16_t length, ZofsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdzofs), [&](LibHandle* h) -> int16_t {
        return workofs::read_one(h, number, axis, length, record, workofs::read_work_offsets);
    });
}

NCL_API int16_t cnc_rdzofs_bg(uint16_t handle, int16_t number, int16_t axis, int16_t length, ZofsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdzofs_bg), [&](LibHandle* h) -> int16_t {
        // Takes the same checks and record as cnc_rdzofs; only the table behind the reader
        // differs.
        return workofs::read_one(h, number, axis, length, record, workofs::read_work_offsets_bg);
    });
}

NCL_API int16_t cnc_wrzofs(uint16_t handle, int16_t length, const ZofsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrzofs), [&](LibHandle* h) -> int16_t {
        // The null test comes first here, unlike in read_one, because the axis that sizes the
        // length check is taken from the record.
        if (record == nullptr) return frame::kBadData;
        const int16_t axis = record->wAxis;
        if (axis > frame::query_path_axis_count(h)) return frame::kBadAttribute;
        const uint32_t k = workofs::record_values(h, axis);
        if (length < 0 || static_cast<uint32_t>(length) < 4 + 4 * k) return frame::kBadLength;
        ScaledValue pairs[workofs::kMaxSlots];
        // Slots from k upward become blank pairs, which write_work_offsets passes over. That is
        // why `count` below may cover more axes than the caller supplied.
        workofs::make_caller_pairs(pairs, record->iValues, k);
        const uint32_t count = std::min<uint32_t>(frame::query_max_axes(h), workofs::kMaxSlots);
        const uint32_t number = static_cast<uint32_t>(record->wNumber);
        return workofs::write_work_offsets(h, number, axis, number, count, pairs);
    });
}

NCL_API int16_t cnc_rdzofsr(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length,
                            ZofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdzofsr), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return workofs::read_range_front(h, first, axis, last, length, record, workofs::offset_range_shape(h, axis),
                                         workofs::read_work_offsets);
    });
}

NCL_API int16_t cnc_rdzofsr_bg(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length,
                               ZofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdzofsr_bg), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return workofs::read_range_front(h, first, axis, last, length, record, workofs::offset_range_shape(h, axis),
                                         workofs::read_work_offsets_bg);
    });
}

NCL_API int16_t cnc_wrzofsr(uint16_t handle, int16_t length, const ZofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrzofsr), [&](LibHandle* h) -> int16_t {
        // Must precede the call below, whose arguments already read wAxis from the record.
        if (record == nullptr) return frame::kBadData;
        return workofs::write_range_front(h, length, record, workofs::offset_range_shape(h, record->wAxis),
                                          workofs::write_work_offsets);
    });
}

NCL_API int16_t cnc_rdzofsinfo(uint16_t handle, int16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_rdzofsinfo), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        int32_t n = 0;
        const int16_t r = workofs::read_zofs_info(h, &n);
        // The result is standard plus additional numbers; on failure the caller's variable is not
        // touched.
        if (r == frame::kOk) *count = static_cast<int16_t>(n);
        return r;
    });
}

NCL_API int16_t cnc_zofs_rnge(uint16_t handle, int16_t number, int16_t axis, InputRangeRecord* range) {
    return guarded(handle, NCL_GUARD(cnc_zofs_rnge), [&](LibHandle* h) -> int16_t {
        if (range == nullptr) return frame::kBadData;
        ScaledValue e0{}, e1{};
        uint32_t flags = 0;
        // The number is sign-extended, so -1 becomes 4294967295 and fails the range check instead
        // of landing on a valid number.
        const int16_t r = workofs::read_zofs_input_range(h, static_cast<uint32_t>(static_cast<int32_t>(number)), axis,
                                                         &e0, &e1, &flags);
        if (r == frame::kOk) workofs::store_input_range(range, e0, e1, flags);
        return r;
    });
}

}  // extern "C"
