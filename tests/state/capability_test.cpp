// Which machine-state exports need the extended-function flag.
#include <gtest/gtest.h>

#include "nclink_cnc.h"
#include "nclink_programs.h"
#include "nclink_toollife.h"
#include "tests/support/capability.h"
#include "tests/support/fixture.h"
#include "tests/state/alarm_capability_cases.h"
#include "tests/state/gcode_capability_cases.h"
#include "tests/state/panel_capability_cases.h"

namespace {

using testsupport::CapabilityCase;
using testsupport::LibraryTest;

TEST_F(LibraryTest, StateExportsFollowTheirCapabilityRows) {
    const uint16_t handle = open();
    std::vector<CapabilityCase> cases = {
        {"cnc_statinfo", [](uint16_t hd) { return cnc_statinfo(hd, nullptr); }},
        {"cnc_statinfo2", [](uint16_t hd) { return cnc_statinfo2(hd, nullptr); }},
        {"cnc_statinfo_bg", [](uint16_t hd) { return cnc_statinfo_bg(hd, nullptr); }},
        {"cnc_statinfo_tqx", [](uint16_t hd) { return cnc_statinfo_tqx(hd, nullptr); }},
        {"cnc_dtsvinfo", [](uint16_t hd) { return cnc_dtsvinfo(hd, nullptr); }},
        {"cnc_getdspmode", [](uint16_t hd) { return cnc_getdspmode(hd, nullptr); }},
        {"cnc_startnccmd", [](uint16_t hd) { return cnc_startnccmd(hd); }},
        {"cnc_stopnccmd", [](uint16_t hd) { return cnc_stopnccmd(hd); }},
        {"cnc_sendkey", [](uint16_t hd) { return cnc_sendkey(hd, nullptr); }},
        {"cnc_pwoff_alarm", [](uint16_t hd) { return cnc_pwoff_alarm(hd); }},
        {"cnc_absolute", [](uint16_t hd) { return cnc_absolute(hd, 1, 8, nullptr); }},
        {"cnc_absolute2", [](uint16_t hd) { return cnc_absolute2(hd, 1, 8, nullptr); }},
        {"cnc_relative", [](uint16_t hd) { return cnc_relative(hd, 1, 8, nullptr); }},
        {"cnc_relative2", [](uint16_t hd) { return cnc_relative2(hd, 1, 8, nullptr); }},
        {"cnc_machine", [](uint16_t hd) { return cnc_machine(hd, 1, 8, nullptr); }},
        {"cnc_distance", [](uint16_t hd) { return cnc_distance(hd, 1, 8, nullptr); }},
        {"cnc_distancem", [](uint16_t hd) { return cnc_distancem(hd, 1, 8, nullptr); }},
        {"cnc_skip", [](uint16_t hd) { return cnc_skip(hd, 1, 8, nullptr); }},
        {"cnc_srvdelay", [](uint16_t hd) { return cnc_srvdelay(hd, 1, 8, nullptr); }},
        {"cnc_accdecdly", [](uint16_t hd) { return cnc_accdecdly(hd, 1, 8, nullptr); }},
        {"cnc_absolute_bg", [](uint16_t hd) { return cnc_absolute_bg(hd, 1, 8, nullptr); }},
        {"cnc_relative_bg", [](uint16_t hd) { return cnc_relative_bg(hd, 1, 8, nullptr); }},
        {"cnc_machine_bg", [](uint16_t hd) { return cnc_machine_bg(hd, 1, 8, nullptr); }},
        {"cnc_absolute_kzl", [](uint16_t hd) { return cnc_absolute_kzl(hd, 1, 8, nullptr); }},
        {"cnc_machine3", [](uint16_t hd) { return cnc_machine3(hd, 1, 8, 0, nullptr); }},
        {"cnc_rddynamic", [](uint16_t hd) { return cnc_rddynamic(hd, 1, 44, nullptr); }},
        {"cnc_rddynamico8", [](uint16_t hd) { return cnc_rddynamico8(hd, 1, 44, nullptr); }},
        {"cnc_rddynamic2", [](uint16_t hd) { return cnc_rddynamic2(hd, 1, 44, nullptr); }},
        {"cnc_rddynamic3", [](uint16_t hd) { return cnc_rddynamic3(hd, 1, 44, nullptr); }},
        {"cnc_rddynamic3m", [](uint16_t hd) { return cnc_rddynamic3m(hd, 1, 44, nullptr); }},
        {"cnc_actf", [](uint16_t hd) { return cnc_actf(hd, nullptr); }},
        {"cnc_acts", [](uint16_t hd) { return cnc_acts(hd, nullptr); }},
        {"cnc_rdspcss", [](uint16_t hd) { return cnc_rdspcss(hd, nullptr); }},
        {"cnc_sysinfo", [](uint16_t hd) { return cnc_sysinfo(hd, nullptr); }},
        {"cnc_sysinfo_ex", [](uint16_t hd) { return cnc_sysinfo_ex(hd, nullptr); }},
        {"cnc_rdsyssoft", [](uint16_t hd) { return cnc_rdsyssoft(hd, nullptr); }},
        {"cnc_rdsyssoft2", [](uint16_t hd) { return cnc_rdsyssoft2(hd, nullptr); }},
        {"cnc_rdmdlconfig2", [](uint16_t hd) { return cnc_rdmdlconfig2(hd, nullptr); }},
        {"cnc_rdipltp", [](uint16_t hd) { return cnc_rdipltp(hd, nullptr); }},
        {"cnc_rdipltp_bg", [](uint16_t hd) { return cnc_rdipltp_bg(hd, nullptr); }},
        {"cnc_rdspload", [](uint16_t hd) { return cnc_rdspload(hd, 1, nullptr); }},
        {"cnc_rdspmaxrpm", [](uint16_t hd) { return cnc_rdspmaxrpm(hd, 1, nullptr); }},
        {"cnc_rdspgear", [](uint16_t hd) { return cnc_rdspgear(hd, 1, nullptr); }},
        {"cnc_acts2", [](uint16_t hd) { return cnc_acts2(hd, 1, nullptr); }},
        {"cnc_rdspdlfeed", [](uint16_t hd) { return cnc_rdspdlfeed(hd, 1, nullptr); }},
        {"cnc_rdactspdl", [](uint16_t hd) { return cnc_rdactspdl(hd, nullptr, nullptr); }},
        {"cnc_rdaxisstatus_bg", [](uint16_t hd) { return cnc_rdaxisstatus_bg(hd, nullptr, nullptr); }},
        {"cnc_rdsyssoft3", [](uint16_t hd) { return cnc_rdsyssoft3(hd, 1, nullptr, nullptr, nullptr); }},
        {"cnc_rdsyshard", [](uint16_t hd) { return cnc_rdsyshard(hd, 1, nullptr, nullptr); }},
        {"cnc_chglang", [](uint16_t hd) { return cnc_chglang(hd, 1); }},
        {"cnc_adcnv", [](uint16_t hd) { return cnc_adcnv(hd, 0, 0, nullptr); }},
        {"cnc_start", [](uint16_t hd) { return cnc_start(hd); }},
        {"cnc_reset", [](uint16_t hd) { return cnc_reset(hd); }},
        {"cnc_reset2", [](uint16_t hd) { return cnc_reset2(hd); }},
        {"cnc_clralm", [](uint16_t hd) { return cnc_clralm(hd, 0); }},
        {"cnc_settpnlcalib", [](uint16_t hd) { return cnc_settpnlcalib(hd, 1); }},
        // Program-number fronts over this family's readers.
        {"cnc_rdprgnum", [](uint16_t hd) { return cnc_rdprgnum(hd, nullptr); }},
        {"cnc_rdprgnumo8", [](uint16_t hd) { return cnc_rdprgnumo8(hd, nullptr); }},
        {"cnc_rdseqnum", [](uint16_t hd) { return cnc_rdseqnum(hd, nullptr); }},
        // Servo monitors and the spindle count over this family's readers.
        {"cnc_rdloopgain", [](uint16_t hd) { return cnc_rdloopgain(hd, nullptr); }},
        {"cnc_rdcurrent", [](uint16_t hd) { return cnc_rdcurrent(hd, nullptr); }},
        {"cnc_rdsrvspeed", [](uint16_t hd) { return cnc_rdsrvspeed(hd, nullptr); }},
        {"cnc_rdnspdl", [](uint16_t hd) { return cnc_rdnspdl(hd, nullptr); }},
    };
    statetest::append_alarm_family_cases(cases);
    const std::vector<CapabilityCase> panel = paneltest::capability_cases();
    cases.insert(cases.end(), panel.begin(), panel.end());
    const std::vector<CapabilityCase> gcode = gcodetest::capability_cases();
    cases.insert(cases.end(), gcode.begin(), gcode.end());
    testsupport::expect_capability_rows(ctrl(), handle, "state", cases);
    cnc_freelibhndl(handle);
}

}  // namespace
