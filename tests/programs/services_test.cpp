// Program locks and the smaller program services.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/model.h"
#include "tests/programs/programs_fixture.h"

namespace {

using programs_test::ProgramsTest;

TEST_F(ProgramsTest, LocksByNumberAndByPath) {
    for (uint32_t bad : {0u, 10000u}) {
        EXPECT_EQ(cnc_setpglock(handle, bad), 5);
        EXPECT_EQ(detail(), 1);
        EXPECT_EQ(cnc_resetpglock(handle, bad), 5);
    }
    EXPECT_TRUE(requests().empty());
    const uint32_t on = 1;
    const struct {
        const char* what;
        bool option64;
        std::function<int16_t()> call;
        uint16_t command;
        uint8_t flags;
        const char* path;
    } cases[] = {
        {"by number", false, [&] { return cnc_setpglock(handle, 1234); }, 0x211B, 0x20, "O1234"},
        {"by number, option 64", true, [&] { return cnc_setpglock(handle, 1234); }, 0x211B, 0x60, "O1234"},
        {"by path, option 64", true, [&] { return cnc_setpdf_pglock(handle, "//CNC_MEM/O7"); }, 0x211B, 0x40, "//CNC_MEM/O7"},
        {"unlock by number", true, [&] { return cnc_resetpglock(handle, 1234); }, 0x211C, 0x20, "O1234"},
        {"unlock by path", true, [&] { return cnc_resetpdf_pglock(handle, "//CNC_MEM/O7"); }, 0x211C, 0x00, "//CNC_MEM/O7"},
        {"for execution", false, [&] { return cnc_setpdf_pglockexec(handle, "//CNC_MEM/O8"); }, 0x211B, 0xC0, "//CNC_MEM/O8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t v = c.option64 ? on : 0;
        ASSERT_EQ(cnc_setlibopt(handle, 64, &v, 4), 0);
        clear_requests();
        EXPECT_EQ(c.call(), 0);
        ASSERT_EQ(requests().size(), 1u);
        EXPECT_EQ(requests()[0].command, c.command);
        EXPECT_EQ(requests()[0].flags & 0xE0, c.flags);
        EXPECT_EQ(text_at(requests()[0], 0, 244), c.path);
        EXPECT_EQ(requests()[0].payload.size(), 244u);
        EXPECT_EQ(rec()->cLegacyResultFlag, 0);
    }
}

TEST_F(ProgramsTest, LockListsEntryByEntry) {
    store().locks = {"//CNC_MEM/USER/PATH1/O12", "MDI", "ABC"};
    int32_t count = 3;
    uint32_t numbers[12];
    EXPECT_EQ(cnc_rdpglockstat(handle, &count, numbers), 2);
    count = 4;
    EXPECT_EQ(cnc_rdpglockstat(handle, &count, numbers), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(numbers[0], 12u);
    EXPECT_EQ(numbers[1], 0xFFFFFFFFu);
    EXPECT_EQ(numbers[2], 0u);
    EXPECT_EQ(requests().back().flags & 0x20, 0x20);

    for (int i = 0; i < 12; ++i) store().locks.push_back("O" + std::to_string(100 + i));
    char entries[12 * 256];
    count = 1;
    clear_requests();
    EXPECT_EQ(cnc_rdpdf_pglockstat(handle, &count, entries), 0);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(requests().size(), 12u);
    EXPECT_STREQ(entries + 256 * 3, "O100");
    EXPECT_EQ(requests().back().flags & 0x20, 0);

    // An entry larger than its 256-byte slot.
    store().lock_entry_bytes = 300;
    std::memset(entries, 'k', sizeof entries);
    EXPECT_EQ(cnc_rdpdf_pglockstat(handle, &count, entries), -7);
    EXPECT_EQ(entries[0], 'k');
    store().lock_entry_bytes = 256;  // fits, but has no end
    EXPECT_EQ(cnc_rdpdf_pglockstat(handle, &count, entries), -7);
}

TEST_F(ProgramsTest, ProcessingTimes) {
    for (uint32_t i = 1; i <= 3; ++i) store().processing_times.push_back({i * 100, "//CNC_MEM/O" + std::to_string(i), {i, 0x1FF, 3}});
    CncProcessingTimeList list{};
    EXPECT_EQ(cnc_rdproctime(handle, &list), 0);
    EXPECT_EQ(list.wCount, 3);
    EXPECT_EQ(list.Entries[2].dwNumber, 300u);
    EXPECT_EQ(list.Entries[2].wTime1, 3);
    EXPECT_EQ(list.Entries[2].cTime2, 0xFF);
    EXPECT_EQ(list.Entries[2].cTime3, 3);
    EXPECT_EQ(requests()[0].args[1], 9u);
    CncProcessingTimeNameList names{};
    EXPECT_EQ(cnc_rdproctime2(handle, &names), 0);
    EXPECT_EQ(names.wCount, 3);
    EXPECT_STREQ(names.Entries[1].szName, "//CNC_MEM/O2");
    EXPECT_EQ(names.Entries[1].wTime1, 2);
    EXPECT_EQ(names.Entries[1].cTime2, 0xFF);
    uint16_t times[3] = {};
    EXPECT_EQ(cnc_rdproctime3(handle, "//CNC_MEM/O2", times), 0);
    EXPECT_EQ(times[0], 2);
    EXPECT_EQ(times[1], 0x1FF);
    clear_requests();
    EXPECT_EQ(cnc_rdproctime3(handle, "", times), 5);
    EXPECT_TRUE(requests().empty());

    // Eleven entries do not fit the ten of the list.
    while (store().processing_times.size() < 11) store().processing_times.push_back({1, "X", {1, 1, 1}});
    list.wCount = 77;
    EXPECT_EQ(cnc_rdproctime(handle, &list), -7);
    EXPECT_EQ(list.wCount, 77);
    EXPECT_EQ(cnc_rdproctime2(handle, &names), -7);
}

TEST_F(ProgramsTest, ScheduleDataInOneBatch) {
    uint8_t data[20 * 24];
    for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(cnc_wrscdldat(handle, 21, 21, 0, data), 5);
    EXPECT_EQ(cnc_wrscdldat(handle, 0, 3, 0, data), 5);
    EXPECT_EQ(cnc_wrscdldat(handle, 5, 3, 0, data), 0);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(cnc_wrscdldat(handle, 1, 20, 0, data), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].payload.size(), 480u);
    EXPECT_EQ(requests()[0].args[0], 1u);
    EXPECT_EQ(requests()[0].args[1], 20u);
    uint8_t back[20 * 24] = {};
    EXPECT_EQ(cnc_rdscdldat(handle, 3, 4, 0, back), 0);
    EXPECT_EQ(0, std::memcmp(back + 48, data + 48, 48));
    EXPECT_EQ(back[0], 0);
    // More entries answered than asked.
    store().extra_entries = 1;
    EXPECT_EQ(cnc_rdscdldat(handle, 3, 4, 0, back), -7);

    for (int i = 0; i < 54; ++i) store().schedule_info[i] = static_cast<uint8_t>(i);
    uint16_t a = 0, b = 0, c = 0;
    char d[40];
    EXPECT_EQ(cnc_rdscdlinfo(handle, &a, &b, &c, d), 0);
    EXPECT_EQ(a, 0x0100);  // the controller's bytes as they stand
    EXPECT_EQ(d[0], 12);
    clear_requests();
    EXPECT_EQ(cnc_rdscdlinfo(handle, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(ProgramsTest, RestartIsConfirmedOnlyInItsState) {
    EXPECT_EQ(cnc_confirm_restart(handle, 2), 3);
    sim::NodeSim& node = ctrl().nodes[0];
    if (sim::table_address(node, 164) == 0) {
        cnc_freelibhndl(handle);
        sim::add_table(node, 164, 16);
        handle = open();
    }
    for (const auto& [state, result] : {std::pair{0, 9}, {1, 13}, {2, 0}}) {
        sim::table_put_u16(node, 164, 2, static_cast<uint16_t>(state));
        clear_requests();
        EXPECT_EQ(cnc_confirm_restart(handle, 1), result) << state;
        EXPECT_EQ(requests().size(), state == 2 ? 1u : 0u);
    }
    EXPECT_EQ(requests()[0].command, 0x21A3);
    EXPECT_EQ(requests()[0].args[0], 1u);
}

TEST_F(ProgramsTest, MergeIsSentAgainWhileTheControllerIsBusy) {
    store().merge_busy = 3;
    EXPECT_EQ(cnc_pdf_mergeprog(handle, 1, "//CNC_MEM/O1", 2, 3, "//CNC_MEM/O2"), 0);
    ASSERT_EQ(requests().size(), 4u);
    for (const auto& c : requests()) {
        EXPECT_EQ(c.flags & 0x80, 0x80);
        EXPECT_EQ(c.payload.size(), 512u);
        EXPECT_EQ(text_at(c, 0, 256), "//CNC_MEM/O1");
        EXPECT_EQ(text_at(c, 256, 256), "//CNC_MEM/O2");
    }
}

TEST_F(ProgramsTest, SmallServices) {
    EXPECT_EQ(cnc_mcdp_mount(handle), 0);
    EXPECT_TRUE(store().card_mounted);
    EXPECT_EQ(cnc_mcdp_unmount(handle), 0);
    uint8_t mounted = 7;
    if (sim::table_address(ctrl().nodes[0], 127) == 0) {
        EXPECT_EQ(cnc_mcdp_mountchk(handle, &mounted), -7);
        EXPECT_EQ(mounted, 7);
    }
    EXPECT_EQ(cnc_setsumdt(handle, 3, "SUM"), 0);
    EXPECT_EQ(requests().back().payload, (std::vector<uint8_t>{'S', 'U', 'M', 0}));
    uint16_t out = 9;
    EXPECT_EQ(cnc_buff(handle, &out), 1);
    EXPECT_EQ(out, 9);
    EXPECT_EQ(cnc_buff(0x7777, &out), -8);
}

}  // namespace
