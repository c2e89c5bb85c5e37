// Readers of the transfer selectors, the file areas of controller memory and
// the node tables that node initialisation keeps.
#include <cstdint>

#include "src/datatables/count_fields.h"
#include "src/datatables/readers.h"

namespace dt {
namespace {

// Tables of this group (node-wide unless noted).
constexpr uint32_t kCexeSram = 126;
constexpr uint32_t kMcardState = 127;
constexpr uint32_t kFileSram = 129;
constexpr uint32_t kTransfer = 153;
constexpr uint32_t kCexeInfo = 175;
constexpr uint32_t kFileSramExtra = 179;
constexpr uint32_t kFromService = 180;
constexpr uint32_t kActposArea = 185;  // per path, through an area address
constexpr uint32_t kMcardList = 196;
constexpr uint32_t kUsbList = 237;

// Data table 153.
constexpr uint32_t kTrSelector = 0;
constexpr uint32_t kTrDtsvWord = 2;
constexpr uint32_t kTrFlags = 4;

// Flash-ROM directory (data table 159).
constexpr uint32_t kFromArea = 4;
constexpr uint32_t kFromLayout = 16;  // entry size, then the seven field offsets
enum FromLayoutWord : uint32_t {
    kFromEntrySize,
    kFromOfsWord18,
    kFromOfsWord20,
    kFromOfsSize128k,
    kFromOfsInUse,
    kFromOfsType,
    kFromOfsName,
    kFromOfsWord30,
    kFromLayoutWords,
};

// File SRAM kinds and the {address, size} pair each selects.
struct FileSramRow {
    int32_t kind;
    uint32_t table;
    uint32_t offset;
};
constexpr FileSramRow kFileSramAreas[] = {
    {24, kFileSram, 0},  {35, kFileSram, 8},  {36, kFileSram, 16}, {37, kFileSram, 24}, {38, kFileSram, 32},
    {39, kFileSram, 40}, {40, kFileSram, 48}, {53, kFileSram, 56}, {90, kFileSramExtra, 0},
};

// Service-block address tables: one address per kind.
constexpr uint32_t kServiceAddr[] = {4, 12};
constexpr uint32_t kServiceKinds = sizeof kServiceAddr / sizeof kServiceAddr[0];

constexpr uint32_t kCexeSramAddr = 0;
constexpr uint32_t kCexeSramSize = 4;
constexpr uint32_t kCexeInfoArray = 0;
constexpr uint32_t kCexeInfoStride = 32;
constexpr uint32_t kCexeInfoWords = 4;

constexpr uint32_t kNodeLimitA = 0;
constexpr uint32_t kNodeLimitB = 4;
constexpr uint32_t kPathWord48 = 48;  // data table 40

// Number ranges (data table 92).
constexpr uint32_t kRangeRecords = 4;
constexpr uint32_t kRangeStride = 20;
constexpr uint32_t kMaxRangeRecords = 0xFFFF;
constexpr uint32_t kRangeFirst = 0;
constexpr uint32_t kRangeKind = 16;

constexpr uint32_t kActposStride = 8;
constexpr uint32_t kActposWords = 6;

int32_t read_node_u32(uint32_t table, uint32_t offset, uint32_t* out, LibHandle* h) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    *out = fetch_one_u32(t + offset, h);
    return kDone;
}

int32_t read_node_u16(uint32_t table, uint32_t offset, uint16_t* out, LibHandle* h) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    *out = fetch_one_u16(t + offset, h);
    return kDone;
}

int32_t read_node_byte(uint32_t table, uint32_t offset, uint8_t* out, LibHandle* h) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    fetch_bytes(t + offset, out, 1, h);
    return kDone;
}

int32_t read_service_addr(uint32_t table, uint32_t* address, uint8_t kind, LibHandle* h) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    *address = 0;
    if (kind >= kServiceKinds) return kAbsent;
    *address = fetch_one_u32(t + kServiceAddr[kind], h);
    return *address != 0 ? kDone : kAbsent;
}

}  // namespace

int32_t read_dt_transfer_channel(uint16_t* selector, LibHandle* h) {
    // Without the table the transfers keep their ordinary command codes.
    if (read_node_u16(kTransfer, kTrSelector, selector, h) != kDone) *selector = 0;
    return kDone;
}

int32_t read_dt_transfer_flags(uint8_t* flags, LibHandle* h) {
    if (read_node_byte(kTransfer, kTrFlags, flags, h) != kDone) *flags = 0;
    return kDone;
}

int32_t read_dt_dtsv_word(uint16_t* word, LibHandle* h) {
    uint16_t w = 0;
    if (read_node_u16(kTransfer, kTrDtsvWord, &w, h) != kDone) return kAbsent;
    if (static_cast<int16_t>(w) < 0) return kAbsent;  // no data server
    *word = w;
    return kDone;
}

int32_t read_dt_from_entry(FromEntry* entry, int16_t number, LibHandle* h) {
    const uint32_t t = locate_data_table(kFromDirectory, h);
    if (t == 0) return kAbsent;
    const uint32_t count = fetch_one_u32(t + kFromEntryCount, h);
    if (number < 1 || static_cast<uint32_t>(number) > count) return kTooSmall;
    const uint32_t area = fetch_one_u32(t + kFromArea, h);
    if (area == 0) return kAbsent;

    uint16_t layout[kFromLayoutWords] = {};
    fetch_u16(t + kFromLayout, layout, kFromLayoutWords, h);
    const uint32_t e = area + static_cast<uint32_t>(layout[kFromEntrySize]) * static_cast<uint32_t>(number - 1);
    entry->wWord18 = fetch_one_u16(e + layout[kFromOfsWord18], h);
    entry->wWord20 = fetch_one_u16(e + layout[kFromOfsWord20], h);
    entry->wSize128k = fetch_one_u16(e + layout[kFromOfsSize128k], h);
    fetch_bytes(e + layout[kFromOfsInUse], &entry->cInUse, 1, h);
    fetch_bytes(e + layout[kFromOfsName], entry->Name, sizeof entry->Name, h);
    fetch_bytes(e + layout[kFromOfsType], &entry->cType, 1, h);
    entry->wWord30 = fetch_one_u16(e + layout[kFromOfsWord30], h);
    return kDone;
}

int32_t read_dt_from_word(uint32_t* word, LibHandle* h) { return read_node_u32(kFromDirectory, kFromFileCount, word, h); }

int32_t read_dt_sysfolder_num(uint16_t* count, LibHandle* h) { return read_node_u16(kSysFolders, kSysFolderCount, count, h); }

int32_t read_dt_file_sram_area(int32_t kind, uint32_t* address, uint32_t* size, LibHandle* h) {
    for (const FileSramRow& row : kFileSramAreas) {
        if (row.kind != kind) continue;
        const uint32_t t = locate_data_table(row.table, h);
        if (t == 0) return kAbsent;
        *address = fetch_one_u32(t + row.offset, h);
        *size = fetch_one_u32(t + row.offset + 4, h);
        return kDone;
    }
    return kTooSmall;
}

int32_t read_dt_cexe_sram_area(uint32_t* address, uint32_t* size, LibHandle* h) {
    const uint32_t t = locate_data_table(kCexeSram, h);
    if (t == 0) return kAbsent;
    *address = fetch_one_u32(t + kCexeSramAddr, h);
    *size = fetch_one_u32(t + kCexeSramSize, h);
    return kDone;
}

int32_t read_dt_cexe_info(int16_t kind, uint32_t* words4, LibHandle* h) {
    const uint32_t t = locate_data_table(kCexeInfo, h);
    if (t == 0) return kAbsent;
    if (kind < 0) return kTooSmall;  // would read before the array
    const uint32_t array = fetch_one_u32(t + kCexeInfoArray, h);
    fetch_u32(array + kCexeInfoStride * static_cast<uint32_t>(kind), words4, kCexeInfoWords, h);
    return kDone;
}

int32_t read_dt_mcard_mount(uint8_t* state, LibHandle* h) { return read_node_byte(kMcardState, 0, state, h); }

int32_t read_dt_from_service_addr(uint32_t* address, uint8_t kind, LibHandle* h) {
    return read_service_addr(kFromService, address, kind, h);
}
int32_t read_dt_mcard_list_addr(uint32_t* address, uint8_t kind, LibHandle* h) {
    return read_service_addr(kMcardList, address, kind, h);
}
int32_t read_dt_usb_list_addr(uint32_t* address, uint8_t kind, LibHandle* h) {
    return read_service_addr(kUsbList, address, kind, h);
}

int32_t read_dt_node_limit_a(uint32_t* value, LibHandle* h) { return read_node_u32(kNodeLimits, kNodeLimitA, value, h); }
int32_t read_dt_node_limit_b(uint32_t* value, LibHandle* h) { return read_node_u32(kNodeLimits, kNodeLimitB, value, h); }

int32_t read_dt_max_axes(uint32_t* value, LibHandle* h) {
    const uint32_t t = locate_data_table(kNodeConfig, h);
    if (t == 0) return kAbsent;
    read_cached_u32(kCacheAxisMax, t + kNodeAxisMax, value, h);
    return kDone;
}

int32_t read_dt_max_spindles(uint32_t* value, LibHandle* h) {
    const uint32_t t = locate_data_table(kNodeLimits, h);
    if (t == 0) return kAbsent;
    read_cached_u32(kCacheSpindleMax, t + kNodeSpindleMax, value, h);
    return kDone;
}

int32_t read_dt_path_word48(uint32_t* value, LibHandle* h, int32_t path) {
    return read_node_u32(kPathConfig, kPathConfigStride * static_cast<uint32_t>(path) + kPathWord48, value, h);
}

int32_t read_dt_number_ranges(uint16_t* count, uint32_t* first, uint32_t* last, uint16_t* kind, LibHandle* h) {
    const uint32_t t = locate_data_table(kNumberRanges, h);
    if (t == 0) return kAbsent;
    const uint16_t capacity = *count;
    if (capacity == 0) return kTooSmall;

    const uint32_t records = fetch_one_u32(t + kRangeCount, h);
    // Records that continue the last range are read on however full the
    // arrays are; the count that bounds them must fit the reader's count.
    if (records > kMaxRangeRecords) return kCountTooLarge;
    uint16_t stored = 0;
    for (uint32_t i = 0; i < records; ++i) {
        const uint32_t r = t + kRangeRecords + kRangeStride * i;
        uint32_t bounds[2] = {};  // first, last
        fetch_u32(r + kRangeFirst, bounds, 2, h);
        // A record that continues the last range extends it, whatever its kind;
        // one that would end before it starts cannot, and ends the table.
        if (stored > 0 && bounds[0] == last[stored - 1] + 1) {
            if (bounds[1] < bounds[0]) break;
            last[stored - 1] = bounds[1];
            continue;
        }
        if (stored == capacity) break;
        first[stored] = bounds[0];
        last[stored] = bounds[1];
        kind[stored] = fetch_one_u16(r + kRangeKind, h);
        ++stored;
    }
    *count = stored;
    return kDone;
}

int32_t read_dt_actpos_w(uint32_t* words6, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kActposArea, h);
    if (t == 0) return kAbsent;
    const uint32_t area = fetch_one_u32(t, h);
    fetch_u32(area + kActposStride * static_cast<uint32_t>(path), words6, kActposWords, h);
    return kDone;
}

}  // namespace dt
