// pt table operation: the conversion flags, the answers, the table status
// readers and the table download.
#include <gtest/gtest.h>

#include "sim/motion_tables.h"
#include "src/servo/servo.h"
#include "tests/diagnosis/servo_fixture.h"

namespace {

using servotest::be16;
using servotest::ServoSetup;
using servotest::ServoTest;

// Gives a setup with two paths. The selector stays 0 unless a caller passes one; the download test
// passes 1, with which cnc_ptdwnstart succeeds.
ServoSetup two_paths(uint16_t selector = 0) {
    ServoSetup s;
    s.paths = 2;
    s.selector = selector;
    return s;
}

TEST_F(ServoTest, ConversionFlagsAreCheckedForTheNodesPathsOnly) {
    start(two_paths());
    // With two paths only indexes 0 and 1 must be 0 or 1. The 7 at index 2 and the -5 at index 9
    // lie outside the node's paths, so they are accepted and sent as they are; -5 becomes 0xFFFB
    // on the wire.
    int16_t flags[10] = {1, 0, 7, 0, 0, 0, 0, 0, 0, -5};
    const int16_t before[10] = {1, 0, 7, 0, 0, 0, 0, 0, 0, -5};
    clear_log();
    EXPECT_EQ(cnc_startptcnv(handle, flags), 0);
    // The second call with the same array shows that the big-endian conversion works on a copy.
    // Swapping in place would make the second payload differ from the first.
    EXPECT_EQ(cnc_startptcnv(handle, flags), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].payload, be16({1, 0, 7, 0, 0, 0, 0, 0, 0, 0xFFFB}));
    EXPECT_EQ(log()[1].payload, log()[0].payload);
    EXPECT_EQ(std::memcmp(flags, before, sizeof flags), 0);
    // The rest of each array is zero, so the 2 at index 0 and the -1 at index 1 are the sole
    // reasons for the 4. The refusal comes before anything is sent.
    for (const auto& bad : {std::array<int16_t, 10>{2}, std::array<int16_t, 10>{0, -1}}) {
        clear_log();
        EXPECT_EQ(cnc_startptcnv(handle, bad.data()), 4);
        EXPECT_TRUE(log().empty());
    }
}

TEST_F(ServoTest, ConversionAnswersReachTheCallersArrays) {
    start();
    uint16_t w1[10] = {}, w2[10] = {};
    uint32_t values[10] = {};
    ASSERT_EQ(cnc_rdptcnvinfo(handle, w1, values, w2), 0);
    EXPECT_EQ(w1[0], 1);
    EXPECT_EQ(w1[9], 10);
    // A value whose bytes are not symmetric exposes a wrong byte order: 0x30000 reversed would
    // read 0x300.
    EXPECT_EQ(values[2], 0x30000u);
    EXPECT_EQ(w2[9], 0x109);

    // Texts end at their zero byte or at the field's end, never beyond.
    std::memset(ssim->conversion_alarm.data() + 4, 'K', 242);
    // Both buffers are longer than their fields and filled with '#', so a write past the field's
    // end shows. The first text now has no zero byte in its 242 bytes, so index 242 must still
    // hold '#'.
    std::vector<char> t1(300, '#'), t2(200, '#');
    uint32_t alarm = 0;
    ASSERT_EQ(cnc_rdptcnvalm(handle, &alarm, t1.data(), t2.data()), 0);
    EXPECT_EQ(alarm, 4711u);
    EXPECT_EQ(std::string(t1.data(), 242), std::string(242, 'K'));
    EXPECT_EQ(t1[242], '#');
    EXPECT_STREQ(t2.data(), "TABLE");
    EXPECT_EQ(t2[6], '#');  // copied up to and including the zero byte

    ssim->exec_dist_alarm = 0x01020304;
    uint32_t v = 0;
    ASSERT_EQ(cnc_rdptexedistalm(handle, &v), 0);
    EXPECT_EQ(v, 0x01020304u);
    // The simulated controller now answers request 0x10C4 with status 3. The call reports that as
    // 1 and leaves the caller's 5 in place.
    ssim->status[0x10C4] = 3;
    v = 5;
    EXPECT_EQ(cnc_rdptexedistalm(handle, &v), 1);
    EXPECT_EQ(v, 5u);
}

TEST_F(ServoTest, TableStatusReadersCheckKindAndNumber) {
    start();
    PtAxisTableStatus ax;
    // The 0x33 fill makes untouched fields recognisable as 0x3333, both after the refused calls
    // and after the successful read below.
    std::memset(&ax, 0x33, sizeof ax);
    // A number out of range gives 5 and an unknown kind gives 4. Axis numbers count from 1, so 0
    // is refused as well as 4.
    EXPECT_EQ(cnc_rdptaxitablestatus(handle, 0, 0, &ax), 5);
    EXPECT_EQ(cnc_rdptaxitablestatus(handle, 0, 4, &ax), 5);
    EXPECT_EQ(cnc_rdptaxitablestatus(handle, 1, 1, &ax), 4);
    EXPECT_EQ(ax.wWords[0], 0x3333);
    PtSpindleTableStatus sp;
    EXPECT_EQ(cnc_rdptsptablestatus(handle, 0, 2, &sp), 5);
    EXPECT_EQ(cnc_rdptsptablestatus(handle, 2, 1, &sp), 4);
    PtAuxFuncTableStatus af;
    EXPECT_EQ(cnc_rdptaxfunctablestatus(handle, 1, &af), 4);

    // Axis 2's record: the 48 bytes at the base of data table 160, one record in.
    ASSERT_EQ(cnc_rdptaxitablestatus(handle, 0, 2, &ax), 0);
    // Records are 48 bytes and axis 2 is the second, so its offset is (2 - 1) * 48. The table
    // holds the base as one 32-bit address, which space_of and offset_of split for the node's
    // memory.
    const uint32_t base = sim::table_get_u32(node(), 160, 4) + 48;
    EXPECT_EQ(ax.qwValues[0], node().get_u64(sim::space_of(base), sim::offset_of(base)));
    EXPECT_EQ(ax.wWords[6], node().get_u16(sim::space_of(base), sim::offset_of(base) + 44));
    // The reader does not write the reserved word, so the fill is still there.
    EXPECT_EQ(ax.wReserved, 0x3333);

    // Restarts with a node that lacks data table 161. The spindle arguments are valid here, so the
    // 6 stands for the missing table.
    start_with([](sim::NodeSim& n, sim::ServoSim&) { sim::remove_table(n, 161); });
    EXPECT_EQ(cnc_rdptsptablestatus(handle, 0, 1, &sp), 6);
}

TEST_F(ServoTest, AuxFunctionStatusIsTheSelectedPaths) {
    start(two_paths());
    PtAuxFuncTableStatus first{}, second{};
    ASSERT_EQ(cnc_rdptaxfunctablestatus(handle, 0, &first), 0);
    ASSERT_EQ(cnc_setpath(handle, 2), 0);
    ASSERT_EQ(cnc_rdptaxfunctablestatus(handle, 0, &second), 0);
    const uint32_t base = sim::table_get_u32(node(), 162, 4);
    EXPECT_EQ(first.qwValues[0], node().get_u64(sim::space_of(base), sim::offset_of(base)));
    // Records are 56 bytes, one for each path, so path 2 reads at the base plus 56.
    EXPECT_EQ(second.qwValues[0], node().get_u64(sim::space_of(base), sim::offset_of(base) + 56));
    // Without this, equal data in both records would let a reader that ignores the selected path
    // pass.
    EXPECT_NE(first.qwValues[0], second.qwValues[0]);
}

TEST_F(ServoTest, TableDownloadNeedsTheTransferChannel) {
    start();
    clear_log();
    // In the default setup the start is refused with 4 and nothing is logged. Data and end without
    // a successful start give 1.
    EXPECT_EQ(cnc_ptdwnstart(handle), 4);
    EXPECT_TRUE(log().empty());
    uint32_t n = 3;
    EXPECT_EQ(cnc_ptdownload(handle, &n, "ABC"), 1);
    EXPECT_EQ(cnc_ptdwnend(handle), 1);

    start(two_paths(1));
    ASSERT_EQ(cnc_ptdwnstart(handle), 0);
    // A length of 0 gives 2 but does not end the download, since the next call on it succeeds.
    n = 0;
    EXPECT_EQ(cnc_ptdownload(handle, &n, "ABC"), 2);
    const std::string data(700, 't');
    n = static_cast<uint32_t>(data.size());
    ASSERT_EQ(cnc_ptdownload(handle, &n, data.data()), 0);
    EXPECT_EQ(n, data.size());
    ASSERT_EQ(cnc_ptdwnend(handle), 0);
    // The controller receives the caller's 700 bytes followed by a percent sign, a newline and a
    // percent sign, which the caller did not pass.
    EXPECT_EQ(std::string(ssim->pt_download.begin(), ssim->pt_download.end()), data + "%\n%");
}

// The executor calls these without a front: the kind and number checks hold there too.
TEST_F(ServoTest, PtImplementationsCheckTheirArguments) {
    start();
    PtAxisTableStatus ax{};
    EXPECT_EQ(servo::read_pt_axis_table_status(h(), 3, 1, &ax), 4);
    EXPECT_EQ(servo::read_pt_axis_table_status(h(), 0, -1, &ax), 5);
    PtSpindleTableStatus sp{};
    // 32767 is the largest int16_t; like -1 above, it must be refused before it is used to find a
    // record.
    EXPECT_EQ(servo::read_pt_spindle_table_status(h(), 0, 32767, &sp), 5);
    const int16_t flags[10] = {0, 2};
    EXPECT_EQ(servo::start_pt_conversion(h(), flags), 0);  // one path: index 1 is not checked
}

}  // namespace
