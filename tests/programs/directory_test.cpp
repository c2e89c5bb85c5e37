// The program directory: streams of tagged items in batches, the legacy
// text, and item streams the library must not trust.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/programs/programs_fixture.h"

namespace {

using programs_test::ProgramsTest;

class DirectoryTest : public ProgramsTest {
   protected:
    void fill(uint32_t n) {
        for (uint32_t i = 1; i <= n; ++i) store().add_program(0, i * 10, "C" + std::to_string(i), 100 + i);
    }
    std::vector<uint32_t> asked() {
        std::vector<uint32_t> out;
        for (const auto& c : requests())
            if (c.command == 0x2071) out.push_back(c.args[1]);
        return out;
    }
};

TEST_F(DirectoryTest, RecordsComeInStreamsOf42) {
    fill(150);
    CncProgramDirectoryRecord records[100];
    uint32_t top = 0;
    int16_t count = 100;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 2, &top, &count, records), 0);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(top, 10u);
    EXPECT_EQ(asked(), (std::vector<uint32_t>{42, 42, 16}));
    EXPECT_EQ(requests()[0].args[0], 1u);  // start 0 is sent as 1
    EXPECT_EQ(requests()[1].args[0], 421u);
    EXPECT_EQ(requests()[0].args[2], 2u);
    EXPECT_EQ(records[99].dwNumber, 1000u);
    EXPECT_STREQ(records[99].szComment, "(C100)");
    EXPECT_EQ(records[99].dwSize, 200u);
}

TEST_F(DirectoryTest, AShortBatchEndsTheList) {
    fill(62);
    CncProgramDirectoryRecord records[100];
    uint32_t top = 5;
    int16_t count = 100;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 0, &top, &count, records), 0);
    EXPECT_EQ(count, 62);
    EXPECT_EQ(asked(), (std::vector<uint32_t>{42, 42}));

    // Ending right after a full batch: the next answers "no more".
    store().programs[0].resize(42);
    clear_requests();
    count = 100;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 0, &top, &count, records), 0);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(asked(), (std::vector<uint32_t>{42, 42}));

    store().programs[0].clear();
    top = 1;
    count = 5;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 0, &top, &count, records), 3);
    EXPECT_EQ(count, 5);
}

TEST_F(DirectoryTest, TypesAndFieldsByExport) {
    fill(3);
    store().programs[0][0].date[0] = 2026;
    store().programs[0][0].date[5] = 7;
    CncProgramDirectoryRecord records[3];
    std::memset(records, 0xCD, sizeof records);
    uint32_t top = 0;
    int16_t count = 3;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 3, &top, &count, records), 4);
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 0, &top, &count, records), 0);
    EXPECT_EQ(records[0].dwNumber, 10u);
    EXPECT_EQ(records[0].dwSize, 0xCDCDCDCDu);  // not filled for type 0
    EXPECT_EQ(records[0].szComment[0], char(0xCD));

    const struct {
        int form;
        int16_t type;
        uint32_t sent;
    } sent[] = {{3, 0, 0}, {3, 1, 1}, {3, 2, 3}, {4, 0, 10}, {4, 1, 11}, {4, 2, 13}};
    for (const auto& c : sent) {
        CncProgramDirectoryDatedRecord dated[3] = {};
        clear_requests();
        count = 3;
        top = 0;
        const int16_t result = c.form == 3 ? cnc_rdprogdir3(handle, c.type, &top, &count, dated)
                                           : cnc_rdprogdir4(handle, c.type, 0, &count, dated);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(requests()[0].args[2], c.sent) << c.form << " " << c.type;
        if (c.type == 2) {
            EXPECT_EQ(dated[0].wDate[0], 2026);
            EXPECT_EQ(dated[0].wDate[5], 7);
            EXPECT_EQ(dated[0].dwSize, 101u);
        }
    }

    int16_t top16 = 15;
    count = 3;
    EXPECT_EQ(cnc_rdprogdir2(handle, 1, &top16, &count, records), 0);
    EXPECT_EQ(top16, 20);
    EXPECT_EQ(count, 2);

    store().programs[0][0].time = "1:02:03";
    store().programs[0][0].comment = std::string(60, 'X');
    CncProgramDirectoryTimeRecord timed[3] = {};
    top = 0;
    count = 3;
    EXPECT_EQ(cnc_rdprgdirtime(handle, &top, &count, timed), 0);
    EXPECT_EQ(requests().back().args[2], 4u);
    EXPECT_EQ(std::string(timed[0].szComment), "(" + std::string(48, 'X') + ")");
    EXPECT_STREQ(timed[0].szTime, "(1:02:03)");
}

TEST_F(DirectoryTest, StartAndCountAreChecked) {
    CncProgramDirectoryRecord records[2];
    uint32_t top = 100000000;
    int16_t count = 1;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 0, &top, &count, records), 3);
    count = 0;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 0, &top, &count, records), 2);
    EXPECT_TRUE(requests().empty());
}

TEST_F(DirectoryTest, LegacyTextOfTheDirectory) {
    store().add_program(0, 1, "A");
    store().add_program(0, 12, "BC", 77);
    char text[64];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(cnc_rdprogdir(handle, 1, 0, 9999, sizeof text, text), 0);
    EXPECT_EQ(std::string(text, 17), "%\nO1(A)\nO12(BC)\n%");
    EXPECT_EQ(text[17], '#');  // no NUL after the end
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(cnc_rdprogdiro8(handle, 2, 1, 11, sizeof text, text), 0);
    EXPECT_EQ(std::string(text, 7), "O1(A)0%");
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(cnc_rdprogdir(handle, 0, 0, 9999, sizeof text, text), 0);
    EXPECT_EQ(std::string(text, 7), "O1O12%#");

    std::memset(text, '#', sizeof text);
    EXPECT_EQ(cnc_rdprogdir(handle, 1, 0, 9999, 8, text), 2);  // "%\nO1(A)\n" needs 9
    EXPECT_EQ(std::string(text, 2), "%#");
    EXPECT_EQ(cnc_rdprogdir(handle, 1, 0, 9999, 14, text), 2);
    EXPECT_EQ(std::string(text, 9), "%\nO1(A)\n%");

    EXPECT_EQ(cnc_rdprogdir(handle, 3, 0, 9999, 8, text), 4);
    EXPECT_EQ(cnc_rdprogdir(handle, 0, 0, 9999, 0, text), 2);
    EXPECT_EQ(cnc_rdprogdir(handle, 0, 5, 4, 8, text), 3);
    store().programs[0].clear();
    EXPECT_EQ(cnc_rdprogdir(handle, 0, 0, 9999, 8, text), 3);
}

TEST_F(DirectoryTest, ItemsThatCannotBeFramedEndTheStream) {
    fill(3);
    CncProgramDirectoryRecord records[3];
    for (int bad : {0, 3, 81, 0xFFFF}) {
        SCOPED_TRACE(bad);
        store().directory_bad_length = bad;
        store().directory_bad_item = 5;
        uint32_t top = 0;
        int16_t count = 3;
        EXPECT_EQ(cnc_rdprogdir2o8(handle, 1, &top, &count, records), -7);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(top, 0u);
        // The mailbox is free again for the next call.
        store().directory_bad_length = -1;
        EXPECT_EQ(cnc_rdprogdir2o8(handle, 1, &top, &count, records), 0);
    }
}

TEST_F(DirectoryTest, PartialChunksAndADirectoryThatDoesNotMoveOn) {
    fill(50);
    store().directory_rate = 3;
    store().directory_every = 40;
    CncProgramDirectoryRecord records[50];
    uint32_t top = 0;
    int16_t count = 50;
    ctrl().clear_log();
    ctrl().logging = true;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 1, &top, &count, records), 0);
    ctrl().logging = false;
    EXPECT_EQ(count, 50);
    EXPECT_STREQ(records[49].szComment, "(C50)");
    // The reader paused 3 ms whenever the controller had nothing ready yet.
    size_t pauses = 0;
    for (const sim::Transfer& t : ctrl().log) pauses += t.op == sim::Op::Sleep && t.length == 3;
    EXPECT_GT(pauses, 0u);

    store().directory_rate = 64;
    store().directory_every = 1;
    store().directory_repeat = 1;
    count = 50;
    EXPECT_EQ(cnc_rdprogdir2o8(handle, 1, &top, &count, records), -7);
    char text[4096];
    EXPECT_EQ(cnc_rdprogdir(handle, 0, 0, 9999, sizeof text, text), -7);
}

}  // namespace
