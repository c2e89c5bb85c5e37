// What each punch-press export sends, which exports need the extended
// functions, and every export under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/capability.h"
#include "tests/support/requests.h"
#include "tests/tools/punch_fixture.h"

namespace {

using punchtest::PunchTest;
using testsupport::ExpectedRequest;

// One entry of a parameter write: value, decimals, number, target word,
// each big-endian.
std::vector<uint8_t> entry(int32_t value, int32_t decimals, uint32_t number, uint32_t target) {
    std::vector<uint8_t> out;
    // The shifts run 24, 16, 8, 0, which puts the most significant byte first whatever the byte
    // order of the host.
    for (uint32_t w : {static_cast<uint32_t>(value), static_cast<uint32_t>(decimals), number, target})
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

// Word 3 is the target of the first entry, which is enough for requests that carry a single entry.
uint32_t target_of(const sim::MailboxCall& c) { return sim::payload_u32(c, 3); }
// The target word of a common parameter for a value type.
uint32_t typed(uint32_t common, uint32_t type) { return (common & ~0xFF00u) | (type << 8); }

using PunchRequests = PunchTest;

// Compares the requests of each export with an expected list, down to the payload where one is
// given. The records are static so that the lambdas below can use them without a capture.
TEST_F(PunchRequests, EachExportSendsItsRequests) {
    start();
    static PunchControlRecord control;
    static PunchToolRecord tools[2], out_tools[1];
    static MultiToolRecord multi[2], out_multi[1];
    static SafetyZoneRecord safety;
    static ToolZoneRecord tool_zone;
    static int16_t count;
    static PunchItemRecord item;
    static PunchItemIndirectRecord indirect;
    // The target words of a common parameter and of axis 1 of parameter
    // 1260, as the parameter writer forms them.
    PunchControlRecord probe{};
    // 0x09 selects items 1 and 4: one common parameter and one that belongs to an axis, which
    // gives both kinds of target word from two requests.
    probe.wMask = 0x09;
    probe.wItem1 = 1;
    probe.iItem4 = 1;
    clear_log();
    ASSERT_EQ(cnc_wrtlctldata(handle, &probe), 0);
    ASSERT_EQ(log().size(), 2u);
    // The item 1 word carries the value type of that item, so the expectations below pass it
    // through typed() to put in their own type. The axis word is used as it is.
    const uint32_t common = target_of(log()[0]), axis1 = target_of(log()[1]);

    out_tools[0] = {};
    // Bits 0 and 9 mark dwItem1 and cItem10, the two items filled in here.
    out_tools[0].wMask = 0x0201;
    out_tools[0].dwItem1 = 0x01020304;
    out_tools[0].cItem10 = 9;
    out_tools[0].Decimals[7] = 4;
    // The expected record starts as zeros, so a byte written to a wrong offset fails the
    // comparison as surely as a missing one.
    std::vector<uint8_t> tool_wire(68, 0);
    // The mask 0x0201 goes out with its high byte first: 02 in byte 0, 01 in byte 1. dwItem1
    // follows the same order in bytes 4 to 7, as 01 02 03 04.
    tool_wire[1] = 0x01;
    tool_wire[0] = 0x02;
    tool_wire[4] = 1, tool_wire[5] = 2, tool_wire[6] = 3, tool_wire[7] = 4;
    tool_wire[40] = 9;
    tool_wire[63] = 4;
    out_multi[0] = {};
    // Bits 0 and 5 mark wItem17 and cItem22.
    out_multi[0].wMask = 0x0021;
    out_multi[0].wItem17 = 0x0506;
    out_multi[0].cItem22 = 3;
    std::vector<uint8_t> multi_wire(64, 0);
    multi_wire[1] = 0x21;
    // A multi-tool record has wItem17 directly after the mask, in bytes 2 and 3, while a tool
    // record has its first item at byte 4.
    multi_wire[2] = 0x05, multi_wire[3] = 0x06;
    multi_wire[20] = 3;

    const std::vector<ExpectedRequest> none;
    // The reads are listed with no request at all, apart from cnc_rd2punchtl_ex. In the table
    // writes the first two arguments are the first tool and the number of records, and the byte
    // count is 68 or 64 for one record.
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_rdtlctldata", [](uint16_t h) { return cnc_rdtlctldata(h, &control); }, none, 0},
            {"cnc_wrtlctldata",
             [](uint16_t h) {
                 // The record is shared with the read above, so it is cleared before it is filled.
                 // 0x1C selects items 3, 4 and 5; item 5 has two fields, which makes four requests
                 // of one entry each.
                 control = {};
                 control.wMask = 0x1C;
                 control.iItem3 = 5;
                 control.iItem4 = 2500;
                 control.cItem4Decimals = 3;
                 control.iItem5[0] = 6;
                 control.iItem5[1] = 7;
                 return cnc_wrtlctldata(h, &control);
             },
             {{1, 0x2017, {0, 0, 0}, 6, 1, entry(5, 0, 16267, typed(common, 3))},
              {1, 0x2017, {0, 0, 0}, 6, 1, entry(2500, 3, 1260, axis1)},
              {1, 0x2017, {0, 0, 0}, 6, 1, entry(6, 0, 16269, typed(common, 3))},
              {1, 0x2017, {0, 0, 0}, 6, 1, entry(7, 0, 16270, typed(common, 3))}},
             0},
            {"cnc_rdtoolinfo",
             [](uint16_t h) {
                 PunchToolInfoRecord info;
                 return cnc_rdtoolinfo(h, &info);
             },
             none, 0},
            {"cnc_rdtooldata", [](uint16_t h) { count = 2; return cnc_rdtooldata(h, 1, &count, tools); }, none, 0},
            {"cnc_wrtooldata", [](uint16_t h) { count = 1; return cnc_wrtooldata(h, 7, &count, out_tools); },
             {{1, 0x21B4, {7, 1, 0}, 8, 68, tool_wire}}, 0},
            {"cnc_rdmultitldt", [](uint16_t h) { count = 2; return cnc_rdmultitldt(h, 1, &count, multi); }, none, 0},
            {"cnc_wrmultitldt", [](uint16_t h) { count = 1; return cnc_wrmultitldt(h, 3, &count, out_multi); },
             {{1, 0x21B5, {3, 1, 0}, 8, 64, multi_wire}}, 0},
            {"cnc_rdsafetyzone", [](uint16_t h) { count = 1; return cnc_rdsafetyzone(h, 1, &count, &safety); }, none,
             0},
            {"cnc_wrsafetyzone",
             [](uint16_t h) {
                 // Mask 4 selects the third value alone, so one request is expected although the
                 // record has room for three. Its payload is checked after the table.
                 safety = {4, 0, {0, 0, -9}};
                 count = 1;
                 return cnc_wrsafetyzone(h, 2, &count, &safety);
             },
             {{1, 0x2017, {0, 0, 0}, 6, 1}}, 0},
            {"cnc_rdtoolzone", [](uint16_t h) { count = 1; return cnc_rdtoolzone(h, 1, &count, &tool_zone); }, none,
             0},
            {"cnc_wrtoolzone",
             [](uint16_t h) {
                 // Mask 3 selects both values, and each one goes out in its own request.
                 tool_zone = {3, 0, {1, 2}};
                 count = 1;
                 return cnc_wrtoolzone(h, 16, &count, &tool_zone);
             },
             {{1, 0x2017, {0, 0, 0}, 6, 1}, {1, 0x2017, {0, 0, 0}, 6, 1}}, 0},
            {"cnc_rdsetzone",
             [](uint16_t h) {
                 int16_t z;
                 return cnc_rdsetzone(h, &z);
             },
             none, 0},
            {"cnc_wrsetzone", [](uint16_t h) { return cnc_wrsetzone(h, 3); },
             {{1, 0x2017, {0, 0, 0}, 6, 1, entry(3, 0, 16534, typed(common, 1))}}, 0},
            {"cnc_rdacttlzone",
             [](uint16_t h) {
                 ActiveToolZoneRecord r;
                 return cnc_rdacttlzone(h, &r);
             },
             none, 0},
            {"cnc_rd1punchtl_ex",
             [](uint16_t h) {
                 // Routing to multi-tool 3 and reading its item must work without a request.
                 item = {5003, 1, {}, 0, 0};
                 return cnc_rd1punchtl_ex(h, &item);
             },
             none, 0},
            {"cnc_wrpunchtl_ex",
             [](uint16_t h) {
                 // Tool 0 with item 1 is control item 2, so the write goes to parameter 16266 as a
                 // single entry.
                 item = {0, 1, {}, 0, 0};
                 item.Value.wValue = 44;
                 return cnc_wrpunchtl_ex(h, 10, &item);
             },
             {{1, 0x2017, {0, 0, 0}, 6, 1, entry(44, 0, 16266, typed(common, 2))}}, 0},
            {"cnc_rd2punchtl_ex",
             [](uint16_t h) {
                 // The one read that sends something: the controller has to say which tool 77
                 // stands for.
                 indirect = {77, 0, 0, {}, 0, 0};
                 return cnc_rd2punchtl_ex(h, &indirect);
             },
             {{1, 0x220C, {77, 0, 0}, 1, 0}}, 0},
        });
    // The zone writes carry the decimal places of the zone axis (3 on this path).
    safety = {4, 0, {0, 0, -9}};
    // The calls in the table used the same static count, so it is set again.
    count = 1;
    clear_log();
    ASSERT_EQ(cnc_wrsafetyzone(handle, 2, &count, &safety), 0);
    ASSERT_EQ(log().size(), 1u);
    // The -9 was given without places; the 3 is added by the call, so the controller takes it as
    // -0.009.
    EXPECT_EQ(log()[0].payload, entry(-9, 3, 16510, typed(common, 4)));
}

// The records are null because no data is needed for this check. A call that got as far as its
// arguments would give 5, as the next test shows; cnc_wrsetzone takes a plain value and has no
// pointer to leave out.
TEST_F(PunchRequests, EveryExportNeedsTheExtendedFunctions) {
    start();
    testsupport::expect_capability_rows(
        ctrl(), handle, "punch",
        {
            {"cnc_rdtlctldata", [](uint16_t h) { return cnc_rdtlctldata(h, nullptr); }},
            {"cnc_wrtlctldata", [](uint16_t h) { return cnc_wrtlctldata(h, nullptr); }},
            {"cnc_rdtoolinfo", [](uint16_t h) { return cnc_rdtoolinfo(h, nullptr); }},
            {"cnc_rdtooldata", [](uint16_t h) { return cnc_rdtooldata(h, 1, nullptr, nullptr); }},
            {"cnc_wrtooldata", [](uint16_t h) { return cnc_wrtooldata(h, 1, nullptr, nullptr); }},
            {"cnc_rdmultitldt", [](uint16_t h) { return cnc_rdmultitldt(h, 1, nullptr, nullptr); }},
            {"cnc_wrmultitldt", [](uint16_t h) { return cnc_wrmultitldt(h, 1, nullptr, nullptr); }},
            {"cnc_rdsafetyzone", [](uint16_t h) { return cnc_rdsafetyzone(h, 1, nullptr, nullptr); }},
            {"cnc_wrsafetyzone", [](uint16_t h) { return cnc_wrsafetyzone(h, 1, nullptr, nullptr); }},
            {"cnc_rdtoolzone", [](uint16_t h) { return cnc_rdtoolzone(h, 1, nullptr, nullptr); }},
            {"cnc_wrtoolzone", [](uint16_t h) { return cnc_wrtoolzone(h, 1, nullptr, nullptr); }},
            {"cnc_rdsetzone", [](uint16_t h) { return cnc_rdsetzone(h, nullptr); }},
            {"cnc_wrsetzone", [](uint16_t h) { return cnc_wrsetzone(h, 1); }},
            {"cnc_rdacttlzone", [](uint16_t h) { return cnc_rdacttlzone(h, nullptr); }},
            {"cnc_rd1punchtl_ex", [](uint16_t h) { return cnc_rd1punchtl_ex(h, nullptr); }},
            {"cnc_wrpunchtl_ex", [](uint16_t h) { return cnc_wrpunchtl_ex(h, 10, nullptr); }},
            {"cnc_rd2punchtl_ex", [](uint16_t h) { return cnc_rd2punchtl_ex(h, nullptr); }},
        });
}

// A null pointer is refused before any request goes out. The list calls are tried both with a null
// count and with a valid count and a null record. cnc_wrsetzone is absent, since it takes no
// pointer.
TEST_F(PunchRequests, NullRecordsGiveFiveWithNothingSent) {
    start();
    int16_t count = 1;
    clear_log();
    const std::vector<std::function<int16_t()>> calls = {
        [&] { return cnc_rdtlctldata(handle, nullptr); },
        [&] { return cnc_wrtlctldata(handle, nullptr); },
        [&] { return cnc_rdtoolinfo(handle, nullptr); },
        [&] { return cnc_rdtooldata(handle, 1, nullptr, nullptr); },
        [&] { return cnc_wrtooldata(handle, 1, &count, nullptr); },
        [&] { return cnc_rdmultitldt(handle, 1, &count, nullptr); },
        [&] { return cnc_wrmultitldt(handle, 1, nullptr, nullptr); },
        [&] { return cnc_rdsafetyzone(handle, 1, &count, nullptr); },
        [&] { return cnc_wrsafetyzone(handle, 1, nullptr, nullptr); },
        [&] { return cnc_rdtoolzone(handle, 1, &count, nullptr); },
        [&] { return cnc_wrtoolzone(handle, 1, nullptr, nullptr); },
        [&] { return cnc_rdsetzone(handle, nullptr); },
        [&] { return cnc_rdacttlzone(handle, nullptr); },
        [&] { return cnc_rd1punchtl_ex(handle, nullptr); },
        [&] { return cnc_wrpunchtl_ex(handle, 10, nullptr); },
        [&] { return cnc_rd2punchtl_ex(handle, nullptr); },
    };
    // The index is printed on failure, because the calls themselves carry no names.
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), 5) << i;
    EXPECT_TRUE(log().empty());
}

// Returns one ready call per export. The lambdas run after this function has returned, so the data
// they use must be static; locals would be gone by then. Each call sets its own inputs anew,
// because a call can be repeated and the exports store their results in count.
std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static PunchControlRecord control;
    static PunchToolInfoRecord info;
    static PunchToolRecord tools[16];
    static MultiToolRecord multi[16];
    static SafetyZoneRecord safety[2];
    static ToolZoneRecord tool_zone[2];
    static ActiveToolZoneRecord active;
    static int16_t count, zone;
    static PunchItemRecord item;
    static PunchItemIndirectRecord indirect;
    return {
        [](uint16_t h) { return cnc_rdtlctldata(h, &control); },
        [](uint16_t h) {
            // Zeros with mask 0x1F write all five items, each with a value inside its range.
            control = {};
            control.wMask = 0x1F;
            return cnc_wrtlctldata(h, &control);
        },
        [](uint16_t h) { return cnc_rdtoolinfo(h, &info); },
        [](uint16_t h) { count = 16; return cnc_rdtooldata(h, 1, &count, tools); },
        [](uint16_t h) { count = 16; return cnc_wrtooldata(h, 1, &count, tools); },
        [](uint16_t h) { count = 10; return cnc_rdmultitldt(h, 1, &count, multi); },
        [](uint16_t h) { count = 10; return cnc_wrmultitldt(h, 1, &count, multi); },
        [](uint16_t h) { count = 2; return cnc_rdsafetyzone(h, 1, &count, safety); },
        [](uint16_t h) {
            // Mask 7 selects all three values in both zones, so the write consists of several
            // requests and a fault can fall between them.
            safety[0] = safety[1] = {7, 0, {1, 2, 3}};
            count = 2;
            return cnc_wrsafetyzone(h, 1, &count, safety);
        },
        [](uint16_t h) { count = 2; return cnc_rdtoolzone(h, 1, &count, tool_zone); },
        [](uint16_t h) {
            // Both values of two zones, again to have more than one request in the call.
            tool_zone[0] = tool_zone[1] = {3, 0, {1, 2}};
            count = 2;
            return cnc_wrtoolzone(h, 1, &count, tool_zone);
        },
        [](uint16_t h) { return cnc_rdsetzone(h, &zone); },
        [](uint16_t h) { return cnc_wrsetzone(h, 1); },
        [](uint16_t h) { return cnc_rdacttlzone(h, &active); },
        [](uint16_t h) {
            // The caller hands over the item and the tool in the record that also receives the
            // value, so it is built afresh for each run.
            item = {5003, 1, {}, 0, 0};
            return cnc_rd1punchtl_ex(h, &item);
        },
        [](uint16_t h) {
            // Item 0 of punch tool 3 with type 12, a write that goes to the tool table.
            item = {3, 0, {}, 0, 0};
            item.Value.iValue = 5;
            return cnc_wrpunchtl_ex(h, 12, &item);
        },
        [](uint16_t h) {
            // 78 leads to multi-tool 3, so this run covers the question to the controller and the
            // item read that follows it.
            indirect = {78, 1, 0, {}, 0, 0};
            return cnc_rd2punchtl_ex(h, &indirect);
        },
    };
}

// The suite is instantiated with a fixed number of cases, so this must change together with the
// list in export_calls().
constexpr size_t kExports = 17;

// The parameter is an index into export_calls(), which gives every export a test of its own.
class PunchSweep : public PunchTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(PunchSweep, ExportPassesTheLinkFaultSweep) {
    start();
    // The sweep works on the library rather than on the fixture's handle. The handle is therefore
    // freed first, and the 0 keeps TearDown from freeing it again.
    cnc_freelibhndl(handle);
    handle = 0;
    const auto exports = export_calls();
    // Without this check a new call at the end of the list would go untested, and a shorter list
    // would be indexed past its end.
    ASSERT_EQ(exports.size(), kExports);
    const auto& run = exports[GetParam()];
    const uint16_t h = open();
    // Runs once over a working link, so that a call broken for another reason is not taken for a
    // fault of the sweep.
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    testsupport::link_fault_sweep(*lib, run);
}

// Range leaves out its upper bound, so the indices are 0 to 16.
INSTANTIATE_TEST_SUITE_P(Exports, PunchSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
