// Item memory by request, bus memory, the C-executor SRAM and the file-SRAM
// areas.
#include <gtest/gtest.h>

#include <vector>

#include "sim/model.h"
#include "tests/memory/memory_fixture.h"

namespace {

using namespace memtest;

TEST_F(MemoryTest, ItemReadsGoInBatchesOf128) {
    for (uint32_t i = 0; i < 300; ++i) {
        mem().items[0x1000 + 2 * i] = static_cast<uint8_t>(i);
        mem().items[0x1000 + 2 * i + 1] = static_cast<uint8_t>(i >> 8);
    }
    std::vector<uint16_t> words(300);
    clear_log();
    ASSERT_EQ(cnc_rdcncmem(handle, 1, 0x1000, 300, words.data()), 0);
    ASSERT_EQ(log().size(), 3u);
    const uint32_t want[3][3] = {{0x1000, 128, 1}, {0x1100, 128, 1}, {0x1200, 44, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log()[i].command, 0x100A);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(log()[i].args[k], want[i][k]);
    }
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[299], 299);
    // A short answer ends the read; nothing is stored past what came.
    mem().short_answer = 10;
    std::vector<uint8_t> bytes(300, 0xEE);
    clear_log();
    ASSERT_EQ(cnc_rdcncmem(handle, 0, 0x1000, 300, bytes.data()), 0);
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(bytes[9], 9 * 2 <= 0xFF ? 0 : bytes[9]);
    EXPECT_EQ(bytes[10], 0xEE);
}

TEST_F(MemoryTest, ItemRangesAndModes) {
    struct Case {
        const char* what;
        int16_t type;
        uint32_t address, count;
        int16_t mode;
        int16_t result;
        uint16_t detail;
        size_t requests;
    };
    const Case cases[] = {
        {"first item past the top", 2, 0xFFFFFFFE, 1, 0, 3, 0, 0},
        {"unaligned is sent as it is", 2, 2, 1, 0, 0, 0, 1},
        {"bytes reach the top", 0, 0xFFFFFFFF, 1, 0, 0, 0, 1},
        {"range runs past the top", 1, 0xFFFFFFF0, 9, 0, 2, 0, 0},
        {"range ends at the top", 1, 0xFFFFFFF0, 8, 0, 0, 0, 1},
        {"type 3", 3, 0, 1, 0, 4, 1, 0},
        {"mode 2", 0, 0, 1, 2, 4, 2, 0},
        {"count 0", 0, 0, 0, 0, 0, 0, 0},
    };
    uint32_t buffer[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        EXPECT_EQ(cnc_rdcncmem2(handle, c.type, c.address, c.count, buffer, c.mode), c.result);
        EXPECT_EQ(detail(), c.detail);
        EXPECT_EQ(log().size(), c.requests);
    }
    EXPECT_EQ(cnc_rdcncmem(handle, 3, 0, 1, buffer), 4);
    EXPECT_EQ(cnc_wrcncmem(handle, 2, 0xFFFFFFFE, 1, buffer), 3);
}

TEST_F(MemoryTest, ItemWritesReadBack) {
    const uint8_t bytes[3] = {0x81, 0x02, 0xFF};
    clear_log();
    ASSERT_EQ(cnc_wrcncmem(handle, 0, 0x2000, 3, const_cast<uint8_t*>(bytes)), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].type, 1);
    EXPECT_EQ(log()[0].count, 3);
    const std::vector<uint8_t> widened = {0, 0, 0, 0x81, 0, 0, 0, 0x02, 0, 0, 0, 0xFF};
    EXPECT_EQ(log()[0].payload, widened);
    uint8_t back[3] = {};
    ASSERT_EQ(cnc_rdcncmem(handle, 0, 0x2000, 3, back), 0);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(bytes, bytes + 3));
    uint32_t v = 0x11223344;
    ASSERT_EQ(cnc_wrcncmem2(handle, 2, 0x3000, 1, &v, 1), 0);
    EXPECT_EQ(log().back().command, 0x10D5);
    EXPECT_EQ(log().back().flags & 0x10, 0x10);
    uint32_t r = 0;
    ASSERT_EQ(cnc_rdcncmem2(handle, 2, 0x3000, 1, &r, 0), 0);
    EXPECT_EQ(r, 0x11223344u);
    EXPECT_EQ(log().back().flags & 0x10, 0);
}

TEST_F(MemoryTest, BusMemory) {
    uint16_t w[4] = {0x0102, 0x0304, 0x0506, 0x0708};
    EXPECT_EQ(cnc_rdtolmmem(handle, 9, 7, 0, -1, w), 2);
    EXPECT_EQ(cnc_rdtolmmem(handle, 1, 7, 0x80000000u, 1, w), 3);
    EXPECT_EQ(cnc_rdtolmmem(handle, 3, 7, 0, 1, w), 4);
    EXPECT_EQ(cnc_rdtolmmem(handle, 1, 7, 0, 0, nullptr), 0);
    ASSERT_EQ(cnc_wrtolmmem(handle, 1, 7, 0xE00000, 4, w), 0);
    EXPECT_EQ(node().get_u16(7, 0xE00002), 0x0304);
    uint16_t back[4] = {};
    ASSERT_EQ(cnc_rdtolmmem(handle, 1, 7, 0xE00000, 4, back), 0);
    EXPECT_EQ(back[3], 0x0708);
    uint8_t b = 0;
    ASSERT_EQ(cnc_rdtolmmem(handle, 0, 7, 0xE00001, 1, &b), 0);
    EXPECT_EQ(b, reinterpret_cast<const uint8_t*>(w)[1]) << "bytes move as they lie";
}

TEST_F(MemoryTest, CexecSramStaysInsideItsArea) {
    uint32_t size = 0;
    ASSERT_EQ(cnc_cexesramsize(handle, &size), 0);
    EXPECT_EQ(size, 120u);
    std::vector<uint8_t> data(50);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    uint32_t length = 50;
    ASSERT_EQ(cnc_wrcexesram(handle, 100, data.data(), &length), 0);
    EXPECT_EQ(length, 20u);
    const uint32_t base = sim::offset_of(mem().cexe_area);
    EXPECT_EQ(node().peek(7, base + 119), 20);
    EXPECT_EQ(node().peek(7, base + 120), 0);
    std::vector<uint8_t> back(50, 0);
    length = 50;
    ASSERT_EQ(cnc_rdcexesram(handle, 100, back.data(), &length), 0);
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(back[19], 20);
    EXPECT_EQ(back[20], 0);
    length = 1;
    EXPECT_EQ(cnc_rdcexesram(handle, 120, back.data(), &length), 3);
    EXPECT_EQ(cnc_rdcexesram(handle, -1, back.data(), &length), 3);
    length = 0;
    EXPECT_EQ(cnc_rdcexesram(handle, 0, back.data(), &length), 2);
    uint32_t info[4] = {};
    EXPECT_EQ(cnc_read_cexeinfo(handle, 6, info), 3);
    ASSERT_EQ(cnc_read_cexeinfo(handle, 2, info), 0);
    EXPECT_EQ(info[0], 0x200u);
    EXPECT_EQ(info[3], 0x203u);

    sim::MemoryTables empty;
    empty.cexe_size = 0;
    empty.cexe_info = false;
    begin(empty);
    length = 1;
    EXPECT_EQ(cnc_rdcexesram(handle, 0, back.data(), &length), 1);
    EXPECT_EQ(cnc_read_cexeinfo(handle, 0, info), 6);
    begin({}, false);
    EXPECT_EQ(cnc_cexesramsize(handle, &size), 6);
}

TEST_F(MemoryTest, FileSramAreas) {
    FileSramInfo i1{0xAAAA, 0};
    ASSERT_EQ(cnc_rdfsraminfo(handle, 24, &i1), 0);
    EXPECT_EQ(i1.dwReserved, 0xAAAAu);
    EXPECT_EQ(i1.dwSize, 2048u);
    FileSramInfo2 i2{};
    ASSERT_EQ(cnc_rdfsraminfo2(handle, 90, &i2), 0);
    EXPECT_EQ(i2.dwAddress, sim::file_sram_address(node(), 90));
    EXPECT_EQ(cnc_rdfsraminfo(handle, 25, &i1), 5);
    EXPECT_EQ(cnc_rdfsraminfo(handle, 0x80000000u, &i1), 5);

    std::vector<uint8_t> data(961, 0x5A);
    struct Case {
        const char* what;
        uint32_t offset, length;
        int16_t result;
    };
    const Case cases[] = {
        {"length 0", 0, 0, 2},
        {"length 961", 0, 961, 2},
        {"length 960", 1000, 960, 0},
        {"last byte", 2047, 1, 0},
        {"offset at the size", 2048, 1, 5},
        {"runs past the area", 2047, 2, 5},
        {"offset 2^31", 0x80000000u, 1, 5},
    };
    const uint32_t base = sim::offset_of(sim::file_sram_address(node(), 35));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cnc_wrfile_sram(handle, 35, c.offset, c.length, data.data()), c.result);
        std::vector<uint8_t> into(c.length > 0 && c.length <= 960 ? c.length : 1, 0xC3);
        EXPECT_EQ(cnc_rdfile_sram(handle, 35, c.offset, c.length, into.data()), c.result);
        if (c.result != 0) {
            EXPECT_EQ(into[0], 0xC3) << "nothing moves";
        }
    }
    EXPECT_EQ(node().peek(7, base + 1000), 0x5A);
    EXPECT_EQ(node().peek(7, base + 2047), 0x5A);
    EXPECT_EQ(node().peek(7, base + 2048), 0) << "the next area is untouched";
    std::vector<uint8_t> back(960, 0);
    ASSERT_EQ(cnc_rdfile_sram(handle, 35, 1000, 960, back.data()), 0);
    EXPECT_EQ(back[959], 0x5A);

    // Without table 179 kind 90 is gone; without 129 every kind.
    sim::MemoryTables no179;
    no179.file_sram_extra = false;
    begin(no179);
    EXPECT_EQ(cnc_rdfsraminfo(handle, 90, &i1), 5);
    EXPECT_EQ(cnc_rdfsraminfo(handle, 24, &i1), 0);
    sim::remove_table(node(), 129);
    EXPECT_EQ(cnc_rdfsraminfo(handle, 24, &i1), 5);

    // An empty area is refused but still reported.
    sim::MemoryTables empty;
    empty.area_size = 0;
    begin(empty);
    i2 = {};
    EXPECT_EQ(cnc_rdfsraminfo2(handle, 24, &i2), 5);
    EXPECT_EQ(i2.dwAddress, sim::file_sram_address(node(), 24));
    EXPECT_EQ(i2.dwSize, 0u);
}

}  // namespace
