// Every position, dynamic-data, feed and spindle, system-information and
// operation export gives the link error wherever the link fails.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/state/state_fixture.h"

namespace {

using statetest::StateTest;

class StateLinkFaultTest : public StateTest {};

TEST_F(StateLinkFaultTest, EveryExportPassesTheSweep) {
    start(sim::make_node(1, 3, 2), {statetest::axis_param(1023, {255, 0, 0}), statetest::axis_param(3115, {0, 0, 0})});
    close();
    AxisPositionRecord pos{};
    DynamicRecord dyn{};
    DynamicRecordO8 dyn8{};
    DynamicRecord2 dyn2{};
    ActualValueRecord actual{};
    SpindleDataRecord spindle{};
    SpindleCssRecord css{};
    SpindleFeedRecord feed{};
    SystemInfoRecord sys{};
    SystemConfigRecord config{};
    SystemSoftRecord soft[40];
    SystemHardRecord hard[25];
    AdConversionRecord ad{};
    uint32_t words[72];
    uint16_t a = 0, b = 0;
    uint8_t bytes[2];
    int16_t count = 0;
    std::vector<std::function<int16_t(uint16_t)>> exports;
    for (const statetest::NamedPositionExport& e : statetest::kPositionExports) {
        exports.push_back([&, fn = e.fn](uint16_t h) { return fn(h, -1, sizeof pos, &pos); });
    }
    for (int16_t type : {0, 1, 2}) {
        exports.push_back([&, type](uint16_t h) { return cnc_machine3(h, -1, sizeof pos, type, &pos); });
    }
    exports.insert(exports.end(), {
        [&](uint16_t h) { return cnc_rddynamic(h, -1, sizeof dyn, &dyn); },
        [&](uint16_t h) { return cnc_rddynamico8(h, 1, sizeof dyn8, &dyn8); },
        [&](uint16_t h) { return cnc_rddynamic2(h, -1, sizeof dyn2, &dyn2); },
        [&](uint16_t h) { return cnc_rddynamic3(h, 2, sizeof dyn2, &dyn2); },
        [&](uint16_t h) { return cnc_rddynamic3m(h, 3, sizeof dyn2, &dyn2); },
        [&](uint16_t h) { return cnc_actf(h, &actual); },
        [&](uint16_t h) { return cnc_acts(h, &actual); },
        [&](uint16_t h) { return cnc_rdspload(h, -1, &spindle); },
        [&](uint16_t h) { return cnc_rdspmaxrpm(h, 1, &spindle); },
        [&](uint16_t h) { return cnc_rdspgear(h, 2, &spindle); },
        [&](uint16_t h) { return cnc_acts2(h, 0, &spindle); },
        [&](uint16_t h) { return cnc_rdspcss(h, &css); },
        [&](uint16_t h) { return cnc_rdactspdl(h, &a, &b); },
        [&](uint16_t h) { return cnc_rdspdlfeed(h, 1, &feed); },
        [&](uint16_t h) { count = -1; return cnc_rdaxisstatus_bg(h, &count, words); },
        [&](uint16_t h) { return cnc_sysinfo(h, &sys); },
        [&](uint16_t h) { return cnc_sysinfo_ex(h, &config); },
        [&](uint16_t h) { count = 5; return cnc_rdsyssoft3(h, 1, &count, &a, soft); },
        [&](uint16_t h) { count = 5; return cnc_rdsyshard(h, 1, &count, hard); },
        [&](uint16_t h) { return cnc_chglang(h, 3); },
        [&](uint16_t h) { return cnc_rdipltp(h, bytes); },
        [&](uint16_t h) { return cnc_rdipltp_bg(h, bytes); },
        [&](uint16_t h) { return cnc_adcnv(h, 0, 1, &ad); },
        [&](uint16_t h) { return cnc_adcnv(h, 2, 1, &ad); },
        [&](uint16_t h) { return cnc_start(h); },
        [&](uint16_t h) { return cnc_reset(h); },
        [&](uint16_t h) { return cnc_reset2(h); },
        [&](uint16_t h) { return cnc_clralm(h, 0); },
        [&](uint16_t h) { return cnc_settpnlcalib(h, 5); },
    });
    for (size_t i = 0; i < exports.size(); ++i) {
        SCOPED_TRACE(i);
        testsupport::link_fault_sweep(*lib, exports[i]);
    }
    // The older system-information layouts are not served: 1 on a healthy link.
    const std::function<int16_t(uint16_t)> unserved[] = {
        [&](uint16_t h) { return cnc_rdsyssoft(h, &sys); },
        [&](uint16_t h) { return cnc_rdsyssoft2(h, &sys); },
        [&](uint16_t h) { return cnc_rdmdlconfig2(h, &sys); },
    };
    testsupport::SweepOptions not_available;
    not_available.expected = 1;
    for (const auto& run : unserved) testsupport::link_fault_sweep(*lib, run, not_available);
}

}  // namespace
