// Direct reads of the controller's tool-offset memory, and the conversion of
// its 8-byte reals that the mofs table shares.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/datatables/dtaccess.h"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

namespace offsets {

// Direct-reader results.
constexpr int32_t kReaderDone = 0;
constexpr int32_t kReaderMissing = -1;     // a table or the second-set bias is missing
constexpr int32_t kReaderNoColumn = -2;    // column absent, out of range or in an area the map does not have
constexpr int32_t kReaderBadNumber = -3;
constexpr int32_t kReaderBadCount = -4;
constexpr int32_t kReaderBadLayout = -5;   // the map gives no elements per block

constexpr uint32_t kMapAreas = 12;
constexpr uint32_t kColumns = 32;
constexpr uint32_t kRealWidth = 8;

// A stored real as {value, decimal places}: divided by 127 (inch unit) or 50,
// limited by the decimal places, rounded half away from zero.
ScaledValue convert_offset_real(double stored, uint32_t unit, uint32_t decimals);

// One element of an offset area: an 8-byte real or a byte.
struct OffsetArea {
    uint32_t base, width, stride, per_block;
};
OffsetArea map_area(const ToolOffsetMemoryMap& map, uint32_t index);

// Reads one column for *count consecutive numbers from `number`; a negative
// column is the second set of column -column.
int32_t read_dt_tool_offsets(const ToolOffsetMemoryMap* map, const ToolOffsetLayout* layout, int32_t column,
                             uint32_t number, int32_t* count, int32_t values[], int32_t decimals[], LibHandle* h);
int32_t read_dt_tool_offsets_bg(const ToolOffsetMemoryMap* map, const ToolOffsetLayout* layout, int32_t column,
                                uint32_t number, int32_t* count, int32_t values[], int32_t decimals[], LibHandle* h);
// The byte bias of a second-set column (data table 170).
int32_t read_dt_second_set_bias(uint32_t column, uint32_t* bias, LibHandle* h);

}  // namespace offsets
