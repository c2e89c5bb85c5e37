// The requests the machine-state exports send (or that they send none).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "nclink_cnc.h"
#include "tests/support/fixture.h"
#include "tests/support/requests.h"
#include "tests/state/state_fixture.h"

namespace {

using testsupport::LibraryTest;
using testsupport::RequestCase;

constexpr uint32_t kMinus1 = 0xFFFFFFFFu;

TEST_F(LibraryTest, StateExportsSendTheirRequests) {
    const uint16_t handle = open();
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t mode = 0, word = 0;
    StatusInfoRecord info{};
    AxisPositionRecord pos{};
    DynamicRecord2 dyn{};
    ActualValueRecord actual{};
    SpindleDataRecord spindle{};
    SystemInfoRecord sys{};
    SystemConfigRecord config{};
    SystemSoftRecord soft[50];
    SystemHardRecord hard[30];
    int16_t count = 0;
    const std::vector<RequestCase> cases = {
        {"display mode", [&](uint16_t hd) { return cnc_getdspmode(hd, &mode); }, {{0, 0x0011, {0, 0, 0}, 0, 0}}},
        {"key", [&](uint16_t hd) { return cnc_sendkey(hd, key); },
         {{1, 0x2143, {0, 0, 0}, 8, 8, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}}}},
        {"power-off alarm", [](uint16_t hd) { return cnc_pwoff_alarm(hd); }, {{0, 0x0060, {0, 0, 0}, 0, 0}}},
        {"status from the tables", [&](uint16_t hd) { return cnc_statinfo(hd, &info); }, {}},
        {"null record", [](uint16_t hd) { return cnc_getdspmode(hd, nullptr); }, {}, 5},
        // Operation commands.
        {"start", [](uint16_t hd) { return cnc_start(hd); }, {{0, 0x104C, {0, 0, 0}, 1, 0}}, 0},
        {"reset", [](uint16_t hd) { return cnc_reset(hd); }, {{0, 0x0057, {0, 0, 0}, 1, 0}}, 0},
        {"reset2", [](uint16_t hd) { return cnc_reset2(hd); }, {{0, 0x0065, {0, 0, 0}, 1, 0}}, 0},
        {"clear alarms", [](uint16_t hd) { return cnc_clralm(hd, 0); }, {{1, 0x20F5, {0, 0, 0}, 0, 0}}, 0},
        {"clear alarms of an id", [](uint16_t hd) { return cnc_clralm(hd, 1); }, {}, 4},
        {"panel calibration", [](uint16_t hd) { return cnc_settpnlcalib(hd, -1); },
         {{1, 0x20DF, {kMinus1, 0, 0}, 1, 0}}, 0},
        // System information.
        {"language", [](uint16_t hd) { return cnc_chglang(hd, 7); }, {{1, 0x20C3, {7, 0, 0}, 0, 0}}, 0},
        {"language out of range", [](uint16_t hd) { return cnc_chglang(hd, 20); }, {}, 3},
        {"software list", [&](uint16_t hd) { count = 3; return cnc_rdsyssoft3(hd, 1, &count, &word, soft); },
         {{0, 0x1089, {1, 3, 0}, 8, 0}}, 0},
        {"software list asks for at most 40",
         [&](uint16_t hd) { count = 50; return cnc_rdsyssoft3(hd, -2, &count, &word, soft); },
         {{0, 0x1089, {0xFFFFFFFEu, 40, 0}, 8, 0}}, 0},
        {"hardware list asks for at most 25",
         [&](uint16_t hd) { count = 30; return cnc_rdsyshard(hd, 1, &count, hard); },
         {{0, 0x10A3, {1, 25, 0}, 8, 0}}, 0},
        {"software list of no records", [&](uint16_t hd) { count = 0; return cnc_rdsyssoft3(hd, 1, &count, &word, soft); },
         {}, 2},
        {"description", [&](uint16_t hd) { return cnc_sysinfo(hd, &sys); }, {}, 0},
        {"configuration", [&](uint16_t hd) { return cnc_sysinfo_ex(hd, &config); }, {}, 0},
        {"null configuration", [](uint16_t hd) { return cnc_sysinfo_ex(hd, nullptr); }, {}, 5},
        // Data-table readers send nothing.
        {"positions", [&](uint16_t hd) { return cnc_absolute(hd, -1, sizeof pos, &pos); }, {}},
        {"dynamic data", [&](uint16_t hd) { return cnc_rddynamic2(hd, 1, sizeof dyn, &dyn); }, {}},
        {"feed", [&](uint16_t hd) { return cnc_actf(hd, &actual); }, {}},
        {"spindle load", [&](uint16_t hd) { return cnc_rdspload(hd, -1, &spindle); }, {}},
    };
    testsupport::expect_requests(ctrl(), handle, cases);
    cnc_freelibhndl(handle);
}

// The exports that read data tables send nothing, and a null record gives 5
// before anything is read.
class StateRequestTest : public statetest::StateTest {};

TEST_F(StateRequestTest, TableReadersSendNothingAndRefuseNullRecords) {
    AxisPositionRecord pos{};
    DynamicRecord dyn{};
    DynamicRecordO8 dyn8{};
    DynamicRecord2 dyn2{};
    ActualValueRecord actual{};
    SpindleDataRecord spindle{};
    SpindleCssRecord css{};
    SpindleFeedRecord feed{};
    SystemInfoRecord sys{};
    AdConversionRecord ad{};
    uint32_t words[72];
    uint16_t a = 0, b = 0;
    uint8_t bytes[2];
    int16_t count = 1;
    std::vector<RequestCase> cases;
    for (const statetest::NamedPositionExport& e : statetest::kPositionExports) {
        cases.push_back({e.name, [&, fn = e.fn](uint16_t hd) { return fn(hd, -1, sizeof pos, &pos); }, {}, 0});
        cases.push_back({e.name, [fn = e.fn](uint16_t hd) { return fn(hd, 1, 8, nullptr); }, {}, 5});
    }
    using Dynamic2 = int16_t (*)(uint16_t, int16_t, int16_t, DynamicRecord2*);
    for (Dynamic2 fn : {cnc_rddynamic2, cnc_rddynamic3, cnc_rddynamic3m}) {
        cases.push_back({"dynamic2", [&, fn](uint16_t hd) { return fn(hd, -1, sizeof dyn2, &dyn2); }, {}, 0});
        cases.push_back({"dynamic2", [fn](uint16_t hd) { return fn(hd, 1, 44, nullptr); }, {}, 5});
    }
    using Spindle = int16_t (*)(uint16_t, int16_t, SpindleDataRecord*);
    for (Spindle fn : {cnc_rdspload, cnc_rdspmaxrpm, cnc_rdspgear, cnc_acts2}) {
        cases.push_back({"spindle data", [&, fn](uint16_t hd) { return fn(hd, -1, &spindle); }, {}, 0});
        cases.push_back({"spindle data", [fn](uint16_t hd) { return fn(hd, 1, nullptr); }, {}, 5});
    }
    const std::vector<RequestCase> more = {
        {"cnc_machine3", [&](uint16_t hd) { return cnc_machine3(hd, -1, sizeof pos, 2, &pos); }, {}, 0},
        {"cnc_machine3", [](uint16_t hd) { return cnc_machine3(hd, 1, 8, 0, nullptr); }, {}, 5},
        {"cnc_rddynamic", [&](uint16_t hd) { return cnc_rddynamic(hd, 1, sizeof dyn, &dyn); }, {}, 0},
        {"cnc_rddynamic", [](uint16_t hd) { return cnc_rddynamic(hd, 1, 40, nullptr); }, {}, 5},
        {"cnc_rddynamico8", [&](uint16_t hd) { return cnc_rddynamico8(hd, 1, sizeof dyn8, &dyn8); }, {}, 0},
        {"cnc_rddynamico8", [](uint16_t hd) { return cnc_rddynamico8(hd, 1, 44, nullptr); }, {}, 5},
        {"cnc_actf", [&](uint16_t hd) { return cnc_actf(hd, &actual); }, {}, 0},
        {"cnc_actf", [](uint16_t hd) { return cnc_actf(hd, nullptr); }, {}, 5},
        {"cnc_acts", [&](uint16_t hd) { return cnc_acts(hd, &actual); }, {}, 0},
        {"cnc_acts", [](uint16_t hd) { return cnc_acts(hd, nullptr); }, {}, 5},
        {"cnc_rdspcss", [&](uint16_t hd) { return cnc_rdspcss(hd, &css); }, {}, 0},
        {"cnc_rdspcss", [](uint16_t hd) { return cnc_rdspcss(hd, nullptr); }, {}, 5},
        {"cnc_rdactspdl", [&](uint16_t hd) { return cnc_rdactspdl(hd, &a, &b); }, {}, 0},
        {"cnc_rdactspdl", [&](uint16_t hd) { return cnc_rdactspdl(hd, &a, nullptr); }, {}, 5},
        {"cnc_rdspdlfeed", [&](uint16_t hd) { return cnc_rdspdlfeed(hd, 1, &feed); }, {}},
        {"cnc_rdspdlfeed", [](uint16_t hd) { return cnc_rdspdlfeed(hd, 1, nullptr); }, {}, 5},
        {"cnc_rdaxisstatus_bg", [&](uint16_t hd) { count = 3; return cnc_rdaxisstatus_bg(hd, &count, words); }, {}, 0},
        {"cnc_rdaxisstatus_bg", [&](uint16_t hd) { return cnc_rdaxisstatus_bg(hd, &count, nullptr); }, {}, 5},
        {"cnc_sysinfo", [&](uint16_t hd) { return cnc_sysinfo(hd, &sys); }, {}, 0},
        {"cnc_sysinfo", [](uint16_t hd) { return cnc_sysinfo(hd, nullptr); }, {}, 5},
        {"cnc_rdsyssoft", [&](uint16_t hd) { return cnc_rdsyssoft(hd, &sys); }, {}, 1},
        {"cnc_rdsyssoft2", [&](uint16_t hd) { return cnc_rdsyssoft2(hd, &sys); }, {}, 1},
        {"cnc_rdmdlconfig2", [&](uint16_t hd) { return cnc_rdmdlconfig2(hd, &sys); }, {}, 1},
        {"cnc_rdsyssoft3", [&](uint16_t hd) { return cnc_rdsyssoft3(hd, 1, &count, &a, nullptr); }, {}, 5},
        {"cnc_rdsyshard", [&](uint16_t hd) { return cnc_rdsyshard(hd, 1, nullptr, nullptr); }, {}, 5},
        {"cnc_rdipltp", [&](uint16_t hd) { return cnc_rdipltp(hd, bytes); }, {}},
        {"cnc_rdipltp", [](uint16_t hd) { return cnc_rdipltp(hd, nullptr); }, {}, 5},
        {"cnc_rdipltp_bg", [&](uint16_t hd) { return cnc_rdipltp_bg(hd, bytes); }, {}},
        {"cnc_rdipltp_bg", [](uint16_t hd) { return cnc_rdipltp_bg(hd, nullptr); }, {}, 5},
        {"cnc_adcnv", [&](uint16_t hd) { return cnc_adcnv(hd, 0, 0, &ad); }, {}},
        {"cnc_adcnv", [](uint16_t hd) { return cnc_adcnv(hd, 0, 0, nullptr); }, {}, 5},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    testsupport::expect_requests(ctrl(), handle, cases);
}

}  // namespace
