// Word search, the active pointer, the current program's name, the pointer
// option and word replacement.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

constexpr uint32_t kSearchWordMax = 136;  // word bytes one search request carries
constexpr uint32_t kReplaceWordMax = 28;

int16_t search_folder_program_word(LibHandle* h, const char* path, uint32_t start, uint16_t direction, int16_t kind,
                                   uint32_t length, const char* word, uint32_t word_bytes);
int16_t search_folder_program_word2(LibHandle* h, const char* path, uint32_t start, uint16_t direction, int16_t kind,
                                    uint32_t length, const char* word, uint32_t word_bytes);
int16_t search_program_word_by_number(LibHandle* h, uint32_t program, uint32_t start, uint16_t direction, int16_t kind,
                                      uint32_t length, const char* word, uint32_t word_bytes);
// The 4-byte result of the last search.
int16_t read_folder_search_result(LibHandle* h, void* result);
int16_t read_search_result(LibHandle* h, void* result);
int16_t read_folder_search_result2(LibHandle* h, void* result);

// `path` receives at most 248 bytes.
int16_t read_folder_active_pointer(LibHandle* h, char* path, uint32_t* pointer);
int16_t read_folder_active_pointer_bg(LibHandle* h, char* path, uint32_t* pointer);
int16_t read_folder_active_pointer_bgedt(LibHandle* h, char* path, uint32_t* pointer);
int16_t read_folder_active_pointer_mem(LibHandle* h, char* path, uint32_t* pointer);
int16_t write_folder_active_pointer(LibHandle* h, const char* path, uint16_t selector, uint32_t* pointer);
int16_t write_folder_active_pointer_bg(LibHandle* h, const char* path, uint16_t selector, uint32_t* pointer);
int16_t write_folder_active_pointer_bgedt(LibHandle* h, const char* path, uint16_t selector, uint32_t* pointer);
int16_t read_active_pointer_by_number(LibHandle* h, uint32_t* program, uint32_t* pointer);
int16_t write_active_pointer_by_number(LibHandle* h, uint32_t program, uint16_t selector, uint32_t* pointer);
int16_t read_folder_program_name(LibHandle* h, char* name);
int16_t set_active_pointer_option(LibHandle* h, uint32_t option);
int16_t replace_folder_program_words(LibHandle* h, const char* path, uint32_t first, uint32_t second, int16_t mode,
                                     const char* old_word, const char* new_word);

}  // namespace programs
