// The active compensation readouts: answer words picked into the records.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "src/state/active_comp.h"
#include "tests/state/gcode_fixture.h"

namespace {

using gcodetest::filled;
using gcodetest::GCodeTest;

// Word k of the simulated answer to `command` (element k / 4, word k % 4).
uint32_t A(uint16_t command, uint32_t k) { return command * 1000u + 10 * (k / 4) + k % 4; }
// The records hold these words in 16 bits, so the expected value is cut the same way. The cut
// loses nothing for the commands used here: the largest, 0x34 (52), gives values a little above
// 52000, which still fit below 65536.
uint16_t low(uint16_t command, uint32_t k) { return static_cast<uint16_t>(A(command, k)); }
int32_t whole(uint16_t command, uint32_t k) { return static_cast<int32_t>(A(command, k)); }

// Each test calls a readout against the simulated answer, which is either the default pattern of
// A() or elements put into answers().compensation. Records come from filled(), so a field the call
// leaves alone still shows 0x55 bytes.
class CompTest : public GCodeTest {};

TEST_F(CompTest, FixedReadoutsPickTheirWords) {
    RadiusOffsetRecord rad = filled<RadiusOffsetRecord>();
    ASSERT_EQ(cnc_rdradofs(handle, &rad), 0);
    // The packing skips word 1 of the answer: the three 16-bit fields come from words 0, 2 and 3.
    // The two 32-bit values are the first words of elements 1 and 2, here 45010 and 45020.
    EXPECT_EQ(rad.wWords[0], low(0x2D, 0));
    EXPECT_EQ(rad.wWords[1], low(0x2D, 2));
    EXPECT_EQ(rad.wWords[2], low(0x2D, 3));
    EXPECT_EQ(rad.wUnwritten, 0x5555) << "bytes 6 and 7 are not written";
    EXPECT_EQ(rad.iData[0], whole(0x2D, 4));
    EXPECT_EQ(rad.iData[1], whole(0x2D, 8));

    FixedCycleRecord fix = filled<FixedCycleRecord>();
    ASSERT_EQ(cnc_rdfixcycle(handle, &fix), 0);
    // Word 1 is skipped here as well, and words 6 and 7 are kept at full width.
    const uint32_t words[] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fix.wWords[i], low(0x2F, words[i])) << i;
    EXPECT_EQ(fix.dwData[0], A(0x2F, 6));
    EXPECT_EQ(fix.dwData[1], A(0x2F, 7));
    // Every index is a multiple of 4, so each value is the first word of an element: elements 2 to
    // 4 fill iData and elements 5 to 7 fill iData2. For example, word 12 is element 3 and reads
    // 47030.
    const uint32_t first[] = {8, 12, 16}, second[] = {20, 24, 28};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fix.iData[i], whole(0x2F, first[i])) << i;
        EXPECT_EQ(fix.iData2[i], whole(0x2F, second[i])) << i;
    }

    CoordRotationRecord rot = filled<CoordRotationRecord>();
    ASSERT_EQ(cnc_rdcdrotate(handle, &rot), 0);
    EXPECT_EQ(rot.wWords[2], low(0x30, 3));
    EXPECT_EQ(rot.wUnwritten, 0x5555);
    EXPECT_EQ(rot.iData[2], whole(0x30, 12));

    Conversion3dRecord cnv = filled<Conversion3dRecord>();
    ASSERT_EQ(cnc_rd3dcdcnv(handle, &cnv), 0);
    EXPECT_EQ(cnv.wWords[1], low(0x31, 1));
    EXPECT_EQ(cnv.wWords[4], low(0x31, 6));
    EXPECT_EQ(cnv.iFirst[0][0], whole(0x31, 8));
    // Rows of three, one element per entry: [1][2] is entry 5, so its word is 8 + 4 * 5 = 28 and
    // its value 49070. The next element, at word 32, begins iSecond.
    EXPECT_EQ(cnv.iFirst[1][2], whole(0x31, 28));
    EXPECT_EQ(cnv.iSecond[0][0], whole(0x31, 32));
    EXPECT_EQ(cnv.iThird[1], whole(0x31, 60));

    ToolOffset3dRecord tofs = filled<ToolOffset3dRecord>();
    ASSERT_EQ(cnc_rd3dtofs(handle, &tofs), 0);
    EXPECT_EQ(tofs.wWords[3], low(0x34, 6));
    EXPECT_EQ(tofs.iData[0], whole(0x34, 8));
    EXPECT_EQ(tofs.iData[2], whole(0x34, 16));
}

TEST_F(CompTest, PerAxisReadoutsFollowTheNodeMaximum) {
    // Three axes on a node of 32: the second array starts at 4 + 4 * 32.
    ScalingRecord s = filled<ScalingRecord>();
    ASSERT_EQ(cnc_rdscaling(handle, &s), 0);
    EXPECT_EQ(s.wWord, low(0x33, 0));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Element 0 is the header, so axis i sits in element i + 1. The first array takes that
        // element's word 0 and the second its word 2: for i = 2 these are words 12 and 14, values
        // 51030 and 51032.
        EXPECT_EQ(s.iData[i], whole(0x33, 4 * (i + 1)));
        EXPECT_EQ(s.iData[32 + i], whole(0x33, 4 * (i + 1) + 2));
    }
    // Reading raw bytes checks the layout itself, whatever array shape the record type declares.
    // Offset 132 is one 4-byte head plus 32 entries, and must hold axis 0's second value, 51012.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
    int32_t at132 = 0;
    std::memcpy(&at132, bytes + 132, 4);
    EXPECT_EQ(at132, whole(0x33, 6));
    for (int i = 3; i < 32; ++i) EXPECT_EQ(s.iData[i], 0) << "axes the answer did not carry read 0";
    // M is the node's axis maximum, 32, so the two arrays end at entry 63 and entry 64 must keep
    // the fill pattern.
    EXPECT_EQ(s.iData[64], 0x55555555) << "nothing past 2 M entries";

    // The mirror mask has a bit for each axis whose third word is nonzero.
    answers().compensation[0x32] = {{1, 0, 0, 0}, {10, 0, 7, 0}, {11, 0, 0, 0}, {12, 0, 9, 0}};
    MirrorImageRecord m = filled<MirrorImageRecord>();
    ASSERT_EQ(cnc_rdmirimage(handle, &m), 0);
    // The header does not count as an axis. The third words of the three axes are 7, 0 and 9, so
    // bits 0 and 2 are set and bit 1 is clear.
    EXPECT_EQ(m.dwMask, 0b101u);
    EXPECT_EQ(m.iData[0], 10);
    EXPECT_EQ(m.iData[2], 12);
    EXPECT_EQ(m.iData[3], 0);

    // A header alone: nothing but the first word.
    answers().compensation[0x2E] = {{5, 6, 7, 8}};
    answers().compensation[0x32] = {{5, 6, 7, 8}};
    LengthOffsetRecord len = filled<LengthOffsetRecord>();
    ASSERT_EQ(cnc_rdlenofs(handle, &len), 0);
    EXPECT_EQ(len.wWord, 5);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(len.iData[i], 0);
    // m still holds the mask 0b101 from the earlier call, so a 0 here shows that the mask is
    // written even when the answer carries no axes.
    ASSERT_EQ(cnc_rdmirimage(handle, &m), 0);
    EXPECT_EQ(m.dwMask, 0u);
}

TEST_F(CompTest, OversizedAnswersAndFailures) {
    // The answer area holds the header and an element for each of 72 axes:
    // paths of 32 and of 72 axes are answered whole, one more is refused.
    for (const uint32_t axes : {32u, 72u}) {
        SCOPED_TRACE(axes);
        // One header plus one element per axis. The distinct words 1 and 3 show which array an
        // entry came from.
        std::vector<sim::Element> full(1 + axes, sim::Element{1, 2, 3, 4});
        answers().compensation[0x33] = full;
        answers().compensation[0x2E] = full;
        answers().compensation[0x32] = full;
        ScalingRecord s = filled<ScalingRecord>();
        ASSERT_EQ(cnc_rdscaling(handle, &s), 0);
        EXPECT_EQ(s.iData[31], 1) << "the node's 32nd axis";
        // The split stays at the node's maximum of 32 even when the answer carries 72 axes: entry
        // 32 is already the first of the second array, and the answer's axes past 32 do not spill
        // into it.
        EXPECT_EQ(s.iData[32], 3);
        LengthOffsetRecord len = filled<LengthOffsetRecord>();
        ASSERT_EQ(cnc_rdlenofs(handle, &len), 0);
        EXPECT_EQ(len.iData[31], 1);
        MirrorImageRecord m = filled<MirrorImageRecord>();
        ASSERT_EQ(cnc_rdmirimage(handle, &m), 0);
        EXPECT_EQ(m.iData[31], 1);
        // Each axis element has a nonzero third word, so all 32 mask bits are set. Axes past 32
        // have no bit.
        EXPECT_EQ(m.dwMask, 0xFFFFFFFFu);
    }
    std::vector<sim::Element> full(1 + 73, sim::Element{1, 2, 3, 4});
    answers().compensation[0x33] = full;
    ScalingRecord s = filled<ScalingRecord>();
    EXPECT_EQ(cnc_rdscaling(handle, &s), -7);
    EXPECT_EQ(s.wWord, 0x5555) << "a refused answer writes nothing";

    // A status of 10 in the answer reaches the caller as return code 6, and the record keeps its
    // fill.
    answers().status[0x2D] = 10;
    RadiusOffsetRecord rad = filled<RadiusOffsetRecord>();
    EXPECT_EQ(cnc_rdradofs(handle, &rad), 6);
    EXPECT_EQ(rad.wWords[0], 0x5555);

    uint32_t words[state::kCompWords];
    EXPECT_EQ(state::read_modal_readout_stub(testsupport::record(handle), words), 1);
}

TEST_F(CompTest, ANodeOf72AxesGetsEveryEntry) {
    // The path has three axes but the node allows 72. The array split must follow the node's
    // figure, not the path's.
    sim::NodeModel m = sim::make_node(1, 3, 1);
    m.axis_max = 72;
    start(m);
    ScalingRecord s = filled<ScalingRecord>();
    ASSERT_EQ(cnc_rdscaling(handle, &s), 0);
    EXPECT_EQ(s.iData[72], whole(0x33, 6)) << "the second array starts at 4 + 4 * 72";
    EXPECT_EQ(s.iData[71], 0);
    EXPECT_EQ(s.iData[143], 0);
    // A path of 72 axes: every axis of both arrays.
    answers().compensation[0x33] = std::vector<sim::Element>(1 + 72, sim::Element{1, 2, 3, 4});
    // The record is filled afresh so that values left by the first call cannot satisfy the checks
    // below.
    s = filled<ScalingRecord>();
    ASSERT_EQ(cnc_rdscaling(handle, &s), 0);
    EXPECT_EQ(s.iData[71], 1);
    EXPECT_EQ(s.iData[143], 3);
}

}  // namespace
