// Typed transfers: the controller keeps big-endian 16-bit words and the link
// delivers each word in host order, so 16-bit values pass as read, 32-bit
// values have their halves exchanged, 8-byte values have their four words
// reversed and string bytes sit pairwise exchanged.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/frame/libhandle.h"

namespace frame {

constexpr uint32_t kMaxWriteChunk = 512;
// Tries of a single 8-byte read until two consecutive reads agree.
constexpr int kU64ReadTries = 1000;

void read_mem_bytes(LibHandle* h, uint16_t space, uint32_t offset, void* buffer, uint32_t n);
void write_mem_bytes(LibHandle* h, uint16_t space, uint32_t offset, const void* buffer, uint32_t n);
void read_mem_u16(LibHandle* h, uint16_t space, uint32_t offset, uint16_t* buffer, uint32_t n);
void write_mem_u16(LibHandle* h, uint16_t space, uint32_t offset, const uint16_t* buffer, uint32_t n);
void read_mem_u32(LibHandle* h, uint16_t space, uint32_t offset, uint32_t* buffer, uint32_t n);
void write_mem_u32(LibHandle* h, uint16_t space, uint32_t offset, const uint32_t* buffer, uint32_t n);
void read_mem_u64(LibHandle* h, uint16_t space, uint32_t offset, uint64_t* buffer, uint32_t n);
void write_mem_u64(LibHandle* h, uint16_t space, uint32_t offset, const uint64_t* buffer, uint32_t n);

constexpr uint16_t swap_word(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }
constexpr uint32_t swap_dword(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
constexpr uint32_t swap_halves(uint32_t v) { return (v << 16) | (v >> 16); }
constexpr uint64_t reverse_words(uint64_t v) {
    const uint32_t lo = static_cast<uint32_t>(v);
    const uint32_t hi = static_cast<uint32_t>(v >> 32);
    return (static_cast<uint64_t>(swap_halves(lo)) << 32) | swap_halves(hi);
}

// Big-endian fields of the controller's records, read as host values and
// written back; a field may lie at any byte address.
inline uint16_t load_be16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return swap_word(v);
}
inline uint32_t load_be32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return swap_dword(v);
}
inline void store_be16(void* p, uint16_t v) {
    v = swap_word(v);
    std::memcpy(p, &v, sizeof v);
}
inline void store_be32(void* p, uint32_t v) {
    v = swap_dword(v);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace frame
