// The operation history in both wire formats, the third form and the
// faults of controller answers.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/diagnosis/history_fixture.h"

namespace {

using histtest::HistoryTest;

// The position of a kind in this table is the type word its record carries in the caller's buffer,
// and kLengths is matched by the same index. Kind 5 sits at index 2, so its record is 24 bytes
// long with type 2. Reordering one table without the other breaks every offset the first test
// walks.
constexpr int kKinds[11] = {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr uint16_t kLengths[11] = {16, 20, 24, 20, 28, 32, 276, 28, 32, 456, 520};

struct Read {
    int16_t result;
    uint16_t end;
    uint16_t length;
    std::vector<uint8_t> bytes;
};

// end and length go in as limits and come back as results, so they live in the returned struct. On
// success bytes is cut to the delivered length, which lets two reads be compared whole; on a
// failure it keeps all 8192 bytes. The length passed in must not exceed 8192, the real size of the
// buffer.
Read read4(uint16_t handle, uint16_t start, uint16_t end, uint16_t length) {
    Read r{0, end, length, std::vector<uint8_t>(8192, 0xCC)};
    r.result = cnc_rdophistry4(handle, start, &r.end, &r.length, r.bytes.data());
    if (r.result == 0) r.bytes.resize(r.length);
    return r;
}

// Reads in host order and copies through memcpy, so any offset will do, aligned or not. It does
// not check the offset against the size; the caller has to.
uint16_t word_at(const std::vector<uint8_t>& b, size_t off) {
    uint16_t v;
    std::memcpy(&v, b.data() + off, 2);
    return v;
}

TEST_F(HistoryTest, EveryKindReadsTheSameThroughBothFormats) {
    start(4);
    for (int i = 0; i < 11; ++i) hsim->ops.push_back(sim::op_event(kKinds[i], static_cast<uint32_t>(i + 1)));
    stop();
    // The end asked is 20 with 11 records in the history, so the returned end of 11 shows the read
    // stopping at the count.
    const Read fresh = read4(handle, 1, 20, 8192);
    ASSERT_EQ(fresh.result, 0);
    EXPECT_EQ(fresh.end, 11);
    EXPECT_EQ(commands(), std::vector<uint16_t>{0x21A4}) << "every record in one answer";
    size_t off = 0;
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(kKinds[i]);
        // Stops the test before word_at can read past the delivered bytes if an earlier length was
        // wrong.
        ASSERT_LE(off + 4, fresh.bytes.size());
        EXPECT_EQ(word_at(fresh.bytes, off), kLengths[i]);
        EXPECT_EQ(word_at(fresh.bytes, off + 2), i);
        if (i == 2) {
            EXPECT_EQ(word_at(fresh.bytes, off + 10), 2007);  // the alarm's year
        }
        if (i == 3) {
            EXPECT_EQ(word_at(fresh.bytes, off + 6), 2007);
        }
        if (i == 10) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh.bytes.data() + off + 32)), "EXTENDED ALARM 11");
        }
        off += kLengths[i];
    }
    EXPECT_EQ(fresh.length, off);

    hsim->faults[0x21A4].status = 3;  // the newer request unknown: one older record per exchange
    clear_log();
    const Read old = read4(handle, 1, 20, 8192);
    ASSERT_EQ(old.result, 0);
    EXPECT_EQ(old.end, 11);
    EXPECT_EQ(old.bytes, fresh.bytes);
    const std::vector<uint16_t> sent = commands();
    // Counts the older command instead of comparing the whole log, because the log may also hold
    // the newer request that was refused. Eleven records make eleven exchanges.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x108E), 11);
}

TEST_F(HistoryTest, AtSelectorThreeOnlyTheOlderRecordIsAsked) {
    start(3);
    // The two records differ in size, 20 and 16 bytes, so the length of 16 below shows that the
    // second one was delivered.
    hsim->ops = {sim::op_event(6, 1), sim::op_event(0, 2)};
    stop();
    const Read r = read4(handle, 2, 2, 100);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.end, 2);
    EXPECT_EQ(r.length, 16);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].command, 0x108E);
    // Record numbers count from 1 for the caller and from 0 on the wire: record 2 goes out as
    // first 1 and last 1.
    EXPECT_EQ(log()[0].args[0], 1u);
    EXPECT_EQ(log()[0].args[1], 1u);
}

TEST_F(HistoryTest, AnUnknownKindIsAFourByteRecordAndDecodingGoesOn) {
    start(4);
    hsim->ops = {sim::op_event(0, 1), sim::op_unknown(2, 12), sim::op_event(6, 2)};
    stop();
    const Read r = read4(handle, 1, 3, 1000);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.end, 3);
    ASSERT_EQ(r.length, 16 + 4 + 20);
    // The unknown record starts at 16, behind the 16 bytes of kind 0: length 4, type 0xFFFF. The
    // next record then starts at 20, and its type word at 22 is 3, the index of kind 6.
    EXPECT_EQ(word_at(r.bytes, 16), 4);
    EXPECT_EQ(word_at(r.bytes, 18), 0xFFFF);
    EXPECT_EQ(word_at(r.bytes, 22), 3);
}

TEST_F(HistoryTest, TheLastWordsOfTypesFiveSevenAndEightTurn255IntoMinusOne) {
    for (uint16_t selector : {4, 3}) {
        SCOPED_TRACE(selector);
        // Starting anew for each selector runs the same three records first through the newer
        // format, then through the older one.
        start(selector);
        hsim->ops = {sim::op_event(8, 1, true), sim::op_event(10, 2, true), sim::op_event(11, 3, true)};
        stop();
        const Read r = read4(handle, 1, 3, 1000);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.length, 32 + 28 + 32);
        // The records start at 0, 32 and 60 with lengths 32, 28 and 32, so each pair of offsets is
        // the last two words of one record. For the second one that is 32 + 24 and 32 + 26, just
        // before 60.
        for (size_t off : {28u, 30u, 32u + 24, 32u + 26, 60u + 28, 60u + 30}) EXPECT_EQ(word_at(r.bytes, off), 0xFFFF);
    }
}

TEST_F(HistoryTest, RangesAndRoomOfTheOperationReaders) {
    start(4);
    // In the caller's buffer these take 16, 20 and 24 bytes. Room for 40 therefore ends after 16 +
    // 20 = 36, and room for 10 does not hold even the first.
    hsim->ops = {sim::op_event(0, 1), sim::op_event(6, 2), sim::op_event(5, 3)};
    uint16_t end = 3, length = 100;
    uint8_t buffer[100];
    EXPECT_EQ(cnc_rdophistry4(handle, 1, &end, &length, buffer), 1) << "while recording";
    stop();
    EXPECT_EQ(read4(handle, 5, 3, 100).result, 3);
    EXPECT_EQ(read4(handle, 0, 3, 100).result, 3);
    EXPECT_EQ(read4(handle, 4, 9, 100).result, 3) << "past the cached count";
    const Read small = read4(handle, 1, 3, 10);
    EXPECT_EQ(small.result, 2);
    // A refusal for lack of room leaves end as the caller passed it.
    EXPECT_EQ(small.end, 3);
    // Room for two records: the read ends after them.
    const Read two = read4(handle, 1, 1000, 40);
    ASSERT_EQ(two.result, 0);
    EXPECT_EQ(two.end, 2);
    EXPECT_EQ(two.length, 36);
    const Read one = read4(handle, 2, 2, 100);
    ASSERT_EQ(one.result, 0);
    EXPECT_EQ(one.end, 2);
    EXPECT_EQ(one.length, 20);
}

TEST_F(HistoryTest, MalformedNewerAnswersGiveMinusSixAndNeverLoop) {
    struct Case {
        const char* what;
        sim::HistoryFault fault;
        std::vector<sim::OpEvent> ops;
        int16_t result;
    };
    const std::vector<Case> cases = {
        {"length word 0", {0, false, 0, 0, true}, {sim::op_event(0, 1)}, -6},
        {"length below the kind's", {}, {sim::op_event(5, 1)}, -6},
        {"record cut short", {0, false, 0, 5, false}, {sim::op_event(0, 1), sim::op_event(6, 2)}, -6},
        {"success without a record", {0, true, 0, 0, false}, {sim::op_event(0, 1)}, -6},
        {"a length word below 4", {}, {sim::op_unknown(3, 2)}, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(4);
        hsim->ops = c.ops;
        if (std::string(c.what) == "length below the kind's") {
            // The bytes and the stated length are changed together to 20, so the record is
            // consistent in itself and only the kind's own length can give it away.
            hsim->ops[0].wire.resize(20);
            hsim->ops[0].wire[1] = 20;
        }
        // Assigned in every round, also with an empty fault, so that no fault of the round before
        // stays in force.
        hsim->faults[0x21A4] = c.fault;
        stop();
        EXPECT_EQ(read4(handle, 1, 2, 1000).result, c.result);
        // A decoder that does not advance on a bad record would keep asking; the bound on requests
        // turns such a loop into a failure.
        EXPECT_LE(log().size(), 2u);
    }
}

TEST_F(HistoryTest, MoreRecordsThanAskedAreNotTaken) {
    start(4);
    for (uint32_t i = 0; i < 5; ++i) hsim->ops.push_back(sim::op_event(0, i));
    // The answer brings three records beyond the two asked. The caller must still see end 2 and 2
    // * 16 = 32 bytes.
    hsim->faults[0x21A4].extra = 3;
    stop();
    const Read r = read4(handle, 1, 2, 1000);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.end, 2);
    EXPECT_EQ(r.length, 32);
}

TEST_F(HistoryTest, TheOlderReaderRefusesKindsItDoesNotHaveAndShortRecords) {
    start(3);
    hsim->ops = {sim::op_unknown(2, 8), sim::op_event(9, 1)};
    stop();
    // Unlike the newer reader, which passes an unknown kind on as a four-byte record, the older
    // one fails the whole read.
    EXPECT_EQ(read4(handle, 1, 1, 1000).result, -6);
    hsim->faults[0x108E].truncate = 1;
    EXPECT_EQ(read4(handle, 2, 2, 1000).result, -6);
}

TEST_F(HistoryTest, TheThirdFormReadsBatchesOf96AndEndsAtTheCount) {
    start(4);
    const int kinds[4] = {0, 4, 5, 6};
    const uint16_t lengths[4] = {8, 12, 24, 20};
    uint32_t total = 0;
    for (uint32_t i = 0; i < 96; ++i) {
        hsim->ops.push_back(sim::op_event(kinds[i % 4], i));
        total += lengths[i % 4];
    }
    stop();
    std::vector<uint8_t> buffer(4096);
    // The end lies far past the 96 records, so the read has to stop at the count by itself. Every
    // four records take 8 + 12 + 24 + 20 = 64 bytes, which makes 1536 in total and leaves room to
    // spare in 4096.
    uint16_t end = 200, length = 4096;
    ASSERT_EQ(cnc_rdophistry3(handle, 1, &end, &length, buffer.data()), 0);
    EXPECT_EQ(end, 96);
    EXPECT_EQ(length, total);
    // Eight requests of 11 bring 88 records and the ninth the last 8. The first one asks for
    // records 0 to 10, hence the 10 below.
    EXPECT_EQ(log().size(), 9u) << "requests of at most 11 records";
    EXPECT_EQ(log()[0].args[1], 10u);
    // The alarm record of the third form: axis plus 1, year plus 2000.
    uint16_t rec[12];
    // Skips the records of kinds 0 and 4, 8 and 12 bytes, to reach the kind 5 record, whose 24
    // bytes fill the twelve words of rec.
    std::memcpy(rec, buffer.data() + 8 + 12, sizeof rec);
    EXPECT_EQ(rec[0], 24);
    EXPECT_EQ(rec[1], 2);
    EXPECT_EQ(rec[4], 2 * 16 + 2);
    EXPECT_EQ(rec[5], 2007);

    // A buffer smaller than the first record.
    end = 5;
    // One byte less than the 8 of the first record. The refusal leaves end alone but sets length
    // to 0.
    length = 7;
    EXPECT_EQ(cnc_rdophistry3(handle, 1, &end, &length, buffer.data()), 2);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(length, 0);
    // Room for part of the range: the read ends with what fits.
    end = 5;
    // Exactly the first two records, 8 + 12. The third would need 24 more, so the read succeeds
    // with end 2.
    length = 20;
    ASSERT_EQ(cnc_rdophistry3(handle, 1, &end, &length, buffer.data()), 0);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(length, 20);
}

TEST_F(HistoryTest, TheThirdFormKeepsOnlyTheRecordsAsked) {
    start(4);
    for (uint32_t i = 0; i < 20; ++i) hsim->ops.push_back(sim::op_event(0, i));
    hsim->faults[0x1044].extra = 5;
    stop();
    std::vector<uint8_t> buffer(4096);
    uint16_t end = 3, length = 4096;
    ASSERT_EQ(cnc_rdophistry3(handle, 2, &end, &length, buffer.data()), 0);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(length, 16);
    // The fault is now a success that carries no record. length still holds the 16 of the call
    // before, enough for both records, so the -6 comes from the answer and not from the room.
    hsim->faults[0x1044] = sim::HistoryFault{0, true};
    end = 3;
    EXPECT_EQ(cnc_rdophistry3(handle, 2, &end, &length, buffer.data()), -6);
}

}  // namespace
