// Every G-code, commanded-value, compensation, 3-D, five-axis and preset
// export gives the link error wherever the link fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/state/gcode_fixture.h"
#include "tests/support/named_runs.h"

namespace {

using gcodetest::ExportRecords;
using gcodetest::GCodeTest;
using testsupport::NamedRun;

// Every export with its records in `r`, named by export (and by the type
// where one export is swept more than once).
std::vector<NamedRun> exports(ExportRecords& r) {
    // The lambdas hold r by reference, so the records must outlive the rows. Calls that take a
    // count set it to 8 inside the lambda, because the export may change it and a row can be run
    // repeatedly; 8 is also the size of the g and cmd arrays. kGroups refers to rows by name and
    // uses the one at the head of each block, so a new row belongs inside its block and a renamed
    // head must be renamed there too.
    return {
        {"cnc_rdgcode", [&r](uint16_t h) { r.count = 8; return cnc_rdgcode(h, -1, 1, &r.count, r.g); }},
        {"cnc_rdgcodem", [&r](uint16_t h) { r.count = 8; return cnc_rdgcodem(h, -1, 1, &r.count, r.g); }},
        {"cnc_modal_type_minus1", [&r](uint16_t h) { return cnc_modal(h, -1, 0, &r.modal); }},
        {"cnc_modal_type_minus2", [&r](uint16_t h) { return cnc_modal(h, -2, 0, &r.modal); }},
        {"cnc_modal_type_minus3", [&r](uint16_t h) { return cnc_modal(h, -3, 0, &r.modal); }},
        {"cnc_modal_type300", [&r](uint16_t h) { return cnc_modal(h, 300, 0, &r.modal); }},
        {"cnc_modal_bg_type_minus2", [&r](uint16_t h) { return cnc_modal_bg(h, -2, 0, &r.modal); }},
        {"cnc_modal_bg_type105", [&r](uint16_t h) { return cnc_modal_bg(h, 105, 0, &r.modal); }},
        {"cnc_rdcommand_type_minus1",
         [&r](uint16_t h) { r.count = 8; return cnc_rdcommand(h, -1, 1, &r.count, r.cmd); }},
        {"cnc_rdcommand_type_minus2",
         [&r](uint16_t h) { r.count = 8; return cnc_rdcommand(h, -2, 1, &r.count, r.cmd); }},
        {"cnc_rdcommand_type_minus3",
         [&r](uint16_t h) { r.count = 8; return cnc_rdcommand(h, -3, 1, &r.count, r.cmd); }},
        {"cnc_rdrepeatval_ext", [&r](uint16_t h) { return cnc_rdrepeatval_ext(h, &r.value, &r.value_l); }},
        {"cnc_rdcoordnum", [&r](uint16_t h) { return cnc_rdcoordnum(h, &r.number); }},
        {"cnc_block_status", [&r](uint16_t h) { return cnc_block_status(h, &r.block); }},
        {"cnc_rdhdnxt", [&r](uint16_t h) { return cnc_rdhdnxt(h, &r.first, &r.second); }},
        {"cnc_rdradofs", [&r](uint16_t h) { return cnc_rdradofs(h, &r.rad); }},
        {"cnc_rdlenofs", [&r](uint16_t h) { return cnc_rdlenofs(h, &r.len); }},
        {"cnc_rdfixcycle", [&r](uint16_t h) { return cnc_rdfixcycle(h, &r.fix); }},
        {"cnc_rdcdrotate", [&r](uint16_t h) { return cnc_rdcdrotate(h, &r.rot); }},
        {"cnc_rd3dcdcnv", [&r](uint16_t h) { return cnc_rd3dcdcnv(h, &r.cnv); }},
        {"cnc_rdmirimage", [&r](uint16_t h) { return cnc_rdmirimage(h, &r.mir); }},
        {"cnc_rdscaling", [&r](uint16_t h) { return cnc_rdscaling(h, &r.scl); }},
        {"cnc_rd3dtofs", [&r](uint16_t h) { return cnc_rd3dtofs(h, &r.tofs); }},
        {"cnc_rd3dtooltip", [&r](uint16_t h) { return cnc_rd3dtooltip(h, r.tip); }},
        {"cnc_rd3dmovrlap", [&r](uint16_t h) { return cnc_rd3dmovrlap(h, r.tip); }},
        {"cnc_rd3dpulse", [&r](uint16_t h) { return cnc_rd3dpulse(h, r.pulse); }},
        {"cnc_rd3dofschg", [&r](uint16_t h) { return cnc_rd3dofschg(h, r.change); }},
        {"cnc_clr3dplsmov", [](uint16_t h) { return cnc_clr3dplsmov(h, -1); }},
        {"cnc_rd5dtooltip", [&r](uint16_t h) { return cnc_rd5dtooltip(h, &r.count, r.items); }},
        {"cnc_rd5dmacmov", [&r](uint16_t h) { return cnc_rd5dmacmov(h, &r.count, r.items); }},
        {"cnc_rd5dpulse", [&r](uint16_t h) { return cnc_rd5dpulse(h, 2, &r.count, r.named); }},
        {"cnc_clr5dplsmov", [](uint16_t h) { return cnc_clr5dplsmov(h, -1); }},
        {"cnc_rd5axmandt", [&r](uint16_t h) { return cnc_rd5axmandt(h, &r.manual); }},
        {"cnc_rd5axovrlap", [&r](uint16_t h) { return cnc_rd5axovrlap(h, -1, sizeof r.overlap, &r.overlap); }},
        {"cnc_clr5axpls", [](uint16_t h) { return cnc_clr5axpls(h, 2); }},
        {"cnc_nextdistance", [&r](uint16_t h) { return cnc_nextdistance(h, -1, sizeof r.next, &r.next); }},
        {"cnc_nextdistance_bg", [&r](uint16_t h) { return cnc_nextdistance_bg(h, 1, 12, &r.next); }},
        {"cnc_wrrelpos", [&r](uint16_t h) { return cnc_wrrelpos(h, sizeof r.pos, &r.pos); }},
        {"cnc_prstwkcd", [&r](uint16_t h) { return cnc_prstwkcd(h, sizeof r.pos, &r.pos); }},
        {"cnc_setfrp", [](uint16_t h) { return cnc_setfrp(h, -1); }},
        {"cnc_canmovrlap", [](uint16_t h) { return cnc_canmovrlap(h, 2); }},
        {"cnc_rdmovrlap", [&r](uint16_t h) { return cnc_rdmovrlap(h, -1, sizeof r.movrlap, &r.movrlap); }},
        {"cnc_rdmovrlapm", [&r](uint16_t h) { return cnc_rdmovrlapm(h, -1, sizeof r.movrlap, &r.movrlap); }},
        // The repeat value reads a G-code group the standard node's five
        // groups lack: 3 on a healthy link.
        {"cnc_rdrepeatval", [&r](uint16_t h) { return cnc_rdrepeatval(h, &r.value); }, 3},
    };
}

// The groups of rows each test sweeps.
const std::vector<testsupport::RowGroup> kGroups = {
    {"GCodesAndModals", "cnc_rdgcode"},
    {"CommandedValues", "cnc_rdcommand_type_minus1"},
    {"Compensations", "cnc_rdradofs"},
    {"ThreeDimensional", "cnc_rd3dtofs"},
    {"FiveAxis", "cnc_rd5dtooltip"},
    {"DistancesAndPresets", "cnc_nextdistance"},
};

// The rows are built here for their names and none is run. They refer to probe, which is gone on
// return, so nothing but the strings may leave this function.
std::vector<std::string> group_names() {
    ExportRecords probe{};
    return testsupport::group_names(exports(probe), kGroups);
}

// WithParamInterface adds the parameter, a group name, to a fixture that already derives from the
// GoogleTest base class.
class GCodeLinkFaultTest : public GCodeTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(GCodeLinkFaultTest, ExportsPassTheSweep) {
    // The five-axis rows expect success, and without bit 0x40 in parameter 9908 they would give 6
    // on a healthy link.
    start(sim::make_node(1, 5, 1),
          {statetest::common_param(9908, 0x40), statetest::axis_param(3115, {0, 0, 0, 0, 0}),
           statetest::axis_param(3132, {0, 0, 0, 0, 0})});
    // The address list is read when a node connects, so it has to be in place before the sweep
    // opens its connections.
    sim::put_address_list(node(), sim::kAddressListTyped, 0, 99, {{'X', 0}, {'M', 1}, {'F', 2}});
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'S', 12.0, 0, 0x800}, {'M', 3.0, 0, 0x800}});
    // The sweep is given the library and not a handle. Closing the fixture's own handle keeps a
    // connection made before the tables were changed from being used.
    close();
    ExportRecords r{};
    // The presets take their axis from the record. Zero, left by the initialisation, would not
    // mean the first axis, since axis numbers in this record start at 1.
    r.pos.wAxis = -1;
    // group_rows hands out pointers to rows, so the vector needs a name and must last as long as
    // the loop.
    const std::vector<NamedRun> rows = exports(r);
    for (const NamedRun* row : testsupport::group_rows(rows, kGroups, GetParam())) {
        SCOPED_TRACE(row->name);
        testsupport::SweepOptions options;
        // The result on a healthy link differs by row: cnc_rdrepeatval carries 3, because the node
        // lacks the G-code group it reads.
        options.expected = row->expected;
        testsupport::link_fault_sweep(*lib, row->run, options);
    }
}

// The group names become part of the test names, and GoogleTest accepts just letters, digits and
// underscores there, so a name in kGroups can have no spaces.
INSTANTIATE_TEST_SUITE_P(Groups, GCodeLinkFaultTest, ::testing::ValuesIn(group_names()), testsupport::row_name);

}  // namespace
