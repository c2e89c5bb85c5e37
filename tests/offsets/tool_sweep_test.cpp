// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "nclink_cnc.h"
#include "tests/offsets/tool_fixture.h"

namespace {

using offsettest::OffsetTest;
using offsettest::TofsRange;

std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static TofsRecord one;
    static TofsRange range(8);
    static TofsInfoRecord info;
    static uint16_t info2[2];
    static InputRangeRecord input;
    static TlmsInfoRecord tlms;
    static uint8_t enable;
    static int16_t number, count;
    static OfsLengthRecord length;
    static MofsRecord mofs;
    static TlGeomSizeRecord geo[60];
    static TlGeomSizeExtRecord geo_ext[40];
    static WsetErrorRecord wset;
    static PitchRecord pitch;
    static uint16_t points;
    static PitchBlockInfoRecord blocks;
    static int32_t hi[5], hi_count;
    static uint32_t hi_info;
    return {
        [](uint16_t h) { return cnc_rdtofs(h, 1, 0, 8, &one); },
        [](uint16_t h) { return cnc_rdtofs_bg(h, 1, 0, 8, &one); },
        [](uint16_t h) { return cnc_wrtofs(h, 2, 0, 8, 55); },
        [](uint16_t h) { return cnc_rdtofsr(h, 1, -2, 4, range.length(), range.rec()); },
        [](uint16_t h) { return cnc_rdtofsr_bg(h, 1, -2, 4, range.length(), range.rec()); },
        [](uint16_t h) {
            range.header(1, -2, 4);
            return cnc_wrtofsr(h, range.length(), range.rec());
        },
        [](uint16_t h) { return cnc_rdtofsinfo(h, info2); },
        [](uint16_t h) { return cnc_rdtofsinfo2(h, &info); },
        [](uint16_t h) { return cnc_tofs_rnge(h, 3, 0, &input); },
        [](uint16_t h) { return cnc_rdtlmsinfo(h, &tlms); },
        [](uint16_t h) { return cnc_rdtofsenbl(h, &enable); },
        [](uint16_t h) { return cnc_wrtofsms(h, 5, 6); },
        [](uint16_t h) { return cnc_clrtofs(h, static_cast<uint16_t>(-2)); },
        [](uint16_t h) { return cnc_settolnum_qset(h, 12); },
        [](uint16_t h) { return cnc_setzofsnum_qset(h, 55); },
        [](uint16_t h) { return cnc_gettolnum_qset(h, &number); },
        [](uint16_t h) { return cnc_getzofsnum_qset(h, &number); },
        [](uint16_t h) { return cnc_wrtofsdrctinp(h, 4, 1, 1, 2, 3, 4, 5, 6, 7, 8); },
        [](uint16_t h) { return cnc_rdofslength(h, &length); },
        [](uint16_t h) { return cnc_rdmofs(h, 1, 0, &mofs); },
        [](uint16_t h) { return cnc_wrmofs(h, 2, 5, 1, 9); },
        [](uint16_t h) { return cnc_clrmofs(h, 3, 0); },
        [](uint16_t h) {
            count = 60;
            return cnc_rdtlgeomsize(h, 2, 1, &count, geo);
        },
        [](uint16_t h) {
            count = 60;
            return cnc_wrtlgeomsize(h, 2, 7, 1, &count, geo);
        },
        [](uint16_t h) {
            count = 40;
            return cnc_rdtlgeomsize_ext(h, 2, 1, &count, geo_ext);
        },
        [](uint16_t h) {
            count = 40;
            return cnc_wrtlgeomsize_ext(h, 2, 7, 1, &count, geo_ext);
        },
        [](uint16_t h) { return cnc_rdwseterror(h, 1, 2, 3, &wset); },
        [](uint16_t h) { return cnc_wrwseterror(h, 1, 2, 3, &wset); },
        [](uint16_t h) { return cnc_rdpitchr(h, 1, 40, 6 + 40, &pitch); },
        [](uint16_t h) {
            pitch.wFirst = 1;
            pitch.wLast = 40;
            return cnc_wrpitchr(h, 6 + 40, &pitch);
        },
        [](uint16_t h) { return cnc_rdpitchinfo(h, &points); },
        [](uint16_t h) { return cnc_rdpitchblkinfo(h, &blocks); },
        [](uint16_t h) {
            hi_count = 5;
            return cnc_rdhipitchr(h, 10, &hi_count, hi);
        },
        [](uint16_t h) {
            hi_count = 5;
            return cnc_wrhipitchr(h, 10, &hi_count, hi);
        },
        [](uint16_t h) { return cnc_rdhipitchinfo(h, &hi_info); },
    };
}

constexpr size_t kExports = 35;

class OffsetSweep : public OffsetTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(OffsetSweep, ExportPassesTheLinkFaultSweep) {
    start_full();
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

INSTANTIATE_TEST_SUITE_P(Exports, OffsetSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
