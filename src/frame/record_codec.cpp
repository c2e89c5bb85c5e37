#include "src/frame/record_codec.h"

#include <cstring>

#include "src/frame/memio.h"

namespace frame::codec {
namespace {

bool inside(size_t offset, size_t width, size_t size) { return width <= size && offset <= size - width; }

uint32_t load(const uint8_t* p, uint8_t width, Order order) {
    switch (width) {
        case 1: return p[0];
        case 2: {
            if (order == Order::Big) return load_be16(p);
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            if (order == Order::Big) return load_be32(p);
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void store(uint8_t* p, uint8_t width, uint32_t v, Order order) {
    switch (width) {
        case 1: p[0] = static_cast<uint8_t>(v); break;
        case 2: {
            const uint16_t w = static_cast<uint16_t>(v);
            if (order == Order::Big) {
                store_be16(p, w);
            } else {
                std::memcpy(p, &w, 2);
            }
            break;
        }
        default:
            if (order == Order::Big) {
                store_be32(p, v);
            } else {
                std::memcpy(p, &v, 4);
            }
    }
}

uint32_t extend(uint32_t v, uint8_t width, bool sign) {
    if (!sign || width >= 4) return v;
    if (width == 1) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}

bool valid_width(uint8_t w) { return w == 1 || w == 2 || w == 4; }

}  // namespace

void encode(Table t, const void* host, size_t host_size, void* wire, size_t wire_size, Order order) {
    const auto* h = static_cast<const uint8_t*>(host);
    auto* w = static_cast<uint8_t*>(wire);
    for (size_t i = 0; i < t.count; ++i) {
        const Field& f = t.fields[i];
        if (f.kind == Kind::Bytes) {
            if (inside(f.wire, f.wire_width, wire_size) && inside(f.host, f.wire_width, host_size))
                std::memcpy(w + f.wire, h + f.host, f.wire_width);
            continue;
        }
        if (!valid_width(f.wire_width) || !valid_width(f.host_width)) continue;
        if (!inside(f.wire, f.wire_width, wire_size) || !inside(f.host, f.host_width, host_size)) continue;
        uint32_t v = load(h + f.host, f.host_width, Order::Host);
        if (f.kind == Kind::HighHalf) v >>= 16;
        store(w + f.wire, f.wire_width, v, order);
    }
}

void decode(Table t, const void* wire, size_t wire_size, void* host, size_t host_size, Order order, bool sign_extend) {
    const auto* w = static_cast<const uint8_t*>(wire);
    auto* h = static_cast<uint8_t*>(host);
    for (size_t i = 0; i < t.count; ++i) {
        const Field& f = t.fields[i];
        if (f.kind == Kind::Bytes) {
            if (inside(f.wire, f.wire_width, wire_size) && inside(f.host, f.wire_width, host_size))
                std::memcpy(h + f.host, w + f.wire, f.wire_width);
            continue;
        }
        if (!valid_width(f.wire_width) || !valid_width(f.host_width)) continue;
        if (!inside(f.wire, f.wire_width, wire_size) || !inside(f.host, f.host_width, host_size)) continue;
        const uint32_t v = load(w + f.wire, f.wire_width, order);
        if (f.kind == Kind::LowHalf || f.kind == Kind::HighHalf) {
            uint32_t word = load(h + f.host, 4, Order::Host);
            const uint32_t half = v & 0xFFFFu;
            word = f.kind == Kind::LowHalf ? (word & 0xFFFF0000u) | half : (word & 0xFFFFu) | (half << 16);
            store(h + f.host, 4, word, Order::Host);
            continue;
        }
        store(h + f.host, f.host_width, extend(v, f.wire_width, sign_extend && f.kind == Kind::Signed), Order::Host);
    }
}

}  // namespace frame::codec
