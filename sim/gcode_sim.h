// The controller's answers to the position presets, the compensation
// readouts, the 3-D data reads and the pulse clears, and the per-path tables
// of the next-block pair and the repeat counter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

using Element = std::array<uint32_t, 4>;
using ValuePair = std::array<uint32_t, 2>;

struct GCodeSimData {
    // Status answered to a command instead of 0 (for example 9 for a bad
    // item), with the element count the answer then carries.
    std::map<uint16_t, uint16_t> status;
    std::map<uint16_t, int16_t> status_count;
    // Compensation answers (commands 0x002D .. 0x0034), 16-byte elements.
    std::map<uint16_t, std::vector<Element>> compensation;
    // 3-D data per set (index 0: set 1): axis numbers and value pairs of
    // commands 0x0028 .. 0x002A.
    std::array<std::vector<uint32_t>, 2> axis_numbers = {std::vector<uint32_t>{0, 1, 2, 3, 4},
                                                         std::vector<uint32_t>{0, 1, 2, 3, 4}};
    std::map<uint16_t, std::array<std::vector<ValuePair>, 2>> pairs;
    bool set2_unavailable = false;
};

GCodeSimData& gcode_data(NodeSim& node);

// Handlers of the requests above (part of the standard node). The presets
// 0x2001 and 0x201A set the relative positions (data table 4) and the
// absolute positions (data table 5) of the axes they name.
void install_gcode_handlers(NodeSim& node, const NodeModel& model);

// Data tables 81 (two words per path) and 130 (a counter per path).
void build_gcode_tables(NodeSim& node, const NodeModel& model);

}  // namespace sim
