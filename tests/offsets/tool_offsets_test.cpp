#include <gtest/gtest.h>

#include <cmath>

#include "nclink_cnc.h"
#include "tests/offsets/tool_fixture.h"

namespace {

using offsettest::lathe;
using offsettest::milling;
using offsettest::OffsetTest;
using offsettest::TofsRange;

using ToolOffsets = OffsetTest;

TEST_F(ToolOffsets, AllColumnsOfALathePathReadInColumnOrder) {
    start(lathe(4, 10), true);
    const int kColumns[9] = {19, 9, 17, 11, 14, 10, 18, 12, 15};
    for (uint32_t n = 1; n <= 3; ++n)
        for (int i = 0; i < 9; ++i) sim::put_tool_offset(node(), *tofs, 0, kColumns[i], n, kColumns[i] == 19 ? n : 1000 * n + i);
    TofsRange r(27);
    ASSERT_EQ(cnc_rdtofsr(handle, 1, -2, 3, r.length(), r.rec()), 0);
    EXPECT_EQ(r.rec()->wFirst, 1);
    EXPECT_EQ(r.rec()->wType, -2);
    EXPECT_EQ(r.rec()->wLast, 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(r.i32(9 * (n - 1)), n);  // the byte column
        for (int i = 1; i < 9; ++i) EXPECT_EQ(r.i32(9 * (n - 1) + i), 1000 * n + i) << n << "/" << i;
    }
    // One value per number, through the legacy single read: legacy 5 is type 4 (column 14).
    TofsRecord one{};
    ASSERT_EQ(cnc_rdtofs(handle, 2, 5, 8, &one), 0);
    EXPECT_EQ(one.wNumber, 2);
    EXPECT_EQ(one.wType, 5);
    EXPECT_EQ(one.iValue, 2004);
}

TEST_F(ToolOffsets, RangesStopAtTheOffsetCount) {
    start(milling(0, 300));
    for (uint32_t n = 1; n <= 300; ++n) sim::put_tool_offset(node(), *tofs, 0, 0, n, n);
    TofsRange r(500);
    // The first chunk of 384 numbers comes back with 300.
    ASSERT_EQ(cnc_rdtofsr(handle, 1, -1, 500, r.length(), r.rec()), 0);
    EXPECT_EQ(r.rec()->wLast, 300);
    EXPECT_EQ(r.i32(299), 300);
    EXPECT_EQ(cnc_rdtofsr(handle, 301, -1, 310, r.length(), r.rec()), 3);
    EXPECT_EQ(cnc_rdtofsr(handle, 0, -1, 10, r.length(), r.rec()), 3);
    EXPECT_EQ(cnc_rdtofsr(handle, 5, -1, 4, r.length(), r.rec()), 3);

    // A write in two front chunks: the first lands (up to 300), the second starts past the count.
    TofsRange w(400);
    w.header(1, -1, 400);
    for (int i = 0; i < 400; ++i) w.set32(static_cast<size_t>(i), -i);
    EXPECT_EQ(cnc_wrtofsr(handle, w.length(), w.rec()), 3);
    EXPECT_DOUBLE_EQ(sim::get_tool_offset(node(), *tofs, 0, 0, 300), -299);
    EXPECT_EQ(log().back().args[1], 300u);
}

TEST_F(ToolOffsets, LengthsAndHandlesAreCheckedBeforeAnything) {
    start(milling(0, 20));
    TofsRange r(10);
    EXPECT_EQ(cnc_rdtofsr(handle, 1, -1, 10, -1, r.rec()), 2);
    EXPECT_EQ(cnc_rdtofsr(handle, 1, -1, 10, 8 + 4 * 9, r.rec()), 2);
    EXPECT_EQ(cnc_wrtofsr(handle, 7, r.rec()), 2);
    TofsRecord one{};
    EXPECT_EQ(cnc_rdtofs(0x7777, 1, 0, 3, &one), 2);
    EXPECT_EQ(cnc_rdtofs(0x7777, 1, 0, 8, &one), -8);
    EXPECT_EQ(cnc_wrtofs(handle, 1, 0, -5, 7), 2);
    EXPECT_EQ(cnc_rdtofs_bg(handle, 1, 0, 7, &one), 2);
    // A type the path does not have.
    EXPECT_EQ(cnc_rdtofsr(handle, 1, -5, 2, r.length(), r.rec()), 4);
}

TEST_F(ToolOffsets, AbsentColumnsReadAsZeroAndAreNotWritten) {
    start(milling(0, 20));  // type -4 without option A: {absent, 0}
    sim::put_tool_offset(node(), *tofs, 0, 0, 1, 77);
    sim::put_tool_offset(node(), *tofs, 0, 19, 1, 9);
    TofsRange r(4);
    ASSERT_EQ(cnc_rdtofsr(handle, 1, -4, 2, r.length(), r.rec()), 0);
    EXPECT_EQ(r.i32(0), 0);
    EXPECT_EQ(r.i32(1), 77);
    node().mailboxes.clear_request_log();
    r.header(1, -4, 2);
    r.set32(0, 5);
    r.set32(1, 6);
    ASSERT_EQ(cnc_wrtofsr(handle, r.length(), r.rec()), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].args[2], 0u);
    EXPECT_DOUBLE_EQ(sim::get_tool_offset(node(), *tofs, 0, 19, 1), 9);
}

TEST_F(ToolOffsets, WritesGoInRequestsOf32PerColumnAndReadBack) {
    start(milling(1, 100));  // type -2: columns 1 and 2
    TofsRange w(80);
    w.header(1, -2, 40);
    for (int n = 0; n < 40; ++n) {
        w.set32(2 * static_cast<size_t>(n), 100 + n);
        w.set32(2 * static_cast<size_t>(n) + 1, -200 - n);
    }
    h()->cLibOpt2048 = 1;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrtofsr(handle, w.length(), w.rec()), 0);
    ASSERT_EQ(log().size(), 4u);
    const uint32_t want[4][3] = {{1, 32, 1}, {33, 40, 1}, {1, 32, 2}, {33, 40, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(log()[i].cls, 1u);
        EXPECT_EQ(log()[i].command, 0x2003);
        EXPECT_EQ(log()[i].args[0], want[i][0]);
        EXPECT_EQ(log()[i].args[1], want[i][1]);
        EXPECT_EQ(log()[i].args[2], want[i][2]);
        EXPECT_EQ(log()[i].type, 5);
        EXPECT_EQ(log()[i].flags & 0xE0, 0x40);
    }
    // Decimal places not given become the path's (3).
    EXPECT_EQ(sim::payload_u32(log()[0], 1), 3u);
    TofsRange r(80);
    ASSERT_EQ(cnc_rdtofsr(handle, 1, -2, 40, r.length(), r.rec()), 0);
    EXPECT_EQ(r.i32(0), 100);
    EXPECT_EQ(r.i32(79), -239);
}

TEST_F(ToolOffsets, SecondSetTypesReadAndWriteAtTheBias) {
    start(lathe(3, 20), true);  // type 21: column 7 of the second set
    sim::put_tool_offset(node(), *tofs, 0, 7, 4, 1111);
    sim::put_tool_offset(node(), *tofs, 0, 7, 4, 2222, true);
    TofsRange r(1);
    ASSERT_EQ(cnc_rdtofsr(handle, 4, 21, 4, r.length(), r.rec()), 0);
    EXPECT_EQ(r.i32(0), 2222);
    r.header(4, 21, 4);
    r.set32(0, -5);
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrtofsr(handle, r.length(), r.rec()), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].flags & 0xE0, 0x20);
    EXPECT_DOUBLE_EQ(sim::get_tool_offset(node(), *tofs, 0, 7, 4, true), -5);
    EXPECT_DOUBLE_EQ(sim::get_tool_offset(node(), *tofs, 0, 7, 4), 1111);

    // Without the bias table the second set is not available.
    start([] { auto m = lathe(3, 20); m.second_set = false; return m; }(), true);
    EXPECT_EQ(cnc_rdtofsr(handle, 4, 21, 4, r.length(), r.rec()), 6);
}

TEST_F(ToolOffsets, SixteenBitTypesAndTheLeadingColumn) {
    start(lathe(3, 20), true);
    sim::put_tool_offset(node(), *tofs, 0, 19, 1, 200);
    sim::put_tool_offset(node(), *tofs, 0, 19, 2, 7);
    TofsRange r(1);
    ASSERT_EQ(cnc_rdtofsr(handle, 1, 0, 2, 8 + 2 * 2, r.rec()), 0);  // type 0: column 19, 16-bit
    EXPECT_EQ(r.i16(0), 200);
    EXPECT_EQ(r.i16(1), 7);
    // Type -1: the leading column's 32-bit value is sent as its low 16 bits.
    TofsRange w(5);
    w.header(3, -1, 3);
    w.set32(0, 0x10005);
    w.set32(1, 123456);
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrtofsr(handle, w.length(), w.rec()), 0);
    ASSERT_EQ(log().size(), 5u);  // columns 19, 7, 16, 8, 13
    EXPECT_EQ(log()[0].args[2], 19u);
    EXPECT_EQ(static_cast<int32_t>(sim::payload_u32(log()[0], 0)), 5);
    EXPECT_EQ(static_cast<int32_t>(sim::payload_u32(log()[1], 0)), 123456);
}

TEST_F(ToolOffsets, RealsScaleByTheUnitAndClampAtTheLimit) {
    struct RealCase {
        uint32_t unit;
        double stored;
        int32_t value;
    };
    const RealCase cases[] = {
        {0, 50.0 * 1234, 1234},   {0, 50.0 * -1234.5, -1235}, {1, 127.0 * 99, 99},
        {0, 1e12, 9999999},       {0, -1e12, -9999999},       {1, 1e15, 999999},  // inch: places 3 - 1 = 2
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.stored);
        start(milling(0, 5), false, 1, c.unit);
        sim::put_tool_offset_raw(node(), *tofs, 0, 0, 1, c.stored);
        TofsRecord one{};
        ASSERT_EQ(cnc_rdtofs(handle, 1, -1000, 8, &one), 0);  // legacy -1000 is type 0
        EXPECT_EQ(one.iValue, c.value);
    }
}

// On the second path of a split layout, numbers on either side of the split
// written as a range read back, foreground and background, millimetre and inch.
TEST_F(ToolOffsets, ASplitLayoutReadsBackWhatWasWritten) {
    for (uint32_t unit : {0u, 1u}) {
        SCOPED_TRACE(unit);
        auto m = milling(1, 64);
        m.split = 32;
        start(m, false, 2, unit);
        ASSERT_EQ(cnc_setpath(handle, 2), 0);
        TofsRange w(128);
        w.header(1, -2, 64);
        for (int i = 0; i < 128; ++i) w.set32(static_cast<size_t>(i), 1000 * (i % 2 ? -1 : 1) - i);
        ASSERT_EQ(cnc_wrtofsr(handle, w.length(), w.rec()), 0);
        TofsRange fg(128), bg(128);
        ASSERT_EQ(cnc_rdtofsr(handle, 1, -2, 64, fg.length(), fg.rec()), 0);
        ASSERT_EQ(cnc_rdtofsr_bg(handle, 1, -2, 64, bg.length(), bg.rec()), 0);
        for (size_t i = 0; i < 128; ++i) {
            EXPECT_EQ(fg.i32(i), w.i32(i)) << i;
            EXPECT_EQ(bg.i32(i), w.i32(i)) << i;
        }
        ASSERT_EQ(cnc_wrtofs(handle, 33, 0, 8, -4321), 0);
        TofsRecord one{};
        ASSERT_EQ(cnc_rdtofs(handle, 33, 0, 8, &one), 0);
        EXPECT_EQ(one.iValue, -4321);
        EXPECT_EQ(sim::get_tool_offset(node(), *tofs, 1, 1, 32), w.i32(62)) << "the number below the split";
    }
}

TEST_F(ToolOffsets, AMovedPageIsReadWhereThePageMapPutsIt) {
    auto m = milling(0, 20);
    m.relocate_page = true;
    start(m);
    sim::put_tool_offset(node(), *tofs, 0, 0, 1, 4321);  // stored in the moved page
    sim::put_tool_offset(node(), *tofs, 0, 0, 10, 99);   // past the first page
    TofsRange r(10);
    ASSERT_EQ(cnc_rdtofsr(handle, 1, -1, 10, r.length(), r.rec()), 0);
    EXPECT_EQ(r.i32(0), 4321);
    EXPECT_EQ(r.i32(9), 99);
}

TEST_F(ToolOffsets, TheBackgroundCopyIsReadWithoutBlocks) {
    auto m = milling(2, 120);
    m.per_block = 7;  // the foreground blocks do not matter here
    start(m);
    for (uint32_t n = 1; n <= 120; ++n)
        for (int c = 3; c <= 6; ++c) sim::put_tool_offset(node(), *tofs, 0, c, n, 10 * n + static_cast<uint32_t>(c));
    TofsRange fg(480), bg(480);
    ASSERT_EQ(cnc_rdtofsr(handle, 1, -3, 120, fg.length(), fg.rec()), 0);
    ASSERT_EQ(cnc_rdtofsr_bg(handle, 1, -3, 120, bg.length(), bg.rec()), 0);
    EXPECT_EQ(fg.bytes, bg.bytes);
    EXPECT_EQ(bg.i32(4 * 119 + 3), 1206);
    h()->dwExtFunc = 0;
    EXPECT_EQ(cnc_rdtofsr_bg(handle, 1, -3, 120, bg.length(), bg.rec()), 6);
}

TEST_F(ToolOffsets, AMapWithoutElementsPerBlockOrWithABadAreaIsAFault) {
    auto m = milling(0, 20);
    m.per_block = 0;
    start(m);
    TofsRange r(2);
    EXPECT_EQ(cnc_rdtofsr(handle, 1, -1, 2, r.length(), r.rec()), -6);
    m.per_block = 50;
    m.area_shift = 12;
    start(m);
    EXPECT_EQ(cnc_rdtofsr(handle, 1, -1, 2, r.length(), r.rec()), -6);
    EXPECT_EQ(cnc_rdtofsr_bg(handle, 1, -1, 2, r.length(), r.rec()), -6);
}

}  // namespace
