// What a handle keeps across calls, against the two link-error roads: a
// failed transfer after which the link reads alive again (the handle keeps
// everything and its own end ends it), and an error that stays with the
// handle (its holds end at once, its end steps first, and its close after).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nclink_programs.h"
#include "sim/program_store.h"
#include "sim/transfer_sim.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/session.h"
#include "tests/diagnosis/sampling_fixture.h"

namespace {

using samplingtest::SamplingTest;
using samplingtest::streamed;

const std::string kHalf = "O77\nG01X1.\nG01X";  // a program cut in the middle of a block
const std::string kRest = "2.\nM30\n%";
const std::string kWhole = "O78\nM30\n%";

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

int16_t dnc_feed(uint16_t h, const std::string& text) {
    uint32_t n = static_cast<uint32_t>(text.size());
    return cnc_dnc2(h, &n, text.data());
}

int16_t sampling_start(uint16_t h) {
    const SamplingChannelSetting one[1] = {streamed(1, 100000)};
    if (const int16_t r = cnc_sdsetchnl(h, 1, one); r != 0) return r;
    uint16_t multiples[8] = {};
    return cnc_sdstartsmpl(h, 1, 0, multiples);
}

class HoldFaultRoadsTest : public SamplingTest {
   protected:
    void SetUp() override {
        SamplingTest::SetUp();
        start();
        cnc_freelibhndl(handle);
        sim::transfer_sim(node()).add_dnc_area(node());
        ssim->garvo_records = 100000;  // a run that lasts past the fault
        handle = open();
    }
    // One call of the handle fails on the link, which reads alive at the
    // re-check.
    static int16_t passing_fault(uint16_t h) {
        return frame::guarded(h, frame::kGuardPlain, [](LibHandle*) -> int16_t { throw frame::LinkDownException{}; });
    }
    // Driver calls of the guard's own link check at a call's entry.
    uint64_t entry_check_calls(uint16_t h) {
        const uint64_t before = ctrl().transfers;
        frame::check_link_alive(testsupport::record(h));
        return ctrl().transfers - before;
    }
    // The next call of `h` fails at its first driver call after the guard's
    // link check (and the driver status asked after it); the link is back
    // for the re-check.
    void fail_once_inside_next_call(uint16_t h) {
        const uint64_t check = entry_check_calls(h);
        const uint64_t at = ctrl().transfers + check + 1;
        ctrl().faults.link_down_from = at;
        ctrl().faults.link_up_again_at = at + 2;
    }
    // The controller restarted: the next call of any handle of the node gets
    // the error for good, with the link alive (the end steps can run).
    int16_t sticky_fault(uint16_t h) {
        ctrl().restart(0);
        uint16_t type = 0;
        return cnc_getmactype(h, &type);
    }
};

struct Hold {
    const char* name;
    uint32_t cls, index;                        // the stream's mailbox; DNC: none (cls 9)
    std::function<int16_t(uint16_t)> start;     // the owner's start and what it does after it
    std::function<int16_t(uint16_t)> end;       // the owner's own end
    std::function<int16_t(uint16_t)> again;     // another handle's start, work and end
    std::function<int16_t(uint16_t)> ordinary;  // a request on the same mailbox (null: none of its own)
};

constexpr uint32_t kNoStream = 9;

std::vector<Hold> holds() {
    static const uint8_t two[2] = {1, 2};
    return {
        {"download", 1, 2,
         [](uint16_t h) {
             const int16_t r = cnc_dwnstart3(h, 0);
             return r != 0 ? r : feed(h, kHalf);
         },
         [](uint16_t h) {
             if (const int16_t r = feed(h, kRest); r != 0) return r;
             return until_answered([h] { return cnc_dwnend3(h); });
         },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_dwnstart3(h, 0); r != 0) return r;
             if (const int16_t r = feed(h, kWhole); r != 0) return r;
             return until_answered([h] { return cnc_dwnend3(h); });
         },
         [](uint16_t h) { return cnc_search(h, 78); }},
        {"upload", 1, 2, [](uint16_t h) { return cnc_upstart3(h, 0, -9999, -9999); },
         [](uint16_t h) { return cnc_upend3(h); },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_upstart3(h, 0, -9999, -9999); r != 0) return r;
             return cnc_upend3(h);
         },
         nullptr},
        {"sampling", 2, 0, sampling_start, [](uint16_t h) { return cnc_sdcancelsmpl(h); },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = sampling_start(h); r != 0) return r;
             return cnc_sdcancelsmpl(h);
         },
         nullptr},
        {"garvo", 2, 0, [](uint16_t h) { return cnc_stgarvosmpl(h, 2, two); },
         [](uint16_t h) { return cnc_edgarvosmpl(h); },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_stgarvosmpl(h, 2, two); r != 0) return r;
             return cnc_edgarvosmpl(h);
         },
         nullptr},
        {"group positions", 0, 0, [](uint16_t h) { return cnc_start_grppos(h); },
         [](uint16_t h) { return cnc_stop_grppos(h); },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_start_grppos(h); r != 0) return r;
             return cnc_stop_grppos(h);
         },
         [](uint16_t h) { return cnc_start_grppos2(h); }},
        {"DNC and its coded lock", kNoStream, 0,
         [](uint16_t h) {
             char name[16] = {};
             const int16_t r = cnc_dncstart2(h, name);
             return r != 0 ? r : dnc_feed(h, kHalf);
         },
         [](uint16_t h) { return cnc_dncend2(h, -1); },
         [](uint16_t h) -> int16_t {
             char name[16] = {};
             if (const int16_t r = cnc_dncstart2(h, name); r != 0) return r;
             if (const int16_t r = dnc_feed(h, kWhole); r != 0) return r;
             return cnc_dncend2(h, -1);
         },
         nullptr},
    };
}

TEST_F(HoldFaultRoadsTest, APassingFaultKeepsEveryHoldUntilItsOwnEnd) {
    for (const Hold& c : holds()) {
        SCOPED_TRACE(c.name);
        const uint16_t owner = open();
        ASSERT_EQ(c.start(owner), 0);
        EXPECT_EQ(passing_fault(owner), -9);
        // Still the owner's: the controller's side runs on, and nobody else
        // starts on it.
        if (c.cls != kNoStream) {
            EXPECT_TRUE(node().mailboxes.streaming(c.cls, c.index));
        }
        EXPECT_NE(c.again(handle), 0);
        if (c.ordinary) {
            EXPECT_EQ(c.ordinary(handle), -1);
        }
        // Its own end ends it, and the mailbox is everyone's again.
        EXPECT_EQ(c.end(owner), 0);
        if (c.cls == kNoStream) {
            // The controller takes what the aborted feed left and is ready again.
            sim::transfer_sim(node()).consume(node());
            sim::transfer_sim(node()).set_dnc_state(node(), 1);
        }
        if (c.cls != kNoStream) {
            EXPECT_FALSE(node().mailboxes.streaming(c.cls, c.index));
        }
        EXPECT_EQ(c.again(handle), 0);
        if (c.ordinary) {
            EXPECT_EQ(c.ordinary(handle), 0);
        }
        ASSERT_EQ(cnc_freelibhndl(owner), 0);
    }
    // The download ended by its owner was stored whole.
    EXPECT_NE(sim::program_store(node()).find_number(0, 77), nullptr);
}

TEST_F(HoldFaultRoadsTest, AStickyFaultEndsEveryHoldAtOnce) {
    sim::TransferSim& t = sim::transfer_sim(node());
    for (const Hold& c : holds()) {
        SCOPED_TRACE(c.name);
        const uint16_t owner = open();
        ASSERT_EQ(c.start(owner), 0);
        EXPECT_EQ(sticky_fault(owner), -8);
        // Ended at the controller before the close.
        if (c.cls != kNoStream) {
            EXPECT_FALSE(node().mailboxes.streaming(c.cls, c.index));
        } else {
            EXPECT_EQ(t.dnc_state(node()), sim::kDncAbortCode);
            t.set_dnc_state(node(), 1);
        }
        ASSERT_EQ(cnc_freelibhndl(owner), 0);
        // Every handle of the node took the error: a fresh one starts.
        cnc_freelibhndl(handle);
        handle = open();
        EXPECT_EQ(c.again(handle), 0);
        if (c.ordinary) {
            EXPECT_EQ(c.ordinary(handle), 0);
        }
    }
    // The cut download was cancelled, never stored.
    EXPECT_EQ(sim::program_store(node()).find_number(0, 77), nullptr);
}

// One failed driver read inside a feed: the feed stays the handle's, with its
// lock, so no other handle starts a feed behind the half block, and the
// close aborts it.
TEST_F(HoldFaultRoadsTest, AFeedCutByAPassingFaultIsAbortedByItsClose) {
    sim::TransferSim& t = sim::transfer_sim(node());
    const uint16_t owner = open();
    char name[16] = {};
    ASSERT_EQ(cnc_dncstart2(owner, name), 0);
    fail_once_inside_next_call(owner);
    EXPECT_EQ(dnc_feed(owner, kHalf), -9);
    ctrl().heal_link();
    EXPECT_EQ(testsupport::record(owner)->cDncActive, 1);
    ASSERT_EQ(dnc_feed(owner, kHalf), 0);
    EXPECT_EQ(cnc_dncstart2(handle, name), -1);
    ASSERT_EQ(cnc_freelibhndl(owner), 0);
    EXPECT_EQ(t.dnc_state(node()), sim::kDncAbortCode);
    t.set_dnc_state(node(), 1);
    ASSERT_EQ(cnc_dncstart2(handle, name), 0);
    ASSERT_EQ(dnc_feed(handle, kWhole), 0);
    t.consume(node());
    EXPECT_EQ(t.executed.find("O77"), std::string::npos) << t.executed;
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
}

// A call that fails on the link gives back what it took itself: a stream it
// opened is cancelled, a lock it took is free, and what the handle kept
// before stays.
TEST_F(HoldFaultRoadsTest, AFailedCallGivesBackOnlyWhatItTook) {
    const uint16_t owner = open();
    ASSERT_EQ(cnc_start_grppos(owner), 0);
    const int16_t r = frame::guarded(owner, frame::kGuardPlain, [](LibHandle* h) -> int16_t {
        frame::reset_call_context(h);
        if (cnc_upstart3(h->wHandle, 0, -9999, -9999) != 0) return 1;
        if (frame::lock_mailbox(h, 6, 0, 0) != 0) return 2;
        throw frame::LinkDownException{};
    });
    EXPECT_EQ(r, -9);
    EXPECT_FALSE(node().mailboxes.streaming(1, 2));
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 6, 0), 0u);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
    EXPECT_TRUE(node().mailboxes.streaming(0, 0));
    EXPECT_EQ(cnc_upstart3(handle, 0, -9999, -9999), 0);
    EXPECT_EQ(cnc_upend3(handle), 0);
    EXPECT_EQ(cnc_stop_grppos(owner), 0);
    ASSERT_EQ(cnc_freelibhndl(owner), 0);
}

// Every end step is kept, or the start it was for is refused: with no room
// left in the process's table, a feed does not start (and holds nothing),
// and it starts once there is room again.
TEST_F(HoldFaultRoadsTest, AStartWhoseEndStepFindsNoRoomIsRefused) {
    static LibHandle others[2 * 128];
    const auto step = [](LibHandle*, uint32_t) {};
    int kept = 0;
    for (LibHandle& o : others) {
        if (!frame::keep_handle_end_step(&o, step, 0)) break;
        ++kept;
    }
    ASSERT_GT(kept, 0);
    EXPECT_FALSE(frame::keep_handle_end_step(&others[0], step, 1));
    char name[16] = {};
    EXPECT_EQ(cnc_dncstart2(handle, name), -1);
    EXPECT_EQ(testsupport::record(handle)->cDncActive, 0);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 6, 0), 0u);
    for (int i = 0; i < kept; ++i) frame::drop_handle_end_step(&others[i], step, 0);
    ASSERT_EQ(cnc_dncstart2(handle, name), 0);
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
}

}  // namespace
