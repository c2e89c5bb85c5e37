// Tool life: sizes and limits, group records and group ranges. Everything
// here reads the tool-life tables directly; nothing is sent.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/queries.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/list_chunks.h"
#include "src/tools/common.h"
#include "src/toollife/toollife.h"

namespace toollife {

namespace detail {

int16_t map_code(int32_t code, const CodeMap& map) {
    switch (code) {
        case dt::kDone:
            return frame::kOk;
        case dt::kAbsent:
            return map.absent;
        case dt::kPastEnd:
            return map.nothing;
        case dt::kTooSmall:
            return map.range;
        case dt::kNoGroups:
            return map.no_groups;
        default:
            return frame::kControllerData;  // -7 and anything the readers do not promise
    }
}

bool prm_bit(LibHandle* h, uint16_t number, uint8_t mask) {
    uint8_t set = 0;
    return dt::test_prm_bit(h, number, mask, &set) == 0 && set != 0;
}

namespace {
constexpr uint16_t kPrmLimits = 6805;
constexpr uint8_t kLargeLimits = 0x10;
constexpr uint8_t kLimit60000 = 0x01;
}  // namespace

void read_limits(LibHandle* h, uint32_t* type1, uint32_t* type0) {
    if (prm_bit(h, kPrmLimits, kLargeLimits)) {
        *type1 = prm_bit(h, kPrmLimits, kLimit60000) ? 60000 : 100000;
        *type0 = 99999999;
    } else {
        *type1 = 4300;
        *type0 = 65535;
    }
}

bool current_tool_option(const LibHandle* h) { return h->cLibOpt128 != 0; }
uint8_t write_flags(const LibHandle* h) { return h->cLibOpt16; }

}  // namespace detail

namespace {

using detail::CodeMap;
using detail::map_code;
using frame::reader_path;

constexpr CodeMap kInfoCodes = {frame::kNoCapability, frame::kControllerData, frame::kControllerData,
                                frame::kControllerData};
// Group records: -6 and -4 give 3, -3 gives 9, -1 gives 6.
constexpr CodeMap kGroupCodes = {frame::kNoCapability, kNotSet, frame::kBadNumber, frame::kBadNumber};
// Counting information-1 entries and reading count types: -6 and -3 give 3.
constexpr CodeMap kCountCodes = {frame::kNoCapability, frame::kBadNumber, frame::kBadNumber, frame::kBadNumber};
// Current entry numbers: -6 gives 3, -4 and -3 give 4.
constexpr CodeMap kEntryCodes = {frame::kNoCapability, frame::kBadAttribute, frame::kBadAttribute, frame::kBadNumber};

uint32_t count_type_of(const dt::ToolLifeReadRecord& r) { return r.wCountType == 2 ? 1 : 0; }

}  // namespace

int32_t get_tlife_group_max(LibHandle* h, uint32_t* groups) {
    return dt::read_dt_tlife_group_max(groups, h, reader_path(h)) == dt::kDone ? frame::kOk : frame::kNoCapability;
}

int32_t read_tlife_info(LibHandle* h, uint32_t info[kInfoWords], bool with_used) {
    frame::reset_call_context(h);
    uint32_t out[kInfoWords] = {};
    int32_t c = dt::read_dt_tlife_group_max(&out[1], h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kInfoCodes);
    c = with_used ? dt::read_dt_tlife_used_groups(&out[0], h, reader_path(h)) : dt::kDone;
    if (c == dt::kNoGroups) {
        out[0] = 0;
    } else if (c != dt::kDone) {
        return map_code(c, kInfoCodes);
    }
    c = dt::read_dt_tlife_tool_max(&out[2], h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kInfoCodes);
    detail::read_limits(h, &out[3], &out[4]);
    std::memcpy(info, out, sizeof out);
    return frame::kOk;
}

int32_t read_tlife_info_path(LibHandle* h, uint32_t info[kInfoWords]) {
    frame::reset_call_context(h);
    uint32_t groups = 0, tools = 0;
    if (dt::read_dt_tlife_group_max(&groups, h, reader_path(h)) != dt::kDone || groups == 0)
        return frame::kNoCapability;
    if (dt::read_dt_tlife_tool_max(&tools, h, reader_path(h)) != dt::kDone) return frame::kNoCapability;
    const PathRecord* p = frame::get_path_record(h);
    info[1] = groups;
    info[2] = tools;
    info[3] = p->dwRange1035[2];
    info[4] = p->dwRange1035[3];
    return frame::kOk;
}

int32_t read_tlife_used_group_ids(LibHandle* h, uint32_t groups[3]) {
    frame::reset_call_context(h);
    int32_t a = 0, b = 0, c = 0;
    const int32_t r = dt::read_dt_tlife_use_grp_ids(&a, &b, &c, h, reader_path(h));
    if (r != dt::kDone) return map_code(r, kInfoCodes);
    groups[0] = static_cast<uint32_t>(a);
    groups[1] = static_cast<uint32_t>(b);
    groups[2] = static_cast<uint32_t>(c);
    return frame::kOk;
}

int32_t count_tlife_info1_tools(LibHandle* h, uint32_t group, uint32_t* number) {
    frame::reset_call_context(h);
    uint32_t n = 0;
    const int32_t c = dt::count_dt_tlife_info1_tools(static_cast<int32_t>(group), &n, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kCountCodes);
    *number = n;
    return frame::kOk;
}

int32_t count_tlife_info1_tools_i16(LibHandle* h, int16_t group, uint32_t* number) {
    return count_tlife_info1_tools(h, static_cast<uint32_t>(static_cast<int32_t>(group)), number);
}

int32_t read_tlife_used_tool_nos(LibHandle* h, uint32_t* first, uint32_t* last, uint32_t* count, uint32_t* entries) {
    frame::reset_call_context(h);
    uint32_t max = 0;
    if (dt::read_dt_tlife_group_max(&max, h, reader_path(h)) != dt::kDone || max == 0) return frame::kNoCapability;
    if (*first > max || *first > *last) return frame::kBadNumber;
    if (*last > max) *last = max;
    if (*count < *last - *first + 1) return frame::kBadLength;
    uint32_t k = 0;
    int16_t result = frame::kOk;
    for (uint32_t g = *first; g <= *last; ++g) {
        uint16_t entry = 0;
        const int32_t c = dt::read_dt_tlife_use_tool_no(static_cast<int32_t>(g), &entry, h, reader_path(h));
        if (c != dt::kDone) {
            result = map_code(c, kEntryCodes);
            break;
        }
        entries[k++] = entry;
    }
    *last = *first + k - 1;
    *count = k;
    return result;
}

int32_t read_tlife_groups(LibHandle* h, uint32_t* first, uint32_t* last, uint32_t* count, uint32_t* records) {
    frame::reset_call_context(h);
    const uint32_t capacity = *count;
    if (*first == 0) {
        uint32_t ids[3];
        const int32_t r = read_tlife_used_group_ids(h, ids);
        if (r != frame::kOk) return r;
        *first = *last = ids[1];
    }
    if (*first <= *last && *last - *first >= capacity) return frame::kBadLength;
    uint32_t k = 0;
    int32_t result = frame::kOk;
    for (uint32_t g = *first; g <= *last && *first <= *last; ++g) {
        uint32_t* rec = records + kGroupDataWords * k;
        std::fill_n(rec, kGroupDataWords, 0u);
        // The current group being 0 reads as a group whose every field is 0.
        if (g != 0) {
            dt::ToolLifeReadRecord r{};
            const int32_t c = dt::read_dt_tlife_group_sel(
                static_cast<int32_t>(g), 0, dt::kTlToolCount | dt::kTlLife | dt::kTlCount | dt::kTlCountType, &r, h,
                reader_path(h));
            if (c != dt::kDone) {
                result = map_code(c, kGroupCodes);
                break;
            }
            uint32_t info1 = 0;
            result = count_tlife_info1_tools(h, g, &info1);
            if (result != frame::kOk) break;
            uint32_t f = g, l = g, n = 1, entry = 0;
            result = read_tlife_used_tool_nos(h, &f, &l, &n, &entry);
            if (result != frame::kOk) break;
            rec[kGdToolCount] = r.dwToolCount;
            rec[kGdInfo1] = info1;
            rec[kGdLife] = r.dwLife;
            rec[kGdCountType] = count_type_of(r);
            rec[kGdCount] = r.dwCount;
            rec[kGdCurrentEntry] = entry;
        }
        ++k;
        if (g == UINT32_MAX) break;
    }
    *last = *first + k - 1;
    *count = k;
    return result;
}

int32_t read_tlife_count_type(LibHandle* h, uint16_t group, uint32_t* count_type) {
    frame::reset_call_context(h);
    dt::ToolLifeReadRecord r{};
    const int32_t c = dt::read_dt_tlife_group_sel(group, 0, dt::kTlCountType, &r, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kCountCodes);
    *count_type = count_type_of(r);
    return frame::kOk;
}

int32_t read_tlife_count_over(LibHandle* h, uint16_t* word) {
    frame::reset_call_context(h);
    uint16_t w = 0;
    const int32_t c = dt::read_dt_tlife_cntover(&w, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kInfoCodes);
    *word = w;
    return frame::kOk;
}

}  // namespace toollife

namespace {

using frame::guarded;
namespace list = settings::list;

using frame::sign_extend16;

// One group's record through read_tlife_groups; *group goes out as the group read.
int16_t read_one_group(LibHandle* h, int16_t group, uint32_t* read, uint32_t data[toollife::kGroupDataWords]) {
    uint32_t first = sign_extend16(group), last = sign_extend16(group), count = 1;
    const int16_t r = static_cast<int16_t>(toollife::read_tlife_groups(h, &first, &last, &count, data));
    if (r != frame::kOk) return r;
    if (count == 0) return frame::kBadNumber;
    *read = first;
    return r;
}

// The single-value group reads: which field of the group record they give.
struct GroupValueRow {
    uint32_t field;
};
constexpr GroupValueRow kToolCountRow = {toollife::kGdToolCount};
constexpr GroupValueRow kLifeRow = {toollife::kGdLife};
constexpr GroupValueRow kCountRow = {toollife::kGdCount};

int16_t read_group_field(LibHandle* h, const GroupValueRow& row, int16_t group, ToolLifeGroupValueRecord* record) {
    if (record == nullptr) return frame::kBadData;
    uint32_t data[toollife::kGroupDataWords] = {};
    uint32_t read = 0;
    const int16_t r = read_one_group(h, group, &read, data);
    if (r != frame::kOk) return r;
    record->sGroup = static_cast<int16_t>(read);
    record->iValue = read == 0 ? 0 : static_cast<int32_t>(data[row.field]);
    return r;
}

// The range reads: fields of the group record each element takes.
struct RangeRow {
    int32_t per_call;
    uint32_t element_bytes;
    bool entries;  // current entry numbers through read_tlife_used_tool_nos
    uint32_t fields[4];
    uint32_t field_count;
};
constexpr RangeRow kToolRangeRow = {96, 12, false, {toollife::kGdToolCount, toollife::kGdLife, toollife::kGdCount}, 3};
constexpr RangeRow kGroupInfoRow = {
    96, 16, false, {toollife::kGdToolCount, toollife::kGdLife, toollife::kGdCount, toollife::kGdCountType}, 4};
constexpr RangeRow kUsedEntryRow = {768, 4, true, {}, 1};

int16_t range_read(LibHandle* h, const RangeRow& row, int16_t first, int16_t last, int16_t length, void* record) {
    if (record == nullptr) return frame::kBadData;
    if (first < 1 || last < 1 || last < first) return frame::kBadNumber;
    auto* bytes = static_cast<uint8_t*>(record);
    int32_t delivered = 0;
    const list::FrontResult res = list::run_calls(
        {row.per_call, list::NextStart::ByAsked, list::FailureCount::Keep, true}, first, last - first + 1,
        [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            uint32_t f = static_cast<uint32_t>(next), l = static_cast<uint32_t>(next + n - 1);
            uint32_t got = static_cast<uint32_t>(n);
            int32_t r;
            if (row.entries) {
                uint32_t values[768];
                r = toollife::read_tlife_used_tool_nos(h, &f, &l, &got, values);
                if (r != frame::kOk) return r;
                if (length < 8 + static_cast<int64_t>(row.element_bytes) * (done + got)) return frame::kBadLength;
                std::memcpy(bytes + 8 + 4 * done, values, 4 * got);
            } else {
                uint32_t data[96 * toollife::kGroupDataWords];
                r = toollife::read_tlife_groups(h, &f, &l, &got, data);
                // A chunk that runs past the group maximum delivers none of its groups.
                if (r != frame::kOk) return r;
                if (length < 8 + static_cast<int64_t>(row.element_bytes) * (done + got)) return frame::kBadLength;
                for (uint32_t i = 0; i < got; ++i) {
                    uint8_t* el = bytes + 8 + row.element_bytes * static_cast<uint32_t>(done + static_cast<int32_t>(i));
                    for (uint32_t j = 0; j < row.field_count; ++j) {
                        const uint32_t v = data[i * toollife::kGroupDataWords + row.fields[j]];
                        std::memcpy(el + 4 * j, &v, 4);
                    }
                }
            }
            *k = static_cast<int32_t>(got);
            delivered = done + *k;
            return r;
        });
    if (res.result != frame::kOk) return res.result;
    ToolLifeRangeHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    header.sFirst = first;
    header.sLast = static_cast<int16_t>(first - 1 + delivered);
    std::memcpy(bytes, &header, sizeof header);
    return frame::kOk;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdngrp(uint16_t handle, ToolLifeCountRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdngrp), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t info[toollife::kInfoWords];
        const int16_t r = static_cast<int16_t>(toollife::read_tlife_info(h, info));
        if (r == frame::kOk) record->iValue = static_cast<int32_t>(info[0]);
        return r;
    });
}

NCL_API int16_t cnc_rdmaxgrp(uint16_t handle, ToolLifeMaxRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdmaxgrp), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t info[toollife::kInfoWords];
        const int16_t r = static_cast<int16_t>(toollife::read_tlife_info(h, info, false));
        if (r == frame::kOk) record->sValue = static_cast<int16_t>(info[1]);
        return r;
    });
}

NCL_API int16_t cnc_rdmaxtool(uint16_t handle, ToolLifeMaxRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdmaxtool), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t info[toollife::kInfoWords];
        const int16_t r = static_cast<int16_t>(toollife::read_tlife_info(h, info, false));
        if (r == frame::kOk) record->sValue = static_cast<int16_t>(info[2]);
        return r;
    });
}

NCL_API int16_t cnc_rdtlinfo(uint16_t handle, ToolLifeLimitsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtlinfo), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t info[toollife::kInfoWords];
        const int16_t r = static_cast<int16_t>(toollife::read_tlife_info(h, info, false));
        if (r != frame::kOk) return r;
        record->iGroupMax = static_cast<int32_t>(info[1]);
        record->iEntriesPerGroup = static_cast<int32_t>(info[2]);
        record->iLimitType1 = static_cast<int32_t>(info[3]);
        record->iLimitType0 = static_cast<int32_t>(info[4]);
        return r;
    });
}

NCL_API int16_t cnc_rdntool(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdntool),
                   [&](LibHandle* h) -> int16_t { return read_group_field(h, kToolCountRow, group, record); });
}

NCL_API int16_t cnc_rdlife(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdlife),
                   [&](LibHandle* h) -> int16_t { return read_group_field(h, kLifeRow, group, record); });
}

NCL_API int16_t cnc_rdcount(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdcount),
                   [&](LibHandle* h) -> int16_t { return read_group_field(h, kCountRow, group, record); });
}

NCL_API int16_t cnc_rdcnttype(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdcnttype), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t type = 0;
        const int16_t r = static_cast<int16_t>(toollife::read_tlife_count_type(h, static_cast<uint16_t>(group), &type));
        if (r != frame::kOk) return r;
        record->sGroup = group;
        record->iValue = static_cast<int32_t>(type);
        return r;
    });
}

NCL_API int16_t cnc_rdtoolrng(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeCountsRange* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtoolrng),
                   [&](LibHandle* h) -> int16_t { return range_read(h, kToolRangeRow, first, last, length, record); });
}

NCL_API int16_t cnc_rdgrpinfo(uint16_t handle, int16_t first, int16_t last, int16_t length,
                              ToolLifeGroupInfoRange* record) {
    return guarded(handle, NCL_GUARD(cnc_rdgrpinfo),
                   [&](LibHandle* h) -> int16_t { return range_read(h, kGroupInfoRow, first, last, length, record); });
}

NCL_API int16_t cnc_rdusetlno(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeWordRange* record) {
    return guarded(handle, NCL_GUARD(cnc_rdusetlno),
                   [&](LibHandle* h) -> int16_t { return range_read(h, kUsedEntryRow, first, last, length, record); });
}

NCL_API int16_t cnc_rdusegrpid(uint16_t handle, ToolLifeUsedGroupsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdusegrpid), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t ids[3];
        const int16_t r = static_cast<int16_t>(toollife::read_tlife_used_group_ids(h, ids));
        if (r != frame::kOk) return r;
        record->iFirstUsed = static_cast<int32_t>(ids[0]);
        record->iCurrent = static_cast<int32_t>(ids[1]);
        record->iSecondUsed = static_cast<int32_t>(ids[2]);
        return r;
    });
}

NCL_API int16_t cnc_rdcntover(uint16_t handle, uint16_t* word) {
    return guarded(handle, NCL_GUARD(cnc_rdcntover), [&](LibHandle* h) -> int16_t {
        if (word == nullptr) return frame::kBadData;
        return static_cast<int16_t>(toollife::read_tlife_count_over(h, word));
    });
}

}  // extern "C"
