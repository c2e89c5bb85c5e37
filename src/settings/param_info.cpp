// Which parameter, setting and diagnosis numbers exist and what they hold:
// number ranges, information lists and attribute lists.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/settings/params.h"

namespace settings {
namespace {

using frame::kBadLength;
using frame::kBadNumber;
using frame::kControllerData;
using frame::kOk;

constexpr uint32_t kInfoBatch = 32;         // attribute records per information batch
constexpr uint32_t kInfoCoreBatch = 384;    // entries per core batch
constexpr uint32_t kInfo2CoreBatch = 153;   // attribute records per core batch
constexpr uint32_t kCompatTypeMask = 0x1FF;
constexpr uint32_t kTypeReal = 0x1003;

bool kind_is_common(const LibHandle* h, uint32_t kind) {
    if (kind == 0) return h->cLibOpt2 != 0;
    if (kind == 1) return h->cParamFlag != 0;
    return false;  // nothing sets diagnosis common mode
}

// Asks `fetch` for batches of at most `batch` entries from `start` on until
// `wanted` are in or the list ends: fewer came back than asked, or the next
// number does not lie past the batch's start (past the caller's start when
// `wrap_at_start`): the list wrapped. `store` takes each batch at its offset.
template <typename Fetch, typename Store>
int16_t collect_batches(uint32_t start, uint32_t wanted, uint32_t batch, bool wrap_at_start, Fetch fetch,
                        Store store) {
    uint32_t cur = start, done = 0;
    while (done < wanted) {
        const uint32_t ask = wanted - done < batch ? wanted - done : batch;
        uint32_t got = ask, before = 0, after = 0;
        const int16_t r = fetch(cur, &got, &before, &after);
        if (r != kOk) return r;
        if (got > ask) return kControllerData;
        store(done, got, before, after);
        done += got;
        if (got < ask || after <= (wrap_at_start ? start : cur)) break;
        cur = after;
    }
    return kOk;
}

int16_t info2_body(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out, uint32_t* previous,
                   uint32_t* next, uint32_t settings_only) {
    const uint32_t room = *count;
    frame::reset_call_context(h);
    dt::ParameterCatalogue c;
    if (dt::open_prm_catalogue(&c, h, 0) != dt::kPrmDone) return kControllerData;
    dt::set_prm_catalogue_limit(&c, catalogue_limit(h));
    if (room == 0) return kBadLength;
    *count = 0;
    int32_t number = static_cast<int32_t>(start);
    if (dt::next_prm_number(&c, &number, settings_only) != dt::kPrmDone) return kBadNumber;
    if (static_cast<uint32_t>(number) < start) return kBadNumber;
    const bool common = kind_is_common(h, settings_only);
    for (uint32_t i = 0; i < room; ++i) {
        dt::ParamDescriptor d{};
        if (dt::read_prm_descriptor(&c, number, &d, settings_only) != dt::kPrmDone) return kControllerData;
        uint32_t kind = d.dwKind;
        if (!common && (kind == dt::kPrmKindPath || kind == dt::kPrmKindUnit)) kind = 0;
        out[i] = ParamInfo2Record{d.dwNumber,
                                  static_cast<uint16_t>(d.dwType),
                                  static_cast<uint16_t>(kind),
                                  static_cast<uint16_t>(d.dwRealScale),
                                  static_cast<uint16_t>(d.dwConversion),
                                  static_cast<uint16_t>(d.dwSetting),
                                  static_cast<uint16_t>(d.dwFlagsA),
                                  static_cast<uint16_t>(d.dwFlagsB),
                                  0};
        *count = i + 1;
        int32_t following = number + 1;
        if (dt::next_prm_number(&c, &following, settings_only) != dt::kPrmDone) following = number;
        *next = static_cast<uint32_t>(following);
        if (static_cast<uint32_t>(following) <= start) break;
        number = following;
    }
    int32_t before = static_cast<int32_t>(start);
    dt::prev_prm_number(&c, &before, settings_only);
    *previous = static_cast<uint32_t>(before);
    return kOk;
}

uint32_t kind_term(uint32_t kind) { return kind >= 1 && kind <= 4 ? (kind - 1) * 256 + 4 : 0; }

uint32_t param_type_word(const ParamInfo2Record& r) {
    uint32_t w = r.wType == dt::kPrmTypeReal ? kTypeReal : r.wType;
    w |= kind_term(r.wKind);
    if (r.wCode2 == 1) w |= 16;
    if (r.wCode2 == 2) w |= 32;
    if (r.wFlags3 & 2) w |= 64;
    if (r.wFlags3 & 4) w |= 128;
    return w;
}

uint32_t diag_type_word(const ParamInfo2Record& r) {
    uint32_t w = r.wType == 4 ? kTypeReal : r.wType == 5 ? 8 : r.wType;
    w |= kind_term(r.wKind);
    if (r.wFlags3 & 1) w |= 16;
    return w;
}

int16_t info_body(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out, uint32_t* previous,
                  uint32_t* next, Info2Reader info2, uint32_t (*type_word)(const ParamInfo2Record&)) {
    const uint32_t room = *count;
    if (room == 0) return kBadLength;
    *count = 0;
    ParamInfo2Record records[kInfoBatch];
    return collect_batches(
        start, room, kInfoBatch, true,
        [&](uint32_t cur, uint32_t* got, uint32_t* before, uint32_t* after) {
            return info2(h, cur, got, records, before, after);
        },
        [&](uint32_t at, uint32_t got, uint32_t before, uint32_t after) {
            if (at == 0) *previous = before;
            for (uint32_t i = 0; i < got; ++i) out[at + i] = ParamInfoEntry{records[i].dwNumber, type_word(records[i])};
            *count = at + got;
            *next = after;
        });
}

}  // namespace

int16_t get_prm_num_range(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    const uint32_t* r = h->pNodeContext->ParamRanges;  // count, scanned count, first, scanned, last, scanned
    out[0] = r[3];
    out[1] = r[5];
    out[2] = r[1];
    return kOk;
}

int16_t get_set_num_range(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    const uint32_t* r = h->pNodeContext->SettingRanges;
    out[0] = r[3];
    out[1] = r[5];
    out[2] = r[1];
    return kOk;
}

int16_t get_diag_num_range(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    std::memcpy(out, h->pNodeContext->DiagHeader, 3 * sizeof(uint32_t));  // first, last, count
    return kOk;
}

int16_t read_prm_info2(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out, uint32_t* previous,
                       uint32_t* next) {
    return info2_body(h, start, count, out, previous, next, 0);
}

int16_t read_set_info2(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out, uint32_t* previous,
                       uint32_t* next) {
    return info2_body(h, start, count, out, previous, next, 1);
}

int16_t read_diag_info2(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out, uint32_t* previous,
                        uint32_t* next) {
    const uint32_t room = *count;
    frame::reset_call_context(h);
    int32_t index = find_diag_start_index(h, start);
    if (index < 0) return kBadNumber;
    if (room == 0) return kBadLength;
    *count = 0;
    const bool common = kind_is_common(h, 2);
    uint32_t number = start;
    for (uint32_t i = 0; i < room; ++i) {
        dt::DiagRangeInfo info{};
        const int32_t f = dt::find_dt_diag_range(static_cast<int32_t>(number), index, &info, h);
        if (f == dt::kPastEnd) return kBadNumber;
        if (f != dt::kDone) return kControllerData;
        if (i == 0) *previous = static_cast<uint32_t>(info.iWord36);
        uint32_t kind = static_cast<uint32_t>(info.iByte79);
        if (!common && (kind == 3 || kind == 4)) kind = 0;
        out[i] = ParamInfo2Record{static_cast<uint32_t>(info.iFirstNumber),
                                  static_cast<uint16_t>(info.iTypeCode),
                                  static_cast<uint16_t>(kind),
                                  0,
                                  static_cast<uint16_t>(static_cast<uint8_t>(info.iByte77)),
                                  0,
                                  static_cast<uint16_t>(info.iFlags),
                                  static_cast<uint16_t>(info.iKindBits),
                                  0};
        *count = i + 1;
        *next = static_cast<uint32_t>(info.iWord32);
        if (*next <= start) return kOk;
        number = *next;
        index = info.iRecord + 1;
    }
    return kOk;
}

int16_t read_prm_info(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out, uint32_t* previous,
                      uint32_t* next) {
    return info_body(h, start, count, out, previous, next, read_prm_info2, param_type_word);
}

int16_t read_set_info(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out, uint32_t* previous,
                      uint32_t* next) {
    return info_body(h, start, count, out, previous, next, read_set_info2, param_type_word);
}

int16_t read_diag_info(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out, uint32_t* previous,
                       uint32_t* next) {
    return info_body(h, start, count, out, previous, next, read_diag_info2, diag_type_word);
}

int16_t read_num_range_core(uint32_t flags, uint16_t handle, ParamNumRange* range, NumRangeReader impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (range == nullptr) return frame::kBadData;
        uint32_t out[3] = {};
        const int16_t r = impl(h, out);
        if (r != kOk) return r;
        range->wFirst = static_cast<uint16_t>(out[0]);
        range->wLast = static_cast<uint16_t>(out[1]);
        range->wCount = static_cast<uint16_t>(out[2]);
        return kOk;
    });
}

int16_t read_info_core(uint32_t flags, uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block,
                       InfoReader impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (block == nullptr) return frame::kBadData;
        if (count == 0) return kBadLength;
        if (start < 0) return kBadNumber;
        block->wCount = 0;
        block->wPrevious = static_cast<uint16_t>(start);
        block->wNext = static_cast<uint16_t>(start);
        auto* items = reinterpret_cast<uint8_t*>(block) + offsetof(ParamInfoBlock, Items);
        const bool compat = h->cLibOpt0 != 0;
        ParamInfoEntry entries[kInfoCoreBatch];
        return collect_batches(
            static_cast<uint32_t>(start), count, kInfoCoreBatch, false,
            [&](uint32_t cur, uint32_t* got, uint32_t* before, uint32_t* after) {
                return impl(h, cur, got, entries, before, after);
            },
            [&](uint32_t at, uint32_t got, uint32_t before, uint32_t after) {
                for (uint32_t i = 0; i < got; ++i) {
                    const uint32_t type = compat ? entries[i].dwType & kCompatTypeMask : entries[i].dwType;
                    const ParamInfoItem item{static_cast<uint16_t>(entries[i].dwNumber), static_cast<uint16_t>(type)};
                    std::memcpy(items + sizeof(ParamInfoItem) * (at + i), &item, sizeof item);
                }
                if (at == 0) block->wPrevious = static_cast<uint16_t>(before);
                block->wNext = static_cast<uint16_t>(after);
                block->wCount = static_cast<uint16_t>(at + got);
            });
    });
}

int16_t read_info2_core(uint32_t flags, uint16_t handle, int16_t start, int16_t* count, uint16_t* previous,
                        uint16_t* next, ParamAttrRecord* records, Info2Reader impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (count == nullptr || previous == nullptr || next == nullptr || records == nullptr) return frame::kBadData;
        if (*count < 1) return kBadLength;
        const uint32_t wanted = static_cast<uint32_t>(*count);
        *count = 0;
        ParamInfo2Record got_records[kInfo2CoreBatch];
        return collect_batches(
            static_cast<uint32_t>(static_cast<int32_t>(start)), wanted, kInfo2CoreBatch, false,
            [&](uint32_t cur, uint32_t* got, uint32_t* before, uint32_t* after) {
                return impl(h, cur, got, got_records, before, after);
            },
            [&](uint32_t at, uint32_t got, uint32_t before, uint32_t after) {
                for (uint32_t i = 0; i < got; ++i) {
                    const ParamInfo2Record& s = got_records[i];
                    records[at + i] = ParamAttrRecord{static_cast<uint16_t>(s.dwNumber), s.wType, s.wKind, s.wCode1,
                                                      s.wFlags1, s.wCode2, s.wFlags2, s.wFlags3};
                }
                if (at == 0) *previous = static_cast<uint16_t>(before);
                *next = static_cast<uint16_t>(after);
                *count = static_cast<int16_t>(at + got);
            });
    });
}

}  // namespace settings

using settings::read_info2_core;
using settings::read_info_core;
using settings::read_num_range_core;

extern "C" {

NCL_API int16_t cnc_rdparanum(uint16_t handle, ParamNumRange* range) {
    return read_num_range_core(NCL_GUARD(cnc_rdparanum), handle, range, settings::get_prm_num_range);
}
NCL_API int16_t cnc_rdsetnum(uint16_t handle, ParamNumRange* range) {
    return read_num_range_core(NCL_GUARD(cnc_rdsetnum), handle, range, settings::get_set_num_range);
}
NCL_API int16_t cnc_rddiagnum(uint16_t handle, ParamNumRange* range) {
    return read_num_range_core(NCL_GUARD(cnc_rddiagnum), handle, range, settings::get_diag_num_range);
}

NCL_API int16_t cnc_rdparainfo(uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block) {
    return read_info_core(NCL_GUARD(cnc_rdparainfo), handle, start, count, block, settings::read_prm_info);
}
NCL_API int16_t cnc_rdsetinfo(uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block) {
    return read_info_core(NCL_GUARD(cnc_rdsetinfo), handle, start, count, block, settings::read_set_info);
}
NCL_API int16_t cnc_rddiaginfo(uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block) {
    return read_info_core(NCL_GUARD(cnc_rddiaginfo), handle, start, count, block, settings::read_diag_info);
}

NCL_API int16_t cnc_rdparainfo2(uint16_t handle, int16_t start, int16_t* count, uint16_t* previous, uint16_t* next,
                                ParamAttrRecord* records) {
    return read_info2_core(NCL_GUARD(cnc_rdparainfo2), handle, start, count, previous, next, records,
                           settings::read_prm_info2);
}
NCL_API int16_t cnc_rdsetinfo2(uint16_t handle, int16_t start, int16_t* count, uint16_t* previous, uint16_t* next,
                               ParamAttrRecord* records) {
    return read_info2_core(NCL_GUARD(cnc_rdsetinfo2), handle, start, count, previous, next, records,
                           settings::read_set_info2);
}
NCL_API int16_t cnc_rddiaginfo2(uint16_t handle, int16_t start, int16_t* count, uint16_t* previous, uint16_t* next,
                                ParamAttrRecord* records) {
    return read_info2_core(NCL_GUARD(cnc_rddiaginfo2), handle, start, count, previous, next, records,
                           settings::read_diag_info2);
}

}  // extern "C"
