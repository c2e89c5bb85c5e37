// The work coordinate shift: sets, banks, selectors, path kinds and the one
// write request.
#include <gtest/gtest.h>

#include "tests/offsets/work_fixture.h"

namespace {

using namespace offsetstest;

// Exercises the work shift exports against simulated stores holding two sets, shft and sfms, with
// two banks each, plus a background table. Some tests seed the stores directly and read them back
// through the exports; others write through the exports and inspect the logged requests. The rest
// cover refusals: bad selectors, axes and lengths, a missing bank, and paths of the wrong kind.
// Tests that need another controller call start again, which replaces the handle, so a copy taken
// earlier must not be used afterwards.
class WorkShift : public OffsetsTest {
   protected:
    // Starts each store 10 above the one before and steps by one per axis, so a value read back
    // names both its source and its axis. A real of 1e5 reads as 1: sfms bank 1, third axis, is
    // 1e5 * 33 and reads as 33.
    void fill() {
        for (uint32_t a = 0; a < 3; ++a) {
            sim::put_work_shift_real(node(), 0, 0, a, 1e5 * (a + 1));       // shft: 1, 2, 3
            sim::put_work_shift_real(node(), 0, 1, a, 1e5 * (a + 11));      // shft bank 1
            sim::put_work_shift_real(node(), 1, 0, a, 1e5 * (a + 21));      // sfms
            sim::put_work_shift_real(node(), 1, 1, a, 1e5 * (a + 31));      // sfms bank 1
            sim::put_work_shift_real_bg(node(), a, 1e5 * (a + 41));
        }
    }
};

TEST_F(WorkShift, EveryGenerationReadsItsSetAndBank) {
    fill();
    using Read = std::function<int16_t(WksftRecord*)>;
    // A lambda cannot capture a member by name, so the handle is copied to a local first.
    const uint16_t h = handle;
    struct Case {
        const char* what;
        Read read;
        int32_t first;
    } cases[] = {
        {"shft", [h](WksftRecord* r) { return cnc_rdwkcdshft(h, -1, 16, r); }, 1},
        {"shft2 bank 1", [h](WksftRecord* r) { return cnc_rdwkcdshft2(h, -1, 16, 1, r); }, 11},
        {"shft3 bank 1", [h](WksftRecord* r) { return cnc_rdwkcdshft3(h, 1, -1, 16, r); }, 11},
        {"sfms", [h](WksftRecord* r) { return cnc_rdwkcdsfms(h, -1, 16, r); }, 21},
        {"sfms2 bank 0", [h](WksftRecord* r) { return cnc_rdwkcdsfms2(h, -1, 16, 0, r); }, 21},
        {"sfms3 bank 1", [h](WksftRecord* r) { return cnc_rdwkcdsfms3(h, 1, -1, 16, r); }, 31},
        {"background", [h](WksftRecord* r) { return cnc_rdwkcdshft_bg(h, -1, 16, r); }, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WksftRecord r{};
        // A marker in a field the reads must leave alone; the axis, in contrast, has to come back
        // as it was asked for.
        r.wSpare = 77;
        ASSERT_EQ(c.read(&r), 0);
        EXPECT_EQ(r.iValues[0], c.first);
        EXPECT_EQ(r.iValues[2], c.first + 2);
        EXPECT_EQ(r.wAxis, -1);
        EXPECT_EQ(r.wSpare, 77);
    }
    WksftRecord one{};
    // Axes count from 1, and a single axis lands in slot 0, so 8 bytes are enough: 4 of header and
    // one value.
    ASSERT_EQ(cnc_rdwkcdshft(handle, 2, 8, &one), 0);
    EXPECT_EQ(one.iValues[0], 2);
}

TEST_F(WorkShift, SelectorsAxesAndLengthsAreChecked) {
    WksftRecord r{};
    // Seeds the error detail with a recognisable 7. The refused read must come before the refused
    // write, because the write replaces the detail with 100.
    CncDetailError before{7, 8}, after{};
    ASSERT_EQ(cnc_setdtailerr(handle, &before), 0);
    EXPECT_EQ(cnc_rdwkcdshft2(handle, -1, 16, 2, &r), 5);
    ASSERT_EQ(cnc_getdtailerr(handle, &after), 0);
    EXPECT_EQ(after.wNumber, 7);  // a read leaves the detail as it was
    r.wAxis = -1;
    EXPECT_EQ(cnc_wrwkcdshft2(handle, 2, 16, &r), 5);
    ASSERT_EQ(cnc_getdtailerr(handle, &after), 0);
    EXPECT_EQ(after.wNumber, 100);
    // Axes 0 and 4 lie just outside the valid 1 to 3 of this three-axis path.
    EXPECT_EQ(cnc_rdwkcdshft(handle, 0, 16, &r), 4);
    EXPECT_EQ(cnc_rdwkcdshft(handle, 4, 16, &r), 4);
    r.wAxis = -2;
    EXPECT_EQ(cnc_wrwkcdshft(handle, 16, &r), 4);
    // The read's length test comes after the read; the record stays as it was.
    r = WksftRecord{1, 2, {3}};
    // One byte short of the 16 that three axes need. A header written too early would show as axis
    // -1 in place of 2.
    EXPECT_EQ(cnc_rdwkcdshft(handle, -1, 15, &r), 2);
    EXPECT_EQ(r.wAxis, 2);
    EXPECT_EQ(r.iValues[0], 3);
}

TEST_F(WorkShift, AMissingSecondBankGivesSix) {
    sim::WorkOffsetModel wm;
    wm.second_bank_missing = true;
    start(lathe_node(), wm);
    WksftRecord r{};
    EXPECT_EQ(cnc_rdwkcdshft2(handle, -1, 16, 1, &r), 6);
    // Bank 0 still answers, so the 6 above belongs to the bank and not to the whole function.
    EXPECT_EQ(cnc_rdwkcdshft2(handle, -1, 16, 0, &r), 0);
}

TEST_F(WorkShift, MillPathsHaveNone) {
    start(mill_node());
    WksftRecord r{0, -1, {1, 2, 3}};
    EXPECT_EQ(cnc_rdwkcdshft(handle, -1, 16, &r), 1);
    EXPECT_EQ(cnc_rdwkcdsfms3(handle, 0, 1, 8, &r), 1);
    EXPECT_EQ(cnc_rdwkcdshft_bg(handle, -1, 16, &r), 1);
    EXPECT_EQ(cnc_wrwkcdshft(handle, 16, &r), 1);
    EXPECT_EQ(cnc_wrwkcdsfms2(handle, 1, 16, &r), 1);
    InputRangeRecord ir{};
    // Cleared so that the size check below counts the range query alone; unlike the reads and
    // writes above, that query is served on a mill path.
    mailboxes().clear_request_log();
    EXPECT_EQ(cnc_wksft_rnge(handle, 1, &ir), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].command, 0x107B);
}

TEST_F(WorkShift, AWriteIsOneRequestWithItsFlags) {
    struct Case {
        const char* what;
        uint8_t option;
        std::function<int16_t(uint16_t, const WksftRecord*)> write;
        uint16_t command;
        // Bank 1 shows as 0x20 and the option as 0x40, so both together give 0x60. The option
        // value that counts is 1 in the shft row and 2 in the sfms row.
        uint8_t flags;
    } cases[] = {
        {"shft, bank 0", 0, [](uint16_t h, const WksftRecord* r) { return cnc_wrwkcdshft(h, 16, r); }, 0x2073, 0},
        {"shft2, bank 1, option", 1, [](uint16_t h, const WksftRecord* r) { return cnc_wrwkcdshft2(h, 1, 16, r); }, 0x2073, 0x60},
        {"shft3 as shft2", 0, [](uint16_t h, const WksftRecord* r) { return cnc_wrwkcdshft3(h, 1, 16, r); }, 0x2073, 0x20},
        {"sfms3, option", 2, [](uint16_t h, const WksftRecord* r) { return cnc_wrwkcdsfms3(h, 0, 16, r); }, 0x20E8, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on every pass, since the handle's record keeps the value from the case before.
        rec()->cLibOpt2048 = c.option;
        const WksftRecord r{0, -1, {5, 6, 7}};
        mailboxes().clear_request_log();
        ASSERT_EQ(c.write(handle, &r), 0);
        ASSERT_EQ(requests().size(), 1u);
        const sim::MailboxCall& got = requests()[0];
        EXPECT_EQ(got.command, c.command);
        EXPECT_EQ(got.flags & kOwnFlags, c.flags);
        ASSERT_EQ(got.count, 3);
        // An entry is four words: value, decimal places, a zero and the axis counted from 0. The
        // third axis is words 8 to 11 and holds 7, 3, 0, 2. The zero stays zero for bank 1 too, as
        // the bank travels in the flags.
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(word(got, 4 * i), 5 + i);
            EXPECT_EQ(word(got, 4 * i + 1), 3u);  // the axis's default decimal places
            EXPECT_EQ(word(got, 4 * i + 2), 0u);
            EXPECT_EQ(word(got, 4 * i + 3), i);
        }
    }
    rec()->cLibOpt2048 = 0;
    WksftRecord back{};
    // The last case wrote sfms bank 0, the bank this read without a selector returns, so the
    // middle axis gives 6.
    ASSERT_EQ(cnc_rdwkcdsfms(handle, -1, 16, &back), 0);
    EXPECT_EQ(back.iValues[1], 6);
}

TEST_F(WorkShift, FortyAxesGoInRequestsOfThirtyTwo) {
    start(lathe_node(40, 48));
    WksftRecord r{0, -1, {}};
    for (int i = 0; i < 40; ++i) r.iValues[i] = i;
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrwkcdshft(handle, 4 + 4 * 40, &r), 0);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].count, 32);
    EXPECT_EQ(requests()[1].count, 8);
    // The axis number runs on across requests: the second one starts at axis 32, not at 0 again.
    EXPECT_EQ(word(requests()[1], 3), 32u);
    WksftRecord back{};
    ASSERT_EQ(cnc_rdwkcdshft(handle, -1, sizeof back, &back), 0);
    // The last axis travelled in the second request, so this shows that both parts were stored.
    EXPECT_EQ(back.iValues[39], 39);
}

}  // namespace
