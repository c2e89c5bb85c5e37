// The servo and spindle monitors against the simulated tables.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_toollife.h"
#include "sim/model.h"
#include "sim/motion_tables.h"
#include "sim/state_sim.h"
#include "src/toollife/monitor.h"
#include "tests/support/capability.h"
#include "tests/support/fixture.h"

namespace {

class MonitorTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // One path with `spindles` spindles (the node allows 8 per path).
    void start(int spindles, int axes = 3) {
        if (handle != 0) cnc_freelibhndl(handle);
        model = sim::make_node(1, axes, spindles);
        rebuild(model);
        sim::build_state_tables(node(), model);
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    LibHandle* h() { return testsupport::record(handle); }
    void spindle(int table, uint32_t stride, uint32_t field, int s, uint32_t v) {
        sim::put_spindle_u32(node(), model, table, stride, field, 0, s, v);
    }
    sim::NodeModel model;
    uint16_t handle = 0;
};

TEST_F(MonitorTest, SpindleArraysHoldThePathsSpindles) {
    start(2);
    spindle(30, 4, 0, 0, 0x00010011);
    spindle(30, 4, 0, 1, 0x00020022);
    spindle(31, 4, 0, 1, 0xFFFFFFF0);
    spindle(34, 4, 0, 0, 0x1234);
    spindle(35, 8, 0, 0, 0x11223344);
    spindle(35, 8, 4, 0, 0x55667788);
    spindle(35, 8, 0, 1, 0x99AABBCC);
    spindle(35, 8, 4, 1, 0xDDEEFF01);

    std::array<uint16_t, 8> modes;
    modes.fill(0xBEEF);
    ASSERT_EQ(cnc_rdopmode(handle, modes.data()), 0);
    EXPECT_EQ(modes[0], 0x0011);
    EXPECT_EQ(modes[1], 0x0022);
    for (size_t i = 2; i < modes.size(); ++i) EXPECT_EQ(modes[i], 0xBEEF) << "only the path's two spindles";

    std::array<uint32_t, 8> errors{};
    ASSERT_EQ(cnc_rdposerrs(handle, errors.data()), 0);
    EXPECT_EQ(errors[1], 0xFFFFFFF0u);

    std::array<uint8_t, 8> alarms;
    alarms.fill(0xEE);
    ASSERT_EQ(cnc_rdspdlalm(handle, alarms.data()), 0);
    EXPECT_EQ(alarms[0], 0x34) << "the low byte of the alarm word";
    EXPECT_EQ(alarms[2], 0xEE);

    std::array<uint8_t, 12> di, dout;
    di.fill(0xEE);
    dout.fill(0xEE);
    ASSERT_EQ(cnc_rdctrldi(handle, di.data()), 0);
    ASSERT_EQ(cnc_rdctrldo(handle, dout.data()), 0);
    const std::array<uint8_t, 12> want_di = {0x11, 0x22, 0x33, 0x44, 0x99, 0xAA, 0xBB, 0xCC, 0xEE, 0xEE, 0xEE, 0xEE};
    const std::array<uint8_t, 12> want_do = {0x55, 0x66, 0x77, 0x88, 0xDD, 0xEE, 0xFF, 0x01, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(di, want_di) << "four bytes per spindle in record order";
    EXPECT_EQ(dout, want_do);

    uint16_t n = 0;
    ASSERT_EQ(cnc_rdnspdl(handle, &n), 0);
    EXPECT_EQ(n, 2);

    // No spindles: nothing copied.
    start(0);
    modes.fill(0xBEEF);
    ASSERT_EQ(cnc_rdopmode(handle, modes.data()), 0);
    EXPECT_EQ(modes[0], 0xBEEF);
    ASSERT_EQ(cnc_rdnspdl(handle, &n), 0);
    EXPECT_EQ(n, 0);
}

// The implementations fill the node's whole spindle room: past the path's
// spindles with 0.
TEST_F(MonitorTest, SpindleReadsZeroTheRoomPastThePathsSpindles) {
    start(1);
    spindle(30, 4, 0, 0, 0x0011);
    uint16_t words[8];
    uint32_t signals[8];
    std::fill(std::begin(words), std::end(words), uint16_t{0xBEEF});
    uint32_t cap = 8;
    ASSERT_EQ(monitors::read_spindle_opmode(h(), &cap, words), 0);
    EXPECT_EQ(cap, 8u);
    EXPECT_EQ(words[0], 0x0011);
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(words[i], 0) << i;
    std::fill(std::begin(words), std::end(words), uint16_t{0xBEEF});
    ASSERT_EQ(monitors::read_spindle_alarms(h(), &cap, words), 0);
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(words[i], 0) << i;
    std::fill(std::begin(signals), std::end(signals), 0xBEEFBEEFu);
    ASSERT_EQ(monitors::read_spindle_ctrl_signals(h(), 1, &cap, signals), 0);
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(signals[i], 0u) << i;
}

TEST_F(MonitorTest, SynchronizedPair) {
    start(2);
    uint32_t pair[2] = {9, 9}, sync = 9;
    ASSERT_EQ(cnc_rdposerrs2(handle, pair), 0);
    EXPECT_EQ(pair[0], 0u);
    EXPECT_EQ(pair[1], 0u) << "no pair: zeros";
    ASSERT_EQ(cnc_rdsynerrsy(handle, &sync), 0);
    EXPECT_EQ(sync, 0u);

    // Spindle 1 follows spindle 2 (the leading spindle is the partner named).
    spindle(3, 8, 4, 0, static_cast<uint32_t>(sim::node_spindle_index(model, 0, 1)));
    spindle(53, 8, 0, 1, 100);
    spindle(53, 8, 0, 0, 200);
    spindle(53, 8, 4, 0, 250);
    spindle(53, 8, 4, 1, 999);
    spindle(32, 4, 0, 0, 77);
    spindle(33, 4, 0, 0, 88);
    ASSERT_EQ(cnc_rdposerrs2(handle, pair), 0);
    EXPECT_EQ(pair[0], 100u);
    EXPECT_EQ(pair[1], 200u);
    ASSERT_EQ(cnc_rdsynerrsy(handle, &sync), 0);
    EXPECT_EQ(sync, 250u);
    uint32_t current = 0;
    ASSERT_EQ(cnc_rdposerrz(handle, &current), 0);
    EXPECT_EQ(current, 77u);
    ASSERT_EQ(cnc_rdsynerrrg(handle, &current), 0);
    EXPECT_EQ(current, 88u);
}

TEST_F(MonitorTest, ImplementationsCheckCapacityBeforeKind) {
    start(2);
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        int16_t result;
    };
    uint32_t v[32] = {};
    uint16_t w[32] = {};
    uint32_t cap = 0;
    const Case cases[] = {
        {"kind 5, capacity 0", [&] { cap = 0; return monitors::read_position_errors(h(), 5, &cap, v); }, 2},
        {"kind 5, capacity 1", [&] { cap = 1; return monitors::read_position_errors(h(), 5, &cap, v); }, 4},
        {"kind 0 below the maximum", [&] { cap = 7; return monitors::read_position_errors(h(), 0, &cap, v); }, 2},
        {"signals kind 2", [&] { cap = 8; return monitors::read_spindle_ctrl_signals(h(), 2, &cap, v); }, 4},
        {"signals below the maximum", [&] { cap = 1; return monitors::read_spindle_ctrl_signals(h(), 0, &cap, v); }, 2},
        {"modes below the maximum", [&] { cap = 4; return monitors::read_spindle_opmode(h(), &cap, w); }, 2},
        {"alarms", [&] { cap = 8; return monitors::read_spindle_alarms(h(), &cap, w); }, 0},
        {"sync kind 2", [&] { return monitors::read_sync_errors(h(), 2, v); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
    }
    cap = 8;
    ASSERT_EQ(monitors::read_position_errors(h(), 3, &cap, v), 0);
    EXPECT_EQ(cap, 1u);
    cap = 32;
    ASSERT_EQ(monitors::read_spindle_opmode(h(), &cap, w), 0);
    EXPECT_EQ(cap, 8u) << "the maximum per path";

}

TEST_F(MonitorTest, ServoValuesPerAxis) {
    start(1, 3);
    for (int a = 0; a < 3; ++a) {
        sim::put_axis_u32(node(), model, 27, 4, 0, 0, a, 3000 + a);
        sim::put_axis_u32(node(), model, 28, 16, 0, 0, a, 1234 + a * 1000);
        sim::put_axis_u32(node(), model, 28, 16, 4, 0, a, 2);
        sim::put_axis_u32(node(), model, 29, 4, 0, 0, a, 500 + a);
    }
    std::array<uint32_t, 72> gains, speeds;
    gains.fill(0xDEAD);
    speeds.fill(0xDEAD);
    std::array<uint16_t, 72> currents;
    currents.fill(0xDEAD);
    ASSERT_EQ(cnc_rdloopgain(handle, gains.data()), 0);
    ASSERT_EQ(cnc_rdcurrent(handle, currents.data()), 0);
    ASSERT_EQ(cnc_rdsrvspeed(handle, speeds.data()), 0);
    EXPECT_EQ(gains[2], 3002u);
    EXPECT_EQ(gains[3], 0xDEADu) << "only the path's servo axes";
    EXPECT_EQ(currents[1], 22) << "whole units";
    EXPECT_EQ(currents[3], 0xDEAD);
    EXPECT_EQ(speeds[0], 500u);
}

std::vector<std::pair<const char*, std::function<int16_t(uint16_t)>>> monitor_exports() {
    static uint32_t u32v[72];
    static uint16_t u16v[72];
    static uint8_t bytes[4 * 32];
    return {
        {"cnc_rdloopgain", [](uint16_t hd) { return cnc_rdloopgain(hd, u32v); }},
        {"cnc_rdcurrent", [](uint16_t hd) { return cnc_rdcurrent(hd, u16v); }},
        {"cnc_rdsrvspeed", [](uint16_t hd) { return cnc_rdsrvspeed(hd, u32v); }},
        {"cnc_rdopmode", [](uint16_t hd) { return cnc_rdopmode(hd, u16v); }},
        {"cnc_rdposerrs", [](uint16_t hd) { return cnc_rdposerrs(hd, u32v); }},
        {"cnc_rdposerrs2", [](uint16_t hd) { return cnc_rdposerrs2(hd, u32v); }},
        {"cnc_rdposerrz", [](uint16_t hd) { return cnc_rdposerrz(hd, u32v); }},
        {"cnc_rdsynerrsy", [](uint16_t hd) { return cnc_rdsynerrsy(hd, u32v); }},
        {"cnc_rdsynerrrg", [](uint16_t hd) { return cnc_rdsynerrrg(hd, u32v); }},
        {"cnc_rdspdlalm", [](uint16_t hd) { return cnc_rdspdlalm(hd, bytes); }},
        {"cnc_rdctrldi", [](uint16_t hd) { return cnc_rdctrldi(hd, bytes); }},
        {"cnc_rdctrldo", [](uint16_t hd) { return cnc_rdctrldo(hd, bytes); }},
        {"cnc_rdnspdl", [](uint16_t hd) { return cnc_rdnspdl(hd, u16v); }},
    };
}

TEST_F(MonitorTest, NoneNeedsTheExtendedFunctionFlagAndNullArraysAreRefused) {
    start(2);
    std::vector<testsupport::CapabilityCase> cases;
    for (const auto& [name, call] : monitor_exports()) cases.push_back({name, call});
    testsupport::expect_capability_rows(ctrl(), handle, "monitors", cases);
    EXPECT_EQ(cnc_rdopmode(handle, nullptr), 5);
    EXPECT_EQ(cnc_rdposerrs2(handle, nullptr), 5);
    EXPECT_EQ(cnc_rdctrldi(handle, nullptr), 5);
    EXPECT_EQ(cnc_rdloopgain(handle, nullptr), 5);
}

class MonitorSweep : public MonitorTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MonitorSweep, ExportPassesTheLinkFaultSweep) {
    start(2);
    cnc_freelibhndl(handle);
    handle = 0;
    const auto all = monitor_exports();
    ASSERT_EQ(all.size(), 13u);
    SCOPED_TRACE(all[GetParam()].first);
    testsupport::link_fault_sweep(*lib, all[GetParam()].second);
}

INSTANTIATE_TEST_SUITE_P(Exports, MonitorSweep, ::testing::Range<size_t>(0, 13));

}  // namespace
