// Controller text (messages, names, comments) into the PC's code page. The
// settings come from the handle: the code page word, library option 6 (the
// language word; 32 asks for Big5 output of two-byte codes) and option 4 (used
// only when the code page word is 0).
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace frame {

constexpr uint16_t kLanguageBig5 = 32;

// Converts at most `source_length` bytes of controller text, ending at its
// first 0 byte, into at most `destination_size` bytes. Gives the number of
// bytes written; a terminating 0, written when the text ends with one, is
// not counted. Never writes past `destination_size`.
uint32_t convert_cnc_text(const LibHandle* h, const uint8_t* source, uint32_t source_length, uint8_t* destination,
                          uint32_t destination_size);

// The Big5 code of a Shift-JIS two-byte code, or 0x2020 (two spaces) where
// Big5 has no counterpart.
uint16_t lookup_kanji_big5(uint16_t code);

// Writes that Big5 code, high byte first. Gives 2, or 0 when the destination
// holds fewer than two bytes.
uint32_t convert_kanji_big5(const LibHandle* h, uint16_t code, uint8_t* destination, uint32_t destination_size);

}  // namespace frame
