// The request each program export sends, as the controller receives it.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/model.h"
#include "tests/programs/programs_fixture.h"
#include "tests/support/requests.h"

namespace {

using programs_test::ProgramsTest;
using testsupport::ExpectedRequest;
using testsupport::RequestCase;

using Bytes = std::vector<uint8_t>;

Bytes field(const std::string& text, size_t n) {
    Bytes b(n, 0);
    std::memcpy(b.data(), text.data(), text.size());
    return b;
}
Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string F = "//CNC_MEM/USER/PATH1/";

TEST_F(ProgramsTest, ProgramExportsSendTheirRequests) {
    // The restart confirmation reads its state first: give it one that lets
    // the request through.
    sim::NodeSim& node = ctrl().nodes[0];
    cnc_freelibhndl(handle);
    if (sim::table_address(node, 164) == 0) sim::add_table(node, 164, 16);
    sim::table_put_u16(node, 164, 2, 2);
    handle = open();
    store().add_program(0, 1);

    char path[256];
    char name[20];
    char text[64];
    char locks[12 * 256];
    uint8_t schedule[20 * 24] = {};
    uint8_t mounted = 0;
    uint16_t words[4];
    uint32_t numbers[12];
    uint32_t pair[2] = {0x11, 0x22};
    int32_t lock_count = 4;
    CncFolderDriveList drives{};
    CncFolderDriveInfo drive_info{};
    CncFolderSubdirRequest subdir{};
    std::strcpy(subdir.szPath, F.c_str());
    CncFolderSubdirEntry subdirs[1];
    CncFolderDirRequest dir{};
    std::strcpy(dir.szPath, F.c_str());
    CncFolderEntry entries[1];
    CncFolderProgramInfoRequest info_req{};
    std::strcpy(info_req.szPath, (F + "O1").c_str());
    info_req.wValue = 5;
    CncFolderProgramInfo info{};
    CncProgramDirectoryRecord records[3];
    CncProgramDirectoryDatedRecord dated[3];
    CncProgramDirectoryTimeRecord timed[3];
    CncProcessingTimeList times{};
    CncProcessingTimeNameList time_names{};
    int16_t count = 1;
    uint32_t top = 0;
    int16_t top16 = 0;

    const std::vector<RequestCase> cases = {
        // Program data folders.
        {"drives", [&](uint16_t h) { return cnc_rdpdf_drive(h, &drives); },
         {{1, 0x2074, {0, 0, 0}, 4, 0}, {1, 0x2074, {1, 0, 0}, 4, 0}}, 0},
        {"drive information", [&](uint16_t h) { return cnc_rdpdf_inf(h, "CNC_MEM", 3, &drive_info); },
         {{1, 0x2075, {3, 0, 0}, 4, 9, field("CNC_MEM", 9)}}, 0},
        {"current folder", [&](uint16_t h) { return cnc_rdpdf_curdir(h, 2, path); }, {{1, 0x2076, {2, 0, 0}, 4, 0}}, 0},
        {"set current folder", [&](uint16_t h) { return cnc_wrpdf_curdir(h, -1, F.c_str()); },
         {{1, 0x2077, {0xFFFFFFFF, 0, 0}, 4, 212, field(F, 212)}}, 0},
        {"subfolders", [&](uint16_t h) { count = 1; return cnc_rdpdf_subdir(h, &count, &subdir, subdirs); },
         {{1, 0x2078, {1, 0, 0}, 4, 212, field(F, 212)}}, 3},
        {"entries", [&](uint16_t h) { count = 1; return cnc_rdpdf_alldir(h, &count, &dir, entries); },
         {{1, 0x2079, {1, 0, 4}, 4, 212, field(F, 212)}}, 0},
        {"program information", [&](uint16_t h) { return cnc_rdpdf_prginf(h, &info_req, &info); },
         {{1, 0x20FB, {5, 0, 0}, 4, 212, field(F + "O1", 212)}}, 0},
        {"protection", [&](uint16_t h) { return cnc_rdprotect(h, 0, F.c_str(), words); },
         {{1, 0x20FC, {0, 0, 0}, 4, 212, field(F, 212)}}, 0},
        {"protection of another kind", [&](uint16_t h) { return cnc_rdprotect(h, 1, F.c_str(), words); },
         {{1, 0x20FC, {1, 0, 0}, 4, 212, Bytes(212, 0)}}, 0},
        {"entry counts", [&](uint16_t h) { return cnc_rdpdf_subdirn(h, F.c_str(), words); },
         {{1, 0x208A, {0, 0, 0}, 4, 212, field(F, 212)}}, 0},
        {"add", [&](uint16_t h) { return cnc_pdf_add(h, (F + "O5").c_str()); },
         {{1, 0x207A, {0, 0, 0}, 4, 244, field(F + "O5", 244)}}, 0},
        {"add for background editing", [&](uint16_t h) { return cnc_pdf_add_bgedt(h, (F + "O6").c_str()); },
         {{1, 0x212B, {0, 0, 0}, 4, 244, field(F + "O6", 244)}}, 0},
        {"delete", [&](uint16_t h) { return cnc_pdf_del(h, (F + "O5").c_str()); },
         {{1, 0x207B, {0, 0, 0}, 4, 244, field(F + "O5", 244)}}, 0},
        {"rename", [&](uint16_t h) { return cnc_pdf_rename(h, (F + "O6").c_str(), "O7"); },
         {{1, 0x2080, {0, 0, 0}, 4, 276, join(field("O7", 32), field(F + "O6", 244))}}, 0},
        {"main program", [&](uint16_t h) { return cnc_pdf_rdmain(h, path); }, {{1, 0x208B, {0, 0, 0}, 4, 0}}, 0},
        {"select main program", [&](uint16_t h) { return cnc_pdf_slctmain(h, (F + "O1").c_str()); },
         {{1, 0x2081, {0, 0, 0}, 4, 244, field(F + "O1", 244)}}, 0},
        {"condense", [&](uint16_t h) { return cnc_pdf_cond(h, (F + "O1").c_str()); },
         {{1, 0x2082, {0, 0, 0}, 4, 244, field(F + "O1", 244)}}, 0},
        {"attributes", [&](uint16_t h) { return cnc_wrpdf_attr(h, (F + "O1").c_str(), pair); },
         {{1, 0x2083, {0x22, 0x11, 0}, 4, 244, field(F + "O1", 244)}}, 0},
        {"copy", [&](uint16_t h) { return cnc_pdf_copy(h, (F + "O1").c_str(), (F + "O8").c_str()); },
         {{1, 0x2094, {0, 0, 0}, 4, 512, join(field(F + "O8", 256), field(F + "O1", 256))}}, 0},
        {"move", [&](uint16_t h) { return cnc_pdf_move(h, (F + "O8").c_str(), (F + "O9").c_str()); },
         {{1, 0x2095, {0, 0, 0}, 4, 512, join(field(F + "O9", 256), field(F + "O8", 256))}}, 0},
        {"DNC name", [&](uint16_t h) { return cnc_pdf_dncset(h, "O1"); },
         {{0, 0x10B4, {0, 0, 0}, 4, 20, field("O1", 20)}}, 0},
        {"DNC name with a value", [&](uint16_t h) { return cnc_pdf_dncset2(h, "O1", 3); },
         {{0, 0x10C0, {3, 0, 0}, 4, 20, field("O1", 20)}}, 0},
        {"read DNC name", [&](uint16_t h) { return cnc_pdf_dncread(h, name); }, {{0, 0x10B5, {0, 0, 0}, 4, 0}}, 0},
        // Programs by number.
        {"search", [](uint16_t h) { return cnc_search(h, 1); }, {{1, 0x200B, {1, 0, 0}, 0, 0}}, 0},
        {"search, 32 bits", [](uint16_t h) { return cnc_search2(h, 1); }, {{1, 0x200B, {1, 0, 0}, 0, 0}}, 0},
        {"search o8", [](uint16_t h) { return cnc_searcho8(h, 1); }, {{1, 0x200B, {1, 0, 0}, 0, 0}}, 0},
        {"delete by number", [](uint16_t h) { return cnc_delete(h, -2); }, {{1, 0x200C, {0xFFFFFFFE, 0, 0}, 0, 0}}},
        {"delete o8", [](uint16_t h) { return cnc_deleteo8(h, 9); }, {{1, 0x200C, {9, 0, 0}, 0, 0}}},
        {"new program", [](uint16_t h) { return cnc_newprog(h, 20); },
         {{1, 0x207A, {0, 0, 0}, 4, 244, field("O20", 244)}}, 0},
        {"copy by number", [](uint16_t h) { return cnc_copyprog(h, 20, 21); },
         {{1, 0x2094, {0, 0, 0}, 4, 512, join(field("O21", 256), field("O20", 256))}}, 0},
        {"rename by number", [](uint16_t h) { return cnc_renameprog(h, 21, 22); },
         {{1, 0x2080, {0, 0, 0}, 4, 276, join(field("O22", 32), field("O21", 244))}}, 0},
        {"condense by number", [](uint16_t h) { return cnc_condense(h, 1, 22); },
         {{1, 0x2082, {0, 0, 0}, 4, 244, field("O22", 244)}}, 0},
        {"delete a folder's programs", [&](uint16_t h) { return cnc_pdf_delall(h, 0, F.c_str()); },
         {{1, 0x200D, {1, 0, 0}, 4, 244, field(F, 244)}}, 0},
        {"delete all", [](uint16_t h) { return cnc_delall(h); }, {{1, 0x200D, {0, 0, 0}, 4, 244, Bytes(244, 0)}}, 0},
        // Program directory (the store is empty now).
        {"legacy text", [&](uint16_t h) { return cnc_rdprogdir(h, 0, 0, 9999, sizeof text, text); },
         {{1, 0x2071, {1, 16, 0}, 0, 0}}, 3},
        {"legacy text o8", [&](uint16_t h) { return cnc_rdprogdiro8(h, 1, 7, 9999, sizeof text, text); },
         {{1, 0x2071, {7, 16, 1}, 0, 0}}, 3},
        {"records", [&](uint16_t h) { top16 = 0; count = 2; return cnc_rdprogdir2(h, 1, &top16, &count, records); },
         {{1, 0x2071, {1, 2, 1}, 0, 0}}, 3},
        {"records o8", [&](uint16_t h) { top = 5; count = 3; return cnc_rdprogdir2o8(h, 2, &top, &count, records); },
         {{1, 0x2071, {5, 3, 2}, 0, 0}}, 3},
        {"dated records", [&](uint16_t h) { top = 0; count = 3; return cnc_rdprogdir3(h, 2, &top, &count, dated); },
         {{1, 0x2071, {1, 3, 3}, 0, 0}}, 3},
        {"dated records 4", [&](uint16_t h) { count = 3; return cnc_rdprogdir4(h, 1, 9, &count, dated); },
         {{1, 0x2071, {9, 3, 11}, 0, 0}}, 3},
        {"time list", [&](uint16_t h) { top = 0; count = 3; return cnc_rdprgdirtime(h, &top, &count, timed); },
         {{1, 0x2071, {1, 3, 4}, 0, 0}}, 3},
        // Program locks and services.
        {"lock", [&](uint16_t h) { return cnc_setpdf_pglock(h, (F + "O1").c_str()); },
         {{1, 0x211B, {0, 0, 0}, 4, 244, field(F + "O1", 244)}}, 0},
        {"unlock", [&](uint16_t h) { return cnc_resetpdf_pglock(h, (F + "O1").c_str()); },
         {{1, 0x211C, {0, 0, 0}, 4, 244, field(F + "O1", 244)}}, 0},
        {"lock for execution", [&](uint16_t h) { return cnc_setpdf_pglockexec(h, (F + "O1").c_str()); },
         {{1, 0x211B, {0, 0, 0}, 4, 244, field(F + "O1", 244)}}, 0},
        {"lock list", [&](uint16_t h) { return cnc_rdpdf_pglockstat(h, &lock_count, locks); },
         {{1, 0x211D, {0, 0, 0}, 0, 0}, {1, 0x211D, {1, 0, 0}, 0, 0}}, 0},
        {"lock by number", [](uint16_t h) { return cnc_setpglock(h, 1); },
         {{1, 0x211B, {0, 0, 0}, 4, 244, field("O1", 244)}}, 0},
        {"unlock by number", [](uint16_t h) { return cnc_resetpglock(h, 1); },
         {{1, 0x211C, {0, 0, 0}, 4, 244, field("O1", 244)}}, 0},
        {"locked numbers", [&](uint16_t h) { lock_count = 4; return cnc_rdpglockstat(h, &lock_count, numbers); },
         {{1, 0x211D, {0, 0, 0}, 0, 0}, {1, 0x211D, {1, 0, 0}, 0, 0}}, 0},
        {"check sum", [](uint16_t h) { return cnc_setsumdt(h, 2, "AB"); },
         {{1, 0x20B2, {2, 0, 0}, 4, 3, Bytes{'A', 'B', 0}}}, 0},
        {"mount", [](uint16_t h) { return cnc_mcdp_mount(h); }, {{1, 0x2104, {0, 0, 0}, 0, 0}}, 0},
        {"unmount", [](uint16_t h) { return cnc_mcdp_unmount(h); }, {{1, 0x2103, {0, 0, 0}, 0, 0}}, 0},
        {"mount state", [&](uint16_t h) { return cnc_mcdp_mountchk(h, &mounted); }, {}},
        {"processing times", [&](uint16_t h) { return cnc_rdproctime(h, &times); }, {{0, 0x1020, {0, 9, 0}, 0, 0}}, 0},
        {"processing times by name", [&](uint16_t h) { return cnc_rdproctime2(h, &time_names); },
         {{0, 0x10AE, {0, 9, 0}, 0, 0}}, 0},
        {"processing time of a path", [&](uint16_t h) { return cnc_rdproctime3(h, "X", words); },
         {{1, 0x211E, {0, 0, 0}, 4, 256, field("X", 256)}}, 0},
        {"write schedule", [&](uint16_t h) { schedule[24] = 7; return cnc_wrscdldat(h, 2, 3, 0, schedule); },
         {{0, 0x10B9, {2, 3, 0}, 8, 48, join(Bytes{7}, Bytes(47, 0))}}, 0},
        {"read schedule", [&](uint16_t h) { return cnc_rdscdldat(h, 2, 3, 0, schedule); },
         {{0, 0x10B8, {2, 3, 0}, 8, 0}}, 0},
        {"schedule information", [&](uint16_t h) { return cnc_rdscdlinfo(h, nullptr, nullptr, nullptr, nullptr); },
         {{0, 0x10BA, {0, 0, 0}, 8, 54, Bytes(54, 0)}}, 0},
        {"restart", [](uint16_t h) { return cnc_confirm_restart(h, 0); }, {{1, 0x21A3, {0, 0, 0}, 1, 0}}, 0},
        {"embedded folder", [&](uint16_t h) { return cnc_rdembedf_inf(h, "CNC_MEM", 2, pair); },
         {{1, 0x214E, {2, 0, 0}, 4, 9, field("CNC_MEM", 9)}}, 0},
        {"merge", [](uint16_t h) { return cnc_pdf_mergeprog(h, 1, "A", 2, 3, "B"); },
         {{1, 0x214A, {1, 2, 3}, 8, 512, join(field("A", 256), field("B", 256))}}, 0},
        {"buff", [&](uint16_t h) { return cnc_buff(h, words); }, {}, 1},
    };
    testsupport::expect_requests(ctrl(), handle, cases);
}

}  // namespace
