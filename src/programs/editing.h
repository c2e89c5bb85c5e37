// Program lines and characters: the streamed line reads, the line and
// character changes and the text check of the number-based line write; and
// the helpers the word search, pointer, execution and MDI functions share.
#pragma once

#include <cstdint>

#include "src/frame/detail_error.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace programs {

constexpr uint32_t kEditTextMax = 724;       // characters one change request carries
constexpr uint32_t kEditPayloadBytes = 968;  // path field and characters
constexpr uint32_t kCallerPointerPath = 248; // path buffers of the pointer functions
constexpr uint32_t kBusyTries = 10000;       // bounded resends and controller polls, 1 ms apart
constexpr int16_t kResultBusy = 12;
constexpr uint16_t kDetailBusy = 1;
constexpr uint8_t kFlagReserve = 0x80;
constexpr uint8_t kFlagOption = 0x40;
constexpr uint16_t kLineStreamAnswerBit = 0x40;
constexpr int16_t kExecLineFlagged = 16;

using frame::set_detail_error;

inline bool answered_busy(const LibHandle* h, int16_t result) {
    return result == kResultBusy && h->DetailError.wNumber == kDetailBusy;
}

// Runs `send` again as long as the controller answers "busy" (12 with detail
// 1): at most `tries` sends 1 ms apart, after which the result is -1. A
// controller that stays busy never holds the caller's thread for good.
template <typename Send>
int16_t resend_while_busy(LibHandle* h, uint32_t tries, Send send) {
    for (uint32_t n = 1;; ++n) {
        const int16_t result = send();
        if (!answered_busy(h, result)) return result;
        if (n >= tries) return frame::kBusy;
        frame::sleep_ms(1);
    }
}

// Copies a NUL-terminated text of an answer (`n` bytes at `text`) into a
// caller's buffer of `capacity` bytes: only when its NUL lies inside both,
// else -7 with the buffer untouched.
int16_t copy_answered_text(const uint8_t* text, uint32_t n, char* out, uint32_t capacity);

// The 244-byte path field of a request after the caller-text check (5).
int16_t put_path_field(uint8_t* field, uint32_t size, const char* path);

// Line reads. `lines` in: lines wanted, out: lines read; `length` in: room in
// the buffer, out: characters stored.
int16_t read_folder_program_lines(LibHandle* h, const char* path, uint32_t line, char* buffer, uint32_t* lines,
                                  uint32_t* length);
int16_t read_folder_exec_lines(LibHandle* h, const char* path, uint32_t line, char* buffer, uint32_t* lines,
                               uint32_t* length);
int16_t read_folder_program_lines_bgedt(LibHandle* h, const char* path, uint32_t line, char* buffer, uint32_t* lines,
                                        uint32_t* length);
int16_t read_program_lines_by_number(LibHandle* h, uint32_t program, uint32_t line, char* buffer, uint32_t* lines,
                                     uint32_t* length);

int16_t write_folder_program_lines(LibHandle* h, const char* path, uint32_t line, const char* text, uint32_t length);
int16_t delete_folder_program_lines(LibHandle* h, const char* path, uint32_t line, uint32_t count);
int16_t write_folder_program_chars(LibHandle* h, const char* path, uint32_t line, uint32_t position, const char* text,
                                   uint32_t length);
int16_t delete_folder_program_chars(LibHandle* h, const char* path, uint32_t line, uint32_t position, uint32_t count);
int16_t replace_folder_program_chars(LibHandle* h, const char* path, uint32_t line, uint32_t position, uint32_t count,
                                     const char* text, uint32_t length);
int16_t write_program_line_by_number(LibHandle* h, uint32_t program, uint32_t line, const char* text, uint32_t length);
int16_t delete_program_lines_by_number(LibHandle* h, uint32_t program, uint32_t line, uint32_t count);

// True, with `code` 1 to 4, when the text of a number-based line write is refused.
bool check_program_line_text(uint32_t length, const char* text, uint32_t line, uint16_t* code);

}  // namespace programs
