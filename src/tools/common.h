// Pieces the tool-management files share: command codes of the family and
// the small conversions of the fronts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/frame/buffer_exchange.h"
#include "src/frame/detail_error.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/padded_copy.h"
#include "src/frame/record_codec.h"
#include "src/frame/results.h"
#include "src/frame/sign_extend.h"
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
using frame::exchange_in_buffer;
using frame::sign_extend16;
using frame::sign_extend8;
// A wide count as the signed value its 16-bit source had.
inline int32_t wide_count(uint32_t c) { return static_cast<int32_t>(c); }

// Words widened to u32, each sign-extended.
inline void widen_words(const int16_t* words, size_t n, uint32_t* wide) {
    for (size_t i = 0; i < n; ++i) wide[i] = sign_extend16(words[i]);
}
// Three u16 words of an answer, each into a u32 of the record.
inline constexpr frame::codec::Field kThreeWordsToU32[] = {{0, 2, 0, 4, frame::codec::Kind::Unsigned},
                                                           {2, 2, 4, 4, frame::codec::Kind::Unsigned},
                                                           {4, 2, 8, 4, frame::codec::Kind::Unsigned}};

using frame::copy_zero_padded;

}  // namespace tools
