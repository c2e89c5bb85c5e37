// Alarm lists with their texts, the alarm status word, alarm clear, the
// system alarm text and the per-path no-change check.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

enum AlarmInfoKind : int16_t { kAlarmNumbers = 0, kAlarmTexts = 1, kAlarmTextsNamed = 2 };

// `count` in: the room of `records` in records of `capacity_chars` + 16 bytes;
// out: the records stored (also when a failure ends the list).
int16_t read_alarm_messages(LibHandle* h, int16_t info_kind, int16_t alarm_type, uint32_t capacity_chars,
                            uint32_t* count, void* records);
int16_t read_alarm_messages_bg(LibHandle* h, int16_t info_kind, int16_t alarm_type, uint32_t capacity_chars,
                               uint32_t* count, void* records);
int16_t send_clearalm_request(LibHandle* h, int16_t kind);
// The text stays terminated inside `size` bytes whatever ends the read.
int16_t read_system_alarm(LibHandle* h, int16_t kind, int16_t item, uint16_t size, char* text);
int16_t delete_system_alarm(LibHandle* h);
int16_t read_hdck_nochange_info(LibHandle* h, int16_t path, NochangeInfoRecord* out);
// Code of a path's no-change word.
uint16_t nochange_code(uint32_t word);

}  // namespace state
