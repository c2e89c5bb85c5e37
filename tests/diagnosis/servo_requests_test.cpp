// The request each export of the family sends, as the controller logged it,
// and the capability rows.
#include <gtest/gtest.h>

#include "tests/diagnosis/servo_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using servotest::be16;
using servotest::ServoTest;
using servotest::text0;
using testsupport::ExpectedRequest;
using testsupport::RequestCase;

// Negative arguments appear in the logged request as 32-bit two's complement, so -1 is 0xFFFFFFFF
// and -2 is 0xFFFFFFFE.
constexpr uint32_t kMinus1 = 0xFFFFFFFF;

TEST_F(ServoTest, ServoBusRequests) {
    start();
    // These objects are static so that the lambdas in the table can use them without captures.
    // Each row that passes count sets it first, so no row depends on what an earlier call left
    // there.
    static int16_t count;
    static VrexAmpRecord amps[73];
    static VrexPulseModuleRecord mods[51];
    // The rows use two separate parts of this array. Records 0 and 1 hold the pattern that the
    // wrvrex_axis row sends; the rdvrex_axis row, which runs earlier, reads into records 10 and 11
    // so that it cannot overwrite them.
    static VrexAxisRecord axes[96];
    static VrexMainteRecord maint[52];
    static VrexInfoRecord info;
    static const uint16_t numbers[5] = {11, 12, 13, 14, 15};
    // Two records of 32 bytes each. Bytes that the loop does not set stay zero, matching the
    // static records, whose other fields are zero too.
    std::vector<uint8_t> axis_payload(64, 0);
    // Fills the records and the expected bytes side by side. The settings start at byte 16 of a
    // record and go out high byte first. For r = 1 and w = 3 the setting is 0x0203, so byte 32 +
    // 16 + 6 = 54 is 2 and byte 55 is 3.
    for (int r = 0; r < 2; ++r)
        for (int w = 0; w < 7; ++w) {
            axes[r].wSettings[w] = static_cast<uint16_t>(0x0100 * (r + 1) + w);
            axis_payload[32 * r + 16 + 2 * w] = static_cast<uint8_t>(r + 1);
            axis_payload[32 * r + 17 + 2 * w] = static_cast<uint8_t>(w);
        }
    // A row holds a name, the call, the requests expected in order and the expected result. The
    // argument order on the wire is not always that of the export: rdvrex_amp takes 1 and then 4
    // but sends {4, 7, 1}, while wrvrex_axis sends {2, 7, 2} as given. The count sent can also be
    // lower than the one asked for: 20 amplifiers go out as 7, and 5 maintenance records as 1. A
    // row with an empty list, such as rdvrex_info, names no request.
    testsupport::expect_requests(ctrl(), handle, {
        {"rdvrex_amp", [](uint16_t hd) { count = 20; return cnc_rdvrex_amp(hd, 1, 4, &count, amps); },
         {{0, 0x1063, {4, 7, 1}, 8, 0}}, 0},
        {"wrvrex_axis_num", [](uint16_t hd) { return cnc_wrvrex_axis_num(hd, 1, 9, 5, numbers); },
         {{1, 0x207C, {9, 2, 1}, 1, 2}}, 0},
        {"rdvrex_plsmod", [](uint16_t hd) { count = 3; return cnc_rdvrex_plsmod(hd, 2, 1, &count, mods); },
         {{0, 0x1064, {1, 3, 2}, 8, 0}}, 0},
        {"rdvrex_axis", [](uint16_t hd) { count = 2; return cnc_rdvrex_axis(hd, 1, &count, axes + 10); },
         {{0, 0x1065, {1, 2, 0}, 8, 0}}, 0},
        {"wrvrex_axis", [](uint16_t hd) { return cnc_wrvrex_axis(hd, 2, 7, 2, axes); },
         {{1, 0x207D, {2, 7, 2}, 8, 64, axis_payload}}, 0},
        {"rdvrex_mainte", [](uint16_t hd) { count = 5; return cnc_rdvrex_mainte(hd, 3, &count, maint); },
         {{0, 0x1066, {3, 1, 0}, 8, 0}}, 0},
        {"rdvrex_info", [](uint16_t hd) { return cnc_rdvrex_info(hd, &info); }, {}, 0},
        {"vrex_autoset", [](uint16_t hd) { return cnc_vrex_autoset(hd, -2); }, {{1, 0x207E, {0xFFFFFFFE, 0, 0}, 0, 0}}, 0},
        {"vrex_reset", [](uint16_t hd) { return cnc_vrex_reset(hd, 3); }, {{1, 0x207F, {3, 0, 0}, 0, 0}}, 0},
    });
    // Five numbers were passed from axis 9 on, but the request {9, 2, 1} covers two. So the
    // controller holds 11 for axis 9 and 12 for axis 10, and nothing for the other three.
    EXPECT_EQ(ssim->axis_numbers.size(), 2u);
    EXPECT_EQ((ssim->axis_numbers[{1, 9}]), 11u);
    EXPECT_EQ((ssim->axis_numbers[{1, 10}]), 12u);
}

TEST_F(ServoTest, IdentificationFtrqAndTuningRequests) {
    start();
    // The records are shared by several rows, which run in the order listed: the read rows fill
    // sid and pid, and the write rows further down send them.
    static ServoIdRecord sid;
    static SpindleIdRecord pid;
    static FtrqInfo finfo;
    static uint32_t u32v;
    static uint16_t u16v, statuses[72];
    static int16_t length;
    std::memset(&sid, 0, sizeof sid);
    std::memcpy(sid.szField1, "ABC", 3);
    // The wire form of the record is 129 bytes with szField1 at its start, so the expected payload
    // is "ABC" followed by 126 zero bytes.
    std::vector<uint8_t> sid_payload(129, 0);
    std::memcpy(sid_payload.data(), "ABC", 3);
    // Negative numbers are passed on unchanged rather than refused: -7 goes out as 0xFFFFFFF9 and
    // -3 as 0xFFFFFFFD. The wrfromspindleid row gives the length of 128 but no payload, because
    // pid holds whatever the read rows before it returned. The storecount, info and data rows of
    // the ftrq group and the tuning status row list no request.
    testsupport::expect_requests(ctrl(), handle, {
        {"rdservoid", [](uint16_t hd) { return cnc_rdservoid(hd, 1, -1, &sid); }, {{0, 0x1098, {1, kMinus1, 0}, 8, 129}}, 0},
        {"rdspindleid", [](uint16_t hd) { return cnc_rdspindleid(hd, 2, 3, &pid); }, {{0, 0x1099, {2, 3, 0}, 8, 128}}, 0},
        {"rdfromservoid", [](uint16_t hd) { return cnc_rdfromservoid(hd, 4, &sid); }, {{0, 0x109A, {4, 0, 0}, 8, 129}}, 0},
        {"rdfromspindleid", [](uint16_t hd) { return cnc_rdfromspindleid(hd, 5, &pid); },
         {{0, 0x109B, {5, 0, 0}, 8, 128}}, 0},
        {"wrfromservoid",
         [](uint16_t hd) {
             // The record is built again here because the rdservoid and rdfromservoid rows have
             // written to sid since the test began. Without this the payload would be the
             // controller's answer and not "ABC".
             std::memset(&sid, 0, sizeof sid);
             std::memcpy(sid.szField1, "ABC", 3);
             return cnc_wrfromservoid(hd, 6, &sid);
         },
         {{1, 0x20F9, {6, 0, 0}, 8, 129, sid_payload}}, 0},
        {"wrfromspindleid", [](uint16_t hd) { return cnc_wrfromspindleid(hd, -7, &pid); },
         {{1, 0x20FA, {0xFFFFFFF9, 0, 0}, 8, 128}}, 0},
        {"clrfromsvspid", [](uint16_t hd) { return cnc_clrfromsvspid(hd); }, {{1, 0x219E, {0, 0, 0}, 0, 0}}, 0},
        {"ftrq_from_save", [](uint16_t hd) { return cnc_ftrq_from_save(hd); }, {{1, 0x219B, {0, 0, 0}, 1, 0}}, 0},
        {"ftrq_from_load", [](uint16_t hd) { return cnc_ftrq_from_load(hd); }, {{1, 0x219C, {0, 0, 0}, 1, 0}}, 0},
        {"ftrq_data_copy", [](uint16_t hd) { return cnc_ftrq_data_copy(hd); }, {{1, 0x219D, {0, 0, 0}, 1, 0}}, 0},
        {"rdftrq_storecount", [](uint16_t hd) { return cnc_rdftrq_storecount(hd, 0, &u32v); }, {}, 0},
        {"rdftrq_info", [](uint16_t hd) { return cnc_rdftrq_info(hd, 0, &finfo); }, {}, 0},
        {"rdftrq_data", [](uint16_t hd) { return cnc_rdftrq_data(hd, 0, 1, &u16v, &u32v); }, {}, 0},
        {"reqsvgtung", [](uint16_t hd) { return cnc_reqsvgtung(hd, -3); }, {{1, 0x21AC, {0xFFFFFFFD, 0, 0}, 0, 0}}, 0},
        {"stopsvgtung", [](uint16_t hd) { return cnc_stopsvgtung(hd); }, {{1, 0x21AD, {0, 0, 0}, 0, 0}}, 0},
        {"rdsvgtungstat",
         [](uint16_t hd) {
             // The length is in bytes: 72 statuses of 2 bytes make 144. It is set inside the row
             // because the export gets a pointer to it.
             length = 2 * 72;
             return cnc_rdsvgtungstat(hd, &length, statuses);
         },
         {}, 0},
    });
}

TEST_F(ServoTest, LearningAndServoDataRequests) {
    start();
    static uint16_t data[3];
    static LrnInfoRecord info;
    static LrnInfoListRecord list[3];
    static LrnProfileComment comments[5];
    static int16_t count;
    static uint16_t status;
    static char buffer[64];
    static uint32_t length;
    // Texts are sent with their zero byte, so "AB" gives a length of 3 and "F" a length of 2. For
    // the two list reads the count travels as the third argument: rdlrninfol with 1, -2 and 3
    // records sends {1, 0xFFFFFFFE, 3}. The last rows but one run whole transfers, and their
    // requests are listed in call order.
    testsupport::expect_requests(ctrl(), handle, {
        {"rdlrntrnsdata", [](uint16_t hd) { return cnc_rdlrntrnsdata(hd, 1, data); }, {}, 0},
        {"rdlrninfo", [](uint16_t hd) { return cnc_rdlrninfo(hd, 3, &info); }, {{1, 0x212C, {3, 0, 0}, 8, 100}}, 0},
        {"wrlrninfo", [](uint16_t hd) { return cnc_wrlrninfo(hd, 1, 2, "AB"); }, {{1, 0x212D, {1, 2, 0}, 4, 3, text0("AB")}}, 0},
        {"clrlrncrnt", [](uint16_t hd) { return cnc_clrlrncrnt(hd); }, {{1, 0x212E, {0, 0, 0}, 0, 0}}, 0},
        {"backuplrn", [](uint16_t hd) { return cnc_backuplrn(hd); }, {{1, 0x213C, {0, 0, 0}, 0, 0}}, 0},
        {"restorlrn", [](uint16_t hd) { return cnc_restorlrn(hd); }, {{1, 0x213D, {0, 0, 0}, 0, 0}}, 0},
        {"punchlrncrnt", [](uint16_t hd) { return cnc_punchlrncrnt(hd, "F"); }, {{1, 0x213E, {0, 0, 0}, 4, 2, text0("F")}}, 0},
        {"readlrncrnt", [](uint16_t hd) { return cnc_readlrncrnt(hd, "G"); }, {{1, 0x213F, {0, 0, 0}, 4, 2, text0("G")}}, 0},
        {"stoplrntrns", [](uint16_t hd) { return cnc_stoplrntrns(hd); }, {{1, 0x2140, {0, 0, 0}, 0, 0}}, 0},
        {"statlrntrns", [](uint16_t hd) { return cnc_statlrntrns(hd); }, {{1, 0x2141, {0, 0, 0}, 0, 0}}, 0},
        {"rdlrninfol", [](uint16_t hd) { count = 3; return cnc_rdlrninfol(hd, 1, -2, &count, list); },
         {{1, 0x2147, {1, 0xFFFFFFFE, 3}, 8, 100}}, 0},
        {"rdlrnprfcmnt", [](uint16_t hd) { count = 5; return cnc_rdlrnprfcmnt(hd, 1, 0, &count, comments); },
         {{1, 0x214C, {1, 0, 5}, 8, 100}}, 0},
        {"wrlrnprf", [](uint16_t hd) { return cnc_wrlrnprf(hd, 3, 4, "P"); }, {{1, 0x214D, {3, 4, 0}, 8, 2, text0("P")}}, 0},
        {"svdtstartrd, svdtrddata, svdtendrd",
         [](uint16_t hd) {
             // The read must go start, data, end. A step that fails ends the row with its own
             // code, so the reported result shows which answer went wrong instead of a later
             // consequence.
             if (const int16_t r = cnc_svdtstartrd(hd, 2); r != 0) return r;
             // Tells the export how much room the buffer has, here 64 bytes. It must be set before
             // each data call, since the same variable also serves the write row below.
             length = sizeof buffer;
             if (const int16_t r = cnc_svdtrddata(hd, &status, &length, buffer); r != 0) return r;
             return cnc_svdtendrd(hd);
         },
         {{1, 0x2152, {2, 0, 0}, 0, 0}, {1, 0x2153, {0, 0, 0}, 4, 0}, {1, 0x2154, {0, 0, 0}, 0, 0}}, 0},
        {"svdtstartwr, svdtwrdata, svdtendwr twice",
         [](uint16_t hd) {
             // The -1 is an argument passed on to the controller, seen as kMinus1 in the request.
             // It has nothing to do with the -1 that the first end call returns.
             if (const int16_t r = cnc_svdtstartwr(hd, -1); r != 0) return r;
             length = 4;
             if (const int16_t r = cnc_svdtwrdata(hd, &status, &length, "DATA"); r != 0) return r;
             // Ending a write takes two calls, and the first must answer -1. Any other answer is
             // moved by 100, so that an unexpected 0 comes out as 100 and cannot pass for the
             // expected result 0. The cast keeps the type equal to the other returns, which a
             // lambda without a declared return type needs.
             if (const int16_t r = cnc_svdtendwr(hd); r != -1) return static_cast<int16_t>(100 + r);
             // This second call finishes the write and must give 0. The expected list holds 0x2157
             // once, so the two end calls together send a single request.
             return cnc_svdtendwr(hd);
         },
         {{1, 0x2155, {kMinus1, 0, 0}, 0, 0}, {1, 0x2156, {0, 0, 0}, 4, 0}, {1, 0x2157, {0, 0, 0}, 0, 0}}, 0},
        {"svdtstopexec", [](uint16_t hd) { return cnc_svdtstopexec(hd); }, {{1, 0x2158, {0, 0, 0}, 0, 0}}, 0},
    });
}

TEST_F(ServoTest, PtTableRequests) {
    servotest::ServoSetup setup;
    // Two paths make indexes 0 and 1 of the flags count, and selector 1 lets the download row
    // start.
    setup.paths = 2;
    setup.selector = 1;
    start(setup);
    // The first two entries are valid flags for the two paths. The 7 and the 3 belong to no path
    // of this node and must still appear in the 20 bytes sent.
    static const int16_t flags[10] = {1, 0, 7, 0, 0, 0, 0, 0, 0, 3};
    static uint16_t w1[10], w2[10];
    static uint32_t values[10], alarm, u32v;
    // The sizes are those of the two text fields in the alarm answer: 4 bytes of alarm number, 242
    // and 130 add up to the 376 in its row.
    static char t1[242], t2[130];
    static PtAxisTableStatus ax;
    static PtSpindleTableStatus sp;
    static PtAuxFuncTableStatus af;
    // The conversion info row expects 80 bytes, which is ten 16-bit words, ten 32-bit values and
    // ten more words: 20 + 40 + 20. The three table status rows list no request; their data comes
    // from the node's data tables. The download row lists one request for its three calls, so the
    // bytes themselves are checked after the table.
    testsupport::expect_requests(ctrl(), handle, {
        {"startptcnv", [](uint16_t hd) { return cnc_startptcnv(hd, flags); },
         {{0, 0x10C1, {0, 0, 0}, 8, 20, be16({1, 0, 7, 0, 0, 0, 0, 0, 0, 3})}}, 0},
        {"rdptcnvinfo", [](uint16_t hd) { return cnc_rdptcnvinfo(hd, w1, values, w2); }, {{0, 0x10C2, {0, 0, 0}, 8, 80}}, 0},
        {"rdptcnvalm", [](uint16_t hd) { return cnc_rdptcnvalm(hd, &alarm, t1, t2); }, {{0, 0x10C3, {0, 0, 0}, 8, 376}}, 0},
        {"rdptexedistalm", [](uint16_t hd) { return cnc_rdptexedistalm(hd, &u32v); }, {{0, 0x10C4, {0, 0, 0}, 8, 4}}, 0},
        {"rdptaxitablestatus", [](uint16_t hd) { return cnc_rdptaxitablestatus(hd, 0, 1, &ax); }, {}, 0},
        {"rdptsptablestatus", [](uint16_t hd) { return cnc_rdptsptablestatus(hd, 0, 1, &sp); }, {}, 0},
        {"rdptaxfunctablestatus", [](uint16_t hd) { return cnc_rdptaxfunctablestatus(hd, 0, &af); }, {}, 0},
        {"clrptdata", [](uint16_t hd) { return cnc_clrptdata(hd); }, {{1, 0x21A5, {0, 0, 0}, 0, 0}}, 0},
        {"ptlink", [](uint16_t hd) { return cnc_ptlink(hd, -1); }, {{1, 0x21A6, {kMinus1, 0, 0}, 0, 2}}, 0},
        {"ptdwnstart, ptdownload, ptdwnend",
         [](uint16_t hd) {
             // Stops at the first failure, since data and end without a started download would
             // only answer 1 and hide the real cause.
             if (const int16_t r = cnc_ptdwnstart(hd); r != 0) return r;
             uint32_t n = 3;
             if (const int16_t r = cnc_ptdownload(hd, &n, "ABC"); r != 0) return r;
             return cnc_ptdwnend(hd);
         },
         {{3, 0x306C, {0, 0, 0}, 4, 0}}, 0},
    });
    // Looks at what arrived and not at the log: the three bytes sent by the last row, then the
    // closing characters added after the data.
    EXPECT_EQ(std::string(ssim->pt_download.begin(), ssim->pt_download.end()), "ABC%\n%");
}

// With dwExtFunc clear exactly the rows that say so give 6; null records give 5 elsewhere.
TEST_F(ServoTest, CapabilityRows) {
    start();
    // Turns an export that takes just the handle into a row's call. The pointer f is captured by
    // value because the returned lambda runs after h0 has returned.
    auto h0 = [](int16_t (*f)(uint16_t)) { return [f](uint16_t hd) { return f(hd); }; };
    // The rows pass null wherever an export takes a pointer, so a call that gets beyond the
    // capability check has no record to work on. A new export of the family needs a row here with
    // its full name.
    testsupport::expect_capability_rows(ctrl(), handle, "servo", {
        {"cnc_rdvrex_amp", [](uint16_t hd) { return cnc_rdvrex_amp(hd, 1, 1, nullptr, nullptr); }},
        {"cnc_wrvrex_axis_num", [](uint16_t hd) { return cnc_wrvrex_axis_num(hd, 1, 1, 1, nullptr); }},
        {"cnc_rdvrex_plsmod", [](uint16_t hd) { return cnc_rdvrex_plsmod(hd, 1, 1, nullptr, nullptr); }},
        {"cnc_rdvrex_axis", [](uint16_t hd) { return cnc_rdvrex_axis(hd, 1, nullptr, nullptr); }},
        {"cnc_wrvrex_axis", [](uint16_t hd) { return cnc_wrvrex_axis(hd, 1, 0, 1, nullptr); }},
        {"cnc_rdvrex_mainte", [](uint16_t hd) { return cnc_rdvrex_mainte(hd, 1, nullptr, nullptr); }},
        {"cnc_rdvrex_info", [](uint16_t hd) { return cnc_rdvrex_info(hd, nullptr); }},
        {"cnc_vrex_autoset", [](uint16_t hd) { return cnc_vrex_autoset(hd, 0); }},
        {"cnc_vrex_reset", [](uint16_t hd) { return cnc_vrex_reset(hd, 0); }},
        {"cnc_rdservoid", [](uint16_t hd) { return cnc_rdservoid(hd, 0, 0, nullptr); }},
        {"cnc_rdspindleid", [](uint16_t hd) { return cnc_rdspindleid(hd, 0, 0, nullptr); }},
        {"cnc_rdfromservoid", [](uint16_t hd) { return cnc_rdfromservoid(hd, 0, nullptr); }},
        {"cnc_rdfromspindleid", [](uint16_t hd) { return cnc_rdfromspindleid(hd, 0, nullptr); }},
        {"cnc_wrfromservoid", [](uint16_t hd) { return cnc_wrfromservoid(hd, 0, nullptr); }},
        {"cnc_wrfromspindleid", [](uint16_t hd) { return cnc_wrfromspindleid(hd, 0, nullptr); }},
        {"cnc_clrfromsvspid", h0(cnc_clrfromsvspid)},
        {"cnc_ftrq_from_save", h0(cnc_ftrq_from_save)},
        {"cnc_ftrq_from_load", h0(cnc_ftrq_from_load)},
        {"cnc_ftrq_data_copy", h0(cnc_ftrq_data_copy)},
        {"cnc_rdftrq_storecount", [](uint16_t hd) { return cnc_rdftrq_storecount(hd, 0, nullptr); }},
        {"cnc_rdftrq_info", [](uint16_t hd) { return cnc_rdftrq_info(hd, 0, nullptr); }},
        {"cnc_rdftrq_data", [](uint16_t hd) { return cnc_rdftrq_data(hd, 0, 1, nullptr, nullptr); }},
        {"cnc_reqsvgtung", [](uint16_t hd) { return cnc_reqsvgtung(hd, 0); }},
        {"cnc_stopsvgtung", h0(cnc_stopsvgtung)},
        {"cnc_rdsvgtungstat", [](uint16_t hd) { return cnc_rdsvgtungstat(hd, nullptr, nullptr); }},
        {"cnc_rdlrntrnsdata", [](uint16_t hd) { return cnc_rdlrntrnsdata(hd, 0, nullptr); }},
        {"cnc_rdlrninfo", [](uint16_t hd) { return cnc_rdlrninfo(hd, 0, nullptr); }},
        {"cnc_wrlrninfo", [](uint16_t hd) { return cnc_wrlrninfo(hd, 0, 0, nullptr); }},
        {"cnc_clrlrncrnt", h0(cnc_clrlrncrnt)},
        {"cnc_backuplrn", h0(cnc_backuplrn)},
        {"cnc_restorlrn", h0(cnc_restorlrn)},
        {"cnc_punchlrncrnt", [](uint16_t hd) { return cnc_punchlrncrnt(hd, nullptr); }},
        {"cnc_readlrncrnt", [](uint16_t hd) { return cnc_readlrncrnt(hd, nullptr); }},
        {"cnc_stoplrntrns", h0(cnc_stoplrntrns)},
        {"cnc_statlrntrns", h0(cnc_statlrntrns)},
        {"cnc_rdlrninfol", [](uint16_t hd) { return cnc_rdlrninfol(hd, 0, 0, nullptr, nullptr); }},
        {"cnc_rdlrnprfcmnt", [](uint16_t hd) { return cnc_rdlrnprfcmnt(hd, 0, 0, nullptr, nullptr); }},
        {"cnc_wrlrnprf", [](uint16_t hd) { return cnc_wrlrnprf(hd, 0, 0, nullptr); }},
        {"cnc_svdtstartrd", [](uint16_t hd) {
             // The start has no pointer to refuse, so it can really open a transfer. The end call
             // closes it again before the next row, and its answer is dropped: the row is about
             // the start's result.
             const int16_t r = cnc_svdtstartrd(hd, 0);
             cnc_svdtendrd(hd);
             return r;
         }},
        {"cnc_svdtrddata", [](uint16_t hd) { return cnc_svdtrddata(hd, nullptr, nullptr, nullptr); }},
        {"cnc_svdtendrd", h0(cnc_svdtendrd)},
        {"cnc_svdtstartwr", [](uint16_t hd) {
             // As for the read, the start's result is kept and the end call is there just to clean
             // up.
             const int16_t r = cnc_svdtstartwr(hd, 0);
             cnc_svdtendwr(hd);
             return r;
         }},
        {"cnc_svdtwrdata", [](uint16_t hd) { return cnc_svdtwrdata(hd, nullptr, nullptr, nullptr); }},
        {"cnc_svdtendwr", h0(cnc_svdtendwr)},
        {"cnc_svdtstopexec", h0(cnc_svdtstopexec)},
        {"cnc_startptcnv", [](uint16_t hd) { return cnc_startptcnv(hd, nullptr); }},
        {"cnc_rdptcnvinfo", [](uint16_t hd) { return cnc_rdptcnvinfo(hd, nullptr, nullptr, nullptr); }},
        {"cnc_rdptcnvalm", [](uint16_t hd) { return cnc_rdptcnvalm(hd, nullptr, nullptr, nullptr); }},
        {"cnc_rdptexedistalm", [](uint16_t hd) { return cnc_rdptexedistalm(hd, nullptr); }},
        {"cnc_rdptaxitablestatus", [](uint16_t hd) { return cnc_rdptaxitablestatus(hd, 0, 1, nullptr); }},
        {"cnc_rdptsptablestatus", [](uint16_t hd) { return cnc_rdptsptablestatus(hd, 0, 1, nullptr); }},
        {"cnc_rdptaxfunctablestatus", [](uint16_t hd) { return cnc_rdptaxfunctablestatus(hd, 0, nullptr); }},
        {"cnc_clrptdata", h0(cnc_clrptdata)},
        {"cnc_ptdwnstart", h0(cnc_ptdwnstart)},
        {"cnc_ptdownload", [](uint16_t hd) { return cnc_ptdownload(hd, nullptr, nullptr); }},
        {"cnc_ptdwnend", h0(cnc_ptdwnend)},
        {"cnc_ptlink", [](uint16_t hd) { return cnc_ptlink(hd, 0); }},
    });
}

}  // namespace
