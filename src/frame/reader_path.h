// The handle's current path as the data-table readers take it.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace frame {

inline int32_t reader_path(const LibHandle* h) { return static_cast<int32_t>(h->wPathIndex); }

}  // namespace frame
