// The PMC request window: status mapping, length limits, counters, polling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/results.h"
#include "tests/pmc/pmc_fixture.h"

namespace {

using pmctest::kEcho;
using pmctest::PmcTest;
using pmctest::WindowCall;

// Drives exchanges through the PMC request window against a simulated PMC and checks both ends:
// what the caller gets back, and what reached the window and the server's log. A test usually
// fills a WindowCall and sends it through pmc_front; where the state between exchange and release
// matters, it builds the ComReq by hand. The window takes a request only while none is pending, so
// one left unanswered makes the next call fail, and an exchange holds the node's window mutex
// until its ComReq is released.
int16_t call(uint16_t h, WindowCall& c) {
    return pmc::pmc_front(h, [&](LibHandle* rec) { return pmctest::window_body(rec, c); });
}

// Byte i is seed + 7i modulo 256, so pattern(3) is 1, 8, 15. As 7 is odd, a value comes back only
// after 256 bytes, which shows up shifted copies.
std::vector<uint8_t> pattern(uint32_t n, uint8_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// Reads of the window's response counter (the link byte at the window's own
// address: once before the request goes out, then once per poll) and 1-ms
// waits in the log.
size_t polls_in_log(const sim::Controller& c, uint32_t window) {
    size_t n = 0;
    for (const sim::Transfer& t : c.log) n += t.op == sim::Op::Read && t.address == window && t.length == 1;
    return n;
}
size_t sleeps_in_log(const sim::Controller& c) {
    size_t n = 0;
    for (const sim::Transfer& t : c.log) n += t.op == sim::Op::Sleep && t.length == 1;
    return n;
}

TEST_F(PmcTest, WindowStatusesMapToResultsAndEveryReplySetsTheDetailPair) {
    const uint16_t h = open();
    struct Case {
        uint32_t status;
        int16_t result;
    } const cases[] = {{0, 0},   {1, 1},   {21, 1},  {14, 2},  {15, 2},  {22, 2},  {18, -7},
                       {23, 3},  {24, 4},  {25, 5},  {26, 6},  {27, 7},  {28, 8},  {33, 13},
                       {38, 18}, {39, 19}, {100, -1}, {101, -6}, {2, -6}, {0xFFFFFFFF, -6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        server.on(90, [&](sim::NodeSim&, const sim::PmcRequest&) {
            sim::PmcReply r = sim::pmc_reply({1, 2, 3}, k.status);
            r.detail_number = static_cast<uint16_t>(k.status);
            r.detail_data = 0x1234;
            return r;
        });
        WindowCall c;
        c.command = 90;
        EXPECT_EQ(call(h, c), k.result);
        EXPECT_EQ(c.status, k.status);
        // The number is cut to 16 bits, so status 0xFFFFFFFF arrives as 0xFFFF. It is set for
        // failed statuses too, unlike the reply bytes, which are withheld unless the status is 0.
        EXPECT_EQ(hwa(h)->wDetailNumber, static_cast<uint16_t>(k.status));
        EXPECT_EQ(hwa(h)->wDetailData, 0x1234);
        EXPECT_EQ(c.reply.size(), k.status == 0 ? 3u : 0u);
    }
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// One row of the length table. The window starts with a 36-byte header, so its data area is
// window_size - 36: 512 leaves 476 bytes, 100 leaves 64 and 36 leaves none.
struct LengthCase {
    const char* name;
    uint32_t window_size;
    int32_t own_capacity;  // -1: the node's 476-byte exchange buffer
    uint32_t send;
    uint32_t reply;
    int64_t stated;        // reply length word (-1: what is sent back)
    int16_t result;
    // Bytes handed to the caller, which can be non-zero on failure: the 100-byte window gives its
    // 64 bytes together with -6.
    uint32_t reply_length;
    bool sent;
};
// The 600-byte window has 564 data bytes, so there the 476-byte exchange buffer is the limit that
// 477 breaks. A reply too long for the buffer gives 2, a stated length beyond the data area gives
// -6, and both are found only after the request went out.
constexpr LengthCase kLengthCases[] = {
    {"reply of the exchange buffer's size", 600, -1, 0, 476, -1, 0, 476, true},
    {"reply one byte longer", 600, -1, 0, 477, -1, 2, 0, true},
    {"reply of the own buffer's size", 512, 10, 0, 10, -1, 0, 10, true},
    {"reply one byte longer than the own buffer", 512, 10, 0, 11, -1, 2, 0, true},
    {"request of the data area's size", 512, -1, 476, 0, -1, 0, 0, true},
    {"request one byte longer", 512, -1, 477, 0, -1, -6, 0, false},
    {"reply longer than the window holds", 100, 200, 0, 64, 100, -6, 64, true},
    {"window with no data area", 36, 200, 0, 0, 1, -6, 0, true},
    {"window smaller than its header", 35, -1, 0, 0, -1, -7, 0, false},
};

// One test per case, each on a node rebuilt for its window.
class WindowLengthTest : public PmcTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(WindowLengthTest, RequestAndReplyLengthsAreBoundedByTheirBuffers) {
    const LengthCase& k = GetParam();
    sim::PmcModel m = sim::make_pmc(1);
    m.window_size = k.window_size;
    rebuild_with(m);
    server.on(91, [&](sim::NodeSim&, const sim::PmcRequest&) {
        sim::PmcReply r = sim::pmc_reply(pattern(k.reply));
        r.stated_length = k.stated;
        r.detail_number = 5;
        return r;
    });
    const uint16_t h = open();
    std::vector<uint8_t> own(k.own_capacity > 0 ? static_cast<size_t>(k.own_capacity) : 0);
    WindowCall c;
    c.command = 91;
    c.send = pattern(k.send, 3);
    if (k.own_capacity > 0) c.own_buffer = &own;
    EXPECT_EQ(call(h, c), k.result);
    EXPECT_EQ(c.reply.size(), k.reply_length);
    if (k.reply_length != 0) {
        const std::vector<uint8_t> expected = pattern(k.reply_length);
        const std::vector<uint8_t>& got = k.own_capacity > 0 ? own : c.reply;
        // Compares the leading bytes only, because the own buffer can be longer than the reply, as
        // with 64 bytes in 200.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    }
    EXPECT_EQ(server.log.size(), k.sent ? 1u : 0u);
    if (k.sent && k.send != 0) {
        EXPECT_EQ(server.log.back().data, c.send);
    }
    EXPECT_EQ(win_byte(0), k.sent ? 1 : 0) << "request counter";
    if (k.window_size >= 36 && !k.sent) {
        // 36 header bytes and the first data byte; the 35-byte window is left out as it has no
        // whole header.
        for (uint32_t i = 0; i < 37; ++i) EXPECT_EQ(win_byte(i), 0) << "window untouched at " << i;
    }
    if (k.sent) {
        // Expected for refused replies too: the detail pair is taken over even when the length
        // check gives 2 or -6.
        EXPECT_EQ(hwa(h)->wDetailNumber, 5);
    }
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowLengthTest, ::testing::ValuesIn(kLengthCases),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                             std::string name = info.param.name;
                             // Test names may hold only letters, digits and underscores, so
                             // "buffer's size" becomes buffer_s_size.
                             for (char& c : name) c = c == ' ' || c == '\'' ? '_' : c;
                             return name;
                         });

// Both texts exceed the 476-byte exchange buffer, so each service must fail before it touches the
// window and must also leave the window mutex free.
TEST_F(PmcTest, ServiceRequestsTooLongForTheWindowLeaveItsHeaderAsItWas) {
    const uint16_t h = open();
    const std::string name(600, 'N');
    const std::string text(700, 'R');
    uint32_t out = 0, scope = 0, r1 = 0, r2 = 0, r3 = 0;
    struct Case {
        const char* what;
        std::function<int16_t()> call;
    } const cases[] = {
        {"a 600-byte card file name", [&] { return pmc_mcard_read_file(h, name.c_str(), &out); }},
        {"a 700-byte address text",
         [&] { return pmc_parse_string_into_scoped_pmc_address(h, &scope, text.c_str(), &r1, &r2, &r3, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -6);
        EXPECT_TRUE(server.log.empty());
        for (uint32_t i = 0; i < 37; ++i) EXPECT_EQ(win_byte(i), 0) << "window untouched at " << i;
        EXPECT_EQ(pmc::window_mutex_owner(0), nullptr);
    }
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// Returns the number of bytes written, or 0 when they do not fit, which the exchange treats as
// nothing to send. With a seed of 40 the request is 40 to 44.
uint32_t produce_five(uint8_t* buffer, uint32_t capacity, pmc::ComReq* req) {
    const auto* seed = static_cast<const uint8_t*>(pmc::get_comreq_producer_arg(req));
    if (capacity < 5) return 0;
    for (uint8_t i = 0; i < 5; ++i) buffer[i] = static_cast<uint8_t>(*seed + i);
    return 5;
}
uint32_t produce_nothing(uint8_t*, uint32_t, pmc::ComReq*) { return 0; }
// Claims one byte more than fits without writing any, so the count alone must make the exchange
// refuse it.
uint32_t produce_too_much(uint8_t*, uint32_t capacity, pmc::ComReq*) { return capacity + 1; }

TEST_F(PmcTest, AProducerFillsTheExchangeBufferAndOneThatProducesNothingSendsNothing) {
    const uint16_t h = open();
    uint8_t seed = 40;
    WindowCall c;
    c.producer = produce_five;
    c.producer_arg = &seed;
    EXPECT_EQ(call(h, c), 0);
    ASSERT_EQ(server.log.size(), 1u);
    EXPECT_EQ(server.log[0].data, (std::vector<uint8_t>{40, 41, 42, 43, 44}));
    EXPECT_EQ(c.reply, server.log[0].data);

    // Starts a new request log, so that the request just sent does not upset the empty-log checks
    // below.
    rebuild_with(sim::make_pmc(1));
    const uint16_t h2 = open();
    for (pmc::ComReqProducer p : {produce_nothing, produce_too_much}) {
        WindowCall d;
        d.producer = p;
        EXPECT_EQ(call(h2, d), -6);
        EXPECT_TRUE(server.log.empty());
        for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(win_byte(i), 0) << "window untouched at " << i;
    }
    EXPECT_EQ(cnc_freelibhndl(h2), 0);
}

TEST_F(PmcTest, AWindowFoundPendingIsLeftAloneAndTheDetailPairStaysCleared) {
    const uint16_t h = open();
    server.leave_pending(ctrl(), 0);
    // Set to 9 beforehand, so that the zeros checked below prove that the refused call cleared
    // them.
    hwa(h)->wDetailNumber = 9;
    hwa(h)->wDetailData = 9;
    WindowCall c;
    EXPECT_EQ(call(h, c), -6);
    EXPECT_EQ(win_u16(2), 0) << "no header written";
    EXPECT_EQ(hwa(h)->wDetailNumber, 0);
    EXPECT_EQ(hwa(h)->wDetailData, 0);
    EXPECT_EQ(pmc::window_mutex_owner(0), nullptr);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, TheRequestCounterWrapsAt255) {
    const uint16_t h = open();
    const uint32_t w = layout().window;
    // Both counter bytes start equal, which means no request is pending. The next count is 255 + 1
    // = 256, kept as 0 in a byte, and the answer brings the other byte to 0 as well.
    node0().poke(sim::space_of(w), sim::offset_of(w), 255);
    node0().poke(sim::space_of(w), sim::offset_of(w) + 1, 255);
    WindowCall c;
    c.send = {7};
    EXPECT_EQ(call(h, c), 0);
    ASSERT_EQ(server.log.size(), 1u);
    EXPECT_EQ(server.log[0].counter, 0);
    EXPECT_EQ(win_byte(0), 0);
    EXPECT_EQ(win_byte(1), 0);
    EXPECT_EQ(c.reply, (std::vector<uint8_t>{7}));
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, APmcThatAnswersLatePollsOnceAMillisecond) {
    const uint16_t h = open();
    server.set_policy(kEcho, sim::PmcPolicy{5});
    ctrl().logging = true;
    WindowCall c;
    c.send = {1, 2};
    EXPECT_EQ(call(h, c), 0);
    ctrl().logging = false;
    // One read before the request, then poll and sleep five times, then the sixth poll that finds
    // the answer: 7 reads and 5 sleeps.
    EXPECT_EQ(polls_in_log(ctrl(), layout().window), 1u + 6u);
    EXPECT_EQ(sleeps_in_log(ctrl()), 5u);
    EXPECT_EQ(server.polls, 5u);
    EXPECT_EQ(c.reply, c.send);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, AtThePollLimitTheExchangeGivesUpAndKeepsTheMutexUntilReleased) {
    const uint16_t h = open();
    node_area(h)->iPollLimit = 3;
    server.set_policy(kEcho, sim::PmcPolicy{0, true});
    ctrl().logging = true;
    // Works on the ComReq directly, because the state between the exchange and release_comreq is
    // what is tested.
    const int16_t r = pmc::pmc_front(h, [&](LibHandle* rec) -> int16_t {
        pmc::ComReq req;
        pmc::init_comreq(&req, pmc::get_pmc_handle_area(rec));
        pmc::set_comreq_command(&req, kEcho);
        const int16_t e = pmc::exchange_pmc_window(&req);
        EXPECT_EQ(pmc::window_mutex_owner(0), rec);
        // Tried from another thread, since the holder's own thread might be let in again and hide
        // that the mutex is taken.
        std::thread([] { EXPECT_EQ(plat::mutex_wait(pmc::window_mutex(0), 0), plat::WaitResult::Timeout); }).join();
        pmc::release_comreq(&req);
        EXPECT_EQ(pmc::window_mutex_owner(0), nullptr);
        uint32_t length = 7;
        EXPECT_EQ(pmc::get_comreq_reply(&req, &length), nullptr) << "the exchange buffer is no longer ours";
        EXPECT_EQ(length, 0u);
        return e;
    });
    ctrl().logging = false;
    EXPECT_EQ(r, -1);
    // Here each of the three polls is followed by a sleep, and the limit ends the loop before a
    // fourth poll.
    EXPECT_EQ(polls_in_log(ctrl(), layout().window), 1u + 3u);
    EXPECT_EQ(sleeps_in_log(ctrl()), 3u);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, APmcThatNeverAnswersGivesMinus1AfterTenThousandPolls) {
    const uint16_t h = open();
    server.set_policy(kEcho, sim::PmcPolicy{0, true});
    const uint64_t virtual_start = lib->clock.now_ms;
    const auto wall_start = std::chrono::steady_clock::now();
    WindowCall c;
    EXPECT_EQ(call(h, c), -1);
    // The waits run on the simulated clock: 10000 polls at 1 ms each. The wall-clock bound below
    // only catches a run that crawls.
    EXPECT_EQ(lib->clock.now_ms - virtual_start, 10000u);
    EXPECT_LT(std::chrono::steady_clock::now() - wall_start, std::chrono::seconds(20));
    EXPECT_EQ(server.polls, 10000u);
    EXPECT_EQ(pmc::window_mutex_owner(0), nullptr);
    // Its request is still pending in the window.
    WindowCall d;
    EXPECT_EQ(call(h, d), -6);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, AComReqExchangedTwiceHoldsTheMutexOnce) {
    const uint16_t h = open();
    const int16_t r = pmc::pmc_front(h, [&](LibHandle* rec) -> int16_t {
        pmc::ComReq req;
        pmc::init_comreq(&req, pmc::get_pmc_handle_area(rec));
        pmc::set_comreq_command(&req, kEcho);
        const uint8_t one = 1;
        pmc::set_comreq_send_data(&req, &one, 1);
        EXPECT_EQ(pmc::exchange_pmc_window(&req), 0);
        EXPECT_EQ(pmc::exchange_pmc_window(&req), 0);
        // The second exchange finds the mutex already held for this ComReq and must not lock it
        // again; two holds would leave one behind after the single release below.
        EXPECT_EQ(pmc::window_mutex_holds(0), 1u);
        uint32_t length = 0;
        EXPECT_NE(pmc::get_comreq_reply(&req, &length), nullptr);
        EXPECT_EQ(length, 1u);
        pmc::release_comreq(&req);
        EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
        return 0;
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(server.log.size(), 2u);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, ExchangesOnTwoNodesAtOnceKeepTheirReplies) {
    use(sim::make_pmc(1), 1);
    EXPECT_NE(pmc::exchange_buffer(0), pmc::exchange_buffer(1));
    std::atomic<int> wrong{0};
    auto worker = [&](uint32_t node) {
        uint16_t h = 0;
        if (cnc_allclibhndl2(node, &h) != 0) {
            ++wrong;
            return;
        }
        for (uint32_t i = 0; i < 200; ++i) {
            WindowCall c;
            // At equal i the two nodes' seeds differ by 100, so replies mixed up between threads
            // running side by side do not compare equal.
            c.send = pattern(400, static_cast<uint8_t>(node * 100 + i));
            if (call(h, c) != 0 || c.reply != c.send) ++wrong;
        }
        cnc_freelibhndl(h);
    };
    std::thread t0(worker, 0), t1(worker, 1);
    t0.join();
    t1.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
