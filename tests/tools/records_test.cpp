// Tool records through their forms: the caller's record, the wide record and
// the wire record; tool items and their payloads; the names and texts.
#include <gtest/gtest.h>

#include <cstring>

#include "src/tools/tool_records.h"
#include "tests/tools/tool_fixture.h"

namespace {

using tooltest::ToolTest;

TEST(ToolRecordForms, ConversionsKeepEachFieldInItsPlace) {
    ToolRecordF2 r{};
    std::memset(&r, 0, sizeof r);
    r.wField8 = -1;
    r.wField17 = 0x0102;
    r.wField18 = 0x0304;
    r.cField5 = 0xF0;
    r.wField7 = 0xFFFE;
    std::memset(r.cReserved, 0xAA, sizeof r.cReserved);
    r.wReserved = 0xBBBB;
    r.dwFields21to40[0] = 0x11223344;
    r.dwFields41to60[19] = 0x55667788;
    uint32_t wide[tools::kWideWordsF2];
    tools::widen_tool(&r, sizeof r, wide, tools::kWideWordsF2);
    EXPECT_EQ(wide[7], 0xFFFFFFFFu) << "field 8 sign-extended";
    EXPECT_EQ(wide[6], 0xFFFEu) << "field 7 zero-extended";
    EXPECT_EQ(wide[4], 0xF0u);
    EXPECT_EQ(wide[16], 0x03040102u) << "fields 17 and 18 as the halves of word 17";
    EXPECT_EQ(wide[19], 0x11223344u);
    EXPECT_EQ(wide[58], 0x55667788u);

    uint8_t wire[tools::kToolWireBytes];
    tools::encode_tool(wide, tools::kWideWordsF2, wire);
    EXPECT_EQ(wire[20], 0xFF);
    EXPECT_EQ(wire[21], 0xFF);
    EXPECT_EQ(wire[16], 0xF0);
    const uint8_t halves[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(wire + 42, halves, 4), 0);
    for (int b = 50; b < 60; ++b) EXPECT_EQ(wire[b], 0) << "reserved byte " << b;
    EXPECT_EQ(wire[60], 0x11);
    EXPECT_EQ(wire[219], 0x88);

    // A 39-word record leaves bytes 140-219 zero and never reads past its words.
    tools::encode_tool(wide, tools::kWideWords, wire);
    for (int b = 140; b < 220; ++b) EXPECT_EQ(wire[b], 0) << "byte " << b;

    uint32_t back[tools::kWideWordsF2];
    tools::encode_tool(wide, tools::kWideWordsF2, wire);
    tools::decode_tool(wire, back, tools::kWideWordsF2);
    EXPECT_EQ(back[7], 65535u) << "field 8 zero-extended on the read path";
    EXPECT_EQ(back[16], 0x03040102u);

    ToolRecordF2 out;
    std::memset(&out, 0x77, sizeof out);
    tools::narrow_tool(back, tools::kWideWordsF2, &out, sizeof out);
    EXPECT_EQ(out.wField8, -1);
    EXPECT_EQ(out.wField17, 0x0102);
    EXPECT_EQ(out.wField18, 0x0304);
    EXPECT_EQ(out.dwFields41to60[19], 0x55667788u);
    EXPECT_EQ(out.wReserved, 0x7777) << "narrowing leaves the reserved bytes";
    EXPECT_EQ(out.cReserved[0], 0x77);

    // A ToolRecord is never written past its 140 bytes.
    struct {
        ToolRecord rec;
        uint8_t guard[80];
    } small;
    std::memset(&small, 0x66, sizeof small);
    tools::narrow_tool(back, tools::kWideWordsF2, &small.rec, sizeof small.rec);
    for (uint8_t g : small.guard) ASSERT_EQ(g, 0x66);
}

TEST(ToolRecordForms, ItemPayloadsFollowTheItemWidths) {
    struct Case {
        uint32_t item, value;
        std::array<uint8_t, 8> payload;
    };
    const Case cases[] = {
        {80, 200, {0, 0x50, 0, 0, 0xC8, 0, 0, 0}},
        {8, 0xFFFFFFFE, {0, 0x08, 0, 0, 0xFF, 0xFE, 0, 0}},
        {0, 5, {0, 0, 0, 0, 0, 0, 0, 5}},
        {81, 0x01020304, {0, 81, 0, 0, 1, 2, 3, 4}},
        {0xFFFFFFFF, 7, {0xFF, 0xFF, 0, 0, 0, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::array<uint8_t, 8> got{};
        tools::build_item_payload(c.item, c.value, got.data());
        EXPECT_EQ(got, c.payload);
    }
    // The storage widens by the item's width.
    const uint8_t storage[4] = {0xFE, 0xFF, 0x12, 0x34};
    EXPECT_EQ(tools::widen_item_storage(5, storage), 0xFEu);
    EXPECT_EQ(tools::widen_item_storage(12, storage), 0xFFFFFFFEu);
    EXPECT_EQ(tools::widen_item_storage(30, storage), 0x3412FFFEu);
}

using ToolRecordsLive = ToolTest;

TEST_F(ToolRecordsLive, ToolsCrossTheLinkInTheirWireForm) {
    start();
    ToolRecord r{};
    r.dwFields1to4[0] = 42;
    r.wField8 = -1;
    std::memset(r.cReserved, 0xAA, sizeof r.cReserved);
    r.wReserved = 0xBBBB;
    clear_log();
    ASSERT_EQ(cnc_wrtool(handle, 42, &r), 0);
    ASSERT_EQ(log().size(), 1u);
    ASSERT_EQ(log()[0].payload.size(), 140u);
    EXPECT_EQ(log()[0].payload[20], 0xFF);
    EXPECT_EQ(log()[0].payload[21], 0xFF);
    for (int b = 50; b < 60; ++b) EXPECT_EQ(log()[0].payload[b], 0);

    int16_t count = 1;
    clear_log();
    ASSERT_EQ(cnc_regtool(handle, 43, &count, &r), 0);
    for (int b = 140; b < 220; ++b) EXPECT_EQ(log()[0].payload[b], 0);

    ToolRecord back;
    std::memset(&back, 0x5C, sizeof back);
    count = 1;
    ASSERT_EQ(cnc_rdtool(handle, 42, &count, &back), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(back.wField8, -1);
    EXPECT_EQ(back.dwFields1to4[0], 42u);
    EXPECT_EQ(back.wReserved, 0) << "cnc_rdtool clears the reserved word";
    EXPECT_EQ(back.cReserved[0], 0x5C) << "and leaves the reserved bytes";

    // An answer record whose bytes 140-219 are set never reaches a ToolRecord.
    tsim->tools[44] = sim::tool_wire(44, 0x01010101);
    ToolRecord two[2];
    std::memset(two, 0, sizeof two);
    count = 1;
    ASSERT_EQ(cnc_rdtool(handle, 44, &count, two), 0);
    for (size_t i = 0; i < sizeof two[1]; ++i) ASSERT_EQ(reinterpret_cast<uint8_t*>(&two[1])[i], 0);

    ToolRecordF2 f2;
    std::memset(&f2, 0x5C, sizeof f2);
    count = 1;
    ASSERT_EQ(cnc_rdtool_f2(handle, 44, &count, &f2), 0);
    EXPECT_EQ(f2.dwFields41to60[19], 0x01010101u + 39);
    EXPECT_EQ(f2.wReserved, 0x5C5C) << "cnc_rdtool_f2 leaves all ten reserved bytes";
}

TEST_F(ToolRecordsLive, NamesAndTextsAreBoundedCopies) {
    start(2);
    tsim->ct_names[1] = "ABCDEFGHIJKLMNOP";  // 16: no terminator
    tsim->ct_names[2] = "XYZ";
    char name[17];
    std::memset(name, 0x7F, sizeof name);
    ASSERT_EQ(cnc_rdctname(handle, 1, name), 0);
    EXPECT_EQ(std::memcmp(name, "ABCDEFGHIJKLMNOP", 16), 0);
    EXPECT_EQ(name[16], 0x7F);
    ASSERT_EQ(cnc_rdctname(handle, 2, name), 0);
    EXPECT_EQ(std::memcmp(name, "XYZ\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
    tsim->tl_names[3] = "ABCDEFGHIJKLM";
    std::memset(name, 0x7F, sizeof name);
    ASSERT_EQ(cnc_rdtlname(handle, 3, name), 0);
    EXPECT_EQ(name[12], 'M');
    EXPECT_EQ(name[13], 0x7F);

    SpindleWaitNames waits[10];
    std::memset(waits, 0x7F, sizeof waits);
    ASSERT_EQ(cnc_rdspdlwaitname(handle, waits), 0);
    EXPECT_STREQ(waits[0].cNames[0], "A1");
    EXPECT_STREQ(waits[1].cNames[7], "H2");
    for (int p = 2; p < 10; ++p)
        for (int g = 0; g < 8; ++g) EXPECT_STREQ(waits[p].cNames[g], "") << p;
    // Four characters and no zero byte still end with one.
    tsim->spindle_wait[0] = 'W', tsim->spindle_wait[1] = 'X', tsim->spindle_wait[2] = 'Y', tsim->spindle_wait[3] = 'Z';
    ASSERT_EQ(cnc_rdspdlwaitname(handle, waits), 0);
    EXPECT_STREQ(waits[0].cNames[0], "WXYZ");

    const char kCauses[] = "ABCDEFGHxy\0\0\0\0\0\0";
    std::memcpy(tsim->causes.data(), kCauses, 16);
    ToolCauseNames causes;
    ASSERT_EQ(cnc_rdtool_cause(handle, &causes), 0);
    EXPECT_STREQ(causes.cNames[0], "ABCDEFG");
    EXPECT_STREQ(causes.cNames[1], "xy");

    tsim->tlmgr_names = {"ABCDEFGHIJKLMNOPQ", "S"};
    TlmgrNameEntry names[10];
    std::memset(names, 0x7F, sizeof names);
    int16_t count = 25;
    ASSERT_EQ(cnc_rdtlmgr_name(handle, 0, 0, &count, names), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::memcmp(names[0].cName, "ABCDEFGHIJKLMNOPQ", 17), 0);
    EXPECT_EQ(names[1].cName[1], 0);
    EXPECT_EQ(names[2].cName[0], 0x7F);
    ASSERT_EQ(log().back().args[2], 10u) << "one request for at most 10 names";
}

TEST_F(ToolRecordsLive, SmallReadsConvertTheirAnswers) {
    start();
    tsim->life_count = 0x00010001;
    uint16_t count = 0;
    ASSERT_EQ(cnc_rdtoollife_count(handle, 1, &count), 0);
    EXPECT_EQ(count, 1);
    tsim->check_answer = {0, 0, 1, 2, 0, 3, 0, 4};
    TlmgrCheckRecord check{};
    check.wSpare = 0x9999;
    ASSERT_EQ(cnc_rdtlmgr_check(handle, &check), 0);
    EXPECT_EQ(check.dwValue, 0x102u);
    EXPECT_EQ(check.wWord, 3);
    EXPECT_EQ(check.wSpare, 0x9999);
    uint16_t words[2] = {};
    ASSERT_EQ(cnc_rdinterference(handle, words), 0);
    EXPECT_EQ(words[0], 0x0201);  // the buffer's byte order, on this host
    EXPECT_EQ(words[1], 0x0403);
    uint16_t pot = 0x0304;
    ASSERT_EQ(cnc_btlfpotsrh(handle, 0, 1, 2, &pot), 0);
    EXPECT_EQ(pot, 7);
    ToolGeomRecord geom[2] = {{{9, 8, 7, 6, 5}}, {{1, 2, 3, 4, 5}}};
    int16_t n = 2;
    ASSERT_EQ(cnc_wrtoolgeom_tlm(handle, 5, &n, geom), 0);
    EXPECT_EQ(n, 2);
    ToolGeomRecord back[2] = {};
    n = 2;
    ASSERT_EQ(cnc_rdtoolgeom_tlm(handle, 5, &n, back), 0);
    EXPECT_EQ(std::memcmp(back, geom, sizeof geom), 0) << "geometry bytes pass unchanged";
    uint16_t answer = 0;
    ToolRecordF2 rec{};
    rec.dwFields1to4[0] = 77;
    ASSERT_EQ(cnc_tool_in(handle, &answer, &rec), 0);
    EXPECT_EQ(answer, 0x0201) << "the answer word as the buffer holds it";
    std::vector<ToolHistoryRecord> hist(8);
    int16_t hc = 8;
    ASSERT_EQ(cnc_rdtool_inhis(handle, 1, &hc, hist.data()), 0);
    EXPECT_EQ(hc, 7);
    EXPECT_EQ(hist[6].Tool.dwFields1to4[0], 77u) << "tool in feeds the in-history";
    int16_t results[5] = {1, 2, 3, 4, 0};
    ToolSearchSpec s{};
    ASSERT_EQ(cnc_magazinesrch(handle, 0, &s, results), 0);
    EXPECT_EQ(results[2], 1);
    EXPECT_EQ(results[3], 2);
    EXPECT_EQ(results[4], 3);
    int16_t r = 0;
    ASSERT_EQ(cnc_toolsrch(handle, 0, 0, &s, &r), 0);
    EXPECT_EQ(r, 3);
    uint16_t num = 0;
    ASSERT_EQ(cnc_srttl_getnum(handle, 0, 0, 0, &num), 0);
    EXPECT_EQ(num, 40);
}

}  // namespace
