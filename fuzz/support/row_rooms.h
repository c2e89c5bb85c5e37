// Each remote row's own room: every call of a command row (of the CNC records
// and of the PMC records alike) runs on an area of its own, exactly the room
// the runner gave the row (the size its room check counted, the rows' scratch,
// or the budget left), so that a write past that room is seen even where it
// would land inside the batch's response buffer or a scratch.
#pragma once

#include <cstdint>

namespace fz {

// Sets the runner's watch (idempotent). From then on a row's call that writes
// outside its room, or answers with more bytes than its room holds, is a finding
// naming the row.
void watch_row_rooms();

// Calls the watch has seen since the process began: of the PMC records'
// rows, and of the others.
struct WatchedRows {
    uint64_t cnc = 0;
    uint64_t pmc = 0;
};
WatchedRows watched_rows();

}  // namespace fz
