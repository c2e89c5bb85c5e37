// Every alarm, message, name, figure, torque, safety and axis-data export
// gives the link error wherever the link fails.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/state/alarm_fixture.h"

namespace {

using statetest::AlarmTest;

class AlarmLinkFaultTest : public AlarmTest {};

TEST_F(AlarmLinkFaultTest, EveryExportPassesTheSweep) {
    start_alarms();
    sim::set_alarms(node(), 0, {{1, 100, 0, "OVERTRAVEL"}, {9, 200, 0, "SPINDLE"}, {15, 300, -1, "LISTED", 2}});
    sim::put_opmsg_status(node(), 0, 0x11);
    alarms().messages[0][0] = {2001, "FIRST"};
    alarms().messages[0][4] = {2002, "SHORT"};
    alarms().system_alarm = "SYSTEM ALARM";
    close();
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
    const auto axis_data = [&](int16_t cls, int16_t n) {
        return [&, cls, n](uint16_t h) {
            length = 8;
            return cnc_rdaxisdata(h, cls, cls == 6 ? safety_types : types, n, &length, records);
        };
    };
    std::vector<std::function<int16_t(uint16_t)>> exports = {
        [&](uint16_t h) { return cnc_alarm(h, &status); },
        [&](uint16_t h) { return cnc_alarm2(h, &word); },
        [&](uint16_t h) { return cnc_rdalminfo(h, 2, -1, sizeof info, reinterpret_cast<AlarmInfoEntry*>(info)); },
        [&](uint16_t h) { return cnc_rdalminfo_bg(h, 1, -1, sizeof info, reinterpret_cast<AlarmInfoEntry*>(info)); },
        [&](uint16_t h) { return cnc_rdalminfo2_bg(h, 0, -1, sizeof info, reinterpret_cast<AlarmInfoEntry64*>(info)); },
        [&](uint16_t h) { count = 8; return cnc_rdalmmsg(h, -1, &count, msg); },
        [&](uint16_t h) { count = 8; return cnc_rdalmmsg2(h, -1, &count, msg2); },
        [&](uint16_t h) { return cnc_rdsysalm(h, 1, 1, sizeof text, text); },
        [&](uint16_t h) { return cnc_hdck_nochange_info(h, -1, &nochange); },
        [&](uint16_t h) { return cnc_rdopmsg(h, -1, sizeof op, op); },
        [&](uint16_t h) { return cnc_rdopmsg2(h, -1, sizeof op2, op2); },
        [&](uint16_t h) { count = 5; return cnc_rdopmsg3(h, -1, &count, op); },
        [&](uint16_t h) { count = 5; return cnc_rdopmsg3m(h, -1, &count, op); },
        [&](uint16_t h) { count = 8; return cnc_rdaxisname(h, &count, axis_names); },
        [&](uint16_t h) { count = 8; return cnc_rdspdlname(h, &count, slots); },
        [&](uint16_t h) { count = 8; return cnc_rdspdlnamem(h, &count, slots); },
        [&](uint16_t h) { count = 8; return cnc_exaxisname(h, 1, &count, slots); },
        [&](uint16_t h) { count = 8; return cnc_exaxisname2(h, 0, 1, &count, slots); },
        [&](uint16_t h) { return cnc_axisnum2(h, 1, 0, &units); },
        [&](uint16_t h) { return cnc_getfigure(h, 0, &f1, f2, f3); },
        [&](uint16_t h) { return cnc_getfigure(h, 1, &f1, f2, f3); },
        [&](uint16_t h) { return cnc_loadtorq(h, 0, -1, sizeof torque, &torque); },
        [&](uint16_t h) { return cnc_wrtrqlimit(h, sizeof limits, &limits); },
        [&](uint16_t h) { count = 2; return cnc_get_mccteststs(h, 1, &count, &mcc); },
        [&](uint16_t h) { return cnc_get_flowmonitor(h, 1, 0, &flow); },
        [&](uint16_t h) { return cnc_get_crosschk_alarm(h, &cross); },
        [&](uint16_t h) { count = 3; return cnc_get_safetysts(h, 1, 1, &count, safety); },
        [&](uint16_t h) { count = 3; return cnc_get_safetysts2(h, 1, 1, &count, safety2); },
        axis_data(1, 4), axis_data(2, 3), axis_data(3, 4), axis_data(4, 2), axis_data(5, 4), axis_data(6, 1),
        axis_data(7, 4),
        [&](uint16_t h) { length = 8; return cnc_rdposition(h, -1, &length, elements); },
        [&](uint16_t h) { return cnc_rdspeed(h, -2, elements); },
        [&](uint16_t h) { length = 8; return cnc_rdhndintrpt(h, -1, &length, elements); },
        [&](uint16_t h) { length = 8; return cnc_rdsvmeter(h, &length, elements); },
        [&](uint16_t h) { length = 8; return cnc_rdspmeter(h, -1, &length, elements); },
        [&](uint16_t h) { return cnc_rdjogdrun(h, 0, elements); },
        [&](uint16_t h) { return cnc_rdspdlspeed(h, -1, 1, speeds); },
        // These change what the controller holds; they run last.
        [&](uint16_t h) { return cnc_delsysalm(h); },
        [&](uint16_t h) { return cnc_clearalm(h, 1); },
    };
    for (size_t i = 0; i < exports.size(); ++i) {
        SCOPED_TRACE(i);
        testsupport::link_fault_sweep(*lib, exports[i]);
    }
}

}  // namespace
