// Commanded values of a block and the per-path block words: repeat value,
// coordinate-system number, block status and the next-block pair.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

// The most entries a commanded-value read can give: one per axis.
constexpr uint32_t kCommandArea = 72;

// `count` in: the room of `out` in entries; out: the entries filled.
int16_t read_command_values(LibHandle* h, int16_t type, int16_t block, uint32_t* count, CommandValueEntry* out);
int16_t read_repeat_value(LibHandle* h, int32_t* value);
int16_t read_repeat_value_ext(LibHandle* h, int32_t* value, int32_t* value_l);
int16_t read_coord_num(LibHandle* h, uint16_t* number);
int16_t read_block_status(LibHandle* h, uint16_t* status);
int16_t read_hdnxt(LibHandle* h, uint32_t* first, uint32_t* second);

}  // namespace state
