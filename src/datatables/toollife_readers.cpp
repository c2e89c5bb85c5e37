// Tool-life management of a path: the limits (data table 138), the node-wide
// layout of group records and tool entries (139) and the path's group area
// (140). None of these readers writes into the controller.
#include <cstdint>

#include "src/datatables/text_and_exec_readers.h"

namespace dt {
namespace {

constexpr uint32_t kLimits = 138;
constexpr uint32_t kShape = 139;
constexpr uint32_t kGroups = 140;

constexpr uint32_t kLimitsStride = 8;
constexpr uint32_t kLimitGroups = 0;
constexpr uint32_t kLimitTools = 4;

constexpr uint32_t kShapeFirstGroup = 0;
constexpr uint32_t kShapeFirstEntry = 2;
constexpr uint32_t kShapeEntryStride = 4;

constexpr uint32_t kGroupsStride = 44;
constexpr uint32_t kGroupArea = 4;
constexpr uint32_t kGroupStride = 12;
constexpr uint32_t kGroupWords = 20;
constexpr uint32_t kCurrentGroup = 28;
constexpr uint32_t kCountOver = 32;
constexpr uint32_t kGroupId34 = 34;
constexpr uint32_t kGroupId36 = 36;
constexpr uint32_t kDivisor = 38;

// ToolLifeGroupRecord.
constexpr uint32_t kRecFlags = 0;
constexpr uint32_t kRecCurrentEntry = 2;
constexpr uint32_t kRecLife = 4;
constexpr uint32_t kRecCount = 8;
constexpr uint32_t kRecValue = 12;
constexpr uint16_t kFlagInUse = 0x0001;
constexpr uint16_t kFlagCurrentValid = 0x0004;
constexpr uint16_t kFlagDivided = 0x0008;

// Tool entry.
constexpr uint32_t kEntryTool = 0;
constexpr uint32_t kEntryState = 4;
constexpr uint32_t kEntryWord8 = 8;
constexpr uint32_t kEntryWord10 = 10;

constexpr uint16_t kCountTypeOrdinary = 1;
constexpr uint16_t kCountTypeDivided = 2;
constexpr uint16_t kToolFields = kTlEntryWord8 | kTlEntryWord10 | kTlEntryState | kTlToolNumber;

// Group numbers travel as 16-bit words (the current group, the ranges of
// the callers): a larger G is no group count the loops over groups may follow.
constexpr uint32_t kMaxGroups = 0x7FFF;
// Entries are named by the group record's 16-bit current-entry word and handed
// out 1-based as a 16-bit word: a larger N is no entry count the loops over a
// group's entries may follow.
constexpr uint32_t kMaxEntries = 0xFFFF;

struct Limits {
    uint32_t groups;  // G
    uint32_t tools;   // N, entries per group
};
struct Shape {
    uint32_t first_group;
    uint32_t first_entry;
    uint32_t entry_stride;
};
struct PathGroups {
    uint32_t table;  // the path's record of data table 140
    uint32_t area;
    uint32_t stride;
    int16_t divisor;
};

int32_t read_limits(Limits* l, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kLimits, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + kLimitsStride * static_cast<uint32_t>(path);
    l->groups = fetch_one_u32(r + kLimitGroups, h);
    l->tools = fetch_one_u32(r + kLimitTools, h);
    return kDone;
}

int32_t read_shape(Shape* s, LibHandle* h) {
    const uint32_t t = locate_data_table(kShape, h);
    if (t == 0) return kAbsent;
    s->first_group = fetch_one_u16(t + kShapeFirstGroup, h);
    s->first_entry = fetch_one_u16(t + kShapeFirstEntry, h);
    s->entry_stride = fetch_one_u16(t + kShapeEntryStride, h);
    return kDone;
}

uint32_t path_groups_record(LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kGroups, h);
    return t == 0 ? 0 : t + kGroupsStride * static_cast<uint32_t>(path);
}

int32_t read_path_groups(PathGroups* g, LibHandle* h, int32_t path) {
    g->table = path_groups_record(h, path);
    if (g->table == 0) return kAbsent;
    g->area = fetch_one_u32(g->table + kGroupArea, h);
    g->stride = fetch_one_u32(g->table + kGroupStride, h);
    g->divisor = static_cast<int16_t>(fetch_one_u16(g->table + kDivisor, h));
    return kDone;
}

uint32_t group_record(const PathGroups& g, const Shape& s, uint32_t group) {
    return g.area + s.first_group + (group - 1) * g.stride;
}
uint32_t entry_at(uint32_t record, const Shape& s, uint32_t entry) {
    return record + s.first_entry + entry * s.entry_stride;
}

// Values kept in divided units: unsigned division by the sign-extended
// divisor word. A divisor of 0 is refused.
bool divide(uint32_t* value, int16_t divisor) {
    if (divisor == 0) return false;
    *value /= static_cast<uint32_t>(static_cast<int32_t>(divisor));
    return true;
}

// The group's tool entries in use, counted from the first up to the first
// free one; *info1, when asked, the entries among them whose information
// word is 1 (one pass: the entries are read once each).
uint32_t count_tools(uint32_t record, const Shape& s, uint32_t tools, LibHandle* h, uint32_t* info1 = nullptr) {
    uint32_t n = 0, ones = 0;
    while (n < tools) {
        const uint16_t state = fetch_one_u16(entry_at(record, s, n) + kEntryState, h);
        if (state == 0) break;
        if (state == 1) ++ones;
        ++n;
    }
    if (info1 != nullptr) *info1 = ones;
    return n;
}

// The record of `group` (0: the path's current group). *none is set when
// the current group is 0: there is no record to read.
int32_t find_group(int32_t group, const Limits& l, const Shape& s, PathGroups* g, uint32_t* rec, bool* none,
                   LibHandle* h, int32_t path) {
    *rec = 0;
    *none = false;
    if (l.groups == 0 || static_cast<uint32_t>(group) > l.groups) return kNoGroups;
    if (l.tools > kMaxEntries) return kCountTooLarge;
    if (group == 0) {
        const uint32_t r = path_groups_record(h, path);
        if (r == 0) return kAbsent;
        group = static_cast<int16_t>(fetch_one_u16(r + kCurrentGroup, h));
        *none = group == 0;
        if (*none) return kDone;
        // The controller's current group is an index like any other.
        if (group < 0 || static_cast<uint32_t>(group) > l.groups) return kNoGroups;
    }
    if (read_path_groups(g, h, path) != kDone) return kAbsent;
    *rec = group_record(*g, s, static_cast<uint32_t>(group));
    return kDone;
}

// A group range of a path checked against G and the caller's array.
int32_t check_read_range(int16_t first, int16_t last, uint32_t capacity, const Limits& l) {
    if (static_cast<uint32_t>(static_cast<int32_t>(last)) > l.groups) return kTooSmall;
    if (first < 1 || last < first) return kTooSmall;
    if (static_cast<uint32_t>(last - first + 1) > capacity) return kTooSmall;
    return kDone;
}

}  // namespace

int32_t read_dt_tlife_group_max(uint32_t* groups, LibHandle* h, int32_t path) {
    *groups = 0;
    Limits l{};
    const int32_t r = read_limits(&l, h, path);
    if (r == kDone) *groups = l.groups;
    return r;
}

int32_t read_dt_tlife_tool_max(uint32_t* tools, LibHandle* h, int32_t path) {
    *tools = 0;
    Limits l{};
    const int32_t r = read_limits(&l, h, path);
    if (r == kDone) *tools = l.tools;
    return r;
}

int32_t read_dt_tlife_cntover(uint16_t* word, LibHandle* h, int32_t path) {
    const uint32_t r = path_groups_record(h, path);
    if (r == 0) return kAbsent;
    *word = fetch_one_u16(r + kCountOver, h);
    return kDone;
}

int32_t read_dt_tlife_use_grp_ids(int32_t* id34, int32_t* current, int32_t* id36, LibHandle* h, int32_t path) {
    const uint32_t r = path_groups_record(h, path);
    if (r == 0) return kAbsent;
    *id34 = static_cast<int16_t>(fetch_one_u16(r + kGroupId34, h));
    *current = static_cast<int16_t>(fetch_one_u16(r + kCurrentGroup, h));
    *id36 = static_cast<int16_t>(fetch_one_u16(r + kGroupId36, h));
    return kDone;
}

int32_t read_dt_tlife_group_words(int16_t first, int16_t last, uint32_t* words, uint32_t capacity, LibHandle* h,
                                  int32_t path) {
    Limits l{};
    if (read_limits(&l, h, path) != kDone) return kAbsent;
    const int32_t c = check_read_range(first, last, capacity, l);
    if (c != kDone) return c;
    const uint32_t r = path_groups_record(h, path);
    if (r == 0) return kAbsent;
    const uint32_t array = fetch_one_u32(r + kGroupWords, h);
    if (array == 0) return kPastEnd;
    fetch_u32(array + 4u * static_cast<uint32_t>(first - 1), words, static_cast<uint32_t>(last - first + 1), h);
    return kDone;
}

int32_t read_dt_tlife_group_values(int16_t first, int16_t last, uint32_t* values, uint32_t capacity, LibHandle* h,
                                   int32_t path) {
    Limits l{};
    if (read_limits(&l, h, path) != kDone) return kAbsent;
    const int32_t c = check_read_range(first, last, capacity, l);
    if (c != kDone) return c;
    Shape s{};
    PathGroups g{};
    if (read_shape(&s, h) != kDone || read_path_groups(&g, h, path) != kDone) return kAbsent;
    for (int32_t group = first; group <= last; ++group) {
        const uint32_t rec = group_record(g, s, static_cast<uint32_t>(group));
        const uint16_t flags = fetch_one_u16(rec + kRecFlags, h);
        if ((flags & kFlagInUse) == 0) return kPastEnd;
        uint32_t v = fetch_one_u32(rec + kRecValue, h);
        if ((flags & kFlagDivided) && !divide(&v, g.divisor)) return kPastEnd;
        values[group - first] = v;
    }
    return kDone;
}

int32_t read_dt_tlife_group(int32_t group, uint32_t tool, uint16_t mask, ToolLifeReadRecord* out, LibHandle* h,
                            int32_t path) {
    *out = ToolLifeReadRecord{};
    Shape s{};
    if (read_shape(&s, h) != kDone) return kAbsent;
    const bool wants_tool = (mask & kToolFields) != 0;
    if (wants_tool && tool > kMaxToolNumber && (mask & kTlCurrentEntry) == 0) return kTooSmall;
    if ((mask & kTlToolNumber) && (mask & kTlByEntryNumber) == 0) return kTooSmall;

    Limits l{};
    if (read_limits(&l, h, path) != kDone) return kAbsent;
    PathGroups g{};
    uint32_t rec = 0;
    bool none = false;
    const int32_t found = find_group(group, l, s, &g, &rec, &none, h, path);
    if (found != kDone || none) return found;
    const uint16_t flags = fetch_one_u16(rec + kRecFlags, h);
    const uint32_t count = (flags & kFlagInUse) ? count_tools(rec, s, l.tools, h) : 0;
    if (count == 0) return wants_tool ? kPastEnd : kDone;

    const bool divided = (flags & kFlagDivided) != 0;
    if (mask & kTlToolCount) out->dwToolCount = count;
    if (mask & kTlCountType) out->wCountType = divided ? kCountTypeDivided : kCountTypeOrdinary;
    if (mask & kTlLife) {
        out->dwLife = fetch_one_u32(rec + kRecLife, h);
        if (divided && !divide(&out->dwLife, g.divisor)) return kPastEnd;
    }
    if (mask & kTlCount) {
        out->dwCount = fetch_one_u32(rec + kRecCount, h);
        if (divided && !divide(&out->dwCount, g.divisor)) return kPastEnd;
    }
    if (!wants_tool) return kDone;

    // Choose the tool entry.
    uint32_t entry = 0;
    bool chosen = false;
    uint32_t wanted = tool;
    if (mask & kTlCurrentEntry) {
        if (flags & kFlagCurrentValid) {
            wanted = fetch_one_u32(entry_at(rec, s, fetch_one_u16(rec + kRecCurrentEntry, h)) + kEntryTool, h);
        } else if ((mask & kTlByEntryNumber) == 0) {
            return kDone;
        } else {
            wanted = fetch_one_u32(entry_at(rec, s, 0) + kEntryTool, h);
        }
    } else if (mask & kTlByEntryNumber) {
        if (tool == 0 || tool > l.tools) return kTooSmall;  // entry numbers start at 1
        entry = tool - 1;
        if (fetch_one_u16(entry_at(rec, s, entry) + kEntryState, h) == 0) return kPastEnd;
        chosen = true;
    }
    if (!chosen) {
        for (entry = 0;; ++entry) {
            if (entry >= l.tools) return kPastEnd;
            const uint32_t e = entry_at(rec, s, entry);
            if (fetch_one_u16(e + kEntryState, h) == 0) return kPastEnd;
            if (fetch_one_u32(e + kEntryTool, h) == wanted) break;
        }
    }

    const uint32_t e = entry_at(rec, s, entry);
    if (mask & kTlToolNumber) out->dwToolNumber = fetch_one_u32(e + kEntryTool, h);
    if (mask & kTlEntryWord8) out->dwEntryWord8 = fetch_one_u16(e + kEntryWord8, h);
    if (mask & kTlEntryWord10) out->dwEntryWord10 = fetch_one_u16(e + kEntryWord10, h);
    if (mask & kTlEntryState) out->dwEntryState = fetch_one_u16(e + kEntryState, h);
    return kDone;
}

int32_t read_dt_tlife_group_sel(int32_t group, uint32_t tool, uint16_t mask, ToolLifeReadRecord* record, LibHandle* h,
                                int32_t path) {
    if (tool == 0) mask |= kTlCurrentEntry;
    return read_dt_tlife_group(group, tool, mask, record, h, path);
}

int32_t count_dt_tlife_info1_tools(int32_t group, uint32_t* number, LibHandle* h, int32_t path) {
    *number = 0;
    Shape s{};
    if (read_shape(&s, h) != kDone) return kAbsent;
    Limits l{};
    if (read_limits(&l, h, path) != kDone) return kAbsent;
    PathGroups g{};
    uint32_t rec = 0;
    bool none = false;
    const int32_t found = find_group(group, l, s, &g, &rec, &none, h, path);
    if (found != kDone || none) return found;
    if ((fetch_one_u16(rec + kRecFlags, h) & kFlagInUse) != 0) count_tools(rec, s, l.tools, h, number);
    return kDone;
}

int32_t read_dt_tlife_used_groups(uint32_t* count, LibHandle* h, int32_t path) {
    Limits l{};
    if (read_limits(&l, h, path) != kDone) return kAbsent;
    if (l.groups == 0) return kNoGroups;
    if (l.groups > kMaxGroups || l.tools > kMaxEntries) return kCountTooLarge;
    uint32_t used = 0;
    for (uint32_t g = 1; g <= l.groups; ++g) {
        ToolLifeReadRecord r{};
        read_dt_tlife_group_sel(static_cast<int32_t>(g), 0, kTlByEntryNumber | kTlEntryState, &r, h, path);
        if (r.dwEntryState != 0) ++used;
    }
    *count = used;
    return kDone;
}

int32_t read_dt_tlife_use_tool_no(int32_t group, uint16_t* entry, LibHandle* h, int32_t path) {
    *entry = 0;
    Limits l{};
    if (read_limits(&l, h, path) != kDone) return kAbsent;
    if (l.groups == 0 || group < 1 || static_cast<uint32_t>(group) > l.groups) return kNoGroups;
    Shape s{};
    PathGroups g{};
    if (read_shape(&s, h) != kDone || read_path_groups(&g, h, path) != kDone) return kAbsent;
    const uint32_t rec = group_record(g, s, static_cast<uint32_t>(group));
    if ((fetch_one_u16(rec + kRecFlags, h) & kFlagCurrentValid) == 0) return kDone;
    const uint16_t current = fetch_one_u16(rec + kRecCurrentEntry, h);
    if (fetch_one_u16(entry_at(rec, s, current) + kEntryState, h) != 0) *entry = static_cast<uint16_t>(current + 1);
    return kDone;
}

int32_t find_dt_tlife_tool_groups(uint32_t tool, uint32_t* groups, uint16_t* count, uint8_t current_group,
                                  LibHandle* h, int32_t path) {
    if (tool > kMaxToolNumber && current_group == 0) return kTooSmall;
    if (*count == 0) return kTooSmall;
    if (current_group != 0) {
        const uint32_t r = path_groups_record(h, path);
        if (r == 0) return kAbsent;
        groups[0] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(fetch_one_u16(r + kCurrentGroup, h))));
        *count = 1;
        return kDone;
    }
    Shape s{};
    if (read_shape(&s, h) != kDone) return kAbsent;
    Limits l{};
    if (read_limits(&l, h, path) != kDone) return kAbsent;
    if (l.groups == 0) return kPastEnd;
    if (l.groups > kMaxGroups || l.tools > kMaxEntries) return kCountTooLarge;
    PathGroups g{};
    if (read_path_groups(&g, h, path) != kDone) return kAbsent;
    const uint16_t capacity = *count;
    uint16_t found = 0;
    for (uint32_t group = 1; group <= l.groups && found < capacity; ++group) {
        const uint32_t rec = group_record(g, s, group);
        if ((fetch_one_u16(rec + kRecFlags, h) & kFlagInUse) == 0) continue;
        for (uint32_t e = 0; e < l.tools; ++e) {
            const uint32_t a = entry_at(rec, s, e);
            if (fetch_one_u16(a + kEntryState, h) == 0) break;
            if (fetch_one_u32(a + kEntryTool, h) == tool) {
                groups[found++] = group;
                break;
            }
        }
    }
    *count = found;
    return found == 0 ? kPastEnd : kDone;
}

int32_t read_dt_tlife_groups_of_tool(uint32_t tool, uint32_t* groups, uint16_t* count, LibHandle* h, int32_t path) {
    return find_dt_tlife_tool_groups(tool, groups, count, tool == 0 ? 1 : 0, h, path);
}

}  // namespace dt
