// The history rows against their implementations on a normal handle, and
// under link faults. The gateway's work area keeps its own recording flag,
// as every handle does, so each record meets the same state on both sides.
#include <cstring>

#include "sim/history_sim.h"
#include "sim/settings_sim.h"
#include "src/diagnosis/history.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using testsupport::record;

class HistoryRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::install_settings_sim(n, sim::NodeModel{},
                                  {{3112, sim::ParamType::Byte, sim::ParamKind::Common, 0, {4}}}, {}, true);
        hsim = sim::install_history_sim(n);
        hsim->ops.assign(3, sim::op_event(0, 1));
        hsim->alarms.resize(2);
        hsim->messages.resize(5);
    }
    std::shared_ptr<sim::HistorySim> hsim;
};

template <typename F>
auto no_payload(F f) {
    return [f](uint16_t h, std::vector<uint8_t>&) { return static_cast<int16_t>(f(record(h))); };
}
template <typename F>
auto count_read(F f) {
    return [f](uint16_t h, std::vector<uint8_t>& e) {
        uint32_t n = 0;
        const int16_t r = f(record(h), &n);
        put_bytes(e, n);
        return r;
    };
}

TEST_F(HistoryRowsTest, RowsAnswerAsTheirImplementations) {
    auto om_count = [](uint16_t h, std::vector<uint8_t>& e) {
        uint32_t n = 0;
        const int16_t r = history::read_om_history_count(record(h), &n);
        put_bytes(e, static_cast<uint16_t>(n));
        return r;
    };
    const std::vector<EquivalenceCase> cases = {
        {"105 while recording", rec(105), count_read(history::read_ophis_count), {back_swap(1)}},
        {"103 stop", rec(103), no_payload(history::stop_operation_history)},
        {"105 count", rec(105), count_read(history::read_ophis_count), {back_swap(1)}},
        {"107 alarm count", rec(107), count_read(history::read_almhis_count), {back_swap(1)}},
        {"436 message count", rec(436), om_count, {back_swap(0)}, true},
        {"108 first alarm form", rec(108, 1, 2, 1),
         [](uint16_t h, std::vector<uint8_t>&) {
             uint32_t last = 2, n = 2;
             uint8_t out[120];
             return history::read_alarm_history(record(h), 1, 1, &last, &n, out);
         }},
        {"109 clear", rec(109, 2), no_payload([](LibHandle* h) { return history::clear_operation_history(h, 2); })},
        {"436 after the clear", rec(436), om_count, {back_swap(0)}, true},
        {"112 as 103 while stopped", rec(112), no_payload(history::stop_operation_history)},
        {"104 start", rec(104), no_payload(history::start_operation_history)},
        {"113 as 104 while recording", rec(113), no_payload(history::start_operation_history)},
        {"116 as 109", rec(116, 0xFFFF), no_payload([](LibHandle* h) { return history::clear_operation_history(h, -1); })},
        {"436 while recording", rec(436), om_count, {back_swap(0)}, true},
    };
    for (const EquivalenceCase& c : cases) run_case(c);
    EXPECT_EQ(hsim->last_clear, -1);
}

TEST_F(HistoryRowsTest, RowsPassTheLinkFaultSweep) {
    const std::vector<uint8_t> wire = encode({rec(103), rec(105), rec(107), rec(436), rec(109, 1), rec(104)});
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
    ASSERT_GT(expected, 2) << e.err << " " << e.detail_no;
    testsupport::GatewaySweepOptions o;
    o.expected = expected;
    testsupport::gateway_link_fault_sweep(*lib, run, o);
}

}  // namespace
}  // namespace gatewaytest
