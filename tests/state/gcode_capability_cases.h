// Capability cases of the G-code, commanded-value, compensation, 3-D,
// five-axis and preset exports, for the family's capability test.
#pragma once

#include <vector>

#include "nclink_cnc.h"
#include "tests/support/capability.h"

namespace gcodetest {

// Builds a table that pairs an export's name with a call needing nothing but a handle. The lambdas
// capture nothing, so the table can be made before any node is connected, and each one passes the
// export's result code straight back. Pointer arguments are null throughout, which means a row can
// be judged by its result and not by data read. The function is inline because it is defined in a
// header that several sources may include, and it returns a fresh vector on each call.
inline std::vector<testsupport::CapabilityCase> capability_cases() {
    // Rows without a pointer argument, such as the clears with -1, cnc_setfrp and cnc_canmovrlap,
    // have no null to stop them: on a five-axis or 3-D node cnc_clr3dplsmov(hd, -1) is a valid
    // call that sends a clear for both sets. Lengths need not fit either; cnc_rd5axovrlap gets 8
    // for all axes, where five axes take 24. A new export needs its own row, with the name spelled
    // as the function is.
    return {
        {"cnc_rdgcode", [](uint16_t hd) { return cnc_rdgcode(hd, -1, 0, nullptr, nullptr); }},
        {"cnc_rdgcodem", [](uint16_t hd) { return cnc_rdgcodem(hd, -1, 0, nullptr, nullptr); }},
        {"cnc_modal", [](uint16_t hd) { return cnc_modal(hd, 1, 0, nullptr); }},
        {"cnc_modal_bg", [](uint16_t hd) { return cnc_modal_bg(hd, 1, 0, nullptr); }},
        {"cnc_rdcommand", [](uint16_t hd) { return cnc_rdcommand(hd, -1, 0, nullptr, nullptr); }},
        {"cnc_rdrepeatval", [](uint16_t hd) { return cnc_rdrepeatval(hd, nullptr); }},
        {"cnc_rdrepeatval_ext", [](uint16_t hd) { return cnc_rdrepeatval_ext(hd, nullptr, nullptr); }},
        {"cnc_rdcoordnum", [](uint16_t hd) { return cnc_rdcoordnum(hd, nullptr); }},
        {"cnc_block_status", [](uint16_t hd) { return cnc_block_status(hd, nullptr); }},
        {"cnc_rdhdnxt", [](uint16_t hd) { return cnc_rdhdnxt(hd, nullptr, nullptr); }},
        {"cnc_rdradofs", [](uint16_t hd) { return cnc_rdradofs(hd, nullptr); }},
        {"cnc_rdlenofs", [](uint16_t hd) { return cnc_rdlenofs(hd, nullptr); }},
        {"cnc_rdfixcycle", [](uint16_t hd) { return cnc_rdfixcycle(hd, nullptr); }},
        {"cnc_rdcdrotate", [](uint16_t hd) { return cnc_rdcdrotate(hd, nullptr); }},
        {"cnc_rd3dcdcnv", [](uint16_t hd) { return cnc_rd3dcdcnv(hd, nullptr); }},
        {"cnc_rdmirimage", [](uint16_t hd) { return cnc_rdmirimage(hd, nullptr); }},
        {"cnc_rdscaling", [](uint16_t hd) { return cnc_rdscaling(hd, nullptr); }},
        {"cnc_rd3dtofs", [](uint16_t hd) { return cnc_rd3dtofs(hd, nullptr); }},
        {"cnc_rd3dtooltip", [](uint16_t hd) { return cnc_rd3dtooltip(hd, nullptr); }},
        {"cnc_rd3dmovrlap", [](uint16_t hd) { return cnc_rd3dmovrlap(hd, nullptr); }},
        {"cnc_rd3dpulse", [](uint16_t hd) { return cnc_rd3dpulse(hd, nullptr); }},
        {"cnc_rd3dofschg", [](uint16_t hd) { return cnc_rd3dofschg(hd, nullptr); }},
        {"cnc_clr3dplsmov", [](uint16_t hd) { return cnc_clr3dplsmov(hd, -1); }},
        {"cnc_rd5dtooltip", [](uint16_t hd) { return cnc_rd5dtooltip(hd, nullptr, nullptr); }},
        {"cnc_rd5dmacmov", [](uint16_t hd) { return cnc_rd5dmacmov(hd, nullptr, nullptr); }},
        {"cnc_rd5dpulse", [](uint16_t hd) { return cnc_rd5dpulse(hd, 0, nullptr, nullptr); }},
        {"cnc_clr5dplsmov", [](uint16_t hd) { return cnc_clr5dplsmov(hd, -1); }},
        {"cnc_rd5axmandt", [](uint16_t hd) { return cnc_rd5axmandt(hd, nullptr); }},
        {"cnc_rd5axovrlap", [](uint16_t hd) { return cnc_rd5axovrlap(hd, -1, 8, nullptr); }},
        {"cnc_clr5axpls", [](uint16_t hd) { return cnc_clr5axpls(hd, -1); }},
        {"cnc_nextdistance", [](uint16_t hd) { return cnc_nextdistance(hd, -1, 388, nullptr); }},
        {"cnc_nextdistance_bg", [](uint16_t hd) { return cnc_nextdistance_bg(hd, -1, 388, nullptr); }},
        {"cnc_wrrelpos", [](uint16_t hd) { return cnc_wrrelpos(hd, 8, nullptr); }},
        {"cnc_prstwkcd", [](uint16_t hd) { return cnc_prstwkcd(hd, 8, nullptr); }},
        {"cnc_setfrp", [](uint16_t hd) { return cnc_setfrp(hd, -1); }},
        {"cnc_canmovrlap", [](uint16_t hd) { return cnc_canmovrlap(hd, -1); }},
        {"cnc_rdmovrlap", [](uint16_t hd) { return cnc_rdmovrlap(hd, -1, 260, nullptr); }},
        {"cnc_rdmovrlapm", [](uint16_t hd) { return cnc_rdmovrlapm(hd, -1, 260, nullptr); }},
    };
}

}  // namespace gcodetest
