// The simulated controller's work and fixture offsets, work shift,
// volumetric data, M-code group table, interference sets, contour-tuning
// services and jog-MDI data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

struct WorkOffsetModel {
    uint32_t standard = 7;      // work offsets 0 .. standard - 1 (answer of 0x0013)
    uint32_t additional = 48;   // further ones (answer of 0x0014)
    uint32_t intchk_sets = 10;  // interference sets (answer of 0x005B)
    uint16_t second_bank = 0;   // data table 170 +10; 0 places the second shift bank behind the first
    bool second_bank_missing = false;  // 0xFFFF at data table 170 +10
    bool volccomp = false;             // data table 19 with the words 100, 101, 102
};

// Everything the requests keep that is not in controller memory.
struct WorkOffsetStore {
    // Fixture offsets by (number, path axis): {value, decimal places}.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int32_t, int32_t>> fixtures;
    uint16_t active_fixture = 3;
    // Interference values by (set, position).
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int32_t, int32_t>> intchk;
    int32_t mgrp_values[500] = {};
    std::string mgrp_name_of_0 = "M-GROUP-0";  // names of the other entries: "M<number>"
    std::vector<int32_t> volc;  // 3 values per point, point 1 first
    std::vector<uint8_t> jog_block = std::vector<uint8_t>(640, 0);
    std::string jog_text;
    // Answer count of 0x0026 beyond the pairs asked (an oversize answer).
    int32_t extra_active_pairs = 0;
};

// Lays out data tables 76, 121, 93, 122, 170 (and 19 when asked) and installs the
// requests; the open's answers of 0x0013, 0x0014 and 0x005B follow `wm`.
WorkOffsetStore& install_work_offset_sim(NodeSim& node, const NodeModel& model, const WorkOffsetModel& wm = {});
WorkOffsetStore& work_offset_store(NodeSim& node);

// Controller memory of the offsets by node-wide axis index.
void put_work_offset_real(NodeSim& node, uint32_t number, uint32_t node_axis, double real, bool background = false);
double get_work_offset_real(const NodeSim& node, uint32_t number, uint32_t node_axis);
// kind 0 shft, 1 sfms; bank 0 or 1; background: the background shft set.
void put_work_shift_real(NodeSim& node, uint32_t kind, uint32_t bank, uint32_t node_axis, double real);
double get_work_shift_real(const NodeSim& node, uint32_t kind, uint32_t bank, uint32_t node_axis);
void put_work_shift_real_bg(NodeSim& node, uint32_t node_axis, double real);

}  // namespace sim
