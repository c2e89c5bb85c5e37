// The requests the machine-state exports send (or that they send none).
#include <gtest/gtest.h>

#include "nclink_cnc.h"
#include "tests/support/fixture.h"
#include "tests/support/requests.h"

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
        {"null position record", [](uint16_t hd) { return cnc_machine(hd, 1, 8, nullptr); }, {}, 5},
        {"null spindle record", [](uint16_t hd) { return cnc_acts2(hd, 1, nullptr); }, {}, 5},
    };
    testsupport::expect_requests(ctrl(), handle, cases);
    cnc_freelibhndl(handle);
}

}  // namespace
