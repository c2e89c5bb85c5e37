// Every alarm, message, name, figure, torque, safety and axis-data export
// gives the link error wherever the link fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/state/alarm_fixture.h"
#include "tests/support/named_runs.h"

namespace {

using statetest::AlarmTest;
using testsupport::NamedRun;

struct Records {
    AlarmStatusRecord status{};
    uint32_t word = 0;
    uint8_t info[2048];
    AlarmMessageEntry msg[8];
    AlarmMessageEntry2 msg2[8];
    char text[100];
    NochangeInfoRecord nochange{};
    OperatorMessageEntry op[17];
    OperatorMessageEntry2 op2[5];
    AxisNameEntry axis_names[8];
    NameSlot slots[8];
    uint16_t f1 = 0, f2[72], f3[72], units = 0;
    LoadTorqueRecord torque{};
    TorqueLimitRecord limits{0, -1, {10, 20, 30}};
    uint8_t mcc_data[40];
    MccTestRecord mcc{0, mcc_data};
    FlowMonitorRecord flow{};
    CrossCheckAlarmRecord cross{};
    SafetyStatusItem safety[3];
    SafetyStatus2Record safety2[3];
    AxisDataRecord records[4 * 8];
    AxisElementRecord elements[4 * 8];
    uint32_t speeds[32];
    int16_t count = 0, length = 0;
    int16_t types[4] = {0, 1, 2, 3};
    int16_t safety_types[1] = {1};
};

// Every export with its records in `r`, named by export (and by the class or
// type where one export is swept more than once).
std::vector<NamedRun> exports(Records& r) {
    const auto axis_data = [&r](int16_t cls, int16_t n) {
        return NamedRun{"cnc_rdaxisdata_class" + std::to_string(cls), [&r, cls, n](uint16_t h) {
                            r.length = 8;
                            return cnc_rdaxisdata(h, cls, cls == 6 ? r.safety_types : r.types, n, &r.length, r.records);
                        }};
    };
    auto* info = reinterpret_cast<AlarmInfoEntry*>(r.info);
    auto* info64 = reinterpret_cast<AlarmInfoEntry64*>(r.info);
    return {
        {"cnc_alarm", [&r](uint16_t h) { return cnc_alarm(h, &r.status); }},
        {"cnc_alarm2", [&r](uint16_t h) { return cnc_alarm2(h, &r.word); }},
        {"cnc_rdalminfo", [&r, info](uint16_t h) { return cnc_rdalminfo(h, 2, -1, sizeof r.info, info); }},
        {"cnc_rdalminfo_bg", [&r, info](uint16_t h) { return cnc_rdalminfo_bg(h, 1, -1, sizeof r.info, info); }},
        {"cnc_rdalminfo2_bg", [&r, info64](uint16_t h) { return cnc_rdalminfo2_bg(h, 0, -1, sizeof r.info, info64); }},
        {"cnc_rdalmmsg", [&r](uint16_t h) { r.count = 8; return cnc_rdalmmsg(h, -1, &r.count, r.msg); }},
        {"cnc_rdalmmsg2", [&r](uint16_t h) { r.count = 8; return cnc_rdalmmsg2(h, -1, &r.count, r.msg2); }},
        {"cnc_rdsysalm", [&r](uint16_t h) { return cnc_rdsysalm(h, 1, 1, sizeof r.text, r.text); }},
        {"cnc_hdck_nochange_info", [&r](uint16_t h) { return cnc_hdck_nochange_info(h, -1, &r.nochange); }},
        {"cnc_rdopmsg", [&r](uint16_t h) { return cnc_rdopmsg(h, -1, sizeof r.op, r.op); }},
        {"cnc_rdopmsg2", [&r](uint16_t h) { return cnc_rdopmsg2(h, -1, sizeof r.op2, r.op2); }},
        {"cnc_rdopmsg3", [&r](uint16_t h) { r.count = 5; return cnc_rdopmsg3(h, -1, &r.count, r.op); }},
        {"cnc_rdopmsg3m", [&r](uint16_t h) { r.count = 5; return cnc_rdopmsg3m(h, -1, &r.count, r.op); }},
        {"cnc_rdaxisname", [&r](uint16_t h) { r.count = 8; return cnc_rdaxisname(h, &r.count, r.axis_names); }},
        {"cnc_rdspdlname", [&r](uint16_t h) { r.count = 8; return cnc_rdspdlname(h, &r.count, r.slots); }},
        {"cnc_rdspdlnamem", [&r](uint16_t h) { r.count = 8; return cnc_rdspdlnamem(h, &r.count, r.slots); }},
        {"cnc_exaxisname", [&r](uint16_t h) { r.count = 8; return cnc_exaxisname(h, 1, &r.count, r.slots); }},
        {"cnc_exaxisname2", [&r](uint16_t h) { r.count = 8; return cnc_exaxisname2(h, 0, 1, &r.count, r.slots); }},
        {"cnc_axisnum2", [&r](uint16_t h) { return cnc_axisnum2(h, 1, 0, &r.units); }},
        {"cnc_getfigure_type0", [&r](uint16_t h) { return cnc_getfigure(h, 0, &r.f1, r.f2, r.f3); }},
        {"cnc_getfigure_type1", [&r](uint16_t h) { return cnc_getfigure(h, 1, &r.f1, r.f2, r.f3); }},
        {"cnc_loadtorq", [&r](uint16_t h) { return cnc_loadtorq(h, 0, -1, sizeof r.torque, &r.torque); }},
        {"cnc_wrtrqlimit", [&r](uint16_t h) { return cnc_wrtrqlimit(h, sizeof r.limits, &r.limits); }},
        {"cnc_get_mccteststs", [&r](uint16_t h) { r.count = 2; return cnc_get_mccteststs(h, 1, &r.count, &r.mcc); }},
        {"cnc_get_flowmonitor", [&r](uint16_t h) { return cnc_get_flowmonitor(h, 1, 0, &r.flow); }},
        {"cnc_get_crosschk_alarm", [&r](uint16_t h) { return cnc_get_crosschk_alarm(h, &r.cross); }},
        {"cnc_get_safetysts", [&r](uint16_t h) { r.count = 3; return cnc_get_safetysts(h, 1, 1, &r.count, r.safety); }},
        {"cnc_get_safetysts2",
         [&r](uint16_t h) { r.count = 3; return cnc_get_safetysts2(h, 1, 1, &r.count, r.safety2); }},
        axis_data(1, 4), axis_data(2, 3), axis_data(3, 4), axis_data(4, 2), axis_data(5, 4), axis_data(6, 1),
        axis_data(7, 4),
        {"cnc_rdposition", [&r](uint16_t h) { r.length = 8; return cnc_rdposition(h, -1, &r.length, r.elements); }},
        {"cnc_rdspeed", [&r](uint16_t h) { return cnc_rdspeed(h, -2, r.elements); }},
        {"cnc_rdhndintrpt", [&r](uint16_t h) { r.length = 8; return cnc_rdhndintrpt(h, -1, &r.length, r.elements); }},
        {"cnc_rdsvmeter", [&r](uint16_t h) { r.length = 8; return cnc_rdsvmeter(h, &r.length, r.elements); }},
        {"cnc_rdspmeter", [&r](uint16_t h) { r.length = 8; return cnc_rdspmeter(h, -1, &r.length, r.elements); }},
        {"cnc_rdjogdrun", [&r](uint16_t h) { return cnc_rdjogdrun(h, 0, r.elements); }},
        {"cnc_rdspdlspeed", [&r](uint16_t h) { return cnc_rdspdlspeed(h, -1, 1, r.speeds); }},
        // These change what the controller holds: they run in a test of their own.
        {"cnc_delsysalm", [](uint16_t h) { return cnc_delsysalm(h); }},
        {"cnc_clearalm", [](uint16_t h) { return cnc_clearalm(h, 1); }},
    };
}

// The groups of rows each test sweeps.
const std::vector<testsupport::RowGroup> kGroups = {
    {"Alarms", "cnc_alarm"},
    {"MessagesAndNames", "cnc_rdopmsg"},
    {"FiguresTorqueAndSafety", "cnc_getfigure_type0"},
    {"AxisData", "cnc_rdaxisdata_class1"},
    {"AxisElements", "cnc_rdposition"},
    {"AlarmClears", "cnc_delsysalm"},
};

std::vector<std::string> group_names() {
    Records probe;
    return testsupport::group_names(exports(probe), kGroups);
}

class AlarmLinkFaultTest : public AlarmTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(AlarmLinkFaultTest, ExportsPassTheSweep) {
    start_alarms();
    sim::set_alarms(node(), 0, {{1, 100, 0, "OVERTRAVEL"}, {9, 200, 0, "SPINDLE"}, {15, 300, -1, "LISTED", 2}});
    sim::put_opmsg_status(node(), 0, 0x11);
    alarms().messages[0][0] = {2001, "FIRST"};
    alarms().messages[0][4] = {2002, "SHORT"};
    alarms().system_alarm = "SYSTEM ALARM";
    close();
    Records r;
    const std::vector<NamedRun> rows = exports(r);
    for (const NamedRun* row : testsupport::group_rows(rows, kGroups, GetParam())) {
        SCOPED_TRACE(row->name);
        testsupport::link_fault_sweep(*lib, row->run);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, AlarmLinkFaultTest, ::testing::ValuesIn(group_names()), testsupport::row_name);

}  // namespace
