// The flash-ROM service block: how it is found, its open and close
// handshakes, the command exchange, and the transfer state a handle keeps
// while a flash file moves. Also the controller-memory accessors that the
// memory-card and USB services use: all of them address space 0, whose
// memory is big-endian.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace files {

constexpr uint16_t kServiceSpace = 0;
constexpr uint16_t kServiceLock = 0x8003;  // one driver of the node's file services at a time
constexpr uint32_t kPollMs = 32;

// Results shared by the file services.
constexpr int16_t kRefused = 13;
constexpr int16_t kFlashBusy = -1;

// Controller memory in space 0 (multi-byte values most significant byte first).
uint8_t read_from_u8(LibHandle* h, uint32_t a);
void write_from_u8(LibHandle* h, uint32_t a, uint8_t v);
void read_from_bytes(LibHandle* h, uint32_t a, void* out, uint32_t n);
void write_from_bytes(LibHandle* h, uint32_t a, const void* in, uint32_t n);
uint16_t read_from_u16(LibHandle* h, uint32_t a);
void write_from_u16(LibHandle* h, uint32_t a, uint16_t v);
uint32_t read_from_u32(LibHandle* h, uint32_t a);
void write_from_u32(LibHandle* h, uint32_t a, uint32_t v);

// Reads `ready` up to `tries` times, sleeping 32 ms between two reads.
template <typename F>
bool poll_until(int tries, F&& ready);

// FromServiceBlock fields.
namespace from {
constexpr uint32_t kOpen = 0, kCounter = 1, kCommand = 8, kOpenAnswer = 12, kCounterEcho = 13, kResult = 20,
                   kName = 36, kZero = 44, kFlag = 45, kBlocks = 46, kChunk = 48, kChainArea = 52, kOffset = 56;
constexpr uint32_t kRead = 3, kDelete = 4, kWrite = 5, kWriteLast = 6;
constexpr uint32_t kTableChunk = 16384;
constexpr uint32_t kChainChunk = 512;
constexpr uint32_t kDirectory = 0x604000;
constexpr int kOpenPolls = 4;
constexpr int kClosePolls = 32;
constexpr int kCommandPolls = 10000 / 32;  // the controller answers a command within 10 s
constexpr uint32_t kBlockBytes = 131072;
constexpr uint32_t kHeaderBytes = 128;
}  // namespace from

// The handle's transfer state.
enum FlashTransferState : uint8_t { kNoTransfer = 0, kFlashGet = 1, kFlashPut = 2, kSramUpload = 3 };
inline uint32_t& flash_block(LibHandle* h) { return h->dwFlashState[0]; }
inline uint32_t& flash_area(LibHandle* h) { return h->dwFlashState[1]; }
inline uint32_t& flash_chunk(LibHandle* h) { return h->dwFlashState[2]; }
inline uint32_t& flash_image_size(LibHandle* h) { return h->dwFlashState[3]; }
inline uint32_t& flash_done(LibHandle* h) { return h->dwFlashState[4]; }
inline uint32_t& flash_position(LibHandle* h) { return h->dwFlashState[5]; }
inline uint16_t& flash_error(LibHandle* h) { return h->wFlashWord; }

// 0 found, 1 not available, -6 a block without a data area.
int16_t locate_from_service(LibHandle* h);
// 0 open, 1 no answer or toggles out of step, 13 not opened.
int16_t open_from_service(LibHandle* h);
// 0 closed, -6 busy or still open, 1 no answer.
int16_t close_from_service(LibHandle* h);
// Posts one command (name: 8 bytes or null) and gives the block's result
// word; -1 when the controller does not take or finish it within 10 s.
int16_t run_from_command(LibHandle* h, uint32_t code, const uint8_t* name, uint8_t blocks, uint32_t chunk,
                         uint32_t offset, uint8_t flag, uint32_t* result);
// Waits up to 10 s for the block's last command to be answered: false while
// the controller still owes it.
bool wait_command_settled(LibHandle* h);
void reset_flash_transfer(LibHandle* h);

// LockCode 0x8003: kOk, or the frame's lock error.
int16_t take_service_lock(LibHandle* h);
void release_service_lock(LibHandle* h);

}  // namespace files

#include "src/frame/session.h"

template <typename F>
bool files::poll_until(int tries, F&& ready) {
    for (int i = 0; i < tries; ++i) {
        if (ready()) return true;
        if (i + 1 < tries) frame::sleep_ms(kPollMs);
    }
    return false;
}
