#include "sim/standard_node.h"

#include "sim/state_sim.h"
#include "sim/alarm_sim.h"
#include "sim/panel_sim.h"
#include "sim/program_store.h"
#include "sim/edit_sim.h"
#include "sim/settings_sim.h"
#include "sim/transfer_sim.h"
#include "sim/gcode_sim.h"
#include "sim/memory_sim.h"
#include "sim/tool_offset_sim.h"
#include "sim/work_offset_sim.h"
#include "sim/card_usb_sim.h"
#include "sim/flash_sim.h"
#include "sim/tool_sim.h"

namespace sim {
namespace {

MailboxHandler words(std::vector<uint32_t> values) {
    return [values](const MailboxCall&) { return answer_u32(values); };
}

}  // namespace

void build_standard_node(NodeSim& node, const NodeModel& model) {
    build_node(node, model);
    MailboxEngine& m = node.mailboxes;
    // The requests of the node open.
    m.on(0, 0x1067, [](const MailboxCall&) { return answer_bytes({0, 1, 0, 2, 0, 3}); });  // one line
    m.on(0, 0x0074, words({1}));
    m.on(0, 0x0012, words({1, 0, 0, 0, 0}));
    m.on(0, 0x0013, words({0}));
    m.on(0, 0x0014, words({0}));
    m.on(0, 0x0016, words({0, 0}));
    m.on(0, 0x0017, words({0}));
    m.on(0, 0x1035, words({1, 9999}));
    m.on(0, 0x005B, words({0}));
    m.on(0, 0x0069, words({0, 0}));
    m.on(0, 0x0070, words({0}));
    m.on(0, 0x0038, words(std::vector<uint32_t>(17, 1)));
    // The first exports.
    m.on(0, 0x0011, words({kStandardDisplayMode}));
    install_state_handlers(node);
    install_alarm_handlers(node);
    install_panel_handlers(node);
    // The program memory and its folders.
    install_program_store(node);
    install_edit_sim(node);
    // Parameters, settings and diagnosis data.
    if (model.catalogue) install_settings_sim(node, model, {}, {}, true, false);
    // Program transfer, DNC and the device files.
    install_transfer_sim(node);
    install_gcode_handlers(node, model);
    install_memory_sim(node);  // item memory and the data server
    // Tool-offset requests; the open answers stay as above and no offset memory is laid out.
    install_tool_offset_sim(node, tool_offset_requests_only());
    install_work_offset_sim(node, model);
    install_card_usb_sim(node);
    install_flash_sim(node);
    install_tool_sim(node, static_cast<uint32_t>(model.paths.size()), false);
}

}  // namespace sim
