#include "src/boards/convert.h"

#include <bit>
#include <cstring>

namespace boards {
namespace {

static_assert(std::endian::native == std::endian::little, "records are converted for a little-endian host");

bool fits(int32_t base, uint16_t offset, uint16_t width, size_t size) {
    const int64_t at = static_cast<int64_t>(base) + offset;
    return at >= 0 && static_cast<uint64_t>(at) + width <= size;
}

enum class Direction { ToHost, ToBoard };

void convert(std::span<const FieldMap> map, uint8_t* to, size_t to_size, int32_t to_base, const uint8_t* from,
             size_t from_size, int32_t from_base, Direction dir) {
    for (const FieldMap& f : map) {
        const uint16_t to_offset = dir == Direction::ToHost ? f.host : f.board;
        const uint16_t from_offset = dir == Direction::ToHost ? f.board : f.host;
        if (!fits(to_base, to_offset, f.width, to_size) || !fits(from_base, from_offset, f.width, from_size)) continue;
        uint8_t* d = to + to_base + to_offset;
        const uint8_t* s = from + from_base + from_offset;
        switch (f.kind) {
            case FieldKind::Raw: std::memcpy(d, s, f.width); break;
            case FieldKind::Word:
            case FieldKind::Long: {
                // Either way, each value's bytes are reversed between the
                // board's big-endian order and the host's.
                const uint16_t size = f.kind == FieldKind::Word ? 2 : 4;
                for (uint16_t i = 0; i + size <= f.width; i += size) {
                    for (uint16_t j = 0; j < size; ++j) d[i + j] = s[i + size - 1 - j];
                }
                break;
            }
            case FieldKind::Text: copy_text(d, f.width, s, f.width); break;
        }
    }
}

}  // namespace

uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

size_t copy_text(uint8_t* to, size_t room, const uint8_t* from, size_t available) {
    if (room == 0) return 0;
    size_t n = 0;
    while (n + 1 < room && n < available && from[n] != 0) {
        to[n] = from[n];
        ++n;
    }
    to[n] = 0;
    return n;
}

void unpack_fields(std::span<const FieldMap> map, RecordSide host, ConstRecordSide board) {
    convert(map, host.bytes, host.size, host.base, board.bytes, board.size, board.base, Direction::ToHost);
}

void pack_fields(std::span<const FieldMap> map, RecordSide board, ConstRecordSide host) {
    convert(map, board.bytes, board.size, board.base, host.bytes, host.size, host.base, Direction::ToBoard);
}

void unpack_list(std::span<const FieldMap> entry, RecordSide host, ConstRecordSide board, int32_t first,
                 int32_t stride, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = first + stride * i;
        unpack_fields(entry, RecordSide{host.bytes, host.size, host.base + at},
                      ConstRecordSide{board.bytes, board.size, board.base + at});
    }
}

}  // namespace boards
