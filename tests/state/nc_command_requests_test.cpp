// The requests of the NC-command, display-mode, key and power-off exports as
// the controller receives them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "nclink_cnc.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;

TEST_F(LibraryTest, NcCommandDisplayModeKeyAndPowerOffRequests) {
    const uint16_t handle = open();
    frame::node_context_of(0)->wCommandVariant = 0x2D;
    uint16_t mode = 0;
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        uint32_t cls;
        uint16_t command;
        uint32_t arg1, arg2;
        uint16_t type;
        int16_t count;
        std::vector<uint8_t> payload;
    } const cases[] = {
        {"start", [&] { return cnc_startnccmd(handle); }, 0, 0x104B, 1, 0x2D, 1, 0, {}},
        {"stop", [&] { return cnc_stopnccmd(handle); }, 0, 0x104B, 0, 0x2D, 1, 0, {}},
        {"display mode", [&] { return cnc_getdspmode(handle, &mode); }, 0, 0x0011, 0, 0, 0, 0, {}},
        {"power-off alarm", [&] { return cnc_pwoff_alarm(handle); }, 0, 0x0060, 0, 0, 0, 0, {}},
        {"key", [&] { return cnc_sendkey(handle, key); }, 1, 0x2143, 0, 0, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sim::MailboxCall> calls;
        ctrl().nodes[0].mailboxes.on(c.cls, c.command, [&](const sim::MailboxCall& call) {
            calls.push_back(call);
            // Only the display mode reads an answer; the others take none.
            return call.command == 0x0011 ? sim::answer_u32({7}) : sim::MailboxAnswer{};
        });
        EXPECT_EQ(c.call(), 0);
        ASSERT_EQ(calls.size(), 1u);
        const sim::MailboxCall& got = calls[0];
        EXPECT_EQ(got.cls, c.cls);
        EXPECT_EQ(got.args[0], c.arg1);
        EXPECT_EQ(got.args[1], c.arg2);
        EXPECT_EQ(got.args[2], 0u);
        EXPECT_EQ(got.type, c.type);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(got.payload, c.payload);
    }
    EXPECT_EQ(mode, 7);
    cnc_freelibhndl(handle);
}

}  // namespace
