// The node's mailbox layout as its mailbox table states it: where each
// mailbox's link address lies in the table, and a layout of the mailboxes
// closer together (their rooms shrunk), the table and the simulated
// controller's side both saying so, so that the strict controller measures
// the rooms the library measures at its next open of the node.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/sim.h"

namespace fz {

struct MailboxEntry {
    uint32_t at;  // window offset of the entry's link address
    uint32_t cls, index;
};
// The entries of every mailbox the node lays out (a finding when the table
// does not hold each once). Under the controller's lock.
std::vector<MailboxEntry> mailbox_entries(const sim::NodeSim& node);
// Every mailbox `stride` bytes from the last (a room of stride - 64), its
// class eight strides on. Under the controller's lock; the library measures
// the rooms again at its next open of the node.
void lay_out_mailboxes(sim::NodeSim& node, const std::vector<MailboxEntry>& entries, uint32_t stride);

}  // namespace fz
