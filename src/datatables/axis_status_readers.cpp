// Per-axis and per-spindle status tables, the guarded views over several
// records (all-axes positions, group positions, maintenance guidance), the
// five-axis and next-distance tables and the point-table status records.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "src/datatables/count_fields.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/text_and_exec_readers.h"

namespace dt {
namespace {

// Tables of this group.
constexpr uint32_t kAxisWords = 65;
constexpr uint32_t kFiveAxis84 = 84;
constexpr uint32_t kFiveAxis85 = 85;
constexpr uint32_t kFiveAxis86 = 86;
constexpr uint32_t kFiveAxis87 = 87;
constexpr uint32_t kFiveAxis88 = 88;
constexpr uint32_t kNextDistance = 100;
constexpr uint32_t kSpindleFeed = 108;
constexpr uint32_t kNextDistanceBg = 119;
constexpr uint32_t kSafetyAxisA = 141;
constexpr uint32_t kSafetySpindle = 142;
constexpr uint32_t kSafetyAxisB = 143;
constexpr uint32_t kSafetyAxisC = 144;
constexpr uint32_t kPtAxisStatus = 160;
constexpr uint32_t kPtSpindleStatus = 161;
constexpr uint32_t kPtAuxFuncStatus = 162;
constexpr uint32_t kAxisNumbers3d = 169;
constexpr uint32_t kBgAxisStatus = 178;
constexpr uint32_t kSafetyScaleFlag = 188;
constexpr uint32_t kGroupPositions = 192;
constexpr uint32_t kServoTuning = 193;
constexpr uint32_t kMaintenance = 197;

constexpr uint32_t kScaledValueBytes = 8;
constexpr uint32_t kDecimalsField = 4;
constexpr uint32_t kWordBytes = 4;
constexpr uint32_t kTwoWordStride = 8;
constexpr uint32_t kLinkAddressField = 4;  // +4 of a unit's entry or of a pointer table
constexpr uint32_t kAxisCountField = kPathAxisCount;

// Servo-tuning status word.
constexpr uint16_t kTuningFlagA = 0x200;
constexpr uint16_t kTuningFlagB = 0x400;

// Five-axis tables: ScaledValue entries, two sets per path.
constexpr int32_t kFiveAxisSets = 2;
struct FiveAxisTable {
    uint32_t table;
    int32_t per_set;
};
constexpr FiveAxisTable kFiveAxisT84{kFiveAxis84, 3};
constexpr FiveAxisTable kFiveAxisT85{kFiveAxis85, 3};
constexpr FiveAxisTable kFiveAxisT86{kFiveAxis86, 2};
constexpr FiveAxisTable kFiveAxisT87{kFiveAxis87, 3};
constexpr FiveAxisTable kFiveAxisT88{kFiveAxis88, 5};

constexpr uint32_t kAxisNumbersPerSet = 5;
constexpr uint16_t kNoAxisNumber = 0xFFFF;

// Next distance: values [32] at +0, decimals [32] at +128 of a path's record.
constexpr uint32_t kNextDistanceStride = 256;
constexpr uint32_t kNextDistanceDecimals = 128;
constexpr int32_t kNextDistanceOneAxisLength = 12;
constexpr int64_t kNextDistanceHeader = 4;
constexpr int64_t kNextDistancePerAxis = 8;

// Group positions: four groups of 32 entries of 36 bytes and a state byte.
constexpr uint32_t kGroupBytes = 1156;
constexpr uint32_t kGroupCount = 4;
constexpr uint32_t kGroupEntryBytes = 36;
constexpr uint32_t kGroupStateField = 1152;
constexpr uint8_t kGroupReady = 1;
constexpr uint32_t kGroupSequenceByte = 7;
constexpr int32_t kGroupSequencePath = 0;
constexpr uint32_t kGroupPairBField = 16;
constexpr uint32_t kGroupPairCField = 24;
constexpr uint32_t kGroupWordField = 32;
constexpr uint32_t kGroupByteField = 34;
// Kind 0 hands out the four words of a ready group, kinds 1 and 2 a pair
// of group 0 twice.
enum GroupKind : int32_t { kGroupFourWords = 0, kGroupPairB = 1, kGroupPairC = 2 };

// Maintenance guidance.
constexpr uint32_t kMdgSequenceByte = 8;
constexpr uint32_t kMdgOtherArea = 0;
// Arrays of levels, by item and class (axes, spindles).
constexpr uint32_t kMdgLevelArrays[2][2] = {{20, 28}, {36, 44}};

// A run of `count` fields of `width` bytes at `offset`; the caller's record
// keeps the controller's offsets, so the same offset places it there.
struct FieldRun {
    uint32_t offset;
    uint8_t width;
    uint8_t count;
};
constexpr int kMaxRuns = 4;

struct RecordLayout {
    uint32_t bytes;
    FieldRun runs[kMaxRuns];
};
constexpr RecordLayout kPtAxisLayout{48, {{0, 8, 4}, {32, 2, 7}}};
constexpr RecordLayout kPtSpindleLayout{56, {{0, 8, 4}, {32, 4, 3}, {44, 2, 5}, {54, 1, 1}}};
constexpr RecordLayout kPtAuxFuncLayout{56, {{0, 8, 3}, {24, 4, 3}, {36, 2, 8}}};

static_assert(offsetof(PtAxisStatus, wWord) == 32);
static_assert(offsetof(PtSpindleStatus, dwWord) == 32 && offsetof(PtSpindleStatus, wWord) == 44 &&
              offsetof(PtSpindleStatus, cByte) == 54);
static_assert(offsetof(PtAuxFuncStatus, dwWord) == 24 && offsetof(PtAuxFuncStatus, wWord) == 36);

struct MdgViewRow {
    int32_t view;
    UnitKind unit;
    uint32_t area_field;  // of data table 197
    RecordLayout layout;
};
constexpr MdgViewRow kMdgViews[] = {
    {1, UnitKind::kServoAxis, 4, {48, {{0, 4, 4}, {16, 2, 6}}}},
    {2, UnitKind::kServoAxis, 4, {48, {{28, 2, 9}}}},
    {101, UnitKind::kSpindle, 12, {36, {{0, 4, 4}, {16, 2, 3}, {22, 1, 3}}}},
    {102, UnitKind::kSpindle, 12, {36, {{28, 1, 8}}}},
};
static_assert(offsetof(MdgAxisView, wWord) == 16 && offsetof(MdgSpindleView, cByte) == 22 &&
              offsetof(MdgSpindleView, Bytes) == 28);

uint32_t times(uint32_t stride, int32_t index) { return stride * static_cast<uint32_t>(index); }

int32_t halve_down(int32_t v) { return v >> 1; }  // arithmetic shift: toward minus infinity
int32_t twice(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 1); }

int32_t check_unit(UnitKind kind, int32_t number, LibHandle* h, int32_t path) {
    switch (kind) {
        case UnitKind::kAxis: return check_axis_number(number, h, path);
        case UnitKind::kServoAxis: return check_servo_axis_number(number, h, path);
        case UnitKind::kSpindle: return check_spindle_number(number, h, path);
    }
    return kOutOfRange;
}

void fetch_width(uint32_t address, uint8_t width, void* out, uint32_t n, LibHandle* h) {
    switch (width) {
        case 1: fetch_bytes(address, out, n, h); break;
        case 2: fetch_u16(address, out, n, h); break;
        case 4: fetch_u32(address, out, n, h); break;
        case 8: fetch_u64(address, out, n, h); break;
        default: break;
    }
}

// Copies the layout's fields from `record`; with `per_field` each field is
// its own transfer, else each run is one.
void copy_fields(uint32_t record, const RecordLayout& layout, void* out, bool per_field, LibHandle* h) {
    auto* base = static_cast<uint8_t*>(out);
    for (const FieldRun& run : layout.runs) {
        if (run.count == 0) continue;
        if (!per_field) {
            fetch_width(record + run.offset, run.width, base + run.offset, run.count, h);
            continue;
        }
        for (uint32_t i = 0; i < run.count; ++i) {
            const uint32_t at = run.offset + i * run.width;
            fetch_width(record + at, run.width, base + at, 1, h);
        }
    }
}

// Checks and maps every axis of the path into `nodes` before anything is
// read. The list holds what the caller's arrays hold, at most kMaxPathAxes.
int32_t map_path_axes(int32_t* nodes, uint32_t capacity, uint32_t* n, LibHandle* h, int32_t path) {
    const uint32_t t40 = locate_data_table(kPathConfig, h);
    if (t40 == 0) return kAbsent;
    read_cached_u32(kCacheAxisCount, t40 + times(kPathConfigStride, path) + kAxisCountField, n, h, path);
    const uint32_t bound = capacity < static_cast<uint32_t>(kMaxPathAxes) ? capacity : kMaxPathAxes;
    if (*n > bound) return kTooSmall;
    for (uint32_t j = 0; j < *n; ++j) {
        const int32_t r = check_and_map(UnitKind::kAxis, static_cast<int32_t>(j), &nodes[j], h, path);
        if (r != kDone) return r;
    }
    return kDone;
}

void read_scaled_value(uint32_t table, int32_t node, int32_t* value, int32_t* decimals, LibHandle* h) {
    const uint32_t entry = table + times(kScaledValueBytes, node);
    fetch_u32(entry, value, 1, h);
    fetch_u32(entry + kDecimalsField, decimals, 1, h);
}

int32_t read_two_words(uint32_t table, uint32_t stride, UnitKind kind, int32_t number, uint32_t* word0, uint32_t* word4,
                       LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(table, stride, kind, number, &entry, h, path);
    if (r != kDone) return r;
    fetch_u32(entry, word0, 1, h);
    fetch_u32(entry + kWordBytes, word4, 1, h);
    return kDone;
}

int32_t read_five_axis(const FiveAxisTable& t, int32_t sub, int32_t set, int32_t* value, int32_t* decimals,
                       LibHandle* h, int32_t path) {
    const uint32_t a = locate_data_table(t.table, h);
    if (a == 0) return kAbsent;
    // Entries outside the set would be another set's or another path's.
    if (sub < 0 || sub >= t.per_set || set < 1 || set > kFiveAxisSets) return kTooSmall;
    const int32_t entry = path * t.per_set * kFiveAxisSets + (set - 1) * t.per_set + sub;
    read_scaled_value(a, entry, value, decimals, h);
    return kDone;
}

int32_t read_next_distance_from(uint32_t table, int32_t axis, int32_t length, uint32_t* count, int32_t* values,
                                int32_t* decimals, uint32_t capacity, LibHandle* h, int32_t path) {
    const uint32_t t40 = locate_data_table(kPathConfig, h);
    if (t40 == 0) return kAbsent;
    uint32_t n = 0;
    read_cached_u32(kCacheAxisCount, t40 + times(kPathConfigStride, path) + kAxisCountField, &n, h, path);
    const int32_t axes = static_cast<int32_t>(n);
    if (axis < -1 || axis >= axes) return kOutOfRange;
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    const uint32_t record = t + times(kNextDistanceStride, path);
    if (axis >= 0) {
        if (length != kNextDistanceOneAxisLength || capacity < 1) return kTooSmall;
        if (axis >= kNextDistanceAxes) return kPastEnd;
        fetch_u32(record + times(kWordBytes, axis), values, 1, h);
        fetch_u32(record + kNextDistanceDecimals + times(kWordBytes, axis), decimals, 1, h);
        *count = 1;
        return kDone;
    }
    if ((static_cast<int64_t>(length) - kNextDistanceHeader) / kNextDistancePerAxis < axes) return kTooSmall;
    if (n > capacity) return kTooSmall;
    if (axes > kNextDistanceAxes) return kPastEnd;  // the record holds 32 axes
    fetch_u32(record, values, n, h);
    fetch_u32(record + kNextDistanceDecimals, decimals, n, h);
    *count = n;
    return kDone;
}

// The record of unit `number` (1-based) behind the table's link address.
int32_t locate_pt_record(uint32_t table, uint32_t bytes, UnitKind kind, int32_t number, uint32_t* record, LibHandle* h,
                         int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    if (number < 1) return kOutOfRange;
    int32_t node = number - 1;
    const int32_t r = check_and_map(kind, number - 1, &node, h, path);
    if (r != kDone) return r;
    const uint32_t base = fetch_one_u32(t + kLinkAddressField, h);
    if (base == 0) return kAbsent;
    *record = base + times(bytes, node);
    return kDone;
}

int32_t read_pt_status(uint32_t table, const RecordLayout& layout, UnitKind kind, int32_t path, int32_t kind_arg,
                       int32_t number, void* out, LibHandle* h) {
    uint32_t record = 0;
    const int32_t r = locate_pt_record(table, layout.bytes, kind, number, &record, h, path);
    if (r != kDone || kind_arg != 0) return r;
    copy_fields(record, layout, out, true, h);
    return kDone;
}

// The group a group-position read takes; -1 when none is ready.
int32_t pick_group(uint32_t table, int32_t kind, uint32_t* group, LibHandle* h) {
    if (kind != kGroupFourWords) {
        *group = table;
        return kDone;
    }
    for (uint32_t g = 0; g < kGroupCount; ++g) {
        const uint32_t at = table + g * kGroupBytes;
        uint8_t state = 0;
        fetch_bytes(at + kGroupStateField, &state, 1, h);
        if (state == kGroupReady) {
            *group = at;
            return kDone;
        }
    }
    return kAbsent;
}

void copy_group_entry(uint32_t entry, int32_t kind, GroupPosition* out, LibHandle* h) {
    if (kind == kGroupFourWords) {
        fetch_u32(entry, out->dwWord, 4, h);
    } else {
        uint32_t pair[2] = {};
        fetch_u32(entry + (kind == kGroupPairB ? kGroupPairBField : kGroupPairCField), pair, 2, h);
        out->dwWord[0] = out->dwWord[2] = pair[0];
        out->dwWord[1] = out->dwWord[3] = pair[1];
    }
    fetch_u16(entry + kGroupWordField, &out->wWord, 1, h);
    fetch_bytes(entry + kGroupByteField, &out->cByte, 1, h);
    out->cZero = 0;
}

}  // namespace

int32_t run_sequenced_read(uint32_t k, LibHandle* h, int32_t path, SequencedCopyFn copy, void* ctx) {
    for (int pass = 0; pass < kSequencePasses; ++pass) {
        uint8_t before = 0;
        int tries = 0;
        for (; tries < kSequenceTries; ++tries) {
            before = read_path_sequence_byte(k, h, path);
            if ((before & 1u) == 0) break;
        }
        if (tries == kSequenceTries) return kInconsistent;  // the controller never finished writing
        const int32_t r = copy(ctx, h);
        if (r != kDone) return r;
        // An unchanged counter means nothing was written while we copied.
        if (read_path_sequence_byte(k, h, path) == before) return kDone;
    }
    return kInconsistent;
}

int32_t check_and_map(UnitKind kind, int32_t number, int32_t* node_index, LibHandle* h, int32_t path) {
    const int32_t r = check_unit(kind, number, h, path);
    if (r != kDone) return r;
    *node_index = number;
    if (kind == UnitKind::kSpindle) {
        lookup_spindle_map(number, h, path, node_index);
    } else {
        lookup_axis_map(number, h, path, node_index);
    }
    return kDone;
}

int32_t locate_unit_entry(uint32_t table, uint32_t stride, UnitKind kind, int32_t number, uint32_t* entry, LibHandle* h,
                          int32_t path, int32_t* node_index) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    int32_t node = number;
    const int32_t r = check_and_map(kind, number, &node, h, path);
    if (r != kDone) return r;
    *entry = t + times(stride, node);
    if (node_index != nullptr) *node_index = node;
    return kDone;
}

int32_t read_dt_axis_values_seq(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals, uint32_t capacity,
                                uint32_t table, uint32_t k, uint8_t scale, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    int32_t nodes[kMaxPathAxes] = {};
    uint32_t n = 1;
    if (axis >= 0) {
        if (capacity < 1) return kTooSmall;
        const int32_t r = check_and_map(UnitKind::kAxis, axis, &nodes[0], h, path);
        if (r != kDone) return r;
        read_scaled_value(t, nodes[0], &values[0], &decimals[0], h);
    } else {
        int32_t r = map_path_axes(nodes, capacity, &n, h, path);
        if (r != kDone) return r;
        r = run_sequenced_read(k, h, path, [&](LibHandle* hh) -> int32_t {
            for (uint32_t j = 0; j < n; ++j) read_scaled_value(t, nodes[j], &values[j], &decimals[j], hh);
            return kDone;
        });
        if (r != kDone) return r;
    }
    *count = n;
    if (!scale) return kDone;
    const uint32_t t65 = locate_data_table(kAxisWords, h);
    if (t65 == 0) return kAbsent;
    for (uint32_t j = 0; j < n; ++j) {
        values[j] = scale_by_axis_word(values[j], fetch_one_u32(t65 + times(kWordBytes, nodes[j]), h), false);
    }
    return kDone;
}

int32_t scale_bg_position(int32_t axis, int32_t* value, LibHandle* h, int32_t path, uint8_t halve, uint32_t bit) {
    uint32_t word = 0;
    const int32_t r = read_dt_axis_status_bg(axis, &word, h, path);
    if (r != kDone) return r;
    if (word & (1u << (bit % 32u))) *value = halve ? halve_down(*value) : twice(*value);
    return kDone;
}

int32_t read_dt_axis_status_bg(int32_t axis, uint32_t* word, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kBgAxisStatus, kWordBytes, UnitKind::kAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    *word = fetch_one_u32(entry, h);
    return kDone;
}

int32_t read_dt_spdl_feed(int32_t axis, int32_t* word0, int32_t* word4, LibHandle* h, int32_t path) {
    // The axis is checked before the table is looked for.
    int32_t node = axis;
    const int32_t r = check_and_map(UnitKind::kAxis, axis, &node, h, path);
    if (r != kDone) return r;
    const uint32_t t = locate_data_table(kSpindleFeed, h);
    if (t == 0) return kAbsent;
    const uint32_t entry = t + times(kTwoWordStride, node);
    fetch_u32(entry, word0, 1, h);
    fetch_u32(entry + kWordBytes, word4, 1, h);
    return kDone;
}

int32_t read_dt_safety_axis_a(int32_t path, int32_t axis, uint32_t* w0, uint32_t* w4, LibHandle* h) {
    return read_two_words(kSafetyAxisA, kTwoWordStride, UnitKind::kAxis, axis, w0, w4, h, path);
}
int32_t read_dt_safety_axis_b(int32_t path, int32_t axis, uint32_t* w0, uint32_t* w4, LibHandle* h) {
    return read_two_words(kSafetyAxisB, kTwoWordStride, UnitKind::kAxis, axis, w0, w4, h, path);
}
int32_t read_dt_safety_axis_c(int32_t path, int32_t axis, uint32_t* w0, uint32_t* w4, LibHandle* h) {
    return read_two_words(kSafetyAxisC, kTwoWordStride, UnitKind::kAxis, axis, w0, w4, h, path);
}
int32_t read_dt_safety_spindle(int32_t path, int32_t spindle, uint32_t* w0, uint32_t* w4, LibHandle* h) {
    return read_two_words(kSafetySpindle, kTwoWordStride, UnitKind::kSpindle, spindle, w0, w4, h, path);
}

int32_t read_dt_safety_scale_flag(LibHandle* h, uint8_t* flag) {
    const uint32_t t = locate_data_table(kSafetyScaleFlag, h);
    if (t == 0) return kAbsent;
    fetch_bytes(t, flag, 1, h);
    return kDone;
}

int32_t read_dt_svgtung_status(int32_t axis, uint8_t* flag_a, uint8_t* flag_b, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kServoTuning, kTwoWordStride, UnitKind::kAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    const uint32_t word_at = fetch_one_u32(entry + kLinkAddressField, h);
    if (word_at == 0) return kAbsent;
    const uint16_t word = fetch_one_u16(word_at, h);
    *flag_a = (word & kTuningFlagA) ? 1 : 0;
    *flag_b = (!(word & kTuningFlagA) && (word & kTuningFlagB)) ? 1 : 0;
    return kDone;
}

int32_t read_dt_5ax_t84(int32_t s, int32_t i, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_five_axis(kFiveAxisT84, s, i, v, d, h, p);
}
int32_t read_dt_5ax_t85(int32_t s, int32_t i, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_five_axis(kFiveAxisT85, s, i, v, d, h, p);
}
int32_t read_dt_5ax_t86(int32_t s, int32_t i, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_five_axis(kFiveAxisT86, s, i, v, d, h, p);
}
int32_t read_dt_5ax_t87(int32_t s, int32_t i, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_five_axis(kFiveAxisT87, s, i, v, d, h, p);
}
int32_t read_dt_5ax_t88(int32_t s, int32_t i, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_five_axis(kFiveAxisT88, s, i, v, d, h, p);
}

int32_t read_dt_3d_axis_nums(int32_t path, int32_t item, uint32_t* count, uint16_t* numbers, LibHandle* h) {
    const uint32_t t = locate_data_table(kAxisNumbers3d, h);
    if (t == 0) return kAbsent;
    if (item < 1 || item > kFiveAxisSets) return kOutOfRange;
    const int32_t first = (path * kFiveAxisSets + item - 1) * static_cast<int32_t>(kAxisNumbersPerSet);
    uint16_t got[kAxisNumbersPerSet] = {};
    fetch_u16(t + times(2, first), got, kAxisNumbersPerSet, h);
    for (uint16_t v : got) {
        if (v == kNoAxisNumber) return kOutOfRange;
    }
    for (uint32_t i = 0; i < kAxisNumbersPerSet; ++i) numbers[i] = got[i];
    *count = kAxisNumbersPerSet;
    return kDone;
}

int32_t read_dt_next_distance(int32_t axis, int32_t length, uint32_t* count, int32_t* values, int32_t* decimals,
                              uint32_t capacity, LibHandle* h, int32_t path) {
    return read_next_distance_from(kNextDistance, axis, length, count, values, decimals, capacity, h, path);
}

int32_t read_dt_next_distance_bg(int32_t axis, int32_t length, uint32_t* count, int32_t* values, int32_t* decimals,
                                 uint32_t capacity, LibHandle* h, int32_t path) {
    return read_next_distance_from(kNextDistanceBg, axis, length, count, values, decimals, capacity, h, path);
}

int32_t read_dt_next_distance_scaled(int32_t axis, int32_t length, uint32_t* count, int32_t* values, int32_t* decimals,
                                     uint32_t capacity, LibHandle* h, int32_t path) {
    int32_t r = read_dt_next_distance(axis, length, count, values, decimals, capacity, h, path);
    if (r != kDone) return r;
    const int32_t first = axis >= 0 ? axis : 0;
    for (uint32_t j = 0; j < *count; ++j) {
        int32_t node = first + static_cast<int32_t>(j);
        r = check_and_map(UnitKind::kAxis, node, &node, h, path);
        if (r != kDone) return r;
        r = apply_axis_scaling(&values[j], node, false, h);
        if (r != kDone) return r;
    }
    return kDone;
}

int32_t read_dt_pt_axis_status(int32_t path, int32_t kind, int32_t number, PtAxisStatus* record, LibHandle* h) {
    return read_pt_status(kPtAxisStatus, kPtAxisLayout, UnitKind::kAxis, path, kind, number, record, h);
}

int32_t read_dt_pt_spindle_status(int32_t path, int32_t kind, int32_t number, PtSpindleStatus* record, LibHandle* h) {
    return read_pt_status(kPtSpindleStatus, kPtSpindleLayout, UnitKind::kSpindle, path, kind, number, record, h);
}

int32_t read_dt_pt_axfunc_status(int32_t path, int32_t kind, PtAuxFuncStatus* record, LibHandle* h) {
    const uint32_t t = locate_data_table(kPtAuxFuncStatus, h);
    if (t == 0) return kAbsent;
    const uint32_t base = fetch_one_u32(t + kLinkAddressField, h);
    if (base == 0) return kAbsent;
    if (kind != 0) return kDone;
    copy_fields(base + times(kPtAuxFuncLayout.bytes, path), kPtAuxFuncLayout, record, true, h);
    return kDone;
}

int32_t read_dt_grppos(GroupPosition* entries, uint16_t count, LibHandle* h, int32_t kind) {
    const uint32_t t = locate_data_table(kGroupPositions, h);
    if (t == 0) return kAbsent;
    if (kind != kGroupFourWords && kind != kGroupPairB && kind != kGroupPairC) return kAbsent;
    if (count > kGroupEntries) return kPastEnd;  // more than a group holds
    // The copy and its acknowledgement belong together: two clients must not
    // acknowledge each other's group.
    std::optional<DirectWriteHold> hold;
    if (kind == kGroupFourWords) {
        hold.emplace(h, kGroupAckLock);
        if (!hold->held) return kAbsent;
    }
    uint32_t group = 0;
    const int32_t r = run_sequenced_read(kGroupSequenceByte, h, kGroupSequencePath, [&](LibHandle* hh) -> int32_t {
        const int32_t picked = pick_group(t, kind, &group, hh);
        if (picked != kDone) return picked;
        for (uint32_t i = 0; i < count; ++i) copy_group_entry(group + i * kGroupEntryBytes, kind, &entries[i], hh);
        return kDone;
    });
    if (r == kDone && kind == kGroupFourWords) {
        // Acknowledge: the controller marks the next group ready.
        const uint8_t taken = 0;
        store_bytes(&taken, group + kGroupStateField, 1, h);
    }
    return r;
}

int32_t read_dt_mdg_alarm_view(int32_t view, int32_t index, MdgAlarmView* record, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kMaintenance, h);
    if (t == 0) return kAbsent;
    const MdgViewRow* row = nullptr;
    for (const MdgViewRow& v : kMdgViews) {
        if (v.view == view) row = &v;
    }
    if (row == nullptr) return fetch_one_u32(t + kMdgOtherArea, h) == 0 ? kAbsent : kDone;
    int32_t node = index;
    const int32_t r = check_and_map(row->unit, index, &node, h, path);
    if (r != kDone) return r;
    const uint32_t area = fetch_one_u32(t + row->area_field, h);
    if (area == 0) return kAbsent;
    const uint32_t at = area + times(row->layout.bytes, node);
    return run_sequenced_read(kMdgSequenceByte, h, path, [&](LibHandle* hh) -> int32_t {
        copy_fields(at, row->layout, record, false, hh);
        return kDone;
    });
}

int32_t read_dt_mdg_levels(int32_t item, int32_t unit_class, int32_t first, int32_t count, uint16_t* values,
                           LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kMaintenance, h);
    if (t == 0) return kAbsent;
    if (item < 0 || item > 1 || unit_class < 0 || unit_class > 1 || count < 1) return kTooSmall;
    const UnitKind kind = unit_class == 0 ? UnitKind::kServoAxis : UnitKind::kSpindle;
    // Numbers past what any path has end the run like a failed check, so a
    // large count never walks further than the controller could hold.
    const int64_t limit = unit_class == 0 ? kMaxPathAxes : kMaxPathSpindles;
    int32_t n = count;
    for (int32_t k = 0; k < count; ++k) {
        const int64_t number = static_cast<int64_t>(first) + k;
        const int32_t r = number >= limit ? kOutOfRange : check_unit(kind, static_cast<int32_t>(number), h, path);
        if (r == kDone) continue;
        if (k == 0) return r;
        n = k;
        break;
    }
    int32_t node = first;
    if (kind == UnitKind::kSpindle) {
        lookup_spindle_map(first, h, path, &node);
    } else {
        lookup_axis_map(first, h, path, &node);
    }
    const uint32_t array = fetch_one_u32(t + kMdgLevelArrays[item][unit_class], h);
    if (array == 0) return kAbsent;
    return run_sequenced_read(kMdgSequenceByte, h, path, [&](LibHandle* hh) -> int32_t {
        fetch_u16(array + times(2, node), values, static_cast<uint32_t>(n), hh);
        return kDone;
    });
}

}  // namespace dt
