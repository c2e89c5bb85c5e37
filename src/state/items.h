// What the machine-state readers share: the capacities of their work areas
// and the check of an item argument (an axis or spindle number 1 .. n, or -1
// for every item of the path) against what the caller's array holds.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

// Work areas hold what the largest node can report for one path.
constexpr uint32_t kAxisCapacity = 72;
constexpr uint32_t kSpindleCapacity = 32;

constexpr int16_t kAllItems = -1;

// The items a reader visits: indexes first .. first + count - 1.
struct ItemRange {
    int32_t first = 0;
    uint32_t count = 0;
};

// 1 <= number <= max: one item (count must hold 1); -1: every item (count
// must hold max); any other number gives `bad_number`. The count comparisons
// are unsigned. On 0 the count becomes what the range covers.
int16_t check_items(int16_t number, uint32_t max, uint32_t* count, int16_t bad_number, ItemRange* range);

// As check_items for spindles, where 0 names the path's current spindle
// (count must hold 1): `path` becomes the path that spindle is read on. A
// path without a valid current spindle gives 4, an unreadable one -7.
int16_t check_spindle_items(LibHandle* h, int16_t spindle, uint32_t max, uint32_t* count, int16_t bad_number,
                            ItemRange* range, int32_t* path);

// A front's pointer arguments: any null gives 5 before anything is sent.
template <typename... P>
constexpr bool any_null(const P*... p) {
    return ((p == nullptr) || ...);
}

}  // namespace state
