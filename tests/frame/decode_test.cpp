// Answer decoding: the common table from answer status to result, the
// per-command tables of statuses 4, 5 and 6, and the refinement of single
// commands with the DetailError it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <set>
#include <span>
#include <string>

#include "nclink_cnc.h"
#include "src/node/decode_tables.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;

// A DetailError that no rule writes, so "left alone" is visible.
constexpr LibDetailError kPreset = {0xA5A5, 0x5A5A};
constexpr int32_t kLeft = -1;  // expected DetailError word: still the preset

// The path's record in data table 1.
constexpr int kStatusTable = 1;
constexpr uint32_t kExeProgram = 0;
constexpr uint32_t kStatusWord = 12;
constexpr uint32_t kRunState = 20;
constexpr uint32_t kStatusFlags = 28;

// Commands that neither the per-command tables nor the refinement name.
constexpr uint16_t kPlainCommands[] = {0x0001, 0x1001, 0x4000};

struct Answer {
    uint16_t command;
    uint16_t status;
    int16_t w1 = 0;
    int16_t w2 = 0;
    int16_t n = 0;
    uint32_t a1 = 0;
    uint32_t a3 = 0;
    uint8_t flags = 0;
};

std::string describe(const Answer& a) {
    char text[128];
    std::snprintf(text, sizeof text, "command 0x%04X status %u w1 %d w2 %d n %d a1 %u a3 %u flags 0x%02X", a.command,
                  a.status, a.w1, a.w2, a.n, a.a1, a.a3, a.flags);
    return text;
}

class Decode : public LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        reopen();
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    void reopen() {
        handle = open();
        h = testsupport::record(handle);
        frame::reset_call_context(h);
    }
    static frame::MailboxRequest request(const Answer& a) {
        frame::MailboxRequest r{};
        r.wCommand = a.command;
        r.wAnswerStatus = a.status;
        r.wAnswerWord1 = a.w1;
        r.wAnswerWord2 = a.w2;
        r.wCount = a.n;
        r.dwArg1 = a.a1;
        r.dwArg3 = a.a3;
        r.cFlags = a.flags;
        return r;
    }
    int16_t decode(const Answer& a) {
        const frame::MailboxRequest r = request(a);
        h->DetailError = kPreset;
        return frame::decode_answer_status(h, &r);
    }
    void expect_detail(int32_t number, int32_t data) {
        EXPECT_EQ(h->DetailError.wNumber, number == kLeft ? kPreset.wNumber : number) << "DetailError number";
        EXPECT_EQ(h->DetailError.wDataNumber, data == kLeft ? kPreset.wDataNumber : data) << "DetailError data";
    }
    void put_status(uint32_t offset, uint32_t value) {
        sim::table_put_u32(ctrl().nodes[0], kStatusTable, offset, value);
    }

    uint16_t handle = 0;
    LibHandle* h = nullptr;
};

// ---- Stage 1 ----

// Answer statuses by the result they give, as the result-code table lists
// them; 4, 5 and 6 give -6 for commands their tables do not list.
struct ResultStatuses {
    int16_t result;
    std::initializer_list<int> statuses;
};
const ResultStatuses kResultsByStatus[] = {
    {0, {18}},
    {-1, {1, 2, 25, 31, 38}},
    {-6, {4, 5, 6, 7, 8}},
    {1, {3, 45}},
    {3, {12, 13, 22}},
    {5, {9, 14, 23, 26, 27, 28, 29, 30, 34, 35, 39, 40, 43, 44}},
    {6, {10}},
    {7, {11}},
    {8, {15}},
    {9, {32}},
    {12, {19, 41}},
    {13, {17, 20, 21, 24, 33}},
    {15, {16}},
};

int16_t expected_common(uint16_t status) {
    for (const ResultStatuses& row : kResultsByStatus)
        for (int s : row.statuses)
            if (s == status) return row.result;
    return -7;
}

TEST_F(Decode, CommonTableGivesEveryStatusItsResult) {
    std::vector<uint16_t> statuses;
    for (uint16_t s = 1; s <= 70; ++s) statuses.push_back(s);
    // Negative statuses as the controller's i16 reads them, and the edges.
    for (uint16_t s : {0x7FFF, 0x8000, 0xFFFE, 0xFFFF}) statuses.push_back(s);
    for (uint16_t command : kPlainCommands) {
        ASSERT_EQ(frame::find_refine_rule(command), frame::kRuleNone);
        for (uint16_t status : statuses) {
            const Answer a{command, status, 3, 4, 2, 100};
            SCOPED_TRACE(describe(a));
            EXPECT_EQ(decode(a), expected_common(status));
            expect_detail(kLeft, kLeft);
        }
    }
    for (int s : {36, 37, 42, 46}) EXPECT_EQ(decode({0x0001, static_cast<uint16_t>(s)}), -7) << s;
}

TEST_F(Decode, StatusZeroIsSuccessAndLeavesTheDetailErrorForEveryCommand) {
    for (uint32_t command = 0; command <= 0xFFFF; ++command) {
        const Answer a{static_cast<uint16_t>(command), 0, 3, 7, 2, 100};
        ASSERT_EQ(decode(a), 0) << describe(a);
        ASSERT_EQ(h->DetailError.wNumber, kPreset.wNumber) << describe(a);
        ASSERT_EQ(h->DetailError.wDataNumber, kPreset.wDataNumber) << describe(a);
    }
}

// ---- Stage 2 ----

struct PerCommandTable {
    uint16_t status;
    std::span<const frame::CommandResult> rows;
    int16_t (*decode)(LibHandle*, const frame::MailboxRequest*);
};
const PerCommandTable kPerCommandTables[] = {
    {4, frame::kStatus4Rows, frame::decode_status4},
    {5, frame::kStatus5Rows, frame::decode_status5},
    {6, frame::kStatus6Rows, frame::decode_status6},
};

TEST_F(Decode, PerCommandTablesGiveEachListedCommandItsRowAndOthersMinus6) {
    for (const PerCommandTable& t : kPerCommandTables) {
        for (const frame::CommandResult& row : t.rows) {
            for (uint32_t c = row.wFirst; c <= row.wLast; ++c) {
                const Answer a{static_cast<uint16_t>(c), t.status};
                const frame::MailboxRequest r = request(a);
                EXPECT_EQ(t.decode(h, &r), row.sResult) << describe(a);
                if (frame::find_refine_rule(a.command) == frame::kRuleNone) {
                    EXPECT_EQ(decode(a), row.sResult) << describe(a);
                    expect_detail(kLeft, kLeft);
                }
            }
            // Just outside the row, unless another row starts there.
            for (uint32_t c : {uint32_t{row.wFirst} - 1, uint32_t{row.wLast} + 1}) {
                if (c > 0xFFFF || frame::find_command_result(t.rows, static_cast<uint16_t>(c))) continue;
                const frame::MailboxRequest r = request({static_cast<uint16_t>(c), t.status});
                EXPECT_EQ(t.decode(h, &r), -6) << "status " << t.status << " command " << c;
            }
        }
        for (uint16_t c : {0x0000, 0xFFFF, 0x4000}) {
            const frame::MailboxRequest r = request({c, t.status});
            EXPECT_EQ(t.decode(h, &r), -6) << "status " << t.status << " command " << c;
        }
    }
}

// Rows at the edges of the listed ranges, read off the command lists.
TEST_F(Decode, PerCommandTablesMatchTheirListsAtTheEdges) {
    struct Case {
        uint16_t status;
        uint16_t command;
        int16_t result;
    };
    const Case cases[] = {
        {4, 0x10AE, 0},  {4, 0x104B, 1},  {4, 0x1063, 3},  {4, 0x1066, 3},  {4, 0x1067, -6}, {4, 0x2035, 3},
        {4, 0x203C, 3},  {4, 0x21E7, 3},  {4, 0x21E2, 4},  {4, 0x217B, 4},  {4, 0x217F, -6}, {4, 0x21CB, 5},
        {4, 0x21CC, -6}, {4, 0x0027, 6},  {4, 0x002A, 6},  {4, 0x21AE, 13}, {4, 0x2144, 3},  {4, 0x2145, 5},
        {5, 0x104A, 0},  {5, 0x21DC, 2},  {5, 0x217B, 3},  {5, 0x2187, 3},  {5, 0x2188, -6}, {5, 0x21E7, 4},
        {5, 0x21DE, 5},  {5, 0x104B, 6},  {5, 0x2144, 10}, {5, 0x2146, 10}, {5, 0x2147, -6}, {5, 0x10CF, 3},
        {6, 0x1033, 0},  {6, 0x2181, 2},  {6, 0x2180, -6}, {6, 0x218E, 3},  {6, 0x2038, 4},  {6, 0x2039, -6},
        {6, 0x203A, 4},  {6, 0x203F, -6}, {6, 0x103F, 4},  {6, 0x2026, 6},  {6, 0x21E6, 4},  {6, 0x0029, 6},
    };
    for (const Case& c : cases) {
        const frame::MailboxRequest r = request({c.command, c.status});
        EXPECT_EQ(kPerCommandTables[c.status - 4].decode(h, &r), c.result) << describe({c.command, c.status});
    }
}

// ---- Stage 3 ----

TEST_F(Decode, RefinementNamesItsCommandsAndNoOthers) {
    uint32_t named = 0;
    std::set<int> rules;
    for (const frame::RefineRow& row : frame::kRefineRows) {
        named += row.wLast - row.wFirst + 1u;
        rules.insert(row.rule);
        for (uint32_t c = row.wFirst; c <= row.wLast; ++c)
            EXPECT_EQ(frame::find_refine_rule(static_cast<uint16_t>(c)), row.rule) << c;
        for (uint32_t c : {uint32_t{row.wFirst} - 1, uint32_t{row.wLast} + 1}) {
            bool inside = false;
            for (const frame::RefineRow& other : frame::kRefineRows) inside |= c >= other.wFirst && c <= other.wLast;
            if (inside || c > 0xFFFF) continue;
            EXPECT_EQ(frame::find_refine_rule(static_cast<uint16_t>(c)), frame::kRuleNone) << c;
        }
    }
    EXPECT_EQ(named, 331u);
    EXPECT_EQ(rules.size(), static_cast<size_t>(frame::kRuleCount - 1)) << "every rule serves a command";
}

struct RefineCase {
    Answer answer;
    int16_t result;
    int32_t number = kLeft;
    int32_t data = kLeft;
};

// Cases written from the rules as documented; every rule has at least one.
const RefineCase kRefineCases[] = {
    // Parameter write: the first answer word decides; the DetailError is cleared first.
    {{0x2017, 9, 1}, 5, 0, 0},
    {{0x2017, 9, 2}, 5, 0, 0},
    {{0x2017, 9, 3}, 3, 0, 0},
    {{0x2017, 9, 4}, 4, 0, 0},
    {{0x2017, 9, 5}, 4, 0, 0},
    {{0x2017, 9, 6}, 5, 1, 0},
    {{0x2017, 9, 7}, 5, 2, 0},
    {{0x2017, 9, 8}, 5, 0, 0},
    {{0x2017, 11, 0}, 7, 0, 0},
    {{0x2017, 12, 8}, 3, 0, 0},
    {{0x2017, 4, 3}, 3, 0, 0},
    {{0x2017, 4, 0}, -6, 0, 0},
    // Position and axis value writes: the item's place from the count.
    {{0x2001, 9, 0, 0, 2, 100}, 5, 1, 99},
    {{0x2002, 9, 0, 0, 0, 0}, 5, 1, 1},
    {{0x201B, 9, 0, 0, 2, 0}, 5, 1, 0xFFFF},
    {{0x2088, 9, 0, 0, -3, 0xFFFFFFFF}, 5, 1, 3},
    {{0x201A, 4}, 4, 0, 0},
    {{0x2002, 12}, 3, 0, 0},
    {{0x207C, 9, 0, 0, 3, 10}, 5, 1, 7},
    {{0x2089, 22}, 3, 0, 0},
    {{0x207C, 5}, 2, 0, 0},
    // Axis settings: number from the first word or the command's default item.
    {{0x2032, 9, 0, 0, 0, 0x12345}, 5, 1, 0x2345},
    {{0x2032, 9, 6, 0, 0, 0x12345}, 5, 6, 0x2345},
    {{0x2121, 9, 0, 0, 0, 7}, 5, 1, 7},
    {{0x2122, 9, -1, 0, 0, 7}, 5, 0xFFFF, 7},
    {{0x2033, 9, 0, 0, 0, 7}, 5, 2, 7},
    {{0x2034, 9, 0, 0, 0, 7}, 5, 3, 7},
    {{0x2034, 13}, 3, 0, 0},
    {{0x2035, 9, 0, 0, 0, 0, 0x10007, 0x80}, 5, 2, 7},
    {{0x2035, 9, 5, 0, 0, 0, 0x10007, 0x80}, 5, 5, 7},
    {{0x2036, 9, 0, 0, 0, 0, 7, 0x00}, 5, 3, 0},
    {{0x2037, 9, 0, 0, 0, 0, 7, 0x7F}, 5, 4, 0},
    {{0x2038, 9, 0, 0, 0, 0, 9, 0x81}, 5, 1, 9},
    {{0x2036, 22}, 4, 0, 0},
    {{0x2038, 4}, 3, 0, 0},
    {{0x207D, 9, 4, 3, 0, 10}, 5, 4, 13},
    {{0x2085, 9, 2, -2, 0, 10}, 5, 2, 8},
    {{0x2084, 12}, 3, 0, 0},
    // 0x2090 on a milling path: records of 6.
    {{0x2090, 9, 0, 0, 13, 10}, 5, 8, 0xFFFF},
    {{0x2090, 12, 0, 0, 13, 10}, 3},
    // Program selection (0x200B compares with the executing program: below).
    {{0x200B, 4}, 5, 2},
    {{0x200B, 16}, -1, 3},
    {{0x200C, 4}, 5, 2},
    {{0x200D, 4}, 5, 2},
    {{0x200C, 14}, -1, 0},
    {{0x200C, 20}, -1, 0},
    {{0x200D, 21}, -1, 0},
    {{0x200C, 16}, -1, 3},
    {{0x200C, 17}, -1, 1},
    {{0x200C, 31}, -1, 7},
    {{0x200D, 37}, 5, 1},
    {{0x200C, 11}, 7},
    {{0x200C, 12}, 3},
    {{0x20CC, 10, 5}, 6, 5},
    {{0x20DD, 13, 3}, 14, 0xFFFD},
    {{0x20D0, 23}, 3},
    {{0x20CC, 9}, 5},
    {{0x20DE, 1}, 13},
    {{0x20DE, 10, 7}, 6, 7},
    {{0x20DE, 13, -2}, 14, 2},
    {{0x20DE, 23}, 5},
    {{0x201D, 16}, 5},
    {{0x000D, 13}, 10},
    {{0x000D, 4}, 4},
    // Sampling streams.
    {{0x005C, 21}, -6, 0},
    {{0x0073, 37}, 11, 0},
    {{0x005C, 24, 5}, 13, 1},
    {{0x005C, 24, 6}, 13, 2},
    {{0x005C, 24, 4}, 13, 4},
    {{0x0073, 24, 20}, 13, 20},
    {{0x005C, 24, 23}, 13, 23},
    {{0x005C, 24, 7}, 13, 4},
    {{0x005C, 24, 19}, 13, 4},
    {{0x005C, 3}, 1, 0},
    {{0x1012, 9, 3}, 3},
    {{0x1039, 9, 4}, 4},
    {{0x1012, 9, 5}, 5},
    {{0x1039, 13}, 3},
    {{0x2077, 9}, 5, 1},
    {{0x207A, 33}, 13, 1},
    {{0x207B, 17}, 13, 2},
    {{0x2080, 22}, 5, 2},
    {{0x2081, 26}, 5, 4},
    {{0x2082, 30}, 5, 3},
    {{0x2083, 31}, 5, 5},
    {{0x208A, 40, 1}, 5, 7},
    {{0x2094, 40, 2}, 5, 8},
    {{0x2095, 40, 3}, 5, 9},
    {{0x212B, 40, 4}, 5, 0},
    {{0x2077, 4}, 4, 0},
    {{0x212B, 3}, 1, 0},
    {{0x208C, 4}, 5, 2},
    {{0x208F, 8}, 5, 2},
    {{0x2091, 5}, 5, 3},
    {{0x2112, 6}, 5, 4},
    {{0x2168, 9}, 5, 5},
    {{0x2169, 13}, 5, 7},
    {{0x216A, 34}, 5, 1},
    {{0x208C, 41}, 12, 1},
    {{0x208C, 35}, 5, 8},
    {{0x208F, 3}, 1, 0},
    {{0x20B0, 13}, 13, 0},
    {{0x20F7, 34}, 13, 0},
    {{0x2115, 24}, 13, 2},
    {{0x2149, 41}, 12, 1},
    {{0x21AE, 4}, 13, 0},
    {{0x2115, 4}, -6, 0},
    {{0x209D, 4}, 5, 1},
    {{0x20AB, 5}, 5, 1},
    {{0x20AD, 9}, 5, 1},
    {{0x20C1, 12}, 5, 3},
    {{0x3018, 13}, 5, 3},
    {{0x3026, 20}, 5, 3},
    {{0x3075, 21}, 5, 3},
    {{0x2156, 14}, 5, 3},
    {{0x215C, 26}, 5, 4},
    {{0x3042, 30}, 5, 6},
    {{0x304E, 31}, 5, 5},
    {{0x3060, 39}, 3},
    {{0x3062, 40}, 5, 2},
    {{0x209D, 24}, 13},
    {{0x306E, 3}, 1},
    {{0x20AC, 24}, 13, 5},
    {{0x3027, 24}, 13, 5},
    {{0x3027, 4}, 5, 1},
    {{0x200E, 14}, 5, 3},
    {{0x200F, 20}, 13, 3},
    {{0x202C, 17}, 13, 2},
    {{0x3077, 21}, 13, 4},
    {{0x200E, 4}, -6},
    {{0x205D, 4}, 5, 2},
    {{0x300F, 5}, 5, 2},
    {{0x205D, 14}, 5, 3},
    {{0x2010, 9}, 5, 1},
    {{0x2011, 40}, 5, 1},
    {{0x202B, 14}, 13, 1},
    {{0x205E, 17}, 13, 2},
    {{0x2060, 27}, 5, 2},
    {{0x2062, 28}, 5, 2},
    {{0x2064, 20}, 5, 1},
    {{0x20EE, 21}, 13, 4},
    {{0x20F6, 26}, 5, 4},
    {{0x2159, 34}, 5, 4},
    {{0x2189, 29}, 5, 3},
    {{0x3003, 30}, 5, 3},
    {{0x3076, 31}, 5, 5},
    {{0x3036, 3}, 1},
    // Servo group: the first word names the item, with a few renumbered.
    {{0x1082, 9, 1}, 5, 1},
    {{0x1085, 9, 18}, 5, 18},
    {{0x10D2, 9, 19}, 5},
    {{0x20B4, 9, 21}, 5, 21},
    {{0x20BA, 9, 25}, 5, 25},
    {{0x2171, 9, 28}, 5},
    {{0x21BC, 9, 29}, 5, 29},
    {{0x1083, 9, 70}, 5, 70},
    {{0x1083, 9, 71}, 5},
    {{0x1084, 9, 97}, 5, 97},
    {{0x1084, 9, 77}, 8, 77},
    {{0x20B5, 9, 86}, 5, 25},
    {{0x20B6, 9, 87}, 5, 26},
    {{0x20B7, 9, 104}, 5, 27},
    {{0x1082, 8}, 3},
    {{0x20B8, 22}, 4},
    {{0x1082, 4}, -6},
    {{0x2110, 4}, 3},
    {{0x2110, 5}, 5, 26},
    {{0x2110, 8}, -6},
    {{0x2110, 22}, 4},
    {{0x2110, 9, 77}, 8, 77},
    {{0x2125, 14}, 8},
    {{0x2125, 8}, 3},
    {{0x2125, 9, 3}, 5, 3},
    {{0x2125, 22}, 4},
    {{0x2178, 9, 1, 9}, 5, 1, 9},
    {{0x217C, 9, 17, 9}, 5, 1, 9},
    {{0x217E, 9, 18, 9}, 5, 2, 9},
    {{0x2185, 9, 19, 9}, 5, 3, 9},
    {{0x219A, 9, 20, 9}, 5, 4, 9},
    {{0x2178, 9, 12, 9}, 5, 5, 9},
    {{0x2178, 9, 16, 9}, 5, 9, 9},
    {{0x2178, 9, 21, 9}, 5, kLeft, 9},
    {{0x2178, 4}, 4},
    // Status 22 as success for these four.
    {{0x102A, 22}, 0},
    {{0x1033, 22}, 0},
    {{0x1036, 22}, 0},
    {{0x105C, 22}, 0},
    {{0x102A, 4}, 3},
    {{0x1037, 22}, 4},
    {{0x1037, 6}, 4},
    {{0x1078, 9, 2}, 5, 2},
    {{0x107B, 9, 4}, 5, 3},
    {{0x1079, 9, 5}, 5},
    {{0x107A, 3}, 1, 0},
    {{0x1080, 9, 2}, 5, 2},
    {{0x209A, 9, 3}, 5},
    {{0x209A, 12}, 3},
    {{0x10A7, 4}, 3},
    {{0x2107, 5}, 2},
    {{0x10A7, 9, 4}, 5, 4},
    {{0x10BE, 4}, 3},
    {{0x10BF, 5}, 2},
    {{0x10BE, 6}, 4},
    {{0x10BE, 10}, 6},
    {{0x10BE, 9, 90}, 5, 1},
    {{0x10BF, 9, 91}, 5, 2},
    {{0x10BE, 9, 5}, 5, 0},
    {{0x10C9, 2}, -1},
    {{0x2164, 5}, 2},
    {{0x2166, 8}, 3},
    {{0x10C9, 10}, 6},
    {{0x10C9, 9, 12}, 5, 12},
    {{0x10CA, 5}, 2},
    {{0x2165, 6}, 3},
    {{0x2167, 8}, 4},
    {{0x10CA, 10}, 6},
    {{0x10CA, 9, 3}, 5, 3},
    {{0x10CB, 4}, 4},
    {{0x10CC, 5}, 3},
    {{0x10CB, 6}, 2},
    {{0x10CC, 10}, 6},
    {{0x10CE, 8}, 2},
    {{0x10CF, 5, 3}, 3, 3},
    {{0x2170, 5, 0}, 3},
    {{0x2187, 9, -2}, 5, 0xFFFE},
    {{0x10CE, 9, 0}, 5},
    {{0x10D1, 24, 6}, 13, 2},
    {{0x209C, 24, 1}, 13, 3},
    {{0x10D1, 3}, 1, 0},
    {{0x10D7, 2}, -1},
    {{0x10D7, 4}, 4},
    {{0x10D7, 5}, 3},
    {{0x10D7, 9, 6}, 5, 6},
    {{0x10D7, 10}, 6},
    {{0x10D7, 11}, 7},
    {{0x10D7, 23}, 8},
    {{0x2014, 9}, 5, 7},
    {{0x2014, 4}, 3},
    {{0x2014, 11}, 7},
    {{0x2020, 5}, 5, 3},
    {{0x2020, 6}, 5, 2},
    {{0x2020, 7}, 3},
    {{0x2020, 9}, 5, 1},
    {{0x2020, 3}, 1, 0},
    {{0x2025, 31}, 13},
    {{0x2025, 1}, -1},
    // 0x2026 with status 4: a missing option for the first arguments -1 to 4.
    {{0x2026, 4, 0, 0, 0, 0xFFFFFFFF}, 6},
    {{0x2026, 4, 0, 0, 0, 4}, 6},
    {{0x2026, 4, 0, 0, 0, 5}, 5},
    {{0x2026, 4, 0, 0, 0, 0xFFFFFFFE}, 5},
    {{0x2026, 6}, 6},
    {{0x2039, 9, 0, 0, 0, 0x10005}, 5, kLeft, 5},
    {{0x203B, 9, 3, 0, 0, 0x10005}, 5, 3, 5},
    {{0x203C, 9, 4}, 5, 4},
    {{0x2126, 9, 0}, 5, 0},
    {{0x203D, 9, 0, 0, 0}, 5, 1, 0xFFFF},
    {{0x203D, 9, 1, 0, -1}, 5, 2, 0xFFFF},
    {{0x203D, 9, 2, 0, -1}, 5, 4, 0xFFFF},
    {{0x203D, 9, 3, 0, -1}, 5, 3, 0xFFFF},
    {{0x203D, 9, 4, 0, -1}, 5, kLeft, 0xFFFF},
    {{0x203D, 9, 1, 0, -2}, 5, 6, 0xFFFF},
    {{0x203D, 9, 2, 0, -2}, 5, 5, 0xFFFF},
    {{0x203D, 9, 1, 0, 5}, 5, kLeft, 0xFFFF},
    {{0x203D, 3}, 1, 0, 0},
    {{0x203E, 9, 1, 0, 4, 100}, 5, 9, 106},
    {{0x203E, 9, 2, 0, 4, 100}, 5, 11, 106},
    {{0x203E, 9, 3, 0, 4, 100}, 5, 10, 106},
    {{0x203E, 9, 4, 0, 4, 100}, 5, kLeft, 106},
    {{0x203E, 9, 1, 0, 0, 100}, 5, 9, 108},
    {{0x203E, 9, 1, 0, -4, 100}, 5, 9, 110},
    {{0x203E, 9, 1, 0, -3, 100}, 5, 7, 101},
    {{0x203E, 9, 2, 0, -3, 100}, 5, 8, 101},
    {{0x203E, 9, 1, 0, 3, 100}, 5},
    {{0x203E, 12}, 3, 0, 0},
    {{0x2043, 4, 0, 0, 3, 10}, 5, 1, 8},
    {{0x2043, 5, 0, 0, 3, 10}, 5, 1, 8},
    {{0x2043, 9, 1, 0, 3, 10}, 5, 3, 8},
    {{0x2043, 9, 2, 0, 3, 10}, 5, 2, 8},
    {{0x2043, 9, 4, 0, 3, 10}, 5, 4, 8},
    {{0x2043, 9, 3, 0, 3, 10}, -6, 0, 0},
    {{0x2043, 3}, 1, 0, 0},
    {{0x2057, 24}, 13, 5},
    {{0x300A, 24}, 13, 5},
    {{0x2078, 17}, 7},
    {{0x208B, 22}, 3},
    {{0x2078, 33}, 13},
    {{0x208B, 37}, 5},
    {{0x2079, 9}, 5, 1},
    {{0x2079, 17}, 7},
    {{0x2079, 22}, 3},
    {{0x2079, 33}, 13},
    {{0x2079, 37}, 5, 2},
    {{0x2079, 6}, 4},
    {{0x2092, 9, 3}, 5, 3},
    {{0x21A9, 9, 21}, 5, 21},
    {{0x2092, 9, 5}, 5},
    {{0x21A9, 3}, 1, 0},
    {{0x20AE, 4}, 5, 4},
    {{0x2113, 5}, 5, 5},
    {{0x20AE, 7}, 5, 3},
    {{0x20AE, 9}, 5, 7},
    {{0x20AE, 34}, 5, 1},
    {{0x20AE, 40}, 5, 8},
    {{0x20AE, 41}, 12, 1},
    {{0x20AE, 3}, 1, 0},
    {{0x20AF, 4}, 3, 0},
    {{0x2114, 5}, 5, 0},
    {{0x20AF, 9}, 5, 0},
    {{0x20B1, 4}, 4, 0},
    {{0x20F8, 5}, 5, 0},
    {{0x2116, 13}, 13, 0},
    {{0x20B1, 34}, 5, 0},
    {{0x20B1, 41}, 12, 1},
    {{0x20F1, 10, 9}, 6, 9},
    {{0x20F4, 10, 2}, 6, 2},
    {{0x2117, 3}, 5},
    {{0x211A, 9, 1}, 5, 1},
    {{0x2117, 9, 2}, 5},
    {{0x2118, 9, 3}, 5, 3},
    {{0x2118, 9, 4}, 5},
    {{0x2118, 3}, 5},
    {{0x211B, 9}, 5, 3},
    {{0x211B, 22}, 5, 2},
    {{0x211B, 23}, 8, 0},
    {{0x211B, 34}, 5, 1},
    {{0x211B, 3}, 1, 0},
    {{0x211C, 9}, 5, 3},
    {{0x211C, 22}, 5, 2},
    {{0x211C, 34}, 5, 1},
    {{0x211C, 23}, 5, 0},
    {{0x211E, 9}, 3},
    {{0x211E, 34}, 5},
    {{0x211E, 12}, 3},
    {{0x211F, 4, 1}, 5, 1},
    {{0x211F, 4, 28}, 5, 28},
    {{0x211F, 4, 2}, -6},
    {{0x211F, 5}, 3},
    {{0x211F, 8}, 0},  // success, as documented
    {{0x211F, 10}, 6},
    {{0x212F, 4}, 5, 1},
    {{0x212F, 5}, 5, 2},
    {{0x212F, 6}, 5},
    {{0x212F, 9}, 5, 3},
    {{0x214A, 4}, 4, 0},
    {{0x214A, 5}, 5, 2},
    {{0x214A, 6}, 5, 3},
    {{0x214A, 9}, 5, 5},
    {{0x214A, 11}, 7, 0},
    {{0x214A, 12}, 5, 4},
    {{0x214A, 17}, 13, 0},
    {{0x214A, 19}, 12, 0},
    {{0x214A, 23}, 8, 0},
    {{0x214A, 34}, 5, 1},
    {{0x214A, 41}, 12, 1},
    {{0x214A, 3}, 1, 0},
    {{0x214F, 4}, 5, 4},
    {{0x214F, 5}, 5, 5},
    {{0x214F, 34}, 5, 2},
    {{0x214F, 40}, 5, 1},
    {{0x214F, 41}, 12, 1},
    {{0x214F, 3}, 1, 0},
    {{0x216C, 4}, 5, 1},
    {{0x216C, 5}, 5, 2},
    {{0x216C, 3}, 1},
    {{0x216D, 22}, 1},
    {{0x216D, 12}, 3},
    {{0x216F, 21}, -6, 1},
    {{0x3053, 24}, 13, 1},
    {{0x2174, 9, 4}, 5, 4},
    {{0x2174, 9, 5}, 5},
    {{0x2174, 3}, 1, 0},
    {{0x2193, 9, 92}, 5, 25},
    {{0x2193, 9, 93}, 5, 26},
    {{0x2193, 9, 7}, 5, 7},
    {{0x2198, 24, 12}, 13, 12},
    {{0x21AC, 24, -1}, 13, 0xFFFF},
    {{0x219C, 9}, 5, 2},
    {{0x219C, 40}, 5, 1},
    {{0x21A5, 23}, 8},
    {{0x21A6, 39}, 2},
    {{0x306C, 23}, 8},
    {{0x21A8, 9}, 5, 1},
    {{0x21A8, 40}, 5, 2},
    {{0x21C5, 4}, 5, 1},
    {{0x21C7, 9}, 5, 2},
    {{0x21C5, 43}, 5, 3},
    {{0x21C7, 44}, 5, 5},
    {{0x21C8, 4}, 5, 1},
    {{0x21C8, 40}, 5, 4},
    {{0x21C8, 44}, 5, 5},
    {{0x21C8, 9}, 5},
    {{0x21CF, 3, 1}, 5, 3},
    {{0x21CF, 3, 2}, 5, 2},
    {{0x21CF, 3, 0}, 1, 0},
    {{0x21D1, 12, 2}, 5, 1},
    {{0x21D1, 12, 3}, 5, 2},
    {{0x21D1, 12, 4}, 5, 3},
    {{0x21D1, 12, 7}, 5, 4},
    {{0x21D1, 12, 8}, 5, 5},
    {{0x21D1, 12, 9}, 5, 6},
    {{0x21D1, 12, 12}, 5, 7},
    {{0x21D1, 12, 13}, 5, 8},
    {{0x21D1, 12, 14}, 5, 9},
    {{0x21D1, 12, 15}, 5, 10},
    {{0x21D1, 12, 5}, 5, 11},
    {{0x21D1, 12, 10}, 5, 12},
    {{0x21D1, 12, 1}, 3},
    {{0x21D1, 12, 6}, 3},
    {{0x21DE, 5}, 5, 1},
    {{0x21DE, 9}, 5, 2},
    {{0x21DE, 4}, 4},
    {{0x3056, 31}, 13},
    {{0x3057, 40}, 5, 1},
    {{0x3066, 4}, 4},
    {{0x3066, 5}, 3},
    {{0x3066, 6}, 2},
    {{0x3066, 13}, 5, 3},
    {{0x3066, 21}, 5, 3},
    // Commands the refinement does not name keep their stage result.
    {{0x1020, 4}, 0},
    {{0x0001, 9, 3}, 5},
    {{0x21CC, 4}, -6},
};

TEST_F(Decode, RefinementCases) {
    for (const RefineCase& c : kRefineCases) {
        SCOPED_TRACE(describe(c.answer));
        EXPECT_EQ(decode(c.answer), c.result);
        expect_detail(c.number, c.data);
    }
}

TEST_F(Decode, Status18PassesThroughTheRefinement) {
    const RefineCase cases[] = {
        {{0x2017, 18}, 0, 0, 0},  // cleared, success kept
        {{0x20AE, 18}, 0, 0},
        {{0x2118, 18}, 5},        // any nonzero status is wrong data
        {{0x1012, 18, 3}, 3},
        {{0x21CF, 18, 1}, 5, 3},
        {{0x0001, 18}, 0},
    };
    for (const RefineCase& c : cases) {
        SCOPED_TRACE(describe(c.answer));
        EXPECT_EQ(decode(c.answer), c.result);
        expect_detail(c.number, c.data);
    }
}

// Rules that read the current path's record of data table 1.
struct StatusCase {
    Answer answer;
    uint32_t program;
    uint32_t status_word;
    uint32_t run_state;
    uint32_t flags;
    int16_t result;
};

const StatusCase kStatusCases[] = {
    {{0x200B, 11, 0, 0, 0, 1234}, 1234, 0, 0, 0, 0},  // success when it already runs, as documented
    {{0x200B, 11, 0, 0, 0, 1234}, 1235, 0, 0, 0, 7},
    {{0x200C, 11, 0, 0, 0, 1234}, 1234, 0, 0, 0, 7},
    {{0x201C, 17}, 0, 2, 0, 0, 13},
    {{0x201C, 17}, 0, 3, 0, 0, 13},
    {{0x201C, 17}, 0, 1, 0, 0, 12},
    {{0x201C, 17}, 0, 0, 0, 0, 12},
    {{0x201C, 16}, 0, 2, 0, 0, 15},
    {{0x201D, 17}, 0, 1, 0, 0, 13},
    {{0x201D, 17}, 0, 2, 0, 0, 13},
    {{0x201D, 17}, 0, 3, 0, 0, 12},
    {{0x104C, 24}, 0, 0, 1, 0, 16},
    {{0x104C, 24}, 0, 0, 1, 0x01, 16},
    {{0x104C, 24}, 0, 0, 0, 0x10, 16},
    {{0x104C, 24}, 0, 0, 2, 0x11, 16},
    {{0x104C, 24}, 0, 0, 2, 0x01, 15},
    {{0x104C, 24}, 0, 0, 0, 0x0E, 13},
    {{0x104C, 12}, 0, 0, 1, 0x10, 3},
    {{0x0057, 3}, 0, 0, 0, 0x10, 16},
    {{0x0057, 9}, 0, 0, 0, 0x01, -1},
    {{0x0057, 18}, 0, 0, 0, 0x10, 16},
    {{0x0057, 18}, 0, 0, 0, 0, -1},
};

TEST_F(Decode, RulesReadTheExecutingPathsStatus) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(describe(c.answer));
        put_status(kExeProgram, c.program);
        put_status(kStatusWord, c.status_word);
        put_status(kRunState, c.run_state);
        put_status(kStatusFlags, c.flags);
        EXPECT_EQ(decode(c.answer), c.result);
        expect_detail(kLeft, kLeft);
    }
}

TEST_F(Decode, StatusRulesReadTheCurrentPath) {
    rebuild(sim::make_node(2, 3, 1));
    reopen();
    ASSERT_EQ(cnc_setpath(handle, 2), 0);
    frame::reset_call_context(h);
    constexpr uint32_t kRecord = 44;
    sim::table_put_u32(ctrl().nodes[0], kStatusTable, kExeProgram, 77);
    sim::table_put_u32(ctrl().nodes[0], kStatusTable, kRecord + kExeProgram, 88);
    EXPECT_EQ(decode({0x200B, 11, 0, 0, 0, 88}), 0);
    EXPECT_EQ(decode({0x200B, 11, 0, 0, 0, 77}), 7);
}

// Without data table 1 nothing matches: no success from a missing program.
TEST_F(Decode, AbsentStatusTableKeepsTheStageResult) {
    sim::remove_table(ctrl().nodes[0], kStatusTable);
    EXPECT_EQ(decode({0x200B, 11, 0, 0, 0, 0}), 7);
    EXPECT_EQ(decode({0x201C, 17}), 12);
    EXPECT_EQ(decode({0x104C, 24}), 13);
    EXPECT_EQ(decode({0x0057, 3}), -1);
}

TEST_F(Decode, Command2090CountsRecordsOf8OnLathePaths) {
    sim::NodeModel lathe = sim::make_node(1, 3, 1, true);
    lathe.paths[0].kind_word = 2;  // kind code " T"
    rebuild(lathe);
    reopen();
    const RefineCase cases[] = {
        {{0x2090, 9, 0, 0, 13, 10}, 5, 9, 0xFFFB},
        {{0x2090, 9, 0, 0, 16, 10}, 5, 8, 0},
        {{0x2090, 9, 0, 0, -3, 10}, 5, 10, 3},
    };
    for (const RefineCase& c : cases) {
        SCOPED_TRACE(describe(c.answer));
        EXPECT_EQ(decode(c.answer), c.result);
        expect_detail(c.number, c.data);
    }
}

TEST_F(Decode, EveryRuleHasCases) {
    std::set<int> covered;
    for (const RefineCase& c : kRefineCases) covered.insert(frame::find_refine_rule(c.answer.command));
    for (const StatusCase& c : kStatusCases) covered.insert(frame::find_refine_rule(c.answer.command));
    for (int rule = frame::kRuleNone + 1; rule < frame::kRuleCount; ++rule)
        EXPECT_TRUE(covered.count(rule)) << "rule " << rule << " has no case";
}

}  // namespace
