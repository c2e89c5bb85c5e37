// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/offsets/work_fixture.h"

namespace {

using namespace offsetstest;

// Runs the offset exports of the library through a link fault sweep, one parameterized case per
// export. export_calls wraps each export in a callable that takes just the handle, so the test can
// treat them alike. The argument buffers are function-local statics: they outlive the call that
// builds the list, and entries that name the same buffer share it. Entries that write from a
// shared record therefore refill it, or its header, whenever they run. WorkSweep picks a callable
// by index, checks that it answers 0 on a fresh handle, and then gives it to the sweep.
std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static int32_t values[6] = {1, 2, 3, 4, 5, 6};
    static int32_t words[3];
    static ZofsRecord z;
    // 1032 bytes: the 8 that the header lambda fills and 1024 behind them. The calls that offer
    // the whole buffer pass sizeof range, so the length follows the array.
    static uint8_t range[8 + 4 * 32 * 8];
    static auto* rr = reinterpret_cast<ZofsRangeRecord*>(range);
    static WksftRecord shift;
    static InputRangeRecord ir;
    static MgrpRecord groups[12];
    static MgrpWriteRecord mw;
    static ActFixofsRecord act;
    static JogMdiRecord jog;
    static int16_t count;
    // Puts first, axis, last and a closing 0 into the first 8 bytes of range; header(6, 1, 7)
    // stores 6, 1, 7, 0. The bytes behind stay as an earlier entry left them.
    auto header = [](int16_t first, int16_t axis, int16_t last) {
        const int16_t h[4] = {first, axis, last, 0};
        std::memcpy(rr, h, sizeof h);
    };
    // Refills shift before fn runs, because the read entries use the same record as their output
    // and would otherwise decide what gets written. fn is captured by value, so the returned
    // callable does not depend on this call's parameter.
    auto write_shift = [](auto fn) {
        return [fn](uint16_t h) {
            shift = WksftRecord{0, -1, {4, 5, 6}};
            return fn(h);
        };
    };
    return {
        [](uint16_t h) { VolcRangeRecord r{5, 2, 6, 1, 0, 1, {}}; int32_t v[6]; return cnc_rdvolc(h, &r, v); },
        [](uint16_t h) { VolcRangeRecord r{10, 3, 12, 1, 0, 1, {}}; return cnc_wrvolc(h, &r, values); },
        [](uint16_t h) { return cnc_rdvolccomp(h, words); },
        [](uint16_t h) { return cnc_dvpunchvolc(h, 0); },
        [](uint16_t h) { return cnc_dvreadvolc(h, 0); },
        [](uint16_t h) { return cnc_rdzofs(h, 1, -1, 16, &z); },
        [](uint16_t h) { return cnc_rdzofs_bg(h, 8, -1, 16, &z); },
        [](uint16_t h) { z = ZofsRecord{1, -1, {1, 2, 3}}; return cnc_wrzofs(h, 16, &z); },
        [](uint16_t h) { return cnc_rdzofsr(h, 5, -1, 8, sizeof range, rr); },
        [](uint16_t h) { return cnc_rdzofsr_bg(h, 5, -1, 8, sizeof range, rr); },
        [header](uint16_t h) { header(6, 1, 7); return cnc_wrzofsr(h, 16, rr); },
        [](uint16_t h) { return cnc_rdzofsinfo(h, &count); },
        [](uint16_t h) { return cnc_zofs_rnge(h, 2, 3, &ir); },
        [](uint16_t h) { return cnc_rdwkcdshft(h, -1, 16, &shift); },
        [](uint16_t h) { return cnc_rdwkcdshft2(h, -1, 16, 1, &shift); },
        [](uint16_t h) { return cnc_rdwkcdshft3(h, 1, -1, 16, &shift); },
        [](uint16_t h) { return cnc_rdwkcdsfms(h, -1, 16, &shift); },
        [](uint16_t h) { return cnc_rdwkcdsfms2(h, -1, 16, 1, &shift); },
        [](uint16_t h) { return cnc_rdwkcdsfms3(h, 0, -1, 16, &shift); },
        write_shift([](uint16_t h) { return cnc_wrwkcdshft(h, 16, &shift); }),
        write_shift([](uint16_t h) { return cnc_wrwkcdshft2(h, 1, 16, &shift); }),
        write_shift([](uint16_t h) { return cnc_wrwkcdshft3(h, 0, 16, &shift); }),
        write_shift([](uint16_t h) { return cnc_wrwkcdsfms(h, 16, &shift); }),
        write_shift([](uint16_t h) { return cnc_wrwkcdsfms2(h, 1, 16, &shift); }),
        write_shift([](uint16_t h) { return cnc_wrwkcdsfms3(h, 0, 16, &shift); }),
        [](uint16_t h) { return cnc_rdwkcdshft_bg(h, -1, 16, &shift); },
        [](uint16_t h) { return cnc_wksft_rnge(h, 2, &ir); },
        [](uint16_t h) { count = 12; return cnc_rdmgrpdata(h, 0, &count, groups); },
        [](uint16_t h) { mw = MgrpWriteRecord{470, 0, 40, {}}; return cnc_wrmgrpdata(h, &mw); },
        [](uint16_t h) { return cnc_rdintchk(h, 1, -1, 5, sizeof range, rr); },
        [header](uint16_t h) { header(1, 0, 3); return cnc_wrintchk(h, 20, rr); },
        [](uint16_t h) { return cnc_rdintinfo(h, &count); },
        [](uint16_t h) { return cnc_hpccatset(h); },
        [](uint16_t h) { return cnc_hpccattune(h, 7, &count); },
        [](uint16_t h) { return cnc_hpccactfine(h, &count); },
        [](uint16_t h) { return cnc_hpccselfine(h, 9); },
        [](uint16_t h) { return cnc_rdactfixofs(h, -1, &act); },
        [](uint16_t h) { return cnc_rdfixofs(h, 1, -1, 8, sizeof range, rr); },
        [header](uint16_t h) {
            header(1, -1, 8);
            return cnc_wrfixofs(h, sizeof range, rr);
        },
        [](uint16_t h) { return cnc_rdjogmdi(h, &jog); },
        [](uint16_t h) { return cnc_wrjogmdi(h, "G01 X1"); },
        [](uint16_t h) { return cnc_wrjogmdiclr(h); },
    };
}

// Every export that takes a handle (the two that answer 1 at once do not).
constexpr size_t kExports = 42;

class WorkSweep : public OffsetsTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(WorkSweep, ExportsPassTheLinkFaultSweep) {
    close();
    const std::vector<std::function<int16_t(uint16_t)>> exports = export_calls();
    ASSERT_EQ(exports.size(), kExports);
    // The size check above keeps this index in bounds, as the parameter runs from 0 to kExports -
    // 1.
    const auto& run = exports[GetParam()];
    const uint16_t h = open();
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    testsupport::link_fault_sweep(*lib, run);
}

INSTANTIATE_TEST_SUITE_P(Exports, WorkSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
