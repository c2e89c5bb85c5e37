// Commanded values of a block and the per-path block words: repeat value,
// coordinate-system number, block status and the next-block pair.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/datatables/modal_readers.h"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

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

// The path's command-address list, shared by the node's handles: a copy of
// it as it stands (the entries copied), and one entry refreshed from that
// copy put back, unless another handle rewrote the slot since.
uint32_t copy_command_addresses(const PathRecord* p, dt::CommandAddressEntry* list);
void put_command_address(PathRecord* p, uint32_t i, const dt::CommandAddressEntry& was,
                         const dt::CommandAddressEntry& now);

}  // namespace state
