// What the path executes: program numbers and names, sequence numbers and
// the block counter, the text of the blocks around the executing one, the
// program memory figures, the sequence-number search and the rewind.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

constexpr uint32_t kExecTextBytes = 2048;
constexpr uint32_t kExecTextBytesBg = 512;
constexpr uint32_t kBackgroundNameMax = 99999999;  // background numbers that have an "O" name

// How the executing-block text is built: mode 0 (with the current block),
// mode 1 (the leading partial block dropped) or the background form.
enum class ExecTextMode : uint8_t { Current = 0, Marked = 1, Background = 2 };

struct ExecTextOptions {
    ExecTextMode mode = ExecTextMode::Marked;
    bool keep_markers = false;    // library option 256 (mode 1 only)
    bool skip_to_marker = false;  // the node's feature: the text starts at the block marked ">"
};

struct ExecTextResult {
    uint32_t written = 0;
    uint32_t blocks = 0;
    uint32_t current = 1;
};

// Builds the caller's text from the ring text `text` of `size` bytes; writes
// at most `capacity` characters to `out`.
ExecTextResult build_exec_text(const char* text, uint32_t size, const ExecTextOptions& options, char* out,
                               uint32_t capacity);

int16_t rewind_program(LibHandle* h);
int16_t search_sequence_number(LibHandle* h, uint32_t sequence);
int16_t read_program_memory_info(LibHandle* h, uint32_t out[4]);
int16_t read_background_program_numbers(LibHandle* h, uint32_t* first, uint32_t* second);
int16_t read_exec_program_name(LibHandle* h, char name[36], uint32_t* number);
int16_t read_exec_program_long_name(LibHandle* h, char name[256]);
int16_t read_background_exec_program_number(LibHandle* h, uint32_t* number);
int16_t read_dnc_program_name(LibHandle* h, char name[36], int32_t* number);
int16_t read_background_sequence_number(LibHandle* h, uint32_t* out);
int16_t read_block_counter(LibHandle* h, uint32_t* out);
int16_t read_exec_program_text(LibHandle* h, uint32_t* length, uint32_t* blocks, char* text);
int16_t read_exec_program_text2(LibHandle* h, uint32_t* length, uint32_t* blocks, uint32_t* current, char* text);
int16_t read_exec_program_text_bg(LibHandle* h, uint32_t* length, uint32_t* blocks, char* text);
int16_t build_exec_program_text(int mode, LibHandle* h, uint32_t* length, uint32_t* blocks, uint32_t* current,
                                char* text);
// The word search in a program given by number, under its execution lock.
int16_t search_program_word_locked(LibHandle* h, uint32_t program, uint32_t start, uint16_t direction, int16_t kind,
                                   uint32_t length, const char* word);
// The program memory text of the type 1 information: "%", the four figures
// and "%", each on its line. Gives its length without the NUL.
uint32_t format_program_memory_text(const uint32_t figures[4], char* out, uint32_t capacity);

}  // namespace programs
