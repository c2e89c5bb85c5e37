// The exported fronts of the programs by number.
#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/programs/numbers.h"

using frame::guarded;

namespace {

uint32_t widen(int16_t number) { return static_cast<uint32_t>(static_cast<int32_t>(number)); }

}  // namespace

extern "C" {

NCL_API int16_t cnc_searcho8(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_searcho8), [&](LibHandle* h) { return programs::search_program(h, number); });
}
NCL_API int16_t cnc_search2(uint16_t handle, uint32_t number) { return cnc_searcho8(handle, number); }
NCL_API int16_t cnc_search(uint16_t handle, int16_t number) { return cnc_searcho8(handle, widen(number)); }

NCL_API int16_t cnc_deleteo8(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_deleteo8), [&](LibHandle* h) { return programs::delete_program(h, number); });
}
NCL_API int16_t cnc_delete(uint16_t handle, int16_t number) { return cnc_deleteo8(handle, widen(number)); }

NCL_API int16_t cnc_delall(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_delall), [](LibHandle* h) { return programs::delete_all_programs(h); });
}

NCL_API int16_t cnc_newprog(uint16_t handle, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_newprog),
                   [&](LibHandle* h) { return programs::create_program_by_number(h, number); });
}

NCL_API int16_t cnc_copyprog(uint16_t handle, uint32_t source, uint32_t destination) {
    return guarded(handle, NCL_GUARD(cnc_copyprog),
                   [&](LibHandle* h) { return programs::copy_program_by_number(h, source, destination); });
}

NCL_API int16_t cnc_renameprog(uint16_t handle, uint32_t old_number, uint32_t new_number) {
    return guarded(handle, NCL_GUARD(cnc_renameprog),
                   [&](LibHandle* h) { return programs::rename_program_by_number(h, old_number, new_number); });
}

NCL_API int16_t cnc_condense(uint16_t handle, uint16_t type, uint32_t number) {
    return guarded(handle, NCL_GUARD(cnc_condense), [&](LibHandle* h) {
        return programs::condense_program_by_number(h, static_cast<int16_t>(type), number);
    });
}

NCL_API int16_t cnc_pdf_delall(uint16_t handle, int16_t type, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_pdf_delall), [&](LibHandle* h) -> int16_t {
        if (path == nullptr) return frame::kBadData;
        return programs::delete_all_in_folder(h, 1, static_cast<uint16_t>(type), path);
    });
}

}  // extern "C"
