// Restart information, block counts, block-restart positions and the
// overstore area.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/state/restart.h"
#include "tests/state/panel_fixture.h"

namespace {

using paneltest::PanelTest;

constexpr uint32_t kUntouched = 0xA5A5A5A5u;

struct RestartLayout {
    const char* what;
    int axis_max;
    bool compat;
    uint32_t slots;        // M
    uint32_t second_at;    // byte offset of the second position array
};

TEST_F(PanelTest, RestartRecordPlacesItsArraysByTheAxisSlots) {
    const RestartLayout layouts[] = {
        {"32 slots", 32, false, 32, 304},
        {"72 slots", 72, false, 72, 464},
        {"compatibility mode: 240 bytes", 32, true, 8, 208},
    };
    for (const RestartLayout& l : layouts) {
        SCOPED_TRACE(l.what);
        sim::NodeModel m = sim::make_node(1, 3, 1);
        m.axis_max = l.axis_max;
        start_panel(m);
        if (l.compat) {
            uint32_t on = 1;
            ASSERT_EQ(cnc_setlibopt(handle, 0, &on, 4), 0);
        }
        sim::put_block_count(node(), 0, 4711);
        for (uint32_t i = 0; i < 35; ++i) data().restart[0][i] = 100 + i;
        data().restart[1] = {7, 8};
        data().restart[2] = {9};
        data().restart[3] = {10};
        for (int a = 0; a < 3; ++a) {
            put_pos(12, a, 1000 + a);
            put_pos(13, a, 2000 + a);
        }
        std::vector<uint8_t> bytes(sizeof(RestartInfoRecord) + 16, 0xA5);
        auto* rec = reinterpret_cast<RestartInfoRecord*>(bytes.data());
        ASSERT_EQ(cnc_rdprstrinfo(handle, rec), 0);
        EXPECT_EQ(rec->wCounts[0], 1);
        EXPECT_EQ(rec->wCounts[1], 35);
        EXPECT_EQ(rec->wCounts[2], 2);
        EXPECT_EQ(rec->wCounts[3], 1);
        EXPECT_EQ(rec->wCounts[4], 1);
        EXPECT_EQ(rec->dwBlockCount, 4711u);
        EXPECT_EQ(rec->dwValues1[34], 134u);
        EXPECT_EQ(rec->dwValues2[1], 8u);
        EXPECT_EQ(rec->dwValue3, 9u);
        EXPECT_EQ(rec->dwValue4, 10u);
        auto at = [&](uint32_t off) {
            int32_t v;
            std::memcpy(&v, bytes.data() + off, 4);
            return v;
        };
        EXPECT_EQ(at(176), 1000);
        EXPECT_EQ(at(176 + 8), 1002);
        EXPECT_EQ(at(l.second_at), 2000);
        EXPECT_EQ(at(l.second_at + 8), 2002);
        EXPECT_EQ(static_cast<uint32_t>(at(l.second_at + 4 * l.slots)), kUntouched) << "written past the record";
    }
}

TEST_F(PanelTest, RestartKindsTakeNoMoreValuesThanTheirPlaces) {
    // 35 values for the two places of 0x1016: refused, +168 not overwritten.
    data().restart[1] = std::vector<uint32_t>(35, 1);
    RestartInfoRecord rec;
    std::memset(&rec, 0xA5, sizeof rec);
    EXPECT_EQ(cnc_rdprstrinfo(handle, &rec), 2);
    EXPECT_EQ(rec.wCounts[1], 35);  // earlier kinds stay written
    EXPECT_EQ(rec.dwValue3, kUntouched);
    // More than any restart command answers: refused by the exchange.
    data().restart[1] = {1, 2};
    data().restart[0] = std::vector<uint32_t>(36, 1);
    EXPECT_EQ(cnc_rdprstrinfo(handle, &rec), -7);
}

TEST_F(PanelTest, BlockCountAndBlockRestartPositions) {
    sim::put_block_count(node(), 0, 12);
    BlockCountRecord count;
    std::memset(&count, 0xA5, sizeof count);
    ASSERT_EQ(cnc_rdblockcount(handle, &count), 0);
    EXPECT_EQ(count.wCount, 1);
    EXPECT_EQ(count.dwBlockCount, 12u);
    EXPECT_EQ(count.wUnwritten2[0], 0xA5A5);

    put_pos(15, 1, -5);
    put_pos(16, 0, 6);
    BlockRestartRecord restart{};
    ASSERT_EQ(cnc_rdbrstrinfo(handle, &restart), 0);
    EXPECT_EQ(restart.iPositions[1], -5);
    EXPECT_EQ(restart.iPositions[32], 6);

    start_panel(model, paneltest::kPanelWithSignals, 0, {14});
    EXPECT_EQ(cnc_rdblockcount(handle, &count), -7);
    uint32_t room = 0, value = 0;
    EXPECT_EQ(state::read_restart_block_info(testsupport::record(handle), 0, &room, &value), 2);
    room = 1;
    EXPECT_EQ(state::read_restart_block_info(testsupport::record(handle), 5, &room, &value), 4);
}

TEST_F(PanelTest, OverstoreKeepsTheCallersCharacters) {
    data().overstore_codes = {'A', 'B', 'C', 'D'};
    data().overstore_values = {-1, 2, 300000, 4};
    OverstoreRecord rec{};
    rec.Entries[0].cCode = 'M';
    rec.Entries[2].iValue = 99;
    ASSERT_EQ(cnc_rdoverstore(handle, &rec), 0);
    EXPECT_EQ(rec.Entries[0].cCode, 'M');
    EXPECT_EQ(rec.Entries[0].iValue, -1);
    EXPECT_EQ(rec.Entries[1].cCode, 'B');
    EXPECT_EQ(rec.Entries[2].iValue, 300000);
    EXPECT_EQ(rec.Entries[3].cCode, 'D');
    // The caller's characters go out behind sixteen zero bytes.
    const std::vector<uint8_t> sent = log().back().payload;
    EXPECT_EQ(sent, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'M', 0, 0, 0}));

    OverstoreRecord w{};
    w.Entries[0] = {'X', {}, 0x01020304};
    w.Entries[3] = {'Y', {}, -2};
    ASSERT_EQ(cnc_wroverstore(handle, &w), 0);
    EXPECT_EQ(data().overstore_values[0], 0x01020304);
    EXPECT_EQ(data().overstore_values[3], -2);
    EXPECT_EQ(data().overstore_codes[3], 'Y');
    EXPECT_EQ(log().back().payload[0], 1);  // big-endian on the link

    // A failing read leaves the caller's record as it was.
    node().mailboxes.on(0, 0x1091, [](const sim::MailboxCall&) { return sim::answer_bytes({}, 14); });
    OverstoreRecord before = rec;
    EXPECT_EQ(cnc_rdoverstore(handle, &rec), 5);
    EXPECT_EQ(std::memcmp(&before, &rec, sizeof rec), 0);
}

TEST_F(PanelTest, OverstoreModeIsStagedInFourWords) {
    data().overstore_mode = {1, 2, 3, 4};
    uint32_t mode[5] = {0, 0, 0, 0, kUntouched};
    ASSERT_EQ(cnc_rdoverstoremode(handle, mode), 0);
    EXPECT_EQ(mode[3], 4u);
    data().force_answer_count = 5;
    uint32_t again[5] = {9, 9, 9, 9, kUntouched};
    EXPECT_EQ(cnc_rdoverstoremode(handle, again), -7);
    EXPECT_EQ(again[0], 9u);
    EXPECT_EQ(again[4], kUntouched);
}

}  // namespace
