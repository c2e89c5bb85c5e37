// The simulated controller's restart information and overstore area, its
// software operator panel and menu switches, its clock and timers and its
// periodic-maintenance lists. It keeps what it is given and answers it back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

// A status the library decodes as "no such item" (3) and one it decodes as
// a refused value (5).
constexpr uint16_t kPanelStatusBadNumber = 12;
constexpr uint16_t kPanelStatusBadData = 14;

struct PanelSimData {
    // Restart values of commands 0x1015 .. 0x1018 (answered in full).
    std::vector<uint32_t> restart[4] = {std::vector<uint32_t>(35), {0, 0}, {0}, {0}};
    int32_t restart_axis = -2;  // second argument of the last restart-axis mark, -2: none
    std::array<uint8_t, 4> overstore_codes{};
    std::array<int32_t, 4> overstore_values{};
    std::array<uint32_t, 4> overstore_mode{};
    uint32_t overstore_changes = 0;
    std::array<uint32_t, 13> panel{};    // by controller signal index
    std::array<uint32_t, 16> general{};  // general signals
    std::array<std::array<uint8_t, 8>, 16> names{};
    std::array<uint32_t, 16> menu{};
    int32_t fail_panel_signal = -1;  // this signal's write is refused (5)
    std::map<uint32_t, std::array<uint32_t, 2>> timers;
    std::array<std::array<uint8_t, 62>, 10> pm_names{};
    std::array<std::array<uint8_t, 80>, 10> pm_items{};  // link layout
    // When nonzero, list answers (restart values, maintenance records) carry
    // this many entries whatever was asked.
    uint32_t force_answer_count = 0;
};

PanelSimData& panel_data(NodeSim& node);

// Mailbox handlers (part of the standard node).
void install_panel_handlers(NodeSim& node);

// The block counters (data table 14) and the clock (data table 70).
void build_panel_tables(NodeSim& node, const NodeModel& model);
void put_block_count(NodeSim& node, int path, uint32_t count);

}  // namespace sim
