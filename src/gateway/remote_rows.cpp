#include "src/gateway/remote_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "src/gateway/conversion.h"
#include "src/gateway/row_kit.h"

namespace gateway {
namespace {

using namespace rowkit;

// The command table: one file of lines per family of implementations.
// Commands without a line answer 1.
constexpr RowSpec kRows[] = {
#include "src/gateway/rows_state.inc"
#include "src/gateway/rows_settings.inc"
#include "src/gateway/rows_programs.inc"
};
constexpr RemoteDispatch kDispatch = make_dispatch(kRows);

uint64_t factor(const SizeExpr& s, const RowCtx& c) {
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
    switch (s.kind) {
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
    }
    return 0;
}

// The elements of `conv` that lie inside `bytes` of the payload.
uint32_t elements_within(const ConvSpec& conv, const RowCtx& c, uint64_t bytes) {
    uint32_t count = 0;
    if (!eval_size(conv.count, c, &count)) count = std::numeric_limits<uint32_t>::max();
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
        case ConvKind::RealsFrom: return static_cast<uint32_t>(std::min<uint64_t>(count, room / kRealBytes));
        case ConvKind::RecordsTo:
        case ConvKind::RecordsFrom:
            return static_cast<uint32_t>(std::min<uint64_t>(count, room / real_record_bytes(c.axes)));
    }
    return 0;
}

// Never converts a byte past `bytes`, whatever the row's count says.
void convert(const ConvSpec& conv, const RowCtx& c, uint8_t* payload, uint64_t bytes) {
    if (conv.kind == ConvKind::None) return;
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
        case ConvKind::None: break;
    }
}

bool sends_payload(const RowSpec& row) { return row.out_len.kind != SizeKind::None; }
bool reads_input(const RowSpec& row) {
    return (row.flags & kReadsIn) != 0 || row.in_conv[0].kind != ConvKind::None ||
           row.in_conv[1].kind != ConvKind::None;
}

}  // namespace

std::span<const RowSpec> remote_rows() { return kRows; }
const RemoteDispatch& remote_dispatch() { return kDispatch; }

bool eval_size(const SizeExpr& s, const RowCtx& c, uint32_t* out) {
    const uint64_t f = factor(s, c);
    // elem and f are below 2^32 each, so the product and the sum fit 64 bits.
    const uint64_t v = uint64_t{s.base} + uint64_t{s.elem} * (s.kind == SizeKind::Const ? 0 : f);
    if (v > std::numeric_limits<uint32_t>::max()) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

int16_t run_row(const RowSpec& row, RowCtx& c, uint8_t* response_payload, uint8_t* scratch, int16_t* result,
                uint32_t* out_len) {
    *result = 0;
    *out_len = 0;
    const uint32_t room = c.room;
    uint32_t need = 0;
    if (row.in_check.kind != SizeKind::None && (!eval_size(row.in_check, c, &need) || need > c.in_len))
        return 2;
    if (row.room_check.kind != SizeKind::None && (!eval_size(row.room_check, c, &need) || need > room)) return 1;

    for (const ConvSpec& conv : row.in_conv) convert(conv, c, c.in, c.in_len);

    const bool after = (row.flags & kRoomAfterCall) != 0;
    if (after) {
        std::memset(scratch, 0, kRowScratchBytes);
        c.out = scratch;
        c.room = kRowScratchBytes;
    } else {
        c.out = response_payload;
    }
    const int16_t r = row.call(c);
    c.room = room;
    c.out = response_payload;
    if (r == 2 && (row.flags & kTwoToOne)) return 1;

    const bool send = r == 0 || (r == 2 && (row.flags & kReplyOn2)) || (row.flags & kReplyAlways);
    uint32_t len = 0;
    if (send && sends_payload(row)) {
        if (!eval_size(row.out_len, c, &len) || len > room) return 1;
        if (after) {
            if (len > kRowScratchBytes) return 1;
            std::memcpy(response_payload, scratch, len);
        }
        for (const ConvSpec& conv : row.out_conv) convert(conv, c, response_payload, len);
    }
    *result = r;
    *out_len = len;
    return (row.flags & kEnds40) ? 40 : 0;
}

uint16_t lint_rows(std::span<const RowSpec> rows) {
    for (const RowSpec& row : rows) {
        const bool room_known = row.room_check.kind != SizeKind::None || (row.flags & (kTwoToOne | kRoomAfterCall));
        if (sends_payload(row) && !room_known) return row.command;
        if (reads_input(row) && row.in_check.kind == SizeKind::None) return row.command;
        if (row.call == nullptr || row.command == 0 || row.command >= kRemoteCommandCount)
            return row.command == 0 ? 0xFFFF : row.command;
    }
    return 0;
}

}  // namespace gateway
