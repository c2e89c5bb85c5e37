// The exported fronts of the program folders.
#include <cstring>

#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/programs/folders.h"

using frame::guarded;
using frame::kBadData;
using frame::kBadLength;
using frame::kOk;

namespace {

// The list fronts: batches of `per_call` entries from `read` into the
// caller's array, continuing after the entries each batch gave.
template <typename Entry, typename Read>
int16_t read_list(int16_t* count, int16_t start_index, uint32_t per_call, bool count_on_failure, Entry* out,
                  Read read) {
    if (*count < 1) return kBadLength;
    uint32_t wanted = static_cast<uint32_t>(*count);
    uint32_t start = static_cast<uint32_t>(static_cast<int32_t>(start_index));
    uint32_t total = 0;
    Entry work[programs::kSubdirCallBatch > programs::kEntryCallBatch ? programs::kSubdirCallBatch
                                                                       : programs::kEntryCallBatch];
    while (wanted > 0) {
        const uint32_t ask = wanted < per_call ? wanted : per_call;
        uint32_t n = ask;
        // Fields the controller does not fill keep the caller's bytes.
        std::memcpy(work, out + total, sizeof(Entry) * ask);
        const int16_t result = read(start, &n, work);
        if (result == frame::kBadNumber && total > 0) break;
        if (result != kOk) {
            if (count_on_failure) *count = static_cast<int16_t>(n);
            return result;
        }
        std::memcpy(out + total, work, sizeof(Entry) * n);
        total += n;
        if (n < ask) break;
        start += n;
        wanted -= ask;
    }
    *count = static_cast<int16_t>(total);
    return kOk;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdpdf_drive(uint16_t handle, CncFolderDriveList* list) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_drive), [&](LibHandle* h) -> int16_t {
        if (list == nullptr) return kBadData;
        uint32_t count = 0;
        const int16_t result = programs::read_folder_drives(h, &count, &list->Drives[0][0]);
        if (result == kOk) list->sCount = static_cast<int16_t>(count);
        return result;
    });
}

NCL_API int16_t cnc_rdpdf_inf(uint16_t handle, const char* drive, int16_t kind, CncFolderDriveInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_inf), [&](LibHandle* h) -> int16_t {
        if (drive == nullptr || info == nullptr) return kBadData;
        return programs::read_folder_drive_info(h, drive, kind, info->dwWords);
    });
}

NCL_API int16_t cnc_rdpdf_curdir(uint16_t handle, int16_t kind, char* path) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_curdir), [&](LibHandle* h) -> int16_t {
        if (path == nullptr) return kBadData;
        return programs::read_current_folder(h, kind, path);
    });
}

NCL_API int16_t cnc_wrpdf_curdir(uint16_t handle, int16_t kind, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_wrpdf_curdir), [&](LibHandle* h) -> int16_t {
        if (path == nullptr) return kBadData;
        return programs::write_current_folder(h, kind, path);
    });
}

NCL_API int16_t cnc_rdpdf_subdir(uint16_t handle, int16_t* count, const CncFolderSubdirRequest* request,
                                 CncFolderSubdirEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_subdir), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || request == nullptr || entries == nullptr) return kBadData;
        if (strnlen(request->szPath, sizeof request->szPath) >= sizeof request->szPath) return kBadData;
        return read_list(count, request->sStart, programs::kSubdirCallBatch, false, entries,
                         [&](uint32_t start, uint32_t* n, CncFolderSubdirEntry* work) {
                             return programs::read_subfolders(h, request->szPath, start, n, work);
                         });
    });
}

NCL_API int16_t cnc_rdpdf_alldir(uint16_t handle, int16_t* count, const CncFolderDirRequest* request,
                                 CncFolderEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_alldir), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || request == nullptr || entries == nullptr) return kBadData;
        if (strnlen(request->szPath, sizeof request->szPath) >= sizeof request->szPath) return kBadData;
        return read_list(count, request->sStart, programs::kEntryCallBatch, true, entries,
                         [&](uint32_t start, uint32_t* n, CncFolderEntry* work) {
                             return programs::read_folder_entries(h, request->szPath, start, request->sSelector,
                                                                  request->wValue, n, work);
                         });
    });
}

NCL_API int16_t cnc_rdpdf_prginf(uint16_t handle, const CncFolderProgramInfoRequest* request,
                                 CncFolderProgramInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_prginf), [&](LibHandle* h) -> int16_t {
        if (request == nullptr || info == nullptr) return kBadData;
        char path[sizeof request->szPath + 1] = {};
        std::memcpy(path, request->szPath, sizeof request->szPath);
        return programs::read_folder_program_info(h, path, request->sDefault == 0 ? 1 : 0, request->wValue, info);
    });
}

NCL_API int16_t cnc_rdprotect(uint16_t handle, int16_t kind, const char* path, uint16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_rdprotect), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || words == nullptr) return kBadData;
        return programs::read_folder_protection(h, path, kind, words);
    });
}

NCL_API int16_t cnc_rdpdf_subdirn(uint16_t handle, const char* path, uint16_t* counts) {
    return guarded(handle, NCL_GUARD(cnc_rdpdf_subdirn), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || counts == nullptr) return kBadData;
        uint32_t first = 0, second = 0;
        const int16_t result = programs::read_folder_entry_counts(h, path, &first, &second);
        if (result == kOk) {
            counts[0] = static_cast<uint16_t>(first);
            counts[1] = static_cast<uint16_t>(second);
        }
        return result;
    });
}

NCL_API int16_t cnc_pdf_add(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_pdf_add), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::add_folder_entry(h, path);
    });
}

NCL_API int16_t cnc_pdf_add_bgedt(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_pdf_add_bgedt), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::add_folder_entry_bgedt(h, path);
    });
}

NCL_API int16_t cnc_pdf_del(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_pdf_del), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::delete_folder_entry(h, path);
    });
}

NCL_API int16_t cnc_pdf_rename(uint16_t handle, const char* path, const char* new_name) {
    return guarded(handle, NCL_GUARD(cnc_pdf_rename), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || new_name == nullptr) return kBadData;
        return programs::rename_folder_entry(h, path, new_name);
    });
}

NCL_API int16_t cnc_pdf_rdmain(uint16_t handle, char* path) {
    return guarded(handle, NCL_GUARD(cnc_pdf_rdmain), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::read_main_program_path(h, path);
    });
}

NCL_API int16_t cnc_pdf_slctmain(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_pdf_slctmain), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::select_main_program(h, path);
    });
}

NCL_API int16_t cnc_pdf_cond(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_pdf_cond), [&](LibHandle* h) -> int16_t {
        return path == nullptr ? kBadData : programs::condense_folder_program(h, path);
    });
}

NCL_API int16_t cnc_wrpdf_attr(uint16_t handle, const char* path, const uint32_t* words) {
    return guarded(handle, NCL_GUARD(cnc_wrpdf_attr), [&](LibHandle* h) -> int16_t {
        if (path == nullptr || words == nullptr) return kBadData;
        return programs::write_folder_entry_attributes(h, path, words[0], words[1]);
    });
}

NCL_API int16_t cnc_pdf_copy(uint16_t handle, const char* source, const char* destination) {
    return guarded(handle, NCL_GUARD(cnc_pdf_copy), [&](LibHandle* h) -> int16_t {
        if (source == nullptr || destination == nullptr) return kBadData;
        return programs::copy_folder_entry(h, source, destination);
    });
}

NCL_API int16_t cnc_pdf_move(uint16_t handle, const char* source, const char* destination) {
    return guarded(handle, NCL_GUARD(cnc_pdf_move), [&](LibHandle* h) -> int16_t {
        if (source == nullptr || destination == nullptr) return kBadData;
        return programs::move_folder_entry(h, source, destination);
    });
}

NCL_API int16_t cnc_pdf_dncset(uint16_t handle, const char* name) {
    return guarded(handle, NCL_GUARD(cnc_pdf_dncset),
                   [&](LibHandle* h) -> int16_t { return programs::set_dnc_folder_program(h, name); });
}

NCL_API int16_t cnc_pdf_dncset2(uint16_t handle, const char* name, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_pdf_dncset2),
                   [&](LibHandle* h) -> int16_t { return programs::set_dnc_folder_program2(h, name, value); });
}

NCL_API int16_t cnc_pdf_dncread(uint16_t handle, char* name) {
    return guarded(handle, NCL_GUARD(cnc_pdf_dncread), [&](LibHandle* h) -> int16_t {
        return name == nullptr ? kBadData : programs::read_dnc_folder_program(h, name);
    });
}

}  // extern "C"
