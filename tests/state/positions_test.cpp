// Position exports and the axis-data reader behind them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "src/state/positions.h"
#include "tests/state/state_fixture.h"

namespace {

using statetest::StateTest;
using testsupport::record;

constexpr int kAbs = 5, kMach = 6, kRel = 4, kDist = 7, kHandleInterrupt = 18, kMach3A = 39, kMachAlt = 173;
constexpr int kAbsBg = 105;

AxisPositionRecord filled() {
    AxisPositionRecord r;
    std::memset(&r, 0x55, sizeof r);
    return r;
}

int16_t set_option(uint16_t handle, int32_t code, uint32_t value) { return cnc_setlibopt(handle, code, &value, 4); }

class PositionsTest : public StateTest {};

TEST_F(PositionsTest, EachExportReadsItsTable) {
    struct Case {
        const char* what;
        int16_t (*fn)(uint16_t, int16_t, int16_t, AxisPositionRecord*);
        int table;
    } const cases[] = {
        {"absolute", cnc_absolute, kAbs},       {"absolute2", cnc_absolute2, kAbs}, {"relative", cnc_relative, kRel},
        {"relative2", cnc_relative2, kRel},     {"machine", cnc_machine, kMach},    {"distance", cnc_distance, kDist},
        {"distancem", cnc_distancem, kDist},    {"skip", cnc_skip, 51},             {"servo delay", cnc_srvdelay, 10},
        {"acc/dec delay", cnc_accdecdly, 11},   {"absolute bg", cnc_absolute_bg, 105},
        {"relative bg", cnc_relative_bg, 106},  {"machine bg", cnc_machine_bg, 176},
        {"absolute kzl", cnc_absolute_kzl, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_pos(c.table, 1, 4321 + c.table);
        AxisPositionRecord r = filled();
        ASSERT_EQ(c.fn(handle, 2, 8, &r), 0);
        EXPECT_EQ(r.wAxis, 2);
        EXPECT_EQ(r.iData[0], 4321 + c.table);
        EXPECT_EQ(r.iData[1], 0x55555555) << "only one value is written";
    }
    AxisPositionRecord a = filled(), b = filled();
    ASSERT_EQ(cnc_machine3(handle, 2, 8, 1, &a), 0);
    ASSERT_EQ(cnc_machine(handle, 2, 8, &b), 0);
    EXPECT_EQ(a.iData[0], b.iData[0]);
}

TEST_F(PositionsTest, AllAxesAndArgumentChecks) {
    for (int a = 0; a < 3; ++a) put_pos(kAbs, a, 100 + a);
    AxisPositionRecord r = filled();
    EXPECT_EQ(cnc_absolute(handle, -1, 15, &r), 2);
    EXPECT_EQ(r.wAxis, 0x5555);
    ASSERT_EQ(cnc_absolute(handle, -1, 16, &r), 0);
    EXPECT_EQ(r.wAxis, -1);
    EXPECT_EQ(r.iData[0], 100);
    EXPECT_EQ(r.iData[2], 102);
    EXPECT_EQ(r.iData[3], 0x55555555);
    for (int16_t axis : {0, -2, 4, 33}) EXPECT_EQ(cnc_absolute(handle, axis, 292, &r), 4) << axis;
    EXPECT_EQ(cnc_absolute(handle, 1, 7, &r), 2);
    EXPECT_EQ(cnc_absolute(handle, 1, 8, nullptr), 5);
    // The type is refused before the handle is looked up.
    EXPECT_EQ(cnc_machine3(999, 1, 8, 3, &r), 4);
    EXPECT_EQ(cnc_machine3(handle, 1, 8, -1, &r), 4);
}

TEST_F(PositionsTest, ScalingOptionHalvesFlaggedAxes) {
    put_pos(kAbs, 0, -3);
    sim::put_scaling_word(node(), model, 0, 0, 1u << 28);
    AxisPositionRecord a = filled(), b = filled();
    ASSERT_EQ(cnc_absolute(handle, 1, 8, &a), 0);
    ASSERT_EQ(cnc_absolute2(handle, 1, 8, &b), 0);
    EXPECT_EQ(a.iData[0], -2);
    EXPECT_EQ(b.iData[0], -2);
    ASSERT_EQ(set_option(handle, 5, 1), 0);
    ASSERT_EQ(cnc_absolute(handle, 1, 8, &a), 0);
    EXPECT_EQ(a.iData[0], -3);
}

TEST_F(PositionsTest, KindsTheReaderDoesNotServe) {
    LibHandle* h = record(handle);
    ScaledValue v[72];
    for (int16_t kind : {-1, 19, 20, 21, 32, 33, 36, 38}) {
        uint32_t count = 72;
        EXPECT_EQ(state::read_axis_data(h, kind, 1, &count, v), 3) << kind;
    }
    uint32_t count = 31;
    EXPECT_EQ(state::read_axis_data(h, state::kKindAbsolute, -1, &count, v), 2);
    count = 0;
    EXPECT_EQ(state::read_axis_data(h, state::kKindAbsolute, 1, &count, v), 2);
    count = 72;
    EXPECT_EQ(state::read_axis_data_bg(h, state::kKindAbsolute, 1, &count, v), 3);
}

// Handle-interrupt amounts converted between millimetres and inches.
TEST_F(PositionsTest, UnitConversionOfTheHandleInterrupt) {
    struct Case {
        int32_t stored, decimals;
        uint32_t a, b, attr;
        int32_t value, out_decimals;
    } const cases[] = {
        {254, 3, 0, 1, 0, 100, 4},
        {-1, 3, 0, 1, 0, 0, 4},
        {-381, 3, 0, 1, 0, -150, 4},
        {100, 3, 1, 0, 0, 254, 2},
        {-100, 3, 1, 0, 0, -254, 2},
        {254, 3, 1, 1, 0, 254, 3},
        {254, 3, 0, 1, 1, 254, 3},               // the axis keeps its units
        {2000000000, 3, 1, 0, 0, INT32_MAX, 2},  // beyond 32 bits: saturated
        {-2000000000, 3, 1, 0, 0, INT32_MIN, 2},
        {2000000000, 3, 0, 1, 0, 787401575, 4},
    };
    LibHandle* h = record(handle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        put_pos(kHandleInterrupt, 0, c.stored, c.decimals);
        sim::table_put_u32(node(), 40, 20, c.a);
        sim::table_put_u32(node(), 40, 24, c.b);
        sim::put_axis_u32(node(), model, 2, 4, 0, 0, 0, c.attr);
        ScaledValue v[1];
        uint32_t count = 1;
        ASSERT_EQ(state::read_axis_data(h, state::kKindHandleInterruptUnits, 1, &count, v), 0);
        EXPECT_EQ(v[0].iValue, c.value);
        EXPECT_EQ(v[0].iDecimals, c.out_decimals);
    }
}

TEST_F(PositionsTest, MachineSnapshotWaitsForAnEvenCounter) {
    for (int a = 0; a < 3; ++a) put_pos(kMach3A, a, 700 + a);
    sim::set_sequence_byte(node(), 0, 2, 1);
    ctrl().after_read = sim::counter_settles_after(0, node(), 0, 2, 3);
    AxisPositionRecord r = filled();
    ASSERT_EQ(cnc_machine3(handle, -1, 16, 0, &r), 0);
    EXPECT_EQ(r.iData[0], 700);
    EXPECT_EQ(r.iData[2], 702);
    // A counter that stays odd: no consistent copy.
    ctrl().after_read = nullptr;
    sim::set_sequence_byte(node(), 0, 2, 3);
    r = filled();
    EXPECT_EQ(cnc_machine3(handle, -1, 16, 0, &r), 6);
    EXPECT_EQ(r.wAxis, 0x5555);
}

TEST_F(PositionsTest, FlaggedAxesTakeTheOtherMachineTable) {
    start(model, {statetest::axis_param(3115, {0, 0, 0})});
    put_pos(kMach, 0, 11);
    put_pos(kMach, 1, 22);
    put_pos(kMachAlt, 1, 99);
    sim::put_scaling_word(node(), model, 0, 1, 1u << 22);
    ASSERT_EQ(set_option(handle, 1024, 1), 0);
    AxisPositionRecord r = filled();
    ASSERT_EQ(cnc_machine(handle, -1, 16, &r), 0);
    EXPECT_EQ(r.iData[0], 11);
    EXPECT_EQ(r.iData[1], 99);
    ASSERT_EQ(set_option(handle, 1024, 0), 0);
    ASSERT_EQ(cnc_machine(handle, -1, 16, &r), 0);
    EXPECT_EQ(r.iData[1], 22);
}

TEST_F(PositionsTest, BackgroundScalingFollowsParameters) {
    put_pos(kAbsBg, 0, 10);
    sim::put_bg_status_word(node(), model, 0, 0, 1u << 6);
    AxisPositionRecord r = filled();
    ASSERT_EQ(cnc_absolute_bg(handle, 1, 8, &r), 0);
    EXPECT_EQ(r.iData[0], 20) << "no halving flag: doubled";
    start(model, {statetest::common_param(3194, 0x04)});
    put_pos(kAbsBg, 0, 10);
    sim::put_bg_status_word(node(), model, 0, 0, 1u << 6);
    ASSERT_EQ(cnc_absolute_bg(handle, 1, 8, &r), 0);
    EXPECT_EQ(r.iData[0], 10) << "parameter 3194 bit 2 reads the plain table";
    start(model, {}, {kAbsBg});
    EXPECT_EQ(cnc_absolute_bg(handle, 1, 8, &r), 1);
}

// Axes past the 32nd take the halving flag of their own parameter value.
TEST_F(PositionsTest, HalvingFlagOfAnAxisAbove32) {
    sim::NodeModel big = sim::make_node(1, 40, 1);
    big.axis_max = 72;
    std::vector<double> p1006(40, 0);
    p1006[33] = 0x08;  // axis 34
    start(big, {statetest::axis_param(1006, p1006)});
    for (int axis : {1, 33}) {
        put_pos(kAbsBg, axis, 10);
        sim::put_bg_status_word(node(), model, 0, axis, 1u << 6);
    }
    AxisPositionRecord r = filled();
    ASSERT_EQ(cnc_absolute_bg(handle, 34, 8, &r), 0);
    EXPECT_EQ(r.iData[0], 5);
    ASSERT_EQ(cnc_absolute_bg(handle, 2, 8, &r), 0);
    EXPECT_EQ(r.iData[0], 20);
    // Every axis of the 40-axis path fits the record and the work area.
    ASSERT_EQ(cnc_absolute(handle, -1, 4 + 4 * 40, &r), 0);
    EXPECT_EQ(r.iData[40], 0x55555555);
}

TEST_F(PositionsTest, AxisAndSpindleStatusWords) {
    start(model, {statetest::axis_param(3115, {0, 1, 2})});
    sim::put_scaling_word(node(), model, 0, 0, 0x3);
    sim::table_put_u32(node(), 1, 12, 1);
    uint32_t words[72] = {};
    uint32_t count = 72;
    LibHandle* h = record(handle);
    ASSERT_EQ(state::read_axis_status(h, 0, -1, &count, words), 0);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(words[0], 0x7u | (0x3u << 4));
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0x1u);
    EXPECT_EQ(state::read_axis_status(h, 3, 1, &count, words), 4);
    // Spindle: bits 1 and 3 of its output byte +5.
    sim::put_spindle_u32(node(), model, 35, 8, 4, 0, 0, 0x000A0000u);
    count = 1;
    ASSERT_EQ(state::read_axis_status(h, 1, 1, &count, words), 0);
    EXPECT_EQ(words[0], 3u);
}

}  // namespace
