// A machine-state node (motion, modal and name tables) with a handle on it,
// for the machine-state family tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "nclink_cnc.h"
#include "sim/catalogue_builder.h"
#include "sim/motion_tables.h"
#include "sim/state_sim.h"
#include "tests/support/fixture.h"

namespace statetest {

class StateTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start(sim::NodeModel{});
    }
    void TearDown() override {
        close();
        testsupport::LibraryTest::TearDown();
    }
    // A fresh controller from `m` with the machine-state tables and, beside
    // the parameters every open reads, `params`; then a handle on it.
    void start(const sim::NodeModel& m, const std::vector<sim::ParamDef>& params = {},
               const std::vector<int>& absent = {}) {
        close();
        model = m;
        rebuild(model);
        sim::build_state_tables(node(), model);
        if (!params.empty()) {
            std::vector<sim::ParamDef> defs = {
                {9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(model.capability)}},
                {13104, sim::ParamType::Byte, sim::ParamKind::Common, 0,
                 {static_cast<double>(model.status_param_byte)}}};
            defs.insert(defs.end(), params.begin(), params.end());
            sim::build_catalogue(node(), model, defs);
        }
        for (int t : absent) sim::remove_table(node(), t);
        handle = open();
    }
    void close() {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    // A ScaledValue of a per-axis table, by path and axis within the path.
    void put_pos(int table, int axis, int32_t value, int32_t decimals = 3, int path = 0) {
        sim::put_axis_scaled(node(), model, table, path, axis, value, decimals);
    }

    sim::NodeModel model;
    uint16_t handle = 0;
};

// The position exports that share one signature.
using PositionExport = int16_t (*)(uint16_t, int16_t, int16_t, AxisPositionRecord*);
struct NamedPositionExport {
    const char* name;
    PositionExport fn;
};
inline constexpr NamedPositionExport kPositionExports[] = {
    {"cnc_absolute", cnc_absolute},         {"cnc_absolute2", cnc_absolute2},     {"cnc_relative", cnc_relative},
    {"cnc_relative2", cnc_relative2},       {"cnc_machine", cnc_machine},         {"cnc_distance", cnc_distance},
    {"cnc_distancem", cnc_distancem},       {"cnc_skip", cnc_skip},               {"cnc_srvdelay", cnc_srvdelay},
    {"cnc_accdecdly", cnc_accdecdly},       {"cnc_absolute_bg", cnc_absolute_bg}, {"cnc_relative_bg", cnc_relative_bg},
    {"cnc_machine_bg", cnc_machine_bg},     {"cnc_absolute_kzl", cnc_absolute_kzl},
};

// A per-axis byte parameter with these values for the node's axes.
inline sim::ParamDef axis_param(int32_t number, std::vector<double> values) {
    return sim::ParamDef{number, sim::ParamType::Byte, sim::ParamKind::PerAxis, 0, std::move(values)};
}
inline sim::ParamDef common_param(int32_t number, double value) {
    return sim::ParamDef{number, sim::ParamType::Byte, sim::ParamKind::Common, 0, {value}};
}

}  // namespace statetest
