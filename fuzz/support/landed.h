// The simulator side of the round trips: after a pair's write, what the
// controller's model holds at the written keys, decoded from controller
// memory in the controller's byte order by the simulator's own accessors,
// must be the value the caller wrote. A library fault that is the same both
// ways (a write and a read that swap alike) reads back whole but lands
// wrong, and shows here. Each hook names where its pair's value lands.
#pragma once

#include "fuzz/support/roundtrip.h"

namespace fz {

// Parameters and settings: the catalogue's value array (element by the
// parameter's kind: node-wide axis, spindle or path).
void landed_param(Trip& t);
// Custom macro variables #100 and up (the common areas of path 1).
void landed_macro(Trip& t);
void landed_macro_range(Trip& t);
void landed_macro_doubles(Trip& t);
// Work zero offsets by number and node-wide axis.
void landed_work_offset(Trip& t);
// Tool offsets by path, column and number: one value (legacy type) or a
// range of one type's column.
void landed_tool_offset(Trip& t);
void landed_tool_offset_range(Trip& t);
// Whether a range of the type on the path holds 16-bit values (type 0 on a
// lathe path) rather than 32-bit ones.
bool narrow_tool_offset(int path, int type);
// PMC signals of a range as bytes, words or longs, decoded as the
// controller keeps them.
void landed_pmc_range(Trip& t);

// Node-wide index of the first axis (spindle) of a path of the machine.
int first_axis(int path);
int first_spindle(int path);

}  // namespace fz
