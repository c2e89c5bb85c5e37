// Field access in the gateway's record buffers. Remote records follow each
// other without padding, so a field may lie at any byte address: these read
// and write a value in host order there without an aligned access, and the
// swaps turn the records' big-endian values into host values and back.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/frame/memio.h"
#include "src/frame/wipe.h"

namespace gateway {

inline uint16_t load_packet_u16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t load_packet_u32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint64_t load_packet_u64(const void* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store_packet_u16(void* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
inline void store_packet_u32(void* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline void store_packet_u64(void* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

using frame::swap_dword;
using frame::swap_word;
constexpr uint64_t swap_qword(uint64_t v) {
    return (uint64_t{swap_dword(static_cast<uint32_t>(v))} << 32) | swap_dword(static_cast<uint32_t>(v >> 32));
}

// Big-endian fields of a record, read as host values and written back.
using frame::load_be16;
using frame::load_be32;
using frame::store_be16;
using frame::store_be32;

// Reverses the bytes of one field in place (width 2, 4 or 8).
inline void swap_field(uint8_t* p, unsigned width) {
    switch (width) {
        case 2: store_packet_u16(p, swap_word(load_packet_u16(p))); break;
        case 4: store_packet_u32(p, swap_dword(load_packet_u32(p))); break;
        case 8: store_packet_u64(p, swap_qword(load_packet_u64(p))); break;
        default: break;
    }
}

// Clears memory that carried secrets; the compiler may not drop the stores.
using frame::wipe;

}  // namespace gateway
