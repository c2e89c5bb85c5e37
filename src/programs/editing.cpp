#include "src/programs/editing.h"

#include <cstring>

#include "src/frame/async.h"
#include "src/programs/folders.h"
#include "src/programs/names.h"

namespace programs {
namespace {

using frame::kOk;

constexpr uint16_t kLineRead = 0x208F;
constexpr uint16_t kLineReadBgedt = 0x2112;
constexpr uint32_t kLineTextLooked = 200;
constexpr uint32_t kNothingReadyMs = 3;
// How long a stream may deliver nothing before the read gives up (-1).
constexpr uint32_t kStalledStreamMs = 10000;
constexpr uint16_t kDetailLineText = 5;
using frame::kCallAgain;

struct LineRead {
    uint16_t command;
    uint32_t arg3;
    bool reserve;     // flag 0x80, and the open is retried while the controller is busy
    bool exec_lines;  // the answer byte may turn a good end into 16
};

int16_t read_lines(LibHandle* h, const LineRead& how, const char* path, uint32_t line, char* buffer, uint32_t* lines,
                   uint32_t* length) {
    frame::reset_call_context(h);
    uint8_t payload[kEntryPathField];
    if (const int16_t bad = put_path_field(payload, kEntryPathField, path); bad != kOk) return bad;
    const uint8_t flags = static_cast<uint8_t>((how.reserve ? kFlagReserve : 0) |
                                               (h->cLegacyResultFlag ? kFlagLegacy : 0) |
                                               (h->cLibOpt1 ? kFlagOption : 0));
    frame::MailboxRequest r =
        frame::make_request(1, how.command, line, *lines, frame::kPayloadBytes4, kEntryPathField, flags, how.arg3);
    int16_t opened = frame::open_stream_transfer(h, &r, payload, sizeof payload);
    // A busy open is ended and opened again, 1 ms apart and as often as the
    // other busy resends of programs.
    for (uint32_t tries = 1; how.reserve && answered_busy(h, opened); ++tries) {
        frame::end_stream_transfer(h, &r, frame::kEndCancel);
        if (tries >= kBusyTries) return frame::kBusy;
        frame::sleep_ms(1);
        r = frame::make_request(1, how.command, line, *lines, frame::kPayloadBytes4, kEntryPathField, flags, how.arg3);
        opened = frame::open_stream_transfer(h, &r, payload, sizeof payload);
    }
    if (opened != kOk) return opened;

    uint32_t remaining = *length;
    *lines = 0;
    *length = 0;
    char last = 0;
    uint16_t end_flag = 0;
    uint32_t stalled_ms = 0;
    while (remaining > 0 && last != '%' && end_flag == 0) {
        uint32_t n = remaining;
        const int16_t got = frame::read_stream_chunk(h, &r, &n, buffer + *length, &end_flag);
        if (got == kCallAgain || (got == kOk && n == 0 && end_flag == 0)) {
            // A controller that stalls the stream for good would hold the
            // mailbox for ever: past the bound it is cancelled.
            const uint32_t wait = got == kCallAgain ? kNothingReadyMs : 1;
            stalled_ms += wait;
            if (stalled_ms > kStalledStreamMs) {
                frame::end_stream_transfer(h, &r, frame::kEndCancel);
                return frame::kBusy;
            }
            frame::sleep_ms(wait);
            continue;
        }
        stalled_ms = 0;
        if (got != kOk) break;
        if (n > remaining) n = remaining;
        remaining -= n;
        // The next chunk goes right after the last character scanned.
        for (uint32_t i = 0; i < n; ++i) {
            const char c = buffer[*length];
            last = c;
            ++*length;
            if (c == '%' || c == '\n') ++*lines;
            if (c == '%' || c == '\0') break;
        }
    }
    const int16_t ended = frame::end_stream_transfer(h, &r, frame::kEndCancel);
    if (ended == kOk && how.exec_lines && (r.cAnswerByte & kLineStreamAnswerBit) != 0) return kExecLineFlagged;
    return ended;
}

// One line or character change: path, then the caller's characters.
int16_t edit_request(LibHandle* h, uint16_t command, bool legacy_applies, const char* path, const uint32_t args[3],
                     const char* text, uint32_t length) {
    frame::reset_call_context(h);
    if (text != nullptr && length > kEditTextMax) return frame::kBadLength;
    uint8_t payload[kEditPayloadBytes] = {};
    if (const int16_t bad = put_path_field(payload, kEntryPathField, path); bad != kOk) return bad;
    const uint32_t chars = text != nullptr ? length : 0;
    if (chars > 0) std::memcpy(payload + kEntryPathField, text, chars);
    const uint8_t flags =
        static_cast<uint8_t>(kFlagReserve | (legacy_applies && h->cLegacyResultFlag ? kFlagLegacy : 0));
    return resend_while_busy(h, kBusyTries, [&] {
        frame::MailboxRequest r = frame::make_request(1, command, args[0], args[1], frame::kPayloadBytes4,
                                                      kEntryPathField + chars, flags, args[2]);
        return frame::exchange_request(h, &r, payload, sizeof payload);
    });
}

template <typename PathForm>
int16_t by_number(LibHandle* h, uint32_t program, PathForm run) {
    LegacyScope legacy(h);
    char name[kProgramNameBytes];
    format_program_name(program, name);
    return run(name);
}

}  // namespace

int16_t copy_answered_text(const uint8_t* text, uint32_t n, char* out, uint32_t capacity) {
    const uint32_t limit = n < capacity ? n : capacity;
    const void* nul = std::memchr(text, 0, limit);
    if (nul == nullptr) return frame::kControllerData;
    std::memcpy(out, text, static_cast<const uint8_t*>(nul) - text + 1);
    return kOk;
}

int16_t put_path_field(uint8_t* field, uint32_t size, const char* path) {
    if (const int16_t bad = check_caller_text(path, size, TextRule::Path); bad != kOk) return bad;
    put_text_field(field, size, path);
    return kOk;
}

int16_t read_folder_program_lines(LibHandle* h, const char* path, uint32_t line, char* buffer, uint32_t* lines,
                                  uint32_t* length) {
    return read_lines(h, {kLineRead, 0, true, false}, path, line, buffer, lines, length);
}

int16_t read_folder_exec_lines(LibHandle* h, const char* path, uint32_t line, char* buffer, uint32_t* lines,
                               uint32_t* length) {
    return read_lines(h, {kLineRead, 1, true, true}, path, line, buffer, lines, length);
}

int16_t read_folder_program_lines_bgedt(LibHandle* h, const char* path, uint32_t line, char* buffer, uint32_t* lines,
                                        uint32_t* length) {
    return read_lines(h, {kLineReadBgedt, 0, false, false}, path, line, buffer, lines, length);
}

int16_t read_program_lines_by_number(LibHandle* h, uint32_t program, uint32_t line, char* buffer, uint32_t* lines,
                                     uint32_t* length) {
    return by_number(h, program, [&](const char* name) {
        return read_folder_program_lines(h, name, line, buffer, lines, length);
    });
}

int16_t write_folder_program_lines(LibHandle* h, const char* path, uint32_t line, const char* text, uint32_t length) {
    const uint32_t args[3] = {line, 0, 0};
    return edit_request(h, 0x208C, true, path, args, text, length);
}

int16_t delete_folder_program_lines(LibHandle* h, const char* path, uint32_t line, uint32_t count) {
    const uint32_t args[3] = {line, count, 0};
    return edit_request(h, 0x2091, true, path, args, nullptr, 0);
}

int16_t write_folder_program_chars(LibHandle* h, const char* path, uint32_t line, uint32_t position, const char* text,
                                   uint32_t length) {
    const uint32_t args[3] = {line, position, 0};
    return edit_request(h, 0x2168, false, path, args, text, length);
}

int16_t delete_folder_program_chars(LibHandle* h, const char* path, uint32_t line, uint32_t position, uint32_t count) {
    const uint32_t args[3] = {line, position, count};
    return edit_request(h, 0x2169, false, path, args, nullptr, 0);
}

int16_t replace_folder_program_chars(LibHandle* h, const char* path, uint32_t line, uint32_t position, uint32_t count,
                                     const char* text, uint32_t length) {
    const uint32_t args[3] = {line, position, count};
    return edit_request(h, 0x216A, false, path, args, text, length);
}

int16_t write_program_line_by_number(LibHandle* h, uint32_t program, uint32_t line, const char* text, uint32_t length) {
    uint16_t code = 0;
    if (check_program_line_text(length, text, line, &code)) {
        set_detail_error(h, kDetailLineText, code);
        return frame::kBadData;
    }
    return by_number(h, program, [&](const char* name) {
        return write_folder_program_lines(h, name, line, text, length);
    });
}

int16_t delete_program_lines_by_number(LibHandle* h, uint32_t program, uint32_t line, uint32_t count) {
    return by_number(h, program, [&](const char* name) { return delete_folder_program_lines(h, name, line, count); });
}

bool check_program_line_text(uint32_t length, const char* text, uint32_t line, uint16_t* code) {
    static constexpr char kNoONumberAfter[] = "GTDRCXMPL";
    const uint32_t n = length < kLineTextLooked ? length : kLineTextLooked;
    bool o_state = false;
    bool comment = false;
    char previous = ' ';
    for (uint32_t i = 0; i < n; ++i) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : ' ';
        switch (c) {
            case '\\': *code = 1; return true;
            case ':': *code = 2; return true;
            case ';': *code = 3; return true;
            case '(': comment = true; break;
            case ')': comment = false; break;
            case '\n': break;
            default:
                if (c == 'O' && !comment && std::strchr(kNoONumberAfter, previous) == nullptr && next != 'R' &&
                    !(i == 0 && line == 0)) {
                    o_state = true;
                } else if (o_state && c >= '0' && c <= '9') {
                    *code = 4;
                    return true;
                } else {
                    o_state = false;
                }
        }
        previous = c;
    }
    return false;
}

}  // namespace programs
