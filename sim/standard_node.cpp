#include "sim/standard_node.h"

namespace sim {

void build_standard_node(NodeSim& node, const NodeModel& model) {
    build_node(node, model);
    MailboxEngine& m = node.mailboxes;
    m.on(0, 0x0011, [](const MailboxCall&) { return answer_u32({kStandardDisplayMode}); });
}

}  // namespace sim
