/*
 * Reads and writes work zero offsets, either directly from the control's data tables or through
 * mailbox requests. Offset numbers count from zero and fall in two runs: standard ones below
 * dwCount13, then dwCount14 additional ones, stored and addressed separately. A read opens an
 * AxisSlotCursor, which settles the axes, their attributes and the unit, then locates each
 * number's row and turns its reals into scaled integers. A write goes the other way, gathering
 * non-blank values into an EntryBatch that sends them in blocks. The range fronts wrap either
 * direction for records that hold several numbers.
 */
#include "src/work_offsets/work_offsets.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/range_records.h"
#include "src/state/values.h"

namespace workofs {
namespace {

using frame::kOk;

constexpr uint32_t kForegroundTable = 76;
constexpr uint32_t kBackgroundTable = 121;
constexpr uint32_t kAxisAttributeTable = 2;
constexpr uint32_t kNodeAxisMaxOffset = 4;  // data table 0
constexpr uint32_t kPathAxisCountOffset = 8;
constexpr uint32_t kPathUnitFlagOffset = 20;

// The first three fields are int16_t and fill 6 bytes; the range fronts copy just those and leave
// the spare alone.
constexpr uint32_t kRangeHeaderBytes = 8;  // first, axis, last, spare

// Within each pair the command depends on whether the number is below dwCount13. The additional
// commands take the number less dwCount13.
constexpr uint16_t kWriteStandard = 0x2015;
constexpr uint16_t kWriteAdditional = 0x2016;
constexpr uint16_t kRangeStandard = 0x1079;
constexpr uint16_t kRangeAdditional = 0x107A;

// What differs between the two tables: where the row address words begin, and whether rows are
// read by byte stride or through a page cursor.
struct TableLayout {
    uint32_t table;
    uint32_t rows;          // first row address word
    bool background;
};
constexpr TableLayout kForeground{kForegroundTable, 24, false};
constexpr TableLayout kBackground{kBackgroundTable, 20, true};

// On entry *slot_count is the room the caller has, on return the slots selected. An empty table,
// or one that cannot be located, answers kAbsent, which read_offsets reports as kNoCapability.
int32_t open_cursor(AxisSlotCursor* c, const TableLayout& layout, int32_t axis, int32_t* slot_count, LibHandle* h,
                    uint32_t path) {
    if (*slot_count < 1) return dt::kTooSmall;
    *c = AxisSlotCursor{};
    c->h = h;
    c->path = path;
    c->table = dt::locate_data_table(layout.table, h);
    if (c->table == 0) return dt::kAbsent;
    c->standard_count = dt::fetch_one_u32(c->table + 12, h);
    if (c->standard_count == 0) return dt::kAbsent;
    c->additional_count = dt::fetch_one_u32(c->table + 16, h);
    if (c->additional_count > 0) {
        // Word 0 of the table holds the address of the additional rows, which lie in one block and
        // have no address word each.
        c->additional = dt::fetch_one_u32(c->table, h);
        if (!layout.background) {
            const uint32_t node = dt::locate_data_table(dt::kNodeConfig, h);
            if (node == 0) return dt::kAbsent;
            // Needed only to step through foreground additional rows; otherwise row_width stays
            // zero and is not used.
            c->row_width = dt::fetch_one_u32(node + kNodeAxisMaxOffset, h);
        }
    }
    return select_axis_slots(c, axis, slot_count);
}

// Standard rows are found through an address word, one every 8 bytes from layout.rows: foreground
// number 3 uses table + 24 + 24. Additional rows are computed from their base. With 7 standard
// numbers, number 9 has index 2.
int32_t read_row(AxisSlotCursor* c, const TableLayout& layout, int32_t number, int32_t* values, int32_t* decimals) {
    const uint64_t rows = static_cast<uint64_t>(c->standard_count) + c->additional_count;
    if (number < 0 || static_cast<uint64_t>(number) >= rows) return dt::kPastEnd;
    const uint32_t n = static_cast<uint32_t>(number);
    // Background additional numbers sit 8 bytes apart and the axes of one number sit `stride`
    // bytes apart, so index 2 starts at additional + 16.
    if (layout.background) {
        const uint32_t row = n < c->standard_count ? dt::fetch_one_u32(c->table + layout.rows + 8 * n, c->h)
                                                   : c->additional + (n - c->standard_count) * 8;
        const uint32_t stride = dt::fetch_one_u32(c->table + 4, c->h);
        convert_axis_reals_bg(c, row, stride, values, decimals);
        return dt::kDone;
    }
    dt::PageCursor page{};
    uint32_t row;
    if (n < c->standard_count) {
        row = dt::fetch_one_u32(c->table + layout.rows + 8 * n, c->h);
        dt::open_unpaged_cursor(&page, c->h);
    } else {
        // In the foreground a whole row of axes is stored together: with a row_width of 32, index
        // 2 starts at additional + 2 * 32 * 8 = additional + 512. These rows go through a page
        // cursor, standard ones through an unpaged one.
        row = c->additional + (n - c->standard_count) * c->row_width * 8;
        dt::open_page_cursor(&page, c->h);
    }
    convert_axis_reals(c, &page, row, values, decimals);
    return dt::kDone;
}

// `values` is laid out with `width` entries per number. On success *end becomes the last number
// read and *count the entries covered. If a row fails midway, *count holds what was done so far
// and *end is unchanged.
int16_t read_offsets(LibHandle* h, const TableLayout& layout, uint32_t start, int16_t axis, uint32_t* end,
                     uint32_t* count, ScaledValue* values) {
    frame::reset_call_context(h);
    const PathRecord* path = frame::get_path_record(h);
    const uint64_t s = path->dwCount13;
    // Summed in 64 bits so that two large counts cannot wrap. The test for s == 0 must come before
    // total - 1, which would underflow for an empty table.
    const uint64_t total = s + path->dwCount14;
    if (s == 0) return frame::kNoCapability;
    if (start > total - 1 || start > *end) return frame::kBadNumber;
    // An end past the table is cut, not refused: with 54 numbers in all, an end of 60 becomes 53.
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(*end, total - 1));
    if (axis == 0) return frame::kBadAttribute;
    // Callers count axes from 1, the cursor from 0. Any negative axis selects all axes, whereas
    // writing accepts only -1 for that.
    const int32_t slot = axis > 0 ? axis - 1 : -1;
    const uint32_t width = axis > 0 ? 1 : max_axes(h);
    const uint64_t numbers = static_cast<uint64_t>(last) - start + 1;
    // Seven numbers with a width of 8 need room for 56 entries; the check uses the end after
    // cutting.
    if (*count < width * numbers) return frame::kBadLength;

    AxisSlotCursor cursor;
    int32_t slots = static_cast<int32_t>(width);
    const int32_t opened = open_cursor(&cursor, layout, slot, &slots, h, h->wPathIndex);
    if (opened == dt::kOutOfRange) return frame::kBadAttribute;
    if (opened != dt::kDone) return frame::kNoCapability;
    // The path may have fewer axes than `width`. The output still advances by `width`, and entries
    // from `kept` up are not written, so callers should preset them.
    const uint32_t kept = std::min<uint32_t>(static_cast<uint32_t>(slots), width);

    *count = 0;
    ScaledValue* out = values;
    for (uint64_t number = start; number <= last; ++number) {
        // Cleared for each number because the cursor may stop short of `kept`; such slots then
        // read as 0 instead of the previous row's value.
        int32_t v[kMaxSlots] = {};
        int32_t d[kMaxSlots] = {};
        if (read_row(&cursor, layout, static_cast<int32_t>(number), v, d) != dt::kDone) return frame::kSystemError;
        for (uint32_t i = 0; i < kept; ++i) out[i] = ScaledValue{v[i], d[i]};
        out += width;
        *count += width;
    }
    *end = last;
    return kOk;
}

int32_t read_path_word(LibHandle* h, uint32_t path, uint32_t offset, uint32_t* word) {
    const uint32_t table = dt::locate_data_table(dt::kPathConfig, h);
    if (table == 0) return dt::kAbsent;
    *word = dt::fetch_one_u32(table + path * dt::kPathConfigStride + offset, h);
    return dt::kDone;
}

}  // namespace

// The real counts in units of 10^-8, and the attribute's bits 4 to 7 plus 2 give the decimals
// kept. For attribute 0x10 and 254000000.0, d is 3 and k is 5, giving 2540 with 3 decimals, or
// 2.540. With the unit flag set and attribute bit 0 clear, the value is also divided by 25.4 and
// gains a decimal: 1000 with 4 decimals, or 0.1000.
ScaledValue convert_real(uint64_t bits, uint32_t attribute, uint32_t unit_flag) {
    double r = std::bit_cast<double>(bits & ~uint64_t{1});
    int32_t d = static_cast<int32_t>((attribute >> 4) & 15) + 2;
    int32_t k = 8 - d;
    if (unit_flag != 0 && (attribute & 1) == 0) {
        ++d;
        --k;
        r /= 25.4;
    }
    for (int32_t i = 0; i < k; ++i) r /= 10.0;
    // Converting a double outside the int32_t range is undefined, so both ends are clamped before
    // the cast. The cast itself drops the fraction: 48.6 becomes 48.
    if (!(r >= -2147483648.0)) r = -2147483648.0;  // NaN lands here too
    if (r > 2147483647.0) r = 2147483647.0;
    return ScaledValue{static_cast<int32_t>(r), d};
}

// Fills first, last, unit_flag and, per slot, node_axis and attribute; c->h and c->path must be
// set beforehand. A negative axis selects the path's axes from 0 up, limited by *slot_count.
// Otherwise one slot is used, and an axis the path lacks answers kOutOfRange.
int32_t select_axis_slots(AxisSlotCursor* c, int32_t axis, int32_t* slot_count) {
    LibHandle* h = c->h;
    uint32_t n = 0;
    if (read_path_word(h, c->path, kPathUnitFlagOffset, &c->unit_flag) != dt::kDone) return dt::kAbsent;
    // The status can be ignored: the read above has just found the same table.
    read_path_word(h, c->path, kPathAxisCountOffset, &n);
    n = std::min(n, kMaxSlots);  // a count the cursor cannot hold is cut to what it can
    if (axis < 0) {
        *slot_count = std::min<int32_t>(*slot_count, static_cast<int32_t>(n));
        *slot_count = std::min<int32_t>(*slot_count, static_cast<int32_t>(kMaxSlots));
        c->first = 0;
        c->last = *slot_count - 1;
    } else {
        if (static_cast<uint32_t>(axis) >= n) return dt::kOutOfRange;
        *slot_count = 1;
        c->first = c->last = axis;
    }
    const uint32_t attributes = dt::locate_data_table(kAxisAttributeTable, h);
    const uint32_t map = dt::locate_data_table(dt::kAxisMap, h);
    if (attributes == 0 || map == 0) return dt::kAbsent;
    // The map holds one 4 byte word per axis and one row per path, so path 1 begins a full row
    // width after path 0.
    const uint32_t row = map + static_cast<uint32_t>(dt::get_axis_row_width(h)) * 4 * c->path;
    for (int32_t i = c->first; i <= c->last; ++i) {
        const int8_t m = static_cast<int8_t>(dt::fetch_one_u32(row + 4 * static_cast<uint32_t>(i), h) & 0xFF);
        const uint32_t slot = static_cast<uint32_t>(i - c->first);
        // A negative map byte means no node axis, and the run ends there. Lowering c->last makes
        // the converters skip the rest, while *slot_count keeps its value, so read_offsets
        // delivers zeros for those slots.
        if (m < 0) {
            c->last = i - 1;
            break;
        }
        c->node_axis[slot] = m;
        c->attribute[slot] = dt::fetch_one_u32(attributes + 4 * static_cast<uint32_t>(m), h);
    }
    return dt::kDone;
}

// The row is indexed by node axis, but the results are packed by slot, starting at 0 even when a
// single higher axis was chosen.
void convert_axis_reals(AxisSlotCursor* c, dt::PageCursor* page, uint32_t row, int32_t* values, int32_t* decimals) {
    for (int32_t i = c->first; i <= c->last; ++i) {
        const uint32_t slot = static_cast<uint32_t>(i - c->first);
        uint64_t bits = 0;
        dt::read_paged_u64(row + 8 * static_cast<uint32_t>(c->node_axis[slot]), &bits, 1, page);
        const ScaledValue v = convert_real(bits, c->attribute[slot], c->unit_flag);
        values[slot] = v.iValue;
        decimals[slot] = v.iDecimals;
    }
}

void convert_axis_reals_bg(AxisSlotCursor* c, uint32_t row, uint32_t stride, int32_t* values, int32_t* decimals) {
    for (int32_t i = c->first; i <= c->last; ++i) {
        const uint32_t slot = static_cast<uint32_t>(i - c->first);
        uint64_t bits = 0;
        // Here `row` picks the number and `stride` is the distance in bytes between axes, where
        // the foreground has a fixed 8.
        dt::fetch_u64(row + stride * static_cast<uint32_t>(static_cast<int32_t>(c->node_axis[slot])), &bits, 1, c->h);
        const ScaledValue v = convert_real(bits, c->attribute[slot], c->unit_flag);
        values[slot] = v.iValue;
        decimals[slot] = v.iDecimals;
    }
}

uint32_t max_axes(LibHandle* h) { return std::min<uint32_t>(frame::get_max_axes(h), kMaxSlots); }
uint32_t live_axes(LibHandle* h) { return std::min<uint32_t>(frame::get_path_axis_count(h), kMaxSlots); }

// Turns the caller's axis into a zero-based one and the entries per number. For -1 the axis
// becomes 0 and the width the maximum axes, not the path's count, so the caller's array has the
// same layout as in a read.
int16_t resolve_write_axis(LibHandle* h, int16_t* axis, uint32_t* width) {
    if (*axis == -1) {
        *axis = 0;
        *width = max_axes(h);
        return kOk;
    }
    // The live count of a path may exceed what a record holds: an axis past
    // the 72 slots (and its decimals) cannot be named.
    if (*axis >= 1 && static_cast<uint32_t>(*axis) <= live_axes(h)) {
        *axis = static_cast<int16_t>(*axis - 1);
        *width = 1;
        return kOk;
    }
    return frame::kBadAttribute;
}

int16_t send_offset_entries(LibHandle* h, uint16_t command, const OffsetEntry* entries, uint32_t count,
                            uint8_t flags) {
    frame::MailboxRequest r = frame::make_request(1, command, 0, 0, frame::kPayloadU32Quads, count, flags);
    // The whole block is passed on, so a short batch is padded with zeros. `count` says how many
    // entries are real and must not exceed kEntriesPerRequest.
    OffsetEntry buffer[kEntriesPerRequest] = {};
    std::memcpy(buffer, entries, std::min(count, kEntriesPerRequest) * sizeof(OffsetEntry));
    return frame::exchange_request(h, &r, buffer, sizeof buffer);
}

// A full batch is sent at once, so there is room for the next entry on every call. The result of
// that send comes back from add, and callers must check it here too.
int16_t EntryBatch::add(const OffsetEntry& e) {
    entries_[n_++] = e;
    return n_ == kEntriesPerRequest ? flush() : kOk;
}

int16_t EntryBatch::flush() {
    if (n_ == 0) return kOk;
    const uint32_t n = n_;
    // Reset before sending, so a batch that fails is dropped and not sent again by a later flush.
    // An empty batch causes no request.
    n_ = 0;
    return send_offset_entries(h_, command_, entries_, n, flags_);
}

// `pairs` must have room for kMaxSlots entries, since all are written whatever `given` is; values
// past kMaxSlots are ignored.
void make_caller_pairs(ScaledValue* pairs, const int32_t* values, uint32_t given) {
    for (uint32_t i = 0; i < kMaxSlots; ++i) {
        if (i < given) {
            const uint32_t v = static_cast<uint32_t>(values[i]);
            state::make_value_unset(&pairs[i], &v);
        } else {
            pairs[i] = ScaledValue{0, kBlankDecimals};
        }
    }
}

void store_input_range(InputRangeRecord* range, const ScaledValue& entry0, const ScaledValue& entry1, uint32_t flags) {
    range->iRangeStart = entry0.iValue;
    range->iRangeEnd = entry1.iValue;
    range->iFlags = static_cast<int32_t>(flags);
}

// Negative decimals mean the caller gave none, so the axis default applies; 0 is a genuine count
// and is kept.
uint32_t written_decimals(const ScaledValue& v, const int32_t* defaults, uint32_t axis) {
    return static_cast<uint32_t>(v.iDecimals < 0 ? defaults[axis] : v.iDecimals);
}

int16_t read_work_offsets(LibHandle* h, uint32_t start, int16_t axis, uint32_t* end, uint32_t* count,
                          ScaledValue* values) {
    return read_offsets(h, kForeground, start, axis, end, count, values);
}

int16_t read_work_offsets_bg(LibHandle* h, uint32_t start, int16_t axis, uint32_t* end, uint32_t* count,
                             ScaledValue* values) {
    return read_offsets(h, kBackground, start, axis, end, count, values);
}

// Takes the same layout and end cutting as read_offsets, but sends entries by mailbox. Requests go
// out one after another, so an error can leave earlier numbers already written.
int16_t write_work_offsets(LibHandle* h, uint32_t start, int16_t axis, uint32_t end, uint32_t count,
                           const ScaledValue* values) {
    frame::reset_call_context(h);
    const PathRecord* path = frame::get_path_record(h);
    const uint64_t s = path->dwCount13;
    const uint64_t total = s + path->dwCount14;
    if (s == 0) return frame::kNoCapability;
    if (start > total - 1 || start > end) return frame::kBadNumber;
    uint32_t width = 0;
    const int16_t resolved = resolve_write_axis(h, &axis, &width);
    if (resolved != kOk) return resolved;
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(end, total - 1));
    if (count < width * (static_cast<uint64_t>(last) - start + 1)) return frame::kBadLength;

    const uint32_t n_axes = live_axes(h);
    int32_t defaults[kMaxSlots] = {};
    // Defaults are fetched once up front, so the loop need not look them up for each number.
    for (uint32_t i = 0; i < n_axes; ++i) defaults[i] = dt::read_dt_axis_decimals(h, static_cast<int32_t>(i));

    const ScaledValue* v = values;
    uint64_t number = start;
    // `number` and `v` are captured by reference, so the second part carries on where the first
    // stopped. With s = 7 and numbers 5 to 9, the first part sends 5 and 6, the second sends 7, 8
    // and 9 as 0, 1 and 2.
    auto write_part = [&](uint64_t through, uint16_t command, uint64_t base) -> int16_t {
        EntryBatch batch(h, command, 0);
        for (; number <= through; ++number) {
            for (uint32_t j = 0; j < width; ++j, ++v) {
                // A skipped entry still moves `v` on, as the loop header advances it; otherwise
                // later values would land on the wrong axis.
                if (j >= n_axes || is_blank(*v)) continue;
                // If the maximum is one axis, -1 also gives width 1, but `axis` is then 0 and
                // names the right one.
                const uint32_t a = width > 1 ? j : static_cast<uint32_t>(axis);
                const int16_t r = batch.add(OffsetEntry{static_cast<uint32_t>(v->iValue), written_decimals(*v, defaults, a),
                                                        static_cast<uint32_t>(number - base), a});
                if (r != kOk) return r;
            }
        }
        // Sends the remainder before the command changes, as a batch carries a single command.
        return batch.flush();
    };
    if (number < s) {
        const int16_t r = write_part(std::min<uint64_t>(last, s - 1), kWriteStandard, 0);
        if (r != kOk) return r;
    }
    // Without this return, a range ending among the standard numbers would open an additional part
    // with nothing to send.
    if (last < s) return kOk;
    return write_part(last, kWriteAdditional, s);
}

int16_t read_zofs_info(LibHandle* h, int32_t* count) {
    frame::reset_call_context(h);
    const PathRecord* path = frame::get_path_record(h);
    if (path->dwCount13 == 0) return frame::kNoCapability;
    *count = static_cast<int32_t>(path->dwCount13 + path->dwCount14);
    return kOk;
}

// The answer is two groups of four words, each with value, decimals and flags in its first three.
// Both flag words are merged into one, and the outputs are set only on success.
int16_t exchange_input_range(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, ScaledValue* entry0,
                             ScaledValue* entry1, uint32_t* flags) {
    frame::MailboxRequest r = frame::make_request(0, command, a1, a2);
    uint32_t answer[8] = {};
    const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
    if (result != kOk) return result;
    *entry0 = ScaledValue{static_cast<int32_t>(answer[0]), static_cast<int32_t>(answer[1])};
    *entry1 = ScaledValue{static_cast<int32_t>(answer[4]), static_cast<int32_t>(answer[5])};
    *flags = answer[2] | answer[6];
    return kOk;
}

int16_t read_zofs_input_range(LibHandle* h, uint32_t number, int16_t axis, ScaledValue* entry0, ScaledValue* entry1,
                              uint32_t* flags) {
    frame::reset_call_context(h);
    const PathRecord* path = frame::get_path_record(h);
    const uint64_t s = path->dwCount13;
    if (s == 0) return frame::kNoCapability;
    if (number > s + path->dwCount14 - 1) return frame::kBadNumber;
    // Exactly one axis must be named; the negative form for all axes is refused here.
    if (axis < 1 || axis > frame::get_path_axis_count(h)) return frame::kBadAttribute;
    const bool standard = number < s;
    return exchange_input_range(h, standard ? kRangeStandard : kRangeAdditional, static_cast<uint32_t>(axis - 1),
                                standard ? number : static_cast<uint32_t>(number - s), entry0, entry1, flags);
}

// `width` is the entries per number exchanged with the reader or writer, `kept` how many of them
// the caller's record carries. `kept` is never the larger.
RangeShape offset_range_shape(LibHandle* h, int16_t axis) {
    const uint32_t width = axis < 0 ? std::min<uint32_t>(frame::query_max_axes(h), kMaxSlots) : 1;
    return RangeShape{width, std::min<uint32_t>(width, frame::query_max_axes_compat(h))};
}

int16_t read_range_front(LibHandle* h, int16_t first, int16_t axis, int16_t last, int16_t length, void* record,
                         RangeShape shape, RangeReader reader) {
    if (first > last) return frame::kBadNumber;
    const settings::range::Shape layout{shape.width, shape.kept, 4, kRangeHeaderBytes};
    auto read = [&](int32_t cur, int32_t end, uint32_t* count, ScaledValue* out) -> int32_t {
        // The reader may lower this copy of the end, and the change does not reach read_chunks;
        // only `count` tells it how much was delivered.
        uint32_t e = static_cast<uint32_t>(end);
        return reader(h, static_cast<uint32_t>(cur), axis, &e, count, out);
    };
    int32_t numbers = 0;
    const int16_t r = settings::range::read_chunks<ScaledValue>(layout, first, last, length, record, read, &numbers);
    if (r != kOk) return r;
    // The last number is worked out from what was read: from 5, with 49 numbers delivered, it is
    // 53 even if 60 was asked for. The header is written after success only.
    const int16_t header[3] = {first, axis, static_cast<int16_t>(first + numbers - 1)};
    std::memcpy(record, header, sizeof header);
    return kOk;
}

int16_t write_range_front(LibHandle* h, int16_t length, const void* record, RangeShape shape, RangeWriter writer) {
    // Comes before the copy, so that a record too short for its header is not read past its end.
    if (length < static_cast<int16_t>(kRangeHeaderBytes)) return frame::kBadLength;
    int16_t header[3];
    std::memcpy(header, record, sizeof header);
    const int16_t first = header[0], axis = header[1], last = header[2];
    if (first > last) return frame::kBadNumber;
    const settings::range::Shape layout{shape.width, shape.kept, 4, kRangeHeaderBytes};
    // Multiplied in 64 bits, because the span of two int16_t numbers times the axes should not
    // depend on the width of int.
    if (!settings::range::record_holds(layout, length, static_cast<int64_t>(shape.kept) * (last - first + 1)))
        return frame::kBadLength;
    auto write = [&](int32_t cur, int32_t end, uint32_t count, const ScaledValue* in) -> int32_t {
        return writer(h, static_cast<uint32_t>(cur), axis, static_cast<uint32_t>(end), count, in);
    };
    // The blank pair is one that write_work_offsets skips, so a slot filled with it leaves the
    // stored offset unchanged.
    return settings::range::write_chunks<ScaledValue>(layout, first, last, record, ScaledValue{0, kBlankDecimals},
                                                      settings::range::unset_entry, write);
}

}  // namespace workofs
