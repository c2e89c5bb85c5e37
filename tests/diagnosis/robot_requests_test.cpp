// The request each export of the robot, interference check and graphics
// family sends, and that every one of them needs the extended functions.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/diagnosis/robot_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using robottest::RobotTest;
using testsupport::ExpectedRequest;

constexpr uint32_t kMinus1 = 0xFFFFFFFFu;
constexpr uint32_t kMinus2 = 0xFFFFFFFEu;
constexpr uint32_t kMinus3 = 0xFFFFFFFDu;

std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }
std::vector<uint8_t> with(std::vector<uint8_t> v, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) v[at++] = b;
    return v;
}

using RobotRequests = RobotTest;

TEST_F(RobotRequests, EachExportSendsItsRequest) {
    start();
    static uint16_t count, u16a, u16b;
    static uint32_t u32a, u32b, words[6];
    static int16_t length;
    static uint8_t ring[64];
    static RobotSignalRecord signals[32];
    static RobotAlarmMessage messages[4];
    static RobotGroupListRecord groups[16];
    static RobotGroupRecord group;
    static char names[76];
    static RobotComSetting setting;
    static RobotSelectedSignalEntry selected[16];
    static TdiInfoRecord info;
    static TdiNameSettingRecord name_settings[20];
    static TdiDispSettingRecord disp[10];
    static TdiShapeRecord shapes[12];
    static TdiCubeRecord cube;
    static TdiCubeInfoRecord cube_info[70];
    static TdiMoveAxisRecord move;
    static TdiShapeInfoRecord shape_info[15];
    static TdiCylinderRecord cylinder;
    static TdiPlaneRecord plane;
    static TdiFigureRecord figures[10];

    std::memset(&group, 0, sizeof group);
    group.cByte = 7;
    std::strcpy(group.szText1, "ONE");
    std::strcpy(group.szText2, "TWO");
    std::vector<uint8_t> group_wire = with(zeros(247), 0, {7, 'O', 'N', 'E'});
    group_wire = with(group_wire, 214, {'T', 'W', 'O'});
    std::memset(names, 0, sizeof names);
    std::strcpy(names, "AB");
    std::memset(&setting, 0xAA, sizeof setting);
    setting.stGroup1 = {1, 2, 0x0102};
    setting.stGroup2 = {2, 3, 0x0304};
    setting.stGroup3 = {3, 5, 0x0506};
    setting.cExtra = 7;
    setting.wValue1 = 999;
    setting.wValue2 = 1;
    setting.cByte = 9;
    const std::vector<uint8_t> setting_wire = {1, 2, 1, 2, 2, 3, 3, 4, 3, 5, 5, 6,
                                               7, 0, 0, 0, 3, 0xE7, 0, 1, 9, 0, 0, 0};
    selected[0] = {1, 0x55, 24};
    selected[1] = {6, 0, 256};
    std::vector<uint8_t> cube_wire = with(zeros(52), 0, {1, 2, 3, 4});
    cube_wire = with(cube_wire, 44, {0xFF, 0xFF, 0xFF, 0xFF, 0x11});
    std::memset(&figures[0], 0x33, sizeof figures[0]);
    figures[0].iKind = 3;
    figures[0].wValue = 0x0A0B;
    figures[0].cBytes[0] = 0x44;
    std::vector<uint8_t> figure_wire = with(zeros(56), 0, {0, 0, 0, 3});
    for (int i = 0; i < 6; ++i) figure_wire = with(figure_wire, 4 + 4 * i, {0x33, 0x33, 0x33, 0x33});
    figure_wire = with(figure_wire, 52, {0x0A, 0x0B, 0x44});

    const std::vector<ExpectedRequest> none;
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_robo_rdsignals",
             [](uint16_t h) { count = 2; return cnc_robo_rdsignals(h, 1, 1, 0, &count, signals); },
             {{1, 0x21D3, {0, 2, 0x10001}, 0, 0}}, 0},
            {"cnc_robo_rdalmmsg", [](uint16_t h) { count = 2; return cnc_robo_rdalmmsg(h, 1, &count, messages); },
             {{1, 0x21D4, {1, 2, 0}, 0, 0}}, 0},
            {"cnc_robo_rdgrouplist",
             [](uint16_t h) { count = 2; return cnc_robo_rdgrouplist(h, 0, &count, groups); },
             {{1, 0x21D5, {0, 2, 0}, 0, 0}}, 0},
            {"cnc_robo_wrgroup", [](uint16_t h) { return cnc_robo_wrgroup(h, 3, &group); },
             {{1, 0x21CF, {3, 0, 0}, 8, 247, group_wire}}, 0},
            {"cnc_robo_selectgroup", [](uint16_t h) { return cnc_robo_selectgroup(h, 2); },
             {{1, 0x21D0, {2, 0, 0}, 0, 2}}, 0},
            {"cnc_robo_wrsignalname",
             [](uint16_t h) { count = 1; return cnc_robo_wrsignalname(h, 5, 3, &count, names); },
             {{1, 0x21CD, {3, 1, 5}, 8, 76, with(zeros(76), 0, {'A', 'B'})}}, 0},
            {"cnc_robo_wralmmsg", [](uint16_t h) { count = 1; return cnc_robo_wralmmsg(h, 0, &count, messages); },
             {{1, 0x21CE, {0, 1, 0}, 8, 152}}, 0},
            {"cnc_robo_wrcomsetting", [](uint16_t h) { return cnc_robo_wrcomsetting(h, 0x1F, &setting); },
             {{1, 0x21D1, {0x1F, 0, 0}, 8, 24, setting_wire}}, 0},
            {"cnc_robo_rdcomsetting", [](uint16_t h) { return cnc_robo_rdcomsetting(h, &setting); },
             {{0, 0x10E2, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_robo_wrselectedsignals",
             [](uint16_t h) { count = 2; return cnc_robo_wrselectedsignals(h, 4, &count, selected); },
             {{1, 0x21D2, {4, 2, 0}, 8, 8, std::vector<uint8_t>{1, 0, 0, 24, 6, 0, 1, 0}}}, 0},
            {"cnc_robo_rdselectedsignals",
             [](uint16_t h) { count = 2; return cnc_robo_rdselectedsignals(h, 4, &count, selected); },
             {{0, 0x10E3, {4, 2, 0}, 0, 0}}, 0},
            {"cnc_rdtdiinfo", [](uint16_t h) { return cnc_rdtdiinfo(h, &info); }, {{1, 0x2176, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_rdtdinamesetting",
             [](uint16_t h) { count = 3; return cnc_rdtdinamesetting(h, -1, 2, &count, name_settings); },
             {{1, 0x2177, {kMinus1, 2, 3}, 0, 0}}, 0},
            {"cnc_wrtdinamesetting",
             [](uint16_t h) {
                 name_settings[0] = {{1, 2, 3, 4}, "NAME"};
                 return cnc_wrtdinamesetting(h, -2, 1, 1, name_settings);
             },
             {{1, 0x2178, {kMinus2, 1, 1}, 8, 20, with(zeros(20), 4, {0, 3, 0, 4, 'N', 'A', 'M', 'E'})}}, 0},
            {"cnc_rdtdifignum", [](uint16_t h) { return cnc_rdtdifignum(h, &u16a); },
             {{1, 0x2179, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_wrtdifignum", [](uint16_t h) { return cnc_wrtdifignum(h, 0x1234); },
             {{1, 0x217A, {0, 0, 0}, 8, 2, std::vector<uint8_t>{0x12, 0x34}}}, 0},
            {"cnc_rdtdidispsetting",
             [](uint16_t h) { count = 2; return cnc_rdtdidispsetting(h, 1, 2, &count, disp); },
             {{1, 0x217B, {1, 2, 2}, 0, 0}}, 0},
            {"cnc_wrtdidispsetting",
             [](uint16_t h) {
                 disp[0] = {{7, 8}, {5, 6}};
                 return cnc_wrtdidispsetting(h, -1, 0, 1, disp);
             },
             {{1, 0x217C, {kMinus1, 0, 1}, 8, 6, std::vector<uint8_t>{0, 0, 0, 0, 5, 6}}}, 0},
            // Five records a request along the cursor: {1, 9}, {2, 4}, {2, 9}.
            {"cnc_rdtdishapedata",
             [](uint16_t h) { count = 12; return cnc_rdtdishapedata(h, 1, 1, 9, &count, shapes); },
             {{1, 0x217D, {1, 1, 9}, 0, 5}, {1, 0x217D, {1, 2, 4}, 0, 5}, {1, 0x217D, {1, 2, 9}, 0, 2}}, 0},
            // A write of 8 sends the first 5.
            {"cnc_wrtdishapedata", [](uint16_t h) { return cnc_wrtdishapedata(h, -1, 2, 3, 8, shapes); },
             {{1, 0x217E, {kMinus1, 2, 3}, 8, 380}}, 0},
            {"cnc_rdtdicubedata", [](uint16_t h) { return cnc_rdtdicubedata(h, 7, &cube); },
             {{1, 0x217F, {0, 7, 0}, 0, 0}}, 0},
            {"cnc_wrtdicubedata",
             [](uint16_t h) {
                 std::memset(&cube, 0, sizeof cube);
                 cube.iValues[0] = 0x01020304;
                 cube.iValues[11] = -1;
                 cube.cBytes[0] = 0x11;
                 cube.cBytes[1] = 0x22;
                 return cnc_wrtdicubedata(h, 7, &cube);
             },
             {{1, 0x2180, {0, 7, 0}, 8, 52, cube_wire}}, 0},
            {"cnc_rdtdicubeinfo", [](uint16_t h) { count = 70; return cnc_rdtdicubeinfo(h, 5, &count, cube_info); },
             {{1, 0x2181, {0, 5, 50}, 0, 0}}, 0},
            {"cnc_rdtdieffectshape", [](uint16_t h) { return cnc_rdtdieffectshape(h, -1, 3, &u16a); },
             {{1, 0x2182, {kMinus1, 3, 0}, 0, 0}}, 0},
            {"cnc_wrtdieffectshape", [](uint16_t h) { return cnc_wrtdieffectshape(h, 2, 3, 0xABCD); },
             {{1, 0x2183, {2, 3, 0}, 8, 2, std::vector<uint8_t>{0xAB, 0xCD}}}, 0},
            {"cnc_rdtdimoveaxis", [](uint16_t h) { return cnc_rdtdimoveaxis(h, -3, 4, &move); },
             {{1, 0x2184, {kMinus3, 4, 0}, 0, 0}}, 0},
            {"cnc_wrtdimoveaxis", [](uint16_t h) { return cnc_wrtdimoveaxis(h, 1, 2, &move); },
             {{1, 0x2185, {1, 2, 0}, 8, 88}}, 0},
            {"cnc_rdtdiseltool", [](uint16_t h) { return cnc_rdtdiseltool(h, 0x10002, &u32a, &u32b); },
             {{1, 0x2186, {0, 0x10002, 0}, 0, 0}}, 0},
            {"cnc_rdtdicurrentshape", [](uint16_t h) { return cnc_rdtdicurrentshape(h, -1, 2, &u16a); },
             {{1, 0x218D, {kMinus1, 2, 0}, 0, 0}}, 0},
            {"cnc_rdtdicrntshapeinf",
             [](uint16_t h) { count = 15; return cnc_rdtdicrntshapeinf(h, -1, 2, 3, &count, shape_info); },
             {{1, 0x2190, {kMinus1, 2, 3}, 0, 10}}, 0},
            {"cnc_opentdicubeinfo", [](uint16_t h) { return cnc_opentdicubeinfo(h, &u16a, &u16b); },
             {{1, 0x2191, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_seqrdtdicubeinfo",
             [](uint16_t h) { count = 70; return cnc_seqrdtdicubeinfo(h, 0xFFFF, 2, &count, cube_info); },
             {{1, 0x2192, {0xFFFF, 2, 0}, 0, 50}}, 0},
            {"cnc_rdtdicylinderdata", [](uint16_t h) { return cnc_rdtdicylinderdata(h, 3, &cylinder); },
             {{1, 0x2194, {0, 3, 0}, 0, 0}}, 0},
            {"cnc_wrtdicylinderdata", [](uint16_t h) { return cnc_wrtdicylinderdata(h, 3, &cylinder); },
             {{1, 0x2195, {0, 3, 0}, 8, 32}}, 0},
            {"cnc_rdtdiplanedata", [](uint16_t h) { return cnc_rdtdiplanedata(h, 4, &plane); },
             {{1, 0x2196, {0, 4, 0}, 0, 0}}, 0},
            {"cnc_wrtdiplanedata", [](uint16_t h) { return cnc_wrtdiplanedata(h, 4, &plane); },
             {{1, 0x2197, {0, 4, 0}, 8, 28}}, 0},
            {"cnc_rdtdifiguredata",
             [](uint16_t h) { count = 3; return cnc_rdtdifiguredata(h, 2, &count, figures); },
             {{1, 0x2199, {0, 2, 0}, 0, 3}}, 0},
            // Kind 3 carries six values; the rest and the second byte go as 0.
            {"cnc_wrtdifiguredata",
             [](uint16_t h) {
                 figures[0].iKind = 3;
                 std::memset(figures[0].iValues, 0x33, sizeof figures[0].iValues);
                 figures[0].wValue = 0x0A0B;
                 figures[0].cBytes[0] = 0x44;
                 figures[0].cBytes[1] = 0x55;
                 return cnc_wrtdifiguredata(h, 2, 1, figures);
             },
             {{1, 0x219A, {0, 2, 1}, 8, 56, figure_wire}}, 0},
            {"cnc_rdtdiinitview", [](uint16_t h) { return cnc_rdtdiinitview(h, &u16a); },
             {{1, 0x219F, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_wrtdiinitview", [](uint16_t h) { return cnc_wrtdiinitview(h, 5); },
             {{1, 0x21A0, {0, 0, 0}, 8, 2, std::vector<uint8_t>{0, 5}}}, 0},
            // Both shape numbers go zero-extended.
            {"cnc_settdiobjectshape", [](uint16_t h) { return cnc_settdiobjectshape(h, 0xFFFF, 7); },
             {{1, 0x21A1, {0, 0xFFFF, 0}, 8, 2, std::vector<uint8_t>{0, 7}}}, 0},
            {"cnc_settditoolshape", [](uint16_t h) { return cnc_settditoolshape(h, 0x8000, 1); },
             {{1, 0x2175, {0, 0x8000, 0}, 8, 2, std::vector<uint8_t>{0, 1}}}, 0},
            {"cnc_startdyngrph", [](uint16_t h) { return cnc_startdyngrph(h); }, {{0, 0x10D6, {0x55, 0, 0}, 1, 0}},
             0},
            {"cnc_stopdyngrph", [](uint16_t h) { return cnc_stopdyngrph(h); }, {{0, 0x0071, {0, 0, 0}, 1, 0}}, 0},
            {"cnc_rdgrphcmd", [](uint16_t h) { length = 10; return cnc_rdgrphcmd(h, &length, ring); }, none, 0},
            {"cnc_rdactpos_w", [](uint16_t h) { return cnc_rdactpos_w(h, 24, words); }, none, 0},
            {"cnc_data_copy", [](uint16_t h) { return cnc_data_copy(h, 1, 2, 3); }, {{1, 0x21A2, {0, 1, 3}, 0, 0}},
             0},
        });
}

TEST_F(RobotRequests, EveryExportNeedsTheExtendedFunctions) {
    start();
    const std::vector<testsupport::CapabilityCase> robot_cases = {
        {"cnc_robo_rdsignals", [](uint16_t h) { return cnc_robo_rdsignals(h, 0, 1, 0, nullptr, nullptr); }},
        {"cnc_robo_rdalmmsg", [](uint16_t h) { return cnc_robo_rdalmmsg(h, 0, nullptr, nullptr); }},
        {"cnc_robo_rdgrouplist", [](uint16_t h) { return cnc_robo_rdgrouplist(h, 0, nullptr, nullptr); }},
        {"cnc_robo_wrgroup", [](uint16_t h) { return cnc_robo_wrgroup(h, 0, nullptr); }},
        {"cnc_robo_selectgroup", [](uint16_t h) { return cnc_robo_selectgroup(h, 0); }},
        {"cnc_robo_wrsignalname", [](uint16_t h) { return cnc_robo_wrsignalname(h, 1, 0, nullptr, nullptr); }},
        {"cnc_robo_wralmmsg", [](uint16_t h) { return cnc_robo_wralmmsg(h, 0, nullptr, nullptr); }},
        {"cnc_robo_wrcomsetting", [](uint16_t h) { return cnc_robo_wrcomsetting(h, 0, nullptr); }},
        {"cnc_robo_rdcomsetting", [](uint16_t h) { return cnc_robo_rdcomsetting(h, nullptr); }},
        {"cnc_robo_wrselectedsignals",
         [](uint16_t h) { return cnc_robo_wrselectedsignals(h, 0, nullptr, nullptr); }},
        {"cnc_robo_rdselectedsignals",
         [](uint16_t h) { return cnc_robo_rdselectedsignals(h, 0, nullptr, nullptr); }},
    };
    const std::vector<testsupport::CapabilityCase> tdi_cases = {
        {"cnc_rdtdiinfo", [](uint16_t h) { return cnc_rdtdiinfo(h, nullptr); }},
        {"cnc_rdtdinamesetting", [](uint16_t h) { return cnc_rdtdinamesetting(h, 0, 0, nullptr, nullptr); }},
        {"cnc_wrtdinamesetting", [](uint16_t h) { return cnc_wrtdinamesetting(h, 0, 0, 1, nullptr); }},
        {"cnc_rdtdifignum", [](uint16_t h) { return cnc_rdtdifignum(h, nullptr); }},
        {"cnc_wrtdifignum", [](uint16_t h) { return cnc_wrtdifignum(h, 1); }},
        {"cnc_rdtdidispsetting", [](uint16_t h) { return cnc_rdtdidispsetting(h, 0, 0, nullptr, nullptr); }},
        {"cnc_wrtdidispsetting", [](uint16_t h) { return cnc_wrtdidispsetting(h, 0, 0, 1, nullptr); }},
        {"cnc_rdtdishapedata", [](uint16_t h) { return cnc_rdtdishapedata(h, 1, 0, 1, nullptr, nullptr); }},
        {"cnc_wrtdishapedata", [](uint16_t h) { return cnc_wrtdishapedata(h, 1, 0, 1, 1, nullptr); }},
        {"cnc_rdtdicubedata", [](uint16_t h) { return cnc_rdtdicubedata(h, 1, nullptr); }},
        {"cnc_wrtdicubedata", [](uint16_t h) { return cnc_wrtdicubedata(h, 1, nullptr); }},
        {"cnc_rdtdicubeinfo", [](uint16_t h) { return cnc_rdtdicubeinfo(h, 1, nullptr, nullptr); }},
        {"cnc_rdtdieffectshape", [](uint16_t h) { return cnc_rdtdieffectshape(h, 0, 0, nullptr); }},
        {"cnc_wrtdieffectshape", [](uint16_t h) { return cnc_wrtdieffectshape(h, 0, 0, 1); }},
        {"cnc_rdtdimoveaxis", [](uint16_t h) { return cnc_rdtdimoveaxis(h, 0, 0, nullptr); }},
        {"cnc_wrtdimoveaxis", [](uint16_t h) { return cnc_wrtdimoveaxis(h, 0, 0, nullptr); }},
        {"cnc_rdtdiseltool", [](uint16_t h) { return cnc_rdtdiseltool(h, 0, nullptr, nullptr); }},
        {"cnc_rdtdicurrentshape", [](uint16_t h) { return cnc_rdtdicurrentshape(h, 0, 0, nullptr); }},
        {"cnc_rdtdicrntshapeinf", [](uint16_t h) { return cnc_rdtdicrntshapeinf(h, 0, 0, 0, nullptr, nullptr); }},
        {"cnc_opentdicubeinfo", [](uint16_t h) { return cnc_opentdicubeinfo(h, nullptr, nullptr); }},
        {"cnc_seqrdtdicubeinfo", [](uint16_t h) { return cnc_seqrdtdicubeinfo(h, 0, 0, nullptr, nullptr); }},
        {"cnc_rdtdicylinderdata", [](uint16_t h) { return cnc_rdtdicylinderdata(h, 1, nullptr); }},
        {"cnc_wrtdicylinderdata", [](uint16_t h) { return cnc_wrtdicylinderdata(h, 1, nullptr); }},
        {"cnc_rdtdiplanedata", [](uint16_t h) { return cnc_rdtdiplanedata(h, 1, nullptr); }},
        {"cnc_wrtdiplanedata", [](uint16_t h) { return cnc_wrtdiplanedata(h, 1, nullptr); }},
        {"cnc_rdtdifiguredata", [](uint16_t h) { return cnc_rdtdifiguredata(h, 1, nullptr, nullptr); }},
        {"cnc_wrtdifiguredata", [](uint16_t h) { return cnc_wrtdifiguredata(h, 1, 1, nullptr); }},
        {"cnc_rdtdiinitview", [](uint16_t h) { return cnc_rdtdiinitview(h, nullptr); }},
        {"cnc_wrtdiinitview", [](uint16_t h) { return cnc_wrtdiinitview(h, 1); }},
        {"cnc_settdiobjectshape", [](uint16_t h) { return cnc_settdiobjectshape(h, 1, 1); }},
        {"cnc_settditoolshape", [](uint16_t h) { return cnc_settditoolshape(h, 1, 1); }},
    };
    const std::vector<testsupport::CapabilityCase> graphics_cases = {
        {"cnc_startdyngrph", [](uint16_t h) { return cnc_startdyngrph(h); }},
        {"cnc_stopdyngrph", [](uint16_t h) { return cnc_stopdyngrph(h); }},
        {"cnc_rdgrphcmd", [](uint16_t h) { return cnc_rdgrphcmd(h, nullptr, nullptr); }},
        {"cnc_rdactpos_w", [](uint16_t h) { return cnc_rdactpos_w(h, 24, nullptr); }},
        {"cnc_data_copy", [](uint16_t h) { return cnc_data_copy(h, 1, 2, 1); }},
    };
    testsupport::expect_capability_rows(ctrl(), handle, "robot", robot_cases);
    testsupport::expect_capability_rows(ctrl(), handle, "tdi", tdi_cases);
    testsupport::expect_capability_rows(ctrl(), handle, "graphics", graphics_cases);
}

}  // namespace
