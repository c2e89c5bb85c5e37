// Seeded random texts and arguments for the parser and the formatters: no
// read past the text's zero byte, no write past the longest text, results
// only in the documented sets (the sanitizer build checks the accesses).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/pmc/address_fixture.h"

namespace {

using namespace pmctest;

class AddressFuzzTest : public AddressTest {};

// The parser's 20,000 seeded texts in four parts, one test each: every part
// draws the whole sequence and parses its own quarter of it.
constexpr int kParserTexts = 20000;
constexpr int kParserParts = 4;

class AddressParserFuzzTest : public AddressFuzzTest, public ::testing::WithParamInterface<int> {};

TEST_P(AddressParserFuzzTest, ParserReadsOnlyItsTextAndGivesDocumentedResults) {
    const int first = GetParam() * kParserTexts / kParserParts;
    const int end = (GetParam() + 1) * kParserTexts / kParserParts;
    std::mt19937 rng(30);
    const std::string alphabet = "XxRrPpSs1239:;/\n.0 \t-+QZ";
    const std::set<int16_t> allowed = {0, 1, 3, 4, 5};
    for (int i = 0; i < end; ++i) {
        const size_t n = rng() % 24;
        std::vector<char> text(n + 1, 0);  // exactly the text and its zero byte
        for (size_t k = 0; k < n; ++k) {
            text[k] = (rng() % 4 == 0) ? static_cast<char>(1 + rng() % 255) : alphabet[rng() % alphabet.size()];
        }
        if (i < first) continue;
        uint32_t a = 0;
        uint8_t flag = 0xEE;
        const int16_t rc = pmc_parse_string_into_pmc_address(h, text.data(), &a, &flag);
        ASSERT_TRUE(allowed.count(rc)) << rc << " for \"" << text.data() << '"';
        if (rc == 0) {
            ASSERT_LE(flag, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, AddressParserFuzzTest, ::testing::Range(0, kParserParts),
                         [](const ::testing::TestParamInfo<int>& info) {
                             const int first = info.param * kParserTexts / kParserParts;
                             const int last = (info.param + 1) * kParserTexts / kParserParts - 1;
                             return std::to_string(first) + "To" + std::to_string(last);
                         });

TEST_F(AddressFuzzTest, FormattersStayWithinTheLongestText) {
    std::mt19937 rng(31);
    const std::set<int16_t> pmc_allowed = {0, 1, 3, 4};
    const std::set<int16_t> vio_allowed = {0, 1, 3, 4};
    for (int i = 0; i < 20000; ++i) {
        const uint32_t digits = rng() % 3 == 0 ? static_cast<uint32_t>(rng()) : rng() % 14;
        const uint32_t flags = static_cast<uint32_t>(rng());
        const uint32_t form = rng() % 4 == 0 ? static_cast<uint32_t>(rng()) : rng() % 2;
        const uint32_t a = rng() % 2 ? static_cast<uint32_t>(rng()) : adr(rng() % 23, rng() % 0x20000, rng() % 8, rng() % 5);
        std::vector<char> text(pmc::kMaxAdrText, '#');
        int16_t rc = pmc_convert_pmc_address_to_string(h, a, form, digits, flags, text.data());
        ASSERT_TRUE(pmc_allowed.count(rc)) << rc;
        if (rc == 0) {
            const size_t len = strnlen(text.data(), text.size());
            ASSERT_LT(len, text.size());
            ASSERT_LE(len + 1, pmc::text_room(digits));
        }
        const int32_t path = static_cast<int32_t>(rng() % 6) - 1;
        std::fill(text.begin(), text.end(), '#');
        rc = pmc_convert_vio_address_to_string(h, vadr(rng() % 6, rng() % 200, rng() % 8), path, form, digits, flags,
                                               text.data());
        ASSERT_TRUE(vio_allowed.count(rc)) << rc;
        if (rc == 0) {
            ASSERT_LT(strnlen(text.data(), text.size()), text.size());
        }
    }
}

}  // namespace
