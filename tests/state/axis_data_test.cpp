// Axis data by class and the older element layouts over it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/state/alarm_fixture.h"

namespace {

using statetest::AlarmTest;

class AxisDataTest : public AlarmTest {
   protected:
    void SetUp() override {
        StateTest::SetUp();
        start_alarms();
    }
    std::vector<int32_t> positions(int16_t (*fn)(uint16_t, int16_t, int16_t, AxisPositionRecord*)) {
        AxisPositionRecord pos{};
        EXPECT_EQ(fn(handle, -1, sizeof pos, &pos), 0);
        return {pos.iData[0], pos.iData[1], pos.iData[2]};
    }
};

TEST_F(AxisDataTest, PositionsByTypeBlock) {
    AxisDataRecord rec[64];
    std::memset(rec, 0xEE, sizeof rec);
    int16_t types[2] = {0, 1};
    int16_t length = 32;
    ASSERT_EQ(cnc_rdaxisdata(handle, 1, types, 2, &length, rec), 0);
    EXPECT_EQ(length, 3);
    const std::vector<int32_t> absolute = positions(cnc_absolute2), machine = positions(cnc_machine);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(rec[j].iValue, absolute[static_cast<size_t>(j)]);
        EXPECT_EQ(rec[32 + j].iValue, machine[static_cast<size_t>(j)]);
    }
    EXPECT_EQ(rec[0].cName[0], 'X');
    EXPECT_EQ(rec[33].cName[0], 'Y');
    EXPECT_EQ(rec[3].wUnwritten, static_cast<int16_t>(0xEEEE));
    struct Case {
        int16_t cls, count, length, result;
    };
    const Case cases[] = {{1, 2, 0, 2}, {1, 5, 8, 4}, {1, 0, 8, 4}, {8, 1, 8, 3}, {0, 1, 8, 3}};
    for (const Case& c : cases) {
        length = c.length;
        EXPECT_EQ(cnc_rdaxisdata(handle, c.cls, types, c.count, &length, rec), c.result) << c.cls << "," << c.count;
    }
    int16_t bad[1] = {16};
    length = 8;
    EXPECT_EQ(cnc_rdaxisdata(handle, 1, bad, 1, &length, rec), 4);
    int16_t safety[1] = {1};
    length = 8;
    EXPECT_EQ(cnc_rdaxisdata(handle, 6, safety, 5, &length, rec), 0);  // the count is the selector
    EXPECT_EQ(length, 3);
}

TEST_F(AxisDataTest, Class7ReadsItsOwnTable) {
    put_pos(156, 0, 4242, 3);
    AxisDataRecord rec[8];
    int16_t types[1] = {0};
    int16_t length = 8;
    ASSERT_EQ(cnc_rdaxisdata(handle, 7, types, 1, &length, rec), 0);
    EXPECT_EQ(rec[0].iValue, 4242);
    EXPECT_EQ(rec[0].wDecimals, 3);
    types[0] = 15;
    EXPECT_EQ(cnc_rdaxisdata(handle, 7, types, 1, &length, rec), 4);
}

TEST_F(AxisDataTest, NodesOfSeventyTwoAxes) {
    sim::NodeModel m = sim::make_node(1, 60, 1);
    m.axis_max = 72;
    start_alarms(m);
    AxisElementRecord el[4 * 72];
    int16_t length = 30000;  // more than the class can report
    ASSERT_EQ(cnc_rdposition(handle, 0, &length, el), 0);
    EXPECT_EQ(length, 60);
}

TEST_F(AxisDataTest, OlderLayouts) {
    AxisElementRecord el[4 * 3];
    std::memset(el, 0xEE, sizeof el);
    int16_t length = 3;
    ASSERT_EQ(cnc_rdposition(handle, 2, &length, el), 0);
    const std::vector<int32_t> relative = positions(cnc_relative2);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(el[4 * j + 2].iValue, relative[static_cast<size_t>(j)]);
        EXPECT_EQ(el[4 * j + 1].iValue, static_cast<int32_t>(0xEEEEEEEE));
        EXPECT_EQ(el[4 * j + 3].iValue, static_cast<int32_t>(0xEEEEEEEE));
    }
    EXPECT_EQ(el[2].u.flagged.cName, 'X');
    EXPECT_EQ(cnc_rdposition(handle, 4, &length, el), 4);
    EXPECT_EQ(cnc_rdposition(handle, -2, &length, el), 4);
    // Speeds: the table 155 speed in the second element for type 2.
    sim::table_put_u32(node(), 155, 0, 321);
    AxisElementRecord sp[2];
    std::memset(sp, 0, sizeof sp);
    ASSERT_EQ(cnc_rdspeed(handle, 2, sp), 0);
    EXPECT_EQ(sp[1].iValue, 321);
    EXPECT_EQ(sp[1].u.flagged.cName, 'S');
    ASSERT_EQ(cnc_rdspeed(handle, -2, sp), 0);
    EXPECT_EQ(sp[1].iValue, 321);
    EXPECT_EQ(sp[0].u.flagged.cName, 'F');
    EXPECT_EQ(cnc_rdspeed(handle, 3, sp), 4);
    // Jog or dry run by the jog word; the feed unit less 3.
    AxisElementRecord jog{};
    sim::put_axis_u32(node(), model, 43, 12, 0, 0, 0, 0);
    ASSERT_EQ(cnc_rdjogdrun(handle, 0, &jog), 0);
    EXPECT_EQ(jog.u.flagged.cName, 'J');
    EXPECT_EQ(jog.u.flagged.cSuffix, 'F');
    EXPECT_EQ(jog.wUnit, 0);
    sim::put_axis_u32(node(), model, 43, 12, 0, 0, 0, 1);
    ASSERT_EQ(cnc_rdjogdrun(handle, 0, &jog), 0);
    EXPECT_EQ(jog.u.flagged.cName, 'D');
}

TEST_F(AxisDataTest, SpeedsReportOneItem) {
    AxisDataRecord rec[4 * 5];
    int16_t types[4] = {0, 1, 4, 5};
    int16_t length = 5;
    ASSERT_EQ(cnc_rdaxisdata(handle, 5, types, 4, &length, rec), 0);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(rec[0].cName[0], 'F');
    EXPECT_EQ(rec[10].cName[0], 'S');
    EXPECT_EQ(rec[10].wUnit, 5);
}

TEST_F(AxisDataTest, ServoMeterIsNeverNegative) {
    sim::put_axis_u32(node(), model, 28, 16, 0, 0, 1, static_cast<uint32_t>(-250));
    sim::put_axis_u32(node(), model, 28, 16, 4, 0, 1, 0);
    AxisElementRecord el[3];
    int16_t length = 3;
    ASSERT_EQ(cnc_rdsvmeter(handle, &length, el), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(el[1].iValue, 250);
    EXPECT_EQ(el[1].wUnit, 0);
    EXPECT_EQ(el[1].u.cName[0], 'Y');
}

TEST_F(AxisDataTest, SpindleSpeedsPerSpindle) {
    uint32_t out[32] = {};
    struct Case {
        int16_t spindle, type, result;
    };
    const Case cases[] = {{0, 1, 3}, {-2, 1, 3}, {1, 0, 4}, {1, 4, 4}, {3, 1, 3}, {2, 3, 0}, {-1, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(cnc_rdspdlspeed(handle, c.spindle, c.type, out), c.result) << c.spindle;
    AxisElementRecord el[2 * 2];
    int16_t length = 2;
    ASSERT_EQ(cnc_rdspmeter(handle, -1, &length, el), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(el[0].wUnit, 0);  // a meter value
    EXPECT_EQ(el[2].u.cName[0], 'S');
    EXPECT_EQ(el[2].u.cName[1], '2');
}

}  // namespace
