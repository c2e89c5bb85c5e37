// The rows of commands 233 to 629 at their edges: rooms and payloads too
// small, words that come from the work area, counts from the answers,
// texts without their NUL, and the board rows against a board that answers.
#include <cstring>

#include "sim/board_sim.h"
#include "sim/edit_sim.h"
#include "sim/exec_tables.h"
#include "sim/state_sim.h"
#include "src/gateway/row_kit_ext.h"
#include "tests/gateway/equivalence.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

class ExtCustomRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::build_state_tables(n, sim::NodeModel{});
        sim::build_execution_tables(n, 1);
        layout = sim::build_board_directory(n);
        server.attach(0, layout);
        sim::add_standard_board_handlers(server);
        board = sim::add_ethernet_profibus_handlers(server);
        sim::install_board_server(ctrl(), server);
    }
    void TearDown() override {
        if (lib) sim::uninstall_board_server(ctrl(), server);
        EquivalenceTest::TearDown();
    }
    // One record in a batch of its own.
    Response one(const Request& r) {
        std::vector<Response> out;
        EXPECT_GT(batch({r}, &out), 0) << "the batch ended with " << dno;
        return out.empty() ? Response{} : out[0];
    }
    // A FL-net message answer whose entry count word is `count`.
    void answer_message_count(uint16_t count) {
        server.on(boards::kFlntReadMessage, [count](sim::NodeSim&, const sim::BoardRequestLog&) {
            std::vector<uint8_t> d(616, 0);
            d[0] = static_cast<uint8_t>(count >> 8);
            d[1] = static_cast<uint8_t>(count);
            for (size_t i = 0; i < 15; ++i) d[16 + 40 * i + 1] = static_cast<uint8_t>(i + 1);
            return sim::board_reply(d);
        });
    }

    sim::BoardLayout layout;
    sim::BoardServer server;
    std::shared_ptr<sim::EthProfibusBoard> board;
};

struct RoomCase {
    const char* what;
    Request record;
    uint32_t room;  // response bytes left, header included
    int16_t code;   // the executor's
};

TEST_F(ExtCustomRowsTest, TooLittleRoomOrPayloadEndsTheBatch) {
    const std::vector<uint8_t> unterminated(16, 'A');
    const std::vector<RoomCase> cases = {
        {"253 with room for no item", rec(253, 0, 0xFFFF), 16 + 3, 1},
        {"272 with room for 4 axis numbers", rec(272, 1), 16 + 8, 1},
        {"273 with room for 4 values", rec(273, 1), 16 + 32, 1},
        {"274 with room for 4 values", rec(274, 1), 16 + 32, 1},
        {"275 with room for 5 values", rec(275, 1), 16 + 40, 1},
        {"297 with room for one value when all axes are asked", rec(297, 0xFFFF), 16 + 12, 1},
        {"306 with room under 44", rec(306), 16 + 43, 1},
        {"315 when 16 + 28 n does not fit", rec(315, 1, 0, 3), 16 + 16 + 28 * 2, 1},
        {"305 a name without its NUL", rec(305, 1, 0, 0, 0, 0, unterminated), 200, 2},
        {"408 a text without its NUL", rec(408, 0, 0, 0, 0, 0, {'G', '0', '1'}), 200, 2},
        {"412 a file name without its NUL", rec(412, 1, 0, 0, 0, 0, {'A', 'B'}), 200, 2},
        {"413 a file name without its NUL", rec(413, 1, 0, 0, 0, 0, {'A', 'B'}), 200, 2},
        {"430 a file name without its NUL", rec(430, 0, 0, 0, 0, 0, {'A'}), 200, 2},
        {"430 a data kind larger than the room", rec(430, 500, 0, 0, 0, 0, {'A', 0}), 200, 1},
        {"429 a length beyond the payload", rec(429, 1, 0, 8, 0, 0, {1, 2, 3, 4}), 200, 2},
        {"429 a negative length", rec(429, 1, 0, 0xFFFFFFFF, 0, 0, {1, 2, 3, 4}), 200, 2},
        {"428 a length with high bits", rec(428, 1, 0, 0x10010), 200, 1},
        {"461 a word longer than the payload after the record",
         rec(461, 0, 0, 0, 0, 0, wire32({1, 2}) + wire16({1, 0}) + wire32({5, 4}) + std::vector<uint8_t>{'G', '0', 0}),
         200, 2},
        {"461 a record shorter than its head", rec(461, 0, 0, 0, 0, 0, wire32({1, 2})), 200, 2},
        {"463 a word longer than the payload after the record",
         rec(463, 0, 0, 0, 0, 0, wire32({2}) + wire16({1, 0}) + wire32({5, 9}) + std::vector<uint8_t>(244, 0) + wire32({0})),
         400, 2},
        {"463 a path without its NUL",
         rec(463, 0, 0, 0, 0, 0, wire32({2}) + wire16({1, 0}) + wire32({5, 0}) + std::vector<uint8_t>(244, 'P')), 400, 2},
        {"622 kind 0 with 28 + 127 bytes", rec(622, 0, 0, 0, 0, 0, std::vector<uint8_t>(28 + 127, 0)), 200, 2},
        {"621 kind 40 without its two selector bytes", rec(621, 40, 0, 0, 0, 0, {1}), 16 + 392, 2},
        {"629 with room under 40 arg2", rec(629, 500, 3), 16 + 119, 1},
        {"476 with room under 8 arg2", rec(476, 1, 3), 16 + 23, 1},
        {"440 with room under 12 n + 4", rec(440, 0, 3), 16 + 39, 1},
        {"441 with room under 20 n + 4", rec(441, 0, 3), 16 + 63, 1},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run_one(c.record, c.room), c.code);
    }
}

TEST_F(ExtCustomRowsTest, CommandsWithoutARowAnswerOne) {
    for (uint16_t command : {235, 245, 256, 290, 300, 396, 417, 432, 447, 481, 519, 560, 604, 624}) {
        SCOPED_TRACE(command);
        const Response r = one(rec(command));
        EXPECT_EQ(r.result, 1);
        EXPECT_TRUE(r.payload.empty());
    }
}

TEST_F(ExtCustomRowsTest, WordsOfTheWorkAreaAndRowsWithoutAnOperation) {
    engine().clear_request_log();
    const Response words = one(rec(345));
    EXPECT_EQ(words.result, 0);
    EXPECT_EQ(words.payload, wire16({3, 0}));
    for (uint16_t command : {410, 411}) {
        const Response r = one(rec(command));
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.payload.empty());
    }
    EXPECT_TRUE(engine().request_log().empty()) << "345, 410 and 411 ask the controller nothing";

    // 425 ends the batch with 40 and answers nothing, whatever follows it.
    std::vector<Response> out;
    EXPECT_EQ(batch({rec(345), rec(425), rec(345)}, &out), -1);
    EXPECT_EQ(dno, 40);
}

TEST_F(ExtCustomRowsTest, PayloadsShapedByTheRequestOrTheAnswer) {
    const uint32_t ax = axes();
    // 297 with a negative axis: the head word and one value per axis.
    EXPECT_EQ(one(rec(297, 0xFFFF)).payload.size(), 4 + 8 * ax);
    EXPECT_EQ(one(rec(297, 1)).payload.size(), 12u);
    // 355 answers the pointer only when arg3 is 0.
    EXPECT_EQ(one(rec(355, 1, 2, 0)).payload.size(), 4u);
    const Response nonzero = one(rec(355, 1, 2, 5));
    EXPECT_TRUE(nonzero.payload.empty());
    // 412 and 413 echo the file name with its NUL.
    const Response named = one(rec(413, 1, 0, 0, 0, 0, {'F', '.', 'T', 0, 'x', 'y'}));
    if (named.result == 0) EXPECT_EQ(named.payload, (std::vector<uint8_t>{'F', '.', 'T', 0}));
    else EXPECT_TRUE(named.payload.empty());
    // 441's leading word: the count big-endian, then its sign word.
    const Response hard = one(rec(441, 0, 3));
    if (hard.result == 0) {
        ASSERT_GE(hard.payload.size(), 4u);
        const uint16_t n = static_cast<uint16_t>(hard.payload[0] << 8 | hard.payload[1]);
        EXPECT_EQ(hard.payload.size(), 4 + 20 * size_t{n});
        EXPECT_EQ(hard.payload[2], (n & 0x80) ? 0xFF : 0);
        EXPECT_EQ(hard.payload[3], (n & 0x80) ? 0xFF : 0);
    }
}

TEST_F(ExtCustomRowsTest, FlnetMessageConvertsTheEntriesItHolds) {
    struct Case {
        uint16_t count;
        size_t converted;
    };
    for (const Case c : {Case{4, 4}, Case{0x7FFF, 15}, Case{0x8000, 0}}) {
        SCOPED_TRACE(c.count);
        answer_message_count(c.count);
        const Response r = one(rec(506, 0, 0, 1));
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.payload.size(), 616u);
        // The operation's record, then each entry's first word back on the
        // wire: converted entries carry it big-endian, the others as the PC has it.
        FlntMessageRecord m{};
        ASSERT_EQ(boards::read_flnt_message(normal(), 0, 0, 1, &m), 0);
        for (size_t i = 0; i < 15; ++i) {
            uint16_t wire = 0;
            std::memcpy(&wire, r.payload.data() + 16 + 40 * i, 2);
            const uint16_t want = i < c.converted ? static_cast<uint16_t>(m.entry[i].wValue0 << 8 | m.entry[i].wValue0 >> 8)
                                                  : m.entry[i].wValue0;
            EXPECT_EQ(wire, want) << "entry " << i;
        }
    }
}

TEST_F(ExtCustomRowsTest, ProfibusParameterKinds) {
    // Kind 20: the 4-byte record goes as it is.
    std::vector<uint8_t> image(392, 0);
    image[0] = 0x12;
    image[1] = 0x34;
    image[2] = 0x56;
    image[3] = 0x78;
    board->pbm_params[20] = image;
    const Response r20 = one(rec(621, 20, 0, 0, 0, 0, {0}));
    ASSERT_EQ(r20.result, 0);
    PbmParamRecord want{};
    const uint8_t selector[2] = {0, 0};
    ASSERT_EQ(boards::read_pbm_param(normal(), 20, selector, &want), 0);
    EXPECT_EQ(r20.payload, std::vector<uint8_t>(want.cBytes, want.cBytes + 4));

    // A kind with high bits set is result 1 before the board is asked.
    server.log.clear();
    const Response high = one(rec(621, 0x10014, 0, 0, 0, 0, {0}));
    EXPECT_EQ(high.result, 1);
    EXPECT_TRUE(server.log.empty());
    const Response high_write = one(rec(622, 0x10000, 0, 0, 0, 0, std::vector<uint8_t>(28 + 128, 0)));
    EXPECT_EQ(high_write.result, 1);
    EXPECT_TRUE(server.log.empty());
}

// The board rows against a board that answers.
TEST_F(ExtCustomRowsTest, BoardRowsAnswerAsTheirImplementations) {
    const std::vector<EquivalenceCase> cases = {
        {"498 FL-net parameters", rec(498),
         [](uint16_t h, auto& e) { return boards::read_flnt_param(record(h), P{grow(e, 148)}); }, {back_swap(89)}},
        {"500 FL-net entry", rec(500),
         [](uint16_t h, auto& e) { return boards::read_flnt_entry(record(h), P{grow(e, 36)}); }, {back_swap(91)}},
        {"501 FL-net node", rec(501, 3),
         [](uint16_t h, auto& e) { return boards::read_flnt_node_info(record(h), 3, P{grow(e, 52)}); }, {back_swap(92)}},
        {"502 FL-net network", rec(502),
         [](uint16_t h, auto& e) { return boards::read_flnt_network(record(h), P{grow(e, 10)}); }, {back_swap(93)}},
        {"503 FL-net function", rec(503), [](uint16_t h, auto&) { return boards::send_flnt_function_306(record(h)); }},
        {"504 FL-net log", rec(504),
         [](uint16_t h, auto& e) { return boards::read_flnt_log(record(h), P{grow(e, 68)}); }, {back_swap(1)}},
        {"505 FL-net log clear", rec(505), [](uint16_t h, auto&) { return boards::clear_flnt_log(record(h)); }},
        {"507 FL-net message clear", rec(507), [](uint16_t h, auto&) { return boards::clear_flnt_message(record(h)); }},
        {"623 PROFIBUS mode", rec(623, 1),
         [](uint16_t h, auto& e) { return boards::change_pbm_mode(record(h), 1, P{grow(e, 4)}); }, {back_swap(106)}},
        {"622 PROFIBUS parameter write, kind 22", rec(622, 22, 0, 0, 0, 0, std::vector<uint8_t>(28, 0) + wire16({1, 2, 3, 4})),
         [](uint16_t h, auto&) {
             PbmParamSelect sel{};
             PbmParamRecord rr{};
             std::vector<uint8_t> wire = wire16({1, 2, 3, 4});
             std::memcpy(rr.cBytes, wire.data(), 8);
             uint32_t size = 0;
             gateway::swap_pbm_param_record(22, &rr, &size);
             return boards::write_pbm_param(record(h), 22, &sel, &rr);
         }},
        {"621 PROFIBUS parameters, kind 1", rec(621, 1),
         [](uint16_t h, auto& e) {
             PbmParamRecord p{};
             const int16_t r = boards::read_pbm_param(record(h), 1, nullptr, &p);
             e.insert(e.end(), p.cBytes, p.cBytes + 6);
             return r;
         },
         {back_swap(101)}},
    };
    run_cases(cases);
    EXPECT_GE(succeeded, 8) << "the board answers most of them";
}

}  // namespace
}  // namespace gatewaytest
