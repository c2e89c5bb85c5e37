/*
 * Reads and writes ranges of tool offsets and provides the exported calls on top. A range call
 * works out the record's shape from the type, checks the length, and lets the chunk helpers move
 * the values through the implementations in the offsets namespace. Reads go straight to controller
 * memory, column by column, while writes go out as mailbox requests. The single-value calls wrap
 * the range calls with a legacy type and a range of one number. Values are grouped by offset
 * number throughout, although each column is transferred separately.
 */
#include "src/offsets/tool_offsets.h"

#include <algorithm>
#include <cstring>

#include "nclink_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/range_records.h"
#include "src/offsets/tool_offset_memory.h"
#include "src/offsets/tool_offset_types.h"

namespace offsets {
namespace {

using frame::kOk;

// Sizes the stack arrays in read_columns as well as the step through the range.
constexpr uint32_t kReaderBatch = 50;
constexpr uint32_t kWriteBatch = 32;

// What prepare found out about a request. An entry in columns may be kNoColumn: it has a place
// among the caller's values but nothing in memory to move.
struct Mapped {
    TofsSettings settings;
    bool second;
    int16_t count;
    int16_t columns[kMaxColumns];
};

// The checks every implementation starts with: the range against the path's
// count (last clamped to it), then the type.
int16_t prepare(LibHandle* h, uint32_t first, uint16_t type, uint32_t* last, Mapped* m) {
    // With 400 offsets on the path, a range of 390 to 999 is accepted and *last becomes 400, while
    // a first of 401 is refused. *last is already cut when an unknown type is refused.
    m->settings = tofs_settings(h);
    if (first < 1 || first > m->settings.count || first > *last) return frame::kBadNumber;
    *last = std::min(*last, m->settings.count);
    const int16_t t = map_legacy_offset_type(m->settings, static_cast<int16_t>(type));
    m->second = is_second_offset_set(t);
    return map_offset_columns(m->settings, t, &m->count, m->columns);
}

// Only the foreground tells a missing table or bias (no capability) and a bad number apart; every
// background failure is a system error.
int16_t reader_result(int32_t r, bool background) {
    if (background) return frame::kSystemError;
    if (r == kReaderMissing) return frame::kNoCapability;
    if (r == kReaderBadNumber) return frame::kBadNumber;
    return frame::kSystemError;
}

// On entry *count is the room in values, on success the number of values filled. *last and *count
// are both updated before any memory is read, so a reader failure leaves them changed and values
// partly filled.
int16_t read_columns(LibHandle* h, bool background, uint32_t first, uint16_t type, uint32_t* last, uint32_t* count,
                     ScaledValue* values) {
    frame::reset_call_context(h);
    Mapped m{};
    if (const int16_t r = prepare(h, first, type, last, &m); r != kOk) return r;
    const uint32_t c = static_cast<uint32_t>(m.count);
    // 64 bits keep the range length, and its product with up to nine columns, from wrapping before
    // the room is checked.
    const uint64_t n = static_cast<uint64_t>(*last) - first + 1;
    if (*count < c * n) return frame::kBadLength;
    *count = static_cast<uint32_t>(c * n);
    const NodeContext* ctx = h->pNodeContext;
    const ToolOffsetLayout* layout = &frame::get_path_record(h)->ToolOffsets;
    for (uint32_t i = 0; i < c; ++i) {
        // The whole column is cleared first, so an absent column, or numbers the reader does not
        // reach, show as 0 with 0 decimals. With 5 columns, the third number's second value is at
        // 2 * 5 + 1 = 11.
        for (uint64_t k = 0; k < n; ++k) values[k * c + i] = ScaledValue{0, 0};
        int32_t column = m.columns[i];
        if (column == kNoColumn) continue;
        // The negative column asks the foreground reader for the second set. The background reader
        // refuses negative columns, so the sign stays positive there.
        if (m.second && !background) column = -column;
        for (uint64_t k = 0; k < n; k += kReaderBatch) {
            int32_t got = static_cast<int32_t>(std::min<uint64_t>(n - k, kReaderBatch));
            int32_t v[kReaderBatch], d[kReaderBatch];
            const uint32_t number = static_cast<uint32_t>(first + k);
            const int32_t r =
                background ? read_dt_tool_offsets_bg(&ctx->ToolOffsetMapBg, layout, column, number, &got, v, d, h)
                           : read_dt_tool_offsets(&ctx->ToolOffsetMap, layout, column, number, &got, v, d, h);
            if (r != kReaderDone) return reader_result(r, background);
            for (int32_t j = 0; j < got; ++j) values[(k + static_cast<uint64_t>(j)) * c + i] = ScaledValue{v[j], d[j]};
            // A short batch means the layout's last number was reached; the rest of the column
            // keeps its zeros.
            if (static_cast<uint64_t>(got) < std::min<uint64_t>(n - k, kReaderBatch)) break;
        }
    }
    return kOk;
}

}  // namespace

// Only the value 1 switches the flag on; any other setting gives 0.
uint8_t option_flag(const LibHandle* h) { return h->cLibOpt2048 == 1 ? kFlagOption : 0; }

// Sends one request and passes back its result. The count field of the request is handed over
// through answered even when the exchange fails, and answered may be null.
int16_t exchange(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, uint16_t type,
                 int32_t count, uint8_t flags, void* buffer, uint32_t capacity, int16_t* answered) {
    frame::MailboxRequest r =
        frame::make_request(cls, command, a1, a2, type, static_cast<uint32_t>(count), flags, a3);
    const int16_t result = frame::exchange_request(h, &r, buffer, capacity);
    if (answered != nullptr) *answered = r.wCount;
    return result;
}

int16_t read_tool_offsets(LibHandle* h, uint32_t first, uint16_t type, uint32_t* last, uint32_t* count,
                          ScaledValue* values) {
    return read_columns(h, false, first, type, last, count, values);
}

int16_t read_tool_offsets_bg(LibHandle* h, uint32_t first, uint16_t type, uint32_t* last, uint32_t* count,
                             ScaledValue* values) {
    return read_columns(h, true, first, type, last, count, values);
}

// Expects c values for each number, c being the number of columns of the type. Columns go out one
// after another in batches, so a failure partway returns at once and does not undo the batches
// already sent.
int16_t write_tool_offsets(LibHandle* h, uint32_t first, uint16_t type, uint32_t last, uint32_t count,
                           const ScaledValue* values) {
    frame::reset_call_context(h);
    const TofsSettings s = tofs_settings(h);
    // The range is tested here, ahead of prepare, so that a bad range is reported before the
    // figures table is read. A failure of that table in turn comes before a bad type.
    if (first < 1 || first > s.count || first > last) return frame::kBadNumber;
    last = std::min(last, s.count);
    uint32_t a = 0, b = 0, places = 0;
    if (dt::read_dt_ofs_figures(&a, &b, &places, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    Mapped m{};
    if (const int16_t r = prepare(h, first, type, &last, &m); r != kOk) return r;
    const uint32_t c = static_cast<uint32_t>(m.count);
    const uint64_t n = static_cast<uint64_t>(last) - first + 1;
    if (count < c * n) return frame::kBadLength;
    const uint8_t flags = static_cast<uint8_t>((m.second ? kFlagSecondSet : 0) | option_flag(h));
    for (uint32_t i = 0; i < c; ++i) {
        // The caller's value for an absent column is passed over without an error.
        if (m.columns[i] == kNoColumn) continue;
        for (uint64_t k = 0; k < n; k += kWriteBatch) {
            const uint32_t batch = static_cast<uint32_t>(std::min<uint64_t>(n - k, kWriteBatch));
            ScaledValue pairs[kWriteBatch];
            for (uint32_t j = 0; j < batch; ++j) {
                pairs[j] = values[(k + j) * c + i];
                // Negative decimals mean that the caller gave none, so the controller's own number
                // of places is used. The range write relies on this by passing -1.
                if (pairs[j].iDecimals < 0) pairs[j].iDecimals = static_cast<int32_t>(places);
            }
            const uint32_t from = static_cast<uint32_t>(first + k);
            // Each request covers one column and an inclusive range of numbers: starting at 1, the
            // first full batch is 1 to 32 and the next starts at 33.
            frame::MailboxRequest req =
                frame::make_request(1, kCmdOffsetWrite, from, from + batch - 1, frame::kPayloadU32Pairs, batch, flags,
                                    static_cast<uint32_t>(static_cast<int32_t>(m.columns[i])));
            const int16_t r = frame::exchange_request(h, &req, pairs, sizeof pairs);
            if (r != kOk) return r;
        }
    }
    return kOk;
}

}  // namespace offsets

namespace {

using frame::guarded;
using offsets::FrontShape;
namespace range = settings::range;

// The length the single-value calls hand to the range calls, enough for a one-number record.
constexpr int16_t kSingleRecordLength = sizeof(TofsRangeRecord);
constexpr uint32_t kRangeHeader = 8;

struct Front {
    FrontShape shape;
    range::Shape record;
};

// The foreground shape follows the tool-offset kind, the background one the path kind. For type -2
// on a T kind the shape is nine 4-byte values per number after the 8-byte header.
Front front_of(LibHandle* h, int16_t type, bool background) {
    const bool kind_t = background ? frame::query_path_kind_code(h) == frame::kKindCodeT
                                   : frame::query_tool_offset_kind_code(h) == frame::kKindCodeT;
    const FrontShape s = offsets::front_shape(type, kind_t, background, frame::query_offset_kind10_flag(h) == 1,
                                              frame::query_path_kind_code(h) == frame::kKindCodeM);
    return Front{s, range::Shape{s.values, s.values, s.narrow ? 2u : 4u, kRangeHeader}};
}

// Null, order and length are checked before anything is read, and the record's header fields are
// filled only on success.
int16_t read_range(LibHandle* h, bool background, int16_t first, int16_t type, int16_t last, int16_t length,
                   TofsRangeRecord* record) {
    if (record == nullptr) return frame::kBadData;
    const Front f = front_of(h, type, background);
    if (first > last) return frame::kBadNumber;
    // Widened before subtracting, so extreme 16-bit bounds give the true length.
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    if (!range::record_holds(f.record, length, n * f.shape.values)) return frame::kBadLength;
    int32_t numbers = 0;
    auto read = [&](int32_t cur, int32_t end, uint32_t* count, ScaledValue* out) -> int32_t {
        // The reader cuts its last number in place, so it gets a copy of the chunk's end. A
        // negative number turns into a huge unsigned one and fails the range check in prepare.
        uint32_t l = static_cast<uint32_t>(end);
        return background ? offsets::read_tool_offsets_bg(h, static_cast<uint32_t>(cur), static_cast<uint16_t>(type),
                                                          &l, count, out)
                          : offsets::read_tool_offsets(h, static_cast<uint32_t>(cur), static_cast<uint16_t>(type), &l,
                                                       count, out);
    };
    const int16_t r = range::read_chunks<ScaledValue>(f.record, first, last, length, record, read, &numbers);
    if (r != frame::kOk) return r;
    record->wFirst = first;
    record->wType = type;
    // Reports the end actually reached, not the one asked for: first 395 with 6 numbers read gives
    // 400.
    record->wLast = static_cast<int16_t>(first + numbers - 1);
    return frame::kOk;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdtofsr(uint16_t handle, int16_t first, int16_t type, int16_t last, int16_t length,
                            TofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtofsr),
                   [&](LibHandle* h) { return read_range(h, false, first, type, last, length, record); });
}

NCL_API int16_t cnc_rdtofsr_bg(uint16_t handle, int16_t first, int16_t type, int16_t last, int16_t length,
                               TofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtofsr_bg),
                   [&](LibHandle* h) { return read_range(h, true, first, type, last, length, record); });
}

NCL_API int16_t cnc_wrtofsr(uint16_t handle, int16_t length, TofsRangeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtofsr), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        // The range and the type are taken from the record itself, so the header must fit before
        // its fields are read.
        if (length < static_cast<int16_t>(kRangeHeader)) return frame::kBadLength;
        const int16_t first = record->wFirst, type = record->wType, last = record->wLast;
        const Front f = front_of(h, type, false);
        if (first > last) return frame::kBadNumber;
        const int64_t n = static_cast<int64_t>(last) - first + 1;
        if (!range::record_holds(f.record, length, n * f.shape.values)) return frame::kBadLength;
        const bool lead_low16 = f.shape.lead_low16;
        // In a group with a lead column, slot 0 counts only by its low 16 bits, sign-extended:
        // 65535 is written as -1. Other slots keep all 32 bits.
        auto make = [lead_low16](int32_t v, uint32_t slot) {
            return ScaledValue{lead_low16 && slot == 0 ? static_cast<int16_t>(v) : v, -1};
        };
        auto write = [&](int32_t cur, int32_t end, uint32_t count, const ScaledValue* in) -> int32_t {
            return offsets::write_tool_offsets(h, static_cast<uint32_t>(cur), static_cast<uint16_t>(type),
                                               static_cast<uint32_t>(end), count, in);
        };
        return range::write_chunks<ScaledValue>(f.record, first, last, record, ScaledValue{0, -1}, make, write);
    });
}

}  // extern "C"

namespace {

using RangeFront = int16_t (*)(uint16_t, int16_t, int16_t, int16_t, int16_t, TofsRangeRecord*);

// One value through a range front: the caller's type as a legacy type.
int16_t read_one(RangeFront front, uint16_t handle, int16_t number, int16_t type, int16_t length, TofsRecord* record) {
    if (length < static_cast<int16_t>(sizeof(TofsRecord))) return frame::kBadLength;
    TofsRangeRecord got{};
    // Type 0 is sent as 1000. The group types cannot be reached this way: -1 becomes 999, which
    // has no columns.
    const int16_t legacy = static_cast<int16_t>(type + offsets::kLegacyBase);
    // A null record is passed on as null, so the front answers with bad data and the assignments
    // below run only with a real record.
    const int16_t r = front(handle, number, legacy, number, kSingleRecordLength, record ? &got : nullptr);
    if (r != frame::kOk) return r;
    record->wNumber = number;
    // The caller's own type goes back, not the legacy one used for the read.
    record->wType = type;
    record->iValue = got.u.iValues[0];
    return r;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdtofs(uint16_t handle, int16_t number, int16_t type, int16_t length, TofsRecord* record) {
    return read_one(cnc_rdtofsr, handle, number, type, length, record);
}

NCL_API int16_t cnc_rdtofs_bg(uint16_t handle, int16_t number, int16_t type, int16_t length, TofsRecord* record) {
    return read_one(cnc_rdtofsr_bg, handle, number, type, length, record);
}

NCL_API int16_t cnc_wrtofs(uint16_t handle, int16_t number, int16_t type, int16_t length, int32_t value) {
    // No record is passed here, yet the length must still cover a TofsRecord, as in the single
    // read.
    if (length < static_cast<int16_t>(sizeof(TofsRecord))) return frame::kBadLength;
    TofsRangeRecord one{};
    one.wFirst = number;
    one.wType = static_cast<int16_t>(type + offsets::kLegacyBase);
    one.wLast = number;
    // One 32-bit value is enough, because front_shape treats a legacy type as neither narrow nor
    // grouped.
    one.u.iValues[0] = value;
    return cnc_wrtofsr(handle, kSingleRecordLength, &one);
}

}  // extern "C"
