// A controller with tool-offset memory on its paths, and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "sim/model.h"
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
