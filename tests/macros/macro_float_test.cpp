// The binary floating form of macro values: conversions bit for bit, the
// arithmetic corners and the double converters.
#include <gtest/gtest.h>

#include <limits>

#include "src/macros/macro_float.h"

namespace {

using namespace settings;

struct Pair {
    int32_t a, b;
};

TEST(MacroFloat, DecimalConversionsAreExactToTheBit) {
    // {value, decimals} -> {mantissa, exponent} -> {value, decimals}
    struct Case {
        Pair decimal, binary, back;
    } const cases[] = {
        {{1, 0}, {0x40000000, 30}, {100000000, 8}},
        {{-1, 0}, {INT32_MIN, 31}, {-100000000, 8}},
        {{5, 1}, {0x40000000, 31}, {500000000, 9}},
        {{123456789, 0}, {1975308624, 4}, {123456789, 0}},
        {{12345, 3}, {1656917852, 27}, {123450000, 7}},
        {{1, -12}, {1953125000, -9}, {999999999, -3}},  // one billionth lies just below 10^-9
        {{15, 10}, {1729382254, 60}, {100000000, 17}},  // below 1 only 9 places per step survive
        {{7, 9}, {0, 0}, {700000000, 17}},
        {{1, 12}, {0, 0}, {100000000, 20}},
        {{INT32_MIN, 0}, {0, 0}, {-214748365, -1}},
        {{0, 3}, {0, 3}, {0, 3}},    // zero keeps its decimals word
        {{0, -1}, {0, -1}, {0, -1}}, // and so does the vacant form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimal.a << "," << c.decimal.b);
        int32_t v = c.decimal.a, d = c.decimal.b;
        decimal_to_macrofloat(&v, &d);
        if (c.binary.a != 0 || c.decimal.a == 0) {
            EXPECT_EQ(v, c.binary.a);
            EXPECT_EQ(d, c.binary.b);
        }
        macrofloat_to_decimal(&v, &d);
        EXPECT_EQ(v, c.back.a);
        EXPECT_EQ(d, c.back.b);
    }
    struct Back {
        Pair binary, decimal;
    } const backs[] = {
        {{0x40000000, 30}, {100000000, 8}},
        {{INT32_MIN, 31}, {-100000000, 8}},
        {{1975308624, 4}, {123456789, 0}},
        {{1656917852, 27}, {123450000, 7}},
        {{0, 7}, {0, 7}},
        {{1, 0}, {100000000, 8}},  // not normal on entry
    };
    for (const Back& c : backs) {
        int32_t m = c.binary.a, e = c.binary.b;
        macrofloat_to_decimal(&m, &e);
        EXPECT_EQ(m, c.decimal.a) << c.binary.a;
        EXPECT_EQ(e, c.decimal.b) << c.binary.a;
    }
}

TEST(MacroFloat, ArithmeticCorners) {
    MacroFloat a{0x40000000, 30};
    const MacroFloat zero{0, 0};
    macrofloat_div(&a, &zero);
    EXPECT_EQ(a.mantissa, 0x40000000);
    EXPECT_EQ(a.exponent, 30);
    macrofloat_mul(&a, &zero);
    EXPECT_EQ(a.mantissa, 0);
    EXPECT_EQ(a.exponent, 0);

    MacroFloat n;
    macrofloat_from_int(&n, -0x40000000);
    EXPECT_EQ(n.mantissa, INT32_MIN);  // -2^30 doubles once more
    EXPECT_EQ(n.exponent, 1);

    // 1 + 1 overflows the mantissa and is halved back into range.
    MacroFloat one{0x40000000, 30}, sum{0x40000000, 30};
    macrofloat_add(&sum, &one);
    EXPECT_EQ(sum.mantissa, 0x40000000);
    EXPECT_EQ(sum.exponent, 29);
    // Operands 32 or more binary places apart: the larger one wins.
    MacroFloat tiny{0x40000000, 80}, big{0x40000000, 30};
    macrofloat_add(&tiny, &big);
    EXPECT_EQ(tiny.exponent, 30);
    MacroFloat big2{0x40000000, 30};
    const MacroFloat tiny2{0x40000000, 80};
    macrofloat_add(&big2, &tiny2);
    EXPECT_EQ(big2.exponent, 30);

    const MacroFloat half = kOneHalf, billion = kOneBillion;
    EXPECT_LT(macrofloat_compare(&half, &billion), 0);
    EXPECT_GT(macrofloat_compare(&billion, &half), 0);
    EXPECT_EQ(macrofloat_compare(&billion, &billion), 0);
    EXPECT_EQ(macrofloat_to_int(&billion), 1000000000);
    EXPECT_EQ(macrofloat_to_int(&half), 0);
    const MacroFloat huge{0x40000000, -40};
    EXPECT_EQ(macrofloat_to_int(&huge), INT32_MAX);
}

TEST(MacroFloat, DoublesAndDigitChecks) {
    struct Case {
        double x;
        Pair decimal;
    } const cases[] = {
        {1.5, {150000000, 8}},
        {1.5e12, {150000000, -4}},
        {0.0, {0, 0}},
        {vacant_double(), {0, -1}},
        {1e200, {2147483647, -128}},
        {-1e200, {INT32_MIN, -128}},
        {std::numeric_limits<double>::infinity(), {2147483647, -128}},
        {std::numeric_limits<double>::quiet_NaN(), {0, -1}},
        {1e-300, {0, 127}},
    };
    for (const Case& c : cases) {
        int32_t v = 7, d = 7;
        double_to_decimal(c.x, &v, &d);
        EXPECT_EQ(v, c.decimal.a) << c.x;
        EXPECT_EQ(d, c.decimal.b) << c.x;
    }
    const Case words[] = {{40000.0, {32767, 0}}, {-40000.0, {-32768, 0}}, {-2.5, {-3, 0}},
                          {2.4, {2, 0}},         {vacant_double(), {0, -1}}};
    for (const Case& c : words) {
        int32_t v = 7, d = 7;
        double_to_word_value(c.x, &v, &d);
        EXPECT_EQ(v, c.decimal.a) << c.x;
        EXPECT_EQ(d, c.decimal.b) << c.x;
    }
    EXPECT_EQ(check_decimal_digits(999999999), 0);
    EXPECT_EQ(check_decimal_digits(-999999999), 0);
    EXPECT_EQ(check_decimal_digits(1000000000), kTooManyDigits);
    EXPECT_EQ(check_decimal_digits(INT32_MIN), kTooManyDigits);

    int32_t v = 1234567891, d = 2;
    trim_decimal_digits(&v, &d);
    EXPECT_EQ(v, 123456789);
    EXPECT_EQ(d, 1);
    v = 12345, d = 2;
    EXPECT_EQ(drop_decimal_places(&v, &d), 0);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(d, 0);
    v = 5, d = -1;
    EXPECT_EQ(drop_decimal_places(&v, &d), kTooManyDigits);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(d, -1);
    // A decimals count from the controller does not decide how long this runs.
    v = 12345, d = INT32_MAX;
    EXPECT_EQ(drop_decimal_places(&v, &d), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(d, 0);
}

// The steps of one billion, one at a time, as the conversion defines them.
Pair stepwise(int32_t value, int32_t decimals) {
    MacroFloat x;
    macrofloat_from_int(&x, value);
    int32_t d = decimals;
    while (d < -9) {
        macrofloat_mul(&x, &kOneBillion);
        d += 9;
    }
    while (d >= 0) {
        macrofloat_mul(&x, &kOneBillionth);
        d -= 9;
    }
    MacroFloat p;
    macrofloat_from_int(&p, kPowersOfTen[-d]);
    macrofloat_mul(&x, &p);
    return {x.mantissa, x.exponent};
}

TEST(MacroFloat, DecimalCountsFarOutsideAnyValueClampTheExponent) {
    // Within what a double can hold, every step is taken as before.
    for (int32_t decimals : {10, 100, 1000, 1200, -10, -100, -1000, -1200}) {
        for (int32_t value : {5, -5, 123456789}) {
            SCOPED_TRACE(testing::Message() << value << "," << decimals);
            int32_t v = value, d = decimals;
            decimal_to_macrofloat(&v, &d);
            const Pair want = stepwise(value, decimals);
            EXPECT_EQ(v, want.a);
            EXPECT_EQ(d, want.b);
        }
    }
    // Beyond it the value only under- or overflows: the exponent is clamped
    // and the mantissa keeps its sign in normal form.
    struct Case {
        int32_t value, decimals, exponent;
        bool negative;
    } const cases[] = {
        {5, INT32_MAX, INT32_MAX, false},
        {-5, INT32_MAX, INT32_MAX, true},
        {12345, INT32_MAX, INT32_MAX, false},
        {5, INT32_MIN, INT32_MIN, false},
        {-5, INT32_MIN, INT32_MIN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "," << c.decimals);
        int32_t v = c.value, d = c.decimals;
        decimal_to_macrofloat(&v, &d);
        EXPECT_EQ(d, c.exponent);
        if (c.negative) {
            EXPECT_LT(v, -0x40000000);
        } else {
            EXPECT_GE(v, 0x40000000);
        }
    }
}

}  // namespace
