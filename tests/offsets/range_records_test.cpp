/*
 * Checks the templates that cut a range of numbers into chunks and move values between a packed
 * caller record and a staging array of entries. In place of a controller, callables take the
 * current and last number, a count and the entries, and several log their calls so that the cuts
 * can be checked. A read treats "bad number" after some values as the end of the table, while a
 * write hands back the first refusal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/frame/results.h"
#include "src/frame/range_records.h"

namespace {

using settings::range::chunk_numbers;
using settings::range::read_chunks;
using settings::range::Shape;
using settings::range::unset_entry;
using settings::range::write_chunks;

struct Call {
    int32_t cur, last;
    uint32_t count;
};

// A table of numbers 1..top whose entry i of number n holds n * 100 + i.
struct FakeTable {
    int32_t top;
    uint32_t width;
    std::vector<Call> calls;
    int32_t operator()(int32_t cur, int32_t last, uint32_t* count, ScaledValue* out) {
        calls.push_back({cur, last, *count});
        if (cur > top) return frame::kBadNumber;
        const int32_t end = std::min(last, top);
        uint32_t k = 0;
        for (int32_t n = cur; n <= end; ++n)
            for (uint32_t i = 0; i < width; ++i) out[k++] = {n * 100 + static_cast<int32_t>(i), 3};
        *count = k;
        return frame::kOk;
    }
};

TEST(RangeRecords, ChunkSizesFollowTheStagingBytes) {
    EXPECT_EQ(chunk_numbers<ScaledValue>(1000, 1), 384u);
    EXPECT_EQ(chunk_numbers<ScaledValue>(1000, 32), 12u);
    // 384 / 72 is 5.33, rounded down so that one number's entries stay in one chunk.
    EXPECT_EQ(chunk_numbers<ScaledValue>(1000, 72), 5u);
    // 384 / 9 would allow 42 numbers, but only 7 are asked for.
    EXPECT_EQ(chunk_numbers<ScaledValue>(7, 9), 7u);
    // 1536 two-byte entries take 3072 bytes; the limit is on bytes, so smaller entries give longer
    // chunks.
    EXPECT_EQ(chunk_numbers<int16_t>(5000, 1), 1536u);
}

TEST(RangeRecords, ReadKeepsTheFirstValuesOfEachNumberAndStopsAtTheTableEnd) {
    // 4 entries per number, 3 kept; numbers 1..10 in chunks of 96; the table ends at 5.
    FakeTable t{5, 4, {}};
    // In order: entries per number, values kept of them, bytes per value in the record, and the
    // offset of the first value.
    const Shape shape{4, 3, 4, 8};
    std::vector<uint8_t> rec(8 + 4 * 3 * 10, 0xAA);
    int32_t got = -1;
    ASSERT_EQ(read_chunks<ScaledValue>(shape, 1, 10, static_cast<int64_t>(rec.size()), rec.data(), t, &got), 0);
    EXPECT_EQ(got, 5);
    ASSERT_EQ(t.calls.size(), 1u);
    // The reader is offered room for 10 numbers * 4 entries = 40. It fills 20, which makes the 5
    // numbers reported in got.
    EXPECT_EQ(t.calls[0].count, 40u);
    int32_t v[15];
    std::memcpy(v, rec.data() + 8, sizeof v);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[2], 102);
    // Entry 103 is the fourth of number 1 and is dropped, so number 2 follows directly.
    EXPECT_EQ(v[3], 200);
    EXPECT_EQ(v[14], 502);
    // Five numbers * 3 values * 4 bytes = 60 bytes written; the 0xAA fill shows that the rest was
    // left alone.
    EXPECT_EQ(rec[8 + 60], 0xAA);  // nothing past the numbers read
}

TEST(RangeRecords, OutOfRangeAfterValuesIsTheNormalEnd) {
    // One value per number: chunks of 384; the table ends exactly at a chunk seam.
    FakeTable t{384, 1, {}};
    const Shape shape{1, 1, 2, 8};
    std::vector<uint8_t> rec(8 + 2 * 400);
    int32_t got = 0;
    ASSERT_EQ(read_chunks<ScaledValue>(shape, 1, 400, static_cast<int64_t>(rec.size()), rec.data(), t, &got), 0);
    EXPECT_EQ(got, 384);
    // The first chunk came back full, so the end shows only when the second, 385..400, is refused.
    // That refusal becomes result 0 with 384 numbers.
    ASSERT_EQ(t.calls.size(), 2u);
    EXPECT_EQ(t.calls[1].cur, 385);
    EXPECT_EQ(t.calls[1].last, 400);
    int16_t last;
    std::memcpy(&last, rec.data() + 8 + 2 * 383, 2);
    // 384 * 100 = 38400 does not fit in a signed 16-bit value and is stored as -27136.
    EXPECT_EQ(last, static_cast<int16_t>(38400));  // the low 16 bits of a 16-bit record

    // The same answer on the first chunk is the caller's error.
    FakeTable none{0, 1, {}};
    EXPECT_EQ(read_chunks<ScaledValue>(shape, 1, 4, static_cast<int64_t>(rec.size()), rec.data(), none, &got),
              frame::kBadNumber);
}

TEST(RangeRecords, ReadChecksTheLengthPerChunkAndPassesOtherFailures) {
    FakeTable t{1000, 1, {}};
    const Shape shape{1, 1, 4, 8};
    std::vector<uint8_t> rec(8 + 4 * 500);
    int32_t got = 0;
    // Room for 400 values: the first chunk of 384 lands, the second is refused.
    EXPECT_EQ(read_chunks<ScaledValue>(shape, 1, 500, 8 + 4 * 400, rec.data(), t, &got), frame::kBadLength);
    EXPECT_EQ(read_chunks<ScaledValue>(shape, 1, 1, -1, rec.data(), t, &got), frame::kBadLength);
    auto failing = [](int32_t, int32_t, uint32_t*, ScaledValue*) -> int32_t { return frame::kControllerData; };
    EXPECT_EQ(read_chunks<ScaledValue>(shape, 1, 5, 100, rec.data(), failing, &got), frame::kControllerData);
}

TEST(RangeRecords, ADeliveredCountBeyondTheRoomNeverWritesPastTheRecord) {
    const Shape shape{1, 1, 4, 8};
    // Four extra bytes behind the three values act as a guard.
    std::vector<uint8_t> rec(8 + 4 * 3 + 4, 0xAA);
    auto greedy = [](int32_t, int32_t, uint32_t* count, ScaledValue* out) -> int32_t {
        for (uint32_t i = 0; i < *count; ++i) out[i] = {7, 0};
        *count = 10000;
        return 0;
    };
    int32_t got = 0;
    ASSERT_EQ(read_chunks<ScaledValue>(shape, 1, 3, 8 + 4 * 3, rec.data(), greedy, &got), 0);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(rec[8 + 12], 0xAA);
}

TEST(RangeRecords, SlotsAReaderLeavesUnfilledReadAsZero) {
    // One value per number over two chunks; the reader fills only the first
    // chunk and reports the second full without writing it.
    const Shape shape{1, 1, 4, 8};
    const uint32_t per = chunk_numbers<ScaledValue>(1000000, 1);
    const int32_t n = static_cast<int32_t>(per) + 4;
    std::vector<uint8_t> rec(8 + 4 * static_cast<size_t>(n), 0xAA);
    int calls = 0;
    // Leaves count as it came in, which reads as a full chunk. The second call writes nothing, so
    // without clearing the staging array the 5s of the first chunk would show up again.
    auto lazy = [&](int32_t, int32_t, uint32_t*, ScaledValue* out) -> int32_t {
        if (calls++ == 0)
            for (uint32_t i = 0; i < per; ++i) out[i] = {5, 0};
        return 0;
    };
    int32_t got = 0;
    ASSERT_EQ(read_chunks<ScaledValue>(shape, 1, n, static_cast<int64_t>(rec.size()), rec.data(), lazy, &got), 0);
    EXPECT_EQ(got, n);
    int32_t v = 0;
    std::memcpy(&v, rec.data() + 8 + 4 * (per - 1), 4);
    EXPECT_EQ(v, 5);
    for (int32_t i = static_cast<int32_t>(per); i < n; ++i) {
        std::memcpy(&v, rec.data() + 8 + 4 * i, 4);
        EXPECT_EQ(v, 0) << i;
    }
}

TEST(RangeRecords, WriteBuildsEntriesPerNumberAndStopsAtTheFirstRefusal) {
    // 3 entries per number, 2 from the record (16-bit values), the third blank.
    const Shape shape{3, 2, 2, 8};
    std::vector<uint8_t> rec(8 + 2 * 2 * 200);
    for (int i = 0; i < 400; ++i) {
        const int16_t v = static_cast<int16_t>(-i);
        std::memcpy(rec.data() + 8 + 2 * i, &v, 2);
    }
    std::vector<Call> calls;
    std::vector<ScaledValue> sent;
    // Accepts the first chunk and refuses the second. Unlike a read, the write returns this
    // refusal even though 128 numbers have already gone out.
    auto writer = [&](int32_t cur, int32_t last, uint32_t count, const ScaledValue* in) -> int32_t {
        calls.push_back({cur, last, count});
        sent.insert(sent.end(), in, in + count);
        return calls.size() == 2 ? frame::kBadNumber : frame::kOk;
    };
    // With 3 entries per number a chunk holds 384 / 3 = 128 numbers, so the calls cover 1..128 and
    // 129..200.
    EXPECT_EQ(write_chunks<ScaledValue>(shape, 1, 200, rec.data(), ScaledValue{0, 0}, unset_entry, writer),
              frame::kBadNumber);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].last, 128);
    EXPECT_EQ(calls[0].count, 384u);
    EXPECT_EQ(calls[1].cur, 129);
    EXPECT_EQ(sent[0].iValue, 0);
    EXPECT_EQ(sent[1].iValue, -1);
    EXPECT_EQ(sent[1].iDecimals, -1);
    EXPECT_EQ(sent[2].iDecimals, 0);  // the blank slot
    EXPECT_EQ(sent[3].iValue, -2);
    // Entry 384 is the first of the second chunk. The record supplies two values per number, so
    // 128 * 2 = 256 were used before it.
    EXPECT_EQ(sent[384].iValue, -256);  // number 129 starts at value 256
}

TEST(RangeRecords, WritesOfByteValuesSignExtend) {
    const Shape shape{1, 1, 1, 6};
    const uint8_t rec[6 + 3] = {0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 0x80};
    std::vector<int16_t> sent;
    auto writer = [&](int32_t, int32_t, uint32_t count, const int16_t* in) -> int32_t {
        sent.assign(in, in + count);
        return 0;
    };
    // The value arrives already widened to 32 bits. Without sign extension 0xFF would come through
    // as 255 and 0x80 as 128.
    auto make = [](int32_t v, uint32_t) { return static_cast<int16_t>(v); };
    ASSERT_EQ(write_chunks<int16_t>(shape, 1, 3, rec, int16_t{0}, make, writer), 0);
    EXPECT_EQ(sent, (std::vector<int16_t>{-1, 127, -128}));
}

}  // namespace
