// Pieces the tool-management files share: command codes of the family and
// the small conversions of the fronts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/record_codec.h"
#include "src/frame/results.h"
#include "src/frame/list_chunks.h"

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

// Words widened to u32, each sign-extended.
inline void widen_words(const int16_t* words, size_t n, uint32_t* wide) {
    for (size_t i = 0; i < n; ++i) wide[i] = sx(words[i]);
}
// Three u16 words of an answer, each into a u32 of the record.
inline constexpr frame::codec::Field kThreeWordsToU32[] = {{0, 2, 0, 4, frame::codec::Kind::Unsigned},
                                                           {2, 2, 4, 4, frame::codec::Kind::Unsigned},
                                                           {4, 2, 8, 4, frame::codec::Kind::Unsigned}};

// Stores the handle's DetailError pair; 0.
inline int32_t set_detail_error(LibHandle* h, uint16_t number, uint16_t data_number) {
    h->DetailError.wNumber = number;
    h->DetailError.wDataNumber = data_number;
    return frame::kOk;
}

// Bounded copy of a name: bytes up to the first zero byte (at most n), then
// zero bytes up to n.
void copy_name(char* dst, const uint8_t* src, uint32_t n);

}  // namespace tools
