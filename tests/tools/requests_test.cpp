// The request each export of the family sends, and which exports need the
// extended-function flag.
#include <gtest/gtest.h>

#include "tests/support/capability.h"
#include "tests/support/requests.h"
#include "tests/tools/tool_fixture.h"

namespace {

using testsupport::ExpectedRequest;
using tooltest::be32;
using tooltest::padded;
using tooltest::ToolTest;

constexpr uint32_t kMinus1 = 0xFFFFFFFFu;

std::vector<uint8_t> tool_bytes(uint32_t first, size_t n) { return padded(be32({first}), n); }

ToolRecord tool(uint32_t first) {
    ToolRecord r{};
    r.dwFields1to4[0] = first;
    return r;
}

ToolRecordF2 tool_f2(uint32_t first) {
    ToolRecordF2 r{};
    r.dwFields1to4[0] = first;
    return r;
}

ToolSearchSpec search(int16_t item, int32_t value, uint16_t w1 = 0, uint16_t w2 = 0) {
    ToolSearchSpec s{};
    s.wItem = item;
    s.u.iValue = 0;
    if (item == 80) {
        s.u.cValue = static_cast<uint8_t>(value);
    } else if (item == 8) {
        s.u.wValue = static_cast<int16_t>(value);
    } else {
        s.u.iValue = value;
    }
    s.wSearch1 = w1;
    s.wSearch2 = w2;
    return s;
}

using ToolRequests = ToolTest;

TEST_F(ToolRequests, EachExportSendsItsRequest) {
    start();
    static int16_t count;
    static ToolRecord recs[4];
    static ToolRecordF2 recs_f2[4];
    static MagazineRecord mags[2];
    static MagazineKey keys[1];
    static char name[17];
    static uint16_t words[200], u16v;
    static uint32_t u32v;
    static SpindleWaitNames waits[10];
    static uint8_t bytes40[40];
    static ToolLifeDataRecord life[4];
    static ToolLifeDDataRecord life_d[4];
    static TlmgrCheckRecord check;
    static ToolGeomRecord geom[20];
    static ToolHistoryRecord hist[4];
    static ToolCauseNames causes;
    static SortedToolRecord sorted[4];
    static TlmgrNameEntry names[10];
    static MagPropertyRecord mprops[8];
    static uint32_t mnumbers[8];
    static PotPropertyRecord pots[20];
    static int16_t results[5], result;
    static ToolFreeMinNumRecord free_min;
    const std::vector<ExpectedRequest> none;
    const std::vector<uint8_t> list_select = [] {
        std::vector<uint8_t> v(960, 0);
        v[0] = 3;
        v[4] = 4;
        v[8] = 1;
        return v;
    }();
    const std::vector<uint8_t> list_d = [] {
        std::vector<uint8_t> v(960, 0);
        v[0] = 1;
        return v;
    }();
    std::vector<uint8_t> mag_written(224, 0);
    mag_written[1] = 3;
    mag_written[4] = 9;
    mag_written[15] = 0x44;
    std::vector<uint8_t> mag_deleted(32, 0);
    mag_deleted[1] = 5;
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_regtool",
             [](uint16_t h) {
                 count = 1;
                 recs[0] = tool(5);
                 return cnc_regtool(h, 1, &count, recs);
             },
             {{1, 0x20B4, {1, 1, 0}, 8, 220, tool_bytes(5, 220)}}, 0},
            {"cnc_regtool_f2",
             [](uint16_t h) {
                 count = 1;
                 recs_f2[0] = tool_f2(6);
                 recs_f2[0].dwFields41to60[19] = 0x01020304;
                 return cnc_regtool_f2(h, 9, &count, recs_f2);
             },
             {{1, 0x20B4, {9, 1, 0}, 8, 220, [] {
                   auto v = tool_bytes(6, 220);
                   v[216] = 1, v[217] = 2, v[218] = 3, v[219] = 4;
                   return v;
               }()}},
             0},
            {"cnc_deltool",
             [](uint16_t h) {
                 count = 2;
                 return cnc_deltool(h, 3, &count);
             },
             {{1, 0x20B5, {3, 2, 0}, 1, 0}}, 0},
            {"cnc_rdtool",
             [](uint16_t h) {
                 count = 2;
                 return cnc_rdtool(h, 1, &count, recs);
             },
             {{0, 0x1082, {1, 2, 0}, 8, 0}}, 0},
            {"cnc_rdtool_f2",
             [](uint16_t h) {
                 count = 2;
                 return cnc_rdtool_f2(h, 1, &count, recs_f2);
             },
             {{0, 0x1082, {1, 2, 0}, 8, 0}}, 0},
            {"cnc_wrtool",
             [](uint16_t h) {
                 recs[0] = tool(7);
                 return cnc_wrtool(h, 7, recs);
             },
             {{1, 0x20B6, {7, 0, 0}, 8, 140, tool_bytes(7, 140)}}, 0},
            {"cnc_wrtool_f2",
             [](uint16_t h) {
                 recs_f2[0] = tool_f2(7);
                 return cnc_wrtool_f2(h, -7, recs_f2);
             },
             {{1, 0x20B6, {0xFFFFFFF9u, 0, 0}, 8, 220, tool_bytes(7, 220)}}, 0},
            {"cnc_wrtool2",
             [](uint16_t h) {
                 ToolItemValue v{};
                 v.wItem = 80;
                 v.u.cValue = 200;
                 return cnc_wrtool2(h, 7, &v);
             },
             {{1, 0x20B7, {7, 0, 0}, 8, 8, std::vector<uint8_t>{0, 0x50, 0, 0, 0xC8, 0, 0, 0}}}, 0},
            {"cnc_regmagazine",
             [](uint16_t h) {
                 count = 2;
                 mags[0] = {{1, 2, 3}};
                 mags[1] = {{4, 5, -1}};
                 return cnc_regmagazine(h, &count, mags);
             },
             {{1, 0x20B8, {2, 0, 0}, 8, 12, std::vector<uint8_t>{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0xFF, 0xFF}}}, 0},
            {"cnc_delmagazine",
             [](uint16_t h) {
                 count = 1;
                 keys[0] = {{4, 5}};
                 return cnc_delmagazine(h, &count, keys);
             },
             {{1, 0x20B9, {1, 0, 0}, 8, 4, std::vector<uint8_t>{0, 4, 0, 5}}}, 0},
            {"cnc_rdmagazine",
             [](uint16_t h) {
                 count = 1;
                 mags[0] = {{1, 0, 0}};
                 return cnc_rdmagazine(h, &count, mags);
             },
             {{0, 0x1083, {1, 0, 0}, 8, 6, std::vector<uint8_t>{0, 1, 0, 0, 0, 0}}}, 0},
            {"cnc_wrmagazine", [](uint16_t h) { return cnc_wrmagazine(h, 1, -1, 2); },
             {{1, 0x20BA, {1, kMinus1, 2}, 8, 0}}, 0},
            {"cnc_rdctname", [](uint16_t h) { return cnc_rdctname(h, 5, name); }, {{0, 0x1084, {5, 0, 0}, 4, 0}}, 0},
            {"cnc_rdtlname", [](uint16_t h) { return cnc_rdtlname(h, -1, name); },
             {{0, 0x1085, {kMinus1, 0, 0}, 4, 0}}, 0},
            {"cnc_rdtldspcstms", [](uint16_t h) { return cnc_rdtldspcstms(h, words); },
             {{0, 0x109C, {0, 0, 0}, 8, 0}}, 0},
            {"cnc_rdspdlwaitname", [](uint16_t h) { return cnc_rdspdlwaitname(h, waits); },
             {{0, 0x109D, {0, 0, 0}, 4, 0}}, 0},
            {"cnc_rdcstmdecfig", [](uint16_t h) { return cnc_rdcstmdecfig(h, bytes40); },
             {{0, 0x109E, {0, 0, 0}, 4, 0}}, 0},
            {"cnc_rdtlnewstatus", [](uint16_t h) { return cnc_rdtlnewstatus(h, &u32v); },
             {{0, 0x109F, {0, 0, 0}, 1, 0}}, 0},
            {"cnc_rdtoollife_count", [](uint16_t h) { return cnc_rdtoollife_count(h, -1, &u16v); },
             {{1, 0x2117, {kMinus1, 0, 0}, 1, 0}}, 0},
            {"cnc_rdtoollife_data",
             [](uint16_t h) {
                 count = 2;
                 return cnc_rdtoollife_data(h, 1, &count, ToolLifeSelect{3, 4, 0}, life);
             },
             {{1, 0x2118, {1, 2, 0}, 8, 960, list_select}}, 0},
            {"cnc_rdtoollifed_count", [](uint16_t h) { return cnc_rdtoollifed_count(h, 9, &u16v); },
             {{1, 0x2119, {9, 0, 0}, 1, 0}}, 0},
            {"cnc_rdtoollifed_data",
             [](uint16_t h) {
                 count = 2;
                 return cnc_rdtoollifed_data(h, 9, 1, &count, life_d);
             },
             {{1, 0x211A, {9, 1, 2}, 8, 960, list_d}}, 0},
            {"cnc_rdtoollife_tcodedata", [](uint16_t h) { return cnc_rdtoollife_tcodedata(h, 9, 200, life); },
             {{1, 0x211F, {9, 200, 0}, 8, 6, std::vector<uint8_t>(6, 0)}}, 0},
            {"cnc_rdtlmgr_check", [](uint16_t h) { return cnc_rdtlmgr_check(h, &check); },
             {{1, 0x2120, {0, 0, 0}, 8, 8, std::vector<uint8_t>(8, 0)}}, 0},
            {"cnc_rdtoolgeom_tlm",
             [](uint16_t h) {
                 count = 3;
                 return cnc_rdtoolgeom_tlm(h, -2, &count, geom);
             },
             {{0, 0x10A7, {0xFFFFFFFEu, 3, 0}, 8, 5, std::vector<uint8_t>(5, 0)}}, 0},
            {"cnc_wrtoolgeom_tlm",
             [](uint16_t h) {
                 count = 2;
                 geom[0] = {{1, 2, 3, 4, 5}};
                 geom[1] = {{6, 7, 8, 9, 10}};
                 return cnc_wrtoolgeom_tlm(h, 2, &count, geom);
             },
             {{1, 0x2107, {2, 2, 0}, 8, 10, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}, 0},
            {"cnc_btlfpotsrh",
             [](uint16_t h) {
                 u16v = 0x0304;
                 return cnc_btlfpotsrh(h, -1, 0x0102, 5, &u16v);
             },
             {{1, 0x2110, {kMinus1, 5, 0}, 8, 8, std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}}}, 0},
            {"cnc_rdinterference", [](uint16_t h) { return cnc_rdinterference(h, words); },
             {{0, 0x10AD, {0, 0, 0}, 8, 5, std::vector<uint8_t>(5, 0)}}, 0},
            {"cnc_tool_in",
             [](uint16_t h) {
                 recs_f2[0] = tool_f2(8);
                 return cnc_tool_in(h, &u16v, recs_f2);
             },
             {{1, 0x2125, {0, 0, 0}, 8, 220, tool_bytes(8, 220)}}, 0},
            {"cnc_tool_in2",
             [](uint16_t h) {
                 const int16_t w[3] = {-1, 2, 3};
                 return cnc_tool_in2(h, w);
             },
             {{1, 0x21BC, {0, 0, 0}, 8, 6, std::vector<uint8_t>{0xFF, 0xFF, 0, 2, 0, 3}}}, 0},
            {"cnc_tool_out",
             [](uint16_t h) {
                 const int16_t w[2] = {1, 2};
                 return cnc_tool_out(h, 102, w);
             },
             {{1, 0x2126, {102, 0, 0}, 8, 4, std::vector<uint8_t>{0, 1, 0, 2}}}, 0},
            {"cnc_tool_temp_in",
             [](uint16_t h) {
                 const int16_t w[2] = {3, -2};
                 return cnc_tool_temp_in(h, w);
             },
             {{1, 0x2171, {0, 0, 0}, 8, 4, std::vector<uint8_t>{0, 3, 0xFF, 0xFE}}}, 0},
            {"cnc_tool_temp_out",
             [](uint16_t h) {
                 const int16_t w[2] = {1, 2};
                 return cnc_tool_temp_out(h, w);
             },
             {{1, 0x2126, {101, 0, 0}, 8, 4, std::vector<uint8_t>{0, 1, 0, 2}}}, 0},
            {"cnc_rdtool_inhis",
             [](uint16_t h) {
                 count = 2;
                 return cnc_rdtool_inhis(h, 1, &count, hist);
             },
             {{0, 0x10B1, {1, 2, 0}, 8, 944}}, 0},
            {"cnc_rdtool_outhis",
             [](uint16_t h) {
                 count = 2;
                 return cnc_rdtool_outhis(h, 2, &count, hist);
             },
             {{0, 0x10B2, {2, 2, 0}, 8, 944}}, 0},
            {"cnc_rdtool_cause", [](uint16_t h) { return cnc_rdtool_cause(h, &causes); },
             {{0, 0x10B3, {0, 0, 0}, 4, 0}}, 0},
            {"cnc_srttl_getnum", [](uint16_t h) { return cnc_srttl_getnum(h, -3, 7, 8, &u16v); },
             {{0, 0x10BE, {0, 0, 0xFFFFFFFDu}, 1, 8, be32({7, 8, 0, 0, 0, 0, 0, 0})}}, 0},
            {"cnc_srttl_getdata",
             [](uint16_t h) {
                 count = 2;
                 return cnc_srttl_getdata(h, 1, &count, 5, 7, 8, sorted);
             },
             {{0, 0x10BF, {1, 2, 5}, 8, 8, be32({7, 8})}}, 0},
            {"cnc_rdtlmgr_name",
             [](uint16_t h) {
                 count = 3;
                 return cnc_rdtlmgr_name(h, 1, -1, &count, names);
             },
             {{0, 0x10CB, {1, kMinus1, 3}, 4, 51}}, 0},
            {"cnc_rdcstm_decfig",
             [](uint16_t h) {
                 count = 5;
                 return cnc_rdcstm_decfig(h, 1, 2, &count, bytes40);
             },
             {{0, 0x10CC, {1, 2, 5}, 4, 40}}, 0},
            {"cnc_rdmag_property",
             [](uint16_t h) {
                 count = -1;
                 return cnc_rdmag_property(h, &count, mprops);
             },
             {{0, 0x10C9, {0, kMinus1, 0}, 8, 224, std::vector<uint8_t>(224, 0)}}, 0},
            {"cnc_wrmag_property",
             [](uint16_t h) {
                 count = 1;
                 mprops[0] = MagPropertyRecord{};
                 mprops[0].wMagazine = 3;
                 mprops[0].cValue1 = 9;
                 mprops[0].wValue2 = 0x1111;  // read only: never sent
                 mprops[0].wValue3 = 0x2222;
                 mprops[0].dwValues4to7[0] = 0x44;
                 return cnc_wrmag_property(h, &count, mprops);
             },
             {{1, 0x2164, {0, 1, 0}, 8, 224, mag_written}}, 0},
            {"cnc_delmag_property",
             [](uint16_t h) {
                 count = 1;
                 mnumbers[0] = 0x00010005;
                 return cnc_delmag_property(h, &count, mnumbers);
             },
             {{1, 0x2166, {0, 1, 0}, 8, 32, mag_deleted}}, 0},
            {"cnc_rdpot_property",
             [](uint16_t h) {
                 count = 3;
                 return cnc_rdpot_property(h, 2, 10, &count, pots);
             },
             {{0, 0x10CA, {2, 3, 10}, 8, 144}}, 0},
            {"cnc_wrpot_property",
             [](uint16_t h) {
                 count = 5;
                 return cnc_wrpot_property(h, 2, 10, &count, pots);
             },
             {{1, 0x2165, {2, 5, 10}, 8, 240}}, 0},
            {"cnc_delpot_property",
             [](uint16_t h) {
                 count = 4;
                 return cnc_delpot_property(h, -1, 10, &count);
             },
             {{1, 0x2167, {kMinus1, 4, 10}, 0, 0}}, 0},
            {"cnc_tool_move",
             [](uint16_t h) {
                 const int16_t s[2] = {1, 2}, d[2] = {3, 4};
                 return cnc_tool_move(h, s, d);
             },
             {{1, 0x2193, {0, 0, 0}, 8, 8, std::vector<uint8_t>{0, 1, 0, 2, 0, 3, 0, 4}}}, 0},
            {"cnc_reg_toolstrage",
             [](uint16_t h) {
                 const int16_t w[3] = {7, 8, 9};
                 return cnc_reg_toolstrage(h, 1, w);
             },
             {{0, 0x10D2, {0, 0, 0}, 8, 6, std::vector<uint8_t>{0, 7, 0, 8, 0xFF, 0xFF}}}, 0},
            {"cnc_magazinesrch",
             [](uint16_t h) {
                 const ToolSearchSpec s = search(80, 200, 0x1111, 0x2222);
                 results[0] = 1, results[1] = 2, results[2] = 3, results[3] = 4, results[4] = 0;
                 return cnc_magazinesrch(h, 3, &s, results);
             },
             {{0, 0x10D7, {0, 3, 0}, 8, 24,
               std::vector<uint8_t>{0, 0x50, 0, 0, 0xC8, 0, 0, 0, 0x11, 0x11, 0x22, 0x22,
                                    0, 1,    0, 2, 0,    0, 0, 3, 0,    4,    0,    0}}},
             0},
            {"cnc_toolsrch",
             [](uint16_t h) {
                 const ToolSearchSpec s = search(8, -2);
                 result = 5;
                 return cnc_toolsrch(h, 3, 1, &s, &result);
             },
             {{0, 0x10D7, {2, 3, 0}, 8, 24,
               std::vector<uint8_t>{0, 8, 0, 0, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}}},
             0},
            {"cnc_tool_srh_free_min_num", [](uint16_t h) { return cnc_tool_srh_free_min_num(h, &free_min); }, none,
             0},
        });
}

TEST_F(ToolRequests, OnlyGeometryPotSearchAndInterferenceWorkWithoutTheExtendedFunctions) {
    start();
    testsupport::expect_capability_rows(
        ctrl(), handle, "tools",
        {
            {"cnc_regtool", [](uint16_t h) { return cnc_regtool(h, 1, nullptr, nullptr); }},
            {"cnc_regtool_f2", [](uint16_t h) { return cnc_regtool_f2(h, 1, nullptr, nullptr); }},
            {"cnc_deltool", [](uint16_t h) { return cnc_deltool(h, 1, nullptr); }},
            {"cnc_rdtool", [](uint16_t h) { return cnc_rdtool(h, 1, nullptr, nullptr); }},
            {"cnc_rdtool_f2", [](uint16_t h) { return cnc_rdtool_f2(h, 1, nullptr, nullptr); }},
            {"cnc_wrtool", [](uint16_t h) { return cnc_wrtool(h, 1, nullptr); }},
            {"cnc_wrtool_f2", [](uint16_t h) { return cnc_wrtool_f2(h, 1, nullptr); }},
            {"cnc_wrtool2", [](uint16_t h) { return cnc_wrtool2(h, 1, nullptr); }},
            {"cnc_regmagazine", [](uint16_t h) { return cnc_regmagazine(h, nullptr, nullptr); }},
            {"cnc_delmagazine", [](uint16_t h) { return cnc_delmagazine(h, nullptr, nullptr); }},
            {"cnc_rdmagazine", [](uint16_t h) { return cnc_rdmagazine(h, nullptr, nullptr); }},
            {"cnc_wrmagazine", [](uint16_t h) { return cnc_wrmagazine(h, 1, 2, 3); }},
            {"cnc_rdctname", [](uint16_t h) { return cnc_rdctname(h, 1, nullptr); }},
            {"cnc_rdtlname", [](uint16_t h) { return cnc_rdtlname(h, 1, nullptr); }},
            {"cnc_rdtldspcstms", [](uint16_t h) { return cnc_rdtldspcstms(h, nullptr); }},
            {"cnc_rdspdlwaitname", [](uint16_t h) { return cnc_rdspdlwaitname(h, nullptr); }},
            {"cnc_rdcstmdecfig", [](uint16_t h) { return cnc_rdcstmdecfig(h, nullptr); }},
            {"cnc_rdtlnewstatus", [](uint16_t h) { return cnc_rdtlnewstatus(h, nullptr); }},
            {"cnc_rdtoollife_count", [](uint16_t h) { return cnc_rdtoollife_count(h, 0, nullptr); }},
            {"cnc_rdtoollife_data",
             [](uint16_t h) { return cnc_rdtoollife_data(h, 1, nullptr, ToolLifeSelect{}, nullptr); }},
            {"cnc_rdtoollifed_count", [](uint16_t h) { return cnc_rdtoollifed_count(h, 0, nullptr); }},
            {"cnc_rdtoollifed_data", [](uint16_t h) { return cnc_rdtoollifed_data(h, 0, 1, nullptr, nullptr); }},
            {"cnc_rdtoollife_tcodedata", [](uint16_t h) { return cnc_rdtoollife_tcodedata(h, 0, 0, nullptr); }},
            {"cnc_rdtlmgr_check", [](uint16_t h) { return cnc_rdtlmgr_check(h, nullptr); }},
            {"cnc_rdtoolgeom_tlm", [](uint16_t h) { return cnc_rdtoolgeom_tlm(h, 1, nullptr, nullptr); }},
            {"cnc_wrtoolgeom_tlm", [](uint16_t h) { return cnc_wrtoolgeom_tlm(h, 1, nullptr, nullptr); }},
            {"cnc_btlfpotsrh", [](uint16_t h) { return cnc_btlfpotsrh(h, 0, 0, 0, nullptr); }},
            {"cnc_rdinterference", [](uint16_t h) { return cnc_rdinterference(h, nullptr); }},
            {"cnc_tool_in", [](uint16_t h) { return cnc_tool_in(h, nullptr, nullptr); }},
            {"cnc_tool_in2", [](uint16_t h) { return cnc_tool_in2(h, nullptr); }},
            {"cnc_tool_out", [](uint16_t h) { return cnc_tool_out(h, 1, nullptr); }},
            {"cnc_tool_temp_in", [](uint16_t h) { return cnc_tool_temp_in(h, nullptr); }},
            {"cnc_tool_temp_out", [](uint16_t h) { return cnc_tool_temp_out(h, nullptr); }},
            {"cnc_rdtool_inhis", [](uint16_t h) { return cnc_rdtool_inhis(h, 1, nullptr, nullptr); }},
            {"cnc_rdtool_outhis", [](uint16_t h) { return cnc_rdtool_outhis(h, 1, nullptr, nullptr); }},
            {"cnc_rdtool_cause", [](uint16_t h) { return cnc_rdtool_cause(h, nullptr); }},
            {"cnc_srttl_getnum", [](uint16_t h) { return cnc_srttl_getnum(h, 0, 0, 0, nullptr); }},
            {"cnc_srttl_getdata", [](uint16_t h) { return cnc_srttl_getdata(h, 1, nullptr, 0, 0, 0, nullptr); }},
            {"cnc_rdtlmgr_name", [](uint16_t h) { return cnc_rdtlmgr_name(h, 0, 0, nullptr, nullptr); }},
            {"cnc_rdcstm_decfig", [](uint16_t h) { return cnc_rdcstm_decfig(h, 0, 0, nullptr, nullptr); }},
            {"cnc_rdmag_property", [](uint16_t h) { return cnc_rdmag_property(h, nullptr, nullptr); }},
            {"cnc_wrmag_property", [](uint16_t h) { return cnc_wrmag_property(h, nullptr, nullptr); }},
            {"cnc_delmag_property", [](uint16_t h) { return cnc_delmag_property(h, nullptr, nullptr); }},
            {"cnc_rdpot_property", [](uint16_t h) { return cnc_rdpot_property(h, 0, 1, nullptr, nullptr); }},
            {"cnc_wrpot_property", [](uint16_t h) { return cnc_wrpot_property(h, 0, 1, nullptr, nullptr); }},
            {"cnc_delpot_property", [](uint16_t h) { return cnc_delpot_property(h, 0, 1, nullptr); }},
            {"cnc_tool_move", [](uint16_t h) { return cnc_tool_move(h, nullptr, nullptr); }},
            {"cnc_reg_toolstrage", [](uint16_t h) { return cnc_reg_toolstrage(h, 0, nullptr); }},
            {"cnc_magazinesrch", [](uint16_t h) { return cnc_magazinesrch(h, 0, nullptr, nullptr); }},
            {"cnc_toolsrch", [](uint16_t h) { return cnc_toolsrch(h, 0, 0, nullptr, nullptr); }},
            {"cnc_tool_srh_free_min_num", [](uint16_t h) { return cnc_tool_srh_free_min_num(h, nullptr); }},
        });
}

}  // namespace
