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
            if (uint64_t{offset} + 2 * r.words.size() > 2 * uint64_t{copy.size()}) return false;
            if (offset % 2 == 0) {
                std::memcpy(copy.data() + offset / 2, r.words.data(), 2 * r.words.size());
            } else {
                // A run of ring bytes that starts at an odd byte: byte by byte,
                // each word's low byte first as in the area's words (the pad
                // byte of an odd run the next run overwrites).
                for (uint32_t k = 0; k < 2 * r.words.size(); ++k) {
                    const uint16_t w = r.words[k / 2];
                    put_byte(offset + k, static_cast<uint8_t>(k % 2 == 0 ? w : w >> 8));
                }
            }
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
    void put_byte(uint32_t at, uint8_t b) {
        if (at / 2 >= copy.size()) return;
        uint16_t& w = copy[at / 2];
        w = at % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | b) : static_cast<uint16_t>((w & 0x00FF) | b << 8);
    }
};

}  // namespace testsupport
