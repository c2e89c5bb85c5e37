// A process killed in the middle of a stream leaves the controller running
// it: the next start on that mailbox, in another process, cancels what nobody
// owns any more and runs its own; a DNC feed is aborted before a new one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "nclink_cnc.h"
#include "nclink_programs.h"
#include "nclink_sampling.h"
#include "sim/model.h"
#include "sim/motion_tables.h"
#include "sim/program_store.h"
#include "sim/sampling_sim.h"
#include "sim/settings_sim.h"
#include "sim/transfer_sim.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

enum Step : uint32_t { kStarted = 1 };

const std::string kHalf = "O77\nG01X1.\nG01";
const std::string kWhole = "O78\nM30\n%";
constexpr int kAxes = 3;
constexpr uint32_t kStreamRecords = 4096;

int16_t feed(uint16_t h, const std::string& text) {
    int32_t n = static_cast<int32_t>(text.size());
    return cnc_download3(h, &n, text.data());
}

int16_t until_answered(const std::function<int16_t()>& end) {
    int16_t r = -1;
    for (int i = 0; i < 5000 && (r = end()) == -1; ++i) plat::sleep_ms(1);
    return r;
}

int16_t sampling_start(uint16_t h) {
    const SamplingChannelSetting one[1] = {SamplingChannelSetting{1, 1, 0, 100000, 0x0400, 7}};
    if (const int16_t r = cnc_sdsetchnl(h, 1, one); r != 0) return r;
    uint16_t multiples[8] = {};
    return cnc_sdstartsmpl(h, 1, 0, multiples);
}

const uint8_t kTwo[2] = {1, 2};

struct Case {
    const char* name;
    uint32_t cls, index;
    std::function<int16_t(uint16_t)> start;     // the killed owner's start and first work
    std::function<int16_t(uint16_t)> again;     // the other process's start, work and end
    std::function<int16_t(uint16_t)> ordinary;  // a request on the same mailbox (null: none)
};

const Case kCases[] = {
    {"download", 1, 2,
     [](uint16_t h) {
         const int16_t r = cnc_dwnstart3(h, 0);
         return r != 0 ? r : feed(h, kHalf);
     },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_dwnstart3(h, 0); r != 0) return r;
         if (const int16_t r = feed(h, kWhole); r != 0) return r;
         return until_answered([h] { return cnc_dwnend3(h); });
     },
     [](uint16_t h) { return cnc_search(h, 78); }},
    {"upload", 1, 2,
     [](uint16_t h) {
         const int16_t r = cnc_upstart3(h, 0, -9999, -9999);
         char b[8];
         int32_t n = sizeof b;
         return r != 0 ? r : cnc_upload3(h, &n, b);
     },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_upstart3(h, 0, -9999, -9999); r != 0) return r;
         return cnc_upend3(h);
     },
     nullptr},
    {"sampling", 2, 0, sampling_start,
     [](uint16_t h) -> int16_t {
         if (const int16_t r = sampling_start(h); r != 0) return r;
         return cnc_sdcancelsmpl(h);
     },
     nullptr},
    {"garvo", 2, 0, [](uint16_t h) { return cnc_stgarvosmpl(h, 2, kTwo); },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_stgarvosmpl(h, 2, kTwo); r != 0) return r;
         return cnc_edgarvosmpl(h);
     },
     nullptr},
    {"grppos", 0, 0, [](uint16_t h) { return cnc_start_grppos(h); },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_start_grppos(h); r != 0) return r;
         return cnc_stop_grppos(h);
     },
     [](uint16_t h) { return cnc_start_grppos2(h); }},
};

const Case* find_case(const std::string& name) {
    for (const Case& c : kCases) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// The child starts what its case names (or a DNC feed) and waits to be killed.
NCL_CHILD_SCENARIO(owner_to_be_killed) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("killed_owner");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    if (args.at(1) == "dnc") {
        char name[16] = {};
        CHILD_CHECK(cnc_dncstart2(handle, name) == 0, 13);
        uint32_t n = static_cast<uint32_t>(kHalf.size());
        CHILD_CHECK(cnc_dnc2(handle, &n, kHalf.data()) == 0, 14);
    } else {
        const Case* c = find_case(args.at(1));
        CHILD_CHECK(c != nullptr, 15);
        CHILD_CHECK(c->start(handle) == 0, 16);
    }
    steps.set(kStarted);
    for (int i = 0; i < 600; ++i) plat::sleep_ms(100);  // until the parent kills it
    return 20;
}

// The controller with the sampling family's part and the DNC area.
void prepare(ShmLibrary& lib, std::shared_ptr<sim::SamplingSim>* ssim) {
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    sim::NodeSim& node = lib.ctrl.nodes[0];
    const sim::NodeModel nm = sim::make_node(1, kAxes, 1);
    sim::build_motion_tables(node, nm);  // the node itself is laid out from nm
    sim::install_settings_sim(node, nm, sim::sampling_params(kAxes), sim::sampling_diagnosis(), true, false);
    *ssim = sim::install_sampling_sim(node, kAxes);
    // Runs that outlast the owner: the 512-byte ring fills and nothing reads
    // it, so a few times the ring's bytes keep each stream going. (A longer
    // run only costs its building at every start, on the server thread.)
    (*ssim)->garvo_records = kStreamRecords;
    (*ssim)->frames = kStreamRecords;
    sim::transfer_sim(node).add_dnc_area(node);
}

// Starts the child on `what` and kills it once it runs.
void kill_owner_of(const std::string& what) {
    Steps steps("killed_owner");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self("owner_to_be_killed", {plat::object_prefix(), what});
    ASSERT_TRUE(steps.wait_for(kStarted));
    child.kill();
    child.wait(kChildLimitMs);
}

class OwnerKilled : public ::testing::TestWithParam<size_t> {};

TEST_P(OwnerKilled, TheNextStartCancelsTheOrphanedStream) {
    const Case& c = kCases[GetParam()];
    ShmLibrary lib(true, sim::make_node(1, kAxes, 1));
    ASSERT_TRUE(lib.attached);
    std::shared_ptr<sim::SamplingSim> ssim;
    prepare(lib, &ssim);
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    kill_owner_of(c.name);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        // The controller keeps the stream nobody feeds any more.
        ASSERT_TRUE(lib.ctrl.nodes[0].mailboxes.streaming(c.cls, c.index));
    }
    EXPECT_EQ(c.again(handle), 0);
    if (c.ordinary) {
        EXPECT_EQ(c.ordinary(handle), 0);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        EXPECT_FALSE(lib.ctrl.nodes[0].mailboxes.streaming(c.cls, c.index));
        // A cut download is cancelled, never stored.
        EXPECT_EQ(sim::program_store(lib.ctrl.nodes[0]).find_number(0, 77), nullptr);
    }
    cnc_freelibhndl(handle);
}

INSTANTIATE_TEST_SUITE_P(Streams, OwnerKilled, ::testing::Range<size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(kCases[i.param].name); });

TEST(OwnerKilledDnc, TheNextStartAbortsTheOrphanedFeed) {
    ShmLibrary lib(true, sim::make_node(1, kAxes, 1));
    ASSERT_TRUE(lib.attached);
    std::shared_ptr<sim::SamplingSim> ssim;
    prepare(lib, &ssim);
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    kill_owner_of("dnc");
    char name[16] = {};
    // The feed nobody ends is aborted; the controller is not ready at once.
    EXPECT_EQ(cnc_dncstart2(handle, name), 13);
    sim::NodeSim& node = lib.ctrl.nodes[0];
    sim::TransferSim& t = sim::transfer_sim(node);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        EXPECT_EQ(t.dnc_state(node), sim::kDncAbortCode);
        t.set_dnc_state(node, 1);
        t.executed.clear();
    }
    ASSERT_EQ(cnc_dncstart2(handle, name), 0);
    uint32_t n = static_cast<uint32_t>(kWhole.size());
    ASSERT_EQ(cnc_dnc2(handle, &n, kWhole.data()), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        t.consume(node);
        EXPECT_EQ(t.executed, kWhole);  // nothing of the killed feed's half block
    }
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
    cnc_freelibhndl(handle);
}

}  // namespace
