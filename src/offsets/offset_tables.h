// The mofs table, tool geometry size records and the work-setting error block.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "nclink_offsets.h"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

namespace offsets {

constexpr int16_t kMofsNumbers = 10;
constexpr int16_t kMofsTypes = 8;

int16_t read_mofs(LibHandle* h, uint32_t number, uint16_t type, uint32_t* last, uint32_t* count, ScaledValue* out);
int16_t write_mofs(LibHandle* h, int16_t number, int16_t type, int16_t item, int32_t value);
int16_t clear_mofs(LibHandle* h, int16_t number, uint16_t type);
// Results 0, -1 data table 145 missing, -2 area outside 0..4, -3 number
// outside 1..10, -4 count below 1, -5 the area has no elements per block.
int32_t read_dt_mofs(const ToolOffsetLayout* layout, uint32_t area, uint32_t number, int32_t* count, uint32_t column,
                     int32_t values[5], int32_t decimals[5], LibHandle* h, uint32_t path);

int16_t read_tlgeomsize(LibHandle* h, int16_t kind, int16_t start, int16_t* count, TlGeomSizeRecord* records);
int16_t read_tlgeomsize_ext(LibHandle* h, int16_t kind, int16_t start, int16_t* count, TlGeomSizeExtRecord* records);
int16_t write_tlgeomsize(LibHandle* h, int16_t kind, int16_t extra, int16_t start, int16_t* count,
                         const TlGeomSizeRecord* records);
int16_t write_tlgeomsize_ext(LibHandle* h, int16_t kind, int16_t extra, int16_t start, int16_t* count,
                             const TlGeomSizeExtRecord* records);

int16_t read_wseterror(LibHandle* h, int16_t p1, int16_t p2, int16_t p3, WsetErrorRecord* record);
int16_t write_wseterror(LibHandle* h, int16_t p1, int16_t p2, int16_t p3, const WsetErrorRecord* record);

}  // namespace offsets
