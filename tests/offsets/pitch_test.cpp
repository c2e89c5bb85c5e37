/*
 * Runs the pitch calls against a simulated controller and checks the result code, the caller's
 * buffer and the requests sent. start_pitch parks lay_out_pitch in before_open, and the fixture's
 * start runs it on the rebuilt node before opening the handle, so table 92 and the parameter exist
 * by the time of the open. Point reads and writes go by the ranges in table 92, while hi-pitch
 * values come from the model in numbered batches. Tests that count requests clear the log first,
 * because it gathers everything since the node was built.
 */
#include <gtest/gtest.h>

#include <vector>

#include "nclink_cnc.h"
#include "sim/catalogue_builder.h"
#include "sim/mailbox_engine.h"
#include "sim/settings_sim.h"
#include "src/frame/guard.h"
#include "src/offsets/pitch.h"
#include "src/offsets/tool_offset_memory.h"
#include "tests/offsets/tool_fixture.h"

namespace {

using offsettest::milling;
using offsettest::OffsetTest;

constexpr uint16_t kPitchSpace = 17;

struct PitchRec {
    uint32_t first, last;
    uint16_t kind;
};

// Data table 92: records 1..100 and 101..150 touch and form one range; 1001..1010 is a second.
const std::vector<PitchRec> kRecords = {{1, 100, 1}, {101, 150, 1}, {1001, 1010, 2}};

// Gives each record a block of its own: record 0 starts at offset 0x10000, record 1 at 0x20000.
// Records whose numbers touch are therefore apart in memory, and a read across the seam has to
// change address.
uint32_t values_at(size_t record) { return sim::link_address(kPitchSpace, 0x10000 * static_cast<uint32_t>(record + 1)); }

// Table 92 is a 32-bit record count followed by 20-byte records: first at +0, last at +4, value
// address at +12, kind at +16. Record 1 starts at byte 24. The records parameter hides the global
// of the same name.
void lay_out_pitch(sim::NodeSim& n, bool hipitch, const std::vector<PitchRec>& kRecords = ::kRecords) {
    sim::add_table(n, 92, 4 + 20 * static_cast<uint32_t>(kRecords.size()));
    sim::table_put_u32(n, 92, 0, static_cast<uint32_t>(kRecords.size()));
    for (size_t i = 0; i < kRecords.size(); ++i) {
        const uint32_t r = 4 + 20 * static_cast<uint32_t>(i);
        sim::table_put_u32(n, 92, r, kRecords[i].first);
        sim::table_put_u32(n, 92, r + 4, kRecords[i].last);
        sim::table_put_u32(n, 92, r + 12, values_at(i));
        sim::table_put_u16(n, 92, r + 16, kRecords[i].kind);
        for (uint32_t p = kRecords[i].first; p <= kRecords[i].last; ++p) {
            const uint32_t a = values_at(i) + (p - kRecords[i].first);
            // A point's value is the low byte of its own number, so a wrong index shows up at
            // once. Point 150 is stored as 0x96 and reads back as -106.
            n.poke(sim::space_of(a), sim::offset_of(a), static_cast<uint8_t>(p));
        }
    }
    // The value 2 sets bit 1 of parameter 9872 and the value 1 leaves it clear; the hi-pitch calls
    // depend on that bit.
    const sim::NodeModel model = sim::make_node(1, 3, 1);
    sim::install_settings_sim(
        n, model, {sim::ParamDef{9872, sim::ParamType::Byte, sim::ParamKind::PerPath, 0, {hipitch ? 2.0 : 1.0}}}, {},
        true, false);
}

class Pitch : public OffsetTest {
   protected:
    // start uses before_open once and then clears it, so a later plain start opens a node without
    // table 92.
    void start_pitch(bool hipitch = true, sim::ToolOffsetModel m = milling(0, 20),
                     const std::vector<PitchRec>& records = kRecords) {
        before_open = [hipitch, records](sim::NodeSim& n) { lay_out_pitch(n, hipitch, records); };
        start(m);
    }
};

// Six header bytes, then one signed byte per point. length() includes the header, so 200 points
// make 206.
struct PitchBuf {
    explicit PitchBuf(size_t points) : bytes(6 + points, 0) {}
    PitchRecord* rec() { return reinterpret_cast<PitchRecord*>(bytes.data()); }
    int16_t length() const { return static_cast<int16_t>(bytes.size()); }
    int8_t at(size_t i) const { return static_cast<int8_t>(bytes[6 + i]); }
    std::vector<uint8_t> bytes;
};

TEST_F(Pitch, ReadsCrossTheSeamOfTouchingRecordsAndStopAtTheRangeEnd) {
    start_pitch();
    PitchBuf b(200);
    // The 206 numbers asked would need 212 bytes, more than the 206 given. The call succeeds
    // because the end is cut to 150 first, leaving 56 points.
    ASSERT_EQ(cnc_rdpitchr(handle, 95, 300, b.length(), b.rec()), 0);
    EXPECT_EQ(b.rec()->wFirst, 95);
    EXPECT_EQ(b.rec()->wLast, 150);
    EXPECT_EQ(b.at(0), 95);
    EXPECT_EQ(b.at(6), 101);  // the second record's first point
    EXPECT_EQ(b.at(55), static_cast<int8_t>(150));
    EXPECT_EQ(b.at(56), 0);
    // 255 is -1.
    const uint32_t a = values_at(1) + 4;
    // Offset 4 in the second record is point 101 + 4 = 105. The read below passes length 7, the
    // header and exactly one point.
    node().poke(sim::space_of(a), sim::offset_of(a), 0xFF);
    ASSERT_EQ(cnc_rdpitchr(handle, 105, 105, 7, b.rec()), 0);
    EXPECT_EQ(b.at(0), -1);
    EXPECT_EQ(cnc_rdpitchr(handle, 151, 160, b.length(), b.rec()), 3);   // between the ranges
    // A first number above the last is refused even though both lie inside the second range.
    EXPECT_EQ(cnc_rdpitchr(handle, 1005, 1004, b.length(), b.rec()), 3);
    // Ten points need 16 bytes, so 15 is one short.
    EXPECT_EQ(cnc_rdpitchr(handle, 1, 10, 15, b.rec()), 2);
    EXPECT_EQ(cnc_rdpitchr(handle, 1, 10, -1, b.rec()), 2);
}

TEST_F(Pitch, WritesGoInRequestsOf32AndReadBack) {
    start_pitch();
    PitchBuf b(40);
    b.rec()->wFirst = 120;
    b.rec()->wLast = 159;  // clamped to 150
    for (size_t i = 0; i < 40; ++i) b.bytes[6 + i] = static_cast<uint8_t>(-static_cast<int>(i) - 1);
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrpitchr(handle, b.length(), b.rec()), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].command, 0x2007);
    EXPECT_EQ(log()[0].args[0], 120u);
    EXPECT_EQ(log()[0].args[1], 150u);
    // 120..150 is 31 points, which fit in one request.
    EXPECT_EQ(log()[0].count, 31);
    // A signed byte travels as a sign-extended 32-bit word, so -1 becomes 0xFFFFFFFF. Four packed
    // bytes would have given 0xFCFDFEFF.
    EXPECT_EQ(sim::payload_u32(log()[0], 0), 0xFFFFFFFFu);
    PitchBuf r(31);
    ASSERT_EQ(cnc_rdpitchr(handle, 120, 150, r.length(), r.rec()), 0);
    EXPECT_EQ(r.at(0), -1);
    EXPECT_EQ(r.at(30), -31);
    b.rec()->wFirst = 1;
    b.rec()->wLast = 40;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrpitchr(handle, b.length(), b.rec()), 0);
    // Forty points split into 32 and 8.
    EXPECT_EQ(log().size(), 2u);
    // Forty points need 46 bytes; 45 is one short, and 5 does not even hold the header.
    EXPECT_EQ(cnc_wrpitchr(handle, 45, b.rec()), 2);
    EXPECT_EQ(cnc_wrpitchr(handle, 5, b.rec()), 2);
}

TEST_F(Pitch, AFrontChunkPastTheRangeGivesOutOfRange) {
    start_pitch();
    // 1536 points per call: 1..1536 lands (clamped to 150), 1537.. is past every range.
    PitchBuf b(2000);
    b.rec()->wFirst = 1;
    b.rec()->wLast = 2000;
    EXPECT_EQ(cnc_wrpitchr(handle, b.length(), b.rec()), 3);
    // The last request still ends at 150, so the second chunk was turned down without one. The
    // first chunk had already been sent by then: a result of 3 does not mean that nothing was
    // written.
    EXPECT_EQ(log().back().args[1], 150u);
}

TEST_F(Pitch, InformationAndBlocks) {
    start_pitch();
    uint16_t points = 0;
    ASSERT_EQ(cnc_rdpitchinfo(handle, &points), 0);
    EXPECT_EQ(points, 150);  // the first range only
    PitchBlockInfoRecord info{};
    ASSERT_EQ(cnc_rdpitchblkinfo(handle, &info), 0);
    // Three records give two blocks, because 1..100 and 101..150 are merged.
    ASSERT_EQ(info.wCount, 2);
    EXPECT_EQ(info.Blocks[0].dwLast, 150u);
    EXPECT_EQ(info.Blocks[1].dwFirst, 1001u);
    EXPECT_EQ(info.Blocks[1].wKind, 2);
    start(milling(0, 20));  // no data table 92
    PitchBuf b(4);
    EXPECT_EQ(cnc_rdpitchinfo(handle, &points), 6);
    EXPECT_EQ(cnc_rdpitchblkinfo(handle, &info), 6);
    EXPECT_EQ(cnc_rdpitchr(handle, 1, 2, b.length(), b.rec()), 6);
}

TEST_F(Pitch, HiPitchReadsInBatchesOf240AndEndsOnOutOfRange) {
    auto m = milling(0, 20);
    m.hipitch.resize(500);
    for (size_t i = 0; i < m.hipitch.size(); ++i) m.hipitch[i] = static_cast<int32_t>(i) * 3;
    start_pitch(true, m);
    std::vector<int32_t> v(600, -1);
    int32_t count = 600;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_rdhipitchr(handle, 0, &count, v.data()), 0);
    EXPECT_EQ(count, 500);
    ASSERT_EQ(log().size(), 3u);  // 240, 240, then 20 of the 120 asked
    // The arguments are the first number and how many are wanted: 600 - 2 * 240 = 120 from number
    // 480. A short answer ends the read with result 0, and count tells how many values are valid.
    EXPECT_EQ(log()[2].args[0], 480u);
    EXPECT_EQ(log()[2].args[1], 120u);
    EXPECT_EQ(v[499], 1497);
    // Slots past the delivered count keep what the caller had in them.
    EXPECT_EQ(v[500], -1);
    count = 240;
    ASSERT_EQ(cnc_rdhipitchr(handle, 480, &count, v.data()), 0);  // the second request answers 3
    EXPECT_EQ(count, 20);
    count = 5;
    // Numbers start at 0, so 499 is the last one and 500 has nothing to give.
    EXPECT_EQ(cnc_rdhipitchr(handle, 500, &count, v.data()), 2);   // 3 on the first request
    EXPECT_EQ(count, 0);
    count = 5;
    EXPECT_EQ(cnc_rdhipitchr(handle, -1, &count, v.data()), 3);
    count = 0;
    EXPECT_EQ(cnc_rdhipitchr(handle, 0, &count, v.data()), 2);
    // Preset to 7 so that the 0 below proves the call stored it.
    uint32_t info = 7;
    ASSERT_EQ(cnc_rdhipitchinfo(handle, &info), 0);
    EXPECT_EQ(info, 0u);
}

// Batch numbers are counted wide: a first number near the largest stops with
// 3 where the next batch would pass it, never asking for a wrapped number.
TEST_F(Pitch, HiPitchBatchesStopAtTheLargestNumber) {
    start_pitch(true);
    // A controller that has every number.
    node().mailboxes.on(0, 0x10C5, [](const sim::MailboxCall& c) {
        return sim::answer_u32(std::vector<uint32_t>(c.args[1], 7));
    });
    // Reports every value of the request as taken, so only the number limit can stop a write.
    node().mailboxes.on(1, 0x215D, [](const sim::MailboxCall& c) {
        sim::MailboxAnswer a;
        a.type = 1;
        a.count = static_cast<int16_t>(c.args[1]);
        return a;
    });
    std::vector<int32_t> v(600, -1);
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        // After one batch of 240 the next first number would be INT32_MAX + 231, + 1 and + 240.
        // The middle case is the tightest, passing the limit by one.
        for (const int32_t first : {INT32_MAX - 9, INT32_MAX - 239, INT32_MAX}) {
            SCOPED_TRACE(first);
            node().mailboxes.clear_request_log();
            int32_t count = 600;
            EXPECT_EQ(write ? cnc_wrhipitchr(handle, first, &count, v.data()) : cnc_rdhipitchr(handle, first, &count, v.data()),
                      3);
            // The batch done before the stop still counts, although the result is 3.
            EXPECT_EQ(count, 240);
            ASSERT_EQ(log().size(), 1u);
            EXPECT_EQ(log()[0].args[0], static_cast<uint32_t>(first));
        }
        node().mailboxes.clear_request_log();
        // The second batch starts at INT32_MAX - 239 and its last number is INT32_MAX itself.
        // Count is then used up, so no further first number is needed and the result is 0.
        int32_t count = 480;
        EXPECT_EQ(write ? cnc_wrhipitchr(handle, INT32_MAX - 479, &count, v.data())
                        : cnc_rdhipitchr(handle, INT32_MAX - 479, &count, v.data()),
                  0);
        EXPECT_EQ(count, 480);
        ASSERT_EQ(log().size(), 2u);
        EXPECT_EQ(log()[1].args[0], static_cast<uint32_t>(INT32_MAX - 239));
    }
}

// A record that touches the one before it but ends before it starts is the
// end of the table, for the open's ranges and for the reader alike.
TEST_F(Pitch, AnInvertedRecordAtTheSeamEndsTheTable) {
    // The third record starts at 51, right after the inverted record's end of 50. Joining records
    // by last + 1 alone would go through 50 and carry the range on to 200.
    start_pitch(true, milling(0, 20), {{1, 100, 1}, {101, 50, 1}, {51, 200, 1}});
    PitchBuf b(200);
    ASSERT_EQ(cnc_rdpitchr(handle, 95, 300, b.length(), b.rec()), 0);
    EXPECT_EQ(b.rec()->wLast, 100);
    EXPECT_EQ(b.at(0), 95);
    EXPECT_EQ(b.at(5), 100);
    EXPECT_EQ(b.at(6), 0);
    int8_t out[200] = {};
    int32_t count = 200;
    LibHandle* h = frame::lookup_lib_handle(handle);
    ASSERT_NE(h, nullptr);
    // Calls the reader directly, without the exported call in front, so it has to find the end of
    // the table itself. Count goes in as 200 and comes out as 6, for points 95..100.
    ASSERT_EQ(offsets::read_dt_pitch_values(95, &count, out, h), offsets::kReaderDone);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(out[5], 100);
    EXPECT_EQ(out[6], 0);
}

TEST_F(Pitch, HiPitchWritesCountTheValuesTakenWhateverTheSign) {
    for (bool negative : {true, false}) {
        SCOPED_TRACE(negative);
        auto m = milling(0, 20);
        m.hipitch.resize(250);
        // Runs the same write with the model's flag on and off; the expectations do not differ.
        m.hipitch_negative_count = negative;
        start_pitch(true, m);
        std::vector<int32_t> v(300);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int32_t>(i) + 1;
        int32_t count = 300;
        node().mailboxes.clear_request_log();
        EXPECT_EQ(cnc_wrhipitchr(handle, 0, &count, v.data()), 0);
        // The requests ask for 240 and 60 values, and the second one has only 10 places left: 240
        // + 10 = 250. The model keeps its size, so the write did not extend it.
        EXPECT_EQ(count, 250);
        EXPECT_EQ(log().size(), 2u);
        EXPECT_EQ(tofs->model.hipitch.size(), 250u);
    }
}

TEST_F(Pitch, HiPitchNeedsItsParameterBitAndAnswersWithinTheBatch) {
    start_pitch(false);
    int32_t count = 5, v[5] = {};
    uint32_t info = 0;
    EXPECT_EQ(cnc_rdhipitchr(handle, 0, &count, v), 6);
    // Count is set to 0 on refusal too, so a caller does not take its own 5 for delivered values.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cnc_rdhipitchinfo(handle, &info), 6);
    start_pitch(true);
    // Nine words answer a request for five. Copying them would overrun v, so the answer is refused
    // with -7.
    node().mailboxes.on(0, 0x10C5, [](const sim::MailboxCall&) { return sim::answer_u32(std::vector<uint32_t>(9, 1)); });
    count = 5;
    EXPECT_EQ(cnc_rdhipitchr(handle, 0, &count, v), -7);
}

}  // namespace
