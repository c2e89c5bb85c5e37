// The toggle handshakes that the memory-card and USB file services share:
// each has a command block in controller memory whose access, command and
// acknowledge words the library toggles and the controller echoes.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace files {

// Where a service's answers lie in its block.
struct ToggleBlock {
    uint32_t address;
    uint32_t access_answer;
    uint32_t command_answer;
    uint32_t ack_answer;
};

// Common words of both blocks.
constexpr uint32_t kAccessWord = 0, kCommandWord = 2, kAckWord = 4, kModeWord = 6;
constexpr int kShortPolls = 93;
constexpr int16_t kNoAnswer = -2;   // DetailError of a poll that ran out
constexpr int16_t kOutOfStep = -1;  // DetailError of toggles out of step

int16_t refuse(LibHandle* h, int16_t detail, int16_t result);
int16_t open_toggle_access(LibHandle* h, const ToggleBlock& b);
int16_t close_toggle_access(LibHandle* h, const ToggleBlock& b);
int16_t check_toggle_idle(LibHandle* h, const ToggleBlock& b);
// Posts a command and polls for its answer for `timeout_ms`: true once answered.
bool post_toggle_command(LibHandle* h, const ToggleBlock& b, uint16_t code, uint32_t timeout_ms);
int16_t acknowledge_toggle_error(LibHandle* h, const ToggleBlock& b, int tries);

// Runs `operation` the way both services do: lock, open, idle check, mode
// word, operation, close (unless `keep_open`), unlock.
template <typename Op>
int16_t run_toggle_service(LibHandle* h, const ToggleBlock& b, uint16_t mode, bool keep_open, Op&& operation);

}  // namespace files

#include "src/datatables/flash_block.h"

template <typename Op>
int16_t files::run_toggle_service(LibHandle* h, const ToggleBlock& b, uint16_t mode, bool keep_open, Op&& operation) {
    if (take_service_lock(h) != 0) return refuse(h, kOutOfStep, kRefused);
    if (int16_t r = open_toggle_access(h, b); r != 0) {
        release_service_lock(h);
        return r;
    }
    int16_t r = check_toggle_idle(h, b);
    if (r == 0) {
        write_from_u16(h, b.address + kModeWord, mode);
        r = operation();
    }
    if (!keep_open) close_toggle_access(h, b);
    release_service_lock(h);
    return r;
}
