// Identification fields, the ftrq readers, servo tuning statuses, and the
// results the controller's answer statuses give for the family's commands.
#include <gtest/gtest.h>

#include "src/frame/guard.h"
#include "tests/diagnosis/servo_fixture.h"

namespace {

using servotest::ServoSetup;
using servotest::ServoTest;

TEST_F(ServoTest, IdentificationFieldsFollowTheFieldRule) {
    start();
    std::vector<uint8_t> answer(129, 0);
    std::memset(answer.data(), 'A', 20);         // field 1 full, no zero byte
    std::memcpy(answer.data() + 20, "BC\0XY", 5);  // field 2: bytes after the zero are dropped
    std::memset(answer.data() + 117, 'Z', 12);   // the last field full
    ssim->servo_ids[{3, 4}] = answer;
    ServoIdRecord rec;
    std::memset(&rec, 0x55, sizeof rec);
    ASSERT_EQ(cnc_rdservoid(handle, 3, 4, &rec), 0);
    // A full field carries no zero byte, so it has to be read with its width, here 20; treated as
    // a C string it would run on into the bytes that follow.
    EXPECT_EQ(std::string(rec.szField1, 20), std::string(20, 'A'));
    // The record was filled with 0x55, so the eight zeros after BC show that the reader clears the
    // field to its full width of 10 and drops the X and Y.
    EXPECT_EQ(std::string(rec.szField2, 10), std::string("BC\0\0\0\0\0\0\0\0", 10));
    EXPECT_EQ(std::string(rec.szField8, 12), std::string(12, 'Z'));
    EXPECT_EQ(rec.szField3[0], 0);

    // A failed read leaves the caller's record alone.
    ssim->status[0x1098] = 3;
    std::memset(&rec, 0x55, sizeof rec);
    EXPECT_EQ(cnc_rdservoid(handle, 3, 4, &rec), 1);
    EXPECT_EQ(static_cast<uint8_t>(rec.szField1[0]), 0x55);
}

TEST_F(ServoTest, SpindleIdentificationWritesTheWidthsItReads) {
    start();
    SpindleIdRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::memset(rec.szField3, 'C', sizeof rec.szField3);
    std::memset(rec.szField4, 'D', sizeof rec.szField4);
    std::memcpy(rec.szField5, "E\0junk", 6);
    clear_log();
    ASSERT_EQ(cnc_wrfromspindleid(handle, 2, &rec), 0);
    ASSERT_EQ(log().size(), 1u);
    const std::vector<uint8_t>& p = log()[0].payload;
    ASSERT_EQ(p.size(), 128u);
    // Fields 3, 4 and 5 start at payload bytes 30, 50 and 60. The offsets are checked on the
    // payload itself because the read back below would also pass if write and read were shifted
    // alike.
    EXPECT_EQ(std::string(p.begin() + 30, p.begin() + 50), std::string(20, 'C'));
    EXPECT_EQ(std::string(p.begin() + 50, p.begin() + 60), std::string(10, 'D'));
    // The bytes after the zero in the caller's field go out as zeros, so leftovers in that field
    // do not reach the controller.
    EXPECT_EQ(std::string(p.begin() + 60, p.begin() + 66), std::string("E\0\0\0\0\0", 6));
    SpindleIdRecord back;
    ASSERT_EQ(cnc_rdfromspindleid(handle, 2, &back), 0);
    EXPECT_EQ(std::string(back.szField3, 20), std::string(20, 'C'));
    EXPECT_EQ(std::string(back.szField4, 10), std::string(10, 'D'));
}

TEST_F(ServoTest, FtrqReadersCheckTheSlotAndTheParameters) {
    start();
    // Slot 0: width code 1, size code 3, 5 stored from 0x400000; slot 1: none stored.
    struct Case {
        const char* what;
        ServoSetup setup;
        int16_t slot;
        int16_t result;
        int16_t count_result;  // the store count's reader does not look at the presence byte
    };
    ServoSetup off;
    off.ftrq = false;
    ServoSetup no_slot1;
    no_slot1.ftrq_slot1 = false;
    ServoSetup absent;
    absent.before_open = [](sim::NodeSim& n, sim::ServoSim&) { sim::remove_table(n, 171); };
    ServoSetup slot1_missing;
    slot1_missing.before_open = [](sim::NodeSim& n, sim::ServoSim&) {
        sim::put_ftrq(n, 0, 0, sim::FtrqSlot{1, 3, 0x400000, true, 5}, sim::FtrqSlot{});
    };
    // With parameter 9985 bit 0 clear, slot 0 fails with 6. Parameter 6350 bit 2 matters for slot
    // 1 alone: with it clear, slot 1 gives 9 while slot 0 still gives 0.
    const Case cases[] = {
        {"slot 2", {}, 2, 5, 5},
        {"slot -1", {}, -1, 5, 5},
        {"9985 bit 0 clear", off, 0, 6, 6},
        {"6350 bit 2 clear, slot 1", no_slot1, 1, 9, 9},
        {"6350 bit 2 clear, slot 0", no_slot1, 0, 0, 0},
        {"slot 1 not present", slot1_missing, 1, 5, 5},
        {"table 171 absent", absent, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parameters and tables are installed during start, so each row needs its own; start
        // frees the handle of the previous row first.
        start(c.setup);
        FtrqInfo info{9, 9, 9, 9};
        uint32_t count = 77;
        uint16_t size = 77;
        uint32_t address = 77;
        EXPECT_EQ(cnc_rdftrq_info(handle, c.slot, &info), c.result);
        EXPECT_EQ(cnc_rdftrq_storecount(handle, c.slot, &count), c.count_result);
        EXPECT_EQ(cnc_rdftrq_data(handle, c.slot, 1, &size, &address), c.result);
        if (c.result != 0) {
            EXPECT_EQ(info.cPresent, 9);
            EXPECT_EQ(size, 77);
        }
    }
    start();
    FtrqInfo info{};
    ASSERT_EQ(cnc_rdftrq_info(handle, 0, &info), 0);
    EXPECT_EQ(info.cPresent, 1);
    // The width code 1 is turned into 16, while the size code is passed on as stored.
    EXPECT_EQ(info.cWidth, 16);
    EXPECT_EQ(info.cSizeCode, 3);
    EXPECT_EQ(info.cReserved, 0);
}

TEST_F(ServoTest, FtrqRecordAddressesFollowTheSizeCode) {
    start();
    uint16_t size = 77;
    uint32_t address = 77;
    EXPECT_EQ(cnc_rdftrq_data(handle, 0, 1, &size, &address), 0);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(address, 0x400000u);
    EXPECT_EQ(cnc_rdftrq_data(handle, 0, 5, &size, &address), 0);
    // Record n lies at the base plus (n - 1) times the record size, so record 5 is 4 x 8 = 32
    // bytes past 0x400000. Numbers run from 1 to the store count of 5, so 0, 6 and -1 are refused
    // with 3 and size keeps its value.
    EXPECT_EQ(address, 0x400000u + 32);
    for (int32_t n : {0, 6, -1}) {
        size = 77;
        EXPECT_EQ(cnc_rdftrq_data(handle, 0, n, &size, &address), 3) << n;
        EXPECT_EQ(size, 77);
    }
    // Slot 1 has no stored records: size 0 and address 0 whatever the number.
    for (int32_t n : {0, 1, 1000}) {
        size = 77;
        address = 77;
        EXPECT_EQ(cnc_rdftrq_data(handle, 1, n, &size, &address), 0);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(address, 0u);
    }
    // Sizes do not simply double with the code: 3 and 4 both mean 8 bytes, and code 5 gives size 0
    // with the bare base address and still result 0. For code 2, record 3 is at 0x1000 + 2 x 4 =
    // 0x1008.
    struct {
        uint8_t code;
        uint16_t size;
    } codes[] = {{1, 2}, {2, 4}, {4, 8}, {5, 0}};
    for (const auto& c : codes) {
        // The slot data changes while the handle is open and the next call sees it, so the reader
        // looks at the table at call time and does not rely on a copy from the open.
        sim::put_ftrq(node(), 0, 1, sim::FtrqSlot{0, c.code, 0x1000, true, 3}, sim::FtrqSlot{});
        EXPECT_EQ(cnc_rdftrq_data(handle, 0, 3, &size, &address), 0);
        EXPECT_EQ(size, c.size) << int(c.code);
        EXPECT_EQ(address, 0x1000u + 2u * c.size);
    }
    // A slot whose store-count address is 0 counts nothing.
    sim::put_ftrq(node(), 0, 1, sim::FtrqSlot{0, 3, 0x1000, false, 3}, sim::FtrqSlot{});
    uint32_t count = 77;
    EXPECT_EQ(cnc_rdftrq_storecount(handle, 0, &count), 0);
    EXPECT_EQ(count, 0u);
}

// The tuning word of node axis `axis` (data table 193 names where it lies).
void put_tuning_word(sim::NodeSim& node, int axis, uint16_t word) {
    // Table 193 has 8 bytes per axis with the address of the word in the second four, so the
    // address for axis 1 is read at 8 + 4 = 12. It is then split into memory space and offset, the
    // form put_u16 takes.
    const uint32_t at = sim::table_get_u32(node, 193, 8u * static_cast<uint32_t>(axis) + 4);
    node.put_u16(sim::space_of(at), sim::offset_of(at), word);
}

TEST_F(ServoTest, TuningStatusPerAxis) {
    ServoSetup four;
    four.axes = 4;
    four.tuning_selected = {0x40, 0x40, 0x40, 0};
    start(four);
    put_tuning_word(node(), 0, 0x0600);  // both bits: the first wins
    put_tuning_word(node(), 1, 0x0400);
    int16_t length = 2 * 32;
    uint16_t status[32];
    std::fill(std::begin(status), std::end(status), 0xEEEE);
    ASSERT_EQ(cnc_rdsvgtungstat(handle, &length, status), 0);
    EXPECT_EQ(length, 8);
    // The axes show four different states. 0x0600 holds both 0x0200 and 0x0400 and gives 2, 0x0400
    // alone gives 3, a selected axis whose word was not set here gives 1, and an axis with
    // parameter 2420 at 0 gives 0.
    EXPECT_EQ(status[0], 2);
    EXPECT_EQ(status[1], 3);
    EXPECT_EQ(status[2], 1);
    EXPECT_EQ(status[3], 0);
    EXPECT_EQ(status[4], 0xEEEE);

    start();
    length = 2 * 32;
    ASSERT_EQ(cnc_rdsvgtungstat(handle, &length, status), 0);
    EXPECT_EQ(length, 6);
    // The length is in bytes and must cover 32 words whatever the number of axes: 63 is refused
    // with 2 though three axes fill just 6. On success the length comes back as 2 bytes per axis.
    length = 2 * 32 - 1;
    EXPECT_EQ(cnc_rdsvgtungstat(handle, &length, status), 2);
    EXPECT_EQ(length, 63);
}

// Answer statuses of the family's commands and the results they give.
TEST_F(ServoTest, AnswerStatusesGiveTheCommandsResults) {
    start();
    static VrexAmpRecord amps[2];
    static VrexAxisRecord axes[2];
    static const uint16_t numbers[2] = {1, 2};
    static ServoIdRecord sid;
    static int16_t count;
    static const int16_t flags[10] = {};
    struct Case {
        uint16_t command;
        uint16_t status;
        int16_t word1, word2;
        std::function<int16_t(uint16_t)> call;
        int16_t result;
        int16_t detail_number = -1;  // -1: not checked
        int16_t detail_data = -1;
    };
    auto amp = [](uint16_t hd) {
        count = 1;
        return cnc_rdvrex_amp(hd, 1, 1, &count, amps);
    };
    auto axis = [](uint16_t hd) {
        count = 1;
        return cnc_rdvrex_axis(hd, 1, &count, axes);
    };
    auto axis_num = [](uint16_t hd) { return cnc_wrvrex_axis_num(hd, 1, 3, 2, numbers); };
    auto axis_write = [](uint16_t hd) { return cnc_wrvrex_axis(hd, 2, 0, 1, axes); };
    // A status has no fixed meaning across commands: 6 gives 4 for 0x1063, 2 for 0x207D and -6 for
    // 0x1065. Where results are equal the detail number can tell them apart: for 0x219C, statuses
    // 9 and 40 both give 5, with details 2 and 1. In the 0x207C row with status 9, details 1 and 3
    // match the line and first number of the call, the answer words being 0; for 0x21AC, detail 17
    // is the first answer word.
    const Case cases[] = {
        {0x1063, 4, 0, 0, amp, 3},
        {0x1063, 5, 0, 0, amp, 2},
        {0x1063, 6, 0, 0, amp, 4},
        {0x1063, 9, 0, 0, amp, 5},
        {0x1065, 6, 0, 0, axis, -6},
        {0x207C, 4, 0, 0, axis_num, 3},
        {0x207C, 6, 0, 0, axis_num, 4},
        {0x207C, 9, 0, 0, axis_num, 5, 1, 3},
        {0x207D, 4, 0, 0, axis_write, 3},
        {0x207D, 5, 0, 0, axis_write, 4},
        {0x207D, 6, 0, 0, axis_write, 2},
        {0x207D, 9, 7, 5, axis_write, 5, 7, 7},
        {0x207E, 4, 0, 0, [](uint16_t hd) { return cnc_vrex_autoset(hd, 1); }, 4},
        {0x207F, 5, 0, 0, [](uint16_t hd) { return cnc_vrex_reset(hd, 1); }, -6},
        {0x1098, 4, 0, 0, [](uint16_t hd) { return cnc_rdservoid(hd, 1, 1, &sid); }, -6},
        {0x20F9, 6, 0, 0, [](uint16_t hd) { return cnc_wrfromservoid(hd, 1, &sid); }, -6},
        {0x219E, 5, 0, 0, [](uint16_t hd) { return cnc_clrfromsvspid(hd); }, -6},
        {0x219C, 9, 0, 0, [](uint16_t hd) { return cnc_ftrq_from_load(hd); }, 5, 2},
        {0x219C, 40, 0, 0, [](uint16_t hd) { return cnc_ftrq_from_load(hd); }, 5, 1},
        {0x219B, 4, 0, 0, [](uint16_t hd) { return cnc_ftrq_from_save(hd); }, -6},
        {0x21AC, 24, 17, 0, [](uint16_t hd) { return cnc_reqsvgtung(hd, 1); }, 13, 17},
        {0x21A5, 23, 0, 0, [](uint16_t hd) { return cnc_clrptdata(hd); }, 8},
        {0x21A5, 39, 0, 0, [](uint16_t hd) { return cnc_clrptdata(hd); }, 2},
        {0x21A6, 23, 0, 0, [](uint16_t hd) { return cnc_ptlink(hd, 1); }, 8},
        {0x21A6, 39, 0, 0, [](uint16_t hd) { return cnc_ptlink(hd, 1); }, 2},
        {0x10C1, 4, 0, 0, [](uint16_t hd) { return cnc_startptcnv(hd, flags); }, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command << " status " << std::dec << c.status);
        // Clearing first leaves a single command with a forced status, so the status of an earlier
        // row cannot affect this one.
        ssim->status.clear();
        ssim->status[c.command] = c.status;
        ssim->words[c.command] = {c.word1, c.word2};
        EXPECT_EQ(c.call(handle), c.result);
        uint16_t number = 0, data = 0;
        frame::get_detail_error(h(), &number, &data);
        if (c.detail_number >= 0) {
            EXPECT_EQ(number, c.detail_number);
        }
        if (c.detail_data >= 0) {
            EXPECT_EQ(data, c.detail_data);
        }
    }
}

}  // namespace
