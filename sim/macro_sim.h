// The controller side of custom macro variables: the macro areas of data
// table 83 (local, #100 and #500 areas with their shared parts), the names of
// #500-#549 (154), the call levels and local frames (132, 133), system
// variables by request, and writes that store into the model so that a
// written value reads back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct MacroModel {
    uint32_t lowest = 1;           // answer of 0x0016
    uint32_t highest_local = 33;
    uint16_t layout_kind = 1;      // answer of 0x0017; 65535: the request fails
    bool areas = true;             // present byte of table 83
    bool has150 = true;
    uint32_t local_count = 33;
    uint32_t last100 = 199;
    uint32_t last500 = 999;
    uint32_t shared100 = 0;
    uint32_t shared500 = 0;
    uint16_t name_size = 17;       // table 154 name entry size (0: long names)
    bool names = true;
    bool frames = true;            // tables 132 and 133
    uint8_t level = 0;
};

struct MacroSim {
    MacroModel model;
    uint32_t local_area = 0, area100 = 0, area500 = 0, name_area = 0,
             frame_area = 0;
    std::map<uint32_t, std::pair<int32_t, int32_t>> system;  // {value, decimals}; {0, 1} vacant
};

constexpr uint64_t kVacantBits = ~uint64_t{0};

// Lays out the macro tables of path 0 and installs the handlers (call it
// before the node is opened; it answers the open-time requests too).
std::shared_ptr<MacroSim> install_macro_sim(NodeSim& node, const MacroModel& model = {});

// Variable values in controller memory (local variables: with a decimal
// shift byte k, the library reads value / 10^k).
void put_macro(NodeSim& node, const MacroSim& s, uint32_t number, double value, uint8_t shift = 0);
double get_macro(const NodeSim& node, const MacroSim& s, uint32_t number);
void put_macro_name(NodeSim& node, const MacroSim& s, uint32_t number, const char* name);
// Local variable `number` of call-level frame `frame` (0..10).
void put_local_frame(NodeSim& node, const MacroSim& s, uint32_t frame, uint32_t number, double value, uint8_t shift = 0);

// Real-time macro variables and I/O of path 0 (the answer of 0x0069 at open).
struct RtmSim {
    bool present = true;
    std::vector<double> set1 = std::vector<double>(10, 0.0);  // numbers 0 .. size-1 answer
    std::vector<double> set2 = std::vector<double>(5, 0.0);
    uint32_t count1 = 10, count2 = 5;                        // the counts the open receives
    int16_t take_limit = 32;                                  // values a write takes per request
    std::vector<uint8_t> enable = std::vector<uint8_t>(100, 0);
    std::vector<std::vector<uint8_t>> info;                   // 16-byte entries, controller order
    std::vector<std::vector<uint8_t>> ranges;                 // 16-byte entries, controller order
    uint8_t bit_result = 0x5A;
};

std::shared_ptr<RtmSim> install_rtm_sim(NodeSim& node, const RtmSim& model = {});

}  // namespace sim
