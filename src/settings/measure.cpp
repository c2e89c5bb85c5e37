// Measurement, tool-length and centre data: one request each.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/settings/params.h"
#include "src/settings/requests.h"

namespace settings {
namespace {

using frame::kOk;

constexpr FixedRequest kDravel{0, 0x107E, 0};
constexpr FixedRequest kEnableInfo{0, 0x0063, 0};
constexpr FixedRequest kCenterEnableInfo{0, 0x0064, 0};
constexpr FixedRequest kZeroOffsetMeasure{0, 0x107F, frame::kPayloadU32Pairs};
constexpr FixedRequest kToolLengthRead{0, 0x107D, 0};
constexpr FixedRequest kToolLengthWrite{1, 0x2097, frame::kPayloadU32Pairs};
constexpr FixedRequest kCenter{0, 0x1080, 0};
constexpr FixedRequest kPalAxis{0, 0x10D8, frame::kPayloadU32};

int16_t read_first_byte(LibHandle* h, const FixedRequest& request, uint8_t* info) {
    uint8_t answer[kDiscardBytes] = {};
    const int16_t r = exchange_fixed(h, request, 0, 0, 0, 0, answer, sizeof answer);
    if (r == kOk) *info = answer[0];
    return r;
}

}  // namespace

int16_t read_dravel(LibHandle* h, DravelRecord* record) {
    uint8_t answer[sizeof(DravelRecord)] = {};
    const int16_t r = exchange_fixed(h, kDravel, 0, 0, 0, 0, answer, sizeof answer);
    if (r != kOk) return r;
    std::memcpy(record->Head, answer, 4);
    for (int i = 0; i < 12; ++i) {
        uint32_t w;
        std::memcpy(&w, answer + 4 + 4 * i, 4);
        record->iWords[i] = static_cast<int32_t>(frame::swap_dword(w));
    }
    return kOk;
}

int16_t read_enblinfo(LibHandle* h, uint8_t* info) { return read_first_byte(h, kEnableInfo, info); }
int16_t read_cenblinfo(LibHandle* h, uint8_t* info) { return read_first_byte(h, kCenterEnableInfo, info); }

int16_t read_zofsmes(LibHandle* h, uint32_t first, uint32_t second, uint32_t third, int32_t* result1,
                     int32_t* result2) {
    uint32_t pair[2] = {second, third};
    const int16_t r = exchange_fixed(h, kZeroOffsetMeasure, first, 0, 0, 1, pair, sizeof pair);
    if (r != kOk) return r;
    *result1 = static_cast<int32_t>(pair[0]);
    *result2 = static_cast<int32_t>(pair[1]);
    return kOk;
}

int16_t read_tldata(LibHandle* h, int32_t* data) {
    uint32_t answer[2] = {};
    const int16_t r = exchange_fixed(h, kToolLengthRead, 0, 0, 0, 0, answer, sizeof answer);
    if (r != kOk) return r;
    data[0] = static_cast<int32_t>(answer[0]);
    data[1] = static_cast<int32_t>(answer[1]);
    return kOk;
}

int16_t write_tldata(LibHandle* h, uint32_t first, uint32_t second, uint32_t third) {
    uint32_t pair[2] = {second, third};
    return exchange_fixed(h, kToolLengthWrite, first, 0, 0, 1, pair, sizeof pair);
}

int16_t read_center(LibHandle* h, int32_t* out6) {
    uint8_t answer[24] = {};
    const int16_t r = exchange_fixed(h, kCenter, 0, 0, 0, 0, answer, sizeof answer);
    if (r != kOk) return r;
    for (int i = 0; i < 6; ++i) {
        uint32_t w;
        std::memcpy(&w, answer + 4 * i, 4);
        out6[i] = static_cast<int32_t>(frame::swap_dword(w));
    }
    return kOk;
}

int16_t read_palaxis(LibHandle* h, int16_t axis, uint32_t* buffer) {
    uint32_t answer[NCL_PALAXIS_WORDS] = {};
    frame::MailboxRequest q{};
    const uint32_t index = static_cast<uint32_t>(static_cast<int32_t>(axis) - 1);
    const int16_t r = exchange_fixed(h, kPalAxis, index, 0, 0, 0, answer, sizeof answer, &q);
    if (r != kOk) return r;
    const uint32_t n = frame::answer_records(q, sizeof(uint32_t), NCL_PALAXIS_WORDS);
    std::memcpy(buffer, answer, n * sizeof(uint32_t));
    return kOk;
}

}  // namespace settings

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rddravel(uint16_t handle, DravelRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rddravel), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        DravelRecord got{};
        const int16_t r = settings::read_dravel(h, &got);
        if (r == frame::kOk) *record = got;
        return r;
    });
}

NCL_API int16_t cnc_rdenblinfo(uint16_t handle, uint8_t* info) {
    return guarded(handle, NCL_GUARD(cnc_rdenblinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        return settings::read_enblinfo(h, info);
    });
}

NCL_API int16_t cnc_rdcenblinfo(uint16_t handle, uint8_t* info) {
    return guarded(handle, NCL_GUARD(cnc_rdcenblinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        return settings::read_cenblinfo(h, info);
    });
}

NCL_API int16_t cnc_rdzofsmes(uint16_t handle, int32_t first, int32_t second, int32_t third, int32_t* result1,
                              int32_t* result2) {
    return guarded(handle, NCL_GUARD(cnc_rdzofsmes), [&](LibHandle* h) -> int16_t {
        if (result1 == nullptr || result2 == nullptr) return frame::kBadData;
        return settings::read_zofsmes(h, static_cast<uint32_t>(first), static_cast<uint32_t>(second),
                                      static_cast<uint32_t>(third), result1, result2);
    });
}

NCL_API int16_t cnc_rdtldata(uint16_t handle, int32_t* data) {
    return guarded(handle, NCL_GUARD(cnc_rdtldata), [&](LibHandle* h) -> int16_t {
        if (data == nullptr) return frame::kBadData;
        int32_t got[2] = {};
        const int16_t r = settings::read_tldata(h, got);
        if (r == frame::kOk) std::memcpy(data, got, sizeof got);
        return r;
    });
}

NCL_API int16_t cnc_wrtldata(uint16_t handle, int32_t first, int32_t second, int32_t third) {
    return guarded(handle, NCL_GUARD(cnc_wrtldata), [&](LibHandle* h) -> int16_t {
        return settings::write_tldata(h, static_cast<uint32_t>(first), static_cast<uint32_t>(second),
                                      static_cast<uint32_t>(third));
    });
}

NCL_API int16_t cnc_rdcenter(uint16_t handle, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4, int32_t* c5,
                             int32_t* c6) {
    return guarded(handle, NCL_GUARD(cnc_rdcenter), [&](LibHandle* h) -> int16_t {
        int32_t* out[6] = {c1, c2, c3, c4, c5, c6};
        for (int32_t* p : out) {
            if (p == nullptr) return frame::kBadData;
        }
        int32_t got[6] = {};
        const int16_t r = settings::read_center(h, got);
        if (r != frame::kOk) return r;
        for (int i = 0; i < 6; ++i) *out[i] = got[i];
        return r;
    });
}

NCL_API int16_t cnc_rdpalaxis(uint16_t handle, int16_t axis, uint32_t* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdpalaxis), [&](LibHandle* h) -> int16_t {
        if (axis < 1 || axis > frame::query_path_axis_count(h)) return frame::kBadAttribute;
        if (buffer == nullptr) return frame::kBadData;
        return settings::read_palaxis(h, axis, buffer);
    });
}

}  // extern "C"
