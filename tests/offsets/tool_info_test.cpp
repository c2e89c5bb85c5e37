/*
 * Checks the tool-offset information, range, clear, quick-set and direct-input calls on a
 * simulated controller. Each test opens a handle with start, which frees the one before, and then
 * compares results with the arguments and payload in the request log. Models are built by milling
 * or lathe and adjusted per case. Settings made through h() belong to the open handle, so they
 * have to follow start.
 */
#include <gtest/gtest.h>

#include "nclink_cnc.h"
#include "sim/mailbox_engine.h"
#include "tests/offsets/tool_fixture.h"

namespace {

using offsettest::lathe;
using offsettest::milling;
using offsettest::OffsetTest;

using ToolInfo = OffsetTest;

TEST_F(ToolInfo, InformationFollowsKindMemoryTypeAndOptions) {
    struct InfoCase {
        const char* what;
        sim::ToolOffsetModel m;
        bool lathe_path;
        uint16_t type, options;
    };
    // Takes the model by value, lets f change the copy and returns it, so a case can be written in
    // one expression.
    auto with = [](sim::ToolOffsetModel m, auto f) { f(m); return m; };
    const InfoCase cases[] = {
        {"T 3", with(lathe(3, 64), [](auto& m) { m.option_a = m.option_b = false; }), true, 0, 0x05},
        {"T 4 with every option", with(lathe(4, 64), [](auto& m) { m.option_c = true; }), true, 1, 0x3F},
        {"kind 10", with(lathe(10, 64), [](auto& m) { m.option_a = m.option_b = false; m.option_d = true; }), false, 10,
         0x45},
        {"M 2", with(milling(2, 64), [](auto& m) { m.option_a = m.option_d = true; }), false, 2, 0x50},
    };
    // lathe() switches options a and b on, so the cases that want them off clear them. The
    // reported type is not always the model's: on the lathe path 3 is reported as 0 and 4 as 1,
    // while 10 and 2 come back unchanged.
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.m, c.lathe_path);
        TofsInfoRecord info{};
        ASSERT_EQ(cnc_rdtofsinfo2(handle, &info), 0);
        EXPECT_EQ(info.wMemoryType, c.type);
        EXPECT_EQ(info.wCount, 64);
        EXPECT_EQ(info.wOptions, c.options);
        // The older call gives just the type and the count, which must agree with the longer
        // record.
        uint16_t two[2] = {};
        ASSERT_EQ(cnc_rdtofsinfo(handle, two), 0);
        EXPECT_EQ(two[0], c.type);
        EXPECT_EQ(two[1], 64);
    }
    uint16_t two[2];
    EXPECT_EQ(cnc_rdtofsinfo(0x7777, two), -8);
}

TEST_F(ToolInfo, InputRangeTakesALegacyTypeAndTheFirstColumn) {
    start(milling(1, 20));
    InputRangeRecord r{};
    ASSERT_EQ(cnc_tofs_rnge(handle, 4, 0, &r), 0);  // legacy 0 on memory type 1: type 1, column 2
    EXPECT_EQ(log().back().args[0], 4u);
    EXPECT_EQ(log().back().args[1], 2u);
    EXPECT_EQ(r.iRangeStart, -40);
    EXPECT_EQ(r.iRangeEnd, 42);
    EXPECT_EQ(r.iFlags, 3);
    // With 20 offsets the valid numbers are 1..20, so 0 and 21 lie just outside. A bad number
    // gives 3 and a bad type gives 4.
    EXPECT_EQ(cnc_tofs_rnge(handle, 0, 0, &r), 3);
    EXPECT_EQ(cnc_tofs_rnge(handle, 21, 0, &r), 3);
    EXPECT_EQ(cnc_tofs_rnge(handle, 1, -1001, &r), 4);
    EXPECT_EQ(cnc_tofs_rnge(handle, 1, 99, &r), 4);  // legacy 99 is not a type on an " M" path
}

TEST_F(ToolInfo, ClearSendsEveryColumnAndKeepsTheLastAnswer) {
    start(milling(1, 20));  // type -2: columns 1 and 2
    // Column 1 answers status 12 and column 2 answers 0. The call goes on after the first and
    // returns the second's result, so its 0 says nothing about column 1.
    node().mailboxes.on(1, 0x20B3, [](const sim::MailboxCall& c) {
        sim::MailboxAnswer a;
        a.status = c.args[0] == 1 ? 12 : 0;
        return a;
    });
    h()->cLibOpt2048 = 1;
    node().mailboxes.clear_request_log();
    EXPECT_EQ(cnc_clrtofs(handle, static_cast<uint16_t>(-2)), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].args[0], 1u);
    EXPECT_EQ(log()[1].args[0], 2u);
    // With cLibOpt2048 set on the handle, the bits under mask 0xE0 are expected to be 0x40.
    EXPECT_EQ(log()[1].flags & 0xE0, 0x40);
    EXPECT_EQ(cnc_clrtofs(handle, static_cast<uint16_t>(-1)), 4);
}

TEST_F(ToolInfo, QuickSetNumbersAreBoundedBeforeAnyRequest) {
    start(milling(0, 20));
    struct QsetCase {
        bool tool;
        int16_t number;
        int16_t result;
    };
    // Tools accept 1..2000. Work numbers accept 0, 54..59 and 1001..1300, and the cases sit on and
    // just beside those edges.
    const QsetCase cases[] = {{true, 1, 0},   {true, 2000, 0}, {true, 0, 5},      {true, 2001, 5},  {false, 0, 0},
                              {false, 54, 0}, {false, 59, 0},  {false, 60, 5},    {false, 1001, 0}, {false, 1300, 0},
                              {false, 1301, 5}, {false, 53, 5}, {false, -1, 5}};
    for (const QsetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tool ? "tool " : "work ") << c.number);
        node().mailboxes.clear_request_log();
        EXPECT_EQ(c.tool ? cnc_settolnum_qset(handle, c.number) : cnc_setzofsnum_qset(handle, c.number), c.result);
        // A refused number leaves the log empty, which shows that the check comes before the
        // request.
        EXPECT_EQ(log().size(), c.result == 0 ? 1u : 0u);
    }
}

TEST_F(ToolInfo, QuickSetReadsGiveTheMarksAsResultsWithTheValue) {
    // Table 102 is left out on purpose, for the failing read further down.
    before_open = [](sim::NodeSim& n) {
        sim::add_table(n, 101, 4);
        sim::add_table(n, 128, 8);
        sim::table_put_u32(n, 128, 0, 11);
        sim::table_put_u32(n, 128, 4, 22);
    };
    start(milling(0, 20));
    for (auto [word, result] : {std::pair<uint16_t, int16_t>{17, 0}, {0xFFFE, 6}, {0xFFFF, 12}}) {
        // The word is changed after the open, so the call has to read the table afresh each time.
        // 0xFFFE and 0xFFFF are stored in v as -2 and -1 even though the result is not 0.
        sim::table_put_u16(node(), 101, 0, word);
        int16_t v = 0;
        EXPECT_EQ(cnc_gettolnum_qset(handle, &v), result);
        EXPECT_EQ(v, static_cast<int16_t>(word));
    }
    int16_t v = 0;
    EXPECT_EQ(cnc_getzofsnum_qset(handle, &v), -1);  // no table 102
    OfsLengthRecord len{};
    ASSERT_EQ(cnc_rdofslength(handle, &len), 0);
    EXPECT_EQ(len.dwWord1, 11u);
    EXPECT_EQ(len.dwWord2, 22u);
}

TEST_F(ToolInfo, DirectInputSendsEachValueLowWordFirst) {
    start(milling(0, 20));
    h()->cLibOpt2048 = 1;
    const int64_t big = 0x123456789LL;
    ASSERT_EQ(cnc_wrtofsdrctinp(handle, 7, 5, big, -2, 3, 4, 5, 6, 7, 8), 0);
    // This refers to an entry inside the log, so it is read out before the next call adds another.
    const sim::MailboxCall& c = log().back();
    EXPECT_EQ(c.command, 0x20E7);
    EXPECT_EQ(c.args[0], 7u);
    EXPECT_EQ(c.args[1], 2u);
    EXPECT_EQ(c.args[2], 0u);
    // The count is in values, not words: eight 64-bit values fill sixteen payload words, value n
    // taking words 2n and 2n + 1.
    EXPECT_EQ(c.count, 8);
    EXPECT_EQ(c.flags & 0xE0, 0x40);
    EXPECT_EQ(sim::payload_u32(c, 0), 0x23456789u);
    EXPECT_EQ(sim::payload_u32(c, 1), 0x1u);
    EXPECT_EQ(sim::payload_u32(c, 2), 0xFFFFFFFEu);
    // The high word of -2 must be filled with ones, or the value would arrive as 4294967294.
    EXPECT_EQ(sim::payload_u32(c, 3), 0xFFFFFFFFu);
    ASSERT_EQ(cnc_wrtofsdrctinp(handle, 7, 2, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // Type 5 was sent as the pair 2, 0 and type 2 goes as 2, 1, so the third argument tells them
    // apart.
    EXPECT_EQ(log().back().args[1], 2u);
    EXPECT_EQ(log().back().args[2], 1u);
    EXPECT_EQ(cnc_wrtofsdrctinp(handle, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0), 4);
    EXPECT_EQ(cnc_wrtofsdrctinp(handle, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0), 4);
}

TEST_F(ToolInfo, FiveWordInformationAndTheEnableByte) {
    start(milling(0, 20));
    TlmsInfoRecord t{};
    ASSERT_EQ(cnc_rdtlmsinfo(handle, &t), 0);
    // Five different values, so a swapped or repeated word would be noticed.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(t.dwWords[i], i + 1);
    uint8_t e = 0;
    ASSERT_EQ(cnc_rdtofsenbl(handle, &e), 0);
    EXPECT_EQ(e, 1);
}

}  // namespace
