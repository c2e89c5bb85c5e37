// Parameter and setting reads by number and by range.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/settings/params.h"
#include "tests/settings/settings_fixture.h"

namespace {

using namespace settingstest;

// Copies `n` bytes into a vector so that gtest compares them as a whole and prints both sides; `n`
// of 0 gives an empty vector.
std::vector<uint8_t> bytes_of(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

TEST_F(SettingsTest, SingleReadsFillExactlyTheirValues) {
    struct Case {
        const char* what;
        // Axis -1 asks for every value. `length` counts the 4-byte header: three axis bytes need 4
        // + 3 = 7, three words 4 + 6 = 10.
        int16_t number, axis, length;
        // 2 stands for a length that is too short, 3 for a number that does not exist, 4 for an
        // axis that does not suit the parameter. Rows with an error leave the next two fields
        // unused.
        int16_t result;
        int16_t axis_field;
        std::vector<uint8_t> values;
    } const cases[] = {
        {"per-axis bytes, every value of a 3-axis path", 1020, -1, 7, 0, -1, {1, 2, 3}},
        {"one byte short", 1020, -1, 6, 2, 0, {}},
        {"one value of a per-axis parameter", 1020, 2, 5, 0, 2, {2}},
        {"a single value read with axis -1", 1000, -1, 5, 0, 0, {0xFD}},
        {"words", 1021, -1, 10, 0, -1, packed<int16_t>({10, 20, 30})},
        {"a 32-bit value", 1002, 0, 8, 0, 0, packed<int32_t>({-123456})},
        {"a real value with its decimal places", 1030, 1, 12, 0, 1, packed<int32_t>({1234, 3})},
        {"axis 0 of a per-axis parameter", 1020, 0, 8, 4, 0, {}},
        {"axis 2 of a single value", 1000, 2, 8, 4, 0, {}},
        {"axis past the path's axes", 1020, 4, 8, 4, 0, {}},
        {"a number that does not exist", 1500, 0, 8, 3, 0, {}},
        {"below the header", 1000, 0, 3, 2, 0, {}},
        // The path has fewer axes than the node: 4000 counts its spindles
        // without a lookup, 3700 because it is per spindle, 3701 its axes.
        {"4000 by spindles", 4000, -1, 8, 0, -1, packed<int16_t>({11, 22})},
        {"3700 per spindle", 3700, -1, 6, 0, -1, {5, 6}},
        {"3701 per axis", 3701, -1, 7, 0, -1, {1, 2, 3}},
        {"3701 short by one", 3701, -1, 6, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamDataRecord rec;
        // The fill lets the last check of the loop see a write just past the expected values.
        std::memset(&rec, 0xEE, sizeof rec);
        EXPECT_EQ(cnc_rdparam(handle, c.number, c.axis, c.length, &rec), c.result);
        // After an error nothing is claimed about the record, so its fields are not compared.
        if (c.result != 0) continue;
        EXPECT_EQ(rec.wNumber, c.number);
        EXPECT_EQ(rec.wAxis, c.axis_field);
        EXPECT_EQ(bytes_of(rec.u.cValues, c.values.size()), c.values);
        // `cValues` is compared as signed bytes, hence the cast: 0xEE must become -18 on both
        // sides.
        EXPECT_EQ(rec.u.cValues[c.values.size()], static_cast<int8_t>(0xEE)) << "wrote past its values";
    }
}

TEST_F(SettingsTest, CompatibilityModeReadsRealsAsBareValues) {
    const int32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 0, &on, 4), 0);
    ParamDataRecord rec{};
    // Without the decimal places each of the three axes takes 4 bytes, so 16 are enough where
    // value pairs would need 4 + 3 * 8 = 28. One byte less still fails.
    EXPECT_EQ(cnc_rdparam(handle, 1030, -1, 4 + 4 * 3, &rec), 0);
    EXPECT_EQ(rec.u.iValues[0], 1234);
    EXPECT_EQ(cnc_rdparam(handle, 1030, -1, 4 + 4 * 3 - 1, &rec), 2);
    // All-values records of a range read carry 8 values.
    int16_t start = 1030, end = 1030, length = 100;
    uint8_t buffer[100] = {};
    EXPECT_EQ(cnc_rdparar(handle, &start, -1, &end, &length, buffer), 0);
    // Unlike the single read above, which needs only the path's three axes, the range record has 8
    // slots: 4 + 4 * 8 = 36. The length passed in was 100, so it is also shortened to what was
    // used.
    EXPECT_EQ(length, 4 + 4 * 8);
    EXPECT_EQ(buffer[3], 3);
}

TEST_F(SettingsTest, SettingsReadOnlySettingsAndTheThreeWrapperClearsTheCommonFlag) {
    ParamDataRecord rec{};
    // 1000 exists as a parameter, but for the setting reader it counts as missing.
    EXPECT_EQ(cnc_rdset(handle, 1000, 0, 5, &rec), 3);
    EXPECT_EQ(cnc_rdset(handle, 3000, 0, 5, &rec), 0);
    EXPECT_EQ(rec.u.cValues[0], 7);
    const int32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 2, &on, 4), 0);
    EXPECT_EQ(cnc_rdparam3(handle, 1020, -1, 4 + 3, 1, &rec), 0);
    // Starts at 9 so that the 0 below must have been written by the option read. The option was
    // set to 1 just before, so the wrapper call in between cleared it.
    int32_t value = 9, size = 4;
    ASSERT_EQ(cnc_getlibopt(handle, 2, &value, &size), 0);
    EXPECT_EQ(value, 0);
    int16_t start = 1000, end = 1000, length = 8;
    uint8_t buffer[8];
    EXPECT_EQ(cnc_rdparar3(handle, &start, 0, &end, &length, 1, buffer), 0);
    ASSERT_EQ(cnc_getlibopt(handle, 2, &value, &size), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(SettingsTest, RangeReadsPackRecordsOnFourByteBoundaries) {
    // 1000 byte (8), 1001 word (8), 1002 long (8), 1020 32 bytes (36),
    // 1021 32 words (68), 1022 per path on a path handle: one value (8).
    const int16_t want = 8 + 8 + 8 + 36 + 68 + 8;
    std::vector<uint8_t> buffer(400, 0xEE);
    // The bounds need not exist. They are moved inward to the numbers found, 999 to 1000 and 1029
    // to 1022, and the length comes back as the bytes used, 136 in all.
    int16_t start = 999, end = 1029, length = want;
    ASSERT_EQ(cnc_rdparar(handle, &start, -1, &end, &length, buffer.data()), 0);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 1022);
    EXPECT_EQ(length, want);
    EXPECT_EQ(buffer[4], 0xFD);
    // The byte value of 1000 ends at offset 4, and its record is padded to 8.
    EXPECT_EQ(buffer[5], 0xEE) << "padding keeps the caller's bytes";
    // 1020 follows three 8-byte records, so it starts at 24. Its axis byte is the low half of -1.
    EXPECT_EQ(buffer[24 + 2], 0xFF) << "all-values axis byte";
    EXPECT_EQ(buffer[24 + 4 + 2], 3);
    // A fourth axis does not exist, yet its slot is written as 0. Unused value slots are cleared,
    // unlike the padding checked above.
    EXPECT_EQ(buffer[24 + 4 + 3], 0);

    // One byte short fails the whole range, and start, end and length must all keep what the
    // caller passed in.
    start = 999, end = 1029, length = want - 1;
    EXPECT_EQ(cnc_rdparar(handle, &start, -1, &end, &length, buffer.data()), 2);
    EXPECT_EQ(start, 999);
    EXPECT_EQ(end, 1029);
    EXPECT_EQ(length, want - 1);
}

TEST_F(SettingsTest, RangeReadsWithoutNumbersLeaveTheirArguments) {
    uint8_t buffer[64];
    struct Case {
        int16_t start, end;
        // The two failing rows leave everything as passed. The negative start succeeds with
        // nothing read: the end and length become 0, while the start stays at -5.
        int16_t result, start_after, end_after, length_after;
    } const cases[] = {
        {1500, 1600, 3, 1500, 1600, 64},  // nothing in the range
        {1600, 1500, 3, 1600, 1500, 64},  // inverted
        {-5, 10, 0, -5, 0, 0},            // a negative start reads nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        int16_t start = c.start, end = c.end, length = 64;
        EXPECT_EQ(cnc_rdparar(handle, &start, 0, &end, &length, buffer), c.result);
        EXPECT_EQ(start, c.start_after);
        EXPECT_EQ(end, c.end_after);
        EXPECT_EQ(length, c.length_after);
    }
}

// Records per implementation call follow the record stride of the node.
int16_t g_calls = 0;
// Room offered on the first call only; later calls may offer less. Zero means not yet noted, so a
// test must reset it before each run.
uint32_t g_room = 0;
int16_t counting_reader(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                        settings::ParamRangeRecord* out) {
    ++g_calls;
    // Read before the real reader runs, because `count` is passed on by pointer and may come back
    // changed.
    if (g_room == 0) g_room = *count;
    return settings::read_prm_records(h, start, axis, end, count, out);
}

TEST_F(SettingsTest, RangeReadBatchesFollowTheAxisMaximum) {
    std::vector<ParamDef> params;
    // Each value equals its own number, so a record that lands in the wrong place shows up.
    for (int16_t n = 5000; n < 5020; ++n) params.push_back({n, ParamType::DWord, ParamKind::Common, 0, {double(n)}});
    // A larger axis maximum makes each record longer, so fewer of them fit into one call.
    for (auto [axes, room] : {std::pair{32, 11u}, std::pair{48, 7u}, std::pair{72, 5u}}) {
        SCOPED_TRACE(axes);
        sim::NodeModel m = standard_model();
        m.axis_max = axes;
        start(m, params, {});
        g_calls = 0;
        g_room = 0;
        std::vector<uint8_t> buffer(20 * 8);
        int16_t first = 5000, last = 5019, length = static_cast<int16_t>(buffer.size());
        ASSERT_EQ(settings::read_prm_range_core(0, handle, &first, 0, &last, &length, buffer.data(), counting_reader), 0);
        EXPECT_EQ(g_room, room);
        // Rounds up: 20 records take (20 + 10) / 11 = 2 calls with room for 11, 3 calls with room
        // for 7 and 4 with room for 5.
        EXPECT_EQ(g_calls, static_cast<int16_t>((20 + room - 1) / room));
        EXPECT_EQ(last, 5019);
        EXPECT_EQ(length, 20 * 8);
        int32_t v;
        // The last record must directly follow those of the earlier calls, with its value at 19 *
        // 8 + 4 = 156.
        std::memcpy(&v, buffer.data() + 19 * 8 + 4, 4);
        EXPECT_EQ(v, 5019);
    }
}

}  // namespace

namespace {

using namespace settingstest;

// A pair the index map skips reads as zero, never as the value of the number
// read before it in the same range.
TEST_F(SettingsTest, ARangeReadClearsEachRecordsSkippedPairs) {
    std::vector<ParamDef> params = standard_params();
    for (auto& p : params) {
        // A non-zero value makes 3211 count as protected, and 77 is easy to recognise if it leaks
        // into the next record.
        if (p.number == 3211) p.values = {77};
    }
    start(standard_model(), params, standard_diags());
    // The first spindle unit of the path is not mapped.
    sim::table_put_u32(node(), 90, 0, 0xFFFFFFFFu);
    std::vector<uint8_t> buffer(200, 0xEE);
    // Exactly enough for both: 8 bytes for 3211, then 4 + 32 for the byte values of 3700.
    int16_t first = 3211, last = 3700, length = 8 + 36;
    // 3211 is a protected number: withheld, and its value must not reach the
    // next record either.
    ASSERT_EQ(cnc_rdparar(handle, &first, -1, &last, &length, buffer.data()), 7);
    EXPECT_EQ(last, 3700);
    EXPECT_NE(buffer[4], 77);
    // The record number is stored low byte first, so this confirms that the record of 3700 starts
    // at 8 before its slots are checked.
    EXPECT_EQ(buffer[8] | buffer[9] << 8, 3700);
    // This is the slot of the unmapped spindle. It must be written as 0, so neither the 0xEE fill
    // nor the earlier value may show.
    EXPECT_EQ(buffer[12], 0) << "the previous number's value";
    EXPECT_EQ(buffer[13], 0);
}

TEST_F(SettingsTest, HighSpeedRequestsNameNumbersOfSixteenBits) {
    HsParamRequest req{};
    ASSERT_EQ(cnc_rdhsprminfo(handle, 4000, &req), 0);
    EXPECT_EQ(req.wNumber, 4000);
    // 69536 has 4000 in its low 16 bits. It must be rejected as missing and not cut down to a
    // number that exists.
    EXPECT_EQ(cnc_rdhsprminfo(handle, 4000 + 65536, &req), 3);
    EXPECT_EQ(req.wNumber, -1);
    EXPECT_EQ(cnc_rdhsprminfo(handle, 3211, &req), 7);
    // The result is 3 and not 7: the full number is judged first, so its low bits are not taken
    // for the protected 3211.
    EXPECT_EQ(cnc_rdhsprminfo(handle, 3211 + 65536, &req), 3) << "the protected number's low bits";
    EXPECT_EQ(req.wNumber, -1);
}

}  // namespace
