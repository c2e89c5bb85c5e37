// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/tools/tool_fixture.h"

namespace {

using tooltest::ToolTest;

// Builds one callable per export. Each takes a handle and returns the export's result, so a single
// test body can drive calls whose argument lists differ widely. The lambdas capture nothing and
// work on the static buffers below, which is why those outlive the return of this function.
std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    // Every entry that passes this count sets it again inside its lambda, because the call gets
    // its address and may leave another value there, and the same callable can be run again.
    static int16_t count;
    // Static storage starts out zeroed, so a write entry run on its own sends zero records. When
    // several cases share a process it may send what an earlier read left here.
    static ToolRecord recs[6];
    static ToolRecordF2 recs_f2[6];
    static MagazineRecord mags[3];
    static MagazineKey keys[2];
    static char name[17];
    static uint16_t words[200], u16v;
    static uint32_t u32v;
    static SpindleWaitNames waits[10];
    static uint8_t bytes40[40];
    static ToolLifeDataRecord life[6];
    static ToolLifeDDataRecord life_d[6];
    static TlmgrCheckRecord check;
    static ToolGeomRecord geom[20];
    static ToolHistoryRecord hist[6];
    static ToolCauseNames causes;
    static SortedToolRecord sorted[6];
    static TlmgrNameEntry names[10];
    static MagPropertyRecord mprops[8];
    static uint32_t mnumbers[8];
    static PotPropertyRecord pots[6];
    static int16_t results[5], result;
    static ToolFreeMinNumRecord free_min;
    // The move entry passes w3 and w3 + 1, pointers to the values 1 and 2; the other entries pass
    // the start of the array.
    static const int16_t w3[3] = {1, 2, 3};
    static ToolSearchSpec search{};
    static const ToolItemValue item{8, 0, {0}};
    // The position in this list is the test parameter. An entry added here needs a higher
    // kExports, and one put in the middle renumbers the cases after it.
    return {
        [](uint16_t h) { count = 5; return cnc_regtool(h, 10, &count, recs); },
        [](uint16_t h) { count = 5; return cnc_regtool_f2(h, 10, &count, recs_f2); },
        [](uint16_t h) { count = 2; return cnc_deltool(h, 100, &count); },
        [](uint16_t h) { count = 6; return cnc_rdtool(h, 1, &count, recs); },
        [](uint16_t h) { count = 6; return cnc_rdtool_f2(h, 1, &count, recs_f2); },
        [](uint16_t h) { return cnc_wrtool(h, 3, recs); },
        [](uint16_t h) { return cnc_wrtool_f2(h, 3, recs_f2); },
        [](uint16_t h) { return cnc_wrtool2(h, 3, &item); },
        [](uint16_t h) { count = 3; return cnc_regmagazine(h, &count, mags); },
        [](uint16_t h) { count = 2; return cnc_delmagazine(h, &count, keys); },
        [](uint16_t h) {
            // The same array goes to the call and is used by other entries too, so the leading
            // numbers 1 and 2 are set afresh on each run.
            count = 2;
            mags[0] = {{1, 0, 0}};
            mags[1] = {{2, 0, 0}};
            return cnc_rdmagazine(h, &count, mags);
        },
        [](uint16_t h) { return cnc_wrmagazine(h, 1, 2, 3); },
        [](uint16_t h) { return cnc_rdctname(h, 1, name); },
        [](uint16_t h) { return cnc_rdtlname(h, 1, name); },
        [](uint16_t h) { return cnc_rdtldspcstms(h, words); },
        [](uint16_t h) { return cnc_rdspdlwaitname(h, waits); },
        [](uint16_t h) { return cnc_rdcstmdecfig(h, bytes40); },
        [](uint16_t h) { return cnc_rdtlnewstatus(h, &u32v); },
        [](uint16_t h) { return cnc_rdtoollife_count(h, 1, &u16v); },
        [](uint16_t h) { count = 6; return cnc_rdtoollife_data(h, 1, &count, ToolLifeSelect{1, 2, 0}, life); },
        [](uint16_t h) { return cnc_rdtoollifed_count(h, 1, &u16v); },
        [](uint16_t h) { count = 6; return cnc_rdtoollifed_data(h, 1, 1, &count, life_d); },
        [](uint16_t h) { return cnc_rdtoollife_tcodedata(h, 1, 2, life); },
        [](uint16_t h) { return cnc_rdtlmgr_check(h, &check); },
        [](uint16_t h) { count = 5; return cnc_rdtoolgeom_tlm(h, 1, &count, geom); },
        [](uint16_t h) { count = 5; return cnc_wrtoolgeom_tlm(h, 1, &count, geom); },
        [](uint16_t h) { u16v = 1; return cnc_btlfpotsrh(h, 1, 2, 3, &u16v); },
        [](uint16_t h) { return cnc_rdinterference(h, words); },
        [](uint16_t h) { return cnc_tool_in(h, &u16v, recs_f2); },
        [](uint16_t h) { return cnc_tool_in2(h, w3); },
        [](uint16_t h) { return cnc_tool_out(h, 2, w3); },
        [](uint16_t h) { return cnc_tool_temp_in(h, w3); },
        [](uint16_t h) { return cnc_tool_temp_out(h, w3); },
        [](uint16_t h) { count = 6; return cnc_rdtool_inhis(h, 1, &count, hist); },
        [](uint16_t h) { count = 6; return cnc_rdtool_outhis(h, 1, &count, hist); },
        [](uint16_t h) { return cnc_rdtool_cause(h, &causes); },
        [](uint16_t h) { return cnc_srttl_getnum(h, 1, 2, 3, &u16v); },
        [](uint16_t h) { count = 6; return cnc_srttl_getdata(h, 1, &count, 1, 2, 3, sorted); },
        [](uint16_t h) { count = 5; return cnc_rdtlmgr_name(h, 1, 2, &count, names); },
        [](uint16_t h) { count = 5; return cnc_rdcstm_decfig(h, 1, 2, &count, bytes40); },
        [](uint16_t h) { count = -1; return cnc_rdmag_property(h, &count, mprops); },
        [](uint16_t h) { count = 2; return cnc_wrmag_property(h, &count, mprops); },
        [](uint16_t h) {
            // Number 9 lies outside the keys 1 to 3 under which the fixture stores magazine
            // properties, and the call is still expected to return 0.
            count = 1;
            mnumbers[0] = 9;
            return cnc_delmag_property(h, &count, mnumbers);
        },
        [](uint16_t h) { count = 6; return cnc_rdpot_property(h, 0, 1, &count, pots); },
        [](uint16_t h) { count = 6; return cnc_wrpot_property(h, 0, 200, &count, pots); },
        [](uint16_t h) { count = 2; return cnc_delpot_property(h, 0, 300, &count); },
        [](uint16_t h) { return cnc_tool_move(h, w3, w3 + 1); },
        [](uint16_t h) { return cnc_reg_toolstrage(h, 0, w3); },
        [](uint16_t h) { return cnc_magazinesrch(h, 1, &search, results); },
        [](uint16_t h) { result = 0; return cnc_toolsrch(h, 1, 0, &search, &result); },
        [](uint16_t h) { return cnc_tool_srh_free_min_num(h, &free_min); },
    };
}

// Kept by hand, since the parameter range is needed before a test body has built the list.
constexpr size_t kExports = 51;

class ToolSweep : public ToolTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ToolSweep, ExportPassesTheLinkFaultSweep) {
    start();
    // start() has left a handle open. It is released here, and the 0 keeps TearDown from freeing
    // it a second time.
    cnc_freelibhndl(handle);
    handle = 0;
    const auto exports = export_calls();
    // Has to stop the test: with a shorter list the index below could reach past its end.
    ASSERT_EQ(exports.size(), kExports);
    const auto& run = exports[GetParam()];
    const uint16_t h = open();
    // A plain run comes first, because a call refused for its arguments would tell little about
    // link faults.
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    // The callable takes its handle as an argument, so the sweep can run it on handles other than
    // the one just freed.
    testsupport::link_fault_sweep(*lib, run);
}

// The range excludes its end, so the cases run from 0 to 50, one for each export.
INSTANTIATE_TEST_SUITE_P(Exports, ToolSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
