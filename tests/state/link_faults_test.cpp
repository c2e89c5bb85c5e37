// Every position, dynamic-data, feed and spindle, system-information and
// operation export gives the link error wherever the link fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/state/state_fixture.h"
#include "tests/support/named_runs.h"

namespace {

using statetest::StateTest;
using testsupport::NamedRun;

struct Records {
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
};

// Every export with its records in `r`, named by export (and by the argument
// where one export is swept more than once).
std::vector<NamedRun> exports(Records& r) {
    std::vector<NamedRun> rows;
    for (const statetest::NamedPositionExport& e : statetest::kPositionExports) {
        rows.push_back({e.name, [&r, fn = e.fn](uint16_t h) { return fn(h, -1, sizeof r.pos, &r.pos); }});
    }
    for (int16_t type : {0, 1, 2}) {
        rows.push_back({"cnc_machine3_type" + std::to_string(type),
                        [&r, type](uint16_t h) { return cnc_machine3(h, -1, sizeof r.pos, type, &r.pos); }});
    }
    rows.insert(rows.end(), {
        {"cnc_rddynamic", [&r](uint16_t h) { return cnc_rddynamic(h, -1, sizeof r.dyn, &r.dyn); }},
        {"cnc_rddynamico8", [&r](uint16_t h) { return cnc_rddynamico8(h, 1, sizeof r.dyn8, &r.dyn8); }},
        {"cnc_rddynamic2", [&r](uint16_t h) { return cnc_rddynamic2(h, -1, sizeof r.dyn2, &r.dyn2); }},
        {"cnc_rddynamic3", [&r](uint16_t h) { return cnc_rddynamic3(h, 2, sizeof r.dyn2, &r.dyn2); }},
        {"cnc_rddynamic3m", [&r](uint16_t h) { return cnc_rddynamic3m(h, 3, sizeof r.dyn2, &r.dyn2); }},
        {"cnc_actf", [&r](uint16_t h) { return cnc_actf(h, &r.actual); }},
        {"cnc_acts", [&r](uint16_t h) { return cnc_acts(h, &r.actual); }},
        {"cnc_rdspload", [&r](uint16_t h) { return cnc_rdspload(h, -1, &r.spindle); }},
        {"cnc_rdspmaxrpm", [&r](uint16_t h) { return cnc_rdspmaxrpm(h, 1, &r.spindle); }},
        {"cnc_rdspgear", [&r](uint16_t h) { return cnc_rdspgear(h, 2, &r.spindle); }},
        {"cnc_acts2", [&r](uint16_t h) { return cnc_acts2(h, 0, &r.spindle); }},
        {"cnc_rdspcss", [&r](uint16_t h) { return cnc_rdspcss(h, &r.css); }},
        {"cnc_rdactspdl", [&r](uint16_t h) { return cnc_rdactspdl(h, &r.a, &r.b); }},
        {"cnc_rdspdlfeed", [&r](uint16_t h) { return cnc_rdspdlfeed(h, 1, &r.feed); }},
        {"cnc_rdaxisstatus_bg", [&r](uint16_t h) { r.count = -1; return cnc_rdaxisstatus_bg(h, &r.count, r.words); }},
        {"cnc_sysinfo", [&r](uint16_t h) { return cnc_sysinfo(h, &r.sys); }},
        {"cnc_sysinfo_ex", [&r](uint16_t h) { return cnc_sysinfo_ex(h, &r.config); }},
        {"cnc_rdsyssoft3", [&r](uint16_t h) { r.count = 5; return cnc_rdsyssoft3(h, 1, &r.count, &r.a, r.soft); }},
        {"cnc_rdsyshard", [&r](uint16_t h) { r.count = 5; return cnc_rdsyshard(h, 1, &r.count, r.hard); }},
        // The older system-information layouts are not served: 1 on a healthy link.
        {"cnc_rdsyssoft", [&r](uint16_t h) { return cnc_rdsyssoft(h, &r.sys); }, 1},
        {"cnc_rdsyssoft2", [&r](uint16_t h) { return cnc_rdsyssoft2(h, &r.sys); }, 1},
        {"cnc_rdmdlconfig2", [&r](uint16_t h) { return cnc_rdmdlconfig2(h, &r.sys); }, 1},
        {"cnc_chglang", [](uint16_t h) { return cnc_chglang(h, 3); }},
        {"cnc_rdipltp", [&r](uint16_t h) { return cnc_rdipltp(h, r.bytes); }},
        {"cnc_rdipltp_bg", [&r](uint16_t h) { return cnc_rdipltp_bg(h, r.bytes); }},
        {"cnc_adcnv_type0", [&r](uint16_t h) { return cnc_adcnv(h, 0, 1, &r.ad); }},
        {"cnc_adcnv_type2", [&r](uint16_t h) { return cnc_adcnv(h, 2, 1, &r.ad); }},
        {"cnc_start", [](uint16_t h) { return cnc_start(h); }},
        {"cnc_reset", [](uint16_t h) { return cnc_reset(h); }},
        {"cnc_reset2", [](uint16_t h) { return cnc_reset2(h); }},
        {"cnc_clralm", [](uint16_t h) { return cnc_clralm(h, 0); }},
        {"cnc_settpnlcalib", [](uint16_t h) { return cnc_settpnlcalib(h, 5); }},
    });
    return rows;
}

// The groups of rows each test sweeps.
const std::vector<testsupport::RowGroup> kGroups = {
    {"Positions", "cnc_absolute"},
    {"BackgroundPositions", "cnc_absolute_bg"},
    {"DynamicData", "cnc_rddynamic"},
    {"Spindles", "cnc_rdspload"},
    {"SystemInformation", "cnc_rdaxisstatus_bg"},
    {"Operation", "cnc_chglang"},
};

std::vector<std::string> group_names() {
    Records probe;
    return testsupport::group_names(exports(probe), kGroups);
}

class StateLinkFaultTest : public StateTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(StateLinkFaultTest, ExportsPassTheSweep) {
    start(sim::make_node(1, 3, 2), {statetest::axis_param(1023, {255, 0, 0}), statetest::axis_param(3115, {0, 0, 0})});
    close();
    Records r;
    const std::vector<NamedRun> rows = exports(r);
    for (const NamedRun* row : testsupport::group_rows(rows, kGroups, GetParam())) {
        SCOPED_TRACE(row->name);
        testsupport::SweepOptions options;
        options.expected = row->expected;
        testsupport::link_fault_sweep(*lib, row->run, options);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, StateLinkFaultTest, ::testing::ValuesIn(group_names()), testsupport::row_name);

}  // namespace
