// FL-net functions of the option board. The remote command executor calls
// these implementations directly with the handle part of its work area.
#pragma once

#include <cstdint>

#include "nclink_boards.h"
#include "src/frame/libhandle.h"

namespace boards {

constexpr uint16_t kFlntReadParam = 0x0301;
constexpr uint16_t kFlntWriteParam = 0x0302;
constexpr uint16_t kFlntReadEntry = 0x0303;
constexpr uint16_t kFlntReadNodeInfo = 0x0304;
constexpr uint16_t kFlntReadNetwork = 0x0305;
constexpr uint16_t kFlntFunction306 = 0x0306;
constexpr uint16_t kFlntReadLog = 0x0307;
constexpr uint16_t kFlntClearLog = 0x0308;
constexpr uint16_t kFlntReadMessage = 0x0309;
constexpr uint16_t kFlntClearMessage = 0x030A;

int16_t read_flnt_param(LibHandle* h, FlntParamRecord* param);
int16_t write_flnt_param(LibHandle* h, const FlntParamPrefix* prefix, const FlntParamWriteRecord* param);
int16_t read_flnt_entry(LibHandle* h, FlntEntryRecord* entry);
int16_t read_flnt_node_info(LibHandle* h, uint16_t node, FlntNodeRecord* info);
int16_t read_flnt_network(LibHandle* h, FlntNetworkRecord* network);
int16_t send_flnt_function_306(LibHandle* h);
int16_t read_flnt_log(LibHandle* h, FlntLogRecord* log);
int16_t clear_flnt_log(LibHandle* h);
int16_t read_flnt_message(LibHandle* h, int16_t first, int16_t second, int16_t third, FlntMessageRecord* message);
int16_t clear_flnt_message(LibHandle* h);

}  // namespace boards
