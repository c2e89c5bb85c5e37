// Where the data tables state the counts and lengths the readers bound their
// walks by: the node's and its paths' axis, spindle and path counts, the
// status words whose bits say how many alarms and messages are listed, and
// the record counts of the node tables. Kept in one place so that the
// readers and whatever sets these words for a test agree on them.
#pragma once

#include <cstdint>

#include "src/datatables/dtaccess.h"

namespace dt {

// Data table 0 (kNodeConfig): node-wide counts, u32 each.
constexpr uint32_t kNodeAxisMax = 4;
constexpr uint32_t kNodeAxisCount = 8;
constexpr uint32_t kNodeServoAxisCount = 12;
constexpr uint32_t kNodeSpindleCount = 16;
constexpr uint32_t kNodePathCount = 32;

// Data table 40 (kPathConfig), per path at kPathConfigStride: u32 each.
constexpr uint32_t kPathAxisCount = 8;
constexpr uint32_t kPathServoAxisCount = 12;
constexpr uint32_t kPathSpindleCount = 16;

// Data table kNodeLimits: the node's spindle maximum, u32.
constexpr uint32_t kNodeSpindleMax = 20;

// The per-path status words (foreground and background), kStatusStride
// apart: the alarm word's bits are the alarm types listed, the message
// word's the operator messages.
constexpr uint32_t kPathStatus = 1;
constexpr uint32_t kPathStatusBg = 110;
constexpr uint32_t kStatusStride = 44;
constexpr uint32_t kStAlarm = 32;
constexpr uint32_t kStOpMessage = 40;

// The number ranges: a u32 record count, then the records.
constexpr uint32_t kNumberRanges = 92;
constexpr uint32_t kRangeCount = 0;

// The file directory of the flash memory: u32 counts of files and entries.
constexpr uint32_t kFromDirectory = 159;
constexpr uint32_t kFromFileCount = 8;
constexpr uint32_t kFromEntryCount = 12;

// The system folders: a u16 count at the table's start.
constexpr uint32_t kSysFolders = 165;
constexpr uint32_t kSysFolderCount = 0;

}  // namespace dt
