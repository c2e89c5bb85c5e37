// The display-unit emulation on a gateway work area: finding the area, the
// registers and modes, start and stop, keys, the viewer's writes, the map
// update and the file service, against a controller that posts its file
// requests through the area's file-request block.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "sim/display_sim.h"
#include "src/display/display.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/display/display_entries.h"
#include "tests/gateway/gateway_fixture.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

namespace dsp = gateway::display;
using sim::kDisplayOffset;
using sim::kDisplaySpace;

class DisplayTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        dsp::state() = dsp::DisplayEmulationState{};
        dsp::display_closed() = 0;
        sim::place_display_area(node0(), layout().entry[1]);
        sim::add_display_handlers(node0(), stop_policy);
        script.node = 0;
        sim::install_display_script(ctrl(), script);
        scripted = true;
        ASSERT_EQ(init(), 360);
    }
    void TearDown() override {
        if (scripted) sim::uninstall_display_script(ctrl(), script);
        GatewayTest::TearDown();
    }

    uint16_t reg(uint32_t r) { return node0().get_u16(kDisplaySpace, kDisplayOffset + r); }
    void set_reg(uint32_t r, uint16_t v) { node0().put_u16(kDisplaySpace, kDisplayOffset + r, v); }
    uint32_t table_long(uint32_t at) { return node0().get_u32(kDisplaySpace, kDisplayOffset + at); }

    int32_t open() { return dsp::display_open(work(), &e1, 0); }
    // A write request of one record: `words` at area offset `offset`.
    static std::vector<uint8_t> write_request(uint32_t offset, std::vector<uint16_t> words, int length = -1) {
        std::vector<uint8_t> b;
        put_be16(b, 1);
        put_be16(b, static_cast<uint16_t>(length >= 0 ? length : 6 + 2 * static_cast<int>(words.size())));
        put_be32(b, offset);
        for (uint16_t w : words) put_be16(b, w);
        return b;
    }
    int32_t apply(std::vector<uint8_t> request) {
        return dsp::display_apply_writes(work(), request.data(), static_cast<uint32_t>(request.size()), &e1, 0);
    }
    size_t writes_logged() {
        size_t n = 0;
        for (const sim::Transfer& t : ctrl().log) n += t.op == sim::Op::Write ? 1 : 0;
        return n;
    }

    static bool stop_pending() { return dsp::pending_stop() != nullptr; }

    sim::AnswerPolicy stop_policy;
    sim::DisplayFileScript script;
    bool scripted = false;
    uint16_t e1 = 0;
};

TEST_F(DisplayTest, EntriesNeedAnOpenThatFoundTheArea) {
    EXPECT_EQ(dsp::display_start(work(), nullptr, &e1, 0), -1);
    EXPECT_EQ(e1, 1);
    EXPECT_EQ(dsp::display_update_map(work(), &e1, 0), -1);
    EXPECT_EQ(e1, 1);

    // A controller without an area: the open finds address 0 and nothing
    // is written at space 0, offset 0.
    sim::place_display_area(node0(), layout().entry[1], 0, 0);
    node0().put_u16(0, 0, 0x1234);
    EXPECT_EQ(open(), -1);
    EXPECT_EQ(e1, 1);
    EXPECT_EQ(dsp::display_bump_counter(work(), &e1, 0), -1);
    EXPECT_EQ(node0().get_u16(0, 0), 0x1234);

    sim::place_display_area(node0(), layout().entry[1]);
    // The caller's area holds anything before the open sets its fields.
    handle()->DisplaySeenRunState = 128;
    handle()->DisplayFileOpen = 1;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(e1, 0);
    EXPECT_EQ(handle()->DisplaySeenRunState, 0);
    EXPECT_EQ(handle()->DisplayFileOpen, 0);
    // The five values written at open, low half at the lower address.
    EXPECT_EQ(node0().get_u16(kDisplaySpace, kDisplayOffset + 0x100D0 + 2), 0);
    EXPECT_EQ(node0().peek(kDisplaySpace, kDisplayOffset + 0x100D1 - 1), 0x10);
    EXPECT_EQ(handle()->DisplayBlockOffset, kDisplayOffset + 0x11000);
    EXPECT_EQ(handle()->DisplayBlockSpace, kDisplaySpace);
    EXPECT_EQ(dsp::display_bump_counter(work(), &e1, 0), 0);
    EXPECT_EQ(reg(350), 1);

    // The emulation belongs to the node that opened it.
    dsp::state().ownerNode = 3;
    EXPECT_EQ(dsp::display_bump_counter(work(), &e1, 0), -1);
    EXPECT_EQ(e1, 1);
}

TEST_F(DisplayTest, TheMapUpdateLaysOutTheRequestedModeAndAcknowledges) {
    ASSERT_EQ(open(), 0);
    set_reg(290, 2);
    set_reg(300, 1);
    set_reg(306, 5);
    set_reg(310, 6);
    set_reg(360, 7);
    set_reg(314, 9);
    ASSERT_EQ(dsp::display_update_map(work(), &e1, 0), 0);
    const dsp::DisplayEmulationState& s = dsp::state();
    EXPECT_EQ(s.displayMode, 2);
    EXPECT_EQ(reg(292), 2);
    EXPECT_EQ(s.textCount, 2);
    EXPECT_EQ(s.graphicCount, 4);
    // Mode 2: two rings, two text channels, two descriptors, four graphic channels.
    EXPECT_EQ(table_long(0), 62464u);
    EXPECT_EQ(table_long(4), 62464u + 640);
    EXPECT_EQ(table_long(8), 0u);
    EXPECT_EQ(table_long(64), 32256u);
    EXPECT_EQ(table_long(128 + 4), 512u + 32);
    EXPECT_EQ(table_long(192 + 12), 1024u + 3 * 5312);
    EXPECT_EQ(table_long(192 + 16), 0u);
    // Register 298 is 0: text mode 1, 80 by 30 cells in descriptor 0.
    EXPECT_EQ(s.textMode, 1);
    EXPECT_EQ(reg(512 + 24), 80);
    EXPECT_EQ(reg(512 + 26), 30);
    EXPECT_EQ(reg(1024), 1) << "graphic channels restart with word 0 set";
    EXPECT_EQ(reg(308), 5);
    EXPECT_EQ(reg(312), 6);
    EXPECT_EQ(reg(362), 7);
    EXPECT_EQ(reg(314), 0);
    EXPECT_EQ(s.palette[16].c[0], 0);
    EXPECT_EQ(s.palette[17].c[0], 63) << "the sixteen defaults twice outside the graphic modes";

    // The same mode again leaves the channel tables alone.
    node0().put_u32(kDisplaySpace, kDisplayOffset + 8, 0xABCD);
    ASSERT_EQ(dsp::display_update_map(work(), &e1, 0), 0);
    EXPECT_EQ(table_long(8), 0xABCDu);
}

TEST_F(DisplayTest, GeometryFollowsModeResolutionAndOption) {
    struct Case {
        uint16_t mode, r298, r304, width, height;
    } cases[] = {
        {0, 0, 0, 80, 30},        {0, 1, 0, 40, 19},       {1, 0, 0, 640, 480},      {4, 0, 0x0100, 800, 600},
        {4, 0, 0x0200, 1024, 768}, {4, 0, 0x0300, 640, 480}, {3, 0, 0x0100, 100, 37}, {3, 0, 0x0200, 128, 48},
        {3, 1, 0x0300, 40, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " 298 " << c.r298 << " 304 " << c.r304);
        ASSERT_EQ(open(), 0);
        set_reg(298, c.r298);
        set_reg(304, c.r304);
        // The viewer's write of a new mode applies it at once.
        dsp::state().displayMode = 0xFFFF;
        uint32_t tables[64];
        dsp::mode_layout(c.mode, tables);
        for (uint32_t i = 0; i < 64; ++i) node0().put_u32(kDisplaySpace, kDisplayOffset + 4 * i, tables[i]);
        ASSERT_EQ(apply(write_request(292, {c.mode})), 0);
        EXPECT_EQ(dsp::state().displayMode, c.mode);
        EXPECT_EQ(reg(292), c.mode);
        EXPECT_EQ(reg(512 + 24), c.width);
        EXPECT_EQ(reg(512 + 26), c.height);
    }
    // A write of the mode in force changes nothing but the register.
    node0().put_u16(kDisplaySpace, kDisplayOffset + 512 + 24, 1);
    ASSERT_EQ(apply(write_request(292, {3})), 0);
    EXPECT_EQ(reg(512 + 24), 1);
}

TEST_F(DisplayTest, StartResetsTheRegistersAndKeepsTheViewerSettingsInRange) {
    ASSERT_EQ(open(), 0);
    // 346 and 348 from the viewer stay in the state until the reset.
    ASSERT_EQ(apply(write_request(346, {0x0F, 7})), 0);
    EXPECT_EQ(reg(346), 0);
    uint16_t key[3] = {0x0100, 0x0200, 0x0300};  // big-endian 1, 2, 3
    ASSERT_EQ(dsp::display_put_key(work(), key, &e1, 0), 0);
    EXPECT_EQ(reg(0x10410), 0) << "no key before a start";
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0) << e1;
    EXPECT_EQ(reg(348), 3);
    EXPECT_EQ(reg(346), 7);
    EXPECT_EQ(reg(350), 2);
    EXPECT_EQ(dsp::state().runState, 2);
    dsp::state().setting348 = 0;
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    EXPECT_EQ(reg(348), 1);

    // Keys: kind 1 with 144 and 134 posts the event and the first code only.
    const uint8_t kind1[6] = {0, 1, 0, 144, 0, 134};
    ASSERT_EQ(dsp::display_put_key(work(), kind1, &e1, 0), 0);
    EXPECT_EQ(reg(0x10410), 128);
    EXPECT_EQ(reg(0x10412), 144);
    EXPECT_EQ(reg(0x10414), 0);
    // Kind 3 with 144 and 134 clears the alarms and posts no key.
    set_reg(0x10410, 0);
    node0().mailboxes.clear_request_log();
    const uint8_t kind3[6] = {0, 3, 0, 144, 0, 134};
    ASSERT_EQ(dsp::display_put_key(work(), kind3, &e1, 0), 0);
    EXPECT_EQ(reg(0x10410), 0);
    ASSERT_FALSE(node0().mailboxes.request_log().empty());
    EXPECT_EQ(node0().mailboxes.request_log().back().command, 0x20F5);

    const uint8_t pointer[6] = {0, 9, 0, 8, 0, 7};
    ASSERT_EQ(dsp::display_put_pointer(work(), pointer, &e1, 0), 0);
    EXPECT_EQ(reg(0x10100), 9);
    EXPECT_EQ(reg(0x10102), 8);
    EXPECT_EQ(reg(0x10104), 7);
}

class DisplaySlowStopTest : public DisplayTest {
   protected:
    void SetUp() override {
        stop_policy.after_polls = 2;
        DisplayTest::SetUp();
    }
};

TEST_F(DisplaySlowStopTest, AStopIsPostedThenCollected) {
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(dsp::display_poll_stop(work(), &e1, 0), -1);
    EXPECT_EQ(e1, 1) << "no stop posted";
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    uint16_t run = 0;
    dsp::check_display_state(handle(), &run);
    EXPECT_EQ(run, 1);
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    EXPECT_EQ(dsp::display_post_stop(work(), &e1, 0), -1) << "one stop at a time";
    EXPECT_EQ(static_cast<int16_t>(e1), -1);
    EXPECT_EQ(dsp::display_poll_stop(work(), &e1, 0), -1);
    EXPECT_EQ(e1, 10) << "not answered yet";
    int32_t r = -1;
    for (int i = 0; i < 5 && e1 == 10; ++i) r = dsp::display_poll_stop(work(), &e1, 0);
    // The controller answers a stop with status 4.
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e1, 1);
    EXPECT_EQ(dsp::state().runState, 1);
    for (int i = 0; i < 2; ++i) {
        dsp::check_display_state(handle(), &run);
        EXPECT_EQ(run, 0) << "stopped until the next start";
    }
    // The mailbox was given back: a second stop goes out and is collected.
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    for (int i = 0; i < 5 && stop_pending(); ++i) dsp::display_poll_stop(work(), &e1, 0);
    EXPECT_FALSE(stop_pending());
}

// The class-0 mailbox of the 0x1xxx requests, which a posted stop keeps.
constexpr uint32_t kStopMailbox = 1;

// Whether a thread of its own could take mailbox `index` of the node now.
bool mailbox_free(LibHandle* other, uint32_t index) {
    int16_t r = -99;
    std::thread t([&] {
        r = frame::lock_mailbox(other, static_cast<int32_t>(index), 0, 0);
        if (r == 0) frame::unlock_mailbox(other, static_cast<int32_t>(index), 0);
    });
    t.join();
    return r == 0;
}

// A posted stop holds a mailbox: only the work area that posted collects
// it, and an open or close through that area gives it up first.
TEST_F(DisplayTest, APostedStopKeepsItsMailboxOnlyUntilItsAreaCollectsOrGivesItUp) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    const uint16_t local = testsupport::LibraryTest::open(0);
    LibHandle* other = testsupport::record(local);
    alignas(8) uint8_t second_area[432] = {};
    auto* second = reinterpret_cast<GatewayWorkArea*>(second_area);
    ASSERT_EQ(eth_workinit(second, 0, 0, &err, &dno, &ddata), 432);
    uint8_t reply[360];
    ASSERT_EQ(eth_init(second, reply, 0, &err, &dno, &ddata), 360);

    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    const uint32_t index = kStopMailbox;
    EXPECT_FALSE(mailbox_free(other, index));
    EXPECT_EQ(dsp::display_poll_stop(second, &e1, 0), -1);
    EXPECT_EQ(static_cast<int16_t>(e1), -1) << "another area's stop";
    EXPECT_TRUE(stop_pending());
    for (int i = 0; i < 5 && stop_pending(); ++i) dsp::display_poll_stop(work(), &e1, 0);
    EXPECT_FALSE(stop_pending());
    EXPECT_TRUE(mailbox_free(other, index));

    // An open between post and poll.
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    ASSERT_EQ(open(), 0);
    EXPECT_FALSE(stop_pending());
    EXPECT_TRUE(mailbox_free(other, index));
    // An open through another area is refused while the stop is pending;
    // the holder's close gives it up.
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    EXPECT_EQ(dsp::display_open(second, &e1, 0), -1);
    EXPECT_EQ(static_cast<int16_t>(e1), -1);
    EXPECT_TRUE(stop_pending());
    EXPECT_FALSE(mailbox_free(other, index));
    ASSERT_EQ(dsp::display_close(work(), &e1, 0), 0);
    EXPECT_FALSE(stop_pending());
    EXPECT_TRUE(mailbox_free(other, index));

    eth_exit(second, 0, &err, &dno, &ddata);
    cnc_freelibhndl(local);
}

// A stop posted through work() on node 0, then a start, an open or a close
// through the same area, another area of the node or an area of node 1, or
// the poster's own eth_exit. Only the poster changes the emulation while its
// stop is pending; whatever it does with its stop, the mailbox ends free and
// the emulation can be stopped again.
class DisplayStopTest : public DisplaySlowStopTest {
   protected:
    void SetUp() override {
        DisplaySlowStopTest::SetUp();
        use(sim::make_pmc(2), 1);
        sim::place_display_area(ctrl().nodes[1], layouts[1].entry[1]);
        sim::add_display_handlers(ctrl().nodes[1], stop_policy);
        keeper = testsupport::LibraryTest::open(0);
    }
    void TearDown() override {
        cnc_freelibhndl(keeper);
        DisplaySlowStopTest::TearDown();
    }
    GatewayWorkArea* second_area(uint16_t node) {
        std::memset(other_area, 0, sizeof other_area);
        auto* a = reinterpret_cast<GatewayWorkArea*>(other_area);
        EXPECT_EQ(eth_workinit(a, node, 0, &err, &dno, &ddata), 432);
        uint8_t reply[360];
        EXPECT_EQ(eth_init(a, reply, 0, &err, &dno, &ddata), 360);
        return a;
    }
    // Polls until the controller answers (status 4: -1 with err 1).
    int32_t collect(GatewayWorkArea* a) {
        int32_t r = -1;
        e1 = 10;
        for (int i = 0; i < 10 && e1 == 10; ++i) r = dsp::display_poll_stop(a, &e1, 0);
        return r;
    }
    bool mailbox_free_now() { return mailbox_free(testsupport::record(keeper), kStopMailbox); }

    uint16_t keeper = 0;
    alignas(8) uint8_t other_area[432] = {};
};

TEST_F(DisplayStopTest, OnlyThePosterChangesTheEmulationWhileItsStopIsPending) {
    enum class Who { SameArea, SameNode, OtherNode };
    enum class Step { Start, Open, Close, PosterExits };
    const char* who_names[] = {"same area", "another area of the node", "an area of node 1"};
    const char* step_names[] = {"start", "open", "close", "the poster's eth_exit"};
    for (const Who who : {Who::SameArea, Who::SameNode, Who::OtherNode}) {
        for (const Step step : {Step::Start, Step::Open, Step::Close, Step::PosterExits}) {
            SCOPED_TRACE(testing::Message() << step_names[static_cast<int>(step)] << " through "
                                            << who_names[static_cast<int>(who)]);
            ASSERT_EQ(open(), 0);
            ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
            GatewayWorkArea* actor = who == Who::SameArea ? work() : second_area(who == Who::SameNode ? 0 : 1);
            ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
            ASSERT_TRUE(stop_pending());
            ASSERT_FALSE(mailbox_free_now());
            set_reg(316, 0x77);
            set_reg(292, 9);
            const uint16_t counter = reg(350);

            if (step == Step::PosterExits) {
                EXPECT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), 0);
                EXPECT_FALSE(stop_pending()) << "the stop went with the poster's holds";
                EXPECT_TRUE(mailbox_free_now());
                // The controller answers the stop nobody collects any more.
                sim::MailboxAnswer stopped;
                stopped.status = 4;
                node0().mailboxes.answer_pending(node0(), 0, kStopMailbox, stopped);
                EXPECT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
                ASSERT_EQ(init(), 360);
                // Whoever drives the emulation next stops it.
                if (who == Who::OtherNode) {
                    ASSERT_EQ(dsp::display_open(actor, &e1, 0), 0);
                }
                ASSERT_EQ(dsp::display_start(actor, nullptr, &e1, 0), 0);
                ASSERT_EQ(dsp::display_post_stop(actor, &e1, 0), 0);
                EXPECT_EQ(collect(actor), -1);
                EXPECT_EQ(e1, 1);
            } else {
                int32_t r = -2;
                if (step == Step::Start) r = dsp::display_start(actor, nullptr, &e1, 0);
                if (step == Step::Open) r = dsp::display_open(actor, &e1, 0);
                if (step == Step::Close) r = dsp::display_close(actor, &e1, 0);
                if (who == Who::SameArea) {
                    EXPECT_EQ(r, 0) << "the poster gives its own stop up";
                    EXPECT_FALSE(stop_pending());
                    EXPECT_TRUE(mailbox_free_now());
                } else {
                    EXPECT_EQ(r, -1);
                    EXPECT_EQ(static_cast<int16_t>(e1), -1) << "busy";
                    // Refused before anything was written.
                    EXPECT_TRUE(stop_pending());
                    EXPECT_FALSE(mailbox_free_now());
                    EXPECT_EQ(reg(316), 0x77);
                    EXPECT_EQ(reg(292), 9);
                    EXPECT_EQ(reg(350), counter);
                    EXPECT_EQ(dsp::state().ownerNode, 0);
                    EXPECT_EQ(dsp::state().runState, 2);
                    EXPECT_EQ(collect(work()), -1);
                    EXPECT_EQ(e1, 1);
                }
                // The poster can stop the emulation again.
                ASSERT_EQ(open(), 0);
                ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
                ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
                EXPECT_EQ(collect(work()), -1);
                EXPECT_EQ(e1, 1);
            }
            EXPECT_FALSE(stop_pending());
            EXPECT_TRUE(mailbox_free_now());
            EXPECT_EQ(dsp::state().runState, 1);
            if (who != Who::SameArea) eth_exit(actor, 0, &err, &dno, &ddata);
        }
    }
}

// An error that stays with the poster ends its stop at once: the owed
// answer is cancelled at the controller and the mailbox given back before
// the area is closed, and the emulation can be stopped again.
TEST_F(DisplayStopTest, AStickyFaultEndsAPostedStopAtOnce) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    ASSERT_TRUE(stop_pending());
    const uint64_t cancels = node0().mailboxes.counters(0, kStopMailbox).cancels;
    ctrl().restart(0);
    EXPECT_EQ(dsp::display_poll_stop(work(), &e1, 0), -1);
    EXPECT_EQ(static_cast<int16_t>(e1), -8);
    EXPECT_FALSE(stop_pending());
    EXPECT_GT(node0().mailboxes.counters(0, kStopMailbox).cancels, cancels);
    EXPECT_TRUE(mailbox_free_now());
    // Every user of the node took the error: a fresh area and handle go on.
    eth_exit(work(), 0, &err, &dno, &ddata);
    cnc_freelibhndl(keeper);
    keeper = testsupport::LibraryTest::open(0);
    EXPECT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    ASSERT_EQ(init(), 360);
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    EXPECT_EQ(collect(work()), -1);
    EXPECT_EQ(e1, 1);
    EXPECT_FALSE(stop_pending());
    EXPECT_TRUE(mailbox_free_now());
}

// The posted stop's mailbox is the node's reservation: the poster's own
// requests on it and a re-read of the node are refused while it is held,
// and a stop is not posted in a mailbox another handle keeps.
TEST_F(DisplayStopTest, APostedStopIsTheNodesReservation) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    frame::MailboxRequest r = frame::make_request(0, 0x1001);
    EXPECT_EQ(frame::exchange_request(handle(), &r, nullptr, 0), frame::kBusy);
    EXPECT_EQ(frame::exchange_request(testsupport::record(keeper), &r, nullptr, 0), frame::kBusy);
    frame::set_node_opened(0, 0);
    uint16_t h = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &h), frame::kBusy) << "a re-read while the stop holds the mailbox";
    EXPECT_EQ(collect(work()), -1);
    EXPECT_EQ(e1, 1);
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    cnc_freelibhndl(h);

    // A mailbox another handle keeps is not the stop's to post in.
    LibHandle* other = testsupport::record(keeper);
    ASSERT_EQ(frame::lock_mailbox(other, kStopMailbox, 0, 0), 0);
    frame::keep_mailbox(other, kStopMailbox, 0, MailboxReservation{});
    EXPECT_EQ(dsp::display_post_stop(work(), &e1, 0), -1);
    EXPECT_EQ(static_cast<int16_t>(e1), -1);
    EXPECT_FALSE(stop_pending());
    EXPECT_EQ(handle()->pNodeContext->Reservations[kStopMailbox][0].pOwner, other);
    frame::give_up_kept_mailbox(other, kStopMailbox, 0);
    EXPECT_TRUE(mailbox_free_now());
}

// The file block's address is the area's own, set by its open or attach.
TEST_F(DisplayTest, AnAreaThatNeitherOpenedNorAttachedServesNoFileRequest) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    alignas(8) uint8_t second_area[432] = {};
    auto* second = reinterpret_cast<GatewayWorkArea*>(second_area);
    ASSERT_EQ(eth_workinit(second, 0, 0, &err, &dno, &ddata), 432);
    uint8_t reply[360];
    ASSERT_EQ(eth_init(second, reply, 0, &err, &dno, &ddata), 360);
    // What an unset block address (space 0, offset 0) would reach; its
    // request flag at offset 0 reads 0.
    for (uint32_t at = 2; at < 300; at += 2) node0().put_u16(0, at, 0xA5A5);
    const uint32_t block = kDisplayOffset + dsp::kFileBlock;
    node0().put_u16(kDisplaySpace, block, 1);  // a request pending
    const uint8_t size[4] = {0, 0, 1, 2};
    EXPECT_EQ(dsp::display_answer_file_request(second, 3, 0, const_cast<uint8_t*>(size), 0, &e1, 0), -1);
    EXPECT_EQ(e1, 1);
    EXPECT_EQ(dsp::display_update_map(second, &e1, 0), -1);
    EXPECT_EQ(e1, 1);
    for (uint32_t at = 2; at < 300; at += 2) ASSERT_EQ(node0().get_u16(0, at), 0xA5A5) << at;
    EXPECT_EQ(node0().get_u16(kDisplaySpace, block + 2), 0) << "no reply flag";
    node0().put_u16(kDisplaySpace, block, 0);

    // Attached, the area answers in the emulation's block.
    ASSERT_EQ(dsp::display_attach(second, &e1, 0), 0);
    EXPECT_EQ(dsp::display_answer_file_request(second, 3, 0, const_cast<uint8_t*>(size), 0, &e1, 0), 0);
    uint8_t written[4] = {};
    sim::get_display_link_bytes(node0(), kDisplaySpace, block + 54, written, 4);
    EXPECT_EQ(written[0] | written[1] << 8, 0x102) << "the size as a plain long";
    // Given up with eth_exit, its memory taken by a new area: that one has
    // attached nothing.
    eth_exit(second, 0, &err, &dno, &ddata);
    ASSERT_EQ(eth_workinit(second, 0, 0, &err, &dno, &ddata), 432);
    ASSERT_EQ(eth_init(second, reply, 0, &err, &dno, &ddata), 360);
    EXPECT_EQ(dsp::display_answer_file_request(second, 3, 0, const_cast<uint8_t*>(size), 0, &e1, 0), -1);
    EXPECT_EQ(e1, 1);
    ASSERT_EQ(dsp::display_attach(second, &e1, 0), 0);
    // A new open starts a new emulation: the area attaches again.
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(dsp::display_answer_file_request(second, 3, 0, const_cast<uint8_t*>(size), 0, &e1, 0), -1);
    EXPECT_EQ(e1, 1);
    eth_exit(second, 0, &err, &dno, &ddata);
}

// The file service's waits end when the emulation is not running: before a
// start, after a stop, and on a work area attached after the stop.
TEST_F(DisplayTest, FileEntriesEndAtOnceWhenTheEmulationDoesNotRun) {
    ASSERT_EQ(open(), 0);
    uint16_t kind = 0;
    uint8_t report[512] = {};
    const uint32_t block = kDisplayOffset + dsp::kFileBlock;
    auto ends_at_once = [&](GatewayWorkArea* a) {
        const uint32_t before = frame::read_tick_count();
        node0().put_u16(kDisplaySpace, block, 1);  // a request the controller never takes back
        EXPECT_EQ(dsp::display_answer_pending(a, &e1, 0), 0);
        EXPECT_EQ(dsp::display_wait_file_request(a, &kind, report, &e1, 0), -1);
        uint16_t run = 7;
        dsp::check_display_state(reinterpret_cast<LibHandle*>(a), &run);
        EXPECT_EQ(run, 0);
        EXPECT_LT(frame::read_tick_count() - before, 100u);
        node0().put_u16(kDisplaySpace, block, 0);
    };
    ends_at_once(work());
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    for (int i = 0; i < 5 && stop_pending(); ++i) dsp::display_poll_stop(work(), &e1, 0);
    ASSERT_EQ(dsp::state().runState, 1);
    ends_at_once(work());
    alignas(8) uint8_t second_area[432] = {};
    auto* second = reinterpret_cast<GatewayWorkArea*>(second_area);
    ASSERT_EQ(eth_workinit(second, 0, 0, &err, &dno, &ddata), 432);
    uint8_t reply[360];
    ASSERT_EQ(eth_init(second, reply, 0, &err, &dno, &ddata), 360);
    ASSERT_EQ(dsp::display_attach(second, &e1, 0), 0);
    ends_at_once(second);
    eth_exit(second, 0, &err, &dno, &ddata);
}

// A wait of the file service on an attached area ends (13) when, between
// two of its polls, the owner opens again (the controller has moved the
// area) and starts: the new emulation is not the one the area attached to,
// and nothing more is answered in the old area's file block.
TEST_F(DisplayTest, FileServiceWaitsEndWithTheirEmulation) {
    scripted = false;
    sim::uninstall_display_script(ctrl(), script);
    const uint32_t old_block = kDisplayOffset + dsp::kFileBlock;
    const uint32_t moved = kDisplayOffset + 0x40000;
    struct Case {
        const char* name;
        uint8_t pending;  // a request posted before the wait (0: none)
        uint8_t later;    // the request the controller posts in the old block while the wait goes on
        bool file, listing;
        std::function<int16_t(LibHandle*)> wait;
    };
    const Case cases[] = {
        {"the reply's handshake", 1, 0, false, false, [](LibHandle* h) { return dsp::reply_display_file_request(h, 0); }},
        {"a data request", 0, 7, true, false,
         [](LibHandle* h) {
             uint8_t data[8];
             uint32_t length = sizeof data;
             return dsp::read_display_file_data(h, &length, data);
         }},
        {"the close", 0, 5, true, false, [](LibHandle* h) { return dsp::close_display_file(h, 0); }},
        {"the listing's end", 0, 37, false, true, [](LibHandle* h) { return dsp::end_display_dir_listing(h, 0); }},
    };
    alignas(8) uint8_t second_area[432] = {};
    auto* second = reinterpret_cast<GatewayWorkArea*>(second_area);
    auto* h = reinterpret_cast<LibHandle*>(second_area);
    uint8_t reply[360];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::place_display_area(node0(), layout().entry[1]);
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
        ASSERT_EQ(eth_workinit(second, 0, 0, &err, &dno, &ddata), 432);
        ASSERT_EQ(eth_init(second, reply, 0, &err, &dno, &ddata), 360);
        ASSERT_EQ(dsp::display_attach(second, &e1, 0), 0);
        h->DisplayFileOpen = c.file;
        h->DisplayListingOpen = c.listing;
        for (const uint32_t b : {old_block, moved + dsp::kFileBlock})
            for (uint32_t at = 0; at < 4; at += 2) node0().put_u16(kDisplaySpace, b + at, 0);
        auto post = [&](uint8_t code) {
            sim::put_display_link_bytes(node0(), kDisplaySpace, old_block + 21, &code, 1);
            node0().put_u16(kDisplaySpace, old_block + 38, 4);
            node0().put_u16(kDisplaySpace, old_block, 1);
        };
        if (c.pending != 0) post(c.pending);
        // The virtual clock's sleeps are the wait's polls: at the first the
        // owner opens the moved area and starts; from the third on the old
        // area's controller takes answers and posts its request.
        int sleeps = 0;
        bool inside = false, posted = false;
        lib->clock.watch = [&](uint64_t) {
            if (inside) return;
            inside = true;
            ++sleeps;
            if (sleeps == 1) {
                sim::place_display_area(node0(), layout().entry[1], kDisplaySpace, moved);
                EXPECT_EQ(open(), 0);
                EXPECT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
            } else if (sleeps >= 3) {
                std::lock_guard<std::recursive_mutex> l(ctrl().mu);
                if (node0().get_u16(kDisplaySpace, old_block) != 0 && node0().get_u16(kDisplaySpace, old_block + 2) == 1)
                    node0().put_u16(kDisplaySpace, old_block, 0);
                else if (c.later != 0 && !posted && node0().get_u16(kDisplaySpace, old_block + 2) == 0)
                    post(c.later), posted = true;
                if (sleeps > 2000) dsp::display_closed() = 1;  // bounds a wait that would go on
            }
            inside = false;
        };
        EXPECT_EQ(c.wait(h), 13);
        lib->clock.watch = nullptr;
        EXPECT_FALSE(posted) << "the wait ended before the old block's next request";
        EXPECT_EQ(node0().get_u16(kDisplaySpace, moved + dsp::kFileBlock + 2), 0) << "nothing answered in the new block";
        EXPECT_EQ(dsp::state().areaOffset, moved);
        dsp::display_closed() = 0;
        eth_exit(second, 0, &err, &dno, &ddata);
    }
}

TEST_F(DisplayTest, ViewerWritesAreCheckedBeforeAnythingIsWritten) {
    ASSERT_EQ(open(), 0);
    std::vector<uint8_t> two = write_request(350, {1});
    two[1] = 2;  // declares a second record the buffer does not hold
    const std::vector<std::vector<uint8_t>> bad = {
        write_request(350, {1}, 5),                       // shorter than its head
        write_request(351, {1}),                          // odd offset
        write_request(0x11000 + 0x8100, {1}),             // past the area
        write_request(0xFFFFFFFE, {1}),                   // far past it
        write_request(0x11000 + 0x8100 - 2, {1, 2}),      // runs past its end
        write_request(350, {1, 2}, 12),                   // longer than the buffer
        two,
    };
    ctrl().clear_log();
    ctrl().logging = true;
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(apply(bad[i]), -1);
        EXPECT_EQ(e1, 2);
    }
    EXPECT_EQ(writes_logged(), 0u);
    ctrl().logging = false;
    EXPECT_EQ(apply(write_request(0x11000 + 0x8100 - 2, {5})), 0) << "the area's last word";
}

TEST_F(DisplayTest, ViewerWritesToChannelWords) {
    ASSERT_EQ(open(), 0);
    set_reg(290, 2);
    ASSERT_EQ(dsp::display_update_map(work(), &e1, 0), 0);
    dsp::DisplayEmulationState& s = dsp::state();
    // A descriptor's state 5 answered with 0 opens the channel.
    s.descriptorState[1] = 5;
    s.enableBits = 1;
    ASSERT_EQ(apply(write_request(512 + 32 + 2, {0})), 0);
    EXPECT_EQ(s.enableBits, 3);
    s.descriptorState[0] = 1;
    ASSERT_EQ(apply(write_request(512 + 2, {0})), 0);
    EXPECT_EQ(s.enableBits, 3) << "channel 0 only keeps the state";
    // Mode 2: the answer on graphic channel 3 makes channel 2 the next of pair 1.
    set_reg(356, 7);
    s.pairNext[1] = 1;
    ASSERT_EQ(apply(write_request(1024 + 3 * 5312 + 16, {0})), 0);
    EXPECT_EQ(s.pairNext[1], 0);
    EXPECT_EQ(reg(356), 0);
    // Ring read indexes stay with the viewer's copy.
    set_reg(62464, 0x55);
    ASSERT_EQ(apply(write_request(62464, {9})), 0);
    EXPECT_EQ(s.viewerByteIndex[0], 9);
    EXPECT_EQ(reg(62464), 0x55);
}

// A channel table entry outside the area, written by the viewer or given by
// the controller, never makes the emulation write there.
TEST_F(DisplayTest, ChannelTablesCannotMoveAChannelOutsideTheArea) {
    ASSERT_EQ(open(), 0);
    constexpr uint32_t kFar = 0x100000;
    for (uint32_t i = 0; i < dsp::kTextBytes + 64; i += 4)
        node0().put_u32(kDisplaySpace, kDisplayOffset + kFar + i, 0xA5A5A5A5u);
    auto sentinels_kept = [&] {
        for (uint32_t i = 0; i < dsp::kTextBytes + 64; i += 4)
            if (node0().get_u32(kDisplaySpace, kDisplayOffset + kFar + i) != 0xA5A5A5A5u) return false;
        return true;
    };
    // The viewer moves ring 0 and asks for mode 2: the table stays the controller's.
    const uint32_t ring0 = table_long(0);
    ASSERT_EQ(apply(write_request(0, {0x0010, 0x0010})), 0);
    EXPECT_EQ(table_long(0), ring0);
    ASSERT_EQ(apply(write_request(292, {2})), 0);
    EXPECT_EQ(dsp::state().displayMode, 2);
    EXPECT_TRUE(sentinels_kept());
    // The controller's own tables name channels past the area's end.
    node0().put_u32(kDisplaySpace, kDisplayOffset + 0, kFar);
    node0().put_u32(kDisplaySpace, kDisplayOffset + 64, kFar);
    node0().put_u32(kDisplaySpace, kDisplayOffset + 128, dsp::kAreaBytes - 2);
    node0().put_u32(kDisplaySpace, kDisplayOffset + 192, 0xFFFFFF00u);
    ASSERT_EQ(apply(write_request(292, {3})), 0);
    EXPECT_EQ(dsp::state().displayMode, 3);
    EXPECT_TRUE(sentinels_kept());
    EXPECT_EQ(dsp::state().ringTable[0], 0u);
    EXPECT_EQ(dsp::state().textTable[0], 0u);
    EXPECT_EQ(dsp::state().descriptorTable[0], 0u);
    EXPECT_EQ(dsp::state().graphicTable[0], 0u);
    ASSERT_EQ(dsp::display_update_map(work(), &e1, 0), 0);
    EXPECT_TRUE(sentinels_kept());
}

// --- the file service ------------------------------------------------------------

sim::DisplayFileRequest req(uint8_t code, std::string name = {}, uint16_t count = 0, std::vector<uint8_t> data = {}) {
    sim::DisplayFileRequest r;
    r.code = code;
    r.name = std::move(name);
    r.count = count;
    r.data = std::move(data);
    return r;
}

class DisplayFileTest : public DisplayTest {
   protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    }
    // Waits for the next request the caller is to see (the controller posts
    // one when the library reads the block).
    int32_t wait(uint16_t* kind, uint8_t* report) {
        int32_t r = -1;
        for (int i = 0; i < 20 && r == -1; ++i) r = dsp::display_wait_file_request(work(), kind, report, &e1, 0);
        return r;
    }
};

TEST_F(DisplayFileTest, AFileFromTheController) {
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    script.requests = {req(3, "C:\\DIR\\FILE.TXT"), req(7, {}, 100, data), req(5)};
    uint16_t kind = 0;
    uint8_t report[dsp::kFileReportBytes] = {};
    ASSERT_EQ(wait(&kind, report), 0);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(be16(report), 1);
    EXPECT_EQ(be16(report + 2), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(report + 4), "FILE.TXT");
    ASSERT_EQ(dsp::display_answer_file_request(work(), 4, 0, nullptr, 0, &e1, 0), 0);

    std::vector<uint8_t> buffer(dsp::kFileReadBytes, 0xEE);
    int32_t more = -1;
    EXPECT_EQ(dsp::display_read_file_data(work(), buffer.data(), &e1, 0, &more), 100);
    EXPECT_EQ(more, 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
    EXPECT_EQ(buffer[100], 0xEE);
    EXPECT_EQ(handle()->DisplayFileOpen, 0);
    ASSERT_EQ(script.replies.size(), 3u);
    EXPECT_EQ(script.replies[1].reply, 0u);
    EXPECT_EQ(script.replies[1].position, 100) << "the window of 100 read with room for 1450";
    EXPECT_EQ(script.replies[2].code, 5);
    EXPECT_EQ(handle()->DisplayFilePosition, 0);
}

TEST_F(DisplayFileTest, AFileToTheControllerAndACloseThatMovedNothing) {
    script.requests = {req(4, "D:/OUT.NC"), req(6, {}, 8), req(6, {}, 8), req(5)};
    uint16_t kind = 0;
    uint8_t report[dsp::kFileReportBytes] = {};
    ASSERT_EQ(wait(&kind, report), 0);
    EXPECT_EQ(kind, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(report + 4), "OUT.NC");
    const uint8_t size[4] = {0, 0, 1, 2};
    ASSERT_EQ(dsp::display_answer_file_request(work(), 3, 0, const_cast<uint8_t*>(size), 0, &e1, 0), 0);
    const uint8_t bytes[8] = {'G', '0', '1', 'X', '1', ';', '\n', 0};
    ASSERT_EQ(dsp::display_write_file_data(work(), bytes, 0x0800, &e1, 0), 0);  // 8, big-endian
    ASSERT_EQ(dsp::display_close_file_default(work(), &e1, 0), 0);
    ASSERT_EQ(script.replies.size(), 4u);
    EXPECT_EQ(script.replies[0].size, 0x102u);
    EXPECT_EQ(script.replies[1].window, std::vector<uint8_t>(bytes, bytes + 8));
    EXPECT_EQ(script.replies[1].position, 8);
    EXPECT_EQ(script.replies[2].reply, 121u) << "a data request that moved nothing";
    EXPECT_EQ(script.replies[3].code, 5);
    EXPECT_EQ(script.replies[3].reply, 0u);
}

TEST_F(DisplayFileTest, ADirectoryListing) {
    script.requests = {req(36, "C:\\DIR\\*.*"), req(37), req(37), req(37)};
    uint16_t kind = 0;
    uint8_t report[dsp::kFileReportBytes] = {};
    ASSERT_EQ(wait(&kind, report), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(report), "*.*");
    std::vector<uint8_t> list(2 + 3 * dsp::kDirListEntryBytes, 0);
    for (int i = 0; i < 3; ++i) {
        uint8_t* e = list.data() + 2 + dsp::kDirListEntryBytes * i;
        e[3] = static_cast<uint8_t>(0x10 + i);  // the first u32's low byte
        e[11] = static_cast<uint8_t>(100 + i);  // size
        std::memcpy(e + 12, i == 0 ? "A.NC" : i == 1 ? "B.NC" : "C.NC", 4);
    }
    // The listing request takes the first entry with its answer, the next
    // requests one entry each; the end of the listing answers the last.
    ASSERT_EQ(dsp::display_answer_file_request(work(), 1, 0, list.data() + 2, 0, &e1, 0), 0);
    std::vector<uint8_t> rest(list.begin() + static_cast<long>(dsp::kDirListEntryBytes), list.end());
    rest[0] = 0;
    rest[1] = 2;
    ASSERT_EQ(dsp::display_put_dir_entries(work(), rest.data(), static_cast<uint32_t>(rest.size()), 0, &e1, 0), 0);
    ASSERT_EQ(dsp::display_end_listing_default(work(), &e1, 0), 0);
    ASSERT_EQ(script.replies.size(), 4u);
    EXPECT_EQ(script.replies[0].entry[0], 0x10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script.replies[1].entry.data() + 9), 4), "B.NC");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script.replies[2].entry.data() + 9), 4), "C.NC");
    EXPECT_EQ(script.replies[2].entry[5], 102) << "the size's low byte";
    EXPECT_EQ(script.replies[3].reply, 114u) << "the end of the listing";
    EXPECT_EQ(handle()->DisplayListingOpen, 0);
    // A list that claims more entries than its buffer holds is refused.
    list[1] = 3;
    EXPECT_EQ(dsp::display_put_dir_entries(work(), list.data(), 2 + 2 * dsp::kDirListEntryBytes, 0, &e1, 0), -1);
    EXPECT_EQ(e1, 2);
}

TEST_F(DisplayFileTest, RequestsThatDoNotFitTheStateAreAnsweredByTheLibrary) {
    script.requests = {req(3, "PLAIN"), req(3, "AGAIN"), req(37), req(20), req(1)};
    uint16_t kind = 0;
    uint8_t report[dsp::kFileReportBytes] = {};
    ASSERT_EQ(wait(&kind, report), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(report + 4), "PLAIN");
    ASSERT_EQ(dsp::display_answer_file_request(work(), 4, 0, nullptr, 0, &e1, 0), 0);
    EXPECT_EQ(wait(&kind, report), -1);  // the second open, a 37 and a 20 answered in turn
    for (int i = 0; i < 10 && script.replies.size() < 5; ++i) dsp::display_wait_file_request(work(), &kind, report, &e1, 0);
    ASSERT_EQ(script.replies.size(), 5u);
    EXPECT_EQ(script.replies[1].reply, 133u);
    EXPECT_EQ(script.replies[2].reply, 117u);
    EXPECT_EQ(script.replies[3].reply, 129u);
    EXPECT_EQ(script.replies[4].reply, 0u);
}

TEST_F(DisplayFileTest, NamesLoseTheirFolders) {
    const std::pair<const char*, const char*> names[] = {
        {"C:\\DIR\\FILE.TXT", "FILE.TXT"}, {"A/B:C", "C"}, {"PLAIN", "PLAIN"}, {"DIR\\", ""}};
    for (const auto& [full, shown] : names) {
        SCOPED_TRACE(full);
        char block[192] = {};
        std::strncpy(block, full, sizeof block - 1);
        sim::put_display_link_bytes(node0(), kDisplaySpace, kDisplayOffset + 0x11000 + 64, block, sizeof block);
        char name[dsp::kFileNameChars + 1] = {'x'};
        dsp::copy_display_file_name(handle(), name, 64);
        EXPECT_STREQ(name, shown);
    }
    // A name without its end stops at 192 characters.
    std::vector<char> long_name(300, 'N');
    sim::put_display_link_bytes(node0(), kDisplaySpace, kDisplayOffset + 0x11000 + 64, long_name.data(), 300);
    char name[dsp::kFileNameChars + 1];
    dsp::copy_display_file_name(handle(), name, 64);
    EXPECT_EQ(std::strlen(name), 192u);
}

TEST_F(DisplayTest, EntriesPassTheLinkFaultSweep) {
    testsupport::GatewayRun run = [&](GatewayWorkArea* w, testsupport::GatewayErrors& e) -> int32_t {
        uint16_t err = 0;
        auto step = [&](int32_t r) {
            if (r == -1) e.err = err;
            return r != -1;
        };
        const uint8_t key[6] = {0, 1, 0, 5, 0, 0};
        std::vector<uint8_t> writes = write_request(346, {1, 2});
        uint16_t aux = 0;
        if (!step(dsp::display_open(w, &err, 0)) || !step(dsp::display_start(w, nullptr, &err, 0)) ||
            !step(dsp::display_update_map(w, &err, 0)) || !step(dsp::display_put_key(w, key, &err, 0)) ||
            !step(dsp::display_put_pointer(w, key, &err, 0)) ||
            !step(dsp::display_apply_writes(w, writes.data(), static_cast<uint32_t>(writes.size()), &err, 0)) ||
            !step(dsp::display_read_aux(w, &aux, &err, 0)) || !step(dsp::display_write_aux(w, 3, &err, 0)) ||
            !step(dsp::display_bump_counter(w, &err, 0)) || !step(dsp::display_attach(w, &err, 0)) ||
            !step(dsp::display_answer_pending(w, &err, 0)) || !step(dsp::display_post_stop(w, &err, 0)))
            return -1;
        int32_t r = dsp::display_poll_stop(w, &err, 0);
        if (r == -1 && err != 1) return e.err = err, -1;  // a stop answers with status 4
        return 0;
    };
    testsupport::GatewaySweepOptions o;
    o.expected = 0;
    o.dense = 80;
    o.stride = 53;
    testsupport::gateway_link_fault_sweep(*lib, run, o);
}

// A posted stop is a hold of its work area: a link fault that passes keeps
// it for the poster's poll, and the poster's eth_exit cancels the answer the
// controller still owes (here one that answers only a cancelled stop), so
// that another area starts at once.
TEST_F(DisplaySlowStopTest, APassingFaultKeepsThePostedStopForItsPoll) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    // The poster's next entry fails once, inside, past the link check.
    uint64_t at = ctrl().transfers;
    frame::check_link_alive(handle());
    at = ctrl().transfers + (ctrl().transfers - at) + 1;
    ctrl().faults.link_down_from = at;
    ctrl().faults.link_up_again_at = at + 2;  // the read and the driver status asked after it
    EXPECT_EQ(dsp::display_poll_stop(work(), &e1, 0), -9);
    EXPECT_EQ(static_cast<int16_t>(e1), -9);
    ctrl().heal_link();
    EXPECT_TRUE(stop_pending());
    int32_t r = 0;
    e1 = 10;
    for (int i = 0; i < 10 && e1 == 10; ++i) r = dsp::display_poll_stop(work(), &e1, 0);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e1, 1);  // the controller's stop answer (status 4)
    EXPECT_EQ(dsp::state().runState, 1) << "the stop was collected, not lost";
    EXPECT_FALSE(stop_pending());
}

class DisplayCancelledStopTest : public DisplayTest {
   protected:
    void SetUp() override {
        stop_policy.only_after_cancel = true;
        DisplayTest::SetUp();
    }
};

TEST_F(DisplayCancelledStopTest, ThePostersExitCancelsItsStop) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    alignas(8) uint8_t second_area[432] = {};
    auto* second = reinterpret_cast<GatewayWorkArea*>(second_area);
    ASSERT_EQ(eth_workinit(second, 0, 0, &err, &dno, &ddata), 432);
    uint8_t reply[360];
    ASSERT_EQ(eth_init(second, reply, 0, &err, &dno, &ddata), 360);
    ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
    eth_exit(work(), 0, &err, &dno, &ddata);
    EXPECT_FALSE(stop_pending());
    EXPECT_EQ(dsp::display_start(second, nullptr, &e1, 0), 0);
    EXPECT_EQ(dsp::display_post_stop(second, &e1, 0), 0);
    eth_exit(second, 0, &err, &dno, &ddata);
}

// Two areas on two threads: one posts and collects its stops while the other
// asks for a stop it never posted. The stop's record is read and cleared
// under one lock (the race build runs this test).
TEST_F(DisplaySlowStopTest, TwoAreasOnTwoThreadsSeeOneStopRecord) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    alignas(8) uint8_t second_area[432] = {};
    auto* second = reinterpret_cast<GatewayWorkArea*>(second_area);
    ASSERT_EQ(eth_workinit(second, 0, 0, &err, &dno, &ddata), 432);
    uint8_t reply[360];
    ASSERT_EQ(eth_init(second, reply, 0, &err, &dno, &ddata), 360);
    std::atomic<bool> done{false};
    std::thread other([&] {
        uint16_t err2 = 0, dno2 = 0, ddata2 = 0;
        while (!done.load()) {
            uint16_t e = 0;
            // Never its own stop: "another area's" or "none posted".
            EXPECT_EQ(dsp::display_poll_stop(second, &e, 0), -1);
            EXPECT_TRUE(static_cast<int16_t>(e) == -1 || e == 1) << e;
        }
        eth_exit(second, 0, &err2, &dno2, &ddata2);
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(dsp::display_post_stop(work(), &e1, 0), 0);
        e1 = 10;
        for (int i = 0; i < 10 && e1 == 10; ++i) dsp::display_poll_stop(work(), &e1, 0);
        EXPECT_EQ(e1, 1);
    }
    done = true;
    other.join();
    EXPECT_FALSE(stop_pending());
}

}  // namespace
}  // namespace gatewaytest
