// The checks of caller program names and file names that the controller
// splices into its own texts ("<name>,\"file\""): a character that would
// end a field there is refused, so that a request names only what it says.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

constexpr uint16_t kDetailName = 1;
constexpr uint16_t kDetailFile = 2;

// No < > " , or control characters, and "/" only in a name that begins with
// "//" (a folder path, which also holds no ".." component). 0, or 5 with
// detail 1.
int16_t check_program_name(LibHandle* h, const char* name);
// No " or control characters, at most `max_chars` characters. 0, or 5 with
// detail 2.
int16_t check_file_name(LibHandle* h, const char* file, uint32_t max_chars);

}  // namespace programs
