// Punch, read and verify requests on the controller's own files, and the
// data punch.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/transfer/transfer_fixture.h"

namespace {

using transfer_test::TransferTest;

// Answered after `polls` polls.
sim::AnswerPolicy late(int polls) {
    sim::AnswerPolicy p;
    // A start can thus return while its request is still pending. With `late(8)` the first end
    // calls see -1, and a later one collects the answer.
    p.after_polls = polls;
    return p;
}

// Fixture for requests on the controller's own files. Each test begins with programs 5, 10, 12 and
// 20 on the first path and an empty request log, so `requests()[0]` is the first request the test
// itself caused.
class PunchTest : public TransferTest {
   protected:
    void SetUp() override {
        TransferTest::SetUp();
        // Each text holds its own O number and an M30 line but no closing percent sign. The
        // punched files checked below show that sign after every program.
        for (uint32_t n : {5u, 10u, 12u, 20u}) store().add_program(0, n).text = "O" + std::to_string(n) + "\nM30\n";
        clear_requests();
    }
    // Built from the byte range, not from a C string, so closing and embedded NULs stay in the
    // result and are compared too.
    static std::string payload(const sim::MailboxCall& c) { return std::string(c.payload.begin(), c.payload.end()); }
};

TEST_F(PunchTest, ProgramTextsNameAllARangeOrOneProgram) {
    // A `command` of 0 marks a text that must be refused before anything is sent; `a1` and `a2`
    // are then unused. Otherwise they are the first two request arguments: the bounds of a range,
    // or 0 for all programs and for a single name.
    struct Case {
        const char* text;
        int16_t result;
        uint16_t command;
        uint32_t a1, a2;
    } cases[] = {
        {nullptr, 0, 0x209E, 0, 0},
        {"O10,O20", 0, 0x209F, 10, 20},
        {"o5,o5", 0, 0x209F, 5, 5},
        {"O20,O10", 5, 0, 0, 0},
        {"O0,O5", 5, 0, 0, 0},
        {"O123456789,O1", 5, 0, 0, 0},
        {"O1,O123456789", 5, 0, 0, 0},
        {"O1,OX", 5, 0, 0, 0},
        {"O12", 0, 0x20EF, 0, 0},
        {"PROG1", 0, 0x20EF, 0, 0},
        // 20 characters or more are a name, and a name holds no comma.
        {"O1,O20000000000000000", 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Emptied for each case so that both the empty log of a refusal and the single request of
        // an accepted text belong to this call alone.
        clear_requests();
        const int16_t r = cnc_punch_prog3(handle, c.text, "FILE");
        if (c.command == 0) {
            // A reversed range, a bound of 0, a bound of nine digits and a bound that is no number
            // all end here: result 5 with detail 1.
            EXPECT_EQ(r, 5);
            EXPECT_EQ(detail(), 1);
            EXPECT_TRUE(requests().empty());
            continue;
        }
        ASSERT_EQ(requests().size(), 1u);
        const sim::MailboxCall& got = requests()[0];
        EXPECT_EQ(got.command, c.command);
        EXPECT_EQ(got.args[0], c.a1);
        EXPECT_EQ(got.args[1], c.a2);
        EXPECT_EQ(got.args[2], 1u);
        // A foreground request carries flags 4. The background call below carries 0x24, which is
        // the same 4 with 0x20 added.
        EXPECT_EQ(flags_of(got), 4);
        if (c.command == 0x20EF) {
            // A single program travels by name inside the payload: O12 gives <O12>,"FILE" and two
            // NULs. For this form only the request is compared, not the call's result.
            EXPECT_EQ(payload(got), std::string("<") + c.text + ">,\"FILE\"" + std::string(2, '\0'));
        } else {
            // A range or the whole store is described by command and arguments, so the payload is
            // just the file name and its NUL: four characters and one byte make 5.
            EXPECT_EQ(payload(got), std::string("FILE\0", 5));
            EXPECT_EQ(r, 0);
        }
    }
    clear_requests();
    EXPECT_EQ(cnc_punch_prog3_bg(handle, "O10,O20", "FILE"), 0);
    EXPECT_EQ(flags_of(requests()[0]), 0x24);
    EXPECT_EQ(requests()[0].args[1], 20u);
    // The range takes in its bounds and whatever lies between them: 10, 12 and 20 are written, 5
    // is left out. Each program is followed by a percent line.
    EXPECT_EQ(tsim().files["FILE"], "O10\nM30\n%\nO12\nM30\n%\nO20\nM30\n%\n");
}

TEST_F(PunchTest, PunchedFilesReadBackAndVerify) {
    EXPECT_EQ(cnc_punch_prog2(handle, 12, ""), 5);
    EXPECT_EQ(detail(), 1);
    ASSERT_EQ(cnc_punch_prog2(handle, 12, "ONE"), 0);
    // The number 0xFFFFFFFF means all programs and leads to command 0x209E, the one a null text
    // gives in `cnc_punch_prog3`.
    ASSERT_EQ(cnc_punch_prog2(handle, 0xFFFFFFFF, "ALL"), 0);
    EXPECT_EQ(requests().back().command, 0x209E);
    clear_requests();
    ASSERT_EQ(cnc_punch_prog(handle, 0xFFFFFFFF), 0);  // with an empty file name
    EXPECT_EQ(payload(requests()[0]), std::string(1, '\0'));
    // Copied before the store is emptied. The read below has only the punched file ALL to rebuild
    // the four programs from.
    const std::string all = tsim().files["ALL"];
    store().programs[0].clear();
    ASSERT_EQ(cnc_read_prog2(handle, 0xFFFFFFFF, "ALL"), 0);
    EXPECT_EQ(store().programs[0].size(), 4u);
    EXPECT_EQ(cnc_verify_prog(handle, "", "ALL"), 0);
    // One changed program is enough to make the verify of the whole file fail. Reading ONE back
    // then replaces the altered O12 with its M30 text, and the same verify succeeds again.
    store().find_number(0, 12)->text = "O12\nM02\n";
    EXPECT_NE(cnc_verify_prog(handle, "", "ALL"), 0);
    ASSERT_EQ(cnc_read_prog2(handle, 12, "ONE"), 0);
    EXPECT_EQ(cnc_verify_prog(handle, "", "ALL"), 0);
    char answer[248];
    ASSERT_EQ(cnc_read_prog2_bg(handle, 12, "ONE", answer), 0);
    EXPECT_STREQ(answer, "DONE");
    // In a background read the second argument is 1; the folder read's background call is checked
    // for the same mark.
    EXPECT_EQ(requests().back().args[1], 1u);
}

TEST_F(PunchTest, VerifyWithoutAFileLeavesTheCallersName) {
    tsim().files[""] = "O5\nM30\n%\n";
    const char name[] = "O5";
    ASSERT_EQ(cnc_verify_prog(handle, name, ""), 0);
    // The caller's array must come back as it was: the call may not build its request text inside
    // it.
    EXPECT_STREQ(name, "O5");
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].command, 0x3056);
    EXPECT_EQ(payload(requests()[0]), std::string(1, '\0'));
    clear_requests();
    tsim().files["F"] = "O5\nM30\n%\n";
    EXPECT_EQ(cnc_verify_prog_bg(handle, "O5", "F"), 0);
    EXPECT_EQ(requests()[0].command, 0x3057);
    // The verify joins name and file without a comma, unlike the punch's <O12>,"FILE". The eight
    // bytes are <O5>, "F" and one NUL.
    EXPECT_EQ(payload(requests()[0]), std::string("<O5>\"F\"\0", 8));
}

TEST_F(PunchTest, NamesAndFilesThatWouldChangeTheTextAreRefused) {
    // The lengths come in pairs around each limit, the last accepted and the first refused: 247
    // and 248 for a read by number, 279 and 280 for a verify, 484 and 485 for an asynchronous read
    // without a name.
    const std::string f247(247, 'F'), f248(248, 'F'), f279(279, 'F'), f280(280, 'F'), f484(484, 'F'), f485(485, 'F');
    for (const std::string* f : {&f247, &f279}) tsim().files[*f] = "O5\nM30\n%\n";
    // This file serves the joined text, which is the name in angle brackets plus the file in
    // quotes, so four characters more than both. O5 with 265 characters gives 2 + 265 + 4 = 271
    // and is sent; 200 + 68 + 4 = 272 is refused.
    tsim().files[std::string(265, 'F')] = "O5\nM30\n%\n";
    // `detail` tells which argument was at fault: 1 for the program name, 2 for the file. A joined
    // text that is too long counts as 1, though each part alone may be short enough.
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        int16_t result;
        uint16_t detail;
    } cases[] = {
        {"name with >", [&] { return cnc_punch_prog3(handle, "O1>,\"X\"", "F"); }, 5, 1},
        {"name with <", [&] { return cnc_read_prog3(handle, "<O1", "F"); }, 5, 1},
        {"name with quote", [&] { return cnc_pdf_punch(handle, 0, "A\"B", "F"); }, 5, 1},
        {"name with comma", [&] { return cnc_start_async_read_prog3(handle, "A,B", "F"); }, 5, 1},
        {"name with a line feed", [&] { return cnc_verify_prog(handle, "A\nB", "F"); }, 5, 1},
        {"slash outside a path", [&] { return cnc_pdf_read(handle, "A/B", "F"); }, 5, 1},
        {"path with ..", [&] { return cnc_pdf_read(handle, "//CNC_MEM/../X", "F"); }, 5, 1},
        {"file with quote", [&] { return cnc_punch_prog2(handle, 1, "A\"B"); }, 5, 2},
        {"file with a tab", [&] { return cnc_read_data(handle, 2, "A\tB"); }, 5, 2},
        {"file with quote, named", [&] { return cnc_punch_prog3(handle, "O5", "A\",\"B"); }, 5, 2},
        {"read file of 248", [&] { return cnc_read_prog2(handle, 5, f248.c_str()); }, 5, 2},
        {"verify file of 280", [&] { return cnc_verify_prog(handle, "", f280.c_str()); }, 5, 2},
        {"async read file of 485", [&] { return cnc_start_async_read_prog3(handle, nullptr, f485.c_str()); }, 5, 2},
        {"listed file of 235", [&] { return cnc_punch_prog3(handle, "O5", std::string(235, 'F').c_str()); }, 5, 2},
        {"listed name of 246", [&] { return cnc_pdf_punch(handle, 0, std::string(246, 'N').c_str(), "F"); }, 5, 1},
        {"joined text of 272", [&] { return cnc_read_prog3(handle, std::string(200, 'N').c_str(), std::string(68, 'F').c_str()); }, 5, 1},
        // At their limits they are sent.
        {"read file of 247", [&] { return cnc_read_prog2(handle, 5, f247.c_str()); }, 0, 0},
        {"verify file of 279", [&] { return cnc_verify_prog(handle, "", f279.c_str()); }, 0, 0},
        {"joined text of 271", [&] { return cnc_read_prog3(handle, "O5", std::string(265, 'F').c_str()); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_requests();
        // Reset before each call, or a detail number left by the previous case could satisfy the
        // check of this one.
        rec()->DetailError.wNumber = 0;
        EXPECT_EQ(c.call(), c.result);
        if (c.result == 5) {
            EXPECT_EQ(detail(), c.detail);
            // The refusal has to come before the mailbox is used. A quote or bracket that got
            // through would alter where name and file end in the payload.
            EXPECT_TRUE(requests().empty());
        } else {
            EXPECT_EQ(requests().size(), 1u);
        }
    }
    // A file alone of 484 characters still fits the asynchronous read.
    ASSERT_EQ(cnc_start_async_read_prog3(handle, nullptr, f484.c_str()), 0);
    uint16_t result = 0;
    // -1 means not answered yet. The loop goes on until the request is collected, because a
    // pending one keeps its mailbox reserved.
    while (cnc_end_async_read_prog3(handle, nullptr, &result) == -1) {
    }
}

TEST_F(PunchTest, BackgroundAnswersMustFitTheirBuffers) {
    // Larger than the longest answer accepted here, 279 characters and a NUL, so each limit tested
    // is the library's own and not the size of this array.
    char answer[300];
    tsim().files["F"] = "O5\nM30\n%\n";
    // The read by number takes 248 bytes with the NUL: 247 characters fit, 248 do not.
    tsim().answer_text = std::string(247, 'A');
    ASSERT_EQ(cnc_read_prog2_bg(handle, 5, "F", answer), 0);
    EXPECT_EQ(std::strlen(answer), 247u);
    tsim().answer_text = std::string(248, 'A');  // with its NUL 249 bytes
    // The filler shows whether a refused answer was partly copied: the first byte must still be
    // the marker afterwards.
    std::memset(answer, '#', sizeof answer);
    EXPECT_EQ(cnc_read_prog2_bg(handle, 5, "F", answer), -7);
    EXPECT_EQ(answer[0], '#');
    tsim().answer_text = std::string(279, 'A');
    // The read by name has the larger limit of 280 bytes with the NUL, so 279 characters pass and
    // 280 give -7.
    ASSERT_EQ(cnc_read_prog3_bg(handle, "O5", "F", answer), 0);
    EXPECT_EQ(std::strlen(answer), 279u);
    tsim().answer_text = std::string(280, 'A');
    EXPECT_EQ(cnc_read_prog3_bg(handle, "O5", "F", answer), -7);
    // The end of an asynchronous read keeps 40 bytes: a longer answer is the
    // operation's -7, and nothing is copied.
    tsim().answer_text = std::string(39, 'A');
    ASSERT_EQ(cnc_start_async_read_prog3_bg(handle, "O5", "F"), 0);
    uint16_t result = 99;
    // Two codes are returned: the function's own value says that the request was collected,
    // `result` says how the operation ended. In the oversized case below the first is 0 while the
    // second is -7, seen as 65529 in the unsigned variable.
    ASSERT_EQ(cnc_end_async_read_prog3_bg(handle, "O5", answer, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::strlen(answer), 39u);
    tsim().answer_text = std::string(40, 'A');
    std::memset(answer, '#', sizeof answer);
    ASSERT_EQ(cnc_start_async_read_prog3_bg(handle, "O5", "F"), 0);
    EXPECT_EQ(cnc_end_async_read_prog3_bg(handle, "O5", answer, &result), 0);
    EXPECT_EQ(result, static_cast<uint16_t>(-7));
    EXPECT_EQ(answer[0], '#');
}

TEST_F(PunchTest, AsynchronousPairsAreCollectedByTheirEnd) {
    // The delay keeps the punch pending through the second start and the first end calls, which
    // need an unanswered request.
    mailboxes().set_policy(1, 0x209F, late(8));
    ASSERT_EQ(cnc_start_async_punch_prog3(handle, "O10,O20", "FILE"), 0);
    EXPECT_EQ(rec()->wStreamCommand, 0) << "the stream command is the transfer streams' own";
    EXPECT_EQ(cnc_start_async_punch_prog3(handle, "O10,O20", "FILE"), -1);  // the mailbox is reserved
    uint16_t result = 99;
    EXPECT_EQ(cnc_end_async_punch_prog3(handle, "O10,O20", &result), -1);
    // The end works out the command from the text it is given. O12 stands for the named form
    // 0x20EF, the pending request is the range form 0x209F, so nothing matches; the pending punch
    // is not disturbed and is collected below.
    EXPECT_EQ(cnc_end_async_punch_prog3(handle, "O12", &result), 1);  // another form: no such request
    int16_t r = -1;
    // Bounded, so an answer that does not come fails the test instead of hanging it.
    for (int i = 0; i < 50 && r == -1; ++i) r = cnc_end_async_punch_prog3(handle, "O10,O20", &result);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(result, 0);
    // Collecting a request uses it up: a second end finds none and returns 1.
    EXPECT_EQ(cnc_end_async_punch_prog3(handle, "O10,O20", &result), 1);

    // The read chooses its command by the name's form, and so must its end.
    for (auto [name, command] : {std::pair{"O12", 0x20A1}, {"O12345", 0x20F0}}) {
        SCOPED_TRACE(name);
        tsim().files["F"] = "O12\nM30\n%\n";
        clear_requests();
        ASSERT_EQ(cnc_start_async_read_prog3(handle, name, "F"), 0);
        // O12 is sent with 0x20A1 and O12345 with 0x20F0. Passing the same name to the end below
        // is what lets it find the request.
        EXPECT_EQ(requests()[0].command, command);
        while ((r = cnc_end_async_read_prog3(handle, name, &result)) == -1) {
        }
        EXPECT_EQ(r, 0);
    }
}

TEST_F(PunchTest, OnlyAPendingClassThreePunchOrReadIsStopped) {
    tsim().files["F"] = "O12\nM30\n%\n";
    // A thousand polls keep the request pending for as long as the test needs; `answer_all` then
    // releases it without polling that often.
    mailboxes().set_policy(1, 0x20A1, late(1000));
    ASSERT_EQ(cnc_start_async_read_prog3(handle, nullptr, "F"), 0);
    // The read is pending, but in class 1, so the stop finds nothing it applies to and returns 1,
    // the code it also gives when no request is left.
    EXPECT_EQ(cnc_stop_async_read_punch(handle), 1);
    mailboxes().answer_all(node());
    uint16_t result = 0;
    EXPECT_EQ(cnc_end_async_read_prog3(handle, nullptr, &result), 0);
    // With the selector at 1 the same call without a name goes out as 0x301C in class 3, where the
    // stop does apply.
    selector(1);
    mailboxes().set_policy(3, 0x301C, late(1000));
    ASSERT_EQ(cnc_start_async_read_prog3(handle, nullptr, "F"), 0);
    // Any handle of the node may stop it; its owner still collects it.
    const uint16_t other = open();
    EXPECT_EQ(cnc_stop_async_read_punch(other), 0);
    // The count shows that the refused stop above did not reach the controller, while this one
    // did.
    EXPECT_EQ(tsim().stops, 1);
    cnc_freelibhndl(other);
    mailboxes().answer_all(node());
    EXPECT_EQ(cnc_end_async_read_prog3(handle, nullptr, &result), 0);
    EXPECT_EQ(cnc_stop_async_read_punch(handle), 1);
}

// The same tests' ground on a node with three paths, where a folder read has to hold the two paths
// that are not selected.
class FolderReadTest : public PunchTest {
   protected:
    void SetUp() override {
        PunchTest::SetUp();
        // The handle is closed before the node is rebuilt and opened again after it, so it belongs
        // to the new model.
        cnc_freelibhndl(handle);
        rebuild(sim::make_node(3, 3, 1));
        handle = open();
        tsim().files["F"] = "O12\nM30\n%\n";
        clear_requests();
    }
};

TEST_F(FolderReadTest, OtherPathsAreHeldAroundTheRead) {
    ASSERT_EQ(cnc_pdf_read(handle, "//CNC_MEM/USER/PATH1/O12", "F"), 0);
    // Two holds, the read and two releases make five requests. Argument 0 of command 0x21AA holds
    // a path and 1 releases it; the read stands between them.
    ASSERT_EQ(requests().size(), 5u);
    const uint16_t want[] = {0x21AA, 0x21AA, 0x305C, 0x21AA, 0x21AA};
    const uint32_t arg[] = {0, 0, 0, 1, 1};
    // Paths count from 0 in a request but from 1 in `cnc_setpath` and `cnc_getpath`. With path 1
    // selected the others are 1 and 2 here, and the read itself goes to 0.
    const uint8_t path[] = {1, 2, 0, 1, 2};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests()[i].command, want[i]);
        EXPECT_EQ(requests()[i].args[0], arg[i]);
        EXPECT_EQ(requests()[i].path, path[i]);
    }
    EXPECT_EQ(payload(requests()[2]), std::string("//CNC_MEM/USER/PATH1/O12,\"F\"") + '\0');
    uint16_t p = 0, count = 0;
    cnc_getpath(handle, &p, &count);
    // Holding the others means moving the handle from path to path, so its own selection has to be
    // put back at the end.
    EXPECT_EQ(p, 1);
    // From path 2 the others are 1 and 3, and path 2 is selected again.
    ASSERT_EQ(cnc_setpath(handle, 2), 0);
    clear_requests();
    ASSERT_EQ(cnc_pdf_read_bg(handle, "O12", "F"), 0);
    EXPECT_EQ(requests()[0].path, 0);
    EXPECT_EQ(requests()[1].path, 2);
    EXPECT_EQ(requests()[2].args[1], 1u);
    cnc_getpath(handle, &p, &count);
    EXPECT_EQ(p, 2);
}

TEST_F(FolderReadTest, AsynchronousFolderReadHoldsOnceAndReleasesAtItsEnd) {
    mailboxes().set_policy(3, 0x305C, late(3));
    ASSERT_EQ(cnc_start_async_pdf_read(handle, "O12", "F"), 0);
    // `holds` gains an entry for every hold and every release, and `second` is 1 for a release.
    // Two entries after the start mean that both other paths are held while the read is pending.
    EXPECT_EQ(tsim().holds.size(), 2u);
    uint16_t result = 99;
    int16_t r;
    while ((r = cnc_end_async_pdf_read(handle, &result)) == -1) {
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(result, 0);
    // Two holds and two releases in all: the end calls that returned -1 added none, and only the
    // one that collected the answer released the paths.
    ASSERT_EQ(tsim().holds.size(), 4u);
    EXPECT_EQ(tsim().holds[3].second, 1u);
}

// A download started between the folder read's start and end is no reason
// to leave the other paths held, and the end leaves the download running.
TEST_F(FolderReadTest, ADownloadBetweenStartAndEndLeavesTheReadItsRelease) {
    mailboxes().set_policy(3, 0x305C, late(3));
    ASSERT_EQ(cnc_start_async_pdf_read(handle, "O12", "F"), 0);
    ASSERT_EQ(tsim().holds.size(), 2u);
    // The download uses the class 1 mailbox while the folder read waits in class 3, so both can be
    // open on one handle.
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    EXPECT_EQ(transfer_test::send_small(handle, cnc_download3), 0);
    EXPECT_EQ(cnc_dwnend3(handle), 0);
    EXPECT_NE(store().find_number(0, 1), nullptr);
    uint16_t result = 99;
    EXPECT_EQ(transfer_test::collect([&] { return cnc_end_async_pdf_read(handle, &result); }), 0);
    EXPECT_EQ(result, 0);
    // The end still knows its own holds although a whole transfer ran in between; the last two
    // entries are the releases.
    ASSERT_EQ(tsim().holds.size(), 4u);
    EXPECT_EQ(tsim().holds[2].second, 1u);
    EXPECT_EQ(tsim().holds[3].second, 1u);
    // Another handle's start would be refused if either operation had left the class 1 mailbox
    // reserved.
    const uint16_t other = open();
    EXPECT_EQ(cnc_dwnstart3(other, 0), 0);
    EXPECT_EQ(cnc_dwnend3(other), 0);
    cnc_freelibhndl(other);
}

TEST_F(FolderReadTest, AStartThatFailsAfterTheHoldReleasesTheOtherPaths) {
    // Another handle's pending request holds the class 3 mailbox.
    const uint16_t other = open();
    selector(1);
    mailboxes().set_policy(3, 0x301C, late(1000));
    ASSERT_EQ(cnc_start_async_read_prog3(other, nullptr, "F"), 0);
    // The holds come first and the read's start after them, so the refusal arrives with two paths
    // already held. The failing start has to release them itself, as no end call will follow.
    EXPECT_EQ(cnc_start_async_pdf_read(handle, "O12", "F"), -1);
    ASSERT_EQ(tsim().holds.size(), 4u);
    EXPECT_EQ(tsim().holds[2].second, 1u);
    EXPECT_EQ(tsim().holds[3].second, 1u);
    // The other handle's request was not touched by the failed start and is still collected by its
    // owner.
    mailboxes().answer_all(node());
    uint16_t result = 0;
    EXPECT_EQ(cnc_end_async_read_prog3(other, nullptr, &result), 0);
    cnc_freelibhndl(other);
}

TEST_F(FolderReadTest, AFailedPathChangeHoldsNothing) {
    with_dnc();
    clear_requests();
    char name[16];
    ASSERT_EQ(cnc_dncstart2(handle, name), 0);  // DNC keeps the handle on its path
    // To hold another path the handle must first change to it, which a running DNC operation
    // refuses. The call gives up with -1 before the first hold, so there is nothing to release.
    EXPECT_EQ(cnc_pdf_read(handle, "O12", "F"), -1);
    EXPECT_TRUE(tsim().holds.empty());
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
}

TEST_F(FolderReadTest, TheHoldParameterSkipsTheHolds) {
    cnc_freelibhndl(handle);
    sim::NodeModel model = sim::make_node(3, 3, 1);
    // With these parameters the same read goes out as a single request instead of five. They are
    // set while the handle is closed and apply to the one opened next.
    sim::build_catalogue(node(), model,
                         {{9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {1}},
                          {13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0}},
                          {11355, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0x80}}});
    handle = open();
    clear_requests();
    ASSERT_EQ(cnc_pdf_read(handle, "O12", "F"), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].command, 0x305C);
}

TEST_F(PunchTest, DataKindsFollowTheirTable) {
    // `p` is punch and `r` is read, with the class of the mailbox behind it. A command of 0 means
    // that the kind is not offered that way: kind 45 can only be read, and only in class 3. `arg`
    // tells kinds with a shared command apart, as 53 and 55 do with 0 and 2 under 0x3070.
    struct Row {
        int16_t kind;
        uint16_t p1, p3, r1, r3;
        uint32_t arg;
    } rows[] = {
        {1, 0x20A5, 0x3020, 0x20A4, 0x301F, 1},  {16, 0x20A5, 0x3020, 0x20A4, 0x301F, 16},
        {2, 0x20A3, 0x301E, 0x20A2, 0x301D, 0},  {6, 0, 0, 0, 0, 0},
        {7, 0x20AC, 0x3027, 0, 0, 0},            {13, 0x20C2, 0x302A, 0x20C1, 0x3029, 13},
        {23, 0x20EC, 0x3031, 0, 0, 0},           {28, 0x20C2, 0x302A, 0, 0, 28},
        {45, 0, 0, 0, 0x3058, 0},                {53, 0, 0x3070, 0, 0, 0},
        {55, 0, 0x3070, 0, 0, 2},                {61, 0x20C2, 0x302A, 0x20C1, 0x3029, 61},
        {69, 0, 0x3079, 0, 0x307A, 0},           {71, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        // Every row is tried four ways, both selector values with punch and read, so the 15 rows
        // make 60 calls.
        for (uint16_t set : {0, 1}) {
            for (bool read : {false, true}) {
                SCOPED_TRACE(testing::Message() << "kind " << row.kind << " selector " << set << (read ? " read" : " punch"));
                selector(set);
                clear_requests();
                const uint16_t want = read ? (set ? row.r3 : row.r1) : (set ? row.p3 : row.p1);
                const int16_t r = read ? cnc_read_data(handle, row.kind, "D") : cnc_punch_data(handle, row.kind, "D");
                if (want == 0) {
                    // A kind without a command is refused with 4, and no request may reach the
                    // controller.
                    EXPECT_EQ(r, 4);
                    EXPECT_TRUE(requests().empty());
                    continue;
                }
                ASSERT_EQ(requests().size(), 1u);
                const sim::MailboxCall& got = requests()[0];
                EXPECT_EQ(got.command, want);
                EXPECT_EQ(got.args[0], row.arg);
                EXPECT_EQ(got.args[2], 1u);
                EXPECT_EQ(payload(got), std::string("D\0", 2));
                EXPECT_EQ(flags_of(got), 4);
            }
        }
    }
    const uint32_t on = 1;
    // The option adds 0x40 to the flags, but only in class 3: 4 becomes 0x44 with the selector at
    // 1 and stays 4 with the selector at 0.
    ASSERT_EQ(cnc_setlibopt(handle, 2048, &on, 4), 0);
    selector(1);
    clear_requests();
    cnc_read_data(handle, 22, "D");
    EXPECT_EQ(flags_of(requests()[0]), 0x44);
    selector(0);
    clear_requests();
    cnc_read_data(handle, 22, "D");
    EXPECT_EQ(flags_of(requests()[0]), 4);
}

// A data punch and a download on one handle each keep what their own calls
// need: the punch's end collects the punch, the download runs to its end, and
// nothing stays held for another handle.
TEST_F(PunchTest, ADataPunchAndADownloadOnOneHandleEachEndTheirOwn) {
    cnc_freelibhndl(handle);
    sim::NodeModel model;
    // The data punch is available only when the node has this selector at the open; without it the
    // start returns 1.
    model.transfer_selector = 1;
    rebuild(model);
    handle = open();
    tsim().data_punch_values[0] = 0x11;
    tsim().data_punch_values[1] = 0x22;
    mailboxes().set_policy(3, 0x3066, late(4));
    selector(1);
    ASSERT_EQ(cnc_punch_data_start(handle, 9, 1, 2, "T"), 0);
    // The selector changes while the punch is pending, so the download goes through class 1. The
    // punch's end must still look in class 3, where its request was sent.
    selector(0);
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    uint32_t a = 0, b = 0;
    uint16_t result = 99;
    // Collected while the download is open. The two values and the result have to come from the
    // punch's answer, and the download must still accept its text afterwards.
    EXPECT_EQ(transfer_test::collect([&] { return cnc_punch_data_end(handle, &a, &b, &result); }), 0);
    EXPECT_EQ(a, 0x11u);
    EXPECT_EQ(b, 0x22u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(transfer_test::send_small(handle, cnc_download3), 0);
    EXPECT_EQ(cnc_dwnend3(handle), 0);
    EXPECT_NE(store().find_number(0, 1), nullptr);
    // Both mailboxes are free for another handle.
    const uint16_t other = open();
    EXPECT_EQ(cnc_dwnstart3(other, 0), 0);
    EXPECT_EQ(cnc_dwnend3(other), 0);
    // A new punch on another handle shows that the first one's end gave back the class 3 mailbox.
    ASSERT_EQ(cnc_punch_data_start(other, 9, 1, 2, "T"), 0);
    EXPECT_EQ(transfer_test::collect([&] { return cnc_punch_data_end(other, &a, &b, &result); }), 0);
    cnc_freelibhndl(other);
}

TEST_F(PunchTest, TheDataPunchNeedsTheClassThreeSetAtOpen) {
    uint32_t a = 7, b = 7;
    uint16_t result = 7;
    EXPECT_EQ(cnc_punch_data_start(handle, 1, 1, 2, "T"), 1);
    EXPECT_EQ(cnc_punch_data_end(handle, &a, &b, &result), 1);
    cnc_freelibhndl(handle);
    sim::NodeModel model;
    model.transfer_selector = 1;
    rebuild(model);
    handle = open();
    clear_requests();
    mailboxes().set_policy(3, 0x3066, late(4));
    // Longer than the request can hold: of the 300 characters 234 are sent, and the start still
    // succeeds.
    const std::string text(300, 'T');
    ASSERT_EQ(cnc_punch_data_start(handle, 9, 0x01020304, 0x0A0B0C0D, text.c_str()), 0);
    ASSERT_EQ(requests().size(), 1u);
    const sim::MailboxCall& got = requests()[0];
    EXPECT_EQ(got.command, 0x3066);
    EXPECT_EQ(got.args[0], 9u);
    EXPECT_EQ(got.args[2], 1u);
    // The payload has a fixed size: 8 bytes for the two numbers, 234 of text and 6 zero bytes, 248
    // in all.
    ASSERT_EQ(got.payload.size(), 248u);
    // Both numbers are sent with the high byte first, so 0x01020304 becomes 1, 2, 3, 4.
    const std::vector<uint8_t> head = {1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(std::vector<uint8_t>(got.payload.begin(), got.payload.begin() + 8), head);
    EXPECT_EQ(std::string(got.payload.begin() + 8, got.payload.begin() + 242), std::string(234, 'T'));
    EXPECT_EQ(std::vector<uint8_t>(got.payload.begin() + 242, got.payload.end()), std::vector<uint8_t>(6, 0));
    // Not answered yet: -1, the command kept, the outputs untouched.
    EXPECT_EQ(cnc_punch_data_end(handle, &a, &b, &result), -1);
    // Still the value set at the top of the test: an end that returns -1 must not write to its
    // outputs.
    EXPECT_EQ(a, 7u);
    int16_t r;
    while ((r = cnc_punch_data_end(handle, &a, &b, &result)) == -1) {
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(a, 0x1234u);
    EXPECT_EQ(b, 0x5678u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cnc_punch_data_end(handle, &a, &b, &result), 1) << "collected once";
    // The stop does not apply to it.
    ASSERT_EQ(cnc_punch_data_start(handle, 9, 1, 2, "T"), 0);
    // The data punch is pending in class 3 as well, yet the stop returns 1 and leaves it alone;
    // its own end collects it below.
    EXPECT_EQ(cnc_stop_async_read_punch(handle), 1);
    while (cnc_punch_data_end(handle, &a, &b, &result) == -1) {
    }
}

}  // namespace
