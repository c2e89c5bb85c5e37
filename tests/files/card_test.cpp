#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "sim/model.h"
#include "src/frame/async.h"
#include "src/files/card_files.h"
#include "tests/files/files_fixture.h"

namespace files_test {
namespace {

class CardTest : public FilesTest {};

TEST_F(CardTest, DirectoryWalkKeepsOneOpenUntilTheListingEnds) {
    CardFileEntry e{};
    ASSERT_EQ(cnc_rdmcdfinfo(handle, 1, &e), 0);
    EXPECT_STREQ(e.szName, "O0001");
    EXPECT_EQ(e.dwSize, card().directory[0].text.size());
    EXPECT_EQ(e.wYear, 2024);
    EXPECT_EQ(e.cMonth, 5);
    EXPECT_EQ(e.cDay, 17);
    EXPECT_EQ(e.cHour, 13);
    EXPECT_EQ(e.cMinute, 45);
    ASSERT_EQ(cnc_rdmcdfinfo(handle, 2, &e), 0);
    EXPECT_STREQ(e.szName, "O0002");
    EXPECT_EQ(e.wYear, 2023);
    EXPECT_EQ(e.cMonth, 12);
    EXPECT_EQ(e.cDay, 31);
    EXPECT_EQ(e.cHour, 23);
    EXPECT_EQ(e.cMinute, 59);
    EXPECT_EQ(card().t.access_toggles, 1) << "the walk opens the service once";
    EXPECT_TRUE(card().t.open);

    // Past the end: an empty record.
    e.cReserved[0] = 0x77;
    ASSERT_EQ(cnc_rdmcdfinfo(handle, 3, &e), 0);
    EXPECT_EQ(e.dwSize, 0u);
    EXPECT_EQ(e.wYear, 0);
    EXPECT_EQ(e.cMinute | e.cHour | e.cDay | e.cMonth, 0);
    EXPECT_STREQ(e.szName, "");
    EXPECT_EQ(e.cReserved[0], 0x77) << "bytes +10 and +11 are not written";

    ASSERT_EQ(cnc_canmcdfinfo(handle), 0);
    EXPECT_FALSE(card().t.open);
    EXPECT_EQ(card().t.access_toggles, 2);
    ASSERT_GE(card().commands.size(), 4u);
    EXPECT_EQ(card().commands[0].code, 5);
    EXPECT_EQ(card().commands[1].code, 11);
    EXPECT_EQ(card().commands[1].index, 2);
    EXPECT_EQ(card().commands.back().code, 8);
    EXPECT_EQ(card().commands[0].mode, 10);
}

TEST_F(CardTest, BadIndexesAreRefusedWithTheServiceLeftOpen) {
    CardFileEntry e{};
    for (int32_t index : {0, -2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(cnc_rdmcdfinfo(handle, index, &e), 3);
        EXPECT_TRUE(card().t.open);
    }
    EXPECT_TRUE(card().commands.empty());
    EXPECT_EQ(cnc_rdmcdfinfo(handle, -1, &e), 0);
    EXPECT_STREQ(e.szName, "O0001");
}

TEST_F(CardTest, StatusesAndDetailCodes) {
    const struct {
        int16_t status;
        uint16_t detail;
        int16_t result;
        int16_t detail_after;
        int acknowledges;
    } cases[] = {
        {-1, 8, 0, 8, 0},   {-1, 0, 0, 0, 0},   {-1, 23, 0, 23, 0}, {-1, 2, 10, 2, 1},  {-1, 16, 13, 16, 0},
        {-1, 3, 7, 3, 1},   {-1, 6, 5, 6, 1},   {-1, 19, 5, 19, 0}, {-1, 12, 13, 12, 1}, {1, 0, 13, -1, 0},
        {5, 0, -6, 99, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << "/" << c.detail);
        set_detail(99);
        card().t.fail_status = c.status;
        card().t.fail_detail = c.detail;
        const int before = card().t.acknowledges;
        EXPECT_EQ(cnc_delmcdfilebynum(handle, 1), c.result);
        EXPECT_EQ(detail(), c.detail_after);
        EXPECT_EQ(card().t.acknowledges - before, c.acknowledges);
        EXPECT_FALSE(card().t.open);
    }
}

TEST_F(CardTest, DeletesByNameAndByNumber) {
    EXPECT_EQ(cnc_delmcdfilebynum(handle, 0), 3);
    EXPECT_EQ(detail(), 6);
    EXPECT_TRUE(card().commands.empty());

    card().directory.resize(3, card().directory[0]);
    card().directory[2].name = "O0003";
    EXPECT_EQ(cnc_delmcdfilebynum(handle, 70000), 10) << "entry 4464 is not there (detail 5)";
    EXPECT_EQ(card().commands.back().code, 10);
    EXPECT_EQ(card().commands.back().index, 70000 & 0xFFFF);
    EXPECT_EQ(card().commands.back().name_length, 0u);

    ASSERT_EQ(cnc_delmcdfile(handle, "O0002"), 0);
    EXPECT_EQ(card().commands.back().code, 6);
    EXPECT_EQ(card().commands.back().name, "O0002");
    EXPECT_EQ(card().commands.back().name_length, 6u);
    ASSERT_EQ(card().directory.size(), 2u);
    EXPECT_EQ(card().directory[1].name, "O0003");
}

TEST_F(CardTest, CheckReportsFoundAndTheCloseResult) {
    uint8_t found = 7;
    ASSERT_EQ(cnc_chkmcdfile(handle, "O0001", &found), 0);
    EXPECT_EQ(found, 1);
    found = 7;
    ASSERT_EQ(cnc_chkmcdfile(handle, "NOPE", &found), 0);
    EXPECT_EQ(found, 0);
    const auto& c = card().commands;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[2].code, 1);
    EXPECT_EQ(c[3].code, 2);
}

TEST_F(CardTest, ProgramComment) {
    char comment[NCL_CARD_COMMENT_SIZE] = "x";
    ASSERT_EQ(cnc_rdmcdprgcmnt(handle, "O0001", comment), 0);
    EXPECT_STREQ(comment, "FIRST PART");
    const auto& c = card().commands;
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].code, 1);
    EXPECT_EQ(c[1].code, 3);
    EXPECT_EQ(c[1].buffer_length, 256u);
    EXPECT_EQ(c[2].code, 2);
    EXPECT_EQ(node().get_u32(sim::kFileServiceSpace, sim::kCardBlock + 24), card().buffer_length)
        << "the kept buffer length is put back";

    set_detail(42);
    EXPECT_EQ(cnc_rdmcdprgcmnt(handle, "", comment), 5);
    EXPECT_EQ(detail(), 42);
    EXPECT_EQ(c.size(), 3u);
}

TEST_F(CardTest, TextLengthFromTheControllerIsBounded) {
    // All ones would wrap to an empty text; the text asked for is 256 bytes.
    card().text_length_word = 0xFFFFFFFF;
    char comment[NCL_CARD_COMMENT_SIZE] = "x";
    ASSERT_EQ(cnc_rdmcdprgcmnt(handle, "O0001", comment), 0);
    EXPECT_STREQ(comment, "FIRST PART");
    card().text_length_word = 5;  // "%\nO00": no bracket within the length
    ASSERT_EQ(cnc_rdmcdprgcmnt(handle, "O0001", comment), 0);
    EXPECT_STREQ(comment, "");
}

TEST(CardComment, ScanOfTheSecondLine) {
    const std::string long_text = "%\nO1(" + std::string(60, 'C') + ")\n";
    const struct {
        std::string text;
        std::string comment;
    } cases[] = {
        {"%\nO1234(PART A)\nG0\n", "PART A"},
        {"%\r\nO1(A\rB)\n", "AB"},
        {"%\nO1 no bracket\n(LATER)\n", ""},
        {"%\nO1(OPEN TO THE END", "OPEN TO THE END"},
        {"no line feed (X)", ""},
        {long_text, std::string(52, 'C')},
        {"%\n(A\nB)", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char out[NCL_CARD_COMMENT_SIZE];
        std::memset(out, 'z', sizeof out);
        files::extract_program_comment(reinterpret_cast<const uint8_t*>(c.text.data()),
                                       static_cast<uint32_t>(c.text.size()), out);
        EXPECT_EQ(std::string(out), c.comment);
    }
}

TEST_F(CardTest, NamesThatDoNotFitOrNameSomethingElseAreRefused) {
    const std::string longest(NCL_CARD_NAME_SIZE - 1, 'N');
    card().directory[0].name = longest;
    uint8_t found = 0;
    ASSERT_EQ(cnc_chkmcdfile(handle, longest.c_str(), &found), 0);
    EXPECT_EQ(found, 1);
    card().commands.clear();
    const std::string refused[] = {std::string(NCL_CARD_NAME_SIZE, 'N'), "A/B", "A\\B", "..", "A\tB", "A\x7F"};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        char comment[NCL_CARD_COMMENT_SIZE];
        EXPECT_EQ(cnc_delmcdfile(handle, name.c_str()), 5);
        EXPECT_EQ(cnc_chkmcdfile(handle, name.c_str(), &found), 5);
        EXPECT_EQ(cnc_rdmcdprgcmnt(handle, name.c_str(), comment), 5);
        EXPECT_FALSE(card().t.open);
    }
    EXPECT_TRUE(card().commands.empty());
}

TEST_F(CardTest, ControllerNamesAreCutToTheRecord) {
    card().directory[0].name = std::string(50, 'L');
    CardFileEntry e{};
    ASSERT_EQ(cnc_rdmcdfinfo(handle, 1, &e), 0);
    EXPECT_EQ(std::string(e.szName), std::string(NCL_CARD_NAME_SIZE - 1, 'L'));
}

TEST_F(CardTest, WaitsEndAfterTheirBudgets) {
    const struct {
        const char* what;
        std::function<int16_t()> call;
        uint64_t budget_ms;
    } cases[] = {
        {"entry", [&] { CardFileEntry e; return cnc_rdmcdfinfo(handle, 1, &e); }, 60000},
        {"delete", [&] { return cnc_delmcdfile(handle, "O0001"); }, 30000},
        {"listing end", [&] { return cnc_canmcdfinfo(handle); }, 3000},
    };
    card().t.command.never = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t r = 0;
        const uint64_t t = elapsed([&] { r = c.call(); });
        EXPECT_EQ(r, 13);
        EXPECT_EQ(detail(), -2);
        EXPECT_LE(t, c.budget_ms + 3000);
        EXPECT_GE(t, c.budget_ms - 100);
        // The next call finds the command still outstanding.
        EXPECT_EQ(cnc_canmcdfinfo(handle), 13);
        EXPECT_EQ(detail(), -1);
        card().t.command.never = false;
        card().t.command_polls = 0;
        CardFileEntry e;
        cnc_rdmcdfinfo(handle, 1, &e);  // reads the answer word: the controller catches up
        card().t.command.never = true;
    }
}

TEST_F(CardTest, AccessAnsweredLateOrNever) {
    card().t.access.after_polls = 10;
    CardFileEntry e{};
    EXPECT_EQ(cnc_rdmcdfinfo(handle, 1, &e), 0);
    EXPECT_EQ(cnc_canmcdfinfo(handle), 0);
    card().t.access.never = true;
    const uint64_t t = elapsed([&] { EXPECT_EQ(cnc_rdmcdfinfo(handle, 1, &e), 13); });
    EXPECT_EQ(detail(), -2);
    EXPECT_EQ(t, 92u * 32);
    // The toggles are now out of step.
    EXPECT_EQ(cnc_rdmcdfinfo(handle, 1, &e), 13);
    EXPECT_EQ(detail(), -1);
}

TEST_F(CardTest, CommentReadsOfTwoHandlesLeaveTheControllersBufferLength) {
    const uint32_t length_at = sim::kCardBlock + 24;
    const uint32_t own = card().buffer_length;
    card().t.command.after_polls = 1;  // each command waits one poll
    // The first reader is held while its read has the length at 256, until
    // the second has read that length (or has had time to).
    std::mutex m;
    std::condition_variable cv;
    bool first_in_read = false, second_read_length = false;
    std::thread::id first_id;
    lib->clock.watch = [&](uint64_t) {
        if (std::this_thread::get_id() != first_id) return;
        {
            std::lock_guard<std::recursive_mutex> c(ctrl().mu);
            if (node().get_u32(sim::kFileServiceSpace, length_at) == own) return;
        }
        std::unique_lock<std::mutex> l(m);
        if (first_in_read) return;
        first_in_read = true;
        cv.notify_all();
        cv.wait_for(l, std::chrono::milliseconds(500), [&] { return second_read_length; });
    };
    ctrl().after_read = [&](sim::Controller&, const sim::Transfer& t) {
        if (t.address != sim::link_address(sim::kFileServiceSpace, length_at)) return;
        std::lock_guard<std::mutex> l(m);
        if (first_in_read) second_read_length = true;
        cv.notify_all();
    };
    char comments[2][NCL_CARD_COMMENT_SIZE] = {};
    int16_t results[2] = {99, 99};
    auto reader = [&](int i) {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) return;
        results[i] = cnc_rdmcdprgcmnt(h, "O0001", comments[i]);
        cnc_freelibhndl(h);
    };
    std::thread first([&] {
        {
            std::lock_guard<std::mutex> l(m);
            first_id = std::this_thread::get_id();
        }
        reader(0);
    });
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return first_in_read; });
    }
    std::thread second(reader, 1);
    first.join();
    second.join();
    lib->clock.watch = nullptr;
    ctrl().after_read = nullptr;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_STREQ(comments[i], "FIRST PART") << i;
    }
    EXPECT_EQ(node().get_u32(sim::kFileServiceSpace, length_at), own);
}

TEST_F(CardTest, HeldLock) {
    uint16_t other = open();
    {
        LibHandle* o = testsupport::record(other);
        ASSERT_EQ(frame::lock_resource(o, 0x8003), 0);
        EXPECT_EQ(cnc_canmcdfinfo(handle), 13) << "another handle of this thread holds the lock";
        EXPECT_EQ(detail(), -1);
        frame::unlock_resource(o, 0x8003);
    }
    cnc_freelibhndl(other);
    EXPECT_EQ(card().t.access_toggles, 0);
}

}  // namespace
}  // namespace files_test
