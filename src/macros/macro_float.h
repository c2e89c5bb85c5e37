// The controller's binary floating form of macro values (mantissa × 2^-exponent)
// with its integer arithmetic, the in-place conversions between it and
// {value, decimals} pairs, and the converters from controller doubles. The
// rounding of every step is part of the interface: a value written and read
// back shows exactly the digits these steps produce.
#pragma once

#include <cstdint>

namespace settings {

struct MacroFloat {
    int32_t mantissa;
    int32_t exponent;  // counted downwards: value = mantissa / 2^exponent
};

constexpr MacroFloat kOneBillion{2000000000, 1};
constexpr MacroFloat kOneBillionth{1152921504, 60};  // 2^60 / 10^9 truncated, just below 10^-9
constexpr MacroFloat kOneHalf{0x40000000, 31};
constexpr int32_t kPowersOfTen[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

void macrofloat_make(MacroFloat* out, int32_t mantissa, int32_t exponent);
void macrofloat_clear(MacroFloat* out);
void macrofloat_normalise(MacroFloat* x);
void macrofloat_from_int(MacroFloat* out, int32_t v);
void macrofloat_add(MacroFloat* a, const MacroFloat* b);
void macrofloat_mul(MacroFloat* a, const MacroFloat* b);
void macrofloat_div(MacroFloat* a, const MacroFloat* b);  // a unchanged when b is 0
int32_t macrofloat_compare(const MacroFloat* a, const MacroFloat* b);
int32_t macrofloat_to_int(const MacroFloat* x);  // integer part of a non-negative x

// In place: {value, decimals} becomes {mantissa, exponent}, and back (nine
// significant digits). A zero value or mantissa leaves both words as they are.
void decimal_to_macrofloat(int32_t* value, int32_t* decimals);
void macrofloat_to_decimal(int32_t* mantissa, int32_t* exponent);

// Controller doubles; the all-ones pattern is a vacant variable ({0, -1}).
void double_to_decimal(double x, int32_t* value, int32_t* decimals);
void double_to_word_value(double x, int32_t* value, int32_t* decimals);  // 16-bit, decimals 0

constexpr int32_t kTooManyDigits = -4;
int32_t check_decimal_digits(int32_t v);                 // 0, or -4 from ten digits on
void trim_decimal_digits(int32_t* value, int32_t* decimals);
int32_t drop_decimal_places(int32_t* value, int32_t* decimals);  // 0, or -4 for negative decimals

// The vacant double of controller memory.
bool is_vacant_double(double x);
double vacant_double();

}  // namespace settings
