// The PMC queries without a handle: the font, and the path and area caches
// filled from the lowest node that has an open handle.
#include <gtest/gtest.h>

#include <vector>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "src/frame/handleless.h"
#include "tests/pmc/pmc_fixture.h"

namespace {

using pmctest::PmcTest;

TEST(PmcFontTest, OneConstantSetOfGlyphsBehindOneStablePointer) {
    const PmcFontInformation* font = nullptr;
    const PmcFontInformation* again = nullptr;
    ASSERT_EQ(pmc_get_font_information(&font), 0);
    ASSERT_EQ(pmc_get_font_information(&again), 0);
    EXPECT_EQ(font, again);
    EXPECT_EQ(pmc_get_font_information(nullptr), 5);
    ASSERT_EQ(font->dwFontCount, 1u);
    const PmcFontSet& set = font->pFontSets[0];
    ASSERT_EQ(set.dwGlyphCount, 101u);
    EXPECT_EQ(set.dwBytesPerGlyph, 16u);
    for (uint32_t i = 0; i < set.dwGlyphCount; ++i) EXPECT_EQ(set.pGlyphs[i].dwCode, 0x200 + i);
    auto rows = [&](uint32_t code) {
        const uint8_t* b = set.pGlyphs[code - 0x200].pBitmap;
        return std::vector<uint8_t>(b, b + 16);
    };
    EXPECT_EQ(rows(0x200), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(rows(0x20D), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rows(0x20E), std::vector<uint8_t>(16, 0x18));
    EXPECT_EQ(rows(0x252),
              (std::vector<uint8_t>{0, 0, 0, 0x3E, 0x63, 0x63, 0x67, 0x6B, 0x73, 0x63, 0x63, 0x3E, 0xC0, 0xC0, 0, 0}));
}

class HandlelessTest : public PmcTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        pmc::reset_pmc_query_caches();
    }
    void TearDown() override {
        pmc::reset_pmc_query_caches();
        PmcTest::TearDown();
    }
    struct Answer {
        int16_t result;
        uint32_t address, size, first, attribute;
    };
    Answer query(uint32_t path, char letter, uint32_t byte) {
        Answer a{0, 0xEE, 0xEE, 0xEE, 0xEE};
        a.result = pmc_get_pmc_address_info(path, static_cast<uint8_t>(letter), byte, &a.address, &a.size, &a.first,
                                            &a.attribute);
        return a;
    }
    uint32_t path_count() {
        uint32_t n = 0xEE;
        EXPECT_EQ(pmc_get_number_of_pmc_path(&n), 0);
        return n;
    }
};

TEST_F(HandlelessTest, NothingIsCachedUntilANodeCanBeRead) {
    use(sim::make_signal_pmc(2));
    EXPECT_EQ(path_count(), 0u);
    EXPECT_EQ(query(0, 'X', 0).result, 4);

    const uint16_t h = open();
    ctrl().fail_link_after(1);
    EXPECT_EQ(path_count(), 0u);
    EXPECT_EQ(query(0, 'X', 0).result, 4);
    ctrl().heal_link();

    EXPECT_EQ(path_count(), 2u);
    uint32_t types[4] = {9, 9, 9, 9};
    ASSERT_EQ(pmc_get_pmc_path_types(types), 0);
    EXPECT_EQ(std::vector<uint32_t>(types, types + 4), (std::vector<uint32_t>{0, 1, 9, 9}));
    EXPECT_EQ(query(0, 'X', 0).result, 0);

    // Filled once: a later change of the controller is not seen.
    ASSERT_EQ(cnc_freelibhndl(h), 0);
    EXPECT_EQ(path_count(), 2u);
    EXPECT_EQ(pmc_get_number_of_pmc_path(nullptr), 5);
}

TEST_F(HandlelessTest, AddressQueriesAnswerTheRecordThatHoldsTheByte) {
    use(sim::make_signal_pmc(2));
    const uint16_t h = open();
    struct Case {
        const char* name;
        uint32_t path;
        char letter;
        uint32_t byte;
        Answer answer;
    } const cases[] = {
        {"read-only X", 0, 'X', 127, {0, 0x4000, 128, 0, 0x80}},
        {"the second record of a split letter", 0, 'R', 150, {0, 0x7000, 100, 100, 0}},
        {"a byte past the letter's areas", 0, 'R', 200, {3, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"a letter the path lacks", 1, 'G', 0, {4, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"path 1", 1, 'R', 5, {0, 0x3001, 128, 0, 0}},
        {"path 4", 4, 'X', 0, {1, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = query(c.path, c.letter, c.byte);
        EXPECT_EQ(a.result, c.answer.result);
        EXPECT_EQ(a.address, c.answer.address);
        EXPECT_EQ(a.size, c.answer.size);
        EXPECT_EQ(a.first, c.answer.first);
        EXPECT_EQ(a.attribute, c.answer.attribute);
    }
    uint32_t base = 0, size = 0, first = 0, attribute = 0;
    ASSERT_EQ(pmc::get_pmc_address_base_info(0, 'R', 150, &base, &size, &first, &attribute), 0);
    EXPECT_EQ(base, layout().area_bytes[6]);
    ASSERT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(HandlelessTest, SixPublishedPathsGiveFourFromTheLowestOpenNode) {
    sim::PmcModel six = sim::make_signal_pmc(6);
    for (uint32_t p = 0; p < 6; ++p) six.paths[p].unit_type = 10 + p;
    use(sim::make_signal_pmc(1), 0);
    use(six, 1);
    use(sim::make_signal_pmc(3), 2);
    const uint16_t on2 = open(2);
    const uint16_t on1 = open(1);
    EXPECT_EQ(path_count(), 4u);
    uint32_t types[4] = {};
    ASSERT_EQ(pmc_get_pmc_path_types(types), 0);
    EXPECT_EQ(std::vector<uint32_t>(types, types + 4), (std::vector<uint32_t>{10, 11, 12, 13}));
    // The node's own set-up refuses that many paths: its handle has none.
    uint32_t n = 0;
    EXPECT_EQ(pmc_get_number_of_pmc(on1, &n), 1);
    for (uint16_t h : {on1, on2}) ASSERT_EQ(cnc_freelibhndl(h), 0);
}

}  // namespace
