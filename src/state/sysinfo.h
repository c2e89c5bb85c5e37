// The controller's description, its software and hardware lists, A/D
// values, the interpolation bytes, the display language and the path's
// unit counts.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

// The controller series the description names by its two type characters
// (the first in the high byte).
struct SeriesCode {
    uint16_t type_code;
    uint16_t series;
};
inline constexpr SeriesCode kSeriesCodes[] = {
    {0x3136, 6},  // "16"
    {0x3138, 7},  // "18"
    {0x3231, 8},  // "21"
    {0x3330, 9},  // "30"
};

// The full description as the gateway hands it out; zeroed, then filled.
struct SystemInfoExPath {
    uint16_t wKind;
    uint16_t wInfo[9];
    uint8_t Zero[12];
};
struct SystemInfoExRecord {
    uint16_t wSeries;
    uint16_t wFive;
    uint16_t wOne;
    uint16_t wMaxAxes;
    uint16_t wMaxSpindles;
    uint16_t wLimitB;
    uint16_t wLimitA;
    uint16_t wThree;
    uint16_t wAxes;
    uint16_t wServoAxes;
    uint16_t wSpindles;
    uint16_t wPaths;
    uint16_t wNodeWord;
    uint16_t wZero;
    uint16_t wCapability;
    uint16_t wFlags;
    uint8_t Zero[8];
    SystemInfoExPath Paths[NCL_MAX_PATHS];
};
static_assert(sizeof(SystemInfoExPath) == 32 && sizeof(SystemInfoExRecord) == 360 &&
                  offsetof(SystemInfoExRecord, wCapability) == 28 && offsetof(SystemInfoExRecord, Paths) == 40,
              "SystemInfoExRecord layout");

constexpr uint32_t kSoftRecordCapacity = 40;
constexpr uint32_t kHardRecordCapacity = 25;

int16_t read_sysinfo(LibHandle* h, SystemInfoRecord* out);
// Mode 0 for the export, 1 for the gateway (the capability copy with bit 0).
int16_t read_sysinfo_ex(LibHandle* h, uint16_t mode, SystemInfoExRecord* out);
int16_t read_syssoft_stub(LibHandle* h, void* record);
int16_t read_mdlconfig2_stub(LibHandle* h, void* record);
// *count in: the records asked for, which `out` must hold; out: the records
// received. At most 40 (25) records are asked for and none past *count is
// stored, whatever the controller answers.
int16_t read_syssoft3(LibHandle* h, int16_t start, int16_t* count, uint16_t* word, SystemSoftRecord* out);
int16_t read_syshard(LibHandle* h, int16_t start, int16_t* count, SystemHardRecord* out);
int16_t change_language(LibHandle* h, int8_t language);
int16_t read_ipltp(LibHandle* h, uint8_t* first, uint8_t* second);
int16_t read_ipltp_bg(LibHandle* h, uint8_t* first, uint8_t* second);
// Kinds: 0 general channels, 1 servo axes, 2 spindles, 3 the first spindle
// of attribute 2. `count` in: the room of `values`; out: the values covered.
int16_t read_ad_conversion(LibHandle* h, int16_t kind, int16_t number, uint32_t* count, uint32_t* values);
int16_t read_max_axis_count(LibHandle* h, uint16_t* out);
int16_t read_node_ready_word(LibHandle* h, uint32_t* out);

// Kinds of read_path_unit_count.
enum PathUnitKind : int16_t { kUnitAxes = 0, kUnitSpindles = 1, kUnitServoAxes = 2, kUnitCurrentSpindle = 3 };
int16_t read_path_unit_count(LibHandle* h, int16_t kind, uint16_t* out);

}  // namespace state
