// The controller's screen select (class 1, 0x2142): the screens selected,
// and a status to answer with.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/sim.h"

namespace sim {

constexpr uint16_t kScreenSelectCommand = 0x2142;

struct ScreenSim {
    std::vector<uint32_t> selected;  // the screen of each select taken
    uint16_t status = 0;             // nonzero: selects are answered with it
};

// Installs the handler on the node (again: a fresh record) and gives its record.
ScreenSim& install_screen_sim(NodeSim& node);

}  // namespace sim
