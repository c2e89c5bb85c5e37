// Every program export meets a link that fails at each of its driver calls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim/model.h"
#include "tests/programs/programs_fixture.h"
#include "tests/support/named_runs.h"

namespace {

using programs_test::ProgramsTest;
using testsupport::ExportRun;
using testsupport::NamedRun;

const std::string F = "//CNC_MEM/USER/PATH1/";

class SweepTest : public ProgramsTest {
   protected:
    void SetUp() override {
        ProgramsTest::SetUp();
        cnc_freelibhndl(handle);
        sim::NodeSim& node = ctrl().nodes[0];
        if (sim::table_address(node, 164) == 0) sim::add_table(node, 164, 16);
        sim::table_put_u16(node, 164, 2, 2);
        if (sim::table_address(node, 127) == 0) sim::add_table(node, 127, 16);  // memory-card state
        sim::ProgramStore& s = store();
        for (uint32_t n : {1u, 2u, 3u}) s.add_program(0, n, "COMMENT", 10 * n);
        s.folders.push_back({F + "SUB/", 1});
        s.locks = {F + "O1"};
        s.processing_times = {{1, F + "O1", {1, 2, 3}}};
        s.main_program = F + "O1";
        snapshot = s;
    }
    void TearDown() override {
        handle = open();  // the base fixture frees it
        ProgramsTest::TearDown();
    }
    // Each run starts from the same program memory.
    void sweep(const ExportRun& run, int16_t expected = 0) {
        testsupport::SweepOptions options;
        options.expected = expected;
        options.reset = [this] { ctrl().nodes[0].mailboxes.answer_all(ctrl().nodes[0]); };
        testsupport::link_fault_sweep(*lib, [&](uint16_t h) {
            store() = snapshot;
            return run(h);
        }, options);
    }
    sim::ProgramStore snapshot;
};

// The caller's records and arguments of every row.
struct Records {
    Records() {
        std::strcpy(subdir.szPath, F.c_str());
        std::strcpy(dir.szPath, F.c_str());
        std::strcpy(info_req.szPath, (F + "O1").c_str());
    }
    const std::string o1 = F + "O1", o9 = F + "O9";
    // Folders.
    char path[256];
    char name[20];
    uint16_t words[4];
    uint32_t attr[2] = {1, 2};
    CncFolderDriveList drives;
    CncFolderDriveInfo info;
    CncFolderSubdirRequest subdir{};
    CncFolderSubdirEntry subdirs[4];
    CncFolderDirRequest dir{};
    CncFolderEntry entries[4];
    CncFolderProgramInfoRequest info_req{};
    CncFolderProgramInfo program_info;
    // Numbers and directories.
    char text[256];
    CncProgramDirectoryRecord records[4];
    CncProgramDirectoryDatedRecord dated[4];
    CncProgramDirectoryTimeRecord timed[4];
    // Locks and services.
    char locks[12 * 256];
    uint32_t numbers[12];
    uint8_t mounted;
    uint16_t words3[3];
    uint32_t pair[2];
    uint8_t schedule[20 * 24] = {};
    char d[40];
    CncProcessingTimeList times;
    CncProcessingTimeNameList names;
};

std::vector<NamedRun> folder_exports(Records& r) {
    return {
        {"cnc_rdpdf_drive", [&r](uint16_t h) { return cnc_rdpdf_drive(h, &r.drives); }},
        {"cnc_rdpdf_inf", [&r](uint16_t h) { return cnc_rdpdf_inf(h, "CNC_MEM", 0, &r.info); }},
        {"cnc_rdpdf_curdir", [&r](uint16_t h) { return cnc_rdpdf_curdir(h, 0, r.path); }},
        {"cnc_wrpdf_curdir", [](uint16_t h) { return cnc_wrpdf_curdir(h, 0, F.c_str()); }},
        {"cnc_rdpdf_subdir", [&r](uint16_t h) { int16_t n = 4; return cnc_rdpdf_subdir(h, &n, &r.subdir, r.subdirs); }},
        {"cnc_rdpdf_alldir", [&r](uint16_t h) { int16_t n = 4; return cnc_rdpdf_alldir(h, &n, &r.dir, r.entries); }},
        {"cnc_rdpdf_prginf", [&r](uint16_t h) { return cnc_rdpdf_prginf(h, &r.info_req, &r.program_info); }},
        {"cnc_rdprotect", [&r](uint16_t h) { return cnc_rdprotect(h, 0, F.c_str(), r.words); }},
        {"cnc_rdpdf_subdirn", [&r](uint16_t h) { return cnc_rdpdf_subdirn(h, F.c_str(), r.words); }},
        {"cnc_pdf_add", [&r](uint16_t h) { return cnc_pdf_add(h, r.o9.c_str()); }},
        {"cnc_pdf_add_bgedt", [&r](uint16_t h) { return cnc_pdf_add_bgedt(h, r.o9.c_str()); }},
        {"cnc_pdf_del", [&r](uint16_t h) { return cnc_pdf_del(h, r.o1.c_str()); }},
        {"cnc_pdf_rename", [&r](uint16_t h) { return cnc_pdf_rename(h, r.o1.c_str(), "O8"); }},
        {"cnc_pdf_rdmain", [&r](uint16_t h) { return cnc_pdf_rdmain(h, r.path); }},
        {"cnc_pdf_slctmain", [&r](uint16_t h) { return cnc_pdf_slctmain(h, r.o1.c_str()); }},
        {"cnc_pdf_cond", [&r](uint16_t h) { return cnc_pdf_cond(h, r.o1.c_str()); }},
        {"cnc_wrpdf_attr", [&r](uint16_t h) { return cnc_wrpdf_attr(h, r.o1.c_str(), r.attr); }},
        {"cnc_pdf_copy", [&r](uint16_t h) { return cnc_pdf_copy(h, r.o1.c_str(), r.o9.c_str()); }},
        {"cnc_pdf_move", [&r](uint16_t h) { return cnc_pdf_move(h, r.o1.c_str(), r.o9.c_str()); }},
        {"cnc_pdf_dncset", [](uint16_t h) { return cnc_pdf_dncset(h, "O1"); }},
        {"cnc_pdf_dncset2", [](uint16_t h) { return cnc_pdf_dncset2(h, "O1", 1); }},
        {"cnc_pdf_dncread", [&r](uint16_t h) { return cnc_pdf_dncread(h, r.name); }},
    };
}

std::vector<NamedRun> number_and_directory_exports(Records& r) {
    return {
        {"cnc_search", [](uint16_t h) { return cnc_search(h, 1); }},
        {"cnc_search2", [](uint16_t h) { return cnc_search2(h, 1); }},
        {"cnc_searcho8", [](uint16_t h) { return cnc_searcho8(h, 1); }},
        {"cnc_delete", [](uint16_t h) { return cnc_delete(h, 1); }},
        {"cnc_deleteo8", [](uint16_t h) { return cnc_deleteo8(h, 1); }},
        {"cnc_delall", [](uint16_t h) { return cnc_delall(h); }},
        {"cnc_newprog", [](uint16_t h) { return cnc_newprog(h, 9); }},
        {"cnc_copyprog", [](uint16_t h) { return cnc_copyprog(h, 1, 9); }},
        {"cnc_renameprog", [](uint16_t h) { return cnc_renameprog(h, 1, 9); }},
        {"cnc_condense", [](uint16_t h) { return cnc_condense(h, 1, 1); }},
        {"cnc_pdf_delall", [](uint16_t h) { return cnc_pdf_delall(h, 0, F.c_str()); }},
        {"cnc_rdprogdir", [&r](uint16_t h) { return cnc_rdprogdir(h, 1, 0, 9999, sizeof r.text, r.text); }},
        {"cnc_rdprogdiro8", [&r](uint16_t h) { return cnc_rdprogdiro8(h, 2, 0, 9999, sizeof r.text, r.text); }},
        {"cnc_rdprogdir2", [&r](uint16_t h) {
             int16_t top = 0, n = 4;
             return cnc_rdprogdir2(h, 1, &top, &n, r.records);
         }},
        {"cnc_rdprogdir2o8", [&r](uint16_t h) {
             uint32_t top = 0;
             int16_t n = 4;
             return cnc_rdprogdir2o8(h, 2, &top, &n, r.records);
         }},
        {"cnc_rdprogdir3", [&r](uint16_t h) {
             uint32_t top = 0;
             int16_t n = 4;
             return cnc_rdprogdir3(h, 2, &top, &n, r.dated);
         }},
        {"cnc_rdprogdir4", [&r](uint16_t h) { int16_t n = 4; return cnc_rdprogdir4(h, 2, 0, &n, r.dated); }},
        {"cnc_rdprgdirtime", [&r](uint16_t h) {
             uint32_t top = 0;
             int16_t n = 4;
             return cnc_rdprgdirtime(h, &top, &n, r.timed);
         }},
    };
}

std::vector<NamedRun> lock_and_service_exports(Records& r) {
    return {
        {"cnc_setpdf_pglock", [&r](uint16_t h) { return cnc_setpdf_pglock(h, r.o1.c_str()); }},
        {"cnc_resetpdf_pglock", [&r](uint16_t h) { return cnc_resetpdf_pglock(h, r.o1.c_str()); }},
        {"cnc_setpdf_pglockexec", [&r](uint16_t h) { return cnc_setpdf_pglockexec(h, r.o1.c_str()); }},
        {"cnc_rdpdf_pglockstat", [&r](uint16_t h) { int32_t n = 0; return cnc_rdpdf_pglockstat(h, &n, r.locks); }},
        {"cnc_setpglock", [](uint16_t h) { return cnc_setpglock(h, 1); }},
        {"cnc_resetpglock", [](uint16_t h) { return cnc_resetpglock(h, 1); }},
        {"cnc_rdpglockstat", [&r](uint16_t h) { int32_t n = 4; return cnc_rdpglockstat(h, &n, r.numbers); }},
        {"cnc_setsumdt", [](uint16_t h) { return cnc_setsumdt(h, 1, "SUM"); }},
        {"cnc_mcdp_mount", [](uint16_t h) { return cnc_mcdp_mount(h); }},
        {"cnc_mcdp_unmount", [](uint16_t h) { return cnc_mcdp_unmount(h); }},
        {"cnc_mcdp_mountchk", [&r](uint16_t h) { return cnc_mcdp_mountchk(h, &r.mounted); }},
        {"cnc_rdproctime", [&r](uint16_t h) { return cnc_rdproctime(h, &r.times); }},
        {"cnc_rdproctime2", [&r](uint16_t h) { return cnc_rdproctime2(h, &r.names); }},
        {"cnc_rdproctime3", [&r](uint16_t h) { return cnc_rdproctime3(h, r.o1.c_str(), r.words3); }},
        {"cnc_wrscdldat", [&r](uint16_t h) { return cnc_wrscdldat(h, 1, 20, 0, r.schedule); }},
        {"cnc_rdscdldat", [&r](uint16_t h) { return cnc_rdscdldat(h, 1, 20, 0, r.schedule); }},
        {"cnc_rdscdlinfo", [&r](uint16_t h) { return cnc_rdscdlinfo(h, r.words3, r.words3 + 1, r.words3 + 2, r.d); }},
        {"cnc_confirm_restart", [](uint16_t h) { return cnc_confirm_restart(h, 1); }},
        {"cnc_rdembedf_inf", [&r](uint16_t h) { return cnc_rdembedf_inf(h, "CNC_MEM", 0, r.pair); }},
        {"cnc_pdf_mergeprog", [](uint16_t h) { return cnc_pdf_mergeprog(h, 0, "A", 0, 0, "B"); }},
        // Not served by this controller: 1 on a healthy link.
        {"cnc_buff", [&r](uint16_t h) { return cnc_buff(h, r.words3); }, 1},
    };
}

std::vector<NamedRun> all_exports(Records& r) {
    std::vector<NamedRun> rows = folder_exports(r);
    for (auto* more : {number_and_directory_exports, lock_and_service_exports}) {
        for (NamedRun& row : more(r)) rows.push_back(std::move(row));
    }
    return rows;
}

// The groups of rows each test sweeps.
const std::vector<testsupport::RowGroup> kGroups = {
    {"FolderReads", "cnc_rdpdf_drive"},
    {"FolderChanges", "cnc_pdf_add"},
    {"FolderAttributesAndDnc", "cnc_wrpdf_attr"},
    {"SearchesAndDeletes", "cnc_search"},
    {"NumberedChanges", "cnc_newprog"},
    {"Directories", "cnc_rdprogdir"},
    {"Locks", "cnc_setpdf_pglock"},
    {"SumsCardsAndTimes", "cnc_setsumdt"},
    {"SchedulesAndServices", "cnc_wrscdldat"},
};

std::vector<std::string> group_names() {
    Records probe;
    return testsupport::group_names(all_exports(probe), kGroups);
}

class ProgramSweepTest : public SweepTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ProgramSweepTest, ExportsPassTheSweep) {
    Records r;
    const std::vector<NamedRun> rows = all_exports(r);
    for (const NamedRun* row : testsupport::group_rows(rows, kGroups, GetParam())) {
        SCOPED_TRACE(row->name);
        sweep(row->run, row->expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, ProgramSweepTest, ::testing::ValuesIn(group_names()), testsupport::row_name);

}  // namespace
