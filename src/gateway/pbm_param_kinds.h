// The payload layout that converts each kind of PROFIBUS master parameter
// record. The kinds and their record sizes are the board family's
// (src/boards/profibus_kinds.h); the gateway adds only how each converts.
#pragma once

#include <cstdint>

#include "src/boards/profibus_kinds.h"

namespace gateway {

struct PbmParamKind {
    uint16_t kind;
    int16_t swap_code;  // -1: the bytes pass unchanged
};

inline constexpr PbmParamKind kPbmParamKinds[] = {
    {0, 100}, {1, 101}, {20, -1}, {21, 102}, {22, 103}, {40, 104}, {41, 105},
};

// Every kind the board family knows has a conversion, and no other.
constexpr bool pbm_kinds_agree() {
    constexpr size_t n = sizeof kPbmParamKinds / sizeof kPbmParamKinds[0];
    if (n != sizeof boards::kPbmKindSizes / sizeof boards::kPbmKindSizes[0]) return false;
    for (size_t i = 0; i < n; ++i)
        if (kPbmParamKinds[i].kind != static_cast<uint16_t>(boards::kPbmKindSizes[i].kind)) return false;
    return true;
}
static_assert(pbm_kinds_agree(), "PROFIBUS parameter kinds differ between the board family and the gateway");

inline constexpr const PbmParamKind* find_pbm_param_kind(uint32_t kind) {
    for (const PbmParamKind& k : kPbmParamKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Converts one record in place and reports its size: 0, or 1 for a kind
// without a record (nothing converted, the size not written).
int16_t swap_pbm_param_record(uint32_t kind, void* record, uint32_t* size);

}  // namespace gateway
