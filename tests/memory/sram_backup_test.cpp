// The SRAM backup file: its description and reading it through the upload
// stream, from an application and from the gateway's operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/memory/sram_backup.h"
#include "tests/memory/memory_fixture.h"

namespace {

using namespace memtest;

std::vector<uint8_t> image(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

TEST_F(MemoryTest, SramBackupDescription) {
    SramInfo info;
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(cnc_getsraminfo(handle, &info), 0);
    EXPECT_EQ(info.iNumber, 1);
    EXPECT_STREQ(info.cDeviceName, "MAIN       ");
    EXPECT_EQ(info.dwSize, 4096u);
    EXPECT_EQ(info.wFileCount, 1);
    EXPECT_STREQ(info.cFileName, "SRAM_BAK.001");
    begin({}, false);
    EXPECT_EQ(cnc_getsraminfo(handle, &info), 1);
}

TEST_F(MemoryTest, SramBackupReadsToItsEnd) {
    const std::vector<uint8_t> want = image(1000);
    sim::set_sram_image(node(), want, 100);
    h()->dwExtFunc = 0;  // the stream exports need no extended functions
    ASSERT_EQ(cnc_sramgetstart(handle, 0), 0);
    std::vector<uint8_t> got;
    uint16_t more = 1;
    for (int calls = 0; more != 0 && calls < 100; ++calls) {
        uint8_t chunk[256];
        uint32_t length = sizeof chunk;
        const int16_t r = cnc_sramget(handle, &more, chunk, &length);
        if (r == -1) continue;  // nothing ready yet
        ASSERT_EQ(r, 0);
        got.insert(got.end(), chunk, chunk + length);
    }
    EXPECT_EQ(more, 0);
    EXPECT_EQ(got, want);
    // After the end: 0 with nothing and no more.
    uint8_t chunk[16];
    uint32_t length = sizeof chunk;
    EXPECT_EQ(cnc_sramget(handle, &more, chunk, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(cnc_sramgetend(handle), 0);
}

TEST_F(MemoryTest, SramBackupEndedEarly) {
    sim::set_sram_image(node(), image(5000), 64);
    ASSERT_EQ(cnc_sramgetstart(handle, 0), 0);
    uint8_t chunk[64];
    uint32_t length = sizeof chunk;
    uint16_t more = 0;
    for (int i = 0; i < 5 && cnc_sramget(handle, &more, chunk, &length) == -1; ++i) length = sizeof chunk;
    EXPECT_EQ(more, 1);
    EXPECT_EQ(cnc_sramgetend(handle), 5);
    EXPECT_EQ(h()->DetailError.wNumber, 1);
}

TEST_F(MemoryTest, GatewayBackupTracksTheTransferState) {
    sim::set_sram_image(node(), image(300), 300);
    h()->cFlashTransferState = 1;  // a flash get runs
    EXPECT_EQ(memory::start_sram_backup_upload(h(), 0, 0), -1);
    h()->cFlashTransferState = 0;
    uint32_t length = 16;
    uint8_t buffer[512];
    EXPECT_EQ(memory::read_sram_backup_data(h(), &length, buffer), 1);
    ASSERT_EQ(memory::start_sram_backup_upload(h(), 0, 0), 0);
    EXPECT_EQ(h()->cFlashTransferState, memory::kTransferSramBackup);
    uint32_t total = 0;
    for (int i = 0; i < 20 && h()->cFlashTransferEnd == 0; ++i) {
        length = sizeof buffer;
        const int16_t r = memory::read_sram_backup_data(h(), &length, buffer);
        if (r == 0) total += length;
    }
    EXPECT_EQ(total, 300u);
    EXPECT_EQ(h()->cFlashTransferEnd, 1);
    EXPECT_EQ(memory::end_sram_backup_upload(h()), 0);
    EXPECT_EQ(h()->cFlashTransferState, 0);
}

}  // namespace
