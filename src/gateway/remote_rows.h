// The command rows of the remote executor. A row is declarative: which
// implementation runs (a captureless adapter that maps the record's fields to
// its arguments), which sizes the request payload and the response room must
// have, how the payloads are converted, and a few flags. One runner applies
// every row, so the bounds rules hold for all of them: no row reads past the
// request payload or writes past the response room.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "src/frame/libhandle.h"

namespace gateway {

constexpr uint16_t kRemoteCommandCount = 630;  // entries 0..629; 0 is never a command
constexpr uint32_t kRowScratchBytes = 3008;

// What a row's adapter sees: the converted header, both payloads and the
// values the row keeps between its checks, its call and its reply.
struct RowCtx {
    LibHandle* h;
    uint32_t a1, a2, a3, a4;
    uint16_t a5;
    uint8_t* in;
    uint32_t in_len;   // the request's payload_length
    uint8_t* out;      // the response payload (scratch for rows checked after the call)
    uint32_t room;     // the bytes `out` may take
    uint16_t axes;     // the node's axes per path
    uint32_t n, x;     // the row's in/out counts (&n, &x)
};

// A size (or count): base + elem * f, f taken from the record or from the
// row's counts after the call. Computed in 64 bits: a size that does not fit
// 32 bits fails every check.
enum class SizeKind : uint8_t {
    None,       // no size (no check, no payload)
    Const,      // base
    A1, A2, A3, A4,
    A1lo, A2lo, A3lo, A4lo,
    RangeA1A2,  // a2 - a1 + 1 (0 when a2 < a1)
    RangeA2A3,
    Axes,
    InLen,      // payload_length
    N, X,       // the row's counts, as they are when the size is taken
};
struct SizeExpr {
    SizeKind kind = SizeKind::None;
    uint32_t elem = 1;
    uint32_t base = 0;
    bool is_signed = false;  // the argument is an i32 (a negative one gives 0)
};

enum class ConvKind : uint8_t {
    None,
    Swap,         // swap_remote_payload with `code`
    RealsTo,      // LocalReal -> WireReal
    RealsFrom,    // WireReal -> LocalReal
    RecordsTo,    // real records of 8 + 8 * axes bytes
    RecordsFrom,
};
struct ConvSpec {
    ConvKind kind = ConvKind::None;
    uint16_t code = 0;
    uint32_t at = 0;   // offset into the payload
    SizeExpr count;    // elements
};

enum RowFlags : uint16_t {
    kTwoToOne = 1,       // the implementation's 2 (capacity from the room) ends the batch with 1
    kReplyOn2 = 2,       // the payload is sent also when the result is 2
    kReplyAlways = 4,    // the payload is sent whatever the result
    kRoomAfterCall = 8,  // output into zeroed scratch, room checked after the call
    kEnds40 = 16,        // the row ends the batch with 40
    kReadsIn = 32,       // the implementation reads the request payload itself
};

struct RowSpec {
    uint16_t command;
    int16_t (*call)(RowCtx&);
    SizeExpr in_check;    // request payload must hold this (else 2)
    SizeExpr room_check;  // response room must hold this before the call (else 1)
    ConvSpec in_conv[2];  // before the call
    ConvSpec out_conv[2]; // after a call whose payload is sent
    SizeExpr out_len;     // the response payload's bytes
    uint16_t flags;
};

// Command numbers whose records run the row of another number.
struct SharedRow {
    uint16_t command;
    uint16_t row_of;
};
inline constexpr SharedRow kSharedRows[] = {{112, 103}, {113, 104}, {116, 109}};

using RemoteDispatch = std::array<const RowSpec*, kRemoteCommandCount>;

constexpr RemoteDispatch make_dispatch(std::span<const RowSpec> rows) {
    RemoteDispatch d{};
    for (const RowSpec& r : rows)
        if (r.command > 0 && r.command < kRemoteCommandCount) d[r.command] = &r;
    for (const SharedRow& s : kSharedRows) d[s.command] = d[s.row_of];
    return d;
}

// The library's rows (the command tables fill them) and their dispatch.
std::span<const RowSpec> remote_rows();
const RemoteDispatch& remote_dispatch();

// A size evaluated against a row's context: false when it does not fit 32 bits.
bool eval_size(const SizeExpr& s, const RowCtx& c, uint32_t* out);

// Runs one row: the checks, the conversions and the call. Returns 0 with
// *result and *out_len set (the payload written at c.out, which the runner
// points at `response_payload`), or the executor code that ends the batch.
int16_t run_row(const RowSpec& row, RowCtx& c, uint8_t* response_payload, uint8_t* scratch, int16_t* result,
                uint32_t* out_len);

// Table lint: every row that answers with a payload has a room check, 2 -> 1
// or scratch output; every row that reads its request payload has an in
// check. Gives the first offending command, or 0.
uint16_t lint_rows(std::span<const RowSpec> rows);

}  // namespace gateway
