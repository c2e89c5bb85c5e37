// System information, the software and hardware lists, A/D values, the
// interpolation bytes, the language and the path's unit counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/frame/node_context.h"
#include "src/frame/session.h"
#include "src/state/sysinfo.h"
#include "tests/state/state_fixture.h"

namespace {

using statetest::StateTest;
using testsupport::record;

class SysinfoTest : public StateTest {};

TEST_F(SysinfoTest, DescriptionFromTheOpen) {
    sim::NodeModel m = sim::make_node(2, 5, 1, true);
    start(m);
    SystemInfoRecord r;
    std::memset(&r, 0x55, sizeof r);
    ASSERT_EQ(cnc_sysinfo(handle, &r), 0);
    EXPECT_EQ(r.wMaxAxes, 32);
    EXPECT_EQ(r.wNodeFlags & 0x02, 0x02);
    EXPECT_EQ(std::string(r.cTypeCode, 2), "30");
    EXPECT_EQ(r.cSecondPathLetter, 'T');
    EXPECT_EQ(r.cFirstPathLetter, 'T');
    EXPECT_EQ(std::string(r.cText1, 4), "ABCD");
    EXPECT_EQ(std::string(r.cText2, 4), "EFGH");
    EXPECT_EQ(std::string(r.cAxes, 2), "05");

    SystemConfigRecord c;
    std::memset(&c, 0x55, sizeof c);
    ASSERT_EQ(cnc_sysinfo_ex(handle, &c), 0);
    EXPECT_EQ(c.wMaxAxes, 32);
    EXPECT_EQ(c.wMaxSpindles, 8);
    EXPECT_EQ(c.wAxes, 10);
    EXPECT_EQ(c.wPaths, 2);
    EXPECT_EQ(c.Unwritten[0], 0x55);
    EXPECT_EQ(c.Paths[1].wKind, 0x2054);
    EXPECT_EQ(c.Paths[1].wInfo[0], 1);
    EXPECT_EQ(c.Paths[1].wInfo[2], 5);
    EXPECT_EQ(c.Paths[0].wUnwritten, 0x5555);
    EXPECT_EQ(c.Paths[2].wKind, 0x5555) << "entries past the path count are not written";

    state::SystemInfoExRecord ex;
    LibHandle* h = record(handle);
    ASSERT_EQ(state::read_sysinfo_ex(h, 1, &ex), 0);
    EXPECT_EQ(ex.wSeries, 9);
    EXPECT_EQ(ex.wCapability, h->pNodeContext->wCapabilityCopy | 1);
    EXPECT_EQ(ex.Paths[0].wInfo[6], 1);
    uint16_t max = 0;
    uint32_t ready = 0;
    EXPECT_EQ(state::read_max_axis_count(h, &max), 0);
    EXPECT_EQ(max, 32);
    EXPECT_EQ(state::read_node_ready_word(h, &ready), 0);
    EXPECT_EQ(ready, h->pNodeContext->dwNodeReady);

    sim::NodeModel other;
    std::memcpy(other.type_code, "99  ", 4);
    start(other);
    std::memset(&c, 0x55, sizeof c);
    EXPECT_EQ(cnc_sysinfo_ex(handle, &c), -7);
    EXPECT_EQ(c.wMaxAxes, 0x5555);
    EXPECT_EQ(cnc_sysinfo(handle, nullptr), 5);
    EXPECT_EQ(cnc_rdsyssoft(handle, &c), 1);
    EXPECT_EQ(cnc_rdsyssoft2(handle, nullptr), 1);
    EXPECT_EQ(cnc_rdmdlconfig2(handle, nullptr), 1);
}

TEST_F(SysinfoTest, SoftwareAndHardwareLists) {
    SystemSoftRecord soft[8];
    std::memset(soft, 0x55, sizeof soft);
    int16_t count = 0;
    uint16_t word = 0;
    EXPECT_EQ(cnc_rdsyssoft3(handle, 1, &count, &word, soft), 2);
    EXPECT_EQ(count, 0);
    count = 5;
    ASSERT_EQ(cnc_rdsyssoft3(handle, 1, &count, &word, soft), 0);
    EXPECT_EQ(count, 3) << "2 + 3 x 12 bytes answered";
    EXPECT_EQ(word, 0x0102);
    EXPECT_EQ(soft[0].wNumber, 0x4130);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(soft[2].Data), 4), "B2A3");
    EXPECT_EQ(soft[3].wNumber, 0x5555);

    // A controller that answers more than it was asked for.
    sim::state_data(node()).force_answer_count = 3;
    std::memset(soft, 0x55, sizeof soft);
    count = 2;
    ASSERT_EQ(cnc_rdsyssoft3(handle, 1, &count, &word, soft), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(soft[2].wNumber, 0x5555);
    SystemHardRecord hard[4];
    std::memset(hard, 0x55, sizeof hard);
    count = 1;
    ASSERT_EQ(cnc_rdsyshard(handle, 1, &count, hard), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(hard[1].dwWords[0], 0x55555555u);
    // More than the library holds between the exchange and the caller.
    sim::state_data(node()).force_answer_count = 41;
    count = 5;
    EXPECT_EQ(cnc_rdsyssoft3(handle, 1, &count, &word, soft), -7);
    EXPECT_EQ(count, 0);
    sim::state_data(node()).force_answer_count = 0;

    count = 4;
    ASSERT_EQ(cnc_rdsyshard(handle, 1, &count, hard), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(hard[0].dwWords[0], 0x01020304u);
    EXPECT_EQ(hard[1].dwWords[1], 0x15161718u);
    EXPECT_EQ(hard[1].wHalves[5], 16);
    EXPECT_EQ(cnc_rdsyshard(handle, 1, nullptr, hard), 5);
}

TEST_F(SysinfoTest, LanguageAndInterpolationBytes) {
    for (int8_t bad : {20, -1}) EXPECT_EQ(cnc_chglang(handle, bad), 3) << int(bad);
    ASSERT_EQ(cnc_chglang(handle, 5), 0);
    EXPECT_EQ(sim::state_data(node()).language, 5);
    start(model, {statetest::common_param(3280, 1)});
    EXPECT_EQ(cnc_chglang(handle, 6), 1);
    EXPECT_EQ(sim::state_data(node()).language, 0);

    sim::put_ipltp(node(), 99, 0, 7, 9);
    sim::put_ipltp(node(), 118, 0, 3, 4);
    uint8_t bytes[2] = {};
    ASSERT_EQ(cnc_rdipltp(handle, bytes), 0);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 9);
    ASSERT_EQ(cnc_rdipltp_bg(handle, bytes), 0);
    EXPECT_EQ(bytes[0], 3);
    start(model, {}, {99});
    EXPECT_EQ(cnc_rdipltp(handle, bytes), -1);
}

TEST_F(SysinfoTest, AdConversion) {
    sim::table_put_u16(node(), 23, 0, 111);
    sim::table_put_u16(node(), 23, 4, 222);
    sim::put_axis_u32(node(), model, 25, 4, 0, 0, 1, 333u << 16);
    struct Case {
        int16_t kind, number, result;
        uint16_t value;
    } const cases[] = {
        {0, 0, 0, 111}, {0, 1, 0, 222}, {0, 2, 4, 0}, {0, -1, 4, 0}, {1, 1, 3, 0},
        {2, 2, 0, 333}, {2, 4, 4, 0},   {2, 0, 4, 0}, {3, 1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.number);
        AdConversionRecord r{-9, -9, 0x5555};
        ASSERT_EQ(cnc_adcnv(handle, c.kind, c.number, &r), c.result);
        if (c.result == 0) {
            EXPECT_EQ(r.wValue, c.value);
            EXPECT_EQ(r.wKind, c.kind);
            EXPECT_EQ(r.wNumber, c.number);
        } else {
            EXPECT_EQ(r.wValue, 0x5555);
        }
    }
    // Every axis: the reading stops at the path's three axes, the count covers the node's maximum.
    uint32_t values[32] = {};
    uint32_t count = 32;
    LibHandle* h = record(handle);
    ASSERT_EQ(state::read_ad_conversion(h, 1, -1, &count, values), 0);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(values[1], 333u);
    EXPECT_EQ(values[3], 0u);
    count = 31;
    EXPECT_EQ(state::read_ad_conversion(h, 1, -1, &count, values), 2);
    EXPECT_EQ(state::read_ad_conversion(h, 4, 1, &count, values), 3);
    // Kind 3 finds the spindle whose attribute is 2.
    count = 1;
    EXPECT_EQ(state::read_ad_conversion(h, 3, 0, &count, values), 3);
    sim::put_spindle_u32(node(), model, 3, 8, 0, 0, 0, 0x0A);
    sim::put_spindle_u32(node(), model, 24, 4, 0, 0, 0, 444u << 16);
    ASSERT_EQ(state::read_ad_conversion(h, 3, 0, &count, values), 0);
    EXPECT_EQ(values[0], 444u);
}

// An axis beyond the path's servo axes has no A/D value: the record says 0.
TEST_F(SysinfoTest, AdConversionOfAnAxisWithoutServo) {
    sim::NodeModel m;
    m.paths[0].servo_axes = 2;
    start(m);
    sim::put_axis_u32(node(), model, 25, 4, 0, 0, 2, 555u << 16);
    AdConversionRecord r{-9, -9, 0x5555};
    ASSERT_EQ(cnc_adcnv(handle, 2, 3, &r), 0);
    EXPECT_EQ(r.wValue, 0);
    EXPECT_EQ(r.wNumber, 3);
}

TEST_F(SysinfoTest, PathUnitCounts) {
    sim::NodeModel m = sim::make_node(1, 5, 2);
    m.paths[0].servo_axes = 4;
    start(m);
    LibHandle* h = record(handle);
    struct Case {
        int16_t kind, result;
        uint16_t value;
    } const cases[] = {{0, 0, 5}, {1, 0, 2}, {2, 0, 4}, {3, 0, 1}, {4, 4, 99}, {-1, 4, 99}};
    for (const Case& c : cases) {
        uint16_t out = 99;
        EXPECT_EQ(state::read_path_unit_count(h, c.kind, &out), c.result) << c.kind;
        EXPECT_EQ(out, c.value) << c.kind;
    }
    sim::table_put_u32(node(), 40, 28, 2);  // beyond the path's two spindles
    uint16_t out = 99;
    ASSERT_EQ(state::read_path_unit_count(h, 3, &out), 0);
    EXPECT_EQ(out, 0);
}

}  // namespace
