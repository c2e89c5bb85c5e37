// The program directory: a stream of tagged items read into work records,
// the record readers in batches, and the legacy directory text.
#pragma once

#include <cstdint>

#include "nclink_programs.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"

namespace programs {

constexpr uint32_t kDirectoryBatch = 42;
constexpr uint32_t kDirectoryTimeBatch = 34;
constexpr uint32_t kDirectoryTextBatch = 16;
constexpr uint32_t kDirectoryItemMax = 80;
constexpr uint32_t kDirectoryStartMax = 99999999;

struct ProgramDirectoryEntry {
    uint32_t number;
    uint32_t size;
    char comment[52];
    uint16_t date[6];
};
static_assert(sizeof(ProgramDirectoryEntry) == 72);

struct ProgramDirectoryTimeEntry {
    uint32_t number;
    uint32_t size;
    char comment[52];
    char time[16];
    uint16_t date[6];
};
static_assert(sizeof(ProgramDirectoryTimeEntry) == 88);

int16_t read_program_directory(LibHandle* h, int16_t type, uint32_t* start, uint32_t* count,
                               ProgramDirectoryEntry* entries);
int16_t read_program_directory_times(LibHandle* h, uint32_t* start, uint32_t* count,
                                     ProgramDirectoryTimeEntry* entries);
// Reads exactly `n` bytes of an open stream, asking again 3 ms after each
// "nothing ready yet"; answers of no bytes that do not end the stream give
// -1 after 10,000 polls of 1 ms, with *stalled set when given.
int16_t read_stream_exact(LibHandle* h, frame::MailboxRequest* r, uint8_t* destination, uint32_t n,
                          bool* stalled = nullptr);
// "(", at most n - 2 characters of the text (which ends at its NUL or after
// `length` bytes), ")" and a NUL.
void wrap_in_parentheses(char* destination, const char* text, uint32_t length, uint32_t n);

int16_t read_program_directory_records(LibHandle* h, int16_t type, uint32_t* top, int16_t* count,
                                       CncProgramDirectoryRecord* records);
int16_t read_program_directory_dated_records(LibHandle* h, int16_t type, uint32_t* top, int16_t* count,
                                             CncProgramDirectoryDatedRecord* records, int form);
int16_t read_program_directory_time_records(LibHandle* h, uint32_t* top, int16_t* count,
                                            CncProgramDirectoryTimeRecord* records);

}  // namespace programs
