// Kinds of the PROFIBUS master parameter record: the record's size and the
// payload layout that converts it. Shared by the board family, which reads
// and writes the records, and the gateway, which converts them.
#pragma once

#include <cstdint>

namespace gateway {

struct PbmParamKind {
    uint16_t kind;
    uint16_t size;
    int16_t swap_code;  // -1: the bytes pass unchanged
};

inline constexpr PbmParamKind kPbmParamKinds[] = {
    {0, 128, 100}, {1, 6, 101}, {20, 4, -1}, {21, 390, 102}, {22, 8, 103}, {40, 132, 104}, {41, 14, 105},
};

inline constexpr const PbmParamKind* find_pbm_param_kind(uint32_t kind) {
    for (const PbmParamKind& k : kPbmParamKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Converts one record in place and reports its size: 0, or 1 for a kind
// without a record (nothing converted, the size not written).
int16_t swap_pbm_param_record(uint32_t kind, void* record, uint32_t* size);

}  // namespace gateway
