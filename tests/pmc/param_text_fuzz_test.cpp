// The parameter text writer against random texts: mutations of a real text
// handed over in random pieces, each piece in a heap block of exactly its
// size (so that the address sanitizer sees any read past the length).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/pmc/param_text_fixture.h"

namespace {

using namespace pmctest;

std::string mutate(std::string text, std::mt19937& rng) {
    static const char kAlphabet[] = "0123456789NP%-() \n,=MSIDCAB6x";
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < edits && !text.empty(); ++k) {
        const size_t at = rng() % text.size();
        const char c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
        switch (rng() % 4) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            case 2: text.erase(at, 1 + rng() % 3); break;
            default: text.insert(at, std::string(1 + rng() % 40, c)); break;
        }
    }
    return text;
}

TEST_F(ParamTextTest, RandomTextsNeverReadPastTheirLengthAndRefuseCleanly) {
    std::mt19937 rng(20261227);
    const std::string golden = kGoldenText;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::string text = mutate(golden, rng);
        ASSERT_EQ(pmc_wrprmstart(h), 0);
        size_t at = 0;
        int16_t rc = 0;
        while (rc == 0 && at < text.size()) {
            size_t piece = std::min(text.size() - at, 1 + static_cast<size_t>(rng() % 120));
            // Mostly cut at a line's end, as callers do; sometimes anywhere.
            if (rng() % 5 != 0) {
                const size_t lf = text.find('\n', at + piece - 1);
                piece = (lf == std::string::npos ? text.size() : lf + 1) - at;
            }
            std::vector<char> block(text.begin() + static_cast<std::ptrdiff_t>(at),
                                    text.begin() + static_cast<std::ptrdiff_t>(at + piece));
            int32_t length = static_cast<int32_t>(piece);
            rc = pmc_wrpmcparam(h, &length, block.data());
            ASSERT_GE(length, 0);
            ASSERT_LE(static_cast<size_t>(length), piece);
            ASSERT_LE(state()->GrpNum, 100u);
            if (rc == 0 && length == 0) break;  // nothing taken: the rest starts inside a line
            at += static_cast<size_t>(length);
        }
        EXPECT_TRUE(rc == 0 || rc == 5 || rc == -2) << rc;
        const int16_t end = pmc_wrprmend(h);
        PmcDetailError e{};
        pmc_getdtailerr(h, &e);
        if (end == 5) {
            EXPECT_GE(e.wNumber, 1);
            EXPECT_LE(e.wNumber, 20);
        } else {
            EXPECT_EQ(end, 0);
        }
        seed();
    }
}

TEST_F(ParamTextTest, ABadLineDeepInTheTextNamesItsLine) {
    std::string text = kGoldenText;
    // Line 22 (counting from 0) is "N630004 P4 ".
    size_t at = 0;
    for (int k = 0; k < 22; ++k) at = text.find('\n', at) + 1;
    ASSERT_EQ(text.substr(at, 8), "N630004 ");
    text[at + 2] = '5';
    const std::vector<uint8_t> before = memory();
    const Written w = write_all(text);
    EXPECT_EQ(w.end, 5);
    EXPECT_EQ(w.detail.wNumber, 12);
    EXPECT_EQ(w.detail.wData, 22);
    EXPECT_EQ(w.taken, static_cast<int32_t>(at));
    EXPECT_EQ(memory(), before);
}

}  // namespace
