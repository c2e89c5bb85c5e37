// The jog-MDI data.
#include <gtest/gtest.h>

#include "tests/offsets/work_fixture.h"

namespace {

using namespace offsetstest;

class JogMdi : public OffsetsTest {};

TEST_F(JogMdi, TheBlockUnpacksIntoTheRecord) {
    JogMdiRecord r;
    std::memset(&r, 0x5A, sizeof r);
    ASSERT_EQ(cnc_rdjogmdi(handle, &r), 0);
    EXPECT_EQ(r.Items[0].cFlag, 1);
    EXPECT_EQ(r.Items[0].cReserved[0], 0);
    EXPECT_EQ(r.Items[5].iValue, 1005);
    EXPECT_EQ(r.cReserved[31], 0);
    ASSERT_EQ(r.iEntryCount, 2);
    EXPECT_EQ(r.Entries[1].cHead[0], 'H');
    EXPECT_EQ(r.Entries[1].iWord1, 101);
    EXPECT_EQ(r.Entries[1].iWord2, 201);
    EXPECT_EQ(r.Entries[2].iWord1, 0);
}

TEST_F(JogMdi, EntriesEndAtAZeroByteOrAfterFortyEight) {
    store().jog_block[0] = 0;
    JogMdiRecord r{};
    ASSERT_EQ(cnc_rdjogmdi(handle, &r), 0);
    EXPECT_EQ(r.iEntryCount, 0);
    EXPECT_EQ(r.Items[2].iValue, 1002);
    // Every entry of the block in use: the record holds 48.
    for (uint32_t k = 0; k < 50; ++k) store().jog_block[12 * k] = 'X';
    ASSERT_EQ(cnc_rdjogmdi(handle, &r), 0);
    EXPECT_EQ(r.iEntryCount, 48);
}

TEST_F(JogMdi, TextWriteAndClear) {
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrjogmdi(handle, "G01"), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].type, 4);
    EXPECT_EQ(requests()[0].count, 4);
    EXPECT_EQ(store().jog_text, "G01");
    ASSERT_EQ(cnc_wrjogmdiclr(handle), 0);
    EXPECT_EQ(store().jog_text, "");
    EXPECT_EQ(cnc_wrjogmdi(handle, nullptr), 5);
}

// A text past the mailbox's room would run into the next mailbox, which may
// serve another handle: refused with 2 before anything is written. A text
// that fills the room exactly goes.
TEST_F(JogMdi, ATextPastTheMailboxIsRefusedBeforeAnythingIsWritten) {
    sim::MailboxEngine& m = mailboxes();
    const uint32_t mailbox = 1 * m.class_stride + 2 * m.mailbox_stride;
    const uint32_t room = m.mailbox_stride - 64;
    std::vector<uint8_t> next(m.mailbox_stride), after(m.mailbox_stride);
    for (size_t length : {size_t{12000}, size_t{room}, size_t{32766}}) {
        SCOPED_TRACE(length);
        node().get_bytes(m.space, mailbox + m.mailbox_stride, next.data(), m.mailbox_stride);
        m.clear_request_log();
        const std::string text(length, 'G');
        EXPECT_EQ(cnc_wrjogmdi(handle, text.c_str()), 2);
        EXPECT_TRUE(requests().empty());
        node().get_bytes(m.space, mailbox + m.mailbox_stride, after.data(), m.mailbox_stride);
        EXPECT_EQ(after, next) << "the next mailbox is untouched";
    }
    const std::string fits(room - 1, 'G');
    ASSERT_EQ(cnc_wrjogmdi(handle, fits.c_str()), 0);
    EXPECT_EQ(store().jog_text, fits);
}

// An answer with a payload lands in the request's buffer: a copy, never the
// caller's text (a string literal sits in read-only memory).
TEST_F(JogMdi, AnAnswerWithBytesLeavesTheCallersText) {
    mailboxes().on(1, 0x209A, [](const sim::MailboxCall&) { return sim::answer_bytes({'A', 'B', 'C', 0}); });
    ASSERT_EQ(cnc_wrjogmdi(handle, "G01"), 0);
    char text[] = "G02";
    ASSERT_EQ(cnc_wrjogmdi(handle, text), 0);
    EXPECT_STREQ(text, "G02");
}

}  // namespace
