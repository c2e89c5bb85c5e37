// Tool-offset types: how a caller's offset type becomes the column codes of
// the path's offset memory, which types address the second set, and how many
// values per number the range fronts move. The tables work on a plain copy
// of the path's tool-offset settings so that they can be checked as tables.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace offsets {

constexpr int16_t kNoColumn = -1;     // the column does not exist on this path
constexpr int kMaxColumns = 9;        // most columns one type selects
constexpr uint16_t kLegacyBase = 1000;
constexpr int16_t kLegacyUnknown = -1000;

struct TofsSettings {
    uint16_t memory_type = 0;  // 0..4 (the controller's 10 is stored as 4 with kind10)
    uint32_t count = 0;        // offset numbers 1..count
    bool option_a = false, option_b = false, option_c = false, option_d = false, kind10 = false;
    bool kind_t = false;       // tool-offset kind " T" (else " M")
    bool path_kind_m = false;  // the path itself is of kind " M"
};

// The current path's settings (kind from the path as it stands).
TofsSettings tofs_settings(LibHandle* h);

int16_t map_legacy_offset_type(const TofsSettings& s, int16_t type);
bool is_second_offset_set(int16_t type);
// 0 with *count columns, or 4 for a type the path does not have.
int16_t map_offset_columns(const TofsSettings& s, int16_t type, int16_t* count, int16_t columns[kMaxColumns]);

// Under the names the executor uses.
uint16_t map_legacy_offset_type(LibHandle* h, uint16_t type);
int16_t map_offset_columns(LibHandle* h, uint16_t type, int16_t* count, int16_t columns[kMaxColumns]);

// What a range front moves per number for the caller's type.
struct FrontShape {
    uint32_t values;       // values per number
    bool narrow;           // 16-bit values in the record
    bool lead_low16;       // the leading column's 32-bit value travels as its low 16 bits
};
// `kind_t`: the front's kind; `background` selects the background front's table.
FrontShape front_shape(int16_t type, bool kind_t, bool background, bool kind10, bool path_kind_m);

}  // namespace offsets
