// Safety zones, tool zones, the set zone and the active tool zone.
#include <gtest/gtest.h>

#include "tests/tools/punch_fixture.h"

namespace {

using punchtest::PunchTest;
using punchtest::Written;

using PunchZones = PunchTest;

// Zone 2's parameters: P 16508 (20500), P + 1 16509 (19500), P + 2 16510
// (14), W 16541 (1000); tool zone 2: T 16519 (200), T + 1 16520 (250).

TEST_F(PunchZones, ZoneCountsFollowTheFlagAndParameter16503) {
    struct Case {
        const char* what;
        bool eight;
        uint8_t counts;
        bool has_16503;
        int16_t safety_first, tool_first;
        int16_t safety_result, tool_result;
    };
    const Case cases[] = {
        {"flag clear, bits set", false, 0x30, true, 5, 13, 3, 3},
        {"flag and both bits", true, 0x30, true, 8, 16, 0, 0},
        {"flag, bit 4 only", true, 0x10, true, 8, 13, 0, 3},
        {"flag, 16503 unreadable", true, 0x30, false, 5, 13, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::PunchModel m;
        m.eight_zones = c.eight;
        m.zone_counts = c.counts;
        m.param_16503 = c.has_16503;
        start(m);
        SafetyZoneRecord s{};
        ToolZoneRecord t{};
        int16_t count = 1;
        EXPECT_EQ(cnc_rdsafetyzone(handle, c.safety_first, &count, &s), c.safety_result);
        EXPECT_EQ(count, c.safety_result == 0 ? 1 : 0);
        count = 1;
        EXPECT_EQ(cnc_rdtoolzone(handle, c.tool_first, &count, &t), c.tool_result);
        EXPECT_EQ(count, c.tool_result == 0 ? 1 : 0);
    }
}

TEST_F(PunchZones, ReadsSetTheMasksAndFollowTheLayout) {
    for (bool centred : {false, true}) {
        SCOPED_TRACE(centred);
        sim::PunchModel m;
        m.centred = centred;
        start(m);
        SafetyZoneRecord s[2] = {{1, 0, {}}, {2, 0, {}}};
        int16_t count = 2;
        ASSERT_EQ(cnc_rdsafetyzone(handle, 3, &count, s), 0);
        EXPECT_EQ(count, 2);
        for (int i = 0; i < 2; ++i) {
            const int z = 3 + i;
            EXPECT_EQ(s[i].wMask, 7);
            EXPECT_EQ(s[i].iItem[0], centred ? 1000 : 10000 * z - 500);
            EXPECT_EQ(s[i].iItem[1], centred ? 10000 * z : 10000 * z + 500);
            EXPECT_EQ(s[i].iItem[2], 7 * z);
        }
        ToolZoneRecord t{0, 0, {}};
        count = 1;
        ASSERT_EQ(cnc_rdtoolzone(handle, 2, &count, &t), 0);
        EXPECT_EQ(t.wMask, 3);
        EXPECT_EQ(t.iItem[0], 200);
        EXPECT_EQ(t.iItem[1], 250);
    }
}

TEST_F(PunchZones, CentredWritesKeepTheOtherHalf) {
    sim::PunchModel m;
    m.centred = true;
    start(m);
    // The width alone: the stored centre (20000) stays.
    SafetyZoneRecord z{1, 0, {7, 0, 0}};
    int16_t count = 1;
    clear_log();
    ASSERT_EQ(cnc_wrsafetyzone(handle, 2, &count, &z), 0);
    const std::vector<Written> width = written();
    ASSERT_EQ(width.size(), 3u);
    EXPECT_EQ(width[0].number, 16508u);
    EXPECT_EQ(width[0].value, 20003);
    EXPECT_EQ(width[1].number, 16509u);
    EXPECT_EQ(width[1].value, 19997);
    EXPECT_EQ(width[2].number, 16541u);
    EXPECT_EQ(width[2].value, 7);
    EXPECT_EQ(param(16541), 7);
    // The centre alone: the stored width (now 7) stays.
    z = {2, 0, {0, 50000, 0}};
    clear_log();
    ASSERT_EQ(cnc_wrsafetyzone(handle, 2, &count, &z), 0);
    EXPECT_EQ(param(16508), 50003);
    EXPECT_EQ(param(16509), 49997);
    // Every write carries the zone axis's decimal places.
    for (const Written& w : written()) EXPECT_EQ(w.decimals, width[0].decimals);
}

TEST_F(PunchZones, AFailingItemStopsTheZoneAndNamesItself) {
    start();
    SafetyZoneRecord z[2] = {{7, 0, {11, 22, 33}}, {3, 0, {44, 1000000000, 0}}};
    int16_t count = 2;
    clear_log();
    EXPECT_EQ(cnc_wrsafetyzone(handle, 1, &count, z), 5);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(h()->DetailError.wNumber, 2);
    EXPECT_EQ(h()->DetailError.wDataNumber, 2);
    EXPECT_EQ(param(16509), 44);  // zone 2's item 1 went in before item 2 failed
    EXPECT_EQ(param(16508), 20500);

    ToolZoneRecord t{3, 0, {5, -1}};
    count = 1;
    EXPECT_EQ(cnc_wrtoolzone(handle, 3, &count, &t), 5);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(h()->DetailError.wNumber, 2);
    EXPECT_EQ(h()->DetailError.wDataNumber, 3);
    EXPECT_EQ(param(16521), 5);
}

// Without a zone axis the writes keep their starting 3 places; tool zones
// start there too.
TEST_F(PunchZones, WritesWithoutAZoneAxisCarryThreePlaces) {
    sim::PunchModel m;
    m.zone_axis = 50;
    start(m);
    SafetyZoneRecord s{4, 0, {0, 0, 9}};
    ToolZoneRecord t{1, 0, {12, 0}};
    int16_t count = 1;
    clear_log();
    ASSERT_EQ(cnc_wrsafetyzone(handle, 1, &count, &s), 0);
    ASSERT_EQ(cnc_wrtoolzone(handle, 1, &count, &t), 0);
    EXPECT_EQ(written(), (std::vector<Written>{{16507, 9, 3}, {16517, 12, 3}}));
}

TEST_F(PunchZones, SetZone) {
    sim::PunchModel m;
    m.set_zone = 12;
    start(m);
    int16_t zone = 0;
    ASSERT_EQ(cnc_rdsetzone(handle, &zone), 0);
    EXPECT_EQ(zone, -1);
    clear_log();
    EXPECT_EQ(cnc_wrsetzone(handle, 9), 5);
    EXPECT_EQ(cnc_wrsetzone(handle, -1), 5);
    EXPECT_TRUE(log().empty());
    ASSERT_EQ(cnc_wrsetzone(handle, 8), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(sim::payload_u32(log()[0], 0), 8u);
    ASSERT_EQ(cnc_rdsetzone(handle, &zone), 0);
    EXPECT_EQ(zone, 8);
}

TEST_F(PunchZones, ActiveToolZone) {
    struct Case {
        uint16_t stored;  // the controller's 0-based number
        uint8_t counts;
        int16_t result;
    };
    const Case cases[] = {{1, 0x30, 0}, {15, 0x30, 0}, {16, 0x30, 1}, {12, 0x10, 1}, {0xFFFF, 0x30, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        sim::PunchModel m;
        m.active_zone = c.stored;
        m.zone_counts = c.counts;
        start(m);
        ActiveToolZoneRecord r{-9, 0, {-9, -9}};
        EXPECT_EQ(cnc_rdacttlzone(handle, &r), c.result);
        if (c.result == 0) {
            const int z = c.stored + 1;
            EXPECT_EQ(r.wZone, z);
            EXPECT_EQ(r.iItem[0], 100 * z);
            EXPECT_EQ(r.iItem[1], 100 * z + 50);
        } else {
            EXPECT_EQ(r.wZone, -9);
        }
    }
}

TEST_F(PunchZones, WithoutTheZoneFlagNothingIsRead) {
    sim::PunchModel m;
    m.zones = false;
    start(m);
    SafetyZoneRecord s{};
    ToolZoneRecord t{};
    ActiveToolZoneRecord a{};
    int16_t count = 1, zone = 0;
    clear_log();
    EXPECT_EQ(cnc_rdsafetyzone(handle, 1, &count, &s), 6);
    EXPECT_EQ(cnc_wrsafetyzone(handle, 1, &count, &s), 6);
    EXPECT_EQ(cnc_rdtoolzone(handle, 1, &count, &t), 6);
    EXPECT_EQ(cnc_wrtoolzone(handle, 1, &count, &t), 6);
    EXPECT_EQ(cnc_rdsetzone(handle, &zone), 6);
    EXPECT_EQ(cnc_wrsetzone(handle, 1), 6);
    EXPECT_EQ(cnc_rdacttlzone(handle, &a), 6);
    EXPECT_TRUE(log().empty());
}

}  // namespace
