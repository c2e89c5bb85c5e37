/*
 * Does integer arithmetic on numbers held as mantissa / 2^exponent and converts them to and from
 * decimal pairs, and turns doubles into such pairs. The arithmetic works in place on its first
 * operand and keeps results normalised, which compare and divide depend on. The two in-place
 * conversions are built from these steps: they scale by powers of ten, using 10^9 and 10^-9 for
 * long distances, and the way back rounds to nine digits. The double converters do not use the
 * binary form; they scale by ten directly and give special patterns fixed answers.
 */
#include "src/macros/macro_float.h"

#include <cmath>
#include <cstring>

#include "src/datatables/dtaccess.h"

namespace settings {
namespace {

constexpr int64_t kTwo62 = int64_t{1} << 62;
constexpr int64_t kTwo32 = int64_t{1} << 32;
// Mantissas between these two bounds can be doubled without leaving 32 bits.
constexpr int32_t kLowHalfMin = -0x40000000;
constexpr int32_t kLowHalfMax = 0x3FFFFFFF;
constexpr int32_t kMin32 = INT32_MIN;
constexpr int32_t kMax32 = INT32_MAX;
constexpr double kNineDigits = 999999999.0;
constexpr int32_t kDecimalsFloor = -128;
constexpr int32_t kDecimalsCeiling = 127;
constexpr uint64_t kVacantBits = ~uint64_t{0};
// Far past the exponents of doubles (2^-1074 .. 2^1024).
constexpr int32_t kExponentLimit = 4096;

// Exponents move by small steps; wrapping keeps absurd inputs defined.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Halving always truncates toward zero (-3 halves to -1).
int64_t halve(int64_t v, int times) {
    for (int i = 0; i < times && v != 0; ++i) v /= 2;
    return v;
}

// Negating in unsigned arithmetic keeps INT32_MIN defined: it gives 2147483648.
uint32_t magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

MacroFloat from_int(int32_t v) {
    MacroFloat x;
    macrofloat_from_int(&x, v);
    return x;
}

int32_t round_half_away(double x) { return dt::double_to_int(x > 0 ? x + 0.5 : x - 0.5); }

}  // namespace

void macrofloat_make(MacroFloat* out, int32_t mantissa, int32_t exponent) { *out = {mantissa, exponent}; }

void macrofloat_clear(MacroFloat* out) { *out = {0, 0}; }

// Doubles the mantissa until it uses the full 32-bit range, so equal values get equal words. The
// number 1 becomes {2^30, 30} after thirty doublings. A positive mantissa ends in 2^30 .. 2^31 -
// 1, a negative one in -2^31 .. -2^30 - 1.
void macrofloat_normalise(MacroFloat* x) {
    // Zero would never leave the loop below, so it gets the fixed form {0, 0}.
    if (x->mantissa == 0) {
        *x = {0, 0};
        return;
    }
    while (x->mantissa >= kLowHalfMin && x->mantissa <= kLowHalfMax) {
        x->mantissa *= 2;
        x->exponent = wrap(int64_t{x->exponent} + 1);
    }
}

void macrofloat_from_int(MacroFloat* out, int32_t v) {
    *out = {v, 0};
    macrofloat_normalise(out);
}

// The operand with the larger exponent is the finer one; its mantissa is halved until both
// exponents agree, and the bits halved away are lost.
void macrofloat_add(MacroFloat* a, const MacroFloat* b) {
    if (b->mantissa == 0) return;
    if (a->mantissa == 0) {
        *a = *b;
        return;
    }
    const int64_t d = int64_t{a->exponent} - b->exponent;
    // Over 32 or more halvings a mantissa comes down to nothing, so the coarser operand is the
    // sum.
    if (d >= 32) {
        *a = *b;
        return;
    }
    if (d <= -32) return;
    int64_t sum;
    int64_t e;
    if (d >= 0) {
        sum = halve(a->mantissa, static_cast<int>(d)) + b->mantissa;
        e = b->exponent;
    } else {
        sum = halve(b->mantissa, static_cast<int>(-d)) + a->mantissa;
        e = a->exponent;
    }
    // The sum of two mantissas can need 33 bits; one halving with the exponent lowered by one
    // brings it back.
    if (sum > kMax32 || sum < kMin32) {
        sum = halve(sum, 1);
        e -= 1;
    }
    *a = {static_cast<int32_t>(sum), wrap(e)};
    macrofloat_normalise(a);
}

// Keeps the upper 32 bits of the 64-bit product, hence the -32 in the exponent. For 1 x 1 the
// product is 2^60 with exponent 30 + 30 - 32 = 28; two doublings make it 2^62 and 30, and the
// upper half is 2^30, which is 1 again.
void macrofloat_mul(MacroFloat* a, const MacroFloat* b) {
    int64_t e = int64_t{a->exponent} + b->exponent - 32;
    int64_t p = int64_t{a->mantissa} * b->mantissa;
    if ((p >> 32) == 0) {
        *a = {0, 0};
        return;
    }
    // Shifting the product up first saves as many low bits as possible from the cut below.
    while (p >= -kTwo62 && p <= kTwo62 - 1) {
        p *= 2;
        e += 1;
    }
    *a = {static_cast<int32_t>(p >> 32), wrap(e)};  // low bits dropped: truncated toward minus infinity
    macrofloat_normalise(a);
}

// Expects both operands normalised, since only then is the ratio of mantissas small enough for the
// quotient to fit 32 bits. For 5 / 10 both mantissas are equal, so the dividend is halved twice
// and the result is {2^30, 31}, one half.
void macrofloat_div(MacroFloat* a, const MacroFloat* b) {
    if (b->mantissa == 0) return;
    int64_t e = int64_t{a->exponent} - b->exponent + 32;
    int64_t q = int64_t{a->mantissa} * kTwo32;
    q = halve(q, 1);
    e -= 1;
    if (magnitude(a->mantissa) >= magnitude(b->mantissa)) {
        q = halve(q, 1);
        e -= 1;
    }
    q /= b->mantissa;
    *a = {static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q))), wrap(e)};
    macrofloat_normalise(a);
}

// Only the sign of the result counts: against zero the raw mantissa comes back. With normalised
// operands of the same sign the exponents decide first, and a smaller exponent means a larger
// magnitude.
int32_t macrofloat_compare(const MacroFloat* a, const MacroFloat* b) {
    auto sign = [](int64_t v) -> int32_t { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    if (b->mantissa == 0) return a->mantissa;
    if (b->mantissa > 0) {
        if (a->mantissa <= 0) return -1;
        if (a->exponent == b->exponent) return sign(int64_t{a->mantissa} - b->mantissa);
        return sign(int64_t{b->exponent} - a->exponent);
    }
    if (a->mantissa >= 0) return 1;
    if (a->exponent == b->exponent) return sign(int64_t{a->mantissa} - b->mantissa);
    return sign(int64_t{a->exponent} - b->exponent);
}

// Halving drops the fraction. From exponent 32 on nothing is left, and from -32 down the answer is
// the largest integer.
int32_t macrofloat_to_int(const MacroFloat* x) {
    if (x->exponent >= 32) return 0;
    if (x->exponent <= -32) return kMax32;
    if (x->exponent >= 0) return static_cast<int32_t>(halve(x->mantissa, x->exponent));
    return static_cast<int32_t>(static_cast<uint32_t>(x->mantissa) << -x->exponent);
}

void decimal_to_macrofloat(int32_t* value, int32_t* decimals) {
    MacroFloat x = from_int(*value);
    if (*value == 0) return;
    int32_t d = *decimals;
    // One to nine places are a single division by an exact power of ten, which avoids the
    // truncated constant for 10^-9.
    if (d >= 1 && d <= 9) {
        const MacroFloat p = from_int(kPowersOfTen[d]);
        macrofloat_div(&x, &p);
    } else if (d != 0) {
        // Each step moves the exponent by about 30; the decimals count comes
        // from the controller. Once the value has left every range a double
        // or a {value, decimals} pair can hold it only under- or overflows
        // further: the exponent is clamped there instead of stepping on.
        while (d < -9) {
            macrofloat_mul(&x, &kOneBillion);
            d += 9;
            if (x.exponent < -kExponentLimit) {
                *value = x.mantissa;
                *decimals = kMin32;
                return;
            }
        }
        // Goes one step past zero on purpose, so that d ends in -9 .. -1 and indexes the table
        // below. Twelve places become 3, then -6: 10^-18 x 10^6 = 10^-12.
        while (d >= 0) {
            macrofloat_mul(&x, &kOneBillionth);
            d -= 9;
            if (x.exponent > kExponentLimit) {
                *value = x.mantissa;
                *decimals = kMax32;
                return;
            }
        }
        const MacroFloat p = from_int(kPowersOfTen[-d]);
        macrofloat_mul(&x, &p);
    }
    *value = x.mantissa;
    *decimals = x.exponent;
}

void macrofloat_to_decimal(int32_t* mantissa, int32_t* exponent) {
    if (*mantissa == 0) return;
    MacroFloat x{*mantissa, *exponent};
    macrofloat_normalise(&x);
    const bool negative = x.mantissa < 0;
    // The digits are worked out on the magnitude. The mantissa -2^31 has no positive counterpart
    // in 32 bits, so it becomes 2^30 with the exponent one lower.
    if (negative) x = x.mantissa == kMin32 ? MacroFloat{0x40000000, wrap(int64_t{x.exponent} - 1)} : MacroFloat{-x.mantissa, x.exponent};
    const int32_t e = x.exponent;
    // A normalised magnitude with exponent 31 or more is below one, as its mantissa is less than
    // 2^31.
    const bool below_one = e > 30;
    int32_t dec = 0;
    int n = 0;
    while (x.exponent > 30) {
        macrofloat_mul(&x, &kOneBillion);
        dec += 9;
        ++n;
    }
    while (macrofloat_compare(&x, &kOneBillion) >= 0) {
        macrofloat_mul(&x, &kOneBillionth);
        dec -= 9;
    }
    int32_t v = macrofloat_to_int(&x);
    int k = 1;
    while (k < 9 && v >= kPowersOfTen[k]) ++k;
    // Small values are rounded to a whole number here, before the last scaling. {1, 3} comes back
    // from the binary form as 999999.999, so k is 6; rounding gives 1000000.
    if (below_one) {
        for (int i = 0; i < n; ++i) macrofloat_add(&x, &kOneHalf);
        x = from_int(macrofloat_to_int(&x));
    }
    dec += 9 - k;
    const MacroFloat scale = from_int(kPowersOfTen[9 - k]);
    macrofloat_mul(&x, &scale);
    if (!below_one) macrofloat_add(&x, &kOneHalf);
    v = macrofloat_to_int(&x);
    // Rounding can carry into a tenth digit. In the case of 0.001 the scaling by 10^3 gives
    // 1000000000, stored as 100000000 with 9 + 3 - 1 = 11 places.
    if (v == kPowersOfTen[9]) {
        v = kPowersOfTen[8];
        dec -= 1;
    }
    *mantissa = negative ? -v : v;
    *exponent = dec;
}

// Compares bits because the all-ones pattern is a NaN, which is unequal even to itself.
bool is_vacant_double(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits == kVacantBits;
}

double vacant_double() {
    double x;
    std::memcpy(&x, &kVacantBits, sizeof x);
    return x;
}

void double_to_decimal(double x, int32_t* value, int32_t* decimals) {
    *value = 0;
    *decimals = 0;
    if (is_vacant_double(x)) {
        *decimals = -1;
        return;
    }
    // Without this return the scaling loop would run zero up to 127 places.
    if (x == 0.0) return;
    // A value the controller cannot hold: NaN reads as no value, infinities
    // as the saturated form the scaling would reach.
    if (std::isnan(x)) {
        *decimals = -1;
        return;
    }
    if (std::isinf(x)) {
        *value = x > 0 ? kMax32 : kMin32;
        *decimals = kDecimalsFloor;
        return;
    }
    int32_t d = 0;
    // Large values lose digits and get negative places: 1234567890 becomes {123456789, -1}. Past
    // -128 places the value saturates.
    if (x > kNineDigits || x < -kNineDigits) {
        do {
            x /= 10;
            --d;
            if (d < kDecimalsFloor) {
                *value = x > 0 ? kMax32 : kMin32;
                *decimals = kDecimalsFloor;
                return;
            }
        } while (x > kNineDigits || x < -kNineDigits);
    } else {
        // The product is tested before it is taken, so x stays within nine digits: 1.25 ends as
        // {125000000, 8}. Tiny values stop at 127 places.
        while (x * 10 <= kNineDigits && x * 10 >= -kNineDigits && d < kDecimalsCeiling) {
            x *= 10;
            ++d;
        }
    }
    *value = round_half_away(x);
    *decimals = d;
}

void double_to_word_value(double x, int32_t* value, int32_t* decimals) {
    if (is_vacant_double(x) || std::isnan(x)) {
        *value = 0;
        *decimals = -1;
        return;
    }
    *decimals = 0;
    if (x < -32768.0) {
        *value = -32768;
    } else if (x > 32767.0) {
        *value = 32767;
    } else {
        *value = round_half_away(x);
    }
}

// Nine divisions use up nine digits, so anything left means a tenth: 999999999 passes, 1000000000
// does not.
int32_t check_decimal_digits(int32_t v) {
    uint32_t a = magnitude(v);
    for (int i = 0; i < 9 && a != 0; ++i) a /= 10;
    return a != 0 ? kTooManyDigits : 0;
}

// Cuts the last digit of a ten-digit value without rounding: {1234567890, 3} becomes {123456789,
// 2}.
void trim_decimal_digits(int32_t* value, int32_t* decimals) {
    for (int i = 0; i < 9; ++i) {
        if (*value == 0 || magnitude(*value) < 1000000000u) return;
        *value /= 10;
        *decimals -= 1;
    }
}

// Truncates to a whole number, {12345, 2} to {123, 0}. Negative places are refused with the pair
// unchanged.
int32_t drop_decimal_places(int32_t* value, int32_t* decimals) {
    if (*decimals < 0) return kTooManyDigits;
    // Ten divisions make any value 0; further places change nothing.
    while (*decimals != 0 && *value != 0) {
        *value /= 10;
        *decimals -= 1;
    }
    *decimals = 0;
    return 0;
}

}  // namespace settings
