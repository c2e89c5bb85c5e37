// Small questions about the node and the current path, answered from the
// NodeContext or the live counts of data table 40.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

namespace frame {

struct TransferDescriptor {
    uint16_t wWord0;
    uint16_t wWord1;
    uint32_t dwOffset;
};

// Controller type codes with special treatment (two characters, first in
// the high byte).
constexpr uint16_t kTypeCodeParamFlags = 0x504D;      // "PM"
constexpr uint16_t kTypeCodesAlt[2] = {0x3136, 0x3138};  // "16", "18"
constexpr uint16_t kTypeCodesNodeMax[5] = {0x3341, 0x3342, 0x3343, 0x3344, 0x3345};  // "3A".."3E"
constexpr int kTypeCodesNodeMaxSpindles = 4;  // the first four also for spindles

constexpr uint16_t kKindCodeT = 0x2054;  // " T"
constexpr uint16_t kKindCodeM = 0x204D;  // " M"
constexpr uint16_t kKindCodeW = 0x2057;  // " W"

NodeContext* get_node_context(LibHandle* h);
PathRecord* get_path_record(LibHandle* h);
void select_path(LibHandle* h, uint16_t number);
int16_t read_transfer_descriptor(LibHandle* h, uint16_t n, TransferDescriptor* out);
uint16_t get_controller_type_code(LibHandle* h);
uint16_t get_path_kind_code(LibHandle* h);
uint16_t get_path_type_code(LibHandle* h);
uint16_t get_path_axis_count(LibHandle* h);
uint16_t get_path_servo_axis_count(LibHandle* h);
uint16_t get_path_spindle_count(LibHandle* h);
uint16_t get_node_axis_total(LibHandle* h);
uint16_t get_node_servo_axis_total(LibHandle* h);
uint16_t get_node_spindle_total(LibHandle* h);
uint16_t get_max_axes(LibHandle* h);
uint16_t get_max_spindles(LibHandle* h);
bool has_8digit_prog_numbers(LibHandle* h);
uint16_t get_tool_offset_kind_code(LibHandle* h);

uint16_t query_alt_controller_type(LibHandle* h);
uint16_t query_path_type_w(LibHandle* h);
uint16_t query_path_kind_code(LibHandle* h);
uint16_t query_live_spindle_count(LibHandle* h);
uint16_t query_node_spindle_total(LibHandle* h);
uint16_t query_max_axes(LibHandle* h);
uint16_t query_max_spindles(LibHandle* h);
uint16_t query_path_axis_count(LibHandle* h);
uint16_t query_path_servo_axis_count(LibHandle* h);
uint16_t query_path_spindle_count(LibHandle* h);
uint16_t query_max_axes_compat(LibHandle* h);
uint16_t query_program_digits(LibHandle* h);
uint16_t query_tool_offset_kind_code(LibHandle* h);
uint16_t query_offset_kind10_flag(LibHandle* h);

}  // namespace frame
