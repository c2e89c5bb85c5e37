// A controller with the history store and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_history.h"
#include "sim/catalogue_builder.h"
#include "sim/exec_tables.h"
#include "sim/history_sim.h"
#include "sim/model.h"
#include "sim/settings_sim.h"
#include "src/frame/libhandle.h"
#include "src/history/history.h"
#include "tests/support/fixture.h"

namespace histtest {

class HistoryTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // A one-path node whose transfer selector is `selector`; parameter 3112
    // says whether the operator-message history is in use, 3195 whether the
    // key history is switched off.
    void start(uint16_t selector = 4, bool om_history = true, bool keys_off = false) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        sim::NodeModel nm = sim::make_node(1, 3, 1);
        nm.transfer_selector = selector;
        rebuild(nm);
        std::vector<sim::ParamDef> params = {
            {3112, sim::ParamType::Byte, sim::ParamKind::Common, 0, {om_history ? 4.0 : 0.0}},
            {3195, sim::ParamType::Byte, sim::ParamKind::Common, 0, {keys_off ? 32.0 : 0.0}},
        };
        sim::install_settings_sim(node(), nm, params, {}, true, false);
        hsim = sim::install_history_sim(node());
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    // The commands of the logged requests, in order.
    std::vector<uint16_t> commands() {
        std::vector<uint16_t> out;
        for (const auto& c : log()) out.push_back(c.command);
        return out;
    }
    // Stops the recording and forgets what that sent.
    void stop() {
        ASSERT_EQ(cnc_stopophis(handle), 0);
        clear_log();
    }

    std::shared_ptr<sim::HistorySim> hsim;
    uint16_t handle = 0;
};

}  // namespace histtest
