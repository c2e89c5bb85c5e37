// Guarded reads over several records (all-axes positions, group positions,
// maintenance guidance), the next-distance, five-axis and point-table
// readers, and the link-fault sweep of every motion reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/frame/guard.h"
#include "tests/datatables/motion_fixture.h"

namespace {

using motiontest::MotionTest;

using AllFn = int32_t (*)(int32_t, uint32_t*, int32_t*, int32_t*, uint32_t, LibHandle*, int32_t);

// One all-axes reader with the data table its values lie in and the number of the sequence counter
// that guards them. Plain and scaled readers share both, and the scaled ones are compared with the
// same raw words, so the model must not scale path 1's axes.
struct AllAxesCase {
    const char* name;
    AllFn read;
    int table;
    uint32_t counter;
};

const AllAxesCase kAllAxes[] = {
    {"abs_pos_all", dt::read_dt_abs_pos_all, 5, 5},
    {"abs_pos_all_scaled", dt::read_dt_abs_pos_all_scaled, 5, 5},
    {"dist_to_go_all", dt::read_dt_dist_to_go_all, 7, 6},
    {"dist_to_go_all_scaled", dt::read_dt_dist_to_go_all_scaled, 7, 6},
    {"mach3_pos_a", dt::read_dt_mach3_pos_a, 39, 2},
    {"mach3_pos_b", dt::read_dt_mach3_pos_b, 151, 3},
};

constexpr int kPath = 1;  // 4 axes, node-wide 3 .. 6
// Fills outputs before a call. A slot that still holds it was not written; it is the same 0xEE
// pattern that the memset calls below use.
constexpr uint32_t kSentinel = 0xEEEEEEEE;

// Expected values are taken straight from the simulated controller's memory, and the transfer log,
// switched on around a call, shows which records and counters that call read and how often.
class SequencedViews : public MotionTest {
   protected:
    // Outputs of an all-axes read. One slot beyond the largest path is kept, so that the value
    // after the last axis can be checked for any path size.
    struct Arrays {
        uint32_t count = kSentinel;
        std::vector<int32_t> values = std::vector<int32_t>(dt::kMaxPathAxes + 1, int32_t(kSentinel));
        std::vector<int32_t> decimals = std::vector<int32_t>(dt::kMaxPathAxes + 1, int32_t(kSentinel));
        bool untouched() const {
            for (size_t i = 0; i < values.size(); ++i) {
                if (values[i] != int32_t(kSentinel) || decimals[i] != int32_t(kSentinel)) return false;
            }
            return count == kSentinel;
        }
    };
    // Link address of an axis's 8-byte entry, value first and decimals at +4. Axis 2 of path 1 is
    // node-wide axis 5, so its entry starts at +40.
    uint32_t value_link(int table, int path, int axis) {
        return sim::table_address(node(), table) + 8u * sim::node_axis_index(model, path, axis);
    }
    void expect_path_values(const Arrays& a, int table, int path, uint32_t n) {
        // ASSERT leaves just this helper, not the test that called it; it keeps the loop from
        // running with a wrong count.
        ASSERT_EQ(a.count, n);
        for (uint32_t j = 0; j < n; ++j) {
            EXPECT_EQ(uint32_t(a.values[j]), u32_at(value_link(table, path, int(j)))) << j;
            EXPECT_EQ(uint32_t(a.decimals[j]), u32_at(value_link(table, path, int(j)) + 4)) << j;
        }
        EXPECT_EQ(uint32_t(a.values[n]), kSentinel);
    }
};

// ---- All axes of a path as one guarded copy ----

TEST_F(SequencedViews, AllAxesReadersCopyThePathsAxesInOrderUnderTheirCounter) {
    // Both negative axis numbers ask for the whole path, and both give axes 0 to 3 in order. The
    // log brackets the call alone, so that the counter reads found in it belong to that call.
    for (const AllAxesCase& c : kAllAxes) {
        for (int32_t all : {-1, -7}) {
            SCOPED_TRACE(std::string(c.name) + " axis " + std::to_string(all));
            Arrays a;
            log_on();
            ASSERT_EQ(c.read(all, &a.count, a.values.data(), a.decimals.data(), 5, h(), kPath), dt::kDone);
            log_off();
            expect_path_values(a, c.table, kPath, 4);
            EXPECT_EQ(counter_reads(kPath, c.counter), 2u);  // before and after the copy
            // Path 0's counter says nothing about path 1's values, so it must not be read instead.
            EXPECT_EQ(counter_reads(0, c.counter), 0u);
        }
        // One axis is read without the counter.
        Arrays one;
        log_on();
        ASSERT_EQ(c.read(2, &one.count, one.values.data(), one.decimals.data(), 1, h(), kPath), dt::kDone);
        log_off();
        EXPECT_EQ(one.count, 1u);
        EXPECT_EQ(uint32_t(one.values[0]), u32_at(value_link(c.table, kPath, 2)));
        EXPECT_EQ(counter_reads(kPath, c.counter), 0u);
    }
}

TEST_F(SequencedViews, MachinePositionTypeBFallsBackToTable6UnderTheSameCounter) {
    // Without table 151 the values come from table 6, while counter 3, the one listed for table
    // 151, keeps guarding the copy.
    start({151});
    Arrays a;
    log_on();
    ASSERT_EQ(dt::read_dt_mach3_pos_b(-1, &a.count, a.values.data(), a.decimals.data(), 4, h(), kPath), dt::kDone);
    log_off();
    expect_path_values(a, 6, kPath, 4);
    EXPECT_EQ(counter_reads(kPath, 3), 2u);
    start({151, 6});
    EXPECT_EQ(dt::read_dt_mach3_pos_b(-1, &a.count, a.values.data(), a.decimals.data(), 4, h(), kPath), dt::kAbsent);
}

TEST_F(SequencedViews, AllAxesReadFailingOnTheThirdAxisReturnsBeforeReadingAnyValue) {
    // The directory becomes unusable once the second axis is mapped, so the
    // check of the third one fails.
    const uint32_t row = sim::table_address(node(), 41) + 4u * 32 * kPath;
    // Fires on the map read of axis 1, at row + 4. Axes 0 and 1 are mapped by then, and the empty
    // directory makes the check for axis 2 fail.
    ctrl().after_read =
        sim::on_read_of(0, row + 4 * 1, 4, [](sim::NodeSim& n, uint64_t) { sim::set_directory_count(n, 0); });
    Arrays a;
    log_on();
    EXPECT_EQ(dt::read_dt_abs_pos_all(-1, &a.count, a.values.data(), a.decimals.data(), 4, h(), kPath), dt::kAbsent);
    log_off();
    // The hook goes first; otherwise it could still empty the directory that the next line
    // restores.
    ctrl().after_read = nullptr;
    sim::set_directory_count(node(), sim::kDirectoryEntries);
    EXPECT_TRUE(a.untouched());
    // Seven entries of 8 bytes are node-wide axes 0 to 6: path 0's three and path 1's four. No
    // read among them, and none of the counter, shows that the axes are checked before the copy
    // begins.
    EXPECT_EQ(reads_within(sim::table_address(node(), 5), 8 * 7), 0u);
    EXPECT_EQ(counter_reads(kPath, 5), 0u);
}

TEST_F(SequencedViews, AllAxesReadRefusesMoreAxesThanItsArraysOrTheLibraryHold) {
    // A path of 4 axes does not fit a caller's capacity of 3 or 0. A path of 73 axes would fit the
    // stated capacity of 100, so there it is the library's own limit that has to refuse the read.
    const struct {
        uint32_t path_axes;  // data table 40 +8 of the path
        uint32_t capacity;
    } cases[] = {{4, 3}, {4, 0}, {73, 100}, {0xFFFFFFFF, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.path_axes) + " axes, capacity " + std::to_string(c.capacity));
        sim::table_put_u32(node(), 40, 56 * kPath + 8, c.path_axes);
        Arrays a;
        log_on();
        EXPECT_EQ(dt::read_dt_abs_pos_all(-1, &a.count, a.values.data(), a.decimals.data(), c.capacity, h(), kPath),
                  dt::kTooSmall);
        log_off();
        EXPECT_TRUE(a.untouched());
        EXPECT_EQ(reads_within(sim::table_address(node(), 5), 8 * 7), 0u);
    }
    // A capacity of 0 refuses one axis too.
    sim::table_put_u32(node(), 40, 56 * kPath + 8, 4);
    Arrays a;
    EXPECT_EQ(dt::read_dt_abs_pos_all(0, &a.count, a.values.data(), a.decimals.data(), 0, h(), kPath), dt::kTooSmall);
    EXPECT_TRUE(a.untouched());
}

TEST_F(SequencedViews, CounterStillOddAfterAThousandReadsGivesUpWithoutCopying) {
    // The 999 case: 999 odd reads, one even read that lets the copy start and one after it make
    // 1001 counter reads and one copy. With 1000 odd reads the limit is reached first, so no value
    // is read.
    const struct {
        uint64_t odd_reads;
        int32_t result;
        size_t counter_reads;
        size_t copies;
    } cases[] = {{999, dt::kDone, 1001, 1}, {1000, dt::kInconsistent, 1000, 0}};
    const uint32_t first_value = value_link(5, kPath, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.odd_reads);
        // An odd counter means that the controller is in the middle of an update.
        sim::set_sequence_byte(node(), kPath, 5, 7);
        ctrl().after_read = sim::counter_settles_after(0, node(), kPath, 5, c.odd_reads);
        Arrays a;
        log_on();
        EXPECT_EQ(dt::read_dt_abs_pos_all(-1, &a.count, a.values.data(), a.decimals.data(), 4, h(), kPath), c.result);
        log_off();
        ctrl().after_read = nullptr;
        EXPECT_EQ(counter_reads(kPath, 5), c.counter_reads);
        EXPECT_EQ(reads_at(first_value, 4), c.copies);
        if (c.result != dt::kDone) {
            EXPECT_TRUE(a.untouched());
        }
    }
}

TEST_F(SequencedViews, ACopyTornAThousandTimesGivesUpWithTheLastCopyInPlace) {
    // A torn pass is one where the counter moves while the values are read. After 999 of them the
    // 1000th pass is good and the read succeeds; after 1000 there is no further pass. Both cases
    // therefore make 1000 copies and differ in the result.
    const struct {
        uint64_t torn;
        int32_t result;
        size_t copies;
    } cases[] = {{999, dt::kDone, 1000}, {1000, dt::kInconsistent, 1000}};
    const uint32_t first_value = value_link(7, kPath, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.torn);
        sim::set_sequence_byte(node(), kPath, 6, 0);
        ctrl().after_read = sim::counter_moves_on_read_of(0, kPath, 6, first_value, 4, c.torn);
        Arrays a;
        log_on();
        EXPECT_EQ(dt::read_dt_dist_to_go_all(-1, &a.count, a.values.data(), a.decimals.data(), 4, h(), kPath),
                  c.result);
        log_off();
        ctrl().after_read = nullptr;
        EXPECT_EQ(reads_at(first_value, 4), c.copies);
        EXPECT_EQ(counter_reads(kPath, 6), 2 * c.copies);
        EXPECT_EQ(uint32_t(a.values[3]), u32_at(value_link(7, kPath, 3)));  // the last pass's copy
        // After a failure the values may hold a torn copy. The count is what stays unwritten, so
        // callers have to go by the result before they use the values.
        EXPECT_EQ(a.count, c.result == dt::kDone ? 4u : kSentinel);
    }
}

TEST_F(SequencedViews, WithoutTable148TheFirstCopyIsTaken) {
    start({148});
    Arrays a;
    log_on();
    ASSERT_EQ(dt::read_dt_abs_pos_all(-1, &a.count, a.values.data(), a.decimals.data(), 4, h(), kPath), dt::kDone);
    log_off();
    expect_path_values(a, 5, kPath, 4);
    // One read of the first value: there was a single pass and no repeat.
    EXPECT_EQ(reads_at(value_link(5, kPath, 0), 4), 1u);
}

// ---- Next distance: the path's record, by the unmapped axis number ----

TEST_F(SequencedViews, NextDistanceChecksTheLengthBeforeWritingAnything) {
    // The length needed is 4 bytes plus 8 per axis. For all axes it must be at least 4 + 8 * 4 =
    // 36, so 35 fails while the roomier 388 passes; for one axis it must be exactly 12. INT32_MIN
    // must not pass as a huge unsigned length. Of the negative axis numbers tried, -1 is accepted
    // and -2 refused, where the all-axes readers above take even -7.
    const struct {
        int32_t axis;
        int32_t length;
        uint32_t capacity;
        int32_t result;
    } cases[] = {
        {-1, 4 + 8 * 4, 4, 0},   {-1, 4 + 8 * 4 - 1, 48, -4},
        {-1, 388, 48, 0},        {-1, 388, 3, -4},
        {-1, INT32_MIN, 48, -4}, {3, 12, 1, 0},
        {3, 13, 1, -4},          {3, 11, 1, -4},
        {0, 12, 0, -4},          {4, 12, 1, -2},
        {-2, 388, 48, -2},
    };
    for (int table : {100, 119}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("table " + std::to_string(table) + " axis " + std::to_string(c.axis) + " length " +
                         std::to_string(c.length) + " capacity " + std::to_string(c.capacity));
            auto read = table == 100 ? dt::read_dt_next_distance : dt::read_dt_next_distance_bg;
            Arrays a;
            EXPECT_EQ(read(c.axis, c.length, &a.count, a.values.data(), a.decimals.data(), c.capacity, h(), kPath),
                      c.result);
            if (c.result != 0) {
                EXPECT_TRUE(a.untouched());
                continue;
            }
            // One record of 256 bytes per path: 32 values of 4 bytes, then 32 decimals from +128.
            // The axis number is used as it stands within the path's record, so no node-wide index
            // enters the address.
            const uint32_t record = sim::table_address(node(), table) + 256 * kPath;
            const uint32_t first = c.axis < 0 ? 0 : uint32_t(c.axis);
            const uint32_t n = c.axis < 0 ? 4 : 1;
            ASSERT_EQ(a.count, n);
            for (uint32_t j = 0; j < n; ++j) {
                EXPECT_EQ(uint32_t(a.values[j]), u32_at(record + 4 * (first + j)));
                EXPECT_EQ(uint32_t(a.decimals[j]), u32_at(record + 128 + 4 * (first + j)));
            }
            EXPECT_EQ(uint32_t(a.values[n]), kSentinel);
        }
    }
}

TEST_F(SequencedViews, NextDistanceRefusesAxesPastTheThirtyTwoItsRecordHolds) {
    // Says 33 axes, so that neither the axis number nor the length is what refuses the reads
    // below: 4 + 8 * 33 is long enough and axis 32 belongs to the path.
    sim::table_put_u32(node(), 40, 56 * kPath + 8, 33);
    Arrays a;
    EXPECT_EQ(dt::read_dt_next_distance(-1, 4 + 8 * 33, &a.count, a.values.data(), a.decimals.data(), 48, h(), kPath),
              dt::kPastEnd);
    // The value of axis 32 would be at +128, which is the decimals word of axis 0.
    EXPECT_EQ(dt::read_dt_next_distance(32, 12, &a.count, a.values.data(), a.decimals.data(), 48, h(), kPath),
              dt::kPastEnd);
    EXPECT_TRUE(a.untouched());
}

TEST_F(SequencedViews, ScaledNextDistanceScalesEachValueByItsMappedAxisWord) {
    const uint32_t record = sim::table_address(node(), 100) + 256 * kPath;
    // The values are -5, -6, -7 and -8. Bit 28 of the axis word halves, so axis 1 gives -3; bit 29
    // doubles, so axis 3 gives -16. Axes 0 and 2 keep their values.
    for (uint32_t j = 0; j < 4; ++j) put_u32_at(record + 4 * j, uint32_t(-5 - int32_t(j)));
    sim::put_scaling_word(node(), model, kPath, 1, 1u << 28);
    sim::put_scaling_word(node(), model, kPath, 3, 1u << 29);
    Arrays a;
    ASSERT_EQ(dt::read_dt_next_distance_scaled(-1, 388, &a.count, a.values.data(), a.decimals.data(), 48, h(), kPath),
              dt::kDone);
    EXPECT_EQ(std::vector<int32_t>(a.values.begin(), a.values.begin() + 4), (std::vector<int32_t>{-5, -3, -7, -16}));
    ASSERT_EQ(dt::read_dt_next_distance_scaled(1, 12, &a.count, a.values.data(), a.decimals.data(), 1, h(), kPath),
              dt::kDone);
    EXPECT_EQ(a.values[0], -3);
    start({65});
    EXPECT_EQ(dt::read_dt_next_distance_scaled(1, 12, &a.count, a.values.data(), a.decimals.data(), 1, h(), kPath),
              dt::kAbsent);
}

// ---- Five-axis and 3-D tables ----

TEST_F(SequencedViews, FiveAxisItemsAreEntriesOfTheirSetAndPath) {
    using FiveAxisFn = int32_t (*)(int32_t, int32_t, int32_t*, int32_t*, LibHandle*, int32_t);
    const struct {
        const char* name;
        FiveAxisFn read;
        int table;
        int32_t per_set;
    } tables[] = {
        {"t84", dt::read_dt_5ax_t84, 84, 3}, {"t85", dt::read_dt_5ax_t85, 85, 3}, {"t86", dt::read_dt_5ax_t86, 86, 2},
        {"t87", dt::read_dt_5ax_t87, 87, 3}, {"t88", dt::read_dt_5ax_t88, 88, 5},
    };
    for (const auto& t : tables) {
        for (int32_t set = 1; set <= 2; ++set) {
            for (int32_t sub = 0; sub < t.per_set; ++sub) {
                SCOPED_TRACE(std::string(t.name) + " set " + std::to_string(set) + " sub " + std::to_string(sub));
                // Two sets per path, each of per_set entries. For table 88, path 1, set 2 and sub
                // 4 the entry is 10 + 5 + 4 = 19, at byte 152.
                const uint32_t entry = uint32_t(kPath * 2 * t.per_set + (set - 1) * t.per_set + sub);
                int32_t v = 0, d = 0;
                ASSERT_EQ(t.read(sub, set, &v, &d, h(), kPath), dt::kDone);
                EXPECT_EQ(uint32_t(v), sim::table_get_u32(node(), t.table, 8 * entry));
                EXPECT_EQ(uint32_t(d), sim::table_get_u32(node(), t.table, 8 * entry + 4));
            }
        }
        // Another set's or path's entries are not handed out.
        const int32_t outside[][2] = {{-1, 1}, {t.per_set, 1}, {0, 0}, {0, 3}};
        // Each pair would reach a neighbour's entry by the formula above. With 3 per set, sub 3 of
        // set 1 is entry 9, the first of set 2; sub -1 is entry 5 and set 0 is entry 3, both of
        // path 0; set 3 is entry 12, past path 1.
        for (const auto& o : outside) {
            SCOPED_TRACE(std::string(t.name) + " sub " + std::to_string(o[0]) + " set " + std::to_string(o[1]));
            int32_t v = 7, d = 7;
            EXPECT_EQ(t.read(o[0], o[1], &v, &d, h(), kPath), dt::kTooSmall);
            EXPECT_EQ(v, 7);
            EXPECT_EQ(d, 7);
        }
    }
    start({84});
    int32_t v = 0, d = 0;
    EXPECT_EQ(dt::read_dt_5ax_t84(0, 1, &v, &d, h(), 0), dt::kAbsent);
}

TEST_F(SequencedViews, AxisNumbersOfASetAreAllFiveOrNone) {
    uint16_t nums[6] = {9, 9, 9, 9, 9, 9};
    uint32_t count = 0;
    // Path 1 has 4 axes: its sets end in an empty slot.
    EXPECT_EQ(dt::read_dt_3d_axis_nums(kPath, 2, &count, nums, h()), dt::kOutOfRange);
    EXPECT_EQ(nums[0], 9);
    EXPECT_EQ(count, 0u);
    // A set with no empty slot. 0x7FFF is far above the path's axis count and is still handed out
    // as stored.
    const uint16_t set2[5] = {3, 0, 2, 1, 0x7FFF};
    // Ten numbers per path and five per set: path 1's set 2 starts at number 15, byte 30.
    for (uint32_t i = 0; i < 5; ++i) sim::table_put_u16(node(), 169, 2 * (10 * kPath + 5 + i), set2[i]);
    ASSERT_EQ(dt::read_dt_3d_axis_nums(kPath, 2, &count, nums, h()), dt::kDone);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::vector<uint16_t>(nums, nums + 6), (std::vector<uint16_t>{3, 0, 2, 1, 0x7FFF, 9}));
    // Sets are numbered 1 and 2, so 3 and 0 are the nearest refused.
    EXPECT_EQ(dt::read_dt_3d_axis_nums(kPath, 3, &count, nums, h()), dt::kOutOfRange);
    EXPECT_EQ(dt::read_dt_3d_axis_nums(kPath, 0, &count, nums, h()), dt::kOutOfRange);
}

// ---- Point-table status records ----

TEST_F(SequencedViews, PointTableRecordsAreCopiedFieldByFieldInTheControllersLayout) {
    // Axis 1 of path 1 (node-wide 4).
    dt::PtAxisStatus ax;
    std::memset(&ax, 0xEE, sizeof ax);
    // Number 2 counts from one: it is axis 1 of path 1, node-wide 4, and its record starts 48 * 4
    // bytes into the area.
    ASSERT_EQ(dt::read_dt_pt_axis_status(kPath, 0, 2, &ax, h()), dt::kDone);
    const uint32_t ar = sim::pointed_area(node(), 160, 4) + 48 * 4;
    // The 48-byte record has four 64-bit values to byte 31, then seven 16-bit words to byte 45.
    // The two bytes left over are not copied, so wUnused keeps its fill.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(ax.qwValue[i], node().get_u64(sim::space_of(ar), sim::offset_of(ar) + 8 * i));
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ax.wWord[i], u16_at(ar + 32 + 2 * i));
    EXPECT_EQ(ax.wUnused, 0xEEEE);

    // Spindle 1 of path 1 (node-wide 3).
    dt::PtSpindleStatus sp;
    std::memset(&sp, 0xEE, sizeof sp);
    ASSERT_EQ(dt::read_dt_pt_spindle_status(kPath, 0, 2, &sp, h()), dt::kDone);
    // Records of 56 bytes: 64-bit values at 0, 32-bit words at 32, 16-bit words at 44 and one byte
    // at 54. Byte 55 is not copied.
    const uint32_t sr = sim::pointed_area(node(), 161, 4) + 56 * 3;
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(sp.qwValue[i], node().get_u64(sim::space_of(sr), sim::offset_of(sr) + 8 * i));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(sp.dwWord[i], u32_at(sr + 32 + 4 * i));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(sp.wWord[i], u16_at(sr + 44 + 2 * i));
    EXPECT_EQ(sp.cByte, node().peek(sim::space_of(sr), sim::offset_of(sr) + 54));
    EXPECT_EQ(sp.cUnused, 0xEE);

    dt::PtAuxFuncStatus af;
    std::memset(&af, 0xEE, sizeof af);
    ASSERT_EQ(dt::read_dt_pt_axfunc_status(kPath, 0, &af, h()), dt::kDone);
    // One record per path, so there is no number to pass. The fields start at 0, 24 and 36 and end
    // at byte 51; the last four bytes of the 56 are not copied.
    const uint32_t fr = sim::pointed_area(node(), 162, 4) + 56 * kPath;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(af.qwValue[i], node().get_u64(sim::space_of(fr), sim::offset_of(fr) + 8 * i));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(af.dwWord[i], u32_at(fr + 24 + 4 * i));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(af.wWord[i], u16_at(fr + 36 + 2 * i));
    EXPECT_EQ(af.dwUnused, kSentinel);
}

TEST_F(SequencedViews, PointTableNumbersCountFromOneAndOtherKindsCopyNothing) {
    dt::PtAxisStatus ax;
    std::memset(&ax, 0xEE, sizeof ax);
    // Compares bytes rather than fields, so that the unused fields are covered too.
    const auto untouched = [](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<const uint8_t*>(p)[i] != 0xEE) return false;
        }
        return true;
    };
    // Kind 0 copies a record. For it the number must be 1 to 4, and 5 is one past path 1's axes.
    // Kinds 1 and 7 succeed and write nothing, so kDone alone does not mean that a record was
    // copied.
    const struct {
        int32_t kind, number, result;
    } cases[] = {{0, 0, -2}, {0, -3, -2}, {0, 5, -2}, {1, 1, 0}, {7, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " number " + std::to_string(c.number));
        EXPECT_EQ(dt::read_dt_pt_axis_status(kPath, c.kind, c.number, &ax, h()), c.result);
        EXPECT_TRUE(untouched(&ax, sizeof ax));
    }
    dt::PtSpindleStatus sp;
    std::memset(&sp, 0xEE, sizeof sp);
    EXPECT_EQ(dt::read_dt_pt_spindle_status(kPath, 0, 3, &sp, h()), dt::kOutOfRange);  // 2 spindles
    dt::PtAuxFuncStatus af;
    std::memset(&af, 0xEE, sizeof af);
    EXPECT_EQ(dt::read_dt_pt_axfunc_status(kPath, 1, &af, h()), dt::kDone);
    EXPECT_TRUE(untouched(&af, sizeof af));
    // A record base of 0: the controller offers no records.
    for (int t : {160, 161, 162}) sim::table_put_u32(node(), t, 4, 0);
    EXPECT_EQ(dt::read_dt_pt_axis_status(kPath, 0, 1, &ax, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_pt_spindle_status(kPath, 0, 1, &sp, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_pt_axfunc_status(kPath, 0, &af, h()), dt::kAbsent);
    EXPECT_TRUE(untouched(&ax, sizeof ax) && untouched(&sp, sizeof sp) && untouched(&af, sizeof af));
}

// ---- Group positions and their acknowledgement ----

class GroupPositions : public SequencedViews {
   protected:
    // 32 entries of 36 bytes make 1152, the offset of the state byte; the next group starts 4
    // bytes later.
    static constexpr uint32_t kGroupBytes = 1156;
    // State 1 marks a group as ready to be read; the reader's acknowledgement sets it back to 0.
    void set_state(uint32_t group, uint8_t state) {
        sim::table_put_bytes(node(), 192, group * kGroupBytes + 1152, &state, 1);
    }
    uint8_t state(uint32_t group) {
        const uint32_t a = sim::table_address(node(), 192) + group * kGroupBytes + 1152;
        return node().peek(sim::space_of(a), sim::offset_of(a));
    }
    uint32_t entry(uint32_t group, uint32_t i) {
        return sim::table_address(node(), 192) + group * kGroupBytes + 36 * i;
    }
    // Checks the end of an entry, which comes out the same for kinds 0, 1 and 2. cZero has to be 0
    // whatever the controller holds, so it is not compared with a byte of the entry.
    void expect_tail(const dt::GroupPosition& e, uint32_t at) {
        EXPECT_EQ(e.wWord, u16_at(at + 32));
        EXPECT_EQ(e.cByte, node().peek(sim::space_of(at), sim::offset_of(at) + 34));
        EXPECT_EQ(e.cZero, 0);
    }
};

TEST_F(GroupPositions, KindZeroReportsTheLowestReadyGroupAndAcknowledgesOnlyIt) {
    set_state(1, 1);
    set_state(2, 1);
    // Two reads with nothing set in between: clearing group 1 in the first is what lets the second
    // get to group 2.
    for (uint32_t expected_group : {1u, 2u}) {
        SCOPED_TRACE(expected_group);
        dt::GroupPosition e[4];
        std::memset(e, 0xEE, sizeof e);
        ASSERT_EQ(dt::read_dt_grppos(e, 3, h(), 0), dt::kDone);
        for (uint32_t i = 0; i < 3; ++i) {
            for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(e[i].dwWord[w], u32_at(entry(expected_group, i) + 4 * w));
            expect_tail(e[i], entry(expected_group, i));
        }
        EXPECT_EQ(e[3].dwWord[0], kSentinel);
        EXPECT_EQ(state(expected_group), 0);
        EXPECT_EQ(state(2), expected_group == 1 ? 1 : 0);  // the other ready group waits
        EXPECT_EQ(state(3), 0);
    }
    EXPECT_EQ(state(0), 0);
    dt::GroupPosition e{};
    EXPECT_EQ(dt::read_dt_grppos(&e, 1, h(), 0), dt::kAbsent);  // none ready
}

TEST_F(GroupPositions, KindsOneAndTwoRepeatTheirPairOfGroupZero) {
    // No group is marked ready here: kinds 1 and 2 read group 0 without that, where kind 0 above
    // needs a ready group.
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        dt::GroupPosition e[2];
        std::memset(e, 0xEE, sizeof e);
        ASSERT_EQ(dt::read_dt_grppos(e, 2, h(), kind), dt::kDone);
        for (uint32_t i = 0; i < 2; ++i) {
            // Kind 1 takes the pair of words at +16 and kind 2 the pair at +24. The output has
            // room for four words, so the pair appears twice.
            const uint32_t pair = entry(0, i) + (kind == 1 ? 16 : 24);
            EXPECT_EQ(e[i].dwWord[0], u32_at(pair));
            EXPECT_EQ(e[i].dwWord[1], u32_at(pair + 4));
            EXPECT_EQ(e[i].dwWord[2], u32_at(pair));
            EXPECT_EQ(e[i].dwWord[3], u32_at(pair + 4));
            expect_tail(e[i], entry(0, i));
        }
    }
    // Sized for the refused call too, so that its count is true to the buffer and the refusal
    // comes from the group's own size.
    dt::GroupPosition e[dt::kGroupEntries + 1];
    EXPECT_EQ(dt::read_dt_grppos(e, 3, h(), 3), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_grppos(e, dt::kGroupEntries, h(), 1), dt::kDone);
    // More entries than a group holds would copy the next group's.
    EXPECT_EQ(dt::read_dt_grppos(e, dt::kGroupEntries + 1, h(), 1), dt::kPastEnd);
}

TEST_F(GroupPositions, AStuckCounterGivesUpAndAcknowledgesNothing) {
    // Ready, so that an acknowledgement would be due if the copy were taken.
    set_state(0, 1);
    // Odd and left so: the reader runs into its limit of 1000 counter reads.
    sim::set_sequence_byte(node(), 0, 7, 1);
    dt::GroupPosition e{};
    log_on();
    EXPECT_EQ(dt::read_dt_grppos(&e, 1, h(), 0), dt::kInconsistent);
    log_off();
    EXPECT_EQ(counter_reads(0, 7), 1000u);
    // The state may be cleared only after a consistent copy. A write here would give up the
    // group's positions before the caller had received them.
    EXPECT_EQ(ctrl().count(sim::Op::Write), 0u);
    EXPECT_EQ(state(0), 1);
}

// ---- Maintenance guidance ----

TEST_F(SequencedViews, AlarmViewsCopyTheirFieldsAtTheControllersOffsets) {
    // A row of equal fields: count values of width bytes from offset on. The offset is the same in
    // the controller's record and in the view.
    struct Run {
        uint32_t offset;
        uint32_t width;
        uint32_t count;
    };
    // Views 1 and 2 share the 48-byte axis record, bytes 0 to 27 and 28 to 45; views 101 and 102
    // share the 36-byte spindle record, bytes 0 to 24 and 28 to 35. area_field is where table 197
    // holds the pointer to the records.
    const struct {
        int32_t view;
        int32_t index;
        uint32_t area_field;
        uint32_t record_bytes;
        int node_index;
        std::vector<Run> runs;
    } cases[] = {
        {1, 2, 4, 48, sim::node_axis_index(model, kPath, 2), {{0, 4, 4}, {16, 2, 6}}},
        {2, 2, 4, 48, sim::node_axis_index(model, kPath, 2), {{28, 2, 9}}},
        {101, 1, 12, 36, sim::node_spindle_index(model, kPath, 1), {{0, 4, 4}, {16, 2, 3}, {22, 1, 3}}},
        {102, 1, 12, 36, sim::node_spindle_index(model, kPath, 1), {{28, 1, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const uint32_t record = sim::pointed_area(node(), 197, c.area_field) + c.record_bytes * uint32_t(c.node_index);
        uint8_t want[sizeof(dt::MdgAlarmView)];
        // Bytes outside the runs are expected to keep the fill, so the memcmp below also catches a
        // field copied for the wrong view.
        std::memset(want, 0xEE, sizeof want);
        for (const Run& r : c.runs) {
            for (uint32_t i = 0; i < r.count; ++i) {
                const uint32_t at = r.offset + i * r.width;
                const uint32_t v = r.width == 4   ? u32_at(record + at)
                                   : r.width == 2 ? u16_at(record + at)
                                                  : node().peek(sim::space_of(record), sim::offset_of(record) + at);
                std::memcpy(want + at, &v, r.width);  // host order, little-endian
            }
        }
        dt::MdgAlarmView got;
        std::memset(&got, 0xEE, sizeof got);
        log_on();
        ASSERT_EQ(dt::read_dt_mdg_alarm_view(c.view, c.index, &got, h(), kPath), dt::kDone);
        log_off();
        EXPECT_EQ(std::memcmp(&got, want, sizeof want), 0);
        EXPECT_EQ(counter_reads(kPath, 8), 2u);
    }
}

TEST_F(SequencedViews, AlarmViewChecksItsIndexAreaAndCounter) {
    dt::MdgAlarmView v;
    std::memset(&v, 0xEE, sizeof v);
    EXPECT_EQ(dt::read_dt_mdg_alarm_view(1, 3, &v, h(), kPath), dt::kOutOfRange);  // 3 servo axes
    EXPECT_EQ(dt::read_dt_mdg_alarm_view(101, 2, &v, h(), kPath), dt::kOutOfRange);
    EXPECT_EQ(dt::read_dt_mdg_alarm_view(5, 0, &v, h(), kPath), dt::kDone);  // another view: nothing to copy
    sim::set_sequence_byte(node(), kPath, 8, 3);
    EXPECT_EQ(dt::read_dt_mdg_alarm_view(1, 0, &v, h(), kPath), dt::kInconsistent);
    // Even again; with the counter still odd the reads below could fail for that reason and prove
    // nothing about the empty pointers.
    sim::set_sequence_byte(node(), kPath, 8, 0);
    for (uint32_t field : {0u, 4u, 12u}) sim::table_put_u32(node(), 197, field, 0);
    EXPECT_EQ(dt::read_dt_mdg_alarm_view(5, 0, &v, h(), kPath), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_mdg_alarm_view(2, 0, &v, h(), kPath), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_mdg_alarm_view(102, 0, &v, h(), kPath), dt::kAbsent);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    for (size_t i = 0; i < sizeof v; ++i) ASSERT_EQ(b[i], 0xEE) << i;
}

// The count asked for is cut to the units the path has left, and the call still succeeds. The
// result does not tell how many values were written.
TEST_F(SequencedViews, LevelsStopAtThePathsLastUnit) {
    sim::NodeModel m = motiontest::two_path_model();
    // Four servo axes, so that path 1's axis class has units 0 to 3.
    m.paths[1].servo_axes = 4;
    start({}, m);
    // First 2 with count 5 leaves axes 2 and 3, so 2 values. First 3 with INT32_MAX gives 1; first
    // + count would overflow a 32-bit integer there. A start outside the units gives -2, while
    // count 0 or an unknown item or class gives -4. The pointer's place depends on item and class:
    // +20 and +36 for the axis class, +28 and +44 for the spindle class.
    const struct {
        int32_t item, unit_class, first, count, result;
        uint32_t area_field;
        int read;  // values read
    } cases[] = {
        {0, 0, 2, 5, 0, 20, 2},  {1, 0, 0, 4, 0, 36, 4},         {0, 1, 1, 3, 0, 28, 1},  {1, 1, 0, 2, 0, 44, 2},
        {0, 0, 4, 1, -2, 20, 0}, {0, 0, -1, 3, -2, 20, 0},       {0, 0, 0, 0, -4, 20, 0}, {2, 0, 0, 1, -4, 20, 0},
        {0, 2, 0, 1, -4, 20, 0}, {0, 0, 3, INT32_MAX, 0, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.unit_class) + " first " + std::to_string(c.first) +
                     " count " + std::to_string(c.count));
        std::vector<uint16_t> values(8, 0xEEEE);
        EXPECT_EQ(dt::read_dt_mdg_levels(c.item, c.unit_class, c.first, c.count, values.data(), h(), kPath), c.result);
        // For a refused start such as -1 this is no real unit. read is 0 there, so the loop below
        // fetches nothing from array and expects the fill in all slots.
        const int node_first = c.unit_class == 0 ? sim::node_axis_index(model, kPath, c.first)
                                                 : sim::node_spindle_index(model, kPath, c.first);
        const uint32_t array = sim::pointed_area(node(), 197, c.area_field) + 2 * uint32_t(node_first);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(values[size_t(i)], i < c.read ? u16_at(array + 2 * uint32_t(i)) : 0xEEEE) << i;
        }
    }
    sim::table_put_u32(node(), 197, 20, 0);
    uint16_t v = 0;
    EXPECT_EQ(dt::read_dt_mdg_levels(0, 0, 0, 1, &v, h(), kPath), dt::kAbsent);
}

// ---- Every reader passes the link-fault sweep ----

// The readers below in groups of neighbours, one test per group: each sweep
// stays well inside the time-out of a sanitizer run, and CTest spreads the
// groups over its jobs. Together the groups hold every reader once.
struct ReaderGroup {
    const char* name;
    size_t first, end;  // readers [first, end) of the list below
};
// The bounds are positions in the list of readers in the test below. A reader added to a group
// moves the end of that group and both bounds of the groups after it; the order of the list has to
// match.
constexpr ReaderGroup kReaderGroups[] = {
    {"AbsoluteRelativeMachineAndToGo", 0, 8},
    {"TablePositions", 8, 16},
    {"MoreTablePositions", 16, 24},
    {"BackgroundPositions", 24, 31},
    {"AllAxesPositions", 31, 37},
    {"AxisAttributesAndFeeds", 37, 45},
    {"SpindleStates", 45, 53},
    {"SpindleSignalsAndLoads", 53, 60},
    {"ServoAndConverterReadings", 60, 68},
    {"PartnersSyncAndBackgroundStatus", 68, 73},
    {"SafetyAndTuning", 73, 79},
    {"FiveAxisAndThreeDAxes", 79, 85},
    {"NextDistancesAndPathTableStatus", 85, 91},
    {"GroupPositionsAndAlarmViews", 91, 96},
};

class SequencedViewsSweep : public SequencedViews, public ::testing::WithParamInterface<ReaderGroup> {};

TEST_P(SequencedViewsSweep, ReadersPassTheLinkFaultSweep) {
    using namespace dt;
    close();                                      // a failed link spreads to every handle of the node
    sim::table_put_u32(node(), 3, 8 * 1 + 4, 0);  // spindles 0 and 1 of path 0: a pair
    sim::table_put_u32(node(), 3, 8 * 0 + 4, 0);
    sim::put_bg_status_word(node(), model, 0, 1, 1u << 6);
    // Bit 28 is the halving bit, so the scaled readers have work to do on axis 1.
    sim::put_scaling_word(node(), model, 0, 1, 1u << 28);
    // Shared outputs whose values are not checked: the sweep looks at results alone. The bodies
    // capture them by reference, so they are declared ahead of the list and live as long as it
    // does.
    int32_t v = 0, d = 0;
    uint32_t w = 0, w2 = 0, w3 = 0, n = 0, sig[4] = {};
    uint16_t half = 0, nums[5] = {}, levels[4] = {};
    uint8_t b = 0, b2 = 0;
    int32_t vs[dt::kMaxPathAxes], ds[dt::kMaxPathAxes];
    PtAxisStatus pa{};
    PtSpindleStatus ps{};
    PtAuxFuncStatus pf{};
    GroupPosition gp[2] = {};
    MdgAlarmView mv{};
    using Body = std::function<int32_t(LibHandle*)>;
    // Each body makes one reader call and gives back its result. read_dt_axis_decimals returns a
    // number instead, so its body turns a positive one into 0 and the rest into 1.
    const std::vector<Body> bodies = {
        [&](LibHandle* h) { return read_dt_abs_pos(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_abs_pos_scaled(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_rel_pos(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_rel_pos_scaled(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_mach_pos(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_mach_pos_scaled(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_dist_to_go(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_dist_to_go_scaled(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t10(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t11(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_prstr_pos_a(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_prstr_pos_b(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_brstr_pos_a(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_brstr_pos_b(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_hndintrpt(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t22(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t51(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t74(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t74_scaled(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t75(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t75_scaled(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_pos_t156(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_abs_pos_kzl(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_abs_pos_kzl_scaled(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_abs_pos_bg(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_rel_pos_bg(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_mach_pos_bg(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_abs_pos_bg_scaled(1, &v, &d, h, 0, 1); },
        [&](LibHandle* h) { return read_dt_rel_pos_bg_scaled(1, &v, &d, h, 0, 0); },
        [&](LibHandle* h) { return read_dt_mach_pos_bg_scaled(1, &v, &d, h, 0, 1); },
        [&](LibHandle* h) { return read_dt_mach_pos_alt(1, &v, &d, h, 0, 1); },
        [&](LibHandle* h) { return read_dt_abs_pos_all(-1, &n, vs, ds, dt::kMaxPathAxes, h, 0); },
        [&](LibHandle* h) { return read_dt_abs_pos_all_scaled(-1, &n, vs, ds, dt::kMaxPathAxes, h, 0); },
        [&](LibHandle* h) { return read_dt_dist_to_go_all(-1, &n, vs, ds, dt::kMaxPathAxes, h, 0); },
        [&](LibHandle* h) { return read_dt_dist_to_go_all_scaled(1, &n, vs, ds, dt::kMaxPathAxes, h, 0); },
        [&](LibHandle* h) { return read_dt_mach3_pos_a(-1, &n, vs, ds, dt::kMaxPathAxes, h, 0); },
        [&](LibHandle* h) { return read_dt_mach3_pos_b(-1, &n, vs, ds, dt::kMaxPathAxes, h, 0); },
        [&](LibHandle* h) { return read_dt_axis_attr(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_axis_attr2(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_axis_decimals(h, 1) > 0 ? 0 : 1; },
        [&](LibHandle* h) { return read_dt_act_feed(&v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_speed_t89(&v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_speed_t155(&v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_speed_t186(&w, &d, &b, h, 0); },
        [&](LibHandle* h) { return read_dt_spcss(&w, &w2, &w3, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_attr(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_act_spindle_speed(-1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_adcnv_spindle(1, &half, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_opmode(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_poserr(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_poserrz(-1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_synerr(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_alarm(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_ctrl_di(1, sig, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_ctrl_do(1, sig, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_load_rpm_gear(1, &w, &w2, &w3, h, 0); },
        [&](LibHandle* h) { return read_dt_spmeter_t48(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_t49(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_pair_t50(1, &w, &w2, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_load_torque(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_adcnv_axis(1, &half, h, 0); },
        [&](LibHandle* h) { return read_dt_servo_loop_gain(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_servo_current(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_servo_current2(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_servo_speed(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_axis_load_torque(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_adcnv_general(1, &half, h, 0); },
        [&](LibHandle* h) { return read_dt_jogdrun_feed(1, &w, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_spindle_partner(1, &v, h); },
        [&](LibHandle* h) { return read_dt_spindle_sync_errs(&v, &d, &v, h, 0); },
        [&](LibHandle* h) { return scale_bg_position(1, &v, h, 0, 1, 6); },
        [&](LibHandle* h) { return read_dt_axis_status_bg(1, &w, h, 0); },
        [&](LibHandle* h) { return read_dt_spdl_feed(1, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_safety_axis_a(0, 1, &w, &w2, h); },
        [&](LibHandle* h) { return read_dt_safety_axis_b(0, 1, &w, &w2, h); },
        [&](LibHandle* h) { return read_dt_safety_axis_c(0, 1, &w, &w2, h); },
        [&](LibHandle* h) { return read_dt_safety_spindle(0, 1, &w, &w2, h); },
        [&](LibHandle* h) { return read_dt_safety_scale_flag(h, &b); },
        [&](LibHandle* h) { return read_dt_svgtung_status(1, &b, &b2, h, 0); },
        [&](LibHandle* h) { return read_dt_5ax_t84(1, 2, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_5ax_t85(1, 2, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_5ax_t86(1, 2, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_5ax_t87(1, 2, &v, &d, h, 0); },
        [&](LibHandle* h) { return read_dt_5ax_t88(1, 2, &v, &d, h, 0); },
        [&](LibHandle* h) {
            // A full set: the model's own sets end in an empty slot, and the
            // sweep must sweep the read, not its refusal.
            for (uint32_t i = 0; i < 5; ++i) sim::table_put_u16(node(), 169, 2 * i, static_cast<uint16_t>(i));
            return read_dt_3d_axis_nums(0, 1, &n, nums, h);
        },
        [&](LibHandle* h) { return read_dt_next_distance(-1, 388, &n, vs, ds, 48, h, 0); },
        [&](LibHandle* h) { return read_dt_next_distance_bg(1, 12, &n, vs, ds, 48, h, 0); },
        [&](LibHandle* h) { return read_dt_next_distance_scaled(-1, 388, &n, vs, ds, 48, h, 0); },
        [&](LibHandle* h) { return read_dt_pt_axis_status(0, 0, 2, &pa, h); },
        [&](LibHandle* h) { return read_dt_pt_spindle_status(0, 0, 2, &ps, h); },
        [&](LibHandle* h) { return read_dt_pt_axfunc_status(0, 0, &pf, h); },
        [&](LibHandle* h) {
            // Set on each run, because a successful read clears it. The offset 1156 + 1152 is the
            // state byte of group 1.
            const uint8_t ready = 1;  // so that every run also acknowledges
            sim::table_put_bytes(node(), 192, 1156 + 1152, &ready, 1);
            return read_dt_grppos(gp, 2, h, 0);
        },
        [&](LibHandle* h) { return read_dt_grppos(gp, 2, h, 2); },
        [&](LibHandle* h) { return read_dt_mdg_alarm_view(1, 1, &mv, h, 0); },
        [&](LibHandle* h) { return read_dt_mdg_alarm_view(101, 1, &mv, h, 0); },
        [&](LibHandle* h) { return read_dt_mdg_levels(1, 0, 0, 4, levels, h, 0); },
    };
    size_t next = 0;
    for (const ReaderGroup& g : kReaderGroups) {
        // Each group must begin where the one before ended, which rules out gaps and overlaps.
        ASSERT_EQ(g.first, next) << g.name;
        next = g.end;
    }
    // With the check above this proves that the groups cover the list exactly. It runs ahead of
    // the sweeps, so a forgotten bound fails every group at once.
    ASSERT_EQ(next, bodies.size()) << "a reader in no group";
    for (size_t i = GetParam().first; i < GetParam().end; ++i) {
        SCOPED_TRACE("reader " + std::to_string(i));
        const Body& body = bodies[i];
        testsupport::link_fault_sweep(*lib, [&](uint16_t handle) {
            return frame::guarded(handle, frame::kGuardPlain, [&](LibHandle* h) -> int16_t {
                // Each run starts with a fresh call context, so nothing from a failed run carries
                // over.
                frame::reset_call_context(h);
                // Any result but kDone counts as 1: the sweep learns that a reader failed, not
                // how.
                return body(h) == dt::kDone ? 0 : 1;
            });
        });
    }
}

// The group name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EveryReader, SequencedViewsSweep, ::testing::ValuesIn(kReaderGroups),
                         [](const ::testing::TestParamInfo<ReaderGroup>& info) { return std::string(info.param.name); });

}  // namespace
