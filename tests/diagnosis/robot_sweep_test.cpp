// Every export of the robot, interference check and graphics family under
// link faults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/diagnosis/robot_fixture.h"

namespace {

using robottest::RobotTest;

// Turns a list of export calls into one parameterised test per export. export_calls builds
// closures that take a handle and call one export with fixed arguments, and the test parameter is
// an index into that list. The test first shows that the export returns 0 on an undisturbed link,
// then hands the same closure to testsupport::link_fault_sweep, which runs it on handles other
// than the fixture's. The buffers are function statics, so closures without captures can use them
// after export_calls has returned, and runs in one process share their contents.
std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    // Each closure that passes count by address assigns it first, so a value left there by an
    // earlier run cannot change the next call.
    static uint16_t count, u16a, u16b;
    static uint32_t u32a, u32b, words[6];
    static int16_t length;
    static uint8_t ring[64];
    static RobotSignalRecord signals[32];
    static RobotAlarmMessage messages[4];
    static RobotGroupListRecord groups[16];
    static RobotGroupRecord group;
    static char names[2 * 76];
    static RobotComSetting setting;
    // The write passes count = 2 and so offers the two filled entries; the other fourteen are
    // zero. The read has the same array as its destination, so these values need not outlast it.
    static RobotSelectedSignalEntry selected[16] = {{1, 0, 3}, {5, 0, 7}};
    static TdiInfoRecord info;
    static TdiNameSettingRecord name_settings[14];
    static TdiDispSettingRecord disp[10];
    static TdiShapeRecord shapes[12];
    static TdiCubeRecord cube;
    static TdiCubeInfoRecord cube_info[50];
    static TdiMoveAxisRecord move;
    static TdiShapeInfoRecord shape_info[10];
    static TdiCylinderRecord cylinder;
    static TdiPlaneRecord plane;
    static TdiFigureRecord figures[10];
    // The position in the list is the test's index: 0 is cnc_robo_rdsignals and 46 is
    // cnc_data_copy. Inserting an entry renumbers the tests after it, and kExports must grow with
    // the list.
    return {
        [](uint16_t h) { count = 25; return cnc_robo_rdsignals(h, 1, 5, 0, &count, signals); },
        [](uint16_t h) { count = 4; return cnc_robo_rdalmmsg(h, 0, &count, messages); },
        [](uint16_t h) { count = 7; return cnc_robo_rdgrouplist(h, 0, &count, groups); },
        [](uint16_t h) { return cnc_robo_wrgroup(h, 1, &group); },
        [](uint16_t h) { return cnc_robo_selectgroup(h, 1); },
        [](uint16_t h) { count = 2; return cnc_robo_wrsignalname(h, 1, 0, &count, names); },
        [](uint16_t h) { count = 2; return cnc_robo_wralmmsg(h, 0, &count, messages); },
        [](uint16_t h) { return cnc_robo_wrcomsetting(h, 0x1F, &setting); },
        [](uint16_t h) { return cnc_robo_rdcomsetting(h, &setting); },
        [](uint16_t h) { count = 2; return cnc_robo_wrselectedsignals(h, 1, &count, selected); },
        [](uint16_t h) { count = 2; return cnc_robo_rdselectedsignals(h, 1, &count, selected); },
        [](uint16_t h) { return cnc_rdtdiinfo(h, &info); },
        [](uint16_t h) { count = 3; return cnc_rdtdinamesetting(h, 0, 0, &count, name_settings); },
        [](uint16_t h) { return cnc_wrtdinamesetting(h, 0, 0, 2, name_settings); },
        [](uint16_t h) { return cnc_rdtdifignum(h, &u16a); },
        [](uint16_t h) { return cnc_wrtdifignum(h, 2); },
        [](uint16_t h) { count = 3; return cnc_rdtdidispsetting(h, 0, 0, &count, disp); },
        [](uint16_t h) { return cnc_wrtdidispsetting(h, 0, 0, 2, disp); },
        [](uint16_t h) { count = 12; return cnc_rdtdishapedata(h, 1, 1, 9, &count, shapes); },
        [](uint16_t h) { return cnc_wrtdishapedata(h, 1, 1, 1, 5, shapes); },
        [](uint16_t h) { return cnc_rdtdicubedata(h, 1, &cube); },
        [](uint16_t h) { return cnc_wrtdicubedata(h, 1, &cube); },
        [](uint16_t h) { count = 5; return cnc_rdtdicubeinfo(h, 1, &count, cube_info); },
        [](uint16_t h) { return cnc_rdtdieffectshape(h, 1, 1, &u16a); },
        [](uint16_t h) { return cnc_wrtdieffectshape(h, 1, 1, 3); },
        [](uint16_t h) { return cnc_rdtdimoveaxis(h, 1, 1, &move); },
        [](uint16_t h) { return cnc_wrtdimoveaxis(h, 1, 1, &move); },
        [](uint16_t h) { return cnc_rdtdiseltool(h, 1, &u32a, &u32b); },
        [](uint16_t h) { return cnc_rdtdicurrentshape(h, 1, 1, &u16a); },
        [](uint16_t h) { count = 3; return cnc_rdtdicrntshapeinf(h, 1, 1, 1, &count, shape_info); },
        [](uint16_t h) { return cnc_opentdicubeinfo(h, &u16a, &u16b); },
        [](uint16_t h) { count = 5; return cnc_seqrdtdicubeinfo(h, 1, 1, &count, cube_info); },
        [](uint16_t h) { return cnc_rdtdicylinderdata(h, 1, &cylinder); },
        [](uint16_t h) { return cnc_wrtdicylinderdata(h, 1, &cylinder); },
        [](uint16_t h) { return cnc_rdtdiplanedata(h, 1, &plane); },
        [](uint16_t h) { return cnc_wrtdiplanedata(h, 1, &plane); },
        [](uint16_t h) { count = 3; return cnc_rdtdifiguredata(h, 1, &count, figures); },
        [](uint16_t h) { return cnc_wrtdifiguredata(h, 1, 2, figures); },
        [](uint16_t h) { return cnc_rdtdiinitview(h, &u16a); },
        [](uint16_t h) { return cnc_wrtdiinitview(h, 1); },
        [](uint16_t h) { return cnc_settdiobjectshape(h, 1, 1); },
        [](uint16_t h) { return cnc_settditoolshape(h, 1, 1); },
        [](uint16_t h) { return cnc_startdyngrph(h); },
        [](uint16_t h) { return cnc_stopdyngrph(h); },
        [](uint16_t h) { length = 20; return cnc_rdgrphcmd(h, &length, ring); },
        [](uint16_t h) { return cnc_rdactpos_w(h, 24, words); },
        [](uint16_t h) { return cnc_data_copy(h, 1, 2, 6); },
    };
}

// Must equal the length of the list. A smaller value would leave the last exports without a test
// and a larger one would index past the end, so the test compares the two before it uses its
// index.
constexpr size_t kExports = 47;

class RobotSweep : public RobotTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RobotSweep, ExportPassesTheLinkFaultSweep) {
    start();
    cnc_freelibhndl(handle);
    handle = 0;
    const auto exports = export_calls();
    ASSERT_EQ(exports.size(), kExports);
    const auto& run = exports[GetParam()];
    // Bytes waiting in the ring, so that the ring read takes some.
    sim::produce_graphics(node(), std::vector<uint8_t>(12, 0x42));
    // One undisturbed run on a fresh handle, closed again before the sweep: an export that fails
    // here would make its results under faults meaningless.
    const uint16_t h = open();
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    testsupport::SweepOptions options;
    // A ring read takes bytes out, so the first twelve do not last for repeated runs; this puts
    // twelve more in. They are fewer than the length of 20 that cnc_rdgrphcmd is given.
    options.reset = [this] { sim::produce_graphics(node(), std::vector<uint8_t>(12, 0x42)); };
    testsupport::link_fault_sweep(*lib, run, options);
}

INSTANTIATE_TEST_SUITE_P(Exports, RobotSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
