/*
 * Reads and clears the 3-D and five-axis movement values of the handle's current path. The 3-D
 * values come by mailbox request, set 1 first and then set 2, which a controller may lack; the
 * five-axis values come from data tables and are read for set 1 behind a parameter check. Set 1's
 * axis numbers are fetched before the five-axis items, because they tell which items are empty and
 * which axis a value belongs to. Clears of both families share one request and differ in its flag
 * byte. The exported calls check the caller's pointers and do their work under the guard.
 */
#include "src/state/five_axis.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"
#include "src/state/names.h"
#include "src/state/positions.h"

namespace state {

static int16_t axis_numbers(LibHandle* h, int16_t set, uint32_t* count, uint16_t* axis);

namespace {

constexpr uint16_t kCmdAxisNumbers = 0x0027;
constexpr uint16_t kCmdToolTip = 0x0028;
constexpr uint16_t kCmdMachineOverlap = 0x0029;
constexpr uint16_t kCmdPulse = 0x002A;
constexpr uint16_t kCmdClearPulse = 0x2026;
constexpr uint8_t kFlagFiveAxisClear = 4;
constexpr uint16_t kParamFiveAxis = 9908;
constexpr uint8_t kMaskFiveAxis = 0x40;
constexpr uint16_t kNoAxis = 0xFFFF;
constexpr uint32_t kNextDistanceRoom = 48;
constexpr uint32_t kToolTipItems = 3;
constexpr uint32_t kMachineItems = 5;
constexpr uint32_t kStatusClearBit = 0x04;

using ItemReader = int32_t (*)(int32_t, int32_t, int32_t*, int32_t*, LibHandle*, int32_t);

// `count` is the caller's room in pairs and comes back as `need`, even when the exchange then
// fails. `need` must not exceed kPulsePairs, the size of the local answer, and `last` is the
// zero-based number of the last pair, so need - 1.
int16_t read_3d_values(LibHandle* h, uint16_t command, uint32_t last, uint32_t need, int16_t set, uint32_t* count,
                       uint32_t* pairs) {
    frame::reset_call_context(h);
    if (*count < need) return frame::kBadLength;
    *count = need;
    // Room for exactly the pairs asked for: a longer answer is refused by
    // the exchange instead of running past the caller's pairs.
    uint32_t answer[2 * kPulsePairs] = {};
    frame::MailboxRequest q = frame::make_request(0, command, 0, last, 0, 0, 0, static_cast<uint32_t>(set));
    const int16_t r = frame::exchange_request(h, &q, answer, 8 * need);
    if (r != frame::kOk) return r;
    // Cleared first, so that pairs beyond a shorter answer read as 0 and not as the caller's old
    // data. This happens only after a successful exchange; a failed one leaves `pairs` untouched.
    std::fill(pairs, pairs + 2 * need, 0u);
    const uint32_t n = frame::answer_records(q, 2 * sizeof(uint32_t), need);
    std::copy(answer, answer + 2 * n, pairs);
    return frame::kOk;
}

// Items of set 2 are placed after those of set 1: with 3 items per set, set 2 starts at word 6 of
// `pairs`, so the array must hold 2 * items * set words. `axis` needs at least `items` entries,
// and `count` returns the items of one set, not the total.
int16_t read_items(LibHandle* h, ItemReader reader, uint32_t items, int16_t set, uint16_t* count, const int16_t* axis,
                   uint32_t* pairs) {
    if (set < 1 || set > 2) return frame::kBadAttribute;  // the place of a set's items follows from it
    for (uint32_t k = 0; k < items; ++k) {
        uint32_t* pair = pairs + 2 * ((set - 1) * static_cast<int32_t>(items) + static_cast<int32_t>(k));
        // An empty slot is not read at all. Its decimals word is -1, which tells it apart from a
        // failed read, whose pair is 0 and 0.
        if (axis[k] < 0) {
            pair[0] = 0;
            pair[1] = 0xFFFFFFFFu;
            continue;
        }
        int32_t value = 0, decimals = 0;
        // An absent table gives a zero pair rather than whatever was there.
        if (reader(static_cast<int32_t>(k), set, &value, &decimals, h, h->wPathIndex) != dt::kDone) value = decimals = 0;
        pair[0] = static_cast<uint32_t>(value);
        // Only the low 16 bits count and their sign is carried up: 3 stays 3, while 0xFFFF becomes
        // -1 and is stored as 0xFFFFFFFF.
        pair[1] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(decimals)));
    }
    *count = static_cast<uint16_t>(items);
    return frame::kOk;
}

// One group of items whose names are fixed here and not taken from an axis. `items` tells how many
// of the three name places are filled.
struct NamedItems {
    ItemReader reader;
    uint32_t items;
    const char* names[3];
};
constexpr NamedItems kTdr = {dt::read_dt_5ax_t85, 3, {"TD", "R1", "R2"}};
constexpr NamedItems kC12 = {dt::read_dt_5ax_t86, 2, {"C1", "C2"}};
constexpr NamedItems kVrh = {dt::read_dt_5ax_t87, 3, {"VR", "H1", "H2"}};

// Places records as read_items places pairs, set 2 after set 1. A table that cannot be read still
// gives a named record with value 0 and the result kOk, so the caller cannot see the failure from
// the return code.
int16_t read_named(LibHandle* h, const NamedItems& t, int16_t set, uint16_t* count, NamedItemRecord* out) {
    if (set < 1 || set > 2) return frame::kBadAttribute;
    for (uint32_t k = 0; k < t.items; ++k) {
        NamedItemRecord& rec = out[(set - 1) * static_cast<int32_t>(t.items) + static_cast<int32_t>(k)];
        int32_t value = 0, decimals = 0;
        if (t.reader(static_cast<int32_t>(k), set, &value, &decimals, h, h->wPathIndex) != dt::kDone) value = decimals = 0;
        // Three bytes are the two letters and the closing zero.
        std::memcpy(rec.cName, t.names[k], 3);
        rec.iValue = value;
        rec.wDecimals = static_cast<int16_t>(decimals);
    }
    *count = static_cast<uint16_t>(t.items);
    return frame::kOk;
}

// Set 1's axis numbers as signed slots (negative: empty).
int16_t set1_axes(LibHandle* h, uint32_t room, int16_t* axis) {
    uint16_t numbers[kSetAxes];
    // Filled beforehand because a short mailbox answer overwrites only the entries it brings. The
    // rest stay 0xFFFF, which the cast below turns into -1, an empty slot.
    std::fill(numbers, numbers + kSetAxes, kNoAxis);
    const int16_t r = axis_numbers(h, 1, &room, numbers);
    for (uint32_t i = 0; i < kSetAxes; ++i) axis[i] = static_cast<int16_t>(numbers[i]);
    return r;
}

// The set loops of the 3-D readers: a set 2 the controller does not have
// ends the loop with set 1's result.
template <typename F>
int16_t for_both_sets(F&& each) {
    for (int16_t set = 1; set <= 2; ++set) {
        const int16_t r = each(set);
        // Only set 2 is optional; the same refusal for set 1 is returned as an error. Any other
        // failure of set 2 is returned too, although set 1's output has been written by then.
        if (set == 2 && r == frame::kNoCapability) return frame::kOk;
        if (r != frame::kOk) return r;
    }
    return frame::kOk;
}

using PairReader = int16_t (*)(LibHandle*, int16_t, uint32_t*, uint32_t*);

// `out` must have room for two records, one per set. When set 2 does not exist the call succeeds
// and out[1] keeps its old content, so a caller who needs to tell should preset it.
int16_t tool_tip_front(uint16_t handle, uint32_t flags, PairReader read, ToolTip3dRecord* out) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return frame::kBadData;
        // Only set 2's axis-number read says whether the set exists; a
        // refusal of its values ends the call like any other.
        for (int16_t set = 1; set <= 2; ++set) {
            uint32_t count = frame::query_max_axes(h);
            uint16_t axes[kSetAxes];
            std::fill(axes, axes + kSetAxes, kNoAxis);
            int16_t r = axis_numbers(h, set, &count, axes);
            if (set == 2 && r == frame::kNoCapability) return frame::kOk;
            if (r != frame::kOk) return r;
            // axis_numbers has overwritten `count` with kSetAxes, so the room is asked for again.
            // The reader answers kBadLength if it is below kSetAxes.
            count = frame::query_max_axes(h);
            uint32_t pairs[2 * kSetAxes] = {};
            r = read(h, set, &count, pairs);
            if (r != frame::kOk) return r;
            ToolTip3dRecord& rec = out[set - 1];
            for (uint32_t i = 0; i < kSetAxes; ++i) {
                rec.wAxes[i] = axes[i];
                // Only the first word of each pair is passed on; the record's values carry no
                // decimals from the second.
                rec.iValues[i] = static_cast<int32_t>(pairs[2 * i]);
            }
        }
        return frame::kOk;
    });
}

// `out` is used here for the null check alone; `fill` writes through its own capture. It runs once
// per set and only after a successful read, so an absent set 2 leaves its part of the caller's
// output unchanged.
template <typename Fill>
int16_t pulse_front(uint16_t handle, uint32_t flags, const void* out, Fill&& fill) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return frame::kBadData;
        return for_both_sets([&](int16_t set) -> int16_t {
            uint32_t count = frame::query_max_axes(h);
            uint32_t pairs[2 * kPulsePairs] = {};
            const int16_t r = read_3d_pulse(h, set, &count, pairs);
            if (r != frame::kOk) return r;
            fill(set, pairs);
            return frame::kOk;
        });
    });
}

// Item numbers of the clears, by the caller's item.
constexpr int16_t k3dClearItems[] = {0, 1, 4, 2, 3};                   // items 1 .. 5 of either set
constexpr int16_t k5dClearItems[] = {0, 1, 4, 2, 3, 6, 7, 8};          // cnc_clr5dplsmov items 1 .. 8
constexpr int16_t k5axClearItems[] = {2, 3, 4, 0, 1, 8, 6, 7};         // cnc_clr5axpls items 1 .. 8

// Shared by the two item-numbered clears, which bring their own table and their own code for a bad
// item. Both tables must keep 8 entries to match the range check. Item 1 is sent as 0 with
// k5dClearItems but as 2 with k5axClearItems; -1 goes out unchanged.
int16_t clear_5ax_item(LibHandle* h, int16_t item, const int16_t* table, int16_t refusal) {
    if (item == -1) return clear_5ax_pulse_request(h, 1, -1);
    if (item < 1 || item > 8) return refusal;
    return clear_5ax_pulse_request(h, 1, table[item - 1]);
}

struct ItemPlace {
    bool empty;  // no axis of the path: blank name, flags 0
    uint32_t index;
};
// The sign is tested before the cast, as -1 would otherwise become a huge unsigned number. With 6
// known axes, slots 0 .. 5 are valid and 6 or -1 count as empty.
ItemPlace place_of(int16_t axis, uint32_t axes) {
    if (axis < 0 || static_cast<uint32_t>(axis) >= axes) return {true, 0};
    return {false, static_cast<uint32_t>(axis)};
}

// Joins three sources by axis number: the path's axis names, the axis status words and set 1's
// items. `out` must hold 5 records for the machine items and 3 for the tool tip items. `count` is
// zeroed before the first read, so a failed call reports no records.
int16_t five_axis_items_front(uint16_t handle, uint32_t flags, bool machine, int16_t* count, FiveAxisItemRecord* out) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (count == nullptr || out == nullptr) return frame::kBadData;
        *count = 0;
        int16_t r = check_5ax_feature(h);
        if (r != frame::kOk) return r;
        uint8_t names[kAxisCapacity * kSlotBytes] = {};
        uint32_t length = sizeof names;
        r = read_axis_names(h, 0, &length, names);
        if (r != frame::kOk) return r;
        uint32_t status[kAxisCapacity] = {};
        uint32_t statuses = kAxisCapacity;
        r = read_axis_status(h, 0, -1, &statuses, status);
        if (r != frame::kOk) return r;
        int16_t axis[kSetAxes];
        r = set1_axes(h, frame::query_max_axes(h), axis);
        if (r != frame::kOk) return r;
        // Sized for the longer of the two lists, so it serves the 3 tool tip items as well.
        uint32_t pairs[2 * kMachineItems] = {};
        uint16_t n = 0;
        r = machine ? read_5ax_machine_items(h, 1, &n, axis, pairs) : read_5ax_tool_tip_items(h, 1, &n, axis, pairs);
        if (r != frame::kOk) return r;
        // The smallest of the three bounds, so that an axis accepted by place_of has both a name
        // and a status word that were really read.
        const uint32_t known = std::min({length / kSlotBytes, statuses, kAxisCapacity});
        for (uint16_t k = 0; k < n; ++k) {
            FiveAxisItemRecord& rec = out[k];
            const ItemPlace at = place_of(axis[k], known);
            std::memset(rec.cName, 0, sizeof rec.cName);
            rec.wFlags = 0;
            if (!at.empty) {
                std::memcpy(rec.cName, names + kSlotBytes * at.index, kSlotBytes);
                const uint32_t s = status[at.index];
                // Bit 0 is set when status bit 0x04 is clear or bit 0x08 is set; higher status
                // bits follow, moved down by 3. A status of 0x14 gives 0 | 2 = 2, and 0x00 gives
                // 1.
                rec.wFlags = static_cast<uint16_t>(((s & kStatusClearBit) ? 0 : 1) | (s >> 3));
            }
            rec.iValue = static_cast<int32_t>(pairs[2 * k]);
            rec.wDecimals = static_cast<uint16_t>(pairs[2 * k + 1]);
            // An empty slot of -1 is stored as 0xFFFF.
            rec.wAxis = static_cast<uint16_t>(axis[k]);
        }
        *count = static_cast<int16_t>(n);
        return frame::kOk;
    });
}

// Set 1's five machine items by axis number: for one axis (1 .. n) its
// value into out[0], for all axes (-1) each value at its axis.
int16_t place_machine_items(LibHandle* h, int16_t axis, uint32_t n, uint32_t* out) {
    // Writes only the entries that belong to an axis of the set, so callers clear `out` first; an
    // axis outside the set then reads as 0 with the result kOk.
    int16_t slots[kSetAxes];
    int16_t r = set1_axes(h, n, slots);
    if (r != frame::kOk) return r;
    uint32_t pairs[2 * kMachineItems] = {};
    uint16_t items = 0;
    if ((r = read_5ax_machine_items(h, 1, &items, slots, pairs)) != frame::kOk) return r;
    for (uint32_t k = 0; k < kMachineItems; ++k) {
        const int32_t a = slots[k];
        if (axis != -1) {
            // The caller counts axes from 1 and the slots from 0: axis 3 matches the slot that
            // holds 2. The first match ends the search.
            if (a != axis - 1) continue;
            out[0] = pairs[2 * k];
            break;
        }
        // Drops empty slots and axes beyond the caller's n entries, which would otherwise be
        // written outside `out`.
        if (a >= 0 && static_cast<uint32_t>(a) < n) out[a] = pairs[2 * k];
    }
    return frame::kOk;
}

// Axes of the executor's forms: capped at 8 in compatibility mode.
uint32_t executor_axes(LibHandle* h) {
    if (h->cLibOpt0) return std::min<uint32_t>(frame::get_path_axis_count(h), 8);
    return frame::get_max_axes(h);
}

// Turns the table readers' results into the codes of the exported calls. An absent table is the
// one case where foreground and background differ: kNotAvailable against kLinkState.
int16_t map_next_distance(int32_t d, bool foreground) {
    switch (d) {
        case dt::kDone: return frame::kOk;
        case dt::kTooSmall: return frame::kBadLength;
        case dt::kOutOfRange: return frame::kBadAttribute;
        case dt::kAbsent: return foreground ? frame::kNotAvailable : frame::kLinkState;
        default: return frame::kLinkState;
    }
}

}  // namespace

// Both roads write all the set's numbers into `axis` (kSetAxes entries); the
// count is checked on the mailbox road only, as the fronts' own arrays are
// always large enough.
static int16_t axis_numbers(LibHandle* h, int16_t set, uint32_t* count, uint16_t* axis) {
    // The data table is tried first, and any failure there falls through to the mailbox, whose
    // result is the one the caller sees. A kNoCapability for set 2, which the set loops look for,
    // therefore comes from the mailbox exchange.
    uint32_t got = kSetAxes;
    uint16_t numbers[kSetAxes] = {};
    if (dt::read_dt_3d_axis_nums(h->wPathIndex, set, &got, numbers, h) == dt::kDone) {
        std::copy(numbers, numbers + kSetAxes, axis);
        *count = kSetAxes;
        return frame::kOk;
    }
    frame::reset_call_context(h);
    *count = kSetAxes;
    uint32_t answer[kSetAxes] = {};
    frame::MailboxRequest q = frame::make_request(0, kCmdAxisNumbers, 0, kSetAxes - 1, 0, 0, 0, static_cast<uint32_t>(set));
    const int16_t r = frame::exchange_request(h, &q, answer, sizeof answer);
    if (r != frame::kOk) return r;
    const uint32_t n = frame::answer_records(q, sizeof(uint32_t), kSetAxes);
    // Entries beyond n keep what the caller put there, which is why callers in this file fill the
    // array with kNoAxis first. Narrowing keeps the low 16 bits, so 0xFFFFFFFF also ends up as
    // kNoAxis.
    for (uint32_t i = 0; i < n; ++i) axis[i] = static_cast<uint16_t>(answer[i]);
    return frame::kOk;
}

int16_t read_3d_axis_numbers(LibHandle* h, int16_t set, uint32_t* count, uint16_t* axis) {
    // A caller's array smaller than the set is refused before anything is written.
    if (*count < kSetAxes) return frame::kBadLength;
    return axis_numbers(h, set, count, axis);
}

int16_t read_3d_tool_tip(LibHandle* h, int16_t set, uint32_t* count, uint32_t* pairs) {
    return read_3d_values(h, kCmdToolTip, kSetAxes - 1, kSetAxes, set, count, pairs);
}
int16_t read_3d_machine_overlap(LibHandle* h, int16_t set, uint32_t* count, uint32_t* pairs) {
    return read_3d_values(h, kCmdMachineOverlap, kSetAxes - 1, kSetAxes, set, count, pairs);
}
int16_t read_3d_pulse(LibHandle* h, int16_t set, uint32_t* count, uint32_t* pairs) {
    return read_3d_values(h, kCmdPulse, kPulsePairs - 1, kPulsePairs, set, count, pairs);
}

// `set` and `item` are widened with their sign, so item -1 travels as 0xFFFFFFFF and not as
// 0x0000FFFF. The payload is a single pair of zero words, and `flags` alone tells a five-axis
// clear from a 3-D one.
static int16_t send_clear(LibHandle* h, int16_t set, int16_t item, uint8_t flags) {
    frame::reset_call_context(h);
    uint32_t zero[2] = {};
    frame::MailboxRequest q = frame::make_request(1, kCmdClearPulse, static_cast<uint32_t>(static_cast<int32_t>(item)), 0,
                                                  frame::kPayloadU32Pairs, 1, flags,
                                                  static_cast<uint32_t>(static_cast<int32_t>(set)));
    return frame::exchange_request(h, &q, zero, sizeof zero);
}

int16_t clear_3d_pulse_move(LibHandle* h, int16_t set, int16_t item) { return send_clear(h, set, item, 0); }
int16_t clear_5ax_pulse_request(LibHandle* h, int16_t set, int16_t item) {
    return send_clear(h, set, item, kFlagFiveAxisClear);
}

// Tells a feature that is switched off (kNoCapability) from a parameter that cannot be read
// (kControllerData). It has to come before the item readers, because they turn an unreadable table
// into zeros with kOk and would make a missing feature look like real values.
int16_t check_5ax_feature(LibHandle* h) {
    uint8_t set = 0;
    if (dt::test_prm_bit(h, kParamFiveAxis, kMaskFiveAxis, &set) != dt::kDone) return frame::kControllerData;
    return set ? frame::kOk : frame::kNoCapability;
}

// `axis` needs 3 entries here and 5 in read_5ax_machine_items; both take the slots that
// axis_numbers delivers, with negative meaning empty.
int16_t read_5ax_tool_tip_items(LibHandle* h, int16_t set, uint16_t* count, const int16_t* axis, uint32_t* pairs) {
    frame::reset_call_context(h);
    return read_items(h, dt::read_dt_5ax_t84, kToolTipItems, set, count, axis, pairs);
}
int16_t read_5ax_machine_items(LibHandle* h, int16_t set, uint16_t* count, const int16_t* axis, uint32_t* pairs) {
    frame::reset_call_context(h);
    return read_items(h, dt::read_dt_5ax_t88, kMachineItems, set, count, axis, pairs);
}
int16_t read_5ax_pulse_tdr(LibHandle* h, int16_t set, uint16_t* count, NamedItemRecord* out) {
    frame::reset_call_context(h);
    return read_named(h, kTdr, set, count, out);
}
int16_t read_5ax_pulse_c12(LibHandle* h, int16_t set, uint16_t* count, NamedItemRecord* out) {
    frame::reset_call_context(h);
    return read_named(h, kC12, set, count, out);
}
int16_t read_5ax_pulse_vrh(LibHandle* h, int16_t set, uint16_t* count, NamedItemRecord* out) {
    frame::reset_call_context(h);
    return read_named(h, kVrh, set, count, out);
}

// Fills 15 words: axis slots in 0 .. 2, tool tip items in 3 .. 5, the kC12 items in 6 and 7, a
// zero in 8, the kTdr items in 9 .. 11 and the kVrh items in 12 .. 14. Nothing is written to `out`
// until every read has succeeded.
int16_t read_5ax_manual_data(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    int16_t r = check_5ax_feature(h);
    if (r != frame::kOk) return r;
    int16_t axis[kSetAxes];
    r = set1_axes(h, executor_axes(h), axis);
    if (r != frame::kOk) return r;
    uint32_t tip[2 * kToolTipItems] = {};
    NamedItemRecord c[2] = {}, tr[3] = {}, vh[3] = {};
    uint16_t n = 0;
    if ((r = read_5ax_tool_tip_items(h, 1, &n, axis, tip)) != frame::kOk) return r;
    if ((r = read_5ax_pulse_c12(h, 1, &n, c)) != frame::kOk) return r;
    if ((r = read_5ax_pulse_tdr(h, 1, &n, tr)) != frame::kOk) return r;
    if ((r = read_5ax_pulse_vrh(h, 1, &n, vh)) != frame::kOk) return r;
    uint32_t* o = out;
    for (uint32_t k = 0; k < 3; ++k) *o++ = static_cast<uint32_t>(static_cast<int32_t>(axis[k]));
    for (uint32_t k = 0; k < 3; ++k) *o++ = tip[2 * k];
    // This group has two items where the others have three, so a zero word follows to keep the
    // next group at word 9.
    for (const NamedItemRecord& i : c) *o++ = static_cast<uint32_t>(i.iValue);
    *o++ = 0;
    for (const NamedItemRecord& i : tr) *o++ = static_cast<uint32_t>(i.iValue);
    for (const NamedItemRecord& i : vh) *o++ = static_cast<uint32_t>(i.iValue);
    return frame::kOk;
}

// `length` and `capacity` are in bytes. With 6 axes, -1 needs 24 bytes and a single axis needs 4;
// on success `length` returns that figure.
int16_t read_5ax_overlap(LibHandle* h, int16_t axis, int16_t* length, uint32_t* out, uint32_t capacity) {
    frame::reset_call_context(h);
    int16_t r = check_5ax_feature(h);
    if (r != frame::kOk) return r;
    const uint32_t n = std::min(executor_axes(h), kAxisCapacity);
    if (axis != -1 && (axis < 1 || static_cast<uint32_t>(axis) > n)) return frame::kBadAttribute;
    const uint32_t entries = axis == -1 ? n : 1;
    if (*length < static_cast<int32_t>(4 * entries) || capacity < 4 * entries) return frame::kBadLength;
    // Clears the whole room given, not just the entries in use, because place_machine_items skips
    // axes outside the set. The check above has already ruled out a negative length, so the cast
    // keeps its value.
    std::memset(out, 0, std::min<uint32_t>(static_cast<uint32_t>(*length), capacity));
    if ((r = place_machine_items(h, axis, n, out)) != frame::kOk) return r;
    *length = static_cast<int16_t>(4 * entries);
    return frame::kOk;
}

// Here `item` is a bit, not a running number: exactly one of bits 0 .. 7, or 255 for the request
// with item -1. Item 4 is bit 2 and sends k5axClearItems[2] = 4; item 3 has two bits set and is
// refused with kBadNumber.
int16_t clear_5ax_pulse(LibHandle* h, int16_t item) {
    frame::reset_call_context(h);
    const int16_t r = check_5ax_feature(h);
    if (r != frame::kOk) return r;
    if (item == 255) return clear_5ax_pulse_request(h, 1, -1);
    for (int16_t bit = 0; bit < 8; ++bit)
        if (item == (1 << bit)) return clear_5ax_pulse_request(h, 1, k5axClearItems[bit]);
    return frame::kBadNumber;
}

int16_t read_next_distance(LibHandle* h, int16_t axis, int16_t length, uint32_t* count, int32_t* values,
                           int32_t* decimals) {
    frame::reset_call_context(h);
    // The handle keeps option 5 inverted: nonzero means the option is 0.
    const auto reader = h->cLibOpt5 ? dt::read_dt_next_distance_scaled : dt::read_dt_next_distance;
    return map_next_distance(reader(axis, length, count, values, decimals, kNextDistanceRoom, h, h->wPathIndex), true);
}

int16_t read_next_distance_bg(LibHandle* h, int16_t axis, int16_t length, uint32_t* count, int32_t* values,
                              int32_t* decimals) {
    frame::reset_call_context(h);
    return map_next_distance(
        dt::read_dt_next_distance_bg(axis, length, count, values, decimals, kNextDistanceRoom, h, h->wPathIndex), false);
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rd3dtooltip(uint16_t handle, ToolTip3dRecord* out) {
    return state::tool_tip_front(handle, NCL_GUARD(cnc_rd3dtooltip), state::read_3d_tool_tip, out);
}

NCL_API int16_t cnc_rd3dmovrlap(uint16_t handle, ToolTip3dRecord* out) {
    return state::tool_tip_front(handle, NCL_GUARD(cnc_rd3dmovrlap), state::read_3d_machine_overlap, out);
}

NCL_API int16_t cnc_rd3dpulse(uint16_t handle, Pulse3dRecord* out) {
    return state::pulse_front(handle, NCL_GUARD(cnc_rd3dpulse), out, [&](int16_t set, const uint32_t* pairs) {
        // Same order as k3dClearItems, so the value at place i is the one that cnc_clr3dplsmov
        // clears as item i + 1 of that set. Change the two together.
        static constexpr int kOrder[] = {0, 1, 4, 2, 3};
        for (int i = 0; i < 5; ++i) out[set - 1].iValues[i] = static_cast<int32_t>(pairs[2 * kOrder[i]]);
    });
}

NCL_API int16_t cnc_rd3dofschg(uint16_t handle, int32_t* out) {
    return state::pulse_front(handle, NCL_GUARD(cnc_rd3dofschg), out, [&](int16_t set, const uint32_t* pairs) {
        // Takes the first word of the sixth pair, which cnc_rd3dpulse leaves out. `out` must have
        // room for two values, one per set.
        out[set - 1] = static_cast<int32_t>(pairs[2 * 5]);
    });
}

NCL_API int16_t cnc_clr3dplsmov(uint16_t handle, int16_t item) {
    return guarded(handle, NCL_GUARD(cnc_clr3dplsmov), [&](LibHandle* h) -> int16_t {
        // Set 2 is cleared only after set 1 succeeded, and its result is returned as it stands: a
        // controller without set 2 gives an error here, unlike in the read calls, although set 1
        // is already cleared.
        if (item == -1) {
            const int16_t r = state::clear_3d_pulse_move(h, 1, -1);
            return r != frame::kOk ? r : state::clear_3d_pulse_move(h, 2, -1);
        }
        if (item < 1 || item > 10) return frame::kBadData;
        const int16_t set = item <= 5 ? 1 : 2;
        // Items 6 .. 10 repeat 1 .. 5 for set 2: item 8 gives set 2 and index 7 % 5 = 2, so 4 is
        // sent.
        return state::clear_3d_pulse_move(h, set, state::k3dClearItems[(item - 1) % 5]);
    });
}

NCL_API int16_t cnc_rd5dtooltip(uint16_t handle, int16_t* count, FiveAxisItemRecord* out) {
    return state::five_axis_items_front(handle, NCL_GUARD(cnc_rd5dtooltip), false, count, out);
}

NCL_API int16_t cnc_rd5dmacmov(uint16_t handle, int16_t* count, FiveAxisItemRecord* out) {
    return state::five_axis_items_front(handle, NCL_GUARD(cnc_rd5dmacmov), true, count, out);
}

NCL_API int16_t cnc_rd5dpulse(uint16_t handle, int16_t kind, int16_t* count, NamedItemRecord* out) {
    return guarded(handle, NCL_GUARD(cnc_rd5dpulse), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || out == nullptr) return frame::kBadData;
        *count = 0;
        int16_t r = state::check_5ax_feature(h);
        if (r != frame::kOk) return r;
        int16_t axis[state::kSetAxes];
        if ((r = state::set1_axes(h, frame::query_max_axes(h), axis)) != frame::kOk) return r;
        uint16_t n = 0;
        // `out` must hold 3 records for kinds 0 and 2, and 2 for kind 1. An unknown kind is
        // refused only after the feature and axis reads, so their errors come first, and `count`
        // is left at 0.
        switch (kind) {
            case 0: r = state::read_5ax_pulse_tdr(h, 1, &n, out); break;
            case 1: r = state::read_5ax_pulse_c12(h, 1, &n, out); break;
            case 2: r = state::read_5ax_pulse_vrh(h, 1, &n, out); break;
            default: return frame::kBadData;
        }
        *count = static_cast<int16_t>(n);
        return r;
    });
}

NCL_API int16_t cnc_clr5dplsmov(uint16_t handle, int16_t item) {
    return guarded(handle, NCL_GUARD(cnc_clr5dplsmov), [&](LibHandle* h) -> int16_t {
        const int16_t r = state::check_5ax_feature(h);
        if (r != frame::kOk) return r;
        // An item outside 1 .. 8 other than -1 gives kBadData here, whereas cnc_clr5axpls gives
        // kBadNumber.
        return state::clear_5ax_item(h, item, state::k5dClearItems, frame::kBadData);
    });
}

NCL_API int16_t cnc_clr5axpls(uint16_t handle, int16_t item) {
    return guarded(handle, NCL_GUARD(cnc_clr5axpls), [&](LibHandle* h) -> int16_t {
        const int16_t r = state::check_5ax_feature(h);
        if (r != frame::kOk) return r;
        return state::clear_5ax_item(h, item, state::k5axClearItems, frame::kBadNumber);
    });
}

// Delivers the same values as read_5ax_manual_data, but in named fields and without the filler
// word, and takes the axis room from the path's axis count.
NCL_API int16_t cnc_rd5axmandt(uint16_t handle, FiveAxisManualRecord* out) {
    return guarded(handle, NCL_GUARD(cnc_rd5axmandt), [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return frame::kBadData;
        int16_t r = state::check_5ax_feature(h);
        if (r != frame::kOk) return r;
        int16_t axis[state::kSetAxes];
        if ((r = state::set1_axes(h, frame::query_path_axis_count(h), axis)) != frame::kOk) return r;
        uint32_t tip[6] = {};
        uint16_t n = 0;
        if ((r = state::read_5ax_tool_tip_items(h, 1, &n, axis, tip)) != frame::kOk) return r;
        for (int k = 0; k < 3; ++k) {
            out->wAxes[k] = static_cast<uint16_t>(axis[k]);
            out->iTable84[k] = static_cast<int32_t>(tip[2 * k]);
        }
        // Reused for all three groups, so each must be copied out before the next read. The first
        // read fills only two entries, hence the shorter loop after it.
        NamedItemRecord items[3] = {};
        if ((r = state::read_5ax_pulse_c12(h, 1, &n, items)) != frame::kOk) return r;
        for (int k = 0; k < 2; ++k) out->iTable86[k] = items[k].iValue;
        if ((r = state::read_5ax_pulse_tdr(h, 1, &n, items)) != frame::kOk) return r;
        for (int k = 0; k < 3; ++k) out->iTable85[k] = items[k].iValue;
        if ((r = state::read_5ax_pulse_vrh(h, 1, &n, items)) != frame::kOk) return r;
        for (int k = 0; k < 3; ++k) out->iTable87[k] = items[k].iValue;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rd5axovrlap(uint16_t handle, int16_t axis, int16_t length, FiveAxisOverlapRecord* out) {
    return guarded(handle, NCL_GUARD(cnc_rd5axovrlap), [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return frame::kBadData;
        int16_t r = state::check_5ax_feature(h);
        if (r != frame::kOk) return r;
        const uint32_t n = std::min<uint32_t>(frame::query_path_axis_count(h), NCL_MAX_AXES);
        if (axis != -1 && (axis < 1 || static_cast<uint32_t>(axis) > n)) return frame::kBadAttribute;
        // Four bytes are added to the values: 6 axes need 28 bytes and a single axis needs 8. The
        // length is checked before the first write to `out`.
        const uint32_t bytes = axis == -1 ? 4 * n + 4 : 8;
        if (length < static_cast<int32_t>(bytes)) return frame::kBadLength;
        std::memset(out, 0, bytes);
        // Starts at zero so that axes outside the set are reported as 0. For a single axis the
        // value is in values[0], and bytes - 4 = 4 copies just that one.
        uint32_t values[NCL_MAX_AXES] = {};
        if ((r = state::place_machine_items(h, axis, n, values)) != frame::kOk) return r;
        out->wAxis = axis;
        std::memcpy(out->iData, values, bytes - 4);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_nextdistance(uint16_t handle, int16_t axis, int16_t length, NextDistanceRecord* out) {
    return guarded(handle, NCL_GUARD(cnc_nextdistance), [&](LibHandle* h) -> int16_t {
        // Checked before the call below, which forms addresses inside the record; the reader then
        // writes its count, values and decimals straight into it.
        if (out == nullptr) return frame::kBadData;
        return state::read_next_distance(h, axis, length, &out->dwCount, out->iValues, out->iDecimals);
    });
}

NCL_API int16_t cnc_nextdistance_bg(uint16_t handle, int16_t axis, int16_t length, NextDistanceRecord* out) {
    return guarded(handle, NCL_GUARD(cnc_nextdistance_bg), [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return frame::kBadData;
        return state::read_next_distance_bg(h, axis, length, &out->dwCount, out->iValues, out->iDecimals);
    });
}

}  // extern "C"
