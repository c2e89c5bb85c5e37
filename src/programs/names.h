// Program names in text: the "O"-number form, base names of folder paths,
// the name-and-file texts, and the one check every caller's name or path
// passes before it is sent to the controller.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

constexpr uint32_t kMdiProgram = 0xFFFFFFFF;
constexpr uint32_t kProgramNameBytes = 12;     // "O4294967294" and its NUL
constexpr uint32_t kBaseNameMax = 32;
constexpr uint32_t kJoinedTextMax = 271;
constexpr uint32_t kListedNameMax = 245;
constexpr uint32_t kListedFileMax = 234;
constexpr uint32_t kListedTextBytes = 485;

// What a caller's text is: a path (or a name that may stand where a path
// does) or a bare name that must not hold a "/".
enum class TextRule : uint8_t { Path, Name };

// The check of a caller's text that travels in a controller field of `field`
// bytes. The text and its NUL must fit (a text is never cut, so that a request
// always reaches the program it names); control characters are refused; a
// path holds no ".." component and a name no "/". Gives 0 or 5.
int16_t check_caller_text(const char* text, uint32_t field, TextRule rule);

// Copies a checked text into a zero-filled field of `field` bytes.
void put_text_field(uint8_t* field_bytes, uint32_t field, const char* text);

char* format_program_name(uint32_t number, char* out);
uint32_t parse_program_name(const char* name);
// The joined form "<name>" and, with a file name, the file name in double
// quotes. Gives its length; 0, with out emptied, when it would exceed 271
// characters (the text is never cut).
uint16_t format_name_comment(const char* name, const char* file, char* out);
int32_t parse_decimal_digits(uint32_t* value, const char* text, int32_t max_chars);
int32_t format_name_comma_comment(const char* name, const char* file, char* out);
bool is_o_number_name(const char* name);
int32_t pad_o_number_name(bool eight_digits, const char* name, char* out);
int32_t pad_o_number_name(LibHandle* h, const char* name, char* out);
int32_t get_base_name(const char* path, char* out);
int32_t get_base_name(LibHandle* h, const char* path, char* out);
bool is_program_number_text(bool eight_digits, const char* text);
bool is_program_number_text(LibHandle* h, const char* text);

// The program-number limit of the current path: 10000, or 100000000 with
// 8-digit program numbers.
uint32_t program_number_limit(LibHandle* h);

// Rewrites the base name of the NUL-terminated path in `path` (a buffer of
// `capacity` bytes) zero-padded when library option 10 asks for it, the base
// name is an "O" number and the padded path still fits.
void pad_path_for_caller(LibHandle* h, char* path, uint32_t capacity);
// The same for a name field of `capacity` bytes.
void pad_name_for_caller(LibHandle* h, char* name, uint32_t capacity);

}  // namespace programs
