// Number ranges, information lists and attribute lists.
#include <gtest/gtest.h>

#include <vector>

#include "src/settings/params.h"
#include "tests/settings/settings_fixture.h"

namespace {

using namespace settingstest;

// Room for `n` items behind a ParamInfoBlock.
struct InfoBuffer {
    // Items start right after a 6-byte header and take 4 bytes each; four spare bytes follow the
    // last one.
    explicit InfoBuffer(size_t n) : bytes(6 + 4 * n + 4) {}
    ParamInfoBlock* block() { return reinterpret_cast<ParamInfoBlock*>(bytes.data()); }
    // Copies the item out of the raw bytes, so no typed pointer into the list is needed. Item 2,
    // for example, is read from byte 6 + 4 * 2 = 14. `i` is not checked against the size.
    ParamInfoItem item(size_t i) const {
        ParamInfoItem it;
        std::memcpy(&it, bytes.data() + 6 + 4 * i, 4);
        return it;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(SettingsTest, NumberRangesComeFromTheOpen) {
    ParamNumRange r{};
    ASSERT_EQ(cnc_rdparanum(handle, &r), 0);
    EXPECT_EQ(r.wFirst, 1000);
    EXPECT_EQ(r.wLast, 13104);
    // `wCount` counts the numbers that exist, not the span between first and last, which is far
    // wider here.
    EXPECT_EQ(r.wCount, standard_params().size() + 2);  // and the two the open reads
    ASSERT_EQ(cnc_rdsetnum(handle, &r), 0);
    EXPECT_EQ(r.wFirst, 3000);
    EXPECT_EQ(r.wLast, 3001);
    EXPECT_EQ(r.wCount, 2);
    ASSERT_EQ(cnc_rddiagnum(handle, &r), 0);
    EXPECT_EQ(r.wFirst, 100);
    EXPECT_EQ(r.wLast, 752);
    EXPECT_EQ(r.wCount, standard_diags().size());
}

TEST_F(SettingsTest, InformationListsGiveTypeWords) {
    InfoBuffer b(8);
    ASSERT_EQ(cnc_rdparainfo(handle, 1010, 8, b.block()), 0);
    EXPECT_EQ(b.block()->wCount, 8);
    EXPECT_EQ(b.block()->wPrevious, 1002) << "the existing number before the start";
    // The word is built from bits: the low two give the size (0 byte, 2 word, 3 32-bit), 4 means
    // per axis, 0x10 marks a setting and 0x1000 a real. Number 1021, words per axis, is therefore
    // 4 + 2 = 6, and the per-axis real 1030 is 0x1000 + 4 + 3.
    const std::vector<std::pair<uint16_t, uint16_t>> want = {
        {1020, 0x0004}, {1021, 0x0006}, {1022, 0x0003}, {1030, 0x1007},
        {1031, 0x1003}, {3000, 0x0010}, {3001, 0x0012}, {3210, 0x0003},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(b.item(i).wNumber, want[i].first) << i;
        EXPECT_EQ(b.item(i).wType, want[i].second) << i;
    }
    // `wNext` is the first existing number that did not fit, ready to be the start of the next
    // call.
    EXPECT_EQ(b.block()->wNext, 3211);

    // Past the highest number the list stops, and the next number wraps.
    ASSERT_EQ(cnc_rdparainfo(handle, 13104, 5, b.block()), 0);
    EXPECT_EQ(b.block()->wCount, 1);
    EXPECT_EQ(b.block()->wNext, 1000);

    // Compatibility mode drops the 0x1000 bit, so 1031 changes from 0x1003 to 0x0003. The option
    // stays on for the diagnosis list at the end of this test.
    const int32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 0, &on, 4), 0);
    ASSERT_EQ(cnc_rdparainfo(handle, 1031, 1, b.block()), 0);
    EXPECT_EQ(b.item(0).wType, 0x0003);

    // An empty request is a length error (2), while a negative start is a number error (3).
    EXPECT_EQ(cnc_rdparainfo(handle, 1000, 0, b.block()), 2);
    EXPECT_EQ(cnc_rdparainfo(handle, -1, 1, b.block()), 3);

    ASSERT_EQ(cnc_rddiaginfo(handle, 100, 4, b.block()), 0);
    EXPECT_EQ(b.item(0).wType, 0x0017);  // 32-bit, per axis, type code 1
    EXPECT_EQ(b.item(1).wType, 0x0000);  // code 7: a byte
    EXPECT_EQ(b.item(2).wType, 0x0008);  // code 8
    EXPECT_EQ(b.item(3).wType, 0x0003);  // real, compatibility mode keeps bits 0 to 8
}

// Batch sizes the core asked for, in call order. Both counting readers append here because their
// signatures have no room for a context, so a test must clear it before each run.
std::vector<uint32_t> g_asks;
int16_t counting_info(LibHandle* h, uint32_t start, uint32_t* count, settings::ParamInfoEntry* out, uint32_t* previous,
                      uint32_t* next) {
    // The count is noted before the call, since the implementation gets the pointer and may
    // overwrite it.
    g_asks.push_back(*count);
    return settings::read_prm_info(h, start, count, out, previous, next);
}
int16_t counting_info2(LibHandle* h, uint32_t start, uint32_t* count, settings::ParamInfo2Record* out,
                       uint32_t* previous, uint32_t* next) {
    g_asks.push_back(*count);
    return settings::read_prm_info2(h, start, count, out, previous, next);
}

TEST_F(SettingsTest, LongListsComeInBatches) {
    std::vector<ParamDef> params = standard_params();
    // Adds 1100 consecutive numbers, more than the 1000 asked for, so the list ends because of the
    // count and not for lack of numbers.
    for (int32_t n = 5000; n < 6100; ++n) params.push_back({n, ParamType::Byte, ParamKind::Common, 0, {1}});
    start(standard_model(), params, {});
    InfoBuffer b(1000);
    g_asks.clear();
    ASSERT_EQ(settings::read_info_core(0, handle, 5000, 1000, b.block(), counting_info), 0);
    // 384 + 384 + 232 = 1000: full batches, then the rest.
    EXPECT_EQ(g_asks, (std::vector<uint32_t>{384, 384, 232}));
    EXPECT_EQ(b.block()->wCount, 1000);
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(b.item(i).wNumber, 5000 + i) << i;
    // The next number must come from the last batch; the first one ended at 5383 and would have
    // given 5384.
    EXPECT_EQ(b.block()->wNext, 6000);

    std::vector<ParamAttrRecord> records(200);
    int16_t count = 200;
    uint16_t previous = 0, next = 0;
    g_asks.clear();
    ASSERT_EQ(settings::read_info2_core(0, handle, 5000, &count, &previous, &next, records.data(), counting_info2), 0);
    EXPECT_EQ(g_asks, (std::vector<uint32_t>{153, 47}));
    EXPECT_EQ(count, 200);
    EXPECT_EQ(records[199].wNumber, 5199);
    // The previous number must come from the first batch. The second starts at 5153, after the 153
    // records 5000 to 5152, and would report 5152 instead of 4000.
    EXPECT_EQ(previous, 4000);
}

TEST_F(SettingsTest, AttributeListsReportPathValuesOnlyInCommonMode) {
    ParamAttrRecord rec[2] = {};
    int16_t count = 2;
    uint16_t previous = 0, next = 0;
    ASSERT_EQ(cnc_rdparainfo2(handle, 1022, &count, &previous, &next, rec), 0);
    EXPECT_EQ(rec[0].wNumber, 1022);
    EXPECT_EQ(rec[0].wType, 3);
    EXPECT_EQ(rec[0].wKind, 0);
    EXPECT_EQ(rec[1].wNumber, 1030);
    EXPECT_EQ(rec[1].wKind, 1);
    EXPECT_EQ(rec[1].wCode1, 1);  // scaled by the axis decimals
    const int32_t on = 1;
    // Option 2 changes only how the per-path number 1022 is reported: kind 0 before, kind 3 after.
    // It stays on for the rest of the test.
    ASSERT_EQ(cnc_setlibopt(handle, 2, &on, 4), 0);
    count = 1;
    ASSERT_EQ(cnc_rdparainfo2(handle, 1022, &count, &previous, &next, rec), 0);
    EXPECT_EQ(rec[0].wKind, 3);
    count = 0;
    EXPECT_EQ(cnc_rdsetinfo2(handle, 3000, &count, &previous, &next, rec), 2);
    count = 2;
    // The start need not be a setting: from 1000 the list moves on to 3000, the first number that
    // is one.
    ASSERT_EQ(cnc_rdsetinfo2(handle, 1000, &count, &previous, &next, rec), 0);
    EXPECT_EQ(rec[0].wNumber, 3000);
    EXPECT_EQ(rec[0].wCode2, 1);
    count = 2;
    ASSERT_EQ(cnc_rddiaginfo2(handle, 104, &count, &previous, &next, rec), 0);
    EXPECT_EQ(rec[0].wNumber, 104);
    EXPECT_EQ(rec[0].wType, 2);
    // Number 104 is per path too, yet a diagnosis list reports kind 0 even with option 2 on.
    EXPECT_EQ(rec[0].wKind, 0);
    EXPECT_EQ(previous, 103);
    EXPECT_EQ(next, 308);
    count = 1;
    // A start above the highest number, 752, is an error here and not an empty list.
    EXPECT_EQ(cnc_rddiaginfo2(handle, 800, &count, &previous, &next, rec), 3);
}

}  // namespace
