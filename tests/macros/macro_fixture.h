// A controller with custom macro areas on path 0, and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_macros.h"
#include "sim/macro_sim.h"
#include "sim/model.h"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"
#include "tests/support/fixture.h"

namespace macrotest {

// Controller-order bytes of i32 words, as the request log holds payloads.
inline std::vector<uint8_t> be_words(std::initializer_list<int32_t> words) {
    // Each word becomes four bytes, highest first: {1, -1} gives 00 00 00 01 FF FF FF FF.
    std::vector<uint8_t> out;
    for (int32_t w : words) {
        // The cast to unsigned makes the shift of a negative word well defined.
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> s));
    }
    return out;
}

inline double vacant() {
    double v;
    std::memcpy(&v, &sim::kVacantBits, 8);
    return v;
}

class MacroTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start({});
    }
    void TearDown() override {
        // 0 means that no handle is open. The handle goes back before the base class takes the
        // library down.
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // Replaces the whole controller, so state, rtm and handle taken from an earlier start no
    // longer apply.
    void start(const sim::MacroModel& m, const sim::RtmSim& r = {}) {
        // The old handle must be freed before rebuild() replaces the controller it was opened on.
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        rebuild(sim::make_node(1, 3, 1));
        for (sim::NodeSim& n : ctrl().nodes) {
            auto s = sim::install_macro_sim(n, m);
            auto t = sim::install_rtm_sim(n, r);
            // All nodes get a simulator, but only the first node's state is kept, the one node()
            // returns.
            if (&n == &ctrl().nodes[0]) {
                state = s;
                rtm = t;
            }
        }
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    // Marks the current path as one of type " W".
    void make_w_path() { h()->pNodeContext->PathInfo[0][0] = 0x2057; }

    std::shared_ptr<sim::MacroSim> state;
    std::shared_ptr<sim::RtmSim> rtm;
    uint16_t handle = 0;
};

// A range record with room for n elements.
struct Range {
    // Eight header bytes, then eight per element, all zero.
    explicit Range(size_t n) : bytes(8 + 8 * n, 0) {}
    MacroRangeRecord* rec() { return reinterpret_cast<MacroRangeRecord*>(bytes.data()); }
    // The length is signed 16-bit, so n may be at most 4094: 8 + 8 * 4094 = 32760.
    int16_t length() const { return static_cast<int16_t>(bytes.size()); }
    MacroRangeElement at(size_t i) const {
        MacroRangeElement e;
        std::memcpy(&e, bytes.data() + 8 + 8 * i, sizeof e);
        return e;
    }
    void set(size_t i, int32_t v, int16_t d) {
        MacroRangeElement e{v, d, 0};
        std::memcpy(bytes.data() + 8 + 8 * i, &e, sizeof e);
    }
    std::vector<uint8_t> bytes;
};

}  // namespace macrotest
