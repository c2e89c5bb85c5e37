// Word search, the active pointer (by mailbox and through data tables), the
// pointer option and word replacement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/editing/edit_fixture.h"

namespace {

using edit_test::EditTest;
using edit_test::kFolder;

TEST_F(EditTest, SearchModesFromKindAndDirection) {
    program(1, "O1\nG0X1\nM30\n");
    const std::string path = kFolder + "O1";
    struct Case {
        int16_t kind;
        uint32_t direction;
        uint32_t length;
        int16_t result;
        uint32_t mode_or_detail;
    } const cases[] = {
        {0, 0, 2, 0, 0},   {0, 2, 2, 0, 2},   {1, 0, 2, 0, 3},   {1, 2, 2, 0, 5},   {258, 0, 2, 0, 258},
        {514, 0, 2, 0, 514}, {0, 3, 2, 5, 3}, {2, 0, 2, 5, 4},   {0, 0, 0, 5, 5},   {257, 1, 2, 5, 3},
        {1, 4, 2, 5, 3},   {0, 0x10001, 2, 0, 1},  // only the low 16 bits of the direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.direction << "/" << c.length);
        clear_requests();
        EXPECT_EQ(cnc_pdf_searchword(handle, path.c_str(), 3, c.direction, c.kind, c.length, "X1"), c.result);
        if (c.result != 0) {
            EXPECT_EQ(detail(), c.mode_or_detail);
            EXPECT_TRUE(requests().empty());
            continue;
        }
        ASSERT_EQ(requests().size(), 1u);
        const sim::MailboxCall& r = requests()[0];
        EXPECT_EQ(r.args[0], 3u);
        EXPECT_EQ(r.args[1], c.mode_or_detail);
        EXPECT_EQ(r.args[2], c.length);
        EXPECT_EQ(r.count, 256 + 2);
        EXPECT_EQ(text_at(r, 256, 2), "X1");
    }
    uint32_t found = 0;
    ASSERT_EQ(cnc_pdf_searchresult(handle, &found), 0);
    EXPECT_EQ(found, 5u);

    // The search with a set kind, and the background-edit search's own modes.
    clear_requests();
    EXPECT_EQ(cnc_pdf_dssearch(handle, path.c_str(), 0, 0, 1, 2, "X1", 1), 0);
    EXPECT_EQ(cnc_pdf_dssearch(handle, path.c_str(), 0, 0, 1, 2, "X1", 0), 0);
    EXPECT_EQ(cnc_pdf_searchword_bgedt(handle, path.c_str(), 0, 4, 1, 0, "M30"), 0);
    ASSERT_EQ(requests().size(), 3u);
    EXPECT_EQ(requests()[0].args[1], 513u);
    EXPECT_EQ(requests()[1].args[1], 257u);
    EXPECT_EQ(requests()[2].command, 0x2113);
    EXPECT_EQ(requests()[2].args[1], 6u);
    ASSERT_EQ(cnc_pdf_searchresult_bgedt(handle, &found), 0);
    EXPECT_EQ(found, 8u);
    EXPECT_EQ(cnc_pdf_searchword_bgedt(handle, path.c_str(), 0, 3, 1, 0, "M30"), 5);
    EXPECT_EQ(detail(), 3);
}

TEST_F(EditTest, SearchWordsAndResultsAreBounded) {
    program(1, "O1\n");
    const std::string path = kFolder + "O1";
    const std::string word(137, 'X');
    clear_requests();
    EXPECT_EQ(cnc_pdf_searchword(handle, path.c_str(), 0, 0, 0, 1, word.c_str()), 2);
    EXPECT_EQ(cnc_searchword2(handle, 0xFFFFFFFF, 0, 0, 0, 1, word.c_str()), 2);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(cnc_pdf_searchword(handle, path.c_str(), 0, 0, 0, 1, word.substr(1).c_str()), 0);

    // A busy controller is asked 10,000 times, then the search gives up.
    edit().busy[0x20AE] = 20000;
    clear_requests();
    EXPECT_EQ(cnc_searchword(handle, 1, 0, 0, 0, 1, "O"), -1);
    EXPECT_EQ(sent(0x20AE), 10000u);
    EXPECT_EQ(text_at(requests()[0], 0, 256), "O1");
    EXPECT_EQ(requests()[0].flags & 0x20, 0x20);
    edit().busy[0x20AE] = 3;
    EXPECT_EQ(cnc_searchword(handle, 1, 0, 0, 0, 1, "O"), 0);

    // The result fills exactly four bytes.
    edit().search_answer = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t result[2] = {0xAAAAAAAA, 0xBBBBBBBB};
    EXPECT_EQ(cnc_searchresult2(handle, result), -7);
    EXPECT_EQ(result[1], 0xBBBBBBBBu);
    edit().search_answer = {1, 2, 3, 4};
    EXPECT_EQ(cnc_searchresult(handle, result), 0);
    EXPECT_EQ(std::memcmp(result, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(result[1], 0xBBBBBBBBu);
}

TEST_F(EditTest, ActivePointerByMailbox) {
    edit().active = {"/A/O12", 0x12345678};
    uint32_t number = 0, pointer = 0;
    ASSERT_EQ(cnc_rdactpt(handle, &number, &pointer), 0);
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(pointer, 0x12345678u);  // byte-swapped from the answer
    EXPECT_EQ(requests().back().flags & 0xE0, 0x80 | 0x20);
    uint32_t first[2] = {}, second[2] = {};
    ASSERT_EQ(cnc_rdexecpt(handle, first, second), 0);
    EXPECT_EQ(first[0], 12u);
    EXPECT_EQ(second[0], 12u);
    EXPECT_EQ(second[1], 0x12345678u);

    char path[248];
    pad_names(true);
    ASSERT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), 0);
    EXPECT_STREQ(path, "/A/O0012");
    ASSERT_EQ(cnc_pdf_rdprgname(handle, path), 0);
    EXPECT_STREQ(path, "/A/O12");  // names are not padded

    // A path whose NUL is not inside the caller's 248 bytes.
    edit().active.path = "/" + std::string(247, 'A');
    std::memset(path, '#', sizeof path);
    EXPECT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), -7);
    EXPECT_EQ(path[0], '#');
    edit().active.path = "/" + std::string(246, 'A');
    EXPECT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), 0);

    // The run state refuses the read before any request.
    status(edit_test::kRunState, 13);
    clear_requests();
    EXPECT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), 13);
    EXPECT_TRUE(requests().empty());
    status(edit_test::kRunState, 8);
    EXPECT_EQ(cnc_pdf_rdactpt_mem(handle, path, &pointer), 13);
    EXPECT_EQ(detail(), 1);
    status(edit_test::kRunState, 0);
    ASSERT_EQ(cnc_pdf_rdactpt_mem(handle, path, &pointer), 0);
    EXPECT_EQ(requests().back().flags & 0xE0, 0);

    edit().background = {"//CNC_MEM/O7", 5};
    edit().background_edit = {"//CNC_MEM/O8", 6};
    ASSERT_EQ(cnc_pdf_rdactpt_bg(handle, path, &pointer), 0);
    EXPECT_STREQ(path, "//CNC_MEM/O7");
    std::strcpy(path, "//CNC_MEM/O1");
    ASSERT_EQ(cnc_pdf_rdactpt_bgedt(handle, path, &pointer), 0);
    EXPECT_EQ(text_at(requests().back(), 0, 244), "//CNC_MEM/O1");
    EXPECT_STREQ(path, "//CNC_MEM/O8");
    EXPECT_EQ(pointer, 6u);
}

TEST_F(EditTest, PointerWritesGiveBackThePointerAsTheReadDoes) {
    uint32_t pointer = 0x12345678;
    ASSERT_EQ(cnc_pdf_wractpt(handle, (kFolder + "O3").c_str(), 0xFFFF, &pointer), 0);
    const sim::MailboxCall& r = requests().back();
    EXPECT_EQ(r.args[0], 0xFFFFu);  // the selector is widened without sign
    EXPECT_EQ(r.args[1], 0x12345678u);
    EXPECT_EQ(edit().active.path, kFolder + "O3");
    EXPECT_EQ(pointer, 0x12345678u);  // the answer's bytes 12 34 56 78, big-endian

    // What the write gives back is what a read then gives.
    pointer = 100;
    ASSERT_EQ(cnc_wractpt(handle, 4, 1, &pointer), 0);
    EXPECT_EQ(pointer, 100u);
    EXPECT_EQ(edit().active.path, "O4");
    EXPECT_EQ(requests().back().flags & 0xE0, 0x80 | 0x20);
    uint32_t number = 0, read_back = 0;
    ASSERT_EQ(cnc_rdactpt(handle, &number, &read_back), 0);
    EXPECT_EQ(number, 4u);
    EXPECT_EQ(read_back, pointer);
    pointer = 9;
    edit().busy[0x20F8] = 1;
    EXPECT_EQ(cnc_pdf_wractpt_bg(handle, "O5", 0, &pointer), 12);  // sent once
    EXPECT_EQ(pointer, 9u);
    ASSERT_EQ(cnc_pdf_wractpt_bgedt(handle, "O6", 0, &pointer), 0);
    EXPECT_EQ(pointer, 9u);
    EXPECT_EQ(edit().background_edit.path, "O6");
    EXPECT_EQ(requests().back().flags & 0xE0, 0);
}

TEST_F(EditTest, ActivePointerThroughDataTables) {
    features(kFeatureDirectPointer);
    const uint8_t torn[4] = {3, 2, 9, 9}, good[4] = {2, 3, 9, 9};
    sim::put_active_pointer(node(), 0, 0x1234, "//CNC_MEM/O12", torn);
    // The controller finishes its update after a few reads of the record.
    int reads = 0;
    const uint32_t record = sim::table_address(node(), 137);
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer& t) {
        if (t.address == record + 4 && ++reads == 3) sim::put_active_pointer(c.nodes[0], 0, 0x1234, "//CNC_MEM/O12", good);
    };
    pad_names(true);
    char path[248];
    uint32_t pointer = 0;
    ASSERT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), 0);
    ctrl().after_read = nullptr;
    EXPECT_GE(reads, 3);
    EXPECT_EQ(pointer, 0x1234u);
    EXPECT_STREQ(path, "//CNC_MEM/O0012");
    EXPECT_TRUE(requests().empty());

    // A controller that never finishes: bounded, then -1.
    sim::put_active_pointer(node(), 0, 1, "O1", torn);
    EXPECT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), -1);
    status(edit_test::kStatusFlags, 0x10);
    EXPECT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), 13);
    EXPECT_EQ(cnc_pdf_rdprgname(handle, path), 13);
    status(edit_test::kStatusFlags, 0);
    status(edit_test::kStatusWord, 0xFFFFFFFF);
    status(edit_test::kSubState, 0xFFFFFFFF);
    EXPECT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), 12);
    status(edit_test::kStatusWord, 1);
    sim::put_active_pointer(node(), 0, 1, "O1", good);
    EXPECT_EQ(cnc_pdf_rdactpt(handle, path, &pointer), 12);
    status(edit_test::kStatusWord, 0);
    ASSERT_EQ(cnc_pdf_rdprgname(handle, path), 0);
    EXPECT_STREQ(path, "O1");
    // The name is refused by the status flags and the run state even when
    // its record reads consistently at once.
    status(edit_test::kStatusFlags, 0x10);
    EXPECT_EQ(cnc_pdf_rdprgname(handle, path), 13);
    status(edit_test::kStatusFlags, 0);
    status(edit_test::kRunState, 8);
    EXPECT_EQ(cnc_pdf_rdprgname(handle, path), 13);
}

TEST_F(EditTest, PointerOption) {
    EXPECT_EQ(cnc_setactptopt(handle, 0), 9);
    features(kFeatureDirectPointer);
    EXPECT_EQ(cnc_setactptopt(handle, 1), 3);
    struct Case {
        uint8_t byte2, byte3;
        int16_t result;
    } const cases[] = {{0, 0, 0}, {1, 0, 13}, {1, 1, 12}};
    for (const Case& c : cases) {
        ctrl().after_read = sim::serve_actpt_handshake(0, node(), 0, {0, c.byte2, c.byte3});
        EXPECT_EQ(cnc_setactptopt(handle, 0), c.result);
    }
    ctrl().after_read = nullptr;
}

TEST_F(EditTest, WordReplacement) {
    program(1, "G0X1\nG0X1\n");
    const std::string path = kFolder + "O1";
    const std::string long_word(29, 'X');
    struct Case {
        int16_t mode;
        std::string old_word, new_word;
        uint16_t detail;
    } const cases[] = {{2, "X1", "X2", 3}, {-1, "X1", "X2", 3}, {5, "X1", "X2", 3},
                       {0, "", "X2", 4},   {0, long_word, "X2", 4}, {0, "X1", long_word, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(cnc_pdf_replaceword_all(handle, path.c_str(), 1, 2, c.mode, c.old_word.c_str(), c.new_word.c_str()), 5);
        EXPECT_EQ(detail(), c.detail);
    }
    EXPECT_TRUE(requests().empty());
    edit().busy[0x214F] = 2;
    ASSERT_EQ(cnc_pdf_replaceword_all(handle, path.c_str(), 1, 2, 3, "X1", ""), 0);
    EXPECT_EQ(text_of(1), "G0\nG0\n");
    const sim::MailboxCall& r = requests().back();
    EXPECT_EQ(sent(0x214F), 3u);
    EXPECT_EQ(r.count, 512);
    EXPECT_EQ(r.args[2], 3u);
    EXPECT_EQ(text_at(r, 256, 128), "X1");
    EXPECT_EQ(text_at(r, 384, 128), "");
}

}  // namespace
