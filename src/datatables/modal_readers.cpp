// Readers of modal G codes and commanded values. The foreground readers and
// their background twins share one core each, driven by a row of table
// numbers.
#include "src/datatables/modal_readers.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>

#include "src/datatables/dtaccess.h"

namespace dt {
namespace {

// ---- Tables and their layouts ----

// Per-path words of the path configuration record (data table 40).
constexpr uint32_t kPcPathType = 0;
constexpr uint32_t kPcAxisCount = 8;
constexpr uint32_t kPcGCodeSystem = 44;

// Modal block record (data tables 54 and 111).
constexpr uint32_t kMbStride = 68;
constexpr uint32_t kMbLayout = 8;  // five words: decimals, value, flag 1, flag 2 offsets, record stride
constexpr uint32_t kMbLayoutWords = 5;
constexpr uint32_t kMbCodeAreas = 28;   // blocks 0 to 2, one word each
constexpr uint32_t kMbValueAreas = 44;  // blocks 0 to 2, one word each
constexpr uint32_t kMbRepeatedValid = 61;
constexpr uint32_t kMbDecodeOption = 62;
constexpr uint32_t kMbBias = 64;
constexpr uint32_t kStatusWords012 = 3;

// Block-3 area words (data tables 94 and 114).
constexpr uint32_t kB3Stride = 8;
constexpr uint32_t kB3CodeArea = 0;
constexpr uint32_t kB3ValueArea = 4;

// Block-1 marks (data tables 104 and 117): a byte per group, then a byte per
// value record.
constexpr uint32_t kMarksStride = 80;
constexpr uint32_t kMarksValues = 50;
constexpr uint8_t kMarkBit = 0x01;

// G-code group and decode tables, chosen by path type and G-code system.
struct GCodeTablePair {
    uint32_t groups;
    uint32_t decode;
};
constexpr GCodeTablePair kGCodeTablesTyped = {55, 56};
constexpr GCodeTablePair kGCodeTablesBySystem[] = {{57, 58}, {59, 60}, {61, 62}};
constexpr uint32_t kGroupItems = 4;
constexpr uint32_t kNoGroup = 0xFFFFFFFFu;
// Item words are read in chunks of this many; controllers have fewer groups,
// so this is one transfer in practice.
constexpr int32_t kItemChunk = 64;

// One-shot G codes (data tables 63/112 for blocks 0 to 2, 95/115 for block 3).
constexpr int32_t kOneShotGroups = 4;
constexpr uint32_t kOsStride = 192;
constexpr uint32_t kOsGroupStride = 48;
constexpr uint32_t kOsColumnStride = 16;
constexpr uint32_t kOs3Stride = 64;
constexpr uint32_t kOs3GroupStride = 16;
constexpr uint32_t kOsColumnWords = 4;

// Commanded value tables (data tables 64/113 for blocks 0 to 2, 96/116 for
// block 3) and their columns.
constexpr uint32_t kCvStride = 5776;
constexpr uint32_t kCvColumns = 16;
constexpr uint32_t kCvEntryStride = 96;
constexpr uint32_t kCv3Stride = 1928;
constexpr uint32_t kCv3Columns = 8;
constexpr uint32_t kColumnStride = 32;
constexpr uint32_t kMaxColumns = 60;  // what a block's table holds
constexpr uint32_t kColValue = 0;
constexpr uint32_t kColWords = 8;  // decimals, letter, flag word
constexpr uint32_t kColWordCount = 3;
constexpr uint32_t kColName = 20;
constexpr uint32_t kColNameBytes = 8;
constexpr uint32_t kColNameLength = 28;
constexpr uint32_t kLetterG = 71;
constexpr uint32_t kColumnFlags = 0x8800;

// Command address lists: data table 66 for paths with a path type word,
// else data table 67.
struct AddressListTable {
    uint32_t table;
    uint32_t stride;
    uint32_t room;  // entries a path's record holds
};
constexpr AddressListTable kAddressListTyped = {66, 168, 20};
constexpr AddressListTable kAddressListPlain = {67, 160, 19};
constexpr uint32_t kAlCurrent = 4;
constexpr uint32_t kAlEntries = 8;
constexpr uint32_t kAlEntryStride = 8;
constexpr uint8_t kLetterM = 'M';
constexpr uint8_t kLetterL = 'L';
constexpr uint8_t kNoLetter = 0xFF;

// Per-path single items.
constexpr uint32_t kRepeatValue = 152;
constexpr uint32_t kLValue = 157;
constexpr uint32_t kCoordNumber = 134;
constexpr uint32_t kItemStride = 4;

// Axis names (data table 44), one record per node-wide axis.
constexpr uint32_t kAxisNames = 44;
constexpr uint32_t kAnStride = 16;
constexpr uint32_t kAnLength = 0;
constexpr uint32_t kAnWord = 4;
constexpr uint32_t kAnName = 8;
constexpr uint32_t kEntryNameBytes = 4;  // letter, second letter and the tail

// Flag bits of a value record.
constexpr uint8_t kF1Bit7 = 0x80;
constexpr uint8_t kF1Bit3 = 0x08;
constexpr uint32_t kFlagF1Bit7 = 0x8000;
constexpr uint32_t kFlagF1Bit3 = 0x800;
constexpr uint8_t kF2Bits = 0x70;  // bits 4, 5 and 6 give 0x10, 0x20 and 0x40
constexpr uint32_t kFlagCodeBit7 = 0x80;
constexpr uint8_t kCodeBits = 0x7F;
constexpr uint32_t kFlagBlock1 = 8;

// ---- Foreground and background rows ----

struct ModalTables {
    uint32_t block_record;
    uint32_t block3;
    uint32_t block1_marks;
    bool l_value_required;  // a failed address-L read ends the value reader
};
constexpr ModalTables kModalFg = {54, 94, 104, false};
constexpr ModalTables kModalBg = {111, 114, 117, true};

struct BlockTables {
    uint32_t blocks012;
    uint32_t block3;
};
constexpr BlockTables kOneShotFg = {63, 95};
constexpr BlockTables kOneShotBg = {112, 115};
constexpr BlockTables kValuesFg = {64, 96};
constexpr BlockTables kValuesBg = {113, 116};

// ---- Helpers ----

uint32_t at_path(uint32_t stride, int32_t path) { return stride * static_cast<uint32_t>(path); }

bool valid_block(int32_t block) { return block >= 0 && block < kGCodeBlocks; }

uint8_t fetch_one_u8(uint32_t address, LibHandle* h) {
    uint8_t b = 0;
    fetch_bytes(address, &b, 1, h);
    return b;
}

double fetch_one_f64(uint32_t address, LibHandle* h) {
    uint64_t bits = 0;
    fetch_u64(address, &bits, 1, h);
    return std::bit_cast<double>(bits);
}

// A table located at its first use in a call and not again.
struct LazyTable {
    uint32_t number;
    uint32_t address = 0;
    bool located = false;
};

uint32_t locate_once(LazyTable& t, LibHandle* h) {
    if (!t.located) {
        t.address = locate_data_table(t.number, h);
        t.located = true;
    }
    return t.address;
}

bool block1_marked(LazyTable& marks, uint32_t offset, int32_t* result, LibHandle* h, int32_t path) {
    const uint32_t t = locate_once(marks, h);
    if (t == 0) {
        *result = kAbsent;
        return false;
    }
    *result = kDone;
    return (fetch_one_u8(t + at_path(kMarksStride, path) + offset, h) & kMarkBit) != 0;
}

// Link address of a block's code-byte area (`code`) or value-record area,
// with the record's bias added. -1 when block 3's table is absent.
int32_t block_area(const ModalTables& tables, uint32_t record, int32_t block, bool code, uint32_t* area,
                   LibHandle* h, int32_t path) {
    uint32_t a = 0;
    if (block == 3) {
        const uint32_t t = locate_data_table(tables.block3, h);
        if (t == 0) return kAbsent;
        a = fetch_one_u32(t + at_path(kB3Stride, path) + (code ? kB3CodeArea : kB3ValueArea), h);
    } else {
        const uint32_t field = (code ? kMbCodeAreas : kMbValueAreas) + 4u * static_cast<uint32_t>(block);
        a = fetch_one_u32(record + field, h);
    }
    *area = a + fetch_one_u32(record + kMbBias, h);
    return kDone;
}

// Groups first .. first + size - 1 named by a selector. Selectors below -1
// name no group: they would address the table before its start.
int32_t group_range(int32_t selector, int32_t groups, int32_t* first, int32_t* size) {
    if (selector == kAllGroups) {
        *first = 0;
        *size = groups > 0 ? groups : 0;
        return kDone;
    }
    if (selector < 0 || selector >= groups) return kPastEnd;
    *first = selector;
    *size = 1;
    return kDone;
}

uint32_t path_config_word(uint32_t t40, uint32_t field, LibHandle* h, int32_t path) {
    return fetch_one_u32(t40 + at_path(kPathConfigStride, path) + field, h);
}

// ---- Modal G codes ----

int32_t read_gcode_modal(const ModalTables& tables, int32_t decode, int32_t block, int32_t group, int32_t* count,
                         GCodeReadEntry* entries, LibHandle* h, int32_t path) {
    if (!valid_block(block)) return kOutOfRange;
    if (*count < 1) return kTooSmall;

    const uint32_t t40 = locate_data_table(kPathConfig, h);
    if (t40 == 0) return kAbsent;
    const uint32_t path_type = path_config_word(t40, kPcPathType, h, path);
    GCodeTablePair pair = kGCodeTablesTyped;
    if (path_type == 0) {
        const uint32_t system = path_config_word(t40, kPcGCodeSystem, h, path);
        if (system >= std::size(kGCodeTablesBySystem)) return kAbsent;
        pair = kGCodeTablesBySystem[system];
    }
    const uint32_t groups_at = locate_data_table(pair.groups, h);
    if (groups_at == 0) return kAbsent;
    const int32_t groups = static_cast<int32_t>(fetch_one_u32(groups_at, h));

    int32_t first = 0, size = 0;
    if (const int32_t r = group_range(group, groups, &first, &size); r != kDone) return r;
    const bool single = size == 1;
    const int32_t n = size < *count ? size : *count;

    uint32_t items[kItemChunk] = {};
    auto load_items = [&](int32_t i) {
        const int32_t chunk = n - i < kItemChunk ? n - i : kItemChunk;
        fetch_u32(groups_at + kGroupItems + 4u * static_cast<uint32_t>(first + i), items, static_cast<uint32_t>(chunk),
                  h);
    };
    if (n > 0) load_items(0);

    const uint32_t t = locate_data_table(tables.block_record, h);
    if (t == 0) return kAbsent;
    const uint32_t record = t + at_path(kMbStride, path);
    uint32_t area = 0;
    if (const int32_t r = block_area(tables, record, block, true, &area, h, path); r != kDone) return r;
    const uint8_t option = fetch_one_u8(record + kMbDecodeOption, h);

    LazyTable marks{tables.block1_marks};
    LazyTable decoder{pair.decode};
    *count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0 && i % kItemChunk == 0) load_items(i);
        const uint32_t item = items[i % kItemChunk];
        const int32_t g = first + i;
        if (item == kNoGroup) {
            if (single) return kPastEnd;
            continue;
        }
        const uint8_t byte = fetch_one_u8(area + static_cast<uint32_t>(g), h);
        uint32_t flags = (byte & kFlagCodeBit7) != 0 ? kFlagCodeBit7 : 0;
        uint32_t code = byte & kCodeBits;
        uint32_t word2 = 0;
        if (block == 1) {
            int32_t r = kDone;
            if (block1_marked(marks, static_cast<uint32_t>(g), &r, h, path)) flags |= kFlagBlock1;
            if (r != kDone) return r;
        }
        if (decode != 0) {
            const uint32_t d = locate_once(decoder, h);
            if (d == 0) return kAbsent;
            int32_t value = 0, second = 0;
            if (lookup_gcode_entry(d, item, path_type, code, g, option, &value, &second, h) != 0) return kAbsent;
            code = static_cast<uint32_t>(value);
            word2 = static_cast<uint32_t>(second);
        }
        entries[*count] = GCodeReadEntry{static_cast<uint32_t>(g), code, word2, flags};
        ++*count;
    }
    return kDone;
}

// ---- One-shot G codes ----

int32_t read_gcode_oneshot(const BlockTables& tables, int32_t decode, int32_t block, int32_t group, int32_t* count,
                           GCodeReadEntry* entries, LibHandle* h, int32_t path) {
    if (!valid_block(block)) return kOutOfRange;
    if (*count < 1) return kTooSmall;
    const bool block3 = block == 3;
    const uint32_t t = locate_data_table(block3 ? tables.block3 : tables.blocks012, h);
    if (t == 0) return kAbsent;

    int32_t first = 0, size = 0;
    if (const int32_t r = group_range(group, kOneShotGroups, &first, &size); r != kDone) return r;
    const bool single = size == 1;
    const int32_t n = size < *count ? size : *count;
    const uint32_t base = block3 ? t + at_path(kOs3Stride, path)
                                 : t + at_path(kOsStride, path) + kOsColumnStride * static_cast<uint32_t>(block);
    const uint32_t group_stride = block3 ? kOs3GroupStride : kOsGroupStride;

    *count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t g = first + i;
        uint32_t w[kOsColumnWords] = {};
        fetch_u32(base + group_stride * static_cast<uint32_t>(g), w, kOsColumnWords, h);
        if (w[0] == kNoGroup) {
            if (single) return kPastEnd;
            continue;
        }
        entries[*count] = decode != 0 ? GCodeReadEntry{static_cast<uint32_t>(g), w[0], w[1], w[2] | kFlagCodeBit7}
                                      : GCodeReadEntry{static_cast<uint32_t>(g), w[3], 0, w[2] | kFlagCodeBit7};
        ++*count;
    }
    return kDone;
}

// ---- Values of listed addresses ----

int32_t read_cmd_values(const ModalTables& tables, int32_t block, const CommandAddressEntry* items,
                        int32_t item_count, int32_t* count, CommandReadEntry* entries, LibHandle* h, int32_t path) {
    if (!valid_block(block)) return kOutOfRange;
    if (*count < 1 || item_count < 1) return kTooSmall;
    const uint32_t t = locate_data_table(tables.block_record, h);
    if (t == 0) return kAbsent;
    const uint32_t record = t + at_path(kMbStride, path);
    uint32_t area = 0;
    if (const int32_t r = block_area(tables, record, block, false, &area, h, path); r != kDone) return r;
    uint32_t layout[kMbLayoutWords] = {};
    fetch_u32(record + kMbLayout, layout, kMbLayoutWords, h);
    const uint32_t decimals_at = layout[0], value_at = layout[1], flag1_at = layout[2], flag2_at = layout[3];
    const uint32_t stride = layout[4];
    const bool repeated_valid = fetch_one_u8(record + kMbRepeatedValid, h) != 0;

    const int32_t capacity = *count;
    const bool single = item_count == 1;
    LazyTable marks{tables.block1_marks};
    *count = 0;
    for (int32_t i = 0; i < item_count && *count < capacity; ++i) {
        const CommandAddressEntry& item = items[i];
        if ((item.dwOccurrence > 1 && !repeated_valid) || (item.dwOccurrence == 1 && item.cLetter == kNoLetter)) {
            if (single) return kPastEnd;
            continue;
        }
        const uint32_t at = area + item.dwValueIndex * stride;
        CommandReadEntry e{};
        e.dValue = fetch_one_f64(at + value_at, h);
        e.iDecimals = static_cast<int8_t>(fetch_one_u8(at + decimals_at, h));
        const uint8_t f1 = fetch_one_u8(at + flag1_at, h);
        const uint8_t f2 = fetch_one_u8(at + flag2_at, h);
        if ((f1 & kF1Bit7) != 0) e.dwFlags |= kFlagF1Bit7;
        if ((f1 & kF1Bit3) != 0) e.dwFlags |= kFlagF1Bit3;
        e.dwFlags |= f2 & kF2Bits;
        if (block == 1) {
            int32_t r = kDone;
            if (block1_marked(marks, kMarksValues + item.dwValueIndex, &r, h, path)) e.dwFlags |= kFlagBlock1;
            if (r != kDone) return r;
        }
        if (item.cLetter == kLetterL && item.cLetter2 == 0) {
            uint32_t l = 0;
            const int32_t r = read_dt_cmd_l_value(&l, h, path);
            if (r == kDone) e.dValue = static_cast<double>(l);
            else if (tables.l_value_required) return r;
        }
        e.cLetter = item.cLetter;
        e.cLetter2 = item.cLetter2;
        if (item.dwLetterAddress != 0) e.cLetter = static_cast<uint8_t>(fetch_one_u32(item.dwLetterAddress, h));
        e.dwOccurrence = item.dwOccurrence;
        entries[*count] = e;
        ++*count;
    }
    return kDone;
}

// ---- Columns of the commanded value tables ----

struct BlockColumns {
    uint32_t first;  // link address of the block's first column
    uint32_t step;
    uint32_t count;  // bounded by what the table holds
};

int32_t locate_columns(const BlockTables& tables, int32_t block, BlockColumns* c, LibHandle* h, int32_t path) {
    const bool block3 = block == 3;
    const uint32_t t = locate_data_table(block3 ? tables.block3 : tables.blocks012, h);
    if (t == 0) return kAbsent;
    uint32_t count_at = 0;
    if (block3) {
        const uint32_t base = t + at_path(kCv3Stride, path);
        count_at = base;
        c->first = base + kCv3Columns;
        c->step = kColumnStride;
    } else {
        const uint32_t base = t + at_path(kCvStride, path);
        count_at = base + 4u * static_cast<uint32_t>(block);
        c->first = base + kCvColumns + kColumnStride * static_cast<uint32_t>(block);
        c->step = kCvEntryStride;
    }
    // A count past the table's 60 columns would read the next path's record.
    const uint32_t n = fetch_one_u32(count_at, h);
    c->count = n < kMaxColumns ? n : kMaxColumns;
    return kDone;
}

struct ColumnHead {
    uint32_t decimals;
    uint32_t letter;
    uint32_t flags;
};

ColumnHead read_column_head(uint32_t column, LibHandle* h) {
    uint32_t w[kColWordCount] = {};
    fetch_u32(column + kColWords, w, kColWordCount, h);
    return ColumnHead{w[0], w[1], w[2]};
}

void fill_from_column(CommandReadEntry* e, uint32_t column, const ColumnHead& head, LibHandle* h) {
    e->dValue = fetch_one_f64(column + kColValue, h);
    e->iDecimals = static_cast<int32_t>(head.decimals);
    e->dwFlags = head.flags | kColumnFlags;
}

int32_t read_cmd_other_values(const BlockTables& tables, int32_t block, int32_t* count, CommandReadEntry* entries,
                              LibHandle* h, int32_t path) {
    if (!valid_block(block)) return kOutOfRange;
    if (*count < 1) return kTooSmall;
    BlockColumns cols{};
    if (const int32_t r = locate_columns(tables, block, &cols, h, path); r != kDone) return r;
    const int32_t capacity = *count;
    *count = 0;
    for (uint32_t j = 0; j < cols.count && *count < capacity; ++j) {
        const uint32_t column = cols.first + cols.step * j;
        const ColumnHead head = read_column_head(column, h);
        if (head.letter == kLetterG) continue;
        CommandReadEntry e{};
        e.cLetter = static_cast<uint8_t>(head.letter);
        fill_from_column(&e, column, head, h);
        entries[*count] = e;
        ++*count;
    }
    return kDone;
}

// ---- Values by axis name ----

void put_entry_name(CommandReadEntry* e, const uint8_t (&name)[kEntryNameBytes]) {
    e->cLetter = name[0];
    e->cLetter2 = name[1];
    e->NameTail[0] = name[2];
    e->NameTail[1] = name[3];
}

// The entry's name as text; empty when it fills the field unterminated
// (such a name matches no column).
std::string_view entry_name(const CommandReadEntry& e, uint8_t (&buf)[kEntryNameBytes]) {
    buf[0] = e.cLetter;
    buf[1] = e.cLetter2;
    buf[2] = e.NameTail[0];
    buf[3] = e.NameTail[1];
    const void* end = std::memchr(buf, 0, kEntryNameBytes);
    if (end == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(buf), static_cast<const uint8_t*>(end) - buf);
}

// The name of an axis from data table 44, shaped as the entry's 4-byte name:
// at most 4 bytes, terminated at the name's length when that lies inside.
void read_axis_name(uint32_t names, int32_t node_axis, uint8_t (&name)[kEntryNameBytes], LibHandle* h) {
    const uint32_t record = names + kAnStride * static_cast<uint32_t>(node_axis);
    const uint32_t length_word = fetch_one_u32(record + kAnLength, h);
    const uint32_t length = fetch_one_u32(record + kAnWord, h) != 0 ? length_word : 1;
    const uint32_t copy = length <= 2 ? length : kEntryNameBytes;
    std::memset(name, 0, kEntryNameBytes);
    if (copy > 0) fetch_bytes(record + kAnName, name, copy, h);
    if (length < kEntryNameBytes) name[length] = 0;
}

// A column's name as text: its name bytes up to its length, or the letter
// alone when the length is below 1.
std::string_view column_name(uint32_t column, const ColumnHead& head, uint8_t (&buf)[kColNameBytes], LibHandle* h) {
    const int32_t length = static_cast<int32_t>(fetch_one_u32(column + kColNameLength, h));
    if (length < 1) {
        buf[0] = static_cast<uint8_t>(head.letter);
        return std::string_view(reinterpret_cast<const char*>(buf), 1);
    }
    const uint32_t n = static_cast<uint32_t>(length) < kColNameBytes ? static_cast<uint32_t>(length) : kColNameBytes;
    fetch_bytes(column + kColName, buf, n, h);
    const void* end = std::memchr(buf, 0, n);
    const size_t len = end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - buf) : n;
    return std::string_view(reinterpret_cast<const char*>(buf), len);
}

int32_t read_cmd_axis_values(const BlockTables& tables, int32_t block, int32_t axis, int32_t* count,
                             CommandReadEntry* entries, LibHandle* h, int32_t path) {
    if (!valid_block(block)) return kOutOfRange;
    if (*count < 1) return kTooSmall;
    const uint32_t t40 = locate_data_table(kPathConfig, h);
    if (t40 == 0) return kAbsent;
    uint32_t axes_word = 0;
    read_cached_u32(kCacheAxisCount, t40 + at_path(kPathConfigStride, path) + kPcAxisCount, &axes_word, h, path);
    const int64_t axes = static_cast<int32_t>(axes_word) > 0 ? static_cast<int32_t>(axes_word) : 0;
    int32_t first = 0, size = 0;
    if (axis >= 0) {
        if (axis >= axes) return kPastEnd;
        first = axis;
        size = 1;
    } else {
        if (*count < axes) return kTooSmall;
        size = static_cast<int32_t>(axes);
    }
    const uint32_t names = locate_data_table(kAxisNames, h);
    if (names == 0) return kAbsent;
    BlockColumns cols{};
    if (const int32_t r = locate_columns(tables, block, &cols, h, path); r != kDone) return r;

    for (int32_t i = 0; i < size; ++i) {
        const int32_t a = first + i;
        int32_t node_axis = a;
        lookup_axis_map(a, h, path, &node_axis);  // without a map the path's number stands
        uint8_t name[kEntryNameBytes];
        read_axis_name(names, node_axis, name, h);
        CommandReadEntry e{};
        put_entry_name(&e, name);
        e.dwOccurrence = static_cast<uint32_t>(a) + 1;
        entries[i] = e;
    }
    *count = size;

    for (uint32_t j = 0; j < cols.count; ++j) {
        const uint32_t column = cols.first + cols.step * j;
        const ColumnHead head = read_column_head(column, h);
        if (head.letter == kLetterG) continue;
        uint8_t cbuf[kColNameBytes] = {};
        const std::string_view cname = column_name(column, head, cbuf, h);
        for (int32_t i = 0; i < size; ++i) {
            uint8_t ebuf[kEntryNameBytes];
            const std::string_view ename = entry_name(entries[i], ebuf);
            if (ename.empty() || ename != cname) continue;
            fill_from_column(&entries[i], column, head, h);
            break;
        }
    }
    return kDone;
}

int32_t read_path_item_u32(uint32_t table, uint32_t* value, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    *value = fetch_one_u32(t + at_path(kItemStride, path), h);
    return kDone;
}

}  // namespace

int32_t read_dt_gcode_modal(int32_t decode, int32_t block, int32_t group, int32_t* count, GCodeReadEntry* entries,
                            LibHandle* h, int32_t path) {
    return read_gcode_modal(kModalFg, decode, block, group, count, entries, h, path);
}
int32_t read_dt_gcode_modal_bg(int32_t decode, int32_t block, int32_t group, int32_t* count,
                               GCodeReadEntry* entries, LibHandle* h, int32_t path) {
    return read_gcode_modal(kModalBg, decode, block, group, count, entries, h, path);
}
int32_t read_dt_gcode_oneshot(int32_t decode, int32_t block, int32_t group, int32_t* count, GCodeReadEntry* entries,
                              LibHandle* h, int32_t path) {
    return read_gcode_oneshot(kOneShotFg, decode, block, group, count, entries, h, path);
}
int32_t read_dt_gcode_oneshot_bg(int32_t decode, int32_t block, int32_t group, int32_t* count,
                                 GCodeReadEntry* entries, LibHandle* h, int32_t path) {
    return read_gcode_oneshot(kOneShotBg, decode, block, group, count, entries, h, path);
}

int32_t read_dt_cmd_addresses(int32_t* count, CommandAddressEntry* entries, LibHandle* h, int32_t path) {
    const uint32_t t40 = locate_data_table(kPathConfig, h);
    if (t40 == 0) return kAbsent;
    const AddressListTable& list =
        path_config_word(t40, kPcPathType, h, path) != 0 ? kAddressListTyped : kAddressListPlain;
    const uint32_t t = locate_data_table(list.table, h);
    if (t == 0) return kAbsent;
    const uint32_t record = t + at_path(list.stride, path);
    const uint32_t total = fetch_one_u32(record, h);
    const uint32_t current = fetch_one_u32(record + kAlCurrent, h);

    // The controller's count is bounded by the caller's array and by the
    // entries the path's record holds.
    uint32_t n = *count > 0 ? static_cast<uint32_t>(*count) : 0;
    if (total < n) n = total;
    if (list.room < n) n = list.room;
    uint32_t m_entries = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t letter_at = record + kAlEntries + kAlEntryStride * i;
        uint32_t w[2] = {};
        fetch_u32(letter_at, w, 2, h);
        CommandAddressEntry e{};
        e.cLetter = static_cast<uint8_t>(w[0]);
        e.dwValueIndex = w[1];
        if (i == current) {
            e.dwOccurrence = 1;
            e.dwLetterAddress = letter_at;
        } else if (e.cLetter == kLetterM) {
            ++m_entries;
            e.dwOccurrence = m_entries >= 2 ? m_entries : 0;
        }
        entries[i] = e;
    }
    *count = static_cast<int32_t>(n);
    return kDone;
}

int32_t read_dt_cmd_values(int32_t block, const CommandAddressEntry* items, int32_t item_count, int32_t* count,
                           CommandReadEntry* entries, LibHandle* h, int32_t path) {
    return read_cmd_values(kModalFg, block, items, item_count, count, entries, h, path);
}
int32_t read_dt_cmd_values_bg(int32_t block, const CommandAddressEntry* items, int32_t item_count, int32_t* count,
                              CommandReadEntry* entries, LibHandle* h, int32_t path) {
    return read_cmd_values(kModalBg, block, items, item_count, count, entries, h, path);
}
int32_t read_dt_cmd_other_values(int32_t block, int32_t* count, CommandReadEntry* entries, LibHandle* h,
                                 int32_t path) {
    return read_cmd_other_values(kValuesFg, block, count, entries, h, path);
}
int32_t read_dt_cmd_other_values_bg(int32_t block, int32_t* count, CommandReadEntry* entries, LibHandle* h,
                                    int32_t path) {
    return read_cmd_other_values(kValuesBg, block, count, entries, h, path);
}
int32_t read_dt_cmd_axis_values(int32_t block, int32_t axis, int32_t* count, CommandReadEntry* entries,
                                LibHandle* h, int32_t path) {
    return read_cmd_axis_values(kValuesFg, block, axis, count, entries, h, path);
}
int32_t read_dt_cmd_axis_values_bg(int32_t block, int32_t axis, int32_t* count, CommandReadEntry* entries,
                                   LibHandle* h, int32_t path) {
    return read_cmd_axis_values(kValuesBg, block, axis, count, entries, h, path);
}

int32_t read_dt_entry_target(CommandAddressEntry* entry, LibHandle* h, int32_t) {
    if (entry->dwLetterAddress != 0) entry->cLetter = static_cast<uint8_t>(fetch_one_u32(entry->dwLetterAddress, h));
    return kDone;
}

int32_t read_dt_repeat_value(uint32_t* value, LibHandle* h, int32_t path) {
    return read_path_item_u32(kRepeatValue, value, h, path);
}
int32_t read_dt_cmd_l_value(uint32_t* value, LibHandle* h, int32_t path) {
    return read_path_item_u32(kLValue, value, h, path);
}
int32_t read_dt_coord_num(uint16_t* number, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kCoordNumber, h);
    if (t == 0) return kAbsent;
    *number = fetch_one_u16(t + at_path(kItemStride, path), h);
    return kDone;
}

int32_t read_dt_block_status(uint32_t* block0, uint32_t* block1, uint32_t* block2, uint32_t* block3, LibHandle* h,
                             int32_t path) {
    const uint32_t t = locate_data_table(kModalFg.block_record, h);
    if (t == 0) return kAbsent;
    uint32_t w[kStatusWords012] = {};
    fetch_u32(t + at_path(kMbStride, path) + kMbCodeAreas, w, kStatusWords012, h);
    *block0 = w[0];
    *block1 = w[1];
    *block2 = w[2];
    const uint32_t t3 = locate_data_table(kModalFg.block3, h);
    *block3 = t3 != 0 ? fetch_one_u32(t3 + at_path(kB3Stride, path) + kB3CodeArea, h) : 0;
    return kDone;
}

}  // namespace dt
