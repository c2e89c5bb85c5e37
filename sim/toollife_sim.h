// The controller side of tool life management: the groups of each path kept
// as a model and laid out in data tables 138 to 140 (sim::build_tool_life),
// requests 0x2032 to 0x203C, 0x2121 and 0x2122 that change the model and lay
// it out again (so a later direct read shows the write), 0x10B0 clearing a
// group's count, and 0x10AF answering from a list of groups that need a tool
// exchange. Fault knobs make any request answer with a status.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/exec_tables.h"
#include "sim/sim.h"

namespace sim {

struct ToolLifeSim {
    int paths = 1;
    std::vector<ToolLifeModel> models;        // one per path
    std::vector<uint32_t> exchange;           // groups that need a tool exchange, ascending (every path)
    std::map<uint16_t, uint16_t> status;      // by command: answer with this status, change nothing
    std::map<uint32_t, uint16_t> clear_status;  // 0x10B0 by group: answer with this status
    int16_t refusal_word = 0;                 // the first answer word of a refusal
    // Lays out the models again (after a test changed them).
    void lay_out(NodeSim& node) const;
};

// Lays out `models` (one per path; an empty one per missing path) and installs
// the handlers.
std::shared_ptr<ToolLifeSim> install_toollife_sim(NodeSim& node, std::vector<ToolLifeModel> models);

// A path's groups as the machines of the simulator program present them.
ToolLifeModel demo_tool_life(uint32_t groups = 20, uint32_t tools_per_group = 4);

}  // namespace sim
