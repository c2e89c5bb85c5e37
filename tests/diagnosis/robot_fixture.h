// A controller with the robot connection, the 3-D interference check and
// dynamic graphics, and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_robot.h"
#include "sim/model.h"
#include "sim/robot_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace robottest {

class RobotTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // A node of `paths` milling paths with the three parts; without
    // `graphics` the node has no data table 185 and no ring.
    void start(int paths = 2, bool graphics = true, sim::GraphicsLayout layout = default_layout()) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        rebuild(sim::make_node(paths, 3, 1));
        rsim = sim::install_robot_sim(node(), static_cast<uint32_t>(paths));
        tsim = sim::install_tdi_sim(node());
        if (graphics) gsim = sim::install_graphics_sim(node(), static_cast<uint32_t>(paths), layout);
        handle = open();
        clear_log();
    }
    // Position path 0, graphics path 1, a start argument of 0x55.
    static sim::GraphicsLayout default_layout() {
        sim::GraphicsLayout l;
        l.size = 64;
        l.start_argument = 0x55;
        l.position_path = 0;
        l.graphics_path = 1;
        return l;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }

    std::shared_ptr<sim::RobotSim> rsim;
    std::shared_ptr<sim::TdiSim> tsim;
    std::shared_ptr<sim::GraphicsSim> gsim;
    uint16_t handle = 0;
};

}  // namespace robottest
