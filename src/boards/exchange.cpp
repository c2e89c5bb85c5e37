#include "src/boards/exchange.h"

#include <cstring>

#include "src/frame/async.h"
#include "src/frame/link.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace boards {
namespace {

struct AreaRange {
    uint16_t first, last;  // inclusive function codes
    int area;
    int slot;              // index into the handle's area addresses
};

// Bounds of each family's codes; the family's function 0 and the codes
// between the families have no area.
constexpr AreaRange kAreas[] = {
    {0x0001, 0x00FE, 1, 0},  // embedded Ethernet
    {0x0101, 0x02FE, 2, 1},  // PROFIBUS master and slave
    {0x0301, 0x03FE, 4, 3},  // FL-net
    {0x0401, 0x05FE, 3, 2},  // DeviceNet master and slave
    {0x0701, 0x07FE, 6, 4},  // USB memory
};

const AreaRange* range_of(uint16_t function) {
    for (const AreaRange& r : kAreas) {
        if (function >= r.first && function <= r.last) return &r;
    }
    return nullptr;
}

constexpr int16_t kPostNoArea = -5;

// Board result to library result, for board results -6 to 10 (index
// result + 6). -1 never reaches the table: as 0xFFFF it means "no answer".
constexpr int16_t kResultMap[17] = {12, -6, 6, 7, 13, -7, 0, -6, 11, -7, 4, 4, 4, 4, 4, 2, 5};

uint16_t space_of(uint32_t address) { return static_cast<uint16_t>((address >> 26) & 0x1F); }
uint32_t offset_of(uint32_t address) { return address & 0x3FFFFFFu; }

void clear_detail(LibHandle* h) { h->DetailError = LibDetailError{0, 0}; }

uint16_t read_word(LibHandle* h, uint32_t address) {
    uint16_t v = 0;
    read_board_words(h, address, &v, sizeof v);
    return v;
}

void write_word(LibHandle* h, uint32_t address, uint16_t v) { write_board_words(h, address, &v, sizeof v); }

}  // namespace

int board_area_of(uint16_t function) {
    const AreaRange* r = range_of(function);
    return r != nullptr ? r->area : 0;
}

uint32_t board_area_address(const LibHandle* h, uint16_t function) {
    const AreaRange* r = range_of(function);
    return r != nullptr ? static_cast<uint32_t>(h->qwBoardMailbox[r->slot]) : 0;
}

void clear_board_bytes(LibHandle* h, uint32_t address, uint32_t bytes) {
    const uint16_t space = space_of(address);
    const uint32_t offset = offset_of(address);
    for (uint32_t i = 0; i < bytes; ++i) frame::link_write_u8(h, space, offset + i, 0);
}

void write_board_words(LibHandle* h, uint32_t address, const void* words, uint32_t bytes) {
    const uint16_t space = space_of(address);
    const uint32_t offset = offset_of(address);
    const auto* in = static_cast<const uint8_t*>(words);
    for (uint32_t i = 0; i + 2 <= bytes; i += 2) {
        uint16_t v = 0;
        std::memcpy(&v, in + i, sizeof v);
        frame::link_write_u16(h, space, offset + i, v);
    }
}

void read_board_words(LibHandle* h, uint32_t address, void* words, uint32_t bytes) {
    const uint16_t space = space_of(address);
    const uint32_t offset = offset_of(address);
    auto* out = static_cast<uint8_t*>(words);
    for (uint32_t i = 0; i + 2 <= bytes; i += 2) {
        const uint16_t v = frame::link_read_u16(h, space, offset + i);
        std::memcpy(out + i, &v, sizeof v);
    }
}

void write_board_longs(LibHandle* h, uint32_t address, const void* values, uint32_t bytes) {
    const uint16_t space = space_of(address);
    const uint32_t offset = offset_of(address);
    const auto* in = static_cast<const uint8_t*>(values);
    for (uint32_t i = 0; i + 4 <= bytes; i += 4) {
        uint32_t v = 0;
        std::memcpy(&v, in + i, sizeof v);
        // The controller holds the value big-endian: high half first.
        frame::link_write_u32(h, space, offset + i, frame::swap_halves(v));
    }
}

void write_board_bytes(LibHandle* h, uint32_t address, const void* data, uint32_t bytes) {
    const uint16_t space = space_of(address);
    const uint32_t offset = offset_of(address);
    const auto* in = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < bytes; ++i) frame::link_write_u8(h, space, (offset + i) ^ 1u, in[i]);
}

void read_board_bytes(LibHandle* h, uint32_t address, void* data, uint32_t bytes) {
    const uint16_t space = space_of(address);
    const uint32_t offset = offset_of(address);
    auto* out = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < bytes; ++i) out[i] = frame::link_read_u8(h, space, (offset + i) ^ 1u);
}

int16_t lock_board_mailbox(LibHandle* h, const BoardRequest*) {
    // Waits without limit, whatever the handle's own wait setting: another
    // board call holds the lock only for one exchange.
    return frame::lock_resource_mode(h, kBoardMailboxLock, 1);
}

void unlock_board_mailbox(LibHandle* h, const BoardRequest*) { frame::unlock_resource(h, kBoardMailboxLock); }

int16_t post_board_request(LibHandle* h, const BoardRequest* r) {
    const uint32_t a = board_area_address(h, r->function);
    if (a == 0 || r->data_len > kDataBytes) return kPostNoArea;
    // A taken block whose answer has come holds a request whose exchange
    // stopped waiting (a time-out or a link fault) and which the board has
    // since finished: nobody collects that answer, so the block is cleared
    // and used. While the answer is still owed the block stays refused, so
    // that a late answer is never taken for this request's.
    const uint16_t state = read_word(h, a + kReqState);
    if (state != kStateFree &&
        (state != kStateTaken || read_word(h, a + kBlockBytes + kAnsResult) == kNoAnswer)) {
        return frame::kBusy;
    }
    clear_board_bytes(h, a, kBlockBytes);
    clear_board_bytes(h, a + kBlockBytes, kBlockBytes);
    write_word(h, a + kBlockBytes + kAnsResult, kNoAnswer);
    write_word(h, a + kReqBoardNo, r->board_no);
    write_word(h, a + kReqPathNo, r->path_no);
    write_word(h, a + kReqFunction, r->function);
    const uint32_t args[4] = {r->arg1, r->arg2, r->arg3, r->arg4};
    write_board_longs(h, a + kReqArgs, args, sizeof args);
    write_word(h, a + kReqReserved, r->reserved);
    write_word(h, a + kReqDataLen, r->data_len);
    write_board_bytes(h, a + kReqData, r->data, r->data_len);
    // The state last: from here on the board may take the request.
    write_word(h, a + kReqState, kStatePosted);
    return frame::kOk;
}

uint16_t read_board_request_state(LibHandle* h, const BoardRequest* r) {
    return read_word(h, board_area_address(h, r->function) + kReqState);
}

uint32_t read_board_answer(LibHandle* h, const BoardRequest* r, BoardAnswer* answer) {
    const uint32_t a = board_area_address(h, r->function) + kBlockBytes;
    if (read_word(h, a + kAnsResult) == kNoAnswer) return kNoAnswer;
    uint16_t head[4] = {};
    read_board_words(h, a, head, sizeof head);
    const uint16_t length = read_word(h, a + kAnsDataLen);
    // The block holds no more than kDataBytes: a longer statement is not an
    // answer this library can take, and nothing of it reaches the image.
    if (length > kDataBytes) return kAnswerTooLong;
    answer->board_no = head[0];
    answer->result = head[1];
    answer->detail1 = head[2];
    answer->detail2 = head[3];
    answer->data_len = length;
    read_board_bytes(h, a + kAnsData, answer->data, length);
    return head[1];
}

void release_board_request(LibHandle* h, const BoardRequest* r) {
    write_word(h, board_area_address(h, r->function) + kReqState, kStateFree);
}

int16_t map_board_result(LibHandle* h, uint16_t result, const BoardAnswer* answer) {
    h->DetailError.wNumber = answer->detail1;
    h->DetailError.wDataNumber = answer->detail2;
    const int16_t board = static_cast<int16_t>(result);
    if (board < -6 || board > 10) return frame::kControllerData;
    return kResultMap[board + 6];
}

int16_t exchange_board_request(LibHandle* h, const BoardRequest* request, BoardAnswer* answer) {
    if (lock_board_mailbox(h, request) != frame::kOk) {
        clear_detail(h);
        return frame::kSystemError;
    }
    const int16_t posted = post_board_request(h, request);
    if (posted != frame::kOk) {
        clear_detail(h);
        unlock_board_mailbox(h, request);
        return posted == frame::kBusy ? frame::kBusy : frame::kSystemError;
    }

    bool taken = false;
    for (uint32_t i = 0; i < kPollLimit && !taken; ++i) {
        taken = read_board_request_state(h, request) == kStateTaken;
        if (!taken) frame::sleep_ms(1);
    }
    if (!taken) {
        // The request stays posted: the board may still take it, and
        // nothing tells the library that it will not.
        clear_detail(h);
        unlock_board_mailbox(h, request);
        return frame::kSystemError;
    }

    uint32_t result = kNoAnswer;
    for (uint32_t i = 0; i < kPollLimit && result == kNoAnswer; ++i) {
        result = read_board_answer(h, request, answer);
        if (result == kNoAnswer) frame::sleep_ms(1);
    }
    if (result == kNoAnswer) {
        // The board still owes the answer: the block stays taken until the
        // next post finds it answered.
        clear_detail(h);
        unlock_board_mailbox(h, request);
        return frame::kSystemError;
    }
    release_board_request(h, request);
    unlock_board_mailbox(h, request);
    if (result == kAnswerTooLong) {
        clear_detail(h);
        return frame::kControllerData;
    }
    return map_board_result(h, static_cast<uint16_t>(result), answer);
}

}  // namespace boards
