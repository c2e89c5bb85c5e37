// The clock, the key-history ring and its writes, and the other single items.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/datatables/exec_fixture.h"

namespace {

using exectest::ExecTest;

class ClockKeys : public ExecTest {
   protected:
    void put_byte(int table, uint32_t offset, uint8_t v) { sim::table_put_bytes(node(), table, offset, &v, 1); }
    // A table whose every 32-bit word differs from the others.
    void add_patterned(int table, uint32_t bytes) {
        sim::add_table(node(), table, bytes);
        for (uint32_t i = 0; i < bytes; i += 4) sim::table_put_u32(node(), table, i, 0x01000000u * table + i);
    }
};

TEST_F(ClockKeys, ClockFieldsComeFromTheirOffsetsInTheBlock) {
    struct Case {
        int16_t stored_year;
        int32_t year;
    } const cases[] = {{26, 2026}, {-1, 1999}, {0, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_year);
        sim::ClockModel clock;
        clock.year = c.stored_year;
        clock.hour = -2;  // handed out sign-extended
        sim::build_clock(node(), clock);
        int32_t y = 0, mo = 0, d = 0, hr = 0, mi = 0, s = 0;
        EXPECT_EQ(dt::read_dt_date(&y, &mo, &d, h()), dt::kDone);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(mo, clock.month);
        EXPECT_EQ(d, clock.day);
        EXPECT_EQ(dt::read_dt_time(&hr, &mi, &s, h()), dt::kDone);
        EXPECT_EQ(hr, -2);
        EXPECT_EQ(mi, clock.minute);
        EXPECT_EQ(s, clock.second);
    }
    start();
    int32_t a = 5, b = 5, c = 5;
    EXPECT_EQ(dt::read_dt_date(&a, &b, &c, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_time(&a, &b, &c, h()), dt::kAbsent);
    EXPECT_EQ(a + b + c, 15);
}

TEST_F(ClockKeys, KeyRingFreeSpaceAndTheStoreOfAKey) {
    struct Case {
        uint16_t read, write;
        uint32_t free;
    } const cases[] = {
        {0, 255, 0},    // full
        {10, 10, 255},  // empty
        {5, 3, 1},
        {3, 5, 253},
        {255, 0, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R " << c.read << " W " << c.write);
        sim::build_key_ring(node(), c.read, c.write);
        dt::KeyHistoryRing ring{};
        ASSERT_EQ(dt::read_dt_keyhist_ring(&ring, h()), dt::kDone);
        EXPECT_EQ(ring.wRead, c.read);
        EXPECT_EQ(ring.wWrite, c.write);
        EXPECT_EQ(ring.dwSize, 256u);
        EXPECT_EQ(ring.dwDataAddress, sim::table_address(node(), 147) + 4);
        EXPECT_EQ(dt::key_ring_free_space(ring), c.free);
        if (c.free == 0) continue;
        // A key is stored as the key writer does it: the byte, then the index.
        EXPECT_EQ(dt::write_link_byte(ring.dwDataAddress + ring.wWrite, 0x5A, h()), dt::kDone);
        EXPECT_EQ(dt::write_dt_keyhist_index(dt::key_ring_next_index(ring.wWrite), h()), dt::kDone);
        EXPECT_EQ(sim::key_ring_slot(node(), c.write), 0x5A);
        EXPECT_EQ(sim::key_ring_write_index(node()), (c.write + 1) % 256);
    }
    EXPECT_EQ(dt::key_ring_next_index(255), 0);
    EXPECT_EQ(dt::key_ring_next_index(254), 255);

    // Indexes outside the ring are refused: a key stored there would land
    // outside it.
    dt::KeyHistoryRing ring{};
    sim::build_key_ring(node(), 256, 0);
    EXPECT_EQ(dt::read_dt_keyhist_ring(&ring, h()), dt::kPastEnd);
    sim::build_key_ring(node(), 0, 0x8000);
    EXPECT_EQ(dt::read_dt_keyhist_ring(&ring, h()), dt::kPastEnd);
    EXPECT_EQ(dt::write_dt_keyhist_index(256, h()), dt::kPastEnd);
    EXPECT_EQ(sim::key_ring_write_index(node()), 0x8000);

    start();
    EXPECT_EQ(dt::read_dt_keyhist_ring(&ring, h()), dt::kAbsent);
    EXPECT_EQ(dt::write_dt_keyhist_index(1, h()), dt::kAbsent);
}

TEST_F(ClockKeys, SlaveManagerDataByKind) {
    add_patterned(97, 380);
    const auto block = [&](uint32_t offset) { return sim::table_get_u32(node(), 97, offset); };
    uint32_t alarm = 0;
    EXPECT_EQ(dt::read_dt_wvt_alarm(&alarm, h()), dt::kDone);
    EXPECT_EQ(alarm, block(0));

    for (int32_t kind : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        dt::WvtData d;
        std::memset(&d, 0, sizeof d);
        EXPECT_EQ(dt::read_dt_wvt_data(kind, &d, h()), dt::kDone);
        EXPECT_EQ(d.dwWord372, block(372));
        EXPECT_EQ(d.dwWord376, block(376));
        EXPECT_EQ(d.dwWord4, kind <= 1 ? block(4) : 0u);
        EXPECT_EQ(d.dwWord8, kind <= 1 ? block(8) : 0u);
        EXPECT_EQ(d.dwWords12[19], kind == 2 ? block(12 + 76) : 0u);
        EXPECT_EQ(d.dwWords92[0], kind == 2 ? block(92) : 0u);
        EXPECT_EQ(d.wWords172[1], kind == 2 ? sim::table_get_u16(node(), 97, 174) : 0u);
        EXPECT_EQ(d.wWords212[19], kind == 2 ? sim::table_get_u16(node(), 97, 250) : 0u);
        uint8_t b252[40];
        sim::NodeSim& n = node();
        const uint32_t t = sim::table_address(n, 97);
        n.get_bytes(sim::space_of(t), sim::offset_of(t) + 252, b252, 40);
        EXPECT_EQ(std::memcmp(d.cBytes252, b252, 40) == 0, kind == 3);
        EXPECT_EQ(d.wWords292[39], kind == 3 ? sim::table_get_u16(node(), 97, 292 + 78) : 0u);
    }
}

TEST_F(ClockKeys, SamplingChannels) {
    sim::add_table(node(), 171, 80);
    const uint32_t r = 40;  // path 1
    put_byte(171, r + 0, 1);
    put_byte(171, r + 2, 0x07);  // width code 3
    put_byte(171, r + 3, 0x01);  // width code 1
    put_byte(171, r + 4, 0x44);
    put_byte(171, r + 5, 0x55);
    uint8_t present = 0, width = 0, b4 = 0;
    EXPECT_EQ(dt::read_dt_ftrq_info(0, &present, &width, &b4, h(), 1), dt::kDone);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(b4, 0x44);
    EXPECT_EQ(dt::read_dt_ftrq_info(1, &present, &width, &b4, h(), 1), dt::kDone);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(b4, 0x55);
    EXPECT_EQ(dt::read_dt_ftrq_info(2, &present, &width, &b4, h(), 1), dt::kPastEnd);
    EXPECT_EQ(dt::read_dt_ftrq_info(-1, &present, &width, &b4, h(), 1), dt::kPastEnd);
    put_byte(171, r + 0, 0);  // slot 1 absent
    EXPECT_EQ(dt::read_dt_ftrq_info(1, &present, &width, &b4, h(), 1), dt::kPastEnd);
    EXPECT_EQ(dt::read_dt_ftrq_info(0, &present, &width, &b4, h(), 1), dt::kDone);

    put_byte(171, r + 0, 1);
    // The store count is read where the table points, or 0 without a pointer.
    const uint32_t store = sim::link_address(sim::kExecAreaSpace, 0x3F0000);
    node().put_u32(sim::kExecAreaSpace, 0x3F0000, 987654);
    sim::table_put_u32(node(), 171, r + 24, 0x1111);
    sim::table_put_u32(node(), 171, r + 28, 0x2222);
    sim::table_put_u32(node(), 171, r + 32, 0);
    sim::table_put_u32(node(), 171, r + 36, store);
    uint32_t area = 0, count = 7;
    EXPECT_EQ(dt::read_dt_ftrq_store(0, &area, &count, h(), 1), dt::kDone);
    EXPECT_EQ(area, 0x1111u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(dt::read_dt_ftrq_store(1, &area, &count, h(), 1), dt::kDone);
    EXPECT_EQ(area, 0x2222u);
    EXPECT_EQ(count, 987654u);
    EXPECT_EQ(dt::read_dt_ftrq_store(2, &area, &count, h(), 1), dt::kPastEnd);
    // Slot 1 counts only while its presence byte says it is there.
    put_byte(171, r + 0, 0);
    EXPECT_EQ(dt::read_dt_ftrq_store(1, &area, &count, h(), 1), dt::kPastEnd);
}

TEST_F(ClockKeys, ToolSearchLearningControlAndPerPathPairs) {
    add_patterned(190, 16);
    add_patterned(210, 64);
    add_patterned(146, 32);
    add_patterned(81, 16);
    add_patterned(128, 16);
    add_patterned(99, 8);
    add_patterned(118, 8);

    dt::ToolSearchRecord rec{};
    EXPECT_EQ(dt::read_dt_tool_srh_free(&rec, 2, 0, h()), dt::kDone);  // selector 0: the one record
    EXPECT_EQ(rec.wWords[7], sim::table_get_u16(node(), 190, 14));
    EXPECT_EQ(dt::read_dt_tool_srh_free(&rec, 2, 1, h()), dt::kDone);
    EXPECT_EQ(rec.wWords[0], sim::table_get_u16(node(), 210, 32));
    EXPECT_EQ(rec.wWords[7], sim::table_get_u16(node(), 210, 46));
    EXPECT_EQ(dt::read_dt_tool_srh_free(&rec, -1, 1, h()), dt::kPastEnd);

    struct Lrn {
        int16_t kind;
        int32_t axis;
        int32_t entry;  // -1: refused
    } const lrn[] = {{0, 5, 0}, {1, 5, 1}, {2, 0, 1}, {2, 2, 3}, {5, 2, 0}, {-1, 2, 0}, {2, -1, 0}, {2, -2, -1}};
    for (const Lrn& c : lrn) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " axis " << c.axis);
        uint16_t a = 0, b = 0, d = 0;
        const int32_t r = dt::read_dt_lrn_trans_data(c.kind, c.axis, &a, &b, &d, h());
        if (c.entry < 0) {
            EXPECT_EQ(r, dt::kPastEnd);
            continue;
        }
        EXPECT_EQ(r, dt::kDone);
        EXPECT_EQ(a, sim::table_get_u16(node(), 146, 8 * c.entry));
        EXPECT_EQ(b, sim::table_get_u16(node(), 146, 8 * c.entry + 2));
        EXPECT_EQ(d, sim::table_get_u16(node(), 146, 8 * c.entry + 4));
    }

    using PairU32 = int32_t (*)(uint32_t*, uint32_t*, LibHandle*, int32_t);
    for (auto [table, read] : {std::pair<int, PairU32>{81, dt::read_dt_hdnxt}, {128, dt::read_dt_ofs_length}}) {
        uint32_t a = 0, b = 0;
        EXPECT_EQ(read(&a, &b, h(), 1), dt::kDone);
        EXPECT_EQ(a, sim::table_get_u32(node(), table, 8));
        EXPECT_EQ(b, sim::table_get_u32(node(), table, 12));
    }
    using PairU8 = int32_t (*)(uint8_t*, uint8_t*, LibHandle*, int32_t);
    for (auto [table, read] : {std::pair<int, PairU8>{99, dt::read_dt_ipltp}, {118, dt::read_dt_ipltp_bg}}) {
        put_byte(table, 4, 0xA1);
        put_byte(table, 5, 0xB2);
        uint8_t a = 0, b = 0;
        EXPECT_EQ(read(&a, &b, h(), 1), dt::kDone);
        EXPECT_EQ(a, 0xA1);
        EXPECT_EQ(b, 0xB2);
    }
}

TEST_F(ClockKeys, NochangeWordsByPathOrAll) {
    sim::add_table(node(), 189, 48);
    for (uint32_t p = 0; p < 10; ++p) sim::table_put_u32(node(), 189, 4 + 4 * p, 100 + p);
    uint32_t words[4] = {2, 0, 0, 0xEEEE};
    EXPECT_EQ(dt::read_dt_hdck_nochange(words, 4, -1, h()), dt::kDone);
    EXPECT_EQ(words[1], 100u);
    EXPECT_EQ(words[2], 101u);
    EXPECT_EQ(words[3], 0xEEEEu);

    uint32_t one[4] = {3, 0, 0, 0};
    EXPECT_EQ(dt::read_dt_hdck_nochange(one, 4, 3, h()), dt::kDone);
    EXPECT_EQ(one[3], 102u);
    EXPECT_EQ(one[1], 0u);
    for (int32_t bad : {0, 4, -2}) EXPECT_EQ(dt::read_dt_hdck_nochange(one, 4, bad, h()), dt::kPastEnd) << bad;

    // The caller's count never reads past its record or past ten paths.
    uint32_t small[2] = {2, 0};
    EXPECT_EQ(dt::read_dt_hdck_nochange(small, 2, -1, h()), dt::kTooSmall);
    EXPECT_EQ(dt::read_dt_hdck_nochange(small, 2, 2, h()), dt::kTooSmall);
    uint32_t many[16] = {11};
    EXPECT_EQ(dt::read_dt_hdck_nochange(many, 16, -1, h()), dt::kPastEnd);
}

TEST_F(ClockKeys, AbsentTablesGiveMinusOne) {
    uint32_t u = 0, v = 0;
    uint8_t a = 0, b = 0, c = 0;
    uint16_t x = 0, y = 0, z = 0;
    dt::WvtData d{};
    dt::ToolSearchRecord rec{};
    uint32_t words[3] = {1, 0, 0};
    EXPECT_EQ(dt::read_dt_wvt_alarm(&u, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_wvt_data(0, &d, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_ftrq_info(0, &a, &b, &c, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_ftrq_store(0, &u, &v, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_tool_srh_free(&rec, 0, 0, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_tool_srh_free(&rec, 0, 1, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_lrn_trans_data(0, 0, &x, &y, &z, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_hdck_nochange(words, 3, -1, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_hdnxt(&u, &v, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_ofs_length(&u, &v, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_ipltp(&a, &b, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_ipltp_bg(&a, &b, h(), 0), dt::kAbsent);
}

TEST_F(ClockKeys, EveryReaderAndWritePassesTheLinkFaultSweep) {
    sim::build_clock(node(), {});
    sim::build_key_ring(node(), 3, 7);
    add_patterned(97, 380);
    add_patterned(171, 80);
    sim::table_put_u32(node(), 171, 40 + 36, sim::link_address(sim::kExecAreaSpace, 0x3F0000));
    add_patterned(190, 16);
    add_patterned(210, 64);
    add_patterned(146, 32);
    sim::add_table(node(), 189, 48);
    add_patterned(81, 16);
    add_patterned(99, 8);
    int32_t i1 = 0, i2 = 0, i3 = 0;
    uint32_t u = 0, v = 0;
    uint8_t a = 0, b = 0, c = 0;
    uint16_t x = 0, y = 0, z = 0;
    dt::KeyHistoryRing ring{};
    dt::WvtData d{};
    dt::ToolSearchRecord rec{};
    const uint32_t key_slot = sim::table_address(node(), 147) + 4 + 7;
    const exectest::Reader readers[] = {
        [&](LibHandle* r, int32_t) { return dt::read_dt_date(&i1, &i2, &i3, r); },
        [&](LibHandle* r, int32_t) { return dt::read_dt_time(&i1, &i2, &i3, r); },
        [&](LibHandle* r, int32_t) { return dt::read_dt_keyhist_ring(&ring, r); },
        [&](LibHandle* r, int32_t) { return dt::write_link_byte(key_slot, 0x41, r); },
        [&](LibHandle* r, int32_t) { return dt::write_dt_keyhist_index(8, r); },
        [&](LibHandle* r, int32_t) { return dt::read_dt_wvt_alarm(&u, r); },
        [&](LibHandle* r, int32_t) { return dt::read_dt_wvt_data(2, &d, r); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_ftrq_info(0, &a, &b, &c, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_ftrq_store(1, &u, &v, r, p); },
        [&](LibHandle* r, int32_t) { return dt::read_dt_tool_srh_free(&rec, 1, 1, r); },
        [&](LibHandle* r, int32_t) { return dt::read_dt_lrn_trans_data(2, 1, &x, &y, &z, r); },
        [&](LibHandle* r, int32_t) {
            uint32_t w[3] = {2, 0, 0};
            return dt::read_dt_hdck_nochange(w, 3, -1, r);
        },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_hdnxt(&u, &v, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_ipltp(&a, &b, r, p); },
    };
    for (size_t i = 0; i < std::size(readers); ++i) {
        SCOPED_TRACE(i);
        sweep(readers[i]);
    }
}

}  // namespace
