// Direct readers of tool-management data, machine-option memory areas and
// robot interface signals, for the tool-management, diagnosis and SRAM
// backup code. Results: 0, -1 a table absent, and the codes listed.
#pragma once

#include <cstdint>

#include "nclink_settings.h"
#include "src/frame/libhandle.h"

namespace dt {

constexpr int kToolInfoWords = 51;
constexpr int kToolPathWords = 15;
constexpr int kToolOffsetWords = 20;
constexpr int kRobotAreaBytes = 32;
constexpr int kRobotSignals = 16;
constexpr uint8_t kScaledOutOfRange = 255;  // decimal-places byte of a value that failed its range check

// info: kToolInfoWords words.
int32_t read_dt_tool_info(LibHandle* h, uint32_t path, uint16_t* info);
uint16_t get_tool_item_mask(const uint16_t* info);
uint16_t get_multi_tool_item_mask(const uint16_t* info);
int32_t read_dt_tool_path_record(LibHandle* h, int32_t path, uint32_t* out15);
int32_t read_dt_tool_array_offsets(LibHandle* h, int32_t path, uint32_t* out20);
// Tools first .. first + *count - 1 into records[0 .. *count - 1].
int32_t read_dt_tool_data(LibHandle* h, uint32_t path, uint16_t first, const int16_t* count, const uint8_t* options3,
                          ToolDataRecord* records, const uint16_t* info);
int32_t read_dt_multi_tool_data(LibHandle* h, uint32_t path, uint16_t first, const int16_t* count,
                                const uint8_t* options3, MultiToolRecord* records, const uint16_t* info);
int32_t read_dt_active_tool_zone(LibHandle* h, int32_t path, int16_t* out);
int32_t read_dt_sram_area(uint32_t* address, uint32_t* size, LibHandle* h);
int32_t read_dt_cb_memory(uint32_t offset, uint32_t length, uint8_t* out, LibHandle* h);
int32_t write_dt_cb_memory(uint32_t offset, int32_t length, const uint8_t* data, LibHandle* h);
// Kind 0, 1: the area's 32 bytes; kind 2: 16 signal bytes and 16 extra bytes.
// -4 kind above 2, -6 an area address of 0.
int32_t read_dt_robot_signals(LibHandle* h, uint8_t kind, uint8_t* out, uint8_t* extra16);

// A controller double scaled to an integer with decimal places: *decimals
// 255 (and 0) when the value fails its range check or is not finite.
enum class ScaledItem : uint8_t { LinearSigned, LinearUnsigned, InchAware, Angle };
int32_t scale_tool_value(double stored, ScaledItem item, int32_t code, bool inch, bool no_inch, uint8_t* decimals);

}  // namespace dt
