// The controller side of parameters, settings and diagnosis data: writable
// catalogue parameters (a written value reads back), the diagnosis model
// (numbers, types, kinds and values) with its range table and the tables that
// serve a few numbers directly, and the answers of the parameter services and
// measurement requests. Tool-management tables are laid out on request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

struct DiagDef {
    int32_t number;
    uint8_t type_code;             // 1..8 as the controller codes them
    uint8_t kind = 0;              // 1 per axis, 2 per spindle, 3 per path, 4 per unit, else one value
    std::vector<int32_t> values;   // per element (node-wide axis, spindle, path, unit); missing ones are 0
    int32_t decimals = 0;
    uint8_t code = 0;              // record byte +77
    uint32_t flags = 0;            // record word +80
};

struct SettingsSim {
    NodeModel model;
    std::vector<ParamDef> params;
    std::vector<DiagDef> diags;
    uint16_t write_status = 0;     // answer status of parameter writes
    uint32_t sram_records = 100;   // records the SRAM status list holds
    std::vector<uint32_t> cnc_id = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    std::vector<uint32_t> palaxis = {7, 8, 9};
};

// Lays out the catalogue of `params` (plus the parameters a node open reads)
// and the diagnosis table of `diags` in `node` and installs the handlers;
// call it before the node is opened. Diagnosis numbers 308, 309, 445 and 752
// are also placed in their direct tables when `direct_tables` is set; the
// parameter write handler is installed when `writable` is set (the standard
// node leaves it out: frame tests use the write command as one without a
// handler).
std::shared_ptr<SettingsSim> install_settings_sim(NodeSim& node, const NodeModel& model,
                                                  std::vector<ParamDef> params = {}, std::vector<DiagDef> diags = {},
                                                  bool direct_tables = true, bool writable = true);

// The value a catalogue parameter holds now (element e of its array).
double param_value(const NodeSim& node, const SettingsSim& s, int32_t number, uint32_t element);

// Tool-management tables of one path: 198 (layout block, base, zone word),
// 199 (array offsets) and 200 (increment words). Returns the base address of
// the tool data arrays.
struct ToolTables {
    uint16_t widths[32] = {};      // tool items 1..16, then multi-tool items
    uint32_t offsets[20] = {};     // added to the base
    uint32_t words[15] = {};
    uint16_t zone = 0;
};
uint32_t build_tool_tables(NodeSim& node, const ToolTables& t);

}  // namespace sim
