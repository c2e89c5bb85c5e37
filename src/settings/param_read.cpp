// Parameter and setting reads by number and by range: the implementation
// body both kinds share, and the two front cores that also serve diagnosis.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/frame/guard.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/settings/params.h"
#include "src/settings/protected.h"

namespace settings {
namespace {

using frame::kBadAttribute;
using frame::kBadLength;
using frame::kBadNumber;
using frame::kControllerData;
using frame::kOk;

constexpr int16_t kRangeLeft = 2;  // room ran out inside the range
constexpr uint32_t kCompatValues = 8;  // all-values records in compatibility mode

int16_t read_body(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                  ParamRangeRecord* out, uint32_t settings_only) {
    const uint32_t first = *start;
    const uint32_t last = *end;
    const uint32_t room = *count;
    frame::reset_call_context(h);
    const bool common = settings_only ? h->cParamFlag != 0 : h->cLibOpt2 != 0;
    dt::ParameterCatalogue c;
    if (dt::open_prm_catalogue(&c, h, common ? -1 : h->wPathIndex) != dt::kPrmDone) return kControllerData;
    dt::set_prm_catalogue_limit(&c, catalogue_limit(h));
    if (first > last) return kBadNumber;
    if (room == 0) return kRangeLeft;
    *count = 0;

    int32_t number = static_cast<int32_t>(first);
    if (dt::next_prm_number(&c, &number, settings_only) != dt::kPrmDone) return kBadNumber;
    if (static_cast<uint32_t>(number) < first || static_cast<uint32_t>(number) > last) return kBadNumber;
    *start = static_cast<uint32_t>(number);

    const uint32_t slots = range_slots(h);
    const uint32_t stride = range_stride(slots);
    bool withheld = false;
    bool inside = false;
    dt::ParamValueRecord v;
    for (uint32_t i = 0; i < room; ++i) {
        // The reader fills only the pairs its index map names: each number
        // starts from a cleared record, so a skipped pair reads as zero.
        v = dt::ParamValueRecord{};
        const int32_t r = dt::read_prm_value(&c, number, axis, &v);
        if (r == dt::kPrmBadAxis) return kBadAttribute;
        if (r != dt::kPrmDone) return kControllerData;
        ParamRangeRecord* rec = range_at(out, stride, i);
        rec->dwNumber = v.dwNumber;
        rec->wAxis = static_cast<int16_t>(v.dwAxis);
        rec->wType = static_cast<int16_t>(v.dwType);
        ScaledValue* values = range_values(rec);
        std::memset(values, 0, sizeof(ScaledValue) * slots);
        // The record holds the node's axis maximum; a common cursor may count
        // more values (every axis of the node), which do not fit it.
        const uint32_t n = v.dwCount < slots ? v.dwCount : slots;
        for (uint32_t k = 0; k < n; ++k) values[k] = ScaledValue{v.Values[k].iValue, v.Values[k].iDecimals};
        if (withhold_protected(rec->dwNumber, values, slots)) withheld = true;
        *count = i + 1;
        *end = static_cast<uint32_t>(number);

        int32_t next = number + 1;
        if (dt::next_prm_number(&c, &next, settings_only) != dt::kPrmDone) break;
        inside = static_cast<uint32_t>(next) > first && static_cast<uint32_t>(next) <= last;
        if (!inside) break;
        number = next;
    }
    if (withheld) return kProtectedResult;
    return inside ? kRangeLeft : kOk;
}

// The caller's type of a record: diagnosis records carry their stored code.
int32_t caller_type(int32_t type, bool diagnosis) {
    if (!diagnosis) return type;
    if (type == 3 || type == 4) return 0;
    if (type == 5) return 4;
    return type + 1;
}

// Packs n values of `type` at `dst`.
void pack_values(uint8_t* dst, const ScaledValue* values, uint32_t n, int32_t type) {
    for (uint32_t k = 0; k < n; ++k) {
        switch (type) {
            case 0:
            case 1: dst[k] = static_cast<uint8_t>(values[k].iValue); break;
            case 2: {
                const int16_t w = static_cast<int16_t>(values[k].iValue);
                std::memcpy(dst + 2 * k, &w, 2);
                break;
            }
            case 3: std::memcpy(dst + 4 * k, &values[k].iValue, 4); break;
            case 4: std::memcpy(dst + 8 * k, &values[k], 8); break;
            default: break;
        }
    }
}

// Does the single read count this number per spindle?
int16_t counts_per_spindle(LibHandle* h, int16_t number, RangeReader impl, bool* per_spindle) {
    *per_spindle = false;
    if (impl == read_diag_records) return kOk;
    if (frame::query_path_axis_count(h) == frame::query_max_axes(h)) return kOk;
    if (number >= 4000 && number <= 4799) {
        *per_spindle = true;
        return kOk;
    }
    if (number < 3620 || number > 4999) return kOk;
    dt::ParameterCatalogue c;
    if (dt::open_prm_catalogue(&c, h, 0) != dt::kPrmDone) return kControllerData;
    dt::set_prm_catalogue_limit(&c, kCatalogueLimit);
    dt::ParamDescriptor d{};
    if (dt::read_prm_descriptor(&c, number, &d, 0) != dt::kPrmDone) return kBadNumber;
    *per_spindle = d.dwKind == dt::kPrmKindSpindle;
    return kOk;
}

}  // namespace

uint32_t range_slots(LibHandle* h) { return frame::query_max_axes(h); }

int16_t read_prm_records(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                         ParamRangeRecord* out) {
    return read_body(h, start, axis, end, count, out, 0);
}

int16_t read_set_records(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                         ParamRangeRecord* out) {
    return read_body(h, start, axis, end, count, out, 1);
}

int16_t read_prm_core(uint32_t flags, uint16_t handle, int16_t number, int16_t axis, int16_t length,
                      ParamDataRecord* record, RangeReader impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        bool per_spindle = false;
        int16_t r = counts_per_spindle(h, number, impl, &per_spindle);
        if (r != kOk) return r;
        alignas(8) uint8_t buffer[kMaxRecordBytes];
        uint32_t start = static_cast<uint32_t>(static_cast<int32_t>(number));
        uint32_t end = start;
        uint32_t count = 1;
        auto* rec = reinterpret_cast<ParamRangeRecord*>(buffer);
        r = impl(h, &start, axis, &end, &count, rec);
        const bool withheld = r == kProtectedResult;
        if (r != kOk && !withheld) return r;
        if (length < 4) return kBadLength;
        record->wNumber = static_cast<int16_t>(rec->dwNumber);
        record->wAxis = rec->wAxis;
        uint32_t n = 1;
        if (rec->wAxis < 0) n = per_spindle ? frame::query_path_spindle_count(h) : frame::query_path_axis_count(h);
        if (n > range_slots(h)) n = range_slots(h);
        int32_t type = caller_type(rec->wType, impl == read_diag_records);
        if (h->cLibOpt0 && type == 4) type = 3;
        const uint32_t width = value_width(type);
        if (width == 0) return withheld ? kProtectedResult : kOk;
        if (static_cast<uint32_t>(length) < 4 + n * width) return kBadLength;
        pack_values(reinterpret_cast<uint8_t*>(record) + 4, range_values(rec), n, type);
        return withheld ? kProtectedResult : kOk;
    });
}

int16_t read_prm_range_core(uint32_t flags, uint16_t handle, int16_t* start, int16_t axis, int16_t* end,
                            int16_t* length, void* buffer, RangeReader impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (start == nullptr || end == nullptr || length == nullptr || buffer == nullptr) return frame::kBadData;
        if (*start > *end) return kBadNumber;
        const bool diagnosis = impl == read_diag_records;
        const uint32_t slots = range_slots(h);
        const uint32_t stride = range_stride(slots);
        const int32_t span = static_cast<int32_t>(*end) - static_cast<int32_t>(*start) + 1;
        uint32_t batch = kBatchBytes / stride;
        if (static_cast<uint32_t>(span) < batch) batch = static_cast<uint32_t>(span);
        const uint32_t all_count = h->cLibOpt0 ? kCompatValues : slots;
        const int32_t room = *length;
        if (room < 0) return kBadLength;
        auto* out = static_cast<uint8_t*>(buffer);

        alignas(8) uint8_t records[kBatchBuffer];
        uint32_t cur = static_cast<uint32_t>(static_cast<int32_t>(*start));
        const uint32_t last = static_cast<uint32_t>(static_cast<int32_t>(*end));
        uint32_t used = 0;
        uint32_t first_number = 0, last_number = 0;
        bool any = false, withheld = false;
        while (cur <= last) {
            uint32_t to = last;
            uint32_t count = batch;
            const int16_t r = impl(h, &cur, axis, &to, &count, reinterpret_cast<ParamRangeRecord*>(records));
            if (r == kBadNumber && any) break;
            if (r == kProtectedResult) withheld = true;
            else if (r != kOk && r != kRangeLeft) return r;
            if (count > batch) return kControllerData;
            for (uint32_t i = 0; i < count; ++i) {
                ParamRangeRecord* rec = range_at(records, stride, i);
                const uint32_t at = used;
                used += 4;
                if (static_cast<uint32_t>(room) < used) return kBadLength;
                int32_t type = caller_type(rec->wType, diagnosis);
                uint8_t type_byte = static_cast<uint8_t>(rec->wType);
                if (h->cLibOpt0 && type == 4) {
                    type = 3;
                    type_byte = diagnosis ? 2 : 3;
                }
                const uint32_t n = rec->wAxis < 0 ? all_count : 1;
                used += n * value_width(type);
                if (type >= 0 && type <= 2) used = (used + 3) & ~3u;
                if (static_cast<uint32_t>(room) < used) return kBadLength;
                const uint16_t number = static_cast<uint16_t>(rec->dwNumber);
                std::memcpy(out + at, &number, 2);
                out[at + 2] = static_cast<uint8_t>(rec->wAxis);
                out[at + 3] = type_byte;
                pack_values(out + at + 4, range_values(rec), n, type);
                if (!any) first_number = rec->dwNumber;
                any = true;
                last_number = rec->dwNumber;
            }
            if (count == 0) break;
            cur = range_at(records, stride, count - 1)->dwNumber + 1;
            if (cur == 0) break;
        }
        *length = static_cast<int16_t>(used);
        if (any) *start = static_cast<int16_t>(first_number);
        *end = static_cast<int16_t>(last_number);
        return withheld ? kProtectedResult : kOk;
    });
}

}  // namespace settings

using settings::read_prm_core;
using settings::read_prm_range_core;
using settings::with_common_flag;

extern "C" {

NCL_API int16_t cnc_rdparam(uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record) {
    return read_prm_core(NCL_GUARD(cnc_rdparam), handle, number, axis, length, record, settings::read_prm_records);
}

NCL_API int16_t cnc_rdparam3(uint16_t handle, int16_t number, int16_t axis, int16_t length, int16_t common,
                             ParamDataRecord* record) {
    return with_common_flag(handle, common, [&] {
        return read_prm_core(NCL_GUARD(cnc_rdparam3), handle, number, axis, length, record, settings::read_prm_records);
    });
}

NCL_API int16_t cnc_rdset(uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record) {
    return read_prm_core(NCL_GUARD(cnc_rdset), handle, number, axis, length, record, settings::read_set_records);
}

NCL_API int16_t cnc_rdparar(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length,
                            void* buffer) {
    return read_prm_range_core(NCL_GUARD(cnc_rdparar), handle, start, axis, end, length, buffer,
                               settings::read_prm_records);
}

NCL_API int16_t cnc_rdparar3(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length,
                             int16_t common, void* buffer) {
    return with_common_flag(handle, common, [&] {
        return read_prm_range_core(NCL_GUARD(cnc_rdparar3), handle, start, axis, end, length, buffer,
                                   settings::read_prm_records);
    });
}

NCL_API int16_t cnc_rdsetr(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length,
                           void* buffer) {
    return read_prm_range_core(NCL_GUARD(cnc_rdsetr), handle, start, axis, end, length, buffer,
                               settings::read_set_records);
}

}  // extern "C"
