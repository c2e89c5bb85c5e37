// Pieces the tool-management files share: command codes of the family and
// the small conversions of the fronts.
#pragma once

#include <cstdint>

#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/settings/list_chunks.h"

namespace tools {

namespace list = settings::list;
namespace range = settings::range;

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeNone = 0;
constexpr uint16_t kTypeU32 = frame::kPayloadU32;
constexpr uint16_t kTypeText = frame::kPayloadBytes4;
constexpr uint16_t kTypeBytes = frame::kPayloadBytes;

// Records of `size` bytes that an answer's payload holds.
inline int32_t records_in(uint32_t answer_bytes, uint32_t size) { return static_cast<int32_t>(answer_bytes / size); }
// A count the controller reports for a request, as records of `size` bytes
// (negative counts report nothing).
inline int32_t records_reported(int16_t answered, uint32_t size) {
    return answered > 0 ? static_cast<int32_t>(answered) / static_cast<int32_t>(size) : 0;
}
inline uint32_t sx(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }
inline uint32_t sx8(int8_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }
// A wide count as the signed value its 16-bit source had.
inline int32_t wide_count(uint32_t c) { return static_cast<int32_t>(c); }

// Bounded copy of a name: bytes up to the first zero byte (at most n), then
// zero bytes up to n.
void copy_name(char* dst, const uint8_t* src, uint32_t n);

}  // namespace tools
