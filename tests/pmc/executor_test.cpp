// PMC records through PmcProcessCB: every command routed to its
// implementation with its big-endian reply, its room and payload needs at
// the threshold, and the record's own edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/pmc_objects_sim.h"
#include "src/frame/work_areas.h"
#include "src/pmc/services/control_groups.h"
#include "tests/pmc/executor_fixture.h"

namespace {

using namespace pmctest;
using sim::AddressArea;

// Packs the values high byte first, the order that 16-bit payloads and replies have in a record:
// be16s({4, 5}) gives 00 04 00 05.
std::vector<uint8_t> be16s(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> b;
    for (uint16_t v : values) be16_into(b, v);
    return b;
}
// The terminating zero counts as payload, so "pw" becomes three bytes and "1:X10.3" eight; these
// are the figures in the reads column of the table below.
std::vector<uint8_t> text_bytes(const std::string& t) {
    std::vector<uint8_t> b(t.begin(), t.end());
    b.push_back(0);
    return b;
}

class PmcExecutorTest : public ExecutorTest {
   protected:
    // Runs before each test. The base set-up comes first, because the server and the areas filled
    // here belong to the base fixture. Tests that check exact values rely on the bytes set below.
    void SetUp() override {
        ExecutorTest::SetUp();
        info.alarms = {"ONE", "TWO"};
        sim::serve_pmc_information(server, info);
        // Twelve bytes that are the big-endian u32 values 7, 8 and 9, expected back by command
        // 0x8042 for kind 3. Kind 7 gets data as well, so that an empty reply for it cannot come
        // from an empty model.
        model.monitor[3] = {0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9};
        model.monitor[7] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // R10 to R13 become 1, 2, 3 and 4. That is why the byte read of R11 expects 2 and the read
        // of its bit 1 expects 1.
        for (uint8_t k = 0; k < 4; ++k) set_area_byte(AddressArea::kAdrR, 10 + k, static_cast<uint8_t>(k + 1));
        // R40 and Y6 start at zero because the read-modify-write rows chain on them. R40 goes 0x00
        // to 0x81 (command 0x802D), to 0x01 (0x802E, 0x81 & 0x01), to 0x80 (0x802F, 0x01 ^ 0x81).
        // Y6 goes through 0x03, 0x01 and 0x02 in the same way.
        set_area_byte(AddressArea::kAdrR, 40, 0);
        set_area_byte(AddressArea::kAdrY, 6, 0);
    }
    sim::PmcInfoModel info;
};

// What a row must answer. With check_reply set, the reply has to match byte for byte. Without it,
// a successful reply only has to fit the row's room and, if reply is not empty, to have the same
// size.
struct Expect {
    int16_t rc = 0;
    std::vector<uint8_t> reply;
    bool check_reply = true;
};
Expect ok(std::vector<uint8_t> reply) { return {0, std::move(reply), true}; }
// Expects the result code of a direct call. If that is non-zero the reply must be empty, since
// check_reply is then true against an empty vector; if it is zero the reply's content is left open
// and only its size is bounded.
Expect result_only(int16_t rc) { return {rc, {}, rc != 0}; }

// Table-driven: each row is sent once with exactly the room it needs, then again with one byte
// less room and one byte less payload where those apply. The rows share one simulated PMC, so what
// a row writes is there for the rows after it and for the checks at the end.
TEST_F(PmcExecutorTest, EveryCommandRunsItsImplementationAtItsRoomAndPayload) {
    const uint16_t x = h;
    struct Row {
        uint16_t command;
        uint32_t a1, a2, a3, a4;
        std::vector<uint8_t> payload;
        // Excludes the 16-byte response header, which the loop adds: a row with room 4 is run with
        // 20 bytes.
        uint32_t room;   // reply room the command needs
        uint32_t reads;  // payload bytes it needs (0: none checked)
        // A callable, not a stored value, so that a direct call to the implementation sees the PMC
        // as the preceding rows left it.
        std::function<Expect()> expect;
    };
    // For commands that return a single u32: calls the implementation directly and expects the
    // same value big-endian, or, if the call fails, its result code with no reply.
    auto u32_of = [](int16_t (*f)(uint16_t, uint32_t*), uint16_t handle) {
        uint32_t v = 0;
        const int16_t rc = f(handle, &v);
        return rc == 0 ? ok(be32s({v})) : result_only(rc);
    };
    // The order of the rows matters. The three rows on R40 and the three on Y6 each start from the
    // value the previous one stored, so moving or inserting a write to those bytes changes the
    // replies expected further down.
    const Row rows[] = {
        {0x8001, 10, 13, 5, 1, {}, 4, 0, [&] {
             // The record carries first byte, last byte, area and type, while the direct call
             // takes area and type first. The length 12 is 8 plus the four bytes R10 to R13, which
             // come back as two words.
             PmcRangeRecord r;
             EXPECT_EQ(pmc_rdpmcrng(x, 5, 1, 10, 13, 12, &r), 0);
             return ok(be16s({r.u.wData[0], r.u.wData[1]}));
         }},
        {0x8002, 20, 23, 5, 2, be32s({0x11223344u}), 0, 0, [] { return ok({}); }},
        {0x8003, 5, 0, 0, 0, {}, 772, 0, [] {
             // One entry of 12 bytes follows the count: two u16, then the range 0 to 199 as two
             // u32. The resize fills the rest with zeros, so the unused slots must come back as
             // zero too; 772 is 4 + 64 * 12.
             std::vector<uint8_t> r = be32s({1});
             const std::vector<uint8_t> e = be16s({'R', 0});
             r.insert(r.end(), e.begin(), e.end());
             const std::vector<uint8_t> range = be32s({0, 199});
             r.insert(r.end(), range.begin(), range.end());
             r.resize(772);
             return ok(r);
         }},
        {0x8004, 1, 2, 0, 0, {}, 16, 0, [&] { PmcCntlData d; return result_only(pmc_rdcntldata(x, 1, 2, 22, &d)); }},
        {0x8005, 1, 1, 0, 0, std::vector<uint8_t>(8, 0), 0, 8, [] { return result_only(0); }},
        {0x8006, 0, 0, 0, 0, {}, 4, 0, [&] { uint16_t n = 0; const int16_t rc = pmc_rdcntlgrp(x, &n); return rc ? result_only(rc) : ok(be32s({n})); }},
        {0x8007, 1, 0, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x800B, 0, 0, 0, 0, {}, 256, 0, [] { return Expect{0, {}, false}; }},
        {0x800C, 1, 0, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x800D, 0, 0, 0, 0, {}, 4, 0, [] { return ok(be32s({0})); }},
        {0x800E, 0, 0, 0, 0, {}, 4, 0, [] { return ok(be32s({4})); }},
        {0x800F, 4, 0, 0, 0, {}, 16, 0, [] { return ok(be32s({0, 1, 1, 9})); }},
        {0x8010, 1, 1, 0, 0, {}, 136, 0, [] {
             // Only the result and the size are compared here, because check_reply is false: 136
             // bytes are 8 plus one message slot of 128.
             std::vector<uint8_t> r = be32s({1, 0xFFFFFFFFu});
             r.resize(136);
             r[8] = 'O', r[9] = 'N', r[10] = 'E';
             return Expect{0, r, false};
         }},
        {0x8011, 0, 0, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x8012, 0, 0, 0, 0, {}, 4, 0, [] { return ok(be32s({0})); }},
        {0x8013, 0, 0, 0, 0, {}, 4, 0, [] { return Expect{0, {}, false}; }},
        {0x8014, 1, 0, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x8015, 0, 0, 0, 0, {}, 4, 0, [] { return ok(be32s({1})); }},
        {0x8016, 0, 0, 0, 0, {}, 12, 0, [] { const std::string v = "PMC-SIM 01.0";
             // The twelve characters travel without a terminating zero, unlike the text replies of
             // 0x803C and 0x803D.
             return ok({v.begin(), v.end()}); }},
        {0x8017, 3, 0, 0, 0, {}, 4, 0, [] { return ok(be32s({9})); }},
        {0x8018, 9, 0, 0, 0, {}, 4, 0, [] { return ok(be32s({3})); }},
        {0x8019, 0, 0, 0, 0, {}, 4, 0, [&] { uint32_t v = 0; const int16_t rc = pmc_get_alarm_status(x, 0, &v); return rc ? result_only(rc) : ok(be32s({v})); }},
        {0x801A, 0, 0, 0, 0, {}, 4, 0, [&] { return u32_of(pmc_get_number_of_address_entries, x); }},
        {0x801B, 0, 2, 0, 0, {}, 24, 0, [&] {
             // The expected bytes are built field by field, since each field is swapped at its own
             // width. An entry takes 2 + 2 + 4 + 4 = 12 bytes, so two of them need the room of 24.
             PmcAddressEntry e[2];
             EXPECT_EQ(pmc_get_address_entry(x, 0, 2, e), 0);
             std::vector<uint8_t> r;
             for (const PmcAddressEntry& v : e) {
                 be16_into(r, v.wLetter);
                 be16_into(r, v.wAttribute);
                 be32_into(r, v.dwFirstByte);
                 be32_into(r, v.dwByteCount);
             }
             return ok(r);
         }},
        {0x801C, 1, 0, 0, 4, {}, 4, 0, [&] {
             // Signal bytes pass through as they are, with no swapping. The row after this one
             // overwrites the same four bytes, and the check after the loop looks for its values.
             uint8_t d[4];
             EXPECT_EQ(pmc_read_cnc_dido(x, 1, 0, 0, 4, d), 0);
             return ok({d, d + 4});
         }},
        {0x801D, 1, 0, 0, 4, {9, 8, 7, 6}, 0, 4, [] { return ok({}); }},
        {0x801E, adr(kAtR, 10), 0, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x801F, adr(kAtA, 10), 0, 0, 0, {}, 0, 0, [] { return result_only(4); }},
        {0x8020, adr(kAtK, 1), 0, 0, 0, {}, 0, 0, [] { return result_only(4); }},
        {0x8021, adr(kAtM, 1), 0, 0, 0, {}, 0, 0, [] { return result_only(4); }},
        {0x8022, adr(kAtX, 5, 1), 0, 0, 0, {}, 8, 0, [] { return ok(be32s({vadr(1, 5, 1), 0})); }},
        {0x8023, vadr(2, 7, 3), 0xFFFFFFFFu, 0, 0, {}, 4, 0, [] { return ok(be32s({adr(kAtY, 7, 3)})); }},
        {0x8024, adr(kAtR, 10), 0, 0, 0, {}, 4, 0, [&] { uint32_t v; pmc_read_pmc_address_uint32(x, adr(kAtR, 10), &v); return ok(be32s({v})); }},
        {0x8025, adr(kAtR, 10), 0, 0, 0, {}, 2, 0, [&] { uint16_t v; pmc_read_pmc_address_uint16(x, adr(kAtR, 10), &v); return ok(be16s({v})); }},
        {0x8026, adr(kAtR, 11), 0, 0, 0, {}, 1, 0, [] { return ok({2}); }},
        {0x8027, adr(kAtR, 11, 1), 0, 0, 0, {}, 1, 0, [] { return ok({1}); }},
        {0x8028, 0, 0, 0, 0, {}, 1, 0, [&] { uint8_t s; const int16_t rc = pmc_read_seq_program_status(x, &s); return rc ? result_only(rc) : ok({s}); }},
        {0x8029, adr(kAtR, 30), 0xA1B2C3D4u, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x802A, adr(kAtR, 34), 0xFFFF1234u, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x802B, adr(kAtR, 36), 0xFFFFFF56u, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x802C, adr(kAtR, 37, 2), 1, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x802D, adr(kAtR, 40, 3), 0x81, 0, 0, {}, 1, 0, [] { return ok({0x81}); }},
        {0x802E, adr(kAtR, 40), 0x01, 0, 0, {}, 1, 0, [] { return ok({0x01}); }},
        {0x802F, adr(kAtR, 40), 0x81, 0, 0, {}, 1, 0, [] { return ok({0x80}); }},
        {0x8030, vadr(2, 4), 0, 0, 0, {}, 4, 0, [&] { uint32_t v; pmc_read_vio_address_uint32(x, vadr(2, 4), &v); return ok(be32s({v})); }},
        {0x8031, vadr(2, 4), 0, 0, 0, {}, 2, 0, [&] { uint16_t v; pmc_read_vio_address_uint16(x, vadr(2, 4), &v); return ok(be16s({v})); }},
        {0x8032, vadr(2, 4), 0, 0, 0, {}, 1, 0, [&] { uint8_t v; pmc_read_vio_address_uint8(x, vadr(2, 4), &v); return ok({v}); }},
        {0x8033, vadr(2, 4, 1), 0, 0, 0, {}, 1, 0, [&] { uint8_t v; pmc_read_vio_address_bit(x, vadr(2, 4, 1), &v); return ok({v}); }},
        {0x8034, vadr(2, 8), 0x01020304u, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x8035, vadr(2, 12), 0x0506u, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x8036, vadr(2, 14), 0x07u, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x8037, vadr(2, 15, 7), 1, 0, 0, {}, 0, 0, [] { return ok({}); }},
        {0x8038, vadr(2, 6), 0x03, 0, 0, {}, 1, 0, [] { return ok({0x03}); }},
        {0x8039, vadr(2, 6), 0x01, 0, 0, {}, 1, 0, [] { return ok({0x01}); }},
        {0x803A, vadr(2, 6), 0x03, 0, 0, {}, 1, 0, [] { return ok({0x02}); }},
        {0x803B, 0, 0, 0, 0, text_bytes("1:X10.3"), 5, 8, [] {
             // The address is followed by one more byte, which makes the reply 5 bytes long. It is
             // 0 for this text with its path prefix "1:", whereas the prefixless "X10" of a later
             // test gives 1.
             std::vector<uint8_t> r = be32s({adr(kAtX, 10, 3, 1)});
             r.push_back(0);
             return ok(r);
         }},
        {0x803C, adr(kAtX, 10, 3), 0, 4, 2, {}, 13, 0, [] { return ok(text_bytes("X0010.3")); }},
        {0x803D, vadr(3, 5, 1), 1, 0, 0, {1, 0, 0, 0}, 13, 4, [] { return ok(text_bytes("1:V5.1")); }},
        {0x803E, adr(kAtX, 5, 1), 0, 0, 0, {}, 4, 0, [] { return ok(be32s({adr(kAtV, 5, 1)})); }},
        {0x803F, adr(kAtV, 5, 1), 0, 0, 0, {}, 4, 0, [] { return ok(be32s({adr(kAtX, 5, 1)})); }},
        {0x8040, vadr(1, 5, 1), 0, 0, 0, {}, 4, 0, [] { return ok(be32s({vadr(3, 5, 1)})); }},
        {0x8041, vadr(3, 5, 1), 0, 0, 0, {}, 4, 0, [] { return ok(be32s({vadr(1, 5, 1)})); }},
        {0x8042, 3, 0, 0, 0, be32s({1, 2, 3}), 12, 12, [] { return ok({0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9}); }},
        {0x8043, 0, 0, 0, 0, {}, 4, 0, [&] { return u32_of(pmc_get_data_table_max_group_count, x); }},
        {0x8044, 0, 0, 0, 0, {}, 4, 0, [&] { uint32_t v = 0; const int16_t rc = pmc_get_data_table_group_count(x, 0, &v); return rc ? result_only(rc) : ok(be32s({v})); }},
        {0x8045, 0, 0, 1, 0, {}, 8, 0, [&] { PmcCntlEntry e; return result_only(pmc_read_data_table_group_data(x, 0, 0, 1, &e)); }},
        {0x8046, 0, 1, 0, 0, {}, 0, 0, [&] { return result_only(pmc_set_data_table_group_count(x, 0, 1)); }},
        {0x8047, 0, 0, 1, 0, std::vector<uint8_t>(8, 0), 8, 8, [&] { PmcCntlEntry e{}; return result_only(pmc_write_data_table_group_data(x, 0, 0, 1, &e, 0)); }},
        {0x8048, 0, 0, 1, 0, {}, 0, 0, [&] { return result_only(pmc_delete_data_table_group_data(x, 0, 0, 1)); }},
        {0x8049, 0, 0, 0, 0, {}, 0, 0, [&] { return result_only(pmc_initialize_data_table_group(x, 0)); }},
        {0x804A, 1, 2, 0, 0, {}, 4, 0, [&] { int16_t t[2]; EXPECT_EQ(pmc_get_timer_type(x, 1, 2, t), 0); return ok(be16s({uint16_t(t[0]), uint16_t(t[1])})); }},
        {0x804B, 1, 2, 0, 0, be16s({4, 5}), 0, 4, [] { return ok({}); }},
        {0x804C, 0, 0, 0, 0, {}, 80, 0, [&] { SeqProgramAndMemoryType t; return result_only(pmc_read_seq_program_and_memory_type(x, &t)); }},
        {0x8050, 1, 1, 0, 0, text_bytes("pw"), 0, 3, [&] { return result_only(pmc_check_permission_with_passwd(x, 1, 1, "pw", 0)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << "command 0x" << row.command);
        Record r;
        r.command = row.command;
        r.args[0] = row.a1, r.args[1] = row.a2, r.args[2] = row.a3, r.args[3] = row.a4;
        r.payload = row.payload;
        // Must come before run(). For commands that change something, such as 0x8046 or 0x8049,
        // this already carries out the operation once directly, so the record repeats it and has
        // to end with the same result.
        const Expect want = row.expect();
        const Answer a = run(r, 16 + row.room);
        // Leaves the whole test on failure, since later rows build on the state this one should
        // have left.
        ASSERT_EQ(a.code, 0);
        EXPECT_FALSE(a.wrote_past_room);
        // Word 0 is the length of the whole response and word 7 that of its payload, so the two
        // always differ by the 16 bytes of the header.
        EXPECT_EQ(a.words[0], 16 + a.words[7]);
        EXPECT_EQ(a.words[1], 2);
        EXPECT_EQ(a.words[3], row.command);
        // The code says whether the record could be processed at all; the result inside the
        // response is that of the command. A command that fails, such as 0x801F with its 4, still
        // has code 0.
        EXPECT_EQ(a.result(), want.rc);
        if (want.check_reply) {
            EXPECT_EQ(a.reply, want.reply);
        } else if (a.result() == 0) {
            EXPECT_LE(a.reply.size(), row.room);
            if (!want.reply.empty()) {
                EXPECT_EQ(a.reply.size(), want.reply.size());
            }
        }
        // Code 1 means that the response does not fit. A row without a reply is skipped, because
        // one byte less would cut into the header, which has its own test.
        if (row.room > 0) {
            EXPECT_EQ(run(r, 16 + row.room - 1).code, 1) << "one byte of room short";
        }
        // Code 2 means that the record holds less payload than the command needs. The copy is
        // shortened, with the room left sufficient, so that nothing but the payload can be the
        // cause.
        if (row.reads > 0) {
            Record short_record = r;
            short_record.payload.resize(row.reads - 1);
            EXPECT_EQ(run(short_record, 16 + row.room).code, 2) << "one byte of payload short";
        }
    }
    // What the writes left behind.
    uint32_t v32 = 0;
    // R20 to R23 were written by 0x8002 as two words from the bytes 11 22 33 44. Read back as one
    // u32 they give the same number, which shows that both the swap and the word order are right.
    EXPECT_EQ(pmc_read_pmc_address_uint32(h, adr(kAtR, 20), &v32), 0);
    EXPECT_EQ(v32, 0x11223344u);
    EXPECT_EQ(pmc_read_pmc_address_uint32(h, adr(kAtR, 30), &v32), 0);
    EXPECT_EQ(v32, 0xA1B2C3D4u);
    // The narrow writes were given arguments with their upper bits set, 0xFFFF1234 and 0xFFFFFF56.
    // Only the low 16 and the low 8 bits may be stored.
    uint16_t v16 = 0;
    EXPECT_EQ(pmc_read_pmc_address_uint16(h, adr(kAtR, 34), &v16), 0);
    EXPECT_EQ(v16, 0x1234u);
    uint8_t v8 = 0;
    EXPECT_EQ(pmc_read_pmc_address_uint8(h, adr(kAtR, 36), &v8), 0);
    EXPECT_EQ(v8, 0x56u);
    EXPECT_EQ(pmc_read_pmc_address_bit(h, adr(kAtR, 37, 2), &v8), 0);
    EXPECT_EQ(v8, 1u);
    uint8_t dido[4];
    EXPECT_EQ(pmc_read_cnc_dido(h, 1, 0, 0, 4, dido), 0);
    EXPECT_EQ(std::vector<uint8_t>(dido, dido + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    int16_t timers[2];
    EXPECT_EQ(pmc_get_timer_type(h, 1, 2, timers), 0);
    EXPECT_EQ(timers[0], 4);
    EXPECT_EQ(timers[1], 5);
    // The request for kind 3 reaches the PMC big-endian, in the same order in which the payload
    // arrived.
    EXPECT_EQ(model.last_monitor_request, be32s({1, 2, 3}));
}

TEST_F(PmcExecutorTest, UnlistedCommandsAnswerOne) {
    // These are the gaps between the commands of the table above (0x8008 to 0x800A and 0x804D to
    // 0x804F), the values next to both of its ends, and two far outside. Each is answered with
    // code 0 and a bare header, with the 1 in its result word.
    for (uint16_t command : {0x8000, 0x8008, 0x8009, 0x800A, 0x804D, 0x804E, 0x804F, 0x8051, 0xFFFF, 0x0001}) {
        Record r;
        r.command = command;
        const Answer a = run(r, 16);
        ASSERT_EQ(a.code, 0) << command;
        EXPECT_EQ(a.result(), 1) << command;
        EXPECT_EQ(a.words[0], 16) << command;
        EXPECT_EQ(a.words[7], 0) << command;
    }
}

TEST_F(PmcExecutorTest, RoomOfSixteenAndTheDetailPairOfThePathSelection) {
    // Leftovers of an earlier call. Words 5 and 6 of the response must be 0 and not 5 and 6, so
    // selecting the path has to reset the pair even though the command then runs nothing.
    work_hwa()->wDetailNumber = 5;
    work_hwa()->wDetailData = 6;
    Record r;
    r.command = 0x8008;
    r.path = 1;
    const Answer a = run(r, 16);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ((std::vector<uint16_t>(a.words, a.words + 8)), (std::vector<uint16_t>{16, 2, 1, 0x8008, 1, 0, 0, 0}));
    EXPECT_EQ(work_hwa()->wCurrentPath, 1);  // the selection stays
    // Commands without a reply run in 16 bytes; one with a reply does not.
    r.command = 0x8011;
    // 0x8011 has no reply and gets by with the 16 bytes of the header, while 0x8012 returns four
    // bytes and would need 20. A room of 15 or 0 cannot hold even the header, so it gives code 1
    // for a command without an implementation too.
    r.args[0] = 2;
    EXPECT_EQ(run(r, 16).result(), 0);
    r.command = 0x8012;
    EXPECT_EQ(run(r, 16).code, 1);
    EXPECT_EQ(run(r, 15).code, 1);
    r.command = 0x8008;
    EXPECT_EQ(run(r, 0).code, 1);
}

TEST_F(PmcExecutorTest, AnUnmatchedUnitTypeRunsNothing) {
    Record r;
    r.command = 0x8029;
    // The unit types of this PMC are 0, 1, 1 and 9, as command 0x800F reports them, so 5 matches
    // no path. The record is answered with result 1, and R50 must stay 0 although the command is a
    // 32-bit write of all ones.
    r.path = 5;
    r.args[0] = adr(kAtR, 50);
    r.args[1] = 0xFFFFFFFFu;
    const Answer a = run(r, 64);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.result(), 1);
    EXPECT_EQ(a.words[7], 0);
    EXPECT_EQ(area_byte(AddressArea::kAdrR, 50), 0);
}

TEST_F(PmcExecutorTest, WordRangesWithAnOddCountKeepTheirLength) {
    Record r;
    r.command = 0x8001;
    // R10 to R12 are three bytes read as words. The reply keeps all three: the first two form one
    // big-endian word, and the third has no partner to be swapped with.
    r.args[0] = 10, r.args[1] = 12, r.args[2] = 5, r.args[3] = 1;
    const Answer a = run(r, 16 + 3);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(a.result(), 0);
    ASSERT_EQ(a.reply.size(), 3u);
    PmcRangeRecord rec;
    // The reference reads only the one complete word, hence the length 10 = 8 + 2.
    ASSERT_EQ(pmc_rdpmcrng(h, 5, 1, 10, 11, 10, &rec), 0);
    EXPECT_EQ(be16_at(a.reply.data()), rec.u.wData[0]);  // one word converted
    // A range whose last byte is below its first asks for a room no record has.
    r.args[1] = 9 - 1;
    // Last byte 8 and first byte 10 give a count of 8 - 10 + 1 = -1, which is 4294967295 in
    // unsigned 32 bits. Even 2000 bytes of room are refused, so the count must not pass as a small
    // or negative one.
    EXPECT_EQ(run(r, 2000).code, 1);
}

TEST_F(PmcExecutorTest, CountsThatTheImplementationReportsBoundTheReply) {
    // Unit types of 4 paths asked for 6: four come back.
    Record r;
    r.command = 0x800F;
    // The room has to cover the six values asked for, 6 * 4 = 24 bytes, although only 16 bytes
    // come back.
    r.args[0] = 6;
    Answer a = run(r, 16 + 24);
    ASSERT_EQ(a.result(), 0);
    EXPECT_EQ(a.reply, be32s({0, 1, 1, 9}));
    // Alarm messages: the count field and the payload follow the slots written.
    r.command = 0x8010;
    // Three message slots are asked for while the model holds two messages. The count is read from
    // bytes 2 and 3 of the reply, and the size has to agree with it: two slots, for instance, make
    // 8 + 2 * 128 = 264 bytes.
    r.args[0] = 1, r.args[1] = 3;
    a = run(r, 16 + 8 + 3 * 128);
    ASSERT_EQ(a.result(), 0);
    const uint32_t count = be16_at(a.reply.data() + 2);
    EXPECT_LE(count, 3u);
    EXPECT_EQ(a.reply.size(), 8 + 128 * count);
}

TEST_F(PmcExecutorTest, MonitorKindsWithoutConversionReplyNothing) {
    Record r;
    r.command = 0x8042;
    // Unlike kind 3, kind 7 succeeds with an empty reply even though the model has twelve bytes
    // for it. The request still goes to the PMC, with its bytes unchanged.
    r.args[0] = 7;
    r.payload = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Answer a = run(r, 16 + 12);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.result(), 0);
    EXPECT_TRUE(a.reply.empty());
    EXPECT_EQ(model.last_monitor_request, r.payload);
}

TEST_F(PmcExecutorTest, CncSignalWritesNeedTheirWholePayload) {
    Record r;
    r.command = 0x801D;
    // The fourth argument is the number of signal bytes to write. Three bytes of payload cannot
    // serve a count of 4, but they do serve the count of 3 at the end.
    r.args[0] = 1, r.args[3] = 4;
    r.payload = {1, 2, 3};
    EXPECT_EQ(run(r, 16).code, 2);
    // A count that reads as negative is no way past the payload either.
    r.args[3] = 0xFFFFFFFFu;
    // 0xFFFFFFFF is -1 as a signed number and would be below any payload size in a signed
    // comparison.
    EXPECT_EQ(run(r, 16).code, 2);
    r.args[3] = 3;
    EXPECT_EQ(run(r, 16).result(), 0);
}

TEST_F(PmcExecutorTest, TextPayloadsMustEndWithinTheirBytes) {
    Record r;
    r.command = 0x803B;
    // Without a zero among the payload's bytes the text has no end, so both commands that take
    // text refuse it with code 2 and do not search beyond the payload.
    r.payload = {'X', '1', '0'};
    EXPECT_EQ(run(r, 64).code, 2);
    r.command = 0x8050;
    EXPECT_EQ(run(r, 64).code, 2);
    r.command = 0x803B;
    // The text ends at the first zero; the 'Z' behind it is ignored and does no harm.
    r.payload = {'X', '1', '0', 0, 'Z'};
    const Answer a = run(r, 64);
    EXPECT_EQ(a.result(), 0);
    EXPECT_EQ(a.reply, (std::vector<uint8_t>{0x00, 0x10, 0x00, 0x50, 1}));
}

TEST_F(PmcExecutorTest, TextRepliesNeedRoomForTheLongestTextOfTheirDigits) {
    Record r;
    r.command = 0x803C;
    r.args[0] = adr(kAtR, 5, 1, 1);
    r.args[2] = 10;  // digits
    r.args[3] = 1;   // prefix always
    // The room follows from the digits asked for and not from the text produced. This text is 15
    // characters and a zero, 16 bytes, and yet 17 are required and 16 refused.
    Answer a = run(r, 16 + 17);
    ASSERT_EQ(a.result(), 0);
    EXPECT_EQ(a.reply, text_bytes("1:R0000000005.1"));
    EXPECT_EQ(run(r, 16 + 16).code, 1);
    // With enough room the record runs, and the implementation itself turns down eleven digits
    // with result 3.
    r.args[2] = 11;
    a = run(r, 16 + 18);
    EXPECT_EQ(a.result(), 3);
    // If the digit count were added to the other characters in 32 bits, the sum would wrap to a
    // few bytes and pass the room check. It has to be refused instead.
    r.args[2] = 0xFFFFFFFFu;
    EXPECT_EQ(run(r, 16 + 0xFFFFu).code, 1);
}

// A reply is built in a stack scratch of 3008 bytes, more than a batch's
// whole response budget: a larger one is refused as not fitting, however
// much room the caller offers.
TEST_F(PmcExecutorTest, RepliesBeyondTheReplyScratchAreRefused) {
    Record r;
    r.command = 0x801C;  // a reply of A4 bytes
    r.args[0] = 1;
    // One byte over the limit gives code 1 although 65535 bytes are offered. At exactly 3008 the
    // record gets through to the implementation, so the refusal moves from the code into the
    // result.
    r.args[3] = 3009;
    EXPECT_EQ(run(r, 16 + 65519).code, 1);
    r.args[3] = 3008;
    const Answer a = run(r, 16 + 65519);
    EXPECT_EQ(a.code, 0);
    EXPECT_NE(a.result(), 0);  // the CNC area is not that big
}

TEST_F(PmcExecutorTest, TheDetailPairOfARefusalTravels) {
    // Makes the PMC refuse the request behind 0x8016 with status 25, which the library turns into
    // result 5. The two detail values must then appear in words 5 and 6, with no payload after
    // them.
    server.on(1, [](sim::NodeSim&, const sim::PmcRequest&) {
        sim::PmcReply reply = sim::pmc_reply({}, 25);
        reply.detail_number = 0x1234;
        reply.detail_data = 0x5678;
        return reply;
    });
    Record r;
    r.command = 0x8016;
    const Answer a = run(r, 64);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.result(), 5);
    EXPECT_EQ(a.words[5], 0x1234);
    EXPECT_EQ(a.words[6], 0x5678);
    EXPECT_EQ(a.words[7], 0);
}

TEST_F(PmcExecutorTest, TheHeaderAndConvertedPayloadsStayInHostOrder) {
    Record r;
    r.command = 0x804B;
    r.args[0] = 1, r.args[1] = 1;
    r.payload = {0, 3};
    const Answer a = run(r, 16);
    ASSERT_EQ(a.result(), 0);
    uint16_t command = 0, type = 0;
    // run() hands back the request buffer as processing left it. The command is at byte 6 and the
    // payload starts after the 28-byte header; both must now read as native numbers, although they
    // arrived as 80 4B and 00 03.
    std::memcpy(&command, a.request.data() + 6, 2);
    std::memcpy(&type, a.request.data() + 28, 2);
    EXPECT_EQ(command, 0x804B);
    EXPECT_EQ(type, 3);
}

TEST_F(PmcExecutorTest, ALinkFailurePassesTheInternalEntryAndTheExportGivesTheLinkError) {
    Record r;
    r.command = 0x8024;
    r.args[0] = adr(kAtR, 10);
    // Processing converts the record in place, so an untouched copy is kept and restored before
    // the second call. Otherwise that call would start from a header that is already swapped.
    const std::vector<uint8_t> wire = encode(r);
    std::vector<uint8_t> rq = wire, rs(64, kGuard);
    ctrl().fail_link_after(1);
    // The internal entry lets the exception out, whereas the exported one below has to turn the
    // same failure into a negative code.
    EXPECT_ANY_THROW(pmc::process_pmc_record(work(), rq.data(), rs.data(), 64));
    ctrl().heal_link();
    rq = wire;
    ctrl().fail_link_after(1);
    const int16_t code = PmcProcessCB(work(), rq.data(), rs.data(), 64);
    ctrl().heal_link();
    EXPECT_LT(code, 0) << "the link's error, not a room or length code";
    EXPECT_EQ(PmcProcessCB(nullptr, rq.data(), rs.data(), 64), 1);
}

// The exported entry reads no further than the record's length words allow.
TEST_F(PmcExecutorTest, TheExportChecksTheLengthWordsBeforeItReadsThePayload) {
    Record r;
    r.command = 0x803B;
    r.payload = text_bytes("R10");
    const struct {
        const char* what;
        // In both length fields -1 leaves the word as encode() writes it.
        int length;          // the length word
        int payload_length;  // the payload_length word
        int16_t code;
    } cases[] = {
        {"as sent", -1, -1, 0},
        {"a payload longer than the record", -1, 5, 2},
        {"a record above 3004 bytes", 3005, -1, 2},
        {"a record shorter than its header", 27, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Record x = r;
        if (c.payload_length >= 0) x.payload_length = c.payload_length;
        std::vector<uint8_t> rq = encode(x);
        if (c.length >= 0) {
            // Overwrites the record's first word, high byte first: 3005 becomes 0B BD. The buffer
            // does not grow with it, so the refusal must come before anything is read at the
            // claimed length.
            rq[0] = static_cast<uint8_t>(c.length >> 8);
            rq[1] = static_cast<uint8_t>(c.length);
        }
        std::vector<uint8_t> rs(64, kGuard);
        EXPECT_EQ(PmcProcessCB(work(), rq.data(), rs.data(), 64), c.code);
    }
}

// Records at any byte address answer as aligned ones and are left
// converted in place.
TEST_F(PmcExecutorTest, MisalignedRecordsAnswerAsAlignedOnes) {
    Record r;
    r.command = 0x804B;
    r.args[0] = 1, r.args[1] = 2;
    r.payload = be16s({4, 5});
    const std::vector<uint8_t> wire = encode(r);
    // Shifts of 0 to 7 bytes cover every alignment up to that of a 64-bit value, for the record
    // and the response alike. The eight spare bytes in both buffers make room for the shift, and
    // each pass starts again from the unconverted wire bytes.
    for (size_t shift = 0; shift < 8; ++shift) {
        SCOPED_TRACE(shift);
        std::vector<uint8_t> rq(wire.size() + 8), rs(64 + 8, kGuard);
        std::memcpy(rq.data() + shift, wire.data(), wire.size());
        ASSERT_EQ(PmcProcessCB(work(), rq.data() + shift, rs.data() + shift, 64), 0);
        EXPECT_EQ(be16_at(rs.data() + shift + 8), 0);
        uint16_t first = 0;
        std::memcpy(&first, rq.data() + shift + 28, 2);
        EXPECT_EQ(first, 4) << "the payload left in host order";
        int16_t t[2];
        // Reading the types back through the direct call shows that the values were applied and
        // not merely converted.
        ASSERT_EQ(pmc_get_timer_type(h, 1, 2, t), 0);
        EXPECT_EQ(t[0], 4);
        EXPECT_EQ(t[1], 5);
    }
}

// The replies whose byte order the table above does not pin down: the
// title block as the controller holds it, the node's language as a
// big-endian u32, and data-table groups as four big-endian u16 each, both
// ways.
TEST_F(PmcExecutorTest, TitleLanguageAndDataTableRepliesInTheWiresOrder) {
    // Since 7 is odd, k * 7 + 1 gives 256 different byte values, so a swapped, shifted or repeated
    // byte anywhere in the title block would show.
    const uint32_t title = layout().paths[0].entry_data[2];
    for (uint32_t k = 0; k < 256; ++k)
        node0().poke(sim::space_of(title + k), sim::offset_of(title + k), static_cast<uint8_t>(k * 7 + 1));
    Record r;
    r.command = 0x800B;
    Answer a = run(r, 16 + 256);
    ASSERT_EQ(a.result(), 0);
    ASSERT_EQ(a.reply.size(), 256u);
    for (uint32_t k = 0; k < 256; ++k) ASSERT_EQ(a.reply[k], static_cast<uint8_t>(k * 7 + 1)) << k;

    // Four different bytes, so that any wrong order is visible in the reply.
    static_cast<pmc::PmcNodeWorkArea*>(work()->pPmcNodeArea)->dwLanguage = 0x01020304;
    r.command = 0x8013;
    a = run(r, 16 + 4);
    ASSERT_EQ(a.result(), 0);
    EXPECT_EQ(a.reply, be32s({0x01020304}));

    const uint32_t table = sim::cntl_table_link(layout(), 0, false);
    sim::put_cntl_groups(node0(), table, 2, {{0x10, 1, 2, 10}, {0x11, 2, 3, 20}});
    // The expected groups come from the library's own reader. The last group and the capacity are
    // passed by pointer, so they are set afresh before the second read below.
    pmc::PmcControl want[2] = {};
    uint32_t last = 2, capacity = 2;
    ASSERT_EQ(pmc::read_cntl_data(testsupport::record(h), pmc::kDataTableKind, 1, &last, &capacity, want), 0);
    ASSERT_EQ(capacity, 2u);
    std::vector<uint8_t> groups;
    // Each group is four u16, 8 bytes, so the two groups need the 16 bytes of room given to
    // 0x8004.
    for (const pmc::PmcControl& g : want)
        for (uint16_t v : {g.StartAdr, g.DataLen, g.DataType, g.TableParam}) be16_into(groups, v);
    r.command = 0x8004;
    r.args[0] = 1, r.args[1] = 2;
    a = run(r, 16 + 16);
    ASSERT_EQ(a.result(), 0);
    EXPECT_EQ(a.reply, groups);
    // Guards against a comparison of zeros with zeros, which would prove nothing here or after the
    // table has been cleared.
    EXPECT_NE(want[0].StartAdr, 0);

    // The same records written back into a cleared table.
    sim::put_cntl_groups(node0(), table, 2, {{}, {}});
    r.command = 0x8005;
    // The reply of the read serves unchanged as the payload of the write, with the same arguments
    // 1 and 2, so both directions have to agree on the layout.
    r.payload = groups;
    a = run(r, 16);
    ASSERT_EQ(a.result(), 0);
    pmc::PmcControl after[2] = {};
    last = 2, capacity = 2;
    ASSERT_EQ(pmc::read_cntl_data(testsupport::record(h), pmc::kDataTableKind, 1, &last, &capacity, after), 0);
    EXPECT_EQ(std::memcmp(after, want, sizeof want), 0);
}

}  // namespace
