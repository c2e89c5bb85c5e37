// Tool life: the writes of groups and tool entries. Every change is a
// request; where a write compares, the present value is read directly first
// and only what differs is sent.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/list_chunks.h"
#include "src/tools/common.h"
#include "src/toollife/toollife.h"

namespace toollife {
namespace {

using detail::CodeMap;
using detail::map_code;
using frame::reader_path;

// Request codes of the writes. They are sent with class 1, except kCmdClearCounts, which goes with
// class 0.
constexpr uint16_t kCmdLife = 0x2032;
constexpr uint16_t kCmdCount = 0x2033;
constexpr uint16_t kCmdCountType = 0x2034;
constexpr uint16_t kCmdLength = 0x2035;
constexpr uint16_t kCmdRadius = 0x2036;
constexpr uint16_t kCmdInfo = 0x2037;
constexpr uint16_t kCmdToolNumber = 0x2038;
constexpr uint16_t kCmdDeleteGroup = 0x2039;
constexpr uint16_t kCmdInsert = 0x203A;
constexpr uint16_t kCmdDeleteTool = 0x203B;
constexpr uint16_t kCmdNewGroup = 0x203C;
constexpr uint16_t kCmdWords = 0x2121;
constexpr uint16_t kCmdValues = 0x2122;
constexpr uint16_t kCmdClearCounts = 0x10B0;

// Added to the write flags when the key of a request is an entry index; without it the key is a
// tool number.
constexpr uint8_t kByIndex = 0x80;
constexpr uint16_t kStatusDone = 22;  // 0x10B0: nothing to clear; entry writes: nothing to change
constexpr uint16_t kStatusEntryEnd = 6;
constexpr uint16_t kStatusGroup = 24;
constexpr uint16_t kStatusRefused = 9;
// The 0x01 bit of parameter 6805 makes the limit for count type 1 ten times larger in
// write_tlife_groups.
constexpr uint16_t kPrmLimits = 6805;
constexpr uint8_t kLimit60000 = 0x01;

// Present values: -6 gives 3, -4 and -3 give 4, -1 gives 6.
constexpr CodeMap kPresentCodes = {frame::kNoCapability, frame::kBadAttribute, frame::kBadAttribute,
                                   frame::kBadNumber};

// The parts of the controller's answer that some callers need beside the result code, to tell a
// harmless refusal from a real one or to fill in the detail error.
struct Answer {
    uint16_t status = 0;
    int16_t word1 = 0;
};

// One tool-life request: `n` u32 values of `type` (1, or 6 for one group of four).
int16_t send(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a3, uint16_t type,
             const uint32_t* values, uint32_t n, uint8_t flags, Answer* answer = nullptr) {
    // Values are copied here first, so the caller's data stays unchanged and may be shorter than
    // the full request buffer.
    uint32_t buffer[kWordsPerRequest] = {};
    // For the four-word type `n` counts groups of four, so n = 1 carries 4 words.
    const uint32_t words = type == frame::kPayloadU32Quads ? 4 * n : n;
    // Must come before the copy, which would otherwise run past the buffer.
    if (words > kWordsPerRequest) return frame::kBadLength;
    // Requests without payload pass a null `values`, so the copy is skipped for them.
    if (words > 0) std::copy_n(values, words, buffer);
    frame::MailboxRequest r = frame::make_request(cls, command, a1, 0, type, n, flags, a3);
    const int16_t result = frame::exchange_request(h, &r, buffer, sizeof buffer);
    // Filled after failures too, because the refusal status is what callers look at then.
    if (answer != nullptr) {
        answer->status = r.wAnswerStatus;
        answer->word1 = r.wAnswerWord1;
    }
    return result;
}

// The form most writes use: class 1 and a single value, with the group as first argument and the
// tool number, entry index or 0 as key.
int16_t send_one(LibHandle* h, uint16_t command, uint32_t group, uint32_t key, uint32_t value, uint8_t flags,
                 Answer* answer = nullptr) {
    return send(h, 1, command, group, key, frame::kPayloadU32, &value, 1, flags, answer);
}

// Group numbers travel as 16-bit words: a larger maximum is no count the
// range writes may follow (the readers refuse it alike).
constexpr uint32_t kMaxGroups = 0x7FFF;

// The common start of the writes: the group maximum (none: 6).
int16_t group_max(LibHandle* h, uint32_t* max) {
    // The writes call this helper before anything else, so the reset happens before a detail error
    // is set or a request sent.
    frame::reset_call_context(h);
    *max = 0;
    // A maximum of 0 counts as a missing function, just like a failed read.
    if (dt::read_dt_tlife_group_max(max, h, reader_path(h)) != dt::kDone || *max == 0) return frame::kNoCapability;
    // Refusing larger maxima here means a group number that passed the range check also fits a
    // signed 16-bit word.
    if (*max > kMaxGroups) return frame::kControllerData;
    return frame::kOk;
}

// The number of tool entries a group can hold; a failed read is reported as a missing function.
int16_t entries_per_group(LibHandle* h, uint32_t* n) {
    return dt::read_dt_tlife_tool_max(n, h, reader_path(h)) == dt::kDone ? frame::kOk : frame::kNoCapability;
}

// A group's present life, count and count type (0 or 1), and tool count.
int16_t present_group(LibHandle* h, uint32_t group, dt::ToolLifeReadRecord* r) {
    // Read in one call, so that the write compares against values taken together. The key is 0
    // because no entry field is selected.
    const int32_t c = dt::read_dt_tlife_group_sel(static_cast<int32_t>(group), 0,
                                                  dt::kTlToolCount | dt::kTlLife | dt::kTlCount | dt::kTlCountType, r,
                                                  h, reader_path(h));
    return map_code(c, kPresentCodes);
}
// The table's type 2 becomes 1 and everything else 0, the form in which callers give the type;
// compare against this, not against wCountType.
uint32_t count_type_of(const dt::ToolLifeReadRecord& r) { return r.wCountType == 2 ? 1 : 0; }

// The group value of one group, when the path has group values.
bool read_group_value(LibHandle* h, uint32_t group, uint32_t* value) {
    // A failure of whatever kind gives false, which makes the callers skip their check against the
    // group value.
    int16_t g = static_cast<int16_t>(group), l = g;
    return read_tlife_group_values(h, &g, &l, value, 1) == frame::kOk;
}

// The entry items of the writes, in the order they are sent.
struct EntryItem {
    // Request code of the item, paired with the position of its value in a four-word tool record.
    uint16_t command;
    uint32_t word;  // of ToolLifeToolData
};
// The tool number must stay last: write_tlife_tool addresses the entry by its old number, and
// after a change of number the remaining requests would no longer find it.
constexpr EntryItem kEntryItems[] = {
    {kCmdLength, 1}, {kCmdRadius, 2}, {kCmdInfo, 3}, {kCmdToolNumber, 0}};
constexpr uint32_t kInfoWord = 3;

// Decides whether an item needs a request. kKeep means leave alone, an equal value needs nothing,
// and information 1 is sent even if it is already 1.
bool differs(const EntryItem& item, uint32_t wanted, uint32_t present) {
    if (wanted == kKeep) return false;
    // Information word 1 is always sent: the controller restarts the entry's life with it.
    if (item.word == kInfoWord && wanted == 1) return true;
    return wanted != present;
}

// What an entry read's codes mean to the writes: -3 is 3 when the group holds no entries.
int16_t entry_code(LibHandle* h, uint32_t group, int32_t code) {
    // Only a position past the end is ambiguous; other codes need no second read.
    if (code != dt::kPastEnd) return map_code(code, kPresentCodes);
    // The tool count tells the two cases apart: in an empty group the group number is at fault, in
    // a filled one the entry or tool asked for.
    dt::ToolLifeReadRecord r{};
    const int32_t c =
        dt::read_dt_tlife_group_sel(static_cast<int32_t>(group), 0, dt::kTlToolCount, &r, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kPresentCodes);
    return r.dwToolCount == 0 ? frame::kBadNumber : frame::kBadAttribute;
}

// Reads the tool count alone. The insert functions compare it with the entries per group to find a
// full group and to choose the key.
int16_t tool_count(LibHandle* h, uint32_t group, uint32_t* count) {
    dt::ToolLifeReadRecord r{};
    const int32_t c =
        dt::read_dt_tlife_group_sel(static_cast<int32_t>(group), 0, dt::kTlToolCount, &r, h, reader_path(h));
    if (c != dt::kDone) return map_code(c, kPresentCodes);
    *count = r.dwToolCount;
    return frame::kOk;
}

// The single group items: the present value compared, the request sent.
struct GroupItem {
    // `field` picks the present value to compare with, and value_check asks for the test against
    // the group value.
    uint16_t command;
    uint16_t field;  // select mask bit
    bool value_check;
};
// Only the life is tested against the group value; count and count type are written without it.
constexpr GroupItem kLifeItem = {kCmdLife, dt::kTlLife, true};
constexpr GroupItem kCountItem = {kCmdCount, dt::kTlCount, false};
constexpr GroupItem kCountTypeItem = {kCmdCountType, dt::kTlCountType, false};

// Shared path of the life, count and count type writes: range, present value, optional check,
// compare, request. An item that already has the value costs reads but sends nothing.
int32_t write_group_item(LibHandle* h, const GroupItem& item, uint16_t group, uint32_t value) {
    uint32_t max = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if (group == 0 || group > max) return frame::kBadNumber;
    dt::ToolLifeReadRecord present{};
    // Doubles as the test that the group can be read at all; its failure is returned before
    // anything is sent.
    r = present_group(h, group, &present);
    if (r != frame::kOk) return r;
    if (item.value_check) {
        uint32_t v = 0;
        // The life may not fall below the group value: with a group value of 50, a life of 40 is
        // refused with detail 1 and a life of 50 passes. This runs before the compare, so an
        // unchanged life is tested as well.
        if (read_group_value(h, group, &v) && v > value) {
            frame::set_detail_error(h, 1, 0);
            return frame::kBadData;
        }
    }
    // Must match the field named in the item table; anything that is neither life nor count is
    // taken as the count type.
    const uint32_t now = item.field == dt::kTlLife    ? present.dwLife
                         : item.field == dt::kTlCount ? present.dwCount
                                                      : count_type_of(present);
    if (value == now) return frame::kOk;
    return send_one(h, item.command, group, 0, value, detail::write_flags(h));
}

// The single entry items by tool number or by entry index.
struct SingleItem {
    // Describes one item of a tool entry and how its key is read; both the table read and the
    // request follow by_index.
    uint16_t command;
    uint16_t field;
    bool by_index;
};

// Reads the one field selected, compares it and sends a request if needed. `key` is a tool number
// or an entry index, depending on the item.
int32_t write_single_item(LibHandle* h, const SingleItem& item, uint32_t group, uint32_t key, uint32_t value) {
    uint32_t max = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if (group == 0 || group > max) return frame::kBadNumber;
    // The read has to interpret the key the same way as the request; otherwise the value of a
    // different entry would be compared.
    const uint16_t mask = item.field | (item.by_index ? dt::kTlByEntryNumber : 0);
    dt::ToolLifeReadRecord present{};
    r = map_code(dt::read_dt_tlife_group_sel(static_cast<int32_t>(group), key, mask, &present, h, reader_path(h)),
                 kPresentCodes);
    if (r != frame::kOk) return r;
    // Has to name the same field as the mask; the last branch is the entry state, used for the
    // information.
    const uint32_t now = item.field == dt::kTlEntryWord8    ? present.dwEntryWord8
                         : item.field == dt::kTlEntryWord10 ? present.dwEntryWord10
                                                            : present.dwEntryState;
    // By tool number, key 0 asks the controller for its current tool: what
    // was read need not be what it changes.
    if (value == now && (item.by_index || key != 0)) return frame::kOk;
    // The index bit is added to the session's write flags, in step with the mask used for the
    // read.
    const uint8_t flags = static_cast<uint8_t>(detail::write_flags(h) + (item.by_index ? kByIndex : 0));
    return send_one(h, item.command, group, key, value, flags);
}

// Three items, each in a form keyed by tool number and one keyed by entry. The wrappers further
// down differ only in the row they pass.
constexpr SingleItem kLengthByTool = {kCmdLength, dt::kTlEntryWord8, false};
constexpr SingleItem kLengthByEntry = {kCmdLength, dt::kTlEntryWord8, true};
constexpr SingleItem kRadiusByTool = {kCmdRadius, dt::kTlEntryWord10, false};
constexpr SingleItem kRadiusByEntry = {kCmdRadius, dt::kTlEntryWord10, true};
constexpr SingleItem kInfoByTool = {kCmdInfo, dt::kTlEntryState, false};
constexpr SingleItem kInfoByEntry = {kCmdInfo, dt::kTlEntryState, true};

// Sends a whole range of groups in one request, with the first group as first argument and the
// last as key. Nothing is compared with present values, and there is one result for the range.
int32_t write_words(LibHandle* h, uint16_t command, int16_t first, int16_t last, const uint32_t* values) {
    uint32_t max = 0;
    const int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    // first < 1 and last < first are tested before the cast, so a negative number cannot turn into
    // a large unsigned one that is compared with max.
    if (first < 1 || last < first || static_cast<uint32_t>(last) > max) return frame::kBadNumber;
    const uint32_t n = static_cast<uint32_t>(last - first + 1);
    // The range has to fit one request; longer ranges are split by the exports before they get
    // here.
    if (n > static_cast<uint32_t>(kWordsPerRequest)) return frame::kBadLength;
    return send(h, 1, command, static_cast<uint32_t>(first), static_cast<uint32_t>(last), frame::kPayloadU32, values, n,
                detail::write_flags(h));
}

// Accepts 1 <= first <= last <= max. Numbers that were negative before becoming unsigned are
// larger than max and are refused as well.
int16_t check_group_range(uint32_t first, uint32_t last, uint32_t max) {
    return (first == 0 || first > max || first > last || last > max) ? frame::kBadNumber : frame::kOk;
}

}  // namespace

// Sends one request for each group without comparing. *count is the room in `counts` on entry and
// the number of groups done on return, so after a failure it tells how many were already changed.
int32_t write_tlife_counts(LibHandle* h, uint32_t first, uint32_t last, uint32_t* count, const uint32_t* counts) {
    uint32_t max = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if ((r = check_group_range(first, last, max)) != frame::kOk) return r;
    // The range was checked just above, so last - first cannot wrap here.
    if (*count < last - first + 1) return frame::kBadLength;
    *count = 0;
    const uint32_t n = last - first + 1;
    for (uint32_t i = 0; i < n; ++i) {
        r = send_one(h, kCmdCount, first + i, 0, counts[i], detail::write_flags(h));
        if (r != frame::kOk) return r;
        ++*count;
    }
    return frame::kOk;
}

// Writes life, count type and count for each group in the range, sending only what differs. It
// stops at the first failure; earlier groups keep their new values and *count tells how many were
// completed.
int32_t write_tlife_groups(LibHandle* h, uint32_t first, uint32_t last, uint32_t* count, const uint32_t* records) {
    uint32_t max = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if ((r = check_group_range(first, last, max)) != frame::kOk) return r;
    if (*count < last - first + 1) return frame::kBadLength;
    *count = 0;
    // The limits do not change within a call: read once.
    uint32_t limit1 = 0, limit0 = 0;
    // limit1 applies to count type 1, limit0 to the other type.
    detail::read_limits(h, &limit1, &limit0);
    // With this bit set a limit1 of 500 becomes 5000; limit0 is not affected.
    if (detail::prm_bit(h, kPrmLimits, kLimit60000)) limit1 *= 10;
    const uint8_t flags = detail::write_flags(h);
    const uint32_t n = last - first + 1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t g = first + i;
        const uint32_t* rec = records + kGroupWriteWords * i;
        const uint32_t life = rec[0], type = rec[1], cnt = rec[2];
        dt::ToolLifeReadRecord present{};
        // Read inside the loop, as the compare needs this group's own values.
        if ((r = present_group(h, g, &present)) != frame::kOk) return r;
        const uint32_t now_type = count_type_of(present);
        // The limit is that of the count type the group has once this call is done.
        const uint32_t new_type = (type == kKeep) ? now_type : type;
        // A group now of type 0 that gets type 1 in this record has its life and count tested
        // against limit1, not limit0.
        const uint32_t limit = new_type == 1 ? limit1 : limit0;
        // The two limit tests come before the group's first request, so a record over the limit
        // changes nothing in its group. Detail 1 points to the life, detail 2 to the count.
        if (life != kKeep && life > limit) {
            frame::set_detail_error(h, 1, 0);
            return frame::kBadData;
        }
        if (cnt != kKeep && cnt > limit) {
            frame::set_detail_error(h, 2, 0);
            return frame::kBadData;
        }
        // The type goes first, since the life and count that follow were tested against the limit
        // of the new type.
        if (type != kKeep && type != now_type) {
            if ((r = send_one(h, kCmdCountType, g, 0, type, flags)) != frame::kOk) return r;
        }
        if (life != kKeep && life != present.dwLife) {
            uint32_t v = 0;
            // The group value is read only when the life really changes, which saves a read for
            // the other groups.
            if (read_group_value(h, g, &v) && life < v) {
                frame::set_detail_error(h, 1, 0);
                return frame::kBadData;
            }
            if ((r = send_one(h, kCmdLife, g, 0, life, flags)) != frame::kOk) return r;
        }
        // Compared with the count read before the requests of this group were sent.
        if (cnt != kKeep && cnt != present.dwCount) {
            if ((r = send_one(h, kCmdCount, g, 0, cnt, flags)) != frame::kOk) return r;
        }
        ++*count;
    }
    return frame::kOk;
}

// Words and values share write_words and differ only in the request code; `values` holds one word
// for each group of the range.
int32_t write_tlife_group_words(LibHandle* h, int16_t first, int16_t last, const uint32_t* values) {
    return write_words(h, kCmdWords, first, last, values);
}

int32_t write_tlife_group_values(LibHandle* h, int16_t first, int16_t last, const uint32_t* values) {
    return write_words(h, kCmdValues, first, last, values);
}

// This and the next two bind one row of the item table to write_group_item, which makes the
// checks.
int32_t write_tlife_life(LibHandle* h, uint16_t group, uint32_t value) {
    return write_group_item(h, kLifeItem, group, value);
}
int32_t write_tlife_count(LibHandle* h, uint16_t group, uint32_t value) {
    return write_group_item(h, kCountItem, group, value);
}
int32_t write_tlife_count_type(LibHandle* h, uint16_t group, uint32_t value) {
    return write_group_item(h, kCountTypeItem, group, value);
}

// The maximum is read to see that the function exists and to reset the context; the group number
// itself is not compared with it and goes to the controller as given.
int32_t delete_tlife_group(LibHandle* h, uint32_t group) {
    uint32_t max = 0;
    const int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    return send(h, 1, kCmdDeleteGroup, group, 0, frame::kPayloadU32, nullptr, 0, detail::write_flags(h));
}

// Clears the groups one request at a time and stops at the first failure; groups before it stay
// cleared.
int32_t clear_tlife_counts(LibHandle* h, uint32_t first, uint32_t last) {
    uint32_t max = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if ((r = check_group_range(first, last, max)) != frame::kOk) return r;
    Answer a;
    // Declared outside the loop because the error handling below needs the number of the group
    // that failed.
    uint32_t g = first;
    const uint32_t n = last - first + 1;
    for (uint32_t i = 0; i < n; ++i) {
        g = first + i;
        r = send(h, 0, kCmdClearCounts, g, 0, frame::kPayloadU32, nullptr, 0, detail::write_flags(h), &a);
        // A group with nothing to clear counts as done, so the loop goes on instead of stopping at
        // it.
        if (r != frame::kOk && a.status == kStatusDone) r = frame::kOk;
        if (r != frame::kOk) break;
    }
    if (r == frame::kOk) return r;
    // For this status the detail names the failing group, and the result stays as received. For a
    // refusal the controller's word comes first, the group second, and the result becomes
    // kBadData.
    if (a.status == kStatusGroup) {
        frame::set_detail_error(h, static_cast<uint16_t>(g), 0);
    } else if (a.status == kStatusRefused) {
        frame::set_detail_error(h, static_cast<uint16_t>(a.word1), static_cast<uint16_t>(g));
        return frame::kBadData;
    }
    return r;
}

// Writes entries first to last of one group by entry index. Each entry is read, and only items
// that differ are sent, in the order of kEntryItems.
int32_t write_tlife_tools(LibHandle* h, uint32_t group, uint32_t first, uint32_t last, uint32_t* count,
                          const uint32_t* records) {
    uint32_t max = 0, per_group = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if (group == 0 || group > max) return frame::kBadNumber;
    if ((r = entries_per_group(h, &per_group)) != frame::kOk) return r;
    if (first == 0 || first > per_group || first > last) return frame::kBadAttribute;
    // A last entry beyond the group's capacity is cut, not refused: entries 1 to 20 with 16 per
    // group become 1 to 16. Only the first entry must lie within the group.
    last = std::min(last, per_group);
    // Tested after the cut, so the caller needs room only for the entries that are really handled.
    if (*count < last - first + 1) return frame::kBadLength;
    *count = 0;
    // Entries are addressed by index, so changing a tool number does not disturb how later
    // requests find their entry.
    const uint8_t flags = static_cast<uint8_t>(detail::write_flags(h) + kByIndex);
    const uint32_t n = last - first + 1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t e = first + i;
        const uint32_t* want = records + kToolDataWords * i;
        dt::ToolLifeReadRecord p{};
        // One read brings all four items; the by-entry bit makes `e` an index, as in the requests.
        const int32_t c = dt::read_dt_tlife_group(
            static_cast<int32_t>(group), e,
            dt::kTlEntryWord8 | dt::kTlEntryWord10 | dt::kTlEntryState | dt::kTlToolNumber | dt::kTlByEntryNumber, &p,
            h, reader_path(h));
        // A missing entry is reported as a bad group if the group is empty and as a bad attribute
        // if it is not.
        if (c != dt::kDone) return entry_code(h, group, c);
        // Same order as the caller's record and the `word` positions in kEntryItems: tool number,
        // length, radius, information. Reordering one means reordering all.
        const uint32_t present[kToolDataWords] = {p.dwToolNumber, p.dwEntryWord8, p.dwEntryWord10, p.dwEntryState};
        for (const EntryItem& item : kEntryItems) {
            if (!differs(item, want[item.word], present[item.word])) continue;
            Answer a;
            // The answer is captured because the next test depends on the status, not on the
            // result alone.
            r = send_one(h, item.command, group, e, want[item.word], flags, &a);
            // The controller ends the entry writes with these two.
            if (r != frame::kOk && (a.status == kStatusDone || a.status == kStatusEntryEnd)) return frame::kOk;
            if (r != frame::kOk) return r;
        }
        // Reached only when all items of the entry went through. If the controller ends the writes
        // early the call succeeds, but *count does not include that entry.
        ++*count;
    }
    return frame::kOk;
}

// Writes the items of one tool found by its number. data[0] is the number the tool should have
// afterwards, while `tool` is the number it has now.
int32_t write_tlife_tool(LibHandle* h, uint32_t group, uint32_t tool, const uint32_t data[kToolDataWords]) {
    uint32_t max = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    // The key itself stands for the present tool number, so the number is sent only when data[0]
    // differs from it.
    uint32_t present[kToolDataWords] = {tool, 0, 0, 0};
    // Only a real tool number can be looked up in the table; for 0 the read is skipped.
    if (tool != 0) {
        dt::ToolLifeReadRecord p{};
        const int32_t c =
            dt::read_dt_tlife_group(static_cast<int32_t>(group), tool,
                                    dt::kTlEntryWord8 | dt::kTlEntryWord10 | dt::kTlEntryState, &p, h, reader_path(h));
        // The tool may be missing from a filled group or the group may hold none; entry_code
        // separates the two.
        if (c != dt::kDone) return entry_code(h, group, c);
        present[1] = p.dwEntryWord8;
        present[2] = p.dwEntryWord10;
        present[3] = p.dwEntryState;
    }
    const uint8_t flags = detail::write_flags(h);
    for (const EntryItem& item : kEntryItems) {
        if (!differs(item, data[item.word], present[item.word])) continue;
        // All these requests use the old number as key, which works because the table sends the
        // number change last. A failure leaves the items before it written.
        if ((r = send_one(h, item.command, group, tool, data[item.word], flags)) != frame::kOk) return r;
    }
    return frame::kOk;
}

// record holds the group, the position to insert after and the tool number. The tool count and
// capacity are read first, so a full group is refused without a request.
int32_t insert_tlife_tool(LibHandle* h, const uint32_t record[3]) {
    uint32_t max = 0, per_group = 0, tools = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if ((r = tool_count(h, record[0], &tools)) != frame::kOk) return r;
    if ((r = entries_per_group(h, &per_group)) != frame::kOk) return r;
    if (tools >= per_group) return kGroupFull;
    // An empty group has no position to insert after, so the key is forced to 0: position 3 asked
    // for in an empty group is sent as 0.
    return send_one(h, kCmdInsert, record[0], tools == 0 ? 0 : record[1], record[2], detail::write_flags(h));
}

// Sends group and tool number as given, without payload; apart from the group maximum nothing is
// read beforehand.
int32_t delete_tlife_tool(LibHandle* h, uint32_t group, uint32_t tool) {
    uint32_t max = 0;
    const int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    return send(h, 1, kCmdDeleteTool, group, tool, frame::kPayloadU32, nullptr, 0, detail::write_flags(h));
}

// Puts a tool at the end of a group. A group with tools gets an insert, an empty one a new-group
// request, and only that request carries `second` and `third`.
int32_t write_tlife_tool_to_group(LibHandle* h, uint32_t tool, uint32_t group, uint32_t second, uint32_t third) {
    uint32_t max = 0, per_group = 0, tools = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if (group == 0 || group > max) return frame::kBadNumber;
    // Unlike insert_tlife_tool, this checks the tool number before the reads of the group.
    if (tool > dt::kMaxToolNumber) return frame::kBadAttribute;
    if ((r = tool_count(h, group, &tools)) != frame::kOk) return r;
    if ((r = entries_per_group(h, &per_group)) != frame::kOk) return r;
    if (tools >= per_group) return kGroupFull;
    // The tool count serves as the key, so the tool goes in behind the last one: a group of 4
    // tools gets key 4 and the new tool becomes entry 5.
    if (tools > 0) return send_one(h, kCmdInsert, group, tools, tool, detail::write_flags(h));
    // The group number travels in the payload here, which is why both arguments of the request are
    // 0. One group of four words is counted as n = 1.
    const uint32_t quad[4] = {group, tool, second, third};
    return send(h, 1, kCmdNewGroup, 0, 0, frame::kPayloadU32Quads, quad, 1, detail::write_flags(h));
}

// Replaces the tool number of an existing entry or, when `entry` is one past the last, appends the
// tool.
int32_t write_tlife_tool_no_by_entry(LibHandle* h, uint32_t group, uint32_t entry, uint32_t tool) {
    uint32_t max = 0, per_group = 0, tools = 0;
    int16_t r = group_max(h, &max);
    if (r != frame::kOk) return r;
    if (group == 0 || group > max) return frame::kBadNumber;
    if ((r = tool_count(h, group, &tools)) != frame::kOk) return r;
    if ((r = entries_per_group(h, &per_group)) != frame::kOk) return r;
    // Tested before the general range check, so that an entry beyond a full group is reported as a
    // full group and not as a bad entry.
    if (tools == per_group && entry > tools) return kGroupFull;
    // With 3 tools, entries 1 to 3 replace and entry 4 appends; 0 and 5 are refused, so no gap can
    // arise.
    if (entry == 0 || entry > tools + 1) return frame::kBadAttribute;
    // Replacing needs the index flag, since the key is an entry number here.
    if (entry <= tools)
        return send_one(h, kCmdToolNumber, group, entry, tool,
                        static_cast<uint8_t>(detail::write_flags(h) + kByIndex));
    // entry equals tools + 1 at this point; the insert takes the entry it goes behind, so the key
    // is the tool count and the index flag is left out.
    return send_one(h, kCmdInsert, group, tools, tool, detail::write_flags(h));
}

// This and the five wrappers after it pick a row of the single-item table. In the by_tool forms
// `key` is a tool number, in the by_entry forms an index counted within the group.
int32_t write_tlife_length_by_tool(LibHandle* h, uint32_t group, uint32_t key, uint32_t value) {
    return write_single_item(h, kLengthByTool, group, key, value);
}
int32_t write_tlife_length_by_entry(LibHandle* h, uint32_t group, uint32_t key, uint32_t value) {
    return write_single_item(h, kLengthByEntry, group, key, value);
}
int32_t write_tlife_radius_by_tool(LibHandle* h, uint32_t group, uint32_t key, uint32_t value) {
    return write_single_item(h, kRadiusByTool, group, key, value);
}
int32_t write_tlife_radius_by_entry(LibHandle* h, uint32_t group, uint32_t key, uint32_t value) {
    return write_single_item(h, kRadiusByEntry, group, key, value);
}
int32_t write_tlife_info_by_tool(LibHandle* h, uint32_t group, uint32_t key, uint32_t value) {
    return write_single_item(h, kInfoByTool, group, key, value);
}
int32_t write_tlife_info_by_entry(LibHandle* h, uint32_t group, uint32_t key, uint32_t value) {
    return write_single_item(h, kInfoByEntry, group, key, value);
}

}  // namespace toollife

namespace {

using frame::guarded;
namespace list = settings::list;

using frame::sign_extend16;
using frame::sign_extend32;

// Most groups written in one chunk; the exports size their stack arrays by these, so the value
// passed to range_write must be the one the array uses.
constexpr int32_t kCountsPerCall = 768;
constexpr int32_t kGroupsPerCall = 153;

// The range writes: the header's groups in chunks; `write` does one chunk of
// the record's elements from index `done`, and tells how many groups it did.
int16_t range_write(const void* record, int16_t length, int32_t per_call, uint32_t element_bytes, bool words,
                    settings::range::FnRef<int32_t(int32_t first, int32_t last, int32_t done, uint32_t* did)> write) {
    if (record == nullptr) return frame::kBadData;
    // The header is copied out instead of being read through a cast, which works for whatever
    // record type and alignment the caller has.
    ToolLifeRangeHeader header{};
    std::memcpy(&header, record, sizeof header);
    const int32_t first = header.sFirst, last = header.sLast;
    // A reversed range is refused for all callers. Numbers below 1 are refused here only for the
    // word writes; the other writes leave them to check_group_range.
    if (last < first || (words && (first < 1 || last < 1))) return frame::kBadNumber;
    const int32_t n = last - first + 1;
    // Three elements of 4 bytes need 20 bytes with the header. The 64-bit product keeps large
    // ranges from overflowing, and nothing is read from the elements before this passes.
    if (length < 8 + static_cast<int64_t>(element_bytes) * n) return frame::kBadLength;
    // `next` is the first group of the chunk, `done` the elements already handled and `m` the
    // groups in this chunk; `done` is what ties a chunk to its place in the record.
    const list::FrontResult res = list::run_calls(
        {per_call, list::NextStart::ByAsked, list::FailureCount::Keep, true}, first, n,
        [&](int32_t next, int32_t done, int32_t m, int32_t* k) -> int32_t {
            // Starts as the room available, which the writes test against their range, and comes
            // back as the number of groups done.
            uint32_t did = static_cast<uint32_t>(m);
            const int32_t r = write(next, next + m - 1, done, &did);
            *k = static_cast<int32_t>(did);
            // A chunk that succeeds but covers fewer groups than asked is turned into an error, so
            // a partial write cannot pass for a complete one.
            if (r == frame::kOk && did < static_cast<uint32_t>(m)) return frame::kBadNumber;
            return r;
        });
    return res.result;
}

// Copies one element out of the record behind the 8 header bytes; with 4-byte elements, index 2
// starts at byte 16. The index counts from the start of the record, not of the chunk, and copying
// avoids relying on alignment.
template <typename T>
T element(const void* record, uint32_t index) {
    T e;
    std::memcpy(&e, static_cast<const uint8_t*>(record) + 8 + sizeof(T) * index, sizeof e);
    return e;
}

// Unpacks the record for the single group writes. A negative group becomes 0x8000 or more as an
// unsigned word, which is above the largest maximum allowed and so is refused as a bad number.
int16_t group_item(LibHandle* h, const ToolLifeGroupValueRecord* record,
                   int32_t (*impl)(LibHandle*, uint16_t, uint32_t)) {
    if (record == nullptr) return frame::kBadData;
    return static_cast<int16_t>(impl(h, static_cast<uint16_t>(record->sGroup), sign_extend32(record->iValue)));
}

// For items keyed by tool number, which is 32 bits wide in this record; `impl` selects the item.
int16_t by_tool(LibHandle* h, const ToolLifeToolItemRecord* record,
                int32_t (*impl)(LibHandle*, uint32_t, uint32_t, uint32_t)) {
    if (record == nullptr) return frame::kBadData;
    return static_cast<int16_t>(
        impl(h, sign_extend16(record->sGroup), sign_extend32(record->iToolNumber), sign_extend32(record->iValue)));
}

// For items keyed by entry, whose key is only 16 bits wide in this record. cnc_wrtoolnum uses it
// too, with the tool number as the value.
int16_t by_entry(LibHandle* h, const ToolLifeItemRecord* record,
                 int32_t (*impl)(LibHandle*, uint32_t, uint32_t, uint32_t)) {
    if (record == nullptr) return frame::kBadData;
    return static_cast<int16_t>(
        impl(h, sign_extend16(record->sGroup), sign_extend16(record->sKey), sign_extend32(record->iValue)));
}

}  // namespace

extern "C" {

// Writes a count for each group in the header's range. The record is walked in chunks of at most
// 768, each unpacked into a plain array.
NCL_API int16_t cnc_wrcountr(uint16_t handle, int16_t length, const ToolLifeCountsRange* record) {
    return guarded(handle, NCL_GUARD(cnc_wrcountr), [&](LibHandle* h) -> int16_t {
        return range_write(record, length, kCountsPerCall, sizeof(ToolLifeCountsElement), false,
                           [&](int32_t first, int32_t last, int32_t done, uint32_t* did) -> int32_t {
                               // range_write hands over at most kCountsPerCall groups at a time,
                               // so the array cannot overflow.
                               uint32_t counts[kCountsPerCall];
                               for (int32_t i = 0; i <= last - first; ++i)
                                   counts[i] = element<ToolLifeCountsElement>(record, static_cast<uint32_t>(done + i))
                                                   .dwCount;
                               // `did` goes straight through, so the number of groups done is kept
                               // even if a request fails in the middle of the chunk.
                               return toollife::write_tlife_counts(h, sign_extend32(first), sign_extend32(last), did,
                                                                   counts);
                           });
    });
}

// Writes life, count type and count for a range of groups; fields given as kKeep are left alone by
// the write underneath.
NCL_API int16_t cnc_wrgrpinfo(uint16_t handle, int16_t length, const ToolLifeGroupInfoRange* record) {
    return guarded(handle, NCL_GUARD(cnc_wrgrpinfo), [&](LibHandle* h) -> int16_t {
        return range_write(
            record, length, kGroupsPerCall, sizeof(ToolLifeGroupInfoElement), false,
            [&](int32_t first, int32_t last, int32_t done, uint32_t* did) -> int32_t {
                uint32_t recs[kGroupsPerCall * toollife::kGroupWriteWords];
                for (int32_t i = 0; i <= last - first; ++i) {
                    // done + i is the position in the whole record, while the array below is
                    // filled from 0 in each chunk.
                    const auto e = element<ToolLifeGroupInfoElement>(record, static_cast<uint32_t>(done + i));
                    uint32_t* w = recs + toollife::kGroupWriteWords * static_cast<uint32_t>(i);
                    // The order life, count type, count is what write_tlife_groups expects. It
                    // does not use the two words after them, which are marked kKeep.
                    w[0] = e.dwLife;
                    w[1] = e.dwCountType;
                    w[2] = e.dwCount;
                    w[3] = w[4] = toollife::kKeep;
                }
                return toollife::write_tlife_groups(h, sign_extend32(first), sign_extend32(last), did, recs);
            });
    });
}

// Writes group words for a range, with one request for each chunk rather than one for each group.
NCL_API int16_t cnc_wrgrpinfo2(uint16_t handle, int16_t length, const ToolLifeWordRange* record) {
    return guarded(handle, NCL_GUARD(cnc_wrgrpinfo2), [&](LibHandle* h) -> int16_t {
        // Elements are plain 4-byte words, and `true` demands group numbers of at least 1, as they
        // are passed on as signed 16-bit numbers.
        return range_write(record, length, kCountsPerCall, 4, true,
                           [&](int32_t first, int32_t last, int32_t done, uint32_t* did) -> int32_t {
                               uint32_t values[kCountsPerCall];
                               for (int32_t i = 0; i <= last - first; ++i)
                                   values[i] = element<uint32_t>(record, static_cast<uint32_t>(done + i));
                               *did = static_cast<uint32_t>(last - first + 1);
                               // The write reports no count of its own, so the whole chunk is
                               // marked as done beforehand; a failure still shows in the result.
                               return toollife::write_tlife_group_words(h, static_cast<int16_t>(first),
                                                                        static_cast<int16_t>(last), values);
                           });
    });
}

// The same path as cnc_wrgrpinfo2, ending in the request for group values.
NCL_API int16_t cnc_wrgrpinfo3(uint16_t handle, int16_t length, const ToolLifeWordRange* record) {
    return guarded(handle, NCL_GUARD(cnc_wrgrpinfo3), [&](LibHandle* h) -> int16_t {
        return range_write(record, length, kCountsPerCall, 4, true,
                           [&](int32_t first, int32_t last, int32_t done, uint32_t* did) -> int32_t {
                               uint32_t values[kCountsPerCall];
                               for (int32_t i = 0; i <= last - first; ++i)
                                   values[i] = element<uint32_t>(record, static_cast<uint32_t>(done + i));
                               *did = static_cast<uint32_t>(last - first + 1);
                               return toollife::write_tlife_group_values(h, static_cast<int16_t>(first),
                                                                         static_cast<int16_t>(last), values);
                           });
    });
}

// The life is the one single group item that is also refused when it lies below the group value.
NCL_API int16_t cnc_wrlife(uint16_t handle, const ToolLifeGroupValueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrlife),
                   [&](LibHandle* h) -> int16_t { return group_item(h, record, toollife::write_tlife_life); });
}

NCL_API int16_t cnc_wrcount(uint16_t handle, const ToolLifeGroupValueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrcount),
                   [&](LibHandle* h) -> int16_t { return group_item(h, record, toollife::write_tlife_count); });
}

// Takes the type in the form 0 or 1; it is compared with the present type in that form before a
// request is sent.
NCL_API int16_t cnc_wrcnttype(uint16_t handle, const ToolLifeGroupValueRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrcnttype),
                   [&](LibHandle* h) -> int16_t { return group_item(h, record, toollife::write_tlife_count_type); });
}

// Removes a whole group with one request; no present state is read or compared first.
NCL_API int16_t cnc_deltlifegrp(uint16_t handle, int16_t group) {
    return guarded(handle, NCL_GUARD(cnc_deltlifegrp), [&](LibHandle* h) -> int16_t {
        return static_cast<int16_t>(toollife::delete_tlife_group(h, sign_extend16(group)));
    });
}

// Clears the counts of groups first to last, both included; groups that have nothing to clear do
// not make the call fail.
NCL_API int16_t cnc_clrcntinfo(uint16_t handle, int16_t first, int16_t last) {
    return guarded(handle, NCL_GUARD(cnc_clrcntinfo), [&](LibHandle* h) -> int16_t {
        return static_cast<int16_t>(toollife::clear_tlife_counts(h, sign_extend16(first), sign_extend16(last)));
    });
}

// Writes one tool entry by its index, as a range of a single entry.
NCL_API int16_t cnc_wr2tlifedata(uint16_t handle, const ToolLifeToolRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wr2tlifedata), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        // Order of the four words as kEntryItems indexes them: tool number, length, radius,
        // information.
        const uint32_t data[4] = {sign_extend32(record->iToolNumber), sign_extend32(record->iLength),
                                  sign_extend32(record->iRadius), sign_extend32(record->iInfo)};
        // Room for the one record; the number of entries done that comes back is not passed to the
        // caller.
        uint32_t count = 1;
        return static_cast<int16_t>(toollife::write_tlife_tools(
            h, sign_extend16(record->sGroup), sign_extend16(record->sKey), sign_extend16(record->sKey), &count, data));
    });
}

// Writes one tool found by its present number. iKeyTool finds it, and iToolNumber is the number it
// is to have afterwards.
NCL_API int16_t cnc_wr1tlifedat2(uint16_t handle, const ToolLifeToolRecord2* record) {
    return guarded(handle, NCL_GUARD(cnc_wr1tlifedat2), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const uint32_t data[4] = {sign_extend32(record->iToolNumber), sign_extend32(record->iLength),
                                  sign_extend32(record->iRadius), sign_extend32(record->iInfo)};
        return static_cast<int16_t>(
            toollife::write_tlife_tool(h, sign_extend16(record->sGroup), sign_extend32(record->iKeyTool), data));
    });
}

// Only calls cnc_wr1tlifedat2: no guard of its own.
NCL_API int16_t cnc_wr1tlifedata(uint16_t handle, const ToolLifeToolRecord* record) {
    if (record == nullptr) return frame::kBadData;
    // Widens the 16-bit key to the 32-bit one of the other record. The fields are set by position,
    // so this line depends on the member order of ToolLifeToolRecord2.
    const ToolLifeToolRecord2 wide = {record->sGroup, 0,           record->sKey,   record->iToolNumber,
                                      record->iLength, record->iRadius, record->iInfo};
    return cnc_wr1tlifedat2(handle, &wide);
}

// Inserts a tool behind the given position; in an empty group the position has no effect.
NCL_API int16_t cnc_instlifedt(uint16_t handle, const ToolLifeInsertRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_instlifedt), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const uint32_t wide[3] = {sign_extend16(record->sGroup), sign_extend16(record->sPosition),
                                  sign_extend32(record->iToolNumber)};
        return static_cast<int16_t>(toollife::insert_tlife_tool(h, wide));
    });
}

// The tool is given by its number, limited here to 16 bits by the parameter type.
NCL_API int16_t cnc_deltlifedt(uint16_t handle, int16_t group, int16_t tool) {
    return guarded(handle, NCL_GUARD(cnc_deltlifedt), [&](LibHandle* h) -> int16_t {
        return static_cast<int16_t>(toollife::delete_tlife_tool(h, sign_extend16(group), sign_extend16(tool)));
    });
}

// Adds the tool to the end of the record's group. sSecond and iThird have an effect only when the
// group is still empty.
NCL_API int16_t cnc_wrtoolgrp(uint16_t handle, uint32_t tool, const ToolLifeNewGroupRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtoolgrp), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return static_cast<int16_t>(toollife::write_tlife_tool_to_group(
            h, tool, sign_extend16(record->sGroup), sign_extend16(record->sSecond), sign_extend32(record->iThird)));
    });
}

// The first of three exports keyed by tool number. Each checks the record, then compares and sends
// one item.
NCL_API int16_t cnc_wr1length(uint16_t handle, const ToolLifeToolItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wr1length),
                   [&](LibHandle* h) -> int16_t { return by_tool(h, record, toollife::write_tlife_length_by_tool); });
}

NCL_API int16_t cnc_wr1radius(uint16_t handle, const ToolLifeToolItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wr1radius),
                   [&](LibHandle* h) -> int16_t { return by_tool(h, record, toollife::write_tlife_radius_by_tool); });
}

NCL_API int16_t cnc_wrt1info(uint16_t handle, const ToolLifeToolItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrt1info),
                   [&](LibHandle* h) -> int16_t { return by_tool(h, record, toollife::write_tlife_info_by_tool); });
}

// The counterparts keyed by entry index; apart from the key they follow the same path as the three
// above.
NCL_API int16_t cnc_wr2length(uint16_t handle, const ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wr2length),
                   [&](LibHandle* h) -> int16_t { return by_entry(h, record, toollife::write_tlife_length_by_entry); });
}

NCL_API int16_t cnc_wr2radius(uint16_t handle, const ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wr2radius),
                   [&](LibHandle* h) -> int16_t { return by_entry(h, record, toollife::write_tlife_radius_by_entry); });
}

NCL_API int16_t cnc_wrt2info(uint16_t handle, const ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrt2info),
                   [&](LibHandle* h) -> int16_t { return by_entry(h, record, toollife::write_tlife_info_by_entry); });
}

// iValue is the new tool number and sKey the entry. A key one past the last entry appends the tool
// instead of replacing one.
NCL_API int16_t cnc_wrtoolnum(uint16_t handle, const ToolLifeItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtoolnum),
                   [&](LibHandle* h) -> int16_t { return by_entry(h, record, toollife::write_tlife_tool_no_by_entry); });
}

}  // extern "C"
