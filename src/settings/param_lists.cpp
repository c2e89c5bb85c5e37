// Scattered parameters in one call: the extended list reads, which mark
// missing numbers instead of failing, and the prepared reads.
#include <cstdint>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/settings/params.h"
#include "src/settings/protected.h"

namespace settings {
namespace {

using frame::kBadLength;
using frame::kBadNumber;
using frame::kOk;

constexpr uint32_t kExtValues = 32;
constexpr uint32_t kHsRecordBytes = 400;   // the prepared read's local record
constexpr uint32_t kHsAllValues = 48;      // values a multi-value request is prepared for
constexpr uint32_t kTypeMultiBit = 0x4;
constexpr uint32_t kTypeRealBit = 0x1000;

void fill_ext_record(LibHandle* h, ParamExtRecord* out, const ParamRangeRecord* rec, const ParamInfo2Record& info,
                     bool diagnosis) {
    const bool compat = h->cLibOpt0 != 0;
    const bool real = rec->wType == (diagnosis ? 5 : 4);
    out->wType = compat ? (real ? (diagnosis ? 2 : 3) : 0) : rec->wType;
    uint16_t kind = info.wKind == 0 ? 0 : static_cast<uint16_t>(2 * info.wKind - 1);
    if (compat) kind &= 3;
    out->wKind = kind;
    if (diagnosis) {
        out->wFlags = info.wFlags3 & 1;
        out->wAttribute = compat ? 0 : info.wFlags1;
    } else {
        uint16_t f = info.wCode2 == 1 ? 2 : info.wCode2 == 2 ? 4 : 0;
        if (info.wFlags3 & 2) f |= 8;
        if (info.wFlags3 & 4) f |= 16;
        out->wFlags = f;
        out->wAttribute = compat ? 0 : static_cast<uint16_t>(info.wCode1 | (info.wFlags1 << 2));
    }
    const uint32_t slots = range_slots(h);
    const uint32_t n = slots < kExtValues ? slots : kExtValues;
    std::memset(out->Values, 0, sizeof out->Values);
    std::memcpy(out->Values, range_values(rec), n * sizeof(ScaledValue));
}

int16_t read_prm_list_core(uint32_t flags, uint16_t handle, const uint32_t* numbers, int16_t count,
                           ParamExtRecord* records, RangeReader impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (count > 0 && (numbers == nullptr || records == nullptr)) return frame::kBadData;
        const bool diagnosis = impl == read_diag_records;
        const Info2Reader attributes = diagnosis ? read_diag_info2 : read_prm_info2;
        alignas(8) uint8_t buffer[kMaxRecordBytes];
        auto* rec = reinterpret_cast<ParamRangeRecord*>(buffer);
        bool withheld = false;
        for (int16_t i = 0; i < count; ++i) {
            ParamInfo2Record info{};
            uint32_t one = 1, previous = 0, next = 0;
            const int16_t a = attributes(h, numbers[i], &one, &info, &previous, &next);
            uint32_t start = numbers[i], end = numbers[i], room = 1;
            const int16_t r = impl(h, &start, -1, &end, &room, rec);
            ParamExtRecord* out = &records[i];
            if (a == kBadNumber || r == kBadNumber) {
                out->dwNumber = numbers[i];
                out->wType = -1;
                continue;
            }
            if (a != kOk) return a;
            if (r == kProtectedResult) withheld = true;
            else if (r != kOk) return r;
            out->dwNumber = numbers[i];
            fill_ext_record(h, out, rec, info, diagnosis);
        }
        return withheld ? kProtectedResult : kOk;
    });
}

}  // namespace
}  // namespace settings

extern "C" {

NCL_API int16_t cnc_rdparam_ext(uint16_t handle, const uint32_t* numbers, int16_t count, ParamExtRecord* records) {
    return settings::read_prm_list_core(NCL_GUARD(cnc_rdparam_ext), handle, numbers, count, records,
                                        settings::read_prm_records);
}

NCL_API int16_t cnc_rddiag_ext(uint16_t handle, const uint32_t* numbers, int16_t count, ParamExtRecord* records) {
    return settings::read_prm_list_core(NCL_GUARD(cnc_rddiag_ext), handle, numbers, count, records,
                                        settings::read_diag_records);
}

NCL_API int16_t cnc_rdhsprminfo(uint16_t handle, int32_t number, HsParamRequest* request) {
    if (request == nullptr) return frame::kBadData;
    std::memset(request, 0, sizeof *request);
    request->wNumber = -1;
    // The request names its number in 16 bits: a larger one names nothing.
    if (number < 0 || number > INT16_MAX) return frame::kBadNumber;
    for (uint32_t p : settings::kProtectedParams) {
        if (static_cast<uint32_t>(number) == p) return settings::kProtectedResult;
    }
    struct {
        ParamInfoBlock block;
        ParamInfoItem spare;
    } info{};
    const int16_t r = cnc_rdparainfo(handle, static_cast<int16_t>(number), 1, &info.block);
    if (r != frame::kOk) return r;
    if (info.block.wCount == 0 || info.block.Items[0].wNumber != static_cast<uint16_t>(number)) {
        return frame::kBadNumber;
    }
    const uint32_t type = info.block.Items[0].wType;
    const bool multi = (type & settings::kTypeMultiBit) != 0;
    const uint32_t low = type & 3;
    const uint32_t width = low <= 1 ? 1 : low == 2 ? 2 : (type & settings::kTypeRealBit) ? 8 : 4;
    const uint32_t n = multi ? settings::kHsAllValues : 1;
    request->wNumber = static_cast<int16_t>(number);
    request->wAxis = multi ? -1 : 0;
    request->wLength = static_cast<int16_t>((4 + n * width + 3) & ~3u);
    return frame::kOk;
}

NCL_API int16_t cnc_rdhsparam(uint16_t handle, int32_t count, HsParamRequest* requests, void* values) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdhsparam), [&](LibHandle* h) -> int16_t {
        if (count < 1) return frame::kBadLength;
        if (requests == nullptr || values == nullptr) return frame::kBadData;
        const uint32_t slots = settings::range_slots(h);
        auto* blocks = static_cast<uint8_t*>(values);
        for (int32_t i = 0; i < count; ++i) {
            HsParamRequest& req = requests[i];
            uint8_t* block = blocks + static_cast<size_t>(i) * slots * sizeof(ScaledValue);
            std::memset(block, 0, slots * sizeof(ScaledValue));
            if (req.wNumber == -1) return frame::kBadNumber;
            // The request length is the caller's: it must fit the local record.
            if (req.wLength < 0 || req.wLength > static_cast<int16_t>(settings::kHsRecordBytes)) {
                return frame::kBadLength;
            }
            alignas(8) uint8_t record[settings::kHsRecordBytes] = {};
            int16_t first = req.wNumber, last = req.wNumber, length = req.wLength;
            const int16_t r = cnc_rdparar(handle, &first, req.wAxis, &last, &length, record);
            if (r != frame::kOk && r != settings::kProtectedResult) return r;
            req.wLength = length;
            const uint32_t width = settings::value_width(record[3]);
            uint32_t n = req.wAxis != 0 ? slots : 1;
            if (width != 0 && length >= 4 && n > (static_cast<uint32_t>(length) - 4) / width) {
                n = (static_cast<uint32_t>(length) - 4) / width;
            }
            if (width != 0) std::memcpy(block, record + 4, n * width);
            const uint32_t number = static_cast<uint16_t>(req.wNumber);
            for (uint32_t p : settings::kProtectionValues) {
                if (number != p) continue;
                uint32_t head = 0;
                std::memcpy(&head, block, 4);
                if (head != 0 || r == settings::kProtectedResult) {
                    std::memset(block, 0, 4);
                    return settings::kProtectedResult;
                }
            }
            if (r == settings::kProtectedResult) return r;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdhsparamm(uint16_t handle, int32_t count, HsParamRequest* requests, void* values) {
    return cnc_rdhsparam(handle, count, requests, values);
}

}  // extern "C"
