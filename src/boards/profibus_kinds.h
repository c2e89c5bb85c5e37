// The kinds of the PROFIBUS master parameter record: how many record bytes
// each uses and the selection block that leads its write. Shared with the
// converters of the remote road, which size the records by kind.
#pragma once

#include <cstdint>

namespace boards {

struct PbmKindSize {
    int16_t kind;
    uint16_t record_bytes;  // bytes of the 392-byte record the kind uses
    uint16_t select_bytes;  // selection block ahead of the record's image in a write
};

inline constexpr PbmKindSize kPbmKindSizes[] = {
    {0, 128, 32}, {1, 6, 16}, {20, 4, 16}, {21, 390, 32}, {22, 8, 16}, {40, 132, 16}, {41, 14, 16},
};

inline constexpr const PbmKindSize* find_pbm_kind_size(int32_t kind) {
    for (const PbmKindSize& k : kPbmKindSizes) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

}  // namespace boards
