// Periodic maintenance: the machine item names, the maintenance items (a
// name and four values each), their clearing, and the save and clear
// commands of the controller's maintenance data.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

constexpr uint32_t kPmNameBytes = 62;
constexpr uint32_t kPmItemBytes = 80;
constexpr uint32_t kPmItemsMax = 10;

// `count` is the room of the caller's area on entry (records) and the number
// read on return. Item records come in link layout with their values turned
// to host order.
int16_t read_pm_mcnitems(LibHandle* h, uint32_t start, uint32_t* count, uint8_t* names);
int16_t write_pm_mcnitems(LibHandle* h, uint32_t start, uint32_t count, const uint8_t* names);
int16_t read_pm_items(LibHandle* h, uint32_t start, uint32_t* count, uint8_t* records);
// Records in the caller's layout; kind 0 clears the items.
int16_t write_pm_items(LibHandle* h, uint32_t start, int16_t kind, uint32_t count, const uint8_t* records);
int16_t clear_pm_items(LibHandle* h, uint32_t start, uint32_t count);
int16_t save_maintenance(LibHandle* h);
int16_t clear_maintenance(LibHandle* h);

}  // namespace state
