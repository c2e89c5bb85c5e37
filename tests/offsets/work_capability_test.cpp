// With the capability flag clear, exactly the exports whose row says so
// give 6 and send nothing.
#include <gtest/gtest.h>

#include "tests/offsets/work_fixture.h"
#include "tests/support/capability.h"

namespace {

using namespace offsetstest;
using testsupport::CapabilityCase;

// Calls the work offset, shift, volumetric, M-code group, interference, contour, fixture offset
// and jog-MDI exports through one table and has a shared helper check them against the capability
// rows of five families. The table pairs an export's name with a callable that takes a handle. The
// fixture lays out the simulated controller and opens the handle before the test body runs, and
// closes the handle afterwards. While laying out the node it stores the model's capability value
// in parameter 9968.
class WorkCapability : public OffsetsTest {};

TEST_F(WorkCapability, RowsSayWhichExportsNeedTheFlag) {
    // The lambdas capture nothing and take the handle as an argument, so a row is not tied to the
    // fixture's member and runs on whichever handle it is given. Every pointer argument is null,
    // so a row has no data to compare: its outcome is the return code and the requests sent.
    // Selectors stay well formed where they can: axis -1 means every axis, and length 16 is the
    // 4-byte header plus three 4-byte values for the path's three axes.
    const std::vector<CapabilityCase> cases = {
        {"cnc_rdvolc", [](uint16_t h) { return cnc_rdvolc(h, nullptr, nullptr); }},
        {"cnc_wrvolc", [](uint16_t h) { return cnc_wrvolc(h, nullptr, nullptr); }},
        {"cnc_rdvolccomp", [](uint16_t h) { return cnc_rdvolccomp(h, nullptr); }},
        {"cnc_dvpunchvolc", [](uint16_t h) { return cnc_dvpunchvolc(h, 0); }},
        {"cnc_dvreadvolc", [](uint16_t h) { return cnc_dvreadvolc(h, 0); }},
        {"cnc_rdzofs", [](uint16_t h) { return cnc_rdzofs(h, 0, -1, 16, nullptr); }},
        {"cnc_rdzofs_bg", [](uint16_t h) { return cnc_rdzofs_bg(h, 0, -1, 16, nullptr); }},
        {"cnc_wrzofs", [](uint16_t h) { return cnc_wrzofs(h, 16, nullptr); }},
        {"cnc_rdzofsr", [](uint16_t h) { return cnc_rdzofsr(h, 0, -1, 1, 100, nullptr); }},
        {"cnc_rdzofsr_bg", [](uint16_t h) { return cnc_rdzofsr_bg(h, 0, -1, 1, 100, nullptr); }},
        {"cnc_wrzofsr", [](uint16_t h) { return cnc_wrzofsr(h, 100, nullptr); }},
        {"cnc_rdzofsinfo", [](uint16_t h) { return cnc_rdzofsinfo(h, nullptr); }},
        {"cnc_zofs_rnge", [](uint16_t h) { return cnc_zofs_rnge(h, 0, 1, nullptr); }},
        {"cnc_rdwkcdshft", [](uint16_t h) { return cnc_rdwkcdshft(h, -1, 16, nullptr); }},
        {"cnc_rdwkcdshft2", [](uint16_t h) { return cnc_rdwkcdshft2(h, -1, 16, 0, nullptr); }},
        {"cnc_rdwkcdshft3", [](uint16_t h) { return cnc_rdwkcdshft3(h, 0, -1, 16, nullptr); }},
        {"cnc_rdwkcdsfms", [](uint16_t h) { return cnc_rdwkcdsfms(h, -1, 16, nullptr); }},
        {"cnc_rdwkcdsfms2", [](uint16_t h) { return cnc_rdwkcdsfms2(h, -1, 16, 0, nullptr); }},
        {"cnc_rdwkcdsfms3", [](uint16_t h) { return cnc_rdwkcdsfms3(h, 0, -1, 16, nullptr); }},
        {"cnc_wrwkcdshft", [](uint16_t h) { return cnc_wrwkcdshft(h, 16, nullptr); }},
        {"cnc_wrwkcdshft2", [](uint16_t h) { return cnc_wrwkcdshft2(h, 0, 16, nullptr); }},
        {"cnc_wrwkcdshft3", [](uint16_t h) { return cnc_wrwkcdshft3(h, 0, 16, nullptr); }},
        {"cnc_wrwkcdsfms", [](uint16_t h) { return cnc_wrwkcdsfms(h, 16, nullptr); }},
        {"cnc_wrwkcdsfms2", [](uint16_t h) { return cnc_wrwkcdsfms2(h, 0, 16, nullptr); }},
        {"cnc_wrwkcdsfms3", [](uint16_t h) { return cnc_wrwkcdsfms3(h, 0, 16, nullptr); }},
        {"cnc_rdwkcdshft_bg", [](uint16_t h) { return cnc_rdwkcdshft_bg(h, -1, 16, nullptr); }},
        {"cnc_wksft_rnge", [](uint16_t h) { return cnc_wksft_rnge(h, 1, nullptr); }},
        {"cnc_rdmgrpdata", [](uint16_t h) { return cnc_rdmgrpdata(h, 0, nullptr, nullptr); }},
        {"cnc_wrmgrpdata", [](uint16_t h) { return cnc_wrmgrpdata(h, nullptr); }},
        {"cnc_rdintchk", [](uint16_t h) { return cnc_rdintchk(h, 1, -1, 1, 100, nullptr); }},
        {"cnc_wrintchk", [](uint16_t h) { return cnc_wrintchk(h, 100, nullptr); }},
        {"cnc_rdintinfo", [](uint16_t h) { return cnc_rdintinfo(h, nullptr); }},
        {"cnc_hpccatset", [](uint16_t h) { return cnc_hpccatset(h); }},
        {"cnc_hpccattune", [](uint16_t h) { return cnc_hpccattune(h, 0, nullptr); }},
        {"cnc_hpccactfine", [](uint16_t h) { return cnc_hpccactfine(h, nullptr); }},
        {"cnc_hpccselfine", [](uint16_t h) { return cnc_hpccselfine(h, 0); }},
        {"cnc_rdactfixofs", [](uint16_t h) { return cnc_rdactfixofs(h, -1, nullptr); }},
        {"cnc_rdfixofs", [](uint16_t h) { return cnc_rdfixofs(h, 1, -1, 1, 100, nullptr); }},
        {"cnc_wrfixofs", [](uint16_t h) { return cnc_wrfixofs(h, 100, nullptr); }},
        {"cnc_rdjogmdi", [](uint16_t h) { return cnc_rdjogmdi(h, nullptr); }},
        {"cnc_wrjogmdi", [](uint16_t h) { return cnc_wrjogmdi(h, nullptr); }},
        {"cnc_wrjogmdiclr", [](uint16_t h) { return cnc_wrjogmdiclr(h); }},
    };
    // The same complete table goes in on every pass and only the family name changes, so an export
    // that is added needs just one entry above, whichever family its row belongs to.
    for (const char* family : {"volumetric", "workofs", "mgroups", "contour", "jogmdi"}) {
        // All five passes fail at the same source line, so the trace is what tells which family a
        // failure came from. It ends with the loop body and does not leak into the next pass.
        SCOPED_TRACE(family);
        testsupport::expect_capability_rows(ctrl(), handle, family, cases);
    }
}

}  // namespace
