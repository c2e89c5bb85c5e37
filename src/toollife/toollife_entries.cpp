// Tool life: the reads of tool entries, by tool number and by entry index.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/toollife/toollife.h"

namespace toollife {
namespace {

using detail::CodeMap;
using detail::map_code;
using frame::reader_path;

constexpr uint32_t kCurrentTool = 0xFFFFFFFFu;  // -1 under the current-tool option
constexpr uint16_t kEntryFields = dt::kTlEntryWord8 | dt::kTlEntryWord10 | dt::kTlEntryState;
constexpr uint16_t kAllFields = kEntryFields | dt::kTlToolNumber;

// Finding the group of a tool: -4 and -3 give 4, -1 gives 6.
constexpr CodeMap kOfToolCodes = {frame::kNoCapability, frame::kBadAttribute, frame::kBadAttribute,
                                  frame::kBadAttribute};
// Entry reads: -6 gives 3, -4 and -3 give 4, -1 gives 6.
constexpr CodeMap kEntryCodes = {frame::kNoCapability, frame::kBadAttribute, frame::kBadAttribute, frame::kBadNumber};

bool stands_for_current(const LibHandle* h, uint32_t tool) {
    return detail::current_tool_option(h) ? tool == kCurrentTool : tool == 0;
}

}  // namespace

int32_t read_tlife_group_of_tool(LibHandle* h, uint32_t tool, uint32_t* group) {
    frame::reset_call_context(h);
    uint32_t groups[1] = {};
    uint16_t n = 1;
    int32_t c;
    if (!detail::current_tool_option(h)) {
        c = dt::read_dt_tlife_groups_of_tool(tool, groups, &n, h, reader_path(h));
    } else {
        c = dt::find_dt_tlife_tool_groups(tool, groups, &n, tool == kCurrentTool ? 1 : 0, h, reader_path(h));
    }
    if (c != dt::kDone) return map_code(c, kOfToolCodes);
    *group = groups[0];
    return frame::kOk;
}

int32_t read_tlife_current_tool_no(LibHandle* h, uint32_t group, uint32_t* tool) {
    dt::ToolLifeReadRecord r{};
    const int32_t c =
        dt::read_dt_tlife_group(static_cast<int32_t>(group), 0,
                                dt::kTlToolNumber | dt::kTlByEntryNumber | dt::kTlCurrentEntry, &r, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kEntryCodes);
    *tool = r.dwToolNumber;
    return frame::kOk;
}

int32_t read_tlife_current_entry(LibHandle* h, uint32_t group, uint32_t* entry) {
    uint16_t e = 0;
    const int32_t c = dt::read_dt_tlife_use_tool_no(static_cast<int32_t>(group), &e, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kEntryCodes);
    *entry = e;
    return frame::kOk;
}

int32_t read_tlife_tool(LibHandle* h, uint32_t* group, uint32_t* tool, uint32_t data[kToolDataWords]) {
    frame::reset_call_context(h);
    if (*group == 0) {
        uint32_t ids[3];
        const int32_t r = read_tlife_used_group_ids(h, ids);
        if (r != frame::kOk) return r;
        *group = ids[1];
        if (*group == 0) {
            std::fill_n(data, kToolDataWords, 0u);
            return frame::kOk;
        }
    }
    uint16_t mode = 0;
    if (stands_for_current(h, *tool)) {
        uint32_t current = 0;
        const int32_t r = read_tlife_current_tool_no(h, *group, &current);
        if (r == frame::kBadAttribute) {
            std::fill_n(data, kToolDataWords, 0u);
            return frame::kOk;
        }
        if (r != frame::kOk) return r;
        *tool = current;
        // The current entry, or the first entry when none is current.
        mode = dt::kTlCurrentEntry | dt::kTlByEntryNumber;
    }
    dt::ToolLifeReadRecord r{};
    const int32_t c =
        dt::read_dt_tlife_group(static_cast<int32_t>(*group), *tool, kEntryFields | mode, &r, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kEntryCodes);
    data[0] = 0;
    data[1] = r.dwEntryWord8;
    data[2] = r.dwEntryWord10;
    data[3] = r.dwEntryState;
    return frame::kOk;
}

int32_t read_tlife_tools(LibHandle* h, uint32_t* group, uint32_t* first, uint32_t* last, uint32_t* count,
                         uint32_t* records) {
    frame::reset_call_context(h);
    uint32_t max = 0, per_group = 0;
    if (dt::read_dt_tlife_group_max(&max, h, reader_path(h)) != dt::kDone || max == 0) return frame::kNoCapability;
    if (*group > max) return frame::kBadNumber;
    if (*group == 0) {
        uint32_t ids[3];
        const int32_t r = read_tlife_used_group_ids(h, ids);
        if (r != frame::kOk) return r;
        *group = ids[1];
    }
    if (dt::read_dt_tlife_tool_max(&per_group, h, reader_path(h)) != dt::kDone) return frame::kNoCapability;
    if (*first > per_group || *last > per_group) return frame::kBadAttribute;
    if (*count < 1) return frame::kBadLength;
    if (*first == 0) {
        if (*group == 0) {
            std::fill_n(records, kToolDataWords, 0u);
            *first = *last = 0;
            *count = 1;
            return frame::kOk;
        }
        uint32_t entry = 0;
        const int32_t r = read_tlife_current_entry(h, *group, &entry);
        if (r != frame::kOk) return r;
        *first = *last = entry;
    }
    if (*first > *last) return frame::kBadAttribute;
    const uint16_t mask = kAllFields | dt::kTlByEntryNumber;
    dt::ToolLifeReadRecord r{};
    if (*first == 0) {
        // No valid current entry: the reader takes the first entry.
        const int32_t c =
            dt::read_dt_tlife_group(static_cast<int32_t>(*group), 0, mask | dt::kTlCurrentEntry, &r, h, reader_path(h));
        if (c != dt::kDone) return map_code(c, kEntryCodes);
        records[0] = r.dwToolNumber;
        records[1] = r.dwEntryWord8;
        records[2] = r.dwEntryWord10;
        records[3] = r.dwEntryState;
        *count = 1;
        return frame::kOk;
    }
    const uint32_t n = *last - *first + 1;
    if (*count < n) return frame::kBadLength;
    // Entries are read in order up to the first that fails: the entries read
    // are the answer, the failure only when none was read.
    uint32_t k = 0;
    int32_t result = frame::kOk;
    for (uint32_t e = *first; e <= *last; ++e) {
        const int32_t c = dt::read_dt_tlife_group(static_cast<int32_t>(*group), e, mask, &r, h, reader_path(h));
        if (c != dt::kDone) {
            result = map_code(c, kEntryCodes);
            break;
        }
        uint32_t* rec = records + kToolDataWords * k;
        rec[0] = r.dwToolNumber;
        rec[1] = r.dwEntryWord8;
        rec[2] = r.dwEntryWord10;
        rec[3] = r.dwEntryState;
        ++k;
    }
    if (k == 0) return result;
    *last = *first + k - 1;
    *count = k;
    return frame::kOk;
}

}  // namespace toollife

namespace {

using frame::guarded;

using frame::sign_extend16;

// The 16-bit exports under the current-tool option: 0 goes out as -1, a -1
// that comes back is 0 again, so that 0 always means the current tool.
uint32_t tool_in(LibHandle* h, int16_t tool) {
    return (tool == 0 && toollife::detail::current_tool_option(h)) ? 0xFFFFFFFFu : sign_extend16(tool);
}
int16_t tool_out(LibHandle* h, uint32_t tool) {
    return (tool == 0xFFFFFFFFu && toollife::detail::current_tool_option(h)) ? 0 : static_cast<int16_t>(tool);
}

// Single items of one entry: which word of ToolLifeToolData they give.
struct ItemRow {
    uint32_t word;
};
constexpr ItemRow kToolNumberItem = {0};
constexpr ItemRow kLengthItem = {1};
constexpr ItemRow kRadiusItem = {2};
constexpr ItemRow kInfoItem = {3};

int16_t by_tool_item(LibHandle* h, const ItemRow& row, int16_t group, int16_t tool, ToolLifeItemRecord* record) {
    if (record == nullptr) return frame::kBadData;
    uint32_t g = sign_extend16(group), t = tool_in(h, tool);
    uint32_t data[toollife::kToolDataWords] = {};
    const int16_t r = static_cast<int16_t>(toollife::read_tlife_tool(h, &g, &t, data));
    if (r != frame::kOk) return r;
    record->sGroup = static_cast<int16_t>(g);
    record->sKey = tool_out(h, t);
    record->iValue = g == 0 ? 0 : static_cast<int32_t>(data[row.word]);
    return r;
}

// One entry by index; *data all 0 when the group is 0.
int16_t one_entry(LibHandle* h, int16_t group, int16_t entry, uint32_t* g, uint32_t* e,
                  uint32_t data[toollife::kToolDataWords]) {
    *g = sign_extend16(group);
    *e = sign_extend16(entry);
    uint32_t last = *e, count = 1;
    return static_cast<int16_t>(toollife::read_tlife_tools(h, g, e, &last, &count, data));
}

int16_t by_entry_item(LibHandle* h, const ItemRow& row, int16_t group, int16_t entry, ToolLifeItemRecord* record) {
    if (record == nullptr) return frame::kBadData;
    uint32_t g = 0, e = 0;
    uint32_t data[toollife::kToolDataWords] = {};
    const int16_t r = one_entry(h, group, entry, &g, &e, data);
    if (r != frame::kOk) return r;
    record->sGroup = static_cast<int16_t>(g);
    record->sKey = static_cast<int16_t>(e);
    record->iValue = g == 0 ? 0 : static_cast<int32_t>(data[row.word]);
    return r;
}

constexpr int32_t kEntriesPerPass = 192;

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdgrpid2(uint16_t handle, int32_t tool, ToolLifeGroupOfToolRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdgrpid2), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (tool < 0 && !(tool == -1 && toollife::detail::current_tool_option(h))) return frame::kBadAttribute;
        uint32_t group = 0;
        const int16_t r =
            static_cast<int16_t>(toollife::read_tlife_group_of_tool(h, static_cast<uint32_t>(tool), &group));
        if (r != frame::kOk) return r;
        record->iToolNumber = tool;
        record->iGroup = static_cast<int32_t>(group);
        return r;
    });
}

// Only calls cnc_rdgrpid2: no guard of its own.
NCL_API int16_t cnc_rdgrpid(uint16_t handle, int16_t tool, ToolLifeGroupOfToolRecord16* record) {
    if (record == nullptr) return frame::kBadData;
    record->sReserved = 0;
    // The option lives in the handle; a handle that is not there gives its
    // result through cnc_rdgrpid2.
    const LibHandle* h = frame::lookup_lib_handle(handle);
    const bool option = h != nullptr && toollife::detail::current_tool_option(h);
    ToolLifeGroupOfToolRecord wide{};
    const int16_t r = cnc_rdgrpid2(handle, (tool == 0 && option) ? -1 : tool, &wide);
    if (r != frame::kOk) return r;
    record->sToolNumber = (wide.iToolNumber == -1 && option) ? 0 : static_cast<int16_t>(wide.iToolNumber);
    record->iGroup = wide.iGroup;
    return r;
}

NCL_API int16_t cnc_rd1length(uint16_t handle, int16_t group, int16_t tool, ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rd1length),
                   [&](LibHandle* h) -> int16_t { return by_tool_item(h, kLengthItem, group, tool, record); });
}

NCL_API int16_t cnc_rd1radius(uint16_t handle, int16_t group, int16_t tool, ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rd1radius),
                   [&](LibHandle* h) -> int16_t { return by_tool_item(h, kRadiusItem, group, tool, record); });
}

NCL_API int16_t cnc_t1info(uint16_t handle, int16_t group, int16_t tool, ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_t1info),
                   [&](LibHandle* h) -> int16_t { return by_tool_item(h, kInfoItem, group, tool, record); });
}

NCL_API int16_t cnc_rd1tlifedat2(uint16_t handle, int16_t group, int32_t tool, ToolLifeToolRecord2* record) {
    return guarded(handle, NCL_GUARD(cnc_rd1tlifedat2), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t g = sign_extend16(group), t = static_cast<uint32_t>(tool);
        uint32_t data[toollife::kToolDataWords] = {};
        const int16_t r = static_cast<int16_t>(toollife::read_tlife_tool(h, &g, &t, data));
        if (r != frame::kOk) return r;
        const bool none = g == 0;
        record->sGroup = static_cast<int16_t>(g);
        record->iToolNumber = none ? 0 : static_cast<int32_t>(t);
        record->iLength = none ? 0 : static_cast<int32_t>(data[1]);
        record->iRadius = none ? 0 : static_cast<int32_t>(data[2]);
        record->iInfo = none ? 0 : static_cast<int32_t>(data[3]);
        return r;
    });
}

// Only calls cnc_rd1tlifedat2: no guard of its own.
NCL_API int16_t cnc_rd1tlifedata(uint16_t handle, int16_t group, int16_t tool, ToolLifeToolRecord* record) {
    if (record == nullptr) return frame::kBadData;
    const LibHandle* h = frame::lookup_lib_handle(handle);
    const bool option = h != nullptr && toollife::detail::current_tool_option(h);
    ToolLifeToolRecord2 wide{};
    const int16_t r = cnc_rd1tlifedat2(handle, group, (tool == 0 && option) ? -1 : tool, &wide);
    if (r != frame::kOk) return r;
    record->sGroup = wide.sGroup;
    record->iToolNumber = (wide.iToolNumber == -1 && option) ? 0 : wide.iToolNumber;
    record->iLength = wide.iLength;
    record->iRadius = wide.iRadius;
    record->iInfo = wide.iInfo;
    return r;
}

NCL_API int16_t cnc_rd2length(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rd2length),
                   [&](LibHandle* h) -> int16_t { return by_entry_item(h, kLengthItem, group, entry, record); });
}

NCL_API int16_t cnc_rd2radius(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rd2radius),
                   [&](LibHandle* h) -> int16_t { return by_entry_item(h, kRadiusItem, group, entry, record); });
}

NCL_API int16_t cnc_t2info(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_t2info),
                   [&](LibHandle* h) -> int16_t { return by_entry_item(h, kInfoItem, group, entry, record); });
}

NCL_API int16_t cnc_toolnum(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_toolnum),
                   [&](LibHandle* h) -> int16_t { return by_entry_item(h, kToolNumberItem, group, entry, record); });
}

NCL_API int16_t cnc_rd2tlifedata(uint16_t handle, int16_t group, int16_t entry, ToolLifeToolRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rd2tlifedata), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t g = 0, e = 0;
        uint32_t data[toollife::kToolDataWords] = {};
        const int16_t r = one_entry(h, group, entry, &g, &e, data);
        if (r != frame::kOk) return r;
        const bool none = g == 0;
        record->sGroup = static_cast<int16_t>(g);
        record->sKey = static_cast<int16_t>(e);
        record->iToolNumber = none ? 0 : static_cast<int32_t>(data[0]);
        record->iLength = none ? 0 : static_cast<int32_t>(data[1]);
        record->iRadius = none ? 0 : static_cast<int32_t>(data[2]);
        record->iInfo = none ? 0 : static_cast<int32_t>(data[3]);
        return r;
    });
}

NCL_API int16_t cnc_rdtoolgrp(uint16_t handle, int16_t group, int16_t length, ToolLifeGroupToolsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtoolgrp), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (length < 20) return frame::kBadLength;
        uint32_t data[toollife::kGroupDataWords] = {};
        uint32_t first = sign_extend16(group), last = first, n = 1;
        int16_t r = static_cast<int16_t>(toollife::read_tlife_groups(h, &first, &last, &n, data));
        if (r != frame::kOk) return r;
        record->sGroup = static_cast<int16_t>(first);
        if (first == 0) return frame::kOk;
        record->dwToolCount = data[toollife::kGdToolCount];
        record->dwLife = data[toollife::kGdLife];
        record->dwCount = data[toollife::kGdCount];
        // Passes are bounded by the tool count just read: a group smaller than
        // a pass ends with its last entry, not with "past the tool count".
        const uint32_t tools = data[toollife::kGdToolCount];
        auto* entries = reinterpret_cast<uint8_t*>(record) + offsetof(ToolLifeGroupToolsRecord, Entries);
        uint32_t delivered = 0;
        while (delivered < tools) {
            const uint32_t want = std::min<uint32_t>(tools - delivered, kEntriesPerPass);
            uint32_t g = first, f = delivered + 1, l = delivered + want, count = want;
            uint32_t recs[kEntriesPerPass * toollife::kToolDataWords];
            r = static_cast<int16_t>(toollife::read_tlife_tools(h, &g, &f, &l, &count, recs));
            if (r == frame::kBadNumber && delivered > 0) break;
            if (r != frame::kOk) return r;
            count = std::min(count, want);
            if (length < 20 + 20 * static_cast<int64_t>(delivered + count)) return frame::kBadLength;
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t* d = recs + toollife::kToolDataWords * k;
                const ToolLifeGroupToolEntry e = {delivered + k + 1, d[0], d[1], d[2], d[3]};
                std::memcpy(entries + sizeof e * (delivered + k), &e, sizeof e);
            }
            delivered += count;
            if (count < want) break;
        }
        return frame::kOk;
    });
}

// Only combines other exports: no guard of its own.
NCL_API int16_t cnc_rdtltool(uint16_t handle, int16_t group, int32_t first, int16_t* count,
                             ToolLifeToolData* elements) {
    if (count == nullptr || elements == nullptr) return frame::kBadData;
    if (*count < 1) return frame::kBadLength;
    ToolLifeGroupValueRecord tools{};
    const int16_t r = cnc_rdntool(handle, group, &tools);
    if (r != frame::kOk) return r;
    if (first < 1 || first > tools.iValue) return frame::kBadAttribute;
    int16_t stored = 0;
    for (int32_t e = first; e < first + *count && e <= INT16_MAX; ++e) {
        ToolLifeToolRecord rec{};
        const int16_t er = cnc_rd2tlifedata(handle, group, static_cast<int16_t>(e), &rec);
        // Link and handle failures are the call's result, whatever was read.
        if (er != frame::kOk) {
            if (stored == 0 || er < 0) return er;
            break;
        }
        elements[stored++] = {static_cast<uint32_t>(rec.iToolNumber), static_cast<uint32_t>(rec.iLength),
                              static_cast<uint32_t>(rec.iRadius), static_cast<uint32_t>(rec.iInfo)};
    }
    *count = stored;
    return frame::kOk;
}

}  // extern "C"
