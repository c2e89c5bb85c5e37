// A bounded copy into a fixed field: the bytes up to the first zero byte (at
// most n), then zero bytes up to n.
#pragma once

#include <cstdint>

namespace frame {

inline void copy_zero_padded(void* dst, const void* src, uint32_t n) {
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    uint32_t i = 0;
    for (; i < n && s[i] != 0; ++i) d[i] = s[i];
    for (; i < n; ++i) d[i] = 0;
}

}  // namespace frame
