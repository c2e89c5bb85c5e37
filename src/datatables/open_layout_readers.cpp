// Layouts of offset and macro areas that the node open reads once per path.
#include "src/datatables/readers.h"

namespace dt {
namespace {

constexpr uint32_t kToolOffsetMap = 79;
constexpr uint32_t kToolOffsetMapBg = 120;
constexpr uint32_t kOffsetFigures = 17;
constexpr uint32_t kToolOffsetLayout = 80;
constexpr uint32_t kPcodeAreas = 82;
constexpr uint32_t kPcodeKinds = 123;
constexpr uint32_t kPcodeExt = 168;
constexpr uint32_t kMapEntries = 12;
constexpr uint32_t kMapEntryBytes = 20;
constexpr uint32_t kLayoutStride = 140;
constexpr uint32_t kLayoutColumns = 32;

int32_t read_map(uint32_t table, LibHandle* h, ToolOffsetMemoryMap* map) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    map->dwBlockStride = fetch_one_u32(t, h);
    for (uint32_t e = 0; e < kMapEntries; ++e) {
        const uint32_t a = t + 4 + kMapEntryBytes * e;
        map->Entries[e].dwWords[0] = fetch_one_u32(a + 0, h);
        map->Entries[e].dwWords[1] = fetch_one_u32(a + 8, h);
        map->Entries[e].dwWords[2] = fetch_one_u32(a + 12, h);
        map->Entries[e].dwWords[3] = fetch_one_u32(a + 16, h);
    }
    return kDone;
}

}  // namespace

int32_t read_dt_tofs_memory_map(LibHandle* h, int32_t, ToolOffsetMemoryMap* map) {
    return read_map(kToolOffsetMap, h, map);
}

int32_t read_dt_tofs_memory_map_bg(LibHandle* h, int32_t, ToolOffsetMemoryMap* map) {
    return read_map(kToolOffsetMapBg, h, map);
}

int32_t read_dt_tofs_path_layout(LibHandle* h, int32_t path, ToolOffsetLayout* layout) {
    const uint32_t t40 = locate_data_table(kPathConfig, h);
    const uint32_t t17 = locate_data_table(kOffsetFigures, h);
    const uint32_t t80 = locate_data_table(kToolOffsetLayout, h);
    if (t40 == 0 || t17 == 0 || t80 == 0) return kAbsent;
    const uint32_t p = static_cast<uint32_t>(path);
    layout->dwUnitFlagAddress = t40 + kPathConfigStride * p + 20;
    layout->dwDecimalsAddress = t17 + 12 * p + 8;
    layout->dwFigures4 = fetch_one_u32(t17 + 12 * p + 4, h);
    const uint32_t b = t80 + kLayoutStride * p;
    layout->dwWord0 = fetch_one_u32(b, h);
    layout->dwWord4 = fetch_one_u32(b + 4, h);
    if (layout->dwWord4 != 0) {
        // The record the path refers to must be one of the node's paths.
        const int32_t q = static_cast<int32_t>(fetch_one_u32(b + 8, h));
        if (q < 0 || q >= kMaxPaths) return kPastEnd;
        layout->dwWord6 = fetch_one_u32(t80 + kLayoutStride * static_cast<uint32_t>(q), h);
    } else {
        layout->dwWord6 = layout->dwWord0;
    }
    for (uint32_t j = 0; j < kLayoutColumns; ++j) {
        ToolOffsetColumn& c = layout->Columns[j];
        uint8_t present = 0;
        fetch_bytes(b + 12 + 4 * j, &present, 1, h);
        c.cPresent = present;
        if (present == 0) continue;
        fetch_bytes(b + 13 + 4 * j, &c.cAreaIndex, 1, h);
        c.wWord = fetch_one_u16(b + 14 + 4 * j, h);
    }
    return kDone;
}

int32_t read_dt_pmacro_areas(LibHandle* h, int32_t path, PcodeAreas* areas) {
    const uint32_t t = locate_data_table(kPcodeAreas, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + 40u * static_cast<uint32_t>(path);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t a = r + 16 * k;
        if (fetch_one_u32(a, h) == 0) {
            areas->dwCounts[k] = 0;
            areas->wWords[k] = 0;
        } else {
            areas->dwCounts[k] = fetch_one_u32(a + 8, h);
            areas->wWords[k] = fetch_one_u16(a + 12, h);
        }
    }
    return kDone;
}

int32_t read_dt_pmacro_kind_flag(LibHandle* h, int32_t path, int32_t kind, uint8_t* present) {
    if (kind < 0 || kind > 2) return kTooSmall;
    const uint32_t t = locate_data_table(kPcodeKinds, h);
    if (t == 0) return kAbsent;
    fetch_bytes(t + 4u * static_cast<uint32_t>(path) + static_cast<uint32_t>(2 - kind), present, 1, h);
    return kDone;
}

int32_t read_dt_pmacro_ext_area(LibHandle* h, int32_t path, PcodeExtArea* area) {
    const uint32_t t = locate_data_table(kPcodeExt, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + 24u * static_cast<uint32_t>(path);
    if (fetch_one_u32(r + 12, h) == 0) return kPastEnd;
    area->dwCount = fetch_one_u32(r + 16, h);
    area->wWord = fetch_one_u16(r + 20, h);
    fetch_bytes(r + 22, &area->cByte, 1, h);
    return kDone;
}

}  // namespace dt
