// Capability cases of the alarm, message, name, figure, torque, safety and
// axis-data exports: every call passes null records.
#pragma once

#include <vector>

#include "nclink_cnc.h"
#include "tests/support/capability.h"

namespace statetest {

inline void append_alarm_family_cases(std::vector<testsupport::CapabilityCase>& cases) {
    const std::vector<testsupport::CapabilityCase> more = {
        {"cnc_alarm", [](uint16_t hd) { return cnc_alarm(hd, nullptr); }},
        {"cnc_alarm2", [](uint16_t hd) { return cnc_alarm2(hd, nullptr); }},
        {"cnc_rdalminfo", [](uint16_t hd) { return cnc_rdalminfo(hd, 1, -1, 100, nullptr); }},
        {"cnc_rdalminfo_bg", [](uint16_t hd) { return cnc_rdalminfo_bg(hd, 1, -1, 100, nullptr); }},
        {"cnc_rdalminfo2_bg", [](uint16_t hd) { return cnc_rdalminfo2_bg(hd, 1, -1, 100, nullptr); }},
        {"cnc_rdalmmsg", [](uint16_t hd) { return cnc_rdalmmsg(hd, -1, nullptr, nullptr); }},
        {"cnc_rdalmmsg2", [](uint16_t hd) { return cnc_rdalmmsg2(hd, -1, nullptr, nullptr); }},
        {"cnc_clearalm", [](uint16_t hd) { return cnc_clearalm(hd, 0); }},
        {"cnc_rdsysalm", [](uint16_t hd) { return cnc_rdsysalm(hd, 1, 1, 10, nullptr); }},
        {"cnc_delsysalm", [](uint16_t hd) { return cnc_delsysalm(hd); }},
        {"cnc_hdck_nochange_info", [](uint16_t hd) { return cnc_hdck_nochange_info(hd, -1, nullptr); }},
        {"cnc_rdopmsg", [](uint16_t hd) { return cnc_rdopmsg(hd, -1, 1082, nullptr); }},
        {"cnc_rdopmsg2", [](uint16_t hd) { return cnc_rdopmsg2(hd, -1, 350, nullptr); }},
        {"cnc_rdopmsg3", [](uint16_t hd) { return cnc_rdopmsg3(hd, -1, nullptr, nullptr); }},
        {"cnc_rdopmsg3m", [](uint16_t hd) { return cnc_rdopmsg3m(hd, -1, nullptr, nullptr); }},
        {"cnc_rdaxisname", [](uint16_t hd) { return cnc_rdaxisname(hd, nullptr, nullptr); }},
        {"cnc_rdspdlname", [](uint16_t hd) { return cnc_rdspdlname(hd, nullptr, nullptr); }},
        {"cnc_rdspdlnamem", [](uint16_t hd) { return cnc_rdspdlnamem(hd, nullptr, nullptr); }},
        {"cnc_exaxisname", [](uint16_t hd) { return cnc_exaxisname(hd, 0, nullptr, nullptr); }},
        {"cnc_exaxisname2", [](uint16_t hd) { return cnc_exaxisname2(hd, 0, 0, nullptr, nullptr); }},
        {"cnc_axisnum2", [](uint16_t hd) { return cnc_axisnum2(hd, 0, 0, nullptr); }},
        {"cnc_getfigure", [](uint16_t hd) { return cnc_getfigure(hd, 0, nullptr, nullptr, nullptr); }},
        {"cnc_loadtorq", [](uint16_t hd) { return cnc_loadtorq(hd, 0, -1, 200, nullptr); }},
        {"cnc_wrtrqlimit", [](uint16_t hd) { return cnc_wrtrqlimit(hd, 200, nullptr); }},
        {"cnc_get_mccteststs", [](uint16_t hd) { return cnc_get_mccteststs(hd, 1, nullptr, nullptr); }},
        {"cnc_get_flowmonitor", [](uint16_t hd) { return cnc_get_flowmonitor(hd, 1, 0, nullptr); }},
        {"cnc_get_crosschk_alarm", [](uint16_t hd) { return cnc_get_crosschk_alarm(hd, nullptr); }},
        {"cnc_get_safetysts", [](uint16_t hd) { return cnc_get_safetysts(hd, 1, 1, nullptr, nullptr); }},
        {"cnc_get_safetysts2", [](uint16_t hd) { return cnc_get_safetysts2(hd, 1, 1, nullptr, nullptr); }},
        {"cnc_rdaxisdata", [](uint16_t hd) { return cnc_rdaxisdata(hd, 1, nullptr, 1, nullptr, nullptr); }},
        {"cnc_rdposition", [](uint16_t hd) { return cnc_rdposition(hd, -1, nullptr, nullptr); }},
        {"cnc_rdspeed", [](uint16_t hd) { return cnc_rdspeed(hd, -1, nullptr); }},
        {"cnc_rdhndintrpt", [](uint16_t hd) { return cnc_rdhndintrpt(hd, -1, nullptr, nullptr); }},
        {"cnc_rdsvmeter", [](uint16_t hd) { return cnc_rdsvmeter(hd, nullptr, nullptr); }},
        {"cnc_rdspmeter", [](uint16_t hd) { return cnc_rdspmeter(hd, -1, nullptr, nullptr); }},
        {"cnc_rdjogdrun", [](uint16_t hd) { return cnc_rdjogdrun(hd, 0, nullptr); }},
        {"cnc_rdspdlspeed", [](uint16_t hd) { return cnc_rdspdlspeed(hd, 1, 1, nullptr); }},
    };
    cases.insert(cases.end(), more.begin(), more.end());
}

}  // namespace statetest
