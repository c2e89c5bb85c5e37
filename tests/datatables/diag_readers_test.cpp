// The diagnosis range table and the diagnosis numbers served from data
// tables directly.
#include <gtest/gtest.h>

#include <cstring>

#include "nclink_cnc.h"
#include "src/datatables/readers.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;
using testsupport::record;

class DiagTest : public LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        handle = open();
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    LibHandle* h() {
        LibHandle* r = record(handle);
        frame::reset_call_context(r);
        return r;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    // Record k of data table 68 (the open's table holds none: it is laid out again).
    void put_record(uint32_t k, int32_t first, uint8_t type, uint32_t flags) {
        sim::table_put_u32(node(), 68, 72 * k + 28, static_cast<uint32_t>(first));
        sim::table_put_u32(node(), 68, 72 * k + 32, 0x32 + k);
        sim::table_put_u32(node(), 68, 72 * k + 36, 0x36 + k);
        const uint8_t bytes[3] = {0xFE, type, 0x81};
        sim::table_put_bytes(node(), 68, 72 * k + 77, bytes, 3);
        sim::table_put_u32(node(), 68, 72 * k + 80, flags);
    }
    uint16_t handle = 0;
};

TEST_F(DiagTest, RangeSearchAndInfo) {
    sim::remove_table(node(), 68);
    std::memset(frame::node_context_of(0)->TableAddressCache, 0, sizeof(NodeContext::TableAddressCache));
    sim::add_table(node(), 68, 72 * 4 + 8);
    sim::table_put_u32(node(), 68, 0, 3);
    put_record(0, 100, 3, 0);
    put_record(1, 300, 9, 0x3F);
    put_record(2, 500, 0, 0x08);
    struct Case {
        int32_t number, start;
        int32_t result, first, record, type, kind_bits, flags;
    } const cases[] = {
        {0, 0, 0, 100, 0, 2, 1, 0},        // type 3: code 2, ninth word 1
        {101, 0, 0, 300, 1, 4, 2 | 4, 15},  // type 9: code 4; flags 0..5
        {300, 2, 0, 500, 2, 4, 2, 0},       // type 0: code 4; search from record 2
        {501, 0, -3, -1, 0, 0, 0, 0},       // above every record
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        dt::DiagRangeInfo info{};
        EXPECT_EQ(dt::find_dt_diag_range(k.number, k.start, &info, h()), k.result);
        EXPECT_EQ(info.iFirstNumber, k.first);
        if (k.result != 0) continue;
        EXPECT_EQ(info.iRecord, k.record);
        EXPECT_EQ(info.iTypeCode, k.type);
        EXPECT_EQ(info.iKindBits, k.kind_bits);
        EXPECT_EQ(info.iFlags, k.flags);
        EXPECT_EQ(info.iWord32, static_cast<int32_t>(0x32 + k.record));
        EXPECT_EQ(info.iWord36, static_cast<int32_t>(0x36 + k.record));
        EXPECT_EQ(info.iByte77, -2);
        EXPECT_EQ(info.iByte79, -127);
    }
}

// A record count beyond any 16-bit diagnosis number is refused at once, and
// the node open that reads the ranges gives -7 with nothing left held.
TEST_F(DiagTest, RecordCountsBeyondTheDiagnosisNumbersAreRefused) {
    sim::remove_table(node(), 68);
    std::memset(frame::node_context_of(0)->TableAddressCache, 0, sizeof(NodeContext::TableAddressCache));
    sim::add_table(node(), 68, 72 * 2 + 8);
    put_record(0, 100, 3, 0);
    for (uint32_t count : {0x8001u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(count);
        sim::table_put_u32(node(), 68, 0, count);
        ctrl().fail_link_after(5000);
        dt::DiagRangeInfo info{};
        EXPECT_EQ(dt::find_dt_diag_range(9000, 0, &info, h()), -7);
        ctrl().heal_link();
    }
    sim::table_put_u32(node(), 68, 0, 0x8000);
    dt::DiagRangeInfo info{};
    EXPECT_EQ(dt::find_dt_diag_range(100, 0, &info, h()), 0) << "the largest count still searches";

    sim::table_put_u32(node(), 68, 0, 0x7FFFFFFF);
    cnc_freelibhndl(handle);
    handle = 0;
    const testsupport::Holdings before = testsupport::holdings();
    ctrl().fail_link_after(1000000);
    uint16_t other = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &other), -7);
    ctrl().heal_link();
    EXPECT_EQ(testsupport::holdings(), before) << testsupport::describe(testsupport::holdings());
}

TEST_F(DiagTest, DirectNumbers) {
    sim::add_table(node(), 163, 4 * 3);
    const uint8_t axis1[2] = {0x12, 0x34};
    sim::table_put_bytes(node(), 163, 4 * 1, axis1, 2);
    sim::add_table(node(), 182, 4 * 3);
    sim::table_put_u32(node(), 182, 4 * 2, sim::link_address(5, 0x100));
    node().put_u16(5, 0x100, 0xFFFE);
    sim::add_table(node(), 183, 8);
    sim::table_put_u32(node(), 183, 4, sim::link_address(5, 0x200));
    node().put_u16(5, 0x200, 1234);
    int32_t value = 0, decimals = 9;
    EXPECT_EQ(dt::read_dt_diag_direct(308, 1, &value, &decimals, h(), 0), 0);
    EXPECT_EQ(value, 0x12);
    EXPECT_EQ(decimals, 0);
    EXPECT_EQ(dt::read_dt_diag_direct(309, 1, &value, &decimals, h(), 0), 0);
    EXPECT_EQ(value, 0x34);
    EXPECT_EQ(dt::read_dt_diag_direct(752, 2, &value, &decimals, h(), 0), 0);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(dt::read_dt_diag_direct(445, 0, &value, &decimals, h(), 0), 0);
    EXPECT_EQ(value, 1234);
    value = 77;
    EXPECT_EQ(dt::read_dt_diag_direct(310, 1, &value, &decimals, h(), 0), -1);
    EXPECT_EQ(dt::read_dt_diag_direct(752, 3, &value, &decimals, h(), 0), -2);  // past the path's axes
    EXPECT_EQ(dt::read_dt_diag_direct(445, 1, &value, &decimals, h(), 0), -2);
    EXPECT_EQ(value, 77);
}

}  // namespace
