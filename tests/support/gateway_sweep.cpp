#include "tests/support/gateway_sweep.h"

#include <string>

#include "nclink_cnc.h"
#include "src/frame/attach.h"

namespace testsupport {

void gateway_link_fault_sweep(SimLibrary& lib, const GatewayRun& run, const GatewaySweepOptions& o) {
    // A keeper handle keeps the node connected across the failed runs, as in
    // the handle sweep.
    uint16_t keeper = 0;
    ASSERT_EQ(cnc_allclibhndl2(o.node, &keeper), 0);
    const Holdings before = holdings();
    alignas(8) uint8_t area[NCL_GATEWAY_WORK_AREA_SIZE];
    GatewayWorkArea* work = reinterpret_cast<GatewayWorkArea*>(area);
    GatewayErrors e;
    auto prepare = [&] {
        ASSERT_EQ(eth_workinit(work, static_cast<uint16_t>(o.node), 0, &e.err, &e.detail_no, &e.detail_data),
                  NCL_GATEWAY_WORK_AREA_SIZE);
        if (o.reread) frame::set_node_opened(o.node, 0);
        if (!o.run_opens) {
            uint8_t reply[NCL_GATEWAY_INIT_REPLY_SIZE];
            ASSERT_GT(eth_init(work, reply, 0, &e.err, &e.detail_no, &e.detail_data), 0);
        }
    };
    auto close = [&] { return eth_exit(work, 0, &e.err, &e.detail_no, &e.detail_data); };

    prepare();
    ASSERT_EQ(run(work, e), o.expected) << "the fault-free run, err " << static_cast<int16_t>(e.err);
    close();
    prepare();
    const uint64_t start = lib.ctrl.transfers;
    ASSERT_EQ(run(work, e), o.expected) << "the fault-free run";
    const uint64_t calls = lib.ctrl.transfers - start;
    close();
    ASSERT_EQ(holdings(), before) << describe(holdings());
    EXPECT_GT(calls, 0u) << "a run without driver calls sweeps nothing";

    uint64_t position = 0;
    for (uint64_t i = 1; i <= calls; i = i < o.dense ? i + 1 : i + o.stride) {
        if (!o.group.holds(position++)) continue;
        SCOPED_TRACE("link fails at call " + std::to_string(i) + " of " + std::to_string(calls));
        prepare();
        lib.ctrl.fail_link_after(i);
        const int32_t r = run(work, e);
        lib.ctrl.heal_link();
        if (o.reset) o.reset();
        const int16_t err = static_cast<int16_t>(e.err);
        EXPECT_EQ(r, -1);
        EXPECT_TRUE(is_link_error(err) || (o.run_opens && err == -3)) << "err " << err;
        EXPECT_EQ(close(), -1);
        if (o.reread) {
            // A failed re-read may leave the node's areas given back until
            // the node reads again; nothing else may differ, and nothing may
            // pile up (the clean re-read below counts everything).
            Holdings now = holdings();
            EXPECT_LE(now.heap_blocks, before.heap_blocks) << describe(now);
            now.heap_blocks = before.heap_blocks;
            ASSERT_EQ(now, before) << describe(holdings());
        } else {
            ASSERT_EQ(holdings(), before) << describe(holdings());
            frame::set_node_opened(o.node, 1);
        }
    }
    if (o.reread) {
        // The node reads again cleanly once the link is back, and holds what
        // it held before the sweep.
        prepare();
        ASSERT_EQ(run(work, e), o.expected) << "the re-read after the sweep";
        close();
        ASSERT_EQ(holdings(), before) << describe(holdings());
    }
    ASSERT_EQ(cnc_freelibhndl(keeper), 0);
}

}  // namespace testsupport
