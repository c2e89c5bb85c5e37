// The servo-bus and pt rows against their implementations on a normal
// handle, their own bounds, and the link-fault sweep over one of each.
#include <cstring>
#include <memory>

#include "sim/servo_sim.h"
#include "sim/state_sim.h"
#include "src/servo/servo.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

// Sends requests for rows 417 to 424, 468 to 474, 517 and 518 through the gateway and compares
// each answer with what a direct call of the servo function gives. The servo sim is laid on node 0
// after the state tables are built; the equivalence fixture keeps a pointer to it so that a test
// can alter the simulated alarm text, while the sweep fixture passes none. A first test pairs
// requests with direct calls, a second probes room and payload limits against the engine's request
// log, and a third passes one request per row to the link-fault sweep.
void lay_out_servo(sim::NodeSim& n, std::shared_ptr<sim::ServoSim>* out = nullptr) {
    sim::build_state_tables(n, sim::NodeModel{});
    auto s = sim::install_servo_sim(n, 1, 3);
    if (out != nullptr) *out = s;
}

class ServoRowsTest : public EquivalenceTest {
   protected:
    void prepare() override { lay_out_servo(ctrl().nodes[0], &ssim); }
    std::shared_ptr<sim::ServoSim> ssim;
};

// The expected side of a list read: {u32 n, n records of `size`}.
template <typename Read>
auto list_read(uint32_t asked, uint32_t size, Read read) {
    // The buffer is sized for the full count asked, so 25 records of 42 bytes take 1050 bytes,
    // because the reader learns its limit only from n. The reader may lower n, which is why the
    // count is written to e after the call and not before it.
    return [asked, size, read](uint16_t h, std::vector<uint8_t>& e) {
        uint32_t n = asked;
        std::vector<uint8_t> recs(size_t{size} * asked);
        const int16_t r = read(record(h), &n, recs.data());
        put_bytes(e, n);
        // Only the n records reported by the reader belong to the expected answer; the rest of the
        // buffer is still zero fill and would make the lengths differ.
        e.insert(e.end(), recs.begin(), recs.begin() + size_t{size} * n);
        return r;
    };
}

TEST_F(ServoRowsTest, RowsAnswerAsTheirImplementations) {
    const std::vector<uint8_t> numbers = {0, 7, 0, 8, 0, 9};  // host order on the wire, as the row takes them
    std::vector<uint8_t> axis_recs(64, 0);
    // A rising byte pattern gives each of the 64 bytes its own value, so a shifted or swapped byte
    // in the two 32-byte records can be told apart.
    for (size_t i = 0; i < axis_recs.size(); ++i) axis_recs[i] = static_cast<uint8_t>(i);
    // Each case names a request, the direct call that returns the expected result and fills the
    // expected bytes, and, where there is an answer, the conversions that go with its payload.
    const std::vector<EquivalenceCase> cases = {
        {"417 amplifiers", rec(417, 2, 3, 25),
         list_read(25, 42, [](LibHandle* h, uint32_t* n, uint8_t* p) { return servo::read_vrex_amp(h, 2, 3, n, P{p}); }),
         {back_swap(1, 0, 1)}},
        {"417 past the line", rec(417, 1, 11, 2),
         list_read(2, 42, [](LibHandle* h, uint32_t* n, uint8_t* p) { return servo::read_vrex_amp(h, 1, 11, n, P{p}); }),
         {back_swap(1, 0, 1)}},
        {"418 axis numbers", rec(418, 1, 2, 3, 0, 0, numbers),
         [&](uint16_t h, auto&) {
             return servo::write_vrex_axis_num(record(h), 1, 2, 3, P{const_cast<uint8_t*>(numbers.data())});
         }},
        {"419 pulse modules", rec(419, 2, 1, 18),
         [](uint16_t h, auto& e) {
             uint32_t n = 18;
             VrexPulseModuleRecord recs[18];
             const int16_t r = servo::read_vrex_plsmod(record(h), 2, 1, &n, recs);
             put_bytes(e, n);
             // Each record is copied whole and then only its first four bytes are rewritten, so
             // the remaining bytes are expected in host order. A wWord1 of 0x1234 becomes 0x12,
             // 0x34.
             for (uint32_t i = 0; i < n; ++i) {
                 std::vector<uint8_t> one;
                 put_bytes(one, recs[i]);
                 one[0] = static_cast<uint8_t>(recs[i].wWord1 >> 8);  // the two words go big-endian
                 one[1] = static_cast<uint8_t>(recs[i].wWord1);
                 one[2] = static_cast<uint8_t>(recs[i].wWord2 >> 8);
                 one[3] = static_cast<uint8_t>(recs[i].wWord2);
                 e.insert(e.end(), one.begin(), one.end());
             }
             return r;
         },
         {back_swap(1, 0, 1)}},
        {"420 axes", rec(420, 1, 5),
         list_read(5, 32, [](LibHandle* h, uint32_t* n, uint8_t* p) { return servo::read_vrex_axis(h, 1, n, P{p}); }),
         {back_swap(1, 0, 1), back_swap(57, 4)}},
        {"421 axis settings", rec(421, 2, 0x10005, 2, 0, 0, axis_recs),
         [&](uint16_t h, auto&) {
             // The request carries 0x10005 where this call passes 5: the row has to use the low 16
             // bits only. Row 424 is checked the same way with 0x10003 against 3, and row 518
             // turns 0xFFFF into -1.
             return servo::write_vrex_axis(record(h), 2, 5, 2, P{const_cast<uint8_t*>(axis_recs.data())});
         }},
        {"422 maintenance", rec(422, 2, 2),
         list_read(2, 58, [](LibHandle* h, uint32_t* n, uint8_t* p) { return servo::read_vrex_mainte(h, 2, n, P{p}); }),
         {back_swap(1, 0, 1)}},
        {"423 bus layout", rec(423),
         [](uint16_t h, auto& e) {
             // The 68 bytes are 17 words: one at p, eight from p + 1 and eight from p + 9.
             uint32_t* p = P{grow(e, 68)};
             return servo::read_vrex_info(record(h), p, p + 1, p + 9);
         },
         {back_swap(1)}},
        {"424 autoset", rec(424, 0x10003), [](uint16_t h, auto&) { return servo::autoset_vrex(record(h), 3); }},
        {"468 conversion", rec(468, 0, 0, 0, 0, 0, wire16({1, 0, 7, 0, 0, 0, 0, 0, 0, 4})),
         [](uint16_t h, auto&) {
             const int16_t flags[10] = {1, 0, 7, 0, 0, 0, 0, 0, 0, 4};
             return servo::start_pt_conversion(record(h), flags);
         }},
        {"468 refused flag", rec(468, 0, 0, 0, 0, 0, wire16({2, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         [](uint16_t h, auto&) {
             // The nine flags not listed are zero by initialisation, which matches the nine zeros
             // in the request.
             const int16_t flags[10] = {2};
             return servo::start_pt_conversion(record(h), flags);
         }},
        {"469 conversion state", rec(469),
         [](uint16_t h, auto& e) {
             // The three outputs share one 80-byte block and take 20, 40 and 20 bytes, at offsets
             // 0, 20 and 60.
             uint8_t* p = grow(e, 80);
             return servo::read_pt_conversion_info(record(h), P{p}, P{p + 20}, P{p + 60});
         },
         {back_swap(73)}},
        {"470 conversion alarm", rec(470),
         [](uint16_t h, auto& e) {
             // The scratch buffer is 12 bytes longer than the answer, so text that runs past the
             // answered 388 bytes still lands inside it. The second text starts at 260, which
             // leaves 128 bytes of it in the answer.
             std::vector<uint8_t> buf(400, 0);
             const int16_t r = servo::read_pt_conversion_alarm(record(h), P{buf.data()}, P{buf.data() + 4},
                                                               P{buf.data() + 260});
             e.assign(buf.begin(), buf.begin() + 388);
             return r;
         },
         {back_swap(1, 0, 1)}},
        {"471 axis table", rec(471, 0, 2),
         [](uint16_t h, auto& e) { return servo::read_pt_axis_table_status(record(h), 0, 2, P{grow(e, 48)}); },
         {back_swap(74)}},
        {"471 axis 0", rec(471, 0, 0),
         [](uint16_t h, auto& e) { return servo::read_pt_axis_table_status(record(h), 0, 0, P{grow(e, 48)}); },
         {back_swap(74)}},
        {"472 spindle table", rec(472, 0, 1),
         [](uint16_t h, auto& e) { return servo::read_pt_spindle_table_status(record(h), 0, 1, P{grow(e, 56)}); },
         {back_swap(75)}},
        {"473 aux-function table", rec(473),
         [](uint16_t h, auto& e) { return servo::read_pt_auxfunc_table_status(record(h), 0, P{grow(e, 56)}); },
         {back_swap(76)}},
        {"473 kind 1", rec(473, 1),
         [](uint16_t h, auto& e) { return servo::read_pt_auxfunc_table_status(record(h), 1, P{grow(e, 56)}); },
         {back_swap(76)}},
        {"474 distance alarm", rec(474),
         [](uint16_t h, auto& e) { return servo::read_pt_exec_dist_alarm(record(h), P{grow(e, 4)}); },
         {back_swap(1)}},
        {"517 clear", rec(517), [](uint16_t h, auto&) { return servo::clear_pt_data(record(h)); }},
        {"518 link", rec(518, 0xFFFF), [](uint16_t h, auto&) { return servo::link_pt(record(h), -1); }},
    };
    run_cases(cases);
    // A row and its implementation also agree when both fail, so agreement alone proves little. At
    // least 17 of the 21 cases must have succeeded.
    EXPECT_GE(succeeded, 17);
}

TEST_F(ServoRowsTest, RowsKeepToTheirRoomAndPayload) {
    Response out;
    // Emptying the log first ties the later check for an empty log to the requests of this test.
    engine().clear_request_log();
    // Lists asking for more than the room: refused before anything is sent.
    EXPECT_EQ(run_one(rec(417, 2, 1, 100), 2048, &out), 1);
    // At 32 bytes a record this count needs far more than 32 bits to size, and it must still end
    // in the room refusal.
    EXPECT_EQ(run_one(rec(420, 1, 0xFFFFFFFF), 2048, &out), 1);
    // Request payloads shorter than the row reads.
    EXPECT_EQ(run_one(rec(418, 1, 1, 4, 0, 0, {0, 1, 0, 2}), 2048, &out), 2);
    // One axis record is 32 bytes, so 31 is the longest payload that is still too short.
    EXPECT_EQ(run_one(rec(421, 1, 0, 1, 0, 0, std::vector<uint8_t>(31, 0)), 2048, &out), 2);
    // Ten flags of two bytes need 20 bytes; this is one short.
    EXPECT_EQ(run_one(rec(468, 0, 0, 0, 0, 0, std::vector<uint8_t>(19, 0)), 2048, &out), 2);
    EXPECT_TRUE(engine().request_log().empty());
    // The implementations' own checks answer on this road too.
    EXPECT_EQ(run_one(rec(417, 9, 1, 1), 2048, &out), 0);
    EXPECT_EQ(out.result, 4);
    EXPECT_EQ(run_one(rec(418, 1, 1, 0), 2048, &out), 0);
    EXPECT_EQ(out.result, 2);
    EXPECT_TRUE(engine().request_log().empty());
    // A second alarm text without a zero byte is cut at the 388 bytes answered.
    std::memset(ssim->conversion_alarm.data() + 246, 'S', 130);
    ASSERT_EQ(run_one(rec(470), 2048, &out), 0);
    EXPECT_EQ(out.result, 0);
    ASSERT_EQ(out.payload.size(), 388u);
    // The 130 bytes of 'S' outrun the 128 left for the second text, so the last answered byte is
    // text and not a terminator.
    EXPECT_EQ(out.payload[387], 'S');
    // The room counts 16 bytes besides the payload, so this is one byte less than the 388-byte
    // answer needs.
    EXPECT_EQ(run_one(rec(470), 16 + 387, &out), 1);
}

class ServoRowsSweepTest : public GatewayTest {
   protected:
    // The base set-up has to come first, since the servo sim is installed on a node of its
    // controller.
    void SetUp() override {
        GatewayTest::SetUp();
        lay_out_servo(ctrl().nodes[0]);
    }
};

TEST_F(ServoRowsSweepTest, EveryRowUnderLinkFaults) {
    // Payloads here are full length: 6 bytes for three axis numbers, 32 for one axis record, 20
    // for the flags. A shorter one would be turned away with 2 before any traffic, and a link
    // fault would have nothing to hit.
    const std::vector<Request> records = {
        rec(417, 2, 1, 30),
        rec(418, 2, 1, 3, 0, 0, {0, 1, 0, 2, 0, 3}),
        rec(419, 2, 1, 5),
        rec(420, 1, 3),
        rec(421, 1, 0, 1, 0, 0, std::vector<uint8_t>(32, 1)),
        rec(422, 1, 3),
        rec(423),
        rec(424, 1),
        rec(468, 0, 0, 0, 0, 0, wire16({1, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
        rec(469),
        rec(470),
        rec(471, 0, 1),
        rec(472, 0, 1),
        rec(473),
        rec(474),
        rec(517),
        rec(518, 1),
    };
    sweep_batch(*lib, records);
}

}  // namespace
}  // namespace gatewaytest
