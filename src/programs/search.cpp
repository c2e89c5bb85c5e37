#include "src/programs/search.h"

#include <cstring>

#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/editing.h"
#include "src/programs/folders.h"
#include "src/programs/names.h"

namespace programs {
namespace {

using frame::kBadData;
using frame::kOk;

constexpr uint16_t kSearch = 0x20AE;
constexpr uint16_t kSearch2 = 0x2113;
constexpr uint16_t kSearchResult = 0x20AF;
constexpr uint16_t kSearchResult2 = 0x2114;
constexpr uint16_t kReadPointer = 0x20B0;
constexpr uint16_t kWritePointer = 0x20B1;
constexpr uint16_t kReadName = 0x2149;
constexpr uint16_t kReadPointerBg = 0x20F7;
constexpr uint16_t kWritePointerBg = 0x20F8;
constexpr uint16_t kReadPointerBgedt = 0x2115;
constexpr uint16_t kWritePointerBgedt = 0x2116;
constexpr uint16_t kReadPointerMem = 0x21AE;
constexpr uint16_t kReplaceWords = 0x214F;

constexpr uint32_t kSearchPathField = 256;
constexpr uint32_t kReplaceWordField = 128;
constexpr uint32_t kPointerAnswerBytes = 4 + 256;
constexpr uint32_t kSearchResultBytes = 4;

constexpr uint16_t kDetailDirection = 3;
constexpr uint16_t kDetailKind = 4;
constexpr uint16_t kDetailLength = 5;
constexpr uint16_t kDetailNewWord = 5;
constexpr int16_t kRunRefused = 13;

// Run-state values that keep the controller from answering a pointer read.
constexpr uint32_t kStatusFlagBusy = 0x10;
constexpr uint32_t kRunStateHeld = 8;
constexpr uint32_t kUnknownWord = 0xFFFFFFFF;

struct SearchMode {
    int16_t kind;
    uint16_t direction;
    uint32_t mode;
};

constexpr SearchMode kSearchModes[] = {
    {0, 0, 0},       {0, 1, 1},       {0, 2, 2},       {1, 0, 3},       {1, 1, 4},       {1, 2, 5},
    {256, 0, 256},   {257, 0, 257},   {258, 0, 258},   {512, 0, 512},   {513, 0, 513},   {514, 0, 514},
};
constexpr SearchMode kSearchModes2[] = {
    {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 4, 6}, {1, 0, 3}, {1, 1, 4}, {1, 2, 5}, {1, 4, 6},
};

// The mode of a kind and direction; 0, or 5 with the detail of what is wrong.
template <size_t N>
int16_t search_mode(LibHandle* h, const SearchMode (&table)[N], int16_t kind, uint16_t direction, uint32_t* mode) {
    bool known_kind = false;
    for (const SearchMode& row : table) {
        if (row.kind != kind) continue;
        known_kind = true;
        if (row.direction == direction) {
            *mode = row.mode;
            return kOk;
        }
    }
    set_detail_error(h, known_kind ? kDetailDirection : kDetailKind);
    return kBadData;
}

template <size_t N>
int16_t search_word(LibHandle* h, const SearchMode (&table)[N], uint16_t command, bool needs_length, const char* path,
                    uint32_t start, uint16_t direction, int16_t kind, uint32_t length, const char* word,
                    uint32_t word_bytes) {
    frame::reset_call_context(h);
    uint32_t mode = 0;
    if (const int16_t bad = search_mode(h, table, kind, direction, &mode); bad != kOk) return bad;
    if (needs_length && length == 0) {
        set_detail_error(h, kDetailLength);
        return kBadData;
    }
    if (word_bytes > kSearchWordMax) return frame::kBadLength;
    uint8_t payload[kSearchPathField + kSearchWordMax] = {};
    if (const int16_t bad = put_path_field(payload, kSearchPathField, path); bad != kOk) return bad;
    if (word_bytes > 0) std::memcpy(payload + kSearchPathField, word, word_bytes);
    const uint8_t flags = static_cast<uint8_t>(kFlagReserve | (h->cLegacyResultFlag ? kFlagLegacy : 0) |
                                               (h->cLibOpt9 ? kFlagOption : 0));
    return resend_while_busy(h, kBusyTries, [&] {
        frame::MailboxRequest r = frame::make_request(1, command, start, mode, frame::kPayloadBytes4,
                                                      kSearchPathField + word_bytes, flags, length);
        return frame::exchange_request(h, &r, payload, sizeof payload);
    });
}

uint8_t legacy_flag(const LibHandle* h) { return h->cLegacyResultFlag ? kFlagLegacy : 0; }

int16_t read_result(LibHandle* h, uint16_t command, void* result) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, command, 0, 0, 0, 0, legacy_flag(h));
    return frame::exchange_request(h, &r, result, kSearchResultBytes);
}

// A pointer answer: the pointer big-endian, then the program's path.
int16_t decode_pointer_answer(const frame::MailboxRequest& r, const uint8_t* answer, char* path, uint32_t* pointer) {
    const uint32_t n = frame::payload_bytes(r.wType, r.wCount);
    if (n < 4) return frame::kControllerData;
    if (const int16_t bad = copy_answered_text(answer + 4, n - 4, path, kCallerPointerPath); bad != kOk) return bad;
    *pointer = load_be32(answer);
    return kOk;
}

// One pointer request; `request_path` is sent as the 244-byte path field.
int16_t pointer_request(LibHandle* h, uint16_t command, uint8_t flags, const char* request_path, char* path,
                        uint32_t* pointer) {
    uint8_t answer[kPointerAnswerBytes] = {};
    uint32_t count = 0;
    if (request_path != nullptr) {
        if (const int16_t bad = put_path_field(answer, kEntryPathField, request_path); bad != kOk) return bad;
        count = kEntryPathField;
    }
    frame::MailboxRequest r = frame::make_request(1, command, 0, 0, count ? frame::kPayloadBytes4 : 0, count, flags);
    const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
    if (result != kOk) return result;
    return decode_pointer_answer(r, answer, path, pointer);
}

using frame::reader_path;
bool direct_pointer(const LibHandle* h) { return (h->pNodeContext->wFeatureWord & kFeatureDirectPointer) != 0; }

// The record of data table 137 once the controller is not rewriting it.
// `status_checks` adds the status word tests of the pointer read.
int16_t read_direct_pointer(LibHandle* h, bool status_checks, char* path, uint32_t* pointer) {
    const int32_t p = reader_path(h);
    for (uint32_t tries = 0; tries < kBusyTries; ++tries) {
        uint32_t status = 0;
        if (status_checks && dt::read_dt_status_w12(&status, h, p) == dt::kDone && status == 1) return kResultBusy;
        uint8_t text[dt::kActivePointerTextBytes] = {};
        uint32_t value = 0;
        const int32_t read = dt::read_dt_active_ptr(text, sizeof text, &value, h, p);
        if (read != dt::kInconsistent) {
            if (status_checks && dt::read_dt_status_w12(&status, h, p) == dt::kDone && status == 1) return kResultBusy;
            if (read != dt::kDone) return static_cast<int16_t>(read);
            if (const int16_t bad = copy_answered_text(text, sizeof text, path, kCallerPointerPath); bad != kOk) {
                return bad;
            }
            *pointer = value;
            return kOk;
        }
        uint32_t flags = 0, run = 0;
        if (dt::read_dt_status_flags(&flags, h, p) == dt::kDone && (flags & kStatusFlagBusy) != 0) return kRunRefused;
        if (dt::read_dt_status_w20(&run, h, p) == dt::kDone && run == kRunStateHeld) return kRunRefused;
        if (status_checks) {
            uint32_t sub = 0;
            if (dt::read_dt_status_w12(&status, h, p) == dt::kDone && status == kUnknownWord &&
                dt::read_dt_status_w16(&sub, h, p) == dt::kDone && sub == kUnknownWord) {
                return kResultBusy;
            }
        }
        frame::sleep_ms(1);
    }
    return frame::kBusy;
}

bool run_state_refuses_pointer(LibHandle* h) {
    uint32_t run = 0;
    return dt::read_dt_status_w20(&run, h, reader_path(h)) == dt::kDone && (run == 2 || run == 13 || run == 15);
}

int16_t write_pointer(LibHandle* h, uint16_t command, bool repeat, const char* path, uint16_t selector,
                      uint32_t* pointer) {
    frame::reset_call_context(h);
    uint8_t payload[kEntryPathField] = {};
    if (const int16_t bad = put_path_field(payload, kEntryPathField, path); bad != kOk) return bad;
    const uint8_t flags = static_cast<uint8_t>((repeat ? kFlagReserve : 0) | legacy_flag(h));
    frame::MailboxRequest r{};
    auto send = [&] {
        r = frame::make_request(1, command, selector, *pointer, frame::kPayloadBytes4, kEntryPathField, flags);
        return frame::exchange_request(h, &r, payload, sizeof payload);
    };
    const int16_t result = repeat ? resend_while_busy(h, kBusyTries, send) : send();
    if (result != kOk) return result;
    if (frame::payload_bytes(r.wType, r.wCount) < 4) return frame::kControllerData;
    // The answer holds the pointer big-endian, as a pointer read's does.
    *pointer = load_be32(payload);
    return kOk;
}

}  // namespace

int16_t search_folder_program_word(LibHandle* h, const char* path, uint32_t start, uint16_t direction, int16_t kind,
                                   uint32_t length, const char* word, uint32_t word_bytes) {
    return search_word(h, kSearchModes, kSearch, true, path, start, direction, kind, length, word, word_bytes);
}

int16_t search_folder_program_word2(LibHandle* h, const char* path, uint32_t start, uint16_t direction, int16_t kind,
                                    uint32_t length, const char* word, uint32_t word_bytes) {
    return search_word(h, kSearchModes2, kSearch2, false, path, start, direction, kind, length, word, word_bytes);
}

int16_t search_program_word_by_number(LibHandle* h, uint32_t program, uint32_t start, uint16_t direction, int16_t kind,
                                      uint32_t length, const char* word, uint32_t word_bytes) {
    LegacyScope legacy(h);
    char name[kProgramNameBytes];
    format_program_name(program, name);
    return search_folder_program_word(h, name, start, direction, kind, length, word, word_bytes);
}

int16_t read_folder_search_result(LibHandle* h, void* result) { return read_result(h, kSearchResult, result); }
int16_t read_search_result(LibHandle* h, void* result) { return read_result(h, kSearchResult, result); }
int16_t read_folder_search_result2(LibHandle* h, void* result) { return read_result(h, kSearchResult2, result); }

int16_t read_folder_active_pointer(LibHandle* h, char* path, uint32_t* pointer) {
    frame::reset_call_context(h);
    int16_t result = kOk;
    if (direct_pointer(h)) {
        result = read_direct_pointer(h, true, path, pointer);
    } else {
        result = resend_while_busy(h, kBusyTries, [&]() -> int16_t {
            if (run_state_refuses_pointer(h)) return kRunRefused;
            return pointer_request(h, kReadPointer, static_cast<uint8_t>(kFlagReserve | legacy_flag(h)), nullptr,
                                   path, pointer);
        });
    }
    if (result == kOk) pad_path_for_caller(h, path, kCallerPointerPath);
    return result;
}

int16_t read_folder_active_pointer_bg(LibHandle* h, char* path, uint32_t* pointer) {
    frame::reset_call_context(h);
    return pointer_request(h, kReadPointerBg, legacy_flag(h), nullptr, path, pointer);
}

int16_t read_folder_active_pointer_bgedt(LibHandle* h, char* path, uint32_t* pointer) {
    frame::reset_call_context(h);
    return pointer_request(h, kReadPointerBgedt, legacy_flag(h), path, path, pointer);
}

int16_t read_folder_active_pointer_mem(LibHandle* h, char* path, uint32_t* pointer) {
    frame::reset_call_context(h);
    uint32_t flags = 0, run = 0;
    const int32_t p = reader_path(h);
    if ((dt::read_dt_status_flags(&flags, h, p) == dt::kDone && flags == 16) ||
        (dt::read_dt_status_w20(&run, h, p) == dt::kDone && (run == 2 || run == 8 || run == 13 || run == 15))) {
        set_detail_error(h, 1);
        return kRunRefused;
    }
    return pointer_request(h, kReadPointerMem, 0, nullptr, path, pointer);
}

int16_t write_folder_active_pointer(LibHandle* h, const char* path, uint16_t selector, uint32_t* pointer) {
    return write_pointer(h, kWritePointer, true, path, selector, pointer);
}

int16_t write_folder_active_pointer_bg(LibHandle* h, const char* path, uint16_t selector, uint32_t* pointer) {
    return write_pointer(h, kWritePointerBg, false, path, selector, pointer);
}

int16_t write_folder_active_pointer_bgedt(LibHandle* h, const char* path, uint16_t selector, uint32_t* pointer) {
    return write_pointer(h, kWritePointerBgedt, false, path, selector, pointer);
}

int16_t read_active_pointer_by_number(LibHandle* h, uint32_t* program, uint32_t* pointer) {
    LegacyScope legacy(h);
    char path[kCallerPointerPath] = {};
    uint32_t value = 0;
    const int16_t result = read_folder_active_pointer(h, path, &value);
    if (result != kOk) return result;
    *program = parse_program_name(path);
    *pointer = value;
    return kOk;
}

int16_t write_active_pointer_by_number(LibHandle* h, uint32_t program, uint16_t selector, uint32_t* pointer) {
    LegacyScope legacy(h);
    char name[kProgramNameBytes];
    format_program_name(program, name);
    return write_folder_active_pointer(h, name, selector, pointer);
}

int16_t read_folder_program_name(LibHandle* h, char* name) {
    frame::reset_call_context(h);
    uint32_t unused = 0;
    if (direct_pointer(h)) {
        // The run state refuses the name before every read, not only after a
        // torn one.
        const int32_t p = reader_path(h);
        for (uint32_t tries = 0; tries < kBusyTries; ++tries) {
            uint32_t flags = 0, run = 0;
            if (dt::read_dt_status_flags(&flags, h, p) == dt::kDone && (flags & kStatusFlagBusy) != 0) return kRunRefused;
            if (dt::read_dt_status_w20(&run, h, p) == dt::kDone && run == kRunStateHeld) return kRunRefused;
            uint8_t text[dt::kActivePointerTextBytes] = {};
            const int32_t read = dt::read_dt_active_ptr(text, sizeof text, &unused, h, p);
            if (read != dt::kInconsistent) {
                if (read != dt::kDone) return static_cast<int16_t>(read);
                return copy_answered_text(text, sizeof text, name, kCallerPointerPath);
            }
            frame::sleep_ms(1);
        }
        return frame::kBusy;
    }
    return resend_while_busy(h, kBusyTries, [&] {
        return pointer_request(h, kReadName, static_cast<uint8_t>(kFlagReserve | legacy_flag(h)), nullptr, name,
                               &unused);
    });
}

int16_t set_active_pointer_option(LibHandle* h, uint32_t option) {
    frame::reset_call_context(h);
    if (!direct_pointer(h)) return 9;
    if (option != 0) return frame::kBadNumber;
    uint8_t byte2 = 0, byte3 = 0;
    const int32_t result = dt::exchange_dt_actpt_option(0, &byte2, &byte3, h, reader_path(h));
    if (result == dt::kAbsent) return frame::kNoCapability;
    if (result != dt::kDone) return static_cast<int16_t>(result);
    if (byte3 != 0) return kResultBusy;
    if (byte2 != 0) return kRunRefused;
    return kOk;
}

int16_t replace_folder_program_words(LibHandle* h, const char* path, uint32_t first, uint32_t second, int16_t mode,
                                     const char* old_word, const char* new_word) {
    frame::reset_call_context(h);
    if (mode < 0 || mode == 2 || mode > 4) {
        set_detail_error(h, kDetailDirection);
        return kBadData;
    }
    const size_t old_n = strnlen(old_word, kReplaceWordMax + 1);
    if (old_n == 0 || old_n > kReplaceWordMax) {
        set_detail_error(h, kDetailKind);
        return kBadData;
    }
    if (strnlen(new_word, kReplaceWordMax + 1) > kReplaceWordMax) {
        set_detail_error(h, kDetailNewWord);
        return kBadData;
    }
    uint8_t payload[kSearchPathField + 2 * kReplaceWordField] = {};
    if (const int16_t bad = put_path_field(payload, kSearchPathField, path); bad != kOk) return bad;
    std::memcpy(payload + kSearchPathField, old_word, old_n);
    std::memcpy(payload + kSearchPathField + kReplaceWordField, new_word, std::strlen(new_word));
    const uint8_t flags = static_cast<uint8_t>(kFlagReserve | legacy_flag(h));
    return resend_while_busy(h, kBusyTries, [&] {
        frame::MailboxRequest r = frame::make_request(1, kReplaceWords, first, second, frame::kPayloadBytes4,
                                                      sizeof payload, flags, static_cast<uint32_t>(mode));
        return frame::exchange_request(h, &r, payload, sizeof payload);
    });
}

}  // namespace programs
