// What the command table's lines are written with: short forms of the sizes
// and conversions, the pointer view of the payloads, and the named adapters
// of the rows whose mapping takes more than a line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/frame/link.h"
#include "src/gateway/conversion.h"
#include "src/frame/remote_rows.h"
#include "src/memory/cnc_memory.h"
#include "src/programs/directory.h"
#include "src/programs/dnc.h"
#include "src/programs/execution.h"
#include "src/programs/folders.h"
#include "src/programs/mdi.h"
#include "src/programs/numbers.h"
#include "src/programs/services.h"
#include "src/macros/macros.h"
#include "src/work_offsets/mcode_groups.h"
#include "src/settings/params.h"
#include "src/macros/pcode_macros.h"
#include "src/offsets/pitch.h"
#include "src/offsets/tool_offset_info.h"
#include "src/offsets/tool_offsets.h"
#include "src/work_offsets/volumetric.h"
#include "src/work_offsets/work_offsets.h"
#include "src/work_offsets/work_shift.h"
#include "src/state/alarms.h"
#include "src/state/clock.h"
#include "src/state/commanded.h"
#include "src/state/feed_spindle.h"
#include "src/state/figures.h"
#include "src/state/five_axis.h"
#include "src/state/items.h"
#include "src/state/maintenance.h"
#include "src/state/messages.h"
#include "src/state/modal.h"
#include "src/state/names.h"
#include "src/state/nc_commands.h"
#include "src/state/operations.h"
#include "src/state/panel.h"
#include "src/state/positions.h"
#include "src/state/presets.h"
#include "src/state/program_status.h"
#include "src/state/restart.h"
#include "src/state/run_status.h"
#include "src/state/sysinfo.h"
#include "src/state/torque.h"
#include "src/tools/tools.h"
#include "src/history/history.h"

namespace gateway::rowkit {

// A payload address that converts to whatever record pointer the
// implementation takes (the executor hands both payloads 8-byte aligned).
struct P {
    uint8_t* p;
    template <typename T>
    operator T*() const {
        return reinterpret_cast<T*>(p);
    }
};

// A payload address of records of `Elem` bytes, the element size the row's
// room check counts: it converts only to a record pointer of that size, so a
// row whose implementation writes larger (or smaller) records does not build.
template <uint32_t Elem>
struct Records {
    uint8_t* p;
    template <typename T>
        requires(sizeof(T) == Elem)
    operator T*() const {
        return reinterpret_cast<T*>(p);
    }
};

inline int16_t lo(uint32_t v) { return static_cast<int16_t>(v); }
inline uint16_t ulo(uint32_t v) { return static_cast<uint16_t>(v); }
// A count that is negative taken as signed.
inline bool negative(uint32_t v) { return static_cast<int32_t>(v) < 0; }
template <typename R>
inline int16_t res(R r) {
    return static_cast<int16_t>(r);
}

constexpr SizeExpr none{};
constexpr SizeExpr fixed(uint32_t bytes) { return {SizeKind::Const, 1, bytes, false}; }
constexpr SizeExpr per(SizeKind k, uint32_t elem, uint32_t base = 0, bool is_signed = false,
                       SizeKind times = SizeKind::None, uint32_t times_base = 0) {
    return {k, elem, base, is_signed, times, times_base};
}
// The request's payload_length itself: a row that reads the whole payload
// (or whole elements of it) reads no more than that.
constexpr SizeExpr whole_payload{SizeKind::InLen, 1, 0, false};
// Element counts of payload_length / size: the conversion takes the whole
// elements that lie inside the payload, so the count is the payload length
// itself and the runner bounds it by the bytes.
constexpr SizeExpr payload_elements{SizeKind::InLen, 1, 0, false};

constexpr ConvSpec swap(uint16_t code, SizeExpr count, uint32_t at = 0) {
    return {ConvKind::Swap, code, at, count};
}
constexpr ConvSpec swap1(uint16_t code, uint32_t at = 0) { return swap(code, fixed(1), at); }
constexpr ConvSpec reals_to(SizeExpr count, uint32_t at = 0) { return {ConvKind::RealsTo, 0, at, count}; }
constexpr ConvSpec reals_from(SizeExpr count, uint32_t at = 0) { return {ConvKind::RealsFrom, 0, at, count}; }
constexpr ConvSpec no_conv{};
constexpr ConvSpec swap_if(uint16_t code, SizeExpr count, CondSpec when, uint32_t at = 0) {
    return {ConvKind::Swap, code, at, count, when, {}};
}
constexpr CondSpec a3_is(uint32_t v) { return {CondOp::Eq, SizeKind::A3, v, false}; }

// Sizes with a factor of their own.
constexpr SizeExpr per_fn(SizeFn fn, uint32_t elem = 1, uint32_t base = 0, uint32_t div = 1) {
    return {SizeKind::Fn, elem, base, false, SizeKind::None, 0, div, fn};
}
constexpr SizeExpr times_fn(SizeKind k, uint32_t elem, SizeFn fn) {
    return {k, elem, 0, false, SizeKind::Fn, 0, 1, fn};
}
// "&n = room / per" and "&n = min(asked, room / per)".
constexpr CountSpec from_room(uint32_t per, SizeExpr asked = {}) { return {asked, CountFrom::Room, fixed(per)}; }
constexpr CountSpec asked(SizeExpr n) { return {n, CountFrom::None, {}}; }
// A path (or name) in a field of `bytes` at `at` of the request payload.
constexpr TextSpec path_field(uint16_t bytes = 256, uint16_t at = 0) { return {at, bytes}; }

// The rows whose mapping takes more than one line.

// 8: values per offset number, by the path's type code and arg3 (signed).
inline uint64_t tool_offset_values(const RowCtx& c) {
    uint16_t code = 0;
    programs::read_path_type_code(c.h, &code);
    const int32_t kind = static_cast<int32_t>(c.a3);
    const bool w = code == 0x2054;
    if (kind >= 0) return 1;
    switch (kind) {
        case -1: return w ? 5 : 1;
        case -2: return w ? 9 : 2;
        case -3: return w ? 9 : 4;
        case -4: return w ? 9 : 2;
        case -5: return w ? 9 : 3;
        case -6: return w ? 9 : 5;
        case -100: return w ? 3 : 1;
        default: return w ? 9 : 1;
    }
}
// 11: one value per number, or one per axis when arg3 (signed) selects all.
inline uint64_t work_offset_values(const RowCtx& c) { return static_cast<int32_t>(c.a3) >= 0 ? 1 : c.axes; }
// 27: figures per axis for kinds 0 and 3.
inline uint64_t figure_entries(const RowCtx& c) { return ulo(c.a1) == 0 || ulo(c.a1) == 3 ? c.axes : 1; }
// 136: unit pairs per axis for kinds above 0 (signed).
inline uint64_t unit_entries(const RowCtx& c) { return lo(c.a1) > 0 ? c.axes : 1; }
// 98: the names the selection mask selects.
inline uint64_t selected_names(const RowCtx& c) {
    uint32_t bits = ulo(c.a1), n = 0;
    for (; bits != 0; bits &= bits - 1) ++n;
    return n;
}
// 39: bytes per element by arg3 (0 for the kinds that transfer nothing);
// the payload of kind 0 declares arg4's low 16 bits.
inline uint64_t link_width(const RowCtx& c) { return c.a3 == 0 ? 1 : c.a3 == 1 ? 2 : c.a3 == 2 ? 4 : 0; }
inline uint64_t link_bytes(const RowCtx& c) {
    return c.a3 == 0 ? ulo(c.a4) : link_width(c) * uint64_t{c.a4};
}
// 171 and 172: elements of 2^arg3 bytes (the shift taken modulo 32).
inline uint64_t memory_width(const RowCtx& c) { return uint64_t{1} << (c.a3 & 31); }
// 222 and 223: 4 bytes for each value from (arg1 point, arg2 axis) to (arg3
// point, arg4 axis), three values per point; worked out signed and taken to
// 32 bits, so a range that runs backwards asks for more than any room.
inline uint64_t volc_bytes(const RowCtx& c) {
    const int64_t s = 4 * (3 * (int64_t{static_cast<int32_t>(c.a3)} - static_cast<int32_t>(c.a1)) +
                           static_cast<int32_t>(c.a4) - static_cast<int32_t>(c.a2) + 1);
    return static_cast<uint32_t>(s);
}

// Counts that an operation takes as the low half of an argument (signed),
// where the row's check counts the whole argument (signed): the check counts
// the larger of the two, never below 0, so that a negative whole with a
// positive low half does not pass a payload or room of nothing. The adapter
// passes low_half_count, the check low_half_checked, of the same argument.
enum class Arg : uint8_t { A1, A2, A3, A4 };
template <Arg A>
inline uint32_t arg_of(const RowCtx& c) {
    if constexpr (A == Arg::A1) return c.a1;
    else if constexpr (A == Arg::A2) return c.a2;
    else if constexpr (A == Arg::A3) return c.a3;
    else return c.a4;
}
template <Arg A>
inline int16_t low_half_count(const RowCtx& c) {
    return lo(arg_of<A>(c));
}
template <Arg A>
inline uint64_t low_half_checked(const RowCtx& c) {
    const int32_t whole = static_cast<int32_t>(arg_of<A>(c));
    return static_cast<uint64_t>(std::max<int32_t>({whole, low_half_count<A>(c), 0}));
}

// 449: groups as arg3 counts them; 307: channels as arg1 counts them.
constexpr auto group_info_count = low_half_checked<Arg::A3>;
constexpr auto group_info_taken = low_half_count<Arg::A3>;
constexpr auto channels_checked = low_half_checked<Arg::A1>;
constexpr auto channels_taken = low_half_count<Arg::A1>;

// 27: {u32 count, k pairs {decimal places, unit}}.
inline int16_t figures(RowCtx& c) {
    uint16_t count = 0, places[state::kAxisCapacity] = {}, units[state::kAxisCapacity] = {};
    const int16_t r = state::read_figures(c.h, lo(c.a1), &count, places, units);
    if (r != 0) return r;
    c.x = static_cast<uint32_t>(figure_entries(c));
    const uint32_t count32 = count;
    std::memcpy(c.out, &count32, 4);
    for (uint32_t i = 0; i < c.x && i < state::kAxisCapacity; ++i) {
        std::memcpy(c.out + 4 + 4 * i, &places[i], 2);
        std::memcpy(c.out + 6 + 4 * i, &units[i], 2);
    }
    return r;
}

// 136: k pairs {first array's entry, second array's entry}.
inline int16_t axis_units(RowCtx& c) {
    uint16_t first[state::kAxisCapacity] = {}, second[state::kAxisCapacity] = {};
    const int16_t r = state::read_axis_data_units(c.h, lo(c.a1), first, second);
    if (r != 0) return r;
    c.x = static_cast<uint32_t>(unit_entries(c));
    for (uint32_t i = 0; i < c.x && i < state::kAxisCapacity; ++i) {
        std::memcpy(c.out + 4 * i, &first[i], 2);
        std::memcpy(c.out + 2 + 4 * i, &second[i], 2);
    }
    return r;
}

// 33: group -3 asks for -1; group -1 with 21 to 30 entries sends 21.
inline int16_t modal_gcodes(RowCtx& c) {
    const int16_t group = lo(c.a1) == -3 ? int16_t{-1} : lo(c.a1);
    const int16_t r = state::read_modal_gcodes(c.h, group, lo(c.a2), &c.n, c.out);
    if (r == 0 && static_cast<int32_t>(c.a1) == -1 && c.n >= 21 && c.n <= 30) c.n = 21;
    return r;
}

// 39 and 40: controller memory through the link, by arg3.
inline int16_t link_read(RowCtx& c) {
    switch (c.a3) {
        case 0: frame::link_read_block(c.h, ulo(c.a1), c.a2, c.out, c.a4); break;
        case 1: frame::link_read_block_u16(c.h, ulo(c.a1), c.a2, c.out, c.a4); break;
        case 2: frame::link_read_block_u32(c.h, ulo(c.a1), c.a2, c.out, c.a4); break;
        default: break;
    }
    return 0;
}
inline int16_t link_write(RowCtx& c) {
    switch (c.a3) {
        case 0: frame::link_write_block(c.h, ulo(c.a1), c.a2, c.in, c.in_len); break;
        case 1: frame::link_write_block_u16(c.h, ulo(c.a1), c.a2, c.in, c.in_len / 2); break;
        case 2: frame::link_write_block_u32(c.h, ulo(c.a1), c.a2, c.in, c.in_len / 4); break;
        default: break;
    }
    return 0;
}

// 141, 144, 147: records of 8 + 8·axes bytes; 141 (and 142) address path
// index -1 while bit 0 of arg5 is set, and leave library option 2 at 0.
template <int16_t (*Read)(LibHandle*, uint32_t*, int16_t, uint32_t*, uint32_t*, settings::ParamRangeRecord*),
          bool kOption2>
inline int16_t read_records(RowCtx& c) {
    if (kOption2) c.h->cLibOpt2 = (c.a5 & 1) != 0 ? 1 : 0;
    uint32_t first = c.a1, last = c.a2;
    const int16_t r = Read(c.h, &first, lo(c.a3), &last, &c.n, P{c.out});
    if (kOption2) c.h->cLibOpt2 = 0;
    return r;
}
template <int16_t (*Write)(LibHandle*, uint32_t, settings::ParamRangeRecord*), bool kOption2>
inline int16_t write_records(RowCtx& c) {
    if (kOption2) c.h->cLibOpt2 = (c.a5 & 1) != 0 ? 1 : 0;
    const int16_t r = Write(c.h, static_cast<uint32_t>(c.in_len / real_record_bytes(c.axes)), P{c.in});
    if (kOption2) c.h->cLibOpt2 = 0;
    return r;
}

// 222 and 223: the values of a run from (arg1 point, arg2 axis) to (arg3
// point, arg4 axis); both count a point's axes from 0, and the operations
// from 1.
inline int16_t read_volc(RowCtx& c) {
    const uint32_t range[4] = {c.a1, c.a2 + 1, c.a3, c.a4 + 1};
    uint32_t delivered = 0;
    return volumetric::read_volc_run(c.h, P{c.out}, range, c.room / 4, &delivered);
}
inline int16_t write_volc(RowCtx& c) {
    const uint32_t range[4] = {c.a1, c.a2 + 1, c.a3, c.a4 + 1};
    return volumetric::write_volc_data(c.h, P{c.in}, range);
}

// 97: the general signal count of the panel's configuration sizes the names.
inline int16_t panel_signal_names(RowCtx& c) {
    uint16_t config[2];
    const int16_t r = state::read_panel_signal_config(c.h, config);
    if (r != 0) return r;
    c.x = config[1];
    if (uint64_t{8} * c.x > c.room) return 2;  // the row's 2 -> 1: the names do not fit
    return state::read_panel_signal_names(c.h, ulo(c.a1), c.out);
}

// 98: the payload packs one name for each selected signal, lowest signal
// first; the operation takes signal i's name from slot i, so the names are
// laid out in their slots and nothing past the checked payload is read.
inline int16_t write_panel_signal_names(RowCtx& c) {
    uint8_t slots[state::kGeneralSignalsMax * state::kSignalNameBytes] = {};
    const uint16_t mask = ulo(c.a1);
    uint32_t next = 0;
    for (uint32_t i = 0; i < state::kGeneralSignalsMax; ++i) {
        if (((mask >> i) & 1u) == 0) continue;
        std::memcpy(slots + state::kSignalNameBytes * i, c.in + state::kSignalNameBytes * next++,
                    state::kSignalNameBytes);
    }
    return state::write_panel_signal_names(c.h, mask, slots);
}

// 204: the operation clears the capacity it is given, so the capacity is the
// smaller of the one asked for and the room.
inline int16_t five_axis_overlap(RowCtx& c) {
    int16_t length = lo(c.a2);
    const uint32_t capacity = ulo(c.a2) < c.room ? ulo(c.a2) : c.room;
    const int16_t r = state::read_5ax_overlap(c.h, lo(c.a1), &length, P{c.out}, capacity);
    c.x = length < 0 ? 0 : static_cast<uint32_t>(length);
    return r;
}

// 143, 146, 148, 160-162: {number before the first, number after the last,
// n records}.
template <int16_t (*Read)(LibHandle*, uint32_t, uint32_t*, settings::ParamInfo2Record*, uint32_t*, uint32_t*)>
inline int16_t read_info2(RowCtx& c) {
    c.n = c.a2;
    return Read(c.h, c.a1, &c.n, P{c.out + 8}, P{c.out}, P{c.out + 4});
}

// 168 and 170 answer the count of doubles written.
inline int16_t write_macro_doubles(RowCtx& c) {
    c.n = c.in_len / 8;
    const int16_t r = res(macros::write_macro_vars_dbl(c.h, c.a1, &c.n, P{c.in}));
    std::memcpy(c.out, &c.n, 4);
    return r;
}
inline int16_t write_pmacro_doubles(RowCtx& c) {
    c.n = c.in_len / 8;
    const int16_t r = res(macros::write_pmacro_vars_dbl(c.h, c.a1, ulo(c.a3), &c.n, P{c.in}));
    std::memcpy(c.out, &c.n, 4);
    return r;
}

// 6 and 118: the directory's first number and count pass by address; the
// entries are the rooms' elements.
constexpr uint32_t kDirectoryEntryBytes = 72;
constexpr uint32_t kDirectoryTimeEntryBytes = 88;
inline int16_t program_directory(RowCtx& c) {
    uint32_t start = c.a1;
    c.n = c.a2;
    return programs::read_program_directory(c.h, lo(c.a3), &start, &c.n, Records<kDirectoryEntryBytes>{c.out});
}
inline int16_t program_directory_times(RowCtx& c) {
    uint32_t start = c.a1;
    c.n = c.a2;
    return programs::read_program_directory_times(c.h, &start, &c.n, Records<kDirectoryTimeEntryBytes>{c.out});
}

}  // namespace gateway::rowkit

// One line of the table: the command, the row's name (NCL_ROW_NAME of the
// export and the implementation it runs, or NCL_REMOTE_ROW_NAME of a
// remote-only operation), then the row's fields in the order of RowSpec.
#define NCL_REMOTE_ROW(command, name, ...) ::gateway::RowSpec{command, name, __VA_ARGS__},
