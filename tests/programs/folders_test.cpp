// Program folders: lists in batches, the legacy result mapping, padded
// names, answers the library must not trust, and refused caller paths.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/programs/programs_fixture.h"

namespace {

using programs_test::ProgramsTest;

constexpr char kFolder[] = "//CNC_MEM/USER/PATH1/";

void add_folders(sim::ProgramStore& s, int n) {
    for (int i = 0; i < n; ++i) s.folders.push_back({std::string(kFolder) + "D" + std::to_string(i) + "/", uint32_t(i)});
}

TEST_F(ProgramsTest, SubfolderListsGoInBatchesOf24AndEndShort) {
    add_folders(store(), 30);
    CncFolderSubdirRequest req{};
    std::strcpy(req.szPath, kFolder);
    CncFolderSubdirEntry entries[100] = {};
    int16_t count = 100;
    EXPECT_EQ(cnc_rdpdf_subdir(handle, &count, &req, entries), 0);
    EXPECT_EQ(count, 30);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].args[0], 24u);
    EXPECT_EQ(requests()[1].args[0], 24u);
    EXPECT_EQ(requests()[1].args[1], 24u);
    EXPECT_EQ(entries[29].dwWord, 29u);
    EXPECT_STREQ(entries[29].szName, "D29");

    // 100 against 100: calls of 72 and 28 entries, requests of 24, 24, 24, 24, 4.
    add_folders(store(), 70);
    clear_requests();
    count = 100;
    EXPECT_EQ(cnc_rdpdf_subdir(handle, &count, &req, entries), 0);
    EXPECT_EQ(count, 100);
    std::vector<uint32_t> asked;
    for (const auto& c : requests()) asked.push_back(c.args[0]);
    EXPECT_EQ(asked, (std::vector<uint32_t>{24, 24, 24, 24, 4}));

    // A first answer "no more" leaves the count.
    req.sStart = 500;
    count = 5;
    EXPECT_EQ(cnc_rdpdf_subdir(handle, &count, &req, entries), 3);
    EXPECT_EQ(count, 5);
    count = 0;
    EXPECT_EQ(cnc_rdpdf_subdir(handle, &count, &req, entries), 2);
}

TEST_F(ProgramsTest, EntryListsGoInBatchesOf7AndPadNumberNamesOnRequest) {
    for (uint32_t n : {12u, 13u, 14u, 15u, 16u, 17u, 18u}) store().add_program(0, n, "C");
    store().add_program(0, 19).name = "O12A";
    store().folders.push_back({std::string(kFolder) + "O99/", 0});  // a folder named like a program
    CncFolderDirRequest req{};
    std::strcpy(req.szPath, kFolder);
    CncFolderEntry entries[10];
    std::memset(entries, 0xAB, sizeof entries);
    int16_t count = 10;
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &req, entries), 0);
    EXPECT_EQ(count, 9);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].args[0], 7u);
    EXPECT_EQ(requests()[1].args[0], 3u);
    EXPECT_EQ(requests()[1].args[1], 7u);
    EXPECT_EQ(requests()[0].args[2], 4u);
    EXPECT_EQ(entries[0].wKind, 0);
    EXPECT_STREQ(entries[0].szName, "O99");
    EXPECT_STREQ(entries[1].szName, "O12");
    EXPECT_EQ(entries[1].cUntouched[0], 0xAB);

    pad_names(true);
    count = 10;
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &req, entries), 0);
    EXPECT_STREQ(entries[0].szName, "O99");   // kind 0 stays
    EXPECT_STREQ(entries[1].szName, "O0012");
    EXPECT_STREQ(entries[8].szName, "O12A");  // not a number name
    eight_digits(true);
    count = 10;
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &req, entries), 0);
    EXPECT_STREQ(entries[1].szName, "O00000012");

    req.sSelector = 1;
    req.wValue = 9;
    clear_requests();
    count = 1;
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &req, entries), 0);
    EXPECT_EQ(requests()[0].args[2], 9u);
    req.sSelector = 2;
    clear_requests();
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &req, entries), 4);
    EXPECT_TRUE(requests().empty());

    // A first answer "no more" sets the count to 0 here.
    req.sSelector = 0;
    req.sStart = 100;
    count = 5;
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &req, entries), 3);
    EXPECT_EQ(count, 0);
}

TEST_F(ProgramsTest, AFailedEntryBatchLeavesTheCountOfWhatItReceived) {
    // The count then names entries that were not copied, as the list has
    // always reported it.
    int calls = 0;
    mailboxes().on(1, 0x2079, [&](const sim::MailboxCall&) {
        if (++calls == 2) {
            sim::MailboxAnswer refused;
            refused.status = 11;
            return refused;
        }
        sim::MailboxAnswer a = sim::answer_bytes(std::vector<uint8_t>(7 * 128, 0));
        a.type = 4;
        return a;
    });
    CncFolderDirRequest req{};
    std::strcpy(req.szPath, kFolder);
    CncFolderEntry entries[10];
    std::memset(entries, 0xAB, sizeof entries);
    int16_t count = 10;
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &req, entries), 7);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(entries[0].wKind, 0xABAB);
}

TEST_F(ProgramsTest, ListsRefuseMoreEntriesThanAsked) {
    add_folders(store(), 30);
    store().add_program(0, 1);
    store().extra_entries = 1;
    CncFolderSubdirRequest sub{};
    std::strcpy(sub.szPath, kFolder);
    CncFolderSubdirEntry subs[4] = {};
    int16_t count = 2;
    EXPECT_EQ(cnc_rdpdf_subdir(handle, &count, &sub, subs), -7);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(subs[2].dwWord, 0u);  // nothing past what was asked
    CncFolderDirRequest dir{};
    std::strcpy(dir.szPath, kFolder);
    CncFolderEntry entries[3] = {};
    count = 1;
    EXPECT_EQ(cnc_rdpdf_alldir(handle, &count, &dir, entries), -7);
    EXPECT_EQ(entries[1].wKind, 0);
}

TEST_F(ProgramsTest, DriveListStopsAtTheRecordsSixteenDrives) {
    CncFolderDriveList list{};
    list.sCount = 99;
    store().drives.clear();
    EXPECT_EQ(cnc_rdpdf_drive(handle, &list), 0);
    EXPECT_EQ(list.sCount, 0);
    for (uint8_t i = 0; i < 16; ++i) store().drives.push_back({'D', uint8_t('A' + i), 0, 0, 0, 0, 0, 0, 0, 0, 0, i});
    EXPECT_EQ(cnc_rdpdf_drive(handle, &list), 0);
    EXPECT_EQ(list.sCount, 16);
    EXPECT_EQ(list.Drives[15][1], 'A' + 15);
    store().drives.push_back({'X'});
    list.sCount = 99;
    EXPECT_EQ(cnc_rdpdf_drive(handle, &list), -7);
    EXPECT_EQ(list.sCount, 99);
}

TEST_F(ProgramsTest, LegacyResultMappingOnlyInsideNumberFunctions) {
    const struct {
        uint16_t status;
        int16_t newprog;
    } adds[] = {{9, 3}, {22, 3}, {11, 7}, {15, 8}, {17, -1}, {19, 12}, {26, 5}, {30, 5}, {31, -1}, {33, -1}, {14, 5}};
    for (const auto& c : adds) {
        SCOPED_TRACE(c.status);
        store().statuses[0x207A] = c.status;
        EXPECT_EQ(cnc_newprog(handle, 100), c.newprog);
        EXPECT_EQ(rec()->cLegacyResultFlag, 0);
        store().statuses.clear();
    }
    // The folder export keeps what the exchange made of the answer.
    store().statuses[0x207A] = 9;
    EXPECT_EQ(cnc_pdf_add(handle, "//CNC_MEM/USER/PATH1/O100"), 5);
    store().statuses[0x207A] = 26;
    EXPECT_EQ(cnc_newprog(handle, 100), 5);
    EXPECT_EQ(detail(), 4);

    const struct {
        uint16_t command;
        uint16_t status;
        std::function<int16_t()> call;
        int16_t result;
        uint16_t detail;
    } cells[] = {
        {0x2094, 26, [&] { return cnc_copyprog(handle, 1, 2); }, 5, 14},
        {0x2094, 30, [&] { return cnc_copyprog(handle, 1, 2); }, 5, 13},
        {0x2094, 31, [&] { return cnc_copyprog(handle, 1, 2); }, 5, 15},
        {0x2080, 17, [&] { return cnc_renameprog(handle, 1, 2); }, -1, 2},
        {0x2080, 31, [&] { return cnc_renameprog(handle, 1, 2); }, -1, 7},
        {0x2082, 31, [&] { return cnc_condense(handle, 1, 5); }, 5, 3},
        {0x2082, 17, [&] { return cnc_condense(handle, 2, 0); }, 13, 0},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command << " " << std::dec << c.status);
        store().statuses.clear();
        store().statuses[c.command] = c.status;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(detail(), c.detail);
        EXPECT_EQ(requests().back().flags & 0x20, 0x20);
        EXPECT_EQ(rec()->cLegacyResultFlag, 0);
    }
    store().statuses.clear();
    clear_requests();
    EXPECT_EQ(cnc_pdf_copy(handle, "//CNC_MEM/USER/PATH1/O1", "//CNC_MEM/USER/PATH1/O2"), 3);  // no O1 there
    EXPECT_EQ(requests().back().flags & 0x20, 0);
}

TEST_F(ProgramsTest, LegacyFlagIsClearAfterALinkDrop) {
    ctrl().fail_link_after(3);
    EXPECT_TRUE(testsupport::is_link_error(cnc_newprog(handle, 100)));
    EXPECT_EQ(rec()->cLegacyResultFlag, 0);
    ctrl().heal_link();
}

TEST_F(ProgramsTest, CopyWaitsForTheControllerWithoutALimit) {
    store().add_program(0, 1);
    // Past the exchange's 10000 polls: only the copy keeps waiting.
    sim::AnswerPolicy late;
    late.after_polls = 15000;
    mailboxes().set_policy(1, 0x2094, late);
    mailboxes().set_policy(1, 0x2095, late);
    EXPECT_EQ(cnc_pdf_copy(handle, "O1", "O2"), 0);
    EXPECT_NE(store().find_program(0, "//CNC_MEM/USER/PATH1/O2"), nullptr);
    EXPECT_EQ(cnc_pdf_move(handle, "O1", "O3"), -1);
}

TEST_F(ProgramsTest, MainProgramPathIsPaddedOnlyWhereItFits) {
    store().main_program = "/A/B/O1";
    char path[256];
    EXPECT_EQ(cnc_pdf_rdmain(handle, path), 0);
    EXPECT_STREQ(path, "/A/B/O1");
    pad_names(true);
    EXPECT_EQ(cnc_pdf_rdmain(handle, path), 0);
    EXPECT_STREQ(path, "/A/B/O0001");
    // A path of 253 characters would grow past the caller's 256 bytes.
    const std::string long_path = "/" + std::string(249, 'A') + "/O1";
    store().main_program = long_path;
    EXPECT_EQ(cnc_pdf_rdmain(handle, path), 0);
    EXPECT_EQ(std::string(path), long_path);
}

TEST_F(ProgramsTest, AnsweredPathsMustEndInsideTheCallersBuffer) {
    char path[256];
    std::memset(path, 'k', sizeof path);
    store().current_folder = std::string(255, 'F');
    EXPECT_EQ(cnc_rdpdf_curdir(handle, 0, path), 0);
    EXPECT_EQ(std::strlen(path), 255u);
    store().current_folder = std::string(256, 'F');  // its end lies past 256 bytes
    std::memset(path, 'k', sizeof path);
    EXPECT_EQ(cnc_rdpdf_curdir(handle, 0, path), -7);
    EXPECT_EQ(path[0], 'k');
    store().main_program = std::string(300, 'M');
    EXPECT_EQ(cnc_pdf_rdmain(handle, path), -7);
    EXPECT_EQ(path[0], 'k');
}

TEST_F(ProgramsTest, CallerPathsThatDoNotFitAreRefusedNotCut) {
    const std::string p243 = "//CNC_MEM/USER/PATH1/" + std::string(222, 'P');
    ASSERT_EQ(p243.size(), 243u);
    EXPECT_EQ(cnc_pdf_add(handle, p243.c_str()), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].payload.size(), 244u);
    EXPECT_EQ(requests()[0].payload[243], 0);
    EXPECT_EQ(text_at(requests()[0], 0, 244), p243);

    const std::string p244 = p243 + "P";
    const std::string p212 = "//CNC_MEM/" + std::string(202, 'D');
    const std::string p256 = "//CNC_MEM/" + std::string(246, 'C');
    const struct {
        const char* what;
        std::function<int16_t()> call;
    } refused[] = {
        {"add 244", [&] { return cnc_pdf_add(handle, p244.c_str()); }},
        {"delete ..", [&] { return cnc_pdf_del(handle, "//CNC_MEM/USER/../O1"); }},
        {"delete control", [&] { return cnc_pdf_del(handle, "//CNC_MEM/USER/O1\r"); }},
        {"current folder 212", [&] { return cnc_wrpdf_curdir(handle, 0, p212.c_str()); }},
        {"rename new name 32", [&] { return cnc_pdf_rename(handle, "O1", std::string(32, 'N').c_str()); }},
        {"rename new name with /", [&] { return cnc_pdf_rename(handle, "O1", "../O2"); }},
        {"rename new name with / only", [&] { return cnc_pdf_rename(handle, "O1", "A/O2"); }},
        {"copy 256", [&] { return cnc_pdf_copy(handle, p256.c_str(), "O2"); }},
        {"move ..", [&] { return cnc_pdf_move(handle, "O1", "//CNC_MEM/../O2"); }},
        {"drive 9", [&] { CncFolderDriveInfo i; return cnc_rdpdf_inf(handle, "CNC_MEMXY", 0, &i); }},
        {"dnc name 20", [&] { return cnc_pdf_dncset(handle, std::string(20, 'D').c_str()); }},
        {"delete all 244", [&] { return cnc_pdf_delall(handle, 0, p244.c_str()); }},
        {"lock ..", [&] { return cnc_setpdf_pglock(handle, "//../O1"); }},
        {"merge 256", [&] { return cnc_pdf_mergeprog(handle, 0, p256.c_str(), 0, 0, "O1"); }},
        {"processing time 256", [&] { uint16_t t[3]; return cnc_rdproctime3(handle, p256.c_str(), t); }},
        {"program info 212", [&] {
             CncFolderProgramInfoRequest r{};
             std::memset(r.szPath, 'A', 212);
             CncFolderProgramInfo i;
             return cnc_rdpdf_prginf(handle, &r, &i);
         }},
        {"subfolders without end", [&] {
             CncFolderSubdirRequest r;
             std::memset(r.szPath, 'A', sizeof r.szPath);
             r.sStart = 0;
             int16_t n = 1;
             CncFolderSubdirEntry e;
             return cnc_rdpdf_subdir(handle, &n, &r, &e);
         }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        clear_requests();
        EXPECT_EQ(c.call(), 5);
        EXPECT_TRUE(requests().empty());
    }
    const std::string d19(19, 'D');
    clear_requests();
    EXPECT_EQ(cnc_pdf_dncset(handle, d19.c_str()), 0);
    EXPECT_EQ(cnc_pdf_dncset(handle, nullptr), 0);
    EXPECT_EQ(requests()[1].payload, std::vector<uint8_t>(20, 0));
    char name[20];
    EXPECT_EQ(cnc_pdf_dncset2(handle, d19.c_str(), -2), 0);
    EXPECT_EQ(requests()[2].args[0], 0xFFFFFFFEu);
    EXPECT_EQ(cnc_pdf_dncread(handle, name), 0);
    EXPECT_EQ(std::string(name), d19);
}

TEST_F(ProgramsTest, FolderEntriesAndDrivesAreConverted) {
    auto& p = store().add_program(0, 77, "COMMENT", 4096);
    p.date[0] = 2026;
    p.date[5] = 59;
    p.time = "12:34";
    CncFolderProgramInfoRequest req{};
    std::strcpy(req.szPath, "//CNC_MEM/USER/PATH1/O77");
    CncFolderProgramInfo info{};
    EXPECT_EQ(cnc_rdpdf_prginf(handle, &req, &info), 0);
    EXPECT_EQ(requests().back().args[0], 0u);  // default flag 0 sends the value
    EXPECT_EQ(info.wWords[0], 2026);
    EXPECT_EQ(info.wWords[5], 59);
    EXPECT_EQ(info.dwWord12, 4096u);
    EXPECT_EQ(info.dwWord16, 77u);
    EXPECT_STREQ(info.szText, "COMMENT");
    EXPECT_STREQ(info.szText2, "12:34");
    req.sDefault = 1;
    EXPECT_EQ(cnc_rdpdf_prginf(handle, &req, &info), 0);
    EXPECT_EQ(requests().back().args[0], 4u);

    CncFolderDriveInfo drive{};
    EXPECT_EQ(cnc_rdpdf_inf(handle, "CNC_MEM", 3, &drive), 0);
    EXPECT_EQ(drive.dwWords[0], 0x12u);
    EXPECT_EQ(drive.dwWords[1], 0x11u);
    EXPECT_EQ(drive.dwWords[2], 0x14u);
    EXPECT_EQ(drive.dwWords[3], 0x13u);
    uint32_t embedded[2];
    EXPECT_EQ(cnc_rdembedf_inf(handle, "CNC_MEM", 3, embedded), 0);
    EXPECT_EQ(embedded[0], 0x12u);
    EXPECT_EQ(embedded[1], 0x11u);
    uint16_t protection[4];
    EXPECT_EQ(cnc_rdprotect(handle, 0, kFolder, protection), 0);
    EXPECT_EQ(protection[0], 3);
    EXPECT_EQ(protection[1], 1);
    EXPECT_EQ(protection[2], 5);
    EXPECT_EQ(protection[3], 7);
    uint16_t counts[2];
    EXPECT_EQ(cnc_rdpdf_subdirn(handle, kFolder, counts), 0);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 1);
}

}  // namespace
