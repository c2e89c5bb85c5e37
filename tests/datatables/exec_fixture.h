// A two-path node with a handle on it for the name, clock, execution and
// tool-life reader tests, and the link-fault sweep of a reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "nclink_cnc.h"
#include "sim/exec_tables.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace exectest {

// Path 0: 3 axes, 2 spindles; path 1: 2 axes, 2 spindles (node-wide axes 3
// and 4, spindles 2 and 3), so a reader that forgets the map reads path 0's
// records.
inline sim::NodeModel two_path_model() {
    sim::NodeModel m = sim::make_node(2, 3, 2);
    m.paths[1].axes = 2;
    return m;
}

using Build = std::function<void(sim::NodeSim&)>;
using Reader = std::function<int32_t(LibHandle*, int32_t path)>;

class ExecTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start();
    }
    void TearDown() override {
        close();
        testsupport::LibraryTest::TearDown();
    }
    // A fresh controller with the tables `build` adds, laid out before the
    // open (the node keeps a table's address once found).
    void start(const Build& build = {}) {
        close();
        rebuild(model);
        if (build) build(node());
        handle = open();
    }
    void close() {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
    }
    // The handle's record with a fresh call context, as callers pass it.
    LibHandle* h() {
        LibHandle* r = testsupport::record(handle);
        frame::reset_call_context(r);
        return r;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    void log_on() {
        ctrl().clear_log();
        ctrl().logging = true;
    }
    std::vector<std::string> trace_off() {
        ctrl().logging = false;
        return ctrl().trace();
    }
    // Runs the reader through the front guard with the link failing at every
    // one of its transfers in turn.
    void sweep(const Reader& read) {
        testsupport::link_fault_sweep(*lib, [&](uint16_t handle) {
            return frame::guarded(handle, frame::kGuardPlain, [&](LibHandle* r) -> int16_t {
                frame::reset_call_context(r);
                return static_cast<int16_t>(read(r, 1));
            });
        });
    }

    sim::NodeModel model = two_path_model();
    uint16_t handle = 0;
};

}  // namespace exectest
