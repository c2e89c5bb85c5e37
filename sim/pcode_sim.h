// The controller side of compiled-macro (P-code) variables on path 0: the
// sets (data table 123 and the 0x108A probes), areas 1 and 2 and the #90000
// area (82), the background #90000 area (107), the extended word area (168),
// and the requests that read and write the variables by number, storing into
// the model so that a written value reads back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "sim/sim.h"

namespace sim {

struct PcodeModel {
    bool sets[3] = {true, false, false};
    bool wide500 = true;           // #999 answers the probe: 500 #500 variables
    uint32_t area1_count = 100;
    uint16_t area1_size = 8;       // 2: 16-bit words
    uint32_t area2_count = 100;
    uint16_t area2_size = 8;
    bool area90000 = true;
    bool background = true;        // table 107
    bool ext = false;              // table 168 with an area
    uint32_t ext_count = 100;
    bool ext_numbering = false;
    int16_t take_limit = 32;       // values a write takes per request
};

struct PcodeSim {
    PcodeModel model;
    uint32_t area1 = 0, area2 = 0, area90000 = 0, background = 0, ext = 0;  // link addresses
    // Variables served by request, per (set, number); missing ones are vacant.
    std::map<std::pair<uint32_t, uint32_t>, double> vars;
};

// Lays out the tables and installs the handlers (before the node is opened).
std::shared_ptr<PcodeSim> install_pcode_sim(NodeSim& node, const PcodeModel& model = {});

// Memory-held values: numbers 10000-97999 (area 1, area 2, #90000).
void put_pcode(NodeSim& node, const PcodeSim& s, uint32_t number, double value);
double get_pcode(const NodeSim& node, const PcodeSim& s, uint32_t number);
void put_pcode_bg(NodeSim& node, const PcodeSim& s, uint32_t index, double value);
double get_pcode_bg(const NodeSim& node, const PcodeSim& s, uint32_t index);
void put_pcode_word(NodeSim& node, const PcodeSim& s, uint32_t index, uint16_t value);
uint16_t get_pcode_word(const NodeSim& node, const PcodeSim& s, uint32_t index);

}  // namespace sim
