// Punch and read programs and data to and from files on the controller's
// own devices: the PC names what and which file in one request, the
// controller moves the data. Requests run synchronously, in the
// controller's background, or as a start and a later end.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

enum class RunMode : int16_t { Sync = 0, Start = 1, End = 2 };

constexpr uint32_t kAnswerByNumberBytes = 248;
constexpr uint32_t kAnswerByNameBytes = 280;
constexpr uint32_t kAnswerAsyncBytes = 40;

int16_t punch_program_to_file(LibHandle* h, uint32_t number, const char* file, uint32_t bg);
int16_t punch_all_to_file(LibHandle* h, const char* file, uint32_t bg);
int16_t punch_by_program_text(LibHandle* h, const char* text, const char* file, uint32_t bg, RunMode mode,
                              uint16_t* result);
int16_t punch_folder_program(LibHandle* h, int32_t kind, const char* name, const char* file, uint32_t bg,
                             RunMode mode, uint16_t* result);
// `answer` (background only, else null) receives the controller's text.
int16_t read_program_from_file(LibHandle* h, uint32_t number, const char* file, char* answer);
int16_t read_all_from_file(LibHandle* h, const char* file, char* answer);
int16_t read_named_program(LibHandle* h, const char* name, const char* file, char* answer, uint32_t bg);
int16_t start_async_program_read(LibHandle* h, const char* name, const char* file, uint32_t bg);
int16_t end_async_program_read(LibHandle* h, const char* name, char* answer, uint32_t bg, uint16_t* result);
int16_t read_folder_program(LibHandle* h, const char* name, const char* file, uint32_t bg, RunMode mode,
                            uint16_t* result);
int16_t verify_program_file(LibHandle* h, const char* name, const char* file, uint32_t bg);
int16_t stop_async_read_punch(LibHandle* h);
int16_t hold_other_paths(LibHandle* h);
int16_t release_other_paths(LibHandle* h);

int16_t punch_data_to_file(LibHandle* h, int16_t kind, const char* file);
int16_t read_data_from_file(LibHandle* h, int16_t kind, const char* file);
int16_t start_data_punch(LibHandle* h, int16_t kind, uint32_t first, uint32_t second, const char* text);
int16_t end_data_punch(LibHandle* h, uint32_t* first, uint32_t* second, uint16_t* result);

}  // namespace programs
