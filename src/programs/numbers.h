// Programs by number: search, delete and delete-all speak to the controller
// by number; create, copy, rename and condense run the folder operations on
// "O" names with the legacy result mapping.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

int16_t search_program(LibHandle* h, uint32_t number);
int16_t delete_program(LibHandle* h, uint32_t number);
// scope 0: the whole program memory; 1: the folder `path` names.
int16_t delete_all_in_folder(LibHandle* h, uint16_t scope, uint16_t kind, const char* path);
int16_t delete_all_programs(LibHandle* h);
int16_t create_program_by_number(LibHandle* h, uint32_t number);
int16_t copy_program_by_number(LibHandle* h, uint32_t source, uint32_t destination);
int16_t rename_program_by_number(LibHandle* h, uint32_t old_number, uint32_t new_number);
int16_t condense_program_by_number(LibHandle* h, int16_t type, uint32_t number);

}  // namespace programs
