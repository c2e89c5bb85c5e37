// What the path executes: numbers, names, the executing-block text, the
// program memory figures, the sequence search and the locked word search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/programs/execution.h"
#include "tests/editing/edit_fixture.h"

namespace {

using edit_test::EditTest;
using edit_test::kFolder;
using programs::ExecTextMode;

TEST(ExecText, BlocksMarkersAndComments) {
    struct Case {
        const char* what;
        std::string ring;
        ExecTextMode mode;
        bool keep_markers, skip_to_marker;
        std::string text;
        uint32_t blocks, current;
    } const cases[] = {
        {"leading partial block dropped", " N1 G00;>N2 G01;", ExecTextMode::Marked, false, false, "N2 G01\n", 1, 1},
        {"markers kept", " N1 G00;>N2 G01;", ExecTextMode::Marked, true, false, " N1 G00\n>N2 G01\n", 2, 2},
        {"marker second", " >N2 G01;", ExecTextMode::Marked, false, false, "N2 G01\n", 1, 1},
        {"skip to the marked block", " N1;(A;B) N2;>N3;", ExecTextMode::Marked, false, true, "N3\n", 1, 1},
        {"semicolon in a comment", " N1 (A;B);>N2 (;>X);", ExecTextMode::Marked, false, false, "N2 (;>X)\n", 1, 1},
        {"current block", " N1;>N2; N3;", ExecTextMode::Current, false, false, "N1\nN2\nN3\n", 3, 2},
        {"current block, marker first", ">N1; N2;", ExecTextMode::Current, false, false, "N1\nN2\n", 2, 1},
        {"background", " N1; N2;>N3;", ExecTextMode::Background, false, false, "N2\nN3\n", 2, 0},
        {"empty", "", ExecTextMode::Marked, false, false, "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[64] = {};
        programs::ExecTextOptions options{c.mode, c.keep_markers, c.skip_to_marker};
        const auto r = programs::build_exec_text(c.ring.data(), static_cast<uint32_t>(c.ring.size()), options, out,
                                                 sizeof out);
        EXPECT_EQ(std::string(out, r.written), c.text);
        EXPECT_EQ(r.blocks, c.blocks);
        EXPECT_EQ(r.current, c.current);
    }
    char out[4];
    const auto r = programs::build_exec_text(">N1234;", 7, {}, out, sizeof out);
    EXPECT_EQ(r.written, 4u);  // writing stops at the caller's length
}

TEST_F(EditTest, ExecutingBlockTextCopyOut) {
    sim::exec_ring_push(node(), 103, 0, " N1 G00;>N2 G01;");
    char text[64];
    uint16_t length = sizeof text;
    int16_t blocks = 0, current = 0;
    ASSERT_EQ(cnc_rdexecprog(handle, &length, &blocks, text), 0);
    EXPECT_STREQ(text, "N2 G01\n");
    EXPECT_EQ(length, 7);
    EXPECT_EQ(blocks, 1);
    const uint32_t keep = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 256, &keep, 4), 0);
    length = sizeof text;
    ASSERT_EQ(cnc_rdexecprog(handle, &length, &blocks, text), 0);
    EXPECT_STREQ(text, " N1 G00\n>N2 G01\n");
    EXPECT_EQ(blocks, 2);
    length = 1;
    ASSERT_EQ(cnc_rdexecprog(handle, &length, &blocks, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0);
    length = 0;
    EXPECT_EQ(cnc_rdexecprog(handle, &length, &blocks, text), 2);
    length = sizeof text;
    ASSERT_EQ(cnc_rdexecprog2(handle, &length, &blocks, &current, text), 0);
    EXPECT_STREQ(text, "N1 G00\nN2 G01\n");
    EXPECT_EQ(current, 2);
    sim::exec_ring_push(node(), 124, 0, " N7; N8;");
    length = sizeof text;
    ASSERT_EQ(cnc_rdexecprog_bg(handle, &length, &blocks, text), 0);
    EXPECT_STREQ(text, "N8\n");
    sim::remove_table(node(), 124);
    EXPECT_EQ(cnc_rdexecprog_bg(handle, &length, &blocks, text), -7);
}

TEST_F(EditTest, NumbersNamesAndCounters) {
    status(0, 0x12345);        // executing
    status(8, 0x10002);        // main
    status(4, 77);             // sequence
    ProgramNumberRecord16 narrow;
    std::memset(&narrow, 0xEE, sizeof narrow);
    ASSERT_EQ(cnc_rdprgnum(handle, &narrow), 0);
    EXPECT_EQ(narrow.sProgram, 0x2345);
    EXPECT_EQ(narrow.sMainProgram, 2);
    EXPECT_EQ(narrow.cUnused[0], 0xEE);
    ProgramNumberRecord wide{0xEEEEEEEE, 0, 0};
    ASSERT_EQ(cnc_rdprgnumo8(handle, &wide), 0);
    EXPECT_EQ(wide.dwProgram, 0x12345u);
    EXPECT_EQ(wide.dwUnused, 0xEEEEEEEEu);
    SequenceNumberRecord seq{};
    ASSERT_EQ(cnc_rdseqnum(handle, &seq), 0);
    EXPECT_EQ(seq.dwSequence, 77u);

    edit().background_numbers[0] = 5;
    edit().background_numbers[1] = 6;
    ASSERT_EQ(cnc_rdprgnumo8_bg(handle, &wide), 0);
    EXPECT_EQ(wide.dwProgram, 5u);
    EXPECT_EQ(wide.dwMainProgram, 6u);

    sim::put_exec_program_name(node(), 0, "O1234", kFolder + "O1234");
    ExecProgramNameRecord name{};
    ASSERT_EQ(cnc_exeprgname(handle, &name), 0);
    EXPECT_STREQ(name.szName, "O1234");
    EXPECT_EQ(name.dwNumber, 0x12345u);
    char long_name[256];
    ASSERT_EQ(cnc_exeprgname2(handle, long_name), 0);
    EXPECT_EQ(long_name, kFolder + "O1234");
    sim::put_exec_program_name(node(), 0, std::string(36, 'N'), std::string(256, 'P'));
    EXPECT_EQ(cnc_exeprgname(handle, &name), -7);
    EXPECT_EQ(cnc_exeprgname2(handle, long_name), -7);

    for (uint32_t number : {0u, 100000000u, 99999999u}) {
        SCOPED_TRACE(number);
        sim::table_put_u32(node(), 110, 0, number);
        std::strcpy(name.szName, "OLD");
        ASSERT_EQ(cnc_exeprgname_bg(handle, &name), 0);
        EXPECT_STREQ(name.szName, number == 99999999u ? "O99999999" : "");
        EXPECT_EQ(name.dwNumber, number);
    }
    sim::table_put_u32(node(), 110, 4, 55);
    ASSERT_EQ(cnc_rdseqnum_bg(handle, &seq), 0);
    EXPECT_EQ(seq.dwSequence, 55u);
    sim::table_put_u32(node(), 14, 0, 99);
    uint32_t count = 0;
    ASSERT_EQ(cnc_rdblkcount(handle, &count), 0);
    EXPECT_EQ(count, 99u);
    sim::table_put_u16(node(), 165, 0, 3);
    uint16_t folders = 0;
    ASSERT_EQ(cnc_getsysfolder_num(handle, &folders), 0);
    EXPECT_EQ(folders, 3);
    int16_t digits = 0;
    ASSERT_EQ(cnc_progdigit(handle, &digits), 0);
    EXPECT_EQ(digits, 4);
    eight_digits(true);
    ASSERT_EQ(cnc_progdigit(handle, &digits), 0);
    EXPECT_EQ(digits, 8);
}

TEST_F(EditTest, DncProgramName) {
    sim::remove_table(node(), 184);
    ExecProgramNameRecord missing{};
    EXPECT_EQ(cnc_dncprgname(handle, &missing), 1);
    sim::add_table(node(), 184, 40);
    struct Case {
        int32_t number;
        int16_t result;
        uint16_t detail;
    } const cases[] = {{-2, 9, 0}, {-1, 5, 1}, {-5, 5, 0}, {42, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        sim::put_dnc_program(node(), 0, c.number, "O42");
        ExecProgramNameRecord name{};
        EXPECT_EQ(cnc_dncprgname(handle, &name), c.result);
        if (c.result == 5) {
            EXPECT_EQ(detail(), c.detail);
        }
        EXPECT_EQ(name.dwNumber, c.result == 0 ? 42u : 0u);
        if (c.result == 0) {
            EXPECT_STREQ(name.szName, "O42");
        }
    }
}

TEST_F(EditTest, ProgramMemoryInformation) {
    uint32_t* w = edit().memory_words;
    w[0] = 30, w[1] = 20, w[2] = 3000, w[3] = 2000;
    char text[64];
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(cnc_rdproginfo(handle, 1, 31, text), 0);
    EXPECT_STREQ(text, "%\n10\n20\n1000\n2000\n%");
    ProgramMemoryInfo info{};
    ASSERT_EQ(cnc_rdproginfo(handle, 0, 12, &info), 0);
    EXPECT_EQ(info.wFirst, 10);
    EXPECT_EQ(info.wSecond, 20);
    EXPECT_EQ(info.dwThird, 1000u);
    EXPECT_EQ(info.dwFourth, 2000u);
    clear_requests();
    EXPECT_EQ(cnc_rdproginfo(handle, 2, 64, text), 4);
    EXPECT_EQ(cnc_rdproginfo(handle, 0, 11, &info), 2);
    EXPECT_EQ(cnc_rdproginfo(handle, 1, 30, text), 2);
    EXPECT_TRUE(requests().empty());
    // Figures whose text does not fit the caller's length: nothing is written.
    w[0] = 0x80000000, w[1] = 0x80000000, w[2] = 0x80000000, w[3] = 0x80000000;
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(cnc_rdproginfo(handle, 1, 31, text), 2);
    EXPECT_EQ(text[0], '#');
    ASSERT_EQ(cnc_rdproginfo(handle, 1, 64, text), 0);
    EXPECT_STREQ(text, "%\n0\n-2147483648\n0\n-2147483648\n%");
}

TEST_F(EditTest, SequenceSearchWaitsOnTheRingCounter) {
    const uint32_t counter = sim::table_address(node(), 103);
    auto counter_reads = [&] {
        size_t n = 0;
        for (const sim::Transfer& t : ctrl().log) n += t.op == sim::Op::Read && t.address == counter && t.length == 4;
        return n;
    };
    ctrl().logging = true;
    ctrl().log.clear();
    ASSERT_EQ(cnc_seqsrch(handle, 120), 0);
    EXPECT_EQ(edit().last_sequence, 120u);
    EXPECT_EQ(counter_reads(), 2u);  // stable before, moved on after
    // The controller stays mid-write: the first wait runs out after 100
    // reads, and the second compares with that odd value.
    sim::set_exec_ring_counter(node(), 103, 0, 5);
    edit().search_moves_ring = false;
    ctrl().log.clear();
    ASSERT_EQ(cnc_seqsrch2(handle, 130), 0);
    EXPECT_EQ(counter_reads(), 101u);
    // A search that never takes effect: the second wait runs out.
    sim::set_exec_ring_counter(node(), 103, 0, 4);
    ctrl().log.clear();
    ASSERT_EQ(cnc_seqsrch(handle, 130), 0);
    EXPECT_EQ(counter_reads(), 101u);
    // A refused search does not wait for it.
    sim::set_exec_ring_counter(node(), 103, 0, 4);
    store().statuses[0x201D] = 16;
    ctrl().log.clear();
    EXPECT_EQ(cnc_seqsrch(handle, 140), 5);
    EXPECT_EQ(counter_reads(), 1u);
    ctrl().logging = false;
    ASSERT_EQ(cnc_rewind(handle), 0);
    EXPECT_EQ(requests().back().command, 0x201C);
}

TEST_F(EditTest, LockedWordSearchByNumber) {
    program(7, "O7\nG0X1\n");
    struct Case {
        const char* what;
        uint32_t program;
        int lock_status;  // -1: the lock succeeds
        int16_t result;
        std::vector<uint16_t> commands;
    } const cases[] = {
        {"locked and unlocked", 7, -1, 0, {0x2076, 0x211B, 0x2113, 0x211C}},
        {"already locked", 7, 9, 0, {0x2076, 0x211B, 0x2113}},
        {"lock refused otherwise", 7, 22, 5, {0x2076, 0x211B}},
        {"lock gives 8", 7, 23, 8, {0x2076, 0x211B}},
        {"MDI takes no lock", 0xFFFFFFFF, -1, 0, {0x2113}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().statuses.erase(0x211B);
        if (c.lock_status >= 0) store().statuses[0x211B] = static_cast<uint16_t>(c.lock_status);
        clear_requests();
        EXPECT_EQ(cnc_searchword2(handle, c.program, 0, 0, 0, 2, "X1"), c.result);
        std::vector<uint16_t> got;
        for (const sim::MailboxCall& r : requests()) got.push_back(r.command);
        EXPECT_EQ(got, c.commands);
        if (c.result == 5) {
            EXPECT_EQ(detail(), 1);
        }
    }
    clear_requests();
    ASSERT_EQ(cnc_searchword2(handle, 7, 0, 0, 0, 2, "X1"), 0);
    EXPECT_EQ(text_at(requests()[2], 0, 256), kFolder + "O7");
    uint32_t found = 0;
    ASSERT_EQ(cnc_searchresult2(handle, &found), 0);
    EXPECT_EQ(found, 5u);
    status(edit_test::kStatusWord, 1);
    EXPECT_EQ(cnc_searchword2(handle, 0xFFFFFFFF, 0, 0, 0, 2, "X1"), 12);
}

}  // namespace
