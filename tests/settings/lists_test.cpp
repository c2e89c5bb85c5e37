// Extended list reads, prepared reads and the protected parameters.
#include <gtest/gtest.h>

#include <vector>

#include "tests/settings/settings_fixture.h"

namespace {

using namespace settingstest;

TEST_F(SettingsTest, ExtendedListsMarkMissingNumbers) {
    // The order is deliberately not ascending: records follow the caller's list, and the missing
    // 1500 in the middle neither fails the call nor stops 1002 from being read.
    const uint32_t numbers[3] = {1020, 1500, 1002};
    ParamExtRecord recs[3];
    std::memset(recs, 0xEE, sizeof recs);
    ASSERT_EQ(cnc_rdparam_ext(handle, numbers, 3, recs), 0);
    EXPECT_EQ(recs[0].dwNumber, 1020u);
    EXPECT_EQ(recs[0].wType, 0);
    EXPECT_EQ(recs[0].wKind, 1);
    EXPECT_EQ(recs[0].Values[2].iValue, 3);
    // The path has three axes. The slot after them is cleared, although the record was filled with
    // 0xEE.
    EXPECT_EQ(recs[0].Values[3].iValue, 0);
    EXPECT_EQ(recs[1].dwNumber, 1500u);
    EXPECT_EQ(recs[1].wType, -1);
    EXPECT_EQ(recs[1].wKind, 0xEEEE) << "the rest of a missing number's record stays";
    EXPECT_EQ(recs[2].wType, 3);
    EXPECT_EQ(recs[2].wKind, 0);
    EXPECT_EQ(recs[2].Values[0].iValue, -123456);

    const uint32_t diags[2] = {104, 106};
    ASSERT_EQ(cnc_rddiag_ext(handle, diags, 2, recs), 0);
    EXPECT_EQ(recs[0].wType, 1);  // stored code of a 16-bit value
    EXPECT_EQ(recs[0].wFlags, 1);
    EXPECT_EQ(recs[0].Values[0].iValue, 77);
    EXPECT_EQ(recs[1].wType, -1);
}

TEST_F(SettingsTest, ExtendedListsHoldThirtyTwoValues) {
    // More axes than an extended record has slots. Values run from 100 to 139, so slot 31 must
    // hold 131 and the last eight have no place.
    sim::NodeModel m = sim::make_node(1, 40, 1);
    m.axis_max = 48;
    std::vector<double> values(40);
    for (int i = 0; i < 40; ++i) values[i] = 100 + i;
    start(m, {{1040, ParamType::DWord, ParamKind::PerAxis, 0, values}}, {});
    const uint32_t number = 1040;
    struct {
        ParamExtRecord rec;
        // Lies directly behind the record, so a 33rd value would overwrite the 0xEE here.
        uint8_t after[16];
    } out;
    std::memset(&out, 0xEE, sizeof out);
    ASSERT_EQ(cnc_rdparam_ext(handle, &number, 1, &out.rec), 0);
    EXPECT_EQ(out.rec.Values[31].iValue, 131);
    EXPECT_EQ(out.after[0], 0xEE);
}

TEST_F(SettingsTest, PreparedReadsDeliverBareValues) {
    std::vector<ParamDef> params = standard_params();
    params.push_back({1025, ParamType::DWord, ParamKind::PerAxis, 0, {4, 5, 6}});
    start(standard_model(), params, {});
    HsParamRequest req[3];
    // Preparing a read fills in the axis and length for the number: -1 for all values of a
    // per-axis parameter, 0 for a single value. `cnc_rdhsparam` then takes these requests
    // unchanged.
    ASSERT_EQ(cnc_rdhsprminfo(handle, 1025, &req[0]), 0);
    EXPECT_EQ(req[0].wAxis, -1);
    EXPECT_EQ(req[0].wLength, 196);
    ASSERT_EQ(cnc_rdhsprminfo(handle, 1000, &req[1]), 0);
    EXPECT_EQ(req[1].wAxis, 0);
    EXPECT_EQ(req[1].wLength, 8);
    ASSERT_EQ(cnc_rdhsprminfo(handle, 1001, &req[2]), 0);

    const uint32_t m = 32;
    // Each request owns a block of 32 * 8 = 256 bytes whatever its type, so the three blocks start
    // at 0, 256 and 512. Values begin at the first byte of a block, without a header.
    std::vector<uint8_t> blocks(3 * m * 8, 0xEE);
    ASSERT_EQ(cnc_rdhsparam(handle, 3, req, blocks.data()), 0);
    int32_t v[3];
    std::memcpy(v, blocks.data(), sizeof v);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[2], 6);
    EXPECT_EQ(blocks[m * 8], 0xFD);
    // The byte after the single value is 0 and not 0xEE, so the read clears beyond the value it
    // delivers.
    EXPECT_EQ(blocks[m * 8 + 1], 0);
    int16_t w;
    std::memcpy(&w, blocks.data() + 2 * m * 8, 2);
    EXPECT_EQ(w, 0x1234);

    // Starts as a copy of a valid request, so the -1 below shows that a failed preparation
    // overwrites the number.
    HsParamRequest bad = req[1];
    EXPECT_EQ(cnc_rdhsprminfo(handle, 1500, &bad), 3);
    EXPECT_EQ(bad.wNumber, -1);
    // One unusable request is enough to fail the whole list, even after a good one.
    HsParamRequest two[2] = {req[1], bad};
    EXPECT_EQ(cnc_rdhsparam(handle, 2, two, blocks.data()), 3);
    EXPECT_EQ(cnc_rdhsprminfo(handle, -1, &bad), 3);
    EXPECT_EQ(cnc_rdhsparam(handle, 0, req, blocks.data()), 2);
    HsParamRequest long_request = req[0];
    // The caller can change a request after it was prepared, so the read checks the length again.
    long_request.wLength = 401;  // larger than the prepared read's own record
    EXPECT_EQ(cnc_rdhsparam(handle, 1, &long_request, blocks.data()), 2);
}

// The protected values never appear in a message: only whether they were
// withheld is checked.
TEST_F(SettingsTest, ProtectedParametersAreWithheldByEveryReader) {
    HsParamRequest req{};
    // 3211 is refused as soon as it is prepared. 3210 can be prepared, and the read decides by its
    // value: zero is delivered, anything else gives 7.
    EXPECT_EQ(cnc_rdhsprminfo(handle, 3211, &req), 7);
    ASSERT_EQ(cnc_rdhsprminfo(handle, 3210, &req), 0);
    std::vector<uint8_t> block(32 * 8);
    EXPECT_EQ(cnc_rdhsparam(handle, 1, &req, block.data()), 0) << "a zero protection value reads";

    std::vector<ParamDef> params = standard_params();
    for (ParamDef& d : params) {
        if (d.number == 3210 || d.number == 3211) d.values = {4321};
    }
    start(standard_model(), params, {});
    // Returns only a bool, so a failing check prints true or false and not the bytes.
    auto cleared = [](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) {
            if (b[i] != 0) return false;
        }
        return true;
    };
    ASSERT_EQ(cnc_rdhsprminfo(handle, 3210, &req), 0);
    // Filled with 0xEE so that zeros afterwards prove the read cleared the value, and did not
    // merely leave the block alone.
    std::memset(block.data(), 0xEE, block.size());
    EXPECT_EQ(cnc_rdhsparam(handle, 1, &req, block.data()), 7);
    EXPECT_TRUE(cleared(block.data(), 4));

    ParamDataRecord rec;
    for (int16_t number : {3210, 3211}) {
        SCOPED_TRACE(number);
        std::memset(&rec, 0xEE, sizeof rec);
        EXPECT_EQ(cnc_rdparam(handle, number, 0, 8, &rec), 7);
        EXPECT_TRUE(cleared(rec.u.cValues, 4));
    }
    // A range goes on: the other values are filled, the length counts all.
    uint8_t buffer[3 * 8];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Three numbers exist from 3001 to 3211: 3001, 3210 and 3211. At 8 bytes each, their values
    // lie at 4, 12 and 20.
    int16_t first = 3001, last = 3211, length = sizeof buffer;
    EXPECT_EQ(cnc_rdparar(handle, &first, 0, &last, &length, buffer), 7);
    EXPECT_EQ(length, 3 * 8);
    EXPECT_EQ(buffer[4], 8);
    EXPECT_TRUE(cleared(buffer + 8 + 4, 4));
    EXPECT_TRUE(cleared(buffer + 16 + 4, 4));

    const uint32_t numbers[2] = {1000, 3210};
    ParamExtRecord ext[2];
    EXPECT_EQ(cnc_rdparam_ext(handle, numbers, 2, ext), 7);
    // The call reports 7, but the unprotected number in the same list is still delivered.
    EXPECT_EQ(ext[0].Values[0].iValue, -3);
    EXPECT_TRUE(cleared(&ext[1].Values[0].iValue, 4));
}

}  // namespace
