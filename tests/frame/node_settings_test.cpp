// The node settings and path records read at open, and the full open's
// demands on the controller.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "nclink_cnc.h"
#include "sim/catalogue_builder.h"
#include "sim/standard_node.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::holdings;
using testsupport::LibraryTest;
using testsupport::record;

// An answer that carries only its status.
sim::MailboxAnswer status_only(uint16_t status) {
    sim::MailboxAnswer a;
    a.status = status;
    return a;
}

// Uses the controller as the fixture leaves it, so the expected status words and display mode are
// the simulated node's defaults. One handle is opened and freed, so the slot count has to be 0
// again.
TEST_F(LibraryTest, TheFirstRoadOfAnApplication) {
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
    StatusInfoRecord info{};
    ASSERT_EQ(cnc_statinfo(h, &info), 0);
    EXPECT_EQ(info.wStatus[0], 0);
    EXPECT_EQ(info.wStatus[1], 1);
    uint16_t mode = 0;
    ASSERT_EQ(cnc_getdspmode(h, &mode), 0);
    EXPECT_EQ(mode, sim::kStandardDisplayMode);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
    EXPECT_EQ(holdings().slots_in_use, 0);
}

// Takes one table or parameter away per case and expects the open to give up with -7, hold nothing
// it did not hold before and leave no context for node 0.
TEST_F(LibraryTest, EveryTableOrParameterTheOpenNeedsFailsItWhenMissing) {
    struct Case {
        const char* what;
        std::function<void(sim::NodeSim&)> arrange;
    };
    const Case cases[] = {
        {"diagnosis ranges", [](sim::NodeSim& n) { sim::remove_table(n, 68); }},
        {"tool offset memory map", [](sim::NodeSim& n) { sim::remove_table(n, 79); }},
        {"tool offset layout", [](sim::NodeSim& n) { sim::remove_table(n, 80); }},
        {"offset figures", [](sim::NodeSim& n) { sim::remove_table(n, 17); }},
        {"command address lists", [](sim::NodeSim& n) {
             // Both lists go in one case, so it shows that the open fails with neither of them and
             // says nothing of a node that has one of the two.
             sim::remove_table(n, 66);
             sim::remove_table(n, 67);
         }},
        {"parameter index", [](sim::NodeSim& n) { sim::remove_table(n, 45); }},
        {"parameter count records", [](sim::NodeSim& n) { sim::remove_table(n, 52); }},
        {"capability parameter", [](sim::NodeSim& n) {
             // The catalogue is built again with 13104 alone, which drops 9968. The tests below
             // that shape their own catalogue keep 9968 in it with value 1, because without it the
             // open would end here with -7.
             sim::build_catalogue(n, sim::NodeModel{},
                                  {sim::ParamDef{13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0}}});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new controller for each case brings back what the case before removed; otherwise the
        // later cases would fail for an earlier reason.
        rebuild(sim::NodeModel{});
        k.arrange(ctrl().nodes[0]);
        // Taken after the rebuild and the removal, so the comparison below covers the failed open
        // and nothing else.
        const testsupport::Holdings before = holdings();
        uint16_t h = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &h), -7);
        EXPECT_EQ(holdings(), before) << testsupport::describe(holdings());
        EXPECT_EQ(frame::node_context_of(0), nullptr);
    }
}

// The program feature word comes from parameter 13104 on the one controller
// type that carries it: bit 0 (direct pointer) when bit 0x02 is clear, bit 1
// (skip to the marked block) when bit 0x04 is clear.
TEST_F(LibraryTest, TheFeatureWordIsFilledAtOpen) {
    // The last two rows hold the parameter at 0x00, which gives 3 in the first row, and expect 0:
    // once because the transfer flags are 0 instead of 4, once because the type is another. Both
    // conditions must hold before the parameter counts. One row traced: 0x02 has bit 0x02 set and
    // bit 0x04 clear, so bit 0 stays 0, bit 1 is set and the word is 2.
    struct Case {
        const char* type;
        uint8_t transfer_flags;
        double param;
        uint16_t features;
    } const cases[] = {
        {"PM  ", 4, 0x00, 3}, {"PM  ", 4, 0x02, 2}, {"PM  ", 4, 0x04, 1}, {"PM  ", 4, 0x06, 0},
        {"PM  ", 0, 0x00, 0}, {"99  ", 4, 0x00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << int(c.transfer_flags) << " " << c.param);
        sim::NodeModel m;
        // Type codes are four characters padded with spaces; the copy leaves out the literal's
        // terminating zero.
        std::memcpy(m.type_code, c.type, 4);
        m.transfer_flags = c.transfer_flags;
        rebuild(m);
        // Must follow the rebuild, which starts from a new controller. Parameter 9968 is there to
        // let the open pass; 13104 is the one under test.
        sim::build_catalogue(ctrl().nodes[0], m,
                             {sim::ParamDef{9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {1}},
                              sim::ParamDef{13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {c.param}}});
        const uint16_t h = open();
        EXPECT_EQ(record(h)->pNodeContext->wFeatureWord, c.features);
        cnc_freelibhndl(h);
    }
}

TEST_F(LibraryTest, ACapabilityParameterWithBitZeroClearWithholdsTheExtendedFunctions) {
    sim::NodeModel m;
    // 0xFE is 1111 1110, so bit 0 is the one bit that is clear. The open itself still succeeds;
    // the lack shows in dwExtFunc and in the result 6 of the two extended calls, while the plain
    // status call works on the same handle.
    m.capability = 0xFE;
    rebuild(m);
    const uint16_t h = open();
    EXPECT_EQ(record(h)->dwExtFunc, 0u);
    StatusInfoRecord info{};
    uint16_t word = 0;
    EXPECT_EQ(cnc_statinfo_bg(h, &info), 6);
    EXPECT_EQ(cnc_dtsvinfo(h, &word), 6);
    EXPECT_EQ(cnc_statinfo(h, &info), 0);
    cnc_freelibhndl(h);
}

TEST_F(LibraryTest, OpenTimeSettingsFollowTheControllersAnswers) {
    rebuild(sim::make_node(2, 3, 1));
    sim::NodeSim& n = ctrl().nodes[0];
    // Path 0 answers kind 10, which the context keeps as kind 4 with cOffsetKind10 set to 1; path
    // 1 answers 3, which stays 3 with that flag 0. The second word, 7, is kept unchanged in
    // dwOffsetWord.
    n.mailboxes.on(0, 0x0012, [](const sim::MailboxCall& c) {
        return c.path == 0 ? sim::answer_u32({10, 7, 2, 1, 0}) : sim::answer_u32({3, 0, 0, 0, 0});
    });
    n.mailboxes.on(0, 0x1035, [](const sim::MailboxCall&) { return status_only(3); });  // not offered
    // Number ranges: {1..10, kind 1}, {11..20, kind 2}, {30..40, kind 1}.
    sim::add_table(n, 92, 4 + 20 * 3);
    const uint32_t ranges[3][3] = {{1, 10, 1}, {11, 20, 2}, {30, 40, 1}};
    sim::table_put_u32(n, 92, 0, 3);
    for (uint32_t i = 0; i < 3; ++i) {
        // Records of 20 bytes follow the 4-byte count: first number at +0, last at +4, kind as a
        // 16-bit word at +16. For i = 2 they lie at 44, 48 and 60, inside the 64 bytes of the
        // table.
        sim::table_put_u32(n, 92, 4 + 20 * i, ranges[i][0]);
        sim::table_put_u32(n, 92, 4 + 20 * i + 4, ranges[i][1]);
        sim::table_put_u16(n, 92, 4 + 20 * i + 16, static_cast<uint16_t>(ranges[i][2]));
    }
    // Diagnosis ranges from 100 upwards.
    sim::remove_table(n, 68);
    // The start number sits at +28 of a 72-byte record, so the three records below have it at 28,
    // 100 and 172.
    sim::add_table(n, 68, 72 * 3 + 16);
    sim::table_put_u32(n, 68, 0, 3);
    const int32_t firsts[3] = {100, 250, 700};
    for (uint32_t k = 0; k < 3; ++k) sim::table_put_u32(n, 68, 72 * k + 28, static_cast<uint32_t>(firsts[k]));
    const uint16_t h = open();
    const NodeContext* ctx = frame::node_context_of(0);
    ASSERT_EQ(ctx->wDiagRangeCount, 4);  // starts 0, 200, 400 and 600 find a record
    EXPECT_EQ(ctx->DiagRanges[0].iStartNumber, 100);
    EXPECT_EQ(ctx->DiagRanges[1].iStartNumber, 250);
    // Three records give four ranges, because the starts 400 and 600 both find record 2: neither
    // 100 nor 250 reaches 400, so the record that starts at 700 serves both. A start of 800 would
    // find none and adds no entry.
    EXPECT_EQ(ctx->DiagRanges[2].iRecord, 2);
    EXPECT_EQ(ctx->DiagRanges[3].iStartNumber, 700);
    EXPECT_EQ(ctx->Paths[0].wOffsetKind, 4);
    EXPECT_EQ(ctx->Paths[0].cOffsetKind10, 1);
    EXPECT_EQ(ctx->Paths[0].dwOffsetWord, 7u);
    EXPECT_EQ(ctx->Paths[0].cDualKind, 1);
    EXPECT_EQ(ctx->Paths[1].wOffsetKind, 3);
    EXPECT_EQ(ctx->Paths[1].cOffsetKind10, 0);
    for (uint32_t w : ctx->Paths[0].dwRange1035) EXPECT_EQ(w, 0u);
    // Three records become two ranges: 1..10 and 11..20 touch and are joined to 1..20 although
    // their kinds differ, while the gap 21..29 keeps 30..40 apart.
    ASSERT_EQ(ctx->wNumberRangeCount, 2);
    EXPECT_EQ(ctx->NumberRanges[0].dwFirst, 1u);
    EXPECT_EQ(ctx->NumberRanges[0].dwLast, 20u);
    EXPECT_EQ(ctx->NumberRanges[1].dwFirst, 30u);
    EXPECT_EQ(ctx->wVrexLines, 1);
    EXPECT_EQ(ctx->Vrex[0].wPulseModules, 3);
    EXPECT_EQ(ctx->dwNodeReady, 1u);
    EXPECT_EQ(ctx->wCapability, 1);
    cnc_freelibhndl(h);
}

// The request-driven fields of both path records and the node, from
// answers whose values differ per field and per path, and their failure
// values when every one of those requests is refused.
TEST_F(LibraryTest, RequestDrivenSettingsAndTheirFailureValues) {
    using Words = std::vector<uint32_t>;
    struct Request {
        uint16_t command;
        // Builds the answer from the path number, so that a value stored under the wrong path
        // differs from the expected one.
        std::function<Words(uint32_t path)> words;
    };
    // Request 0x0038 answers 17 words, the first being p and the last 1 - p. On path 0 message
    // type 0 is therefore 0 and type 4 is 1, and on path 1 it is the other way round, so the two
    // cannot be confused.
    const Request requests[] = {
        {0x0012, [](uint32_t p) { return Words{3 + p, 0x120 + p, 2, 1, 0}; }},
        {0x0013, [](uint32_t p) { return Words{0x1300 + p}; }},
        {0x0014, [](uint32_t p) { return Words{0x1400 + p}; }},
        {0x0016, [](uint32_t p) { return Words{0x1600 + p, 0x1610 + p}; }},
        {0x0017, [](uint32_t p) { return Words{0x1700 + p}; }},
        {0x1035, [](uint32_t p) { return Words{0x3500 + p, 0x3510 + p}; }},
        {0x005B, [](uint32_t p) { return Words{0x5B00 + p}; }},
        {0x0069, [](uint32_t p) { return Words{0x6900 + p, 0x6910 + p}; }},
        {0x0070, [](uint32_t p) { return Words{p}; }},
        {0x0038, [](uint32_t p) { Words w(17, 0); w[0] = p; w[16] = 1 - p; return w; }},
        {0x0074, [](uint32_t) { return Words{0xFFFFFFFF}; }},
    };
    struct Field {
        const char* name;
        std::function<uint64_t(const NodeContext&, uint32_t path)> get;
        uint64_t answered[2];  // paths 0 and 1
        uint64_t refused;
    };
    // The answer to 0x1035 has two words, yet four range words are checked: the third and fourth
    // become 999 and 99999999 when the request succeeds and 0 when it is refused. Word 0x17 is the
    // one field whose failure value is not 0 but 0xFFFF. The pair of 0x69 goes through uint32_t so
    // that a signed value is not sign-extended to 64 bits.
    const Field fields[] = {
        {"offset kind", [](const NodeContext& c, uint32_t p) { return c.Paths[p].wOffsetKind; }, {3, 4}, 0},
        {"offset word", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwOffsetWord; }, {0x120, 0x121}, 0},
        {"dual kind", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cDualKind; }, {1, 1}, 0},
        {"offset flag 2", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cOffsetFlag2; }, {1, 1}, 0},
        {"offset flag 3", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cOffsetFlag3; }, {0, 0}, 0},
        {"count 0x13", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwCount13; }, {0x1300, 0x1301}, 0},
        {"count 0x14", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwCount14; }, {0x1400, 0x1401}, 0},
        {"pair 0x16 first", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwPair16[0]; }, {0x1600, 0x1601}, 0},
        {"pair 0x16 second", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwPair16[1]; }, {0x1610, 0x1611}, 0},
        {"word 0x17", [](const NodeContext& c, uint32_t p) { return c.Paths[p].wWord17; }, {0x1700, 0x1701}, 0xFFFF},
        {"range 0x1035 first", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwRange1035[0]; }, {0x3500, 0x3501}, 0},
        {"range 0x1035 second", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwRange1035[1]; }, {0x3510, 0x3511}, 0},
        {"range 0x1035 third", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwRange1035[2]; }, {999, 999}, 0},
        {"range 0x1035 fourth", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwRange1035[3]; }, {99999999, 99999999}, 0},
        {"word 0x5B", [](const NodeContext& c, uint32_t p) { return c.Paths[p].dwWord5B; }, {0x5B00, 0x5B01}, 0},
        {"answer 0x69", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cAnswer69; }, {1, 1}, 0},
        {"pair 0x69 first", [](const NodeContext& c, uint32_t p) { return uint32_t(c.Paths[p].iPair69[0]); }, {0x6900, 0x6901}, 0},
        {"pair 0x69 second", [](const NodeContext& c, uint32_t p) { return uint32_t(c.Paths[p].iPair69[1]); }, {0x6910, 0x6911}, 0},
        {"flag 0x70", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cFlag70; }, {0, 1}, 0},
        {"message type 0", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cMessageTypes[0]; }, {0, 1}, 0},
        {"message type 4", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cMessageTypes[1]; }, {1, 0}, 0},
        {"node ready", [](const NodeContext& c, uint32_t) { return c.dwNodeReady; }, {1, 1}, 0},
    };
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "refused");
        rebuild(sim::make_node(2, 3, 1));
        for (const Request& r : requests) {
            // The handler runs later, during open(), when r is out of scope. It therefore captures
            // its own copies of the function and of the round's flag.
            const std::function<Words(uint32_t)> words = r.words;
            ctrl().nodes[0].mailboxes.on(0, r.command, [words, answered](const sim::MailboxCall& c) {
                return answered ? sim::answer_u32(words(c.path)) : status_only(3);
            });
        }
        const uint16_t h = open();
        const NodeContext& ctx = *frame::node_context_of(0);
        for (const Field& f : fields) {
            for (uint32_t p = 0; p < 2; ++p) {
                EXPECT_EQ(f.get(ctx, p), answered ? f.answered[p] : f.refused) << f.name << ", path " << p;
            }
        }
        cnc_freelibhndl(h);
    }
}

// The parameter-driven fields of the node and of both path records: with
// parameters whose bits differ field by field, and with none of them in the
// catalogue (the failure values; the message flag then stays 1).
TEST_F(LibraryTest, ParameterDrivenSettingsAndTheirFailureValues) {
    using sim::ParamDef;
    using sim::ParamKind;
    using sim::ParamType;
    const auto byte = [](int32_t number, double value) {
        return ParamDef{number, ParamType::Byte, ParamKind::Common, 0, {value}};
    };
    // Fields that share a parameter get different bits: 9957 holds 0x05, so its bits 0x01 and 0x04
    // give 1 and its bit 0x10 gives 0. Parameter 1006 has one value per axis: path 0 sees 8, 0, 8
    // and path 1 sees 0, 8, 8, which makes the masks 101 (5) and 110 (6), with the path's first
    // axis in bit 0.
    const std::vector<ParamDef> present = {
        byte(9968, 1),      byte(13104, 0x5A), byte(10339, 0x80), byte(9918, 0x00), byte(9995, 0x00),
        byte(9906, 0x12),   byte(13210, 0x04), byte(9928, 0xA0),  byte(9820, 0x40), byte(11317, 0x01),
        byte(11931, 0x00),  byte(9957, 0x05),  byte(16282, 0x20), byte(9982, 0x00), byte(16500, 0x01),
        // Node-wide axes 0, 1, 2 (path 0) and 3, 4, 5 (path 1).
        ParamDef{1006, ParamType::Byte, ParamKind::PerAxis, 0, {8, 0, 8, 0, 8, 8}},
    };
    struct Field {
        const char* name;
        std::function<uint64_t(const NodeContext&, uint32_t path)> get;
        uint64_t present[2];  // paths 0 and 1
        uint64_t absent;
    };
    const Field fields[] = {
        {"status byte", [](const NodeContext& c, uint32_t) { return c.cStatusParamByte; }, {0x5A, 0x5A}, 0},
        {"macro write remap", [](const NodeContext& c, uint32_t) { return c.cMacroWriteRemap; }, {1, 1}, 0},
        {"flag 10 option", [](const NodeContext& c, uint32_t) { return c.cFlag10Option; }, {0, 0}, 0},
        {"tool flag", [](const NodeContext& c, uint32_t) { return c.ToolManagementFlag; }, {1, 1}, 0},
        {"9928 flag", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cParam9928Flag; }, {1, 1}, 0},
        {"9928 word", [](const NodeContext& c, uint32_t p) { return c.Paths[p].wParam9928Word; }, {16, 16}, 0},
        {"path-type flag", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cPathTypeFlag; }, {0, 1}, 0},
        {"eight-digit programs", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cEightDigitPrograms; }, {1, 1}, 0},
        {"message flag", [](const NodeContext& c, uint32_t p) { return c.Paths[p].cMessageFlag; }, {0, 0}, 1},
        {"axis mask 1006", [](const NodeContext& c, uint32_t p) -> uint64_t { return c.Paths[p].dwAxisMask1006[0]; }, {5, 6}, 0},
        {"punch 9957/01", [](const NodeContext& c, uint32_t p) { return c.Paths[p].PunchPathFlags[0]; }, {1, 1}, 0},
        {"punch 9957/10", [](const NodeContext& c, uint32_t p) { return c.Paths[p].PunchPathFlags[1]; }, {0, 0}, 0},
        {"punch 16282/20", [](const NodeContext& c, uint32_t p) { return c.Paths[p].PunchPathFlags[2]; }, {1, 1}, 0},
        {"punch 9957/04", [](const NodeContext& c, uint32_t p) { return c.Paths[p].PunchPathFlags[3]; }, {1, 1}, 0},
        {"punch 9982/01", [](const NodeContext& c, uint32_t p) { return c.Paths[p].PunchPathFlags[4]; }, {0, 0}, 0},
        {"punch 16500/01", [](const NodeContext& c, uint32_t p) { return c.Paths[p].PunchPathFlags[5]; }, {1, 1}, 0},
        {"option 13210", [](const NodeContext& c, uint32_t p) { return c.Paths[p].ToolFreeTableFlag; }, {1, 1}, 0},
    };
    const sim::NodeModel model = sim::make_node(2, 3, 1);
    for (bool with : {true, false}) {
        SCOPED_TRACE(with ? "parameters present" : "parameters absent");
        rebuild(model);
        sim::NodeSim& n = ctrl().nodes[0];
        // Even the round without parameters keeps 9968, which the open cannot do without. None of
        // the fields checked here depends on it, so they all take the value of the absent column.
        sim::build_catalogue(n, model, with ? present : std::vector<ParamDef>{byte(9968, 1)});
        // Offset kind 10 on path 1 only: the path-type flag needs it.
        n.mailboxes.on(0, 0x0012, [](const sim::MailboxCall& c) {
            return sim::answer_u32({c.path == 1 ? 10u : 3u, 0, 0, 0, 0});
        });
        const uint16_t h = open();
        const NodeContext& ctx = *frame::node_context_of(0);
        for (const Field& f : fields) {
            for (uint32_t p = 0; p < 2; ++p) {
                EXPECT_EQ(f.get(ctx, p), with ? f.present[p] : f.absent) << f.name << ", path " << p;
            }
        }
        cnc_freelibhndl(h);
    }
}

// The P-code kinds of a path: the three kind requests go first, then the
// limit request of each kind whose flag they set.
TEST_F(LibraryTest, PcodeKindFlagsAreAskedBeforeTheirLimits) {
    sim::NodeSim& n = ctrl().nodes[0];
    sim::add_table(n, 123, 4);
    const uint8_t kinds[4] = {1, 1, 1, 0};  // kinds 2, 1 and 0 exist
    sim::table_put_bytes(n, 123, 0, kinds, 4);
    std::vector<std::pair<uint32_t, uint32_t>> asked;  // first argument, kind
    // Records each request in order of arrival, since the comparison below is of order as well as
    // content. The vector is captured by reference and outlives the open that fills it.
    n.mailboxes.on(0, 0x108A, [&](const sim::MailboxCall& c) {
        asked.emplace_back(c.args[0], c.args[2]);
        // Kind 1 is refused; kind 2 has no large limit.
        const bool ok = c.args[2] != 1 && !(c.args[2] == 2 && c.args[0] == 999);
        // Kind 1 already fails its first request; kind 2 passes with first argument 1 and fails
        // with 999.
        return status_only(ok ? 0 : 3);
    });
    const uint16_t h = open();
    // First argument 1 asks for the kind itself, 999 for its large limit. The pair {999, 1} is not
    // in the list because kind 1 was refused and its flag stays 0.
    const std::vector<std::pair<uint32_t, uint32_t>> order = {{1, 0}, {1, 1}, {1, 2}, {999, 0}, {999, 2}};
    EXPECT_EQ(asked, order);
    const PathRecord& p = frame::node_context_of(0)->Paths[0];
    EXPECT_EQ(p.cPcodeKinds[0], 1);
    EXPECT_EQ(p.cPcodeKinds[1], 0);
    EXPECT_EQ(p.cPcodeKinds[2], 1);
    // Kind 0 passed the 999 request and has 500 here; kind 2 failed it and falls back to 50; kind
    // 1 was refused altogether, so its limit is 0.
    EXPECT_EQ(p.dwPcodeLimits[0][2], 500u);
    EXPECT_EQ(p.dwPcodeLimits[1][0], 0u);
    EXPECT_EQ(p.dwPcodeLimits[2][2], 50u);
    cnc_freelibhndl(h);
}

}  // namespace
