// Garvo sampling owned by one process: another process's start and end
// change nothing and stop nothing.
#include <gtest/gtest.h>

#include <mutex>

#include "nclink_cnc.h"
#include "nclink_sampling.h"
#include "sim/sampling_sim.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

// The parent samples channels 1 and 2 while a spawned child tries to start sampling with six
// channels and then to end it; both of the child's calls must give 1. The child waits for kOwned,
// set once the parent's start has succeeded, so it cannot become the owner itself. The simulator's
// stop count and channel list then show whether the child's calls changed anything at the
// controller.
enum GarvoStep : uint32_t { kOwned = 1, kTried };

NCL_CHILD_SCENARIO(garvo_from_other_process) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("garvo");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    CHILD_CHECK(steps.wait_for(kOwned), 13);
    // Differs from the owner's two channels, so a start that got through would show in
    // garvo_channels.
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    CHILD_CHECK(cnc_stgarvosmpl(handle, 6, six) == 1, 14);
    CHILD_CHECK(cnc_edgarvosmpl(handle) == 1, 15);
    steps.set(kTried);
    cnc_freelibhndl(handle);
    ncltest::detach_library();
    return 0;
}

TEST(MultiProcessGarvo, AnotherProcessNeitherStartsNorEndsTheOwnersSampling) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    std::shared_ptr<sim::SamplingSim> ssim;
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        ssim = sim::install_sampling_sim(lib.ctrl.nodes[0], 3);
        ssim->garvo_records = 100000;  // the stream stays open
    }
    Steps steps("garvo");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("garvo_from_other_process", {plat::object_prefix()});
    const uint8_t two[2] = {1, 2};
    ASSERT_EQ(cnc_stgarvosmpl(handle, 2, two), 0);
    steps.set(kOwned);
    EXPECT_TRUE(steps.wait_for(kTried));
    // The child has also freed its handle and detached by now, so the checks below cover its
    // leaving too.
    EXPECT_EQ(child.wait(kChildLimitMs), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        EXPECT_EQ(ssim->garvo_stops, 0);
        EXPECT_EQ(ssim->garvo_channels, (std::vector<uint8_t>{1, 2}));
    }
    EXPECT_EQ(cnc_edgarvosmpl(handle), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        EXPECT_EQ(ssim->garvo_stops, 1);
    }
    cnc_freelibhndl(handle);
}

}  // namespace
