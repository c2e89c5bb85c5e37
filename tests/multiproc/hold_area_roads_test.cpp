// A gateway work area's transfer (an upload, a download, a DNC feed) whose
// process is killed with it running, while no other process has the node
// open: the next user's start ends what the controller still runs for it (a
// stream cancelled, the feed aborted, so that it gives 13 until the
// controller is ready again), and another handle starts, works and ends on
// that mailbox; a DNC feed never follows the cut one's half block.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_gateway.h"
#include "nclink_programs.h"
#include "sim/model.h"
#include "sim/program_store.h"
#include "sim/transfer_sim.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::ShmLibrary;
using ncltest::Steps;

enum Step : uint32_t { kStarted = 1 };

constexpr int kAxes = 3;
const std::string kHalf = "O77\nG01X1.\nG01";
const std::string kWhole = "O78\nM30\n%";

std::vector<uint8_t> packet(const std::string& target) {
    std::vector<uint8_t> p = {0, 0, 0, 1};  // type 0, path 1, big-endian
    for (const char c : target) p.push_back(static_cast<uint8_t>(c));
    p.push_back(0);
    p.resize(p.size() + 256, 0);
    return p;
}

int16_t feed(uint16_t h, const std::string& text) {
    int32_t n = static_cast<int32_t>(text.size());
    return cnc_download3(h, &n, text.data());
}

int16_t until_answered(const std::function<int16_t()>& end) {
    int16_t r = -1;
    for (int i = 0; i < 5000 && (r = end()) == -1; ++i) plat::sleep_ms(1);
    return r;
}

struct Kind {
    const char* name;
    bool dnc;
    // The area's start and what it does after it (256 when started).
    std::function<int32_t(GatewayWorkArea*, uint16_t*)> start;
    // Another handle's whole use of the mailbox.
    std::function<int16_t(uint16_t)> again;
};

const Kind kKinds[] = {
    {"upload", false,
     [](GatewayWorkArea* a, uint16_t* err) {
         uint16_t dno = 0, ddata = 0;
         uint8_t reply[4] = {};
         return eth_initiateupload(a, packet("O1234").data(), reply, 0, err, &dno, &ddata);
     },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_upstart3(h, 0, -9999, -9999); r != 0) return r;
         return cnc_upend3(h);
     }},
    {"download", false,
     [](GatewayWorkArea* a, uint16_t* err) {
         uint16_t dno = 0, ddata = 0;
         uint8_t reply[4] = {};
         const int32_t r = eth_initiatedownload(a, packet("O77").data(), reply, 0, err, &dno, &ddata);
         if (r != 256) return r;
         const int32_t s = eth_downloadsegment(a, kHalf.data(), static_cast<uint16_t>(kHalf.size()), 0, err, &dno, &ddata);
         return s == 0 ? r : s;
     },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_dwnstart3(h, 0); r != 0) return r;
         if (const int16_t r = feed(h, kWhole); r != 0) return r;
         return until_answered([h] { return cnc_dwnend3(h); });
     }},
    {"dnc", true,
     [](GatewayWorkArea* a, uint16_t* err) {
         uint16_t dno = 0, ddata = 0;
         char reply[17] = {};
         const int32_t r = eth_initiatednc(a, packet("").data(), reply, 0, err, &dno, &ddata);
         if (r != 256) return r;
         const int32_t s = eth_dncsegment(a, kHalf.data(), static_cast<uint16_t>(kHalf.size()), 0, err, &dno, &ddata);
         return s == 0 ? r : s;
     },
     nullptr},
};

const Kind* find_kind(const std::string& name) {
    for (const Kind& k : kKinds) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

// The child opens a work area, starts its kind and waits to be killed.
NCL_CHILD_SCENARIO(area_hold_killed) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("area_roads");
    CHILD_CHECK(steps.ok(), 11);
    const Kind* k = find_kind(args.at(1));
    CHILD_CHECK(k != nullptr, 12);
    alignas(8) static unsigned char bytes[NCL_GATEWAY_WORK_AREA_SIZE] = {};
    auto* area = reinterpret_cast<GatewayWorkArea*>(bytes);
    uint16_t err = 0, dno = 0, ddata = 0;
    uint8_t reply[NCL_GATEWAY_INIT_REPLY_SIZE];
    CHILD_CHECK(eth_workinit(area, 0, 0, &err, &dno, &ddata) == NCL_GATEWAY_WORK_AREA_SIZE, 13);
    CHILD_CHECK(eth_init(area, reply, 0, &err, &dno, &ddata) == NCL_GATEWAY_INIT_REPLY_SIZE, 14);
    CHILD_CHECK(k->start(area, &err) == 256, 15);
    steps.set(kStarted);
    for (int i = 0; i < 600; ++i) plat::sleep_ms(100);  // until the parent kills it
    return 20;
}

class AreaKilled : public ::testing::TestWithParam<size_t> {};

TEST_P(AreaKilled, TheNextUserEndsWhatTheControllerRunsAndGoesOn) {
    const Kind& k = kKinds[GetParam()];
    ShmLibrary lib(true, sim::make_node(1, kAxes, 1));
    ASSERT_TRUE(lib.attached);
    sim::NodeSim& node = lib.ctrl.nodes[0];
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        sim::transfer_sim(node).add_dnc_area(node);
        sim::program_store(node).add_program(0, 1234, "KEPT", 4000);
    }
    {
        Steps steps("area_roads");
        ASSERT_TRUE(steps.ok());
        ncltest::ChildProcess child = ncltest::spawn_self("area_hold_killed", {plat::object_prefix(), k.name});
        ASSERT_TRUE(steps.wait_for(kStarted));
        child.kill();
        child.wait(kChildLimitMs);
    }
    if (!k.dnc) {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        EXPECT_TRUE(node.mailboxes.streaming(1, 2)) << "the killed child's stream runs on until the next user";
    }
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    sim::TransferSim& t = sim::transfer_sim(node);
    if (k.dnc) {
        char name[16] = {};
        EXPECT_EQ(cnc_dncstart2(h, name), 13);
        {
            std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
            EXPECT_EQ(t.dnc_state(node), sim::kDncAbortCode);
            t.consume(node);
            t.set_dnc_state(node, 1);
            t.executed.clear();
        }
        ASSERT_EQ(cnc_dncstart2(h, name), 0);
        uint32_t n = static_cast<uint32_t>(kWhole.size());
        ASSERT_EQ(cnc_dnc2(h, &n, kWhole.data()), 0);
        {
            std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
            t.consume(node);
            EXPECT_EQ(t.executed, kWhole);  // nothing of the cut feed's half block
        }
        EXPECT_EQ(cnc_dncend2(h, -1), 0);
    } else {
        EXPECT_EQ(k.again(h), 0);
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        EXPECT_FALSE(node.mailboxes.streaming(1, 2));
        // A cut download is cancelled, never stored.
        EXPECT_EQ(sim::program_store(node).find_number(0, 77), nullptr);
    }
    // A second handle of this process asks the same mailbox too.
    uint16_t other = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &other), 0);
    if (!k.dnc) {
        EXPECT_EQ(k.again(other), 0);
    }
    EXPECT_EQ(cnc_freelibhndl(other), 0);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, AreaKilled, ::testing::Range<size_t>(0, std::size(kKinds)),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(kKinds[i.param].name); });

}  // namespace
