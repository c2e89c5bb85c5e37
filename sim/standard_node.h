// A standard simulated controller: every table and every answer that a full
// node open and the first exports need, laid out from a model in one call.
// Tests change it afterwards ("remove data table 79", "parameter 9968 = 0").
#pragma once

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

constexpr uint16_t kStandardDisplayMode = 1;

void build_standard_node(NodeSim& node, const NodeModel& model = NodeModel{});

}  // namespace sim
