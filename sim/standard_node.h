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

#include <memory>

namespace sim {

struct MachineParts;  // what the machine's simulator parts keep (sim/standard_node.cpp)

// A whole machine on node 0 of a controller: the standard node of the
// machine's model and every family's simulator part with the data a user
// expects to see (parameters of every kind, macro and P-code variables,
// offsets, pitch data, a PMC with its objects, the option board where the
// machine has one, programs in folders, an alarm and an operator message).
// The other nodes are standard nodes of the same model. The returned parts
// must outlive every use of the controller; the servers stay installed on it.
struct Machine {
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    std::unique_ptr<MachineParts> parts;
    // Drops the request logs the servers keep (a long-running program calls
    // it now and then; hold the controller lock).
    void forget_logs();
};

std::unique_ptr<Machine> build_machine(Controller& c, const MachineModel& machine);

// What the machine's parameters, macro variables and tool offsets keep, for
// the checks of what the controller stored (hold the controller lock).
struct SettingsSim;
struct MacroSim;
struct ToolOffsetSim;
struct PmcLayout;
const SettingsSim* machine_settings(const Machine& m);
const MacroSim* machine_macros(const Machine& m);
const ToolOffsetSim* machine_tool_offsets(const Machine& m);
// Where the machine's PMC lies (its areas in the order of make_perm_pmc's).
const PmcLayout& machine_pmc_layout(const Machine& m);

// What the machine's catalogue and data hold, for the tests that check them.
namespace machine_data {
constexpr int32_t kWordParam = 7200;         // a common word parameter
constexpr int32_t kAxisRealParam = 1320;     // a real per axis (stroke limit)
constexpr int32_t kSpindleDWordParam = 4020; // a two-word per spindle
constexpr int32_t kProtectedParam = 3211;    // always withheld
constexpr uint32_t kToolOffsets = 64;        // tool offset numbers per path
}  // namespace machine_data

}  // namespace sim
