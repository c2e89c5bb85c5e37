// Program locks and the smaller program services: check sums, memory-card
// mount, processing times, schedule data, restart confirmation and merge.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

constexpr uint32_t kLockEntryBytes = 256;
constexpr uint32_t kLockEntries = 12;
constexpr uint32_t kProcessingTimeEntries = 10;
constexpr uint32_t kProcessingTimeRecordBytes = 12;
constexpr uint32_t kProcessingNameRecordBytes = 42;
constexpr uint32_t kProcessingPathField = 256;
constexpr uint32_t kScheduleEntryBytes = 24;
constexpr uint32_t kScheduleEntries = 20;
constexpr uint32_t kScheduleBatch = 21;
constexpr uint32_t kScheduleInfoBytes = 54;
constexpr uint32_t kMergeHalfField = 256;

int16_t set_folder_program_lock(LibHandle* h, const char* path);
int16_t reset_folder_program_lock(LibHandle* h, const char* path);
int16_t lock_program_for_execution(LibHandle* h, const char* path);
int16_t read_folder_program_lock_status(LibHandle* h, uint32_t* count, uint8_t* entries);
int16_t lock_program_by_number(LibHandle* h, uint32_t number);
int16_t unlock_program_by_number(LibHandle* h, uint32_t number);
int16_t read_program_lock_numbers(LibHandle* h, uint32_t* count, uint32_t* numbers);
int16_t set_check_sum_data(LibHandle* h, uint16_t kind, const char* text);
int16_t mount_memory_card(LibHandle* h);
int16_t unmount_memory_card(LibHandle* h);
int16_t read_memory_card_mount(LibHandle* h, uint8_t* mounted);
int16_t read_processing_times(LibHandle* h, uint32_t* count, uint8_t* records);
int16_t read_processing_time_names(LibHandle* h, uint32_t* count, uint8_t* records);
int16_t read_processing_time_by_path(LibHandle* h, uint8_t* path_field, uint16_t out[3]);
int16_t write_schedule_data(LibHandle* h, uint16_t first, uint16_t last, uint16_t bytes, const void* data);
int16_t read_schedule_data(LibHandle* h, uint16_t first, uint16_t last, uint16_t bytes, void* data);
int16_t read_schedule_info(LibHandle* h, uint16_t bytes, uint8_t* buffer);
int16_t confirm_program_restart(LibHandle* h, uint16_t mode);
int16_t merge_folder_programs(LibHandle* h, uint16_t mode, const char* first, uint32_t second_arg,
                              uint32_t third_arg, const char* second);
int16_t refuse_buff(LibHandle* h, uint16_t* out);

}  // namespace programs
