// The range fronts of custom and compiled-macro variables share one batching
// core: at most 384 values per implementation call staged on the stack, each
// element converted to or from the binary floating form when the machine type
// asks, the caller's length checked before anything lands in its record, and
// the header written on success only.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace macros {

constexpr uint32_t kFrontBatch = 384;
constexpr uint32_t kElementBytes = 8;

// Where a range record keeps its numbers and elements.
struct RangeLayout {
    uint32_t number_bytes;  // 2 or 4
    uint32_t last_at;       // offset of the last number
    uint32_t elements_at;   // offset of element 0
    uint32_t length_base;   // the length must be at least length_base + 8 x n
};

using RangeReader = int32_t (*)(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, ScaledValue* out);
using RangeWriter = int32_t (*)(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, ScaledValue* in);

// first..last as the front clamped them; `convert`: elements travel in the
// binary floating form.
int16_t read_range_batches(LibHandle* h, const RangeLayout& layout, RangeReader read, int64_t first, int64_t last,
                           int64_t length, bool convert, void* record);
int16_t write_range_batches(LibHandle* h, const RangeLayout& layout, RangeWriter write, int64_t first, int64_t last,
                            int64_t length, bool convert, const void* record);

}  // namespace macros
