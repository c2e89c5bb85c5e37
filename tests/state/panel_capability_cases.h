// Capability cases of the restart, panel, clock and maintenance exports, for
// the family's capability test.
#pragma once

#include <vector>

#include "nclink_cnc.h"
#include "tests/support/capability.h"

namespace paneltest {

inline std::vector<testsupport::CapabilityCase> capability_cases() {
    return {
        {"cnc_rdprstrinfo", [](uint16_t hd) { return cnc_rdprstrinfo(hd, nullptr); }},
        {"cnc_rdprstrinfom", [](uint16_t hd) { return cnc_rdprstrinfom(hd, nullptr); }},
        {"cnc_rdblockcount", [](uint16_t hd) { return cnc_rdblockcount(hd, nullptr); }},
        {"cnc_rdbrstrinfo", [](uint16_t hd) { return cnc_rdbrstrinfo(hd, nullptr); }},
        {"cnc_rstrseqsrch2", [](uint16_t hd) { return cnc_rstrseqsrch2(hd, 1, 1, 0, 0, 0); }},
        {"cnc_rstrseqsrch", [](uint16_t hd) { return cnc_rstrseqsrch(hd, 1, 1, 0, 0); }},
        {"cnc_setrstraxis", [](uint16_t hd) { return cnc_setrstraxis(hd, 1); }},
        {"cnc_clrrstraxis", [](uint16_t hd) { return cnc_clrrstraxis(hd); }},
        {"cnc_rdoverstore", [](uint16_t hd) { return cnc_rdoverstore(hd, nullptr); }},
        {"cnc_wroverstore", [](uint16_t hd) { return cnc_wroverstore(hd, nullptr); }},
        {"cnc_clroverstore", [](uint16_t hd) { return cnc_clroverstore(hd); }},
        {"cnc_chgoverstore", [](uint16_t hd) { return cnc_chgoverstore(hd); }},
        {"cnc_rdoverstoremode", [](uint16_t hd) { return cnc_rdoverstoremode(hd, nullptr); }},
        {"cnc_rdopnlsgnl", [](uint16_t hd) { return cnc_rdopnlsgnl(hd, 1, nullptr); }},
        {"cnc_wropnlsgnl", [](uint16_t hd) { return cnc_wropnlsgnl(hd, nullptr); }},
        {"cnc_rdopnlgnrl", [](uint16_t hd) { return cnc_rdopnlgnrl(hd, 1, nullptr); }},
        {"cnc_wropnlgnrl", [](uint16_t hd) { return cnc_wropnlgnrl(hd, nullptr); }},
        {"cnc_rdopnlgnrl2", [](uint16_t hd) { return cnc_rdopnlgnrl2(hd, 1, nullptr); }},
        {"cnc_wropnlgnrl2", [](uint16_t hd) { return cnc_wropnlgnrl2(hd, nullptr); }},
        {"cnc_rdopnlgsname", [](uint16_t hd) { return cnc_rdopnlgsname(hd, 1, nullptr); }},
        {"cnc_wropnlgsname", [](uint16_t hd) { return cnc_wropnlgsname(hd, nullptr); }},
        {"cnc_rdopnlgsname2", [](uint16_t hd) { return cnc_rdopnlgsname2(hd, 1, nullptr); }},
        {"cnc_wropnlgsname2", [](uint16_t hd) { return cnc_wropnlgsname2(hd, nullptr); }},
        {"cnc_rdmenuswitch", [](uint16_t hd) { return cnc_rdmenuswitch(hd, nullptr); }},
        {"cnc_wrmenuswitch", [](uint16_t hd) { return cnc_wrmenuswitch(hd, 1, 1); }},
        {"cnc_gettimer", [](uint16_t hd) { return cnc_gettimer(hd, nullptr); }},
        {"cnc_settimer", [](uint16_t hd) { return cnc_settimer(hd, nullptr); }},
        {"cnc_rdtimer", [](uint16_t hd) { return cnc_rdtimer(hd, 0, nullptr); }},
        {"cnc_wrtimer", [](uint16_t hd) { return cnc_wrtimer(hd, 0, nullptr); }},
        {"cnc_rdpm_mcnitem", [](uint16_t hd) { return cnc_rdpm_mcnitem(hd, 1, nullptr, nullptr); }},
        {"cnc_wrpm_mcnitem", [](uint16_t hd) { return cnc_wrpm_mcnitem(hd, 1, 1, nullptr); }},
        {"cnc_rdpm_item", [](uint16_t hd) { return cnc_rdpm_item(hd, 1, nullptr, nullptr); }},
        {"cnc_wrpm_item", [](uint16_t hd) { return cnc_wrpm_item(hd, 1, 1, 1, nullptr); }},
        {"cnc_save_maint", [](uint16_t hd) { return cnc_save_maint(hd); }},
        {"cnc_clear_maint", [](uint16_t hd) { return cnc_clear_maint(hd); }},
    };
}

}  // namespace paneltest
