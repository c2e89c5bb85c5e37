#include "src/files/card_files_core.h"

#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/datatables/flash_block.h"

namespace files {
namespace {

bool bit0_equal(LibHandle* h, const ToggleBlock& b) {
    return ((read_from_u16(h, b.address + kAccessWord) ^ read_from_u16(h, b.address + b.access_answer)) & 1) == 0;
}

constexpr uint16_t kOpenBit = 2;

// Toggles the access word with the open bit as asked and waits for the echo.
int16_t toggle_access(LibHandle* h, const ToggleBlock& b, bool open) {
    const uint16_t s = read_from_u16(h, b.address + kAccessWord);
    const uint16_t next = static_cast<uint16_t>(((s ^ 1) & ~kOpenBit) | (open ? kOpenBit : 0));
    write_from_u16(h, b.address + kAccessWord, next);
    if (!poll_until(kShortPolls, [&] { return bit0_equal(h, b); })) return refuse(h, kNoAnswer, kRefused);
    const bool is_open = (read_from_u16(h, b.address + b.access_answer) & kOpenBit) != 0;
    return is_open == open ? frame::kOk : refuse(h, kOutOfStep, kRefused);
}

}  // namespace

int16_t refuse(LibHandle* h, int16_t detail, int16_t result) {
    h->DetailError.wNumber = static_cast<uint16_t>(detail);
    return result;
}

int16_t open_toggle_access(LibHandle* h, const ToggleBlock& b) {
    if (!bit0_equal(h, b)) return refuse(h, kOutOfStep, kRefused);
    if (read_from_u16(h, b.address + b.access_answer) & kOpenBit) return frame::kOk;
    return toggle_access(h, b, true);
}

int16_t close_toggle_access(LibHandle* h, const ToggleBlock& b) {
    if (!bit0_equal(h, b)) return refuse(h, kOutOfStep, kRefused);
    return toggle_access(h, b, false);
}

int16_t check_toggle_idle(LibHandle* h, const ToggleBlock& b) {
    const uint16_t word = read_from_u16(h, b.address + kCommandWord);
    const uint16_t answer = read_from_u16(h, b.address + b.command_answer);
    return ((word ^ answer) & 0x8000) == 0 ? frame::kOk : refuse(h, kOutOfStep, kRefused);
}

bool post_toggle_command(LibHandle* h, const ToggleBlock& b, uint16_t code, uint32_t timeout_ms) {
    const uint16_t word = read_from_u16(h, b.address + kCommandWord);
    const uint16_t next = static_cast<uint16_t>(((word ^ 0x8000) & 0x8000) | (code & 0x7FFF));
    write_from_u16(h, b.address + kCommandWord, next);
    return poll_until(static_cast<int>(timeout_ms / kPollMs),
                      [&] { return ((read_from_u16(h, b.address + b.command_answer) ^ next) & 0x8000) == 0; });
}

int16_t acknowledge_toggle_error(LibHandle* h, const ToggleBlock& b, int tries) {
    const uint16_t k = read_from_u16(h, b.address + kAckWord);
    const uint16_t answer = read_from_u16(h, b.address + b.ack_answer);
    if (k != answer) return refuse(h, kOutOfStep, kRefused);
    const uint16_t next = answer == 0 ? 1 : 0;
    write_from_u16(h, b.address + kAckWord, next);
    if (!poll_until(tries, [&] { return read_from_u16(h, b.address + b.ack_answer) == next; }))
        return refuse(h, kNoAnswer, kRefused);
    return frame::kOk;
}

}  // namespace files
