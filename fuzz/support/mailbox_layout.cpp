#include "fuzz/support/mailbox_layout.h"

#include <map>
#include <utility>

#include "fuzz/support/fuzz_support.h"

namespace fz {

std::vector<MailboxEntry> mailbox_entries(const sim::NodeSim& node) {
    const sim::MailboxEngine& m = node.mailboxes;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> wanted;
    for (uint32_t c = 0; c < 4; ++c) {
        for (uint32_t i = 0; i < m.per_class; ++i) {
            wanted[sim::link_address(m.space, c * m.class_stride + i * m.mailbox_stride)] = {c, i};
        }
    }
    std::vector<MailboxEntry> out;
    for (uint32_t at = 0; at + 4 <= 0x100000; at += 2) {
        const auto it = wanted.find(node.win_get_u32(at));
        if (it != wanted.end()) out.push_back({at, it->second.first, it->second.second});
    }
    if (out.size() != wanted.size()) finding("the mailbox table: %zu of %zu entries found", out.size(), wanted.size());
    return out;
}

void lay_out_mailboxes(sim::NodeSim& node, const std::vector<MailboxEntry>& entries, uint32_t stride) {
    for (const MailboxEntry& e : entries) {
        node.win_put_u32(e.at, sim::link_address(node.mailboxes.space, (e.cls * 8 + e.index) * stride));
    }
    node.mailboxes.mailbox_stride = stride;
    node.mailboxes.class_stride = 8 * stride;
}

}  // namespace fz
