// Feed, spindle speed, per-spindle data and the background axis status.
#include <gtest/gtest.h>

#include <cstring>

#include "src/state/feed_spindle.h"
#include "tests/state/state_fixture.h"

namespace {

using statetest::StateTest;

class FeedSpindleTest : public StateTest {};

// Fills every byte with 0x55, so an untouched 16-bit field reads 0x5555 and an untouched 32-bit
// field 0x55555555.
SpindleDataRecord filled() {
    SpindleDataRecord r;
    std::memset(&r, 0x55, sizeof r);
    return r;
}

TEST_F(FeedSpindleTest, FeedAndSpeed) {
    start(sim::make_node(1, 3, 2));
    sim::table_put_u32(node(), 8, 0, 1234);
    sim::put_spindle_u32(node(), model, 9, 8, 0, 0, 0, 4000);
    sim::put_spindle_u32(node(), model, 9, 8, 0, 0, 1, 5000);
    // The 7 in the second field is a marker: the call must fill only the data field.
    ActualValueRecord feed{7, 0}, speed{7, 0};
    ASSERT_EQ(cnc_actf(handle, &feed), 0);
    EXPECT_EQ(feed.iData, 1234);
    EXPECT_EQ(feed.iUnused, 7);
    ASSERT_EQ(cnc_acts(handle, &speed), 0);
    EXPECT_EQ(speed.iData, 4000);
    SpindleDataRecord r = filled();
    ASSERT_EQ(cnc_acts2(handle, 0, &r), 0);
    EXPECT_EQ(r.u.iData[0], 4000) << "spindle 0 is the current spindle";
    // The argument -1 reads all spindles. The path has two, so entries 0 and 1 are written and
    // entry 2 keeps the fill.
    ASSERT_EQ(cnc_acts2(handle, -1, &r), 0);
    EXPECT_EQ(r.u.iData[1], 5000);
    EXPECT_EQ(r.u.iData[2], 0x55555555);

    // Without the tables: no feed, but a speed of 0.
    start(model, {}, {8, 9});
    // Any nonzero value would do: the 0 expected below must come from the call, which succeeds
    // without its table, while the feed call returns -7.
    speed.iData = 9;
    EXPECT_EQ(cnc_actf(handle, &feed), -7);
    ASSERT_EQ(cnc_acts(handle, &speed), 0);
    EXPECT_EQ(speed.iData, 0);
}

TEST_F(FeedSpindleTest, SpindleDataByKind) {
    start(sim::make_node(1, 3, 2), {}, {174});  // loads from data table 36
    for (int s = 0; s < 2; ++s) {
        // Load, maximum speed and gear share one 12-byte entry per spindle, at offsets 0, 4 and 8.
        // Distinct tens show at once if a call reads the wrong offset.
        sim::put_spindle_u32(node(), model, 36, 12, 0, 0, s, 10 + s);  // load
        sim::put_spindle_u32(node(), model, 36, 12, 4, 0, s, 20 + s);  // maximum speed
        sim::put_spindle_u32(node(), model, 36, 12, 8, 0, s, 30 + s);  // gear
    }
    // The three calls have the same signature, so one loop covers them. The base is the value of
    // the first spindle; the second has base + 1.
    struct Case {
        int16_t (*fn)(uint16_t, int16_t, SpindleDataRecord*);
        int16_t base;
    } const cases[] = {{cnc_rdspload, 10}, {cnc_rdspmaxrpm, 20}, {cnc_rdspgear, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        SpindleDataRecord r = filled();
        ASSERT_EQ(c.fn(handle, -1, &r), 0);
        EXPECT_EQ(r.wSpindle, -1);
        EXPECT_EQ(r.wUnused, 0x5555);
        EXPECT_EQ(r.u.wData[0], c.base);
        EXPECT_EQ(r.u.wData[1], c.base + 1);
        EXPECT_EQ(r.u.wData[2], 0x5555);
        // Valid arguments are the spindles 1 and 2 and -1 for all. Both 3 and -2 are refused with
        // 3.
        EXPECT_EQ(c.fn(handle, 3, &r), 3);
        EXPECT_EQ(c.fn(handle, -2, &r), 3);
    }
    SpindleDataRecord r = filled();
    EXPECT_EQ(cnc_rdspload(handle, 1, nullptr), 5);
    ScaledValue v[32];
    uint32_t count = 32;
    // Kind 8 is refused with 4 even though the count is large enough.
    EXPECT_EQ(state::read_spindle_data(testsupport::record(handle), 8, 1, &count, v), 4);
    // Seven entries are refused with 2 when all spindles are asked for, although the path has only
    // two: the room needed does not follow the path's own count.
    count = 7;
    EXPECT_EQ(state::read_spindle_data(testsupport::record(handle), 0, -1, &count, v), 2);

    // With no spindle on the path, even number 1 gives 6 rather than the 3 of a number out of
    // range.
    start(sim::make_node(1, 3, 0));
    EXPECT_EQ(cnc_rdspgear(handle, 1, &r), 6);
}

TEST_F(FeedSpindleTest, CurrentSpindleAndItsFeedAxis) {
    // Taken as signed bytes, 255 is -1 and 254 is -2. The second axis therefore feeds spindle 1
    // and the third axis spindle 2.
    start(sim::make_node(1, 3, 2), {statetest::axis_param(1023, {0, 255, 254})});
    uint16_t spindle = 77, path = 77;
    sim::table_put_u32(node(), 40, 28, 1);
    ASSERT_EQ(cnc_rdactspdl(handle, &spindle, &path), 0);
    EXPECT_EQ(spindle, 1);
    EXPECT_EQ(path, 0);
    // The path has two spindles, so 5 names none of them. The call returns 9 and leaves both
    // outputs at the marker 77.
    sim::table_put_u32(node(), 40, 28, 5);
    spindle = path = 77;
    EXPECT_EQ(cnc_rdactspdl(handle, &spindle, &path), 9);
    EXPECT_EQ(spindle, 77);
    EXPECT_EQ(path, 77);

    // Spindle 1 (node-wide 0) is fed by the axis whose parameter holds -1.
    sim::put_axis_u32(node(), model, 108, 8, 0, 0, 1, 777);
    // Only the low half, 5, is stored. The 1 in the upper half would show up in the two bytes
    // after it if the whole word were copied.
    sim::put_axis_u32(node(), model, 108, 8, 4, 0, 1, 0x00010005);
    SpindleFeedRecord f;
    std::memset(&f, 0x55, sizeof f);
    ASSERT_EQ(cnc_rdspdlfeed(handle, 1, &f), 0);
    EXPECT_EQ(f.iFeed, 777);
    EXPECT_EQ(f.wValue, 5);
    EXPECT_EQ(f.wUnwritten, 0x5555) << "only six bytes are written";
    sim::put_axis_u32(node(), model, 108, 8, 0, 0, 2, 888);
    ASSERT_EQ(cnc_rdspdlfeed(handle, 2, &f), 0);
    EXPECT_EQ(f.iFeed, 888);
    EXPECT_EQ(cnc_rdspdlfeed(handle, 0, &f), 4);
    EXPECT_EQ(cnc_rdspdlfeed(handle, 9, &f), 4);

    // No axis has a negative parameter now, so a valid spindle number finds no feeding axis and
    // the result is -6, not the 4 of a bad number.
    start(model, {statetest::axis_param(1023, {0, 0, 0})});
    EXPECT_EQ(cnc_rdspdlfeed(handle, 1, &f), -6);
}

TEST_F(FeedSpindleTest, CssWordsAndBackgroundAxisStatus) {
    start(sim::make_node(1, 4, 1));
    sim::table_put_u32(node(), 72, 0, 1);
    sim::table_put_u32(node(), 72, 4, 2);
    sim::table_put_u32(node(), 72, 8, 3);
    SpindleCssRecord css{};
    ASSERT_EQ(cnc_rdspcss(handle, &css), 0);
    EXPECT_EQ(css.dwWords[0], 1u);
    EXPECT_EQ(css.dwWords[2], 3u);

    for (int a = 0; a < 4; ++a) sim::put_bg_status_word(node(), model, 0, a, 0x100u + static_cast<uint32_t>(a));
    uint32_t words[100];
    std::memset(words, 0x55, sizeof words);
    int16_t count = 0;
    // A count of 0 is an error, unlike a negative one, which asks for all axes.
    EXPECT_EQ(cnc_rdaxisstatus_bg(handle, &count, words), 2);
    count = 100;
    ASSERT_EQ(cnc_rdaxisstatus_bg(handle, &count, words), 0);
    // The count goes in as the room in the buffer and comes back as the number of words stored, so
    // it has to be set again before each call.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(words[3], 0x103u);
    EXPECT_EQ(words[4], 0x55555555u);
    count = 2;
    ASSERT_EQ(cnc_rdaxisstatus_bg(handle, &count, words), 0);
    EXPECT_EQ(count, 2);
    // With -1 the call learns nothing about the buffer's size, so the caller must have room for
    // every axis of the path.
    count = -1;
    ASSERT_EQ(cnc_rdaxisstatus_bg(handle, &count, words), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(cnc_rdaxisstatus_bg(handle, nullptr, words), 5);
}

}  // namespace
