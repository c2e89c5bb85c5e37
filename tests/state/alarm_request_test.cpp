// The requests the alarm, message, torque, safety and axis-data exports send
// (or that they send none).
#include <gtest/gtest.h>

#include <vector>

#include "tests/state/alarm_fixture.h"
#include "tests/support/requests.h"

namespace {

using statetest::AlarmTest;
using testsupport::RequestCase;

class AlarmRequestTest : public AlarmTest {};

TEST_F(AlarmRequestTest, EveryExportSendsItsRequests) {
    start_alarms();
    sim::set_alarms(node(), 0, {{1, 100, 0, "OVERTRAVEL"}, {15, 300, -1, "LISTED", 1}});
    sim::put_opmsg_status(node(), 0, 0x01);
    alarms().messages[0][0] = {2001, "FIRST"};
    AlarmStatusRecord status{};
    uint8_t info[1024];
    AlarmMessageEntry msg[8];
    char text[100];
    NochangeInfoRecord nochange{};
    OperatorMessageEntry op[5];
    NameSlot slots[8];
    uint16_t f1 = 0, f2[72], f3[72];
    LoadTorqueRecord torque{};
    TorqueLimitRecord limits{0, 2, {77}};
    uint8_t mcc_data[40];
    MccTestRecord mcc{0, mcc_data};
    FlowMonitorRecord flow{};
    CrossCheckAlarmRecord cross{};
    SafetyStatus2Record safety2[2];
    AxisDataRecord records[4 * 8];
    int16_t count = 0, length = 0;
    int16_t axes_type[1] = {1}, spindles_type[1] = {2}, positions[2] = {0, 1};
    auto* entries = reinterpret_cast<AlarmInfoEntry*>(info);
    uint32_t word = 0;
    AlarmMessageEntry2 msg2[8];
    OperatorMessageEntry2 op2[5];
    AxisNameEntry axis_names[72];
    NameSlot names[72];
    SafetyStatusItem items[72];
    AxisElementRecord elements[4 * 72];
    uint32_t speeds[72];
    uint16_t axes = 0;
    const std::vector<testsupport::ExpectedRequest> alarm_messages = {
        {0, 0x101C, {1, 0, 0}, 0, 0}, {0, 0x101D, {1, 0, 0}, 0, 0}, {0, 0x101C, {1, 1, 0}, 0, 0}};
    const std::vector<testsupport::ExpectedRequest> operator_messages = {{0, 0x0038, {0, 0, 0}, 0, 0},
                                                                         {0, 0x0039, {0, 0, 0}, 0, 0}};
    const std::vector<RequestCase> cases = {
        {"cnc_alarm2", [&](uint16_t hd) { return cnc_alarm2(hd, &word); }, {}, 0},
        {"cnc_rdalmmsg2", [&](uint16_t hd) { count = 8; return cnc_rdalmmsg2(hd, 1, &count, msg2); }, alarm_messages, 0},
        {"cnc_rdopmsg2", [&](uint16_t hd) { return cnc_rdopmsg2(hd, -1, sizeof op2, op2); }, operator_messages, 0},
        {"cnc_rdopmsg3", [&](uint16_t hd) { count = 5; return cnc_rdopmsg3(hd, -1, &count, op); }, operator_messages, 0},
        {"cnc_rdopmsg3m", [&](uint16_t hd) { count = 5; return cnc_rdopmsg3m(hd, -1, &count, op); }, operator_messages, 0},
        {"cnc_rdaxisname", [&](uint16_t hd) { count = 72; return cnc_rdaxisname(hd, &count, axis_names); }, {}, 0},
        {"cnc_rdspdlname", [&](uint16_t hd) { count = 72; return cnc_rdspdlname(hd, &count, names); }, {}, 0},
        {"cnc_rdspdlnamem", [&](uint16_t hd) { count = 72; return cnc_rdspdlnamem(hd, &count, names); }, {}, 0},
        {"cnc_exaxisname2", [&](uint16_t hd) { count = 72; return cnc_exaxisname2(hd, 0, 0, &count, names); }, {}, 0},
        {"cnc_axisnum2", [&](uint16_t hd) { return cnc_axisnum2(hd, 0, 0, &axes); }, {}, 0},
        {"cnc_get_safetysts", [&](uint16_t hd) { count = 8; return cnc_get_safetysts(hd, 1, 1, &count, items); }, {}, 0},
        {"cnc_rdposition", [&](uint16_t hd) { length = 4; return cnc_rdposition(hd, -1, &length, elements); }, {}, 0},
        {"cnc_rdspeed", [&](uint16_t hd) { return cnc_rdspeed(hd, -1, elements); }, {}, 0},
        {"cnc_rdhndintrpt", [&](uint16_t hd) { length = 4; return cnc_rdhndintrpt(hd, -1, &length, elements); }, {}, 0},
        {"cnc_rdsvmeter", [&](uint16_t hd) { length = 4; return cnc_rdsvmeter(hd, &length, elements); }, {}, 0},
        {"cnc_rdspmeter", [&](uint16_t hd) { length = 4; return cnc_rdspmeter(hd, -1, &length, elements); }, {}, 0},
        {"cnc_rdjogdrun", [&](uint16_t hd) { return cnc_rdjogdrun(hd, 0, elements); }, {}, 0},
        {"cnc_rdspdlspeed", [&](uint16_t hd) { return cnc_rdspdlspeed(hd, -1, 1, speeds); }, {}, 0},
        {"alarm status", [&](uint16_t hd) { return cnc_alarm(hd, &status); }, {}, 0},
        {"list with texts: entry, text, then the end of the type",
         [&](uint16_t hd) { return cnc_rdalminfo(hd, 1, 1, sizeof info, entries); },
         {{0, 0x101C, {1, 0, 0}, 0, 0}, {0, 0x101D, {1, 0, 0}, 0, 0}, {0, 0x101C, {1, 1, 0}, 0, 0}}, 0},
        {"background numbers", [&](uint16_t hd) { return cnc_rdalminfo_bg(hd, 0, 1, sizeof info, entries); },
         {{0, 0x1094, {1, 0, 0}, 0, 0}, {0, 0x1094, {1, 1, 0}, 0, 0}}, 0},
        {"background listed type: entry j as 15 + j",
         [&](uint16_t hd) {
             return cnc_rdalminfo2_bg(hd, 0, 15, sizeof info, reinterpret_cast<AlarmInfoEntry64*>(info));
         },
         {{0, 0x1094, {15, 0, 0}, 0, 0},
          {0, 0x1094, {16, 0, 0}, 0, 0},
          {0, 0x1094, {17, 0, 0}, 0, 0},
          {0, 0x1094, {18, 0, 0}, 0, 0}},
         0},
        {"messages", [&](uint16_t hd) { count = 8; return cnc_rdalmmsg(hd, 1, &count, msg); },
         {{0, 0x101C, {1, 0, 0}, 0, 0}, {0, 0x101D, {1, 0, 0}, 0, 0}, {0, 0x101C, {1, 1, 0}, 0, 0}}, 0},
        {"clear, any nonzero kind as 1", [](uint16_t hd) { return cnc_clearalm(hd, 5); },
         {{1, 0x2148, {1, 0, 0}, 1, 0}}, 0},
        {"system alarm text", [&](uint16_t hd) { return cnc_rdsysalm(hd, 2, 3, sizeof text, text); },
         {{1, 0x21A8, {0x20003, 0, 100}, 4, 0}}, 0},
        {"system alarm text of item 0", [&](uint16_t hd) { return cnc_rdsysalm(hd, 2, 0, sizeof text, text); }, {}, 5},
        {"delete the system alarm", [](uint16_t hd) { return cnc_delsysalm(hd); }, {{1, 0x21A7, {0, 0, 0}, 0, 0}}, 0},
        {"no-change check", [&](uint16_t hd) { return cnc_hdck_nochange_info(hd, -1, &nochange); }, {}, 0},
        {"operator messages: presence, then the present type's text",
         [&](uint16_t hd) { return cnc_rdopmsg(hd, -1, 1082, op); },
         {{0, 0x0038, {0, 0, 0}, 0, 0}, {0, 0x0039, {0, 0, 0}, 0, 0}}, 0},
        {"names", [&](uint16_t hd) { count = 8; return cnc_exaxisname(hd, 0, &count, slots); }, {}, 0},
        {"figures", [&](uint16_t hd) { return cnc_getfigure(hd, 0, &f1, f2, f3); }, {}, 0},
        {"load torque", [&](uint16_t hd) { return cnc_loadtorq(hd, 0, -1, sizeof torque, &torque); }, {}, 0},
        {"torque limit of axis 2", [&](uint16_t hd) { return cnc_wrtrqlimit(hd, 6, &limits); },
         {{0, 0x000D, {1, 0, 0}, 1, 1}}, 0},
        {"MCC test status", [&](uint16_t hd) { count = 2; return cnc_get_mccteststs(hd, 3, &count, &mcc); },
         {{0, 0x0066, {3, 0, 0}, 1, 44}}, 0},
        {"flow monitor", [&](uint16_t hd) { return cnc_get_flowmonitor(hd, 2, 4, &flow); },
         {{0, 0x0067, {2, 4, 0}, 1, 196}}, 0},
        {"flow monitor of selector 0", [&](uint16_t hd) { return cnc_get_flowmonitor(hd, 0, 4, &flow); }, {}, 4},
        {"flow monitor of second selector 5", [&](uint16_t hd) { return cnc_get_flowmonitor(hd, 1, 5, &flow); }, {},
         4},
        {"cross-check alarm", [&](uint16_t hd) { return cnc_get_crosschk_alarm(hd, &cross); },
         {{0, 0x0068, {1, 0, 0}, 4, 16}, {0, 0x0068, {9, 0, 0}, 4, 16}}, 0},
        {"safety status 2 of spindles, kind 4", [&](uint16_t hd) { count = 1; return cnc_get_safetysts2(hd, 4, 2, &count, safety2); },
         {{0, 0x006D, {11, 0, 1}, 4, 24}}, 0},
        {"safety status 2, kind 2 of spindles", [&](uint16_t hd) { count = 1; return cnc_get_safetysts2(hd, 2, 2, &count, safety2); },
         {}, 4},
        {"safety words of the servo axes",
         [&](uint16_t hd) { length = 8; return cnc_rdaxisdata(hd, 6, axes_type, 7, &length, records); },
         {{0, 0x006A, {0, 7, 0}, 4, 4}, {0, 0x006A, {1, 7, 0}, 4, 4}, {0, 0x006A, {2, 7, 0}, 4, 4}}, 0},
        {"safety words of the spindles",
         [&](uint16_t hd) { length = 8; return cnc_rdaxisdata(hd, 6, spindles_type, 5, &length, records); },
         {{0, 0x006B, {0, 5, 0}, 4, 4}, {0, 0x006B, {1, 5, 0}, 4, 4}}, 0},
        {"positions by class", [&](uint16_t hd) { length = 8; return cnc_rdaxisdata(hd, 1, positions, 2, &length, records); },
         {}, 0},
    };
    testsupport::expect_requests(ctrl(), handle, cases);
}

// The listed type asks for its sixteen entries as (15, 0, j).
TEST_F(AlarmRequestTest, ListedTypeAsksEveryEntry) {
    start_alarms();
    sim::set_alarms(node(), 0, {{15, 300, -1, "LISTED", 1}});
    uint8_t info[256];
    std::vector<testsupport::ExpectedRequest> expected;
    for (uint32_t j = 0; j < 16; ++j) expected.push_back({0, 0x101C, {15, 0, j}, 0, 0});
    testsupport::expect_requests(
        ctrl(), handle,
        {{"listed type", [&](uint16_t hd) { return cnc_rdalminfo(hd, 0, 15, sizeof info, reinterpret_cast<AlarmInfoEntry*>(info)); },
          expected, 0}});
}

}  // namespace
