/*
 * Moves a range of macro values between a caller's packed record and a reader or writer function
 * that gets at most 384 values per call. Both directions stage each batch on the stack and go on
 * until the range is done, fewer values are moved than asked for, or an error comes back. Reading
 * stores elements batch by batch and puts the first and last number in at the end; writing takes
 * its numbers from the arguments and reads only the elements from the record.
 */
#include "src/macros/macro_batches.h"

#include <algorithm>
#include <cstring>

#include "src/frame/results.h"
#include "src/macros/macro_float.h"

namespace macros {
namespace {

using frame::kOk;

uint8_t* element(void* record, const RangeLayout& l, int64_t i) {
    return static_cast<uint8_t*>(record) + l.elements_at + kElementBytes * static_cast<uint64_t>(i);
}

// With a length_base of 6, five elements need 6 + 8 x 5 = 46 bytes.
bool fits(const RangeLayout& l, int64_t length, int64_t elements) {
    return length >= static_cast<int64_t>(l.length_base) + static_cast<int64_t>(kElementBytes) * elements;
}

void put_number(void* record, uint32_t at, uint32_t bytes, int64_t v) {
    auto* p = static_cast<uint8_t*>(record) + at;
    if (bytes == 2) {
        const int16_t n = static_cast<int16_t>(v);
        std::memcpy(p, &n, 2);
    } else {
        const int32_t n = static_cast<int32_t>(v);
        std::memcpy(p, &n, 4);
    }
}

}  // namespace

int16_t read_range_batches(LibHandle* h, const RangeLayout& layout, RangeReader read, int64_t first, int64_t last,
                           int64_t length, bool convert, void* record) {
    ScaledValue staged[kFrontBatch];
    const int64_t n = last - first + 1;
    const int64_t batch = std::min<int64_t>(n, kFrontBatch);
    int64_t done = 0, remaining = n, start = first;
    while (remaining > 0) {
        const int64_t c = std::min(remaining, batch);
        uint32_t batch_last = static_cast<uint32_t>(start + c - 1);
        uint32_t count = static_cast<uint32_t>(c);
        const int32_t r = read(h, static_cast<uint32_t>(start), &batch_last, &count, staged);
        // After at least one good batch a rejected number counts as the end of the range; in the
        // first batch it is an error.
        if (r == frame::kBadNumber && done > 0) break;
        if (r != kOk) return static_cast<int16_t>(r);
        if (count > c) return frame::kControllerData;
        // Tested with the count that came back, not the one asked for, so a short record is enough
        // when few values come back. Elements of earlier batches are already stored when a later
        // one fails here.
        if (!fits(layout, length, done + count)) return frame::kBadLength;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t v = staged[i].iValue, d = staged[i].iDecimals;
            if (convert) settings::decimal_to_macrofloat(&v, &d);
            const int16_t d16 = static_cast<int16_t>(d);
            uint8_t* e = element(record, layout, done + i);
            std::memcpy(e, &v, 4);
            std::memcpy(e + 4, &d16, 2);
        }
        done += count;
        if (count < c) break;
        start = static_cast<int64_t>(batch_last) + 1;
        remaining -= c;
    }
    put_number(record, 0, layout.number_bytes, first);
    // The last number follows from the elements stored: 100 to 110 with four values returned gives
    // 100 + 4 - 1 = 103.
    put_number(record, layout.last_at, layout.number_bytes, first + done - 1);
    return kOk;
}

int16_t write_range_batches(LibHandle* h, const RangeLayout& layout, RangeWriter write, int64_t first, int64_t last,
                            int64_t length, bool convert, const void* record) {
    ScaledValue staged[kFrontBatch];
    const int64_t n = last - first + 1;
    const int64_t batch = std::min<int64_t>(n, kFrontBatch);
    int64_t done = 0, remaining = n, start = first;
    while (remaining > 0) {
        const int64_t c = std::min(remaining, batch);
        // The whole batch must lie within the caller's length before its elements are read.
        // Batches sent earlier stay written.
        if (!fits(layout, length, done + c)) return frame::kBadLength;
        for (int64_t i = 0; i < c; ++i) {
            const uint8_t* e = element(const_cast<void*>(record), layout, done + i);
            int32_t v;
            int16_t d16;
            std::memcpy(&v, e, 4);
            std::memcpy(&d16, e + 4, 2);
            int32_t d = d16;
            if (convert) settings::macrofloat_to_decimal(&v, &d);
            staged[i] = {v, d};
        }
        uint32_t batch_last = static_cast<uint32_t>(start + c - 1);
        const int32_t r = write(h, static_cast<uint32_t>(start), &batch_last, static_cast<uint32_t>(c), staged);
        // Earlier batches have been accepted by now, so running into a rejected number ends the
        // write as a success.
        if (r == frame::kBadNumber && done > 0) return kOk;
        if (r != kOk) return static_cast<int16_t>(r);
        // Fewer taken than sent ends the write: the next batch would start
        // at an element the controller has not reached.
        if (static_cast<int64_t>(batch_last) < start + c - 1) return kOk;
        done += c;
        start = static_cast<int64_t>(batch_last) + 1;
        remaining -= c;
    }
    return kOk;
}

}  // namespace macros
