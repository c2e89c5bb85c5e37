// The controller's name, clock, key-history, execution and tool-life tables,
// and the controller's side of the two things in them that move: the option
// handshake of data table 150 and the write counter of the execution ring.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

// Areas that these tables point to (clock block, ring texts, lock list, group
// records) live in a space of their own.
constexpr uint16_t kExecAreaSpace = 11;

using ExecReadHook = std::function<void(Controller&, const Transfer&)>;

// ---- Names (data tables 44, 181, 77, 35), one record per node-wide row ----
void build_name_tables(NodeSim& node, const NodeModel& model);
// The name fields hold at most 8 bytes (4 for table 181); `bytes` beyond are
// dropped, `length` is stored as given.
void put_axis_name(NodeSim& node, int node_axis, int32_t length, std::string_view bytes, uint32_t word = 0);
void put_axis_name_ext(NodeSim& node, int node_axis, int16_t length, std::string_view bytes);
void put_spindle_name(NodeSim& node, int node_spindle, int form, int32_t length, std::string_view bytes);
void put_spindle_name_word(NodeSim& node, int node_spindle, uint32_t word);
// Byte +5 of the spindle's control signals (bit 1 selects name form 1).
void put_spindle_signal_byte5(NodeSim& node, int node_spindle, uint8_t value);

// ---- Clock (data table 70) ----
struct ClockModel {
    int16_t year = 26;  // stored minus 2000
    int16_t month = 4;
    int16_t day = 30;
    int16_t hour = 13;
    int16_t minute = 59;
    int16_t second = 7;
};
void build_clock(NodeSim& node, const ClockModel& clock);

// ---- Key-history ring (data table 147) ----
void build_key_ring(NodeSim& node, uint16_t read_index, uint16_t write_index);
uint8_t key_ring_slot(const NodeSim& node, uint32_t slot);
uint16_t key_ring_write_index(const NodeSim& node);

// ---- Execution rings (data tables 103 and 124) ----
struct ExecRingModel {
    uint32_t entries = 4;
    uint32_t slot_bytes = 32;
};
void build_exec_ring(NodeSim& node, int table, int paths, const ExecRingModel& ring);
// One half step of the controller's writer: an even counter starts the next
// entry (its text and length are written, the counter turns odd), an odd one
// finishes it. The text of block b is "N<b>".
void exec_ring_step(NodeSim& node, int table, int path);
// Two half steps with the given text.
void exec_ring_push(NodeSim& node, int table, int path, std::string_view text);
void set_exec_ring_counter(NodeSim& node, int table, int path, uint32_t counter);
uint32_t exec_ring_counter(const NodeSim& node, int table, int path);
void set_exec_ring_length(NodeSim& node, int table, int path, uint32_t entry, uint32_t length);
// The writer keeps moving while the library reads: after each read of the
// ring's counter word the controller takes `half_steps` half steps.
ExecReadHook exec_ring_moves(uint32_t node_number, const NodeSim& node, int table, int path, uint32_t half_steps);

// ---- Active pointer (data table 137) and its option handshake (150) ----
void build_active_pointer(NodeSim& node, int paths);
void put_active_pointer(NodeSim& node, int path, uint32_t pointer, std::string_view text, const uint8_t guard[4]);
void build_actpt_handshake(NodeSim& node, int paths);
struct ActptAnswer {
    int32_t unanswered_polls = 0;  // polls that still see no answer (-1: the controller never answers)
    uint8_t byte2 = 0;
    uint8_t byte3 = 0;
};
// The controller's side: when the request toggle (+0) differs from the answer
// toggle (+1) it answers after the library's read of +0 in the poll that
// follows `unanswered_polls` unanswered ones: +2 and +3 first, then +1.
ExecReadHook serve_actpt_handshake(uint32_t node_number, const NodeSim& node, int path, ActptAnswer answer);
void set_actpt_toggles(NodeSim& node, int path, uint8_t request, uint8_t answer);
uint8_t actpt_byte(const NodeSim& node, int path, uint32_t offset);
uint16_t actpt_request_word(const NodeSim& node, int path);
void put_actpt_request_word(NodeSim& node, int path, uint16_t value);

// ---- Program-lock list (data table 187) ----
struct ProgramLockEntry {
    bool in_use = true;
    std::string text1;  // stored in a 212-byte field (no terminator when it fills it)
    std::string text2;  // 36-byte field
};
void build_program_locks(NodeSim& node, const std::vector<ProgramLockEntry>& entries);
void set_program_lock_counter(NodeSim& node, uint32_t counter);

// ---- Tool life (data tables 138, 139, 140) ----
struct ToolEntryModel {
    uint32_t tool = 0;
    uint16_t state = 1;  // 0 ends the group's list
    uint16_t word8 = 0;
    uint16_t word10 = 0;
};
struct ToolGroupModel {
    uint16_t flags = 0x0001;  // bit 0 in use, bit 2 current entry valid, bit 3 divided units
    uint16_t current_entry = 0;
    uint32_t life = 0;
    uint32_t count = 0;
    uint32_t value = 0;  // word +12
    uint32_t word = 0;   // the group's word in the array of +20
    std::vector<ToolEntryModel> tools;
};
struct ToolLifeModel {
    uint32_t tools_per_group = 4;  // N
    std::vector<ToolGroupModel> groups;
    int16_t current_group = 0;
    uint16_t count_over = 0;
    int16_t id34 = 0;
    int16_t id36 = 0;
    int16_t divisor = 1;
    bool group_words = true;  // the array of per-group words exists
};
// Adds the tables for `paths` paths (once) and lays out path `path`.
void build_tool_life(NodeSim& node, int paths, int path, const ToolLifeModel& model);

}  // namespace sim
