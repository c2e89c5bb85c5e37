// Every G-code, commanded-value, compensation, 3-D, five-axis and preset
// export gives the link error wherever the link fails.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/state/gcode_fixture.h"

namespace {

using gcodetest::ExportRecords;
using gcodetest::GCodeTest;

class GCodeLinkFaultTest : public GCodeTest {};

TEST_F(GCodeLinkFaultTest, EveryExportPassesTheSweep) {
    start(sim::make_node(1, 5, 1),
          {statetest::common_param(9908, 0x40), statetest::axis_param(3115, {0, 0, 0, 0, 0}),
           statetest::axis_param(3132, {0, 0, 0, 0, 0})});
    sim::put_address_list(node(), sim::kAddressListTyped, 0, 99, {{'X', 0}, {'M', 1}, {'F', 2}});
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'S', 12.0, 0, 0x800}, {'M', 3.0, 0, 0x800}});
    close();
    ExportRecords records{};
    auto& [g, modal, cmd, count, value, value_l, number, first, second, block, rad, len, fix, rot, cnv, mir, scl, tofs, tip, pulse, change, items, named, manual, overlap, next, movrlap, pos] = records;
    pos.wAxis = -1;
    const std::vector<std::function<int16_t(uint16_t)>> exports = {
        [&](uint16_t h) { count = 8; return cnc_rdgcode(h, -1, 1, &count, g); },
        [&](uint16_t h) { count = 8; return cnc_rdgcodem(h, -1, 1, &count, g); },
        [&](uint16_t h) { return cnc_modal(h, -1, 0, &modal); },
        [&](uint16_t h) { return cnc_modal(h, -2, 0, &modal); },
        [&](uint16_t h) { return cnc_modal(h, -3, 0, &modal); },
        [&](uint16_t h) { return cnc_modal(h, 300, 0, &modal); },
        [&](uint16_t h) { return cnc_modal_bg(h, -2, 0, &modal); },
        [&](uint16_t h) { return cnc_modal_bg(h, 105, 0, &modal); },
        [&](uint16_t h) { count = 8; return cnc_rdcommand(h, -1, 1, &count, cmd); },
        [&](uint16_t h) { count = 8; return cnc_rdcommand(h, -2, 1, &count, cmd); },
        [&](uint16_t h) { count = 8; return cnc_rdcommand(h, -3, 1, &count, cmd); },
        [&](uint16_t h) { return cnc_rdrepeatval_ext(h, &value, &value_l); },
        [&](uint16_t h) { return cnc_rdcoordnum(h, &number); },
        [&](uint16_t h) { return cnc_block_status(h, &block); },
        [&](uint16_t h) { return cnc_rdhdnxt(h, &first, &second); },
        [&](uint16_t h) { return cnc_rdradofs(h, &rad); },
        [&](uint16_t h) { return cnc_rdlenofs(h, &len); },
        [&](uint16_t h) { return cnc_rdfixcycle(h, &fix); },
        [&](uint16_t h) { return cnc_rdcdrotate(h, &rot); },
        [&](uint16_t h) { return cnc_rd3dcdcnv(h, &cnv); },
        [&](uint16_t h) { return cnc_rdmirimage(h, &mir); },
        [&](uint16_t h) { return cnc_rdscaling(h, &scl); },
        [&](uint16_t h) { return cnc_rd3dtofs(h, &tofs); },
        [&](uint16_t h) { return cnc_rd3dtooltip(h, tip); },
        [&](uint16_t h) { return cnc_rd3dmovrlap(h, tip); },
        [&](uint16_t h) { return cnc_rd3dpulse(h, pulse); },
        [&](uint16_t h) { return cnc_rd3dofschg(h, change); },
        [&](uint16_t h) { return cnc_clr3dplsmov(h, -1); },
        [&](uint16_t h) { return cnc_rd5dtooltip(h, &count, items); },
        [&](uint16_t h) { return cnc_rd5dmacmov(h, &count, items); },
        [&](uint16_t h) { return cnc_rd5dpulse(h, 2, &count, named); },
        [&](uint16_t h) { return cnc_clr5dplsmov(h, -1); },
        [&](uint16_t h) { return cnc_rd5axmandt(h, &manual); },
        [&](uint16_t h) { return cnc_rd5axovrlap(h, -1, sizeof overlap, &overlap); },
        [&](uint16_t h) { return cnc_clr5axpls(h, 2); },
        [&](uint16_t h) { return cnc_nextdistance(h, -1, sizeof next, &next); },
        [&](uint16_t h) { return cnc_nextdistance_bg(h, 1, 12, &next); },
        [&](uint16_t h) { return cnc_wrrelpos(h, sizeof pos, &pos); },
        [&](uint16_t h) { return cnc_prstwkcd(h, sizeof pos, &pos); },
        [&](uint16_t h) { return cnc_setfrp(h, -1); },
        [&](uint16_t h) { return cnc_canmovrlap(h, 2); },
        [&](uint16_t h) { return cnc_rdmovrlap(h, -1, sizeof movrlap, &movrlap); },
        [&](uint16_t h) { return cnc_rdmovrlapm(h, -1, sizeof movrlap, &movrlap); },
    };
    for (size_t i = 0; i < exports.size(); ++i) {
        SCOPED_TRACE(i);
        testsupport::link_fault_sweep(*lib, exports[i]);
    }
    // The repeat value reads a G-code group the standard node's five groups
    // lack: 3 on a healthy link.
    testsupport::SweepOptions group_missing;
    group_missing.expected = 3;
    testsupport::link_fault_sweep(*lib, [&](uint16_t h) { return cnc_rdrepeatval(h, &value); }, group_missing);
}

}  // namespace
