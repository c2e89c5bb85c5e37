// The exported fronts of the program locks and program services.
#include <cstring>

#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/programs/folders.h"
#include "src/programs/services.h"

using frame::guarded;
using frame::kBadData;
using frame::kOk;

namespace {

constexpr int16_t kScheduleFirst = 1;
constexpr int16_t kScheduleLast = 20;
constexpr uint32_t kLockNumbersMin = 4;

// Schedule entries in batches; `transfer` moves one batch.
template <typename Data, typename Transfer>
int16_t schedule_batches(LibHandle* h, int16_t first, int16_t last, Data* data, Transfer transfer) {
    if (first < kScheduleFirst || first > kScheduleLast || last < kScheduleFirst || last > kScheduleLast)
        return kBadData;
    if (data == nullptr) return kBadData;
    int32_t left = last - first + 1;
    int32_t at = first;
    while (left > 0) {
        const int32_t batch = left < static_cast<int32_t>(programs::kScheduleBatch) ? left : programs::kScheduleBatch;
        const auto bytes = static_cast<uint16_t>(batch * programs::kScheduleEntryBytes);
        auto* place = reinterpret_cast<Data*>(reinterpret_cast<uintptr_t>(data) +
                                              static_cast<uint32_t>(at - 1) * programs::kScheduleEntryBytes);
        const int16_t result = transfer(h, static_cast<uint16_t>(at), static_cast<uint16_t>(at + batch - 1), bytes, place);
        if (result != kOk) return result;
        at += batch;
        left -= batch;
    }
    return kOk;
}

// The processing-time lists: up to ten records read by `read`, each giving
// its key (number or name) and its three time fields (a word, then the low
// bytes of the next two) to the caller's entry, then the count.
template <typename List, typename Read, typename Key>
int16_t copy_processing_list(LibHandle* h, List* list, uint32_t record_bytes, uint32_t times_at, Read read, Key key) {
    if (list == nullptr) return kBadData;
    uint8_t records[programs::kProcessingTimeEntries * programs::kProcessingNameRecordBytes];
    uint32_t n = programs::kProcessingTimeEntries;
    const int16_t result = read(h, &n, records);
    if (result != kOk) return result;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = records + record_bytes * i;
        auto& e = list->Entries[i];
        key(e, r);
        uint16_t t[3];
        std::memcpy(t, r + times_at, sizeof t);
        e.wTime1 = t[0];
        e.cTime2 = static_cast<uint8_t>(t[1]);
        e.cTime3 = static_cast<uint8_t>(t[2]);
    }
    list->wCount = static_cast<uint16_t>(n);
    return kOk;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_setpdf_pglock(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_setpdf_pglock), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::set_folder_program_lock(h, path);
    });
}

NCL_API int16_t cnc_resetpdf_pglock(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_resetpdf_pglock), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::reset_folder_program_lock(h, path);
    });
}

NCL_API int16_t cnc_setpdf_pglockexec(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_setpdf_pglockexec), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::lock_program_for_execution(h, path);
    });
}

NCL_API int16_t cnc_rdpdf_pglockstat(uint16_t handle, int32_t* count, char* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_pglockstat), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || entries == nullptr) return kBadData;
        uint32_t n = programs::kLockEntries;
        const int16_t result = programs::read_folder_program_lock_status(h, &n, reinterpret_cast<uint8_t*>(entries));
        *count = static_cast<int32_t>(n);
        return result;
    });
}

NCL_API int16_t cnc_setpglock(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_setpglock),
                   [&](LibHandle* h) { return programs::lock_program_by_number(h, number); });
}

NCL_API int16_t cnc_resetpglock(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_resetpglock),
                   [&](LibHandle* h) { return programs::unlock_program_by_number(h, number); });
}

NCL_API int16_t cnc_rdpglockstat(uint16_t handle, int32_t* count, uint32_t* numbers) {
    return guarded(handle, NCL_GUARD(cnc_rdpglockstat), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || numbers == nullptr) return kBadData;
        if (*count < static_cast<int32_t>(kLockNumbersMin)) return frame::kBadLength;
        uint32_t n = static_cast<uint32_t>(*count);
        const int16_t result = programs::read_program_lock_numbers(h, &n, numbers);
        if (result == kOk) *count = static_cast<int32_t>(n);
        return result;
    });
}

NCL_API int16_t cnc_setsumdt(uint16_t handle, uint16_t kind, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_setsumdt), [&](LibHandle* h) -> int16_t {
        return text == nullptr ? kBadData : programs::set_check_sum_data(h, kind, text);
    });
}

NCL_API int16_t cnc_mcdp_mount(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_mcdp_mount), [](LibHandle* h) { return programs::mount_memory_card(h); });
}

NCL_API int16_t cnc_mcdp_unmount(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_mcdp_unmount), [](LibHandle* h) { return programs::unmount_memory_card(h); });
}

NCL_API int16_t cnc_mcdp_mountchk(uint16_t handle, uint8_t* mounted) {
    return guarded(handle, NCL_GUARD(cnc_mcdp_mountchk), [&](LibHandle* h) -> int16_t {
        return mounted == nullptr ? kBadData : programs::read_memory_card_mount(h, mounted);
    });
}

NCL_API int16_t cnc_rdproctime(uint16_t handle, CncProcessingTimeList* list) {
    return guarded(handle, NCL_GUARD(cnc_rdproctime), [&](LibHandle* h) -> int16_t {
        return copy_processing_list(h, list, programs::kProcessingTimeRecordBytes, 4, programs::read_processing_times,
                                    [](CncProcessingTimeEntry& e, const uint8_t* r) { std::memcpy(&e.dwNumber, r, 4); });
    });
}

NCL_API int16_t cnc_rdproctime2(uint16_t handle, CncProcessingTimeNameList* list) {
    return guarded(handle, NCL_GUARD(cnc_rdproctime2), [&](LibHandle* h) -> int16_t {
        return copy_processing_list(h, list, programs::kProcessingNameRecordBytes, 36,
                                    programs::read_processing_time_names,
                                    [](CncProcessingTimeNameEntry& e, const uint8_t* r) {
                                        std::memcpy(e.szName, r, sizeof e.szName);
                                    });
    });
}

NCL_API int16_t cnc_rdproctime3(uint16_t handle, const char* path, uint16_t* times) {
    return guarded(handle, NCL_GUARD(cnc_rdproctime3), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || times == nullptr || path[0] == '\0') return kBadData;
        const int16_t checked = programs::check_caller_text(path, programs::kProcessingPathField, programs::TextRule::Path);
        if (checked != kOk) return checked;
        uint8_t field[programs::kProcessingPathField];
        programs::put_text_field(field, sizeof field, path);
        uint16_t out[3];
        const int16_t result = programs::read_processing_time_by_path(h, field, out);
        if (result == kOk) std::memcpy(times, out, sizeof out);
        return result;
    });
}

NCL_API int16_t cnc_wrscdldat(uint16_t handle, int16_t first, int16_t last, uint16_t, const void* data) {
    return guarded(handle, NCL_GUARD(cnc_wrscdldat), [&](LibHandle* h) -> int16_t {
        return schedule_batches(h, first, last, data, programs::write_schedule_data);
    });
}

NCL_API int16_t cnc_rdscdldat(uint16_t handle, int16_t first, int16_t last, uint16_t, void* data) {
    return guarded(handle, NCL_GUARD(cnc_rdscdldat), [&](LibHandle* h) -> int16_t {
        return schedule_batches(h, first, last, data, programs::read_schedule_data);
    });
}

NCL_API int16_t cnc_rdscdlinfo(uint16_t handle, uint16_t* a, uint16_t* b, uint16_t* c, char* d) {
    return guarded(handle, NCL_GUARD(cnc_rdscdlinfo), [&](LibHandle* h) -> int16_t {
        uint8_t info[programs::kScheduleInfoBytes];
        const int16_t result = programs::read_schedule_info(h, sizeof info, info);
        if (result != kOk) return result;
        if (a != nullptr) std::memcpy(a, info + 0, 2);
        if (b != nullptr) std::memcpy(b, info + 2, 2);
        if (c != nullptr) std::memcpy(c, info + 4, 2);
        if (d != nullptr) std::memcpy(d, info + 12, 40);
        return kOk;
    });
}

NCL_API int16_t cnc_confirm_restart(uint16_t handle, uint16_t mode) {
    return guarded(handle, NCL_GUARD(cnc_confirm_restart),
                   [&](LibHandle* h) { return programs::confirm_program_restart(h, mode); });
}

NCL_API int16_t cnc_rdembedf_inf(uint16_t handle, const char* drive, uint16_t kind, uint32_t* words) {
    return guarded(handle, NCL_GUARD(cnc_rdembedf_inf), [&](LibHandle* h) -> int16_t {
        if (drive == nullptr || words == nullptr) return kBadData;
        uint32_t out[2];
        const int16_t result = programs::read_embedded_folder_info(h, drive, static_cast<int16_t>(kind), out);
        if (result == kOk) std::memcpy(words, out, sizeof out);
        return result;
    });
}

NCL_API int16_t cnc_pdf_mergeprog(uint16_t handle, uint16_t mode, const char* first, uint32_t second_arg,
                                  uint32_t third_arg, const char* second) {
    return guarded(handle, NCL_GUARD(cnc_pdf_mergeprog), [&](LibHandle* h) -> int16_t {
        if (first == nullptr || second == nullptr) return kBadData;
        return programs::merge_folder_programs(h, mode, first, second_arg, third_arg, second);
    });
}

NCL_API int16_t cnc_buff(uint16_t handle, uint16_t* out) {
    return guarded(handle, NCL_GUARD(cnc_buff), [&](LibHandle* h) { return programs::refuse_buff(h, out); });
}

}  // extern "C"
