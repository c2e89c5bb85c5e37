// A controller with tool-offset memory on its paths, and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/settings_sim.h"
#include "sim/tool_offset_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace offsettest {

inline sim::ToolOffsetModel milling(uint32_t memory_type, uint32_t count = 400) {
    sim::ToolOffsetModel m;
    m.memory_type = memory_type;
    m.count = count;
    return m;
}

inline sim::ToolOffsetModel lathe(uint32_t memory_type, uint32_t count = 400) {
    sim::ToolOffsetModel m = milling(memory_type, count);
    m.option_a = m.option_b = true;
    return m;
}

// The tables every export of the family reads, in their smallest form: the
// quick-set numbers (101, 102), the offset lengths (128), a mofs map (145),
// one pitch record of points 1..50 (92) and the hi-pitch parameter bit.
inline void lay_out_tables(sim::NodeSim& n) {
    constexpr uint16_t kSpace = 18;
    sim::add_table(n, 101, 4);
    sim::add_table(n, 102, 4);
    sim::table_put_u16(n, 101, 0, 12);
    sim::table_put_u16(n, 102, 0, 54);
    sim::add_table(n, 128, 8);
    sim::table_put_u32(n, 128, 0, 1);
    sim::add_table(n, 145, 4 + 20 * 5);
    sim::table_put_u32(n, 145, 0, 0x1000);
    for (uint32_t a = 0; a < 5; ++a) {
        sim::table_put_u32(n, 145, 4 + 20 * a, sim::link_address(kSpace, 0x10000 * (a + 1)));
        sim::table_put_u32(n, 145, 12 + 20 * a, 8);
        sim::table_put_u32(n, 145, 16 + 20 * a, 32);
        sim::table_put_u32(n, 145, 20 + 20 * a, 50);
    }
    sim::add_table(n, 92, 24);
    sim::table_put_u32(n, 92, 0, 1);
    sim::table_put_u32(n, 92, 4, 1);
    sim::table_put_u32(n, 92, 8, 50);
    sim::table_put_u32(n, 92, 16, sim::link_address(kSpace, 0x100000));
    sim::install_settings_sim(n, sim::make_node(1, 3, 1),
                              {sim::ParamDef{9872, sim::ParamType::Byte, sim::ParamKind::PerPath, 0, {2.0}}}, {}, true,
                              false);
}

class OffsetTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // Lays out `m` on a node of `paths` paths (lathe paths: kind " T") and opens a handle.
    void start(const sim::ToolOffsetModel& m, bool lathe_path = false, int paths = 1, uint32_t unit_flag = 0) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        sim::NodeModel nm = sim::make_node(paths, 3, 1, lathe_path);
        for (sim::PathModel& p : nm.paths) {
            p.unit_flag_a = unit_flag;
            if (lathe_path) p.kind_word = 2;  // kind " T"
        }
        rebuild(nm);
        tofs = sim::install_tool_offset_sim(node(), m);
        if (before_open) before_open(node());
        before_open = nullptr;
        handle = open();
    }
    // Tables a test adds before the next open (start() uses it once).
    std::function<void(sim::NodeSim&)> before_open;
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    LibHandle* h() { return testsupport::record(handle); }

    // A milling path with memory type 1 and 20 offsets, and every table.
    void start_full() {
        auto m = milling(1, 20);
        m.option_a = m.option_d = true;
        before_open = lay_out_tables;
        start(m);
    }

    std::shared_ptr<sim::ToolOffsetSim> tofs;
    uint16_t handle = 0;
};

// A range record with room for `values` 32-bit values.
struct TofsRange {
    explicit TofsRange(size_t values) : bytes(8 + 4 * values, 0) {}
    TofsRangeRecord* rec() { return reinterpret_cast<TofsRangeRecord*>(bytes.data()); }
    int16_t length() const { return static_cast<int16_t>(bytes.size()); }
    int32_t i32(size_t i) const {
        int32_t v;
        std::memcpy(&v, bytes.data() + 8 + 4 * i, 4);
        return v;
    }
    int16_t i16(size_t i) const {
        int16_t v;
        std::memcpy(&v, bytes.data() + 8 + 2 * i, 2);
        return v;
    }
    void set32(size_t i, int32_t v) { std::memcpy(bytes.data() + 8 + 4 * i, &v, 4); }
    void set16(size_t i, int16_t v) { std::memcpy(bytes.data() + 8 + 2 * i, &v, 2); }
    void header(int16_t first, int16_t type, int16_t last) {
        rec()->wFirst = first;
        rec()->wType = type;
        rec()->wLast = last;
    }
    std::vector<uint8_t> bytes;
};

}  // namespace offsettest
