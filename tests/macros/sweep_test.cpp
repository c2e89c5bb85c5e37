// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/macros/macro_fixture.h"

namespace {

using namespace macrotest;

std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static MacroValueRecord v;
    static Range r(40);
    static double d[40];
    static uint32_t count;
    static MacroNameEntry names[2];
    static MacroNamedValue named[2];
    static MacroInfoRecord info;
    static int16_t level;
    static uint32_t n;
    static RtmIoAddress a{1, 0, 4, 2, {}};
    static uint8_t b[4];
    static RtmIoInfoRecord info2[2];
    static RtmIoRangeRecord ranges[2];
    return {
        [](uint16_t h) { return cnc_rdmacro(h, 100, 10, &v); },
        [](uint16_t h) { return cnc_wrmacro(h, 1000, 10, 1, 0); },
        [](uint16_t h) { return cnc_rdmacror(h, 500, 539, r.length(), r.rec()); },
        [](uint16_t h) {
            r.rec()->wFirst = 500;
            r.rec()->wLast = 539;
            return cnc_wrmacror(h, r.length(), r.rec());
        },
        [](uint16_t h) { return cnc_rdmacro_bg(h, 1000, 10, &v); },
        [](uint16_t h) { return cnc_wrmacro_bg(h, 1000, 10, 1, 0); },
        [](uint16_t h) { count = 2; return cnc_rdmacror2(h, 100, &count, d); },
        [](uint16_t h) { count = 2; return cnc_wrmacror2(h, 100, &count, d); },
        [](uint16_t h) { count = 2; return cnc_rdmacror2_name(h, 500, &count, names); },
        [](uint16_t h) { count = 2; return cnc_rdmacror3(h, 548, &count, named); },
        [](uint16_t h) { return cnc_rdmacroinfo(h, &info); },
        [](uint16_t h) { return cnc_rdmacrolclevel(h, &level); },
        [](uint16_t h) { return cnc_rdmacrolcval(h, 0, 1, 2, d); },
        [](uint16_t h) { return cnc_getrtmrvars(h, &n); },
        [](uint16_t h) { return cnc_getrtmrvar(h, &n); },
        [](uint16_t h) { count = 2; return cnc_rdrtmrvars(h, 1, &count, d); },
        [](uint16_t h) { count = 2; return cnc_rdrtmrvar(h, 1, &count, d); },
        [](uint16_t h) { count = 2; return cnc_wrrtmrvars(h, 1, &count, d); },
        [](uint16_t h) { count = 2; return cnc_wrrtmrvar(h, 1, &count, d); },
        [](uint16_t h) { count = 2; return cnc_getrtmioinfo(h, 0, info2, &count); },
        [](uint16_t h) { return cnc_getrtmiorngnum(h, &n); },
        [](uint16_t h) { count = 2; return cnc_rdrtmiowrenbl(h, &a, &count, b); },
        [](uint16_t h) { count = 2; return cnc_wrrtmiowrenbl(h, &a, &count, b); },
        [](uint16_t h) { return cnc_rdrtmiowrenblbit(h, &a, b); },
        [](uint16_t h) { return cnc_wrrtmiowrenblbit(h, &a, b, 1); },
        [](uint16_t h) { count = 2; return cnc_rdrtmiowrenblrng(h, ranges, 0, &count); },
        [](uint16_t h) { count = 2; return cnc_wrrtmiowrenblrng(h, ranges, 0, &count); },
    };
}

constexpr size_t kExports = 27;

class MacroSweep : public MacroTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MacroSweep, ExportPassesTheLinkFaultSweep) {
    state->system[1000] = {1, 0};
    cnc_freelibhndl(handle);
    handle = 0;
    const auto exports = export_calls();
    ASSERT_EQ(exports.size(), kExports);
    const auto& run = exports[GetParam()];
    const uint16_t h = open();
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    testsupport::link_fault_sweep(*lib, run);
}

INSTANTIATE_TEST_SUITE_P(Exports, MacroSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
