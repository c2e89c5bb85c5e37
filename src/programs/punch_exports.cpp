// The exported fronts of the punch and read requests.
#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/programs/name_rules.h"
#include "src/programs/punch.h"

using frame::guarded;
using frame::kBadData;
using programs::RunMode;

namespace {

constexpr uint32_t kAllPrograms = 0xFFFFFFFF;

bool empty(const char* text) { return text == nullptr || text[0] == '\0'; }

int16_t refuse_empty(LibHandle* h) {
    h->DetailError.wNumber = programs::kDetailName;
    return kBadData;
}

int16_t punch(LibHandle* h, uint32_t number, const char* file, uint32_t bg) {
    return number == kAllPrograms ? programs::punch_all_to_file(h, file, bg)
                                  : programs::punch_program_to_file(h, number, file, bg);
}
int16_t read(LibHandle* h, uint32_t number, const char* file, char* answer) {
    return number == kAllPrograms ? programs::read_all_from_file(h, file, answer)
                                  : programs::read_program_from_file(h, number, file, answer);
}

// The punch by number with a caller's file: an empty file is refused.
int16_t punch_to(uint16_t handle, uint32_t flags, uint32_t number, const char* file, uint32_t bg) {
    return guarded(handle, flags, [&](LibHandle* h) { return empty(file) ? refuse_empty(h) : punch(h, number, file, bg); });
}
int16_t read_from(uint16_t handle, uint32_t flags, uint32_t number, const char* file, char* answer, bool need_answer) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (need_answer && answer == nullptr) return kBadData;
        return empty(file) ? refuse_empty(h) : read(h, number, file, answer);
    });
}
int16_t punch_text(uint16_t handle, uint32_t flags, const char* text, const char* file, uint32_t bg, RunMode mode,
                   uint16_t* result) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (mode == RunMode::End ? result == nullptr : file == nullptr) return kBadData;
        return programs::punch_by_program_text(h, text, mode == RunMode::End ? "" : file, bg, mode, result);
    });
}
int16_t folder_punch(uint16_t handle, uint32_t flags, int32_t kind, const char* name, const char* file, uint32_t bg,
                     RunMode mode) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (mode == RunMode::Start && name == nullptr) name = "";
        if (name == nullptr || file == nullptr) return kBadData;
        return programs::punch_folder_program(h, kind, name, file, bg, mode, nullptr);
    });
}
int16_t folder_read(uint16_t handle, uint32_t flags, const char* name, const char* file, uint32_t bg, RunMode mode) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (mode == RunMode::Start && name == nullptr) name = "";
        if (name == nullptr || file == nullptr) return kBadData;
        return programs::read_folder_program(h, name, file, bg, mode, nullptr);
    });
}
int16_t named_read(uint16_t handle, uint32_t flags, const char* name, const char* file, char* answer, uint32_t bg) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (file == nullptr || (bg && answer == nullptr)) return kBadData;
        return empty(name) ? refuse_empty(h) : programs::read_named_program(h, name, file, answer, bg);
    });
}
int16_t async_read_start(uint16_t handle, uint32_t flags, const char* name, const char* file, uint32_t bg) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (file == nullptr) return kBadData;
        return programs::start_async_program_read(h, name, file, bg);
    });
}
int16_t async_read_end(uint16_t handle, uint32_t flags, const char* name, char* answer, uint32_t bg, uint16_t* result) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (result == nullptr || (bg && answer == nullptr)) return kBadData;
        return programs::end_async_program_read(h, name, answer, bg, result);
    });
}
int16_t verify(uint16_t handle, uint32_t flags, const char* name, const char* file, uint32_t bg) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (file == nullptr) return kBadData;
        return programs::verify_program_file(h, name, file, bg);
    });
}
int16_t data_file(uint16_t handle, uint32_t flags, int16_t kind, const char* file,
                  int16_t (*transfer)(LibHandle*, int16_t, const char*)) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t { return file == nullptr ? kBadData : transfer(h, kind, file); });
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_punch_prog(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_punch_prog), [&](LibHandle* h) { return punch(h, number, "", 0); });
}
NCL_API int16_t cnc_punch_prog2(uint16_t handle, uint32_t number, const char* file) {
    return punch_to(handle, NCL_GUARD(cnc_punch_prog2), number, file, 0);
}
NCL_API int16_t cnc_punch_prog_bg(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_punch_prog_bg), [&](LibHandle* h) { return punch(h, number, "", 1); });
}
NCL_API int16_t cnc_punch_prog2_bg(uint16_t handle, uint32_t number, const char* file) {
    return punch_to(handle, NCL_GUARD(cnc_punch_prog2_bg), number, file, 1);
}
NCL_API int16_t cnc_punch_prog3(uint16_t handle, const char* text, const char* file) {
    return punch_text(handle, NCL_GUARD(cnc_punch_prog3), text, file, 0, RunMode::Sync, nullptr);
}
NCL_API int16_t cnc_punch_prog3_bg(uint16_t handle, const char* text, const char* file) {
    return punch_text(handle, NCL_GUARD(cnc_punch_prog3_bg), text, file, 1, RunMode::Sync, nullptr);
}
NCL_API int16_t cnc_start_async_punch_prog3(uint16_t handle, const char* text, const char* file) {
    return punch_text(handle, NCL_GUARD(cnc_start_async_punch_prog3), text, file, 0, RunMode::Start, nullptr);
}
NCL_API int16_t cnc_end_async_punch_prog3(uint16_t handle, const char* text, uint16_t* result) {
    return punch_text(handle, NCL_GUARD(cnc_end_async_punch_prog3), text, nullptr, 0, RunMode::End, result);
}
NCL_API int16_t cnc_start_async_punch_prog3_bg(uint16_t handle, const char* text, const char* file) {
    return punch_text(handle, NCL_GUARD(cnc_start_async_punch_prog3_bg), text, file, 1, RunMode::Start, nullptr);
}
NCL_API int16_t cnc_end_async_punch_prog3_bg(uint16_t handle, const char* text, uint16_t* result) {
    return punch_text(handle, NCL_GUARD(cnc_end_async_punch_prog3_bg), text, nullptr, 1, RunMode::End, result);
}
NCL_API int16_t cnc_pdf_punch(uint16_t handle, int32_t kind, const char* name, const char* file) {
    return folder_punch(handle, NCL_GUARD(cnc_pdf_punch), kind, name, file, 0, RunMode::Sync);
}
NCL_API int16_t cnc_pdf_punch_bg(uint16_t handle, int32_t kind, const char* name, const char* file) {
    return folder_punch(handle, NCL_GUARD(cnc_pdf_punch_bg), kind, name, file, 1, RunMode::Sync);
}
NCL_API int16_t cnc_start_async_pdf_punch(uint16_t handle, int32_t kind, const char* name, const char* file) {
    return folder_punch(handle, NCL_GUARD(cnc_start_async_pdf_punch), kind, name, file, 0, RunMode::Start);
}
NCL_API int16_t cnc_end_async_pdf_punch(uint16_t handle, uint16_t* result) {
    return guarded(handle, NCL_GUARD(cnc_end_async_pdf_punch), [&](LibHandle* h) -> int16_t {
        return result == nullptr ? kBadData : programs::punch_folder_program(h, 0, "", "", 0, RunMode::End, result);
    });
}
NCL_API int16_t cnc_read_prog(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_read_prog), [&](LibHandle* h) { return read(h, number, "", nullptr); });
}
NCL_API int16_t cnc_read_prog2(uint16_t handle, uint32_t number, const char* file) {
    return read_from(handle, NCL_GUARD(cnc_read_prog2), number, file, nullptr, false);
}
NCL_API int16_t cnc_read_prog_bg(uint16_t handle, uint32_t number, char* answer) {
    return guarded(handle, NCL_GUARD(cnc_read_prog_bg), [&](LibHandle* h) -> int16_t {
        return answer == nullptr ? kBadData : read(h, number, "", answer);
    });
}
NCL_API int16_t cnc_read_prog2_bg(uint16_t handle, uint32_t number, const char* file, char* answer) {
    return read_from(handle, NCL_GUARD(cnc_read_prog2_bg), number, file, answer, true);
}
NCL_API int16_t cnc_read_prog3(uint16_t handle, const char* name, const char* file) {
    return named_read(handle, NCL_GUARD(cnc_read_prog3), name, file, nullptr, 0);
}
NCL_API int16_t cnc_read_prog3_bg(uint16_t handle, const char* name, const char* file, char* answer) {
    return named_read(handle, NCL_GUARD(cnc_read_prog3_bg), name, file, answer, 1);
}
NCL_API int16_t cnc_start_async_read_prog3(uint16_t handle, const char* name, const char* file) {
    return async_read_start(handle, NCL_GUARD(cnc_start_async_read_prog3), name, file, 0);
}
NCL_API int16_t cnc_end_async_read_prog3(uint16_t handle, const char* name, uint16_t* result) {
    return async_read_end(handle, NCL_GUARD(cnc_end_async_read_prog3), name, nullptr, 0, result);
}
NCL_API int16_t cnc_start_async_read_prog3_bg(uint16_t handle, const char* name, const char* file) {
    return async_read_start(handle, NCL_GUARD(cnc_start_async_read_prog3_bg), name, file, 1);
}
NCL_API int16_t cnc_end_async_read_prog3_bg(uint16_t handle, const char* name, char* answer, uint16_t* result) {
    return async_read_end(handle, NCL_GUARD(cnc_end_async_read_prog3_bg), name, answer, 1, result);
}
NCL_API int16_t cnc_pdf_read(uint16_t handle, const char* name, const char* file) {
    return folder_read(handle, NCL_GUARD(cnc_pdf_read), name, file, 0, RunMode::Sync);
}
NCL_API int16_t cnc_pdf_read_bg(uint16_t handle, const char* name, const char* file) {
    return folder_read(handle, NCL_GUARD(cnc_pdf_read_bg), name, file, 1, RunMode::Sync);
}
NCL_API int16_t cnc_start_async_pdf_read(uint16_t handle, const char* name, const char* file) {
    return folder_read(handle, NCL_GUARD(cnc_start_async_pdf_read), name, file, 0, RunMode::Start);
}
NCL_API int16_t cnc_end_async_pdf_read(uint16_t handle, uint16_t* result) {
    return guarded(handle, NCL_GUARD(cnc_end_async_pdf_read), [&](LibHandle* h) -> int16_t {
        return result == nullptr ? kBadData : programs::read_folder_program(h, "", "", 0, RunMode::End, result);
    });
}
NCL_API int16_t cnc_stop_async_read_punch(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_stop_async_read_punch), [&](LibHandle* h) { return programs::stop_async_read_punch(h); });
}
NCL_API int16_t cnc_verify_prog(uint16_t handle, const char* name, const char* file) {
    return verify(handle, NCL_GUARD(cnc_verify_prog), name, file, 0);
}
NCL_API int16_t cnc_verify_prog_bg(uint16_t handle, const char* name, const char* file) {
    return verify(handle, NCL_GUARD(cnc_verify_prog_bg), name, file, 1);
}

NCL_API int16_t cnc_punch_data(uint16_t handle, int16_t kind, const char* file) {
    return data_file(handle, NCL_GUARD(cnc_punch_data), kind, file, programs::punch_data_to_file);
}
NCL_API int16_t cnc_read_data(uint16_t handle, int16_t kind, const char* file) {
    return data_file(handle, NCL_GUARD(cnc_read_data), kind, file, programs::read_data_from_file);
}
NCL_API int16_t cnc_punch_data_start(uint16_t handle, int16_t kind, uint32_t first, uint32_t second, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_punch_data_start),
                   [&](LibHandle* h) { return programs::start_data_punch(h, kind, first, second, text); });
}
NCL_API int16_t cnc_punch_data_end(uint16_t handle, uint32_t* first, uint32_t* second, uint16_t* result) {
    return guarded(handle, NCL_GUARD(cnc_punch_data_end), [&](LibHandle* h) -> int16_t {
        if (first == nullptr || second == nullptr || result == nullptr) return kBadData;
        return programs::end_data_punch(h, first, second, result);
    });
}

}  // extern "C"
