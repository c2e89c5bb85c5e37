// Diagnosis data: values by request and from memory.
#include <gtest/gtest.h>

#include <vector>

#include "src/frame/guard.h"
#include "src/settings/params.h"
#include "tests/settings/settings_fixture.h"

namespace {

using namespace settingstest;

// Passed to `requests_of`, which tells values fetched through the mailbox from values read out of
// memory.
constexpr uint16_t kDiagRequest = 0x1039;

TEST_F(SettingsTest, DiagnosisReadsTranslateTheirTypes) {
    struct Case {
        const char* what;
        // `length` is the smallest that fits: a 4-byte header plus the values, so three 32-bit
        // axis values need 4 + 3 * 4 = 16 and a real, stored as a pair of 32-bit words, needs 4 +
        // 8 = 12.
        int16_t number, axis, length;
        // The axis the record must report. It is not always the one asked for: the per-path value
        // is read with -1 but comes back as 0, because it is a single value.
        int16_t axis_field;
        std::vector<uint8_t> values;
        size_t requests;
    } const cases[] = {
        {"32-bit per axis", 100, -1, 16, -1, packed<int32_t>({10, 20, 30}), 1},
        {"one axis", 100, 2, 8, 2, packed<int32_t>({20}), 1},
        {"code 7 is a byte", 101, 0, 5, 0, {5}, 1},
        {"code 8 is a byte", 102, 0, 5, 0, {6}, 1},
        {"real", 103, 0, 12, 0, packed<int32_t>({1234, 3}), 1},
        {"per path: the path's value", 104, -1, 6, 0, packed<int16_t>({77}), 1},
        // Diagnosis reads count the path's axes even for spindle values.
        {"per spindle", 105, -1, 10, -1, packed<int16_t>({40, 41, 0}), 1},
        {"from memory", 308, -1, 7, -1, {1, 2, 3}, 0},
        {"16-bit from memory", 752, 3, 6, 3, packed<int16_t>({-3}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamDataRecord rec;
        // `rec` starts zeroed, so the third slot of the spindle row compares equal to 0 whether or
        // not the read writes it.
        std::memset(&rec, 0, sizeof rec);
        mailboxes().clear_request_log();
        ASSERT_EQ(cnc_diagnoss(handle, c.number, c.axis, c.length, &rec), 0);
        EXPECT_EQ(rec.wAxis, c.axis_field);
        EXPECT_EQ(std::vector<uint8_t>(rec.u.cValues, rec.u.cValues + c.values.size()), c.values);
        EXPECT_EQ(requests_of(kDiagRequest), c.requests);
        // One byte less than the exact length must fail with 2, which proves that `length` in each
        // row is the minimum.
        EXPECT_EQ(cnc_diagnoss(handle, c.number, c.axis, c.length - 1, &rec), 2);
    }
    ParamDataRecord rec{};
    // Length 16 is ample here, so only the axis or the number can cause the error: axis 0 on a
    // per-axis value and axis 1 on a single value give 4, numbers that do not exist give 3.
    EXPECT_EQ(cnc_diagnoss(handle, 100, 0, 16, &rec), 4);
    EXPECT_EQ(cnc_diagnoss(handle, 101, 1, 16, &rec), 4);
    EXPECT_EQ(cnc_diagnoss(handle, 106, 0, 16, &rec), 3);
    EXPECT_EQ(cnc_diagnoss(handle, 800, 0, 16, &rec), 3);
}

TEST_F(SettingsTest, ASpindleWithoutNodeIndexLeavesItsSlot) {
    // All ones marks a spindle without a node index. The request then asks for one value instead
    // of two, while spindle 0 keeps its place and slot 1 reads 0.
    sim::table_put_u32(node(), 42, 4 * 1, 0xFFFFFFFFu);  // path 0, spindle 1
    ParamDataRecord rec;
    std::memset(&rec, 0, sizeof rec);
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_diagnoss(handle, 105, -1, 10, &rec), 0);
    EXPECT_EQ(rec.u.wValues[0], 40);
    EXPECT_EQ(rec.u.wValues[1], 0);
    ASSERT_EQ(mailboxes().request_log().size(), 1u);
    EXPECT_EQ(mailboxes().last_call().count, 1);
}

TEST_F(SettingsTest, DiagnosisWithoutItsMemoryTablesIsRequested) {
    // The last argument leaves out the memory tables. Number 308 took no request in the type test
    // above; here it takes one and must still give the same third value for the same length.
    start(standard_model(), standard_params(), standard_diags(), false);
    ParamDataRecord rec{};
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_diagnoss(handle, 308, -1, 7, &rec), 0);
    EXPECT_EQ(requests_of(kDiagRequest), 1u);
    EXPECT_EQ(rec.u.cValues[2], 3);
}

TEST_F(SettingsTest, FortyRequestedValuesTakeTwoRequests) {
    std::vector<DiagDef> diags;
    // Each value is ten times its number, so 2390 can only come from 239, the last record.
    for (int32_t n = 200; n < 240; ++n) diags.push_back({n, 1, 0, {n * 10}});
    diags.push_back({300, 9, 0, {5}, 1});
    start(standard_model(), standard_params(), diags);
    // The implementation, called directly with room for all 40 records.
    const uint32_t stride = 8 + 8 * 32;
    std::vector<uint8_t> records(40 * stride);
    mailboxes().clear_request_log();
    // `guarded` turns the public handle into the `LibHandle` that the implementation takes, and
    // hands back the lambda's result.
    const int16_t r = frame::guarded(handle, 0, [&](LibHandle* h) -> int16_t {
        uint32_t from = 200, to = 239, room = 40;
        const int16_t got = settings::read_diag_records(h, &from, 0, &to, &room,
                                                        reinterpret_cast<settings::ParamRangeRecord*>(records.data()));
        // EXPECT is used here because gtest's ASSERT macros return without a value and cannot
        // stand in a lambda that returns one.
        EXPECT_EQ(room, 40u);
        EXPECT_EQ(to, 239u);
        return got;
    });
    ASSERT_EQ(r, 0);
    const auto& log = mailboxes().request_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].count, 32);
    EXPECT_EQ(log[1].count, 8);
    EXPECT_EQ(log[0].cls, 0u);
    EXPECT_EQ(log[0].type, 6);
    // The second request holds numbers 232 to 239, so its entry 7 is the last one asked for.
    EXPECT_EQ(sim::payload_u32(log[1], 4 * 7 + 2), 239u);
    int32_t last_value;
    // Record 39 starts at 39 * 264 = 10296, and its value follows an 8-byte header.
    std::memcpy(&last_value, records.data() + 39 * stride + 8, 4);
    EXPECT_EQ(last_value, 2390);

    // Through the range core: 11 records per call.
    std::vector<uint8_t> buffer(40 * 8);
    int16_t first = 200, last = 239, length = static_cast<int16_t>(buffer.size());
    ASSERT_EQ(cnc_diagnosr(handle, &first, 0, &last, &length, buffer.data()), 0);
    EXPECT_EQ(length, 40 * 8);
    EXPECT_EQ(buffer[3], 2) << "the stored code of a 32-bit value";
    int32_t v;
    // Packed range records have a 4-byte header, so 32-bit values lie 8 bytes apart and the last
    // one is at 39 * 8 + 4 = 316.
    std::memcpy(&v, buffer.data() + 39 * 8 + 4, 4);
    EXPECT_EQ(v, 2390);

    // A real keeps its stored code, or becomes 32-bit in compatibility mode.
    first = last = 300, length = 12;
    ASSERT_EQ(cnc_diagnosr(handle, &first, 0, &last, &length, buffer.data()), 0);
    EXPECT_EQ(buffer[3], 5);
    const int32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 0, &on, 4), 0);
    // The range call writes its arguments back, so all three are set again before the next read.
    // The same real now shrinks from 12 bytes to 8.
    first = last = 300, length = 12;
    ASSERT_EQ(cnc_diagnosr(handle, &first, 0, &last, &length, buffer.data()), 0);
    EXPECT_EQ(buffer[3], 2);
    EXPECT_EQ(length, 8);
}

}  // namespace
