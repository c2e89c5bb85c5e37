// Option-board mailbox areas listed by the controller directory.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace frame {

uint32_t get_controller_directory_address();
// The link word of an area of a board (1 to 5), or 0.
uint32_t locate_board_mailbox(LibHandle* h, int16_t board, int16_t area);
// Board 5's areas 1, 2, 3, 4 and 6 into the handle.
void locate_board_mailboxes(LibHandle* h);

}  // namespace frame
