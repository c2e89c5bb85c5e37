/*
 * Moves pitch compensation values between the caller's buffers and the controller. The exported
 * functions at the end run inside `guarded`, test their pointers and pass on to the functions in
 * `offsets`. Byte values are read through the memory records of a data table but written by
 * request, both after check_pitch_range has fitted the span to the number ranges held in the node
 * context. The 32-bit values go both ways by request through one shared batch loop, which first
 * tests that a parameter bit is set. Counts are mostly two-way: room or wish on entry, values
 * moved on return.
 */
#include "src/offsets/pitch.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "nclink_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/range_records.h"
#include "src/offsets/tool_offset_memory.h"
#include "src/offsets/tool_offsets.h"

namespace offsets {
namespace {

using frame::kOk;

constexpr uint32_t kPitchTable = 92;
constexpr uint32_t kRecordBytes = 20;
constexpr uint32_t kReadBatch = 128;
constexpr uint32_t kWriteBatch = 32;
constexpr uint32_t kHiPitchBatch = 240;
constexpr uint16_t kCmdPitchWrite = 0x2007;
constexpr uint16_t kCmdHiPitchRead = 0x10C5;
constexpr uint16_t kCmdHiPitchWrite = 0x215D;
constexpr uint16_t kCmdHiPitchInfo = 0x006F;
constexpr uint16_t kHiPitchParam = 9872;
constexpr uint8_t kHiPitchBit = 0x02;

// One table record: the points first..last, both included, have their values from `address` on,
// one byte per point.
struct PitchRecordInfo {
    uint32_t first, last, address;
};

// The table starts with a 4-byte record count, so record i begins at table + 4 + 20 * i. Record 2
// begins at table + 44 and its address word lies at table + 56. The word at offset 8 is not read.
PitchRecordInfo record_at(uint32_t table, uint32_t i, LibHandle* h) {
    const uint32_t r = table + 4 + kRecordBytes * i;
    return PitchRecordInfo{dt::fetch_one_u32(r, h), dt::fetch_one_u32(r + 4, h), dt::fetch_one_u32(r + 12, h)};
}

// The batch loop shared by the hi-pitch read and write: `send` moves values
// [done, done + b) and gives the request's result and the answer's count.
template <typename Send>
int16_t hipitch_batches(LibHandle* h, int32_t first, int32_t* count, Send send) {
    // The wish is saved first because *count is reset and then grows by what was taken, so on an
    // early refusal the caller sees 0. With n = 500 the batches are 240, 240 and 20.
    const int32_t n = *count;
    if (const int16_t r = check_hipitch_enabled(h); r != kOk) {
        *count = 0;
        return r;
    }
    if (first < 0) {
        *count = 0;
        return frame::kBadNumber;
    }
    if (n < 1) {
        *count = 0;
        return frame::kBadLength;
    }
    *count = 0;
    // Wide: a first number near the largest would wrap to a negative one.
    for (int64_t k = 0; k < n; k += kHiPitchBatch) {
        const int64_t from = int64_t{first} + k;
        // Values moved by earlier batches stay counted. From first = 2147483647 with n = 241, a
        // full first batch leaves *count at 240 and the second start, 2147483887, is refused here.
        if (from > INT32_MAX) return frame::kBadNumber;
        const int32_t b = static_cast<int32_t>(std::min<int64_t>(n - k, kHiPitchBatch));
        int16_t answered = 0;
        int16_t r = send(static_cast<int32_t>(from), *count, b, &answered);
        // The controller may give the values taken as a negative count; never
        // more than were asked.
        const int32_t taken = std::abs(static_cast<int32_t>(answered));
        // Tested before *count grows, because *count is also the index into `values` where the
        // next batch starts.
        if (taken > b) return frame::kControllerData;
        *count += taken;
        // A number refused in the very first batch is reported as a length error. In a later
        // batch, once values have been taken, the same refusal means the end was reached: the call
        // succeeds and *count tells how far it got.
        if (r == frame::kBadNumber && k == 0) r = frame::kBadLength;
        if ((r == frame::kBadLength || r == frame::kBadNumber) && *count > 0) return kOk;
        if (r != kOk) return r;
        // A short batch ends the transfer; going on would leave a gap, since `from` advances by
        // whole batches while *count advances by values taken.
        if (taken < b) return kOk;
    }
    return kOk;
}

}  // namespace

// Finds the range that holds `first` and pulls *last back to its end, so a call stays within one
// range. With ranges 0..127 and 1000..1127, the span 100..200 becomes 100..127, while first = 500
// is refused because it lies in the gap. *last changes only on success.
int16_t check_pitch_range(LibHandle* h, uint32_t first, uint32_t* last) {
    const NodeContext* ctx = h->pNodeContext;
    const uint32_t ranges = std::min<uint32_t>(ctx->wNumberRangeCount, kMaxNumberRanges);
    if (ranges == 0) return frame::kNoCapability;
    if (first > *last) return frame::kBadNumber;
    for (uint32_t i = 0; i < ranges; ++i) {
        const NumberRange& r = ctx->NumberRanges[i];
        // Giving up here relies on the ranges being in ascending order: a number below this
        // range's start cannot be in a later one.
        if (first < r.dwFirst) return frame::kBadNumber;
        if (first <= r.dwLast) {
            *last = std::min(*last, r.dwLast);
            return kOk;
        }
    }
    return frame::kBadNumber;
}

// Reads up to *count bytes from `point` on and sets *count to the number read, which is smaller if
// the records end or break off. With records 0..99 and 100..199, point 90 and count 30 take 10
// bytes from the first and 20 from the second. Refusals leave *count as it was.
int32_t read_dt_pitch_values(uint32_t point, int32_t* count, int8_t* out, LibHandle* h) {
    const uint32_t t = dt::locate_data_table(kPitchTable, h);
    if (t == 0) return kReaderMissing;
    const uint32_t records = dt::fetch_one_u32(t, h);
    if (records == 0) return kReaderMissing;
    if (*count < 1) return kReaderBadCount;
    if (static_cast<int32_t>(point) < 0) return kReaderBadNumber;
    uint32_t i = 0;
    PitchRecordInfo rec{};
    for (; i < records; ++i) {
        rec = record_at(t, i, h);
        // Stops at the first record that ends at or after the point; whether the point really lies
        // in it, and not in a gap before it, is tested after the loop.
        if (point <= rec.last) break;
    }
    if (i == records || point < rec.first) return kReaderBadNumber;
    int32_t want = *count;
    *count = 0;
    for (;;) {
        // Worked out in 64 bits, since last - point + 1 could wrap to 0 in 32 bits when a record
        // ends at the largest number.
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(rec.last) - point + 1, want));
        dt::fetch_bytes(rec.address + (point - rec.first), out, static_cast<uint32_t>(take), h);
        *count += take;
        point += static_cast<uint32_t>(take);
        out += take;
        want -= take;
        // The index moves on only while values are still wanted, so no further record is fetched
        // once the request is filled.
        if (want == 0 || ++i >= records) break;
        const PitchRecordInfo next = record_at(t, i, h);
        // Only a record that carries on where this one ends continues it; one
        // whose last number is below its first ends the table.
        if (next.first != rec.last + 1 || next.last < next.first) break;
        // `point` already equals next.first here, so the next round starts at offset 0 of the new
        // record.
        rec = next;
    }
    return kReaderDone;
}

// On entry *count is the room in `values`; on return it is the number stored, and *last may have
// been pulled back by check_pitch_range. Too little room for the fitted span is refused before
// anything is read.
int16_t read_pitch_data(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, int16_t* values) {
    frame::reset_call_context(h);
    if (const int16_t r = check_pitch_range(h, first, last); r != kOk) return r;
    const uint32_t n = *last - first + 1;
    if (*count < n) return frame::kBadLength;
    *count = 0;
    for (uint32_t k = 0; k < n; k += kReadBatch) {
        const uint32_t b = std::min(n - k, kReadBatch);
        int8_t buffer[kReadBatch];
        int32_t got = static_cast<int32_t>(b);
        // A failed batch fails the call, though *count and `values` keep what earlier batches
        // delivered.
        if (read_dt_pitch_values(first + k, &got, buffer, h) != kReaderDone) return frame::kSystemError;
        got = std::clamp<int32_t>(got, 0, static_cast<int32_t>(b));
        // Widening from int8_t keeps the sign: the byte 0xFE is stored as -2.
        for (int32_t j = 0; j < got; ++j) values[*count + static_cast<uint32_t>(j)] = buffer[j];
        *count += static_cast<uint32_t>(got);
        // The records ended early; the call still succeeds and *count shows the shorter length.
        if (static_cast<uint32_t>(got) < b) break;
    }
    return kOk;
}

// `last` is a copy, so the caller is not told when check_pitch_range shortens the span. Points
// 0..69 go out as 0..31, 32..63 and 64..69. If a batch is refused, those before it have already
// been sent.
int16_t write_pitch_data(LibHandle* h, uint32_t first, uint32_t last, uint32_t count, const int16_t* values) {
    frame::reset_call_context(h);
    if (const int16_t r = check_pitch_range(h, first, &last); r != kOk) return r;
    const uint32_t n = last - first + 1;
    if (count < n) return frame::kBadLength;
    for (uint32_t k = 0; k < n; k += kWriteBatch) {
        const uint32_t b = std::min(n - k, kWriteBatch);
        uint32_t payload[kWriteBatch];
        // Sign-extended to 32 bits before the cast, so -3 travels as 0xFFFFFFFD.
        for (uint32_t j = 0; j < b; ++j) payload[j] = static_cast<uint32_t>(static_cast<int32_t>(values[k + j]));
        const int16_t r = exchange(h, 1, kCmdPitchWrite, first + k, first + k + b - 1, 0, frame::kPayloadU32,
                                   static_cast<int32_t>(b), 0, payload, sizeof payload);
        if (r != kOk) return r;
    }
    return kOk;
}

// Gives the size of the first range alone; read_pitch_block_info lists the others.
int16_t read_pitch_info(LibHandle* h, int32_t* points) {
    frame::reset_call_context(h);
    const NodeContext* ctx = h->pNodeContext;
    if (ctx->wNumberRangeCount == 0) return frame::kNoCapability;
    *points = static_cast<int32_t>(ctx->NumberRanges[0].dwLast - ctx->NumberRanges[0].dwFirst + 1);
    return kOk;
}

// *count is the room in the three arrays on entry and the number of ranges filled in on return.
int16_t read_pitch_block_info(LibHandle* h, uint32_t* count, uint32_t firsts[], uint32_t lasts[], uint16_t kinds[]) {
    frame::reset_call_context(h);
    const NodeContext* ctx = h->pNodeContext;
    const uint32_t ranges = std::min<uint32_t>(ctx->wNumberRangeCount, kMaxNumberRanges);
    if (ranges == 0) return frame::kNoCapability;
    if (*count == 0) return frame::kBadLength;
    *count = std::min(*count, ranges);
    for (uint32_t i = 0; i < *count; ++i) {
        firsts[i] = ctx->NumberRanges[i].dwFirst;
        lasts[i] = ctx->NumberRanges[i].dwLast;
        kinds[i] = ctx->NumberRanges[i].wKind;
    }
    return kOk;
}

// A parameter that cannot be read counts the same as a cleared bit: both give kNoCapability.
int16_t check_hipitch_enabled(LibHandle* h) {
    uint8_t set = 0;
    if (dt::test_prm_bit(h, kHiPitchParam, kHiPitchBit, &set) != dt::kPrmReaderDone) return frame::kNoCapability;
    return set ? kOk : frame::kNoCapability;
}

int16_t read_hipitch_data(LibHandle* h, int32_t first, int32_t* count, int32_t* values) {
    frame::reset_call_context(h);
    return hipitch_batches(h, first, count, [&](int32_t from, int32_t at, int32_t b, int16_t* answered) {
        uint32_t buffer[kHiPitchBatch] = {};
        frame::MailboxRequest q = frame::make_request(0, kCmdHiPitchRead, static_cast<uint32_t>(from),
                                                      static_cast<uint32_t>(b));
        const int16_t r = frame::exchange_request(h, &q, buffer, sizeof buffer);
        *answered = 0;
        // A read's values are those its payload holds; a negative count is
        // the controller's failure, not values taken.
        if (r == frame::kControllerData || q.wCount < 0) return frame::kControllerData;
        const uint32_t got = frame::answer_records(q, sizeof(uint32_t), kHiPitchBatch);
        // The copy is capped at the b values asked for, but the uncapped number is handed back, so
        // hipitch_batches can refuse an answer that is too long.
        std::memcpy(values + at, buffer, sizeof(uint32_t) * std::min<size_t>(got, static_cast<size_t>(b)));
        *answered = static_cast<int16_t>(got);
        return r;
    });
}

// On return *count is what the controller reports as taken, not what was sent; `values` is only
// read.
int16_t write_hipitch_data(LibHandle* h, int32_t first, int32_t* count, int32_t* values) {
    frame::reset_call_context(h);
    return hipitch_batches(h, first, count, [&](int32_t from, int32_t at, int32_t b, int16_t* answered) {
        uint32_t buffer[kHiPitchBatch];
        std::memcpy(buffer, values + at, sizeof(uint32_t) * static_cast<size_t>(b));
        return exchange(h, 1, kCmdHiPitchWrite, static_cast<uint32_t>(from), static_cast<uint32_t>(b), 0,
                        frame::kPayloadU32, b, 0, buffer, sizeof buffer, answered);
    });
}

int16_t read_hipitch_info(LibHandle* h, uint32_t* info) {
    frame::reset_call_context(h);
    if (const int16_t r = check_hipitch_enabled(h); r != kOk) return r;
    uint32_t answer[1] = {};
    const int16_t r = exchange(h, 0, kCmdHiPitchInfo, 0, 0, 0, frame::kPayloadU32, 1, 0, answer, sizeof answer);
    if (r == kOk) *info = answer[0];
    return r;
}

}  // namespace offsets

namespace {

using frame::guarded;
namespace range = settings::range;

// cnc_wrpitchr refuses a length below this header before it reads wFirst and wLast from the
// record.
constexpr uint32_t kPitchHeader = 6;
const range::Shape kPitchShape{1, 1, 1, kPitchHeader};

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdpitchr(uint16_t handle, int16_t first, int16_t last, int16_t length, PitchRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdpitchr), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (first > last) return frame::kBadNumber;
        int32_t numbers = 0;
        auto read = [&](int32_t cur, int32_t end, uint32_t* count, int16_t* out) -> int32_t {
            // read_pitch_data may lower `l`; that is dropped here, and a shortened chunk shows
            // through *count.
            uint32_t l = static_cast<uint32_t>(end);
            return offsets::read_pitch_data(h, static_cast<uint32_t>(cur), &l, count, out);
        };
        const int16_t r = range::read_chunks<int16_t>(kPitchShape, first, last, length, record, read, &numbers);
        if (r != frame::kOk) return r;
        record->wFirst = first;
        // Follows from the values actually read: first = 10 with 5 values gives 14, even if the
        // caller asked for more.
        record->wLast = static_cast<int16_t>(first + numbers - 1);
        return r;
    });
}

NCL_API int16_t cnc_wrpitchr(uint16_t handle, int16_t length, PitchRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrpitchr), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (length < static_cast<int16_t>(kPitchHeader)) return frame::kBadLength;
        const int16_t first = record->wFirst, last = record->wLast;
        if (first > last) return frame::kBadNumber;
        // The span comes from the caller's record, so it must fit the stated length before any
        // value is taken from it. It is computed in 64 bits.
        if (!range::record_holds(kPitchShape, length, static_cast<int64_t>(last) - first + 1)) return frame::kBadLength;
        auto make = [](int32_t v, uint32_t) { return static_cast<int16_t>(v); };
        auto write = [&](int32_t cur, int32_t end, uint32_t count, const int16_t* in) -> int32_t {
            return offsets::write_pitch_data(h, static_cast<uint32_t>(cur), static_cast<uint32_t>(end), count, in);
        };
        return range::write_chunks<int16_t>(kPitchShape, first, last, record, int16_t{0}, make, write);
    });
}

NCL_API int16_t cnc_rdpitchinfo(uint16_t handle, uint16_t* points) {
    return guarded(handle, NCL_GUARD(cnc_rdpitchinfo), [&](LibHandle* h) -> int16_t {
        if (points == nullptr) return frame::kBadData;
        int32_t n = 0;
        const int16_t r = offsets::read_pitch_info(h, &n);
        if (r == frame::kOk) *points = static_cast<uint16_t>(n);
        return r;
    });
}

NCL_API int16_t cnc_rdpitchblkinfo(uint16_t handle, PitchBlockInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_rdpitchblkinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        // The array size goes in as the room, so the count that comes back cannot exceed these
        // arrays. Blocks beyond it are left untouched in the caller's record.
        uint32_t count = NCL_PITCH_BLOCKS, firsts[NCL_PITCH_BLOCKS], lasts[NCL_PITCH_BLOCKS];
        uint16_t kinds[NCL_PITCH_BLOCKS];
        const int16_t r = offsets::read_pitch_block_info(h, &count, firsts, lasts, kinds);
        if (r != frame::kOk) return r;
        info->wCount = static_cast<uint16_t>(count);
        for (uint32_t i = 0; i < count; ++i) {
            info->Blocks[i].dwFirst = firsts[i];
            info->Blocks[i].dwLast = lasts[i];
            info->Blocks[i].wKind = kinds[i];
        }
        return r;
    });
}

NCL_API int16_t cnc_rdhipitchr(uint16_t handle, int32_t first, int32_t* count, int32_t* values) {
    return guarded(handle, NCL_GUARD(cnc_rdhipitchr), [&](LibHandle* h) -> int16_t {
        // Both pointers are tested here because the batch loop reads and resets *count without a
        // test of its own.
        if (count == nullptr || values == nullptr) return frame::kBadData;
        return offsets::read_hipitch_data(h, first, count, values);
    });
}

NCL_API int16_t cnc_wrhipitchr(uint16_t handle, int32_t first, int32_t* count, int32_t* values) {
    return guarded(handle, NCL_GUARD(cnc_wrhipitchr), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return frame::kBadData;
        return offsets::write_hipitch_data(h, first, count, values);
    });
}

NCL_API int16_t cnc_rdhipitchinfo(uint16_t handle, uint32_t* info) {
    return guarded(handle, NCL_GUARD(cnc_rdhipitchinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        return offsets::read_hipitch_info(h, info);
    });
}

}  // extern "C"
