// Position presets, the all-zero axis requests and the manual-handle overlap.
#include <gtest/gtest.h>

#include <vector>

#include "src/datatables/motion_readers.h"
#include "src/state/presets.h"
#include "tests/state/gcode_fixture.h"

namespace {

using gcodetest::filled;
using gcodetest::GCodeTest;
using testsupport::record;

constexpr int kRelativeTable = 4, kAbsoluteTable = 5, kHandleInterruptTable = 18;

std::vector<uint32_t> payload_words(const sim::MailboxCall& c) {
    std::vector<uint32_t> w;
    for (size_t i = 0; 4 * (i + 1) <= c.payload.size(); ++i) w.push_back(sim::payload_u32(c, i));
    return w;
}

class PresetsTest : public GCodeTest {
   protected:
    int32_t default_decimals(int32_t axis) { return dt::read_dt_axis_decimals(record(handle), axis); }
};

TEST_F(PresetsTest, OneAxisAndAllAxesAreSetAndReadBack) {
    AxisPositionRecord in{};
    in.wAxis = 2;
    in.iData[0] = 1234;
    clear_requests();
    ASSERT_EQ(cnc_wrrelpos(handle, 8, &in), 0);
    ASSERT_EQ(requests().size(), 1u);
    const sim::MailboxCall& c = requests()[0];
    EXPECT_EQ(c.cls, 1u);
    EXPECT_EQ(c.command, 0x2001);
    EXPECT_EQ((std::vector<uint32_t>{c.args[0], c.args[1], c.args[2]}), (std::vector<uint32_t>{1, 1, 0}));
    EXPECT_EQ(c.type, 5);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(payload_words(c), (std::vector<uint32_t>{1234, static_cast<uint32_t>(default_decimals(1))}));
    AxisPositionRecord out = filled<AxisPositionRecord>();
    ASSERT_EQ(cnc_relative(handle, 2, 8, &out), 0);
    EXPECT_EQ(out.iData[0], 1234);

    in.wAxis = -1;
    in.iData[0] = 10;
    in.iData[1] = 20;
    in.iData[2] = -30;
    EXPECT_EQ(cnc_prstwkcd(handle, 15, &in), 2) << "three axes need 16 bytes";
    clear_requests();
    ASSERT_EQ(cnc_prstwkcd(handle, 16, &in), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].command, 0x201A);
    EXPECT_EQ(requests()[0].args[1], 2u);
    EXPECT_EQ(requests()[0].count, 3);
    ASSERT_EQ(cnc_absolute(handle, -1, 16, &out), 0);
    EXPECT_EQ((std::vector<int32_t>{out.iData[0], out.iData[1], out.iData[2]}), (std::vector<int32_t>{10, 20, -30}));

    in.wAxis = 4;
    EXPECT_EQ(cnc_wrrelpos(handle, 8, &in), 4);
    EXPECT_EQ(cnc_wrrelpos(handle, 8, nullptr), 5);
}

TEST_F(PresetsTest, ARefusedItemNamesItsPlace) {
    answers().status[0x2001] = 9;
    answers().status_count[0x2001] = 1;
    AxisPositionRecord in{};
    in.wAxis = 3;
    ASSERT_EQ(cnc_wrrelpos(handle, 8, &in), 5);
    CncDetailError e{};
    ASSERT_EQ(cnc_getdtailerr(handle, &e), 0);
    EXPECT_EQ(e.wNumber, 1);
    EXPECT_EQ(e.wDataNumber, 2) << "argument 1 + 1 - the answered count";
}

TEST_F(PresetsTest, ZeroRequests) {
    start(sim::make_node(1, 5, 1));
    clear_requests();
    ASSERT_EQ(cnc_setfrp(handle, -1), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].command, 0x2088);
    EXPECT_EQ(requests()[0].args[1], 4u);
    EXPECT_EQ(payload_words(requests()[0]), std::vector<uint32_t>(10, 0)) << "decimal places 0, not the axis default";
    clear_requests();
    ASSERT_EQ(cnc_canmovrlap(handle, 5), 0);
    EXPECT_EQ(requests()[0].command, 0x201B);
    EXPECT_EQ(requests()[0].args[0], 4u);
    clear_requests();
    EXPECT_EQ(cnc_canmovrlap(handle, 0), 4);
    EXPECT_EQ(cnc_setfrp(handle, 6), 4);
    EXPECT_TRUE(requests().empty());

    // The executor's form writes with its own command.
    const ScaledValue v[1] = {{77, 2}};
    clear_requests();
    ASSERT_EQ(state::write_axis_values_2002(record(handle), 1, 1, v), 0);
    EXPECT_EQ(requests()[0].command, 0x2002);
    EXPECT_EQ(payload_words(requests()[0]), (std::vector<uint32_t>{77, 2}));
    EXPECT_EQ(state::write_axis_values_2002(record(handle), -1, 4, v), 2) << "fewer values than axes";
}

// In compatibility mode a path of more than eight axes gets no presets
// nobody gave.
TEST_F(PresetsTest, CompatibilityModeSendsOnlyGivenValues) {
    start(sim::make_node(1, 10, 1));
    record(handle)->cLibOpt0 = 1;
    AxisPositionRecord in{};
    in.wAxis = -1;
    clear_requests();
    EXPECT_EQ(cnc_wrrelpos(handle, sizeof in, &in), 2);
    EXPECT_TRUE(requests().empty());
    in.wAxis = 9;
    EXPECT_EQ(cnc_wrrelpos(handle, sizeof in, &in), 4) << "beyond the eight axes the caller sees";
}

TEST_F(PresetsTest, OverlapAmounts) {
    put_pos(kHandleInterruptTable, 0, 2540, 4);
    put_pos(kHandleInterruptTable, 2, -5, 4);
    OverlapRecord r = filled<OverlapRecord>();
    EXPECT_EQ(cnc_rdmovrlap(handle, 1, sizeof r, &r), 4);
    EXPECT_EQ(cnc_rdmovrlap(handle, -1, 259, &r), 2) << "32 axes need 260 bytes";
    ASSERT_EQ(cnc_rdmovrlap(handle, -1, 260, &r), 0);
    EXPECT_EQ(r.wAxis, -1);
    EXPECT_EQ(r.wUnused, 0x5555);
    EXPECT_EQ(r.iData[0], 2540);
    EXPECT_EQ(r.iData[2], -5);
    OverlapRecord m = filled<OverlapRecord>();
    ASSERT_EQ(cnc_rdmovrlapm(handle, -1, 260, &m), 0);
    EXPECT_EQ(m.iData[0], r.iData[0]);
    EXPECT_EQ(m.iData[3], r.iData[3]) << "the converted amounts follow the stored ones";
}

}  // namespace
