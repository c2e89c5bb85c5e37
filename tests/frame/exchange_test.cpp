// The synchronous mailbox exchange and the first road through a mailbox.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "src/frame/async.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"
#include "src/platform/platform.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;
using testsupport::record;
using Trace = std::vector<std::string>;

constexpr uint32_t kMailboxStride = 0x2000;

class ExchangeTest : public LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        handle = open();
        h = record(handle);
        frame::reset_call_context(h);
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    sim::MailboxEngine& engine() { return ctrl().nodes[0].mailboxes; }
    static uint32_t mailbox_offset(uint32_t cls, uint32_t index) { return (cls * 8 + index) * kMailboxStride; }
    int16_t exchange(uint16_t cls, uint16_t command, frame::MailboxRequest* out = nullptr) {
        frame::MailboxRequest r{};
        r.wClass = cls;
        r.wCommand = command;
        const int16_t result = frame::exchange_request(h, &r, nullptr, 0);
        if (out != nullptr) *out = r;
        return result;
    }
    uint16_t handle = 0;
    LibHandle* h = nullptr;
};

TEST_F(ExchangeTest, DisplayModeEndToEndWithItsTransfers) {
    engine().on(0, 0x0011, [](const sim::MailboxCall&) { return sim::answer_u32({0x00070005}); });
    ctrl().clear_log();
    ctrl().logging = true;
    uint16_t mode = 0;
    ASSERT_EQ(cnc_getdspmode(handle, &mode), 0);
    ctrl().logging = false;
    EXPECT_EQ(mode, 5);
    const Trace expected = {
        // front guard: link register and status, restart marker and status
        "R2 @00400000", "C 9C406050", "R2 @881D0024", "C 9C406050",
        // send: toggles, answer side cleared, header, toggle flipped last
        "R1 @90000001", "R1 @90000000", "W2 @9000000A", "W2 @9000001C", "W2 @9000001E", "W4 @90000028",
        "W4 @90000038", "W4 @9000002C", "W1 @90000003", "W1 @90000006", "W4 @90000030", "W1 @90000002",
        "W1 @90000007", "W2 @90000008", "W2 @90000018", "W2 @9000001A", "W4 @9000000C", "W4 @90000010",
        "W4 @90000014", "W2 @90000004", "R1 @90000000", "W1 @90000000",
        // poll answered at once: toggles, answer fields, payload
        "R1 @90000001", "R1 @90000000", "R2 @9000000A", "R2 @9000001C", "R2 @9000001E", "R2 @90000018",
        "R2 @9000001A", "R1 @90000006", "R4 @90000040",
    };
    EXPECT_EQ(ctrl().trace(), expected);
    const sim::MailboxCall& call = engine().last_call();
    EXPECT_EQ(call.cls, 0u);
    EXPECT_EQ(call.index, 0u);
    EXPECT_EQ(call.flags, 0);
}

TEST_F(ExchangeTest, MailboxIndexAndFlagsFollowTheCommand) {
    struct Case {
        uint16_t cls, command;
        uint32_t index;
        uint8_t flags;
    } const cases[] = {
        {1, 0x2017, 2, 0x14}, {1, 0x2030, 2, 0x10}, {0, 0x1000, 1, 0x00}, {1, 0x3001, 3, 0x14}, {0, 0x4000, 4, 0},
        {1, 0x7FFF, 4, 0},    {2, 0x2017, 0, 0x14}, {3, 0x1001, 0, 0},    {0, 0x0010, 0, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(exchange(k.cls, k.command), 1) << std::hex << k.command;  // unknown commands: status 3
        const sim::MailboxCall& call = engine().last_call();
        EXPECT_EQ(call.cls, k.cls) << std::hex << k.command;
        EXPECT_EQ(call.index, k.index) << std::hex << k.command;
        EXPECT_EQ(call.flags, k.flags) << std::hex << k.command;
        EXPECT_EQ(call.path, 0);
    }
    // The node flag and library option 32 together drop flag 0x10.
    frame::node_context_of(0)->cFlag10Option = 1;
    h->cLibOpt32 = 1;
    exchange(1, 0x2017);
    EXPECT_EQ(engine().last_call().flags, 0x04);
}

TEST_F(ExchangeTest, MacroWritesAreRemappedWhenTheNodeSaysSo) {
    engine().on(0, 0x10B6, [](const sim::MailboxCall&) { return sim::MailboxAnswer{}; });
    frame::node_context_of(0)->cMacroWriteRemap = 1;
    frame::MailboxRequest r{};
    EXPECT_EQ(exchange(1, 0x2008, &r), 0);
    EXPECT_EQ(r.wCommand, 0x10B6);
    EXPECT_EQ(r.wClass, 0);
    EXPECT_EQ(engine().last_call().cls, 0u);
    EXPECT_EQ(engine().last_call().index, 1u);
    EXPECT_EQ(engine().last_call().command, 0x10B6);
    EXPECT_EQ(exchange(1, 0x208D, &r), 1);
    EXPECT_EQ(engine().last_call().command, 0x10B7);
}

TEST_F(ExchangeTest, AnUnansweredRequestIsCancelledAndDrainedWithinBounds) {
    sim::AnswerPolicy late;
    late.only_after_cancel = true;
    late.polls_after_cancel = 5;  // the answer comes during the drain
    engine().set_policy(1, 0x2017, late);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(1, 0x2017), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const sim::MailboxCounters& c = engine().counters(1, 2);
    EXPECT_EQ(c.cancels, 1u);
    // 10,000 counted polls, and the cancel's own look at the toggles.
    EXPECT_EQ(c.polls - c.polls_after_cancel, 10000u + 1);
    EXPECT_EQ(c.polls_after_cancel, 6u);
    EXPECT_EQ(c.answers, 1u);

    sim::AnswerPolicy never;
    never.never = true;
    engine().set_policy(1, 0x2018, never);
    EXPECT_EQ(exchange(1, 0x2018), -1);
    EXPECT_EQ(engine().counters(1, 2).polls_after_cancel, 6u + 2000u);
    // The mutex is free again afterwards.
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
}

// A request whose exchange gave up is left posted with nothing holding its
// mailbox (as a killed owner's stream is): the next exchange there cancels it
// first and goes; one the controller never gives back is refused.
TEST_F(ExchangeTest, AMailboxLeftPostedByNobodyIsCancelledFirst) {
    engine().on(1, 0x2017, [](const sim::MailboxCall&) { return sim::MailboxAnswer{}; });
    sim::AnswerPolicy late;
    late.only_after_cancel = true;
    late.polls_after_cancel = 2500;  // past the first exchange's drain
    engine().set_policy(1, 0x2018, late);
    EXPECT_EQ(exchange(1, 0x2018), -1);
    const sim::MailboxCounters& c = engine().counters(1, 2);
    ASSERT_EQ(c.answers, 0u);
    EXPECT_EQ(exchange(1, 0x2017), 0);
    EXPECT_EQ(c.answers, 2u);
    EXPECT_EQ(engine().last_call().command, 0x2017);

    sim::AnswerPolicy never;
    never.never = true;
    engine().set_policy(1, 0x2018, never);
    EXPECT_EQ(exchange(1, 0x2018), -1);
    EXPECT_EQ(exchange(1, 0x2017), -1);
    EXPECT_EQ(engine().last_call().command, 0x2018);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
}

TEST_F(ExchangeTest, CopyingAProgramWaitsPastTheUsualLimit) {
    sim::AnswerPolicy slow;
    slow.after_polls = 12000;
    engine().on(1, 0x2094, [](const sim::MailboxCall&) { return sim::MailboxAnswer{}; }, slow);
    EXPECT_EQ(exchange(1, 0x2094), 0);
    EXPECT_EQ(engine().counters(1, 2).cancels, 0u);
    EXPECT_EQ(engine().counters(1, 2).polls, 12001u);
}

TEST_F(ExchangeTest, RefusalsLeaveTheMailboxUntouched) {
    // A busy byte of an asynchronous request of any process.
    uint8_t* busy = frame::busy_byte(0, 2, 1);
    ASSERT_NE(busy, nullptr);
    *busy = 1;
    EXPECT_EQ(exchange(1, 0x2017), -1);
    EXPECT_EQ(h->cAsyncBusy, 1);
    *busy = 0;
    EXPECT_EQ(engine().counters(1, 2).requests, 0u);

    // A reservation, even by the calling handle itself.
    MailboxReservation& res = frame::node_context_of(0)->Reservations[2][1];
    res.pOwner = h;
    res.cPending = 1;
    h->DetailError = {9, 9};
    EXPECT_EQ(exchange(1, 0x200B), -1);
    EXPECT_EQ(h->cAsyncBusy, 1);
    EXPECT_EQ(h->DetailError.wNumber, 6);
    res.cPending = 0;
    EXPECT_EQ(exchange(1, 0x2017), -1);
    EXPECT_EQ(h->cAsyncBusy, 0);
    EXPECT_EQ(h->DetailError.wNumber, 0);
    res = MailboxReservation{};
    EXPECT_EQ(engine().counters(1, 2).requests, 0u);

    // No mailbox for the class.
    EXPECT_EQ(exchange(4, 0x0011), -6);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
}

TEST_F(ExchangeTest, AMailboxTheControllerDoesNotLayOutIsRefusedBeforeAnythingIsWritten) {
    // Three mailboxes a class: indexes 3 and 4 have zero entries.
    cnc_freelibhndl(handle);
    sim::NodeModel m;
    m.mailboxes_per_class = 3;
    rebuild(m);
    handle = open();
    h = record(handle);
    frame::reset_call_context(h);
    const auto writes = [&] {
        int n = 0;
        for (const sim::Transfer& t : ctrl().log) n += t.op == sim::Op::Write;
        return n;
    };
    engine().clear_request_log();
    struct Case {
        uint16_t cls, command;
    } const cases[] = {{1, 0x3057}, {1, 0x4000}, {0, 0x3000}, {0, 0x4001}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        ctrl().clear_log();
        ctrl().logging = true;
        frame::MailboxRequest r{};
        r.wClass = k.cls;
        r.wCommand = k.command;
        EXPECT_EQ(frame::exchange_request(h, &r, nullptr, 0), -6);
        r = frame::MailboxRequest{};
        r.wClass = k.cls;
        r.wCommand = k.command;
        EXPECT_EQ(frame::start_async_request(h, &r, nullptr, 0), -6);
        EXPECT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), -6);
        ctrl().logging = false;
        EXPECT_EQ(writes(), 0);
        EXPECT_EQ(frame::lib_mutex_hold_count(0, k.command >> 12, k.cls), 0u);
    }
    EXPECT_TRUE(engine().request_log().empty());
    EXPECT_EQ(frame::busy_byte(0, 3, 1)[0], 0);
    // The mailboxes that are laid out still answer.
    EXPECT_EQ(exchange(1, 0x2017), 1);
}

TEST_F(ExchangeTest, APayloadPastItsMailboxIsRefusedBeforeAnythingIsWritten) {
    // Mailboxes lie 0x2000 apart with gaps between the classes; the last one
    // of each class is as long as its class's spacing.
    struct Room {
        uint16_t cls;
        uint32_t index, room;
    } const rooms[] = {{0, 0, 8128}, {1, 3, 8128}, {0, 4, 8128}, {3, 3, 8128}, {3, 4, 8128}};
    for (const Room& k : rooms) {
        frame::MailboxRequest r{};
        r.wClass = k.cls;
        EXPECT_EQ(frame::mailbox_payload_room(h, &r, k.index), k.room) << k.cls << " " << k.index;
    }
    std::vector<uint8_t> payload(9000, 0x5A);
    const uint64_t requests = engine().counters(0, 0).requests;
    for (const int16_t count : {8129, 9000}) {
        ctrl().clear_log();
        ctrl().logging = true;
        frame::MailboxRequest r{};
        r.wClass = 0;
        r.wCommand = 0x0011;
        r.wType = frame::kPayloadBytes;
        r.wCount = count;
        EXPECT_EQ(frame::exchange_request(h, &r, payload.data(), 9000), -6) << count;
        ctrl().logging = false;
        for (const sim::Transfer& t : ctrl().log) EXPECT_NE(t.op, sim::Op::Write) << sim::describe(t);
    }
    EXPECT_EQ(engine().counters(0, 0).requests, requests);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 0, 0), 0u);
    // A payload that fills the room exactly goes.
    frame::MailboxRequest r{};
    r.wClass = 0;
    r.wCommand = 0x0011;
    r.wType = frame::kPayloadBytes;
    r.wCount = 8128;
    frame::exchange_request(h, &r, payload.data(), 9000);
    EXPECT_EQ(engine().counters(0, 0).requests, requests + 1);
    EXPECT_EQ(engine().last_call().payload.size(), 8128u);
}

TEST_F(ExchangeTest, ALinkThatGoesDownWhilePollingReleasesTheMailbox) {
    sim::AnswerPolicy slow;
    slow.after_polls = 50;
    engine().set_policy(0, 0x0011, slow);
    int polls = 0;
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer& t) {
        if (t.address == sim::link_address(sim::kMailboxSpace, 0) + 1 && ++polls == 10) c.fail_link_after(1);
    };
    uint16_t mode = 77;
    EXPECT_EQ(cnc_getdspmode(handle, &mode), -9);
    ctrl().after_read = nullptr;
    ctrl().heal_link();
    EXPECT_EQ(mode, 77);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 0, 0), 0u);
    std::thread other([] {
        plat::NamedMutex* m = frame::lib_mutex(0, 0, 0);
        EXPECT_EQ(plat::mutex_wait(m, 0), plat::WaitResult::Acquired);
        plat::mutex_release(m);
    });
    other.join();
}

TEST_F(ExchangeTest, AnAnswerLargerThanTheBufferIsRefused) {
    engine().on(0, 0x0011, [](const sim::MailboxCall&) { return sim::answer_u32({1, 2, 3}); });
    uint16_t mode = 77;
    EXPECT_EQ(cnc_getdspmode(handle, &mode), -7);
    EXPECT_EQ(mode, 77);
}

TEST_F(ExchangeTest, PayloadWordsMoveThroughBuffersOfAnyAlignment) {
    // Word payloads longer than one bounce run, sent from and answered into
    // a buffer that starts one byte past an aligned address: the controller
    // sees, and the caller gets, the same bytes as with an aligned buffer.
    struct Case {
        uint16_t type;
        int16_t count;
        uint32_t width;
    };
    for (const Case c : {Case{1, 140, 4}, Case{2, 70, 8}}) {
        SCOPED_TRACE(c.type);
        const uint32_t size = static_cast<uint32_t>(c.count) * c.width;
        std::vector<uint8_t> sent(size);
        for (uint32_t i = 0; i < size; ++i) sent[i] = static_cast<uint8_t>(i * 7 + 1);
        std::vector<uint8_t> seen;
        engine().on(0, 0x0011, [&](const sim::MailboxCall& call) {
            seen = call.payload;
            sim::MailboxAnswer a;
            a.type = c.type;
            a.count = c.count;
            a.payload = call.payload;
            return a;
        });
        std::vector<std::vector<uint8_t>> requests, answers;
        for (const uint32_t shift : {0u, 1u}) {
            alignas(8) uint8_t storage[8 * 70 + 8] = {};
            uint8_t* buf = storage + shift;
            std::memcpy(buf, sent.data(), size);
            frame::MailboxRequest r{};
            r.wClass = 0;
            r.wCommand = 0x0011;
            r.wType = c.type;
            r.wCount = c.count;
            ASSERT_EQ(frame::exchange_request(h, &r, buf, size), 0);
            requests.push_back(seen);
            answers.emplace_back(buf, buf + size);
        }
        EXPECT_EQ(requests[0], requests[1]);
        EXPECT_EQ(requests[0].size(), size);
        EXPECT_EQ(answers[0], sent);
        EXPECT_EQ(answers[1], sent);
    }
}

TEST_F(ExchangeTest, TheRequestToggleAlternates) {
    sim::NodeSim& n = ctrl().nodes[0];
    std::vector<int> toggles;
    for (int i = 0; i < 3; ++i) {
        exchange(0, 0x0011);
        toggles.push_back(n.peek(sim::kMailboxSpace, mailbox_offset(0, 0) + 1));
    }
    EXPECT_EQ(toggles, (std::vector<int>{1, 0, 1}));
    n.poke(sim::kMailboxSpace, mailbox_offset(0, 0) + 0, 7);
    n.poke(sim::kMailboxSpace, mailbox_offset(0, 0) + 1, 7);
    exchange(0, 0x0011);
    EXPECT_EQ(n.peek(sim::kMailboxSpace, mailbox_offset(0, 0) + 1), 0);
}

TEST_F(ExchangeTest, NcCommandsAndKeys) {
    std::vector<sim::MailboxCall> calls;
    const auto record_call = [&](const sim::MailboxCall& c) {
        calls.push_back(c);
        return sim::MailboxAnswer{};
    };
    engine().on(0, 0x104B, record_call);
    engine().on(1, 0x2143, record_call);
    engine().on(0, 0x0060, record_call);
    EXPECT_EQ(cnc_startnccmd(handle), 0);
    EXPECT_EQ(cnc_stopnccmd(handle), 0);
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 0xFF};
    EXPECT_EQ(cnc_sendkey(handle, key), 0);
    EXPECT_EQ(cnc_pwoff_alarm(handle), 0);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].args[0], 1u);
    EXPECT_EQ(calls[0].args[1], 0u);
    EXPECT_EQ(calls[1].args[0], 0u);
    EXPECT_EQ(calls[2].type, 8);
    EXPECT_EQ(calls[2].payload, std::vector<uint8_t>(key, key + 8));
    EXPECT_EQ(calls[3].command, 0x0060);

    // The command variant comes from the node window at open.
    cnc_freelibhndl(handle);
    sim::NodeModel variant;
    variant.command_variant_word = 0x40;
    rebuild(variant);
    handle = open();
    ctrl().nodes[0].mailboxes.on(0, 0x104B, record_call);
    EXPECT_EQ(cnc_startnccmd(handle), 0);
    EXPECT_EQ(calls.back().args[1], 3u);

    // Without the extended functions only key input and the power-off
    // alarm are refused.
    record(handle)->dwExtFunc = 0;
    EXPECT_EQ(cnc_sendkey(handle, key), 6);
    EXPECT_EQ(cnc_pwoff_alarm(handle), 6);
    EXPECT_EQ(cnc_stopnccmd(handle), 0);
}

TEST_F(ExchangeTest, MailboxExportsPassTheLinkFaultSweep) {
    ctrl().nodes[0].mailboxes.on(0, 0x0011, [](const sim::MailboxCall&) { return sim::answer_u32({5}); });
    ctrl().nodes[0].mailboxes.fallback = [](const sim::MailboxCall&) { return sim::MailboxAnswer{}; };
    cnc_freelibhndl(handle);
    uint16_t mode = 0;
    const uint8_t key[8] = {};
    const std::function<int16_t(uint16_t)> exports[] = {
        [&](uint16_t hd) { return cnc_getdspmode(hd, &mode); },
        [&](uint16_t hd) { return cnc_startnccmd(hd); },
        [&](uint16_t hd) { return cnc_stopnccmd(hd); },
        [&](uint16_t hd) { return cnc_sendkey(hd, key); },
        [&](uint16_t hd) { return cnc_pwoff_alarm(hd); },
    };
    for (size_t i = 0; i < std::size(exports); ++i) {
        SCOPED_TRACE(i);
        testsupport::link_fault_sweep(*lib, exports[i]);
    }
    handle = open();
}

}  // namespace
