// The board mailbox exchange: area choice, the state handshake, the poll
// bounds, byte order of the copies and the result mapping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "src/boards/exchange.h"
#include "src/frame/async.h"
#include "src/platform/platform.h"
#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;

// The high byte of a code selects the family and with it the area: 0x04 leads to area 3, while
// 0x0301 belongs to area 4.
constexpr uint16_t kDnmNodeTable = 0x0403;  // area 3
constexpr int kDeviceNetArea = 3;

// Calls the exchange directly, below the exported functions, so that codes and lengths can be
// tried that those would not produce.
class ExchangeTest : public BoardTest {
   protected:
    // Both images start as zero, which lets a test see that an answer was not copied. They carry
    // the full data area, so the tests keep them on the heap.
    struct Images {
        boards::BoardRequest request{};
        boards::BoardAnswer answer{};
    };
    // One exchange of `function`, the images kept for inspection.
    int16_t exchange(uint16_t function, Images* images) {
        // Done before each exchange, as these tests do not go through an exported function.
        // Several of them store 9, 9 as the detail beforehand and expect 0, 0 afterwards.
        frame::reset_call_context(h);
        images->request.board_no = h->wBoardNo;
        images->request.function = function;
        return boards::exchange_board_request(h, &images->request, &images->answer);
    }
    // For tests that need just the result. The images are dropped on return.
    int16_t exchange(uint16_t function) {
        auto images = std::make_unique<Images>();
        return exchange(function, images.get());
    }
    // Keeps the low 26 bits of the area's address, which is the offset at which the simulated
    // controller stores the bytes.
    uint32_t area_offset(int area) const { return layout.area[area] & 0x3FFFFFFu; }
};

TEST_F(ExchangeTest, CodesWithoutAnAreaGiveMinusSixWithoutTouchingTheController) {
    h->DetailError = LibDetailError{9, 9};
    // Covers the first and last number of several families and the family after the last. 0x0100
    // is refused although 0x0101 is in use, so a known family alone is not enough.
    const uint16_t codes[] = {0x0000, 0x00FF, 0x0100, 0x02FF, 0x0300, 0x0400, 0x05FF, 0x0600, 0x0700, 0x07FF, 0x0800};
    for (uint16_t code : codes) {
        SCOPED_TRACE(code);
        log_transfers();
        EXPECT_EQ(exchange(code), -6);
        EXPECT_TRUE(ctrl().log.empty());
        EXPECT_EQ(detail(), (CncDetailError{0, 0}));
        // The lock is taken even for these codes, so this early way out has to give it back too.
        EXPECT_EQ(board_lock_holds(), 0u);
    }
    // A family whose area the controller does not list.
    h->qwBoardMailbox[3] = 0;  // area 4: FL-net
    log_transfers();
    // The code itself is fine this time. With no address listed for its area the result is the
    // same -6, and again nothing is transferred.
    EXPECT_EQ(exchange(0x0301), -6);
    EXPECT_TRUE(ctrl().log.empty());
    EXPECT_TRUE(server.log.empty());
}

TEST_F(ExchangeTest, ABusyRequestBlockGivesMinusOneAndNothingIsWritten) {
    // 1 marks a request that was posted and not yet taken, 0xFFFF one that the board has taken.
    // Neither block may be overwritten.
    for (uint16_t state : {uint16_t{1}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(state);
        server.leave_busy(ctrl(), 0, kDeviceNetArea, state);
        h->DetailError = LibDetailError{9, 9};
        log_transfers();
        EXPECT_EQ(exchange(kDnmNodeTable), -1);
        // The exchange writes in units of 1, 2 and 4 bytes, so a sum of zero means that it wrote
        // nothing at all, not even the state.
        EXPECT_EQ(writes_of(1) + writes_of(2) + writes_of(4), 0u);
        EXPECT_EQ(area_state(kDeviceNetArea), state);
        EXPECT_EQ(detail(), (CncDetailError{0, 0}));
        EXPECT_EQ(board_lock_holds(), 0u);
    }
    EXPECT_TRUE(server.log.empty());
}

// The board's answers of the two requests tell them apart.
class LateAnswerTest : public ExchangeTest {
   protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        answer_with(kDnmNodeTable, {0xAA, 0xAA});
        answer_with(kDnmOther, {0xBB, 0xBB});
    }
    // Uses the same area as kDnmNodeTable, so the two compete for one request block. The answers
    // differ, 0xAA against 0xBB, to show whose answer was delivered.
    static constexpr uint16_t kDnmOther = 0x0404;  // area 3 too
};

TEST_F(LateAnswerTest, ARequestNeverTakenStaysPostedAndOnceAnsweredLateTheNextRequestGoesOn) {
    // With this policy the board leaves the request lying there and its state stays 1.
    server.set_policy(kDnmNodeTable, sim::BoardPolicy{1, true});
    h->DetailError = LibDetailError{9, 9};
    const uint64_t before = lib->clock.now_ms;
    EXPECT_EQ(exchange(kDnmNodeTable), -6);
    EXPECT_EQ(server.state_polls, 10000u);
    // 10000 polls move the library's clock by 10000 ms, one per poll. After that the caller gets
    // -6.
    EXPECT_EQ(lib->clock.now_ms - before, 10000u);
    // Giving up does not withdraw the request, because the board might be taking it at that very
    // moment.
    EXPECT_EQ(area_state(kDeviceNetArea), 1);
    EXPECT_EQ(detail(), (CncDetailError{0, 0}));
    EXPECT_EQ(board_lock_holds(), 0u);
    // While the board may still take it, the area is refused.
    log_transfers();
    EXPECT_EQ(exchange(kDnmOther), -1);
    EXPECT_EQ(writes_of(1) + writes_of(2) + writes_of(4), 0u);

    // The board takes it and answers at last: nobody collects that answer,
    // and the next request is posted and gets its own.
    server.answer_late(ctrl(), 0, kDeviceNetArea);
    EXPECT_EQ(area_state(kDeviceNetArea), 0xFFFF);
    auto images = std::make_unique<Images>();
    // The state is 0xFFFF, as in the test of the busy block, but now the answer has arrived. The
    // exchange can therefore discard it and go on, where without an answer it returns -1.
    ASSERT_EQ(exchange(kDnmOther, images.get()), 0);
    EXPECT_EQ(server.log.back().function, kDnmOther);
    EXPECT_EQ(images->answer.data_len, 2);
    EXPECT_EQ(images->answer.data[0], 0xBB);
    EXPECT_EQ(area_state(kDeviceNetArea), 0);
}

TEST_F(LateAnswerTest, AnAnswerAfterThePollLimitIsNeverTakenForTheNextRequests) {
    // This board takes the request but holds back its answer, so the wait that runs out is the one
    // for the result and not the one for the state.
    server.set_policy(kDnmNodeTable, sim::BoardPolicy{1, false, 0, true});
    h->DetailError = LibDetailError{9, 9};
    EXPECT_EQ(exchange(kDnmNodeTable), -6);
    EXPECT_EQ(server.result_polls, 10000u);
    EXPECT_EQ(detail(), (CncDetailError{0, 0}));
    EXPECT_EQ(board_lock_holds(), 0u);
    // The board still owes the answer: the block stays taken and the area
    // refused, nothing written into it.
    EXPECT_EQ(area_state(kDeviceNetArea), 0xFFFF);
    log_transfers();
    // Posting now would let the overdue answer arrive in the middle of the new request and be
    // taken for its own.
    EXPECT_EQ(exchange(kDnmOther), -1);
    EXPECT_EQ(writes_of(1) + writes_of(2) + writes_of(4), 0u);
    EXPECT_EQ(board_lock_holds(), 0u);

    // The late answer is the first request's; the next request gets its own.
    server.answer_late(ctrl(), 0, kDeviceNetArea);
    // The first round has to get past the late answer, the second starts from a free area. Both
    // must deliver 0xBB.
    for (int i = 0; i < 2; ++i) {
        auto images = std::make_unique<Images>();
        ASSERT_EQ(exchange(kDnmOther, images.get()), 0);
        EXPECT_EQ(server.log.back().function, kDnmOther);
        EXPECT_EQ(images->answer.data[0], 0xBB);
        EXPECT_EQ(area_state(kDeviceNetArea), 0);
    }
    // The first request and the two of the loop. The refused one never reached the board.
    EXPECT_EQ(server.log.size(), 3u);
}

TEST_F(ExchangeTest, BoardResultsAreMappedAndDetailWordsKept) {
    // Several board results share one library result: 4 to 8 all become 4. Values without a
    // meaning of their own, such as 11 and -300, become -7.
    const struct {
        int16_t board;
        int16_t expected;
    } cases[] = {{-7, -7}, {-6, 12}, {-5, -6}, {-4, 6}, {-3, 7}, {-2, 13}, {0, 0}, {1, -6}, {2, 11}, {3, -7},
                 {4, 4},   {5, 4},   {6, 4},   {7, 4},  {8, 4},  {9, 2},   {10, 5}, {11, -7}, {-300, -7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        sim::BoardReply reply;
        reply.result = c.board;
        // Differs from row to row, so a detail left by the row before would not pass. Negative
        // sums wrap around: -300 gives 65336.
        reply.detail1 = static_cast<uint16_t>(100 + c.board);
        reply.detail2 = 0x8001;
        answer_all_with(reply);
        EXPECT_EQ(exchange(kDnmNodeTable), c.expected);
        EXPECT_EQ(detail(), (CncDetailError{static_cast<uint16_t>(100 + c.board), 0x8001}));
        // The area is freed after a failure as well, otherwise the next row would get -1.
        EXPECT_EQ(area_state(kDeviceNetArea), 0);
    }
}

TEST_F(ExchangeTest, ThePostWritesTheHeaderInOrderWithTheStateLast) {
    // The arguments include values with the top bit set and one with four different bytes, so sign
    // or byte order mistakes become visible.
    auto images = std::make_unique<Images>();
    images->request.path_no = 3;
    images->request.arg1 = 0xFFFFFFFFu;
    images->request.arg2 = 0x12345678u;
    images->request.arg3 = 7;
    images->request.arg4 = 0x80000000u;
    images->request.data_len = 3;
    images->request.data[0] = 0xA1;
    images->request.data[1] = 0xB2;
    images->request.data[2] = 0xC3;
    log_transfers();
    ASSERT_EQ(exchange(kDnmNodeTable, images.get()), 0);
    ctrl().logging = false;

    const uint32_t a = layout.area[kDeviceNetArea];
    std::vector<std::string> writes;
    for (const sim::Transfer& t : ctrl().log) {
        // Leaves out the single-byte writes, which clear the blocks and carry the data. They are
        // counted separately below.
        if (t.op == sim::Op::Write && t.length > 1) writes.push_back(sim::describe(t));
    }
    auto at = [&](uint32_t offset, int length) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "W%d @%08X", length, a + offset);
        return std::string(buf);
    };
    // The answer block, 2048 bytes after the request, has its state word written first. The header
    // of the request follows and its own state at +2 comes last, because the board may start
    // reading as soon as that becomes 1. The final write to the same word frees the area once the
    // answer has been read.
    const std::vector<std::string> expected = {
        at(2048 + 2, 2), at(0, 2),  at(4, 2),  at(6, 2),  at(8, 4), at(12, 4),
        at(16, 4),       at(20, 4), at(24, 2), at(30, 2), at(2, 2), at(2, 2),  // state 1, then freed
    };
    EXPECT_EQ(writes, expected);
    // Both blocks cleared byte by byte, then the three data bytes.
    EXPECT_EQ(writes_of(1), 2u * 2048 + 3);

    const sim::BoardRequestLog& r = server.log.at(0);
    EXPECT_EQ(r.board_no, 5);
    EXPECT_EQ(r.path_no, 3);
    EXPECT_EQ(r.function, kDnmNodeTable);
    EXPECT_EQ(r.args[0], 0xFFFFFFFFu);
    EXPECT_EQ(r.args[1], 0x12345678u);
    EXPECT_EQ(r.args[3], 0x80000000u);
    EXPECT_EQ(r.data, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
    // Most significant byte at the lowest controller address.
    uint8_t arg2[4] = {};
    // Reads the second argument at +12 as raw bytes from the controller's memory, so the order is
    // checked without the simulated board's own decoding.
    ctrl().nodes[0].get_bytes(sim::kBoardSpace, area_offset(kDeviceNetArea) + 12, arg2, 4);
    EXPECT_EQ(std::vector<uint8_t>(arg2, arg2 + 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(ExchangeTest, EmptyDataSendsNoDataByteAndAnEmptyAnswerLeavesTheImageZero) {
    answer_all_with(sim::BoardReply{});
    auto images = std::make_unique<Images>();
    log_transfers();
    ASSERT_EQ(exchange(kDnmNodeTable, images.get()), 0);
    EXPECT_EQ(writes_of(1), 2u * 2048);
    // The answer's board number is not compared with that of the request, so an answer with 0
    // there is accepted.
    EXPECT_EQ(images->answer.board_no, 0);  // the board wrote none
    EXPECT_EQ(images->answer.data_len, 0);
    for (uint8_t b : images->answer.data) ASSERT_EQ(b, 0);
}

TEST_F(ExchangeTest, AnAnswerLongerThanTheBlockIsRefusedWithNothingCopied) {
    sim::BoardReply reply = sim::board_reply(std::vector<uint8_t>(2016, 0x5A));
    // States more than the 2016 data bytes a block has. Copying by that length would run past the
    // image.
    reply.stated_length = 4000;
    reply.detail1 = 3;
    reply.detail2 = 4;
    answer_all_with(reply);
    auto images = std::make_unique<Images>();
    EXPECT_EQ(exchange(kDnmNodeTable, images.get()), -7);
    // The details 3 and 4 sent with the answer are not passed on either, since the answer is
    // rejected as a whole.
    EXPECT_EQ(detail(), (CncDetailError{0, 0}));
    EXPECT_EQ(images->answer.result, 0);
    EXPECT_EQ(images->answer.data_len, 0);
    for (uint8_t b : images->answer.data) ASSERT_EQ(b, 0);
    EXPECT_EQ(area_state(kDeviceNetArea), 0);
    EXPECT_EQ(board_lock_holds(), 0u);
    // 2016 is still an answer.
    reply.stated_length = 2016;
    answer_all_with(reply);
    EXPECT_EQ(exchange(kDnmNodeTable, images.get()), 0);
    // The last data byte has arrived, so a full block is copied to its end.
    EXPECT_EQ(images->answer.data[2015], 0x5A);
}

TEST_F(ExchangeTest, TheBoardLockIsWaitedForWithoutLimitAndTakenEvenForNoArea) {
    // Another party holds the node's board mutex for a while (real time):
    // both calls wait for it, the one without an area as well.
    plat::NamedMutex* m = frame::lib_mutex(0, 7, 1);
    ASSERT_NE(m, nullptr);
    // 1 means that the holder has the mutex, 2 that the main thread is about to call, and 3 that
    // the holder is about to let go.
    std::atomic<int> phase{0};
    std::thread holder([&] {
        ASSERT_EQ(plat::mutex_wait(m, 1000), plat::WaitResult::Acquired);
        phase = 1;
        while (phase.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Leaves the main thread time to enter the exchange and to wait there while the mutex is
        // still held.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Set before the release. The waiting call can go on only after the release, so it must
        // find 3 when it returns.
        phase = 3;
        plat::mutex_release(m);
    });
    while (phase.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    phase = 2;
    EXPECT_EQ(exchange(0x0400), -6);
    EXPECT_EQ(phase.load(), 3);  // returned only after the holder let go
    holder.join();
    // Succeeds only if the call without an area has given the mutex back.
    EXPECT_EQ(exchange(kDnmNodeTable), 0);
}

}  // namespace
