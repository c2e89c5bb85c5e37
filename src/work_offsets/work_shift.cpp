// The work coordinate shift of lathe paths: two sets, two banks each, read
// from controller memory and written as one run of offset entries.
#include <algorithm>
#include <cstring>

#include "nclink_work_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/work_offsets/work_offsets.h"

namespace workofs {
namespace {

using frame::kOk;

// Carries the shift values between controller memory and the caller's record. An exported function
// hands a reader or writer to read_wksft_core or write_wksft_core, which runs it inside
// frame::guarded. Reads locate a data table, pick the axis slots with an AxisSlotCursor and
// convert the controller's reals; writes go out as offset entries through an EntryBatch. The inner
// functions work on pairs of value and decimal places in buffers of kMaxSlots, while the caller's
// record carries the integer values alone. Axis numbers count from 1 in the exports and from 0 in
// slots and entries, and a negative axis stands for all axes.
constexpr uint32_t kShiftTable = 93;
constexpr uint32_t kShiftTableBg = 122;
constexpr uint32_t kBankTable = 170;
constexpr uint32_t kBankOffset = 10;
// Compared with the 16-bit bank number in the bank table; a match makes a second-bank read end as
// absent.
constexpr uint16_t kNoSecondBank = 0xFFFF;
constexpr uint32_t kSetAddress[2] = {4, 12};  // shft, sfms
constexpr uint16_t kWriteCommand[2] = {0x2073, 0x20E8};
constexpr uint16_t kRangeCommand = 0x107B;
constexpr uint8_t kFlagSecondBank = 0x20;
constexpr uint8_t kFlagOption2048 = 0x40;
constexpr uint16_t kSelectorDetail = 100;

using ShiftReader = int16_t (*)(LibHandle*, uint16_t selector, uint16_t axis, uint32_t* count, ScaledValue* values);
using ShiftWriter = int16_t (*)(LibHandle*, uint16_t selector, uint16_t axis, uint32_t count,
                                const ScaledValue* values);

// Kind codes 0 shft, 1 sfms, 2 and 3 the same in the second bank.
int32_t read_work_shift_slots(uint32_t kind, int32_t axis, int32_t* slot_count, int32_t* values, int32_t* decimals,
                              LibHandle* h, uint32_t path) {
    const uint32_t table = dt::locate_data_table(kShiftTable, h);
    if (table == 0) return dt::kAbsent;
    // The low bit of kind picks the set: kinds 0 and 2 take the address stored at table + 4, kinds
    // 1 and 3 the one at table + 12.
    uint32_t base = dt::fetch_one_u32(table + kSetAddress[kind & 1], h);
    AxisSlotCursor c{};
    c.h = h;
    c.path = path;
    // The cursor needs its handle and path before this call. A failure passes up unchanged,
    // because read_wksft_values tells an axis out of range from an absent table.
    const int32_t r = select_axis_slots(&c, axis, slot_count);
    if (r != dt::kDone) return r;
    if (kind >= 2) {
        const uint32_t banks = dt::locate_data_table(kBankTable, h);
        if (banks == 0) return dt::kAbsent;
        const uint16_t bank = dt::fetch_one_u16(banks + kBankOffset, h);
        if (bank == kNoSecondBank) return dt::kAbsent;
        // The bank number counts 8-byte reals from the set's first one: bank 24 moves the base by
        // 192 bytes.
        base += 8u * bank;
    }
    dt::PageCursor page{};
    dt::open_unpaged_cursor(&page, h);
    convert_axis_reals(&c, &page, base, values, decimals);
    return dt::kDone;
}

// The background table holds the row's address in its first word and the stride in the second.
// There is no set or bank to choose here, and the conversion takes the stride in place of a page
// cursor.
int32_t read_work_shift_slots_bg(int32_t axis, int32_t* slot_count, int32_t* values, int32_t* decimals, LibHandle* h,
                                 uint32_t path) {
    const uint32_t table = dt::locate_data_table(kShiftTableBg, h);
    if (table == 0) return dt::kAbsent;
    const uint32_t base = dt::fetch_one_u32(table, h);
    const uint32_t stride = dt::fetch_one_u32(table + 4, h);
    AxisSlotCursor c{};
    c.h = h;
    c.path = path;
    const int32_t r = select_axis_slots(&c, axis, slot_count);
    if (r != dt::kDone) return r;
    convert_axis_reals_bg(&c, base, stride, values, decimals);
    return dt::kDone;
}

// Kind -1: the background set.
int16_t read_wksft_values(LibHandle* h, int32_t kind, uint16_t selector, uint16_t axis_word, uint32_t* count,
                          ScaledValue* values) {
    frame::reset_call_context(h);
    if (frame::get_path_kind_code(h) != frame::kKindCodeT) return frame::kNotAvailable;
    // The axis travels as an unsigned word but is signed: 0xFFFF is -1 and asks for all axes. Zero
    // names no axis and is refused.
    const int16_t axis = static_cast<int16_t>(axis_word);
    if (axis == 0) return frame::kBadAttribute;
    // Axis 3 becomes slot 2; every negative axis becomes -1, the cursor's code for all.
    const int32_t slot = axis > 0 ? axis - 1 : -1;
    const uint32_t width = axis > 0 ? 1 : max_axes(h);
    // On entry count is the caller's room in pairs. It is tested before it is cleared, so a
    // refusal here leaves it as it was, while later failures leave it at 0.
    if (*count < width) return frame::kBadLength;
    *count = 0;
    int32_t v[kMaxSlots] = {};
    int32_t d[kMaxSlots] = {};
    int32_t slots = static_cast<int32_t>(width);
    int32_t r;
    // The background set has no banks, so the selector is not looked at on this branch.
    if (kind < 0) {
        r = read_work_shift_slots_bg(slot, &slots, v, d, h, h->wPathIndex);
    } else {
        if (selector > 1) return frame::kBadData;
        // Selector 1 adds 2 to the kind: sfms, kind 1, becomes 3, which keeps its set bit and
        // turns on the bank step.
        r = read_work_shift_slots(static_cast<uint32_t>(kind) + (selector == 1 ? 2 : 0), slot, &slots, v, d, h,
                                  h->wPathIndex);
    }
    // An axis beyond the path is the caller's mistake; any other failure means the data is absent
    // and is reported as a missing capability.
    if (r == dt::kOutOfRange) return frame::kBadAttribute;
    if (r != dt::kDone) return frame::kNoCapability;
    // Only slots that were selected are stored, yet count reports the full width. With 5 slots and
    // a width of 32, pairs 0 to 4 are set, the others keep the caller's contents and count becomes
    // 32. read_wksft_steps therefore passes zeroed pairs.
    for (uint32_t i = 0; i < static_cast<uint32_t>(slots) && i < width; ++i) values[i] = ScaledValue{v[i], d[i]};
    *count = width;
    return kOk;
}

// Sends one entry for each pair that has a value. The kind indexes kWriteCommand, so it must be 0
// or 1; unlike the read, it has no background form.
int16_t write_wksft_values(LibHandle* h, uint32_t kind, uint16_t selector, uint16_t axis_word, uint32_t count,
                           const ScaledValue* values) {
    frame::reset_call_context(h);
    if (frame::get_path_kind_code(h) != frame::kKindCodeT) return frame::kNotAvailable;
    int16_t axis = static_cast<int16_t>(axis_word);
    uint32_t width = 0;
    // The axis is passed by address and may come back changed. From here on it serves as an index
    // into defaults and as the entry's axis, on the same footing as the 0-based i.
    const int16_t resolved = resolve_write_axis(h, &axis, &width);
    if (resolved != kOk) return resolved;
    if (count < width) return frame::kBadLength;
    if (selector > 1) {
        // The detail number goes with the refusal of the selector; the read refuses the same
        // selector without one.
        h->DetailError.wNumber = kSelectorDetail;
        return frame::kBadData;
    }
    const uint32_t n_axes = live_axes(h);
    // The width can exceed the axes the path has: a width of 32 on a path of 5 axes looks at 5
    // pairs.
    const uint32_t n = std::min(width, n_axes);
    int32_t defaults[kMaxSlots] = {};
    // Pairs built by make_caller_pairs carry no decimal places of their own, so written_decimals
    // falls back on these per-axis defaults.
    for (uint32_t i = 0; i < n_axes; ++i) defaults[i] = dt::read_dt_axis_decimals(h, static_cast<int32_t>(i));
    uint8_t flags = selector == 1 ? kFlagSecondBank : 0;
    // The two flags combine: selector 1 with the option set sends 0x60.
    if (h->cLibOpt2048 != 0) flags |= kFlagOption2048;
    // A path of more than 32 axes goes in several requests of 32 entries.
    EntryBatch batch(h, kWriteCommand[kind], flags);
    for (uint32_t i = 0; i < n; ++i) {
        // A skipped pair leaves no gap to fill, since each entry names its own axis.
        if (is_blank(values[i])) continue;
        const uint32_t a = width > 1 ? i : static_cast<uint32_t>(axis);
        // The value keeps its bit pattern in the unsigned field, so -1 travels as 0xFFFFFFFF. The
        // entry number stays 0 because a shift has no number.
        const int16_t r = batch.add(
            OffsetEntry{static_cast<uint32_t>(values[i].iValue), written_decimals(values[i], defaults, a), 0, a});
        if (r != kOk) return r;
    }
    // Sends what is still collected; a write for 5 axes never fills a batch of 32 and leaves only
    // here.
    return batch.flush();
}

}  // namespace

// This and the next four functions fix the kind, so that all readers share the ShiftReader
// signature and all writers ShiftWriter, as the core functions require.
int16_t read_wkcdshft(LibHandle* h, uint16_t s, uint16_t a, uint32_t* c, ScaledValue* v) {
    return read_wksft_values(h, 0, s, a, c, v);
}
int16_t read_wkcdsfms(LibHandle* h, uint16_t s, uint16_t a, uint32_t* c, ScaledValue* v) {
    return read_wksft_values(h, 1, s, a, c, v);
}
int16_t read_wkcdshft_bg(LibHandle* h, uint16_t s, uint16_t a, uint32_t* c, ScaledValue* v) {
    return read_wksft_values(h, -1, s, a, c, v);
}
int16_t write_wkcdshft(LibHandle* h, uint16_t s, uint16_t a, uint32_t c, const ScaledValue* v) {
    return write_wksft_values(h, 0, s, a, c, v);
}
int16_t write_wkcdsfms(LibHandle* h, uint16_t s, uint16_t a, uint32_t c, const ScaledValue* v) {
    return write_wksft_values(h, 1, s, a, c, v);
}

namespace {

int16_t read_wksft_steps(LibHandle* h, uint16_t selector, int16_t axis, int16_t length, WksftRecord* record,
                         ShiftReader reader) {
    const int32_t path_axes = frame::query_path_axis_count(h);
    // Only the upper bound is tested here. Zero and negative axes go on to the reader, which
    // refuses the first and takes the second as all axes.
    if (axis > path_axes) return frame::kBadAttribute;
    if (record == nullptr) return frame::kBadData;
    ScaledValue pairs[kMaxSlots] = {};
    uint32_t count = std::min<uint32_t>(frame::query_max_axes(h), kMaxSlots);
    const int16_t r = reader(h, selector, static_cast<uint16_t>(axis), &count, pairs);
    if (r != kOk) return r;
    // A single axis gives k = 1 and needs a length of 8; all axes on a path of 5 give k = 5 and
    // need 24, the 4 bytes ahead of the values included.
    const uint32_t k = std::min<uint32_t>(count, static_cast<uint32_t>(path_axes));
    // The length is tested after the read, so errors from the reader take precedence over a bad
    // length. The record is still untouched at this point. The sign is tested first because a
    // negative length would turn into a huge unsigned one.
    if (length < 0 || static_cast<uint32_t>(length) < 4 + 4 * k) return frame::kBadLength;
    for (uint32_t i = 0; i < k; ++i) record->iValues[i] = pairs[i].iValue;
    record->wAxis = axis;
    return kOk;
}

int16_t read_wksft_core(uint16_t handle, uint32_t flags, uint16_t selector, int16_t axis, int16_t length,
                        WksftRecord* record, ShiftReader reader) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        return read_wksft_steps(h, selector, axis, length, record, reader);
    });
}

int16_t write_wksft_core(uint16_t handle, uint32_t flags, uint16_t selector, int16_t length,
                         const WksftRecord* record, ShiftWriter writer) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        // The write takes its axis from the record, so the null test has to come first.
        const int16_t axis = record->wAxis;
        const int32_t path_axes = frame::query_path_axis_count(h);
        if (axis > path_axes) return frame::kBadAttribute;
        // The writer compares count with its full width, while k is what the record must supply.
        // With a maximum of 32 and 5 path axes, count is 32, k is 5 and the length must be at
        // least 24.
        const uint32_t count = axis < 0 ? std::min<uint32_t>(frame::query_max_axes(h), kMaxSlots) : 1;
        const uint32_t k = axis < 0 ? std::min<uint32_t>(static_cast<uint32_t>(path_axes), kMaxSlots) : 1;
        if (length < 0 || static_cast<uint32_t>(length) < 4 + 4 * k) return frame::kBadLength;
        ScaledValue pairs[kMaxSlots];
        make_caller_pairs(pairs, record->iValues, k);  // no pair beyond the caller's values is sent
        return writer(h, selector, static_cast<uint16_t>(axis), count, pairs);
    });
}

}  // namespace

// Takes one axis from 1 to the path's count, with no form for all axes, and sends it counted from
// 0.
int16_t read_wksft_input_range(LibHandle* h, int16_t axis, ScaledValue* entry0, ScaledValue* entry1,
                               uint32_t* flags) {
    frame::reset_call_context(h);
    if (axis < 1 || axis > frame::get_path_axis_count(h)) return frame::kBadAttribute;
    return exchange_input_range(h, kRangeCommand, static_cast<uint32_t>(axis - 1), 0, entry0, entry1, flags);
}

}  // namespace workofs

using workofs::read_wksft_core;
using workofs::write_wksft_core;

extern "C" {

// The form without a selector reads the first bank.
NCL_API int16_t cnc_rdwkcdshft(uint16_t handle, int16_t axis, int16_t length, WksftRecord* record) {
    return read_wksft_core(handle, NCL_GUARD(cnc_rdwkcdshft), 0, axis, length, record, workofs::read_wkcdshft);
}
NCL_API int16_t cnc_rdwkcdshft2(uint16_t handle, int16_t axis, int16_t length, int16_t selector,
                                WksftRecord* record) {
    // A negative selector becomes a large word, -1 turning into 65535, and is refused along with
    // everything above 1.
    return read_wksft_core(handle, NCL_GUARD(cnc_rdwkcdshft2), static_cast<uint16_t>(selector), axis, length, record,
                           workofs::read_wkcdshft);
}
// Differs from cnc_rdwkcdshft2 only in the place of the selector among the arguments.
NCL_API int16_t cnc_rdwkcdshft3(uint16_t handle, int16_t selector, int16_t axis, int16_t length,
                                WksftRecord* record) {
    return read_wksft_core(handle, NCL_GUARD(cnc_rdwkcdshft3), static_cast<uint16_t>(selector), axis, length, record,
                           workofs::read_wkcdshft);
}
NCL_API int16_t cnc_rdwkcdsfms(uint16_t handle, int16_t axis, int16_t length, WksftRecord* record) {
    return read_wksft_core(handle, NCL_GUARD(cnc_rdwkcdsfms), 0, axis, length, record, workofs::read_wkcdsfms);
}
NCL_API int16_t cnc_rdwkcdsfms2(uint16_t handle, int16_t axis, int16_t length, int16_t selector,
                                WksftRecord* record) {
    return read_wksft_core(handle, NCL_GUARD(cnc_rdwkcdsfms2), static_cast<uint16_t>(selector), axis, length, record,
                           workofs::read_wkcdsfms);
}
NCL_API int16_t cnc_rdwkcdsfms3(uint16_t handle, int16_t selector, int16_t axis, int16_t length,
                                WksftRecord* record) {
    return read_wksft_core(handle, NCL_GUARD(cnc_rdwkcdsfms3), static_cast<uint16_t>(selector), axis, length, record,
                           workofs::read_wkcdsfms);
}
// No axis argument here: the write exports find it in the record.
NCL_API int16_t cnc_wrwkcdshft(uint16_t handle, int16_t length, const WksftRecord* record) {
    return write_wksft_core(handle, NCL_GUARD(cnc_wrwkcdshft), 0, length, record, workofs::write_wkcdshft);
}
NCL_API int16_t cnc_wrwkcdshft2(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record) {
    return write_wksft_core(handle, NCL_GUARD(cnc_wrwkcdshft2), static_cast<uint16_t>(selector), length, record,
                            workofs::write_wkcdshft);
}
NCL_API int16_t cnc_wrwkcdshft3(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record) {
    return write_wksft_core(handle, NCL_GUARD(cnc_wrwkcdshft3), static_cast<uint16_t>(selector), length, record,
                            workofs::write_wkcdshft);
}
NCL_API int16_t cnc_wrwkcdsfms(uint16_t handle, int16_t length, const WksftRecord* record) {
    return write_wksft_core(handle, NCL_GUARD(cnc_wrwkcdsfms), 0, length, record, workofs::write_wkcdsfms);
}
NCL_API int16_t cnc_wrwkcdsfms2(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record) {
    return write_wksft_core(handle, NCL_GUARD(cnc_wrwkcdsfms2), static_cast<uint16_t>(selector), length, record,
                            workofs::write_wkcdsfms);
}
NCL_API int16_t cnc_wrwkcdsfms3(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record) {
    return write_wksft_core(handle, NCL_GUARD(cnc_wrwkcdsfms3), static_cast<uint16_t>(selector), length, record,
                            workofs::write_wkcdsfms);
}
// The 0 fills the selector's place in the shared signature; the background read ignores it.
NCL_API int16_t cnc_rdwkcdshft_bg(uint16_t handle, int16_t axis, int16_t length, WksftRecord* record) {
    return read_wksft_core(handle, NCL_GUARD(cnc_rdwkcdshft_bg), 0, axis, length, record, workofs::read_wkcdshft_bg);
}

NCL_API int16_t cnc_wksft_rnge(uint16_t handle, int16_t axis, InputRangeRecord* range) {
    return frame::guarded(handle, NCL_GUARD(cnc_wksft_rnge), [&](LibHandle* h) -> int16_t {
        if (range == nullptr) return frame::kBadData;
        ScaledValue e0{}, e1{};
        uint32_t flags = 0;
        const int16_t r = workofs::read_wksft_input_range(h, axis, &e0, &e1, &flags);
        // The caller's range is filled only on success and keeps its contents after an error.
        if (r == frame::kOk) workofs::store_input_range(range, e0, e1, flags);
        return r;
    });
}

}  // extern "C"
