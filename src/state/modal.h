// G codes of the modal and one-shot groups, and the older packed modal
// record with its G-code bytes and commanded address values.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/datatables/modal_readers.h"
#include "src/frame/libhandle.h"
#include "src/state/records.h"

namespace state {

constexpr uint32_t kGCodeArea = 50;       // G codes staged per call
constexpr uint32_t kModalGroups = 25;     // groups the packed record holds
constexpr uint32_t kModalItems = 29;      // address items 0 .. 28
constexpr uint32_t kModalAxisItems = 8;   // axes of the packed record
constexpr int16_t kMostBlock = 2;         // block selectors 0 .. 2

// `count` in: the room of `out` in entries; out: the entries filled.
int16_t read_gcodes(LibHandle* h, int16_t type, int16_t block, uint32_t* count, GCodeEntry* out);
// Two bytes per group (code, flag); `count` in: the room in two-byte
// entries; out: 1 or 25.
int16_t read_modal_gcodes(LibHandle* h, int16_t type, int16_t block, uint32_t* count, uint8_t* out);
int16_t read_modal_gcodes_bg(LibHandle* h, int16_t type, int16_t block, uint32_t* count, uint8_t* out);
// `count` in: the room of `out`; out: 1, 8 or 29.
int16_t read_modal_values(LibHandle* h, int16_t type, int16_t block, uint32_t* count, ModalValue* out);
int16_t read_modal_values_bg(LibHandle* h, int16_t type, int16_t block, uint32_t* count, ModalValue* out);

// Item number of an address letter and occurrence, and back; 3 when there
// is none.
int16_t modal_address_of_item(int32_t item, uint8_t* letter, uint32_t* occurrence);
int16_t modal_item_of_address(uint8_t letter, uint32_t occurrence, int32_t* item);

// The G code as text: "G%02d" or "G%02d.%d", cut to 7 characters.
void format_gcode_text(const GCodeEntry& entry, GCodeRecord* out);

// One commanded value in the packed form; false (nothing written) for a
// value that is not a finite number.
bool format_modal_value(LibHandle* h, const dt::CommandReadEntry& item, bool axis_mode, ModalValue* out);

}  // namespace state
