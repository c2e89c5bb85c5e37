// Answers that claim more than a caller's record holds never write past it.
// The records lie on the heap at their exact size, so that the sanitizer
// build reports any byte written beyond them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

// Feeds the exports answers that are too long, have no terminator or state too many entries, and
// checks that texts stop within their fields and refused answers leave the records alone. Tests
// fill a record or start it from known bytes, call the export, then inspect the fields. The helper
// returns the whole room when a text has no terminator, so it never reads past the field.
size_t text_length(const char* text, size_t room) { return strnlen(text, room); }

TEST_F(BoardTest, UnterminatedTextsEndWithinTheirRoom) {
    // No byte of the answer is zero, so the terminators found below must come from the library.
    answer_all_with(sim::board_reply(Bytes(2016, 'A')));
    auto dns = std::make_unique<DnsInfoRecord>();
    auto param = std::make_unique<FlntParamRecord>();
    auto node = std::make_unique<FlntNodeRecord>();
    auto message = std::make_unique<FlntMessageRecord>();
    auto usb = std::make_unique<UsbInfoRecord>();
    ASSERT_EQ(dns_rdinfo(handle, dns.get()), 0);
    ASSERT_EQ(flnt_rdparam(handle, param.get()), 0);
    ASSERT_EQ(flnt_rdnodeinfo(handle, 1, node.get()), 0);
    ASSERT_EQ(flnt_rdmsg(handle, 0, 0, 1, message.get()), 0);
    ASSERT_EQ(usb_rdinfo(handle, 1, usb.get()), 0);

    const struct {
        const char* name;
        const char* text;
        size_t room;
    } texts[] = {
        {"slave information", dns->szText12, sizeof dns->szText12},
        {"parameter text 0", param->szText0, sizeof param->szText0},
        {"parameter text 16", param->body.szText16, sizeof param->body.szText16},
        {"parameter text 56", param->body.szText56, sizeof param->body.szText56},
        {"node text 0", node->szText0, sizeof node->szText0},
        {"node text 24", node->szText24, sizeof node->szText24},
        {"message entry 14", message->entry[14].szText8, sizeof message->entry[14].szText8},
        {"usb text 136", usb->szText136, sizeof usb->szText136},
    };
    // A length of room - 1 shows both that the text was filled and that its last byte is the
    // terminator; an unterminated one would give room.
    for (const auto& t : texts) EXPECT_EQ(text_length(t.text, t.room), t.room - 1) << t.name;
    // The field behind a text keeps its own value.
    EXPECT_EQ(dns->cValue48, 'A');
    // Both bytes are 'A', so the expected value holds in either byte order.
    EXPECT_EQ(node->wValue[0], 0x4141);
}

TEST_F(BoardTest, ALogClaimingThreeHundredEntriesIsRefused) {
    Bytes answer(2016, 'B');
    // The count is big-endian: 0x012C is 1 * 256 + 44.
    answer[0] = 0x01;  // 300 entries
    answer[1] = 0x2C;
    answer_with(0x0702, answer);
    auto log = std::make_unique<UsbLogRecord>();
    // The pattern makes a write to the count visible even if the written value were zero.
    std::memset(log.get(), 0xEE, sizeof *log);
    EXPECT_EQ(usb_rdlog(handle, 1, 0, 15, log.get()), -7);
    EXPECT_EQ(log->wCount, static_cast<int16_t>(0xEEEE));
    // Fifteen asked and fifteen stated: every entry within the record.
    answer[0] = 0;
    answer[1] = 15;
    // The server holds its own copy of the earlier answer, so the changed count has to be handed
    // over again.
    answer_with(0x0702, answer);
    ASSERT_EQ(usb_rdlog(handle, 1, 0, 15, log.get()), 0);
    // Entry 14 is the last of the fifteen, where a copy that runs too long would leave the record
    // first.
    EXPECT_EQ(text_length(log->entry[14].szText12, sizeof log->entry[14].szText12), 83u);
}

TEST_F(BoardTest, AnAnswerStatingFourThousandBytesWritesNothing) {
    sim::BoardReply reply = sim::board_reply(Bytes(2016, 'C'));
    // The reply carries 2016 bytes but states 4000, so the length check has to act on the stated
    // figure.
    reply.stated_length = 4000;
    answer_all_with(reply);
    auto table = std::make_unique<DnmNodeTable>();
    auto message = std::make_unique<FlntMessageRecord>();
    auto log = std::make_unique<UsbLogRecord>();
    // Starts from zero so that a copied 'C' would show in cNode[0].
    std::memset(table.get(), 0, sizeof *table);
    EXPECT_EQ(dnm_rdnodetable(handle, table.get()), -7);
    EXPECT_EQ(flnt_rdmsg(handle, 0, 0, 1, message.get()), -7);
    EXPECT_EQ(usb_rdlog(handle, 1, 0, 15, log.get()), -7);
    EXPECT_EQ(table->cNode[0], 0);
    // A refused answer must still give back the board lock and leave the area idle, or later calls
    // would find them taken.
    EXPECT_EQ(board_lock_holds(), 0u);
    EXPECT_EQ(area_state(3), 0);
}

}  // namespace
