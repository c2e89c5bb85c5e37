// Programs by number: number limits, the MDI program and the names sent.
#include <gtest/gtest.h>

#include "sim/model.h"
#include "tests/programs/programs_fixture.h"

namespace {

using programs_test::ProgramsTest;

TEST_F(ProgramsTest, NewProgramNumbersStayInsideThePathsWidth) {
    const struct {
        bool eight;
        uint32_t number;
        int16_t result;
        const char* sent;
    } cases[] = {{false, 0, 3, nullptr},          {false, 10000, 3, nullptr},
                 {false, 9999, 0, "O9999"},        {true, 99999999, 0, "O99999999"},
                 {true, 100000000, 3, nullptr},    {true, 10000, 0, "O10000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        eight_digits(c.eight);
        clear_requests();
        EXPECT_EQ(cnc_newprog(handle, c.number), c.result);
        if (c.sent == nullptr) {
            EXPECT_TRUE(requests().empty());
            continue;
        }
        ASSERT_EQ(requests().size(), 1u);
        EXPECT_EQ(requests()[0].command, 0x207A);
        EXPECT_EQ(requests()[0].flags & 0xE0, 0x20);
        EXPECT_EQ(text_at(requests()[0], 0, 244), c.sent);
    }
}

TEST_F(ProgramsTest, CopyAndRenameCheckTheDestinationOnly) {
    for (uint32_t bad : {0u, 10000u}) {
        EXPECT_EQ(cnc_copyprog(handle, 1, bad), 5);
        EXPECT_EQ(detail(), 2);
        EXPECT_EQ(cnc_renameprog(handle, 1, bad), 5);
        EXPECT_EQ(detail(), 2);
    }
    EXPECT_TRUE(requests().empty());
    store().add_program(0, 1);
    EXPECT_EQ(cnc_copyprog(handle, 0xFFFFFFFF, 20), 3);  // the store has no MDI program
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(text_at(requests()[0], 0, 256), "O20");
    EXPECT_EQ(text_at(requests()[0], 256, 256), "MDI");
    EXPECT_EQ(cnc_renameprog(handle, 1, 2), 0);
    EXPECT_EQ(text_at(requests()[1], 0, 32), "O2");
    EXPECT_EQ(text_at(requests()[1], 32, 244), "O1");
    EXPECT_NE(store().find_number(0, 2), nullptr);
}

TEST_F(ProgramsTest, MdiProgramCannotBeCreated) {
    // The path's status word at +12 of its status block decides.
    sim::NodeSim& node = ctrl().nodes[0];
    sim::table_put_u32(node, 1, 12, 1);
    EXPECT_EQ(cnc_newprog(handle, 0xFFFFFFFF), 12);
    sim::table_put_u32(node, 1, 12, 0);
    EXPECT_EQ(cnc_newprog(handle, 0xFFFFFFFF), 5);
    EXPECT_EQ(detail(), 4);
    EXPECT_TRUE(requests().empty());
}

TEST_F(ProgramsTest, SearchDeleteAndCondenseByNumber) {
    store().add_program(0, 1234);
    EXPECT_EQ(cnc_search(handle, 1234), 0);
    EXPECT_EQ(requests().back().args[0], 1234u);
    EXPECT_EQ(cnc_search(handle, -1), 3);
    EXPECT_EQ(requests().back().args[0], 0xFFFFFFFFu);
    EXPECT_EQ(cnc_delete(handle, 1234), 0);
    EXPECT_EQ(store().find_number(0, 1234), nullptr);
    clear_requests();
    EXPECT_EQ(cnc_condense(handle, 0, 5), 0);
    EXPECT_EQ(cnc_condense(handle, 3, 5), 4);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(cnc_condense(handle, 2, 5), 0);
    EXPECT_EQ(requests().back().args[0], 1u);
    EXPECT_EQ(requests().back().payload, std::vector<uint8_t>(244, 0));
}

TEST_F(ProgramsTest, DeleteAllEmptiesTheMemoryOrOneFolder) {
    store().add_program(0, 1);
    store().current_folder = "//CNC_MEM/USER/LIB/";
    store().add_program(0, 2);
    EXPECT_EQ(cnc_pdf_delall(handle, 7, "//CNC_MEM/USER/LIB/"), 0);
    EXPECT_EQ(requests().back().args[0], 1u);
    EXPECT_EQ(store().programs[0].size(), 1u);
    EXPECT_EQ(cnc_delall(handle), 0);
    EXPECT_EQ(requests().back().args[0], 0u);
    EXPECT_EQ(requests().back().payload, std::vector<uint8_t>(244, 0));
    EXPECT_TRUE(store().programs[0].empty());
}

}  // namespace
