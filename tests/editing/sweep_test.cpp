// Every editing, search, pointer, execution and MDI export meets a link that
// fails at each of its driver calls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/editing/edit_fixture.h"

namespace {

using edit_test::EditTest;
using edit_test::kFolder;
using ExportRun = std::function<int16_t(uint16_t)>;

class EditSweep : public EditTest {
   protected:
    void SetUp() override {
        EditTest::SetUp();
        cnc_freelibhndl(handle);
        program(1, "O1\nG0X1\nG1X2\n");
        edit().active = {kFolder + "O1", 3};
        edit().background = edit().active;
        edit().background_edit = edit().active;
        edit().mdi_text = "G00X10;";
        sim::put_dnc_program(node(), 0, 1, "O1");
        sim::put_exec_program_name(node(), 0, "O1", kFolder + "O1");
        sim::exec_ring_push(node(), 103, 0, " N1;>N2;");
        sim::exec_ring_push(node(), 124, 0, " N1;>N2;");
        store_snapshot = store();
        edit_snapshot = edit();
    }
    void TearDown() override {
        handle = open();  // the base fixture frees it
        EditTest::TearDown();
    }
    void sweep(const std::vector<ExportRun>& runs, int16_t expected = 0) {
        testsupport::SweepOptions options;
        options.expected = expected;
        options.reset = [this] { node().mailboxes.answer_all(node()); };
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "export " << i);
            const ExportRun& run = runs[i];
            testsupport::link_fault_sweep(*lib, [&](uint16_t h) {
                store() = store_snapshot;
                edit() = edit_snapshot;
                return run(h);
            }, options);
        }
    }
    sim::ProgramStore store_snapshot;
    sim::EditSimData edit_snapshot;
};

const std::string O1 = kFolder + "O1";

TEST_F(EditSweep, LineAndCharacterExports) {
    char buffer[64];
    uint32_t lines = 0, length = 0;
    auto room = [&] {
        lines = 3;
        length = sizeof buffer;
    };
    sweep({
        [&](uint16_t h) { room(); return cnc_rdpdf_line(h, O1.c_str(), 1, buffer, &lines, &length); },
        [&](uint16_t h) { room(); return cnc_rdpdf_execline(h, O1.c_str(), 1, buffer, &lines, &length); },
        [&](uint16_t h) { room(); return cnc_rdpdf_line_bgedt(h, O1.c_str(), 1, buffer, &lines, &length); },
        [&](uint16_t h) { room(); return cnc_rdprogline(h, 1, 1, buffer, &lines, &length); },
        [&](uint16_t h) { room(); return cnc_rdprogdata(h, 1, 1, buffer, &lines, &length); },
        [&](uint16_t h) { room(); return cnc_rdprogline2(h, 1, 1, buffer, &lines, &length); },
        [&](uint16_t h) { return cnc_wrpdf_line(h, O1.c_str(), 2, "M5\n", 3); },
        [&](uint16_t h) { return cnc_wrprogline(h, 1, 2, "M5\n", 3); },
        [&](uint16_t h) { return cnc_pdf_delline(h, O1.c_str(), 2, 1); },
        [&](uint16_t h) { return cnc_delprogline(h, 1, 2, 1); },
        [&](uint16_t h) { return cnc_wrpdf_char(h, O1.c_str(), 2, 1, "Z", 1); },
        [&](uint16_t h) { return cnc_pdf_delchar(h, O1.c_str(), 2, 1, 1); },
        [&](uint16_t h) { return cnc_pdf_replacechar(h, O1.c_str(), 2, 1, 1, "Z", 1); },
    });
}

TEST_F(EditSweep, SearchAndPointerExports) {
    char path[248];
    uint32_t pointer = 0, result = 0, number = 0, pair[2][2];
    ActivePointerRecord records[2];
    sweep({
        [&](uint16_t h) { return cnc_pdf_searchword(h, O1.c_str(), 0, 0, 0, 2, "X1"); },
        [&](uint16_t h) { return cnc_pdf_dssearch(h, O1.c_str(), 0, 0, 0, 2, "X1", 1); },
        [&](uint16_t h) { return cnc_pdf_searchword_bgedt(h, O1.c_str(), 0, 0, 0, 2, "X1"); },
        [&](uint16_t h) { return cnc_searchword(h, 1, 0, 0, 0, 2, "X1"); },
        [&](uint16_t h) { return cnc_pdf_searchresult(h, &result); },
        [&](uint16_t h) { return cnc_searchresult(h, &result); },
        [&](uint16_t h) { return cnc_pdf_searchresult_bgedt(h, &result); },
        [&](uint16_t h) { return cnc_searchresult2(h, &result); },
        [&](uint16_t h) { return cnc_pdf_rdactpt(h, path, &pointer); },
        [&](uint16_t h) { return cnc_pdf_rdprgname(h, path); },
        [&](uint16_t h) { pointer = 1; return cnc_pdf_wractpt(h, O1.c_str(), 0, &pointer); },
        [&](uint16_t h) { return cnc_rdactpt(h, &number, &pointer); },
        [&](uint16_t h) { return cnc_rdexecpt(h, pair[0], pair[1]); },
        [&](uint16_t h) { return cnc_rdexecptm(h, &records[0], &records[1]); },
        [&](uint16_t h) { pointer = 1; return cnc_wractpt(h, 1, 0, &pointer); },
        [&](uint16_t h) { return cnc_pdf_rdactpt_bg(h, path, &pointer); },
        [&](uint16_t h) { pointer = 1; return cnc_pdf_wractpt_bg(h, O1.c_str(), 0, &pointer); },
        [&](uint16_t h) { std::strcpy(path, O1.c_str()); return cnc_pdf_rdactpt_bgedt(h, path, &pointer); },
        [&](uint16_t h) { pointer = 1; return cnc_pdf_wractpt_bgedt(h, O1.c_str(), 0, &pointer); },
        [&](uint16_t h) { return cnc_pdf_replaceword_all(h, O1.c_str(), 0, 0, 0, "X1", "X2"); },
        [&](uint16_t h) { return cnc_pdf_rdactpt_mem(h, path, &pointer); },
    });
    // Without the direct-pointer feature the option is refused with 9.
    sweep({[&](uint16_t h) { return cnc_setactptopt(h, 0); }}, 9);
}

TEST_F(EditSweep, ExecutionAndMdiExports) {
    char text[256];
    uint16_t length16 = 0, word = 0;
    int16_t blocks = 0, current = 0, length = 0;
    uint32_t number = 0;
    ProgramNumberRecord numbers{};
    ProgramNumberRecord16 numbers16{};
    ExecProgramNameRecord name{};
    SequenceNumberRecord seq{};
    MdiPointerRecord mdi{};
    MdiPointerRecord16 mdi16{};
    sweep({
        [&](uint16_t h) { return cnc_rdprgnum(h, &numbers16); },
        [&](uint16_t h) { return cnc_rdprgnumo8(h, &numbers); },
        [&](uint16_t h) { return cnc_rdprgnumo8_bg(h, &numbers); },
        [&](uint16_t h) { return cnc_exeprgname(h, &name); },
        [&](uint16_t h) { return cnc_exeprgname2(h, text); },
        [&](uint16_t h) { return cnc_exeprgname_bg(h, &name); },
        [&](uint16_t h) { return cnc_dncprgname(h, &name); },
        [&](uint16_t h) { return cnc_rdseqnum(h, &seq); },
        [&](uint16_t h) { return cnc_rdseqnum_bg(h, &seq); },
        [&](uint16_t h) { return cnc_rdblkcount(h, &number); },
        [&](uint16_t h) { return cnc_seqsrch(h, 10); },
        [&](uint16_t h) { return cnc_seqsrch2(h, 10); },
        [&](uint16_t h) { return cnc_rewind(h); },
        [&](uint16_t h) { return cnc_rdproginfo(h, 1, 64, text); },
        [&](uint16_t h) { length16 = 64; return cnc_rdexecprog(h, &length16, &blocks, text); },
        [&](uint16_t h) { length16 = 64; return cnc_rdexecprog_bg(h, &length16, &blocks, text); },
        [&](uint16_t h) { length16 = 64; return cnc_rdexecprog2(h, &length16, &blocks, &current, text); },
        [&](uint16_t h) { return cnc_progdigit(h, &blocks); },
        [&](uint16_t h) { return cnc_getsysfolder_num(h, &word); },
        [&](uint16_t h) { return cnc_searchword2(h, 1, 0, 0, 0, 2, "X1"); },
        [&](uint16_t h) { length = 255; return cnc_rdmdiprog(h, &length, text); },
        [&](uint16_t h) { return cnc_wrmdiprog(h, 3, "M3;"); },
        [&](uint16_t h) { return cnc_rdmdipntro8(h, &mdi); },
        [&](uint16_t h) { return cnc_rdmdipntr(h, &mdi16); },
        [&](uint16_t h) { return cnc_wrmdipntr(h, 1); },
        [&](uint16_t h) { return cnc_rdmdiprgstat(h, &word); },
    });
}

}  // namespace
