// A machine-state node that also keeps restart values, the operator panel,
// the clock and the maintenance lists, with a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "nclink_cnc.h"
#include "sim/catalogue_builder.h"
#include "sim/panel_sim.h"
#include "sim/state_sim.h"
#include "tests/state/state_fixture.h"

namespace paneltest {

// Parameter 9928 with the operator panel and its sixteen general signals.
constexpr double kPanelWithSignals = 0xA0;

class PanelTest : public statetest::StateTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start_panel(sim::NodeModel{});
    }
    // As StateTest::start, with the restart, clock and panel tables, and
    // parameters 9928 (`param9928`) and 7200.
    void start_panel(const sim::NodeModel& m, double param9928 = kPanelWithSignals, double param7200 = 0,
                     const std::vector<int>& absent = {}) {
        close();
        model = m;
        rebuild(model);
        sim::build_state_tables(node(), model);
        sim::build_panel_tables(node(), model);
        std::vector<sim::ParamDef> defs = {
            {9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(model.capability)}},
            {13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(model.status_param_byte)}},
            statetest::common_param(9928, param9928), statetest::common_param(7200, param7200)};
        sim::build_catalogue(node(), model, defs);
        for (int t : absent) sim::remove_table(node(), t);
        handle = open();
    }
    sim::PanelSimData& data() { return sim::panel_data(node()); }
    CncDetailError detail() {
        CncDetailError e{};
        cnc_getdtailerr(handle, &e);
        return e;
    }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
};

}  // namespace paneltest
