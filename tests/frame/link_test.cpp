// Link addresses, raw transfers and the controller's byte order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/memio.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;
using Trace = std::vector<std::string>;

// Each test runs against one open handle and the simulated node's memory. Values go in and come
// out through the node's own put and get calls, while the library's accesses go through the link
// and are checked as trace text: R or W with the byte count, then the link address in hex. The
// handle is opened after the base set-up and freed before the base tear-down.
class TransferTest : public LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        handle = open();
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    // Runs `body` inside an export and returns the transfers it made.
    Trace traced(const std::function<void(LibHandle*)>& body) {
        Trace trace;
        const int16_t r = frame::guarded(handle, frame::kGuardPlain, [&](LibHandle* h) -> int16_t {
            // The log is cleared inside the guarded body, so transfers of the guard's own entry
            // check stay out of the trace and a test can compare the whole list.
            ctrl().clear_log();
            ctrl().logging = true;
            body(h);
            ctrl().logging = false;
            trace = ctrl().trace();
            return 0;
        });
        // A body that failed on the link would leave the trace empty, which is exactly what a test
        // expecting no transfers wants to see; this check tells the two apart.
        EXPECT_EQ(r, 0);
        return trace;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    uint16_t handle = 0;
};

constexpr uint16_t kSpace = 1;  // addresses in space 1 are 0x84000000 + offset

TEST_F(TransferTest, LinkAddresses) {
    LibHandle* h = frame::lookup_lib_handle(handle);
    // Spaces 0 to 31 lie 0x4000000 apart from 0x80000000 on, with the offset in the low 26 bits.
    EXPECT_EQ(frame::make_link_address(h, 0, 0x604000), 0x80604000u);
    // The last of these spaces: 0x80000000 + 31 * 0x4000000 = 0xFC000000, and the offset cut to
    // 0x3FFFFFF fills the rest with ones.
    EXPECT_EQ(frame::make_link_address(h, 31, 0xFFFFFFFF), 0xFFFFFFFFu);
    // Bit 26 of the offset is dropped instead of carrying into space 6, so the result is the base
    // of space 5.
    EXPECT_EQ(frame::make_link_address(h, 5, 0x4000000), 0x94000000u);  // offset keeps 26 bits
    // The window is space 2 at base 0x100000 in the simulated node; only the
    // low 20 bits of a window offset count.
    EXPECT_EQ(frame::make_link_address(h, 32, 0xD0024), sim::link_address(2, 0x1D0024));
    EXPECT_EQ(frame::make_link_address(h, 32, 0x1ABCDE), sim::link_address(2, 0x100000 + 0xABCDE));
    // Space 64 adds no base and no high bit: the offset itself is the address.
    EXPECT_EQ(frame::make_link_address(h, 64, 0x400006), 0x400006u);
}

TEST_F(TransferTest, OddFiveByteReadTakesTheFirstByteSingly) {
    const uint8_t bytes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    node().put_bytes(kSpace, 0x1000, bytes, sizeof bytes);
    uint8_t out[5] = {};
    const Trace t = traced([&](LibHandle* h) { frame::read_mem_bytes(h, kSpace, 0x1001, out, 5); });
    // A single byte travels at its address with the lowest bit flipped, so byte 0x1001 is read at
    // 0x1000. The remaining four start on an even address and go as one block.
    EXPECT_EQ(t, (Trace{"R1 @84001000", "R4 @84001002"}));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(bytes + 1, bytes + 6));
}

TEST_F(TransferTest, EvenThreeByteReadEndsWithASingleByte) {
    const uint8_t bytes[] = {0xA0, 0xA1, 0xA2, 0xA3};
    node().put_bytes(kSpace, 0x2000, bytes, sizeof bytes);
    uint8_t out[3] = {};
    const Trace t = traced([&](LibHandle* h) { frame::read_mem_bytes(h, kSpace, 0x2000, out, 3); });
    // The pair goes first; the byte left over at 0x2002 is read at 0x2003, by the same flip of the
    // lowest bit.
    EXPECT_EQ(t, (Trace{"R2 @84002000", "R1 @84002003"}));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(bytes, bytes + 3));
}

TEST_F(TransferTest, LongWritesSplitAt512Bytes) {
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    Trace t = traced([&](LibHandle* h) { frame::write_mem_bytes(h, kSpace, 0x3000, data.data(), 1000); });
    // The second block starts 512 (0x200) bytes on and carries the remaining 488.
    EXPECT_EQ(t, (Trace{"W512 @84003000", "W488 @84003200"}));
    std::vector<uint8_t> back(1000);
    node().get_bytes(kSpace, 0x3000, back.data(), 1000);
    EXPECT_EQ(back, data);

    std::vector<uint32_t> words(200);
    for (size_t i = 0; i < words.size(); ++i) words[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
    const std::vector<uint32_t> original = words;
    t = traced([&](LibHandle* h) { frame::write_mem_u32(h, kSpace, 0x4000, words.data(), 200); });
    // The limit counts bytes, not elements: 200 words are 800 bytes, so 512 and 288.
    EXPECT_EQ(t, (Trace{"W512 @84004000", "W288 @84004200"}));
    EXPECT_EQ(words, original);  // the caller's buffer is not changed
    // The last word lies in the second block, so this also proves that the source pointer moved on
    // with the address.
    EXPECT_EQ(node().get_u32(kSpace, 0x4000 + 4 * 199), original[199]);

    std::vector<uint64_t> values(65, 0x1122334455667788ull);
    t = traced([&](LibHandle* h) { frame::write_mem_u64(h, kSpace, 0x6000, values.data(), 65); });
    // 65 values are 520 bytes; the 65th goes alone to 0x6200. A write of one value is not repeated
    // as a read of one is.
    EXPECT_EQ(t, (Trace{"W512 @84006000", "W8 @84006200"}));
    EXPECT_EQ(node().get_u64(kSpace, 0x6200), 0x1122334455667788ull);
}

TEST_F(TransferTest, OddWriteWritesItsEdgeBytesSingly) {
    const uint8_t data[] = {1, 2, 3, 4};
    const Trace t = traced([&](LibHandle* h) { frame::write_mem_bytes(h, kSpace, 0x5001, data, 4); });
    // Both edges are odd here: byte 0x5001 goes to 0x5000, the pair 0x5002 and 0x5003 as a block,
    // and byte 0x5004 to 0x5005.
    EXPECT_EQ(t, (Trace{"W1 @84005000", "W2 @84005002", "W1 @84005005"}));
    uint8_t back[4] = {};
    node().get_bytes(kSpace, 0x5001, back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(data, data + 4));
}

TEST_F(TransferTest, TypedReadsPresentHostOrder) {
    node().put_u16(kSpace, 0x10, 0xBEEF);
    node().put_u32(kSpace, 0x20, 0x12345678);
    node().put_u32(kSpace, 0x24, 0x9ABCDEF0);
    node().put_u64(kSpace, 0x30, 0x0102030405060708ull);
    node().put_u64(kSpace, 0x38, 0x1112131415161718ull);
    uint16_t w = 0;
    uint32_t d[2] = {};
    uint64_t q[2] = {};
    const Trace t = traced([&](LibHandle* h) {
        frame::read_mem_u16(h, kSpace, 0x10, &w, 1);
        frame::read_mem_u32(h, kSpace, 0x20, d, 2);
        frame::read_mem_u64(h, kSpace, 0x30, q, 2);
    });
    // Two 8-byte values come in one 16-byte transfer with no second read; the repeat until two
    // reads agree belongs to a count of one.
    EXPECT_EQ(t, (Trace{"R2 @84000010", "R8 @84000020", "R16 @84000030"}));
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(d[0], 0x12345678u);
    EXPECT_EQ(d[1], 0x9ABCDEF0u);
    EXPECT_EQ(q[0], 0x0102030405060708ull);
    EXPECT_EQ(q[1], 0x1112131415161718ull);
    EXPECT_EQ(frame::swap_word(0x1234), 0x3412);
    EXPECT_EQ(frame::swap_dword(0x12345678), 0x78563412u);
}

TEST_F(TransferTest, ASingleEightByteValueIsReadUntilTwoReadsAgree) {
    node().put_u64(kSpace, 0x40, 1);
    int reads = 0;
    // The hook runs once a read has its data, so the first read still returns 1 and the new value
    // shows from the second on.
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer& tr) {
        if (tr.address == sim::link_address(kSpace, 0x40) && ++reads == 1) c.nodes[0].put_u64(kSpace, 0x40, 0xAABBCCDD00112233ull);
    };
    uint64_t v = 0;
    const Trace t = traced([&](LibHandle* h) { frame::read_mem_u64(h, kSpace, 0x40, &v, 1); });
    // The hook refers to a local of this test and must be gone before the tear-down uses the link
    // again.
    ctrl().after_read = nullptr;
    // Reads one and two differ (1, then the new value); reads two and three agree and end the
    // loop.
    EXPECT_EQ(t, (Trace{"R8 @84000040", "R8 @84000040", "R8 @84000040"}));
    EXPECT_EQ(v, 0xAABBCCDD00112233ull);
}

TEST_F(TransferTest, AnEightByteValueThatNeverSettlesEndsAfterABoundedNumberOfReads) {
    uint64_t counter = 0;
    // Each read is followed by a new number, so no two successive reads can agree and only the
    // limit on tries ends the loop.
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer&) { c.nodes[0].put_u64(kSpace, 0x48, ++counter); };
    uint64_t v = 0;
    const Trace t = traced([&](LibHandle* h) { frame::read_mem_u64(h, kSpace, 0x48, &v, 1); });
    ctrl().after_read = nullptr;
    EXPECT_EQ(t.size(), static_cast<size_t>(frame::kU64ReadTries));
    EXPECT_EQ(v, counter - 1);  // the last value read
}

TEST_F(TransferTest, ZeroCountsTransferNothing) {
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    uint64_t q = 0;
    const Trace t = traced([&](LibHandle* h) {
        // The odd address matters: with a count of zero, even the leading single byte must not be
        // moved.
        frame::read_mem_bytes(h, kSpace, 1, &b, 0);
        frame::write_mem_bytes(h, kSpace, 1, &b, 0);
        frame::read_mem_u16(h, kSpace, 0, &w, 0);
        frame::write_mem_u16(h, kSpace, 0, &w, 0);
        frame::read_mem_u32(h, kSpace, 0, &d, 0);
        frame::write_mem_u32(h, kSpace, 0, &d, 0);
        frame::read_mem_u64(h, kSpace, 0, &q, 0);
        frame::write_mem_u64(h, kSpace, 0, &q, 0);
        frame::link_read_block(h, kSpace, 0, &b, 0);
    });
    EXPECT_TRUE(t.empty());
}

TEST_F(TransferTest, RawReadsAskTheDriverStatusOnlyForAllOnes) {
    node().put_u16(kSpace, 0x80, 0x1234);
    node().put_u32(kSpace, 0x84, 0xFFFFFFFF);
    const Trace t = traced([&](LibHandle* h) {
        EXPECT_EQ(frame::link_read_u16(h, kSpace, 0x80), 0x1234);
        EXPECT_EQ(frame::link_read_u32(h, kSpace, 0x84), 0xFFFFFFFFu);
    });
    // All ones is also what a dead link can read as, so the driver is asked (the C entry) before
    // the value is believed. With the link alive, 0xFFFFFFFF is returned as ordinary data; 0x1234
    // costs no extra call.
    EXPECT_EQ(t, (Trace{"R2 @84000080", "R4 @84000084", "C 9C406050"}));
}

TEST_F(TransferTest, AFailedDriverCallIsALinkFailure) {
    uint16_t v = 0;
    const int16_t r = frame::guarded(handle, frame::kGuardPlain, [&](LibHandle* h) -> int16_t {
        // Set inside the body, counting from the transfers made so far, so the guard's entry check
        // has already passed and the very next driver call is the one that fails.
        ctrl().faults.calls_fail_from = ctrl().transfers + 1;
        // Lifts the fault right after the failed read, before the guard looks at the link again.
        ctrl().after_read = [](sim::Controller& c, const sim::Transfer&) { c.faults.calls_fail_from = 0; };
        v = frame::link_read_u16(h, kSpace, 0);
        return 0;
    });
    ctrl().after_read = nullptr;
    // The re-check finds the link alive: the call fails, nothing sticks.
    EXPECT_EQ(r, -9);
    // A later call on the same handle succeeds, which shows that the error was not kept with it.
    EXPECT_EQ(cnc_setmactype(handle, 0), 0);
}

}  // namespace
