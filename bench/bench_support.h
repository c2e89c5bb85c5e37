// The library attached over an in-process simulated controller with a
// zero-latency link and a virtual clock, shared by the benchmarks.
#pragma once

#include "nclink_cnc.h"
#include "sim/model.h"
#include "sim/standard_node.h"
#include "sim/sim.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/session.h"
#include "src/platform/platform.h"

namespace benchsupport {

struct BenchLibrary {
    explicit BenchLibrary(const sim::NodeModel& model = sim::NodeModel{}) {
        plat::set_object_prefix("nclbench_");
        clock.install();
        for (sim::NodeSim& n : ctrl.nodes) sim::build_standard_node(n, model);
        sim::install_in_process(&ctrl);
        frame::process_attach();
    }
    ~BenchLibrary() {
        frame::process_detach(false);
        sim::install_in_process(nullptr);
        clock.uninstall();
    }
    uint16_t open() {
        uint16_t h = 0;
        cnc_allclibhndl2(0, &h);
        return h;
    }
    sim::Controller ctrl;
    sim::VirtualClock clock;
};

}  // namespace benchsupport
