// Declarative controller model and the builders that lay it out in a
// simulated node's memory: the descriptor directory in the node window, the
// data-table directory with its numbered tables, and the controller
// directory. A test says what the controller is ("a 2-path lathe, 3 axes and
// 1 spindle per path"), not where its bytes lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct PathModel {
    bool lathe = false;        // path type word 2 (else 1)
    uint32_t kind_word = 1;    // data table 40 +4
    int axes = 3;
    int servo_axes = -1;       // -1: as many as axes
    int spindles = 1;
    int current_spindle = 0;   // data table 40 +28 (+32 is this path)
    uint32_t unit_flag_a = 0;
    uint32_t unit_flag_b = 0;
    int32_t ref_axis = 0;
    uint32_t word40 = 0;
    uint32_t gcode_system = 0;
    uint32_t word48 = 0;
};

struct NodeModel {
    std::vector<PathModel> paths = std::vector<PathModel>(1);
    int32_t axis_max = 32;       // data table 0 +4
    int32_t spindle_max = 8;     // data table 166 +20
    uint32_t node_kind = 0;      // data table 0 +0
    uint32_t node_word36 = 0;
    uint32_t model_word = 1;     // data table 236 +0 (0: no table 236)
    char text1[4] = {'A', 'B', 'C', 'D'};
    char text2[4] = {'E', 'F', 'G', 'H'};
    char type_code[4] = {'3', '0', 'I', ' '};  // data table 0 +48
    int32_t spindle_count52 = -1; // data table 0 +52 (-1: total spindles)
    uint32_t limit_a = 4;         // data table 166 +0
    uint32_t limit_b = 12;        // data table 166 +4
    bool table_166 = true;
    bool table_153 = true;
    uint16_t transfer_selector = 0;  // data table 153 +0
    int16_t dtsv_word = 0;           // data table 153 +2
    uint8_t transfer_flags = 0;      // data table 153 +4
    bool axis_maps = true;           // data tables 41, 42, 91
    int mailboxes_per_class = 5;     // items of descriptors 4, 5, 10, 11
    uint16_t command_variant_word = 0;  // window 0xD0000
    uint16_t transfer_descriptor_count = 0;
    // The parameters a full open reads (the catalogue of data tables 45, 46,
    // 47 and 52): the capability parameter and the status parameter byte.
    bool catalogue = true;
    uint8_t capability = 1;           // parameter 9968
    uint8_t status_param_byte = 0;    // parameter 13104

    int axis_total() const;
    int servo_axis_total() const;
    int spindle_total() const;
};

// "2-path lathe, 3 axes and 1 spindle per path" in one call.
NodeModel make_node(int paths, int axes, int spindles, bool lathe = false);

// Where the builder puts things (window offsets and link words).
constexpr uint32_t kWinDescriptorBase = 0x10000;
constexpr uint16_t kDirectorySpace = 3;
constexpr uint32_t kDirectoryOffset = 0;
constexpr uint32_t kDirectoryEntries = 240;
constexpr uint16_t kMailboxSpace = 4;
constexpr uint16_t kMemorySpace = 7;  // macro, P-code, C-executor and SRAM areas, tool data

// Lays out the model in the node's memory (the node should be fresh).
void build_node(NodeSim& node, const NodeModel& model);

// Data-table directory editing.
uint32_t table_address(const NodeSim& node, int table);  // link address, 0 when absent
uint32_t add_table(NodeSim& node, int table, uint32_t bytes);  // returns the link address
void remove_table(NodeSim& node, int table);
void set_directory_state(NodeSim& node, int32_t state);
void set_directory_count(NodeSim& node, int32_t count);
// Puts an entry value directly (0 or negative: absent).
void set_table_entry(NodeSim& node, int table, int32_t entry);

// Controller-order access inside a table: offsets from the table's start.
void table_put_u16(NodeSim& node, int table, uint32_t offset, uint16_t value);
void table_put_u32(NodeSim& node, int table, uint32_t offset, uint32_t value);
void table_put_bytes(NodeSim& node, int table, uint32_t offset, const void* data, uint32_t n);
uint32_t table_get_u32(const NodeSim& node, int table, uint32_t offset);
uint16_t table_get_u16(const NodeSim& node, int table, uint32_t offset);

// Splits a link address into the simulator's space and offset.
inline uint16_t space_of(uint32_t link) { return static_cast<uint16_t>((link >> 26) & 0x1F); }
inline uint32_t offset_of(uint32_t link) { return link & 0x3FFFFFFu; }

// Descriptor access (window offsets).
uint32_t descriptor_offset(const NodeSim& node, uint16_t number);

}  // namespace sim

namespace sim {

// The machines the simulator program serves. Each row describes one coherent
// controller; build_machine (sim/standard_node.h) lays it out and installs
// every family's simulator part on it, so a row says what the machine is and
// never how a family serves it. Families built later (tools, diagnosis, the
// gateway streams, display emulation) install their simulator parts in
// build_machine too, for every row, and add a column here only when the
// machines differ in them.
struct MachinePath {
    int axes = 3;
    int spindles = 1;
    bool lathe = false;
    int32_t spindle_rpm = 0;  // the speed every spindle of the path turns at
};

struct MachineModel {
    const char* name;
    const char* summary;           // what `ctrlsim --help` says of it
    std::vector<MachinePath> paths;
    int32_t axis_max = 32;         // axes a path's records hold
    int32_t spindle_max = 8;
    bool ethernet = false;         // the embedded Ethernet board
    bool fieldbus_master = false;  // a PROFIBUS master on the option board
    int pmc_paths = 1;
    bool tool_management = false;  // parameters 9995, 9906, 13210 and data tables 190 and 210
    uint32_t tool_offset_split = 0;  // paths after the first: tool offsets above it from a high base
};

// Every machine, in the order `ctrlsim --help` lists them; nullptr for an
// unknown name.
const std::vector<MachineModel>& machine_models();
const MachineModel* find_machine(const std::string& name);

// The node model of a machine.
NodeModel node_model_of(const MachineModel& machine);

}  // namespace sim
