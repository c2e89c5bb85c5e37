// The PMC part's scanner against a small model of its rules, and the
// conversions the address parser does not use.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "src/pmc/services/scan_text.h"

namespace {

using pmc::scan_text;

struct Scan {
    int32_t count = -1;
    char letter = 0;
    uint32_t number = 0;
    char bit = 0;
};

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The two formats of the address parser, read as the rules say: "%c%u.%c%c"
// (bit form) and "%c%u%c" (byte form).
Scan model(const std::string& t, bool bit_form) {
    Scan s;
    size_t i = 0;
    int n = 0;
    auto done = [&] { s.count = n > 0 ? n : -1; return s; };
    if (i >= t.size()) return done();
    s.letter = t[i++];
    n = 1;
    size_t j = i;
    while (j < t.size() && space(t[j])) ++j;
    uint64_t v = 0;
    size_t k = j;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
        v = v * 10 + static_cast<uint64_t>(t[k] - '0');
        if (v > 0xFFFFFFFFu) return done();
        ++k;
    }
    if (k == j) return done();
    s.number = static_cast<uint32_t>(v);
    n = 2;
    i = k;
    if (bit_form) {
        while (i < t.size() && space(t[i])) ++i;
        if (i >= t.size() || t[i] != '.') return done();
        ++i;
        if (i >= t.size()) return done();
        s.bit = t[i++];
        n = 3;
    }
    if (i < t.size()) ++n;
    return done();
}

Scan scan(const std::string& t, bool bit_form) {
    Scan s;
    char dummy = 0;
    s.count = bit_form ? scan_text(t.c_str(), "%c%u.%c%c", &s.letter, &s.number, &s.bit, &dummy)
                       : scan_text(t.c_str(), "%c%u%c", &s.letter, &s.number, &dummy);
    return s;
}

void expect_same(const std::string& t) {
    for (bool bit_form : {true, false}) {
        const Scan want = model(t, bit_form);
        const Scan got = scan(t, bit_form);
        ASSERT_EQ(got.count, want.count) << '"' << t << "\" bit form " << bit_form;
        if (want.count >= 1) {
            EXPECT_EQ(got.letter, want.letter) << t;
        }
        if (want.count >= 2) {
            EXPECT_EQ(got.number, want.number) << t;
        }
        if (bit_form && want.count >= 3) {
            EXPECT_EQ(got.bit, want.bit) << t;
        }
    }
}

TEST(ScanTextTest, TheParserFormatsFollowTheRules) {
    struct Case {
        const char* text;
        const char* format;
        int32_t count;
    };
    const Case cases[] = {
        {"X10.3", "%c%u.%c%c", 3},           // the fourth conversion finds the end
        {"X10 .3", "%c%u.%c%c", 3},          // a literal passes over white space
        {"X+10", "%c%u%c", 1},               // no sign for %u
        {"X99999999999", "%c%u%c", 1},       // does not fit 32 bits
        {"", "%c%u%c", -1},
        {"X 10", "%c%u%c", 2},               // %u passes over white space
        {"X4294967295", "%c%u%c", 2},
        {"X4294967296", "%c%u%c", 1},
        {"X10.3 ", "%c%u.%c%c", 4},
        {"X10.", "%c%u.%c%c", 2},
    };
    for (const Case& c : cases) {
        char letter = 0, bit = 0, dummy = 0;
        uint32_t number = 0;
        const int32_t n = std::string(c.format).find('.') != std::string::npos
                              ? scan_text(c.text, c.format, &letter, &number, &bit, &dummy)
                              : scan_text(c.text, c.format, &letter, &number, &dummy);
        EXPECT_EQ(n, c.count) << '"' << c.text << '"';
        expect_same(c.text);
    }
    char letter = 0, bit = 0, dummy = 0;
    uint32_t number = 0;
    ASSERT_EQ(scan_text("X10.3", "%c%u.%c%c", &letter, &number, &bit, &dummy), 3);
    EXPECT_EQ(letter, 'X');
    EXPECT_EQ(number, 10u);
    EXPECT_EQ(bit, '3');
}

TEST(ScanTextTest, RandomTextsAgreeWithTheModel) {
    std::mt19937 rng(20261227);
    const std::string alphabet = "Xx.0123456789 +-\t:aZ";
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        const size_t n = rng() % 14;
        for (size_t k = 0; k < n; ++k) t.push_back(alphabet[rng() % alphabet.size()]);
        expect_same(t);
        if (HasFatalFailure()) return;
    }
}

TEST(ScanTextTest, OtherConversionsSuppressionWidthsAndLiterals) {
    int32_t d = 0;
    uint32_t u = 0;
    char s[8] = {};
    char c[4] = {};
    EXPECT_EQ(scan_text(" -12", "%d", &d), 1);
    EXPECT_EQ(d, -12);
    EXPECT_EQ(scan_text("- 12", "%d", &d), 1);  // the sign, then %u's own white space
    EXPECT_EQ(d, -12);
    EXPECT_EQ(scan_text("-2147483648", "%d", &d), 1);
    EXPECT_EQ(d, INT32_MIN);
    EXPECT_EQ(scan_text("2147483648", "%d", &d), -1);
    EXPECT_EQ(scan_text("0x1F", "%i", &d), 1);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(scan_text("017", "%i", &d), 1);
    EXPECT_EQ(d, 15);
    EXPECT_EQ(scan_text("-0x10", "%i", &d), 1);
    EXPECT_EQ(d, -16);
    EXPECT_EQ(scan_text("0XfF", "%x", &u), 1);
    EXPECT_EQ(u, 255u);
    EXPECT_EQ(scan_text("0", "%o", &u), 1);  // the leading 0 counts as a digit
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(scan_text("12345", "%2u", &u), 1);  // no width for numbers
    EXPECT_EQ(u, 12345u);
    EXPECT_EQ(scan_text("  abc def", "%s%s", s, c), 2);
    EXPECT_STREQ(s, "abc");
    EXPECT_STREQ(c, "def");
    EXPECT_EQ(scan_text("abcdef", "%3s", s), 1);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(scan_text("ab", "%3c", c), 1);  // at most up to the end
    EXPECT_EQ(c[0], 'a');
    EXPECT_EQ(c[1], 'b');
    EXPECT_EQ(scan_text("7 8", "%*u%u", &u), 2);  // suppressed, still counted
    EXPECT_EQ(u, 8u);
    EXPECT_EQ(scan_text("5 %", "%u %%", &u), 1);  // white space in the format consumes nothing
    EXPECT_EQ(scan_text("5%", "%u%%%u", &u, &u), 1);
    EXPECT_EQ(scan_text("5", "%q", &u), -1);
    EXPECT_EQ(scan_text("\xC0" "5", "%u", &u), -1);  // bytes above 127 are not white space
}

}  // namespace
