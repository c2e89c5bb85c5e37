#include "src/frame/range_records.h"

#include <algorithm>
#include <cstring>

#include "src/frame/results.h"

namespace settings::range {
namespace {

int32_t entry_value(const ScaledValue& e) { return e.iValue; }
int32_t entry_value(int16_t e) { return e; }

void store_value(uint8_t* at, uint32_t bytes, int32_t v) {
    if (bytes == 1) {
        *at = static_cast<uint8_t>(v);
    } else if (bytes == 2) {
        const int16_t s = static_cast<int16_t>(v);
        std::memcpy(at, &s, 2);
    } else {
        std::memcpy(at, &v, 4);
    }
}

int32_t load_value(const uint8_t* at, uint32_t bytes) {
    if (bytes == 1) return static_cast<int8_t>(*at);
    if (bytes == 2) {
        int16_t s;
        std::memcpy(&s, at, 2);
        return s;
    }
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

}  // namespace

bool record_holds(const Shape& shape, int64_t length, int64_t values) {
    return length >= 0 && length >= static_cast<int64_t>(shape.header_bytes) + values * shape.value_bytes;
}

ScaledValue unset_entry(int32_t value, uint32_t) { return ScaledValue{value, -1}; }

template <typename Entry>
int16_t read_chunks(const Shape& shape, int32_t first, int32_t last, int64_t length, void* record,
                    ChunkReader<Entry> read, int32_t* numbers_read) {
    constexpr uint32_t kRoom = kChunkBytes / sizeof(Entry);
    Entry staged[kRoom];
    const uint32_t width = std::max<uint32_t>(shape.width, 1);
    const uint32_t keep = std::min(shape.keep, width);
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    const uint32_t chunk = chunk_numbers<Entry>(n, width);
    auto* values = static_cast<uint8_t*>(record) + shape.header_bytes;
    int64_t copied = 0, remaining = n, cur = first;
    *numbers_read = 0;
    while (remaining > 0) {
        const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(remaining, chunk));
        const uint32_t asked = k * width;
        uint32_t count = asked;
        // Slots an implementation leaves unfilled read as zero, never as the
        // previous chunk's entries or stack contents.
        std::fill(staged, staged + asked, Entry{});
        const int32_t r = read(static_cast<int32_t>(cur), static_cast<int32_t>(cur + k - 1), &count, staged);
        if (r == frame::kBadNumber && copied > 0) break;
        if (r != frame::kOk) return static_cast<int16_t>(r);
        // Never trust the delivered count beyond the room handed out.
        const uint32_t got = std::min(count, asked) / width;
        const int64_t to_copy = static_cast<int64_t>(got) * keep;
        if (!record_holds(shape, length, copied + to_copy)) return frame::kBadLength;
        for (uint32_t j = 0; j < got; ++j)
            for (uint32_t i = 0; i < keep; ++i)
                store_value(values + (copied + j * keep + i) * shape.value_bytes, shape.value_bytes,
                            entry_value(staged[j * width + i]));
        copied += to_copy;
        *numbers_read = static_cast<int32_t>(copied / std::max<uint32_t>(keep, 1));
        if (got < k) break;
        cur += k;
        remaining -= k;
    }
    return frame::kOk;
}

template <typename Entry>
int16_t write_chunks(const Shape& shape, int32_t first, int32_t last, const void* record, Entry blank,
                     EntryMaker<Entry> make, ChunkWriter<Entry> write) {
    constexpr uint32_t kRoom = kChunkBytes / sizeof(Entry);
    Entry staged[kRoom];
    const uint32_t width = std::max<uint32_t>(shape.width, 1);
    const uint32_t keep = std::min(shape.keep, width);
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    const uint32_t chunk = chunk_numbers<Entry>(n, width);
    const auto* values = static_cast<const uint8_t*>(record) + shape.header_bytes;
    int64_t taken = 0, remaining = n, cur = first;
    while (remaining > 0) {
        const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(remaining, chunk));
        for (uint32_t j = 0; j < k; ++j)
            for (uint32_t i = 0; i < width; ++i)
                staged[j * width + i] =
                    i < keep ? make(load_value(values + (taken + j * keep + i) * shape.value_bytes, shape.value_bytes), i) : blank;
        const int32_t r = write(static_cast<int32_t>(cur), static_cast<int32_t>(cur + k - 1), k * width, staged);
        if (r != frame::kOk) return static_cast<int16_t>(r);
        taken += static_cast<int64_t>(k) * keep;
        cur += k;
        remaining -= k;
    }
    return frame::kOk;
}

template int16_t read_chunks<ScaledValue>(const Shape&, int32_t, int32_t, int64_t, void*, ChunkReader<ScaledValue>,
                                          int32_t*);
template int16_t read_chunks<int16_t>(const Shape&, int32_t, int32_t, int64_t, void*, ChunkReader<int16_t>, int32_t*);
template int16_t write_chunks<ScaledValue>(const Shape&, int32_t, int32_t, const void*, ScaledValue,
                                           EntryMaker<ScaledValue>, ChunkWriter<ScaledValue>);
template int16_t write_chunks<int16_t>(const Shape&, int32_t, int32_t, const void*, int16_t, EntryMaker<int16_t>,
                                       ChunkWriter<int16_t>);

}  // namespace settings::range
