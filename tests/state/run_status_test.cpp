// Run status codes derived from the status words of the selected path.
#include <gtest/gtest.h>

#include "nclink_cnc.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;
using testsupport::record;

class RunStatusTest : public LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        handle = open();
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    // Sets the status words of path 0 in data table 1 (and 110).
    void words(int32_t w12, int32_t w16, int32_t w20, uint32_t w24, uint32_t f, int table = 1) {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::table_put_u32(n, table, 12, static_cast<uint32_t>(w12));
        sim::table_put_u32(n, table, 16, static_cast<uint32_t>(w16));
        sim::table_put_u32(n, table, 20, static_cast<uint32_t>(w20));
        sim::table_put_u32(n, table, 24, w24);
        sim::table_put_u32(n, table, 28, f);
    }
    uint16_t handle = 0;
};

TEST_F(RunStatusTest, StatusCodes) {
    struct Case {
        const char* what;
        int32_t w12, w16, w20;
        uint32_t w24, f;
        uint8_t param;  // status parameter byte
        uint16_t s[7];
    } const cases[] = {
        {"idle", 0, 0, 0, 0, 0, 0, {0, 1, 0, 0, 0, 0, 1}},
        {"w12 -1 by w16", -1, 1, 1, 1, 0, 0, {8, 2, 0, 0, 0, 0, 2}},
        {"w12 -1, w16 7", -1, 7, 3, 5, 0, 0, {2, 4, 0, 0, 0, 0, 3}},
        {"w12 4, w16 3", 4, 3, 2, 8, 0, 0, {6, 3, 0, 0, 0, 0, 14}},
        {"w12 4, w16 5", 4, 5, 2, 38, 0, 0, {2, 3, 0, 0, 0, 0, 43}},
        {"unknown w12", 9, 0, 99, 0, 0, 0, {2, 0, 0, 0, 0, 0, 1}},
        {"fall-through, P set", 1, 0, 13, 6, 0, 1, {10, 3, 0, 0, 0, 0, 21}},
        {"fall-through, P clear", 1, 0, 13, 6, 0, 0, {10, 3, 0, 0, 0, 0, 16}},
        {"fall-through from above 38", 2, 0, 18, 39, 0, 0, {1, 3, 0, 0, 0, 0, 46}},
        {"fall-through to nothing", 3, 0, 1, 31, 0, 0, {3, 2, 0, 0, 0, 0, 0}},
        {"w20 5 on a milling path", 5, 0, 5, 12, 0, 0, {1, 0, 0, 0, 0, 0, 7}},
        {"S4 from the flag clears S1", 0, 0, 1, 0, 0x10, 0, {0, 0, 0, 0, 1, 0, 1}},
        {"S4 from w20 8 clears S1", 0, 0, 8, 0, 0, 0, {0, 0, 0, 0, 2, 0, 1}},
        {"flag bits", 0, 0, 0, 0, 0x40 | 0x20 | 0x80 | 0x01, 0, {0, 1, 2, 1, 0, 1, 1}},
        {"S5 2", 0, 0, 0, 0, 0x08, 0, {0, 1, 0, 0, 0, 2, 1}},
        {"S5 3", 0, 0, 0, 0, 0x4000, 0, {0, 1, 0, 0, 0, 3, 1}},
        {"S2 1", 0, 0, 0, 0, 0x20, 0, {0, 1, 1, 0, 0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        words(k.w12, k.w16, k.w20, k.w24, k.f);
        frame::node_context_of(0)->cStatusParamByte = k.param;
        StatusInfoRecord info{};
        ASSERT_EQ(cnc_statinfo(handle, &info), 0);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(info.wStatus[i], k.s[i]) << "S" << i;
    }
}

TEST_F(RunStatusTest, TheOtherWordsAndRecords) {
    words(0, 0, 0, 0, 0x1000 | 0x4000 | (1u << 16) | (1u << 19));
    StatusInfoRecord info{};
    ASSERT_EQ(cnc_statinfo(handle, &info), 0);
    EXPECT_EQ(info.wFlagCode, 2);
    EXPECT_EQ(info.wPathWord, 0);

    // The background record never gives S5 3 and writes word 0 as 0.
    words(0, 0, 0, 0, 0x4000, 110);
    StatusInfoRecord bg{};
    bg.wFlagCode = 9;
    ASSERT_EQ(cnc_statinfo_bg(handle, &bg), 0);
    EXPECT_EQ(bg.wFlagCode, 0);
    EXPECT_EQ(bg.wStatus[5], 0);

    // Flag code: bits 16 and 19 give 18; bits 15 and 19 give 17, which is not a code.
    StatusInfoRecord tqx{};
    tqx.wFlagCode = 0x5555;
    ASSERT_EQ(cnc_statinfo_tqx(handle, &tqx), 0);
    EXPECT_EQ(tqx.wPathWord, 18);
    EXPECT_EQ(tqx.wFlagCode, 0x5555);
    words(0, 0, 0, 0, (1u << 15) | (1u << 19));
    ASSERT_EQ(cnc_statinfo_tqx(handle, &tqx), 0);
    EXPECT_EQ(tqx.wPathWord, 0);

    // The path word: path-type flag and a path type of 1.
    frame::node_context_of(0)->Paths[0].cPathTypeFlag = 1;
    ASSERT_EQ(cnc_statinfo(handle, &info), 0);
    EXPECT_EQ(info.wPathWord, 1);
}

TEST_F(RunStatusTest, SecondRecordLooksAtEveryPath) {
    cnc_freelibhndl(handle);
    rebuild(sim::make_node(2, 3, 1));
    handle = open();
    sim::NodeSim& n = ctrl().nodes[0];
    sim::table_put_u16(n, 164, 8 * 1 + 0, 2);
    sim::table_put_u16(n, 164, 2, 2);
    sim::table_put_u16(n, 1, 38, 3);
    sim::table_put_u16(n, 172, 0, 0x1234);
    StatusInfoRecord2 info{};
    ASSERT_EQ(cnc_statinfo2(handle, &info), 0);
    EXPECT_EQ(info.wPathsWord, 2);
    EXPECT_EQ(info.wStateWord, 2);
    EXPECT_EQ(info.wNodeWord, 0x1234);
    EXPECT_EQ(info.wPathFlag, 1);
}

TEST_F(RunStatusTest, DataServerWordAndCapability) {
    sim::NodeSim& n = ctrl().nodes[0];
    uint16_t word = 7;
    sim::table_put_u16(n, 153, 2, 0x0123);
    EXPECT_EQ(cnc_dtsvinfo(handle, &word), 0);
    EXPECT_EQ(word, 0x0123);
    sim::table_put_u16(n, 153, 2, 0x8000);
    EXPECT_EQ(cnc_dtsvinfo(handle, &word), 6);
    EXPECT_EQ(word, 0x0123);
    record(handle)->dwExtFunc = 0;
    StatusInfoRecord info{};
    EXPECT_EQ(cnc_statinfo_bg(handle, &info), 6);
    EXPECT_EQ(cnc_dtsvinfo(handle, &word), 6);
    EXPECT_EQ(cnc_statinfo(handle, &info), 0);
}

TEST_F(RunStatusTest, MissingStatusTablesGiveControllerDataErrors) {
    cnc_freelibhndl(handle);
    rebuild(sim::NodeModel{});
    sim::remove_table(ctrl().nodes[0], 1);
    sim::remove_table(ctrl().nodes[0], 110);
    handle = open();
    StatusInfoRecord info{};
    info.wFlagCode = 77;
    EXPECT_EQ(cnc_statinfo(handle, &info), -7);
    EXPECT_EQ(info.wFlagCode, 77);
    EXPECT_EQ(cnc_statinfo_bg(handle, &info), -7);
    EXPECT_EQ(info.wStatus[0], 0);
}

TEST_F(RunStatusTest, RunStatusExportsPassTheLinkFaultSweep) {
    cnc_freelibhndl(handle);
    StatusInfoRecord info{};
    StatusInfoRecord2 info2{};
    uint16_t word = 0;
    const std::function<int16_t(uint16_t)> exports[] = {
        [&](uint16_t h) { return cnc_statinfo(h, &info); },
        [&](uint16_t h) { return cnc_statinfo2(h, &info2); },
        [&](uint16_t h) { return cnc_statinfo_bg(h, &info); },
        [&](uint16_t h) { return cnc_statinfo_tqx(h, &info); },
        [&](uint16_t h) { return cnc_dtsvinfo(h, &word); },
    };
    for (size_t i = 0; i < std::size(exports); ++i) {
        SCOPED_TRACE(i);
        testsupport::link_fault_sweep(*lib, exports[i]);
    }
    handle = open();
}

}  // namespace
