// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/diagnosis/maintenance_fixture.h"

namespace {

using maintest::MaintenanceTest;

std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static MddInfoRecord info;
    static uint16_t u16a, u16b;
    static uint32_t u32a, u32b;
    static int32_t count, values[12];
    static MdgAlarmKey keys[20];
    static const MdgAlarmKey key{5000, 1, 2, 3, 4};
    static MdgMessageRecord messages[6];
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
    static uint8_t bytes[2048];
    static int16_t s, e, length;
    static const uint32_t pair[2] = {1, 2};
    return {
        [](uint16_t h) { return cnc_mdd_unlock(h, 1, ""); },
        [](uint16_t h) { return cnc_mdd_lock(h, 1); },
        [](uint16_t h) { return cnc_mdd_setpassword(h, 1, ""); },
        [](uint16_t h) { return cnc_mdd_register(h, 1); },
        [](uint16_t h) { return cnc_mdd_rdinfo(h, 1, &info); },
        [](uint16_t h) { return cnc_mdd_setswitch(h, 1, 2); },
        [](uint16_t h) { return cnc_mdd_getswitch(h, 1, &u16a); },
        [](uint16_t h) { return cnc_rdope_lvl(h, &u16a); },
        [](uint16_t h) { return cnc_prot_pswinp(h, ""); },
        [](uint16_t h) { return cnc_prot_pswcan(h); },
        [](uint16_t h) { return cnc_prot_pswchg(h, 0, "", "", ""); },
        [](uint16_t h) { return cnc_prot_pswinit(h, 0); },
        [](uint16_t h) { return cnc_rdprt_lvl(h, 0, &u16a, &u16b); },
        [](uint16_t h) { return cnc_wrprt_lvl(h, 1, 2, 3); },
        [](uint16_t h) { return cnc_rdprt_data(h, 0, &u16a); },
        [](uint16_t h) { return cnc_mdg_rdalmnum(h, &u32a); },
        [](uint16_t h) { count = 3; return cnc_mdg_rdalminfo(h, 0, &count, keys); },
        [](uint16_t h) { return cnc_mdg_rdmsg(h, &key, messages); },
        [](uint16_t h) { return cnc_mdg_rdflow(h, 1, 2, &key, &flow); },
        [](uint16_t h) { return cnc_mdg_rddtmsg(h, 1, &key, &detail); },
        [](uint16_t h) { return cnc_mdg_rdmsgnum(h, 1, &u32a); },
        [](uint16_t h) { return cnc_mdg_msgsrch(h, 1, 2, &u32a); },
        [](uint16_t h) { count = 6; return cnc_mdg_rdmsgordr(h, 1, 0, &count, messages); },
        [](uint16_t h) { return cnc_mdg_rdcontinfo(h, &u16a, &u32a, &u32b, keys); },
        [](uint16_t h) { return cnc_mdg_rdorderalmno(h, &key, &u32a); },
        [](uint16_t h) { return cnc_mdg_rdlatchedalm(h, &key, &u16a); },
        [](uint16_t h) { return cnc_mdg_monistat(h, &u16a); },
        [](uint16_t h) { return cnc_mdg_moniclear(h); },
        [](uint16_t h) { return cnc_mdg_rdalminfoview(h, 1, 0, 2, &view); },
        [](uint16_t h) { return cnc_mdg_rdwvdata(h, 1, 0, &wave); },
        [](uint16_t h) { return cnc_mdg_rdheatsimlt(h, 0, -1, 68, &levels); },
        [](uint16_t h) { return cnc_mdg_rdloadlvl(h, 1, 1, 6, &levels); },
        [](uint16_t h) { return cnc_pdf_startrmtdgn(h, 1, 2, &diag); },
        [](uint16_t h) { return cnc_pdf_stoprmtdgn(h, 1, 2); },
        [](uint16_t h) { return cnc_pdf_rdrmtdgn(h, 1, &u16a, &diag); },
        [](uint16_t h) { return cnc_pdf_chginquiry(h, 1, 2); },
        [](uint16_t h) { return cnc_wvtinit(h, 1, values); },
        [](uint16_t h) { return cnc_wvtchkalm(h, 1, &u32a); },
        [](uint16_t h) { return cnc_wvtsysdt(h, 1, 2, &sys); },
        [](uint16_t h) { return cnc_wvtgetstart(h, 1, 2, 3, pair); },
        [](uint16_t h) { return cnc_wvtget(h, 1, 2, 2, &data); },
        [](uint16_t h) { return cnc_wvtgetend(h, 1, 2, 3); },
        [](uint16_t h) { return cnc_wvtprmpage(h, 1, 2, 3, 4, entries); },
        [](uint16_t h) { entry = {1, 2, 3, 4}; return cnc_wrwvtprm(h, 1, 2, 3, &entry); },
        [](uint16_t h) { transfer.iUnit = 1; return cnc_rdwvtprmtp(h, &transfer); },
        [](uint16_t h) { transfer.iUnit = 1; return cnc_wrwvtprmtp(h, &transfer); },
        [](uint16_t h) { return cnc_wvtiochanl(h, &u32a); },
        [](uint16_t h) { return cnc_rdcbmem(h, 0, 2000, bytes); },
        [](uint16_t h) { return cnc_wrcbmem(h, 0, 100, bytes); },
        [](uint16_t h) { s = 0, e = 199, length = 1600; return cnc_rdcbprm(h, &s, 0, &e, &length, bytes); },
        [](uint16_t h) {
            for (int i = 0; i < 130; ++i) {
                const int16_t n = static_cast<int16_t>(i);
                std::memcpy(bytes + 8 * i, &n, 2);
                std::memset(bytes + 8 * i + 2, 0, 6);
            }
            length = 1040;
            return cnc_wrcbprm(h, &length, bytes);
        },
    };
}

constexpr size_t kExports = 51;

class MaintenanceSweep : public MaintenanceTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MaintenanceSweep, ExportPassesTheLinkFaultSweep) {
    start();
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

INSTANTIATE_TEST_SUITE_P(Exports, MaintenanceSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
