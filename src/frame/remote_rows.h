// The command rows of the remote executors. A row is declarative: which
// implementation runs (a captureless adapter that maps the record's fields to
// its arguments), which sizes the request payload and the response room must
// have, how the payloads are converted, and a few flags. One runner applies
// every row, of the CNC records and of the PMC records alike, so the bounds
// rules hold for all of them: no row reads past the request payload or writes
// past the response room.
//
// How a line uses each part (the fields in the order of RowSpec):
//
//   {24, NCL_ROW_NAME(cnc_sysinfo, state::read_sysinfo),
//    [](RowCtx& c) { return state::read_sysinfo(c.h, reinterpret_cast<SystemInfoRecord*>(c.out)); },
//    {}, {SizeKind::Const, 1, 18}, {}, {ConvSpec{ConvKind::Swap, 11, 0, {SizeKind::Const, 1, 1}}},
//    {SizeKind::Const, 1, 18}, 0},
//
// - name: NCL_ROW_NAME(export, implementation) names the export in brackets
//   and the function its capability row names; both are checked by the
//   compiler (the implementation must be declared) and by the row tests.
//   A row whose Part names no export: NCL_REMOTE_ROW_NAME(state::write_axis_values_2002);
//   so does a row that runs only a part of its export's implementation
//   ("G-code part of cnc_modal", "unit part of cnc_rdaxisdata"). The row
//   test holds every named export's capability row to the same
//   implementation name.
// - Two factors: "8·(arg2 − arg1 + 1)·k" is {RangeA1A2, 8, 0, false, SizeKind::Fn, 0, 1, k_of_row8},
//   "(arg4 + 16)·arg2" is {A2, 1, 0, false, A4, 16}, "(8 + 8·axes)·n" is
//   {N, 8, 0, false, Axes, 1}: base + elem·f(kind)·(times_base + f(times)) / div.
//   SizeKind::Fn takes its factor from `fn(c)` (a k table that the adapter
//   calls as well, so check and call agree).
// - A count from the room or the request ("&n = room/8", "n = min(range,
//   room/(8 + 8·axes))", "n = payload_length/8"): the row's `count`, which the
//   runner sets into c.n before the call: {asked, from, per} gives
//   n = min(asked, bytes(from) / per); {{}, CountFrom::Room, {Const, 1, 8}}
//   is room/8, {{RangeA1A2}, CountFrom::Room, {Axes, 8, 8}} is 141's count.
//   The adapter passes &c.n; out_len and the conversions then use N.
// - A conversion chosen by a condition: each ConvSpec may carry `when`; one
//   that does not hold is skipped. 35 is
//   {ConvSpec{Swap, 16, 0, {N}, {CondOp::Ge, SizeKind::A4, 33}, {A4, 1, 16}},
//    ConvSpec{Swap, 15, 0, {N}, {CondOp::Lt, SizeKind::A4, 33}, {A4, 1, 16}}}:
//   the last part, `stride`, steps by the record size arg4 + 16 instead of
//   the layout's element size, and never converts past the records.
// - "i32 to WireReal × n" (51, 88, 89): ConvSpec{ConvKind::RealsFromI32, 0, 0, {N}} in
//   out_conv; the adapter writes n i32 at c.out (kRoomAfterCall gives it the
//   zeroed scratch), the runner widens them into WireReals in the response.
// - The room an implementation gets: with a room check, c.room is the checked
//   size (never the whole budget), so a capacity taken from c.room cannot
//   reach past what the row asked for.
// - A text ("a NUL inside the payload or its 256-byte field", else 2): the
//   row's `text`: {0, 256} for a path field at the start of in, {0, kTextWholePayload}
//   for a text that is the whole payload. It counts as an in-check.
// - The checks run room first, then in and text; kInBeforeRoom turns that
//   round for the rows that test the request first (175, 229).
// - The trailing fields (count, text) default to none and may be left out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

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
    uint32_t room;     // the bytes `out` may take: the room check's size when the row has one
    uint16_t axes;     // the node's axes per path
    uint32_t n, x;     // the row's in/out counts (&n, &x); n preset by the row's count
};

// A size (or count): base + elem * f(kind) * g / div, with g = 1 when `times`
// is None, else times_base + f(times); f taken from the record, the room or
// the row's counts (as they are when the size is taken). Computed in 64 bits
// without wrap-around: a size that does not fit 32 bits fails every check.
enum class SizeKind : uint8_t {
    None,       // no size (no check, no payload); as `times`: no second factor
    Const,      // base
    A1, A2, A3, A4,
    A1lo, A2lo, A3lo, A4lo,
    RangeA1A2,  // a2 - a1 + 1 (0 when a2 < a1)
    RangeA2A3,
    Axes,
    InLen,      // payload_length
    N, X,       // the row's counts, as they are when the size is taken
    // Added for the command tables:
    Room,           // the response room (before any bound)
    Fn,             // fn(c)
    A5,
    RangeA1loA2lo,  // a2.lo - a1.lo + 1 (0 when a2.lo < a1.lo)
    WrapRangeA1A2,  // (a2 - a1 + 1) mod 2^32, as the PMC records count
    One,            // 1 (as a factor)
};
using SizeFn = uint64_t (*)(const RowCtx&);
struct SizeExpr {
    SizeKind kind = SizeKind::None;
    uint32_t elem = 1;
    uint32_t base = 0;
    bool is_signed = false;  // the arguments are i32 / i16 (a negative one gives 0)
    SizeKind times = SizeKind::None;
    uint32_t times_base = 0;
    uint32_t div = 1;        // 0 counts as 1
    SizeFn fn = nullptr;     // the factor of SizeKind::Fn
};

// A condition on one factor of the record (is_signed: taken as i32 / i16).
enum class CondOp : uint8_t { Always, Eq, Ne, Ge, Lt, AnyBit };
struct CondSpec {
    CondOp op = CondOp::Always;
    SizeKind of = SizeKind::None;
    uint32_t value = 0;
    bool is_signed = false;
};

enum class ConvKind : uint8_t {
    None,
    Swap,         // swap_remote_payload with `code`
    RealsTo,      // LocalReal -> WireReal
    RealsFrom,    // WireReal -> LocalReal
    RecordsTo,    // real records of 8 + 8 * axes bytes
    RecordsFrom,
    // Added for the command tables:
    RealsFromI32, // i32 values -> WireReal (output only: 4 bytes each in, 8 out)
};
struct ConvSpec {
    ConvKind kind = ConvKind::None;
    uint16_t code = 0;
    uint32_t at = 0;   // offset into the payload
    SizeExpr count;    // elements
    CondSpec when = {};   // the conversion runs only when this holds
    SizeExpr stride = {}; // Swap only: records this many bytes apart, each one element of `code`
};

enum RowFlags : uint16_t {
    kTwoToOne = 1,       // the implementation's 2 (capacity from the room) ends the batch with 1
    kReplyOn2 = 2,       // the payload is sent also when the result is 2
    kReplyAlways = 4,    // the payload is sent whatever the result
    kRoomAfterCall = 8,  // output into zeroed scratch, room checked after the call
    kEnds40 = 16,        // the row ends the batch with 40
    kReadsIn = 32,       // the implementation reads the request payload itself
    kInBeforeRoom = 64,  // the in and text checks run before the room check (175, 229)
};

// Which export a row stands for and which implementation it calls.
struct RowName {
    std::string_view export_name;     // empty for a remote-only operation
    std::string_view implementation;  // as its capability row names it: "state::read_sysinfo"
};
// The implementation must be a declared function (not an overload set).
#define NCL_ROW_NAME(export_name, impl) \
    ::gateway::RowName { #export_name, (static_cast<void>(&impl), #impl) }
#define NCL_REMOTE_ROW_NAME(impl) \
    ::gateway::RowName { {}, (static_cast<void>(&impl), #impl) }

// "&n = v": n = min(asked, bytes(from) / per); asked None: no limit but
// the bytes; from None: n = asked. Both None: the runner leaves n at 0.
enum class CountFrom : uint8_t { None, Room, InLen };
struct CountSpec {
    SizeExpr asked = {};
    CountFrom from = CountFrom::None;
    SizeExpr per = {};
};

// A text the row reads: a NUL must lie within `bytes` bytes from `at` of the
// request payload (and inside the payload), else the executor returns 2.
constexpr uint16_t kTextWholePayload = 0xFFFF;
struct TextSpec {
    uint16_t at = 0;
    uint16_t bytes = 0;  // 0: no text
};

struct RowSpec {
    uint16_t command;
    RowName name;
    int16_t (*call)(RowCtx&);
    SizeExpr in_check;    // request payload must hold this (else 2)
    SizeExpr room_check;  // response room must hold this before the call (else 1)
    ConvSpec in_conv[2];  // before the call
    ConvSpec out_conv[2]; // after a call whose payload is sent
    SizeExpr out_len;     // the response payload's bytes
    uint16_t flags;
    CountSpec count = {};
    TextSpec text = {};
};

// Command numbers whose records run the row of another number.
struct SharedRow {
    uint16_t command;
    uint16_t row_of;
};
inline constexpr SharedRow kSharedRows[] = {{112, 103}, {113, 104}, {116, 109}};

// Not constexpr: reached during constant evaluation, it stops the build.
void two_rows_for_one_command();

// True when no command number has two rows.
// The CNC commands are looked up in a table, so that the check stays
// linear as the rows grow; larger command numbers are compared pairwise.
constexpr bool commands_unique(std::span<const RowSpec> rows) {
    std::array<bool, kRemoteCommandCount> seen{};
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint16_t c = rows[i].command;
        if (c < kRemoteCommandCount) {
            if (seen[c]) return false;
            seen[c] = true;
            continue;
        }
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (rows[j].command == c) return false;
    }
    // A shared number runs its partner's row: a row of its own is a second one.
    for (const SharedRow& s : kSharedRows)
        if (seen[s.command]) return false;
    return true;
}

using RemoteDispatch = std::array<const RowSpec*, kRemoteCommandCount>;

// A table with two rows for one command does not build (in a constant
// initializer); at run time the later row is refused the same way.
constexpr RemoteDispatch make_dispatch(std::span<const RowSpec> rows) {
    RemoteDispatch d{};
    std::array<bool, kRemoteCommandCount> taken{};
    for (const RowSpec& r : rows) {
        if (r.command == 0 || r.command >= kRemoteCommandCount) continue;
        if (taken[r.command]) two_rows_for_one_command();
        taken[r.command] = true;
        d[r.command] = &r;
    }
    for (const SharedRow& s : kSharedRows) {
        // A row of its own for a shared command would be replaced unseen.
        if (taken[s.command]) two_rows_for_one_command();
        d[s.command] = d[s.row_of];
    }
    return d;
}

// The library's rows (the command tables fill them) and their dispatch.
std::span<const RowSpec> remote_rows();
const RemoteDispatch& remote_dispatch();

// A size evaluated against a row's context: false when it does not fit 32 bits.
bool eval_size(const SizeExpr& s, const RowCtx& c, uint32_t* out);
bool condition_holds(const CondSpec& w, const RowCtx& c);

// A watch on the rows' calls (the fuzzing harness's): when one is set,
// run_row hands it each call, with c.out and c.room the area and room the row
// was given, and the watch runs row.call itself. None is set in the library.
using RowCallWatch = int16_t (*)(const RowSpec& row, RowCtx& c);
void set_row_call_watch(RowCallWatch watch);

// Runs one row: the checks, the conversions and the call. Returns 0 with
// *result and *out_len set (the payload written at c.out, which the runner
// points at `response_payload`), or the executor code that ends the batch.
int16_t run_row(const RowSpec& row, RowCtx& c, uint8_t* response_payload, uint8_t* scratch, int16_t* result,
                uint32_t* out_len);

// Table lint: every row that answers with a payload has a room check, a count
// from the room, 2 -> 1 or scratch output; every row that reads its request
// payload has an in check or a text check; sizes, counts, conditions and
// conversions are well formed; every row names its implementation; no
// command has two rows. The first finding, or command 0.
struct LintFinding {
    uint16_t command = 0;
    std::string_view export_name;
    std::string_view implementation;
    const char* rule = "";
};
// Command numbers outside [first, last] are findings too (the PMC records'
// table has its own range).
LintFinding lint_report(std::span<const RowSpec> rows, uint16_t first = 1, uint16_t last = kRemoteCommandCount - 1);
// The first offending command of lint_report, or 0.
uint16_t lint_rows(std::span<const RowSpec> rows, uint16_t first = 1, uint16_t last = kRemoteCommandCount - 1);

}  // namespace gateway
