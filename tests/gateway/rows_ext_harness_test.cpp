// The rows of commands 233 to 629 as a whole: random batches over the range
// (nothing written past the response buffer, nothing read past the records
// the batch declares) and the link-fault sweep over a batch with a row of
// each shape and every custom row of the range.
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "sim/board_sim.h"
#include "sim/edit_sim.h"
#include "sim/exec_tables.h"
#include "sim/state_sim.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

void lay_out_ext(sim::NodeSim& n) {
    sim::build_state_tables(n, sim::NodeModel{});
    sim::build_execution_tables(n, 1);
}

class ExtTableBatchTest : public EquivalenceTest {
   protected:
    void prepare() override { lay_out_ext(ctrl().nodes[0]); }
};

TEST_F(ExtTableBatchTest, RandomRecordsOverTheUpperCommandsStayInsideTheBuffers) {
    std::mt19937 g(20261229);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(g() % n); };
    int stopped = 0, answered = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<Request> records(1 + pick(8));
        for (Request& r : records) {
            r.path = static_cast<uint16_t>(pick(3));
            r.command = static_cast<uint16_t>(233 + pick(629 - 233 + 1));
            for (uint32_t& a : r.args) {
                switch (pick(5)) {
                    case 0: a = g(); break;
                    case 1: a = static_cast<uint32_t>(-static_cast<int32_t>(pick(8))); break;
                    case 2: a = pick(0x20000); break;
                    default: a = pick(40); break;
                }
            }
            r.arg5 = static_cast<uint16_t>(pick(4));
            r.payload.resize(pick(5) == 0 ? pick(700) : pick(40));
            for (uint8_t& b : r.payload) b = pick(3) == 0 ? 0 : static_cast<uint8_t>(g());
            if (pick(10) == 0) r.payload_length = static_cast<int>(r.payload.size() + 1 + pick(100));
        }
        const std::vector<uint8_t> wire = encode(records);
        const size_t shift = pick(8);
        // Exactly the batch's bytes, so ASan sees any read past them.
        std::unique_ptr<uint8_t[]> rq(new uint8_t[wire.size() + shift]);
        std::memcpy(rq.get() + shift, wire.data(), wire.size());
        std::unique_ptr<uint8_t[]> rs(new uint8_t[gateway::kResponseBufferBytes + pick(8)]);
        uint8_t* responses = rs.get() + (pick(2) == 0 ? 0 : 1);
        const int32_t r = gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
            return gateway::run_remote_requests(w, rq.get() + shift, responses, &err, &dno, &ddata,
                                                gateway::remote_dispatch());
        });
        if (r == -1) {
            ++stopped;
            ASSERT_EQ(static_cast<int16_t>(err), -17);
            ASSERT_TRUE(dno == 1 || dno == 2 || dno == 40) << dno;
            continue;
        }
        ++answered;
        ASSERT_GE(r, 2);
        ASSERT_LE(r, static_cast<int32_t>(gateway::kResponseBufferBytes));
        const std::vector<Response> out = decode(responses, r);
        ASSERT_EQ(out.size(), records.size());
        for (const Response& o : out) ASSERT_EQ(o.length, 16 + o.payload_length);
    }
    EXPECT_GT(stopped, 10);
    EXPECT_GT(answered, 10);
}

// One row of each shape of the range and every custom row (but the two
// board reads noted below), none of which ends the batch on this node.
std::vector<Request> ext_shapes_batch() {
    std::vector<uint8_t> path(256, 0);
    const char folder[] = "//CNC_MEM/USER/PATH1/";
    std::memcpy(path.data(), folder, sizeof folder);
    const std::vector<uint8_t> name = {'F', '.', 'T', 0};
    return {
        rec(247),                                         // fixed record
        rec(273, 1),                                      // count from the room, 2 -> 1
        rec(298, 2, 3, 1),                                // reals by a range
        rec(299, 2, 2, 1, 0, 0, wire_reals({{5, 3}})),    // reals in
        rec(278, 0xF0, 0, 0, 0, 0, wire32({0x30})),       // fixed request
        rec(242, 1, 2, 0, 0, 0, path),                    // path text
        rec(477, 1, 0, 0, 0, 0, std::vector<uint8_t>(8, 0)),  // doubles in, count out
        rec(233, 0, 2),                                   // custom rows from here
        rec(240, 1, 3, 0, 0, 0, path),
        rec(241, 1, 0, 0, 0, 0, path + name),
        rec(297, 0xFFFF),
        rec(306),
        rec(315, 1, 0, 2),
        rec(316, 0, 16),
        rec(317, 0, 0, 0, 0, 0, {1, 2, 3}),
        rec(318),
        rec(345),
        rec(347),
        rec(355, 1, 2, 0),
        rec(394),
        rec(395),
        rec(407),
        rec(410),
        rec(412, 1, 0, 0, 0, 0, name),
        rec(413, 1, 0, 0, 0, 0, name),
        rec(416),
        rec(427, 1),
        rec(429, 1, 0, 3, 0, 0, {1, 2, 3}),
        rec(430, 1, 0, 0, 0, 0, name),
        rec(440, 0, 3),
        rec(441, 0, 3),
        rec(442),
        rec(443, 1, 7, 0, 0, 0, path),
        rec(461, 0, 0, 0, 0, 0, wire32({1, 2}) + wire16({1, 0}) + wire32({5, 3}) + std::vector<uint8_t>{'G', '0', '1', 0}),
        rec(463, 0, 0, 0, 0, 0, wire32({2}) + wire16({1, 0}) + wire32({5, 3}) + std::vector<uint8_t>(244, 0) +
                                    std::vector<uint8_t>{'G', '0', '1', 0}),
        rec(490, 0, 0, 1, 1, 0, std::vector<uint8_t>(28, 0)),
        rec(491, 0, 1, 2),
        rec(506, 0, 0, 0),
        rec(621, 1),
        rec(622, 20, 0, 0, 0, 0, std::vector<uint8_t>(28 + 4, 0)),
        rec(629, 500, 3),
    };
}

class ExtTableSweepTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        sim::NodeSim& n = ctrl().nodes[0];
        lay_out_ext(n);
        layout = sim::build_board_directory(n);
        server.attach(0, layout);
        sim::add_standard_board_handlers(server);
        sim::add_ethernet_profibus_handlers(server);
        sim::install_board_server(ctrl(), server);
    }
    void TearDown() override {
        if (lib) sim::uninstall_board_server(ctrl(), server);
        GatewayTest::TearDown();
    }
    sim::BoardLayout layout;
    sim::BoardServer server;
};

void sweep_ext_batch(testsupport::SimLibrary& lib, const std::vector<Request>& records,
                     std::function<void()> reset = nullptr, testsupport::FaultPointGroup group = {}) {
    sweep_batch(lib, records, std::move(reset), 120, 29, 2, group);
}

TEST_F(ExtTableSweepTest, ARowOfEachShape) {
    const std::vector<Request> all = ext_shapes_batch();
    sweep_ext_batch(*lib, std::vector<Request>(all.begin(), all.begin() + 7));
}

TEST_F(ExtTableSweepTest, TheCustomRowsTo416) {
    const std::vector<Request> all = ext_shapes_batch();
    sweep_ext_batch(*lib, std::vector<Request>(all.begin() + 7, all.begin() + 26));
}

// The batch from 417 on is long: its fault points in interleaved groups,
// one test each.
class ExtTableFrom417SweepTest : public ExtTableSweepTest,
                                 public ::testing::WithParamInterface<testsupport::FaultPointGroup> {};

TEST_P(ExtTableFrom417SweepTest, TheCustomRowsFrom417) {
    const std::vector<Request> all = ext_shapes_batch();
    // A link failure in a board exchange leaves the board's request block
    // busy until the board frees it: the board here frees it after each run.
    sweep_ext_batch(*lib, std::vector<Request>(all.begin() + 26, all.end()),
                    [this] { server.free_blocks(ctrl(), 0); }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, ExtTableFrom417SweepTest, ::testing::ValuesIn(testsupport::fault_point_groups(5)));

TEST_F(ExtTableSweepTest, ReadoutsAndTwoPathRows) {
    const std::vector<uint8_t> two(512, 0);
    sweep_ext_batch(*lib, {rec(280), rec(283), rec(392, 0, 0, 0, 0, 0, two)});
}

}  // namespace
}  // namespace gatewaytest
