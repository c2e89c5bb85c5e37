// Answer decoding: the answer status and words of a polled mailbox answer
// become the library's result and, for many commands, the DetailError that
// names the faulty item. Tables in decode_tables.h; the rules whose values
// are computed, or read from the controller, are coded here.
#include <algorithm>
#include <iterator>

#include "src/datatables/readers.h"
#include "src/node/decode_tables.h"
#include "src/frame/mailbox.h"
#include "src/datatables/queries.h"

namespace frame {
namespace {

constexpr uint32_t kLowWordMask = 0xFFFF;

// 0x2090 counts its items in records of 8 words on lathe paths, 6 elsewhere.
constexpr int32_t kItemsPerRecordT = 8;
constexpr int32_t kItemsPerRecordOther = 6;

// 0x203E: even counts name items of the second block, 8 items on.
constexpr int64_t kSecondBlockOffset = 8;

// Path status words the refinement looks at.
constexpr uint32_t kRunStateActive = 1;      // run-state word (+20)
constexpr uint32_t kStatusFlagHeld = 0x10;   // status flags (+28)
constexpr uint32_t kStatusFlagStopped = 0x01;

// 0x2026 with status 4: these first arguments mean a missing option.
constexpr int32_t kOptionArgFirst = -1;
constexpr int32_t kOptionArgLast = 4;

constexpr bool common_rows_sorted() {
    for (size_t i = 1; i < std::size(kCommonStatusRows); ++i)
        if (kCommonStatusRows[i - 1].wStatus >= kCommonStatusRows[i].wStatus) return false;
    return true;
}
static_assert(common_rows_sorted());

template <typename Row>
const Row* find_range_row(std::span<const Row> rows, uint16_t command) {
    auto it = std::upper_bound(rows.begin(), rows.end(), command,
                               [](uint16_t c, const Row& row) { return c < row.wFirst; });
    if (it == rows.begin()) return nullptr;
    --it;
    return command <= it->wLast ? &*it : nullptr;
}

int16_t per_command_result(std::span<const CommandResult> rows, const MailboxRequest* r) {
    const CommandResult* row = find_command_result(rows, r->wCommand);
    return row ? row->sResult : kSystemError;
}

// DetailError words take the low 16 bits of whatever the rule computes.
void set_number(LibHandle* h, int64_t value) { h->DetailError.wNumber = static_cast<uint16_t>(value); }
void set_data(LibHandle* h, int64_t value) { h->DetailError.wDataNumber = static_cast<uint16_t>(value); }
void clear_detail(LibHandle* h) {
    set_number(h, 0);
    set_data(h, 0);
}

int32_t source_value(int32_t value, const MailboxRequest* r) {
    switch (value) {
        case kFromW1:
            return r->wAnswerWord1;
        case kFromMinusW1:
            return -static_cast<int32_t>(r->wAnswerWord1);
        case kFromW2:
            return r->wAnswerWord2;
        case kFromA1:
            return static_cast<int32_t>(r->dwArg1 & kLowWordMask);
        case kFromArg3Flagged:
            return (r->cFlags & kFlagArg3Item) ? static_cast<int32_t>(r->dwArg3 & kLowWordMask) : 0;
        default:
            return value;
    }
}

int16_t apply_actions(LibHandle* h, const MailboxRequest* r, int16_t result, const RuleActions& rule) {
    if (rule.clear != ClearFirst::kNothing) set_number(h, 0);
    if (rule.clear == ClearFirst::kNumberAndData) set_data(h, 0);
    for (const StatusAction& a : rule.actions) {
        if (a.lStatus != kAnyStatus && a.lStatus != r->wAnswerStatus) continue;
        if (a.lResult != kKeep) result = static_cast<int16_t>(a.lResult);
        if (a.lNumber != kKeep) set_number(h, source_value(a.lNumber, r));
        if (a.lData != kKeep) set_data(h, source_value(a.lData, r));
        for (const W1Case& c : a.w1) {
            if (r->wAnswerWord1 < c.sFirst || r->wAnswerWord1 > c.sLast) continue;
            if (c.lResult != kKeep) result = static_cast<int16_t>(c.lResult);
            if (c.lNumber != kKeep) set_number(h, source_value(c.lNumber, r));
            break;
        }
        break;
    }
    return result;
}

// Status 9 names the item by its place in the request; any other status
// clears the DetailError.
int16_t refine_item_place(LibHandle* h, const MailboxRequest* r, int16_t result, int64_t number, int64_t data) {
    if (r->wAnswerStatus != kAnsBadItem) {
        clear_detail(h);
        return result;
    }
    set_number(h, number);
    set_data(h, data);
    return kBadData;
}

int16_t refine_2090(LibHandle* h, const MailboxRequest* r, int16_t result) {
    if (r->wAnswerStatus != kAnsBadItem) return result;
    const int32_t k = get_path_kind_code(h) == kKindCodeT ? kItemsPerRecordT : kItemsPerRecordOther;
    set_number(h, static_cast<int64_t>(r->dwArg1) - r->wCount / k);
    set_data(h, -(r->wCount % k));
    return kBadData;
}

bool executing_program_is(LibHandle* h, uint32_t number) {
    uint32_t program = 0;
    return dt::read_dt_exe_prgnum(&program, h, h->wPathIndex) == dt::kDone && program == number;
}

bool status_word_is(LibHandle* h, uint32_t a, uint32_t b) {
    uint32_t word = 0;
    if (dt::read_dt_status_w12(&word, h, h->wPathIndex) != dt::kDone) return false;
    return word == a || word == b;
}

uint32_t status_flags(LibHandle* h) {
    uint32_t flags = 0;
    return dt::read_dt_status_flags(&flags, h, h->wPathIndex) == dt::kDone ? flags : 0;
}

int16_t refine_104C(LibHandle* h) {
    uint32_t run_state = 0;
    if (dt::read_dt_status_w20(&run_state, h, h->wPathIndex) == dt::kDone && run_state == kRunStateActive)
        return kResult16;
    const uint32_t flags = status_flags(h);
    if (flags & kStatusFlagHeld) return kResult16;
    if (flags & kStatusFlagStopped) return kResult15;
    return kResult13;
}

int16_t refine_203D(LibHandle* h, const MailboxRequest* r, int16_t result) {
    if (r->wAnswerStatus != kAnsBadItem) {
        clear_detail(h);
        return result;
    }
    set_data(h, kLowWordMask);
    const int16_t n = r->wCount;
    const int16_t w = r->wAnswerWord1;
    if (n == 0) {
        set_number(h, 1);
    } else if (n == -1) {
        if (w == 1) set_number(h, 2);
        if (w == 2) set_number(h, 4);
        if (w == 3) set_number(h, 3);
    } else if (n == -2) {
        if (w == 1) set_number(h, 6);
        if (w == 2) set_number(h, 5);
    }
    return kBadData;
}

int16_t refine_203E(LibHandle* h, const MailboxRequest* r, int16_t result) {
    if (r->wAnswerStatus != kAnsBadItem) {
        clear_detail(h);
        return result;
    }
    const int16_t n = r->wCount;
    const int16_t w = r->wAnswerWord1;
    const int64_t base = static_cast<int64_t>(r->dwArg1) - n / 2;
    if (n % 2 == 0) {
        if (w == 1) set_number(h, 9);
        if (w == 2) set_number(h, 11);
        if (w == 3) set_number(h, 10);
        set_data(h, base + kSecondBlockOffset);
    } else if (n < 0) {
        if (w == 1) set_number(h, 7);
        if (w == 2) set_number(h, 8);
        set_data(h, base);
    }
    return kBadData;
}

int16_t refine_2043(LibHandle* h, const MailboxRequest* r, int16_t result) {
    const int64_t place = static_cast<int64_t>(r->dwArg1) - r->wCount + 1;
    switch (r->wAnswerStatus) {
        case kAnsPerCommand4:
        case kAnsPerCommand5:
            set_number(h, 1);
            set_data(h, place);
            return kBadData;
        case kAnsBadItem:
            set_data(h, place);
            switch (r->wAnswerWord1) {
                case 1:
                    set_number(h, 3);
                    return kBadData;
                case 2:
                    set_number(h, 2);
                    return kBadData;
                case 4:
                    set_number(h, 4);
                    return kBadData;
                default:
                    clear_detail(h);
                    return kSystemError;
            }
        default:
            clear_detail(h);
            return result;
    }
}

}  // namespace

const StatusResult* find_status_result(uint16_t status) {
    const StatusResult* end = std::end(kCommonStatusRows);
    const StatusResult* it = std::lower_bound(std::begin(kCommonStatusRows), end, status,
                                              [](const StatusResult& row, uint16_t s) { return row.wStatus < s; });
    return (it != end && it->wStatus == status) ? it : nullptr;
}

const CommandResult* find_command_result(std::span<const CommandResult> rows, uint16_t command) {
    return find_range_row(rows, command);
}

RefineRule find_refine_rule(uint16_t command) {
    const RefineRow* row = find_range_row(std::span<const RefineRow>(kRefineRows), command);
    return row ? row->rule : kRuleNone;
}

int16_t decode_status4(LibHandle*, const MailboxRequest* r) { return per_command_result(kStatus4Rows, r); }
int16_t decode_status5(LibHandle*, const MailboxRequest* r) { return per_command_result(kStatus5Rows, r); }
int16_t decode_status6(LibHandle*, const MailboxRequest* r) { return per_command_result(kStatus6Rows, r); }

int16_t decode_answer_status(LibHandle* h, const MailboxRequest* r) {
    int16_t result;
    switch (r->wAnswerStatus) {
        case kAnsOk:
            return kOk;
        case kAnsPerCommand4:
            result = decode_status4(h, r);
            break;
        case kAnsPerCommand5:
            result = decode_status5(h, r);
            break;
        case kAnsPerCommand6:
            result = decode_status6(h, r);
            break;
        default: {
            const StatusResult* row = find_status_result(r->wAnswerStatus);
            result = row ? row->sResult : kControllerData;
        }
    }
    return refine_answer_result(h, r, result);
}

int16_t refine_answer_result(LibHandle* h, const MailboxRequest* r, int16_t result) {
    const uint16_t status = r->wAnswerStatus;
    // Success is never refined, so a DetailError from an earlier call stays.
    if (status == kAnsOk) return result;
    const int64_t a1 = r->dwArg1;
    const RefineRule rule = find_refine_rule(r->wCommand);
    switch (rule) {
        case kRulePositionWrite:
            return refine_item_place(h, r, result, 1, a1 + 1 - r->wCount);
        case kRuleAxisWriteEnd:
            return refine_item_place(h, r, result, 1, a1 - r->wCount);
        case kRule207D:
            return refine_item_place(h, r, result, r->wAnswerWord1, a1 + r->wAnswerWord2);
        case kRule2090:
            return refine_2090(h, r, result);
        case kRuleSelectExecuting:
            if (status == kAnsProtected) return executing_program_is(h, r->dwArg1) ? kOk : result;
            break;
        case kRule201C:
            if (status == kAnsStatus17) return status_word_is(h, 2, 3) ? kResult13 : kWrongMode;
            break;
        case kRule201D:
            if (status == kAnsStatus17) return status_word_is(h, 1, 2) ? kResult13 : kWrongMode;
            break;
        case kRule104C:
            if (status == kAnsStatus24) return refine_104C(h);
            break;
        case kRule0057:
            return (status_flags(h) & kStatusFlagHeld) ? kResult16 : kBusy;
        case kRule2026: {
            const int32_t arg = static_cast<int32_t>(r->dwArg1);
            if (status == kAnsPerCommand4 && arg >= kOptionArgFirst && arg <= kOptionArgLast) return kNoCapability;
            break;
        }
        case kRule203D:
            return refine_203D(h, r, result);
        case kRule203E:
            return refine_203E(h, r, result);
        case kRule2043:
            return refine_2043(h, r, result);
        default:
            break;
    }
    return apply_actions(h, r, result, kRuleActions[rule]);
}

}  // namespace frame
