// Tool control data, the tool table description and the tool and
// multi-tool lists of a punch press.
#include <gtest/gtest.h>

#include <cstring>

#include "src/punch/punch_tools.h"
#include "tests/tools/punch_fixture.h"

namespace {

using punchtest::PunchTest;
using punchtest::Written;

using PunchData = PunchTest;

// Reads the five control items in one call. The record is filled with a pattern beforehand, so a
// zero in a reserved field must have been stored by the call.
TEST_F(PunchData, ControlDataReadsEveryItemAndClearsTheReservedFields) {
    start();
    PunchControlRecord r;
    // A 16-bit field that the read leaves alone would still show 0x5555 and fail the checks for 0
    // below.
    std::memset(&r, 0x55, sizeof r);
    // Starts at 0 so that 0x1F, one bit for each of items 1 to 5, has to come from the read.
    r.wMask = 0;
    ASSERT_EQ(cnc_rdtlctldata(handle, &r), 0);
    EXPECT_EQ(r.wMask, 0x1F);
    EXPECT_EQ(r.wItem1, 120);
    EXPECT_EQ(r.wItem2, -5);
    EXPECT_EQ(r.iItem3, 123456);
    EXPECT_EQ(r.iItem4, 12500);  // parameter 1260 of axis 1: 12.5 mm
    EXPECT_EQ(r.cItem4Decimals, 3);
    EXPECT_EQ(r.iItem5[0], 1000);
    EXPECT_EQ(r.iItem5[1], 2000);
    EXPECT_EQ(r.cReserved, 0);
    EXPECT_EQ(r.wPad, 0);
    EXPECT_EQ(r.wPadEnd, 0);
    for (int16_t w : r.wReserved) EXPECT_EQ(w, 0);
}

// A tool axis in word 2 that is negative, or that the path does not have,
// is no tool axis: item 4 reads 0 with 0 places and its write is skipped.
TEST_F(PunchData, NoToolAxisReadsItemFourAsZeroAndSkipsItsWrite) {
    for (int32_t axis : {-1, 50}) {
        SCOPED_TRACE(axis);
        sim::PunchModel m;
        m.tool_axis = axis;
        start(m);
        PunchControlRecord r{};
        ASSERT_EQ(cnc_rdtlctldata(handle, &r), 0);
        EXPECT_EQ(r.iItem4, 0);
        EXPECT_EQ(r.cItem4Decimals, 0);
        // 0x18 selects items 4 and 5. Item 5 still carries the 1000 and 2000 just read, so its two
        // writes show that the call passes over item 4 and goes on instead of stopping there.
        r.wMask = 0x18;
        r.iItem4 = 5000;
        r.cItem4Decimals = 3;
        clear_log();
        ASSERT_EQ(cnc_wrtlctldata(handle, &r), 0);
        // Parameter 1260, where item 4 goes when there is a tool axis, must not appear here.
        EXPECT_EQ(written(), (std::vector<Written>{{16269, 1000, 0}, {16270, 2000, 0}}));
    }
}

// A selected item is range-checked just before it is written, so a refusal leaves the earlier
// items written. With mask 0x05, 77 goes to 16265, then 100000000 in item 3 gives result 5 with
// detail 3. Item 5 behaves the same way between its two fields: 5 reaches 16269 before -1 is
// refused.
TEST_F(PunchData, ControlDataWritesCheckEachItemInTurn) {
    start();
    struct Case {
        const char* what;
        uint16_t mask;
        int16_t item1;
        int32_t item3;
        int32_t item5[2];
        int16_t result;
        uint16_t detail;
        std::vector<Written> writes;
    };
    // The refused 10000 and 100000000 are one above 9999 and 99999999, which the last case writes
    // successfully.
    const Case cases[] = {
        {"item 1 out of range", 0x01, 10000, 0, {0, 0}, 5, 1, {}},
        {"item 3 out of range after item 1", 0x05, 77, 100000000, {0, 0}, 5, 3, {{16265, 77, 0}}},
        {"item 5 second field out of range", 0x10, 0, 0, {5, -1}, 5, 5, {{16269, 5, 0}}},
        {"items 1, 3 and 5", 0x15, 9999, 99999999, {1, 999999999}, 0, 0,
         {{16265, 9999, 0}, {16267, 99999999, 0}, {16269, 1, 0}, {16270, 999999999, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PunchControlRecord r{};
        r.wMask = c.mask;
        r.wItem1 = c.item1;
        r.iItem3 = c.item3;
        r.iItem5[0] = c.item5[0];
        r.iItem5[1] = c.item5[1];
        // The cases share one handle, so the detail of an earlier refusal is wiped before it could
        // satisfy this case's check.
        h()->DetailError = {0, 0};
        clear_log();
        EXPECT_EQ(cnc_wrtlctldata(handle, &r), c.result);
        if (c.result == 5) {
            EXPECT_EQ(h()->DetailError.wNumber, c.detail);
            EXPECT_EQ(h()->DetailError.wDataNumber, 0);
        }
        EXPECT_EQ(written(), c.writes);
    }
    // Depends on the order of the cases: the second one writes 77 to this parameter and the last
    // one replaces it.
    EXPECT_EQ(param(16265), 9999);  // the written value reads back
}

// Asks for 30 tools, more than one chunk holds, so a wrong step from chunk to chunk shows up as
// values that belong to another tool.
TEST_F(PunchData, ToolListReadsInChunksAndScalesTheItems) {
    start();
    PunchToolRecord recs[30];
    int16_t count = 30;
    ASSERT_EQ(cnc_rdtooldata(handle, 1, &count, recs), 0);
    EXPECT_EQ(count, 30);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        // Thirteen bits, one for each item of a tool record.
        EXPECT_EQ(recs[i].wMask, 0x1FFF);
        EXPECT_EQ(recs[i].dwItem1, 10u * (i + 1));
        // For i = 1, tool 2, the value is 2.5 mm, which 3 places turn into 2500.
        EXPECT_EQ(recs[i].iItem2, 1000 * (i + 1) + 500);  // (n + 0.5) mm with 3 places
        EXPECT_EQ(recs[i].iItem3, -1000 * (i + 1));
        // Decimals starts at item 2, so index 0 belongs to iItem2 and index 2 to iItem4.
        EXPECT_EQ(recs[i].Decimals[0], 3);
        EXPECT_EQ(recs[i].dwItem6, 1001u + i);
        EXPECT_EQ(recs[i].cItem10, i + 1);
    }
    // The last tool's item 4 lies outside its range.
    PunchToolRecord last{};
    count = 1;
    ASSERT_EQ(cnc_rdtooldata(handle, 40, &count, &last), 0);
    EXPECT_EQ(last.iItem4, 0);
    // 255 in the places tells a value out of range from a real 0. The single-item read reports the
    // same case with -1 places.
    EXPECT_EQ(last.Decimals[2], 255);
}

// A start outside the list gives 3; a count of 0, or one that runs past the end, gives 2. Both set
// the count to 0, while a clear flag gives 6 and leaves the count alone.
TEST_F(PunchData, ListRangesAndConditions) {
    struct Case {
        const char* what;
        bool tool_data, multi, multi2;
        bool multi_list;
        int16_t start, count;
        int16_t result, count_after;
    };
    // 39 + 3 asks for tools 39 to 41 of 40, and 5 + 7 for multi-tools 5 to 11 of 10. Which flag
    // guards the multi-tool list depends on the tool-data flag: with it set the second multi-tool
    // flag decides, with it clear the first one does.
    const Case cases[] = {
        {"start 0", true, true, true, false, 0, 1, 3, 0},
        {"start past the tools", true, true, true, false, 41, 1, 3, 0},
        {"39 + 3 on 40 tools", true, true, true, false, 39, 3, 2, 0},
        {"count 0", true, true, true, false, 1, 0, 2, 0},
        {"multi-tools", true, true, true, true, 1, 10, 0, 10},
        {"multi-tools past the count", true, true, true, true, 5, 7, 2, 0},
        {"second multi-tool flag clear", true, true, false, true, 1, 1, 6, 1},
        {"tool-data flag clear, multi-tool flag set", false, true, false, true, 1, 1, 0, 1},
        {"tool-data flag clear, multi-tool flag clear", false, false, true, true, 1, 1, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::PunchModel m;
        m.tool_data = c.tool_data;
        m.multi = c.multi;
        m.multi2 = c.multi2;
        start(m);
        int16_t count = c.count;
        MultiToolRecord multi[15];
        PunchToolRecord tools[15];
        const int16_t r = c.multi_list ? cnc_rdmultitldt(handle, c.start, &count, multi)
                                       : cnc_rdtooldata(handle, c.start, &count, tools);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(count, c.count_after);
    }
}

TEST_F(PunchData, MultiToolItemsReadWithTheirScales) {
    start();
    MultiToolRecord recs[3];
    int16_t count = 3;
    ASSERT_EQ(cnc_rdmultitldt(handle, 1, &count, recs), 0);
    // Nine bits for nine items. Index 2 is multi-tool 3, because the list starts at 1.
    EXPECT_EQ(recs[2].wMask, 0x1FF);
    EXPECT_EQ(recs[2].wItem17, 103);
    EXPECT_EQ(recs[2].iItem20, 3000);  // item 4: 3 mm
    EXPECT_EQ(recs[2].iItem21, -3000);
    EXPECT_EQ(recs[2].cItem22, 3);
    EXPECT_EQ(recs[2].iItem8, 9000);  // item 2 is the data of tool item 8
}

TEST_F(PunchData, WritesGoInChunksOfOneRequestAndReadBack) {
    start();
    PunchToolRecord recs[30] = {};
    for (int i = 0; i < 30; ++i) {
        recs[i].wMask = 0x0003;
        recs[i].dwItem1 = 500u + i;
        recs[i].iItem2 = 7777;
        recs[i].Decimals[0] = 3;
    }
    int16_t count = 30;
    clear_log();
    ASSERT_EQ(cnc_wrtooldata(handle, 1, &count, recs), 0);
    EXPECT_EQ(count, 30);
    ASSERT_EQ(log().size(), 3u);
    // A request takes at most 14 tool records of 68 bytes, 952 bytes in all, so 30 tools go as 1
    // to 14, 15 to 28 and 29 to 30.
    const uint32_t firsts[3] = {1, 15, 29}, ns[3] = {14, 14, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(log()[k].args[0], firsts[k]);
        EXPECT_EQ(log()[k].args[1], ns[k]);
        EXPECT_EQ(log()[k].count, static_cast<int16_t>(68 * ns[k]));
    }
    PunchToolRecord back{};
    count = 1;
    ASSERT_EQ(cnc_rdtooldata(handle, 17, &count, &back), 0);
    // Tool 17 is index 16, hence 500 + 16. It travelled in the second request, so this also checks
    // that the request took its records from the right place in the array.
    EXPECT_EQ(back.dwItem1, 516u);
    EXPECT_EQ(back.iItem2, 7777);
    EXPECT_EQ(back.iItem3, -17000);  // not in the mask: left as it was
}

// The answer of a table write counts bytes: the records done are whole
// records of it, and a short answer ends the list.
TEST_F(PunchData, AWriteCountsTheRecordsTheAnswerTook) {
    start();
    // The simulator answers for 5 of the 10 records. The call still returns 0, so a caller has to
    // look at count to learn that the rest were not taken.
    psim->answer_records = 5;
    MultiToolRecord recs[10] = {};
    int16_t count = 10;
    clear_log();
    ASSERT_EQ(cnc_wrmultitldt(handle, 1, &count, recs), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(log().size(), 1u);

    psim->answer_records = -1;
    // A refusal by the controller comes back as result 5 with count 0, and its two detail numbers
    // end up in the handle's DetailError.
    psim->write_status = 9;
    psim->detail[0] = 9;
    psim->detail[1] = 17;
    PunchToolRecord tools[20] = {};
    count = 20;
    EXPECT_EQ(cnc_wrtooldata(handle, 1, &count, tools), 5);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(h()->DetailError.wNumber, 9);
    EXPECT_EQ(h()->DetailError.wDataNumber, 17);
}

TEST_F(PunchData, WithoutTheToolTablesTheListsGiveOneBeforeAnything) {
    sim::PunchModel m;
    m.tables = false;
    start(m);
    PunchToolRecord recs[2];
    PunchToolInfoRecord info;
    int16_t count = 2;
    clear_log();
    EXPECT_EQ(cnc_rdtooldata(handle, 1, &count, recs), 1);
    EXPECT_EQ(count, 0);
    // Set again because the refused read has just put 0 here.
    count = 2;
    EXPECT_EQ(cnc_wrtooldata(handle, 1, &count, recs), 1);
    EXPECT_EQ(cnc_rdtoolinfo(handle, &info), 1);
    EXPECT_TRUE(log().empty());
}

TEST_F(PunchData, ToolInfoNeedsTheToolDataFlag) {
    start();
    PunchToolInfoRecord info{};
    ASSERT_EQ(cnc_rdtoolinfo(handle, &info), 0);
    EXPECT_EQ(info.wToolCount, 40);
    EXPECT_EQ(info.wMultiToolCount, 10);
    // The index into the sizes is the item's bit number in wMask: index 1 is iItem2 of a tool
    // record, index 5 is cItem22 of a multi-tool record.
    EXPECT_EQ(info.wToolItemSizes[1], 8);
    EXPECT_EQ(info.wMultiItemSizes[5], 1);
    sim::PunchModel m;
    m.tool_data = false;
    start(m);
    EXPECT_EQ(cnc_rdtoolinfo(handle, &info), 6);
}

// The implementations stand on their own for the remote executor.
TEST_F(PunchData, ImplementationsCheckTheirOwnCounts) {
    // Goes past the exports, which split a list into chunks, so the inner functions must refuse a
    // chunk of 15 themselves.
    start();
    PunchToolInfoRecord info{};
    ASSERT_EQ(punch::read_punch_tool_info(h(), &info), 0);
    PunchToolRecord recs[15];
    int16_t chunk = 15, total = 0;
    EXPECT_EQ(punch::read_punch_tool_data(h(), 1, &chunk, &total, recs, &info), 2);
    // Two records from tool 40 would end at 41, one past the table.
    chunk = 2;
    EXPECT_EQ(punch::read_punch_tool_data(h(), 40, &chunk, &total, recs, &info), 2);
    EXPECT_EQ(punch::read_punch_tool_data(h(), 0, &chunk, &total, recs, &info), 3);
    chunk = 15;
    clear_log();
    EXPECT_EQ(punch::write_punch_tool_data(h(), 1, &chunk, &total, recs), 2);
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(log().empty());
}

}  // namespace
