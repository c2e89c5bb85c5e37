// An adversary controller: while one is installed, every answer the
// simulator's request mailboxes and PMC windows give passes through it
// before it is written, and it may change the status, the words, the
// element type, the count and the payload (within the mailbox's own room),
// or withhold the answer for now; it may stall an open stream.
// Everything else stays the simulator's. The fuzzing harnesses install one
// whose choices come from the fuzzer's bytes.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/mailbox_engine.h"

namespace sim {

struct PmcRequest;
struct PmcReply;

struct Adversary {
    // `payload_room`: the bytes a mailbox holds from its payload on.
    std::function<void(const MailboxCall& call, MailboxAnswer& answer, uint32_t payload_room)> mailbox;
    // `data_room`: the bytes of the window's data area.
    std::function<void(const PmcRequest& request, PmcReply& reply, uint32_t data_room)> pmc;
    // Asked at each step of an open stream: true, and the controller moves no
    // bytes this time (the library finds the ring as it was and is told to
    // call again).
    std::function<bool(const MailboxCall& call)> stall;
};

// One per process; nullptr removes it. The controller lock serialises its use.
void set_adversary(Adversary* a);
Adversary* adversary();

}  // namespace sim
