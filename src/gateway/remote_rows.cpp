#include "src/frame/remote_rows.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "src/servo/servo.h"
#include "src/frame/memio.h"
#include "src/maintenance/cb.h"
#include "src/maintenance/protection.h"
#include "src/sampling/sampling.h"
#include "src/gateway/conversion.h"
#include "src/gateway/row_kit.h"
#include "src/gateway/row_kit_ext.h"
#include "src/gateway/history_rows.h"
#include "src/gateway/rows_punch.h"
#include "src/state/screen.h"
#include "src/robot/robot.h"
#include "src/toollife/monitor.h"
#include "src/toollife/toollife.h"

namespace gateway {
namespace {

using namespace rowkit;

// The command table: one file of lines per family of implementations.
// Commands without a line answer 1.
constexpr RowSpec kRows[] = {
#include "src/gateway/rows_state.inc"
#include "src/gateway/rows_settings.inc"
#include "src/gateway/rows_programs.inc"
#include "src/gateway/rows_memory.inc"
#include "src/gateway/rows_tools.inc"
#include "src/gateway/rows_state_ext.inc"
#include "src/gateway/rows_settings_ext.inc"
#include "src/gateway/rows_programs_ext.inc"
#include "src/gateway/rows_boards.inc"
#include "src/gateway/rows_screen.inc"
#include "src/gateway/rows_robot.inc"
#include "src/gateway/rows_servo.inc"
#include "src/gateway/rows_toollife.inc"
#include "src/gateway/rows_maintenance.inc"
#include "src/gateway/rows_history.inc"
#include "src/gateway/rows_punch.inc"
#include "src/gateway/rows_sampling.inc"
};
// make_dispatch stops the build when one command has two rows.
constexpr RemoteDispatch kDispatch = make_dispatch(kRows);
static_assert(commands_unique(kRows), "one row per command");

uint64_t factor_of(SizeKind kind, const SizeExpr& s, const RowCtx& c) {
    auto arg = [&](uint32_t v) -> uint64_t {
        if (s.is_signed) return static_cast<int32_t>(v) < 0 ? 0 : v;
        return v;
    };
    auto lo = [&](uint32_t v) -> uint64_t {
        const uint16_t w = static_cast<uint16_t>(v);
        if (s.is_signed) return static_cast<int16_t>(w) < 0 ? 0 : w;
        return w;
    };
    auto range = [&](uint32_t first, uint32_t last) -> uint64_t {
        if (s.is_signed) {
            const int64_t d = int64_t{static_cast<int32_t>(last)} - static_cast<int32_t>(first) + 1;
            return d < 0 ? 0 : static_cast<uint64_t>(d);
        }
        return last < first ? 0 : uint64_t{last} - first + 1;
    };
    auto range_lo = [&](uint32_t first, uint32_t last) -> uint64_t {
        if (s.is_signed) {
            const int32_t d = int32_t{static_cast<int16_t>(last)} - static_cast<int16_t>(first) + 1;
            return d < 0 ? 0 : static_cast<uint64_t>(d);
        }
        const uint32_t f = first & 0xFFFFu, l = last & 0xFFFFu;
        return l < f ? 0 : uint64_t{l} - f + 1;
    };
    switch (kind) {
        case SizeKind::None: return 0;
        case SizeKind::Const: return 0;
        case SizeKind::A1: return arg(c.a1);
        case SizeKind::A2: return arg(c.a2);
        case SizeKind::A3: return arg(c.a3);
        case SizeKind::A4: return arg(c.a4);
        case SizeKind::A1lo: return lo(c.a1);
        case SizeKind::A2lo: return lo(c.a2);
        case SizeKind::A3lo: return lo(c.a3);
        case SizeKind::A4lo: return lo(c.a4);
        case SizeKind::RangeA1A2: return range(c.a1, c.a2);
        case SizeKind::RangeA2A3: return range(c.a2, c.a3);
        case SizeKind::Axes: return c.axes;
        case SizeKind::InLen: return c.in_len;
        case SizeKind::N: return c.n;
        case SizeKind::X: return c.x;
        case SizeKind::Room: return c.room;
        case SizeKind::Fn: return s.fn != nullptr ? s.fn(c) : 0;
        case SizeKind::A5: return lo(c.a5);
        case SizeKind::RangeA1loA2lo: return range_lo(c.a1, c.a2);
        case SizeKind::WrapRangeA1A2: return uint32_t(c.a2 - c.a1 + 1u);
        case SizeKind::One: return 1;
    }
    return 0;
}

// The raw value of one factor for a condition (signed values compare as such).
int64_t condition_value(const CondSpec& w, const RowCtx& c) {
    auto sv = [&](uint32_t v) -> int64_t { return w.is_signed ? int64_t{static_cast<int32_t>(v)} : int64_t{v}; };
    auto sv16 = [&](uint32_t v) -> int64_t {
        const uint16_t x = static_cast<uint16_t>(v);
        return w.is_signed ? int64_t{static_cast<int16_t>(x)} : int64_t{x};
    };
    switch (w.of) {
        case SizeKind::A1: return sv(c.a1);
        case SizeKind::A2: return sv(c.a2);
        case SizeKind::A3: return sv(c.a3);
        case SizeKind::A4: return sv(c.a4);
        case SizeKind::A1lo: return sv16(c.a1);
        case SizeKind::A2lo: return sv16(c.a2);
        case SizeKind::A3lo: return sv16(c.a3);
        case SizeKind::A4lo: return sv16(c.a4);
        case SizeKind::A5: return sv16(c.a5);
        default: {
            SizeExpr s{w.of};
            s.is_signed = w.is_signed;
            return static_cast<int64_t>(factor_of(w.of, s, c));
        }
    }
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
    return a * b;
}

uint64_t eval64(const SizeExpr& s, const RowCtx& c) {
    uint64_t v = 0;
    if (s.kind != SizeKind::Const && s.kind != SizeKind::None) {
        v = saturating_mul(s.elem, factor_of(s.kind, s, c));
        if (s.times != SizeKind::None)
            v = saturating_mul(v, uint64_t{s.times_base} + factor_of(s.times, s, c));
    }
    v = v > std::numeric_limits<uint64_t>::max() - s.base ? std::numeric_limits<uint64_t>::max() : v + s.base;
    return v / (s.div == 0 ? 1 : s.div);
}

// The element count of `conv` (UINT32_MAX when it does not fit 32 bits).
uint32_t conv_count(const ConvSpec& conv, const RowCtx& c) {
    uint32_t count = 0;
    if (!eval_size(conv.count, c, &count)) count = std::numeric_limits<uint32_t>::max();
    return count;
}

// The elements of `conv` that lie inside `bytes` of the payload.
uint32_t elements_within(const ConvSpec& conv, const RowCtx& c, uint64_t bytes) {
    const uint32_t count = conv_count(conv, c);
    if (conv.at > bytes) return 0;
    const uint64_t room = bytes - conv.at;
    switch (conv.kind) {
        case ConvKind::None: return 0;
        case ConvKind::Swap: {
            bool fits = false;
            const uint32_t fit = remote_layout_fit(conv.code, room, &fits);
            return fits ? std::min(count, fit) : 0;
        }
        case ConvKind::RealsTo:
        case ConvKind::RealsFrom:
        case ConvKind::RealsFromI32: return static_cast<uint32_t>(std::min<uint64_t>(count, room / kRealBytes));
        case ConvKind::RecordsTo:
        case ConvKind::RecordsFrom:
            return static_cast<uint32_t>(std::min<uint64_t>(count, room / real_record_bytes(c.axes)));
    }
    return 0;
}

// Records `stride` bytes apart, each converted as one element of the code,
// as far as its fields lie inside `bytes`.
void convert_strided(const ConvSpec& conv, const RowCtx& c, uint8_t* payload, uint64_t bytes) {
    const uint64_t stride = eval64(conv.stride, c);
    const uint32_t extent = remote_layout_element_extent(conv.code);
    if (stride == 0 || extent == 0 || conv.at > bytes) return;
    const uint32_t count = conv_count(conv, c);
    for (uint64_t i = 0, off = conv.at; i < count && off + extent <= bytes; ++i, off += stride)
        swap_remote_payload(conv.code, payload + off, 1);
}

// i32 values at the start of the payload become WireReals in place: from the
// last down, so no value is overwritten before it is read.
void widen_i32_to_reals(uint8_t* p, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
        int32_t v;
        std::memcpy(&v, p + 4 * size_t{i}, 4);
        put_wire_reals_from_i32(&v, p + 8 * size_t{i}, 1);
    }
}

// Never converts a byte past `bytes`, whatever the row's count says.
void convert(const ConvSpec& conv, const RowCtx& c, uint8_t* payload, uint64_t bytes) {
    if (conv.kind == ConvKind::None || !condition_holds(conv.when, c)) return;
    if (conv.kind == ConvKind::Swap && conv.stride.kind != SizeKind::None) {
        convert_strided(conv, c, payload, bytes);
        return;
    }
    uint32_t count = elements_within(conv, c, bytes);
    if (conv.kind == ConvKind::Swap) {
        bool fits = false;
        remote_layout_fit(conv.code, conv.at > bytes ? 0 : bytes - conv.at, &fits);
        if (!fits) return;
        // A layout that is not counted converts its one record: fits says it does.
    } else if (count == 0) {
        return;
    }
    uint8_t* p = payload + conv.at;
    switch (conv.kind) {
        case ConvKind::Swap: swap_remote_payload(conv.code, p, count); break;
        case ConvKind::RealsTo: convert_reals_to_wire(p, count); break;
        case ConvKind::RealsFrom: convert_reals_from_wire(p, count); break;
        case ConvKind::RecordsTo: convert_real_records_to_wire(p, count, c.axes); break;
        case ConvKind::RecordsFrom: convert_real_records_from_wire(p, count, c.axes); break;
        case ConvKind::RealsFromI32: widen_i32_to_reals(p, count); break;
        case ConvKind::None: break;
    }
}

bool sends_payload(const RowSpec& row) { return row.out_len.kind != SizeKind::None; }
bool reads_input(const RowSpec& row) {
    return (row.flags & kReadsIn) != 0 || row.in_conv[0].kind != ConvKind::None ||
           row.in_conv[1].kind != ConvKind::None;
}
bool has_text(const RowSpec& row) { return row.text.bytes != 0; }
// An input the row only converts by its payload_length, and whose
// implementation reads no more than that: nothing to check.
bool input_sized_by_payload(const RowSpec& row) {
    if ((row.flags & kReadsIn) != 0) return false;
    for (const ConvSpec& conv : row.in_conv)
        if (conv.kind != ConvKind::None && conv.count.kind != SizeKind::InLen) return false;
    return true;
}

// A NUL inside the text's field and the payload.
bool text_ends(const TextSpec& t, const RowCtx& c) {
    if (t.at >= c.in_len) return false;
    const uint32_t field = t.bytes == kTextWholePayload ? c.in_len - t.at : std::min<uint32_t>(t.bytes, c.in_len - t.at);
    return std::memchr(c.in + t.at, 0, field) != nullptr;
}

// "&n = v" before the call.
void preset_count(const CountSpec& k, RowCtx& c) {
    if (k.from == CountFrom::None && k.asked.kind == SizeKind::None) return;
    uint64_t n = k.asked.kind == SizeKind::None ? std::numeric_limits<uint64_t>::max() : eval64(k.asked, c);
    if (k.from != CountFrom::None) {
        const uint64_t per = eval64(k.per, c);
        const uint64_t bytes = k.from == CountFrom::Room ? c.room : c.in_len;
        n = std::min<uint64_t>(n, per == 0 ? 0 : bytes / per);
    }
    c.n = static_cast<uint32_t>(std::min<uint64_t>(n, std::numeric_limits<uint32_t>::max()));
}

bool size_well_formed(const SizeExpr& s) {
    if (s.kind == SizeKind::None) return s.times == SizeKind::None;
    if ((s.kind == SizeKind::Fn || s.times == SizeKind::Fn) && s.fn == nullptr) return false;
    if (s.kind == SizeKind::Const && s.times != SizeKind::None) return false;
    return true;
}

LintFinding finding(const RowSpec& row, const char* rule) {
    return {row.command == 0 ? uint16_t{0xFFFF} : row.command, row.name.export_name, row.name.implementation, rule};
}

}  // namespace

std::span<const RowSpec> remote_rows() { return kRows; }
const RemoteDispatch& remote_dispatch() { return kDispatch; }

void two_rows_for_one_command() { std::abort(); }

namespace {
std::atomic<RowCallWatch> g_row_call_watch{nullptr};
}
void set_row_call_watch(RowCallWatch watch) { g_row_call_watch.store(watch, std::memory_order_relaxed); }

bool eval_size(const SizeExpr& s, const RowCtx& c, uint32_t* out) {
    const uint64_t v = eval64(s, c);
    if (v > std::numeric_limits<uint32_t>::max()) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool condition_holds(const CondSpec& w, const RowCtx& c) {
    if (w.op == CondOp::Always) return true;
    const int64_t v = condition_value(w, c);
    const int64_t ref = w.is_signed ? int64_t{static_cast<int32_t>(w.value)} : int64_t{w.value};
    switch (w.op) {
        case CondOp::Always: return true;
        case CondOp::Eq: return v == ref;
        case CondOp::Ne: return v != ref;
        case CondOp::Ge: return v >= ref;
        case CondOp::Lt: return v < ref;
        case CondOp::AnyBit: return (static_cast<uint64_t>(v) & w.value) != 0;
    }
    return false;
}

int16_t run_row(const RowSpec& row, RowCtx& c, uint8_t* response_payload, uint8_t* scratch, int16_t* result,
                uint32_t* out_len) {
    *result = 0;
    *out_len = 0;
    const uint32_t room = c.room;
    uint32_t need = 0;
    auto input_short = [&] {
        if (row.in_check.kind != SizeKind::None && (!eval_size(row.in_check, c, &need) || need > c.in_len))
            return true;
        return has_text(row) && !text_ends(row.text, c);
    };
    // The room first, unless the row says otherwise.
    if ((row.flags & kInBeforeRoom) && input_short()) return 2;
    // The implementation gets no more room than the row checked for.
    uint32_t bound = room;
    if (row.room_check.kind != SizeKind::None) {
        if (!eval_size(row.room_check, c, &need) || need > room) return 1;
        bound = need;
    }
    if (!(row.flags & kInBeforeRoom) && input_short()) return 2;

    for (const ConvSpec& conv : row.in_conv) convert(conv, c, c.in, c.in_len);

    const bool after = (row.flags & kRoomAfterCall) != 0;
    if (after) {
        std::memset(scratch, 0, kRowScratchBytes);
        c.out = scratch;
        c.room = kRowScratchBytes;
    } else {
        // What the implementation leaves unwritten goes out as zeros, never
        // as what the caller's buffer held before.
        std::memset(response_payload, 0, bound);
        c.out = response_payload;
        c.room = bound;
    }
    preset_count(row.count, c);
    const RowCallWatch watch = g_row_call_watch.load(std::memory_order_relaxed);
    const int16_t r = watch != nullptr ? watch(row, c) : row.call(c);
    c.room = room;
    c.out = response_payload;
    if (r == 2 && (row.flags & kTwoToOne)) return 1;

    const bool send = r == 0 || (r == 2 && (row.flags & kReplyOn2)) || (row.flags & kReplyAlways);
    uint32_t len = 0;
    if (send && sends_payload(row)) {
        // Only the checked (and cleared) room may be sent.
        if (!eval_size(row.out_len, c, &len) || len > (after ? room : bound)) return 1;
        if (after) {
            if (len > kRowScratchBytes) return 1;
            // i32 values widen on the way out of the scratch.
            bool widened = false;
            for (const ConvSpec& conv : row.out_conv) {
                if (conv.kind != ConvKind::RealsFromI32 || !condition_holds(conv.when, c)) continue;
                const uint32_t n = elements_within(conv, c, len);
                std::memcpy(response_payload, scratch, len);
                put_wire_reals_from_i32(reinterpret_cast<const int32_t*>(scratch + conv.at),
                                        response_payload + conv.at, n);
                widened = true;
            }
            if (!widened) std::memcpy(response_payload, scratch, len);
        }
        for (const ConvSpec& conv : row.out_conv)
            if (!(after && conv.kind == ConvKind::RealsFromI32)) convert(conv, c, response_payload, len);
    }
    *result = r;
    *out_len = len;
    return (row.flags & kEnds40) ? 40 : 0;
}

LintFinding lint_report(std::span<const RowSpec> rows, uint16_t first, uint16_t last) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowSpec& row = rows[i];
        if (row.call == nullptr || row.command == 0 || row.command < first || row.command > last)
            return finding(row, "no implementation or no command number");
        if (row.name.implementation.empty()) return finding(row, "names no implementation");
        for (size_t j = 0; j < i; ++j)
            if (rows[j].command == row.command) return finding(row, "a second row for one command");
        const bool room_from_count = row.count.from == CountFrom::Room;
        const bool room_known = row.room_check.kind != SizeKind::None || room_from_count ||
                                (row.flags & (kTwoToOne | kRoomAfterCall));
        if (sends_payload(row) && !room_known) return finding(row, "a payload without a room check");
        if (reads_input(row) && row.in_check.kind == SizeKind::None && !has_text(row) &&
            row.count.from != CountFrom::InLen && !input_sized_by_payload(row))
            return finding(row, "reads the request payload without an in check");
        for (const SizeExpr* s : {&row.in_check, &row.room_check, &row.out_len, &row.count.asked, &row.count.per})
            if (!size_well_formed(*s)) return finding(row, "a size that is not well formed");
        if (row.count.from != CountFrom::None && row.count.per.kind == SizeKind::None)
            return finding(row, "a count from the bytes without a size per element");
        if (row.room_check.kind == SizeKind::Const && row.out_len.kind == SizeKind::Const &&
            row.out_len.base > row.room_check.base)
            return finding(row, "a payload larger than its room check");
        for (int k = 0; k < 4; ++k) {
            const bool input = k < 2;
            const ConvSpec& conv = input ? row.in_conv[k] : row.out_conv[k - 2];
            if (conv.kind == ConvKind::None) continue;
            if (!size_well_formed(conv.count) || !size_well_formed(conv.stride))
                return finding(row, "a conversion count that is not well formed");
            if (conv.when.op != CondOp::Always && conv.when.of == SizeKind::None)
                return finding(row, "a condition on nothing");
            if (input && conv.kind == ConvKind::RealsFromI32) return finding(row, "i32 values widen only on output");
            if (input && conv.kind == ConvKind::Swap && (conv.code == 33 || conv.code == 61))
                return finding(row, "a tagged layout on input");
            if (conv.stride.kind != SizeKind::None &&
                (conv.kind != ConvKind::Swap || remote_layout_element_extent(conv.code) == 0))
                return finding(row, "a stride on a conversion without elements");
            if (!input && !sends_payload(row)) return finding(row, "an output conversion without a payload");
        }
    }
    return {};
}

uint16_t lint_rows(std::span<const RowSpec> rows, uint16_t first, uint16_t last) {
    return lint_report(rows, first, last).command;
}

}  // namespace gateway
