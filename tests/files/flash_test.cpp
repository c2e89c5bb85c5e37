#include <string>
#include <vector>

#include "src/frame/async.h"
#include "src/frame/session.h"
#include "src/datatables/flash_block.h"
#include "src/files/flash_files.h"
#include "tests/files/files_fixture.h"

namespace files_test {
namespace {

constexpr uint32_t kImage1 = 131072 + 128;

class FlashTest : public FilesTest {
   protected:
    std::vector<uint8_t> get_image(const char* name) {
        EXPECT_EQ(cnc_fromgetstart(handle, 0, name), 0);
        std::vector<uint8_t> out(400000);
        uint32_t length = static_cast<uint32_t>(out.size());
        uint16_t more = 9;
        EXPECT_EQ(cnc_fromget(handle, &more, out.data(), &length), 0);
        EXPECT_EQ(more, 0);
        out.resize(length);
        EXPECT_EQ(cnc_fromgetend(handle), 0);
        return out;
    }
    // Puts `image` in pieces of `piece` bytes, up to `stop` bytes.
    int16_t put(const std::vector<uint8_t>& image, uint32_t piece, size_t stop = SIZE_MAX) {
        EXPECT_EQ(cnc_fromputstart(handle, 0), 0);
        const size_t end = std::min(stop, image.size());
        for (size_t at = 0; at < end;) {
            uint32_t n = static_cast<uint32_t>(std::min<size_t>(piece, end - at));
            const int16_t r = cnc_fromput(handle, image.data() + at, &n);
            if (r != 0) {
                cnc_fromputend(handle);
                return r;
            }
            at += n;
        }
        return cnc_fromputend(handle);
    }
    bool lock_free() {
        const uint16_t other = open();
        LibHandle* o = testsupport::record(other);
        const bool free = frame::lock_resource_mode(o, 0x8003, 0) == 0;
        if (free) frame::unlock_resource(o, 0x8003);
        cnc_freelibhndl(other);
        return free;
    }
    size_t commands_of(uint32_t code) {
        size_t n = 0;
        for (const auto& c : flash().commands) n += c.code == code ? 1 : 0;
        return n;
    }
};

TEST_F(FlashTest, Directory) {
    for (int16_t device : {0, -1}) {
        SCOPED_TRACE(device);
        FromInfo info;
        std::memset(&info, 0x55, sizeof info);
        uint16_t devices = 0;
        ASSERT_EQ(cnc_getfrominfo(handle, device, &devices, &info), 0);
        EXPECT_EQ(devices, 1);
        EXPECT_EQ(info.lDevice, 0);
        EXPECT_STREQ(info.szDeviceName, "MAIN       ");
        ASSERT_EQ(info.dwCount, 2u);
        EXPECT_STREQ(info.Entries[0].szName, "PROGA");
        EXPECT_EQ(info.Entries[0].dwSize, kImage1);
        EXPECT_EQ(info.Entries[0].dwType, 1u);
        EXPECT_STREQ(info.Entries[1].szName, "PARAMB");
        EXPECT_EQ(info.Entries[1].dwSize, 2 * 131072u + 128);
        EXPECT_EQ(info.Entries[1].dwType, 2u);
    }
    EXPECT_FALSE(flash().open);
    EXPECT_TRUE(lock_free());

    FromInfo info;
    uint16_t devices = 0;
    EXPECT_EQ(cnc_getfrominfo(handle, 1, &devices, &info), 5);
    EXPECT_EQ(detail(), 10);
}

TEST_F(FlashTest, DirectoryRanges) {
    flash().files.insert(flash().files.begin() + 1, sim::make_flash_file("GONE", 1, 1));
    flash().files[1].valid = false;
    flash().publish(node());
    char out[16 + 128 * 28];
    const struct {
        uint32_t first, count;
        int16_t result;
        uint32_t returned;
    } cases[] = {{129, 1, 3, 1}, {1, 129, 2, 129}, {1, 128, 0, 2}, {2, 5, 0, 1}, {1, 1, 0, 1}, {4, 5, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
        uint32_t count = c.count;
        EXPECT_EQ(files::read_flash_directory(rec(), 0, c.first, &count, out), c.result);
        EXPECT_EQ(count, c.returned);
    }
    uint32_t count = 2;
    ASSERT_EQ(files::read_flash_directory(rec(), files::kAnyDevice, 1, &count, out), 0);
    EXPECT_EQ(std::string(out, 16), "MAIN            ");
    EXPECT_EQ(std::string(out + 16, 16), std::string("PROGA\0\0\0        ", 16));
    EXPECT_EQ(std::string(out + 44, 16), std::string("PARAMB\0\0        ", 16)) << "the invalid entry is skipped";
    int32_t value = 0;
    std::memcpy(&value, out + 44 + 24, 4);
    EXPECT_EQ(value, -2);
}

TEST_F(FlashTest, GetDeliversTheImageWithItsHeader) {
    ASSERT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), 0);
    EXPECT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), -1) << "one transfer per handle";
    // The handle's own directory read or removal would close the service the
    // get holds: refused as a second start is.
    uint16_t devices = 0;
    FromInfo info{};
    EXPECT_EQ(cnc_getfrominfo(handle, 0, &devices, &info), -1);
    EXPECT_EQ(cnc_fromremove(handle, 0, "PARAMB"), -1);
    EXPECT_TRUE(flash().open);
    EXPECT_NE(flash().file("PARAMB"), nullptr);
    EXPECT_FALSE(lock_free());
    std::vector<uint8_t> out(200000, 0xEE);
    uint32_t length = 200000;
    uint16_t more = 9;
    ASSERT_EQ(cnc_fromget(handle, &more, out.data(), &length), 0);
    EXPECT_EQ(length, kImage1);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(rec()->cFlashTransferEnd, 1);
    std::string header(reinterpret_cast<const char*>(out.data()), 128);
    std::string expected(128, ' ');
    expected.replace(0, 8, "OVARNROM");
    expected.replace(58, 2, "00");
    EXPECT_EQ(header, expected);
    const auto& data = flash().file("PROGA")->data;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + 128));
    EXPECT_EQ(out[kImage1], 0xEE);
    EXPECT_EQ(commands_of(3), 8u);
    EXPECT_EQ(flash().commands[7].offset, 7u * 16384);
    EXPECT_EQ(flash().commands[7].chunk, 16384u);
    EXPECT_EQ(flash().commands[7].name, "PROGA");

    length = 100;
    more = 9;
    EXPECT_EQ(cnc_fromget(handle, &more, out.data(), &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(cnc_fromgetend(handle), 0);
    EXPECT_TRUE(lock_free());
    EXPECT_FALSE(flash().open);
    EXPECT_EQ(cnc_fromgetend(handle), 1);
}

TEST_F(FlashTest, GetInPiecesAndEndedEarly) {
    ASSERT_EQ(cnc_fromgetstart(handle, -1, "PARAMB"), 0);
    std::vector<uint8_t> out;
    for (uint32_t piece : {100u, 28u, 16384u, 5000u}) {
        std::vector<uint8_t> b(piece);
        uint32_t length = piece;
        uint16_t more = 0;
        ASSERT_EQ(cnc_fromget(handle, &more, b.data(), &length), 0);
        EXPECT_EQ(more, 1);
        out.insert(out.end(), b.begin(), b.begin() + length);
    }
    const auto& data = flash().file("PARAMB")->data;
    EXPECT_TRUE(std::equal(out.begin() + 128, out.end(), data.begin()));
    EXPECT_EQ(cnc_fromgetend(handle), 5);
    EXPECT_EQ(detail(), 144);
    EXPECT_TRUE(lock_free());
    // The next transfer does not inherit the refusal.
    EXPECT_EQ(get_image("PROGA").size(), kImage1);
}

TEST_F(FlashTest, StartRefusals) {
    EXPECT_EQ(cnc_fromgetstart(handle, 0, "NOSUCH"), 5);
    EXPECT_EQ(detail(), 5);
    EXPECT_EQ(cnc_fromgetstart(handle, 0, "PROGA123X"), 5) << "longer than the 8-byte field";
    EXPECT_EQ(detail(), 5);
    EXPECT_EQ(cnc_fromgetstart(handle, 2, "PROGA"), 5);
    EXPECT_EQ(detail(), 10);
    EXPECT_EQ(cnc_fromputstart(handle, 3), 5);
    EXPECT_EQ(detail(), 10);
    EXPECT_EQ(flash().opens, 0);
    uint32_t length = 10;
    uint16_t more = 0;
    char b[10];
    EXPECT_EQ(cnc_fromget(handle, &more, b, &length), 1);
    EXPECT_EQ(cnc_fromput(handle, b, &length), 1);
    EXPECT_EQ(cnc_fromputend(handle), 1);
    EXPECT_TRUE(lock_free());
}

TEST_F(FlashTest, PutOfADeliveredImageRewritesTheFile) {
    std::vector<uint8_t> image = get_image("PROGA");
    for (size_t i = 1000; i < image.size(); i += 4099) image[i] ^= 0xFF;
    for (uint32_t piece : {uint32_t{kImage1}, 1000u, 16384u}) {
        SCOPED_TRACE(piece);
        flash().commands.clear();
        ASSERT_EQ(put(image, piece), 0);
        const sim::FlashFile* f = flash().file("PROGA");
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(std::equal(f->data.begin(), f->data.end(), image.begin() + 128));
        EXPECT_EQ(commands_of(5), 7u);
        EXPECT_EQ(commands_of(6), 1u);
        EXPECT_EQ(flash().commands[0].name, "PROGA");
        EXPECT_EQ(flash().commands[0].blocks, 1);
        EXPECT_EQ(flash().commands.back().offset, 7u * 16384);
        EXPECT_TRUE(lock_free());
    }
}

TEST_F(FlashTest, ShortAndOverlongPuts) {
    const std::vector<uint8_t> image = get_image("PROGA");
    // Cut in the middle of the third chunk: completed with 0xFF.
    const size_t cut = 128 + 2 * 16384 + 100;
    EXPECT_EQ(put(image, 5000, cut), 5);
    EXPECT_EQ(detail(), 146);
    const auto& data = flash().file("PROGA")->data;
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + (cut - 128), image.begin() + 128));
    EXPECT_TRUE(std::all_of(data.begin() + (cut - 128), data.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(lock_free());

    // More than the image holds: what fits is written.
    std::vector<uint8_t> longer = image;
    longer.resize(image.size() + 10, 0x11);
    ASSERT_EQ(cnc_fromputstart(handle, 0), 0);
    uint32_t n = static_cast<uint32_t>(longer.size());
    EXPECT_EQ(cnc_fromput(handle, longer.data(), &n), 5);
    EXPECT_EQ(detail(), 145);
    EXPECT_EQ(cnc_fromputend(handle), 5);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + 128));
    EXPECT_TRUE(lock_free());
}

TEST_F(FlashTest, PutsCutBeforeTheSizeByteWriteNothing) {
    std::vector<uint8_t> image = get_image("PROGA");
    for (size_t i = 128; i < image.size(); i += 3) image[i] ^= 0x33;
    std::memcpy(image.data() + 128 + 256, "PROGA\0\0\0", 8);
    image[128 + 267] = 1;
    const std::vector<uint8_t> original = flash().file("PROGA")->data;
    // The image names its file at +256 of the data and gives its size at +267.
    const struct {
        size_t stop;
        bool written;
    } cases[] = {{0, false},       {100, false},       {128, false},      {128 + 100, false},
                 {128 + 256, false}, {128 + 260, false}, {128 + 267, false}, {128 + 268, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        flash().commands.clear();
        EXPECT_EQ(put(image, 64, c.stop), 5);
        EXPECT_EQ(detail(), 146);
        EXPECT_TRUE(lock_free());
        const auto& data = flash().file("PROGA")->data;
        if (!c.written) {
            EXPECT_TRUE(flash().commands.empty());
            EXPECT_EQ(flash().files.size(), 2u);
            EXPECT_TRUE(data == original);
            continue;
        }
        ASSERT_EQ(flash().commands.size(), 8u);
        EXPECT_EQ(flash().commands[0].name, "PROGA");
        EXPECT_EQ(flash().commands[0].blocks, 1);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 268, image.begin() + 128));
        EXPECT_TRUE(std::all_of(data.begin() + 268, data.end(), [](uint8_t b) { return b == 0xFF; }));
    }
}

TEST_F(FlashTest, PaddingEndsWhenTheImageIsSmallerThanWritten) {
    std::vector<uint8_t> image = get_image("PROGA");
    image[128 + 267] = 0;  // the image claims no block at all
    flash().commands.clear();
    EXPECT_EQ(put(image, 1000, 1000), 5);
    EXPECT_EQ(detail(), 145);
    EXPECT_EQ(flash().commands.size(), 1u);
    EXPECT_TRUE(lock_free());
}

TEST_F(FlashTest, WritesPastAnImageSmallerThanWrittenAreRefused) {
    flash().use_chain(node());  // 512-byte chunks: the first one goes out within the call
    std::vector<uint8_t> image = get_image("PROGA");
    image[128 + 267] = 0;
    ASSERT_EQ(cnc_fromputstart(handle, 0), 0);
    uint32_t n = 1000;
    EXPECT_EQ(cnc_fromput(handle, image.data(), &n), 5);
    EXPECT_EQ(detail(), 145);
    const size_t commands = flash().commands.size();
    n = 1000;
    EXPECT_EQ(cnc_fromput(handle, image.data() + 1000, &n), 5);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(flash().commands.size(), commands);
    EXPECT_EQ(cnc_fromputend(handle), 5);
    EXPECT_TRUE(lock_free());
}

TEST_F(FlashTest, PutOfLengthZeroClosesTheService) {
    ASSERT_EQ(cnc_fromputstart(handle, 0), 0);
    uint32_t n = 0;
    EXPECT_EQ(cnc_fromput(handle, nullptr, &n), 2);
    EXPECT_FALSE(flash().open);
    EXPECT_EQ(cnc_fromputstart(handle, 0), -1);
    EXPECT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), -1);
    cnc_fromputend(handle);
    EXPECT_TRUE(lock_free());
    EXPECT_EQ(rec()->cFlashTransferState, 0);
}

TEST_F(FlashTest, Remove) {
    EXPECT_EQ(cnc_fromremove(handle, 0, "NOSUCH"), 5);
    EXPECT_EQ(detail(), 5);
    EXPECT_TRUE(flash().commands.empty());
    ASSERT_EQ(cnc_fromremove(handle, 0, "PARAMB"), 0);
    ASSERT_EQ(flash().commands.size(), 1u);
    EXPECT_EQ(flash().commands[0].code, 4u);
    EXPECT_EQ(flash().commands[0].name, "PARAMB");
    EXPECT_EQ(flash().commands[0].blocks, 2);
    EXPECT_EQ(flash().file("PARAMB"), nullptr);
    EXPECT_TRUE(lock_free());
}

// The directory counts a file's blocks in 16 bits, the service block in 8:
// a file past 255 blocks is refused by the get and the remove before any
// command (never sent with its count cut), and its listed size, past 32 bits
// from 32,768 blocks, is saturated.
TEST_F(FlashTest, FilesPastTheServiceBlocksCountAreRefusedAndListedSaturated) {
    const struct {
        uint16_t blocks;
        uint32_t listed;
    } cases[] = {{255, 255 * 131072u + 128}, {256, 256 * 131072u + 128},       {300, 300 * 131072u + 128},
                 {32767, 4294836352u},      {32768, 0xFFFFFFFFu},              {65535, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        sim::FlashFile big;
        big.name = "BIG";
        big.blocks = c.blocks;
        flash().files = {big};
        flash().publish(node());
        flash().commands.clear();
        FromInfo info{};
        uint16_t devices = 0;
        ASSERT_EQ(cnc_getfrominfo(handle, 0, &devices, &info), 0);
        ASSERT_EQ(info.dwCount, 1u);
        EXPECT_EQ(info.Entries[0].dwSize, c.listed);
        if (c.blocks <= 255) {
            EXPECT_EQ(cnc_fromgetstart(handle, 0, "BIG"), 0);
            EXPECT_EQ(files::flash_image_size(rec()), c.listed);
            cnc_fromgetend(handle);
            ASSERT_EQ(cnc_fromremove(handle, 0, "BIG"), 0);
            ASSERT_EQ(flash().commands.size(), 1u);
            EXPECT_EQ(flash().commands[0].blocks, c.blocks);
            continue;
        }
        EXPECT_EQ(cnc_fromgetstart(handle, 0, "BIG"), 5);
        EXPECT_EQ(detail(), 147);
        EXPECT_EQ(rec()->cFlashTransferState, 0);
        EXPECT_EQ(cnc_fromremove(handle, 0, "BIG"), 5);
        EXPECT_EQ(detail(), 147);
        EXPECT_TRUE(flash().commands.empty());
        EXPECT_NE(flash().file("BIG"), nullptr);
        EXPECT_TRUE(lock_free());
    }
}

TEST_F(FlashTest, ControllerResultsPerCommand) {
    const struct {
        uint32_t code, value;
        int16_t result;
        int16_t detail;
    } cases[] = {{3, 2, 5, 9}, {3, 4, 5, 9}, {3, 5, 5, 5}, {3, 8, 7, 99}, {3, 77, -6, 99}, {5, 1, 5, 1},
                 {5, 4, 5, 1}, {5, 7, 5, 6}, {5, 77, -6, 99}, {4, 3, 5, 3}, {4, 5, 5, 5}, {4, 77, -6, 99}};
    const std::vector<uint8_t> image = get_image("PROGA");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << ":" << c.value);
        flash().results = {{c.code, c.value}};
        set_detail(99);
        int16_t r = 0;
        if (c.code == 3) {
            ASSERT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), 0);
            std::vector<uint8_t> b(1000);
            uint32_t n = 1000;
            uint16_t more = 0;
            r = cnc_fromget(handle, &more, b.data(), &n);
            EXPECT_FALSE(flash().open) << "a failed read closes the service";
            EXPECT_EQ(detail(), c.detail);
            EXPECT_EQ(cnc_fromgetend(handle), 5) << "ended before the last byte";
            set_detail(static_cast<uint16_t>(c.detail));
        } else if (c.code == 5) {
            ASSERT_EQ(cnc_fromputstart(handle, 0), 0);
            uint32_t n = 20000;
            r = cnc_fromput(handle, image.data(), &n);
            cnc_fromputend(handle);
        } else {
            r = cnc_fromremove(handle, 0, "PROGA");
        }
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(detail(), c.detail);
        EXPECT_TRUE(lock_free());
    }
}

TEST_F(FlashTest, ChainLocationAndLocationFaults) {
    flash().use_chain(node());
    const std::vector<uint8_t> image = get_image("PROGA");
    EXPECT_EQ(image.size(), kImage1);
    EXPECT_EQ(flash().commands.size(), 131072u / 512);
    EXPECT_EQ(flash().commands[0].chunk, 512u);
    EXPECT_EQ(rec()->dwFlashState[2], 512u);
    ASSERT_EQ(put(image, 777), 0);

    flash().chunk_readback = 1024;  // not the size written
    EXPECT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), 1);
    flash().chunk_readback = 0;

    node().poke(sim::kFileServiceSpace, sim::kFlashChain + 0x200, 0);  // no entry in the chain
    EXPECT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), 1);
    sim::add_table(node(), 180, 16);
    sim::table_put_u32(node(), 180, 4, sim::kFlashBlock);
    sim::table_put_u32(node(), 180, 12, 0);
    EXPECT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), -6);
    EXPECT_TRUE(lock_free());
}

TEST_F(FlashTest, OpenHandshakeFaults) {
    const uint32_t b = sim::kFlashBlock;
    // Toggles out of step from the start: nothing is written.
    node().poke(sim::kFileServiceSpace, b + 12, 1);
    ctrl().logging = true;
    EXPECT_EQ(cnc_fromputstart(handle, 0), 1);
    EXPECT_EQ(ctrl().count(sim::Op::Write), 1u) << "only the chunk size of the location";
    ctrl().logging = false;
    node().poke(sim::kFileServiceSpace, b + 12, 0);

    flash().open_echo.never = true;
    EXPECT_EQ(cnc_fromputstart(handle, 0), 1);
    EXPECT_EQ(node().peek(sim::kFileServiceSpace, b + 0), 0);
    EXPECT_EQ(node().peek(sim::kFileServiceSpace, b + 12), 0);
    flash().open_echo.never = false;

    flash().refuse_open = true;
    EXPECT_EQ(cnc_fromputstart(handle, 0), 13);
    flash().refuse_open = false;
    EXPECT_TRUE(lock_free());
    EXPECT_EQ(rec()->cFlashTransferState, 0);
}

TEST_F(FlashTest, ACloseWaitsForAnOutstandingCommandWithoutWriting) {
    ASSERT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), 0);
    const uint32_t b = sim::kFlashBlock;
    const uint8_t counter = node().peek(sim::kFileServiceSpace, b + 1);
    node().poke(sim::kFileServiceSpace, b + 1, static_cast<uint8_t>(counter + 1));  // a command still running
    ctrl().logging = true;
    int16_t r = 0;
    const uint64_t t = elapsed([&] { r = files::close_from_service(rec()); });
    ctrl().logging = false;
    EXPECT_EQ(r, -6);
    EXPECT_EQ(t, 31u * 32);
    EXPECT_EQ(ctrl().count(sim::Op::Write), 0u);
    EXPECT_TRUE(flash().open);
    node().poke(sim::kFileServiceSpace, b + 1, counter);
    EXPECT_EQ(cnc_fromgetend(handle), 5);
    EXPECT_FALSE(flash().open);
}

TEST_F(FlashTest, CommandsThatAreNeverAnsweredEndAfterTenSeconds) {
    ASSERT_EQ(cnc_fromgetstart(handle, 0, "PROGA"), 0);
    flash().counter_echo.never = true;
    std::vector<uint8_t> b(1000);
    uint32_t n = 1000;
    uint16_t more = 0;
    int16_t r = 0;
    const uint64_t t = elapsed([&] { r = cnc_fromget(handle, &more, b.data(), &n); });
    EXPECT_EQ(r, -1);
    EXPECT_GE(t, 9900u);
    EXPECT_LE(t, 10000u + 32 * 80);
    EXPECT_EQ(n, 128u) << "the header went out";
    EXPECT_EQ(cnc_fromgetend(handle), 5);
    EXPECT_EQ(detail(), 144);
    EXPECT_TRUE(lock_free());
}

TEST_F(FlashTest, AChunkAnsweredPastTheBoundEndsThePut) {
    std::vector<uint8_t> image = get_image("PROGA");
    const std::vector<uint8_t> original = flash().file("PROGA")->data;
    for (size_t i = 128 + 16384; i < image.size(); i += 5) image[i] ^= 0x5A;
    flash().commands.clear();
    flash().clock = &lib->clock;
    flash().answer_after_ms = 10500;
    ASSERT_EQ(cnc_fromputstart(handle, 0), 0);
    uint32_t n = 128 + 16384;
    EXPECT_EQ(cnc_fromput(handle, image.data(), &n), -1);
    ASSERT_EQ(flash().commands.size(), 0u) << "not answered yet";

    // The controller still owes the first chunk: nothing more is staged.
    n = 16384;
    EXPECT_EQ(cnc_fromput(handle, image.data() + 128 + 16384, &n), -1);
    EXPECT_EQ(n, 0u);
    std::vector<uint8_t> area(16384);
    node().get_bytes(sim::kFileServiceSpace, sim::kFlashArea, area.data(), 16384);
    EXPECT_TRUE(std::equal(area.begin(), area.end(), image.begin() + 128));
    EXPECT_EQ(cnc_fromputend(handle), -1);
    ASSERT_EQ(flash().commands.size(), 1u) << "answered late, while the end closed the service";
    EXPECT_EQ(flash().commands[0].offset, 0u);
    EXPECT_TRUE(flash().file("PROGA")->data == original);
    EXPECT_TRUE(lock_free());

    flash().answer_after_ms = 0;
    ASSERT_EQ(put(image, 16384), 0);
    const auto& data = flash().file("PROGA")->data;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + 128));
}

TEST_F(FlashTest, NoDataIsStagedWhileAnotherCommandIsOwed) {
    const std::vector<uint8_t> image = get_image("PROGA");
    flash().commands.clear();
    ASSERT_EQ(cnc_fromputstart(handle, 0), 0);
    const uint32_t b = sim::kFlashBlock;
    const std::vector<uint8_t> before(1000, 0xEE);
    node().put_bytes(sim::kFileServiceSpace, sim::kFlashArea, before.data(), 1000);
    const uint8_t counter = node().peek(sim::kFileServiceSpace, b + 1);
    node().poke(sim::kFileServiceSpace, b + 1, static_cast<uint8_t>(counter + 1));  // a command left running
    uint32_t n = 1128;
    int16_t r = 0;
    const uint64_t t = elapsed([&] { r = cnc_fromput(handle, image.data(), &n); });
    EXPECT_EQ(r, -1);
    EXPECT_GE(t, 9900u);
    std::vector<uint8_t> after(1000);
    node().get_bytes(sim::kFileServiceSpace, sim::kFlashArea, after.data(), 1000);
    EXPECT_TRUE(after == before);
    EXPECT_TRUE(flash().commands.empty());
    node().poke(sim::kFileServiceSpace, b + 1, counter);
    EXPECT_EQ(cnc_fromputend(handle), -1);
    EXPECT_TRUE(flash().commands.empty());
    EXPECT_TRUE(lock_free());
}

TEST_F(FlashTest, OddAddressesAreWrittenByteForByte) {
    files::write_from_u32(rec(), sim::kFlashArea + 1, 0x11223344);
    files::write_from_u16(rec(), sim::kFlashArea + 7, 0x5566);
    const uint8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0, 0, 0x55, 0x66};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(node().peek(sim::kFileServiceSpace, sim::kFlashArea + 1 + i), expected[i]);
    EXPECT_EQ(files::read_from_u32(rec(), sim::kFlashArea + 1), 0x11223344u);
    EXPECT_EQ(files::read_from_u16(rec(), sim::kFlashArea + 7), 0x5566);
}

}  // namespace
}  // namespace files_test
