// Display figures and unit codes, load torque, torque limits and the servo
// monitors.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "src/state/figures.h"
#include "src/state/torque.h"
#include "tests/state/alarm_fixture.h"

namespace {

using statetest::AlarmTest;
using statetest::common_param;

class FiguresTest : public AlarmTest {
   protected:
    // Sets the 4-byte attribute word of one zero-based axis. The tests put the figure code in the
    // bits from 4 up and use bit 0 to switch unit conversion off.
    void attr(int axis, uint32_t word) { sim::put_axis_u32(node(), model, 2, 4, 0, 0, axis, word); }
};

TEST_F(FiguresTest, AxisFiguresAndUnits) {
    sim::NodeModel m = sim::make_node(1, 2, 1);
    // This flag brings in the unit conversion. Axis 0 follows it and shows 5 figures in f2 against
    // its base 4 in f3; axis 1 opts out through bit 0 and keeps 4 in both.
    m.paths[0].unit_flag_a = 1;
    start_alarms(m);
    attr(0, 2u << 4);      // base 4
    attr(1, 2u << 4 | 1);  // base 4, no unit conversion
    uint16_t f1 = 0, f2[72] = {}, f3[72] = {};
    ASSERT_EQ(cnc_getfigure(handle, 0, &f1, f2, f3), 0);
    EXPECT_EQ(f1, 9);
    EXPECT_EQ(f2[0], 5);
    EXPECT_EQ(f3[0], 4);
    EXPECT_EQ(f2[1], 4);
    EXPECT_EQ(f3[1], 4);
    uint16_t g1 = 0, g2[72] = {}, g3[72] = {};
    ASSERT_EQ(cnc_getfigure(handle, 3, &g1, g2, g3), 0);  // the same as kind 0
    EXPECT_EQ(g2[0], 5);
    EXPECT_EQ(g3[0], 4);
    uint16_t u1[72] = {}, u2[72] = {};
    ASSERT_EQ(state::read_axis_data_units(lib_handle(), 1, u1, u2), 0);
    // The two unit codes differ for axis 0, which is converted, and agree for axis 1, which is
    // not.
    EXPECT_EQ(u1[0], 1);
    EXPECT_EQ(u2[0], 0);
    EXPECT_EQ(u1[1], 2);
    EXPECT_EQ(u2[1], 2);
    EXPECT_EQ(state::read_axis_data_units(lib_handle(), 5, u1, u2), 4);
    // A marker: a refused kind must leave the output as it was.
    f1 = 77;
    EXPECT_EQ(cnc_getfigure(handle, -3, &f1, f2, f3), 4);
    EXPECT_EQ(f1, 77);
    EXPECT_EQ(cnc_getfigure(handle, 7, &f1, f2, f3), 4);
    // Negative kinds are not all refused: -2 is valid and gives axis 0 the figure 4, without the
    // extra one that kind 0 adds.
    ASSERT_EQ(cnc_getfigure(handle, -2, &f1, f2, f3), 0);
    EXPECT_EQ(f2[0], 4);
}

TEST_F(FiguresTest, CommonDecimalsAndPathFigures) {
    sim::NodeModel m = sim::make_node(1, 1, 1);
    m.paths[0].unit_flag_a = 1;
    // The attribute and flag match axis 0 of the previous test, where f3 was 4. The parameter set
    // to 1 raises it to 5.
    start_alarms(m, false, {common_param(3104, 1)});
    attr(0, 2u << 4);
    uint16_t f1 = 0, f2[72] = {}, f3[72] = {};
    ASSERT_EQ(state::read_figures(lib_handle(), 3, &f1, f2, f3), 0);
    EXPECT_EQ(f3[0], 5);
    sim::add_table(node(), 17, 12);
    struct Case {
        uint32_t d17;
        uint16_t f1;
    };
    // The word at offset 8 of table 17 goes straight into f2, while f1 depends on it: 3 gives 6
    // and 7 gives 9.
    for (const Case& c : {Case{3, 6}, Case{7, 9}}) {
        sim::table_put_u32(node(), 17, 8, c.d17);
        ASSERT_EQ(cnc_getfigure(handle, 1, &f1, f2, f3), 0);
        EXPECT_EQ(f1, c.f1) << c.d17;
        EXPECT_EQ(f2[0], c.d17);
    }
    // Table 17 still holds 7 here, so the 4 in f2 shows that kind 2 does not take its figure from
    // that word.
    ASSERT_EQ(cnc_getfigure(handle, 2, &f1, f2, f3), 0);
    EXPECT_EQ(f1, 12);
    EXPECT_EQ(f2[0], 4);
}

class TorqueTest : public AlarmTest {};

TEST_F(TorqueTest, LoadTorqueOfThePath) {
    start_alarms();
    // The bit above the low 16 is set on purpose. The record keeps only the low half, so the axes
    // read 1, 11 and 21.
    for (int a = 0; a < 3; ++a) sim::put_axis_u32(node(), model, 37, 4, 0, 0, a, 0x10000u + 10 * a + 1);
    LoadTorqueRecord rec{};
    // A 4-byte head and three 2-byte values make 10 bytes, so 9 is too short.
    EXPECT_EQ(cnc_loadtorq(handle, 0, -1, 9, &rec), 2);
    ASSERT_EQ(cnc_loadtorq(handle, 0, -1, 10, &rec), 0);
    EXPECT_EQ(rec.wKind, 0);
    EXPECT_EQ(rec.wNumber, 0xFFFF);
    EXPECT_EQ(rec.wData[0], 1);
    EXPECT_EQ(rec.wData[2], 21);
    EXPECT_EQ(cnc_loadtorq(handle, 2, -1, 100, &rec), 4);
    EXPECT_EQ(cnc_loadtorq(handle, 0, 4, 100, &rec), 4);
    // Spindles: as many entries as the path has axes; those past its two
    // spindles are 0.
    ASSERT_EQ(cnc_loadtorq(handle, 1, -1, 10, &rec), 0);
    // The record is reused and held 21 here from the axis read, so the 0 was written by this call.
    EXPECT_EQ(rec.wData[2], 0);
}

TEST_F(TorqueTest, LimitsPerAxisAndARefusal) {
    start_alarms();
    // Axis -1 means one limit for each axis of the path, in axis order.
    TorqueLimitRecord rec{0, -1, {11, 22, 33}};
    ASSERT_EQ(cnc_wrtrqlimit(handle, 10, &rec), 0);
    EXPECT_EQ(alarms().torque_limits[0][2], 33u);
    EXPECT_EQ(cnc_wrtrqlimit(handle, 9, &rec), 2);
    alarms().torque_limits.clear();
    alarms().torque_requests = 0;
    // The second request is the one refused. Limits go out one axis at a time and the call stops
    // at the first refusal: axis 0 already has 44, axis 2 is never asked, and nothing is rolled
    // back.
    alarms().refuse_torque_request = 2;
    rec.wLimits[0] = 44;
    EXPECT_EQ(cnc_wrtrqlimit(handle, 10, &rec), 4);
    EXPECT_EQ(alarms().torque_requests, 2);
    EXPECT_EQ(alarms().torque_limits[0][0], 44u);
    EXPECT_EQ(alarms().torque_limits[0].count(2), 0u);
    rec.wAxis = 4;
    EXPECT_EQ(cnc_wrtrqlimit(handle, 10, &rec), 4);
}

// In compatibility mode a path of more than eight axes takes no limits
// nobody gave.
TEST_F(TorqueTest, CompatibilityModeSendsOnlyGivenLimits) {
    start_alarms(sim::make_node(1, 10, 1));
    lib_handle()->cLibOpt0 = 1;
    TorqueLimitRecord rec{0, -1, {1, 2, 3, 4, 5, 6, 7, 8}};
    alarms().torque_requests = 0;
    // The path has ten axes and the record gives eight limits. The check comes before the first
    // request, so the call does not set the first eight and then fail.
    EXPECT_EQ(cnc_wrtrqlimit(handle, sizeof rec, &rec), 2);
    EXPECT_EQ(alarms().torque_requests, 0);
}

TEST_F(TorqueTest, ServoCurrentScaling) {
    struct Case {
        int32_t value, decimals, target, result;
    };
    // Digits are cut, not rounded: 123456 with 4 decimals becomes 1234 with 2, not 1235. Extreme
    // exponents must not overflow: shrinking ends at 0, and growing stops at the int32_t limit of
    // the value's sign.
    const Case cases[] = {
        {1234, 2, 0, 12},      {-250, 2, 0, -2},  {5, 0, 2, 500},        {123456, 4, 2, 1234},
        {7, 1000, 0, 0},       {7, -1000, 2, INT32_MAX}, {-7, -30, 2, INT32_MIN}, {INT32_MAX, 2, 2, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(state::rescale_decimals(c.value, c.decimals, c.target), c.result) << c.value << "@" << c.decimals;
    }
    start_alarms();
    // One 16-byte entry holds two pairs of value and decimals, 1234 with 2 and 5 with 0. The first
    // monitor rescales its pair to 0 decimals (12), the second to 2 decimals (500).
    sim::put_axis_u32(node(), model, 28, 16, 0, 0, 0, 1234);
    sim::put_axis_u32(node(), model, 28, 16, 4, 0, 0, 2);
    sim::put_axis_u32(node(), model, 28, 16, 8, 0, 0, 5);
    sim::put_axis_u32(node(), model, 28, 16, 12, 0, 0, 0);
    ScaledValue v[72];
    uint32_t n = 72;
    ASSERT_EQ(state::read_servo_monitor(lib_handle(), state::kServoCurrent, &n, v), 0);
    EXPECT_EQ(v[0].iValue, 12);
    EXPECT_EQ(v[0].iDecimals, 0);
    n = 72;
    ASSERT_EQ(state::read_servo_monitor(lib_handle(), state::kServoCurrent2, &n, v), 0);
    EXPECT_EQ(v[0].iValue, 500);
    EXPECT_EQ(v[0].iDecimals, 2);
    // A count of 10 is refused with 2 although the path has fewer axes than that.
    n = 10;
    EXPECT_EQ(state::read_servo_monitor(lib_handle(), state::kServoCurrent, &n, v), 2);
    n = 72;
    EXPECT_EQ(state::read_servo_monitor(lib_handle(), 4, &n, v), 4);
}

}  // namespace
