// DNC operation through the block ring of the node window.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "src/frame/session.h"
#include "tests/transfer/transfer_fixture.h"

namespace {

using transfer_test::TransferTest;

class DncTest : public TransferTest {
   protected:
    void SetUp() override {
        TransferTest::SetUp();
        with_dnc();
    }
    int16_t start() {
        char name[16];
        return cnc_dncstart2(handle, name);
    }
    uint32_t offer(uint32_t bytes, int16_t* result) {
        std::string text(bytes, 'X');
        uint32_t n = bytes;
        *result = cnc_dnc2(handle, &n, text.data());
        return n;
    }
    bool lock_free() { return frame::lib_mutex_hold_count(0, frame::map_lock_code(0x106), 0) == 0; }
};

TEST_F(DncTest, FreeSpaceOfAnEightBlockRing) {
    struct Case {
        uint16_t r, w;
        int16_t result;
        uint32_t taken;
    } cases[] = {
        {0, 0, 0, 1792}, {5, 5, 0, 1792}, {3, 2, 10, 0}, {0, 7, 10, 0}, {2, 5, 0, 1024}, {6, 1, 0, 1024},
    };
    ASSERT_EQ(start(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << " w " << c.w);
        tsim().set_dnc_indexes(node(), c.r, c.w);
        int16_t result = 0;
        const uint32_t n = offer(4000, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(n, c.result == 0 ? c.taken : 4000u);
    }
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
}

TEST_F(DncTest, TheExecutedTextIsWhatWasFedAcrossTheWrap) {
    tsim().set_dnc_indexes(node(), 6, 6);  // the first blocks wrap to index 0
    char name[16];
    ASSERT_EQ(cnc_dncstart2(handle, name), 0);
    EXPECT_STREQ(name, "O1234");
    std::string fed;
    for (int line = 0; fed.size() < 6000; ++line) fed += "N" + std::to_string(line) + " G01 X" + std::to_string(line) + "\n";
    size_t at = 0;
    int calls = 0;
    while (at < fed.size()) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(fed.size() - at, 700));
        const int16_t r = cnc_dnc2(handle, &n, fed.data() + at);
        if (r == 10) {
            tsim().consume(node(), 2);
            continue;
        }
        ASSERT_EQ(r, 0);
        at += n;
        ++calls;
        if (calls % 2 == 0) tsim().consume(node());
    }
    tsim().consume(node());
    EXPECT_EQ(tsim().executed, fed);
    CncDncDiagnosisData d{};
    ASSERT_EQ(cnc_rddncdgndt(handle, &d), 0);
    EXPECT_EQ(d.dwBytesSent, fed.size());
    EXPECT_EQ(d.wReadIndex, d.wWriteIndex);
    EXPECT_GT(d.wEmptyCount, 0);  // raised only by calls that found the ring empty after data
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
    EXPECT_EQ(tsim().dnc_state(node()), -1);
}

TEST_F(DncTest, StartAndEndCodes) {
    tsim().set_dnc_state(node(), 0);
    EXPECT_EQ(start(), 13);
    EXPECT_TRUE(lock_free());
    tsim().set_dnc_state(node(), 1);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(start(), -1);  // already running on this handle
    EXPECT_EQ(cnc_setpath(handle, 1), -1);
    EXPECT_EQ(cnc_dncend2(handle, 0), 5);  // not an end code: still running
    EXPECT_FALSE(lock_free());
    for (int16_t code : {-32768, -517, -516, -514}) {
        SCOPED_TRACE(code);
        tsim().set_dnc_state(node(), 1);
        if (code != -32768) {
            ASSERT_EQ(start(), 0);
        }
        EXPECT_EQ(cnc_dncend2(handle, code), 0);
        EXPECT_EQ(tsim().dnc_state(node()), code);
        EXPECT_TRUE(lock_free());
    }
    // Once the controller has ended, any code ends it and is not written.
    tsim().set_dnc_state(node(), 1);
    ASSERT_EQ(start(), 0);
    tsim().set_dnc_state(node(), 0);
    int16_t r = 0;
    offer(10, &r);
    EXPECT_EQ(r, -2);
    EXPECT_EQ(cnc_dncend2(handle, 77), 0);
    EXPECT_EQ(tsim().dnc_state(node()), 0);
    EXPECT_EQ(cnc_dncend2(handle, -1), 1);  // nothing running
    uint32_t n = 1;
    EXPECT_EQ(cnc_dnc2(handle, &n, "X"), 1);
}

TEST_F(DncTest, ErrorWordAndRingIndexesFromTheController) {
    ASSERT_EQ(start(), 0);
    int16_t r = 0;
    uint32_t zero = 0;
    EXPECT_EQ(cnc_dnc2(handle, &zero, "X"), 2);
    tsim().set_dnc_error(node(), -3);
    offer(10, &r);
    EXPECT_EQ(r, -2);
    tsim().set_dnc_error(node(), 0);
    // Indexes outside the ring would place blocks past the block table.
    tsim().set_dnc_indexes(node(), 8, 0);
    offer(10, &r);
    EXPECT_EQ(r, -7);
    tsim().set_dnc_indexes(node(), 0, 200);
    offer(10, &r);
    EXPECT_EQ(r, -7);
    tsim().set_dnc_indexes(node(), 0, 0);
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
}

TEST_F(DncTest, RingsTheLibraryCannotTrustAreRefused) {
    cnc_freelibhndl(handle);
    tsim().set_dnc_ring(node(), 1, 256);
    handle = open();
    ASSERT_EQ(start(), 0);
    int16_t r = 0;
    offer(10, &r);
    EXPECT_EQ(r, -7);
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
    cnc_freelibhndl(handle);
    tsim().set_dnc_ring(node(), 8, 0);
    tsim().set_dnc_state(node(), 1);
    handle = open();
    ASSERT_EQ(start(), 0);
    offer(10, &r);
    EXPECT_EQ(r, -7);
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
}

TEST_F(DncTest, OneFeederPerNode) {
    ASSERT_EQ(start(), 0);
    // A second handle of the same thread would pass the recursive mutex.
    const uint16_t other = open();
    char name[16];
    EXPECT_EQ(cnc_dncstart2(other, name), -1);
    // Another thread's handle waits for the end.
    int16_t later = 99;
    std::thread t([&] {
        const uint16_t h = open();
        char n2[16];
        later = cnc_dncstart2(h, n2);
        if (later == 0) cnc_dncend2(h, -1);
        cnc_freelibhndl(h);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(later, 99);
    {
        // The waiting thread reads the ring's state only once the controller
        // has made it ready again.
        std::lock_guard<std::recursive_mutex> hold(ctrl().mu);
        EXPECT_EQ(cnc_dncend2(handle, -1), 0);
        tsim().set_dnc_state(node(), 1);
    }
    t.join();
    EXPECT_EQ(later, 0);
    // The holder may take it again after its end; the other handle now too.
    tsim().set_dnc_state(node(), 1);
    EXPECT_EQ(cnc_dncstart2(other, name), 0);
    EXPECT_EQ(cnc_dncend2(other, -1), 0);
    cnc_freelibhndl(other);
}

TEST_F(DncTest, DiagnosisWithoutARunningOperation) {
    tsim().set_dnc_indexes(node(), 3, 5);
    tsim().set_dnc_name(node(), "ABCDEFGHIJKLMNOP");
    CncDncDiagnosisData d;
    std::memset(&d, 0xEE, sizeof d);
    ASSERT_EQ(cnc_rddncdgndt(handle, &d), 0);
    EXPECT_EQ(d.sState, 1);
    EXPECT_EQ(d.wReadIndex, 3);
    EXPECT_EQ(d.wWriteIndex, 5);
    EXPECT_EQ(std::string(d.Name, 16), "ABCDEFGHIJKLMNOP");  // 16 characters, no NUL
    char name[17];
    name[16] = '#';
    ASSERT_EQ(cnc_dncstart2(handle, name), 0);
    EXPECT_EQ(name[16], '#');
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
    // A path without the area.
    node().win_put_u16(node().win_get_u32(80) + 8, 0);
    EXPECT_EQ(cnc_rddncdgndt(handle, &d), 9);
}

}  // namespace

