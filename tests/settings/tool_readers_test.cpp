// Direct readers of tool-management data, cb memory and robot signals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "src/datatables/tool_readers.h"
#include "src/frame/guard.h"
#include "tests/settings/settings_fixture.h"

namespace {

using namespace settingstest;
using dt::ScaledItem;

constexpr uint16_t kSpace = 7;

TEST(ToolValues, ScalingAndRangeChecks) {
    struct Case {
        const char* what;
        double stored;
        ScaledItem item;
        int32_t code;
        bool inch, no_inch;
        int32_t value;
        uint8_t decimals;
    } const cases[] = {
        {"linear, 3 places", 1.2345e10, ScaledItem::LinearSigned, 0, false, false, 12345, 3},
        {"linear in inch adds a place", 1.2345e10, ScaledItem::LinearSigned, 0, true, false, 123450, 4},
        {"no-inch flag keeps the places", 1.2345e10, ScaledItem::LinearSigned, 0, true, true, 12345, 3},
        {"negative rounds away from zero", -1.23456e9, ScaledItem::LinearSigned, 0, false, false, -1235, 3},
        {"unsigned refuses negative", -1e9, ScaledItem::LinearUnsigned, 0, false, false, 0, 255},
        {"code 1: two places, smaller limit", 1e18, ScaledItem::LinearSigned, 1, false, false, 0, 255},
        {"unknown code: no places", 7e9, ScaledItem::LinearSigned, 9, true, false, 7, 0},
        {"angle of 360 fails at 3 places", 3.6e10, ScaledItem::Angle, 0, false, false, 0, 255},
        {"angle of 359.999", 3.59999e10, ScaledItem::Angle, 0, true, false, 359999, 3},
        {"inch-aware in inch", 2.54e9, ScaledItem::InchAware, 2, true, false, 100000, 5},
        {"inch-aware metric", 1e8, ScaledItem::InchAware, 2, false, false, 10000, 4},
        {"not finite", std::nan(""), ScaledItem::LinearSigned, 0, false, false, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t d = 0;
        EXPECT_EQ(dt::scale_tool_value(c.stored, c.item, c.code, c.inch, c.no_inch, &d), c.value);
        EXPECT_EQ(d, c.decimals);
    }
}

class ToolReaders : public SettingsTest {
   protected:
    int32_t run(const std::function<int32_t(LibHandle*)>& f) {
        int32_t result = 99;
        frame::guarded(handle, 0, [&](LibHandle* h) -> int16_t {
            result = f(h);
            return 0;
        });
        return result;
    }
};

TEST_F(ToolReaders, ToolDataItemsLieAtTheirOffsets) {
    EXPECT_EQ(run([](LibHandle* h) { uint16_t info[51]; return dt::read_dt_tool_info(h, 0, info); }), -1);
    sim::NodeModel m = standard_model();
    m.paths[0].unit_flag_b = 1;
    start(m, standard_params(), {});
    sim::ToolTables t;
    t.widths[0] = 0;  // item 1 absent
    t.widths[1] = 8;  // item 2
    t.widths[3] = 8;  // item 4
    t.widths[9] = 1;  // item 10
    t.zone = 4;
    for (int k = 0; k < 20; ++k) t.offsets[k] = 0x1000u * static_cast<uint32_t>(k + 1);
    const uint32_t base = sim::build_tool_tables(node(), t);
    const uint32_t at = sim::offset_of(base);
    // Tool 2: item 2 at O0 + 8, item 4 at O2 + 8, item 10 at O18 + 1.
    node().put_u64(kSpace, at + t.offsets[0] + 8, std::bit_cast<uint64_t>(1.2345e10));
    node().put_u64(kSpace, at + t.offsets[2] + 8, std::bit_cast<uint64_t>(-1e9));
    const uint8_t b = 0x42;
    node().put_bytes(kSpace, at + t.offsets[18] + 1, &b, 1);

    ToolDataRecord recs[2];
    std::memset(recs, 0xEE, sizeof recs);
    ASSERT_EQ(run([&](LibHandle* h) {
                  uint16_t info[51];
                  if (dt::read_dt_tool_info(h, 0, info) != 0) return -100;
                  const int16_t count = 2;
                  const uint8_t options[3] = {1, 1, 0};
                  return dt::read_dt_tool_data(h, 0, 1, &count, options, recs, info);
              }),
              0);
    EXPECT_EQ(recs[1].wMask, (1u << 1) | (1u << 3) | (1u << 9));
    EXPECT_EQ(recs[1].dwItem1, 0u);
    EXPECT_EQ(recs[1].iItem2, 123450);  // unit flag B: one more place
    EXPECT_EQ(recs[1].Decimals[0], 4);
    EXPECT_EQ(recs[1].iItem4, 0);
    EXPECT_EQ(recs[1].Decimals[2], 255);
    EXPECT_EQ(recs[1].cItem10, 0x42);
    EXPECT_EQ(recs[0].iItem2, 0);
    EXPECT_EQ(recs[1].wZero[0], 0);
    int16_t zone = 0;
    EXPECT_EQ(run([&](LibHandle* h) { return dt::read_dt_active_tool_zone(h, 0, &zone); }), 0);
    EXPECT_EQ(zone, 5);
}

TEST_F(ToolReaders, CbMemoryAndRobotSignals) {
    uint8_t out[8] = {};
    EXPECT_EQ(run([&](LibHandle* h) { return dt::read_dt_cb_memory(0, 7, out, h); }), -1);
    sim::add_table(node(), 149, 4);
    sim::table_put_u32(node(), 149, 0, sim::link_address(kSpace, 0x200000));
    node().lay_out(kSpace, 0x200000, 0x100, "CB memory");
    const uint8_t mem[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    node().put_bytes(kSpace, 0x200010, mem, 8);
    ASSERT_EQ(run([&](LibHandle* h) { return dt::read_dt_cb_memory(0x10, 7, out, h); }), 0);
    // The bytes as they lie in the controller.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));

    const uint8_t data[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(run([&](LibHandle* h) { return dt::write_dt_cb_memory(0x40, 5, data, h); }), 0);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(node().peek(kSpace, 0x200040 + i), data[i]) << i;
    EXPECT_EQ(node().peek(kSpace, 0x200045), 0x00);

    sim::add_table(node(), 218, 88);
    sim::table_put_u32(node(), 218, 8 + 4 * 0, sim::link_address(kSpace, 0x300001));
    sim::table_put_u32(node(), 218, 8 + 4 * 5, sim::link_address(kSpace, 0x300010));
    node().poke(kSpace, 0x300001, 0xA1);
    node().poke(kSpace, 0x300010, 0xB5);
    uint8_t signals[16], extra[16];
    ASSERT_EQ(run([&](LibHandle* h) { return dt::read_dt_robot_signals(h, 2, signals, extra); }), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(signals[i], i == 0 ? 0xA1 : i == 5 ? 0xB5 : 0) << i;
    EXPECT_EQ(run([&](LibHandle* h) { return dt::read_dt_robot_signals(h, 0, signals, extra); }), -6);
    EXPECT_EQ(run([&](LibHandle* h) { return dt::read_dt_robot_signals(h, 3, signals, extra); }), -4);

    uint32_t address = 0, size = 0;
    EXPECT_EQ(run([&](LibHandle* h) { return dt::read_dt_sram_area(&address, &size, h); }), -1);
    sim::add_table(node(), 129, 72);
    sim::table_put_u32(node(), 129, 64, 0x1234);
    sim::table_put_u32(node(), 129, 68, 4096);
    EXPECT_EQ(run([&](LibHandle* h) { return dt::read_dt_sram_area(&address, &size, h); }), 0);
    EXPECT_EQ(address, 0x1234u);
    EXPECT_EQ(size, 4096u);
}

}  // namespace
