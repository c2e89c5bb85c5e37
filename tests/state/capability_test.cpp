// Which machine-state exports need the extended-function flag.
#include <gtest/gtest.h>

#include "nclink_cnc.h"
#include "tests/support/capability.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::CapabilityCase;
using testsupport::LibraryTest;

TEST_F(LibraryTest, StateExportsFollowTheirCapabilityRows) {
    const uint16_t handle = open();
    const std::vector<CapabilityCase> cases = {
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
    };
    testsupport::expect_capability_rows(ctrl(), handle, "state", cases);
    cnc_freelibhndl(handle);
}

}  // namespace
