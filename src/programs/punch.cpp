#include "src/programs/punch.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "src/datatables/catalogue.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/editing.h"
#include "src/programs/kind_table.h"
#include "src/programs/name_rules.h"
#include "src/programs/names.h"
#include "src/programs/transfer.h"

namespace programs {
namespace {

using frame::kOk;
using frame::MailboxRequest;

constexpr uint8_t kFlagsWaitable = 4;
constexpr uint8_t kFlagBackgroundRange = 0x20;
constexpr uint8_t kFlagReadOption = 0x40;
constexpr uint32_t kFileOnlyMax = 484;         // a file name alone in the 485-byte buffer
constexpr uint32_t kReadFileMax = 247;         // ... in the 248-byte buffer
constexpr uint32_t kNamedFileMax = 279;        // ... in the 280-byte buffer
constexpr uint32_t kListedBytes = kListedTextBytes;
constexpr uint32_t kRangeTextMax = 19;
constexpr int32_t kRangeDigitsMax = 8;
constexpr uint16_t kCmdStop = 0x0072;
constexpr uint16_t kCmdHoldPath = 0x21AA;
constexpr uint16_t kCmdDataPunchStart = 0x3066;
constexpr uint16_t kHoldParameter = 11355;
constexpr uint8_t kHoldBit = 0x80;
constexpr uint32_t kDataPunchBytes = 248;
constexpr uint32_t kDataPunchTextMax = 234;
constexpr uint32_t kDataPunchAnswerBytes = 84;
constexpr uint16_t kStoppable[] = {0x3019, 0x301A, 0x301C, 0x3034, 0x3035, 0x305B, 0x305C};
constexpr uint16_t kReadOptionCommands[] = {0x301F, 0x301D, 0x3021, 0x3039, 0x3049};

constexpr CommandPair kPunchNumber{0x209D, 0x3018};
constexpr CommandPair kPunchAll{0x209E, 0x3019};
constexpr CommandPair kPunchRange{0x209F, 0x301A};
constexpr CommandPair kPunchName{0x20EF, 0x3034};
constexpr CommandPair kReadNumber{0x20A0, 0x301B};
constexpr CommandPair kReadFile{0x20A1, 0x301C};
constexpr CommandPair kReadName{0x20F0, 0x3035};
constexpr uint16_t kCmdFolderPunch = 0x305B;
constexpr uint16_t kCmdFolderRead = 0x305C;
constexpr uint16_t kCmdVerifyName = 0x3057;
constexpr uint16_t kCmdVerifyFile = 0x3056;

uint16_t pick(LibHandle* h, CommandPair p) { return pick_command(transfer_class(h), p); }

MailboxRequest file_request(uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t count,
                            uint8_t flags = kFlagsWaitable, uint32_t a3 = 1) {
    return frame::make_request(cls, command, a1, a2, frame::kPayloadBytes4, count, flags, a3);
}
MailboxRequest file_request(LibHandle* h, CommandPair p, uint32_t a1, uint32_t a2, uint32_t count,
                            uint8_t flags = kFlagsWaitable) {
    return file_request(transfer_class(h), pick(h, p), a1, a2, count, flags);
}

uint32_t text_count(const char* text) { return static_cast<uint32_t>(std::strlen(text)) + 1; }

// Copies the controller's answer text when its NUL lies inside `limit` bytes.
int16_t copy_answer(const char* buffer, uint32_t limit, char* answer) {
    return copy_answered_text(reinterpret_cast<const uint8_t*>(buffer), limit, answer, limit);
}

// Runs a request synchronously, starts it, or collects it.
int16_t run(LibHandle* h, MailboxRequest* r, char* buffer, uint32_t capacity, RunMode mode, uint16_t* result) {
    switch (mode) {
        case RunMode::Sync:
            return frame::exchange_request(h, r, buffer, capacity);
        // An asynchronous pair is known by the handle's pending reservation
        // alone: the stream command belongs to the transfer streams.
        case RunMode::Start:
            return frame::start_async_request(h, r, buffer, capacity);
        case RunMode::End: {
            r->wCount = 0;
            int16_t collected = 0;
            const int16_t s = frame::finish_async_request(h, r, buffer, capacity, &collected);
            if (s == kOk && result != nullptr) *result = static_cast<uint16_t>(collected);
            return s;
        }
    }
    return frame::kSystemError;
}

// The name text with comma in the 485-byte buffer; gives its count (text,
// NUL and one more zero byte) or 0 with the refusal in *bad.
uint32_t listed_text(LibHandle* h, const char* name, const char* file, char* buffer, int16_t* bad) {
    *bad = check_program_name(h, name);
    if (*bad == kOk) *bad = check_file_name(h, file, kListedFileMax);
    if (*bad != kOk) return 0;
    const int32_t n = format_name_comma_comment(name, file, buffer);
    if (n < 0) {
        h->DetailError.wNumber = n == -1 ? kDetailName : kDetailFile;
        *bad = frame::kBadData;
        return 0;
    }
    return static_cast<uint32_t>(n);
}

// The name text without comma in the 280-byte buffer (count with its NUL).
uint32_t joined_text(LibHandle* h, const char* name, const char* file, char* buffer, int16_t* bad) {
    *bad = check_program_name(h, name);
    if (*bad == kOk) *bad = check_file_name(h, file, kNamedFileMax);
    if (*bad != kOk) return 0;
    const uint16_t n = format_name_comment(name, file, buffer);
    if (n == 0) {
        h->DetailError.wNumber = kDetailName;
        *bad = frame::kBadData;
        return 0;
    }
    return n + 1u;
}

// A file name alone, checked and copied into `buffer`.
int16_t file_alone(LibHandle* h, const char* file, uint32_t max_chars, char* buffer) {
    if (const int16_t bad = check_file_name(h, file, max_chars); bad != kOk) return bad;
    std::strcpy(buffer, file);
    return kOk;
}

enum class TextForm { All, Range, Name, Malformed };

bool letter_o(char c) { return c == 'O' || c == 'o'; }

bool digits_value(const char* text, size_t n, uint32_t* value) {
    if (n == 0 || n > static_cast<size_t>(kRangeDigitsMax)) return false;
    char part[kRangeDigitsMax + 1] = {};
    std::memcpy(part, text, n);
    return parse_decimal_digits(value, part, kRangeDigitsMax) == 0;
}

TextForm classify(const char* text, uint32_t* first, uint32_t* last) {
    if (text == nullptr) return TextForm::All;
    const size_t len = std::strlen(text);
    if (len > kRangeTextMax || len == 0 || !letter_o(text[0])) return TextForm::Name;
    for (size_t i = 2; i + 2 < len; ++i) {
        if (text[i] != ',' || !letter_o(text[i + 1])) continue;
        if (!digits_value(text + 1, i - 1, first) || *first < 1) return TextForm::Malformed;
        if (!digits_value(text + i + 2, len - i - 2, last) || *last < *first) return TextForm::Malformed;
        return TextForm::Range;
    }
    return TextForm::Name;
}

// Selects each path but the noted one and asks it to hold (0) or release (1).
int16_t each_other_path(LibHandle* h, uint32_t release, bool* path_failed) {
    uint8_t bit = 0;
    if (dt::test_prm_bit(h, kHoldParameter, kHoldBit, &bit) == dt::kPrmReaderDone && bit) return kOk;
    uint16_t noted = 0, count = 0;
    frame::get_current_path(h, &noted, &count);
    int16_t failure = kOk;
    *path_failed = false;
    for (uint16_t p = 1; p <= count; ++p) {
        if (p == noted) continue;
        const int16_t selected = frame::set_current_path(h, p);
        if (selected != kOk) {
            failure = selected;
            *path_failed = true;
            break;
        }
        frame::reset_call_context(h);
        MailboxRequest r = frame::make_request(1, kCmdHoldPath, release);
        const int16_t s = frame::exchange_request(h, &r, nullptr, 0);
        if (s != kOk) failure = s;
    }
    frame::set_current_path(h, noted);
    frame::reset_call_context(h);
    return failure;
}

constexpr KindRow kDataRows[] = {
    // punch class 1, class 3, read class 1, class 3
    {1, 1, {{0x20A5, KindArg::Kind}, {0x3020, KindArg::Kind}, {0x20A4, KindArg::Kind}, {0x301F, KindArg::Kind}}},
    {2, 2, {{0x20A3}, {0x301E}, {0x20A2}, {0x301D}}},
    {3, 3, {{0x20A9}, {0x3024}, {0x20A8}, {0x3023}}},
    {4, 4, {{0x20A7}, {0x3022}, {0x20A6}, {0x3021}}},
    {5, 5, {{0x20AB}, {0x3026}, {0x20AA}, {0x3025}}},
    {7, 7, {{0x20AC}, {0x3027}, {0}, {0}}},
    {8, 8, {{0x20AD}, {0x3028}, {0x2133}, {0x3042}}},
    {10, 10, {{0x2139}, {0x3046}, {0x2138}, {0x3045}}},
    {11, 11, {{0x20A5, KindArg::Kind}, {0x3020, KindArg::Kind}, {0x20A4, KindArg::Kind}, {0x301F, KindArg::Kind}}},
    {12, 15, {{0x20C2, KindArg::Kind}, {0x302A, KindArg::Kind}, {0x20C1, KindArg::Kind}, {0x3029, KindArg::Kind}}},
    {16, 16, {{0x20A5, KindArg::Kind}, {0x3020, KindArg::Kind}, {0x20A4, KindArg::Kind}, {0x301F, KindArg::Kind}}},
    {17, 17, {{0x20E1}, {0x302E}, {0x20E0}, {0x302D}}},
    {18, 18, {{0x20EA}, {0x3030}, {0x20E9}, {0x302F}}},
    {19, 21, {{0x20C2, KindArg::Kind}, {0x302A, KindArg::Kind}, {0x20C1, KindArg::Kind}, {0x3029, KindArg::Kind}}},
    {22, 22, {{0x2102}, {0x303A}, {0x2101}, {0x3039}}},
    {23, 23, {{0x20EC}, {0x3031}, {0}, {0}}},
    {24, 24, {{0x210E}, {0x303E}, {0x210D}, {0x303D}}},
    {25, 26, {{0x20C2, KindArg::Kind}, {0x302A, KindArg::Kind}, {0x20C1, KindArg::Kind}, {0x3029, KindArg::Kind}}},
    {27, 28, {{0x20C2, KindArg::Kind}, {0x302A, KindArg::Kind}, {0}, {0}}},
    {29, 29, {{0x2127}, {0x303F}, {0}, {0}}},
    {30, 30, {{0x2131}, {0x3040}, {0}, {0}}},
    {31, 31, {{0x20A5, KindArg::Kind}, {0x3020, KindArg::Kind}, {0x20A4, KindArg::Kind}, {0x301F, KindArg::Kind}}},
    {32, 32, {{0x2137}, {0x3044}, {0}, {0}}},
    {33, 33, {{0x213B}, {0x3048}, {0x213A}, {0x3047}}},
    {34, 34, {{0x2151}, {0x304A}, {0x2150}, {0x3049}}},
    {35, 35, {{0x213E}, {0x304B}, {0x213F}, {0x304C}}},
    {36, 36, {{0x215C}, {0x3052}, {0x215B}, {0x3051}}},
    {37, 42, {{0x20C2, KindArg::Kind}, {0x302A, KindArg::Kind}, {0x20C1, KindArg::Kind}, {0x3029, KindArg::Kind}}},
    {43, 43, {{0}, {0x3055}, {0}, {0x3054}}},
    {44, 44, {{0}, {0x3059}, {0}, {0}}},
    {45, 45, {{0}, {0}, {0}, {0x3058}}},
    {46, 46, {{0}, {0x305D}, {0}, {0x305E}}},
    {47, 47, {{0}, {0x305F}, {0}, {0x3060}}},
    {48, 48, {{0}, {0x3064}, {0}, {0x3065}}},
    {49, 49, {{0}, {0x3062}, {0}, {0x3063}}},
    {53, 55, {{0}, {0x3070, KindArg::FromFirst}, {0}, {0}}},
    {56, 56, {{0}, {0x306E}, {0}, {0}}},
    {59, 62, {{0x20C2, KindArg::Kind}, {0x302A, KindArg::Kind}, {0x20C1, KindArg::Kind}, {0x3029, KindArg::Kind}}},
    {69, 69, {{0}, {0x3079}, {0}, {0x307A}}},
    {70, 70, {{0}, {0x3075}, {0}, {0}}},
};

int16_t data_file_request(LibHandle* h, int16_t kind, const char* file, bool read) {
    frame::reset_call_context(h);
    const uint16_t cls = transfer_class(h);
    uint16_t command = 0;
    uint32_t arg1 = 0;
    const int col = (read ? 2 : 0) + (cls == 1 ? 0 : 1);
    if (!look_up_kind(kDataRows, kind, col, &command, &arg1)) return frame::kBadAttribute;
    char buffer[kListedBytes] = {};
    if (const int16_t bad = file_alone(h, file, kFileOnlyMax, buffer); bad != kOk) return bad;
    uint8_t flags = kFlagsWaitable;
    if (read && h->cLibOpt2048 &&
        std::find(std::begin(kReadOptionCommands), std::end(kReadOptionCommands), command) != std::end(kReadOptionCommands))
        flags |= kFlagReadOption;
    MailboxRequest r = file_request(cls, command, arg1, 0, text_count(buffer), flags);
    return frame::exchange_request(h, &r, buffer, sizeof buffer);
}

}  // namespace

int16_t punch_program_to_file(LibHandle* h, uint32_t number, const char* file, uint32_t bg) {
    frame::reset_call_context(h);
    char buffer[kListedBytes] = {};
    if (const int16_t bad = file_alone(h, file, kFileOnlyMax, buffer); bad != kOk) return bad;
    MailboxRequest r = file_request(h, kPunchNumber, number, bg, text_count(buffer));
    return frame::exchange_request(h, &r, buffer, sizeof buffer);
}

int16_t punch_all_to_file(LibHandle* h, const char* file, uint32_t bg) {
    frame::reset_call_context(h);
    char buffer[kListedBytes] = {};
    if (const int16_t bad = file_alone(h, file, kFileOnlyMax, buffer); bad != kOk) return bad;
    MailboxRequest r = file_request(h, kPunchAll, 0, bg, text_count(buffer));
    return frame::exchange_request(h, &r, buffer, sizeof buffer);
}

int16_t punch_by_program_text(LibHandle* h, const char* text, const char* file, uint32_t bg, RunMode mode,
                              uint16_t* result) {
    frame::reset_call_context(h);
    uint32_t first = 0, last = 0;
    const TextForm form = classify(text, &first, &last);
    if (form == TextForm::Malformed) {
        h->DetailError.wNumber = kDetailName;
        return frame::kBadData;
    }
    char buffer[kListedBytes] = {};
    MailboxRequest r{};
    if (form == TextForm::Name) {
        int16_t bad = kOk;
        const uint32_t n = listed_text(h, text, file, buffer, &bad);
        if (bad != kOk) return bad;
        r = file_request(h, kPunchName, 0, bg, n + 1);
    } else {
        if (const int16_t bad = file_alone(h, file, kFileOnlyMax, buffer); bad != kOk) return bad;
        r = form == TextForm::All
                ? file_request(h, kPunchAll, 0, bg, text_count(buffer))
                : file_request(h, kPunchRange, first, last, text_count(buffer),
                               static_cast<uint8_t>(kFlagsWaitable | (bg ? kFlagBackgroundRange : 0)));
    }
    return run(h, &r, buffer, sizeof buffer, mode, result);
}

int16_t punch_folder_program(LibHandle* h, int32_t kind, const char* name, const char* file, uint32_t bg,
                             RunMode mode, uint16_t* result) {
    frame::reset_call_context(h);
    char buffer[kListedBytes] = {};
    uint32_t count = 0;
    if (mode != RunMode::End) {
        if (kind != 0 && kind != 1) return frame::kBadAttribute;
        int16_t bad = kOk;
        count = listed_text(h, name, file, buffer, &bad);
        if (bad != kOk) return bad;
    } else {
        kind = 0;
    }
    MailboxRequest r = file_request(3, kCmdFolderPunch, static_cast<uint32_t>(kind), bg, count, h->cLibOpt8, 0);
    return run(h, &r, buffer, sizeof buffer, mode, result);
}

namespace {

int16_t read_by_file(LibHandle* h, CommandPair p, uint32_t number, const char* file, char* answer) {
    frame::reset_call_context(h);
    char buffer[kAnswerByNumberBytes] = {};
    if (const int16_t bad = file_alone(h, file, kReadFileMax, buffer); bad != kOk) return bad;
    const uint32_t bg = answer != nullptr ? 1 : 0;
    MailboxRequest r = file_request(h, p, number, bg, text_count(buffer));
    const int16_t s = frame::exchange_request(h, &r, buffer, sizeof buffer);
    if (s != kOk || answer == nullptr) return s;
    return copy_answer(buffer, sizeof buffer, answer);
}

bool reads_by_file(LibHandle* h, const char* name) {
    return name == nullptr || name[0] == '\0' || is_program_number_text(h, name);
}

}  // namespace

int16_t read_program_from_file(LibHandle* h, uint32_t number, const char* file, char* answer) {
    return read_by_file(h, kReadNumber, number, file, answer);
}

int16_t read_all_from_file(LibHandle* h, const char* file, char* answer) {
    return read_by_file(h, kReadFile, 0, file, answer);
}

int16_t read_named_program(LibHandle* h, const char* name, const char* file, char* answer, uint32_t bg) {
    frame::reset_call_context(h);
    char buffer[kAnswerByNameBytes] = {};
    int16_t bad = kOk;
    const uint32_t count = joined_text(h, name, file, buffer, &bad);
    if (bad != kOk) return bad;
    MailboxRequest r = file_request(h, kReadName, 0, bg, count);
    const int16_t s = frame::exchange_request(h, &r, buffer, sizeof buffer);
    if (s != kOk || !bg || answer == nullptr) return s;
    return copy_answer(buffer, sizeof buffer, answer);
}

int16_t start_async_program_read(LibHandle* h, const char* name, const char* file, uint32_t bg) {
    frame::reset_call_context(h);
    char buffer[kListedBytes] = {};
    MailboxRequest r{};
    if (name != nullptr && name[0] != '\0') {
        int16_t bad = kOk;
        const uint32_t n = listed_text(h, name, file, buffer, &bad);
        if (bad != kOk) return bad;
        r = file_request(h, reads_by_file(h, name) ? kReadFile : kReadName, 0, bg, n + 1);
    } else {
        if (const int16_t bad = file_alone(h, file, kFileOnlyMax, buffer); bad != kOk) return bad;
        r = file_request(h, kReadFile, 0, bg, text_count(buffer));
    }
    return run(h, &r, buffer, sizeof buffer, RunMode::Start, nullptr);
}

int16_t end_async_program_read(LibHandle* h, const char* name, char* answer, uint32_t bg, uint16_t* result) {
    frame::reset_call_context(h);
    char buffer[kAnswerAsyncBytes] = {};
    MailboxRequest r = file_request(h, reads_by_file(h, name) ? kReadFile : kReadName, 0, bg, 0);
    uint16_t collected = 0;
    const int16_t s = run(h, &r, buffer, sizeof buffer, RunMode::End, &collected);
    if (s != kOk) return s;
    if (bg && answer != nullptr && collected == 0) {
        if (const int16_t c = copy_answer(buffer, sizeof buffer, answer); c != kOk) return c;
    }
    *result = collected;
    return kOk;
}

int16_t hold_other_paths(LibHandle* h) {
    bool path_failed = false;
    const int16_t failure = each_other_path(h, 0, &path_failed);
    if (failure != kOk) release_other_paths(h);
    return failure;
}

int16_t release_other_paths(LibHandle* h) {
    bool path_failed = false;
    return each_other_path(h, 1, &path_failed);
}

int16_t read_folder_program(LibHandle* h, const char* name, const char* file, uint32_t bg, RunMode mode,
                            uint16_t* result) {
    frame::reset_call_context(h);
    char buffer[kListedBytes] = {};
    uint32_t count = 0;
    if (mode != RunMode::End) {
        int16_t bad = kOk;
        count = listed_text(h, name, file, buffer, &bad);
        if (bad != kOk) return bad;
    }
    MailboxRequest r = file_request(3, kCmdFolderRead, 0, bg, count, h->cLibOpt8, 0);
    switch (mode) {
        case RunMode::Sync: {
            if (const int16_t held = hold_other_paths(h); held != kOk) return held;
            frame::reset_call_context(h);
            const int16_t s = frame::exchange_request(h, &r, buffer, sizeof buffer);
            const int16_t released = release_other_paths(h);
            return s != kOk ? s : released;
        }
        case RunMode::Start: {
            const bool hold = h->cFolderPathsHeld == 0;
            if (hold) {
                if (const int16_t held = hold_other_paths(h); held != kOk) return held;
            }
            frame::reset_call_context(h);
            const int16_t s = run(h, &r, buffer, sizeof buffer, RunMode::Start, nullptr);
            // A start that did not begin leaves no end call to release the
            // paths this call held.
            if (s != kOk && hold) release_other_paths(h);
            if (s == kOk) h->cFolderPathsHeld = 1;
            return s;
        }
        case RunMode::End: {
            const bool held = h->cFolderPathsHeld != 0;
            frame::reset_call_context(h);
            uint16_t collected = 0;
            const int16_t s = run(h, &r, buffer, sizeof buffer, RunMode::End, &collected);
            if (s == frame::kBusy) return s;
            // Cleared first: a link that fails during the release leaves no
            // mark behind for the handle's next start.
            h->cFolderPathsHeld = 0;
            if (held) {
                const int16_t released = release_other_paths(h);
                if (s == kOk && collected == 0) collected = static_cast<uint16_t>(released);
            }
            if (s == kOk) *result = collected;
            return s;
        }
    }
    return frame::kSystemError;
}

int16_t verify_program_file(LibHandle* h, const char* name, const char* file, uint32_t bg) {
    frame::reset_call_context(h);
    // Without a file the controller verifies by the file alone; the caller's
    // name is not touched.
    const bool named = file != nullptr && file[0] != '\0' && name != nullptr && name[0] != '\0';
    char buffer[kAnswerByNameBytes] = {};
    uint32_t count = 0;
    uint16_t command = kCmdVerifyFile;
    if (named) {
        int16_t bad = kOk;
        count = joined_text(h, name, file, buffer, &bad);
        if (bad != kOk) return bad;
        command = kCmdVerifyName;
    } else {
        if (const int16_t bad = file_alone(h, file, kNamedFileMax, buffer); bad != kOk) return bad;
        count = text_count(buffer);
    }
    MailboxRequest r = file_request(3, command, 0, bg, count);
    return frame::exchange_request(h, &r, buffer, sizeof buffer);
}

int16_t stop_async_read_punch(LibHandle* h) {
    frame::reset_call_context(h);
    const MailboxReservation& res = h->pNodeContext->Reservations[0][3];
    if (res.pOwner == nullptr ||
        std::find(std::begin(kStoppable), std::end(kStoppable), res.wResCommand) == std::end(kStoppable))
        return frame::kNotAvailable;
    MailboxRequest r = frame::make_request(0, kCmdStop, 0, 0, frame::kPayloadU32);
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t punch_data_to_file(LibHandle* h, int16_t kind, const char* file) { return data_file_request(h, kind, file, false); }
int16_t read_data_from_file(LibHandle* h, int16_t kind, const char* file) { return data_file_request(h, kind, file, true); }

int16_t start_data_punch(LibHandle* h, int16_t kind, uint32_t first, uint32_t second, const char* text) {
    frame::reset_call_context(h);
    if (h->pNodeContext->wTransferSelector == 0) return frame::kNotAvailable;
    uint8_t record[kDataPunchBytes] = {};
    const uint32_t be[2] = {frame::swap_dword(first), frame::swap_dword(second)};
    std::memcpy(record, be, sizeof be);
    if (text != nullptr) std::memcpy(record + 8, text, std::min<size_t>(std::strlen(text), kDataPunchTextMax));
    MailboxRequest r = frame::make_request(3, kCmdDataPunchStart, static_cast<uint32_t>(kind), 0, frame::kPayloadBytes,
                                           kDataPunchBytes, kFlagsWaitable, 1);
    return frame::start_async_request(h, &r, record, sizeof record);
}

int16_t end_data_punch(LibHandle* h, uint32_t* first, uint32_t* second, uint16_t* result) {
    frame::reset_call_context(h);
    if (h->pNodeContext->wTransferSelector == 0) return frame::kNotAvailable;
    // Only this handle's pending data punch answers to its command.
    MailboxRequest r =
        frame::make_request(3, kCmdDataPunchStart, 0, 0, frame::kPayloadRecords84, 1, kFlagsWaitable, 1);
    uint32_t answer[kDataPunchAnswerBytes / 4] = {};
    int16_t collected = 0;
    const int16_t s = frame::finish_async_request(h, &r, answer, sizeof answer, &collected);
    if (s != kOk) return s;
    *first = answer[0];
    *second = answer[1];
    *result = static_cast<uint16_t>(collected);
    return kOk;
}

}  // namespace programs
