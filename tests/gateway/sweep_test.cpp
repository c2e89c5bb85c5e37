// The gateway entries through the link-fault sweep.
#include "tests/gateway/gateway_fixture.h"
#include "tests/gateway/test_rows.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using testsupport::GatewayErrors;

class GatewaySweepTest : public GatewayTest {};

TEST_F(GatewaySweepTest, Init) {
    testsupport::GatewaySweepOptions o;
    o.run_opens = true;
    o.expected = 360;
    testsupport::gateway_link_fault_sweep(*lib, [](GatewayWorkArea* w, GatewayErrors& e) {
        uint8_t reply[360];
        return eth_init(w, reply, 0, &e.err, &e.detail_no, &e.detail_data);
    }, o);
}

// The open after a link error: the node is read again in place while the
// keeper handle shares it. Its fault points in interleaved groups, one test
// each.
class GatewayRereadSweepTest : public GatewayTest,
                               public ::testing::WithParamInterface<testsupport::FaultPointGroup> {};

TEST_P(GatewayRereadSweepTest, InitReadingTheNodeAgain) {
    testsupport::GatewaySweepOptions o;
    o.run_opens = true;
    o.reread = true;
    o.expected = 360;
    o.dense = 120;
    o.stride = 4099;  // a re-read is some 120,000 link calls
    o.group = GetParam();
    testsupport::gateway_link_fault_sweep(*lib, [](GatewayWorkArea* w, GatewayErrors& e) {
        uint8_t reply[360];
        return eth_init(w, reply, 0, &e.err, &e.detail_no, &e.detail_data);
    }, o);
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, GatewayRereadSweepTest, ::testing::ValuesIn(testsupport::fault_point_groups(3)));

TEST_F(GatewaySweepTest, Exit) {
    testsupport::gateway_link_fault_sweep(*lib, [](GatewayWorkArea* w, GatewayErrors& e) {
        return eth_exit(w, 0, &e.err, &e.detail_no, &e.detail_data);
    });
}

TEST_F(GatewaySweepTest, RemoteControl) {
    Request pmc_record;
    pmc_record.cls = 2;
    pmc_record.command = 0x8012;
    Request path0;
    path0.path = 0;
    path0.command = 1;
    const std::vector<uint8_t> wire = encode({pmc_record, path0, Request{}});
    testsupport::GatewaySweepOptions o;
    o.expected = 2 + 3 * 16 + 4;  // the current PMC path as a big-endian u32
    testsupport::gateway_link_fault_sweep(*lib, [&](GatewayWorkArea* w, GatewayErrors& e) {
        std::vector<uint8_t> rq = wire;
        std::vector<uint8_t> rs(2910);
        return eth_remotecontrol(w, rq.data(), rs.data(), 0, &e.err, &e.detail_no, &e.detail_data);
    }, o);
}

TEST_F(GatewaySweepTest, RowsThatTransferInTheMiddleOfABatch) {
    Request read;
    read.command = kLinkRead;
    const std::vector<uint8_t> wire = encode({read, Request{}, read, read});
    testsupport::GatewaySweepOptions o;
    o.expected = 2 + 3 * 18 + 16;
    testsupport::gateway_link_fault_sweep(*lib, [&](GatewayWorkArea* w, GatewayErrors& e) {
        std::vector<uint8_t> rq = wire;
        std::vector<uint8_t> rs(2910);
        const gateway::ErrorWords words{&e.err, &e.detail_no, &e.detail_data};
        return gateway::gateway_guarded(reinterpret_cast<LibHandle*>(w), words, [&](LibHandle* h) {
            return gateway::run_remote_requests(h, rq.data(), rs.data(), &e.err, &e.detail_no, &e.detail_data,
                                                test_dispatch());
        });
    }, o);
}

}  // namespace
}  // namespace gatewaytest
