// Dynamic data in its three layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/frame/session.h"
#include "tests/state/state_fixture.h"

namespace {

using statetest::StateTest;

// Position table numbers as put_pos takes them.
constexpr int kAbs = 5, kMach = 6, kRel = 4, kDist = 7;

// Most tests read the records as raw bytes through at(), because the start of each position group
// depends on the layout and on the number of axis slots, not on a fixed struct member.
class DynamicTest : public StateTest {
   protected:
    // Path 0's status block and feed, and positions that tell the groups and
    // axes apart: group g of axis a holds 1000 * (g + 1) + a.
    void fill(int axes) {
        // Chosen to need more than 16 bits: the narrow layout can hold only its low half, 0x614E
        // or 24910, while the wide layouts must return it whole.
        sim::table_put_u32(node(), 1, 0, 12345678);  // executing program
        sim::table_put_u32(node(), 1, 4, 4711);      // sequence number
        sim::table_put_u32(node(), 1, 8, 9000);      // main program
        // Both halves are nonzero, which separates a layout that stores only the low half (2) from
        // one that stores the full word.
        sim::table_put_u32(node(), 1, 32, 0x00010002);
        sim::table_put_u32(node(), 8, 0, 250);
        // The order here, not the table number, decides the thousands: absolute 1000, machine
        // 2000, relative 3000, distance to go 4000. The records are expected to hold the groups in
        // this same order.
        const int tables[] = {kAbs, kMach, kRel, kDist};
        for (int g = 0; g < 4; ++g)
            for (int a = 0; a < axes; ++a) put_pos(tables[g], a, 1000 * (g + 1) + a);
    }
    static int32_t at(const std::vector<uint8_t>& r, size_t offset) {
        int32_t v;
        // Copying the bytes avoids reading an int32_t through a pointer into a byte buffer, which
        // would break the aliasing rules.
        std::memcpy(&v, r.data() + offset, 4);
        return v;
    }
};

TEST_F(DynamicTest, OneAxisInEachLayout) {
    fill(3);
    std::vector<uint8_t> r(64, 0x55);
    auto* d = reinterpret_cast<DynamicRecord*>(r.data());
    // One axis needs 24 bytes of head plus four 4-byte positions, 40 in all, so 39 is refused with
    // 2.
    EXPECT_EQ(cnc_rddynamic(handle, 2, 39, d), 2);
    ASSERT_EQ(cnc_rddynamic(handle, 2, 40, d), 0);
    EXPECT_EQ(d->wAxis, 2);
    EXPECT_EQ(static_cast<uint16_t>(d->wAlarm), 0x0002);
    EXPECT_EQ(d->wProgram, static_cast<int16_t>(12345678 & 0xFFFF));
    EXPECT_EQ(d->wMainProgram, 9000);
    EXPECT_EQ(d->iSequence, 4711);
    EXPECT_EQ(d->iFeed, 250);
    // Axis numbers are one-based for the caller and zero-based in fill(), so axis 2 yields 1001,
    // 2001, 3001 and 4001 at bytes 24, 28, 32 and 36.
    for (int g = 0; g < 4; ++g) EXPECT_EQ(at(r, 24 + 4 * g), 1000 * (g + 1) + 1) << g;
    EXPECT_EQ(r[40], 0x55);

    std::vector<uint8_t> o(64, 0x55);
    auto* o8 = reinterpret_cast<DynamicRecordO8*>(o.data());
    // The program numbers are wider in this layout, so the head grows to 28 bytes and the least
    // length to 44.
    ASSERT_EQ(cnc_rddynamico8(handle, 2, 44, o8), 0);
    EXPECT_EQ(o8->iProgram, 12345678);
    EXPECT_EQ(o8->iMainProgram, 9000);
    EXPECT_EQ(at(o, 28 + 12), 4001);

    std::vector<uint8_t> a(64, 0x55), b(64, 0x55), c(64, 0x55);
    ASSERT_EQ(cnc_rddynamic2(handle, 2, 44, reinterpret_cast<DynamicRecord2*>(a.data())), 0);
    ASSERT_EQ(cnc_rddynamic3(handle, 2, 44, reinterpret_cast<DynamicRecord2*>(b.data())), 0);
    ASSERT_EQ(cnc_rddynamic3m(handle, 2, 44, reinterpret_cast<DynamicRecord2*>(c.data())), 0);
    EXPECT_EQ(at(a, 4), 0x00010002);
    // Comparing the whole buffers also proves that the three calls leave the same bytes untouched.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST_F(DynamicTest, ArgumentsAndAxesThePathDoesNotHave) {
    fill(3);
    std::vector<uint8_t> r(1200, 0x55);
    auto* d = reinterpret_cast<DynamicRecord2*>(r.data());
    // The path has axes 1 to 3, and -1 asks for all of them. Other numbers return 4, even those
    // within the node's maximum of 32, and nothing is stored.
    for (int16_t axis : {0, -2, 4, 32, 33}) EXPECT_EQ(cnc_rddynamic2(handle, axis, 1200, d), 4) << axis;
    EXPECT_EQ(r[2], 0x55);
    EXPECT_EQ(cnc_rddynamic2(handle, -1, 1200, nullptr), 5);
    EXPECT_EQ(cnc_rddynamic2(handle, 1, -1, d), 2);
}

TEST_F(DynamicTest, AllAxesOnA32AxisNode) {
    fill(3);
    std::vector<uint8_t> r(600, 0x55);
    auto* d = reinterpret_cast<DynamicRecord2*>(r.data());
    // The length for all axes counts every slot of the node, not the path's three axes: 28 + 4
    // groups * 32 slots * 4 bytes = 540.
    EXPECT_EQ(cnc_rddynamic2(handle, -1, 539, d), 2);
    ASSERT_EQ(cnc_rddynamic2(handle, -1, 540, d), 0);
    EXPECT_EQ(d->wAxis, -1);
    EXPECT_EQ(at(r, 28), 1000);
    EXPECT_EQ(at(r, 28 + 8), 1002);
    EXPECT_EQ(at(r, 28 + 12), 0) << "slots of axes the path lacks are zero";
    EXPECT_EQ(at(r, 156), 2000) << "machine positions follow 32 absolute ones";
    EXPECT_EQ(at(r, 28 + 3 * 128 + 8), 4002);
    EXPECT_EQ(r[540], 0x55);
}

TEST_F(DynamicTest, SixtyAxesOnA72AxisNode) {
    sim::NodeModel big = sim::make_node(1, 60, 1);
    big.axis_max = 72;
    start(big);
    fill(60);
    // 28 + 1152 = 1180 bytes. The buffer below has 16 more, so that a write past the end shows up.
    const size_t length = 28 + 16 * 72;
    std::vector<uint8_t> r(length + 16, 0x55);
    auto* d = reinterpret_cast<DynamicRecord2*>(r.data());
    EXPECT_EQ(cnc_rddynamic2(handle, -1, static_cast<int16_t>(length - 1), d), 2);
    ASSERT_EQ(cnc_rddynamic2(handle, -1, static_cast<int16_t>(length), d), 0);
    EXPECT_EQ(at(r, 28 + 4 * 59), 1059);
    // Slots 60 to 71 belong to no axis of this path. The second group therefore starts at slot 72,
    // not at slot 60.
    EXPECT_EQ(at(r, 28 + 4 * 60), 0);
    EXPECT_EQ(at(r, 28 + 4 * 72), 2000);
    EXPECT_EQ(at(r, 28 + 3 * 4 * 72 + 4 * 59), 4059);
    EXPECT_EQ(r[length], 0x55);
}

TEST_F(DynamicTest, CompatibilityModeAndThreeGroupPaths) {
    fill(3);
    uint32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 0, &on, 4), 0);
    sim::table_put_u32(node(), 1, 32, 0x00010000);
    std::vector<uint8_t> r(200, 0x55);
    auto* d = reinterpret_cast<DynamicRecord*>(r.data());
    // Option 0 set to 1 cuts each group to eight slots although the node allows 32, so the length
    // is 24 + 16 * 8 = 152 and one byte less is refused.
    EXPECT_EQ(cnc_rddynamic(handle, -1, 24 + 16 * 8 - 1, d), 2);
    ASSERT_EQ(cnc_rddynamic(handle, -1, 24 + 16 * 8, d), 0);
    // The status word 0x00010000 has an empty low half. The narrow field does not read 0 for it,
    // but 0x4000, so the bits that do not fit still leave a trace.
    EXPECT_EQ(static_cast<uint16_t>(d->wAlarm), 0x4000);
    EXPECT_EQ(at(r, 24 + 32), 2000) << "eight slots per group";
    uint32_t off = 0;
    ASSERT_EQ(cnc_setlibopt(handle, 0, &off, 4), 0);

    frame::node_context_of(0)->PathInfo[0][0] = 0x2057;  // " W"
    std::vector<uint8_t> w(64, 0x55);
    // The caller passes the usual 44 bytes, but this path has only three groups: the last one ends
    // at byte 39 and byte 40 keeps its fill.
    ASSERT_EQ(cnc_rddynamic2(handle, 1, 44, reinterpret_cast<DynamicRecord2*>(w.data())), 0);
    EXPECT_EQ(at(w, 28 + 8), 3000);
    EXPECT_EQ(w[40], 0x55) << "no distance to go";
}

TEST_F(DynamicTest, AFailurePartWayKeepsTheEarlierFields) {
    // The third argument names tables the node starts without. Table 8 is the one fill() uses for
    // the feed, so the call fails at that field.
    start(model, {}, {8});
    std::vector<uint8_t> r(64, 0x55);
    auto* d = reinterpret_cast<DynamicRecord2*>(r.data());
    EXPECT_EQ(cnc_rddynamic2(handle, 1, 44, d), -7);
    EXPECT_NE(r[16], 0x55) << "the sequence number was stored";
    EXPECT_EQ(r[20], 0x55);
    // The axis number is still missing although the sequence number is there: a caller that gets
    // an error cannot take the record as unchanged.
    EXPECT_EQ(r[2], 0x55);
}

}  // namespace
