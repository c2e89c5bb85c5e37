// Work zero offsets and the pieces the work shift, the fixture offsets and
// the interference data share with them: the axis-slot cursor over the
// controller's offset tables, the conversion of its 8-byte reals, the write
// axis, the 16-byte offset entries and the chunked range fronts.
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "nclink_work_offsets.h"
#include "src/datatables/dtaccess.h"
#include "src/frame/libhandle.h"

namespace workofs {

// Slots a cursor and a row hold: every axis of the largest path.
constexpr uint32_t kMaxSlots = 72;
// Entries of one write request.
constexpr uint32_t kEntriesPerRequest = 32;
// Bytes of pairs one range-front chunk moves.
constexpr uint32_t kChunkBytes = 3072;
constexpr uint32_t kChunkPairs = kChunkBytes / sizeof(ScaledValue);

// A pair with no caller value: the writes send no entry for it.
constexpr int32_t kBlankDecimals = INT32_MIN;
inline bool is_blank(const ScaledValue& v) { return v.iDecimals == kBlankDecimals; }

struct AxisSlotCursor {
    LibHandle* h;
    uint32_t path;
    uint32_t table;
    uint32_t additional;  // address of the additional area
    int32_t first;
    int32_t last;
    uint32_t standard_count;
    uint32_t additional_count;
    uint32_t row_width;
    uint32_t unit_flag;
    int8_t node_axis[kMaxSlots];
    uint32_t attribute[kMaxSlots];
};

// The 16-byte entry of the offset writes and of the fixture reads.
struct OffsetEntry {
    uint32_t value;
    uint32_t decimals;
    uint32_t number;
    uint32_t axis;
};
static_assert(sizeof(OffsetEntry) == 16);

// One controller real as {value, decimal places} for an axis of attribute
// `attribute` on a path whose unit flag is `unit_flag`.
ScaledValue convert_real(uint64_t bits, uint32_t attribute, uint32_t unit_flag);

// Fills the cursor's slots for `axis` (0-based, negative for all):
// 0, -1 a table absent, -2 axis not below the path's axis count.
int32_t select_axis_slots(AxisSlotCursor* c, int32_t axis, int32_t* slot_count);
// Converts the slots first..last of a row into values[0..], decimals[0..].
void convert_axis_reals(AxisSlotCursor* c, dt::PageCursor* page, uint32_t row, int32_t* values, int32_t* decimals);
void convert_axis_reals_bg(AxisSlotCursor* c, uint32_t row, uint32_t stride, int32_t* values, int32_t* decimals);

// The node's axis maximum, bounded by what the buffers hold.
uint32_t max_axes(LibHandle* h);
// The path's live axis count, bounded likewise.
uint32_t live_axes(LibHandle* h);

int16_t resolve_write_axis(LibHandle* h, int16_t* axis, uint32_t* width);
int16_t send_offset_entries(LibHandle* h, uint16_t command, const OffsetEntry* entries, uint32_t count,
                            uint8_t flags);

// Collects entries and sends them 32 at a time with one command and flags.
class EntryBatch {
   public:
    EntryBatch(LibHandle* h, uint16_t command, uint8_t flags) : h_(h), command_(command), flags_(flags) {}
    int16_t add(const OffsetEntry& e);
    int16_t flush();

   private:
    LibHandle* h_;
    uint16_t command_;
    uint8_t flags_;
    uint32_t n_ = 0;
    OffsetEntry entries_[kEntriesPerRequest] = {};
};

// Pairs of a one-number write: the caller's `given` values with their
// decimal places not given, then pairs without a value up to kMaxSlots.
void make_caller_pairs(ScaledValue* pairs, const int32_t* values, uint32_t given);
// The caller's record of an input-range query.
void store_input_range(InputRangeRecord* range, const ScaledValue& entry0, const ScaledValue& entry1, uint32_t flags);

// The decimal places a written pair carries: its own, or the axis default.
uint32_t written_decimals(const ScaledValue& v, const int32_t* defaults, uint32_t axis);

int16_t read_work_offsets(LibHandle* h, uint32_t start, int16_t axis, uint32_t* end, uint32_t* count,
                          ScaledValue* values);
int16_t read_work_offsets_bg(LibHandle* h, uint32_t start, int16_t axis, uint32_t* end, uint32_t* count,
                             ScaledValue* values);
int16_t write_work_offsets(LibHandle* h, uint32_t start, int16_t axis, uint32_t end, uint32_t count,
                           const ScaledValue* values);
int16_t read_zofs_info(LibHandle* h, int32_t* count);
int16_t read_zofs_input_range(LibHandle* h, uint32_t number, int16_t axis, ScaledValue* entry0, ScaledValue* entry1,
                              uint32_t* flags);
// Answers of the input-range requests: two 16-byte entries.
int16_t exchange_input_range(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, ScaledValue* entry0,
                             ScaledValue* entry1, uint32_t* flags);

// The range fronts: numbers first..last of `width` pairs each, of which the
// caller's record carries the first `kept`.
using RangeReader = int16_t (*)(LibHandle* h, uint32_t first, int16_t axis, uint32_t* last, uint32_t* count,
                                ScaledValue* values);
using RangeWriter = int16_t (*)(LibHandle* h, uint32_t first, int16_t axis, uint32_t last, uint32_t count,
                                const ScaledValue* values);
struct RangeShape {
    uint32_t width;
    uint32_t kept;
};
int16_t read_range_front(LibHandle* h, int16_t first, int16_t axis, int16_t last, int16_t length, void* record,
                         RangeShape shape, RangeReader reader);
int16_t write_range_front(LibHandle* h, int16_t length, const void* record, RangeShape shape, RangeWriter writer);
// The shape of the work-offset and fixture-offset range fronts.
RangeShape offset_range_shape(LibHandle* h, int16_t axis);

}  // namespace workofs
