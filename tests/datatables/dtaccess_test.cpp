// Data-table directory, number checks and maps, configuration readers,
// scaling and the paged region.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "src/datatables/readers.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;
using testsupport::record;

class TableTest : public LibraryTest {
   protected:
    void SetUp() override { LibraryTest::SetUp(); }
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    // Rebuilds the controller from `model`, opens a handle and gives its
    // record with a fresh call context.
    LibHandle* start(const sim::NodeModel& model = sim::NodeModel{}) {
        if (handle != 0) cnc_freelibhndl(handle);
        rebuild(model);
        handle = open();
        LibHandle* h = record(handle);
        frame::reset_call_context(h);
        return h;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    size_t reads_of(const std::function<void()>& f) {
        ctrl().clear_log();
        ctrl().logging = true;
        f();
        ctrl().logging = false;
        return ctrl().count(sim::Op::Read);
    }
    uint16_t handle = 0;
};

TEST_F(TableTest, LocatingCostsOneReadForACachedTableAndTwoOtherwise) {
    LibHandle* h = start();
    sim::add_table(node(), 120, 16);  // not a cached table number
    EXPECT_NE(dt::locate_data_table(0, h), 0u);
    EXPECT_EQ(reads_of([&] { dt::locate_data_table(0, h); }), 1u);
    EXPECT_EQ(reads_of([&] { dt::locate_data_table(120, h); }), 2u);
    EXPECT_EQ(reads_of([&] { dt::locate_data_table(120, h); }), 2u);
    EXPECT_EQ(reads_of([&] { EXPECT_EQ(dt::locate_data_table(65, h), 0u); }), 2u);  // absent: looked up again
}

TEST_F(TableTest, DirectoryEntriesDecidePresence) {
    LibHandle* h = start();
    EXPECT_EQ(dt::locate_data_table(65, h), 0u);
    const uint32_t added = sim::add_table(node(), 65, 64);  // an absent table that appears is found
    EXPECT_EQ(dt::locate_data_table(65, h), added);
    sim::set_table_entry(node(), 65, 0x7000);  // a found entry is not read again
    EXPECT_EQ(dt::locate_data_table(65, h), added);
    sim::set_table_entry(node(), 120, -16);  // negative: absent
    EXPECT_EQ(dt::locate_data_table(120, h), 0u);
    sim::set_directory_count(node(), 65);  // at or above the live count: absent even when cached
    EXPECT_EQ(dt::locate_data_table(65, h), 0u);
    EXPECT_NE(dt::locate_data_table(40, h), 0u);
}

TEST_F(TableTest, ADirectoryInUseAtOpenFailsTheOpen) {
    rebuild(sim::NodeModel{});
    sim::set_directory_state(node(), 1);
    uint16_t h = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &h), -7);
}

TEST_F(TableTest, NumberChecksAndMaps) {
    sim::NodeModel m = sim::make_node(2, 3, 2);
    m.paths[1].servo_axes = 2;
    LibHandle* h = start(m);
    struct Case {
        int32_t (*check)(int32_t, LibHandle*, int32_t);
        int32_t number, path, expected;
    } const cases[] = {
        {dt::check_axis_number, 0, 0, 0},        {dt::check_axis_number, 2, 0, 0},
        {dt::check_axis_number, 3, 0, -2},       {dt::check_axis_number, 4, 0, -2},
        {dt::check_axis_number, -1, 0, -2},      {dt::check_servo_axis_number, 2, 0, 0},
        {dt::check_servo_axis_number, 2, 1, -2}, {dt::check_servo_axis_number, 1, 1, 0},
        {dt::check_spindle_number, 1, 1, 0},     {dt::check_spindle_number, 2, 1, -2},
        {dt::check_spindle_number, -1, 0, -2},
    };
    for (const Case& k : cases) {
        frame::reset_call_context(h);
        EXPECT_EQ(k.check(k.number, h, k.path), k.expected) << k.number << " path " << k.path;
    }
    int32_t node_axis = -9, axis = -9, path = -9, spindle = -9;
    EXPECT_EQ(dt::lookup_axis_map(1, h, 1, &node_axis), 0);
    EXPECT_EQ(node_axis, 4);
    EXPECT_EQ(dt::search_axis_map(4, h, 1, &axis), 0);
    EXPECT_EQ(axis, 1);
    EXPECT_EQ(dt::search_axis_map(4, h, 0, &axis), -2);
    EXPECT_EQ(dt::search_spindle_map(3, h, &path, &spindle), 0);
    EXPECT_EQ(path, 1);
    EXPECT_EQ(spindle, 1);
    EXPECT_EQ(dt::search_spindle_map(9, h, &path, &spindle), -2);
    EXPECT_EQ(dt::resolve_node_spindle(4, h, &spindle, &path), -1);  // at the node's count: no scan
    EXPECT_EQ(dt::resolve_node_spindle(-1, h, &spindle, &path), -2);  // negative: found nowhere
    // A used length above the row width stops at the row's end: the spindle
    // of path 1's first entry is not taken for path 0's ninth.
    sim::table_put_u32(node(), 91, 0, 100);
    EXPECT_EQ(dt::search_spindle_map(2, h, &path, &spindle), 0);
    EXPECT_EQ(path, 1);
    EXPECT_EQ(spindle, 0);
    // Without the axis map (removed after the open, which needs it, and
    // forgotten by the node's cache) nothing is written.
    sim::remove_table(node(), 41);
    std::memset(frame::node_context_of(0)->TableAddressCache, 0, sizeof(NodeContext::TableAddressCache));
    node_axis = -9;
    EXPECT_EQ(dt::lookup_axis_map(1, h, 1, &node_axis), -1);
    EXPECT_EQ(node_axis, -9);
}

TEST_F(TableTest, ChecksOnTwoPathsInOneCallUseEachPathsOwnCount) {
    sim::NodeModel m = sim::make_node(2, 3, 1);
    m.paths[1].axes = 5;
    LibHandle* h = start(m);
    EXPECT_EQ(dt::check_axis_number(4, h, 0), -2);
    EXPECT_EQ(dt::check_axis_number(4, h, 1), 0);
    EXPECT_EQ(dt::check_axis_number(4, h, 0), -2);
}

TEST_F(TableTest, RowWidthsFollowTheNodeMaxima) {
    struct Case {
        int32_t axis_max;
        int32_t axis_width;
    } const cases[] = {{20, 32}, {48, 48}, {40, 40}};
    for (const Case& k : cases) {
        sim::NodeModel m;
        m.axis_max = k.axis_max;
        LibHandle* h = start(m);
        EXPECT_EQ(dt::get_axis_row_width(h), k.axis_width) << k.axis_max;
    }
    sim::NodeModel m;
    m.table_166 = false;
    LibHandle* h = start(m);
    EXPECT_EQ(dt::get_spindle_row_width(h), 8);
}

TEST_F(TableTest, ModalEntryLookup) {
    LibHandle* h = start();
    const uint32_t row = sim::add_table(node(), 54, 64);
    const auto put = [&](uint32_t index, uint16_t v) { sim::table_put_u16(node(), 54, 2 * index, v); };
    put(0, 0xFFFF);
    put(1, 0x8005);
    put(2, 21);
    put(10, 33);
    int32_t value = -1, flag = -1;
    EXPECT_EQ(dt::lookup_gcode_entry(row, 0, 2, 0, 3, 0, &value, &flag, h), 1);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(dt::lookup_gcode_entry(row, 0, 2, 1, 3, 0, &value, &flag, h), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(dt::lookup_gcode_entry(row, 0, 2, 12, 1, 0, &value, &flag, h), 0);  // group 1: item 10
    EXPECT_EQ(value, 33);
    EXPECT_EQ(dt::lookup_gcode_entry(row, 0, 0, 29, 15, 0, &value, &flag, h), 0);  // group 15: item 10
    EXPECT_EQ(value, 33);
    EXPECT_EQ(dt::lookup_gcode_entry(row, 0, 1, 2, 3, 1, &value, &flag, h), 0);
    EXPECT_EQ(value, 71);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(dt::lookup_gcode_entry(row, 0, 2, 2, 3, 1, &value, &flag, h), 0);  // no conversion
    EXPECT_EQ(value, 21);
}

TEST(Scaling, AxisWordBits) {
    struct Case {
        int32_t value;
        uint32_t word;
        bool machine;
        int32_t expected;
    } const cases[] = {
        {-5, 1u << 28, false, -3},       {5, 1u << 28, false, 2},  {-4, 1u << 28, false, -2},
        {7, 3u << 28, false, 3},         {-3, 1u << 29, false, -6}, {9, 0, false, 9},
        {9, 1u << 28, true, 9},          {-5, 1u << 30, true, -3},  {6, 1u << 31, true, 12},
        {INT32_MIN, 1u << 28, false, INT32_MIN / 2},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(dt::scale_by_axis_word(k.value, k.word, k.machine), k.expected) << k.value << " " << k.word;
    }
}

TEST_F(TableTest, ScalingWithoutItsTableLeavesTheValue) {
    LibHandle* h = start();
    int32_t v = 5;
    EXPECT_EQ(dt::apply_axis_scaling(&v, 0, false, h), -1);
    EXPECT_EQ(v, 5);
    sim::add_table(node(), 65, 16);
    sim::table_put_u32(node(), 65, 4, 1u << 28);
    EXPECT_EQ(dt::apply_axis_scaling(&v, 1, false, h), 0);
    EXPECT_EQ(v, 2);
}

TEST_F(TableTest, ConfigurationReadersMapTheirCodes) {
    LibHandle* h = start();
    struct Case {
        uint32_t word;
        uint8_t type;
        uint8_t node_kind;
        uint32_t model_kind;
    } const cases[] = {{0, 2, 2, 2}, {1, 1, 1, 1}, {2, 2, 3, 3}, {5, 2, 2, 2}, {7, 2, 2, 2}, {10, 2, 2, 4}, {11, 2, 2, 5}};
    for (const Case& k : cases) {
        sim::table_put_u32(node(), 40, 0, k.word);
        sim::table_put_u32(node(), 40, 4, k.word);
        sim::table_put_u32(node(), 0, 0, k.word);
        sim::table_put_u32(node(), 236, 0, k.word);
        uint8_t type = 0, kind = 0, t1[4], t2[4], t3[4];
        uint32_t path_kind = 0, model = 0;
        EXPECT_EQ(dt::read_dt_path_type(&type, h, 0), 0);
        EXPECT_EQ(dt::read_dt_path_kind(&path_kind, h, 0), 0);
        EXPECT_EQ(dt::read_dt_node_kind_texts(&kind, t1, t2, t3, h), 0);
        EXPECT_EQ(dt::read_dt_node_model_kind(&model, h), 0);
        EXPECT_EQ(type, k.type) << k.word;
        EXPECT_EQ(path_kind, k.type) << k.word;
        EXPECT_EQ(kind, k.node_kind) << k.word;
        EXPECT_EQ(model, k.model_kind) << k.word;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(t1), 4), "ABCD");
    }
    // Scope 0 reads the table even when the per-call cache holds another value.
    h->iAxisCountCache = 17;
    h->wAxisCountCachePath = 0;
    uint32_t count = 0;
    EXPECT_EQ(dt::read_dt_axis_count(&count, 0, h, 0), 0);
    EXPECT_EQ(count, 3u);
    // The current spindle must lie within the count of the path it names.
    int32_t spindle = 0, spindle_path = 0;
    sim::table_put_u32(node(), 40, 28, 1);
    EXPECT_EQ(dt::read_dt_current_spindle(&spindle, &spindle_path, h, 0), -2);
}

// The spindle counts, the current spindle and the translations between a
// path's spindle numbers and the node-wide ones, over two paths of two
// spindles each (node-wide spindles 0, 1 and 2, 3).
TEST_F(TableTest, SpindleCountsCurrentSpindleAndTranslations) {
    LibHandle* h = start(sim::make_node(2, 3, 2));
    int32_t node_spindle = -9, spindle = -9, path = -9;
    EXPECT_EQ(dt::resolve_spindle_index(1, &node_spindle, h, 1), 0);
    EXPECT_EQ(node_spindle, 3);
    EXPECT_EQ(dt::resolve_spindle_index(2, &node_spindle, h, 1), -2);
    EXPECT_EQ(dt::resolve_node_spindle(2, h, &spindle, &path), 0);
    EXPECT_EQ(path, 1);
    EXPECT_EQ(spindle, 0);
    // The current spindle of path 0 is spindle 1 of path 1.
    sim::table_put_u32(node(), 40, 28, 1);
    sim::table_put_u32(node(), 40, 32, 1);
    EXPECT_EQ(dt::read_dt_current_spindle(&spindle, &path, h, 0), 0);
    EXPECT_EQ(spindle, 1);
    EXPECT_EQ(path, 1);
    // Counts: node-wide from data table 0, per path from data table 91.
    sim::table_put_u32(node(), 0, 52, 7);
    sim::table_put_u32(node(), 0, 16, 5);
    sim::table_put_u32(node(), 91, 4, 3);
    uint32_t count = 0;
    EXPECT_EQ(dt::read_dt_spindle_count(&count, 1, h, 1), 0);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(dt::read_dt_spindle_count(&count, 0, h, 1), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(dt::read_dt_node_spindle_count(&count, h), 0);
    EXPECT_EQ(count, 5u);
    sim::remove_table(node(), 91);
    std::memset(frame::node_context_of(0)->TableAddressCache, 0, sizeof(NodeContext::TableAddressCache));
    count = 99;
    EXPECT_EQ(dt::read_dt_spindle_count(&count, 0, h, 1), -1);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(dt::resolve_node_spindle(2, h, &spindle, &path), -1);
}

TEST_F(TableTest, PagedRegion) {
    LibHandle* h = start();
    // Geometry: physical base 0x8C000000 (space 3 offset 0x40000), slot stride
    // 0x1000, logical base 0x8C100000, page size 0x1000, 40 entries.
    const uint32_t geometry = sim::add_table(node(), 135, 24 + 8);
    (void)geometry;
    const uint32_t kPhys = sim::link_address(3, 0x40000), kLogical = sim::link_address(3, 0x100000);
    sim::table_put_u32(node(), 135, 4, kPhys);
    sim::table_put_u32(node(), 135, 8, 0x1000);
    sim::table_put_u32(node(), 135, 12, kLogical);
    sim::table_put_u32(node(), 135, 16, 0x1000);
    sim::table_put_u32(node(), 135, 20, 40);
    sim::table_put_u32(node(), 135, 24, (1u << 3) | (1u << 5));  // entries 3 and 5
    sim::table_put_u32(node(), 135, 28, 0);
    sim::add_table(node(), 131, 16 + 4 * 40);
    sim::table_put_u32(node(), 131, 16 + 4 * 3, 0);                     // freed meanwhile
    sim::table_put_u32(node(), 131, 16 + 4 * 5, (7u << 20) | (2u + 1));  // logical page 2 in slot 7
    node().put_u32(3, 0x100000 + 0x2010, 0x11111111);                   // the logical place
    node().put_u32(3, 0x40000 + 7 * 0x1000 + 0x10, 0x22222222);         // the relocated place
    node().put_u32(3, 0x100000 + 0x4010, 0x33333333);                   // an unrelocated page
    dt::init_page_map(h);
    dt::PageCursor c{};
    dt::open_page_cursor(&c, h);
    uint32_t v = 0;
    dt::read_paged_u32(kLogical + 0x2010, &v, 1, &c);
    EXPECT_EQ(v, 0x22222222u);
    EXPECT_EQ(c.Bitmap[0] & (1u << 3), 0u);  // the free entry was dropped from the copy
    dt::read_paged_u32(kLogical + 0x4010, &v, 1, &c);
    EXPECT_EQ(v, 0x33333333u);
    EXPECT_EQ(reads_of([&] { dt::read_paged_u32(kLogical + 0x4014, &v, 1, &c); }), 1u);  // same page: no scan
    // A page entry that changes between the read and its confirmation falls
    // back to the logical address.
    dt::open_page_cursor(&c, h);
    ctrl().after_read = [&](sim::Controller& cc, const sim::Transfer& t) {
        if (t.address == sim::link_address(3, 0x40000 + 7 * 0x1000 + 0x10)) {
            sim::table_put_u32(cc.nodes[0], 131, 16 + 4 * 5, (8u << 20) | 3u);
        }
    };
    dt::read_paged_u32(kLogical + 0x2010, &v, 1, &c);
    ctrl().after_read = nullptr;
    EXPECT_EQ(v, 0x11111111u);
}

TEST_F(TableTest, APageSizeOfZeroMeansNoPagedRegion) {
    LibHandle* h = start();
    sim::add_table(node(), 135, 32);
    sim::add_table(node(), 131, 32);
    sim::table_put_u32(node(), 135, 20, 8);
    dt::init_page_map(h);
    EXPECT_EQ(dt::get_node_page_map(h)->dwEntriesAddress, 0u);
    dt::PageCursor c{};
    dt::open_page_cursor(&c, h);
    EXPECT_EQ(dt::translate_paged_address(&c, 0x8C000010), 0x8C000010u);
}

}  // namespace
