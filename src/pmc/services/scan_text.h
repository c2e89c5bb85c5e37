// The PMC part's own formatted scanner. It reads as the standard formatted
// input does, except where the address parser relies on it behaving
// otherwise: white space in the format consumes nothing, a literal passes
// over white space of the input, %u takes no sign and fails on a value that
// does not fit 32 bits, numeric conversions ignore their width, and a
// suppressed conversion still counts.
#pragma once

#include <cstdint>

namespace pmc {

// Conversions: %c (char*, width characters), %s (char*, zero-terminated),
// %u %o %x (uint32_t*), %d %i (int32_t*), %% and an optional '*' and width.
// Gives the number of conversions done, or -1 when none was done. Never
// reads past the zero byte of `text`.
int32_t scan_text(const char* text, const char* format, ...);

}  // namespace pmc
