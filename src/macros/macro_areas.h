// Where a path's macro variable areas are described: one record per path of
// the areas table, its counts bounding which variables a read may reach.
#pragma once

#include <cstdint>

namespace macros {

constexpr uint32_t kAreasTable = 83;
constexpr uint32_t kAreasStride = 52;  // bytes per path
// u32 each: the local variables, and the last numbers of the two common ranges.
constexpr uint32_t kLocalCountAt = 24;
constexpr uint32_t kLast100At = 36;
constexpr uint32_t kLast500At = 48;

}  // namespace macros
