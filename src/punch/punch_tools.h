// Punch presses: the implementations behind the exports of
// include/nclink_punch.h. The remote executor calls them without the
// exports' fronts, so each checks its own numbers, counts and zones.
#pragma once

#include <cstdint>

#include "nclink_punch.h"
#include "src/frame/libhandle.h"
#include "src/tools/common.h"

namespace punch {

constexpr int32_t kPunchChunk = NCL_PUNCH_TOOLS_PER_CALL;
constexpr int32_t kMultiChunk = NCL_MULTI_TOOLS_PER_CALL;
constexpr uint32_t kPunchToolBytes = sizeof(PunchToolRecord);
constexpr uint32_t kMultiToolBytes = sizeof(MultiToolRecord);

// Byte `index` of the current path's PunchPathFlags (0 where there is none).
constexpr int kPathFlagCount = 6;
uint8_t path_flag(LibHandle* h, int index);
// The flags of the current path (no reset of the call context).
int16_t get_tool_data_flag(LibHandle* h);
int16_t get_multi_tool_flag(LibHandle* h);
int16_t get_multi_tool_flag2(LibHandle* h);
// True when the path offers multi-tool data.
bool multi_tools_available(LibHandle* h);
using frame::set_detail_error;

// --- Control data, tool table description, tool lists ---------------------------
int32_t read_tool_control_data(LibHandle* h, PunchControlRecord* record);
int32_t write_tool_control_data(LibHandle* h, const PunchControlRecord* record);
int32_t read_punch_tool_info(LibHandle* h, PunchToolInfoRecord* record);
// One call of at most 14 (15) records from `start`: *chunk the records of
// the call (out: the records done), *total raised by them. Reads check the
// numbers against `info` (3 or 2); writes send one request.
int32_t read_punch_tool_data(LibHandle* h, uint16_t start, int16_t* chunk, int16_t* total, PunchToolRecord* records,
                             const PunchToolInfoRecord* info);
int32_t read_multi_tool_data(LibHandle* h, uint16_t start, int16_t* chunk, int16_t* total, MultiToolRecord* records,
                             const PunchToolInfoRecord* info);
int32_t write_punch_tool_data(LibHandle* h, int16_t start, int16_t* chunk, int16_t* total,
                              const PunchToolRecord* records);
int32_t write_multi_tool_data(LibHandle* h, int16_t start, int16_t* chunk, int16_t* total,
                              const MultiToolRecord* records);

// The list of *count records from `start` in calls of 14 (15), for the
// fronts and the remote rows alike: 1 when the table description cannot be
// read, 3 a bad start, 2 a bad count (both with *count 0); else *count the
// records done and the first failing call's result, or 0.
enum class PunchList : uint8_t { Tools, MultiTools };
int32_t run_punch_list(LibHandle* h, PunchList kind, bool write, int16_t start, int16_t* count, void* records);

// --- Zones --------------------------------------------------------------------
int32_t read_safety_zones(LibHandle* h, int16_t first, int16_t* count, SafetyZoneRecord* records);
int32_t write_safety_zones(LibHandle* h, int16_t first, int16_t* count, const SafetyZoneRecord* records);
int32_t read_tool_zones(LibHandle* h, int16_t first, int16_t* count, ToolZoneRecord* records);
int32_t write_tool_zones(LibHandle* h, int16_t first, int16_t* count, const ToolZoneRecord* records);
int32_t read_set_zone(LibHandle* h, int16_t* zone);
int32_t write_set_zone(LibHandle* h, int16_t zone);
int32_t read_active_tool_zone(LibHandle* h, ActiveToolZoneRecord* record);

// --- Single items ---------------------------------------------------------------
// The item record the item steps exchange: a 32-bit value slot (a 16-bit
// value stands in it as a 32-bit integer) and a second one for pairs.
struct PunchItem {
    uint16_t wTool;
    uint16_t wItem;
    int32_t iValue[2];
    int16_t wDecimals;
};
int32_t read_punch_item(LibHandle* h, uint16_t* kind, PunchItem* item);
int32_t write_punch_item(LibHandle* h, int16_t type, PunchItem* item);
// item->wTool is unused: `number` goes to the controller.
int32_t read_punch_item_indirect(LibHandle* h, uint32_t number, uint16_t* kind, PunchItem* item);
// Direction 0: into a PunchItemRecord, 1: into a PunchItemIndirectRecord
// (both by kind, from `item`); 2: from a PunchItemRecord into `item` by type.
void convert_punch_item_record(uint16_t kind_or_type, PunchItem* item, void* caller, int direction);

}  // namespace punch
