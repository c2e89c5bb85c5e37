// The controller side of tool offsets and their neighbours: the offset
// memory of every path as data tables 79 (map), 120 (background map), 80
// (layout), 17 (count and decimal places) and 170 (second-set biases) lay it
// out, with 8-byte reals (stored x50, or x127 with the inch unit flag) or
// bytes; optionally a page map that moves the first page of path 0's real
// area; offset writes (0x2003) that store into that memory; the open-time
// answers that describe the offset memory; and the small requests around
// tool offsets, the offset tables and pitch compensation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sim/sim.h"

namespace sim {

constexpr uint16_t kToolOffsetSpace = 15;

struct ToolOffsetModel {
    uint32_t memory_type = 1;  // answer word 0 of 0x0012 (10: memory type 4 of kind 10)
    uint32_t count = 0;        // offset numbers per path
    bool option_a = false, option_b = false, option_c = false, option_d = false;
    // Answers of 0x0013, 0x0014 and 0x005B; unset: left to whoever answers them already.
    std::optional<uint32_t> count13, count14, word5b;
    bool memory = true;        // lay out the offset memory (false: the open answers only)
    uint32_t decimals = 3;     // data table 17 +8
    uint32_t per_block = 50;   // elements per block of every area
    uint8_t area_shift = 0;    // added to every column's area index (12 or more: outside the map)
    // Nonzero: on every path after the first, numbers up to it lie from path
    // 0's base and the numbers above it from a high base past `count`.
    uint32_t split = 0;
    std::vector<int> byte_columns = {19};  // kept as bytes; every other column is an 8-byte real
    bool second_set = true;    // data table 170 (false: its bias words say "not available")
    bool background = true;    // data table 120
    bool relocate_page = false;
    // Hi-pitch table: values the controller holds, and whether a write's
    // answer gives the values taken as a negative count.
    std::vector<int32_t> hipitch = std::vector<int32_t>(300, 0);
    bool hipitch_negative_count = true;
    uint32_t hipitch_info = 0;
    // Tool geometry size records the controller holds (numbered from 1).
    int geometry_records = 100;
    int geometry_write_limit = 1000;  // a write of records past it is refused with 3 (first word 1)
    uint8_t tofs_enable = 1;
    uint32_t tlms[5] = {1, 2, 3, 4, 5};
};

struct ToolOffsetSim {
    ToolOffsetModel model;
    uint32_t paths = 1;
    // Link addresses of each path's areas.
    std::vector<uint32_t> real_base, byte_base, real_bg, byte_bg;
    uint32_t block_stride = 0;
    std::vector<uint8_t> wset_block = std::vector<uint8_t>(572, 0);
};

std::shared_ptr<ToolOffsetSim> install_tool_offset_sim(NodeSim& node, const ToolOffsetModel& model = {});
// The model of a node that keeps the standard open answers and lays out no
// offset memory: only the requests are answered.
ToolOffsetModel tool_offset_requests_only();

// The stored form of an offset: reals as the value in the path's decimal
// places x50 (x127 with the unit flag), bytes as they are.
void put_tool_offset(NodeSim& node, const ToolOffsetSim& s, uint32_t path, int column, uint32_t number, double value,
                     bool second = false);
double get_tool_offset(const NodeSim& node, const ToolOffsetSim& s, uint32_t path, int column, uint32_t number,
                       bool second = false);
// The stored real itself (no scaling).
void put_tool_offset_raw(NodeSim& node, const ToolOffsetSim& s, uint32_t path, int column, uint32_t number,
                         double stored);

}  // namespace sim
