// The row table's lint, and random batches over the test rows: whatever the
// records say, nothing is written past the response buffer and nothing read
// past the records the batch declares.
#include <memory>
#include <random>

#include "tests/gateway/gateway_fixture.h"
#include "tests/gateway/test_rows.h"

namespace gatewaytest {
namespace {

TEST(RowLint, EveryOutputHasARoomCheckAndEveryInputAnInCheck) {
    EXPECT_EQ(gateway::lint_rows(gateway::remote_rows()), 0);
    EXPECT_EQ(gateway::lint_rows(kTestRows), 0);

    RowSpec unchecked_out = kTestRows[0];
    unchecked_out.command = 300;
    unchecked_out.room_check = {};
    RowSpec unchecked_in = kTestRows[0];
    unchecked_in.command = 301;
    unchecked_in.in_check = {};
    RowSpec reads_itself = kTestRows[6];
    reads_itself.command = 302;
    reads_itself.flags = gateway::kReadsIn;
    for (const RowSpec& bad : {unchecked_out, unchecked_in, reads_itself}) {
        const RowSpec rows[] = {kTestRows[1], bad};
        EXPECT_EQ(gateway::lint_rows(rows), bad.command);
    }
}

TEST(RowDispatch, SharedNumbersAndEmptyEntries) {
    const gateway::RemoteDispatch& d = test_dispatch();
    EXPECT_EQ(d.size(), 630u);
    EXPECT_EQ(d[112], d[103]);
    EXPECT_NE(d[103], nullptr);
    EXPECT_EQ(d[113], nullptr);
    EXPECT_EQ(d[0], nullptr);
    EXPECT_EQ(gateway::remote_dispatch()[0], nullptr);
}

class RandomBatchTest : public OpenGatewayTest {};

TEST_F(RandomBatchTest, NothingPastTheBuffersWhateverTheRecordsSay) {
    std::mt19937 g(20261227);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(g() % n); };
    const uint16_t commands[] = {kEchoWords, kAfterCall, kFromRoom, kStops, kReplyOnTwo, kResultOf,
                                 kDetail,    kShared,    112,       kReals, kLinkRead,   999, 0};
    int stopped = 0, answered = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<Request> records(1 + pick(12));
        for (Request& r : records) {
            r.cls = pick(8) == 0 ? 2 : pick(3);
            r.path = static_cast<uint16_t>(pick(3));
            r.command = commands[pick(std::size(commands))];
            for (uint32_t& a : r.args) a = pick(4) == 0 ? g() : pick(3000);
            r.payload.resize(pick(6) == 0 ? pick(2977) : pick(64));
            for (uint8_t& b : r.payload) b = static_cast<uint8_t>(g());
            if (pick(10) == 0) r.payload_length = static_cast<int>(r.payload.size() + 1 + pick(100));
            else if (pick(4) == 0) r.payload_length = static_cast<int>(pick(static_cast<uint32_t>(r.payload.size()) + 1));
        }
        const std::vector<uint8_t> wire = encode(records);
        // The request ends exactly where its records end (a sanitizing
        // build sees any read past them); the responses exactly at 2910.
        const size_t shift = pick(8);
        std::unique_ptr<uint8_t[]> rq(new uint8_t[wire.size() + shift]);
        std::memcpy(rq.get() + shift, wire.data(), wire.size());
        PlacedBuffer rs(gateway::kResponseBufferBytes, pick(8));
        std::unique_ptr<uint8_t[]> exact(new uint8_t[gateway::kResponseBufferBytes]);
        uint8_t* responses = pick(2) == 0 ? exact.get() : rs.data();
        const int32_t r = gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
            return gateway::run_remote_requests(w, rq.get() + shift, responses, &err, &dno, &ddata, test_dispatch());
        });
        ASSERT_TRUE(rs.guards_untouched());
        if (r == -1) {
            ++stopped;
            ASSERT_EQ(static_cast<int16_t>(err), -17);
            ASSERT_TRUE(dno == 1 || dno == 2 || dno == 40) << dno;
            continue;
        }
        ++answered;
        ASSERT_GE(r, 2);
        ASSERT_LE(r, static_cast<int32_t>(gateway::kResponseBufferBytes));
        const std::vector<Response> out = decode(responses, r);
        ASSERT_EQ(out.size(), records.size());
        int32_t total = 2;
        for (const Response& o : out) {
            ASSERT_EQ(o.length, 16 + o.payload_length);
            total += o.length;
        }
        ASSERT_EQ(total, r);
    }
    // Both endings were exercised.
    EXPECT_GT(stopped, 20);
    EXPECT_GT(answered, 20);
}

}  // namespace
}  // namespace gatewaytest
