// Work zero offsets: the real conversion, reads from both tables, writes as
// entry requests, the range fronts and the input-range query.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <functional>

#include "src/datatables/dtaccess.h"
#include "src/work_offsets/work_offsets.h"
#include "tests/offsets/work_fixture.h"

namespace {

using namespace offsetstest;

TEST(WorkOffsetConversion, RealsBecomeValuesWithDecimalPlaces) {
    struct Case {
        double real;
        uint32_t attribute;
        uint32_t unit_flag;
        int32_t value;
        int32_t decimals;
    } cases[] = {
        {1.5e8, 0, 0, 150, 2},
        {1.5e8, 0, 1, 59, 3},           // inch: / 25.4, one place more
        {1.5e8, 1, 1, 150, 2},          // the axis is never converted
        {1.5e8, 3u << 4, 0, 150000, 5},
        {-1.5e8, 0, 0, -150, 2},
        {1e20, 0, 0, INT_MAX, 2},
        {-1e20, 0, 0, INT_MIN, 2},
        {123456789.0, 6u << 4, 0, 123456789, 8},  // no division at 8 places
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.real);
        const ScaledValue v = workofs::convert_real(std::bit_cast<uint64_t>(c.real), c.attribute, c.unit_flag);
        EXPECT_EQ(v.iValue, c.value);
        EXPECT_EQ(v.iDecimals, c.decimals);
    }
    // Bit 0 of the low half is not part of the value.
    const uint64_t odd = std::bit_cast<uint64_t>(1.5e8) | 1;
    EXPECT_EQ(workofs::convert_real(odd, 0, 0).iValue, 150);
}

class WorkOffsets : public OffsetsTest {};

TEST_F(WorkOffsets, OneNumberReadsFromEitherTable) {
    for (uint32_t a = 0; a < 3; ++a) {
        sim::put_work_offset_real(node(), 2, a, 1e5 * (a + 1) * 10);   // 10, 20, 30 at 3 places
        sim::put_work_offset_real(node(), 2, a, 1e5 * (a + 7), true);  // background 7, 8, 9
        sim::put_work_offset_real(node(), 9, a, 1e5 * (a + 100));      // an additional number
    }
    ZofsRecord r{};
    ASSERT_EQ(cnc_rdzofs(handle, 2, -1, 16, &r), 0);
    EXPECT_EQ(r.wNumber, 2);
    EXPECT_EQ(r.wAxis, -1);
    EXPECT_EQ(r.iValues[0], 10);
    EXPECT_EQ(r.iValues[2], 30);
    ASSERT_EQ(cnc_rdzofs_bg(handle, 2, 3, 8, &r), 0);
    EXPECT_EQ(r.iValues[0], 9);
    ASSERT_EQ(cnc_rdzofs(handle, 9, -2, 16, &r), 0);  // any negative axis reads every axis
    EXPECT_EQ(r.wAxis, -2);
    EXPECT_EQ(r.iValues[1], 101);
    EXPECT_EQ(cnc_rdzofs(handle, 2, 0, 16, &r), 4);
    EXPECT_EQ(cnc_rdzofs(handle, 2, 4, 16, &r), 4);
    EXPECT_EQ(cnc_rdzofs(handle, 2, -1, 15, &r), 2);
    EXPECT_EQ(cnc_rdzofs(handle, 2, -1, -1, &r), 2);
    EXPECT_EQ(cnc_rdzofs(handle, 55, -1, 16, &r), 3);
    EXPECT_EQ(cnc_rdzofs(handle, -1, -1, 16, &r), 3);
}

TEST_F(WorkOffsets, NoWorkOffsetsGiveSixEverywhere) {
    sim::WorkOffsetModel none;
    none.standard = 0;
    start(lathe_node(), none);
    ZofsRecord r{};
    ZofsRangeRecord rr{};
    InputRangeRecord ir{};
    int16_t count = -5;
    EXPECT_EQ(cnc_rdzofs(handle, 0, -1, 16, &r), 6);
    EXPECT_EQ(cnc_rdzofs_bg(handle, 0, -1, 16, &r), 6);
    EXPECT_EQ(cnc_wrzofs(handle, 16, &r), 6);
    EXPECT_EQ(cnc_rdzofsr(handle, 0, -1, 1, sizeof rr, &rr), 6);
    EXPECT_EQ(cnc_rdzofsr_bg(handle, 0, -1, 1, sizeof rr, &rr), 6);
    rr.wLast = 0;
    EXPECT_EQ(cnc_wrzofsr(handle, sizeof rr, &rr), 6);
    EXPECT_EQ(cnc_rdzofsinfo(handle, &count), 6);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(cnc_zofs_rnge(handle, 0, 1, &ir), 6);
    EXPECT_TRUE(requests().empty() || requests().back().command != 0x1079);
}

TEST_F(WorkOffsets, OneAxisAcrossTheStandardEndGoesInTwoCommands) {
    const int16_t s = static_cast<int16_t>(offsets.standard);
    struct {
        ZofsRangeRecord r;
    } w{};
    w.r = ZofsRangeRecord{static_cast<int16_t>(s - 1), 2, s, 0, {1234, -5}};
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrzofsr(handle, 16, &w.r), 0);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].command, 0x2015);
    EXPECT_EQ(requests()[0].count, 1);
    EXPECT_EQ(requests()[1].command, 0x2016);
    EXPECT_EQ(requests()[1].count, 1);
    // {value, the axis's own decimal places, number, axis}
    EXPECT_EQ(word(requests()[0], 0), 1234u);
    EXPECT_EQ(word(requests()[0], 1), 3u);
    EXPECT_EQ(word(requests()[0], 2), static_cast<uint32_t>(s - 1));
    EXPECT_EQ(word(requests()[0], 3), 1u);
    EXPECT_EQ(word(requests()[1], 2), 0u);
    ZofsRangeRecord back{};
    ASSERT_EQ(cnc_rdzofsr(handle, static_cast<int16_t>(s - 1), 2, s, sizeof back, &back), 0);
    EXPECT_EQ(back.iValues[0], 1234);
    EXPECT_EQ(back.iValues[1], -5);
}

TEST_F(WorkOffsets, WritesCheckTheirAxisAndLength) {
    ZofsRecord r{1, -2, {1}};
    EXPECT_EQ(cnc_wrzofs(handle, 16, &r), 4);  // writes take only -1 for every axis
    r.wAxis = 0;
    EXPECT_EQ(cnc_wrzofs(handle, 8, &r), 4);
    r.wAxis = -1;
    EXPECT_EQ(cnc_wrzofs(handle, 15, &r), 2);
    r = ZofsRecord{1, -1, {7, 8, 9}};
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrzofs(handle, 16, &r), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].count, 3);  // the path's three axes of the node's 32
    ZofsRangeRecord rr{3, -1, 1, 0, {}};
    EXPECT_EQ(cnc_wrzofsr(handle, 7, &rr), 2);
    EXPECT_EQ(cnc_wrzofsr(handle, 64, &rr), 3);
}

// The controller keeps work offsets and shifts in millimetres: on an inch
// path an offset and a shift written read back as written (an axis whose
// attribute's bit 0 is set stays as it is).
TEST_F(WorkOffsets, InchOffsetsAndShiftsReadBackAsWritten) {
    sim::NodeModel m = lathe_node();
    m.paths[0].unit_flag_a = 1;
    start(m);
    sim::table_put_u32(node(), 2, 4 * 2, sim::table_get_u32(node(), 2, 4 * 2) | 1);  // the third axis is metric
    const ZofsRecord written{2, -1, {12345, -20000, 7}};
    ASSERT_EQ(cnc_wrzofs(handle, 16, &written), 0);
    ZofsRecord r{};
    ASSERT_EQ(cnc_rdzofs(handle, 2, -1, 16, &r), 0);
    EXPECT_EQ(r.iValues[0], 12345);
    EXPECT_EQ(r.iValues[1], -20000);
    EXPECT_EQ(r.iValues[2], 7);
    const WksftRecord shift{0, -1, {486, -3, 1000}};
    ASSERT_EQ(cnc_wrwkcdshft(handle, 16, &shift), 0);
    WksftRecord got{};
    ASSERT_EQ(cnc_rdwkcdshft(handle, -1, 16, &got), 0);
    EXPECT_EQ(got.iValues[0], 486);
    EXPECT_EQ(got.iValues[1], -3);
    EXPECT_EQ(got.iValues[2], 1000);
}

TEST_F(WorkOffsets, RangeReadsEndAtTheLastNumber) {
    const int16_t last = static_cast<int16_t>(offsets.standard + offsets.additional - 1);
    std::vector<uint8_t> buffer(8 + 4 * 32 * 3, 0xEE);  // a record slot per node axis
    auto* r = reinterpret_cast<ZofsRangeRecord*>(buffer.data());
    ASSERT_EQ(cnc_rdzofsr(handle, static_cast<int16_t>(last - 1), -1, 200, static_cast<int16_t>(buffer.size()), r), 0);
    EXPECT_EQ(r->wFirst, last - 1);
    EXPECT_EQ(r->wLast, last);
    // Beyond the last number: refused, the record untouched.
    std::vector<uint8_t> before = buffer;
    EXPECT_EQ(cnc_rdzofsr(handle, static_cast<int16_t>(last + 1), -1, 200, static_cast<int16_t>(buffer.size()), r), 3);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(cnc_rdzofsr(handle, 5, -1, 4, static_cast<int16_t>(buffer.size()), r), 3);
    // Too short for the second number: 2, the header not written.
    EXPECT_EQ(cnc_rdzofsr(handle, 0, -1, 1, 8 + 4 * 32, r), 2);
    EXPECT_EQ(buffer[0], before[0]);
}

TEST_F(WorkOffsets, RangeWritesGoInChunksByTheNodesAxisMaximum) {
    // 12 numbers of 32 slots a chunk (3072 bytes of pairs): numbers 0 to 12
    // of 3 axes are 7 standard numbers (21 entries) and 5 additional ones in
    // the first chunk, number 12 in the second.
    struct Case {
        int32_t axis_max;
        std::vector<int16_t> counts;
    } cases[] = {
        {32, {21, 15, 3}},
        {72, {15, 6, 9, 9}},  // 5 numbers a chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis_max);
        start(mill_node(1, 3, c.axis_max));
        std::vector<uint8_t> buffer(8 + 4 * static_cast<size_t>(c.axis_max) * 13, 0);  // a record slot per node axis
        auto* r = reinterpret_cast<ZofsRangeRecord*>(buffer.data());
        const int16_t header[4] = {0, -1, 12, 0};
        std::memcpy(r, header, sizeof header);
        mailboxes().clear_request_log();
        ASSERT_EQ(cnc_wrzofsr(handle, static_cast<int16_t>(buffer.size()), r), 0);
        ASSERT_GE(requests().size(), c.counts.size());
        for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(requests()[i].count, c.counts[i]) << i;
    }
}

TEST_F(WorkOffsets, SixtyAxesOfASeventyTwoAxisNodeReadWhole) {
    start(mill_node(1, 60, 72));
    for (uint32_t a = 0; a < 60; ++a) sim::put_work_offset_real(node(), 1, a, 1e5 * (a + 1));
    std::vector<uint8_t> buffer(8 + 4 * 72 * 2, 0);
    auto* r = reinterpret_cast<ZofsRangeRecord*>(buffer.data());
    ASSERT_EQ(cnc_rdzofsr(handle, 1, -1, 2, static_cast<int16_t>(buffer.size()), r), 0);
    EXPECT_EQ(r->wLast, 2);
    const int32_t* v = r->iValues;
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[59], 60);
    for (int i = 60; i < 72; ++i) EXPECT_EQ(v[i], 0) << i;  // slots the path does not have
    ZofsRecord one{};
    ASSERT_EQ(cnc_rdzofs(handle, 1, -1, sizeof one, &one), 0);
    EXPECT_EQ(one.iValues[59], 60);
    // Writing every axis sends the path's 60 in 32 + 28 entries.
    one.wAxis = -1;
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrzofs(handle, sizeof one, &one), 0);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].count, 32);
    EXPECT_EQ(requests()[1].count, 28);
}

TEST_F(WorkOffsets, AnAxisMapGapEndsTheSlots) {
    for (uint32_t a = 0; a < 3; ++a) sim::put_work_offset_real(node(), 0, a, 1e5 * (a + 1));
    sim::table_put_u32(node(), 41, 4 * 1, 0xFF);  // path 1, axis 2: no node axis
    ZofsRecord r{};
    std::memset(r.iValues, 0x55, sizeof r.iValues);
    ASSERT_EQ(cnc_rdzofs(handle, 0, -1, 16, &r), 0);
    EXPECT_EQ(r.iValues[0], 1);
    EXPECT_EQ(r.iValues[1], 0);
    EXPECT_EQ(r.iValues[2], 0);
}

TEST_F(WorkOffsets, CompatibilityModeSendsOnlyTheCallersValues) {
    start(mill_node(1, 10, 32));
    rec()->cLibOpt0 = 1;  // records of at most 8 axes
    ZofsRecord r{0, -1, {1, 2, 3, 4, 5, 6, 7, 8}};
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrzofs(handle, 4 + 4 * 8, &r), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].count, 8);
}

TEST_F(WorkOffsets, CountAndInputRange) {
    int16_t count = 0;
    ASSERT_EQ(cnc_rdzofsinfo(handle, &count), 0);
    EXPECT_EQ(count, static_cast<int16_t>(offsets.standard + offsets.additional));
    InputRangeRecord ir{};
    EXPECT_EQ(cnc_zofs_rnge(handle, count, 1, &ir), 3);
    EXPECT_EQ(cnc_zofs_rnge(handle, 1, 0, &ir), 4);
    EXPECT_EQ(cnc_zofs_rnge(handle, 1, 4, &ir), 4);
    ASSERT_EQ(cnc_zofs_rnge(handle, 2, 2, &ir), 0);
    EXPECT_EQ(ir.iRangeStart, -2000);
    EXPECT_EQ(ir.iRangeEnd, 2000);
    EXPECT_EQ(ir.iFlags, 3);
}

// A path whose live count exceeds the 72 slots of a record: the three
// one-axis writers refuse an axis past them before anything is sent, instead
// of sending decimals from outside their table.
TEST_F(WorkOffsets, OneAxisWritesPastSeventyTwoAxesAreRefused) {
    start(lathe_node(3, 72));
    // The live axis count of the handle's path (data table 40) says 80.
    sim::table_put_u32(node(), 40, dt::kPathConfigStride * rec()->wPathIndex + 8, 80);
    const int16_t length = 8 + 4;
    ZofsRangeRecord range{1, 75, 1, 0, {5}};
    WksftRecord shift{0, 75, {5}};
    struct Case {
        const char* what;
        std::function<int16_t()> call;
    } const cases[] = {
        {"cnc_wrzofsr", [&] { return cnc_wrzofsr(handle, length, &range); }},
        {"cnc_wrwkcdshft", [&] { return cnc_wrwkcdshft(handle, 8, &shift); }},
        {"cnc_wrfixofs", [&] { return cnc_wrfixofs(handle, length, &range); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        range.wAxis = shift.wAxis = 75;
        mailboxes().clear_request_log();
        EXPECT_EQ(c.call(), 4);
        EXPECT_TRUE(requests().empty());
        range.wAxis = shift.wAxis = 72;
        EXPECT_EQ(c.call(), 0);
        ASSERT_EQ(requests().size(), 1u);
    }
}

}  // namespace
