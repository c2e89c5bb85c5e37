// A controller with the sampling family's simulator part and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_sampling.h"
#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/motion_tables.h"
#include "sim/sampling_sim.h"
#include "sim/settings_sim.h"
#include "src/sampling/sampling.h"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"
#include "tests/support/fixture.h"

namespace samplingtest {

// Builds a one-node simulated controller for sampling tests and keeps the client handle and the
// simulator part that go with it. A test calls start() first and may call it again with other
// values; it sets handle and ssim, and h() and table() look through the current handle. second()
// opens further handles, which TearDown closes along with the main one.
class SamplingTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        for (uint16_t h : extra) cnc_freelibhndl(h);
        if (handle != 0) cnc_freelibhndl(handle);
        // The one-shot lock is process-wide, so one left set by a failing test would refuse reads
        // in the tests after it.
        sampling::clear_sampling_lock();
        testsupport::LibraryTest::TearDown();
    }
    // One path of `axes` axes and a spindle; parameter 9800 = base (left out
    // with `with_base` false), diagnosis 400 = diag.
    void start(int axes = 5, uint8_t base = 10, uint8_t diag = 0x80, bool with_base = true) {
        // The old handle is closed before rebuild puts another controller in place.
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        const sim::NodeModel nm = sim::make_node(1, axes, 1);
        rebuild(nm);
        sim::build_motion_tables(node(), nm);
        std::vector<sim::ParamDef> params = sim::sampling_params(static_cast<uint32_t>(axes), base);
        if (!with_base) std::erase_if(params, [](const sim::ParamDef& d) { return d.number == 9800; });
        sim::install_settings_sim(node(), nm, params, sim::sampling_diagnosis(diag), true, false);
        ssim = sim::install_sampling_sim(node(), static_cast<uint32_t>(axes));
        // The simulator's frames must use the same base as parameter 9800, from which the library
        // works out its multiples.
        ssim->base = base;
        handle = open();
    }
    uint16_t second() {
        const uint16_t h = open();
        extra.push_back(h);
        return h;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    const SamplingChannelTable& table() { return h()->pNodeContext->Sampling; }

    std::shared_ptr<sim::SamplingSim> ssim;
    uint16_t handle = 0;
    std::vector<uint16_t> extra;
};

// A streamed channel on axis `axis` with rate selector `rate`.
inline SamplingChannelSetting streamed(int8_t axis, uint32_t limit, uint16_t rate = 0, int8_t number = 1) {
    // The rate goes into the low bits beside 0x0400: rate 2 gives mode 0x0402.
    return SamplingChannelSetting{number, axis, 0, limit, static_cast<uint16_t>(0x0400 | rate), 7};
}

// Big-endian bytes of 32-bit words.
inline std::vector<uint8_t> be32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    // Most significant byte first: 0x2092 becomes 00 00 20 92.
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

}  // namespace samplingtest
