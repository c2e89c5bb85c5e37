// Asynchronous requests, transfer streams and coded resource locks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "sim/adversary.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;
using testsupport::record;

// An answer that carries only its status.
sim::MailboxAnswer status_only(uint16_t status) {
    sim::MailboxAnswer a;
    a.status = status;
    return a;
}

frame::MailboxRequest req(uint16_t cls, uint16_t command) {
    frame::MailboxRequest r{};
    r.wClass = cls;
    r.wCommand = command;
    return r;
}

class AsyncTest : public LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        handle = open();
        h = record(handle);
        frame::reset_call_context(h);
    }
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    sim::MailboxEngine& engine() { return ctrl().nodes[0].mailboxes; }
    int16_t finish(uint16_t command, int16_t* result, LibHandle* who = nullptr) {
        frame::MailboxRequest r = req(1, command);
        return frame::finish_async_request(who != nullptr ? who : h, &r, nullptr, 0, result);
    }
    int16_t exchange(uint16_t cls, uint16_t command) {
        frame::MailboxRequest r = req(cls, command);
        return frame::exchange_request(h, &r, nullptr, 0);
    }
    uint16_t handle = 0;
    LibHandle* h = nullptr;
};

// A transfer that fails once, with the link alive again at the re-check,
// leaves the handle usable: the answer the controller still owes stays to
// be collected. A link that stays down takes the request with the handle.
TEST_F(AsyncTest, APendingRequestOutlivesATransferFaultThatPasses) {
    sim::AnswerPolicy later;
    later.after_polls = 2;
    engine().on(1, 0x2017, [](const sim::MailboxCall&) { return status_only(12); }, later);
    frame::MailboxRequest r = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(h, &r, nullptr, 0), 0);
    const auto passing = [](LibHandle*) -> int16_t { throw frame::LinkDownException{}; };
    EXPECT_EQ(frame::guarded(handle, frame::kGuardPlain, passing), -9);
    EXPECT_NE(*frame::busy_byte(0, 2, 1), 0);
    int16_t result = 99;
    int16_t finished = -1;
    for (int i = 0; i < 10 && finished == -1; ++i) finished = finish(0x2017, &result);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(result, 3);  // answer status 12

    r = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(h, &r, nullptr, 0), 0);
    ctrl().fail_link_after(1);
    EXPECT_NE(frame::guarded(handle, frame::kGuardPlain, passing), 0);
    EXPECT_EQ(*frame::busy_byte(0, 2, 1), 0);
    EXPECT_EQ(frame::node_context_of(0)->Reservations[2][1].pOwner, nullptr);
    ctrl().heal_link();
}

TEST_F(AsyncTest, AStartedRequestIsCollectedByItsOwnerOnly) {
    sim::AnswerPolicy later;
    later.after_polls = 2;
    engine().on(1, 0x2017, [](const sim::MailboxCall&) { return status_only(12); }, later);
    int16_t result = 99;
    EXPECT_EQ(finish(0x2017, &result), 1);  // nothing started yet

    frame::MailboxRequest r = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(h, &r, nullptr, 0), 0);
    EXPECT_EQ(r.cFlags, 0x10);
    EXPECT_NE(*frame::busy_byte(0, 2, 1), 0);

    // The mailbox is held for everyone else meanwhile.
    EXPECT_EQ(exchange(1, 0x2FFF), -1);
    EXPECT_EQ(h->cAsyncBusy, 1);
    frame::MailboxRequest again = req(1, 0x2017);
    EXPECT_EQ(frame::start_async_request(h, &again, nullptr, 0), -1);
    EXPECT_EQ(frame::open_stream_transfer(h, &again, nullptr, 0), -1);

    // Another command, or another handle, collects nothing.
    EXPECT_EQ(finish(0x2FFF, &result), 1);
    const uint16_t other = open();
    EXPECT_EQ(finish(0x2017, &result, record(other)), 1);

    // Not answered yet: -1, and again.
    EXPECT_EQ(finish(0x2017, &result), -1);
    EXPECT_EQ(finish(0x2017, &result), -1);
    EXPECT_EQ(finish(0x2017, &result), 0);
    EXPECT_EQ(result, 3);  // answer status 12
    EXPECT_EQ(*frame::busy_byte(0, 2, 1), 0);
    EXPECT_EQ(frame::node_context_of(0)->Reservations[2][1].pOwner, nullptr);
    EXPECT_EQ(finish(0x2017, &result), 1);
    EXPECT_EQ(exchange(1, 0x2FFF), 1);
    cnc_freelibhndl(other);
}

TEST_F(AsyncTest, ARequestIsCollectedFromThePathItWasStartedOn) {
    // A two-path node whose second path has mailboxes of its own: its class-1
    // index 2 lies where the controller serves index 5.
    cnc_freelibhndl(handle);
    rebuild(sim::make_node(2, 3, 1));
    handle = open();
    h = record(handle);
    MailboxAddress& second = frame::node_context_of(0)->MailboxAddressTable[1][1][2];
    second.dwOffset = (8 + 5) * 0x2000;
    sim::AnswerPolicy later;
    later.after_polls = 3;
    engine().on(1, 0x2017, [](const sim::MailboxCall&) { return status_only(12); }, later);

    frame::reset_call_context(h);
    frame::MailboxRequest r = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(h, &r, nullptr, 0), 0);
    ASSERT_EQ(cnc_setpath(handle, 2), 0);
    frame::reset_call_context(h);
    int16_t result = 99;
    // Path 2's idle mailbox is no answer: the request is still out.
    EXPECT_EQ(finish(0x2017, &result), -1);
    EXPECT_NE(*frame::busy_byte(0, 2, 1), 0);
    int16_t got = -1;
    for (int i = 0; i < 5 && got == -1; ++i) got = finish(0x2017, &result);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(result, 3);  // answer status 12
    EXPECT_EQ(h->wPathIndex, 1);
    EXPECT_EQ(*frame::busy_byte(0, 2, 1), 0);
    EXPECT_EQ(engine().counters(1, 5).requests, 0u);
    EXPECT_EQ(engine().counters(1, 2).answers, engine().counters(1, 2).requests);
}

TEST_F(AsyncTest, ClosingAHandleWithAPendingRequestGivesTheMailboxBack) {
    // Answered by the controller, never collected by the library.
    frame::MailboxRequest r = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(h, &r, nullptr, 0), 0);
    cnc_freelibhndl(handle);
    handle = open();
    h = record(handle);
    frame::reset_call_context(h);
    EXPECT_EQ(*frame::busy_byte(0, 2, 1), 0);
    EXPECT_EQ(exchange(1, 0x2FFF), 1);
}

TEST_F(AsyncTest, AStreamEndIsNoEndOfAPendingRequestWithTheSameCommand) {
    // The end of a stream finds no stream of the handle's there: the request
    // stays the handle's to collect, and its close still gives the mailbox back.
    frame::MailboxRequest r = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(h, &r, nullptr, 0), 0);
    frame::MailboxRequest end = req(1, 0x2017);
    EXPECT_EQ(frame::end_stream_transfer(h, &end, frame::kEndCancel), 1);
    EXPECT_EQ(frame::node_context_of(0)->Reservations[2][1].pOwner, h);
    cnc_freelibhndl(handle);
    handle = open();
    h = record(handle);
    frame::reset_call_context(h);
    EXPECT_EQ(*frame::busy_byte(0, 2, 1), 0);
    EXPECT_EQ(exchange(1, 0x2FFF), 1);
}

TEST_F(AsyncTest, ABusyByteOfAProcessThatIsGoneCountsAsClear) {
    *frame::busy_byte(0, 3, 1) = 1;
    frame::common_var_owners()[frame::busy_byte(0, 3, 1) - frame::common_var_map()] = 0x7FFFFFF0u;
    EXPECT_EQ(exchange(1, 0x3001), 1);
    EXPECT_EQ(*frame::busy_byte(0, 3, 1), 0);
}

// The clean-up of a gone process's busy byte writes under the mailbox's
// mutex: while another thread holds that mutex, collecting leaves the byte
// and its owner word alone.
TEST_F(AsyncTest, AGoneProcesssBusyByteIsClearedOnlyUnderTheMailboxMutex) {
    uint8_t* byte = frame::busy_byte(0, 2, 1);
    uint32_t& owner = frame::common_var_owners()[byte - frame::common_var_map()];
    *byte = 1;
    owner = 0x7FFFFFF0u;
    plat::NamedMutex* m = frame::lib_mutex(0, 2, 1);
    ASSERT_NE(m, nullptr);
    std::mutex gate;
    gate.lock();
    std::atomic<bool> held{false};
    std::thread holder([&] {
        EXPECT_EQ(plat::mutex_wait(m, 0), plat::WaitResult::Acquired);
        held = true;
        std::lock_guard<std::mutex> wait(gate);
        plat::mutex_release(m);
    });
    while (!held) std::this_thread::yield();
    int16_t result = 99;
    EXPECT_EQ(finish(0x2017, &result), -1);
    EXPECT_EQ(*byte, 1);
    EXPECT_EQ(owner, 0x7FFFFFF0u);
    gate.unlock();
    holder.join();
    EXPECT_EQ(finish(0x2017, &result), 1);
    EXPECT_EQ(*byte, 0);
    EXPECT_EQ(owner, 0u);
}

class StreamTest : public AsyncTest {
   protected:
    static std::vector<uint8_t> pattern(size_t n) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + i / 251) & 0xFF);
        return v;
    }
    std::vector<uint8_t> read_all(frame::MailboxRequest* r, int16_t* last) {
        std::vector<uint8_t> out;
        for (int guard = 0; guard < 1000000; ++guard) {
            uint8_t buf[700];
            uint32_t len = sizeof buf;
            uint16_t end = 0;
            *last = frame::read_stream_chunk(h, r, &len, buf, &end);
            out.insert(out.end(), buf, buf + len);
            if (*last != 0 && *last != 10) break;
        }
        return out;
    }
};

TEST_F(StreamTest, OneHundredKilobytesEachWayArriveIdentical) {
    const std::vector<uint8_t> data = pattern(100 * 1024);
    struct Case {
        const char* what;
        int32_t ring_size;
        uint32_t external;
    } const cases[] = {{"internal 512-byte ring", -1, 0}, {"external ring", 40000, sim::link_address(6, 0x1000)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sim::StreamSpec up;
        up.upload = true;
        up.data = data;
        up.rate = 300;
        up.ring_size = k.ring_size;
        up.external_ring = k.external;
        engine().stream(1, 0x200E, up);
        frame::MailboxRequest r = req(1, 0x200E);
        ASSERT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
        int16_t last = 0;
        EXPECT_EQ(read_all(&r, &last), data);
        EXPECT_EQ(last, -2);
        EXPECT_EQ(frame::end_stream_transfer(h, &r, 0), 0);

        sim::StreamSpec down = up;
        down.upload = false;
        down.data.clear();
        engine().stream(1, 0x2010, down);
        frame::MailboxRequest w = req(1, 0x2010);
        ASSERT_EQ(frame::open_stream_transfer(h, &w, nullptr, 0), 0);
        size_t sent = 0;
        for (int guard = 0; sent < data.size() && guard < 1000000; ++guard) {
            uint32_t len = static_cast<uint32_t>(std::min<size_t>(900, data.size() - sent));
            const int16_t res = frame::write_stream_chunk(h, &w, &len, data.data() + sent);
            ASSERT_TRUE(res == 0 || res == 10) << res;
            sent += len;
        }
        EXPECT_EQ(frame::end_stream_transfer(h, &w, frame::kEndMarker), 0);
        EXPECT_EQ(engine().received(1, 2), data);
        EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
    }
}

TEST_F(StreamTest, ChunkCallsOutsideTheirStreamAndEdges) {
    sim::StreamSpec down;
    down.upload = false;
    down.rate = 0;  // the controller takes nothing: the ring fills
    engine().stream(1, 0x2010, down);
    frame::MailboxRequest w = req(1, 0x2010);
    const uint8_t bytes[600] = {};
    uint32_t len = 10;
    EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, bytes), 1);  // no stream open
    ASSERT_EQ(frame::open_stream_transfer(h, &w, nullptr, 0), 0);
    len = 0;
    EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, bytes), 2);
    len = 600;
    EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, bytes), 0);
    EXPECT_EQ(len, 511u);  // one byte always stays free
    len = 20;
    EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, bytes), 10);
    EXPECT_EQ(len, 0u);
    // The handle's own synchronous requests on that mailbox are refused,
    // and so is a second open.
    EXPECT_EQ(exchange(1, 0x2017), -1);
    frame::MailboxRequest second = req(1, 0x2011);
    EXPECT_EQ(frame::open_stream_transfer(h, &second, nullptr, 0), -1);
    // A path change makes the handle no longer the stream's owner.
    h->wPathNo = 2;
    len = 1;
    EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, bytes), 1);
    h->wPathNo = 1;
    // A cancel ends it; the mutex and reservation go.
    EXPECT_EQ(frame::end_stream_transfer(h, &w, frame::kEndCancel), 0);
    EXPECT_EQ(engine().counters(1, 2).cancels, 1u);
    EXPECT_EQ(exchange(1, 0x2017), 1);
}

// A ring that can carry no byte (none, or one byte that always stays free)
// is controller data gone wrong, not a full ring: "call again" would keep the
// transfers that repeat the chunk calls going for ever. Two bytes carry one.
TEST_F(StreamTest, ARingOfNoOrOneByteIsControllerDataNotAFullRing) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const int32_t size : {0, 1, 2}) {
        SCOPED_TRACE(size);
        const int16_t want = size < 2 ? -7 : 0;
        sim::StreamSpec down;
        down.upload = false;
        down.rate = 0;
        down.ring_size = size;
        engine().stream(1, 0x2010, down);
        frame::MailboxRequest w = req(1, 0x2010);
        ASSERT_EQ(frame::open_stream_transfer(h, &w, nullptr, 0), 0);
        uint32_t len = sizeof bytes;
        EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, bytes), want);
        EXPECT_EQ(len, size < 2 ? 0u : 1u);
        EXPECT_EQ(frame::end_stream_transfer(h, &w, frame::kEndCancel), 0);

        sim::StreamSpec up;
        up.data = {9, 9, 9};
        up.rate = 0;  // still producing, nothing in the ring yet
        up.ring_size = size;
        engine().stream(1, 0x200E, up);
        frame::MailboxRequest r = req(1, 0x200E);
        ASSERT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
        uint8_t buf[8];
        len = sizeof buf;
        uint16_t end = 0;
        EXPECT_EQ(frame::read_stream_chunk(h, &r, &len, buf, &end), size < 2 ? -7 : 10);
        EXPECT_EQ(len, 0u);
        EXPECT_EQ(frame::end_stream_transfer(h, &r, frame::kEndCancel), 0);
    }
}

TEST_F(StreamTest, AnIncomingStreamEndsWithTheFlagThenMinusTwo) {
    sim::StreamSpec up;
    up.data = pattern(100);
    up.rate = 1000;
    engine().stream(1, 0x200E, up);
    frame::MailboxRequest r = req(1, 0x200E);
    ASSERT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
    uint8_t buf[200];
    uint32_t len = sizeof buf;
    uint16_t end = 9;
    EXPECT_EQ(frame::read_stream_chunk(h, &r, &len, buf, &end), 0);
    EXPECT_EQ(len, 100u);
    EXPECT_EQ(end, 1);
    len = sizeof buf;
    EXPECT_EQ(frame::read_stream_chunk(h, &r, &len, buf, &end), -2);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(frame::end_stream_transfer(h, &r, frame::kEndMarker), 0);
}

// A controller that withholds the answer to a finished download offers the
// same answer at later polls: the download's end (reading and storing what
// arrived) runs once, however many polls it takes.
TEST_F(StreamTest, AWithheldDownloadEndIsAnsweredWithoutRunningTheEndAgain) {
    int ends = 0;
    sim::StreamSpec down;
    down.upload = false;
    down.rate = 1000;
    down.finish = [&ends](const std::vector<uint8_t>& received) {
        ++ends;
        sim::MailboxAnswer a;
        a.status = received.size() == 100 ? 0 : 5;
        return a;
    };
    engine().stream(1, 0x2010, down);
    int withheld = 0;
    sim::Adversary adv;
    adv.mailbox = [&withheld](const sim::MailboxCall&, sim::MailboxAnswer& a, uint32_t) {
        if (withheld < 3) {
            ++withheld;
            a.withhold = true;
        }
    };
    sim::set_adversary(&adv);
    frame::MailboxRequest w = req(1, 0x2010);
    ASSERT_EQ(frame::open_stream_transfer(h, &w, nullptr, 0), 0);
    const std::vector<uint8_t> data = pattern(100);
    uint32_t len = static_cast<uint32_t>(data.size());
    EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, data.data()), 0);
    EXPECT_EQ(frame::end_stream_transfer(h, &w, frame::kEndMarker), 0);
    sim::set_adversary(nullptr);
    EXPECT_EQ(withheld, 3);
    EXPECT_EQ(ends, 1);
}

TEST_F(StreamTest, ARefusedOpenHoldsNothing) {
    sim::StreamSpec refused;
    refused.refuse = true;
    refused.refusal.status = 5;
    engine().stream(1, 0x2010, refused);
    frame::MailboxRequest w = req(1, 0x2010);
    EXPECT_EQ(frame::open_stream_transfer(h, &w, nullptr, 0), 5);
    EXPECT_EQ(h->DetailError.wNumber, 1);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
    EXPECT_EQ(exchange(1, 0x2017), 1);
}

// What a refused stream open gives: the stream answer rows first, the
// general answer decoding for the rest, and an answer with status 0 but no
// start is a failure once the handle's open is done.
TEST_F(StreamTest, RefusedOpensDecodeTheirStreamAnswerRows) {
    struct Case {
        uint16_t command;
        uint16_t status;
        int16_t expected;  // 99: as the general decoding gives
        uint16_t detail;
    } const cases[] = {
        {0x2010, 4, 5, 1},   {0x200E, 34, 5, 1}, {0x202B, 11, 9, 0}, {0x3007, 11, 9, 0},  {0x2010, 11, 99, 0},
        {0x20F6, 9, 5, 1},   {0x3036, 40, 5, 1}, {0x3036, 34, 5, 1}, {0x20F6, 4, 99, 0},  {0x202B, 0, -6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command << " status " << std::dec << c.status);
        sim::StreamSpec refused;
        refused.refuse = true;
        refused.refusal.status = c.status;
        engine().stream(1, c.command, refused);
        frame::MailboxRequest r = req(1, c.command);
        h->DetailError.wNumber = 7;
        const int16_t got = frame::open_stream_transfer(h, &r, nullptr, 0);
        if (c.expected == 99) {
            frame::MailboxRequest general = req(1, c.command);
            general.wAnswerStatus = c.status;
            EXPECT_EQ(got, frame::decode_answer_status(h, &general));
        } else {
            EXPECT_EQ(got, c.expected);
            if (c.expected == 5) {
                EXPECT_EQ(h->DetailError.wNumber, c.detail);
            }
        }
        EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
    }
    // While the handle's own open runs, an answer of 0 without a start is
    // taken as it is.
    h->cOpenDone = 0;
    frame::MailboxRequest r = req(1, 0x202B);
    EXPECT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
    h->cOpenDone = 1;
}

// A stream start the controller never takes up: the listed starts first
// send the stream reset request (class 0, 0x0055), then cancel; a refused
// reset fails the open with -6.
TEST_F(StreamTest, AStreamStartThatTimesOutSendsTheResetRequestWhenListed) {
    sim::AnswerPolicy never;
    never.never = true;
    uint64_t resets = 0;
    uint16_t reset_status = 0;
    engine().on(0, 0x0055, [&](const sim::MailboxCall& c) {
        ++resets;
        EXPECT_EQ(c.type, 1);
        return status_only(reset_status);
    });
    struct Case {
        uint16_t command;
        uint16_t reset_status;
        int16_t expected;
        uint64_t resets;
    } const cases[] = {{0x200E, 0, -1, 1}, {0x3001, 3, -6, 1}, {0x202B, 0, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command);
        engine().on(1, c.command, [](const sim::MailboxCall&) { return sim::MailboxAnswer{}; }, never);
        resets = 0;
        reset_status = c.reset_status;
        const uint64_t cancels = engine().counters(1, 2).cancels;
        frame::MailboxRequest r = req(1, c.command);
        EXPECT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), c.expected);
        EXPECT_EQ(resets, c.resets);
        EXPECT_EQ(engine().counters(1, 2).cancels - cancels, c.expected == -1 ? 1u : 0u);
        EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
        std::lock_guard<std::recursive_mutex> lock(ctrl().mu);
        engine().answer_all(ctrl().nodes[0]);
    }
}

// Sampling streams report the controller's end (flag 0x10: end flag 2) and a
// pause without data (no 0x20 while nothing came: end flag 3) with result 0.
TEST_F(StreamTest, SamplingStreamsReportTheControllersEndAndPauseFlags) {
    struct Case {
        uint32_t flags;
        int16_t expected;
        uint16_t end;
    } const cases[] = {{0x10, 0, 2}, {0x00, 0, 3}, {0x20, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        sim::StreamSpec up;
        up.rate = 0;  // still producing, nothing in the ring yet
        up.data = pattern(64);
        up.stream_flags = c.flags;
        engine().stream(0, 0x0073, up);
        frame::MailboxRequest r = req(0, 0x0073);
        ASSERT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
        uint8_t buf[64];
        uint32_t len = sizeof buf;
        uint16_t end = 9;
        EXPECT_EQ(frame::read_stream_chunk(h, &r, &len, buf, &end), c.expected);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(len, 0u);
        EXPECT_EQ(frame::end_stream_transfer(h, &r, frame::kEndCancel), 0);
    }
}

// A chunk written after the controller ended the stream writes nothing and
// gives the end (-2) or the controller's refusal.
TEST_F(StreamTest, AChunkAfterTheControllerEndedTheStreamWritesNothing) {
    for (uint16_t status : {uint16_t{0}, uint16_t{5}}) {
        SCOPED_TRACE(status);
        sim::StreamSpec down;
        down.upload = false;
        down.rate = 0;
        engine().stream(1, 0x2010, down);
        frame::MailboxRequest w = req(1, 0x2010);
        ASSERT_EQ(frame::open_stream_transfer(h, &w, nullptr, 0), 0);
        {
            std::lock_guard<std::recursive_mutex> lock(ctrl().mu);
            sim::MailboxAnswer a;
            a.status = status;
            engine().answer_pending(ctrl().nodes[0], 1, 2, a);
        }
        const uint8_t bytes[16] = {1, 2, 3};
        uint32_t len = sizeof bytes;
        frame::MailboxRequest general = req(1, 0x2010);
        general.wAnswerStatus = status;
        const int16_t refusal = status == 0 ? -2 : frame::decode_answer_status(h, &general);
        EXPECT_EQ(frame::write_stream_chunk(h, &w, &len, bytes), refusal);
        EXPECT_EQ(len, 0u);
        EXPECT_TRUE(engine().received(1, 2).empty());
        frame::end_stream_transfer(h, &w, frame::kEndCancel);
    }
}

TEST_F(StreamTest, ASamplingStreamStillProducingIsNotEndedButByACancel) {
    sim::StreamSpec up;
    up.data = pattern(5000);
    up.rate = 1;
    engine().stream(0, 0x005C, up);
    frame::MailboxRequest r = req(0, 0x005C);
    ASSERT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
    EXPECT_EQ(frame::end_stream_transfer(h, &r, 0), 10);
    EXPECT_EQ(frame::end_stream_transfer(h, &r, frame::kEndMarker), 10);
    EXPECT_EQ(frame::end_stream_transfer(h, &r, frame::kEndCancel), 0);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 0, 0), 0u);
}

TEST_F(StreamTest, ANodeIsNotReadAgainWhileAnotherHandleKeepsAMailbox) {
    // This thread's handle keeps a sampling stream's mailbox mutex between
    // calls, a second handle has a request pending; a re-read of the node on
    // another thread must neither wait for the mutex (under the library's
    // global lock) nor wipe what the two handles hold.
    sim::StreamSpec up;
    up.data = pattern(3000);
    up.rate = 64;
    engine().stream(0, 0x005C, up);
    engine().on(1, 0x2017, [](const sim::MailboxCall&) { return status_only(0); });
    frame::MailboxRequest stream = req(0, 0x005C);
    ASSERT_EQ(frame::open_stream_transfer(h, &stream, nullptr, 0), 0);
    const uint16_t other = open();
    LibHandle* o = record(other);
    frame::reset_call_context(o);
    frame::MailboxRequest pending = req(1, 0x2017);
    ASSERT_EQ(frame::start_async_request(o, &pending, nullptr, 0), 0);
    frame::node_context_of(0)->Sampling.wFrameSum = 7;  // a channel set-up of the node

    const auto reopen = [] {
        return std::async(std::launch::async, [] {
            uint16_t fresh = 0;
            const int16_t r = cnc_allclibhndl2(0, &fresh);
            if (r == 0) cnc_freelibhndl(fresh);
            return r;
        });
    };
    frame::set_node_opened(0, 0);
    auto refused = reopen();
    if (refused.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the re-read waits for the stream's mailbox";
        frame::release_handle_locks(h);
    }
    EXPECT_EQ(refused.get(), -1);

    uint8_t buf[256];
    uint32_t len = sizeof buf;
    uint16_t end = 0;
    const int16_t read = frame::read_stream_chunk(h, &stream, &len, buf, &end);
    EXPECT_TRUE(read == 0 || read == 10) << read;
    int16_t answer = -99;
    EXPECT_EQ(finish(0x2017, &answer, o), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(frame::end_stream_transfer(h, &stream, frame::kEndCancel), 0);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 0, 0), 0u);

    // With nothing kept the node is read again, and its set-up stays.
    auto reread = reopen();
    ASSERT_EQ(reread.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reread.get(), 0);
    EXPECT_EQ(frame::node_context_of(0)->Sampling.wFrameSum, 7);
    cnc_freelibhndl(other);
}

TEST_F(StreamTest, ClosingTheHandleReleasesItsStream) {
    sim::StreamSpec up;
    up.data = pattern(5000);
    engine().stream(1, 0x200E, up);
    frame::MailboxRequest r = req(1, 0x200E);
    ASSERT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 1u);
    cnc_freelibhndl(handle);
    handle = open();
    EXPECT_EQ(frame::node_context_of(0)->Reservations[2][1].pOwner, nullptr);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
}

TEST_F(StreamTest, AsynchronousRequestsStreamsAndLocksPassTheLinkFaultSweep) {
    cnc_freelibhndl(handle);
    handle = 0;
    sim::StreamSpec up;
    up.data = pattern(1500);
    up.rate = 700;
    engine().stream(1, 0x200E, up);
    sim::StreamSpec down;
    down.upload = false;
    down.rate = 700;
    engine().stream(1, 0x2010, down);
    // Commands the controller knows, so that each fault-free run succeeds.
    for (uint16_t command : {0x2017, 0x4001}) {
        engine().on(1, command, [](const sim::MailboxCall&) { return status_only(0); });
    }
    const std::vector<uint8_t> data = pattern(1500);
    using Body = std::function<int16_t(LibHandle*)>;
    const Body bodies[] = {
        [](LibHandle* hh) -> int16_t {
            frame::MailboxRequest r = req(1, 0x2017);
            int16_t res = frame::start_async_request(hh, &r, nullptr, 0);
            for (int i = 0; i < 5 && res == 0; ++i) {
                int16_t answer = 0;
                frame::MailboxRequest f = req(1, 0x2017);
                if (frame::finish_async_request(hh, &f, nullptr, 0, &answer) == 0) return answer;
            }
            return res;
        },
        [](LibHandle* hh) -> int16_t {
            frame::MailboxRequest r = req(1, 0x200E);
            int16_t res = frame::open_stream_transfer(hh, &r, nullptr, 0);
            while (res == 0 || res == 10) {
                uint8_t buf[600];
                uint32_t len = sizeof buf;
                uint16_t end = 0;
                res = frame::read_stream_chunk(hh, &r, &len, buf, &end);
            }
            return res == -2 ? frame::end_stream_transfer(hh, &r, frame::kEndMarker) : res;
        },
        [&](LibHandle* hh) -> int16_t {
            frame::MailboxRequest w = req(1, 0x2010);
            int16_t res = frame::open_stream_transfer(hh, &w, nullptr, 0);
            size_t sent = 0;
            while (res == 0 && sent < data.size()) {
                uint32_t len = static_cast<uint32_t>(data.size() - sent);
                res = frame::write_stream_chunk(hh, &w, &len, data.data() + sent);
                if (res == 10) res = 0;
                sent += len;
            }
            return res == 0 ? frame::end_stream_transfer(hh, &w, frame::kEndMarker) : res;
        },
        [](LibHandle* hh) -> int16_t {
            const int16_t res = frame::lock_resource(hh, 0x8003);
            if (res != 0) return res;
            frame::MailboxRequest r = req(1, 0x4001);  // the same mutex, held twice
            const int16_t answer = frame::exchange_request(hh, &r, nullptr, 0);
            frame::unlock_resource(hh, 0x8003);
            return answer;
        },
    };
    testsupport::SweepOptions options;
    options.reset = [&] {
        // A failed run may leave a request or a stream open at the controller.
        std::lock_guard<std::recursive_mutex> lock(ctrl().mu);
        engine().answer_all(ctrl().nodes[0]);
    };
    for (size_t i = 0; i < std::size(bodies); ++i) {
        SCOPED_TRACE(i);
        testsupport::link_fault_sweep(
            *lib,
            [&](uint16_t hd) {
                return frame::guarded(hd, frame::kGuardPlain, [&](LibHandle* hh) {
                    frame::reset_call_context(hh);
                    return bodies[i](hh);
                });
            },
            options);
    }
    handle = open();
}

TEST_F(AsyncTest, CodedLocksMapToMailboxMutexes) {
    struct Case {
        uint16_t code;
        int index, cls;
    } const cases[] = {{0x0007, 5, 0}, {0x8000, 5, 1}, {0x0106, 6, 0}, {0x8001, 6, 1},
                       {0x8003, 4, 1}, {0x8002, 7, 1}, {0x0002, 7, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(frame::lock_resource(h, k.code), 0) << std::hex << k.code;
        EXPECT_EQ(frame::lib_mutex_owner(0, k.index, k.cls), h) << std::hex << k.code;
        frame::unlock_resource(h, k.code);
        EXPECT_EQ(frame::lib_mutex_owner(0, k.index, k.cls), nullptr);
    }
    // A file-service lock and a class-1 request from 0x4000 share a mutex.
    ASSERT_EQ(frame::lock_resource(h, 0x8003), 0);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 4, 1), 1u);
    frame::release_handle_locks(h);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 4, 1), 0u);

    // Other processes see a coded lock as kept only once a call ends still
    // holding it: one taken and given back within a call only makes them wait.
    ASSERT_EQ(frame::lock_resource(h, 0x8003), 0);
    EXPECT_FALSE(frame::mailbox_kept(0, 4, 1));
    frame::note_locks_kept_past_call(h);
    EXPECT_TRUE(frame::mailbox_kept(0, 4, 1));
    frame::unlock_resource(h, 0x8003);
    EXPECT_FALSE(frame::mailbox_kept(0, 4, 1));

    // Another handle of the same thread takes the mutex again on every road
    // into it, but none goes in while the file service holds it.
    ASSERT_EQ(frame::lock_resource(h, 0x8003), 0);
    const uint16_t other = open();
    LibHandle* o = record(other);
    frame::reset_call_context(o);
    engine().on(1, 0x4000, [](const sim::MailboxCall&) { return status_only(0); });
    sim::StreamSpec up;
    up.data = std::vector<uint8_t>(100, 1);
    engine().stream(1, 0x4001, up);
    const uint64_t requests = engine().counters(1, 4).requests;
    frame::MailboxRequest r = req(1, 0x4000);
    EXPECT_EQ(frame::exchange_request(o, &r, nullptr, 0), -1);
    r = req(1, 0x4001);
    EXPECT_EQ(frame::open_stream_transfer(o, &r, nullptr, 0), -1);
    r = req(1, 0x4000);
    EXPECT_EQ(frame::start_async_request(o, &r, nullptr, 0), -1);
    EXPECT_EQ(frame::lock_resource(o, 0x8003), -101);
    EXPECT_EQ(engine().counters(1, 4).requests, requests);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 4, 1), 1u);
    EXPECT_EQ(frame::lib_mutex_owner(0, 4, 1), h);
    frame::unlock_resource(h, 0x8003);
    r = req(1, 0x4000);
    EXPECT_EQ(frame::exchange_request(o, &r, nullptr, 0), 0);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 4, 1), 0u);
    cnc_freelibhndl(other);

    DescriptorRecord d{};
    d.dwWord28 = 0x3000;
    d.wLinkSpace = 5;
    d.dwLinkOffset = 0x200;
    frame::write_ring_put_index(h, &d, 5);
    EXPECT_EQ(ctrl().nodes[0].win_get_u16(0x3002), 5);
    EXPECT_EQ(ctrl().nodes[0].get_u16(5, 0x200), 5);
}

}  // namespace
