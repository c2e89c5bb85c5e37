// A punch press: one milling path of three axes with the punch-press
// parameters and tool tables, and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_punch.h"
#include "sim/model.h"
#include "sim/punch_sim.h"
#include "sim/settings_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace punchtest {

// One entry of a parameter write: number, value, decimal places.
struct Written {
    uint32_t number;
    int32_t value;
    int32_t decimals;
    // Lets a test compare the whole list of writes, order included, with one EXPECT_EQ.
    bool operator==(const Written&) const = default;
};

class PunchTest : public testsupport::LibraryTest {
   protected:
    // A test that has freed the handle itself must leave 0 in it, or it would be freed a second
    // time here.
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // Can be called again within a test to change the machine: the old handle is freed before the
    // node is rebuilt, and the new one is opened last, with both simulator parts in place.
    void start(const sim::PunchModel& m = {}) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        nm = sim::make_node(1, 3, 1);
        rebuild(nm);
        settings = sim::install_settings_sim(node(), nm, sim::punch_catalogue(nm, m), {}, true, true);
        psim = sim::install_punch_sim(node(), m);
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    double param(int32_t number, uint32_t element = 0) { return sim::param_value(node(), *settings, number, element); }
    // The parameter writes logged.
    std::vector<Written> written() {
        std::vector<Written> out;
        for (const auto& c : log()) {
            if (c.command != 0x2017) continue;
            for (int16_t i = 0; i < c.count; ++i)
                out.push_back({sim::payload_u32(c, 4 * i + 2), static_cast<int32_t>(sim::payload_u32(c, 4 * i)),
                               static_cast<int32_t>(sim::payload_u32(c, 4 * i + 1))});
        }
        return out;
    }
    size_t requests(uint16_t command) {
        size_t n = 0;
        for (const auto& c : log()) n += c.command == command;
        return n;
    }

    sim::NodeModel nm;
    std::shared_ptr<sim::SettingsSim> settings;
    std::shared_ptr<sim::PunchSim> psim;
    // 0 means that no handle is open.
    uint16_t handle = 0;
};

}  // namespace punchtest
