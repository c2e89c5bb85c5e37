// Safety functions: MCC test status, flow monitor, cross-check alarms, the
// safety status values of axes and spindles and the per-item safety words.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

constexpr uint32_t kMccItemBytes = 20;
constexpr int32_t kMccMostItems = 3276;  // n * 20 + 4 stays within 16 bits
constexpr uint32_t kFlowWords = 196;
constexpr uint32_t kCrossCheckBytes = 16;
constexpr uint32_t kSafetyRecordBytes = 24;

// `count` u32 elements are asked for; `buffer` holds `capacity` bytes.
int16_t read_mcc_test_status(LibHandle* h, int16_t test, uint16_t count, uint8_t* buffer, uint32_t capacity);
int16_t read_flow_monitor(LibHandle* h, int16_t first, int16_t second, uint32_t* buffer);
int16_t read_crosscheck_alarm(LibHandle* h, int16_t selector, uint8_t* answer);
int16_t read_axis_safety_word(LibHandle* h, int16_t selector, int16_t axis, uint8_t* out);
int16_t read_spindle_safety_word(LibHandle* h, int16_t selector, int16_t spindle, uint8_t* out);
// `count` items (at most kAxisCapacity) into `pairs`.
int16_t read_safety_status(LibHandle* h, int16_t kind, int16_t sub, uint16_t count, double (*pairs)[2]);
// `count` records of 24 bytes into `records`.
int16_t read_safety_status2(LibHandle* h, int16_t kind, int16_t sub, int16_t* count, uint8_t* records);

// The cross-check group text of a letter and a number.
void format_crosscheck_text(char* text, uint8_t letter, int32_t number);

}  // namespace state
