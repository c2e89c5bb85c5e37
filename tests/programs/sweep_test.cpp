// Every program export meets a link that fails at each of its driver calls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sim/model.h"
#include "tests/programs/programs_fixture.h"

namespace {

using programs_test::ProgramsTest;
using ExportRun = std::function<int16_t(uint16_t)>;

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
    void sweep(const std::vector<ExportRun>& runs, int16_t expected = 0) {
        testsupport::SweepOptions options;
        options.expected = expected;
        options.reset = [this] { ctrl().nodes[0].mailboxes.answer_all(ctrl().nodes[0]); };
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "export " << i);
            const ExportRun& run = runs[i];
            testsupport::link_fault_sweep(*lib, [&](uint16_t h) {
                store() = snapshot;
                return run(h);
            }, options);
        }
    }
    sim::ProgramStore snapshot;
};

TEST_F(SweepTest, FolderExports) {
    char path[256];
    char name[20];
    uint16_t words[4];
    uint32_t pair[2] = {1, 2};
    CncFolderDriveList drives;
    CncFolderDriveInfo info;
    CncFolderSubdirRequest subdir{};
    std::strcpy(subdir.szPath, F.c_str());
    CncFolderSubdirEntry subdirs[4];
    CncFolderDirRequest dir{};
    std::strcpy(dir.szPath, F.c_str());
    CncFolderEntry entries[4];
    CncFolderProgramInfoRequest info_req{};
    std::strcpy(info_req.szPath, (F + "O1").c_str());
    CncFolderProgramInfo program_info;
    const std::string o1 = F + "O1", o9 = F + "O9";
    sweep({
        [&](uint16_t h) { return cnc_rdpdf_drive(h, &drives); },
        [&](uint16_t h) { return cnc_rdpdf_inf(h, "CNC_MEM", 0, &info); },
        [&](uint16_t h) { return cnc_rdpdf_curdir(h, 0, path); },
        [&](uint16_t h) { return cnc_wrpdf_curdir(h, 0, F.c_str()); },
        [&](uint16_t h) { int16_t n = 4; return cnc_rdpdf_subdir(h, &n, &subdir, subdirs); },
        [&](uint16_t h) { int16_t n = 4; return cnc_rdpdf_alldir(h, &n, &dir, entries); },
        [&](uint16_t h) { return cnc_rdpdf_prginf(h, &info_req, &program_info); },
        [&](uint16_t h) { return cnc_rdprotect(h, 0, F.c_str(), words); },
        [&](uint16_t h) { return cnc_rdpdf_subdirn(h, F.c_str(), words); },
        [&](uint16_t h) { return cnc_pdf_add(h, o9.c_str()); },
        [&](uint16_t h) { return cnc_pdf_add_bgedt(h, o9.c_str()); },
        [&](uint16_t h) { return cnc_pdf_del(h, o1.c_str()); },
        [&](uint16_t h) { return cnc_pdf_rename(h, o1.c_str(), "O8"); },
        [&](uint16_t h) { return cnc_pdf_rdmain(h, path); },
        [&](uint16_t h) { return cnc_pdf_slctmain(h, o1.c_str()); },
        [&](uint16_t h) { return cnc_pdf_cond(h, o1.c_str()); },
        [&](uint16_t h) { return cnc_wrpdf_attr(h, o1.c_str(), pair); },
        [&](uint16_t h) { return cnc_pdf_copy(h, o1.c_str(), o9.c_str()); },
        [&](uint16_t h) { return cnc_pdf_move(h, o1.c_str(), o9.c_str()); },
        [&](uint16_t h) { return cnc_pdf_dncset(h, "O1"); },
        [&](uint16_t h) { return cnc_pdf_dncset2(h, "O1", 1); },
        [&](uint16_t h) { return cnc_pdf_dncread(h, name); },
    });
}

TEST_F(SweepTest, NumberAndDirectoryExports) {
    char text[256];
    CncProgramDirectoryRecord records[4];
    CncProgramDirectoryDatedRecord dated[4];
    CncProgramDirectoryTimeRecord timed[4];
    sweep({
        [](uint16_t h) { return cnc_search(h, 1); },
        [](uint16_t h) { return cnc_search2(h, 1); },
        [](uint16_t h) { return cnc_searcho8(h, 1); },
        [](uint16_t h) { return cnc_delete(h, 1); },
        [](uint16_t h) { return cnc_deleteo8(h, 1); },
        [](uint16_t h) { return cnc_delall(h); },
        [](uint16_t h) { return cnc_newprog(h, 9); },
        [](uint16_t h) { return cnc_copyprog(h, 1, 9); },
        [](uint16_t h) { return cnc_renameprog(h, 1, 9); },
        [](uint16_t h) { return cnc_condense(h, 1, 1); },
        [](uint16_t h) { return cnc_pdf_delall(h, 0, F.c_str()); },
        [&](uint16_t h) { return cnc_rdprogdir(h, 1, 0, 9999, sizeof text, text); },
        [&](uint16_t h) { return cnc_rdprogdiro8(h, 2, 0, 9999, sizeof text, text); },
        [&](uint16_t h) { int16_t top = 0, n = 4; return cnc_rdprogdir2(h, 1, &top, &n, records); },
        [&](uint16_t h) { uint32_t top = 0; int16_t n = 4; return cnc_rdprogdir2o8(h, 2, &top, &n, records); },
        [&](uint16_t h) { uint32_t top = 0; int16_t n = 4; return cnc_rdprogdir3(h, 2, &top, &n, dated); },
        [&](uint16_t h) { int16_t n = 4; return cnc_rdprogdir4(h, 2, 0, &n, dated); },
        [&](uint16_t h) { uint32_t top = 0; int16_t n = 4; return cnc_rdprgdirtime(h, &top, &n, timed); },
    });
}

TEST_F(SweepTest, LockAndServiceExports) {
    const std::string o1 = F + "O1";
    char locks[12 * 256];
    uint32_t numbers[12];
    uint8_t mounted;
    uint16_t words[3];
    uint32_t pair[2];
    uint8_t schedule[20 * 24] = {};
    char d[40];
    CncProcessingTimeList times;
    CncProcessingTimeNameList names;
    sweep({
        [&](uint16_t h) { return cnc_setpdf_pglock(h, o1.c_str()); },
        [&](uint16_t h) { return cnc_resetpdf_pglock(h, o1.c_str()); },
        [&](uint16_t h) { return cnc_setpdf_pglockexec(h, o1.c_str()); },
        [&](uint16_t h) { int32_t n = 0; return cnc_rdpdf_pglockstat(h, &n, locks); },
        [](uint16_t h) { return cnc_setpglock(h, 1); },
        [](uint16_t h) { return cnc_resetpglock(h, 1); },
        [&](uint16_t h) { int32_t n = 4; return cnc_rdpglockstat(h, &n, numbers); },
        [](uint16_t h) { return cnc_setsumdt(h, 1, "SUM"); },
        [](uint16_t h) { return cnc_mcdp_mount(h); },
        [](uint16_t h) { return cnc_mcdp_unmount(h); },
        [&](uint16_t h) { return cnc_mcdp_mountchk(h, &mounted); },
        [&](uint16_t h) { return cnc_rdproctime(h, &times); },
        [&](uint16_t h) { return cnc_rdproctime2(h, &names); },
        [&](uint16_t h) { return cnc_rdproctime3(h, o1.c_str(), words); },
        [&](uint16_t h) { return cnc_wrscdldat(h, 1, 20, 0, schedule); },
        [&](uint16_t h) { return cnc_rdscdldat(h, 1, 20, 0, schedule); },
        [&](uint16_t h) { return cnc_rdscdlinfo(h, words, words + 1, words + 2, d); },
        [](uint16_t h) { return cnc_confirm_restart(h, 1); },
        [&](uint16_t h) { return cnc_rdembedf_inf(h, "CNC_MEM", 0, pair); },
        [](uint16_t h) { return cnc_pdf_mergeprog(h, 0, "A", 0, 0, "B"); },
    });
    // Not served by this controller: 1 on a healthy link.
    sweep({[&](uint16_t h) { return cnc_buff(h, words); }}, 1);
}

}  // namespace
