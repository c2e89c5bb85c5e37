// The capability table's check: every row's implementation compiled as the
// address of a declared function, so a name that does not exist (or is no
// longer declared where the table can see it) stops the build, and one
// whose definition is missing stops the link.
#include "src/capabilities/capabilities.h"

#include <cstddef>

#include "nclink_settings.h"
#include "src/boards/convert.h"
#include "src/boards/devicenet.h"
#include "src/boards/ethernet.h"
#include "src/boards/exchange.h"
#include "src/boards/flnet.h"
#include "src/boards/front.h"
#include "src/boards/profibus.h"
#include "src/boards/profibus_kinds.h"
#include "src/boards/usb.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/modal_readers.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/datatables/tool_readers.h"
#include "src/servo/servo.h"
#include "src/maintenance/cb.h"
#include "src/maintenance/guidance.h"
#include "src/maintenance/protection.h"
#include "src/maintenance/remote_diag.h"
#include "src/maintenance/slave.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/boards.h"
#include "src/frame/guard.h"
#include "src/frame/libhandle.h"
#include "src/frame/libopt.h"
#include "src/frame/link.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/text.h"
#include "src/frame/text_tables.h"
#include "src/state/screen.h"
#include "src/node/decode_tables.h"
#include "src/node/nodeinit.h"
#include "src/files/card_files.h"
#include "src/files/card_files_core.h"
#include "src/memory/cnc_memory.h"
#include "src/memory/data_server.h"
#include "src/programs/directory.h"
#include "src/programs/dnc.h"
#include "src/programs/editing.h"
#include "src/programs/execution.h"
#include "src/datatables/flash_block.h"
#include "src/files/flash_files.h"
#include "src/programs/folders.h"
#include "src/programs/kind_table.h"
#include "src/programs/mdi.h"
#include "src/programs/name_rules.h"
#include "src/programs/names.h"
#include "src/programs/numbers.h"
#include "src/programs/punch.h"
#include "src/programs/search.h"
#include "src/programs/services.h"
#include "src/memory/sram_backup.h"
#include "src/programs/transfer.h"
#include "src/files/usb_files.h"
#include "src/work_offsets/contour_tuning.h"
#include "src/work_offsets/fixture_offsets.h"
#include "src/work_offsets/jog_mdi.h"
#include "src/macros/macro_batches.h"
#include "src/macros/macro_float.h"
#include "src/macros/macros.h"
#include "src/work_offsets/mcode_groups.h"
#include "src/offsets/offset_tables.h"
#include "src/settings/params.h"
#include "src/macros/pcode_macros.h"
#include "src/offsets/pitch.h"
#include "src/settings/protected.h"
#include "src/frame/range_records.h"
#include "src/macros/realtime_macros.h"
#include "src/settings/requests.h"
#include "src/offsets/tool_offset_info.h"
#include "src/offsets/tool_offset_memory.h"
#include "src/offsets/tool_offset_types.h"
#include "src/offsets/tool_offsets.h"
#include "src/work_offsets/volumetric.h"
#include "src/work_offsets/work_offsets.h"
#include "src/work_offsets/work_shift.h"
#include "src/state/active_comp.h"
#include "src/state/alarms.h"
#include "src/state/axis_data.h"
#include "src/state/clock.h"
#include "src/state/commanded.h"
#include "src/state/dynamic.h"
#include "src/state/feed_spindle.h"
#include "src/state/figures.h"
#include "src/state/five_axis.h"
#include "src/state/items.h"
#include "src/state/maintenance.h"
#include "src/state/messages.h"
#include "src/state/modal.h"
#include "src/state/names.h"
#include "src/state/nc_commands.h"
#include "src/state/operations.h"
#include "src/state/panel.h"
#include "src/state/positions.h"
#include "src/state/presets.h"
#include "src/state/program_status.h"
#include "src/state/records.h"
#include "src/state/restart.h"
#include "src/state/run_status.h"
#include "src/state/safety.h"
#include "src/state/sysinfo.h"
#include "src/state/torque.h"
#include "src/state/values.h"
#include "src/toollife/toollife.h"
#include "src/tools/tools.h"
#include "src/robot/robot.h"
#include "src/toollife/monitor.h"
#include "src/history/history.h"
#include "src/punch/punch_tools.h"
#include "src/sampling/sampling.h"

namespace capabilities {
namespace {

struct ResolvedRow {
    std::string_view export_name;
    const void* implementation;
    bool tests_ext_func;
};

#undef NCL_IMPL
#define NCL_IMPL(fn) reinterpret_cast<const void*>(&fn)

// Dynamically initialised: the addresses are the linker's to resolve.
const ResolvedRow kResolved[] = {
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

#undef NCL_IMPL
#define NCL_IMPL(fn) ::std::string_view { #fn }

static_assert(sizeof kResolved / sizeof kResolved[0] == kRowCount,
              "every rows file of capabilities.h is listed here too");

}  // namespace

size_t resolved_implementation_count() {
    size_t n = 0;
    for (size_t i = 0; i < kRowCount; ++i)
        if (kResolved[i].implementation != nullptr && kResolved[i].export_name == kRows[i].export_name) ++n;
    return n;
}

}  // namespace capabilities
