/*
 * Turns a column code and a run of offset numbers into addresses in the controller's offset
 * memory, and reads and converts the elements stored there. Both readers check the start number
 * and count, find the column through the layout and the map, fetch the unit and decimal places
 * once, and then work out one address per number. The foreground reader steps through blocks and
 * can add a second-set bias; the background reader uses a single stride. The caller's count is cut
 * at the layout's last number once the checks have passed.
 */
#include "src/offsets/tool_offset_memory.h"

#include <algorithm>
#include <cstring>

namespace offsets {
namespace {

constexpr uint32_t kSecondSetTable = 170;
constexpr uint16_t kBiasMissing = 0xFFFF;

// The largest magnitude, in units of the last decimal place. convert_offset_real passes decimals -
// unit, so 4 decimals with unit 1 ask for 3 places and get the default, 9999999.
int32_t limit_for(uint32_t places) {
    switch (places) {
        case 2: return 999999;
        case 4: return 99999999;
        case 5:
        case 6: return 999999999;
        default: return 9999999;
    }
}

struct Column {
    OffsetArea area;
    uint32_t offset;
};

int32_t locate_column(const ToolOffsetMemoryMap& map, const ToolOffsetLayout& layout, int32_t column, Column* out) {
    if (column < 0 || column >= static_cast<int32_t>(kColumns)) return kReaderNoColumn;
    const ToolOffsetColumn& c = layout.Columns[column];
    // The area index is tested before map_area, which indexes the map's entries without a check of
    // its own.
    if (c.cPresent == 0 || c.cAreaIndex >= kMapAreas) return kReaderNoColumn;
    out->area = map_area(map, c.cAreaIndex);
    out->offset = c.wWord;
    return kReaderDone;
}

int32_t check_start(const ToolOffsetLayout& layout, uint32_t number, const int32_t* count) {
    if (*count < 1) return kReaderBadCount;
    // The signed cast turns away 0 and also anything from 2^31 up, so the readers start from a
    // positive number.
    if (static_cast<int32_t>(number) < 1 || number > layout.dwFigures4) return kReaderBadNumber;
    return kReaderDone;
}

// The element index of a number: numbers above the split start at the high base.
uint32_t element_of(const ToolOffsetLayout& layout, uint32_t number) {
    // The index counts from one: with a base of 1, number 1 gives index 1. Both readers subtract 1
    // before they address memory.
    const uint32_t base = number > layout.dwWord4 ? layout.dwWord0 : layout.dwWord6;
    return base + number - 1;
}

void convert_element(uint32_t width, const uint8_t* raw, uint32_t unit, uint32_t decimals, int32_t* value,
                     int32_t* places) {
    // Any width other than 8 is taken as a single unscaled byte, so unit and decimals play no
    // part.
    if (width != kRealWidth) {
        *value = raw[0];
        *places = 0;
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, raw, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    const ScaledValue v = convert_offset_real(d, unit, decimals);
    *value = v.iValue;
    *places = v.iDecimals;
}

}  // namespace

ScaledValue convert_offset_real(double d, uint32_t unit, uint32_t decimals) {
    d = unit != 0 ? d / 127.0 : d / 50.0;
    const double limit = limit_for(decimals - unit);
    if (d > limit || d < -limit) d = d > 0 ? limit : -limit;
    // Half a unit away from zero makes the integer conversion round: with unit 0, a stored 125.0
    // becomes 2.5 and then 3.0, and -125.0 becomes -3.0. A NaN passes both limit comparisons
    // unchanged and reaches this point.
    d = d > 0 ? d + 0.5 : d - 0.5;
    // A stored value that is not a number reads as 0 rather than as whatever
    // the conversion makes of it.
    if (d != d) d = 0;
    return ScaledValue{dt::double_to_int(d), static_cast<int32_t>(decimals)};
}

OffsetArea map_area(const ToolOffsetMemoryMap& map, uint32_t index) {
    const ToolOffsetMapEntry& e = map.Entries[index];
    return OffsetArea{e.dwWords[0], e.dwWords[1], e.dwWords[2], e.dwWords[3]};
}

// Groups of columns share one word of the table. For column 9 the word is 0, and a stored 12 gives
// 12 * 8 = 96 bytes; column 19 uses its word unscaled. On failure *bias is left as it was.
int32_t read_dt_second_set_bias(uint32_t column, uint32_t* bias, LibHandle* h) {
    const uint32_t t = dt::locate_data_table(kSecondSetTable, h);
    if (t == 0) return kReaderMissing;
    uint32_t word;
    if (column >= 7 && column <= 12) word = 0;
    else if (column >= 16 && column <= 18) word = 1;
    else if (column >= 13 && column <= 15) word = 2;
    else if (column == 19) word = 3;
    else if (column >= 20 && column <= 22) word = 4;
    else return kReaderNoColumn;
    const uint16_t w = dt::fetch_one_u16(t + 2 * word, h);
    if (w == kBiasMissing) return kReaderMissing;
    *bias = column == 19 ? w : static_cast<uint32_t>(w) * 8u;
    return kReaderDone;
}

int32_t read_dt_tool_offsets(const ToolOffsetMemoryMap* map, const ToolOffsetLayout* layout, int32_t column,
                             uint32_t number, int32_t* count, int32_t values[], int32_t decimals[], LibHandle* h) {
    if (const int32_t r = check_start(*layout, number, count); r != kReaderDone) return r;
    uint32_t bias = 0;
    // The sign only marks the second set. It must be dropped before locate_column, which refuses
    // negative columns; from there on the two sets differ only by the bias added to each address.
    if (column < 0) {
        column = -column;
        if (const int32_t r = read_dt_second_set_bias(static_cast<uint32_t>(column), &bias, h); r != kReaderDone)
            return r;
    }
    Column c{};
    if (const int32_t r = locate_column(*map, *layout, column, &c); r != kReaderDone) return r;
    // per_block divides the element index in the loop below, so zero has to be refused here.
    if (c.area.per_block == 0) return kReaderBadLayout;
    const uint32_t unit = dt::fetch_one_u32(layout->dwUnitFlagAddress, h);
    const uint32_t places = dt::fetch_one_u32(layout->dwDecimalsAddress, h);
    dt::PageCursor cursor{};
    dt::open_page_cursor(&cursor, h);
    *count = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(layout->dwFigures4) - number + 1, *count));
    // The count is already cut: with 400 numbers in the layout, a start of 390 and a request for
    // 50, it is 11.
    for (int32_t k = 0; k < *count; ++k) {
        const uint32_t e = element_of(*layout, number + static_cast<uint32_t>(k)) - 1;
        const uint32_t block = e / c.area.per_block;
        // With 100 elements per block, element 250 lies in block 2 at position 50. The column
        // offset counts elements and is scaled by the width; the strides and the bias are added
        // without that scaling.
        const uint32_t address = c.area.base + block * map->dwBlockStride + c.offset * c.area.width +
                                 (e - block * c.area.per_block) * c.area.stride + bias;
        uint8_t raw[8] = {};
        if (c.area.width == kRealWidth) dt::read_paged_u64(address, raw, 1, &cursor);
        else dt::read_paged_bytes(address, raw, 1, &cursor);
        convert_element(c.area.width, raw, unit, places, &values[k], &decimals[k]);
    }
    return kReaderDone;
}

int32_t read_dt_tool_offsets_bg(const ToolOffsetMemoryMap* map, const ToolOffsetLayout* layout, int32_t column,
                                uint32_t number, int32_t* count, int32_t values[], int32_t decimals[], LibHandle* h) {
    if (const int32_t r = check_start(*layout, number, count); r != kReaderDone) return r;
    // No bias is looked up in this reader, so a second-set column cannot be served.
    if (column < 0) return kReaderNoColumn;
    Column c{};
    if (const int32_t r = locate_column(*map, *layout, column, &c); r != kReaderDone) return r;
    const uint32_t unit = dt::fetch_one_u32(layout->dwUnitFlagAddress, h);
    const uint32_t places = dt::fetch_one_u32(layout->dwDecimalsAddress, h);
    *count = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(layout->dwFigures4) - number + 1, *count));
    for (int32_t k = 0; k < *count; ++k) {
        const uint32_t idx = element_of(*layout, number + static_cast<uint32_t>(k));
        const uint32_t address = c.area.base + (idx - 1) * c.area.stride + c.offset * c.area.width;
        uint8_t raw[8] = {};
        if (c.area.width == kRealWidth) dt::fetch_u64(address, raw, 1, h);
        else dt::fetch_bytes(address, raw, 1, h);
        convert_element(c.area.width, raw, unit, places, &values[k], &decimals[k]);
    }
    return kReaderDone;
}

}  // namespace offsets
