// Operator messages in their four forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/state/alarm_fixture.h"

namespace {

using statetest::AlarmTest;

class MessagesTest : public AlarmTest {
   protected:
    size_t requests(uint16_t command) {
        size_t n = 0;
        for (const auto& c : node().mailboxes.request_log()) n += c.command == command;
        return n;
    }
};

TEST_F(MessagesTest, ShortFormsOfTheBasicSet) {
    start_alarms();
    sim::put_opmsg_status(node(), 0, 1u << 4);
    alarms().messages[0][4] = {2050, std::string(40, 'M')};
    OperatorMessageEntry e[5];
    std::memset(e, 0xEE, sizeof e);
    ASSERT_EQ(cnc_rdopmsg(handle, -1, 1082, e), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e[k].wType, k);
        EXPECT_EQ(e[k].wNumber, -1);
    }
    EXPECT_EQ(e[4].wType, 4);
    EXPECT_EQ(e[4].wNumber, 2050);
    EXPECT_EQ(e[4].wLength, 41);  // the text and its terminator
    EXPECT_EQ(std::string(e[4].cText, 28), std::string(28, 'M'));
    EXPECT_EQ(static_cast<uint8_t>(e[4].cText[28]), 0xEE);  // the short entry ends at 34 bytes
    struct Case {
        int16_t number;
        int16_t length;
        int16_t result;
    };
    const Case cases[] = {{4, 33, 2}, {4, 34, 0}, {-1, 1081, 2}, {2, 261, 2}, {5, 300, 4}, {-2, 1082, 4}};
    for (const Case& c : cases) EXPECT_EQ(cnc_rdopmsg(handle, c.number, c.length, e), c.result) << c.number;
    // The 70-byte form keeps numbers 2000 to 2099 only.
    OperatorMessageEntry2 e2[5];
    for (uint32_t number : {1999u, 2000u, 2099u, 2100u}) {
        alarms().messages[0][4].number = number;
        ASSERT_EQ(cnc_rdopmsg2(handle, 4, sizeof e2[0], e2), 0);
        EXPECT_EQ(e2[0].wNumber, number >= 2000 && number <= 2099 ? static_cast<int16_t>(number) : 0);
    }
    EXPECT_EQ(cnc_rdopmsg2(handle, -1, 5 * 70 - 1, e2), 2);
}

TEST_F(MessagesTest, NoStatusBitsNoTraffic) {
    start_alarms();
    sim::put_opmsg_status(node(), 0, 1u << 17);  // no bit of a message type
    alarms().messages[0][1] = {2001, "ONE"};
    node().mailboxes.clear_request_log();
    OperatorMessageEntry e[5];
    int16_t count = 5;
    ASSERT_EQ(cnc_rdopmsg3(handle, -1, &count, e), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(e[1].wNumber, -1);
    EXPECT_TRUE(node().mailboxes.request_log().empty());
}

TEST_F(MessagesTest, ExtendedSetInChunks) {
    start_alarms(sim::make_node(1, 3, 2), true);
    for (int k = 0; k <= 16; ++k) alarms().messages[0][k] = {static_cast<uint32_t>(2000 + k), "K" + std::to_string(k)};
    OperatorMessageEntry e[20];
    node().mailboxes.clear_request_log();
    int16_t count = 20;
    ASSERT_EQ(cnc_rdopmsg3(handle, -1, &count, e), 0);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(requests(0x0038), 2u);  // chunks of 11 and 6
    EXPECT_EQ(requests(0x0039), 17u);
    EXPECT_EQ(e[16].wNumber, 2016);
    EXPECT_EQ(std::string(e[16].cText), "K16");
    EXPECT_EQ(cnc_rdopmsg(handle, -1, 1082, e), 9);
    count = 0;
    EXPECT_EQ(cnc_rdopmsg3(handle, -1, &count, e), 2);
    // Without the extended set: five entries.
    start_alarms();
    sim::put_opmsg_status(node(), 0, 1);
    count = 20;
    ASSERT_EQ(cnc_rdopmsg3(handle, -1, &count, e), 0);
    EXPECT_EQ(count, 5);
}

TEST_F(MessagesTest, BlankBeforeTheShortType) {
    start_alarms();
    sim::put_opmsg_status(node(), 0, 0x11);
    alarms().messages[0][4] = {2004, "ABCD"};
    alarms().messages[0][0] = {2000, "LONG"};
    OperatorMessageEntry e[5];
    int16_t count = 5;
    ASSERT_EQ(cnc_rdopmsg3m(handle, -1, &count, e), 0);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(e[4].wLength, 6);
    EXPECT_EQ(std::string(e[4].cText), " ABCD");
    EXPECT_EQ(std::string(e[0].cText), "LONG");
    // A full-length short text is cut to keep the blank inside the entry.
    alarms().messages[0][4].text = std::string(300, 'Z');
    count = 5;
    ASSERT_EQ(cnc_rdopmsg3m(handle, -1, &count, e), 0);
    EXPECT_EQ(e[4].wLength, 256);
    EXPECT_EQ(e[4].cText[0], ' ');
    EXPECT_EQ(std::string(e[4].cText + 1), std::string(254, 'Z'));
}

}  // namespace
