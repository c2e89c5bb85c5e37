// Program lines and characters: the streamed reads, the changes, the text
// check of the number-based line write and the resends while busy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "src/programs/editing.h"
#include "tests/editing/edit_fixture.h"

namespace {

using edit_test::EditTest;
using edit_test::kFolder;

// A controller that never delivers the lines it started would hold the
// mailbox for ever: the read gives up with -1 after its bound and cancels the
// stream, and the mailbox serves the next request.
TEST_F(EditTest, ALineReadWhoseControllerStallsEnds) {
    program(1, "O1\nG0X1\n");
    const std::string path = kFolder + "O1";
    sim::StreamSpec stalled;
    stalled.rate = 0;
    stalled.data = {'O', '1', '\n'};
    mailboxes().stream(1, 0x208F, stalled);
    char buffer[100];
    uint32_t lines = 10, length = sizeof buffer;
    EXPECT_EQ(cnc_rdpdf_line(handle, path.c_str(), 1, buffer, &lines, &length), -1);
    EXPECT_EQ(mailboxes().counters(1, 2).cancels, 1u);
    EXPECT_EQ(cnc_wrpdf_line(handle, path.c_str(), 2, "G1Y2\n", 5), 0);
}

TEST_F(EditTest, LineReadsStopAtTheEndMarkOrTheRoom) {
    program(1, "O1\nG0X1\n");
    const std::string path = kFolder + "O1";
    char buffer[1000];
    uint32_t lines = 10, length = 1000;
    ASSERT_EQ(cnc_rdpdf_line(handle, path.c_str(), 1, buffer, &lines, &length), 0);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(std::string(buffer, length), "O1\nG0X1\n%");
    ASSERT_EQ(requests().size(), 1u);
    const sim::MailboxCall& open = requests()[0];
    EXPECT_EQ(open.command, 0x208F);
    EXPECT_EQ(open.args[0], 1u);
    EXPECT_EQ(open.args[1], 10u);
    EXPECT_EQ(open.flags & 0xE0, 0x80 | 0x40);  // library option 1 is set after the open
    EXPECT_EQ(text_at(open, 0, 244), path);

    // Room for five characters: only the line feed stored counts.
    lines = 10;
    length = 5;
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(cnc_rdpdf_line(handle, path.c_str(), 1, buffer, &lines, &length), 0);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(std::string(buffer, 6), "O1\nG0#");
}

TEST_F(EditTest, BusyOpensAreEndedAndOpenedAgain) {
    program(1, "O1\n");
    edit().busy[0x208F] = 3;
    char buffer[64];
    uint32_t lines = 5, length = sizeof buffer;
    EXPECT_EQ(cnc_rdpdf_line(handle, (kFolder + "O1").c_str(), 1, buffer, &lines, &length), 0);
    EXPECT_EQ(sent(0x208F), 4u);
    EXPECT_EQ(std::string(buffer, length), "O1\n%");

    // The background-edit read opens once and has no 0x80.
    edit().busy[0x2112] = 1;
    clear_requests();
    lines = 5;
    length = sizeof buffer;
    EXPECT_EQ(cnc_rdpdf_line_bgedt(handle, (kFolder + "O1").c_str(), 1, buffer, &lines, &length), 12);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].flags & 0x80, 0);
}

TEST_F(EditTest, ExecutingLinesReportTheAnswerBit) {
    program(1, "O1\n");
    edit().line_answer_byte = 0x40;
    char buffer[64];
    uint32_t lines = 5, length = sizeof buffer;
    EXPECT_EQ(cnc_rdpdf_execline(handle, (kFolder + "O1").c_str(), 1, buffer, &lines, &length), 16);
    EXPECT_EQ(requests()[0].args[2], 1u);
    lines = 5;
    length = sizeof buffer;
    EXPECT_EQ(cnc_rdpdf_line(handle, (kFolder + "O1").c_str(), 1, buffer, &lines, &length), 0);
}

TEST_F(EditTest, NumberFormsUseTheONameAndTheLegacyFlag) {
    program(12, "O12\nM30\n");
    edit().mdi_text = "G00X10;\n";
    char buffer[64];
    uint32_t lines = 5, length = sizeof buffer;
    ASSERT_EQ(cnc_rdprogline(handle, 0xFFFFFFFF, 1, buffer, &lines, &length), 0);
    EXPECT_EQ(text_at(requests()[0], 0, 244), "MDI");
    EXPECT_EQ(requests()[0].flags & 0xE0, 0x80 | 0x20 | 0x40);
    EXPECT_EQ(std::string(buffer, length), "G00X10;\n%");
    EXPECT_EQ(rec()->cLegacyResultFlag, 0);

    // The data read leaves option 1 set whatever it was before.
    const uint32_t off = 0;
    ASSERT_EQ(cnc_setlibopt(handle, 1, &off, 4), 0);
    clear_requests();
    lines = 5;
    length = sizeof buffer;
    ASSERT_EQ(cnc_rdprogdata(handle, 12, 1, buffer, &lines, &length), 0);
    EXPECT_EQ(text_at(requests()[0], 0, 244), "O12");
    EXPECT_EQ(requests()[0].flags & 0xE0, 0x80 | 0x20);
    EXPECT_EQ(rec()->cLibOpt1, 1);
    ASSERT_EQ(cnc_setlibopt(handle, 1, &off, 4), 0);
    lines = 5;
    length = sizeof buffer;
    ASSERT_EQ(cnc_rdprogline2(handle, 12, 1, buffer, &lines, &length), 0);
    EXPECT_EQ(rec()->cLibOpt1, 1);
}

TEST_F(EditTest, LinesAndCharactersChangeTheStoredText) {
    program(1, "O1\nG0X1\nM30\n");
    const std::string path = kFolder + "O1";
    ASSERT_EQ(cnc_wrpdf_line(handle, path.c_str(), 2, "G1Y2\n", 5), 0);
    EXPECT_EQ(text_of(1), "O1\nG1Y2\nG0X1\nM30\n");
    ASSERT_EQ(cnc_pdf_delline(handle, path.c_str(), 2, 1), 0);
    EXPECT_EQ(text_of(1), "O1\nG0X1\nM30\n");
    ASSERT_EQ(cnc_wrpdf_char(handle, path.c_str(), 2, 4, "Z3", 2), 0);
    EXPECT_EQ(text_of(1), "O1\nG0X1Z3\nM30\n");
    ASSERT_EQ(cnc_pdf_replacechar(handle, path.c_str(), 2, 4, 2, "Z9", 2), 0);
    EXPECT_EQ(text_of(1), "O1\nG0X1Z9\nM30\n");
    ASSERT_EQ(cnc_pdf_delchar(handle, path.c_str(), 2, 4, 2), 0);
    EXPECT_EQ(text_of(1), "O1\nG0X1\nM30\n");
    ASSERT_EQ(cnc_wrprogline(handle, 1, 3, "M5\n", 3), 0);
    EXPECT_EQ(text_of(1), "O1\nG0X1\nM5\nM30\n");
    ASSERT_EQ(cnc_delprogline(handle, 1, 3, 1), 0);
    EXPECT_EQ(text_of(1), "O1\nG0X1\nM30\n");

    // Only the line write and delete carry the legacy flag.
    clear_requests();
    cnc_wrprogline(handle, 1, 1, "", 0);
    cnc_delprogline(handle, 1, 9, 1);
    EXPECT_EQ(requests()[0].flags & 0xE0, 0x80 | 0x20);
    EXPECT_EQ(requests()[1].flags & 0xE0, 0x80 | 0x20);
    clear_requests();
    cnc_wrpdf_char(handle, path.c_str(), 1, 0, "", 0);
    EXPECT_EQ(requests()[0].flags & 0xE0, 0x80);
}

TEST_F(EditTest, ChangesAreSentAgainWhileBusyAndLongTextsRefused) {
    program(1, "O1\n");
    const std::string path = kFolder + "O1";
    edit().busy[0x208C] = 25;
    EXPECT_EQ(cnc_wrpdf_line(handle, path.c_str(), 1, "M5\n", 3), 0);
    EXPECT_EQ(sent(0x208C), 26u);
    EXPECT_EQ(text_of(1), "M5\nO1\n");

    const std::string text(725, 'X');
    clear_requests();
    EXPECT_EQ(cnc_wrpdf_line(handle, path.c_str(), 1, text.c_str(), 725), 2);
    EXPECT_EQ(cnc_wrpdf_char(handle, path.c_str(), 1, 0, text.c_str(), 725), 2);
    EXPECT_EQ(cnc_pdf_replacechar(handle, path.c_str(), 1, 0, 1, text.c_str(), 725), 2);
    EXPECT_EQ(cnc_pdf_delline(handle, (kFolder + "../O1").c_str(), 1, 1), 5);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(cnc_wrpdf_line(handle, path.c_str(), 1, text.c_str(), 724), 0);
    EXPECT_EQ(requests().back().count, 244 + 724);
}

// A controller that answers "busy" for longer than the bound: a change (all
// of them share one resend) and the line read's open are sent 10,000 times, 1 ms apart on the virtual
// clock, and then give -1.
TEST_F(EditTest, AControllerThatStaysBusyIsAskedAtMostTenThousandTimes) {
    program(1, "O1\n");
    const std::string path = kFolder + "O1";
    char buffer[64];
    uint32_t lines = 5, length = sizeof buffer;
    const struct {
        const char* what;
        uint16_t command;
        std::function<int16_t()> call;
    } cases[] = {
        {"line write", 0x208C, [&] { return cnc_wrpdf_line(handle, path.c_str(), 1, "M5\n", 3); }},
        {"line read", 0x208F, [&] { return cnc_rdpdf_line(handle, path.c_str(), 1, buffer, &lines, &length); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit().busy[c.command] = 20000;
        clear_requests();
        const uint64_t before = lib->clock.now_ms;
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(sent(c.command), 10000u);
        EXPECT_EQ(lib->clock.now_ms - before, 9999u);
        edit().busy[c.command] = 0;
    }
    EXPECT_EQ(text_of(1), "O1\n");
    // The mailbox serves the next request.
    lines = 5;
    length = sizeof buffer;
    EXPECT_EQ(cnc_rdpdf_line(handle, path.c_str(), 1, buffer, &lines, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "O1\n%");
}

TEST_F(EditTest, LineTextCheckOfTheNumberForm) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t line;
        uint16_t code;  // 0: sent
    } const cases[] = {
        {"semicolon", "G0X1;", 5, 3},
        {"backslash", "G0\\", 5, 1},
        {"colon", ":100", 5, 2},
        {"O number after N10 at line 5", "N10O1234", 5, 4},
        {"O number first at line 0", "O1234", 0, 0},
        {"O number first at line 1", "O1234", 1, 4},
        {"O number in a comment", "N1(O1234)", 5, 0},
        {"GOTO10", "GOTO10", 5, 0},
        {"O followed by R", "N1OR1", 5, 0},
        {"O followed by another letter", "N1OA1", 5, 0},
        {"semicolon at character 201", std::string(200, 'X') + ";", 5, 0},
        {"semicolon at character 200", std::string(199, 'X') + ";", 5, 3},
    };
    program(1, "O1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t code = 0;
        EXPECT_EQ(programs::check_program_line_text(static_cast<uint32_t>(c.text.size()), c.text.c_str(), c.line, &code),
                  c.code != 0);
        if (c.code != 0) {
            EXPECT_EQ(code, c.code);
        }
        clear_requests();
        const int16_t result =
            cnc_wrprogline(handle, 1, c.line, c.text.c_str(), static_cast<uint32_t>(c.text.size()));
        if (c.code != 0) {
            EXPECT_EQ(result, 5);
            EXPECT_EQ(detail(), 5);
            EXPECT_EQ(detail_data(), c.code);
            EXPECT_TRUE(requests().empty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(sent(0x208C), 1u);
        }
    }
}

}  // namespace
