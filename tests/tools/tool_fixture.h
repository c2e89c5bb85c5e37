// A controller with tool management and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_tools.h"
#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/settings_sim.h"
#include "sim/tool_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace tooltest {

// Bytes of 32-bit values, high byte first.
inline std::vector<uint8_t> be32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    // Shifts of 24, 16, 8 and 0 take the bytes from the top, and the cast keeps the low eight
    // bits: 0x12345678 gives 0x12, 0x34, 0x56, 0x78.
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

// `n` zero bytes with `bytes` at their start.
inline std::vector<uint8_t> padded(std::vector<uint8_t> bytes, size_t n) {
    // An input longer than `n` is cut to `n` bytes, not refused.
    bytes.resize(n, 0);
    return bytes;
}

// Fills the store with what every export finds: tools 1-6, three magazines,
// histories, a sorted list, tool-life records, geometry, properties, names.
inline void populate(sim::ToolSim& s, int tools = 6, int history = 6) {
    // Tool i is stored under key i with 100 x i as the second argument, so tool 3 gets 300.
    for (int i = 1; i <= tools; ++i) s.tools[static_cast<uint32_t>(i)] = sim::tool_wire(static_cast<uint32_t>(i), 100u * i);
    for (uint16_t m = 1; m <= 3; ++m)
        s.magazines.push_back({0, static_cast<uint8_t>(m), 0, static_cast<uint8_t>(10 * m), 0, static_cast<uint8_t>(20 * m)});
    // Byte 1 numbers the record from 1 and a tool image starts at byte 16. The copy checks no
    // bounds, so the image must fit the 220 bytes that remain. Both histories receive the same
    // records.
    for (int i = 0; i < history; ++i) {
        std::vector<uint8_t> rec(236, 0);
        rec[1] = static_cast<uint8_t>(i + 1);
        rec[3] = 0x55;
        auto tool = sim::tool_wire(static_cast<uint32_t>(i + 1));
        std::copy(tool.begin(), tool.end(), rec.begin() + 16);
        s.in_history.push_back(rec);
        s.out_history.push_back(rec);
    }
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> rec(224, 0);
        rec[1] = static_cast<uint8_t>(i + 1);
        s.sorted.push_back(rec);
    }
    // The number goes into a single byte, so more than 255 records would make it wrap round.
    for (int i = 0; i < 150; ++i) {
        std::array<uint8_t, 24> r{};
        r[3] = static_cast<uint8_t>(i + 1);
        r[22] = 7;
        s.life_records.push_back(r);
        s.life_d_records.push_back(r);
    }
    for (uint32_t g = 1; g <= 30; ++g) s.geometry[g] = {static_cast<uint8_t>(g), 1, 2, 3, 4};
    for (uint16_t m = 1; m <= 3; ++m) {
        std::array<uint8_t, 28> r{};
        r[1] = static_cast<uint8_t>(m);
        r[4] = static_cast<uint8_t>(m + 10);
        r[15] = 9;
        s.mag_props[m] = r;
    }
    for (uint32_t p = 1; p <= 100; ++p) {
        std::array<uint8_t, 48> r{};
        r[1] = static_cast<uint8_t>(p);
        r[4] = 1;
        r[11] = 2;
        s.pots[p] = r;
    }
    s.tlmgr_names = {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON"};
    s.figures.assign(40, 3);
    s.dsp_cstms = {1, 2, 3, 0x1234, 5, 6, 7, 8, 9, 10};
    s.life_count = 0x00010001;
}

class ToolTest : public testsupport::LibraryTest {
   protected:
    // The handle is freed first, while what the base class set up still stands. A handle of 0
    // means that none is open.
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // A node of `paths` milling paths with tool management (parameter 9995
    // bit 7; with `free_table` the per-path free-number table too), the tool
    // store filled, and a handle on it.
    void start(int paths = 1, bool tool_management = true, bool free_table = false) {
        // A test may call start() more than once, so the handle from the earlier call is released
        // before the node is rebuilt.
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        const sim::NodeModel nm = sim::make_node(paths, 3, 1);
        // Comes before the installs, which act on the node that node() returns.
        rebuild(nm);
        std::vector<sim::ParamDef> params;
        // With `free_table`, 9906 is 2 (bit 1) and 13210 is 4 (bit 2); without it both are still
        // defined, with value 0. Without `tool_management` none of the three is defined and
        // `free_table` has no effect.
        if (tool_management) {
            params.push_back({9995, sim::ParamType::Byte, sim::ParamKind::Common, 0, {128}});
            params.push_back({9906, sim::ParamType::Byte, sim::ParamKind::Common, 0, {free_table ? 2.0 : 0.0}});
            params.push_back({13210, sim::ParamType::Byte, sim::ParamKind::Common, 0, {free_table ? 4.0 : 0.0}});
        }
        sim::install_settings_sim(node(), nm, params, {}, true, false);
        tsim = sim::install_tool_sim(node(), static_cast<uint32_t>(paths));
        // Fills the store before the handle is opened, so a test finds the data there from its
        // first call.
        populate(*tsim);
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    // The (argument 1, argument 2, argument 3) of each logged request.
    std::vector<std::array<uint32_t, 3>> args() {
        // Builds a copy, which stays valid after clear_log(), whereas log() returns a reference to
        // the live log.
        std::vector<std::array<uint32_t, 3>> out;
        for (const auto& c : log()) out.push_back({c.args[0], c.args[1], c.args[2]});
        return out;
    }

    // Empty until start() has run; afterwards tests can change the store through it.
    std::shared_ptr<sim::ToolSim> tsim;
    uint16_t handle = 0;
};

}  // namespace tooltest
