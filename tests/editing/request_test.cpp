// The request each editing, search, pointer, execution and MDI export sends,
// as the controller receives it.
#include <gtest/gtest.h>

#include <cstring>

#include "src/frame/mailbox.h"
#include "tests/editing/edit_fixture.h"
#include "tests/support/requests.h"

namespace {

using edit_test::EditTest;
using edit_test::kFolder;
using testsupport::RequestCase;

using Bytes = std::vector<uint8_t>;

Bytes field(const std::string& text, size_t n) {
    Bytes b(n, 0);
    std::memcpy(b.data(), text.data(), text.size());
    return b;
}
Bytes join(Bytes a, const std::string& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(EditTest, ExportsSendTheirRequests) {
    program(1, "O1\nG0X1\n");
    edit().active = {kFolder + "O1", 3};
    edit().background = {kFolder + "O1", 3};
    edit().background_edit = {kFolder + "O1", 3};
    const std::string o1 = kFolder + "O1";
    const Bytes p244 = field(o1, 244), p256 = field(o1, 256), mdi244 = field("MDI", 244);
    char buffer[64], path[248];
    uint32_t lines = 0, length = 0, pointer = 0, result = 0, number = 0, pair[2][2];
    ActivePointerRecord records[2];
    ProgramNumberRecord numbers{};
    ProgramNumberRecord16 numbers16{};
    ExecProgramNameRecord name{};
    SequenceNumberRecord seq{};
    MdiPointerRecord mdi{};
    MdiPointerRecord16 mdi16{};
    uint16_t length16 = 0, word = 0;
    int16_t blocks = 0, current = 0, mdi_length = 0;
    auto room = [&] {
        lines = 2;
        length = sizeof buffer;
    };
    Bytes replace = field(o1, 256);
    replace.resize(512);
    std::memcpy(replace.data() + 256, "X1", 2);
    std::memcpy(replace.data() + 384, "X2", 2);

    const std::vector<RequestCase> cases = {
        // Lines and characters.
        {"lines", [&](uint16_t h) { room(); return cnc_rdpdf_line(h, o1.c_str(), 1, buffer, &lines, &length); },
         {{1, 0x208F, {1, 2, 0}, 4, 244, p244}}, 0},
        {"executing lines", [&](uint16_t h) { room(); return cnc_rdpdf_execline(h, o1.c_str(), 2, buffer, &lines, &length); },
         {{1, 0x208F, {2, 2, 1}, 4, 244, p244}}, 0},
        {"background-edit lines", [&](uint16_t h) { room(); return cnc_rdpdf_line_bgedt(h, o1.c_str(), 1, buffer, &lines, &length); },
         {{1, 0x2112, {1, 2, 0}, 4, 244, p244}}, 0},
        {"lines by number", [&](uint16_t h) { room(); return cnc_rdprogline(h, 0xFFFFFFFF, 1, buffer, &lines, &length); },
         {{1, 0x208F, {1, 2, 0}, 4, 244, mdi244}}, 0},
        {"program data", [&](uint16_t h) { room(); return cnc_rdprogdata(h, 1, 1, buffer, &lines, &length); },
         {{1, 0x208F, {1, 2, 0}, 4, 244, field("O1", 244)}}, 0},
        {"program lines 2", [&](uint16_t h) { room(); return cnc_rdprogline2(h, 1, 1, buffer, &lines, &length); },
         {{1, 0x208F, {1, 2, 0}, 4, 244, field("O1", 244)}}, 0},
        {"line write", [&](uint16_t h) { return cnc_wrpdf_line(h, o1.c_str(), 3, "M5\n", 3); },
         {{1, 0x208C, {3, 0, 0}, 4, 247, join(p244, "M5\n")}}, 0},
        {"line write by number", [&](uint16_t h) { return cnc_wrprogline(h, 1, 3, "M6\n", 3); },
         {{1, 0x208C, {3, 0, 0}, 4, 247, join(field("O1", 244), "M6\n")}}, 0},
        {"line delete", [&](uint16_t h) { return cnc_pdf_delline(h, o1.c_str(), 3, 1); },
         {{1, 0x2091, {3, 1, 0}, 4, 244, p244}}, 0},
        {"line delete by number", [&](uint16_t h) { return cnc_delprogline(h, 1, 3, 1); },
         {{1, 0x2091, {3, 1, 0}, 4, 244, field("O1", 244)}}, 0},
        {"character write", [&](uint16_t h) { return cnc_wrpdf_char(h, o1.c_str(), 2, 4, "Z", 1); },
         {{1, 0x2168, {2, 4, 0}, 4, 245, join(p244, "Z")}}, 0},
        {"character delete", [&](uint16_t h) { return cnc_pdf_delchar(h, o1.c_str(), 2, 4, 1); },
         {{1, 0x2169, {2, 4, 1}, 4, 244, p244}}, 0},
        {"character replace", [&](uint16_t h) { return cnc_pdf_replacechar(h, o1.c_str(), 2, 0, 2, "G1", 2); },
         {{1, 0x216A, {2, 0, 2}, 4, 246, join(p244, "G1")}}, 0},
        // Search, pointers and replacement.
        {"search", [&](uint16_t h) { return cnc_pdf_searchword(h, o1.c_str(), 0, 1, 1, 2, "X1"); },
         {{1, 0x20AE, {0, 4, 2}, 4, 258, join(p256, "X1")}}, 0},
        {"set search", [&](uint16_t h) { return cnc_pdf_dssearch(h, o1.c_str(), 0, 0, 1, 2, "X1", 1); },
         {{1, 0x20AE, {0, 513, 2}, 4, 258, join(p256, "X1")}}, 0},
        {"background-edit search", [&](uint16_t h) { return cnc_pdf_searchword_bgedt(h, o1.c_str(), 1, 4, 0, 2, "X1"); },
         {{1, 0x2113, {1, 6, 2}, 4, 258, join(p256, "X1")}}, 0},
        {"search by number", [&](uint16_t h) { return cnc_searchword(h, 1, 0, 0, 0, 2, "G0"); },
         {{1, 0x20AE, {0, 0, 2}, 4, 258, join(field("O1", 256), "G0")}}, 0},
        {"search result", [&](uint16_t h) { return cnc_pdf_searchresult(h, &result); }, {{1, 0x20AF, {0, 0, 0}, 0, 0}}, 0},
        {"search result by number", [&](uint16_t h) { return cnc_searchresult(h, &result); }, {{1, 0x20AF, {0, 0, 0}, 0, 0}}, 0},
        {"background-edit result", [&](uint16_t h) { return cnc_pdf_searchresult_bgedt(h, &result); },
         {{1, 0x2114, {0, 0, 0}, 0, 0}}, 0},
        {"search result 2", [&](uint16_t h) { return cnc_searchresult2(h, &result); }, {{1, 0x2114, {0, 0, 0}, 0, 0}}, 0},
        {"pointer", [&](uint16_t h) { return cnc_pdf_rdactpt(h, path, &pointer); }, {{1, 0x20B0, {0, 0, 0}, 0, 0}}, 0},
        {"program name", [&](uint16_t h) { return cnc_pdf_rdprgname(h, path); }, {{1, 0x2149, {0, 0, 0}, 0, 0}}, 0},
        {"pointer option", [&](uint16_t h) { return cnc_setactptopt(h, 0); }, {}, 9},
        {"pointer write", [&](uint16_t h) { pointer = 7; return cnc_pdf_wractpt(h, o1.c_str(), 2, &pointer); },
         {{1, 0x20B1, {2, 7, 0}, 4, 244, p244}}, 0},
        {"pointer by number", [&](uint16_t h) { return cnc_rdactpt(h, &number, &pointer); }, {{1, 0x20B0, {0, 0, 0}, 0, 0}}, 0},
        {"executing pointer", [&](uint16_t h) { return cnc_rdexecpt(h, pair[0], pair[1]); }, {{1, 0x20B0, {0, 0, 0}, 0, 0}}, 0},
        {"executing pointer records", [&](uint16_t h) { return cnc_rdexecptm(h, &records[0], &records[1]); },
         {{1, 0x20B0, {0, 0, 0}, 0, 0}}, 0},
        {"pointer write by number", [&](uint16_t h) { pointer = 8; return cnc_wractpt(h, 1, 0, &pointer); },
         {{1, 0x20B1, {0, 8, 0}, 4, 244, field("O1", 244)}}, 0},
        {"background pointer", [&](uint16_t h) { return cnc_pdf_rdactpt_bg(h, path, &pointer); }, {{1, 0x20F7, {0, 0, 0}, 0, 0}}, 0},
        {"background pointer write", [&](uint16_t h) { pointer = 9; return cnc_pdf_wractpt_bg(h, o1.c_str(), 1, &pointer); },
         {{1, 0x20F8, {1, 9, 0}, 4, 244, p244}}, 0},
        {"background-edit pointer", [&](uint16_t h) { std::strcpy(path, o1.c_str()); return cnc_pdf_rdactpt_bgedt(h, path, &pointer); },
         {{1, 0x2115, {0, 0, 0}, 4, 244, p244}}, 0},
        {"background-edit pointer write", [&](uint16_t h) { pointer = 4; return cnc_pdf_wractpt_bgedt(h, o1.c_str(), 0, &pointer); },
         {{1, 0x2116, {0, 4, 0}, 4, 244, p244}}, 0},
        {"replace", [&](uint16_t h) { return cnc_pdf_replaceword_all(h, o1.c_str(), 5, 6, 1, "X1", "X2"); },
         {{1, 0x214F, {5, 6, 1}, 4, 512, replace}}, 0},
        {"memory pointer", [&](uint16_t h) { return cnc_pdf_rdactpt_mem(h, path, &pointer); }, {{1, 0x21AE, {0, 0, 0}, 0, 0}}, 0},
        // Execution state: most of it comes from data tables.
        {"program numbers", [&](uint16_t h) { return cnc_rdprgnum(h, &numbers16); }, {}, 0},
        {"program numbers o8", [&](uint16_t h) { return cnc_rdprgnumo8(h, &numbers); }, {}, 0},
        {"background numbers", [&](uint16_t h) { return cnc_rdprgnumo8_bg(h, &numbers); }, {{0, 0x10A4, {0, 0, 0}, 0, 0}}, 0},
        {"executing name", [&](uint16_t h) { return cnc_exeprgname(h, &name); }, {}, 0},
        {"executing path name", [&](uint16_t h) { return cnc_exeprgname2(h, path); }, {}, 0},
        {"background name", [&](uint16_t h) { return cnc_exeprgname_bg(h, &name); }, {}, 0},
        {"DNC name", [&](uint16_t h) { return cnc_dncprgname(h, &name); }, {}, 0},
        {"sequence number", [&](uint16_t h) { return cnc_rdseqnum(h, &seq); }, {}, 0},
        {"background sequence number", [&](uint16_t h) { return cnc_rdseqnum_bg(h, &seq); }, {}, 0},
        {"block counter", [&](uint16_t h) { return cnc_rdblkcount(h, &number); }, {}, 0},
        {"sequence search", [&](uint16_t h) { return cnc_seqsrch(h, 100); }, {{1, 0x201D, {100, 0, 0}, 0, 0}}, 0},
        {"sequence search 2", [&](uint16_t h) { return cnc_seqsrch2(h, 200); }, {{1, 0x201D, {200, 0, 0}, 0, 0}}, 0},
        {"rewind", [&](uint16_t h) { return cnc_rewind(h); }, {{1, 0x201C, {0, 0, 0}, 0, 0}}, 0},
        {"program memory", [&](uint16_t h) { return cnc_rdproginfo(h, 1, 64, buffer); }, {{1, 0x2021, {0, 0, 0}, 0, 0}}, 0},
        {"executing text", [&](uint16_t h) { length16 = 64; return cnc_rdexecprog(h, &length16, &blocks, buffer); }, {}, 0},
        {"background text", [&](uint16_t h) { length16 = 64; return cnc_rdexecprog_bg(h, &length16, &blocks, buffer); }, {}, 0},
        {"executing text 2",
         [&](uint16_t h) { length16 = 64; return cnc_rdexecprog2(h, &length16, &blocks, &current, buffer); }, {}, 0},
        {"program digits", [&](uint16_t h) { return cnc_progdigit(h, &blocks); }, {}, 0},
        {"system folders", [&](uint16_t h) { return cnc_getsysfolder_num(h, &word); }, {}, 0},
        {"locked search", [&](uint16_t h) { return cnc_searchword2(h, 1, 0, 0, 0, 2, "X1"); },
         {{1, 0x2076, {2, 0, 0}, 4, 0},
          {1, 0x211B, {0, 0, 0}, 4, 244},
          {1, 0x2113, {0, 0, 2}, 4, 258, join(p256, "X1")},
          {1, 0x211C, {0, 0, 0}, 4, 244}},
         0},
        // The MDI program.
        {"MDI text", [&](uint16_t h) { mdi_length = 300; return cnc_rdmdiprog(h, &mdi_length, buffer); },
         {{1, 0x202D, {0, 0, 0}, 0, 0}}, 0},
        {"MDI write", [&](uint16_t h) { return cnc_wrmdiprog(h, 3, "M3;"); },
         {{1, 0x2025, {0, 0, 0}, 4, 4, Bytes{'M', '3', ';', 0}}}, 0},
        {"MDI pointer", [&](uint16_t h) { return cnc_rdmdipntro8(h, &mdi); }, {{1, 0x20B0, {0, 0, 0}, 0, 0}}, 0},
        {"MDI pointer 16", [&](uint16_t h) { return cnc_rdmdipntr(h, &mdi16); }, {{1, 0x20B0, {0, 0, 0}, 0, 0}}, 0},
        {"MDI pointer write", [&](uint16_t h) { return cnc_wrmdipntr(h, 12); }, {{1, 0x20B1, {0, 12, 0}, 4, 244, mdi244}}, 0},
        {"MDI state", [&](uint16_t h) { return cnc_rdmdiprgstat(h, &word); }, {}, 0},
    };
    sim::put_dnc_program(node(), 0, 1, "O1");
    sim::put_exec_program_name(node(), 0, "O1", o1);
    testsupport::expect_requests(ctrl(), handle, cases);
}

// A request with no payload at all reaches the program store as an empty
// name: it is answered like any other name the store does not hold.
TEST_F(EditTest, AnEmptyProgramStoreRequestNamesNothing) {
    program(1, "O1\n");
    for (const uint16_t command : {0x2077, 0x2078, 0x2079, 0x208A, 0x20FB, 0x207A, 0x207B, 0x2080}) {
        SCOPED_TRACE(command);
        clear_requests();
        uint8_t answer[512] = {};
        frame::MailboxRequest r = frame::make_request(1, command);
        const int16_t result = frame::exchange_request(rec(), &r, answer, sizeof answer);
        EXPECT_GE(result, 0);
        ASSERT_EQ(requests().size(), 1u);
        EXPECT_TRUE(requests()[0].payload.empty());
    }
    EXPECT_EQ(text_of(1), "O1\n");
}

}  // namespace
