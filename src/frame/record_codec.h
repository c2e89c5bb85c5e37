// Record conversion driven by field tables: each field says where it sits in
// the controller's record (wire offset and width, big-endian) and in the
// host's record (offset and width), and how it widens. One encoder and one
// decoder serve every family's record forms; a field that lies outside
// either buffer is skipped, so a short or partial record never reads or
// writes past its end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame::codec {

enum class Kind : uint8_t {
    Unsigned,  // zero-extended when widened
    Signed,    // sign-extended when widened (decode may be told to zero-extend)
    Bytes,     // copied as bytes in order, no byte exchange (texts, opaque data)
    LowHalf,   // a 16-bit wire field in the low half of a 32-bit host word
    HighHalf,  // ... in its high half
};

struct Field {
    uint16_t wire;        // offset in the wire record
    uint8_t wire_width;   // 1, 2 or 4 (Bytes: the byte count)
    uint16_t host;        // offset in the host record
    uint8_t host_width;   // 1, 2 or 4 (Bytes: ignored; Low/HighHalf: 4)
    Kind kind;
};

// Byte order of the "wire" side: the controller's (big-endian) or the host's
// own, for the conversions between a caller's record and a wide one.
enum class Order : uint8_t { Big, Host };

struct Table {
    const Field* fields;
    size_t count;
};

template <size_t N>
constexpr Table table(const Field (&f)[N]) {
    return Table{f, N};
}

// Host record -> wire record: each field's low bytes at its wire place.
// Bytes of the wire record that no field covers are left as they are.
void encode(Table t, const void* host, size_t host_size, void* wire, size_t wire_size, Order order = Order::Big);

// Wire record -> host record. With sign_extend false, Signed fields are
// zero-extended too (the read paths that give a 16-bit field its raw bits).
void decode(Table t, const void* wire, size_t wire_size, void* host, size_t host_size, Order order = Order::Big,
            bool sign_extend = true);

}  // namespace frame::codec
