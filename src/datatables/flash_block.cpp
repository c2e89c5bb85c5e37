#include "src/datatables/flash_block.h"

#include "src/datatables/readers.h"
#include "src/frame/async.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"

namespace files {

uint8_t read_from_u8(LibHandle* h, uint32_t a) {
    uint8_t v = 0;
    frame::read_mem_bytes(h, kServiceSpace, a, &v, 1);
    return v;
}

void write_from_u8(LibHandle* h, uint32_t a, uint8_t v) { frame::write_mem_bytes(h, kServiceSpace, a, &v, 1); }

void read_from_bytes(LibHandle* h, uint32_t a, void* out, uint32_t n) {
    if (n != 0) frame::read_mem_bytes(h, kServiceSpace, a, out, n);
}

void write_from_bytes(LibHandle* h, uint32_t a, const void* in, uint32_t n) {
    if (n != 0) frame::write_mem_bytes(h, kServiceSpace, a, in, n);
}

uint16_t read_from_u16(LibHandle* h, uint32_t a) {
    if ((a & 1) == 0) {
        uint16_t v = 0;
        frame::read_mem_u16(h, kServiceSpace, a, &v, 1);
        return v;
    }
    uint8_t b[2];
    read_from_bytes(h, a, b, 2);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

void write_from_u16(LibHandle* h, uint32_t a, uint16_t v) {
    if ((a & 1) == 0) {
        frame::write_mem_u16(h, kServiceSpace, a, &v, 1);
        return;
    }
    const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    for (uint32_t i = 0; i < 2; ++i) write_from_u8(h, a + i, b[i]);
}

uint32_t read_from_u32(LibHandle* h, uint32_t a) {
    if ((a & 3) == 0) {
        uint32_t v = 0;
        frame::read_mem_u32(h, kServiceSpace, a, &v, 1);
        return v;
    }
    uint8_t b[4];
    for (uint32_t i = 0; i < 4; ++i) b[i] = read_from_u8(h, a + i);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

void write_from_u32(LibHandle* h, uint32_t a, uint32_t v) {
    if ((a & 3) == 0) {
        frame::write_mem_u32(h, kServiceSpace, a, &v, 1);
        return;
    }
    for (uint32_t i = 0; i < 4; ++i) write_from_u8(h, a + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
}

int16_t take_service_lock(LibHandle* h) { return frame::lock_resource(h, kServiceLock); }
void release_service_lock(LibHandle* h) { frame::unlock_resource(h, kServiceLock); }

namespace {

using namespace from;

// The block through the controller directory's chain; 0 when a link is missing.
uint32_t chain_block(LibHandle* h) {
    const uint32_t p1 = kDirectory + read_from_u32(h, kDirectory + 8);
    const uint32_t p2 = read_from_u32(h, p1 + 20);
    const uint8_t n = read_from_u8(h, p2);
    if (n == 0) return 0;
    const uint32_t a = read_from_u32(h, p2 + 4 * uint32_t{n} + 4);
    if (a == 0) return 0;
    return read_from_u32(h, a + 4);
}

bool toggles_equal(LibHandle* h, uint32_t block) {
    return ((read_from_u8(h, block + kOpen) ^ read_from_u8(h, block + kOpenAnswer)) & 1) == 0;
}

bool counters_equal(LibHandle* h, uint32_t block) {
    return read_from_u8(h, block + kCounter) == read_from_u8(h, block + kCounterEcho);
}

// After an unanswered open or close both open bytes start equal again.
void clear_open_bytes(LibHandle* h, uint32_t block) {
    write_from_u8(h, block + kOpen, 0);
    write_from_u8(h, block + kOpenAnswer, 0);
}

}  // namespace

int16_t locate_from_service(LibHandle* h) {
    uint32_t block = 0, area = 0, chunk = 0;
    if (dt::read_dt_from_service_addr(&block, 0, h) == dt::kDone) {
        if (dt::read_dt_from_service_addr(&area, 1, h) != dt::kDone) return frame::kSystemError;
        chunk = kTableChunk;
    } else {
        block = chain_block(h);
        if (block == 0) return frame::kNotAvailable;
        area = read_from_u32(h, block + kChainArea);
        if (area == 0) return frame::kNotAvailable;
        chunk = kChainChunk;
    }
    flash_block(h) = block;
    flash_area(h) = area;
    write_from_u32(h, block + kChunk, chunk);
    // The chunk size sizes every copy into the data area: only the size
    // written is trusted.
    const uint32_t back = read_from_u32(h, block + kChunk);
    if (back != chunk) {
        flash_chunk(h) = 0;
        return frame::kNotAvailable;
    }
    flash_chunk(h) = back;
    return frame::kOk;
}

int16_t open_from_service(LibHandle* h) {
    const uint32_t block = flash_block(h);
    if (!poll_until(kOpenPolls, [&] { return toggles_equal(h, block); })) return frame::kNotAvailable;
    write_from_u8(h, block + kCounter, 0);
    write_from_u32(h, block + kCommand, 0);
    const uint8_t s = read_from_u8(h, block + kOpen);
    write_from_u8(h, block + kOpen, (s & 1) ? 2 : 3);
    if (!poll_until(kOpenPolls, [&] { return toggles_equal(h, block); })) {
        clear_open_bytes(h, block);
        return frame::kNotAvailable;
    }
    return (read_from_u8(h, block + kOpenAnswer) & 2) ? frame::kOk : kRefused;
}

int16_t close_from_service(LibHandle* h) {
    const uint32_t block = flash_block(h);
    if (!poll_until(kClosePolls, [&] { return toggles_equal(h, block); })) return frame::kSystemError;
    if (!poll_until(kClosePolls, [&] { return counters_equal(h, block); })) return frame::kSystemError;
    write_from_u32(h, block + kResult, 0);
    const uint8_t s = read_from_u8(h, block + kOpen);
    write_from_u8(h, block + kOpen, (s & 1) ? 0 : 1);
    if (!poll_until(kOpenPolls, [&] { return toggles_equal(h, block); })) {
        clear_open_bytes(h, block);
        return frame::kNotAvailable;
    }
    return (read_from_u8(h, block + kOpenAnswer) & 2) ? frame::kSystemError : frame::kOk;
}

bool wait_command_settled(LibHandle* h) {
    const uint32_t block = flash_block(h);
    return poll_until(kCommandPolls, [&] { return counters_equal(h, block); });
}

int16_t run_from_command(LibHandle* h, uint32_t code, const uint8_t* name, uint8_t blocks, uint32_t chunk,
                         uint32_t offset, uint8_t flag, uint32_t* result) {
    const uint32_t block = flash_block(h);
    if (!wait_command_settled(h)) return kFlashBusy;
    const uint8_t counter = read_from_u8(h, block + kCounter);
    if (name != nullptr) write_from_bytes(h, block + kName, name, 8);
    write_from_u8(h, block + kBlocks, blocks);
    write_from_u32(h, block + kChunk, chunk);
    write_from_u8(h, block + kZero, 0);
    write_from_u8(h, block + kFlag, flag);
    write_from_u32(h, block + kResult, 0);
    write_from_u32(h, block + kOffset, offset);
    write_from_u32(h, block + kCommand, code);
    const uint8_t next = static_cast<uint8_t>(counter + 1);
    write_from_u8(h, block + kCounter, next);
    if (!poll_until(kCommandPolls, [&] { return read_from_u8(h, block + kCounterEcho) == next; })) return kFlashBusy;
    *result = read_from_u32(h, block + kResult);
    return frame::kOk;
}

void reset_flash_transfer(LibHandle* h) {
    h->cFlashTransferState = kNoTransfer;
    flash_image_size(h) = 0;
    flash_done(h) = 0;
    flash_position(h) = 0;
    flash_error(h) = 0;
    h->cFlashTransferEnd = 0;
}

}  // namespace files
