// Answers larger than what the panel exports asked for never reach the
// caller's record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/state/panel_fixture.h"

namespace {

using paneltest::PanelTest;

TEST_F(PanelTest, AnswersLargerThanAskedAreRefused) {
    struct Case {
        const char* what;
        uint32_t cls;
        uint16_t command;
        sim::MailboxAnswer answer;
        std::function<int16_t(uint16_t)> call;
    };
    PanelSignalRecord panel;
    GeneralSignalRecord2 general;
    SignalNameRecord2 names;
    uint16_t switches = 0xA5A5;
    const auto reset = [&] {
        std::memset(&panel, 0xA5, sizeof panel);
        std::memset(&general, 0xA5, sizeof general);
        std::memset(&names, 0xA5, sizeof names);
        switches = 0xA5A5;
    };
    const Case cases[] = {
        {"14 panel signals", 0, 0x101A, sim::answer_u32(std::vector<uint32_t>(14, 1)),
         [&](uint16_t h) { return cnc_rdopnlsgnl(h, 0x1FFF, &panel); }},
        {"17 general signals", 0, 0x101B, sim::answer_u32(std::vector<uint32_t>(17, 1)),
         [&](uint16_t h) { return cnc_rdopnlgnrl2(h, 0xFFFF, &general); }},
        {"a 9-byte name", 0, 0x1022, sim::answer_bytes(std::vector<uint8_t>(9, 'N')),
         [&](uint16_t h) { return cnc_rdopnlgsname2(h, 1, &names); }},
        {"17 menu switches", 0, 0x1021, sim::answer_u32(std::vector<uint32_t>(17, 1)),
         [&](uint16_t h) { return cnc_rdmenuswitch(h, &switches); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        const sim::MailboxAnswer a = c.answer;
        node().mailboxes.on(c.cls, c.command, [a](const sim::MailboxCall&) { return a; });
        EXPECT_EQ(c.call(handle), -7);
        EXPECT_EQ(panel.wMask, 0xA5A5);
        EXPECT_EQ(general.wMask, 0xA5A5);
        EXPECT_EQ(names.wMask, 0xA5A5);
        EXPECT_EQ(switches, 0xA5A5);
    }
    // More maintenance items than a batch: refused; more than asked within
    // a batch: only those asked for are taken (see the name test).
    data().force_answer_count = 13;
    std::vector<PmItemRecord> items(2);
    int16_t count = 2;
    EXPECT_EQ(cnc_rdpm_item(handle, 1, &count, items.data()), -7);
    EXPECT_EQ(count, 2);
}

// An answer that names records but carries no payload holds none: the items
// count what arrived, not the element count.
TEST_F(PanelTest, MaintenanceReadsCountTheRecordsTheirPayloadHolds) {
    struct Case {
        uint16_t type;
        int16_t count;
        size_t bytes;
        int16_t items;
    } const cases[] = {{0, 160, 0, 0}, {1, 40, 160, 2}, {8, 100, 100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        sim::MailboxAnswer a;
        a.type = c.type;
        a.count = c.count;
        a.payload.assign(c.bytes, 'A');
        node().mailboxes.on(0, 0x1061, [a](const sim::MailboxCall&) { return a; });
        std::vector<PmItemRecord> items(2);
        int16_t count = 2;
        ASSERT_EQ(cnc_rdpm_item(handle, 1, &count, items.data()), 0);
        EXPECT_EQ(count, c.items);
    }
}

}  // namespace
