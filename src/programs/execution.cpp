#include "src/programs/execution.h"

#include <cstdio>
#include <cstring>

#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/editing.h"
#include "src/programs/folders.h"
#include "src/programs/names.h"
#include "src/programs/search.h"
#include "src/programs/services.h"

namespace programs {
namespace {

using frame::kControllerData;
using frame::kOk;

constexpr uint16_t kRewind = 0x201C;
constexpr uint16_t kSequenceSearch = 0x201D;
constexpr uint16_t kMemoryInfo = 0x2021;
constexpr uint16_t kBackgroundNumbers = 0x10A4;
constexpr int kCounterWaits = 100;
constexpr uint32_t kCounterWaitMs = 32;
constexpr uint32_t kCounterUnread = 0xFFFFFFFF;
constexpr int32_t kRingRetries = 10;
constexpr int32_t kDncNoProgram = -2;
constexpr int32_t kDncNotSelected = -1;
constexpr int16_t kCurrentFolderKind = 2;

using frame::reader_path;
int32_t ring_retries(const LibHandle* h) { return h->cWaitLock ? -1 : kRingRetries; }

int16_t dt_result(int32_t read) { return read == dt::kDone ? kOk : kControllerData; }

// A controller text of `field` bytes copied to the caller only with its NUL inside.
int16_t copy_name(const uint8_t* text, uint32_t field, char* out) {
    return copy_answered_text(text, field, out, field);
}

}  // namespace

ExecTextResult build_exec_text(const char* text, uint32_t size, const ExecTextOptions& options, char* out,
                               uint32_t capacity) {
    ExecTextResult result;
    uint32_t i = 0;
    const bool marked = options.mode == ExecTextMode::Marked;
    const bool drop_leading = options.mode == ExecTextMode::Background || (marked && !options.keep_markers);
    if (drop_leading && size > 0 && text[0] == ' ') {
        if (marked && size > 1 && text[1] == '>') {
            i = 1;
        } else {
            // The leading block is the tail of one already executed.
            int depth = 0;
            char previous = 0;
            const bool to_marker = marked && options.skip_to_marker;
            for (; i < size; ++i) {
                const char c = text[i];
                if (c == '(') ++depth;
                if (c == ')' && depth > 0) --depth;
                if (depth == 0 && to_marker && c == '>' && previous == ';') break;
                previous = c;
                if (depth == 0 && !to_marker && c == ';') {
                    ++i;
                    break;
                }
            }
        }
    }
    int depth = 0;
    char previous = ';';
    bool met = false;
    for (; i < size && result.written < capacity; ++i) {
        const char c = text[i];
        const bool marker = depth == 0 && previous == ';' && (c == '>' || c == ' ');
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        previous = c;
        if (marker) {
            ++result.blocks;
            if (marked && options.keep_markers) out[result.written++] = c;
            if (options.mode == ExecTextMode::Current && !options.skip_to_marker && result.current == 1 && !met) {
                result.current = 2;
            }
            if (c == '>') {
                result.current = result.blocks;
                met = true;
            }
            continue;
        }
        // A ";" inside a comment is part of the comment.
        if (c == ';' && depth > 0) previous = 0;
        out[result.written++] = c == ';' && depth == 0 ? '\n' : c;
    }
    if (options.mode == ExecTextMode::Background) result.current = 0;
    return result;
}

uint32_t format_program_memory_text(const uint32_t figures[4], char* out, uint32_t capacity) {
    const int n = std::snprintf(out, capacity, "%%\n%ld\n%ld\n%ld\n%ld\n%%", static_cast<long>(static_cast<int32_t>(figures[0])),
                                static_cast<long>(static_cast<int32_t>(figures[1])),
                                static_cast<long>(static_cast<int32_t>(figures[2])),
                                static_cast<long>(static_cast<int32_t>(figures[3])));
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}

int16_t rewind_program(LibHandle* h) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, kRewind);
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t search_sequence_number(LibHandle* h, uint32_t sequence) {
    frame::reset_call_context(h);
    const int32_t p = reader_path(h);
    uint32_t counter = 0;
    for (int n = 0; n < kCounterWaits; ++n) {
        if (dt::read_dt_exec_prog_counter(&counter, h, p) != dt::kDone) {
            counter = kCounterUnread;
            break;
        }
        if ((counter & 1) == 0) break;
        if (n + 1 < kCounterWaits) frame::sleep_ms(kCounterWaitMs);
    }
    frame::MailboxRequest r = frame::make_request(1, kSequenceSearch, sequence);
    const int16_t result = frame::exchange_request(h, &r, nullptr, 0);
    if (result != kOk || counter == kCounterUnread) return result;
    // The search has taken effect once the ring's writer has moved on.
    for (int n = 0; n < kCounterWaits; ++n) {
        uint32_t now = 0;
        if (dt::read_dt_exec_prog_counter(&now, h, p) != dt::kDone) break;
        if ((now & ~1u) != counter) break;
        if (n + 1 < kCounterWaits) frame::sleep_ms(kCounterWaitMs);
    }
    return result;
}

int16_t read_program_memory_info(LibHandle* h, uint32_t out[4]) {
    frame::reset_call_context(h);
    uint32_t w[4] = {};
    frame::MailboxRequest r = frame::make_request(1, kMemoryInfo);
    const int16_t result = frame::exchange_request(h, &r, w, sizeof w);
    if (result != kOk) return result;
    out[0] = w[0] - w[1];
    out[1] = w[1];
    out[2] = w[2] - w[3];
    out[3] = w[3];
    return kOk;
}

int16_t read_background_program_numbers(LibHandle* h, uint32_t* first, uint32_t* second) {
    frame::reset_call_context(h);
    uint32_t w[2] = {};
    frame::MailboxRequest r = frame::make_request(0, kBackgroundNumbers);
    const int16_t result = frame::exchange_request(h, &r, w, sizeof w);
    if (result != kOk) return result;
    *first = w[0];
    *second = w[1];
    return kOk;
}

int16_t read_exec_program_name(LibHandle* h, char name[36], uint32_t* number) {
    frame::reset_call_context(h);
    uint8_t text[dt::kExeNameBytes] = {};
    uint32_t value = 0;
    if (dt::read_dt_exe_prgname(text, h, reader_path(h)) != dt::kDone) return kControllerData;
    if (dt::read_dt_exe_prgnum(&value, h, reader_path(h)) != dt::kDone) return kControllerData;
    if (const int16_t bad = copy_name(text, sizeof text, name); bad != kOk) return bad;
    *number = value;
    return kOk;
}

int16_t read_exec_program_long_name(LibHandle* h, char name[256]) {
    frame::reset_call_context(h);
    uint8_t text[dt::kExePathNameBytes] = {};
    if (dt::read_dt_exe_prgname_long(text, h, reader_path(h)) != dt::kDone) return kControllerData;
    return copy_name(text, sizeof text, name);
}

int16_t read_background_exec_program_number(LibHandle* h, uint32_t* number) {
    frame::reset_call_context(h);
    return dt_result(dt::read_dt_exe_prgnum_bg(number, h, reader_path(h)));
}

int16_t read_dnc_program_name(LibHandle* h, char name[36], int32_t* number) {
    frame::reset_call_context(h);
    uint8_t text[dt::kExeNameBytes] = {};
    int32_t value = 0;
    if (dt::read_dt_dnc_prgname(text, &value, h, reader_path(h)) != dt::kDone) return frame::kNotAvailable;
    if (value == kDncNoProgram) return 9;
    if (value < 0) {
        set_detail_error(h, value == kDncNotSelected ? 1 : 0);
        return frame::kBadData;
    }
    if (const int16_t bad = copy_name(text, sizeof text, name); bad != kOk) return bad;
    *number = value;
    return kOk;
}

int16_t read_background_sequence_number(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    return dt_result(dt::read_dt_seqnum_bg(out, h, reader_path(h)));
}

int16_t read_block_counter(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    return dt_result(dt::read_dt_block_count(out, h, reader_path(h)));
}

int16_t build_exec_program_text(int mode, LibHandle* h, uint32_t* length, uint32_t* blocks, uint32_t* current,
                                char* text) {
    frame::reset_call_context(h);
    if (*length == 0) return frame::kBadLength;
    const bool background = mode == static_cast<int>(ExecTextMode::Background);
    char ring[kExecTextBytes];
    uint32_t size = 0;
    const int32_t read = background ? dt::read_dt_exec_prog_text_bg(reinterpret_cast<uint8_t*>(ring), kExecTextBytesBg,
                                                                    &size, ring_retries(h), h, reader_path(h))
                                    : dt::read_dt_exec_prog_text(reinterpret_cast<uint8_t*>(ring), kExecTextBytes,
                                                                 &size, ring_retries(h), h, reader_path(h));
    if (read != dt::kDone) return kControllerData;
    ExecTextOptions options;
    options.mode = static_cast<ExecTextMode>(mode);
    options.keep_markers = !background && h->cLibOpt256 == 1;
    options.skip_to_marker = !background && (h->pNodeContext->wFeatureWord & kFeatureSkipToMarker) != 0;
    const ExecTextResult built = build_exec_text(ring, size, options, text, *length);
    *length = built.written;
    *blocks = built.blocks;
    if (current != nullptr) *current = built.current;
    return kOk;
}

int16_t read_exec_program_text(LibHandle* h, uint32_t* length, uint32_t* blocks, char* text) {
    return build_exec_program_text(static_cast<int>(ExecTextMode::Marked), h, length, blocks, nullptr, text);
}

int16_t read_exec_program_text2(LibHandle* h, uint32_t* length, uint32_t* blocks, uint32_t* current, char* text) {
    return build_exec_program_text(static_cast<int>(ExecTextMode::Current), h, length, blocks, current, text);
}

int16_t read_exec_program_text_bg(LibHandle* h, uint32_t* length, uint32_t* blocks, char* text) {
    return build_exec_program_text(static_cast<int>(ExecTextMode::Background), h, length, blocks, nullptr, text);
}

int16_t search_program_word_locked(LibHandle* h, uint32_t program, uint32_t start, uint16_t direction, int16_t kind,
                                   uint32_t length, const char* word) {
    char path[kCallerPathBytes] = {};
    bool locked = false;
    if (program == kMdiProgram) {
        frame::reset_call_context(h);
        uint32_t status = 0;
        if (dt::read_dt_status_w12(&status, h, reader_path(h)) != dt::kDone) return kControllerData;
        if (status != 0) return kResultBusy;
        std::strcpy(path, "MDI");
    } else {
        if (const int16_t r = read_current_folder(h, kCurrentFolderKind, path); r != kOk) return r;
        char name[kProgramNameBytes];
        format_program_name(program, name);
        if (std::strlen(path) + std::strlen(name) >= sizeof path) return frame::kBadData;
        std::strcat(path, name);
        const int16_t lock = lock_program_for_execution(h, path);
        uint16_t number = 0, data = 0;
        if (lock == frame::kBadData) frame::get_detail_error(h, &number, &data);
        if (lock == kOk) {
            locked = true;
        } else if (lock == frame::kBadData && number != 3) {
            set_detail_error(h, 1);
            return frame::kBadData;
        } else if (lock == 8) {
            return 8;
        } else if (lock != frame::kBadData) {
            return frame::kSystemError;
        }
    }
    const int16_t result = search_folder_program_word2(h, path, start, direction, kind, length, word,
                                                       static_cast<uint32_t>(std::strlen(word)));
    if (locked) reset_folder_program_lock(h, path);
    return result;
}

}  // namespace programs
