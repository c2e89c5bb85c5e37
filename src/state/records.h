// Records of the machine-state implementations that only the remote
// executor hands out; the callers of the exports get the forms of
// nclink_state.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace state {

// One alarm of a list, with room for `kText` text bytes (not zero-terminated).
template <uint32_t kText>
struct AlarmMessageRecordOf {
    uint32_t dwNumber;
    uint32_t dwType;
    uint32_t dwAxis;  // a mask of axis indexes, or the axis number (0: none)
    uint32_t dwLength;
    char cText[kText];
};
using AlarmMessageRecord = AlarmMessageRecordOf<32>;
using AlarmMessageRecord64 = AlarmMessageRecordOf<64>;

struct OperatorMessageRecord {
    int32_t iNumber;  // -1 when no message of the type is present
    int32_t iType;
    int32_t iLength;
    char cText[256];
};

struct GCodeEntry {
    uint16_t wGroup;  // 0 .. 99 modal, 100 + n one-shot group n
    uint16_t wFlags;
    int32_t iValue;   // decimal point removed
    int32_t iDecimals;
};

struct ModalValue {
    int32_t iValue;
    uint16_t wFlags;
    uint16_t wDecimals;
};

static_assert(sizeof(AlarmMessageRecord) == 48 && sizeof(AlarmMessageRecord64) == 80 &&
              offsetof(AlarmMessageRecord, cText) == 16);
static_assert(sizeof(OperatorMessageRecord) == 268 && offsetof(OperatorMessageRecord, cText) == 12);
static_assert(sizeof(GCodeEntry) == 12 && sizeof(ModalValue) == 8);

}  // namespace state
