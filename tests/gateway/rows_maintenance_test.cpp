// The rows of the operation level, data protection and cb memory against
// their implementations on a normal handle, their bounds, and the link-fault
// sweep over a batch of them.
#include <cstring>
#include <memory>

#include "sim/protection_sim.h"
#include "src/maintenance/cb.h"
#include "src/maintenance/protection.h"
#include "src/frame/executor.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

std::vector<uint8_t> field(const char* s, size_t bytes) {
    std::vector<uint8_t> v(bytes, 0);
    std::memcpy(v.data(), s, std::min(bytes, std::strlen(s)));
    return v;
}

class MaintenanceRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        msim = sim::install_maintenance_sim(ctrl().nodes[0]);
        msim->protect_password = "abc";
        msim->protect_levels[3] = {7, 9};
        for (uint32_t i = 0; i < 4096; ++i)
            ctrl().nodes[0].poke(sim::kCbAreaSpace, sim::kCbAreaOffset + i, static_cast<uint8_t>(i * 13 + 1));
    }
    std::shared_ptr<sim::MaintenanceSim> msim;
};

TEST_F(MaintenanceRowsTest, RowsAnswerAsTheirImplementations) {
    auto reset_password = [this](uint16_t) { msim->protect_password = "abc"; };
    const std::vector<uint8_t> written = field("cb bytes written by a peer", 50);
    const std::vector<EquivalenceCase> cases = {
        {"192 operation level", rec(192),
         [](uint16_t h, auto& e) { return maintenance::read_operation_level(record(h), P{grow(e, 2)}); },
         {back_swap(0)}},
        {"193 password", rec(193, 0, 0, 0, 0, 0, field("abc", 12)),
         [](uint16_t h, auto&) { return maintenance::input_protect_password(record(h), "abc"); }},
        {"193 wrong password", rec(193, 0, 0, 0, 0, 0, field("abd", 12)),
         [](uint16_t h, auto&) { return maintenance::input_protect_password(record(h), "abd"); }},
        {"194 cancel", rec(194), [](uint16_t h, auto&) { return maintenance::cancel_protect_password(record(h)); }},
        {"195 change", rec(195, 1, 0, 0, 0, 0, field("abc", 12) + field("new", 12) + field("new", 12)),
         [](uint16_t h, auto&) { return maintenance::change_protect_password(record(h), 1, "abc", "new", "new"); },
         {}, false, 0, reset_password},
        {"196 initialise", rec(196, 2), [](uint16_t h, auto&) { return maintenance::init_protect_password(record(h), 2); },
         {}, false, 0, reset_password},
        {"197 protection levels", rec(197, 3),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 4);
             return maintenance::read_protect_level(record(h), 3, P{p}, P{p + 2});
         },
         {back_swap(50)}},
        {"198 write levels", rec(198, 1, 0xFFFF, 3),
         [](uint16_t h, auto&) { return maintenance::write_protect_level(record(h), 1, -1, 3); }},
        {"199 protected data", rec(199, 2),
         [](uint16_t h, auto& e) { return maintenance::read_protect_data(record(h), 2, P{grow(e, 2)}); },
         {back_swap(0)}},
        {"209 cb memory", rec(209, 16, 100),
         [](uint16_t h, auto& e) { return maintenance::read_cb_memory(record(h), 16, 100, grow(e, 100)); }},
        {"209 past the area's end", rec(209, 0x2FFFFF, 2),
         [](uint16_t h, auto& e) { return maintenance::read_cb_memory(record(h), 0x2FFFFF, 2, grow(e, 2)); }},
        {"209 offset outside", rec(209, 0x300000, 1),
         [](uint16_t h, auto& e) { return maintenance::read_cb_memory(record(h), 0x300000, 1, grow(e, 1)); }},
        {"210 cb memory written", rec(210, 32, 0, 0, 0, 0, written),
         [&](uint16_t h, auto&) { return maintenance::write_cb_memory(record(h), 32, 50, written.data()); }},
        {"210 wrapping offset", rec(210, 0xFFFFFFF0u, 0, 0, 0, 0, written),
         [&](uint16_t h, auto&) { return maintenance::write_cb_memory(record(h), 0xFFFFFFF0u, 50, written.data()); }},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));
    EXPECT_GE(succeeded, 9);
}

TEST_F(MaintenanceRowsTest, SizesOutsideTheRowsEndTheBatch) {
    const uint32_t room = gateway::kResponseBudget;
    // 209 asks for more room than any response has: the batch ends with 1.
    EXPECT_EQ(run_one(rec(209, 0, 0x80000000u), room), 1);
    EXPECT_EQ(run_one(rec(209, 0, 0xFFFFFFFFu), room), 1);
    // The password rows read fields of 12 bytes: a shorter payload gives 2.
    EXPECT_EQ(run_one(rec(193, 0, 0, 0, 0, 0, field("abc", 11)), room), 2);
    EXPECT_EQ(run_one(rec(195, 0, 0, 0, 0, 0, field("abc", 35)), room), 2);
    // A field of 12 bytes without a zero byte sends its first 8.
    engine().clear_request_log();
    Response out;
    ASSERT_EQ(run_one(rec(193, 0, 0, 0, 0, 0, std::vector<uint8_t>(12, 'x')), room, &out), 0);
    ASSERT_EQ(engine().request_log().size(), 1u);
    EXPECT_TRUE(engine().request_log()[0].payload == field("xxxxxxxx", 9));
}

class MaintenanceRowsSweep : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        sim::install_maintenance_sim(ctrl().nodes[0]);
    }
};

TEST_F(MaintenanceRowsSweep, ABatchOfTheRowsUnderLinkFaults) {
    // Every call up to 200, then every 97th; the healthy batch answers all five records.
    sweep_batch(*lib,
                {rec(192), rec(193, 0, 0, 0, 0, 0, field("", 12)), rec(197, 1), rec(209, 0, 64),
                 rec(210, 8, 0, 0, 0, 0, field("data", 8))},
                nullptr, 200, 97, 2 + 5 * 16);
}

}  // namespace
}  // namespace gatewaytest
