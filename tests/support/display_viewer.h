// A reference viewer of the display stream: it keeps its own copy of the
// communication area and applies every record of a stream buffer to it, as
// a remote viewer does.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

struct DisplayRecord {
    uint32_t offset;
    std::vector<uint16_t> words;  // host order
};

struct DisplayViewer {
    explicit DisplayViewer(uint32_t bytes) : copy(bytes / 2, 0) {}

    // Applies a buffer of `bytes` bytes (a big-endian count, then records);
    // false when a record does not lie inside the buffer or the copy.
    bool apply(const uint8_t* buffer, int32_t bytes) {
        if (bytes < 2) return bytes == 0;
        const uint16_t count = be(buffer);
        uint32_t at = 2;
        for (uint16_t i = 0; i < count; ++i) {
            if (at + 6 > static_cast<uint32_t>(bytes)) return false;
            const uint16_t length = be(buffer + at);
            const uint32_t offset = uint32_t{be(buffer + at + 2)} << 16 | be(buffer + at + 4);
            if (length < 6 || length % 2 != 0 || at + length > static_cast<uint32_t>(bytes)) return false;
            DisplayRecord r{offset, {}};
            for (uint32_t k = 6; k < length; k += 2) r.words.push_back(be(buffer + at + k));
            if (offset % 2 != 0 || offset / 2 + r.words.size() > copy.size()) return false;
            std::memcpy(copy.data() + offset / 2, r.words.data(), 2 * r.words.size());
            records.push_back(std::move(r));
            at += length;
        }
        return at == static_cast<uint32_t>(bytes);
    }
    uint16_t word(uint32_t offset) const { return copy[offset / 2]; }

    std::vector<uint16_t> copy;
    std::vector<DisplayRecord> records;  // every record applied, in order

   private:
    static uint16_t be(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
};

}  // namespace testsupport
