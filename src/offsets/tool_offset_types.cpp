/*
 * Translates a caller's offset type into the column codes to read or write, using a snapshot of
 * the path's settings. A type of 1000 or more is first mapped to a current type, the result is
 * tested for the second set, and the column tables then turn it into a list with one entry per
 * value of an offset number. A type that the path lacks ends as a refusal from those tables.
 * Separately, front_shape works from the caller's unmapped type and tells the range fronts how
 * many values, and of what size, a record carries per number; its foreground counts have to agree
 * with the column lists.
 */
#include "src/offsets/tool_offset_types.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "src/datatables/queries.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"

namespace offsets {
namespace {

struct LegacyPair {
    int16_t from, to;
};

template <size_t N>
int16_t lookup(const LegacyPair (&table)[N], int16_t t) {
    // Source types are unique in each table, so the first match is the only one. An unlisted type
    // gives kLegacyUnknown, which no column table accepts, so it ends as a bad attribute.
    for (const LegacyPair& p : table)
        if (p.from == t) return p.to;
    return kLegacyUnknown;
}

constexpr LegacyPair kLegacyHigh[] = {{100, 100}, {101, 102}, {102, 101},
                                                           {110, 120}, {111, 122}, {112, 121}};
// For memory type 3. Legacy 1000 becomes type 1 and so column 7; legacy 1001 has no entry and is
// refused later.
constexpr LegacyPair kLegacyT3[] = {{0, 1},   {2, 3},   {4, 4},   {6, 0},   {8, 2},
                                                         {15, 21}, {17, 23}, {19, 24}, {21, 20}, {23, 22},
                                                         {30, 12}, {32, 14}, {45, 32}, {47, 34}};
// For memory type 4, where both even and odd types exist. Legacy 1000 becomes type 5, column 10.
// Several sources may share a target: 6 and 7 both give 0.
constexpr LegacyPair kLegacyT4[] = {
    {0, 5},   {1, 1},   {2, 7},   {3, 3},   {4, 8},   {5, 4},   {6, 0},   {7, 0},   {8, 6},   {9, 2},
    {15, 25}, {16, 21}, {17, 27}, {18, 23}, {19, 28}, {20, 24}, {21, 20}, {22, 20}, {23, 26}, {24, 22},
    {30, 13}, {31, 12}, {32, 15}, {33, 14}, {45, 33}, {46, 32}, {47, 35}, {48, 34}};

// The constructor does not check the length, so a list must not exceed kMaxColumns; the longest
// one here, for type -2, fills it exactly.
struct Columns {
    int16_t n = 0;
    int16_t c[kMaxColumns] = {};
    Columns(std::initializer_list<int16_t> list) {
        for (int16_t v : list) c[n++] = v;
    }
};

// List order is the order of the values within one offset number, so reordering a list changes the
// layout of the caller's record.
int16_t put(const Columns& cols, int16_t* count, int16_t* out) {
    *count = cols.n;
    std::copy(cols.c, cols.c + cols.n, out);
    return frame::kOk;
}

// Leaves *count and the column array unwritten; callers must test the result before using them.
int16_t refuse() { return frame::kBadAttribute; }

// Each single memory type owns a run of columns: 0 has column 0, 1 has columns 1 and 2, and 2 has
// columns 3 to 6. The group types ask for one exact memory type, since their number of values
// depends on it.
int16_t columns_m(const TofsSettings& s, int16_t type, int16_t* count, int16_t* out) {
    const uint16_t mt = s.memory_type;
    // A missing lead column keeps its slot as kNoColumn, so the values after it stay in the same
    // positions.
    const int16_t lead = s.option_a ? 19 : kNoColumn;
    // The distance from a single type to its column: type 2 with memory type 2 gives column 5.
    const int16_t raise = mt == 1 ? 1 : mt == 2 ? 3 : 0;
    switch (type) {
        case -10: return s.option_d ? put({23, 24}, count, out) : refuse();
        case -6: return mt == 2 ? put({lead, 3, 4, 5, 6}, count, out) : refuse();
        case -5: return mt == 1 ? put({lead, 1, 2}, count, out) : refuse();
        case -4: return mt == 0 ? put({lead, 0}, count, out) : refuse();
        case -3: return mt == 2 ? put({3, 4, 5, 6}, count, out) : refuse();
        case -2: return mt == 1 ? put({1, 2}, count, out) : refuse();
        case -1: return mt == 0 ? put({0}, count, out) : refuse();
        case 0: return put({static_cast<int16_t>(0 + raise)}, count, out);
        case 1: return (mt == 1 || mt == 2) ? put({static_cast<int16_t>(1 + raise)}, count, out) : refuse();
        case 2:
        case 3: return mt == 2 ? put({static_cast<int16_t>(type + raise)}, count, out) : refuse();
        case 9: return s.option_a ? put({19}, count, out) : refuse();
        case 10: return (s.option_d && mt == 2) ? put({23}, count, out) : refuse();
        case 11: return (s.option_d && mt == 2) ? put({24}, count, out) : refuse();
        default: return refuse();
    }
}

// Types in the twenties, and -120, -22 and -21, share their columns with the first-set types; the
// set itself is told apart by is_second_offset_set. Where a single type tests only m3, every other
// memory type takes the columns of type 4.
int16_t columns_t(const TofsSettings& s, int16_t type, int16_t* count, int16_t* out) {
    const uint16_t mt = s.memory_type;
    const bool m3 = mt == 3, m4 = mt == 4;
    // With option_a on and option_b off, type -2 gives 19, 9, -1, 11, 14, 10, -1, 12, 15: still
    // nine slots, with two of them empty.
    auto by_a = [&](int16_t c) -> int16_t { return s.option_a ? c : kNoColumn; };
    auto by_b = [&](int16_t c) -> int16_t { return s.option_b ? c : kNoColumn; };
    const bool kind10_ok = s.kind10 && s.path_kind_m && s.option_d;
    switch (type) {
        case -120:
        case -100: return s.option_c ? put({20, by_b(22), 21}, count, out) : refuse();
        case -22:
        case -2:
            return m4 ? put({by_a(19), 9, by_b(17), 11, by_a(14), 10, by_b(18), 12, by_a(15)}, count, out) : refuse();
        case -21:
        case -1: return m3 ? put({by_a(19), 7, by_b(16), 8, by_a(13)}, count, out) : refuse();
        case -15: return m4 ? put({29, 30}, count, out) : refuse();
        // The empty second slot keeps this at two values per number, as front_shape counts it for
        // types -15 to -12.
        case -14: return m3 ? put({28, kNoColumn}, count, out) : refuse();
        case -13: return m4 ? put({26, 27}, count, out) : refuse();
        case -12: return m3 ? put({25, kNoColumn}, count, out) : refuse();
        case -10: return kind10_ok ? put({23, 24}, count, out) : refuse();
        case 10: return kind10_ok ? put({23}, count, out) : refuse();
        case 11: return kind10_ok ? put({24}, count, out) : refuse();
        case 0:
        case 20: return s.option_a ? put({19}, count, out) : refuse();
        case 1:
        case 21: return put({static_cast<int16_t>(m3 ? 7 : 9)}, count, out);
        case 2:
        case 22: return s.option_b ? put({static_cast<int16_t>(m3 ? 16 : 17)}, count, out) : refuse();
        case 3:
        case 23: return put({static_cast<int16_t>(m3 ? 8 : 11)}, count, out);
        case 4:
        case 24: return s.option_a ? put({static_cast<int16_t>(m3 ? 13 : 14)}, count, out) : refuse();
        case 5:
        case 25: return m4 ? put({10}, count, out) : refuse();
        case 6:
        case 26: return (m4 && s.option_b) ? put({18}, count, out) : refuse();
        case 7:
        case 27: return m4 ? put({12}, count, out) : refuse();
        case 8:
        case 28: return (m4 && s.option_a) ? put({15}, count, out) : refuse();
        case 12: return put({static_cast<int16_t>(m3 ? 25 : 26)}, count, out);
        case 13: return !m3 ? put({27}, count, out) : refuse();
        case 14: return put({static_cast<int16_t>(m3 ? 28 : 29)}, count, out);
        case 15: return !m3 ? put({30}, count, out) : refuse();
        case 100:
        case 120: return s.option_c ? put({20}, count, out) : refuse();
        case 101:
        case 121: return (s.option_c && s.option_b) ? put({22}, count, out) : refuse();
        case 102:
        case 122: return s.option_c ? put({21}, count, out) : refuse();
        default: return refuse();
    }
}

}  // namespace

// The tool-offset kind and the path's own kind are fetched separately because they can differ:
// types 10 and 11 in columns_t need an M path whose offsets are of kind T.
TofsSettings tofs_settings(LibHandle* h) {
    const PathRecord* p = frame::get_path_record(h);
    TofsSettings s;
    s.memory_type = p->wOffsetKind;
    s.count = p->dwOffsetWord;
    s.option_a = p->cDualKind != 0;
    s.option_b = p->cOffsetFlag2 != 0;
    s.option_c = p->cOffsetFlag3 != 0;
    s.option_d = p->cFlag70 != 0;
    s.kind10 = p->cOffsetKind10 != 0;
    s.kind_t = frame::get_tool_offset_kind_code(h) == frame::kKindCodeT;
    s.path_kind_m = frame::get_path_kind_code(h) == frame::kKindCodeM;
    return s;
}

int16_t map_legacy_offset_type(const TofsSettings& s, int16_t type) {
    // Current types, including the negative group types, pass through unchanged.
    if (type < static_cast<int16_t>(kLegacyBase)) return type;
    const int16_t t = static_cast<int16_t>(type - kLegacyBase);
    // The types from 1100 up are translated the same way for both kinds and all memory types.
    if (t >= 100) return lookup(kLegacyHigh, t);
    if (!s.kind_t) {
        int16_t r = t;
        // Memory type 1 swaps types 0 and 1, and type 2 reverses 0 to 3. Legacy 1000 therefore
        // reaches column 0, 2 or 6 for memory types 0, 1 and 2.
        if (s.memory_type == 1) {
            if (t == 0) r = 1;
            if (t == 1) r = 0;
        } else if (s.memory_type == 2) {
            constexpr LegacyPair kM2[] = {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {10, 11}, {11, 10}};
            const int16_t m = lookup(kM2, t);
            if (m != kLegacyUnknown) r = m;
        }
        // Tests t rather than r; the swaps above do not touch 6 or 7, so both end as type 9, the
        // lead column 19.
        if (t == 6 || t == 7) r = 9;
        return r;
    }
    if (s.memory_type == 3) return lookup(kLegacyT3, t);
    if (s.memory_type == 4) {
        // 21 - t swaps the two: 10 becomes 11 and 11 becomes 10.
        if (t == 10 || t == 11) return (s.kind10 && s.path_kind_m) ? static_cast<int16_t>(21 - t) : kLegacyUnknown;
        return lookup(kLegacyT4, t);
    }
    return t;
}

// Expects a type already mapped from its legacy form; a raw 1021 would not be recognised.
bool is_second_offset_set(int16_t type) {
    return type == -120 || (type >= -35 && type <= -32) || type == -22 || type == -21 || (type >= 20 && type <= 28) ||
           (type >= 32 && type <= 35) || (type >= 120 && type <= 122);
}

int16_t map_offset_columns(const TofsSettings& s, int16_t type, int16_t* count, int16_t columns[kMaxColumns]) {
    return s.kind_t ? columns_t(s, type, count, columns) : columns_m(s, type, count, columns);
}

// The cast to signed brings back negative types: 65535 is -1. An unknown legacy type comes out as
// 64536, which the overload of map_offset_columns below turns back into -1000 and refuses.
uint16_t map_legacy_offset_type(LibHandle* h, uint16_t type) {
    return static_cast<uint16_t>(map_legacy_offset_type(tofs_settings(h), static_cast<int16_t>(type)));
}

int16_t map_offset_columns(LibHandle* h, uint16_t type, int16_t* count, int16_t columns[kMaxColumns]) {
    return map_offset_columns(tofs_settings(h), static_cast<int16_t>(type), count, columns);
}

// Legacy types match no case here and keep the starting shape of one 32-bit value, which the
// single-value calls depend on.
FrontShape front_shape(int16_t type, bool kind_t, bool background, bool kind10, bool path_kind_m) {
    FrontShape f{1, false, false};
    if (kind_t && !background && type == -10 && kind10 && path_kind_m) {
        f.values = 2;  // counted, and sized, as on an " M" path
        return f;
    }
    if (kind_t) {
        // The background table knows fewer group types: -22 counts 9 values in the foreground and
        // 1 here.
        if (background) {
            f.values = type == -100 ? 3 : type == -2 ? 9 : type == -1 ? 5 : 1;
            f.narrow = type == 0;
        } else {
            if (type == -120 || type == -100) f.values = 3;
            else if ((type >= -35 && type <= -32) || (type >= -15 && type <= -12)) f.values = 2;
            else if (type == -22 || type == -2) f.values = 9;
            else if (type == -21 || type == -1) f.values = 5;
            f.narrow = type == 0 || type == 20;
        }
        // These types start with column 19. Read alone, as type 0, the same column is a 16-bit
        // value; inside a group it occupies a 32-bit slot.
        f.lead_low16 = type == -1 || type == -2 || type == -21 || type == -22;
    } else {
        switch (type) {
            case -10: f.values = background ? 1 : 2; break;
            case -4:
            case -2: f.values = 2; break;
            case -6: f.values = 5; break;
            case -5: f.values = 3; break;
            case -3: f.values = 4; break;
            default: break;
        }
        f.narrow = type == 9;
        f.lead_low16 = type == -4 || type == -5 || type == -6;
    }
    return f;
}

}  // namespace offsets
