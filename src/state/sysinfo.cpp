#include "src/state/sysinfo.h"

#include <algorithm>
#include <cstring>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"

namespace state {
namespace {

constexpr uint16_t kCmdSoftware = 0x1089;
constexpr uint16_t kCmdHardware = 0x10A3;
constexpr uint16_t kCmdLanguage = 0x20C3;
constexpr uint16_t kParamLanguageLocked = 3280;
constexpr int8_t kLanguages = 20;
constexpr uint32_t kSoftBytes = 12;
constexpr uint32_t kHardBytes = 20;
constexpr uint32_t kSoftWordBytes = 2;
constexpr uint16_t kNodeFlagKind2 = 0x08;
constexpr uint32_t kAdGeneralChannels = 2;
constexpr uint32_t kSpindleAttrMask = 7;
constexpr uint32_t kSpindleAttrAd = 2;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) { return (static_cast<uint32_t>(be16(p)) << 16) | be16(p + 2); }

frame::MailboxRequest list_request(uint16_t command, int16_t start, int16_t count) {
    frame::MailboxRequest r{};
    r.dwArg1 = static_cast<uint32_t>(static_cast<int32_t>(start));
    r.dwArg2 = static_cast<uint32_t>(static_cast<int32_t>(count));
    r.wClass = 0;
    r.wCommand = command;
    r.wType = frame::kPayloadBytes;
    r.wCount = 0;
    return r;
}

}  // namespace

int16_t read_sysinfo(LibHandle* h, SystemInfoRecord* out) {
    frame::reset_call_context(h);
    const NodeContext* ctx = h->pNodeContext;
    out->wNodeFlags = ctx->wNodeFlags;
    out->wMaxAxes = frame::get_max_axes(h);
    std::memcpy(out->cTypeCode, ctx->cTypeCode, 2);
    out->cSecondPathLetter = ctx->cPathLetters[0];
    out->cFirstPathLetter = ctx->cPathLetters[1];
    std::memcpy(out->cText1, ctx->NodeText1, 4);
    std::memcpy(out->cText2, ctx->NodeText2, 4);
    const uint16_t axes = ctx->PathInfo[std::min<int>(h->wPathIndex, kMaxPaths - 1)][3];
    out->cAxes[0] = static_cast<char>('0' + (axes / 10) % 10);
    out->cAxes[1] = static_cast<char>('0' + axes % 10);
    return frame::kOk;
}

int16_t read_sysinfo_ex(LibHandle* h, uint16_t mode, SystemInfoExRecord* out) {
    frame::reset_call_context(h);
    std::memset(out, 0, sizeof *out);
    const uint16_t type_code = frame::get_controller_type_code(h);
    const auto* series = std::find_if(std::begin(kSeriesCodes), std::end(kSeriesCodes),
                                      [&](const SeriesCode& s) { return s.type_code == type_code; });
    if (series == std::end(kSeriesCodes)) return frame::kControllerData;
    const NodeContext* ctx = h->pNodeContext;
    out->wSeries = series->series;
    out->wFive = 5;
    out->wOne = 1;
    out->wMaxAxes = ctx->wMaxAxes;
    out->wMaxSpindles = ctx->wMaxSpindles;
    out->wLimitB = ctx->wNodeLimitB;
    out->wLimitA = ctx->wNodeLimitA;
    out->wThree = ctx->wConst3;
    out->wAxes = ctx->wAxisTotal;
    out->wServoAxes = ctx->wServoAxisTotal;
    out->wSpindles = ctx->wSpindleTotal;
    out->wPaths = ctx->wPathCount;
    out->wNodeWord = ctx->wNodeWord;
    out->wZero = ctx->wZero;
    out->wCapability = mode == 1 ? static_cast<uint16_t>(ctx->wCapabilityCopy | 1) : ctx->wCapability;
    out->wFlags = (ctx->wNodeFlags & kNodeFlagKind2) ? 8 : 0;
    const int paths = std::min<int>(ctx->wPathCount, kMaxPaths);
    for (int p = 0; p < paths; ++p) {
        out->Paths[p].wKind = ctx->PathInfo[p][0];
        std::memcpy(out->Paths[p].wInfo, &ctx->PathInfo[p][1], sizeof out->Paths[p].wInfo);
    }
    return frame::kOk;
}

int16_t read_syssoft_stub(LibHandle*, void*) { return frame::kNotAvailable; }
int16_t read_mdlconfig2_stub(LibHandle*, void*) { return frame::kNotAvailable; }

int16_t read_syssoft3(LibHandle* h, int16_t start, int16_t* count, uint16_t* word, SystemSoftRecord* out) {
    frame::reset_call_context(h);
    if (*count < 1) return frame::kBadLength;
    const uint32_t asked = std::min<uint32_t>(static_cast<uint32_t>(*count), kSoftRecordCapacity);
    *count = 0;
    uint8_t answer[kSoftWordBytes + kSoftBytes * kSoftRecordCapacity] = {};
    frame::MailboxRequest r = list_request(kCmdSoftware, start, static_cast<int16_t>(asked));
    const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
    if (result != frame::kOk) return result;
    // The answer's byte count holds the leading word too; its remainder is dropped.
    const uint32_t n = std::min(frame::answer_records(r, kSoftBytes, asked),
                                static_cast<uint32_t>((sizeof answer - kSoftWordBytes) / kSoftBytes));
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = answer + kSoftWordBytes + kSoftBytes * i;
        out[i].wNumber = be16(p);
        std::memcpy(out[i].Data, p + 2, sizeof out[i].Data);
    }
    *count = static_cast<int16_t>(n);
    *word = be16(answer);
    return frame::kOk;
}

int16_t read_syshard(LibHandle* h, int16_t start, int16_t* count, SystemHardRecord* out) {
    frame::reset_call_context(h);
    if (*count < 1) return frame::kBadLength;
    const uint32_t asked = std::min<uint32_t>(static_cast<uint32_t>(*count), kHardRecordCapacity);
    *count = 0;
    uint8_t answer[kHardBytes * kHardRecordCapacity] = {};
    frame::MailboxRequest r = list_request(kCmdHardware, start, static_cast<int16_t>(asked));
    const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
    if (result != frame::kOk) return result;
    const uint32_t n = frame::answer_records(r, kHardBytes, asked);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = answer + kHardBytes * i;
        out[i].dwWords[0] = be32(p);
        out[i].dwWords[1] = be32(p + 4);
        for (int k = 0; k < 6; ++k) out[i].wHalves[k] = be16(p + 8 + 2 * k);
    }
    *count = static_cast<int16_t>(n);
    return frame::kOk;
}

int16_t change_language(LibHandle* h, int8_t language) {
    frame::reset_call_context(h);
    uint8_t locked = 0;
    if (dt::test_prm_bit(h, kParamLanguageLocked, 0x01, &locked) == dt::kPrmReaderDone && locked) {
        return frame::kNotAvailable;
    }
    if (language < 0 || language >= kLanguages) return frame::kBadNumber;
    frame::MailboxRequest r{};
    r.dwArg1 = static_cast<uint32_t>(static_cast<int32_t>(language));
    r.wClass = 1;
    r.wCommand = kCmdLanguage;
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t read_ipltp(LibHandle* h, uint8_t* first, uint8_t* second) {
    frame::reset_call_context(h);
    return static_cast<int16_t>(dt::read_dt_ipltp(first, second, h, h->wPathIndex));
}

int16_t read_ipltp_bg(LibHandle* h, uint8_t* first, uint8_t* second) {
    frame::reset_call_context(h);
    return static_cast<int16_t>(dt::read_dt_ipltp_bg(first, second, h, h->wPathIndex));
}

namespace {

using AdReader = int32_t (*)(int32_t index, uint16_t* value, LibHandle* h, int32_t path);

// The first spindle of the path whose attribute marks it as the A/D one:
// 0 with its number, 3 when there is none, 6 when an attribute cannot be read.
int16_t find_ad_spindle(LibHandle* h, uint32_t n, int16_t* number) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t attr = 0;
        const int32_t r = dt::read_dt_spindle_attr(static_cast<int32_t>(i), &attr, h, h->wPathIndex);
        if (r == dt::kOutOfRange) break;
        if (r != dt::kDone) return frame::kNoCapability;
        if ((attr & kSpindleAttrMask) == kSpindleAttrAd) {
            *number = static_cast<int16_t>(i + 1);
            return frame::kOk;
        }
    }
    return frame::kBadNumber;
}

}  // namespace

int16_t read_ad_conversion(LibHandle* h, int16_t kind, int16_t number, uint32_t* count, uint32_t* values) {
    frame::reset_call_context(h);
    AdReader reader = nullptr;
    uint32_t n = 0;
    switch (kind) {
        case 0:
            reader = dt::read_dt_adcnv_general;
            n = kAdGeneralChannels;
            break;
        case 1:
            reader = dt::read_dt_adcnv_axis;
            n = frame::get_max_axes(h);
            break;
        case 2:
        case 3:
            reader = dt::read_dt_adcnv_spindle;
            n = frame::get_max_spindles(h);
            break;
        default: return frame::kBadNumber;
    }
    if (kind == 3) {
        const int16_t r = find_ad_spindle(h, n, &number);
        if (r != frame::kOk) return r;
    }
    ItemRange items;
    const int16_t checked = check_items(number, n, count, frame::kBadAttribute, &items);
    if (checked != frame::kOk) return checked;
    for (uint32_t i = 0; i < items.count; ++i) {
        uint16_t v = 0;
        const int32_t r = reader(items.first + static_cast<int32_t>(i), &v, h, h->wPathIndex);
        if (r == dt::kOutOfRange) break;
        if (r != dt::kDone) return frame::kNoCapability;
        values[i] = v;
    }
    return frame::kOk;
}

int16_t read_max_axis_count(LibHandle* h, uint16_t* out) {
    *out = frame::get_max_axes(h);
    return frame::kOk;
}

int16_t read_node_ready_word(LibHandle* h, uint32_t* out) {
    *out = h->pNodeContext->dwNodeReady;
    return frame::kOk;
}

int16_t read_path_unit_count(LibHandle* h, int16_t kind, uint16_t* out) {
    frame::reset_call_context(h);
    const int32_t path = h->wPathIndex;
    uint32_t value = 0;
    int32_t r = dt::kDone;
    switch (kind) {
        case kUnitAxes: r = dt::read_dt_path_axis_count(&value, h, path); break;
        case kUnitSpindles: r = dt::read_dt_path_spindle_count(&value, h, path); break;
        case kUnitServoAxes: r = dt::read_dt_path_servo_axis_count(&value, h, path); break;
        case kUnitCurrentSpindle: {
            int32_t spindle = 0, spindle_path = 0;
            value = dt::read_dt_current_spindle(&spindle, &spindle_path, h, path) == dt::kOutOfRange ? 0 : 1;
            break;
        }
        default: return frame::kBadAttribute;
    }
    if (r != dt::kDone) return frame::kControllerData;
    *out = static_cast<uint16_t>(value);
    return frame::kOk;
}

}  // namespace state

extern "C" {

NCL_API int16_t cnc_sysinfo(uint16_t handle, SystemInfoRecord* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_sysinfo), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return state::read_sysinfo(h, record);
    });
}

NCL_API int16_t cnc_sysinfo_ex(uint16_t handle, SystemConfigRecord* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_sysinfo_ex), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        state::SystemInfoExRecord ex;
        const int16_t r = state::read_sysinfo_ex(h, 0, &ex);
        if (r != frame::kOk) return r;
        const uint16_t head[] = {ex.wMaxAxes, ex.wMaxSpindles, ex.wLimitB,  ex.wLimitA,   ex.wAxes,
                                 ex.wServoAxes, ex.wSpindles, ex.wPaths, ex.wNodeWord, ex.wFlags};
        std::memcpy(record, head, sizeof head);
        const int paths = std::min<int>(ex.wPaths, NCL_MAX_PATHS);
        for (int p = 0; p < paths; ++p) {
            record->Paths[p].wKind = ex.Paths[p].wKind;
            std::memcpy(record->Paths[p].wInfo, ex.Paths[p].wInfo, sizeof record->Paths[p].wInfo);
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdsyssoft(uint16_t handle, void* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdsyssoft),
                          [&](LibHandle* h) { return state::read_syssoft_stub(h, record); });
}

NCL_API int16_t cnc_rdsyssoft2(uint16_t handle, void* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdsyssoft2),
                          [&](LibHandle* h) { return state::read_syssoft_stub(h, record); });
}

NCL_API int16_t cnc_rdmdlconfig2(uint16_t handle, void* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdmdlconfig2),
                          [&](LibHandle* h) { return state::read_mdlconfig2_stub(h, record); });
}

// The requested count is kept before the caller's word is zeroed: the
// implementation reads it as the number of records asked for.
NCL_API int16_t cnc_rdsyssoft3(uint16_t handle, int16_t start, int16_t* count, uint16_t* word,
                               SystemSoftRecord* records) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdsyssoft3), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, word, records)) return frame::kBadData;
        int16_t n = *count;
        *count = 0;
        SystemSoftRecord work[state::kSoftRecordCapacity];
        uint16_t leading = 0;
        const int16_t r = state::read_syssoft3(h, start, &n, &leading, work);
        if (r != frame::kOk) return r;
        std::copy(work, work + n, records);
        *count = n;
        *word = leading;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdsyshard(uint16_t handle, int16_t start, int16_t* count, SystemHardRecord* records) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdsyshard), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, records)) return frame::kBadData;
        int16_t n = *count;
        *count = 0;
        SystemHardRecord work[state::kHardRecordCapacity];
        const int16_t r = state::read_syshard(h, start, &n, work);
        if (r != frame::kOk) return r;
        std::copy(work, work + n, records);
        *count = n;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_chglang(uint16_t handle, int8_t language) {
    return frame::guarded(handle, NCL_GUARD(cnc_chglang), [&](LibHandle* h) { return state::change_language(h, language); });
}

NCL_API int16_t cnc_rdipltp(uint16_t handle, uint8_t* bytes) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdipltp), [&](LibHandle* h) -> int16_t {
        if (bytes == nullptr) return frame::kBadData;
        return state::read_ipltp(h, &bytes[0], &bytes[1]);
    });
}

NCL_API int16_t cnc_rdipltp_bg(uint16_t handle, uint8_t* bytes) {
    return frame::guarded(handle, NCL_GUARD(cnc_rdipltp_bg), [&](LibHandle* h) -> int16_t {
        if (bytes == nullptr) return frame::kBadData;
        return state::read_ipltp_bg(h, &bytes[0], &bytes[1]);
    });
}

// Kind 0 counts the general channels from 0, kind 2 names a servo axis.
NCL_API int16_t cnc_adcnv(uint16_t handle, int16_t kind, int16_t number, AdConversionRecord* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_adcnv), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (kind != 0 && kind != 2) return frame::kBadNumber;
        const int32_t used = kind == 0 ? number + 1 : number;
        if (used <= 0) return frame::kBadAttribute;
        if (kind == 2 && number > static_cast<int32_t>(frame::query_path_axis_count(h))) return frame::kBadAttribute;
        uint32_t count = 1;
        uint32_t value = 0;  // what an axis without a value gives
        const int16_t r = state::read_ad_conversion(h, kind == 0 ? 0 : 1, static_cast<int16_t>(used), &count, &value);
        if (r != frame::kOk) return r;
        record->wValue = static_cast<uint16_t>(value);
        record->wKind = kind;
        record->wNumber = number;
        return frame::kOk;
    });
}

}  // extern "C"
