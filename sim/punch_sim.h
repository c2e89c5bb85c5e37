// The controller side of a punch press: the tool and multi-tool tables of
// path 1 (data tables 198 to 200 with the tool memory behind them), the
// parameters of the tool control data and the zones, the path flags read at
// node open, and the two table writes and the tool-number request. Written
// records land in the tool memory, so a later read shows them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

struct PunchModel {
    int16_t tools = 40;
    int16_t multi_tools = 10;
    // The path flags (parameters 9957, 16282, 9982, 16500).
    bool tool_data = true, multi = true, multi2 = true, zones = true, eight_zones = true, centred = false;
    uint8_t zone_counts = 0x30;  // parameter 16503: bit 4 eight safety zones, bit 5 sixteen tool zones
    int32_t tool_axis = 0;       // node-wide axis of control item 4 (data table 200 word 2)
    int32_t zone_axis = 1;       // node-wide axis of the zone decimals (word 4)
    uint16_t active_zone = 1;    // the controller's 0-based active tool zone
    bool param_16503 = true;     // false: the catalogue has no parameter 16503
    int32_t set_zone = 2;        // parameter 16534
    uint16_t item1_size = 4;     // size of tool item 1 (2 or 4; others make it unusable)
    bool tables = true;          // false: no data tables 198 to 200
};

struct PunchSim {
    PunchModel model;
    uint32_t base = 0;                 // link address of the tool arrays
    uint32_t offsets[20] = {};
    uint16_t widths[32] = {};
    uint16_t write_status = 0;         // nonzero: 0x21B4 and 0x21B5 fail with it
    int16_t detail[2] = {};            // the answer words of a failed write
    int32_t answer_records = -1;       // >= 0: a write answers that many records taken
    std::map<uint32_t, uint16_t> resolved = {{77, 3}, {78, 5003}};  // 0x220C: number -> tool
};

// The parameters a punch press keeps (control data, zones, set zone, flags).
std::vector<ParamDef> punch_catalogue(const NodeModel& node, const PunchModel& m = {});

// Lays out the tool tables and memory (tools and multi-tools filled with
// values of their number) and installs the handlers. The catalogue of
// punch_catalogue must be in place before the node opens.
std::shared_ptr<PunchSim> install_punch_sim(NodeSim& node, const PunchModel& m = {});

// The tool memory: an integer item, or a real item as the controller keeps
// it (units of 10^-9 mm for linear items, 10^-8 for angles and inch items).
// `array` is the index of the item's offset in data table 199.
uint32_t punch_integer(const NodeSim& node, const PunchSim& s, int array, uint16_t width, uint16_t number);
double punch_real(const NodeSim& node, const PunchSim& s, int array, uint16_t number);
void put_punch_real(NodeSim& node, const PunchSim& s, int array, uint16_t number, double stored);

}  // namespace sim
