// Dynamic graphics: the command ring, the paths the requests go on, the
// position words, the data copy's checks, and a controller whose layout
// words cannot be trusted.
#include <gtest/gtest.h>

#include <cstring>

#include "src/robot/robot.h"
#include "src/frame/node_context.h"
#include "tests/diagnosis/robot_fixture.h"

namespace {

using robottest::RobotTest;

class RobotGraphics : public RobotTest {
   protected:
    uint32_t read_index() { return node().win_get_u32(graphics::kReadIndex); }
    // Every export once: each gives `result` and nothing reaches the controller.
    void expect_all(int16_t result) {
        clear_log();
        uint8_t buffer[16];
        std::memset(buffer, 0x5A, sizeof buffer);
        int16_t length = 4;
        uint32_t words[6] = {};
        EXPECT_EQ(cnc_startdyngrph(handle), result);
        EXPECT_EQ(cnc_stopdyngrph(handle), result);
        EXPECT_EQ(cnc_rdgrphcmd(handle, &length, buffer), result);
        EXPECT_EQ(cnc_rdactpos_w(handle, 24, words), result);
        EXPECT_EQ(cnc_data_copy(handle, 1, 2, 1), result);
        EXPECT_TRUE(log().empty());
        EXPECT_EQ(buffer[0], 0x5A);
    }
};

TEST_F(RobotGraphics, TheRingIsReadAcrossItsEnd) {
    sim::GraphicsLayout l = default_layout();
    l.size = 16;
    start(2, true, l);
    for (uint32_t i = 0; i < 16; ++i) sim::put_graphics_byte(node(), i, static_cast<uint8_t>(0xA0 + i));
    sim::set_graphics_indexes(node(), 14, 2);
    uint8_t buffer[10] = {};
    int16_t length = 10;
    ASSERT_EQ(cnc_rdgrphcmd(handle, &length, buffer), 0);
    ASSERT_EQ(length, 4);
    const uint8_t want[4] = {0xAE, 0xAF, 0xA0, 0xA1};
    EXPECT_EQ(std::memcmp(buffer, want, 4), 0);
    EXPECT_EQ(read_index(), 2u);

    // Empty now: nothing taken, the read index written back as it was.
    length = 10;
    ASSERT_EQ(cnc_rdgrphcmd(handle, &length, buffer), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(read_index(), 2u);

    // The largest request is the ring size less one.
    for (int16_t bad : {int16_t{16}, int16_t{0}, int16_t{-1}}) {
        length = bad;
        EXPECT_EQ(cnc_rdgrphcmd(handle, &length, buffer), 2);
    }
    length = 15;
    EXPECT_EQ(cnc_rdgrphcmd(handle, &length, buffer), 0);
}

TEST_F(RobotGraphics, IndexesAtOrAboveTheRingSizeAreRefused) {
    sim::GraphicsLayout l = default_layout();
    l.size = 16;
    start(2, true, l);
    for (auto [r, w] : {std::pair<uint32_t, uint32_t>{16, 2}, {3, 16}, {0xFFFFFFFF, 0}}) {
        SCOPED_TRACE(r);
        sim::set_graphics_indexes(node(), r, w);
        uint8_t buffer[15];
        std::memset(buffer, 0x5A, sizeof buffer);
        int16_t length = 15;
        EXPECT_EQ(cnc_rdgrphcmd(handle, &length, buffer), -7);
        EXPECT_EQ(buffer[0], 0x5A);
        EXPECT_EQ(read_index(), r) << "nothing written back";
    }
}

TEST_F(RobotGraphics, RequestsGoOnTheGraphicsPathAndTheCopyOnTheSelectedOne) {
    start();
    ASSERT_EQ(cnc_startdyngrph(handle), 0);
    ASSERT_EQ(cnc_stopdyngrph(handle), 0);
    ASSERT_EQ(cnc_data_copy(handle, 1, 2, 6), 0);
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(log()[0].path, 1);
    EXPECT_EQ(log()[1].path, 1);
    EXPECT_EQ(log()[2].path, 0);
    EXPECT_EQ(h()->wPathNo, 1) << "the selected path stays";

    // The feed started: the producer's bytes wait in the ring.
    uint8_t buffer[32] = {};
    int16_t length = 32;
    ASSERT_EQ(cnc_rdgrphcmd(handle, &length, buffer), 0);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(buffer[7], 0x17);

    uint32_t words[6] = {};
    ASSERT_EQ(cnc_rdactpos_w(handle, 24, words), 0);
    EXPECT_EQ(words[0], 1000u);
    EXPECT_EQ(words[5], 1005u);
    EXPECT_EQ(cnc_rdactpos_w(handle, 23, words), 2);
}

TEST_F(RobotGraphics, TheDataCopyChecksItsPathsBeforeItsKind) {
    start();
    struct Case {
        int16_t source, destination, kind, result;
    };
    const Case cases[] = {
        {1, 2, 1, 0}, {1, 2, 6, 0}, {1, 2, 7, 4}, {1, 2, 0, 4}, {1, 1, 1, 5},
        {2, 1, 1, 5}, {0, 2, 1, 5}, {1, 12, 7, 5}, {-1, 2, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination << " kind " << c.kind);
        clear_log();
        EXPECT_EQ(cnc_data_copy(handle, c.source, c.destination, c.kind), c.result);
        EXPECT_EQ(log().size(), c.result == 0 ? 1u : 0u);
    }
    ASSERT_EQ(gsim->copies.size(), 2u);
    EXPECT_EQ(gsim->copies[1], (std::array<uint32_t, 3>{0, 1, 6}));
}

TEST_F(RobotGraphics, LayoutWordsOutsideTheNodeMeanNoGraphics) {
    struct Case {
        const char* what;
        uint32_t size, position_path, graphics_path;
    };
    const Case cases[] = {
        {"the controller has no dynamic graphics", 64, 0, 0xFFFFFFFF},
        {"a graphics path the node does not have", 64, 0, 2},
        {"a position path the node does not have", 64, 9, 1},
        {"an empty ring", 0, 0, 1},
        {"a ring over the control words", graphics::kRingMax + 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::GraphicsLayout l = default_layout();
        l.size = c.size;
        l.position_path = c.position_path;
        l.graphics_path = c.graphics_path;
        start(2, true, l);
        expect_all(6);
    }
    // The largest ring that fits still works.
    sim::GraphicsLayout l = default_layout();
    l.size = graphics::kRingMax;
    start(2, true, l);
    int16_t length = 1;
    uint8_t b = 0;
    EXPECT_EQ(cnc_rdgrphcmd(handle, &length, &b), 0);
}

TEST_F(RobotGraphics, WithoutThePositionTableTheNodeHasNoGraphics) {
    start(2, false);
    EXPECT_EQ(h()->pNodeContext->GraphicsRing[3], 0xFFFFFFFFu);
    expect_all(6);
}

}  // namespace
