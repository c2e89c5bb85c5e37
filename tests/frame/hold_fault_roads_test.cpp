// What a handle keeps across calls, against the two link-error roads: a
// failed transfer after which the link reads alive again (the handle keeps
// everything and its own end ends it), and an error that stays with the
// handle (its holds end at once, its end steps first, and its close after).
// A waveform recording is no hold: each of its calls is one exchange, and the
// controller records on without a mailbox kept for it. Of the coded locks only
// the DNC's (0x106, a row here) and the file service's (0x8003) are kept past
// a call; the board mailbox's and the others are given back within it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "nclink_programs.h"
#include "nclink_servo.h"
#include "nclink_settings.h"
#include "sim/program_store.h"
#include "sim/servo_sim.h"
#include "sim/transfer_sim.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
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

// The buffered start: its stream, and the process's one-shot lock with it.
int16_t buffered_start(uint16_t h) {
    const SamplingChannelSetting one[1] = {streamed(1, 100000)};
    if (const int16_t r = cnc_sdsetchnl(h, 1, one); r != 0) return r;
    return cnc_sdstartsmplb(h, 0, 0, 0, 1, 0);
}

int16_t one_shot(uint16_t h) {
    uint16_t values[32] = {};
    return cnc_sdread1shot(h, values);
}

const std::string kVerifyHalf = "O78\nM3";
const std::string kVerifyRest = "0\n%";

int16_t verify_start(uint16_t h) {
    if (const int16_t r = cnc_vrfstart(h); r != 0) return r;
    return cnc_verify(h, kVerifyHalf.data(), static_cast<int16_t>(kVerifyHalf.size()));
}

int16_t verify_end(uint16_t h) {
    if (const int16_t r = cnc_verify(h, kVerifyRest.data(), static_cast<int16_t>(kVerifyRest.size())); r != 0) return r;
    return until_answered([h] { return cnc_vrfend(h); });
}

int16_t servo_write_start(uint16_t h) {
    if (const int16_t r = cnc_svdtstartwr(h, -1); r != 0) return r;
    uint16_t status = 0;
    uint32_t n = 4;
    return cnc_svdtwrdata(h, &status, &n, "DATA");
}

// The write's end has two phases: the stream closes (-1), then the
// controller's end.
int16_t servo_write_end(uint16_t h) {
    if (const int16_t r = cnc_svdtendwr(h); r != -1) return static_cast<int16_t>(r == 0 ? 100 : r);
    return cnc_svdtendwr(h);
}

// A parameter write the controller answers a few polls late.
int16_t async_write_start(uint16_t h) {
    AsyncParamRecord a{};
    a.dwNumber = 9800;
    a.wType = 0;
    a.Values[0].iValue = 10;
    return cnc_start_async_wrparam(h, &a);
}

// Collected (what the controller made of the write is not the hold's).
int16_t async_write_end(uint16_t h) {
    int16_t result = 99;
    return until_answered([h, &result] { return cnc_end_async_wrparam(h, &result); });
}

class HoldFaultRoadsTest : public SamplingTest {
   protected:
    void SetUp() override {
        SamplingTest::SetUp();
        start();
        cnc_freelibhndl(handle);
        sim::transfer_sim(node()).add_dnc_area(node());
        ssim->garvo_records = 100000;  // a run that lasts past the fault
        servo = sim::install_servo_sim(node());
        servo->servo_data.assign(100000, 0x5A);  // a read that lasts past the fault
        sim::AnswerPolicy late;
        late.after_polls = 3;
        node().mailboxes.set_policy(1, kCmdWriteParams, late);
        handle = open();
        // The program the verification compares with.
        ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
        ASSERT_EQ(feed(handle, kWhole), 0);
        ASSERT_EQ(until_answered([this] { return cnc_dwnend3(handle); }), 0);
    }
    static constexpr uint16_t kCmdWriteParams = 0x2017;
    std::shared_ptr<sim::ServoSim> servo;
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
    int16_t ordinary_held = -1;                 // what that request gives while the hold is kept
    bool pending = false;                       // an asynchronous request, not a stream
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
        {"verify", 1, 2, verify_start, verify_end,
         [](uint16_t h) -> int16_t {
             if (const int16_t r = verify_start(h); r != 0) return r;
             return verify_end(h);
         },
         [](uint16_t h) { return cnc_search(h, 78); }},
        {"buffered sampling", 2, 0, buffered_start, [](uint16_t h) { return cnc_sdcancelsmpl(h); },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = buffered_start(h); r != 0) return r;
             return cnc_sdcancelsmpl(h);
         },
         one_shot, 13},
        {"servo-data read", 1, 2, [](uint16_t h) { return cnc_svdtstartrd(h, 2); },
         [](uint16_t h) { return cnc_svdtendrd(h); },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_svdtstartrd(h, 2); r != 0) return r;
             return cnc_svdtendrd(h);
         },
         [](uint16_t h) { return cnc_search(h, 78); }},
        {"servo-data write", 1, 2, servo_write_start, servo_write_end,
         [](uint16_t h) -> int16_t {
             if (const int16_t r = servo_write_start(h); r != 0) return r;
             return servo_write_end(h);
         },
         [](uint16_t h) { return cnc_search(h, 78); }},
        {"asynchronous request", 1, 2, async_write_start, async_write_end,
         [](uint16_t h) -> int16_t {
             if (const int16_t r = async_write_start(h); r != 0) return r;
             return async_write_end(h);
         },
         [](uint16_t h) { return cnc_search(h, 78); }, -1, true},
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
        if (c.pending) {
            EXPECT_NE(*frame::busy_byte(0, c.index, c.cls), 0);
        } else if (c.cls != kNoStream) {
            EXPECT_TRUE(node().mailboxes.streaming(c.cls, c.index));
        }
        EXPECT_NE(c.again(handle), 0);
        if (c.ordinary) {
            EXPECT_EQ(c.ordinary(handle), c.ordinary_held);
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
        if (c.pending) {
            EXPECT_EQ(*frame::busy_byte(0, c.index, c.cls), 0);
        } else if (c.cls != kNoStream) {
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

// The other roads a handle's holds take with it: its close, and the end of
// the thread that opened it (through the thread-exit hook, as at a close;
// under the loader lock, the DLL's thread detach, as link writes that wait
// for no answer). Each ends the hold at the controller, and another handle
// starts, works and ends on it.
TEST_F(HoldFaultRoadsTest, EveryHoldEndsWithItsHandlesCloseOrItsThread) {
    sim::TransferSim& t = sim::transfer_sim(node());
    enum class Road { Close, ThreadExitHook, DllThreadDetach };
    const struct {
        const char* name;
        Road road;
    } roads[] = {{"close", Road::Close},
                 {"thread_exit_hook", Road::ThreadExitHook},
                 {"dll_thread_detach", Road::DllThreadDetach}};
    for (const auto& road : roads) {
        for (const Hold& c : holds()) {
            SCOPED_TRACE(std::string(c.name) + " on " + road.name);
            const uint64_t cancels = c.cls != kNoStream ? node().mailboxes.counters(c.cls, c.index).cancels : 0;
            if (road.road == Road::Close) {
                const uint16_t owner = open();
                ASSERT_EQ(c.start(owner), 0);
                ASSERT_EQ(cnc_freelibhndl(owner), 0);
            } else {
                int16_t started = -99;
                std::thread([&] {
                    uint16_t owner = 0;
                    if (cnc_allclibhndl2(0, &owner) != 0) return;
                    started = c.start(owner);
                    // What the DLL's entry point calls as the thread ends.
                    if (road.road == Road::DllThreadDetach) frame::thread_detach(plat::current_thread_id(), true);
                }).join();
                ASSERT_EQ(started, 0);
            }
            // Ended at the controller (a cancel written where the road may
            // not wait for its answer).
            if (c.pending) {
                EXPECT_EQ(*frame::busy_byte(0, c.index, c.cls), 0);
            } else if (c.cls != kNoStream) {
                EXPECT_TRUE(!node().mailboxes.streaming(c.cls, c.index) ||
                            node().mailboxes.counters(c.cls, c.index).cancels > cancels);
            } else {
                EXPECT_EQ(t.dnc_state(node()), sim::kDncAbortCode);
                t.set_dnc_state(node(), 1);
            }
            EXPECT_EQ(c.again(handle), 0);
            if (c.ordinary) {
                EXPECT_EQ(c.ordinary(handle), 0);
            }
            if (c.cls == kNoStream) {
                // The controller takes the ended feed and is ready again.
                t.consume(node());
                t.set_dnc_state(node(), 1);
            }
        }
    }
    // No cut download was stored.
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
