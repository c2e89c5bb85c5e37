#include "src/frame/memio.h"

#include <cstring>

#include "src/frame/link.h"
#include "src/frame/wipe.h"

namespace frame {

void read_mem_bytes(LibHandle* h, uint16_t space, uint32_t a, void* buffer, uint32_t n) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (n == 1) {  // one byte (a mailbox toggle or flag), whatever its address
        *out = link_read_u8(h, space, a ^ 1);
        return;
    }
    if (n >= 1 && (a & 1)) {
        *out++ = link_read_u8(h, space, a ^ 1);
        ++a;
        --n;
    }
    if (n >= 2) {
        const uint32_t m = n & ~1u;
        link_read_block(h, space, a, out, m);
        for (uint32_t i = 0; i < m; i += 2) {
            const uint8_t t = out[i];
            out[i] = out[i + 1];
            out[i + 1] = t;
        }
        out += m;
        a += m;
        n &= 1;
    }
    if (n == 1) *out = link_read_u8(h, space, a ^ 1);
}

void write_mem_bytes(LibHandle* h, uint16_t space, uint32_t a, const void* buffer, uint32_t n) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (n == 1) {  // one byte, with no chunk buffer to set up
        link_write_u8(h, space, a ^ 1, *in);
        return;
    }
    if (n >= 1 && (a & 1)) {
        link_write_u8(h, space, a ^ 1, *in++);
        ++a;
        --n;
    }
    uint8_t work[kMaxWriteChunk];
    // The bytes may be a password's: the chunk buffer is cleared however the
    // writes end.
    struct WipeOnExit {
        uint8_t* p;
        uint32_t n = 0;
        ~WipeOnExit() { frame::wipe(p, n); }
    } used{work};
    while (n > 1) {
        const uint32_t chunk = n >= kMaxWriteChunk ? kMaxWriteChunk : (n & ~1u);
        if (chunk > used.n) used.n = chunk;
        for (uint32_t i = 0; i < chunk; ++i) work[i ^ 1] = in[i];
        link_write_block(h, space, a, work, chunk);
        in += chunk;
        a += chunk;
        n -= chunk;
    }
    if (n == 1) link_write_u8(h, space, a ^ 1, *in);
}

void read_mem_u16(LibHandle* h, uint16_t space, uint32_t offset, uint16_t* buffer, uint32_t n) {
    if (n == 0) return;
    link_read_block(h, space, offset, buffer, n * 2);
}

void write_mem_u16(LibHandle* h, uint16_t space, uint32_t offset, const uint16_t* buffer, uint32_t n) {
    if (n == 0) return;
    link_write_block(h, space, offset, buffer, n * 2);
}

void read_mem_u32(LibHandle* h, uint16_t space, uint32_t offset, uint32_t* buffer, uint32_t n) {
    if (n == 0) return;
    link_read_block(h, space, offset, buffer, n * 4);
    for (uint32_t i = 0; i < n; ++i) buffer[i] = swap_halves(buffer[i]);
}

void write_mem_u32(LibHandle* h, uint16_t space, uint32_t offset, const uint32_t* buffer, uint32_t n) {
    if (n == 1) {
        // One word (most mailbox fields): no chunk buffer to set up.
        const uint32_t word = swap_halves(*buffer);
        link_write_block(h, space, offset, &word, 4);
        return;
    }
    constexpr uint32_t kChunk = kMaxWriteChunk / 4;
    uint32_t work[kChunk];
    while (n > 0) {
        const uint32_t chunk = n < kChunk ? n : kChunk;
        for (uint32_t i = 0; i < chunk; ++i) work[i] = swap_halves(buffer[i]);
        link_write_block(h, space, offset, work, chunk * 4);
        buffer += chunk;
        offset += chunk * 4;
        n -= chunk;
    }
}

void read_mem_u64(LibHandle* h, uint16_t space, uint32_t offset, uint64_t* buffer, uint32_t n) {
    if (n == 0) return;
    if (n == 1) {
        // Re-read until two consecutive reads agree, so a value the controller
        // updates meanwhile is never torn; bounded, the last read wins.
        uint64_t previous = 0;
        link_read_block(h, space, offset, &previous, 8);
        uint64_t current = previous;
        for (int i = 1; i < kU64ReadTries; ++i) {
            link_read_block(h, space, offset, &current, 8);
            if (current == previous) break;
            previous = current;
        }
        buffer[0] = reverse_words(current);
        return;
    }
    link_read_block(h, space, offset, buffer, n * 8);
    for (uint32_t i = 0; i < n; ++i) buffer[i] = reverse_words(buffer[i]);
}

void write_mem_u64(LibHandle* h, uint16_t space, uint32_t offset, const uint64_t* buffer, uint32_t n) {
    constexpr uint32_t kChunk = kMaxWriteChunk / 8;
    uint64_t work[kChunk];
    while (n > 0) {
        const uint32_t chunk = n < kChunk ? n : kChunk;
        for (uint32_t i = 0; i < chunk; ++i) work[i] = reverse_words(buffer[i]);
        link_write_block(h, space, offset, work, chunk * 8);
        buffer += chunk;
        offset += chunk * 8;
        n -= chunk;
    }
}

}  // namespace frame
