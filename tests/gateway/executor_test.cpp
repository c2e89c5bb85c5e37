// Batches of remote records: the batch rules, the record checks, alignment,
// the PMC records and the row runner's rules over the test rows.
#include <cstring>

#include "src/frame/packet.h"
#include "tests/gateway/gateway_fixture.h"
#include "tests/gateway/test_rows.h"

namespace gatewaytest {
namespace {

std::vector<uint8_t> be32s(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> b;
    for (uint32_t v : values) put_be32(b, v);
    return b;
}

Request command(uint16_t cmd, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0, std::vector<uint8_t> payload = {}) {
    Request r;
    r.command = cmd;
    r.args[0] = a1;
    r.args[1] = a2;
    r.args[2] = a3;
    r.payload = std::move(payload);
    return r;
}

class BatchTest : public OpenGatewayTest {};

TEST_F(BatchTest, AnEmptyBatchAnswersItsCountWord) {
    std::vector<Response> out;
    EXPECT_EQ(batch({}, &out), 2);
    EXPECT_EQ(be16(response_bytes.data()), 0);
    EXPECT_EQ(err + dno + ddata, 0);
}

TEST_F(BatchTest, UnknownCommandsRefusedPathsAndPmcRecordsDoNotStopTheBatch) {
    Request unknown = command(999);
    Request zero = command(0);
    Request far = command(5);
    far.path = 9;
    Request path0 = command(14);  // a command without a row
    path0.path = 0;
    Request pmc_record = command(0x8008);  // a PMC command without a row
    pmc_record.cls = 2;
    pmc_record.path = 1;  // the unit type of PMC path 1
    std::vector<Response> out;
    ASSERT_EQ(batch({unknown, zero, far, path0, pmc_record}, &out), 2 + 5 * 16);
    ASSERT_EQ(out.size(), 5u);
    const int16_t results[] = {1, 1, 11, 1, 1};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].length, 16);
        EXPECT_EQ(out[i].payload_length, 0);
        EXPECT_EQ(out[i].result, results[i]) << i;
    }
    EXPECT_EQ(out[0].command, 999);
    EXPECT_EQ(out[2].path, 9);
    EXPECT_EQ(out[3].path, 0);  // echoed as received, though path 1 ran
    EXPECT_EQ(out[4].cls, 2);
    EXPECT_EQ(out[4].command, 0x8008);
    EXPECT_EQ(hwa_of()->wCurrentPath, 1);

    // A unit type no PMC path has leaves the selection as it was.
    pmc_record.path = 7;
    ASSERT_EQ(batch({pmc_record}, &out), 18);
    EXPECT_EQ(out[0].result, 1);
    EXPECT_EQ(hwa_of()->wCurrentPath, 1);
}

TEST_F(BatchTest, MisalignedRecordsGiveTheSameResponsesAndStayUnconverted) {
    const std::vector<Request> records = {command(kEchoWords, 2, 0, 0, be32s({5, 7})), command(999),
                                          command(kShared), command(kEchoWords, 1, 0, 0, be32s({1}))};
    const std::vector<uint8_t> wire = encode(records);
    std::vector<uint8_t> reference;
    for (size_t misalign = 0; misalign < 8; ++misalign) {
        SCOPED_TRACE("misaligned by " + std::to_string(misalign));
        std::vector<Response> out;
        const int32_t r = batch(records, &out, misalign, &test_dispatch());
        ASSERT_GT(r, 0);
        const std::vector<uint8_t> bytes(response_bytes.begin(), response_bytes.begin() + r);
        if (misalign == 0) {
            reference = bytes;
            EXPECT_EQ(out[0].payload, be32s({6, 8}));
            // The aligned first record was converted in place.
            EXPECT_EQ(gateway::load_packet_u16(request_after.data() + 2 + 6), kEchoWords);
        } else {
            EXPECT_EQ(bytes, reference);
        }
        if (misalign % 2 == 1) { EXPECT_EQ(request_after, wire); }
    }
}

TEST_F(BatchTest, RecordsWhoseLengthWordsDoNotHoldStopTheBatchWithTwo) {
    struct Case {
        const char* what;
        int length;
        int payload_length;
        size_t payload;
    } cases[] = {
        {"length 20", 20, -1, 0},
        {"length 65535", 65535, -1, 0},
        {"length 3005", 3005, -1, 2977},
        {"payload past the record", 28 + 8, 9, 8},
        {"payload 65535", 28, 65535, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Request bad = command(kEchoWords, 1, 0, 0, std::vector<uint8_t>(c.payload, 0));
        bad.length = c.length;
        bad.payload_length = c.payload_length;
        std::vector<Response> out;
        EXPECT_EQ(batch({command(999), bad}, &out, 1, &test_dispatch()), -1);
        EXPECT_EQ(static_cast<int16_t>(err), -17);
        EXPECT_EQ(dno, 2);
        EXPECT_EQ(ddata, 0);
        // The first response stands, without a count word.
        EXPECT_EQ(be16(response_bytes.data()), 0xEEEE);
        EXPECT_EQ(be16(response_bytes.data() + 2), 16);
    }
}

TEST_F(BatchTest, ABudgetUnderSixteenStopsTheBatchWithOne) {
    // 181 responses of 16 bytes leave 12 of the 2908.
    std::vector<Request> records(182, command(999));
    std::vector<Response> out;
    EXPECT_EQ(batch(records, &out), -1);
    EXPECT_EQ(static_cast<int16_t>(err), -17);
    EXPECT_EQ(dno, 1);
    EXPECT_EQ(be16(response_bytes.data()), 0xEEEE);
    EXPECT_EQ(be16(response_bytes.data() + 2 + 180 * 16), 16);
    records.pop_back();
    EXPECT_EQ(batch(records, &out), 2 + 181 * 16);
    EXPECT_EQ(out.size(), 181u);
}

TEST_F(BatchTest, RowsCheckTheirInputAndRoomAndAnswerAsFlagged) {
    struct Case {
        const char* what;
        Request record;
        int32_t stop;  // the executor's code, 0: a response
        int16_t result;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"words converted both ways", command(kEchoWords, 2, 0, 0, be32s({5, 7})), 0, 0, be32s({6, 8})},
        {"input shorter than the row reads", command(kEchoWords, 2, 0, 0, be32s({5})), 2, 0, {}},
        {"a count that overflows 32 bits", command(kEchoWords, 0x40000000, 0, 0, be32s({5})), 2, 0, {}},
        {"output checked after the call", command(kAfterCall, 0, 5), 0, 0, std::vector<uint8_t>(5, 0xAB)},
        {"after-call output past the room", command(kAfterCall, 0, 2893), 1, 0, {}},
        {"after-call output that just fits", command(kAfterCall, 0, 2892), 0, 0, std::vector<uint8_t>(2892, 0xAB)},
        {"count from the room", command(kFromRoom, 2), 0, 0, be32s({0, 1})},
        {"the room's count too small: 2 -> 1", command(kFromRoom, 724), 1, 0, {}},
        {"a row that ends the batch", command(kStops), 40, 0, {}},
        {"payload sent on 2", command(kReplyOnTwo), 0, 2, {4, 3, 2, 1}},
        {"a failing call sends nothing", command(kResultOf, 5), 0, 5, {}},
        {"a good call sends its payload", command(kResultOf, 0), 0, 0, std::vector<uint8_t>(8, 0x11)},
        {"112 runs the row of 103", command(112), 0, 0, {0x42, 0x42}},
        {"113 shares the empty row of 104", command(113), 0, 1, {}},
        {"reals: the base is ignored, decimals kept",
         command(kReals, 1, 0, 0, {0, 0, 0x04, 0xD2, 0, 7, 0xFF, 0xFE}), 0, 0, {0, 0, 0x04, 0xD2, 0, 10, 0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Response> out;
        const int32_t r = batch({c.record}, &out, 0, &test_dispatch());
        if (c.stop != 0) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(static_cast<int16_t>(err), -17);
            EXPECT_EQ(dno, c.stop);
            continue;
        }
        ASSERT_EQ(r, static_cast<int32_t>(18 + c.payload.size()));
        EXPECT_EQ(out[0].result, c.result);
        EXPECT_EQ(out[0].command, c.record.command);
        EXPECT_EQ(out[0].payload, c.payload);
    }
}

TEST_F(BatchTest, TheDetailPairIsNotClearedBetweenRecords) {
    std::vector<Response> out;
    ASSERT_GT(batch({command(kDetail, 3, 4, 1), command(kDetail), command(999)}, &out, 0, &test_dispatch()), 0);
    for (const Response& r : out) {
        EXPECT_EQ(r.detail1, 3);
        EXPECT_EQ(r.detail2, 4);
    }
}

}  // namespace
}  // namespace gatewaytest
