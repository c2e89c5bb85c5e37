// Servo-data sampling between processes: the controller holds one channel
// set-up for the node, whichever process sent it last. A start gives the
// controller the starter's own set-up again, so its frames are laid out as
// its reads distribute them; while its stream runs another process's set-up
// is refused.
#include <gtest/gtest.h>

#include <mutex>

#include "nclink_cnc.h"
#include "nclink_sampling.h"
#include "sim/model.h"
#include "sim/motion_tables.h"
#include "sim/sampling_sim.h"
#include "sim/settings_sim.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

enum SamplingStep : uint32_t { kOwnSetup = 1, kOtherSetup, kStarted, kOtherRefused };

SamplingChannelSetting streamed(int8_t axis, uint32_t limit) {
    return SamplingChannelSetting{1, axis, 0, limit, 0x0400, 7};
}

NCL_CHILD_SCENARIO(sampling_setup_from_other_process) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("sampling");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    CHILD_CHECK(steps.wait_for(kOwnSetup), 13);
    const SamplingChannelSetting two[2] = {streamed(2, 1000), streamed(3, 1000)};
    CHILD_CHECK(cnc_sdsetchnl(handle, 2, two) == 0, 14);
    steps.set(kOtherSetup);
    CHILD_CHECK(steps.wait_for(kStarted), 15);
    // The other process's stream is open: its channels stay.
    CHILD_CHECK(cnc_sdsetchnl(handle, 2, two) == 13, 16);
    CHILD_CHECK(cnc_sdclrchnl(handle) == 13, 17);
    steps.set(kOtherRefused);
    cnc_freelibhndl(handle);
    ncltest::detach_library();
    return 0;
}

TEST(MultiProcessSampling, AStartSendsTheStartersOwnSetupAndItsSamplesComeChannelByChannel) {
    const sim::NodeModel nm = sim::make_node(1, 3, 1);
    ShmLibrary lib(true, nm);
    ASSERT_TRUE(lib.attached);
    std::shared_ptr<sim::SamplingSim> ssim;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        sim::NodeSim& node = lib.ctrl.nodes[0];
        sim::build_motion_tables(node, nm);
        sim::install_settings_sim(node, nm, sim::sampling_params(3), sim::sampling_diagnosis(), true, false);
        ssim = sim::install_sampling_sim(node, 3);
        ssim->frames = 4;
    }
    Steps steps("sampling");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("sampling_setup_from_other_process", {plat::object_prefix()});
    // Two channels of 20 samples, 10 of each in a frame.
    const SamplingChannelSetting own[2] = {streamed(1, 20), streamed(2, 20)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 2, own), 0);
    steps.set(kOwnSetup);
    ASSERT_TRUE(steps.wait_for(kOtherSetup));
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        ASSERT_EQ(ssim->channels.size(), 2u);
        ASSERT_EQ(ssim->channels[0][1], 2u);  // the other process's channels
    }
    uint16_t multiples[8];
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        ASSERT_EQ(ssim->channels.size(), 2u);
        EXPECT_EQ(ssim->channels[0][1], 1u);
        EXPECT_EQ(ssim->channels[0][2], 20u);
        EXPECT_EQ(ssim->channels[1][1], 2u);
    }
    steps.set(kStarted);
    EXPECT_TRUE(steps.wait_for(kOtherRefused));
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    uint16_t samples[2][20] = {};
    uint32_t counts[2] = {};
    SamplingChannelBuffer buffers[2] = {{samples[0], &counts[0]}, {samples[1], &counts[1]}};
    int16_t status = 0;
    ASSERT_EQ(cnc_sdreadsmpl(handle, &status, 2, buffers), 0);
    for (uint32_t c = 0; c < 2; ++c) {
        ASSERT_EQ(counts[c], 20u) << c;
        for (uint32_t s = 0; s < 20; ++s) EXPECT_EQ(samples[c][s], sim::sampling_sample(c, s)) << c << " " << s;
    }
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
    cnc_freelibhndl(handle);
}

}  // namespace
