// The gateway link-fault sweep over one batch of records: the batch
// through eth_remotecontrol with the link failing at call 1, 2, 3, ... of
// the batch (every one up to `dense`, then every `stride`th).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/gateway/gateway_fixture.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {

// `reset` runs after each failed run (a board, say, frees what the run left
// posted); the healthy run must give more than `at_least` bytes. `group`
// picks the fault points this run tries (all by default).
inline void sweep_batch(testsupport::SimLibrary& lib, const std::vector<Request>& records,
                        std::function<void()> reset = nullptr, uint64_t dense = 120, uint64_t stride = 29,
                        int32_t at_least = 2, testsupport::FaultPointGroup group = {}) {
    const std::vector<uint8_t> wire = encode(records);
    auto run = [&](GatewayWorkArea* w, testsupport::GatewayErrors& e) {
        std::vector<uint8_t> rq = wire;
        std::vector<uint8_t> rs(gateway::kResponseBufferBytes);
        return eth_remotecontrol(w, rq.data(), rs.data(), 0, &e.err, &e.detail_no, &e.detail_data);
    };
    alignas(8) uint8_t area[432] = {};
    GatewayWorkArea* w = reinterpret_cast<GatewayWorkArea*>(area);
    testsupport::GatewayErrors e;
    ASSERT_EQ(eth_workinit(w, 0, 0, &e.err, &e.detail_no, &e.detail_data), 432);
    uint8_t reply[360];
    ASSERT_EQ(eth_init(w, reply, 0, &e.err, &e.detail_no, &e.detail_data), 360);
    const int32_t expected = run(w, e);
    eth_exit(w, 0, &e.err, &e.detail_no, &e.detail_data);
    ASSERT_GT(expected, at_least) << e.err << " " << e.detail_no;
    testsupport::GatewaySweepOptions o;
    o.expected = expected;
    o.dense = dense;
    o.stride = stride;
    o.reset = std::move(reset);
    o.group = group;
    testsupport::gateway_link_fault_sweep(lib, run, o);
}

}  // namespace gatewaytest
