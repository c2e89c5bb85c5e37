// The MDI program: its text both ways, its pointer and its state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/editing/edit_fixture.h"

namespace {

using edit_test::EditTest;

TEST_F(EditTest, MdiTextRead) {
    char text[1000];
    int16_t length = 254;
    EXPECT_EQ(cnc_rdmdiprog(handle, &length, text), 2);
    length = -1;
    EXPECT_EQ(cnc_rdmdiprog(handle, &length, text), 2);
    EXPECT_TRUE(requests().empty());

    edit().mdi_text = "G00X10;";
    length = 1000;
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(cnc_rdmdiprog(handle, &length, text), 0);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(std::string(text, 8), "G00X10;#");  // no NUL added

    edit().mdi_answer.assign(300, 'A');
    length = 1000;
    ASSERT_EQ(cnc_rdmdiprog(handle, &length, text), 0);
    EXPECT_EQ(length, 255);
    EXPECT_EQ(text[255], '#');
    edit().mdi_answer.assign(1025, 'A');
    length = 1000;
    EXPECT_EQ(cnc_rdmdiprog(handle, &length, text), -7);
    EXPECT_EQ(length, 1000);

    // While the path runs the controller answers 12: an empty text.
    edit().mdi_status = 41;
    length = 1000;
    ASSERT_EQ(cnc_rdmdiprog(handle, &length, text), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(EditTest, MdiTextWrite) {
    const std::string long_text(256, 'G');
    EXPECT_EQ(cnc_wrmdiprog(handle, 256, long_text.c_str()), 2);
    EXPECT_EQ(cnc_wrmdiprog(handle, 0, ""), 2);
    EXPECT_EQ(cnc_wrmdiprog(handle, -1, ""), 2);
    EXPECT_TRUE(requests().empty());
    ASSERT_EQ(cnc_wrmdiprog(handle, 8, "G00X10;%"), 0);
    const sim::MailboxCall& r = requests().back();
    EXPECT_EQ(r.command, 0x2025);
    EXPECT_EQ(r.count, 8);
    EXPECT_EQ(r.payload, (std::vector<uint8_t>{'G', '0', '0', 'X', '1', '0', ';', 0}));
    EXPECT_EQ(edit().mdi_text, "G00X10;");

    // The transfer-channel selector allows 500 characters.
    sim::table_put_u16(node(), 153, 0, 1);
    const std::string wide(500, 'G');
    EXPECT_EQ(cnc_wrmdiprog(handle, 256, long_text.c_str()), 0);
    EXPECT_EQ(cnc_wrmdiprog(handle, 500, wide.c_str()), 0);
    EXPECT_EQ(requests().back().count, 501);
    EXPECT_EQ(cnc_wrmdiprog(handle, 501, (wide + "G").c_str()), 2);
}

TEST_F(EditTest, MdiPointerAndState) {
    edit().active = {"//CNC_MEM/O12", 345};
    MdiPointerRecord record;
    std::memset(&record, 0xEE, sizeof record);
    ASSERT_EQ(cnc_rdmdipntro8(handle, &record), 0);
    EXPECT_EQ(record.dwProgram, 0xFFFFFFFFu);
    EXPECT_EQ(record.dwPointer, 345u);
    EXPECT_EQ(record.dwZero, 0u);
    EXPECT_EQ(record.dwPointer2, 345u);

    edit().active = {"MDI", 20};
    ASSERT_EQ(cnc_rdmdipntro8(handle, &record), 0);
    EXPECT_EQ(record.dwProgram, 0u);
    EXPECT_EQ(record.dwPointer, 20u);
    MdiPointerRecord16 narrow;
    std::memset(&narrow, 0xEE, sizeof narrow);
    ASSERT_EQ(cnc_rdmdipntr(handle, &narrow), 0);
    EXPECT_EQ(narrow.sProgram, 0);
    EXPECT_EQ(narrow.cUnused0[0], 0xEE);
    EXPECT_EQ(narrow.dwPointer, 20u);
    EXPECT_EQ(narrow.sZero, 0);
    EXPECT_EQ(narrow.cUnused8[1], 0xEE);
    EXPECT_EQ(narrow.dwPointer2, 20u);

    sim::table_put_u16(node(), 109, 0, 0x0004);
    uint16_t state = 0;
    ASSERT_EQ(cnc_rdmdiprgstat(handle, &state), 0);
    EXPECT_EQ(state, 4);
    ASSERT_EQ(cnc_rdmdipntro8(handle, &record), 0);
    EXPECT_EQ(record.dwPointer, 0u);  // state bit 2: the pointer reads 0

    ASSERT_EQ(cnc_wrmdipntr(handle, 77), 0);
    EXPECT_EQ(text_at(requests().back(), 0, 244), "MDI");
    EXPECT_EQ(requests().back().args[1], 77u);

    // While the path runs.
    status(edit_test::kStatusWord, 1);
    clear_requests();
    EXPECT_EQ(cnc_rdmdiprgstat(handle, &state), 12);
    EXPECT_EQ(cnc_rdmdipntro8(handle, &record), 12);
    EXPECT_EQ(cnc_wrmdipntr(handle, 1), 12);
    EXPECT_TRUE(requests().empty());
}

}  // namespace
