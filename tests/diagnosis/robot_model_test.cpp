// 3-D interference check: the shape cursor, the batched shape read, the
// count cuts of the lists, the records' conversions and the value patterns.
#include <gtest/gtest.h>

#include <cstring>

#include "src/robot/robot.h"
#include "tests/diagnosis/robot_fixture.h"

namespace {

using robottest::RobotTest;

class RobotModel : public RobotTest {
   protected:
    void SetUp() override {
        RobotTest::SetUp();
        start();
        clear_log();
    }
};

constexpr uint16_t kPastEnd = 12;  // the controller's "no more": the library reads 3

TEST(RobotShapeCursor, ElementsPerFigureAndTheCursorsMove) {
    struct Case {
        const char* what;
        int16_t selector;
        uint32_t paths, figure, element, n;
        int32_t per_figure;
        uint32_t figure_after, element_after;
    };
    const std::vector<Case> cases = {
        {"selector 1", 1, 1, 2, 8, 5, 10, 3, 3},
        {"P = 3, selector 0: E = 40, past the figure's end", 0, 3, 0, 38, 5, 40, 1, 3},
        {"P = 3, selector 0: ending on the last element", 0, 3, 0, 35, 5, 40, 0, 40},
        {"selector -1, P = 1, figure 3", -1, 1, 3, 1, 5, 10, 3, 6},
        {"selector -1, P = 1, figure 4", -1, 1, 4, 1, 5, 120, 4, 6},
        {"selector -1, P = 2, figure 6", -1, 2, 6, 1, 5, 10, 6, 6},
        {"selector -1, P = 2, figure 7", -1, 2, 7, 1, 5, 60, 7, 6},
        {"more than 4 paths count as 4", 0, 6, 0, 28, 5, 30, 1, 3},
        {"a node reporting 0 paths counts as 1", 0, 0, 0, 1, 5, 120, 0, 6},
        {"a batch past a whole figure", 1, 1, 1, 9, 15, 10, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t e = tdi::elements_per_figure(c.selector, c.figure, c.paths);
        EXPECT_EQ(e, c.per_figure);
        uint32_t f = c.figure, el = c.element;
        tdi::advance_shape_cursor(&f, &el, c.n, e);
        EXPECT_EQ(f, c.figure_after);
        EXPECT_EQ(el, c.element_after);
    }
}

TEST(RobotShapeCursor, QwordsAndDoublesAreReversed) {
    uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    tdi::swap_qword(b);
    const uint8_t want[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(b, want, 8), 0);
    const double one = 1.0;
    uint8_t wire[8];
    std::memcpy(wire, &one, 8);
    std::reverse(wire, wire + 8);
    double d;
    std::memcpy(&d, wire, 8);
    EXPECT_EQ(tdi::swap_double(d), 1.0);
}

TEST_F(RobotModel, AShapeReadEndsOnAShortBatchOrTheEndOfTheList) {
    // The second batch brings 3: the read ends with 8 and success.
    tsim->faults[0x217D] = {0, 3, 0, 1};
    TdiShapeRecord out[12] = {};
    uint16_t count = 12;
    EXPECT_EQ(cnc_rdtdishapedata(handle, 1, 1, 9, &count, out), 0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(log().size(), 2u);
    EXPECT_EQ(out[7].wValues[0], 3);

    // The end of the list at once: 3 and nothing delivered.
    tsim->requests.clear();
    tsim->faults[0x217D] = {kPastEnd, -1, 0, 0};
    count = 12;
    EXPECT_EQ(tdi::read_tdi_shape_data(h(), 1, 1, 9, &count, out), 3);
    EXPECT_EQ(count, 0);
    count = 12;
    EXPECT_EQ(cnc_rdtdishapedata(handle, 1, 1, 9, &count, out), 3);
    EXPECT_EQ(count, 12) << "the caller's count stays on a failed read";

    // The end of the list after a full batch counts as success.
    tsim->requests.clear();
    tsim->faults[0x217D] = {kPastEnd, -1, 0, 1};
    count = 12;
    EXPECT_EQ(cnc_rdtdishapedata(handle, 1, 1, 9, &count, out), 0);
    EXPECT_EQ(count, 5);

    EXPECT_EQ(cnc_rdtdishapedata(handle, 1, 1, 9, &(count = 0), out), 2);
    EXPECT_EQ(cnc_wrtdishapedata(handle, 1, 1, 9, 0, out), 2);
}

TEST_F(RobotModel, AShapeBatchKeepsAtMostWhatItAskedFor) {
    tsim->faults[0x217D] = {0, -1, 3, 0};
    TdiShapeRecord out[3];
    std::memset(out, 0x5A, sizeof out);
    uint16_t count = 2;
    ASSERT_EQ(cnc_rdtdishapedata(handle, 0, 1, 1, &count, out), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[2].wValues[0], 0x5A5A);
    // Fields never transferred stay as the caller had them.
    EXPECT_EQ(out[0].cReserved[0], 0x5A);
}

TEST_F(RobotModel, ListCountsAboveTheBuffersAreCut) {
    // The implementations are reached without the fronts (remote road): a
    // count above the room of 14, 10, 50 and 10 records is cut (the store
    // holds more than that of each).
    {
        TdiNameSettingRecord out[15];
        std::memset(&out[14], 0x5A, sizeof out[14]);
        uint16_t count = 20;
        ASSERT_EQ(tdi::read_tdi_name_settings(h(), 0, 0, &count, out), 0);
        EXPECT_EQ(count, 14);
        EXPECT_EQ(out[14].wValues[0], 0x5A5A);
        EXPECT_EQ(log().back().args[2], 14u);
    }
    {
        TdiDispSettingRecord out[11];
        std::memset(&out[10], 0x5A, sizeof out[10]);
        uint16_t count = 20;
        ASSERT_EQ(tdi::read_tdi_disp_settings(h(), 0, 0, &count, out), 0);
        EXPECT_EQ(count, 10);
        EXPECT_EQ(out[10].cBytes[0], 0x5A);
    }
    {
        TdiCubeInfoRecord out[51];
        std::memset(&out[50], 0x5A, sizeof out[50]);
        uint16_t count = 70;
        ASSERT_EQ(tdi::read_tdi_cube_info(h(), 1, &count, out), 0);
        EXPECT_EQ(count, 50);
        EXPECT_EQ(log().back().args[2], 50u);
        EXPECT_EQ(out[50].cBytes[0], 0x5A);
        count = 70;
        ASSERT_EQ(tdi::seqread_tdi_cube_info(h(), 1, 1, &count, out), 0);
        EXPECT_EQ(count, 50);
        EXPECT_EQ(log().back().count, 50);
        EXPECT_EQ(out[50].cBytes[0], 0x5A);
    }
    {
        TdiFigureRecord figures[11];
        std::memset(&figures[10], 0x5A, sizeof figures[10]);
        uint16_t count = 20;
        ASSERT_EQ(tdi::read_tdi_figure_data(h(), 1, &count, figures), 0);
        EXPECT_EQ(count, 10);
        EXPECT_EQ(figures[10].wValue, 0x5A5A);
        TdiShapeInfoRecord info[11];
        std::memset(&info[10], 0x5A, sizeof info[10]);
        count = 15;
        ASSERT_EQ(tdi::read_tdi_current_shape_info(h(), 1, 1, 1, &count, info), 0);
        EXPECT_EQ(count, 10);
        EXPECT_EQ(info[10].cByte, 0x5A);
    }
    // Writes take at most what their buffers hold.
    std::vector<TdiNameSettingRecord> names(20);
    ASSERT_EQ(tdi::write_tdi_name_settings(h(), 0, 0, 20, names.data()), 0);
    EXPECT_EQ(log().back().count, 14 * 20);
    std::vector<TdiDispSettingRecord> disp(20);
    ASSERT_EQ(tdi::write_tdi_disp_settings(h(), 0, 0, 20, disp.data()), 0);
    EXPECT_EQ(log().back().count, 10 * 6);
    std::vector<TdiFigureRecord> figures(20);
    ASSERT_EQ(tdi::write_tdi_figure_data(h(), 0, 20, figures.data()), 0);
    EXPECT_EQ(log().back().count, 560);
    EXPECT_EQ(log().back().args[2], 10u);
}

TEST_F(RobotModel, FigureAndShapeInformationCarryTheValuesOfTheirKind) {
    // Figure record 0 of kind 3, shape information record 0 of kind 2.
    auto& fig = tsim->lists[0x2199][0];
    std::fill(fig.begin(), fig.end(), 0x01);
    fig[0] = fig[1] = fig[2] = 0;
    fig[3] = 3;
    TdiFigureRecord f[1];
    std::memset(f, 0x77, sizeof f);
    uint16_t count = 1;
    ASSERT_EQ(tdi::read_tdi_figure_data(h(), 1, &count, f), 0);
    EXPECT_EQ(f[0].iKind, 3);
    EXPECT_EQ(f[0].iValues[5], 0x01010101);
    EXPECT_EQ(f[0].iValues[6], 0x77777777) << "values the kind does not carry are not written";
    EXPECT_EQ(f[0].wValue, 0x0101);

    auto& info = tsim->lists[0x2190][0];
    std::fill(info.begin(), info.end(), 0x3F);
    info[0] = info[1] = info[2] = 0;
    info[3] = 2;
    const uint8_t one[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};  // 1.0, big-endian
    std::memcpy(info.data() + 8 + 6 * 8, one, 8);
    TdiShapeInfoRecord s[1];
    std::memset(s, 0x77, sizeof s);
    count = 1;
    ASSERT_EQ(tdi::read_tdi_current_shape_info(h(), 1, 1, 1, &count, s), 0);
    EXPECT_EQ(s[0].iKind, 2);
    EXPECT_EQ(s[0].dwReserved, 0u);
    EXPECT_EQ(s[0].dReals[6], 1.0);
    uint8_t untouched[8];
    std::memset(untouched, 0x77, 8);
    EXPECT_EQ(std::memcmp(&s[0].dReals[7], untouched, 8), 0);
    EXPECT_EQ(s[0].cByte, 0x3F);
    EXPECT_EQ(s[0].cReserved[6], 0);

    // An answer of 224 bytes gives 2 records.
    tsim->faults[0x2190] = {0, 2, 0, 0};
    TdiShapeInfoRecord many[10];
    count = 15;
    ASSERT_EQ(cnc_rdtdicrntshapeinf(handle, 1, 1, 1, &count, many), 0);
    EXPECT_EQ(count, 2);
    count = 0;
    EXPECT_EQ(cnc_rdtdicrntshapeinf(handle, 1, 1, 1, &count, many), 2);
    EXPECT_EQ(count, 0);
}

TEST_F(RobotModel, WritesReadBackThroughTheFrontsRecords) {
    TdiCubeRecord cube{};
    for (int i = 0; i < 12; ++i) cube.iValues[i] = -i;
    cube.cBytes[0] = 4;
    cube.cBytes[1] = 9;
    ASSERT_EQ(cnc_wrtdicubedata(handle, 1, &cube), 0);
    TdiCubeRecord back{};
    ASSERT_EQ(cnc_rdtdicubedata(handle, 1, &back), 0);
    EXPECT_EQ(std::memcmp(back.iValues, cube.iValues, sizeof cube.iValues), 0);
    EXPECT_EQ(back.cBytes[0], 4);
    EXPECT_EQ(back.cBytes[1], 0) << "the second byte is read only";

    TdiMoveAxisRecord move{};
    move.wValues[0] = 0x0102;
    move.stGroups[1].iTriple[2] = 0x0A0B0C0D;
    move.wPairs2[5][1] = 0xBEEF;
    ASSERT_EQ(cnc_wrtdimoveaxis(handle, 1, 1, &move), 0);
    TdiMoveAxisRecord mback{};
    ASSERT_EQ(cnc_rdtdimoveaxis(handle, 1, 1, &mback), 0);
    EXPECT_EQ(std::memcmp(&mback, &move, sizeof move), 0);

    ASSERT_EQ(cnc_wrtdifignum(handle, 0x4321), 0);
    uint16_t v = 0;
    ASSERT_EQ(cnc_rdtdifignum(handle, &v), 0);
    EXPECT_EQ(v, 0x4321);
}

TEST_F(RobotModel, AFailedReadLeavesValuesAndCountsZero) {
    for (uint16_t c : {0x2179, 0x2186, 0x2177, 0x2191}) tsim->faults[c] = {7, -1, 0, 0};
    uint16_t v = 9;
    EXPECT_NE(cnc_rdtdifignum(handle, &v), 0);
    EXPECT_EQ(v, 0);
    uint32_t first = 5, second = 6;
    EXPECT_NE(cnc_rdtdiseltool(handle, 1, &first, &second), 0);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    uint16_t a = 1, b = 2;
    EXPECT_NE(cnc_opentdicubeinfo(handle, &a, &b), 0);
    EXPECT_EQ(a + b, 0);
    TdiNameSettingRecord out[2];
    std::memset(out, 0x5A, sizeof out);
    uint16_t count = 2;
    EXPECT_NE(cnc_rdtdinamesetting(handle, 0, 0, &count, out), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out[0].wValues[0], 0x5A5A);
}

TEST_F(RobotModel, LocalRefusals) {
    TdiFigureRecord figures[11] = {};
    EXPECT_EQ(cnc_wrtdifiguredata(handle, 1, 11, figures), 2);
    EXPECT_EQ(cnc_wrtdifiguredata(handle, 1, 0, figures), 2);
    EXPECT_EQ(cnc_settditoolshape(handle, 0, 1), 3);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(cnc_wrtdifiguredata(handle, 1, 10, figures), 0);
    EXPECT_EQ(log().back().count, 560);
    EXPECT_EQ(cnc_settdiobjectshape(handle, 0, 1), 0);
    EXPECT_EQ(log().back().command, 0x21A1);
    EXPECT_EQ(cnc_rdtdiinfo(handle, nullptr), 5);
    EXPECT_EQ(log().size(), 2u);
}

}  // namespace
