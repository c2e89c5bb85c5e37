// Record conversion between the board's data and a caller's record: a table
// of fields {host offset, board offset, width, kind} run by one converter, in
// either direction. Offsets are shifted by a base on each side, so that one
// table serves a record read at one place and written at another, and the
// entries of a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace boards {

enum class FieldKind : uint8_t {
    Raw,   // bytes copied unchanged
    Word,  // 16-bit values, big-endian on the board's side
    Long,  // 32-bit values, big-endian on the board's side
    Text,  // a zero-terminated text; width is its room, the copy always ends
           // with a zero within it
};

struct FieldMap {
    uint16_t host;
    uint16_t board;
    uint16_t width;
    FieldKind kind;
};

// One side of a conversion: a buffer, its size and the base added to the
// table's offsets on that side. Fields that do not lie wholly inside both
// buffers are skipped, so no table can reach past either.
struct RecordSide {
    uint8_t* bytes;
    size_t size;
    int32_t base = 0;
};
struct ConstRecordSide {
    const uint8_t* bytes;
    size_t size;
    int32_t base = 0;
};

// Board data into a caller's record.
void unpack_fields(std::span<const FieldMap> map, RecordSide host, ConstRecordSide board);
// `count` entries of a list, `stride` bytes apart from offset `first` on
// both sides.
void unpack_list(std::span<const FieldMap> entry, RecordSide host, ConstRecordSide board, int32_t first,
                 int32_t stride, int32_t count);
// A caller's record into board data.
void pack_fields(std::span<const FieldMap> map, RecordSide board, ConstRecordSide host);

// A zero-terminated copy: at most room - 1 bytes up to the source's first
// zero (or its end), then a zero. Returns the text's length.
size_t copy_text(uint8_t* to, size_t room, const uint8_t* from, size_t available);

uint16_t get_be16(const uint8_t* p);
void put_be16(uint8_t* p, uint16_t v);

}  // namespace boards
