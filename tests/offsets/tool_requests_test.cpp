// The request each export of the family sends, and which exports need the
// extended-function flag.
#include <gtest/gtest.h>

#include "nclink_cnc.h"
#include "tests/offsets/tool_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using offsettest::OffsetTest;
using offsettest::TofsRange;
using testsupport::ExpectedRequest;

std::vector<uint8_t> be(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

using OffsetRequests = OffsetTest;

TEST_F(OffsetRequests, EachExportSendsItsRequest) {
    start_full();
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
    static TlGeomSizeRecord geo[3];
    static TlGeomSizeExtRecord geo_ext[3];
    static WsetErrorRecord wset;
    static PitchRecord pitch;
    static uint16_t points;
    static PitchBlockInfoRecord blocks;
    static int32_t hi[5], hi_count;
    static uint32_t hi_info;
    const std::vector<ExpectedRequest> none;
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_rdtofs", [](uint16_t h) { return cnc_rdtofs(h, 1, 0, 8, &one); }, none, 0},
            {"cnc_rdtofs_bg", [](uint16_t h) { return cnc_rdtofs_bg(h, 1, 0, 8, &one); }, none, 0},
            {"cnc_wrtofs", [](uint16_t h) { return cnc_wrtofs(h, 2, 0, 8, 55); },
             {{1, 0x2003, {2, 2, 2}, 5, 1, be({55, 3})}}, 0},
            {"cnc_rdtofsr", [](uint16_t h) { return cnc_rdtofsr(h, 1, -2, 2, range.length(), range.rec()); }, none, 0},
            {"cnc_rdtofsr_bg", [](uint16_t h) { return cnc_rdtofsr_bg(h, 1, -2, 2, range.length(), range.rec()); },
             none, 0},
            {"cnc_wrtofsr",
             [](uint16_t h) {
                 range.header(1, -2, 2);
                 return cnc_wrtofsr(h, range.length(), range.rec());
             },
             {{1, 0x2003, {1, 2, 1}, 5, 2}, {1, 0x2003, {1, 2, 2}, 5, 2}}, 0},
            {"cnc_rdtofsinfo", [](uint16_t h) { return cnc_rdtofsinfo(h, info2); }, none, 0},
            {"cnc_rdtofsinfo2", [](uint16_t h) { return cnc_rdtofsinfo2(h, &info); }, none, 0},
            {"cnc_tofs_rnge", [](uint16_t h) { return cnc_tofs_rnge(h, 3, 0, &input); }, {{0, 0x1078, {3, 2, 0}, 0, 0}},
             0},
            {"cnc_rdtlmsinfo", [](uint16_t h) { return cnc_rdtlmsinfo(h, &tlms); }, {{0, 0x0062, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_rdtofsenbl", [](uint16_t h) { return cnc_rdtofsenbl(h, &enable); }, {{0, 0x0061, {0, 0, 0}, 0, 0}},
             0},
            {"cnc_wrtofsms", [](uint16_t h) { return cnc_wrtofsms(h, 5, 6); }, {{1, 0x2098, {5, 6, 0}, 0, 0}}, 0},
            {"cnc_clrtofs", [](uint16_t h) { return cnc_clrtofs(h, static_cast<uint16_t>(-2)); },
             {{1, 0x20B3, {1, 0, 0}, 0, 0}, {1, 0x20B3, {2, 0, 0}, 0, 0}}, 0},
            {"cnc_settolnum_qset", [](uint16_t h) { return cnc_settolnum_qset(h, 12); },
             {{0, 0x108F, {12, 0, 0}, 0, 0}}, 0},
            {"cnc_setzofsnum_qset", [](uint16_t h) { return cnc_setzofsnum_qset(h, 55); },
             {{0, 0x1090, {55, 0, 0}, 0, 0}}, 0},
            {"cnc_gettolnum_qset", [](uint16_t h) { return cnc_gettolnum_qset(h, &number); }, none, 0},
            {"cnc_getzofsnum_qset", [](uint16_t h) { return cnc_getzofsnum_qset(h, &number); }, none, 0},
            {"cnc_wrtofsdrctinp", [](uint16_t h) { return cnc_wrtofsdrctinp(h, 4, 1, 1, 2, 3, 4, 5, 6, 7, -1); },
             {{1, 0x20E7, {4, 1, 1}, 5, 8,
               be({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0xFFFFFFFF, 0xFFFFFFFF})}},
             0},
            {"cnc_rdofslength", [](uint16_t h) { return cnc_rdofslength(h, &length); }, none, 0},
            {"cnc_rdmofs", [](uint16_t h) { return cnc_rdmofs(h, 1, 0, &mofs); }, none, 0},
            {"cnc_wrmofs", [](uint16_t h) { return cnc_wrmofs(h, 2, 5, 1, 9); },
             {{1, 0x212F, {2, 5, 1}, 5, 1, be({9, 3})}}, 0},
            {"cnc_clrmofs", [](uint16_t h) { return cnc_clrmofs(h, 3, 0); }, {{1, 0x2130, {3, 101, 0}, 0, 0}}, 0},
            {"cnc_rdtlgeomsize",
             [](uint16_t h) {
                 count = 3;
                 return cnc_rdtlgeomsize(h, 2, 1, &count, geo);
             },
             {{0, 0x10CE, {2, 1, 0}, 0, 60}}, 0},
            {"cnc_wrtlgeomsize",
             [](uint16_t h) {
                 count = 2;
                 return cnc_wrtlgeomsize(h, 2, 7, 1, &count, geo);
             },
             {{1, 0x2170, {2, 1, 7}, 8, 40}}, 0},
            {"cnc_rdtlgeomsize_ext",
             [](uint16_t h) {
                 count = 3;
                 return cnc_rdtlgeomsize_ext(h, 2, 1, &count, geo_ext);
             },
             {{0, 0x10CF, {2, 1, 0}, 0, 84}}, 0},
            {"cnc_wrtlgeomsize_ext",
             [](uint16_t h) {
                 count = 2;
                 return cnc_wrtlgeomsize_ext(h, 2, 7, 1, &count, geo_ext);
             },
             {{1, 0x2187, {2, 1, 7}, 8, 56}}, 0},
            {"cnc_rdwseterror", [](uint16_t h) { return cnc_rdwseterror(h, 1, 2, 3, &wset); },
             {{1, 0x2128, {1, 2, 3}, 1, 0}}, 0},
            {"cnc_wrwseterror", [](uint16_t h) { return cnc_wrwseterror(h, 1, 2, 3, &wset); },
             {{1, 0x2129, {1, 2, 3}, 8, 572}}, 0},
            {"cnc_rdpitchr", [](uint16_t h) { return cnc_rdpitchr(h, 1, 3, 9, &pitch); }, none, 0},
            {"cnc_wrpitchr",
             [](uint16_t h) {
                 pitch.wFirst = 1;
                 pitch.wLast = 3;
                 pitch.cValues[0] = -1;
                 pitch.cValues[1] = 2;
                 pitch.cValues[2] = 3;
                 return cnc_wrpitchr(h, 9, &pitch);
             },
             {{1, 0x2007, {1, 3, 0}, 1, 3, be({0xFFFFFFFF, 2, 3})}}, 0},
            {"cnc_rdpitchinfo", [](uint16_t h) { return cnc_rdpitchinfo(h, &points); }, none, 0},
            {"cnc_rdpitchblkinfo", [](uint16_t h) { return cnc_rdpitchblkinfo(h, &blocks); }, none, 0},
            {"cnc_rdhipitchr",
             [](uint16_t h) {
                 hi_count = 5;
                 return cnc_rdhipitchr(h, 10, &hi_count, hi);
             },
             {{0, 0x10C5, {10, 5, 0}, 0, 0}}, 0},
            {"cnc_wrhipitchr",
             [](uint16_t h) {
                 hi_count = 5;
                 return cnc_wrhipitchr(h, 10, &hi_count, hi);
             },
             {{1, 0x215D, {10, 5, 0}, 1, 5}}, 0},
            {"cnc_rdhipitchinfo", [](uint16_t h) { return cnc_rdhipitchinfo(h, &hi_info); },
             {{0, 0x006F, {0, 0, 0}, 1, 1}}, 0},
        });
}

TEST_F(OffsetRequests, ExactlyTheMarkedExportsNeedTheExtendedFunctions) {
    start_full();
    testsupport::expect_capability_rows(
        ctrl(), handle, "offsets",
        {
            {"cnc_rdtofs", [](uint16_t h) { return cnc_rdtofs(h, 1, 0, 8, nullptr); }},
            {"cnc_rdtofs_bg", [](uint16_t h) { return cnc_rdtofs_bg(h, 1, 0, 8, nullptr); }},
            {"cnc_wrtofs", [](uint16_t h) { return cnc_wrtofs(h, 1, 0, 8, 0); }},
            {"cnc_rdtofsr", [](uint16_t h) { return cnc_rdtofsr(h, 1, 0, 1, 12, nullptr); }},
            {"cnc_rdtofsr_bg", [](uint16_t h) { return cnc_rdtofsr_bg(h, 1, 0, 1, 12, nullptr); }},
            {"cnc_wrtofsr", [](uint16_t h) { return cnc_wrtofsr(h, 12, nullptr); }},
            {"cnc_rdtofsinfo", [](uint16_t h) { return cnc_rdtofsinfo(h, nullptr); }},
            {"cnc_rdtofsinfo2", [](uint16_t h) { return cnc_rdtofsinfo2(h, nullptr); }},
            {"cnc_tofs_rnge", [](uint16_t h) { return cnc_tofs_rnge(h, 1, 0, nullptr); }},
            {"cnc_rdtlmsinfo", [](uint16_t h) { return cnc_rdtlmsinfo(h, nullptr); }},
            {"cnc_rdtofsenbl", [](uint16_t h) { return cnc_rdtofsenbl(h, nullptr); }},
            {"cnc_wrtofsms", [](uint16_t h) { return cnc_wrtofsms(h, 0, 0); }},
            {"cnc_clrtofs", [](uint16_t h) { return cnc_clrtofs(h, 9999); }},
            {"cnc_settolnum_qset", [](uint16_t h) { return cnc_settolnum_qset(h, 1); }},
            {"cnc_setzofsnum_qset", [](uint16_t h) { return cnc_setzofsnum_qset(h, 0); }},
            {"cnc_gettolnum_qset", [](uint16_t h) { return cnc_gettolnum_qset(h, nullptr); }},
            {"cnc_getzofsnum_qset", [](uint16_t h) { return cnc_getzofsnum_qset(h, nullptr); }},
            {"cnc_wrtofsdrctinp", [](uint16_t h) { return cnc_wrtofsdrctinp(h, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0); }},
            {"cnc_rdofslength", [](uint16_t h) { return cnc_rdofslength(h, nullptr); }},
            {"cnc_rdmofs", [](uint16_t h) { return cnc_rdmofs(h, 1, 0, nullptr); }},
            {"cnc_wrmofs", [](uint16_t h) { return cnc_wrmofs(h, 1, 0, 0, 0); }},
            {"cnc_clrmofs", [](uint16_t h) { return cnc_clrmofs(h, 1, 9); }},
            {"cnc_rdtlgeomsize", [](uint16_t h) { return cnc_rdtlgeomsize(h, 0, 1, nullptr, nullptr); }},
            {"cnc_wrtlgeomsize", [](uint16_t h) { return cnc_wrtlgeomsize(h, 0, 0, 1, nullptr, nullptr); }},
            {"cnc_rdtlgeomsize_ext", [](uint16_t h) { return cnc_rdtlgeomsize_ext(h, 0, 1, nullptr, nullptr); }},
            {"cnc_wrtlgeomsize_ext", [](uint16_t h) { return cnc_wrtlgeomsize_ext(h, 0, 0, 1, nullptr, nullptr); }},
            {"cnc_rdwseterror", [](uint16_t h) { return cnc_rdwseterror(h, 0, 0, 0, nullptr); }},
            {"cnc_wrwseterror", [](uint16_t h) { return cnc_wrwseterror(h, 0, 0, 0, nullptr); }},
            {"cnc_rdpitchr", [](uint16_t h) { return cnc_rdpitchr(h, 1, 1, 7, nullptr); }},
            {"cnc_wrpitchr", [](uint16_t h) { return cnc_wrpitchr(h, 7, nullptr); }},
            {"cnc_rdpitchinfo", [](uint16_t h) { return cnc_rdpitchinfo(h, nullptr); }},
            {"cnc_rdpitchblkinfo", [](uint16_t h) { return cnc_rdpitchblkinfo(h, nullptr); }},
            {"cnc_rdhipitchr", [](uint16_t h) { return cnc_rdhipitchr(h, 0, nullptr, nullptr); }},
            {"cnc_wrhipitchr", [](uint16_t h) { return cnc_wrhipitchr(h, 0, nullptr, nullptr); }},
            {"cnc_rdhipitchinfo", [](uint16_t h) { return cnc_rdhipitchinfo(h, nullptr); }},
        });
}

}  // namespace
