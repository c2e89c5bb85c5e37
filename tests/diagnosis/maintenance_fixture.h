// A controller with the maintenance functions (protection, guidance, remote
// diagnosis, the slave-controller manager, cb) and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_maintenance.h"
#include "sim/model.h"
#include "sim/protection_sim.h"
#include "sim/state_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace maintest {

inline std::vector<uint8_t> bytes_of(const char* s, size_t n) {
    std::vector<uint8_t> v(n, 0);
    std::memcpy(v.data(), s, std::min(n, std::strlen(s)));
    return v;
}

class MaintenanceTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // A milling node of one path, three axes and one spindle (the node can
    // have 32 axes per path), with the maintenance functions and a handle.
    void start(uint16_t transfer_selector = 0) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        sim::NodeModel nm = sim::make_node(1, 3, 1);
        nm.transfer_selector = transfer_selector;
        rebuild(nm);
        sim::build_state_tables(node(), nm);
        msim = sim::install_maintenance_sim(node());
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }

    std::shared_ptr<sim::MaintenanceSim> msim;
    uint16_t handle = 0;
};

}  // namespace maintest
