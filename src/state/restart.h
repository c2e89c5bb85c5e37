// Program restart: the restart information and block count, the restart
// search and restart axis, and the overstore area.
#pragma once

#include <cstdint>

#include "nclink_state.h"
#include "src/frame/libhandle.h"

namespace state {

// Kind 0 is the block count of the path; kinds 1 to 4 the values the
// controller keeps for a restart. `count` is the room of `values` on entry
// and the number of values on return.
int16_t read_restart_block_info(LibHandle* h, int16_t kind, uint32_t* count, uint32_t* values);
int16_t restart_sequence_search(LibHandle* h, uint32_t option, uint32_t number, uint32_t block, int16_t selector1,
                                int16_t selector2);
int16_t set_restart_axis(LibHandle* h, int16_t axis);
int16_t clear_restart_axis(LibHandle* h);
// Sends the record's four code characters and fills the record from the
// answer (characters and values).
int16_t read_overstore(LibHandle* h, OverstoreRecord* record);
int16_t write_overstore(LibHandle* h, const OverstoreRecord* record);
int16_t clear_overstore(LibHandle* h);
int16_t change_overstore(LibHandle* h);
int16_t read_overstore_mode(LibHandle* h, uint32_t mode[4]);

}  // namespace state
