// The capability table: one row per cnc_ export, saying which implementation
// it runs and whether it needs the controller's extended-function flag
// (dwExtFunc). Fronts take their guard flags from their row by name at compile
// time, so a front without a row does not build; the remote executor reads the
// same rows. Each family keeps its rows in a file of its own here.
//
// A row: {"cnc_export", NCL_IMPL(family::implementation), tests dwExtFunc}.
// NCL_IMPL keeps the implementation's qualified name as text here; the
// table check (implementations.cpp) compiles every row again with the name
// taken as a function's address, so a name that is not a declared function
// with a definition does not build. A new rows file goes into both lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/frame/guard.h"

namespace capabilities {

#define NCL_IMPL(fn) ::std::string_view { #fn }

struct CapabilityRow {
    std::string_view export_name;
    std::string_view implementation;  // the function the front (and the executor) runs
    bool tests_ext_func;              // gives 6 when dwExtFunc is clear
};

inline constexpr CapabilityRow kRows[] = {
#include "src/capabilities/rows_state.inc"
#include "src/capabilities/rows_programs.inc"
#include "src/capabilities/rows_boards.inc"
#include "src/capabilities/rows_settings.inc"
#include "src/capabilities/rows_memory.inc"
#include "src/capabilities/rows_offsets.inc"
#include "src/capabilities/rows_work_offsets.inc"
#include "src/capabilities/rows_files.inc"
#include "src/capabilities/rows_tools.inc"
#include "src/capabilities/rows_robot.inc"
#include "src/capabilities/rows_toollife.inc"
#include "src/capabilities/rows_punch.inc"
#include "src/capabilities/rows_gateway.inc"
#include "src/capabilities/rows_servo.inc"
#include "src/capabilities/rows_maintenance.inc"
#include "src/capabilities/rows_history.inc"
#include "src/capabilities/rows_sampling.inc"
};

inline constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

// The index of an export's row, kRowCount when it has none. (An index, not a
// pointer: a sanitizing build cannot compare pointers in constant evaluation.)
constexpr size_t find_row_index(std::string_view name) {
    for (size_t i = 0; i < kRowCount; ++i)
        if (kRows[i].export_name == name) return i;
    return kRowCount;
}

constexpr const CapabilityRow* find_row(std::string_view name) {
    const size_t i = find_row_index(name);
    return i < kRowCount ? &kRows[i] : nullptr;
}

// The rows whose implementation the table check resolved to a function
// (all of them, or the library does not link).
size_t resolved_implementation_count();

// Not constexpr: reaching it during constant evaluation stops the build.
inline void export_has_no_capability_row() {}

consteval uint32_t guard_flags_of(std::string_view name) {
    const size_t i = find_row_index(name);
    if (i == kRowCount) export_has_no_capability_row();
    return kRows[i].tests_ext_func ? frame::kGuardTestsCapability : frame::kGuardPlain;
}

}  // namespace capabilities

// The guard flags of an export, from its row: NCL_GUARD(cnc_statinfo).
#define NCL_GUARD(export_name) (::capabilities::guard_flags_of(#export_name))
