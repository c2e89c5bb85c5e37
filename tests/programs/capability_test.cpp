// Which program exports need the extended-function flag.
#include <gtest/gtest.h>

#include "tests/programs/programs_fixture.h"
#include "tests/support/capability.h"

namespace {

using programs_test::ProgramsTest;
using testsupport::CapabilityCase;

TEST_F(ProgramsTest, ProgramExportsFollowTheirCapabilityRows) {
    char text[8];
    const std::vector<CapabilityCase> cases = {
        {"cnc_rdpdf_drive", [](uint16_t h) { return cnc_rdpdf_drive(h, nullptr); }},
        {"cnc_rdpdf_inf", [](uint16_t h) { return cnc_rdpdf_inf(h, nullptr, 0, nullptr); }},
        {"cnc_rdpdf_curdir", [](uint16_t h) { return cnc_rdpdf_curdir(h, 0, nullptr); }},
        {"cnc_wrpdf_curdir", [](uint16_t h) { return cnc_wrpdf_curdir(h, 0, nullptr); }},
        {"cnc_rdpdf_subdir", [](uint16_t h) { return cnc_rdpdf_subdir(h, nullptr, nullptr, nullptr); }},
        {"cnc_rdpdf_alldir", [](uint16_t h) { return cnc_rdpdf_alldir(h, nullptr, nullptr, nullptr); }},
        {"cnc_rdpdf_prginf", [](uint16_t h) { return cnc_rdpdf_prginf(h, nullptr, nullptr); }},
        {"cnc_rdprotect", [](uint16_t h) { return cnc_rdprotect(h, 0, nullptr, nullptr); }},
        {"cnc_rdpdf_subdirn", [](uint16_t h) { return cnc_rdpdf_subdirn(h, nullptr, nullptr); }},
        {"cnc_pdf_add", [](uint16_t h) { return cnc_pdf_add(h, nullptr); }},
        {"cnc_pdf_add_bgedt", [](uint16_t h) { return cnc_pdf_add_bgedt(h, nullptr); }},
        {"cnc_pdf_del", [](uint16_t h) { return cnc_pdf_del(h, nullptr); }},
        {"cnc_pdf_rename", [](uint16_t h) { return cnc_pdf_rename(h, nullptr, nullptr); }},
        {"cnc_pdf_rdmain", [](uint16_t h) { return cnc_pdf_rdmain(h, nullptr); }},
        {"cnc_pdf_slctmain", [](uint16_t h) { return cnc_pdf_slctmain(h, nullptr); }},
        {"cnc_pdf_cond", [](uint16_t h) { return cnc_pdf_cond(h, nullptr); }},
        {"cnc_wrpdf_attr", [](uint16_t h) { return cnc_wrpdf_attr(h, nullptr, nullptr); }},
        {"cnc_pdf_copy", [](uint16_t h) { return cnc_pdf_copy(h, nullptr, nullptr); }},
        {"cnc_pdf_move", [](uint16_t h) { return cnc_pdf_move(h, nullptr, nullptr); }},
        {"cnc_pdf_dncset", [](uint16_t h) { return cnc_pdf_dncset(h, "O1"); }},
        {"cnc_pdf_dncset2", [](uint16_t h) { return cnc_pdf_dncset2(h, "O1", 0); }},
        {"cnc_pdf_dncread", [](uint16_t h) { return cnc_pdf_dncread(h, nullptr); }},
        // Only four of the number functions need the flag; the others still send.
        {"cnc_search", [](uint16_t h) { return cnc_search(h, 1); }},
        {"cnc_search2", [](uint16_t h) { return cnc_search2(h, 1); }},
        {"cnc_searcho8", [](uint16_t h) { return cnc_searcho8(h, 1); }},
        {"cnc_delete", [](uint16_t h) { return cnc_delete(h, 1); }},
        {"cnc_deleteo8", [](uint16_t h) { return cnc_deleteo8(h, 1); }},
        {"cnc_delall", [](uint16_t h) { return cnc_delall(h); }},
        {"cnc_newprog", [](uint16_t h) { return cnc_newprog(h, 0); }},
        {"cnc_copyprog", [](uint16_t h) { return cnc_copyprog(h, 1, 0); }},
        {"cnc_renameprog", [](uint16_t h) { return cnc_renameprog(h, 1, 0); }},
        {"cnc_condense", [](uint16_t h) { return cnc_condense(h, 9, 1); }},
        {"cnc_pdf_delall", [](uint16_t h) { return cnc_pdf_delall(h, 0, "//CNC_MEM/"); }},
        {"cnc_rdprogdir", [&](uint16_t h) { return cnc_rdprogdir(h, 0, 0, 9, sizeof text, text); }},
        {"cnc_rdprogdiro8", [&](uint16_t h) { return cnc_rdprogdiro8(h, 0, 0, 9, sizeof text, text); }},
        {"cnc_rdprogdir2", [](uint16_t h) { return cnc_rdprogdir2(h, 0, nullptr, nullptr, nullptr); }},
        {"cnc_rdprogdir2o8", [](uint16_t h) { return cnc_rdprogdir2o8(h, 0, nullptr, nullptr, nullptr); }},
        {"cnc_rdprogdir3", [](uint16_t h) { return cnc_rdprogdir3(h, 0, nullptr, nullptr, nullptr); }},
        {"cnc_rdprogdir4", [](uint16_t h) { return cnc_rdprogdir4(h, 0, 0, nullptr, nullptr); }},
        {"cnc_rdprgdirtime", [](uint16_t h) { return cnc_rdprgdirtime(h, nullptr, nullptr, nullptr); }},
        {"cnc_setpdf_pglock", [](uint16_t h) { return cnc_setpdf_pglock(h, nullptr); }},
        {"cnc_resetpdf_pglock", [](uint16_t h) { return cnc_resetpdf_pglock(h, nullptr); }},
        {"cnc_setpdf_pglockexec", [](uint16_t h) { return cnc_setpdf_pglockexec(h, nullptr); }},
        {"cnc_rdpdf_pglockstat", [](uint16_t h) { return cnc_rdpdf_pglockstat(h, nullptr, nullptr); }},
        {"cnc_setpglock", [](uint16_t h) { return cnc_setpglock(h, 0); }},
        {"cnc_resetpglock", [](uint16_t h) { return cnc_resetpglock(h, 0); }},
        {"cnc_rdpglockstat", [](uint16_t h) { return cnc_rdpglockstat(h, nullptr, nullptr); }},
        {"cnc_setsumdt", [](uint16_t h) { return cnc_setsumdt(h, 0, nullptr); }},
        {"cnc_mcdp_mount", [](uint16_t h) { return cnc_mcdp_mount(h); }},
        {"cnc_mcdp_unmount", [](uint16_t h) { return cnc_mcdp_unmount(h); }},
        {"cnc_mcdp_mountchk", [](uint16_t h) { return cnc_mcdp_mountchk(h, nullptr); }},
        {"cnc_rdproctime", [](uint16_t h) { return cnc_rdproctime(h, nullptr); }},
        {"cnc_rdproctime2", [](uint16_t h) { return cnc_rdproctime2(h, nullptr); }},
        {"cnc_rdproctime3", [](uint16_t h) { return cnc_rdproctime3(h, nullptr, nullptr); }},
        {"cnc_wrscdldat", [](uint16_t h) { return cnc_wrscdldat(h, 0, 0, 0, nullptr); }},
        {"cnc_rdscdldat", [](uint16_t h) { return cnc_rdscdldat(h, 0, 0, 0, nullptr); }},
        {"cnc_rdscdlinfo", [](uint16_t h) { return cnc_rdscdlinfo(h, nullptr, nullptr, nullptr, nullptr); }},
        {"cnc_confirm_restart", [](uint16_t h) { return cnc_confirm_restart(h, 9); }},
        {"cnc_rdembedf_inf", [](uint16_t h) { return cnc_rdembedf_inf(h, nullptr, 0, nullptr); }},
        {"cnc_pdf_mergeprog", [](uint16_t h) { return cnc_pdf_mergeprog(h, 0, nullptr, 0, 0, nullptr); }},
        {"cnc_buff", [](uint16_t h) { return cnc_buff(h, nullptr); }},
    };
    testsupport::expect_capability_rows(ctrl(), handle, "programs", cases);
}

}  // namespace
