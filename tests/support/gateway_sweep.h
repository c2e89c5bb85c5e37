// The link-fault sweep of the gateway entries: a work area prepared by
// eth_workinit and opened by eth_init (unless the entry swept opens it
// itself), the link failing at call 1, 2, 3, ... of the entry, and eth_exit
// after each failed run.
#pragma once

#include <cstdint>
#include <functional>

#include "nclink_gateway.h"
#include "tests/support/fixture.h"

namespace testsupport {

struct GatewayErrors {
    uint16_t err = 0, detail_no = 0, detail_data = 0;
};
using GatewayRun = std::function<int32_t(GatewayWorkArea* work, GatewayErrors& e)>;

struct GatewaySweepOptions {
    uint32_t node = 0;
    uint64_t dense = 200;
    uint64_t stride = 97;
    bool run_opens = false;  // the entry swept is eth_init: the area is only prepared
    // With run_opens: the node is marked not opened before each run, as a
    // link error leaves it, so eth_init reads it again in place beside the
    // keeper handle and that re-read is swept too.
    bool reread = false;
    int32_t expected = 0;    // what the run gives on a healthy link
    std::function<void()> reset;
    FaultPointGroup group;   // the fault points this run tries (all by default)
};

// Every failed run gives -1 with a link error in err (or -3, the refused
// node, where an open fails at the node check), its eth_exit gives -1, and
// nothing stays held: holdings and node connections are as before.
void gateway_link_fault_sweep(SimLibrary& lib, const GatewayRun& run, const GatewaySweepOptions& options = {});

}  // namespace testsupport
