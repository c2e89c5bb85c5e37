// The screen-update stream's driver: fills `out` with the records of what
// changed in the communication area, resuming where the last call stopped.
// On entry *room is the room, on return the bytes written; *count the
// records. Results: 0 done for now, 100 to 105 as the encoders give them.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace gateway::display {

int16_t stream_display_updates(LibHandle* w, uint8_t* out, uint16_t* room, uint16_t* count);

}  // namespace gateway::display
