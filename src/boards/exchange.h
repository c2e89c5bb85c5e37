// The board mailbox exchange: one request block and one answer block of
// 2048 bytes per area, which a board keeps in controller memory. Every board
// function of every family is exactly one request and one answer through
// exchange_board_request; the families build the request image and read the
// answer image, and this layer knows nothing of their records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/frame/libhandle.h"

namespace boards {

constexpr uint32_t kBlockBytes = 2048;
constexpr uint32_t kDataBytes = 2016;
constexpr uint16_t kBoardMailboxLock = 0x8002;  // LockCode of the board mailbox

constexpr uint16_t kStateFree = 0;
constexpr uint16_t kStatePosted = 1;
constexpr uint16_t kStateTaken = 0xFFFF;
constexpr uint16_t kNoAnswer = 0xFFFF;
constexpr uint32_t kPollLimit = 10000;

// Host image of the request block. The exchange writes `state` itself.
struct BoardRequest {
    uint16_t board_no;
    uint16_t state;
    uint16_t path_no;
    uint16_t function;
    uint32_t arg1;
    uint32_t arg2;
    uint32_t arg3;
    uint32_t arg4;
    uint16_t reserved;
    uint8_t unused26[4];
    uint16_t data_len;
    uint8_t data[kDataBytes];
};

// Host image of the answer block.
struct BoardAnswer {
    uint16_t board_no;
    uint16_t result;
    uint16_t detail1;
    uint16_t detail2;
    uint8_t unused8[22];
    uint16_t data_len;
    uint8_t data[kDataBytes];
};

static_assert(sizeof(BoardRequest) == kBlockBytes && offsetof(BoardRequest, arg1) == 8 &&
                  offsetof(BoardRequest, reserved) == 24 && offsetof(BoardRequest, data_len) == 30 &&
                  offsetof(BoardRequest, data) == 32,
              "request block layout");
static_assert(sizeof(BoardAnswer) == kBlockBytes && offsetof(BoardAnswer, data_len) == 30 &&
                  offsetof(BoardAnswer, data) == 32,
              "answer block layout");

// Field offsets in controller memory.
constexpr uint32_t kReqBoardNo = 0;
constexpr uint32_t kReqState = 2;
constexpr uint32_t kReqPathNo = 4;
constexpr uint32_t kReqFunction = 6;
constexpr uint32_t kReqArgs = 8;
constexpr uint32_t kReqReserved = 24;
constexpr uint32_t kReqDataLen = 30;
constexpr uint32_t kReqData = 32;
constexpr uint32_t kAnsResult = 2;
constexpr uint32_t kAnsDataLen = 30;
constexpr uint32_t kAnsData = 32;

// The area (1, 2, 3, 4 or 6) that serves a function code; 0 for none.
int board_area_of(uint16_t function);
// Link address of that area from the handle (0: the controller has none).
uint32_t board_area_address(const LibHandle* h, uint16_t function);

// One request and one answer. The answer image must be zeroed by the caller.
// 0 with the answer image filled; -1 request block busy (posted, or taken
// with its answer still owed); -6 no area, no answer in time (the block then
// stays taken) or a lock failure; -7 an answer longer than the block;
// otherwise the mapped board result. A link failure raises
// LinkDownException, which the caller's guard handles.
int16_t exchange_board_request(LibHandle* h, const BoardRequest* request, BoardAnswer* answer);

// The steps of the exchange; each finds the area from the request's function.
int16_t lock_board_mailbox(LibHandle* h, const BoardRequest* request);
int16_t post_board_request(LibHandle* h, const BoardRequest* request);  // 0, -1 busy, -5 no area
uint16_t read_board_request_state(LibHandle* h, const BoardRequest* request);
// The answer's result word; once answered, the answer copied into the image.
// kAnswerTooLong (nothing copied) when the board states more data than the
// block holds.
constexpr uint32_t kAnswerTooLong = 0x10000;
uint32_t read_board_answer(LibHandle* h, const BoardRequest* request, BoardAnswer* answer);
void release_board_request(LibHandle* h, const BoardRequest* request);
void unlock_board_mailbox(LibHandle* h, const BoardRequest* request);
int16_t map_board_result(LibHandle* h, uint16_t result, const BoardAnswer* answer);

// The copies of controller memory: 16- and 32-bit values pass as numbers
// (the controller holds them big-endian), bytes as a string.
void clear_board_bytes(LibHandle* h, uint32_t address, uint32_t bytes);
void write_board_words(LibHandle* h, uint32_t address, const void* words, uint32_t bytes);
void read_board_words(LibHandle* h, uint32_t address, void* words, uint32_t bytes);
void write_board_longs(LibHandle* h, uint32_t address, const void* values, uint32_t bytes);
void write_board_bytes(LibHandle* h, uint32_t address, const void* data, uint32_t bytes);
void read_board_bytes(LibHandle* h, uint32_t address, void* data, uint32_t bytes);

}  // namespace boards
