// What the command table's lines are written with: short forms of the sizes
// and conversions, the pointer view of the payloads, the declarations of the
// implementations that keep no header of their own, and the named adapters
// of the rows whose mapping takes more than a line.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/gateway/remote_rows.h"
#include "src/programs/cnc_memory.h"
#include "src/programs/directory.h"
#include "src/programs/dnc.h"
#include "src/programs/execution.h"
#include "src/programs/folders.h"
#include "src/programs/mdi.h"
#include "src/programs/numbers.h"
#include "src/programs/services.h"
#include "src/settings/macros.h"
#include "src/settings/params.h"
#include "src/settings/pcode_macros.h"
#include "src/settings/pitch.h"
#include "src/settings/tool_offset_info.h"
#include "src/settings/tool_offsets.h"
#include "src/settings/work_offsets.h"
#include "src/state/alarms.h"
#include "src/state/clock.h"
#include "src/state/commanded.h"
#include "src/state/feed_spindle.h"
#include "src/state/figures.h"
#include "src/state/five_axis.h"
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

struct VolcRangeRecord;

namespace mgroups {
struct MgrpEntry;
int16_t read_mgrp_data(LibHandle* h, uint32_t first, uint32_t* count, MgrpEntry* entries);
int16_t write_mgrp_data(LibHandle* h, uint32_t first, uint32_t count, const int32_t* values);
}  // namespace mgroups

namespace volumetric {
int16_t read_volc_data(LibHandle* h, int32_t* values, const uint32_t range[3], uint32_t capacity,
                       uint32_t* delivered);
int16_t write_volc_data(LibHandle* h, const int32_t* values, const uint32_t range[4]);
int16_t read_volccomp(LibHandle* h, int32_t words[3]);
}  // namespace volumetric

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

inline int16_t lo(uint32_t v) { return static_cast<int16_t>(v); }
inline uint16_t ulo(uint32_t v) { return static_cast<uint16_t>(v); }
template <typename R>
inline int16_t res(R r) {
    return static_cast<int16_t>(r);
}

constexpr SizeExpr none{};
constexpr SizeExpr fixed(uint32_t bytes) { return {SizeKind::Const, 1, bytes, false}; }
constexpr SizeExpr per(SizeKind k, uint32_t elem, uint32_t base = 0, bool is_signed = false) {
    return {k, elem, base, is_signed};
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

// The rows whose mapping takes more than one line.

// 97: the general signal count of the panel's configuration sizes the names.
inline int16_t panel_signal_names(RowCtx& c) {
    uint16_t config[2];
    const int16_t r = state::read_panel_signal_config(c.h, config);
    if (r != 0) return r;
    c.x = config[1];
    if (uint64_t{8} * c.x > c.room) return 2;  // the row's 2 -> 1: the names do not fit
    return state::read_panel_signal_names(c.h, ulo(c.a1), c.out);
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
// count is the implementation's 16-bit one.
inline int16_t program_directory(RowCtx& c) {
    uint32_t top = c.a1;
    int16_t count = lo(c.a2);
    const int16_t r = programs::read_program_directory_dated_records(c.h, lo(c.a3), &top, &count, P{c.out}, 3);
    c.n = count < 0 ? 0 : static_cast<uint32_t>(count);
    return r;
}
inline int16_t program_directory_times(RowCtx& c) {
    uint32_t top = c.a1;
    int16_t count = lo(c.a2);
    const int16_t r = programs::read_program_directory_time_records(c.h, &top, &count, P{c.out});
    c.n = count < 0 ? 0 : static_cast<uint32_t>(count);
    return r;
}

}  // namespace gateway::rowkit

// One line of the table: the command, the export whose implementation the
// row runs (or the remote-only operation's name), then the row's fields.
#define NCL_REMOTE_ROW(command, name, ...) ::gateway::RowSpec{command, __VA_ARGS__},
