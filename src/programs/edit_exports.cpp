// The exported fronts of program editing, word search, the active pointer,
// execution state and the MDI program.
#include <cstdio>
#include <cstring>

#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/programs/editing.h"
#include "src/programs/execution.h"
#include "src/programs/mdi.h"
#include "src/programs/search.h"
#include "src/state/program_status.h"

using frame::guarded;
using frame::kBadData;
using frame::kBadLength;
using frame::kOk;

namespace {

constexpr uint32_t kProgramInfoTextMin = 31;
constexpr uint32_t kProgramInfoRecordMin = 12;
constexpr uint32_t kProgramInfoTextBytes = 64;

uint32_t word_bytes(const char* word) { return static_cast<uint32_t>(std::strlen(word)); }

// The copy-out of the executing-block texts: at most length - 1 characters
// and a NUL.
template <typename Read>
int16_t exec_text_front(uint16_t* length, int16_t* blocks, int16_t* current, char* text, Read read) {
    if (length == nullptr || blocks == nullptr || text == nullptr) return kBadData;
    uint32_t n = *length;
    uint32_t count = 0, now = 0;
    const int16_t result = read(&n, &count, &now);
    if (result != kOk) return result;
    *blocks = static_cast<int16_t>(count);
    if (current != nullptr) *current = static_cast<int16_t>(now);
    if (n > static_cast<uint32_t>(*length) - 1) n = static_cast<uint32_t>(*length) - 1;
    text[n] = '\0';
    *length = static_cast<uint16_t>(n);
    return kOk;
}

// The fronts with one output: refused with 5 when it is missing.
template <typename T, typename Impl>
int16_t out_front(uint16_t handle, uint32_t flags, T* out, Impl impl) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return kBadData;
        return impl(h, out);
    });
}

}  // namespace

extern "C" {

// ---- Program lines and characters ----

#define NCL_LINE_READ(name, impl)                                                                                \
    NCL_API int16_t name(uint16_t handle, const char* path, uint32_t line, char* buffer, uint32_t* lines,        \
                         uint32_t* length) {                                                                     \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {                                   \
            if (path == nullptr || buffer == nullptr || lines == nullptr || length == nullptr) return kBadData;  \
            return programs::impl(h, path, line, buffer, lines, length);                                         \
        });                                                                                                      \
    }
NCL_LINE_READ(cnc_rdpdf_line, read_folder_program_lines)
NCL_LINE_READ(cnc_rdpdf_execline, read_folder_exec_lines)
NCL_LINE_READ(cnc_rdpdf_line_bgedt, read_folder_program_lines_bgedt)
#undef NCL_LINE_READ

NCL_API int16_t cnc_rdprogline(uint16_t handle, uint32_t number, uint32_t line, char* buffer, uint32_t* lines,
                               uint32_t* length) {
    return guarded(handle, NCL_GUARD(cnc_rdprogline), [&](LibHandle* h) -> int16_t {
        if (buffer == nullptr || lines == nullptr || length == nullptr) return kBadData;
        return programs::read_program_lines_by_number(h, number, line, buffer, lines, length);
    });
}

// Reads without flag 0x40, which library option 1 otherwise adds; the
// option is 1 again afterwards.
#define NCL_DATA_READ(name)                                                                                      \
    NCL_API int16_t name(uint16_t handle, uint32_t number, uint32_t line, char* buffer, uint32_t* lines,         \
                         uint32_t* length) {                                                                     \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {                                   \
            if (buffer == nullptr || lines == nullptr || length == nullptr) return kBadData;                     \
            h->cLibOpt1 = 0;                                                                                     \
            const int16_t result = programs::read_program_lines_by_number(h, number, line, buffer, lines, length); \
            h->cLibOpt1 = 1;                                                                                     \
            return result;                                                                                       \
        });                                                                                                      \
    }
NCL_DATA_READ(cnc_rdprogdata)
NCL_DATA_READ(cnc_rdprogline2)
#undef NCL_DATA_READ

NCL_API int16_t cnc_wrpdf_line(uint16_t handle, const char* path, uint32_t line, const char* text, uint32_t length) {
    return guarded(handle, NCL_GUARD(cnc_wrpdf_line), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || text == nullptr) return kBadData;
        return programs::write_folder_program_lines(h, path, line, text, length);
    });
}

NCL_API int16_t cnc_wrprogline(uint16_t handle, uint32_t number, uint32_t line, const char* text, uint32_t length) {
    return guarded(handle, NCL_GUARD(cnc_wrprogline), [&](LibHandle* h) -> int16_t {
        if (text == nullptr) return kBadData;
        return programs::write_program_line_by_number(h, number, line, text, length);
    });
}

NCL_API int16_t cnc_pdf_delline(uint16_t handle, const char* path, uint32_t line, uint32_t count) {
    return guarded(handle, NCL_GUARD(cnc_pdf_delline), [&](LibHandle* h) -> int16_t {
        if (path == nullptr) return kBadData;
        return programs::delete_folder_program_lines(h, path, line, count);
    });
}

NCL_API int16_t cnc_delprogline(uint16_t handle, uint32_t number, uint32_t line, uint32_t count) {
    return guarded(handle, NCL_GUARD(cnc_delprogline),
                   [&](LibHandle* h) { return programs::delete_program_lines_by_number(h, number, line, count); });
}

NCL_API int16_t cnc_wrpdf_char(uint16_t handle, const char* path, uint32_t line, uint32_t position, const char* text,
                               uint32_t length) {
    return guarded(handle, NCL_GUARD(cnc_wrpdf_char), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || text == nullptr) return kBadData;
        return programs::write_folder_program_chars(h, path, line, position, text, length);
    });
}

NCL_API int16_t cnc_pdf_delchar(uint16_t handle, const char* path, uint32_t line, uint32_t position, uint32_t count) {
    return guarded(handle, NCL_GUARD(cnc_pdf_delchar), [&](LibHandle* h) -> int16_t {
        if (path == nullptr) return kBadData;
        return programs::delete_folder_program_chars(h, path, line, position, count);
    });
}

NCL_API int16_t cnc_pdf_replacechar(uint16_t handle, const char* path, uint32_t line, uint32_t position,
                                    uint32_t count, const char* text, uint32_t length) {
    return guarded(handle, NCL_GUARD(cnc_pdf_replacechar), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || text == nullptr) return kBadData;
        return programs::replace_folder_program_chars(h, path, line, position, count, text, length);
    });
}

// ---- Word search, the active pointer and word replacement ----

NCL_API int16_t cnc_pdf_searchword(uint16_t handle, const char* path, uint32_t start, uint32_t direction, int16_t kind,
                                   uint32_t length, const char* word) {
    return guarded(handle, NCL_GUARD(cnc_pdf_searchword), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || word == nullptr) return kBadData;
        return programs::search_folder_program_word(h, path, start, static_cast<uint16_t>(direction), kind, length,
                                                    word, word_bytes(word));
    });
}

NCL_API int16_t cnc_pdf_dssearch(uint16_t handle, const char* path, uint32_t start, uint32_t direction, uint32_t kind,
                                 uint32_t length, const char* word, int16_t set) {
    return guarded(handle, NCL_GUARD(cnc_pdf_dssearch), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || word == nullptr) return kBadData;
        const int16_t mode_kind = static_cast<int16_t>(kind + (set != 0 ? 512 : 256));
        return programs::search_folder_program_word(h, path, start, static_cast<uint16_t>(direction), mode_kind,
                                                    length, word, word_bytes(word));
    });
}

NCL_API int16_t cnc_pdf_searchword_bgedt(uint16_t handle, const char* path, uint32_t start, uint32_t direction,
                                         int16_t kind, uint32_t length, const char* word) {
    return guarded(handle, NCL_GUARD(cnc_pdf_searchword_bgedt), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || word == nullptr) return kBadData;
        return programs::search_folder_program_word2(h, path, start, static_cast<uint16_t>(direction), kind, length,
                                                     word, word_bytes(word));
    });
}

NCL_API int16_t cnc_searchword(uint16_t handle, uint32_t number, uint32_t start, uint16_t direction, int16_t kind,
                               uint32_t length, const char* word) {
    return guarded(handle, NCL_GUARD(cnc_searchword), [&](LibHandle* h) -> int16_t {
        if (word == nullptr) return kBadData;
        return programs::search_program_word_by_number(h, number, start, direction, kind, length, word,
                                                       word_bytes(word));
    });
}

#define NCL_SEARCH_RESULT(name, impl)                                                 \
    NCL_API int16_t name(uint16_t handle, uint32_t* result) {                         \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {        \
            if (result == nullptr) return kBadData;                                   \
            return programs::impl(h, result);                                         \
        });                                                                           \
    }
NCL_SEARCH_RESULT(cnc_pdf_searchresult, read_folder_search_result)
NCL_SEARCH_RESULT(cnc_searchresult, read_search_result)
NCL_SEARCH_RESULT(cnc_pdf_searchresult_bgedt, read_folder_search_result2)
NCL_SEARCH_RESULT(cnc_searchresult2, read_folder_search_result2)
#undef NCL_SEARCH_RESULT

#define NCL_POINTER_READ(name, impl)                                                  \
    NCL_API int16_t name(uint16_t handle, char* path, uint32_t* pointer) {            \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {        \
            if (path == nullptr || pointer == nullptr) return kBadData;               \
            return programs::impl(h, path, pointer);                                  \
        });                                                                           \
    }
NCL_POINTER_READ(cnc_pdf_rdactpt, read_folder_active_pointer)
NCL_POINTER_READ(cnc_pdf_rdactpt_bg, read_folder_active_pointer_bg)
NCL_POINTER_READ(cnc_pdf_rdactpt_bgedt, read_folder_active_pointer_bgedt)
NCL_POINTER_READ(cnc_pdf_rdactpt_mem, read_folder_active_pointer_mem)
#undef NCL_POINTER_READ

#define NCL_POINTER_WRITE(name, impl)                                                               \
    NCL_API int16_t name(uint16_t handle, const char* path, uint16_t selector, uint32_t* pointer) { \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {                      \
            if (path == nullptr || pointer == nullptr) return kBadData;                             \
            return programs::impl(h, path, selector, pointer);                                      \
        });                                                                                         \
    }
NCL_POINTER_WRITE(cnc_pdf_wractpt, write_folder_active_pointer)
NCL_POINTER_WRITE(cnc_pdf_wractpt_bg, write_folder_active_pointer_bg)
NCL_POINTER_WRITE(cnc_pdf_wractpt_bgedt, write_folder_active_pointer_bgedt)
#undef NCL_POINTER_WRITE

NCL_API int16_t cnc_pdf_rdprgname(uint16_t handle, char* name) {
    return out_front(handle, NCL_GUARD(cnc_pdf_rdprgname), name, programs::read_folder_program_name);
}

NCL_API int16_t cnc_setactptopt(uint16_t handle, uint32_t option) {
    return guarded(handle, NCL_GUARD(cnc_setactptopt),
                   [&](LibHandle* h) { return programs::set_active_pointer_option(h, option); });
}

NCL_API int16_t cnc_rdactpt(uint16_t handle, uint32_t* number, uint32_t* pointer) {
    return guarded(handle, NCL_GUARD(cnc_rdactpt), [&](LibHandle* h) -> int16_t {
        if (number == nullptr || pointer == nullptr) return kBadData;
        return programs::read_active_pointer_by_number(h, number, pointer);
    });
}

// Both records of the two-record forms receive the same program and pointer.
#define NCL_POINTER_PAIR(name, Record)                                                  \
    NCL_API int16_t name(uint16_t handle, Record* first, Record* second) {              \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {          \
            if (first == nullptr || second == nullptr) return kBadData;                 \
            uint32_t program = 0, pointer = 0;                                          \
            const int16_t result = programs::read_active_pointer_by_number(h, &program, &pointer); \
            if (result != kOk) return result;                                           \
            const uint32_t pair[2] = {program, pointer};                                \
            std::memcpy(first, pair, sizeof pair);                                      \
            std::memcpy(second, pair, sizeof pair);                                     \
            return kOk;                                                                 \
        });                                                                             \
    }
NCL_POINTER_PAIR(cnc_rdexecpt, uint32_t)
NCL_POINTER_PAIR(cnc_rdexecptm, ActivePointerRecord)
#undef NCL_POINTER_PAIR

NCL_API int16_t cnc_wractpt(uint16_t handle, uint32_t number, uint16_t selector, uint32_t* pointer) {
    return guarded(handle, NCL_GUARD(cnc_wractpt), [&](LibHandle* h) -> int16_t {
        if (pointer == nullptr) return kBadData;
        return programs::write_active_pointer_by_number(h, number, selector, pointer);
    });
}

NCL_API int16_t cnc_pdf_replaceword_all(uint16_t handle, const char* path, uint32_t first, uint32_t second,
                                        int16_t mode, const char* old_word, const char* new_word) {
    return guarded(handle, NCL_GUARD(cnc_pdf_replaceword_all), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || old_word == nullptr || new_word == nullptr) return kBadData;
        return programs::replace_folder_program_words(h, path, first, second, mode, old_word, new_word);
    });
}

// ---- Program information and execution state ----

// The two 12-byte number records: executing (or first) number to +4, main
// (or second) to +8.
#define NCL_NUMBER_RECORD(name, read)                                              \
    NCL_API int16_t name(uint16_t handle, ProgramNumberRecord* record) {           \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {     \
            if (record == nullptr) return kBadData;                                \
            uint32_t first = 0, second = 0;                                        \
            const int16_t result = read(h, &first, &second);                       \
            if (result != kOk) return result;                                      \
            record->dwProgram = first;                                             \
            record->dwMainProgram = second;                                        \
            return kOk;                                                            \
        });                                                                        \
    }
NCL_NUMBER_RECORD(cnc_rdprgnumo8, state::read_program_numbers)
NCL_NUMBER_RECORD(cnc_rdprgnumo8_bg, programs::read_background_program_numbers)
#undef NCL_NUMBER_RECORD

NCL_API int16_t cnc_rdprgnum(uint16_t handle, ProgramNumberRecord16* record) {
    if (record == nullptr) return cnc_rdprgnumo8(handle, nullptr);
    ProgramNumberRecord wide{};
    const int16_t result = cnc_rdprgnumo8(handle, &wide);
    if (result != kOk) return result;
    record->sProgram = static_cast<int16_t>(wide.dwProgram);
    record->sMainProgram = static_cast<int16_t>(wide.dwMainProgram);
    return kOk;
}

NCL_API int16_t cnc_exeprgname(uint16_t handle, ExecProgramNameRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_exeprgname), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        char name[sizeof record->szName];
        uint32_t number = 0;
        const int16_t result = programs::read_exec_program_name(h, name, &number);
        if (result != kOk) return result;
        std::memcpy(record->szName, name, std::strlen(name) + 1);
        record->dwNumber = number;
        return kOk;
    });
}

NCL_API int16_t cnc_exeprgname2(uint16_t handle, char* text) {
    return out_front(handle, NCL_GUARD(cnc_exeprgname2), text, programs::read_exec_program_long_name);
}

NCL_API int16_t cnc_exeprgname_bg(uint16_t handle, ExecProgramNameRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_exeprgname_bg), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        uint32_t number = 0;
        const int16_t result = programs::read_background_exec_program_number(h, &number);
        if (result != kOk) return result;
        if (number >= 1 && number <= programs::kBackgroundNameMax) {
            std::snprintf(record->szName, sizeof record->szName, "O%u", static_cast<unsigned>(number));
        } else {
            record->szName[0] = '\0';
        }
        record->dwNumber = number;
        return kOk;
    });
}

NCL_API int16_t cnc_dncprgname(uint16_t handle, ExecProgramNameRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_dncprgname), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        char name[sizeof record->szName];
        int32_t number = 0;
        const int16_t result = programs::read_dnc_program_name(h, name, &number);
        if (result != kOk) return result;
        std::memcpy(record->szName, name, std::strlen(name) + 1);
        record->dwNumber = static_cast<uint32_t>(number);
        return kOk;
    });
}

#define NCL_SEQUENCE(name, read)                                                   \
    NCL_API int16_t name(uint16_t handle, SequenceNumberRecord* record) {          \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) -> int16_t {     \
            if (record == nullptr) return kBadData;                                \
            uint32_t value = 0;                                                    \
            const int16_t result = read(h, &value);                                \
            if (result == kOk) record->dwSequence = value;                         \
            return result;                                                         \
        });                                                                        \
    }
NCL_SEQUENCE(cnc_rdseqnum, state::read_sequence_number)
NCL_SEQUENCE(cnc_rdseqnum_bg, programs::read_background_sequence_number)
#undef NCL_SEQUENCE

NCL_API int16_t cnc_rdblkcount(uint16_t handle, uint32_t* count) {
    return out_front(handle, NCL_GUARD(cnc_rdblkcount), count, programs::read_block_counter);
}

NCL_API int16_t cnc_seqsrch(uint16_t handle, uint32_t sequence) {
    return guarded(handle, NCL_GUARD(cnc_seqsrch),
                   [&](LibHandle* h) { return programs::search_sequence_number(h, sequence); });
}

NCL_API int16_t cnc_seqsrch2(uint16_t handle, uint32_t sequence) { return cnc_seqsrch(handle, sequence); }

NCL_API int16_t cnc_rewind(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_rewind), [&](LibHandle* h) { return programs::rewind_program(h); });
}

NCL_API int16_t cnc_rdproginfo(uint16_t handle, int16_t type, int16_t length, void* out) {
    return guarded(handle, NCL_GUARD(cnc_rdproginfo), [&](LibHandle* h) -> int16_t {
        if (type != 0 && type != 1) return frame::kBadAttribute;
        const uint32_t need = type == 0 ? kProgramInfoRecordMin : kProgramInfoTextMin;
        if (length < 0 || static_cast<uint32_t>(length) < need) return kBadLength;
        if (out == nullptr) return kBadData;
        uint32_t figures[4] = {};
        const int16_t result = programs::read_program_memory_info(h, figures);
        if (result != kOk) return result;
        if (type == 0) {
            ProgramMemoryInfo info{};
            info.wFirst = static_cast<uint16_t>(figures[0]);
            info.wSecond = static_cast<uint16_t>(figures[1]);
            info.dwThird = figures[2];
            info.dwFourth = figures[3];
            std::memcpy(out, &info, sizeof info);
            return kOk;
        }
        // Formatted here first: the text must fit the caller's length with its NUL.
        char text[kProgramInfoTextBytes];
        const uint32_t n = programs::format_program_memory_text(figures, text, sizeof text);
        if (n + 1 > static_cast<uint32_t>(length)) return kBadLength;
        std::memcpy(out, text, n + 1);
        return kOk;
    });
}

NCL_API int16_t cnc_rdexecprog(uint16_t handle, uint16_t* length, int16_t* blocks, char* text) {
    return guarded(handle, NCL_GUARD(cnc_rdexecprog), [&](LibHandle* h) {
        return exec_text_front(length, blocks, nullptr, text, [&](uint32_t* n, uint32_t* count, uint32_t*) {
            return programs::read_exec_program_text(h, n, count, text);
        });
    });
}

NCL_API int16_t cnc_rdexecprog_bg(uint16_t handle, uint16_t* length, int16_t* blocks, char* text) {
    return guarded(handle, NCL_GUARD(cnc_rdexecprog_bg), [&](LibHandle* h) {
        return exec_text_front(length, blocks, nullptr, text, [&](uint32_t* n, uint32_t* count, uint32_t*) {
            return programs::read_exec_program_text_bg(h, n, count, text);
        });
    });
}

NCL_API int16_t cnc_rdexecprog2(uint16_t handle, uint16_t* length, int16_t* blocks, int16_t* current, char* text) {
    return guarded(handle, NCL_GUARD(cnc_rdexecprog2), [&](LibHandle* h) -> int16_t {
        if (current == nullptr) return kBadData;
        return exec_text_front(length, blocks, current, text, [&](uint32_t* n, uint32_t* count, uint32_t* now) {
            return programs::read_exec_program_text2(h, n, count, now, text);
        });
    });
}

NCL_API int16_t cnc_progdigit(uint16_t handle, int16_t* digits) {
    return guarded(handle, NCL_GUARD(cnc_progdigit), [&](LibHandle* h) -> int16_t {
        if (digits == nullptr) return kBadData;
        *digits = static_cast<int16_t>(frame::query_program_digits(h));
        return kOk;
    });
}

NCL_API int16_t cnc_getsysfolder_num(uint16_t handle, uint16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_getsysfolder_num), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return kBadData;
        return dt::read_dt_sysfolder_num(count, h) == dt::kDone ? kOk : frame::kControllerData;
    });
}

NCL_API int16_t cnc_searchword2(uint16_t handle, uint32_t number, uint32_t start, uint16_t direction, int16_t kind,
                                uint32_t length, const char* word) {
    return guarded(handle, NCL_GUARD(cnc_searchword2), [&](LibHandle* h) -> int16_t {
        if (word == nullptr) return kBadData;
        return programs::search_program_word_locked(h, number, start, direction, kind, length, word);
    });
}

// ---- The MDI program ----

NCL_API int16_t cnc_rdmdiprog(uint16_t handle, int16_t* length, char* text) {
    return guarded(handle, NCL_GUARD(cnc_rdmdiprog), [&](LibHandle* h) -> int16_t {
        if (length == nullptr || text == nullptr) return kBadData;
        if (*length < 0) return kBadLength;
        uint32_t n = static_cast<uint32_t>(*length);
        const int16_t result = programs::read_mdi_program(h, &n, text);
        if (result == kOk) *length = static_cast<int16_t>(n);
        return result;
    });
}

NCL_API int16_t cnc_wrmdiprog(uint16_t handle, int16_t length, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_wrmdiprog), [&](LibHandle* h) -> int16_t {
        if (length < 0) return kBadLength;
        if (text == nullptr) return kBadData;
        return programs::write_mdi_program(h, static_cast<uint32_t>(length), text);
    });
}

NCL_API int16_t cnc_rdmdipntro8(uint16_t handle, MdiPointerRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdmdipntro8), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        MdiPointerRecord local{};
        const int16_t result = programs::read_mdi_pointer(h, &local);
        if (result == kOk) *record = local;
        return result;
    });
}

NCL_API int16_t cnc_rdmdipntr(uint16_t handle, MdiPointerRecord16* record) {
    if (record == nullptr) return cnc_rdmdipntro8(handle, nullptr);
    MdiPointerRecord wide{};
    const int16_t result = cnc_rdmdipntro8(handle, &wide);
    if (result != kOk) return result;
    record->sProgram = static_cast<int16_t>(wide.dwProgram);
    record->dwPointer = wide.dwPointer;
    record->sZero = static_cast<int16_t>(wide.dwZero);
    record->dwPointer2 = wide.dwPointer2;
    return kOk;
}

NCL_API int16_t cnc_wrmdipntr(uint16_t handle, uint32_t pointer) {
    return guarded(handle, NCL_GUARD(cnc_wrmdipntr),
                   [&](LibHandle* h) { return programs::write_mdi_pointer(h, pointer); });
}

NCL_API int16_t cnc_rdmdiprgstat(uint16_t handle, uint16_t* state) {
    return out_front(handle, NCL_GUARD(cnc_rdmdiprgstat), state, programs::read_mdi_state);
}

}  // extern "C"
