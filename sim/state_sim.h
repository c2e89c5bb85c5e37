// The machine-state side of the simulated controller: the answers of the
// operation commands, the system software and hardware lists and the
// language change, and the tables the machine-state readers need beyond the
// standard node. Later families add their handlers and tables here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

// One entry of the controller's software list: a number and ten bytes.
struct SoftwareEntry {
    uint16_t number;
    std::array<uint8_t, 10> bytes;
};

// One entry of the hardware list: two words and six halves.
struct HardwareEntry {
    uint32_t words[2];
    uint16_t halves[6];
};

// What the machine-state handlers answer and remember, per node.
struct StateSimData {
    int32_t language = 0;           // kept by the language change
    uint16_t software_word = 0x0102;
    std::vector<SoftwareEntry> software;
    std::vector<HardwareEntry> hardware;
    // When nonzero, the lists answer this many entries whatever was asked
    // (a controller that answers more than it was asked for).
    uint32_t force_answer_count = 0;
};

// The machine-state data of a node (created on first use).
StateSimData& state_data(NodeSim& node);

// Mailbox handlers of the machine-state requests (part of the standard node).
void install_state_handlers(NodeSim& node);

// Tables of the machine-state readers: positions, feed, spindle and status
// tables, modal and name tables, the interpolation bytes of data tables 99
// and 118. Call before the node is opened.
void build_state_tables(NodeSim& node, const NodeModel& model);

// The standard node with every machine-state table.
void build_state_node(NodeSim& node, const NodeModel& model = NodeModel{});

// The two bytes of data table 99 (118 for the background) of a path.
void put_ipltp(NodeSim& node, int table, int path, uint8_t first, uint8_t second);

}  // namespace sim
