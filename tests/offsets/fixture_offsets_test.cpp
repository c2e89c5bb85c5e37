// Fixture offsets, the active fixture offset and the contour-tuning services.
#include <gtest/gtest.h>

#include "tests/offsets/work_fixture.h"

namespace {

using namespace offsetstest;

class FixtureOffsets : public OffsetsTest {};

TEST_F(FixtureOffsets, NumbersOneToEight) {
    // Fixture n holds 10 * n + a on axis a, so no two slots share a value: 81 can come only from
    // number 8 and its second axis.
    for (uint32_t n = 1; n <= 8; ++n) {
        for (uint32_t a = 0; a < 3; ++a) store().fixtures[{n, a}] = {static_cast<int32_t>(10 * n + a), 3};
    }
    // Eight header bytes come first, then 32 four-byte slots for each of twenty numbers. That is
    // room enough for the request up to 20 below, so the cut to 8 comes from the table and not
    // from the length.
    std::vector<uint8_t> buffer(8 + 4 * 32 * 20, 0);
    auto* r = reinterpret_cast<ZofsRangeRecord*>(buffer.data());
    const int16_t length = static_cast<int16_t>(buffer.size());
    // A first number of 0 or 9 and a last number below the first give 3. Axis 4 on a three-axis
    // path and axis -2 give 4, while -1 asks for the whole path.
    EXPECT_EQ(cnc_rdfixofs(handle, 0, -1, 3, length, r), 3);
    EXPECT_EQ(cnc_rdfixofs(handle, 9, -1, 9, length, r), 3);
    EXPECT_EQ(cnc_rdfixofs(handle, 3, -1, 2, length, r), 3);
    EXPECT_EQ(cnc_rdfixofs(handle, 1, 4, 2, length, r), 4);
    EXPECT_EQ(cnc_rdfixofs(handle, 1, -2, 2, length, r), 4);
    ASSERT_EQ(cnc_rdfixofs(handle, 1, -1, 20, length, r), 0);
    EXPECT_EQ(r->wLast, 8);
    const int32_t* v = r->iValues;
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[2], 12);
    EXPECT_EQ(v[3], 0);  // slots beyond the path's axes
    EXPECT_EQ(v[32 * 7 + 1], 81);
    // One axis: the request names the 0-based axis in every entry.
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_rdfixofs(handle, 2, 3, 4, length, r), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].count, 3);
    EXPECT_EQ(word(requests()[0], 3), 2u);
    // A one-axis read packs one value per number instead of 32 slots, so slot 2 belongs to number
    // 4, and axis 3 gives 10 * 4 + 2 = 42.
    EXPECT_EQ(r->iValues[2], 42);
}

TEST_F(FixtureOffsets, AllAxesOfEightNumbersAreOneWrite) {
    std::vector<uint8_t> buffer(8 + 4 * 32 * 8, 0);
    auto* r = reinterpret_cast<ZofsRangeRecord*>(buffer.data());
    const int16_t header[4] = {1, -1, 8, 0};
    std::memcpy(r, header, sizeof header);
    for (int n = 0; n < 8; ++n) {
        for (int a = 0; a < 3; ++a) r->iValues[32 * n + a] = 100 * n + a;
    }
    struct Case {
        uint8_t option;
        uint8_t flags;
    } cases[] = {{0, 0}, {1, 0x40}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        rec()->cLibOpt2048 = c.option;
        mailboxes().clear_request_log();
        ASSERT_EQ(cnc_wrfixofs(handle, static_cast<int16_t>(buffer.size()), r), 0);
        ASSERT_EQ(requests().size(), 1u);
        EXPECT_EQ(requests()[0].command, 0x201F);
        // Eight numbers of three axes make 24 values; the unused slots of the 32 are not sent.
        EXPECT_EQ(requests()[0].count, 24);
        EXPECT_EQ(requests()[0].flags & kOwnFlags, c.flags);
    }
    EXPECT_EQ((store().fixtures[{8, 2}]), (std::pair<int32_t, int32_t>{702, 3}));
    EXPECT_EQ(cnc_wrfixofs(handle, static_cast<int16_t>(buffer.size() - 1), r), 2);
}

TEST_F(FixtureOffsets, ActiveOffsetKeepsWhatItsRecordHolds) {
    for (uint32_t a = 0; a < 3; ++a) store().fixtures[{3, a}] = {static_cast<int32_t>(30 + a), 3};
    ActFixofsRecord r{};
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_rdactfixofs(handle, 2, &r), 0);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[1].command, 0x0026);
    EXPECT_EQ(requests()[1].args[0], 1u);
    EXPECT_EQ(requests()[1].args[1], 1u);
    EXPECT_EQ(r.wNumber, 3);
    // The value of a single axis lands in slot 0 whatever the axis: axis 2 has the 0-based index
    // 1, which holds 30 + 1.
    EXPECT_EQ(r.iValues[0], 31);
    // An answer of more pairs than asked fills no more than the path's axes.
    store().extra_active_pairs = 40;
    r = ActFixofsRecord{};
    ASSERT_EQ(cnc_rdactfixofs(handle, -1, &r), 0);
    EXPECT_EQ(r.iValues[2], 32);
    EXPECT_EQ(r.iValues[3], 0);
    EXPECT_EQ(cnc_rdactfixofs(handle, 4, &r), 4);
}

TEST_F(FixtureOffsets, ContourTuning) {
    int16_t word = 99;
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_hpccattune(handle, 0xBEEF, &word), 0);
    EXPECT_EQ(word, 0);
    // The top bit of 0xBEEF is set, so a sign extension on the way would show here as 0xFFFFBEEF.
    EXPECT_EQ(requests().back().args[0], 0xBEEFu);
    // The result word is cleared also when the controller refuses.
    mailboxes().on(1, 0x2054, [](const sim::MailboxCall&) { return refusal(); });
    word = 99;
    EXPECT_NE(cnc_hpccattune(handle, 1, &word), 0);
    EXPECT_EQ(word, 0);
    int16_t fine = 0;
    ASSERT_EQ(cnc_hpccactfine(handle, &fine), 0);
    EXPECT_EQ(fine, 5);  // the low 16 bits of the parameter
}

}  // namespace
