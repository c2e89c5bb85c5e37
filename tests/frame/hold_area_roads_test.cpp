// What a gateway work area keeps across calls (an upload, a download, a DNC
// feed) against the roads a handle's holds take too: a failed transfer after
// which the link reads alive (the area keeps everything, and its own end ends
// it), an error that stays with the area (its holds end at once, at the
// controller as well), and the end of the thread that started it, through the
// thread-exit hook and through the thread detach the DLL's entry point runs.
// An area is the caller's memory, not a thread's: a thread's end leaves its
// holds to the area, and the area's own end from another thread ends them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_gateway.h"
#include "nclink_programs.h"
#include "sim/program_store.h"
#include "sim/transfer_sim.h"
#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/frame/session.h"
#include "src/gateway/work_area.h"
#include "tests/support/fixture.h"

namespace {

const std::string kHalf = "O77\nG01X1.\nG01X";  // cut in the middle of a block
const std::string kWhole = "O78\nM30\n%";

std::vector<uint8_t> packet(const std::string& target) {
    std::vector<uint8_t> p = {0, 0, 0, 1};  // type 0, path 1, big-endian
    for (const char c : target) p.push_back(static_cast<uint8_t>(c));
    p.push_back(0);
    p.resize(p.size() + 256, 0);
    return p;
}

struct Area {
    alignas(8) unsigned char bytes[NCL_GATEWAY_WORK_AREA_SIZE] = {};
    uint16_t err = 0, dno = 0, ddata = 0;
    GatewayWorkArea* work() { return reinterpret_cast<GatewayWorkArea*>(bytes); }
    LibHandle* record() { return reinterpret_cast<LibHandle*>(bytes); }
    bool open() {
        uint8_t reply[NCL_GATEWAY_INIT_REPLY_SIZE];
        return eth_workinit(work(), 0, 0, &err, &dno, &ddata) == NCL_GATEWAY_WORK_AREA_SIZE &&
               eth_init(work(), reply, 0, &err, &dno, &ddata) == NCL_GATEWAY_INIT_REPLY_SIZE;
    }
    int32_t exit() { return eth_exit(work(), 0, &err, &dno, &ddata); }
    // One entry of the area whose body runs `body` in the gateway's guard.
    int32_t entry(const std::function<int32_t(LibHandle*)>& body) {
        const gateway::ErrorWords e{&err, &dno, &ddata};
        return gateway::gateway_guarded(record(), e, [&](LibHandle* w) { return body(w); });
    }
};

int16_t feed(uint16_t h, const std::string& text) {
    int32_t n = static_cast<int32_t>(text.size());
    return cnc_download3(h, &n, text.data());
}

int16_t until_answered(const std::function<int16_t()>& end) {
    int16_t r = -1;
    for (int i = 0; i < 1000 && (r = end()) == -1; ++i) {
    }
    return r;
}

struct AreaKind {
    const char* name;
    bool dnc;
    std::function<int32_t(Area&)> start;     // the area's start (256) and what it does after it
    std::function<int32_t(Area&)> end;       // its own end (0)
    std::function<int16_t(uint16_t)> again;  // another handle's start, work and end
    std::function<int16_t(uint16_t)> ordinary;  // a request on the same mailbox (null: none of its own)
};

const AreaKind kKinds[] = {
    {"upload", false,
     [](Area& a) {
         uint8_t reply[4] = {};
         return eth_initiateupload(a.work(), packet("O1234").data(), reply, 0, &a.err, &a.dno, &a.ddata);
     },
     [](Area& a) { return eth_abortupload(a.work(), 0, &a.err, &a.dno, &a.ddata); },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_upstart3(h, 0, -9999, -9999); r != 0) return r;
         return cnc_upend3(h);
     },
     [](uint16_t h) { return cnc_search(h, 1234); }},
    {"download", false,
     [](Area& a) {
         uint8_t reply[4] = {};
         const int32_t r = eth_initiatedownload(a.work(), packet("O77").data(), reply, 0, &a.err, &a.dno, &a.ddata);
         if (r != 256) return r;
         const int32_t s = eth_downloadsegment(a.work(), kHalf.data(), static_cast<uint16_t>(kHalf.size()), 0, &a.err,
                                               &a.dno, &a.ddata);
         return s == 0 ? r : s;
     },
     [](Area& a) { return eth_abortdownload(a.work(), 0, &a.err, &a.dno, &a.ddata); },
     [](uint16_t h) -> int16_t {
         if (const int16_t r = cnc_dwnstart3(h, 0); r != 0) return r;
         if (const int16_t r = feed(h, kWhole); r != 0) return r;
         return until_answered([h] { return cnc_dwnend3(h); });
     },
     [](uint16_t h) { return cnc_search(h, 1234); }},
    {"dnc", true,
     [](Area& a) {
         char reply[17] = {};
         const int32_t r = eth_initiatednc(a.work(), packet("").data(), reply, 0, &a.err, &a.dno, &a.ddata);
         if (r != 256) return r;
         const int32_t s =
             eth_dncsegment(a.work(), kHalf.data(), static_cast<uint16_t>(kHalf.size()), 0, &a.err, &a.dno, &a.ddata);
         return s == 0 ? r : s;
     },
     [](Area& a) { return eth_abortdnc(a.work(), 0, &a.err, &a.dno, &a.ddata); },
     [](uint16_t h) -> int16_t {
         char name[16] = {};
         if (const int16_t r = cnc_dncstart2(h, name); r != 0) return r;
         uint32_t n = static_cast<uint32_t>(kWhole.size());
         if (const int16_t r = cnc_dnc2(h, &n, kWhole.data()); r != 0) return r;
         return cnc_dncend2(h, -1);
     },
     nullptr},
};

enum class Road { PassingFault, StickyFault, ThreadExitHook, DllThreadDetach };

const char* road_name(Road r) {
    switch (r) {
        case Road::PassingFault: return "passing_fault";
        case Road::StickyFault: return "sticky_fault";
        case Road::ThreadExitHook: return "thread_exit_hook";
        case Road::DllThreadDetach: return "dll_thread_detach";
    }
    return "";
}

struct Row {
    size_t kind;
    Road road;
};

// Every kind on every road: only the sticky fault ends the hold itself; on
// the others it stays the area's until the area's own end.
std::vector<Row> rows() {
    std::vector<Row> out;
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        for (Road r : {Road::PassingFault, Road::StickyFault, Road::ThreadExitHook, Road::DllThreadDetach}) {
            out.push_back({k, r});
        }
    }
    return out;
}
const std::vector<Row> kRows = rows();

class AreaHoldRoads : public testsupport::LibraryTest, public ::testing::WithParamInterface<size_t> {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        sim::transfer_sim(node()).add_dnc_area(node());
        sim::program_store(node()).add_program(0, 1234, "KEPT", 4000);
        handle = open();
    }
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::TransferSim& transfer() { return sim::transfer_sim(node()); }
    // The controller takes what an ended feed left and is ready again.
    void dnc_ready() {
        transfer().consume(node());
        transfer().set_dnc_state(node(), 1);
        transfer().executed.clear();
    }
    // The hold is still the area's: no other handle starts on it, and an
    // ordinary request on its mailbox is refused at once; a feed runs on.
    void expect_still_kept(const AreaKind& k) {
        if (k.dnc) {
            EXPECT_NE(transfer().dnc_state(node()), sim::kDncAbortCode);
            char name[16] = {};
            EXPECT_EQ(cnc_dncstart2(handle, name), -1);
        } else {
            EXPECT_TRUE(node().mailboxes.streaming(1, 2));
            EXPECT_EQ(k.ordinary(handle), -1);
            EXPECT_NE(k.again(handle), 0);
        }
    }
    uint16_t handle = 0;
};

TEST_P(AreaHoldRoads, TheHoldStaysTheAreasOrEndsAtOnce) {
    const Row& row = kRows[GetParam()];
    const AreaKind& k = kKinds[row.kind];
    Area area;
    ASSERT_TRUE(area.open()) << area.err;

    int32_t started = -99;
    if (row.road == Road::ThreadExitHook || row.road == Road::DllThreadDetach) {
        std::thread t([&] {
            started = k.start(area);
            // What the DLL's entry point calls as the thread ends.
            if (row.road == Road::DllThreadDetach) frame::thread_detach(plat::current_thread_id(), true);
        });
        t.join();
    } else {
        started = k.start(area);
    }
    ASSERT_EQ(started, 256) << area.err;

    if (row.road == Road::StickyFault) {
        // The controller restarted: the area's next entry takes the error for
        // good, and its holds end at once, at the controller too.
        ctrl().restart(0);
        EXPECT_EQ(area.entry([](LibHandle*) { return 0; }), -1);
        EXPECT_EQ(static_cast<int16_t>(area.err), -8);
        if (k.dnc) {
            EXPECT_EQ(transfer().dnc_state(node()), sim::kDncAbortCode);
        } else {
            EXPECT_FALSE(node().mailboxes.streaming(1, 2));
        }
        area.exit();  // it gives the error it took
        // Every handle of the node took the error: a fresh one goes on.
        cnc_freelibhndl(handle);
        handle = open();
        if (k.dnc) dnc_ready();
    } else {
        if (row.road == Road::PassingFault) {
            EXPECT_EQ(area.entry([](LibHandle*) -> int32_t { throw frame::LinkDownException{}; }), -9);
            EXPECT_EQ(static_cast<int16_t>(area.err), -9);
        }
        expect_still_kept(k);
        // The area's own end ends it, from this thread.
        EXPECT_EQ(k.end(area), 0) << area.err;
        if (k.dnc) dnc_ready();
        EXPECT_EQ(area.exit(), 0);
    }
    if (!k.dnc) {
        EXPECT_FALSE(node().mailboxes.streaming(1, 2));
    }
    EXPECT_EQ(k.again(handle), 0);
    if (k.ordinary) {
        EXPECT_EQ(k.ordinary(handle), 0);
    }
    if (k.dnc) {
        // Nothing of the cut feed ran.
        transfer().consume(node());
        EXPECT_EQ(transfer().executed.find("O77"), std::string::npos) << transfer().executed;
    }
    if (row.road == Road::StickyFault) {
        // The cut download was cancelled, never stored.
        EXPECT_EQ(sim::program_store(node()).find_number(0, 77), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AreaHoldRoads, ::testing::Range<size_t>(0, kRows.size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             return std::string(kKinds[kRows[i.param].kind].name) + "_" +
                                    road_name(kRows[i.param].road);
                         });

}  // namespace
