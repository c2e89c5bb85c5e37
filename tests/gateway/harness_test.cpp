// The row table's lint, and random batches over the test rows: whatever the
// records say, nothing is written past the response buffer and nothing read
// past the records the batch declares.
#include <memory>
#include <random>

#include "src/state/sysinfo.h"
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

// One finding per rule of the runner's parts, each over an otherwise good row.
TEST(RowLint, TheRunnersPartsAreCheckedAndFindingsNameTheRow) {
    auto with = [](RowSpec r, auto&& change) {
        change(r);
        return r;
    };
    const RowSpec good_text = kTestRows[14];
    ASSERT_EQ(good_text.command, kText);
    const struct {
        const char* rule;
        RowSpec row;
    } cases[] = {
        {"names no implementation", with(kTestRows[0], [](RowSpec& r) { r.name = {}; })},
        {"reads the request payload without an in check", with(good_text, [](RowSpec& r) { r.text = {}; })},
        {"a payload without a room check",
         with(kTestRows[11], [](RowSpec& r) {
             r.count.from = gateway::CountFrom::None;
             r.flags = 0;
         })},
        {"a count from the bytes without a size per element",
         with(kTestRows[11], [](RowSpec& r) { r.count.per = {}; })},
        {"a size that is not well formed",
         with(kTestRows[15], [](RowSpec& r) { r.room_check.fn = nullptr; })},
        {"a size that is not well formed",
         with(kTestRows[0], [](RowSpec& r) { r.room_check = {SizeKind::Const, 1, 4, false, SizeKind::A2}; })},
        {"a condition on nothing",
         with(kTestRows[10], [](RowSpec& r) { r.out_conv[0].when.of = SizeKind::None; })},
        {"i32 values widen only on output",
         with(kTestRows[0], [](RowSpec& r) { r.in_conv[0].kind = ConvKind::RealsFromI32; })},
        {"a tagged layout on input", with(kTestRows[0], [](RowSpec& r) { r.in_conv[0].code = 61; })},
        {"a stride on a conversion without elements",
         with(kTestRows[10], [](RowSpec& r) { r.out_conv[0].code = 7; })},
        {"a payload larger than its room check",
         with(kTestRows[5], [](RowSpec& r) { r.out_len = fixed(9); })},
        {"an output conversion without a payload",
         with(kTestRows[5], [](RowSpec& r) {
             r.out_len = {};
             r.out_conv[0] = ConvSpec{ConvKind::Swap, 1, 0, fixed(1)};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const RowSpec rows[] = {kTestRows[1], c.row};
        const gateway::LintFinding f = gateway::lint_report(rows);
        EXPECT_EQ(f.command, c.row.command);
        EXPECT_STREQ(f.rule, c.rule);
        EXPECT_EQ(f.implementation, c.row.name.implementation);
        EXPECT_EQ(gateway::lint_rows(rows), c.row.command);
    }
    // A row name carries the export and the implementation as written.
    constexpr gateway::RowName named = NCL_ROW_NAME(cnc_sample, gatewaytest::table);
    static_assert(named.export_name == "cnc_sample" && named.implementation == "gatewaytest::table");
}

// Two rows for one command: the build refuses the table (make_dispatch in
// a constant initializer), the lint names the second row.
TEST(RowLint, NoCommandHasTwoRows) {
    static constexpr RowSpec twice[] = {kTestRows[0], kTestRows[1], kTestRows[0]};
    static_assert(!gateway::commands_unique(twice));
    static_assert(gateway::commands_unique(kTestRows));
    // A row for a number that runs another's row is a second row too.
    static constexpr RowSpec shared_own_row[] = {kTestRows[0], [] {
        RowSpec r = kTestRows[0];
        r.command = 112;
        return r;
    }()};
    static_assert(!gateway::commands_unique(shared_own_row));
    const gateway::LintFinding f = gateway::lint_report(twice);
    EXPECT_EQ(f.command, kEchoWords);
    EXPECT_STREQ(f.rule, "a second row for one command");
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

std::vector<uint8_t> be32s(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> b;
    for (uint32_t v : values) put_be32(b, v);
    return b;
}

Request command(uint16_t cmd, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0, uint32_t a4 = 0,
                std::vector<uint8_t> payload = {}) {
    Request r;
    r.command = cmd;
    r.args[0] = a1;
    r.args[1] = a2;
    r.args[2] = a3;
    r.args[3] = a4;
    r.payload = std::move(payload);
    return r;
}

// What kRecords sends: n records of `size` bytes, four big-endian words
// each (converted record by record), the rest as the row wrote it.
std::vector<uint8_t> records_of(uint32_t n, uint32_t size) {
    std::vector<uint8_t> b;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t w = 0; w < 4; ++w) put_be32(b, 0x01000000u * (i + 1) + w);
        b.insert(b.end(), size - 16, 0x5A);
    }
    return b;
}

std::vector<uint8_t> text_payload(size_t bytes, size_t nul_at) {
    std::vector<uint8_t> b(bytes, 'a');
    if (nul_at < bytes) b[nul_at] = 0;
    return b;
}

class RunnerPartsTest : public OpenGatewayTest {};

TEST_F(RunnerPartsTest, SizesCountsConditionsWideningAndTexts) {
    uint16_t axes = 0;
    state::read_max_axis_count(handle(), &axes);
    ASSERT_GT(axes, 1);
    const std::vector<uint8_t> wide = {0xFF, 0xFF, 0xFF, 0xFF, 0, 10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0, 10, 0, 0};
    struct Case {
        const char* what;
        Request record;
        int32_t stop;  // the executor's code, 0: a response
        int16_t result;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"(a4 + 16) * a2 with code 15", command(kRecords, 0, 2, 0, 32), 0, 0, records_of(2, 48)},
        {"(a4 + 16) * a2 with code 16", command(kRecords, 0, 1, 0, 64), 0, 0, records_of(1, 80)},
        {"records of 26 bytes convert by their own size", command(kRecords, 0, 3, 0, 10), 0, 0, records_of(3, 26)},
        {"result 2 still sends", command(kRecords, 0, 1, 2, 32), 0, 2, records_of(1, 48)},
        {"a product past the room", command(kRecords, 0, 61, 0, 32), 1, 0, {}},
        {"a product past 32 bits", command(kRecords, 0, 0x10000, 0, 0xFFFFFFF0), 1, 0, {}},
        {"a count from the room", command(kRoomCount, 3), 0, 0, be32s({0, 1, 2})},
        {"the room's count too small: 2 -> 1", command(kRoomCount, 724), 1, 0, {}},
        {"i32 widened to WireReals", command(kWidened, 2), 0, 0, wide},
        {"a text inside its field", command(kText, 0, 0, 0, 0, text_payload(300, 255)), 0, 0, be32s({255})},
        {"a text without a NUL", command(kText, 0, 0, 0, 0, text_payload(40, 40)), 2, 0, {}},
        {"a NUL behind the 256-byte field", command(kText, 0, 0, 0, 0, text_payload(300, 280)), 2, 0, {}},
        {"no payload at all", command(kText), 2, 0, {}},
        {"a factor of the row: k = 1", command(kTable, 1, 2, 0), 0, 0, be32s({0, 1})},
        {"a range past the room", command(kTable, 0, 800, 0), 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Response> out;
        const int32_t r = batch({c.record}, &out, 0, &test_dispatch());
        if (c.stop != 0) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(dno, c.stop);
            continue;
        }
        ASSERT_EQ(r, static_cast<int32_t>(18 + c.payload.size()));
        EXPECT_EQ(out[0].result, c.result);
        EXPECT_EQ(out[0].payload, c.payload);
    }
    // k = axes when a3 is negative: (2 - 1 + 1) * axes values.
    std::vector<Response> out;
    ASSERT_GT(batch({command(kTable, 1, 2, 0xFFFFFFFF)}, &out, 0, &test_dispatch()), 0);
    EXPECT_EQ(out[0].payload.size(), 8u * axes);
}

// A row whose room is checked after the call: with 8 bytes left, two values
// (16 bytes) end the batch with 1 after the call; one value fits.
TEST_F(RunnerPartsTest, WidenedValuesAreCheckedAgainstTheRoomAfterTheCall) {
    const Request fill = command(kAfterCall, 0, gateway::kResponseBudget - 16 - 16 - 8);
    std::vector<Response> out;
    EXPECT_EQ(batch({fill, command(kWidened, 2)}, &out, 0, &test_dispatch()), -1);
    EXPECT_EQ(dno, 1);
    ASSERT_EQ(batch({fill, command(kWidened, 1)}, &out, 0, &test_dispatch()),
              static_cast<int32_t>(gateway::kResponseBufferBytes));
    EXPECT_EQ(out[1].payload, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 10, 0, 0}));
}

// A record that fails its room and its request checks: the room's 1,
// unless the row tests the request first (2).
TEST_F(RunnerPartsTest, TheRoomIsCheckedFirstUnlessTheRowSaysOtherwise) {
    const Request fill = command(kAfterCall, 0, gateway::kResponseBudget - 16 - 16 - 2);  // leaves 2 bytes of room
    std::vector<Response> out;
    EXPECT_EQ(batch({fill, command(kText, 0, 0, 0, 0, text_payload(8, 8))}, &out, 0, &test_dispatch()), -1);
    EXPECT_EQ(dno, 1);
    EXPECT_EQ(batch({fill, command(kEchoWords, 1)}, &out, 0, &test_dispatch()), -1);
    EXPECT_EQ(dno, 2);
}

// An implementation that fills all the room it is given writes nothing
// past the row's room check: the response buffer behind the 8 bytes keeps
// its guard pattern.
TEST_F(RunnerPartsTest, AnImplementationGetsNoMoreRoomThanItsRowChecked) {
    std::vector<Response> out;
    ASSERT_EQ(batch({command(kBounded)}, &out, 0, &test_dispatch()), 2 + 16 + 8);
    EXPECT_EQ(out[0].payload, std::vector<uint8_t>(8, 0xCD));
    for (size_t i = 2 + 16 + 8; i < response_bytes.size(); ++i) ASSERT_EQ(response_bytes[i], 0xEE) << i;
}

class RandomBatchTest : public OpenGatewayTest {};

TEST_F(RandomBatchTest, NothingPastTheBuffersWhateverTheRecordsSay) {
    std::mt19937 g(20261227);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(g() % n); };
    const uint16_t commands[] = {kEchoWords, kAfterCall, kFromRoom, kStops,   kReplyOnTwo, kResultOf, kDetail,
                                 kShared,    112,        kReals,    kLinkRead, kRecords,  kRoomCount,  kWidened,
                                 kBounded,   kText,      kTable,    999,      0};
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
