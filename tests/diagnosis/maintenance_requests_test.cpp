// The request each export sends, which exports need the extended-function
// flag, and how passwords travel.
#include <gtest/gtest.h>

#include <string>

#include "src/maintenance/protection.h"
#include "tests/diagnosis/maintenance_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using maintest::MaintenanceTest;
using testsupport::ExpectedRequest;

constexpr uint32_t kMinus1 = 0xFFFFFFFFu;
const MdgAlarmKey kKey{5000, 1, 2, 3, 4};

std::vector<uint8_t> key_area() {
    std::vector<uint8_t> v(1616, 0);
    const uint8_t head[12] = {0, 0, 0x13, 0x88, 0, 1, 0, 2, 0, 3, 0, 4};
    std::copy(head, head + 12, v.begin());
    return v;
}

using MaintenanceRequests = MaintenanceTest;

TEST_F(MaintenanceRequests, EachExportSendsItsRequest) {
    start();
    static MddInfoRecord info;
    static uint16_t u16a, u16b;
    static uint32_t u32a, u32b;
    static int32_t count, values[12];
    static MdgAlarmKey keys[20];
    static MdgMessageRecord messages[4];
    static MdgFlowRecord flow;
    static MdgDetailMessageRecord detail;
    static MdgAlarmViewRecord view;
    static MdgWaveRecord wave;
    static MdgLevelRecord levels;
    static RemoteDiagnosisRecord diag;
    static WvtSystemRecord sys;
    static WvtDataRecord data;
    static WvtParamEntry entries[4], entry;
    static WvtTransferRecord transfer;
    static uint8_t bytes[256];
    static int16_t start_no, end_no, length;
    static const uint32_t pair[2] = {0x01020304, 6};
    std::vector<uint8_t> transfer_payload(144, 0);
    transfer_payload[3] = 1;
    for (int i = 0; i < 4; ++i) transfer_payload[4 + i] = static_cast<uint8_t>(0x0A + i);
    for (int i = 0; i < 130; ++i) transfer_payload[8 + i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> cb_wire = {0x03, 0xE8, 0, 0, 0, 0, 0, 7, 0x03, 0xE9, 0, 0, 0, 0, 0, 8};
    const std::vector<ExpectedRequest> none;
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_mdd_unlock", [](uint16_t h) { return cnc_mdd_unlock(h, 5, ""); }, {{1, 0x21C5, {5, 0, 0}, 4, 16}}, 0},
            {"cnc_mdd_lock", [](uint16_t h) { return cnc_mdd_lock(h, -1); }, {{1, 0x21C6, {kMinus1, 0, 0}, 0, 0}}, 0},
            {"cnc_mdd_setpassword", [](uint16_t h) { return cnc_mdd_setpassword(h, 2, "pw"); },
             {{1, 0x21C7, {2, 0, 0}, 4, 16}}, 0},
            {"cnc_mdd_register", [](uint16_t h) { return cnc_mdd_register(h, 3); }, {{1, 0x21C8, {3, 0, 0}, 0, 0}}, 0},
            {"cnc_mdd_rdinfo", [](uint16_t h) { return cnc_mdd_rdinfo(h, 4, &info); },
             {{1, 0x21C9, {4, 0, 0}, 1, 11, std::vector<uint8_t>(44, 0)}}, 0},
            {"cnc_mdd_setswitch 0xFFFF", [](uint16_t h) { return cnc_mdd_setswitch(h, -1, 0xFFFF); },
             {{1, 0x21CA, {kMinus1, 65535, 0}, 0, 0}}, 0},
            {"cnc_mdd_getswitch", [](uint16_t h) { return cnc_mdd_getswitch(h, 6, &u16a); },
             {{1, 0x21CB, {6, 0, 0}, 4, 2, std::vector<uint8_t>{0, 0}}}, 0},
            {"cnc_rdope_lvl", [](uint16_t h) { return cnc_rdope_lvl(h, &u16a); }, {{0, 0x106F, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_prot_pswinp", [](uint16_t h) { return cnc_prot_pswinp(h, ""); }, {{0, 0x1070, {0, 0, 0}, 4, 9}}, 0},
            {"cnc_prot_pswcan", [](uint16_t h) { return cnc_prot_pswcan(h); }, {{0, 0x1071, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_prot_pswchg", [](uint16_t h) { return cnc_prot_pswchg(h, -2, "", "n", "n"); },
             {{0, 0x1072, {0xFFFFFFFEu, 0, 0}, 4, 24}}, 0},
            {"cnc_prot_pswinit", [](uint16_t h) { return cnc_prot_pswinit(h, 3); }, {{0, 0x1073, {3, 0, 0}, 0, 0}}, 0},
            {"cnc_rdprt_lvl", [](uint16_t h) { return cnc_rdprt_lvl(h, 2, &u16a, &u16b); },
             {{0, 0x1074, {2, 0, 0}, 0, 0}}, 0},
            {"cnc_wrprt_lvl", [](uint16_t h) { return cnc_wrprt_lvl(h, 1, -1, 3); },
             {{0, 0x1075, {1, kMinus1, 3}, 0, 0}}, 0},
            {"cnc_rdprt_data", [](uint16_t h) { return cnc_rdprt_data(h, 7, &u16a); }, {{0, 0x1076, {7, 0, 0}, 0, 0}}, 0},
            {"cnc_mdg_rdalmnum", [](uint16_t h) { return cnc_mdg_rdalmnum(h, &u32a); }, {{1, 0x21DB, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_mdg_rdalminfo",
             [](uint16_t h) {
                 count = 2;
                 return cnc_mdg_rdalminfo(h, 1, &count, keys);
             },
             {{1, 0x21DC, {1, 2, 0}, 8, 0}}, 0},
            {"cnc_mdg_rdmsg", [](uint16_t h) { return cnc_mdg_rdmsg(h, &kKey, messages); },
             {{1, 0x21DD, {0, 0, 0}, 8, 1616, key_area()}}, 0},
            {"cnc_mdg_rdflow", [](uint16_t h) { return cnc_mdg_rdflow(h, -1, 2, &kKey, &flow); },
             {{1, 0x21DE, {kMinus1, 2, 0}, 8, 1616, key_area()}}, 0},
            {"cnc_mdg_rddtmsg", [](uint16_t h) { return cnc_mdg_rddtmsg(h, 3, &kKey, &detail); },
             {{1, 0x21DF, {3, 0, 0}, 8, 1616, key_area()}}, 0},
            {"cnc_mdg_rdmsgnum", [](uint16_t h) { return cnc_mdg_rdmsgnum(h, -1, &u32a); },
             {{1, 0x21E0, {kMinus1, 0, 0}, 0, 0}}, 0},
            {"cnc_mdg_msgsrch", [](uint16_t h) { return cnc_mdg_msgsrch(h, 2, 77, &u32a); },
             {{1, 0x21E1, {2, 77, 0}, 0, 0}}, 0},
            {"cnc_mdg_rdmsgordr",
             [](uint16_t h) {
                 count = 2;
                 return cnc_mdg_rdmsgordr(h, 1, 0, &count, messages);
             },
             {{1, 0x21E2, {1, 0, 2}, 8, 0}}, 0},
            {"cnc_mdg_rdcontinfo", [](uint16_t h) { return cnc_mdg_rdcontinfo(h, &u16a, &u32a, &u32b, keys); },
             {{1, 0x21E3, {0, 0, 0}, 8, 0}}, 0},
            {"cnc_mdg_rdorderalmno", [](uint16_t h) { return cnc_mdg_rdorderalmno(h, &kKey, &u32a); },
             {{1, 0x21E4, {0, 0, 0}, 8, 1616, key_area()}}, 0},
            {"cnc_mdg_rdlatchedalm", [](uint16_t h) { return cnc_mdg_rdlatchedalm(h, &kKey, &u16a); },
             {{1, 0x21E5, {0, 0, 0}, 8, 1616, key_area()}}, 0},
            {"cnc_mdg_monistat", [](uint16_t h) { return cnc_mdg_monistat(h, &u16a); }, {{1, 0x21E8, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_mdg_moniclear", [](uint16_t h) { return cnc_mdg_moniclear(h); }, {{1, 0x21E9, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_mdg_rdalminfoview by request", [](uint16_t h) { return cnc_mdg_rdalminfoview(h, 101, 2, 1, &view); },
             {{1, 0x21E6, {101, 2, 0}, 8, 0}}, 0},
            {"cnc_mdg_rdalminfoview direct", [](uint16_t h) { return cnc_mdg_rdalminfoview(h, 1, 0, 1, &view); }, none, 0},
            {"cnc_mdg_rdwvdata pages of 125 and 40", [](uint16_t h) { return cnc_mdg_rdwvdata(h, 3, 1, &wave); },
             {{1, 0x21E7, {3, 1, 1}, 8, 0}, {1, 0x21E7, {3, 1, 2}, 8, 0}}, 0},
            {"cnc_mdg_rdheatsimlt", [](uint16_t h) { return cnc_mdg_rdheatsimlt(h, 0, 1, 6, &levels); }, none, 0},
            {"cnc_mdg_rdloadlvl", [](uint16_t h) { return cnc_mdg_rdloadlvl(h, 1, 1, 6, &levels); }, none, 0},
            {"cnc_pdf_startrmtdgn", [](uint16_t h) { return cnc_pdf_startrmtdgn(h, -1, 5, &diag); },
             {{1, 0x20F1, {kMinus1, 5, 0}, 8, 52, std::vector<uint8_t>(52, 0)}}, 0},
            {"cnc_pdf_stoprmtdgn", [](uint16_t h) { return cnc_pdf_stoprmtdgn(h, 2, -3); },
             {{1, 0x20F2, {2, 0xFFFFFFFDu, 0}, 1, 0}}, 0},
            {"cnc_pdf_rdrmtdgn", [](uint16_t h) { return cnc_pdf_rdrmtdgn(h, 4, &u16a, &diag); },
             {{1, 0x20F3, {4, 0, 0}, 8, 52, std::vector<uint8_t>(52, 0)}}, 0},
            {"cnc_pdf_chginquiry", [](uint16_t h) { return cnc_pdf_chginquiry(h, 1, 2); },
             {{1, 0x20F4, {1, 2, 0}, 1, 0}}, 0},
            {"cnc_wvtinit", [](uint16_t h) { return cnc_wvtinit(h, 2, values); }, {{1, 0x20C4, {2, 0, 0}, 8, 0}}, 0},
            {"cnc_wvtchkalm", [](uint16_t h) { return cnc_wvtchkalm(h, 1, &u32a); }, none, 0},
            {"cnc_wvtsysdt", [](uint16_t h) { return cnc_wvtsysdt(h, 1, 9, &sys); }, {{1, 0x20C5, {1, 9, 0}, 8, 0}}, 0},
            {"cnc_wvtgetstart", [](uint16_t h) { return cnc_wvtgetstart(h, 3, 4, 5, pair); },
             {{1, 0x20C6, {3, 4, 5}, 8, 8, std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 6}}}, 0},
            {"cnc_wvtget", [](uint16_t h) { return cnc_wvtget(h, 3, 4, 2, &data); }, none, 0},
            {"cnc_wvtgetend", [](uint16_t h) { return cnc_wvtgetend(h, 3, 4, 5); }, {{1, 0x20C7, {3, 4, 5}, 8, 0}}, 0},
            {"cnc_wvtprmpage", [](uint16_t h) { return cnc_wvtprmpage(h, 0, 1, 2, 3, entries); },
             {{1, 0x20C8, {0, 1, 2}, 8, 3, std::vector<uint8_t>(3, 0)}}, 0},
            {"cnc_wrwvtprm",
             [](uint16_t h) {
                 entry = {0x11223344, 0x5566, 7, 8};
                 return cnc_wrwvtprm(h, 0, 1, 2, &entry);
             },
             {{1, 0x20C9, {0, 1, 2}, 8, 8, std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 7, 8}}}, 0},
            {"cnc_rdwvtprmtp",
             [](uint16_t h) {
                 transfer.iUnit = 1;
                 transfer.dwValue = 0x0A0B0C0D;
                 for (int i = 0; i < 130; ++i) transfer.cData[i] = static_cast<uint8_t>(i);
                 transfer.cPad[0] = transfer.cPad[1] = 0xEE;
                 return cnc_rdwvtprmtp(h, &transfer);
             },
             {{1, 0x20CA, {0, 0, 0}, 8, 144, transfer_payload}}, 0},
            {"cnc_wrwvtprmtp", [](uint16_t h) { return cnc_wrwvtprmtp(h, &transfer); },
             {{1, 0x20CB, {0, 0, 0}, 8, 144, transfer_payload}}, 0},
            {"cnc_wvtiochanl", [](uint16_t h) { return cnc_wvtiochanl(h, &u32a); },
             {{1, 0x20E3, {0, 0, 0}, 8, 4, std::vector<uint8_t>(4, 0)}}, 0},
            {"cnc_rdcbmem", [](uint16_t h) { return cnc_rdcbmem(h, 16, 100, bytes); }, none, 0},
            {"cnc_wrcbmem", [](uint16_t h) { return cnc_wrcbmem(h, 16, 100, bytes); }, none, 0},
            {"cnc_rdcbprm",
             [](uint16_t h) {
                 start_no = 1000, end_no = 1001, length = 16;
                 return cnc_rdcbprm(h, &start_no, 0, &end_no, &length, bytes);
             },
             {{0, 0x105A, {1000, 1001, 0}, 8, 16}}, 0},
            {"cnc_wrcbprm",
             [](uint16_t h) {
                 const uint16_t recs[8] = {1000, 0, 7, 0, 1001, 0, 8, 0};
                 std::memcpy(bytes, recs, sizeof recs);
                 length = 16;
                 return cnc_wrcbprm(h, &length, bytes);
             },
             {{1, 0x2070, {0, 0, 0}, 8, 16, cb_wire}}, 0},
        });
}

TEST_F(MaintenanceRequests, OnlyTheRowsThatSaySoNeedTheExtendedFunctions) {
    start();
    auto n = [](auto f) { return [f](uint16_t h) -> int16_t { return f(h); }; };
    testsupport::expect_capability_rows(
        ctrl(), handle, "maintenance",
        {
            {"cnc_mdd_unlock", n([](uint16_t h) { return cnc_mdd_unlock(h, 0, nullptr); })},
            {"cnc_mdd_lock", n([](uint16_t h) { return cnc_mdd_lock(h, 0); })},
            {"cnc_mdd_setpassword", n([](uint16_t h) { return cnc_mdd_setpassword(h, 0, nullptr); })},
            {"cnc_mdd_register", n([](uint16_t h) { return cnc_mdd_register(h, 0); })},
            {"cnc_mdd_rdinfo", n([](uint16_t h) { return cnc_mdd_rdinfo(h, 0, nullptr); })},
            {"cnc_mdd_setswitch", n([](uint16_t h) { return cnc_mdd_setswitch(h, 0, 1); })},
            {"cnc_mdd_getswitch", n([](uint16_t h) { return cnc_mdd_getswitch(h, 0, nullptr); })},
            {"cnc_rdope_lvl", n([](uint16_t h) { return cnc_rdope_lvl(h, nullptr); })},
            {"cnc_prot_pswinp", n([](uint16_t h) { return cnc_prot_pswinp(h, nullptr); })},
            {"cnc_prot_pswcan", n([](uint16_t h) { return cnc_prot_pswcan(h); })},
            {"cnc_prot_pswchg", n([](uint16_t h) { return cnc_prot_pswchg(h, 0, nullptr, nullptr, nullptr); })},
            {"cnc_prot_pswinit", n([](uint16_t h) { return cnc_prot_pswinit(h, 0); })},
            {"cnc_rdprt_lvl", n([](uint16_t h) { return cnc_rdprt_lvl(h, 0, nullptr, nullptr); })},
            {"cnc_wrprt_lvl", n([](uint16_t h) { return cnc_wrprt_lvl(h, 0, 0, 0); })},
            {"cnc_rdprt_data", n([](uint16_t h) { return cnc_rdprt_data(h, 0, nullptr); })},
            {"cnc_mdg_rdalmnum", n([](uint16_t h) { return cnc_mdg_rdalmnum(h, nullptr); })},
            {"cnc_mdg_rdalminfo", n([](uint16_t h) { return cnc_mdg_rdalminfo(h, 0, nullptr, nullptr); })},
            {"cnc_mdg_rdmsg", n([](uint16_t h) { return cnc_mdg_rdmsg(h, nullptr, nullptr); })},
            {"cnc_mdg_rdflow", n([](uint16_t h) { return cnc_mdg_rdflow(h, 0, 0, nullptr, nullptr); })},
            {"cnc_mdg_rddtmsg", n([](uint16_t h) { return cnc_mdg_rddtmsg(h, 0, nullptr, nullptr); })},
            {"cnc_mdg_rdmsgnum", n([](uint16_t h) { return cnc_mdg_rdmsgnum(h, 0, nullptr); })},
            {"cnc_mdg_msgsrch", n([](uint16_t h) { return cnc_mdg_msgsrch(h, 0, 0, nullptr); })},
            {"cnc_mdg_rdmsgordr", n([](uint16_t h) { return cnc_mdg_rdmsgordr(h, 0, 0, nullptr, nullptr); })},
            {"cnc_mdg_rdcontinfo", n([](uint16_t h) { return cnc_mdg_rdcontinfo(h, nullptr, nullptr, nullptr, nullptr); })},
            {"cnc_mdg_rdorderalmno", n([](uint16_t h) { return cnc_mdg_rdorderalmno(h, nullptr, nullptr); })},
            {"cnc_mdg_rdlatchedalm", n([](uint16_t h) { return cnc_mdg_rdlatchedalm(h, nullptr, nullptr); })},
            {"cnc_mdg_monistat", n([](uint16_t h) { return cnc_mdg_monistat(h, nullptr); })},
            {"cnc_mdg_moniclear", n([](uint16_t h) { return cnc_mdg_moniclear(h); })},
            {"cnc_mdg_rdalminfoview", n([](uint16_t h) { return cnc_mdg_rdalminfoview(h, 1, 0, 1, nullptr); })},
            {"cnc_mdg_rdwvdata", n([](uint16_t h) { return cnc_mdg_rdwvdata(h, 0, 0, nullptr); })},
            {"cnc_mdg_rdheatsimlt", n([](uint16_t h) { return cnc_mdg_rdheatsimlt(h, 0, 1, 6, nullptr); })},
            {"cnc_mdg_rdloadlvl", n([](uint16_t h) { return cnc_mdg_rdloadlvl(h, 0, 1, 6, nullptr); })},
            {"cnc_pdf_startrmtdgn", n([](uint16_t h) { return cnc_pdf_startrmtdgn(h, 0, 0, nullptr); })},
            {"cnc_pdf_stoprmtdgn", n([](uint16_t h) { return cnc_pdf_stoprmtdgn(h, 0, 0); })},
            {"cnc_pdf_rdrmtdgn", n([](uint16_t h) { return cnc_pdf_rdrmtdgn(h, 0, nullptr, nullptr); })},
            {"cnc_pdf_chginquiry", n([](uint16_t h) { return cnc_pdf_chginquiry(h, 0, 0); })},
            {"cnc_wvtinit", n([](uint16_t h) { return cnc_wvtinit(h, 0, nullptr); })},
            {"cnc_wvtchkalm", n([](uint16_t h) { return cnc_wvtchkalm(h, 0, nullptr); })},
            {"cnc_wvtsysdt", n([](uint16_t h) { return cnc_wvtsysdt(h, 0, 0, nullptr); })},
            {"cnc_wvtgetstart", n([](uint16_t h) { return cnc_wvtgetstart(h, 0, 0, 0, nullptr); })},
            {"cnc_wvtget", n([](uint16_t h) { return cnc_wvtget(h, 0, 0, 0, nullptr); })},
            {"cnc_wvtgetend", n([](uint16_t h) { return cnc_wvtgetend(h, 0, 0, 0); })},
            {"cnc_wvtprmpage", n([](uint16_t h) { return cnc_wvtprmpage(h, 0, 0, 0, 1, nullptr); })},
            {"cnc_wrwvtprm", n([](uint16_t h) { return cnc_wrwvtprm(h, 0, 0, 0, nullptr); })},
            {"cnc_rdwvtprmtp", n([](uint16_t h) { return cnc_rdwvtprmtp(h, nullptr); })},
            {"cnc_wrwvtprmtp", n([](uint16_t h) { return cnc_wrwvtprmtp(h, nullptr); })},
            {"cnc_wvtiochanl", n([](uint16_t h) { return cnc_wvtiochanl(h, nullptr); })},
            {"cnc_rdcbmem", n([](uint16_t h) { return cnc_rdcbmem(h, 0, 1, nullptr); })},
            {"cnc_wrcbmem", n([](uint16_t h) { return cnc_wrcbmem(h, 0, 1, nullptr); })},
            {"cnc_rdcbprm", n([](uint16_t h) { return cnc_rdcbprm(h, nullptr, 0, nullptr, nullptr, nullptr); })},
            {"cnc_wrcbprm", n([](uint16_t h) { return cnc_wrcbprm(h, nullptr, nullptr); })},
        });
}

// A null record or text gives 5 with nothing sent, also with the extended
// functions present.
TEST_F(MaintenanceRequests, NullPointersSendNothing) {
    start();
    const std::vector<std::function<int16_t(uint16_t)>> calls = {
        [](uint16_t h) { return cnc_mdd_unlock(h, 0, nullptr); },
        [](uint16_t h) { return cnc_prot_pswchg(h, 0, "a", nullptr, "c"); },
        [](uint16_t h) { return cnc_mdg_rdmsg(h, &kKey, nullptr); },
        [](uint16_t h) { return cnc_mdg_rdalminfo(h, 0, nullptr, nullptr); },
        [](uint16_t h) { return cnc_wvtgetstart(h, 0, 0, 0, nullptr); },
        [](uint16_t h) { return cnc_rdcbmem(h, 0, 1, nullptr); },
        [](uint16_t h) { return cnc_wrcbprm(h, nullptr, nullptr); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        clear_log();
        EXPECT_EQ(calls[i](handle), 5) << "call " << i;
        EXPECT_TRUE(log().empty()) << "call " << i;
    }
}

// The bytes each password field carries, compared here without printing
// them.
TEST_F(MaintenanceRequests, PasswordsTravelInBoundedZeroPaddedFields) {
    start();
    struct Case {
        const char* what;
        std::function<int16_t(uint16_t)> call;
        std::vector<uint8_t> payload;
    };
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    auto concat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"input of 3 characters", [](uint16_t h) { return cnc_prot_pswinp(h, "abc"); },
         {0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0}},
        {"input of none", [](uint16_t h) { return cnc_prot_pswinp(h, ""); }, std::vector<uint8_t>(9, 0)},
        {"input of 10 characters", [](uint16_t h) { return cnc_prot_pswinp(h, "0123456789"); },
         maintest::bytes_of("01234567", 9)},
        {"change with an empty middle text", [](uint16_t h) { return cnc_prot_pswchg(h, 1, "old", "", "new"); },
         concat(concat(maintest::bytes_of("old", 8), std::vector<uint8_t>(8, 0)), maintest::bytes_of("new", 8))},
        {"unlock with 3 characters", [](uint16_t h) { return cnc_mdd_unlock(h, 1, "abc"); },
         maintest::bytes_of("abc", 16)},
        {"unlock with 20 characters", [&](uint16_t h) { return cnc_mdd_unlock(h, 1, twenty.c_str()); },
         std::vector<uint8_t>(twenty.begin(), twenty.begin() + 16)},
        {"set with 16 characters", [&](uint16_t h) { return cnc_mdd_setpassword(h, 2, twenty.substr(0, 16).c_str()); },
         std::vector<uint8_t>(twenty.begin(), twenty.begin() + 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        c.call(handle);
        ASSERT_EQ(log().size(), 1u);
        const sim::MailboxCall& call = log()[0];
        EXPECT_EQ(call.count, static_cast<int16_t>(c.payload.size()));
        EXPECT_TRUE(call.payload == c.payload) << "the password field differs (not shown)";
        // The simulator's printable form shows the payload's length only.
        const std::string line = sim::describe_call(call);
        EXPECT_EQ(line.find(':'), std::string::npos) << "a password payload is printed";
        EXPECT_NE(line.find("[" + std::to_string(c.payload.size()) + " bytes]"), std::string::npos);
        // Nor does the controller's mailbox keep it once the call is over.
        const sim::MailboxEngine& m = node().mailboxes;
        std::vector<uint8_t> left(c.payload.size(), 0xEE);
        node().get_bytes(m.space, call.cls * m.class_stride + call.index * m.mailbox_stride + 64, left.data(),
                         static_cast<uint32_t>(left.size()));
        EXPECT_EQ(left, std::vector<uint8_t>(c.payload.size(), 0)) << "the mailbox keeps the password";
    }
}

// The controller judges: a wrong password is refused, the right one opens.
TEST_F(MaintenanceRequests, TheControllerRefusesAWrongPassword) {
    start();
    msim->protect_password = "s3cret";
    EXPECT_EQ(cnc_prot_pswinp(handle, "guess"), 7);
    EXPECT_FALSE(msim->protect_unlocked);
    EXPECT_EQ(cnc_prot_pswinp(handle, "s3cret"), 0);
    EXPECT_TRUE(msim->protect_unlocked);
    EXPECT_EQ(cnc_prot_pswchg(handle, 0, "s3cret", "next", "nxet"), 7);
    EXPECT_EQ(cnc_prot_pswchg(handle, 0, "s3cret", "next", "next"), 0);
    EXPECT_EQ(msim->protect_password, "next");
    msim->mdd[3].password = "machine-data-pw";
    EXPECT_EQ(cnc_mdd_unlock(handle, 3, "machine-data-px"), 7);
    EXPECT_EQ(cnc_mdd_unlock(handle, 3, "machine-data-pw"), 0);
    EXPECT_TRUE(msim->mdd[3].unlocked);
}

// Readers take their values from where the answer holds them.
TEST_F(MaintenanceRequests, ReadersTakeTheirAnswerWords) {
    start();
    msim->protect_levels[2] = {7, 9};
    uint16_t first = 0, second = 0;
    ASSERT_EQ(cnc_rdprt_lvl(handle, 2, &first, &second), 0);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 9) << "from answer byte 4";
    MddInfoRecord info{};
    ASSERT_EQ(cnc_mdd_rdinfo(handle, 1, &info), 0);
    EXPECT_EQ(info.wWords[7], static_cast<uint16_t>(msim->mdd_info[7]));
    EXPECT_EQ(info.dwWord8, msim->mdd_info[8]);
    EXPECT_EQ(info.wWord10, static_cast<uint16_t>(msim->mdd_info[10]));
    ASSERT_EQ(cnc_mdd_setswitch(handle, 4, 0xFFFF), 0);
    uint16_t value = 0;
    ASSERT_EQ(cnc_mdd_getswitch(handle, 4, &value), 0);
    EXPECT_EQ(value, 0xFFFF);
    msim->refuse[0x106F] = 12;
    uint16_t level = 0x5555;
    EXPECT_EQ(cnc_rdope_lvl(handle, &level), 3);
    EXPECT_EQ(level, 0x5555) << "a refusal leaves the output";
}

// The payload that held a password is zeros afterwards, whether the
// exchange answered, was refused or the link failed under it.
TEST_F(MaintenanceRequests, PasswordBuffersAreWipedOnEveryWayOut) {
    start();
    msim->protect_password = "right";
    for (const char* how : {"answered", "refused", "link down"}) {
        SCOPED_TRACE(how);
        uint8_t payload[9];
        maintenance::fill_password_field(payload, 8, std::string(how) == "answered" ? "right" : "wrong");
        payload[8] = 0;
        if (std::string(how) == "link down") ctrl().fail_link_after(1);
        try {
            maintenance::send_secret(h(), 0, 0x1070, 0, payload, sizeof payload);
        } catch (...) {
        }
        ctrl().heal_link();
        for (uint8_t b : payload) EXPECT_EQ(b, 0);
    }
}

}  // namespace
