/*
 * Plays the controller's end of a request mailbox protocol in simulated memory. A write that makes
 * the two toggle bytes differ posts a request: after_write() finds the mailbox, and pick_up()
 * copies the request and then answers it, leaves it waiting or opens a stream. Waiting requests
 * are answered from before_read() as the toggle is polled, while stream data moves only when
 * step() is called. These paths end in answer(), which writes the answer and makes the toggles
 * equal again. State is kept per class and mailbox in pending_, received_ and counters_.
 */
#include "sim/mailbox_engine.h"

#include "sim/adversary.h"
#include "sim/sim.h"

namespace sim {
namespace {

// Offsets inside one mailbox. ring_of() repeats 44, 56 and 64 as plain numbers, so a change to the
// ring size, ring address or payload offset has to be made there too.
constexpr uint32_t kToggleAnswer = 0, kToggleRequest = 1, kCancel = 2, kPath = 3, kFlags = 6, kAnswerByte = 7;
constexpr uint32_t kCommand = 8, kAnswerStatus = 10, kArgs = 12, kType = 24, kCount = 26, kWord1 = 28, kWord2 = 30;
constexpr uint32_t kPayload = 64;
constexpr uint32_t kStatusField = 4, kRingReadField = 32, kRingWriteField = 36, kRingSizeField = 44;
constexpr uint32_t kStreamFlagsField = 52, kRingAddressField = 56;

// Payload bytes that a type and count describe: type 5 with count 3 gives 24. Zero or negative
// counts and unknown types carry none.
uint32_t payload_size(uint16_t type, int16_t count) {
    if (count <= 0) return 0;
    const uint32_t n = static_cast<uint32_t>(count);
    switch (type) {
        case 1: return 4 * n;
        case 2: return 8 * n;
        case 3:
        case 4:
        case 8: return n;
        case 5: return 8 * n;
        case 6: return 16 * n;
        case 7: return 84 * n;
        default: return 0;
    }
}

}  // namespace

// Count is the number of values, not bytes: two values give count 2 and 8 big-endian payload
// bytes.
MailboxAnswer answer_u32(const std::vector<uint32_t>& values, uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    a.type = 1;
    a.count = static_cast<int16_t>(values.size());
    for (uint32_t v : values) {
        for (int s = 24; s >= 0; s -= 8) a.payload.push_back(static_cast<uint8_t>(v >> s));
    }
    return a;
}

// Type 8 counts single bytes, so count equals the payload length.
MailboxAnswer answer_bytes(const std::vector<uint8_t>& bytes, uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    a.type = 8;
    a.count = static_cast<int16_t>(bytes.size());
    a.payload = bytes;
    return a;
}

// `i` counts 32-bit words: word 2 is bytes 8 to 11 and needs a payload of at least 12. A missing
// word reads as 0, so handlers need no length check of their own.
uint32_t payload_u32(const MailboxCall& call, size_t i) {
    if (call.payload.size() < 4 * (i + 1)) return 0;
    const uint8_t* p = call.payload.data() + 4 * i;
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Registering a command again replaces both handler and policy, so a policy given through
// set_policy() has to be set after this call.
void MailboxEngine::on(uint32_t cls, uint16_t command, MailboxHandler handler, AnswerPolicy policy) {
    handlers_[{cls, command}] = Entry{std::move(handler), std::move(policy)};
}

// pick_up() looks at the streams first, so a handler for the same class and command is not reached
// while a stream is registered.
void MailboxEngine::stream(uint32_t cls, uint16_t command, StreamSpec plan) {
    streams_[{cls, command}] = std::move(plan);
}

// Keeps a handler that is already there. A command without one gets an entry with an empty
// handler, so the policy still applies to it. A request already posted keeps the policy copied
// when it was picked up.
void MailboxEngine::set_policy(uint32_t cls, uint16_t command, AnswerPolicy policy) {
    auto it = handlers_.find({cls, command});
    if (it == handlers_.end()) {
        on(cls, command, MailboxHandler{}, std::move(policy));
    } else {
        it->second.policy = std::move(policy);
    }
}

bool MailboxEngine::locate(uint16_t sp, uint32_t offset, uint32_t* cls, uint32_t* index, uint32_t* base) const {
    // The strides are tested for zero before they are used as divisors below. The outputs are
    // written only when the result is true.
    if (!enabled || sp != space || mailbox_stride == 0 || class_stride == 0) return false;
    const uint32_t c = offset / class_stride;
    // With a class stride of 0x2000 and a mailbox stride of 0x400, offset 0x2C1A gives class 1,
    // mailbox 3 and base 0x2C00.
    const uint32_t i = (offset % class_stride) / mailbox_stride;
    // The limits match the 4 by 8 state arrays. An index past per_class still passes, so that
    // pick_up() can report it.
    if (c >= 4 || i >= 8) return false;
    *cls = c;
    *index = i;
    *base = c * class_stride + i * mailbox_stride;
    return true;
}

void MailboxEngine::pick_up(NodeSim& n, uint32_t cls, uint32_t index, uint32_t base) {
    Pending& p = pending_[cls][index];
    // Clears what the last request left behind: poll counts, cancel mark, held answer and stream
    // progress.
    p = Pending{};
    p.active = true;
    MailboxCall& c = p.call;
    c.cls = cls;
    c.index = index;
    c.path = n.peek(space, base + kPath);
    c.flags = n.peek(space, base + kFlags);
    c.command = n.get_u16(space, base + kCommand);
    for (int k = 0; k < 3; ++k) c.args[k] = n.get_u32(space, base + kArgs + 4 * static_cast<uint32_t>(k));
    c.type = n.get_u16(space, base + kType);
    c.count = static_cast<int16_t>(n.get_u16(space, base + kCount));
    if (index >= per_class) {
        n.violation("mailbox %u.%u: request 0x%04X to a mailbox the node does not lay out (%u a class)", cls, index,
                    c.command, per_class);
    }
    // A controller takes no more than its mailbox holds from +64 on.
    const uint32_t room = this->room(cls, index);
    const uint32_t wanted = payload_size(c.type, c.count);
    if (wanted > room) {
        n.violation("mailbox %u.%u: request 0x%04X (args %u %u %u, type %u, count %d) has %u payload bytes, past the "
                    "mailbox's %u",
                    cls, index, c.command, c.args[0], c.args[1], c.args[2], c.type, c.count, wanted, room);
    }
    // An oversized request goes on with the bytes that fit, so a handler can get fewer than the
    // count announces.
    c.payload.resize(wanted > room ? room : wanted);
    if (!c.payload.empty()) n.get_bytes(space, base + kPayload, c.payload.data(), static_cast<uint32_t>(c.payload.size()));
    last_call_ = c;
    // A long-running simulator keeps the newest requests only.
    constexpr size_t kLogLimit = 1u << 16;
    // At 65536 entries the older half goes in one move, so erasing stays rare; positions in the
    // log shift when it happens.
    if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
    log_.push_back(c);
    ++counters_[cls][index].requests;
    auto st = streams_.find({cls, c.command});
    if (st != streams_.end()) {
        // A plan with a build function is made from the request itself, so its data can depend on
        // the arguments.
        const StreamSpec plan = st->second.build ? st->second.build(c) : st->second;
        // A refusal is answered while p.stream is still false, so if it is withheld it is kept and
        // offered again like an ordinary answer.
        if (plan.refuse) {
            answer(n, cls, index, base, plan.refusal);
            return;
        }
        p.stream = true;
        p.plan = plan;
        p.base = base;
        // received_ lies outside Pending and is not cleared by the reset above; without this a
        // download would append to the bytes of the one before.
        received_[cls][index].clear();
        n.put_u32(space, base + kRingSizeField, static_cast<uint32_t>(p.plan.ring_size));
        n.put_u32(space, base + kRingAddressField, p.plan.external_ring);
        n.put_u32(space, base + kRingReadField, 0);
        n.put_u32(space, base + kRingWriteField, 0);
        n.put_u32(space, base + kStreamFlagsField, p.plan.stream_flags);
        // The ring fields are complete and both indexes are 0, an empty ring, before the status
        // goes to 1.
        n.put_u16(space, base + kStatusField, 1);
        return;
    }
    auto it = handlers_.find({cls, c.command});
    p.policy = it != handlers_.end() ? it->second.policy : AnswerPolicy{};
    // With no delay in the policy the answer is made within the posting write itself; otherwise
    // before_read() makes it at a later poll.
    if (!p.policy.never && !p.policy.only_after_cancel && p.policy.after_polls == 0) {
        MailboxAnswer a;
        if (it != handlers_.end() && it->second.handler) {
            a = it->second.handler(c);
        } else if (fallback) {
            a = fallback(c);
        } else {
            a.status = 3;
        }
        answer(n, cls, index, base, a);
    }
}

// Writes an answer into the mailbox and closes the request. An installed hook may alter a copy of
// it first or withhold it, in which case nothing is written and the request stays active.
void MailboxEngine::answer(NodeSim& n, uint32_t cls, uint32_t index, uint32_t base, const MailboxAnswer& given) {
    MailboxAnswer changed;
    const MailboxAnswer* chosen = &given;
    if (Adversary* adv = adversary(); adv != nullptr && adv->mailbox && mailbox_stride > kPayload) {
        changed = given;
        adv->mailbox(pending_[cls][index].call, changed, mailbox_stride - kPayload);
        if (changed.withhold) {
            // Not answered now: the request stays posted, and the answer the
            // handler made is offered again (the handler does not run twice).
            Pending& p = pending_[cls][index];
            // A stream needs no copy here, because before_read() keeps its result in `ending`.
            if (!p.stream) {
                p.held = true;
                p.kept = given;
                p.kept.withhold = false;
            }
            return;
        }
        // The hook may have made the payload longer; cut to the mailbox, it cannot run into the
        // next one.
        if (changed.payload.size() > mailbox_stride - kPayload) changed.payload.resize(mailbox_stride - kPayload);
        chosen = &changed;
    }
    const MailboxAnswer& a = *chosen;
    n.put_u16(space, base + kAnswerStatus, a.status);
    n.put_u16(space, base + kWord1, static_cast<uint16_t>(a.word1));
    n.put_u16(space, base + kWord2, static_cast<uint16_t>(a.word2));
    n.put_u16(space, base + kType, a.type);
    n.put_u16(space, base + kCount, static_cast<uint16_t>(a.count));
    n.poke(space, base + kAnswerByte, a.answer_byte);
    if (!a.payload.empty()) n.put_bytes(space, base + kPayload, a.payload.data(), static_cast<uint32_t>(a.payload.size()));
    // Copied after the other fields, because equal toggles mean answered. If they stayed
    // different, after_write() would take the next write to this mailbox for a new request.
    n.poke(space, base + kToggleAnswer, n.peek(space, base + kToggleRequest));
    pending_[cls][index].active = false;
    ++counters_[cls][index].answers;
    charge_answer();
}

// Answers at once, whatever the policy, the poll count or the stream's progress; a mailbox with
// nothing posted is left alone.
void MailboxEngine::answer_pending(NodeSim& n, uint32_t cls, uint32_t index, const MailboxAnswer& a) {
    if (cls >= 4 || index >= 8 || !pending_[cls][index].active) return;
    answer(n, cls, index, cls * class_stride + index * mailbox_stride, a);
}

void MailboxEngine::answer_all(NodeSim& n) {
    for (uint32_t c = 0; c < 4; ++c) {
        for (uint32_t i = 0; i < 8; ++i) answer_pending(n, c, i);
    }
}

// Watchers are told of writes in any space, before the mailbox check. The mailbox is found from
// the first byte written, so a write that runs on is charged to the mailbox it starts in.
void MailboxEngine::after_write(NodeSim& n, uint16_t sp, uint32_t offset, uint32_t length) {
    for (const auto& watch : memory_watchers) watch(n, true, sp, offset, length);
    uint32_t cls = 0, index = 0, base = 0;
    if (!locate(sp, offset, &cls, &index, &base)) return;
    Pending& p = pending_[cls][index];
    // While a request is posted only its cancel byte may change; a stream's
    // ring, indexes and end marker are the library's to write.
    const bool cancel_only = length == 1 && (offset ^ 1u) == base + kCancel;
    if (offset + length > base + mailbox_stride) {
        n.violation("mailbox %u.%u: a write of %u bytes at +%u runs past the mailbox's %u bytes (command field 0x%04X)",
                    cls, index, length, offset - base, mailbox_stride, n.get_u16(space, base + kCommand));
    }
    // A one-byte access has its lowest address bit flipped, so the cancel byte at +2 is written at
    // base + 3. Violations are only reported; the write has already changed the memory.
    if (p.active && !p.stream && !cancel_only) {
        ++counters_[cls][index].violations;
        n.violation("mailbox %u.%u: a write of %u bytes at +%u while request 0x%04X (type %u, count %d) is posted", cls,
                    index, length, offset - base, p.call.command, p.call.type, p.call.count);
    }
    if (!p.active) {
        // The toggles are compared after each write to an idle mailbox, so the request fields have
        // to be complete before the request toggle changes: pick_up() reads what stands there at
        // that moment.
        if (n.peek(space, base + kToggleAnswer) != n.peek(space, base + kToggleRequest)) pick_up(n, cls, index, base);
        return;
    }
    // Marks the cancel once and does not answer; that waits for a poll in before_read(). The flag
    // in the call tells a handler that runs later.
    if (!p.cancelled && n.peek(space, base + kCancel) == 1) {
        p.cancelled = true;
        p.call.cancelled = true;
        ++counters_[cls][index].cancels;
    }
}

namespace {

struct RingPlace {
    uint16_t space;
    uint32_t offset;
    uint32_t size;
};

// Reads the ring's place from the mailbox fields, where pick_up() put it, and not from the plan. A
// negative size stands for 512 bytes, and address 0 for a ring inside the mailbox from +64 on.
RingPlace ring_of(const NodeSim& n, uint16_t mailbox_space, uint32_t base) {
    const uint32_t external = n.get_u32(mailbox_space, base + 56);
    const int32_t size = static_cast<int32_t>(n.get_u32(mailbox_space, base + 44));
    RingPlace r{mailbox_space, base + 64, size < 0 ? 512u : static_cast<uint32_t>(size)};
    if (external != 0) {
        // 0x1C800300 splits into space 7 and offset 0x800300.
        r.space = static_cast<uint16_t>((external >> 26) & 0x1F);
        r.offset = external & 0x3FFFFFFu;
    }
    return r;
}

}  // namespace

// Advances each open stream by one step. Polling moves no stream data, so a transfer stands still
// until this is called.
void MailboxEngine::step(NodeSim& n) {
    if (!enabled) return;
    for (uint32_t c = 0; c < 4; ++c) {
        for (uint32_t i = 0; i < 8; ++i) {
            if (pending_[c][i].active && pending_[c][i].stream) step_stream(n, c, i);
        }
    }
}

void MailboxEngine::step_stream(NodeSim& n, uint32_t cls, uint32_t index) {
    Pending& p = pending_[cls][index];
    // With `every` at 3, steps 3, 6 and so on move bytes and the others return here.
    if (p.plan.every > 1 && ++p.steps % p.plan.every != 0) return;
    if (Adversary* adv = adversary(); adv != nullptr && adv->stall && adv->stall(p.call)) return;
    const RingPlace ring = ring_of(n, space, p.base);
    if (ring.size == 0) return;
    // An internal ring past its mailbox: moving its bytes would run over the
    // next mailbox, so this controller moves none.
    if (n.get_u32(space, p.base + kRingAddressField) == 0 && ring.size > room(cls, index)) return;
    uint32_t rd = n.get_u32(space, p.base + kRingReadField);
    uint32_t wr = n.get_u32(space, p.base + kRingWriteField);
    // The indexes come from memory that the other side writes too; one outside the ring would
    // address bytes beyond it, so the stream waits.
    if (rd >= ring.size || wr >= ring.size) return;
    if (p.plan.upload) {
        const uint32_t fill = rd <= wr ? wr - rd : ring.size - (rd - wr);
        // One byte stays free, because equal indexes mean empty. In a ring of 512 with read index
        // 500 and write index 10, 22 bytes are filled and 489 can be added.
        uint32_t n_bytes = ring.size - 1 - fill;
        const size_t left = p.plan.data.size() - p.produced;
        if (n_bytes > p.plan.rate) n_bytes = p.plan.rate;
        if (n_bytes > left) n_bytes = static_cast<uint32_t>(left);
        for (uint32_t k = 0; k < n_bytes; ++k) {
            n.poke(ring.space, ring.offset + wr, p.plan.data[p.produced++]);
            wr = wr + 1 == ring.size ? 0 : wr + 1;
        }
        n.put_u32(space, p.base + kRingWriteField, wr);
        // 0xFFFF, which is -1 as a signed value, says that the last byte is in the ring, though
        // some may still wait to be fetched. An upload without data gets it on its first step.
        if (p.produced == p.plan.data.size()) n.put_u16(space, p.base + kStatusField, 0xFFFF);
    } else {
        // The same fill count seen from the other side: a download drains what lies between the
        // indexes, at most `rate` bytes a step, and moves the read index on after copying.
        const uint32_t available = rd <= wr ? wr - rd : ring.size - (rd - wr);
        const uint32_t n_bytes = available < p.plan.rate ? available : p.plan.rate;
        for (uint32_t k = 0; k < n_bytes; ++k) {
            received_[cls][index].push_back(n.peek(ring.space, ring.offset + rd));
            rd = rd + 1 == ring.size ? 0 : rd + 1;
        }
        n.put_u32(space, p.base + kRingReadField, rd);
    }
}

bool MailboxEngine::stream_done(NodeSim& n, uint32_t cls, uint32_t index) {
    Pending& p = pending_[cls][index];
    const uint32_t rd = n.get_u32(space, p.base + kRingReadField);
    const uint32_t wr = n.get_u32(space, p.base + kRingWriteField);
    // Bytes still in the ring keep a stream open in either direction. An empty ring alone is not
    // the end, since it may just be waiting for more.
    if (rd != wr) return false;
    if (p.plan.upload) return p.produced == p.plan.data.size();
    // A download is over once the library has written its end marker.
    return static_cast<int16_t>(n.get_u16(space, p.base + kStatusField)) < 0;
}

// Answers a waiting request when its answer toggle is read. Streams are settled in the first block
// and return there, so the answer policies below it do not apply to them.
void MailboxEngine::before_read(NodeSim& n, uint16_t sp, uint32_t offset, uint32_t length) {
    for (const auto& watch : memory_watchers) watch(n, false, sp, offset, length);
    uint32_t cls = 0, index = 0, base = 0;
    if (!locate(sp, offset, &cls, &index, &base)) return;
    {
        // A one-byte read of the toggle at +0 arrives as base + 1; a wider read counts when it
        // covers base.
        const bool toggle = length == 1 ? (offset ^ 1u) == base : (base >= offset && base < offset + length);
        Pending& sp_ = pending_[cls][index];
        if (toggle && sp_.active && sp_.stream) {
            ++counters_[cls][index].polls;
            if (sp_.cancelled) {
                // A cancelled stream ends at the next toggle read, with data left or not, and
                // `finish` is not called.
                answer(n, cls, index, base, sp_.plan.final_answer);
            } else if (stream_done(n, cls, index)) {
                // The end of a download reads what arrived and stores it once;
                // an answer withheld is offered again without running it anew.
                if (!sp_.finished) {
                    const bool finish = !sp_.plan.upload && sp_.plan.finish;
                    sp_.ending = finish ? sp_.plan.finish(received_[cls][index]) : sp_.plan.final_answer;
                    sp_.finished = true;
                }
                const MailboxAnswer ending = sp_.ending;
                answer(n, cls, index, base, ending);
            }
            return;
        }
    }
    // Only a read of the answer toggle counts as a poll.
    const bool touches = length == 1 ? (offset ^ 1u) == base : (base >= offset && base < offset + length);
    Pending& p = pending_[cls][index];
    if (!touches || !p.active) return;
    ++p.polls;
    ++counters_[cls][index].polls;
    if (p.cancelled) {
        ++p.polls_after_cancel;
        ++counters_[cls][index].polls_after_cancel;
        // With polls_after_cancel at 1, the second poll after the cancel is answered. A `never`
        // policy stays silent even then.
        if (p.policy.never || p.polls_after_cancel <= static_cast<uint64_t>(p.policy.polls_after_cancel)) return;
        if (p.held) {
            // A withheld request that is cancelled is answered as cancelled.
            answer(n, cls, index, base, p.policy.cancel_answer);
        } else if (p.policy.only_after_cancel) {
            // The handler has not run before for this policy; it runs now and sees call.cancelled
            // set.
            auto it = handlers_.find({cls, p.call.command});
            answer(n, cls, index, base,
                   it != handlers_.end() && it->second.handler ? it->second.handler(p.call) : p.policy.cancel_answer);
        } else {
            answer(n, cls, index, base, p.policy.cancel_answer);
        }
        return;
    }
    if (p.policy.never || p.policy.only_after_cancel) return;
    if (p.held) {
        // Passed as a copy, because answer() assigns p.kept again if the hook withholds it once
        // more.
        const MailboxAnswer kept = p.kept;
        answer(n, cls, index, base, kept);
        return;
    }
    // With after_polls at 2 the third poll is answered. The handler runs at that poll, so it sees
    // the model as it is then and not as it was when the request was posted.
    if (p.polls > static_cast<uint64_t>(p.policy.after_polls)) {
        auto it = handlers_.find({cls, p.call.command});
        MailboxAnswer a;
        if (it != handlers_.end() && it->second.handler) {
            a = it->second.handler(p.call);
        } else if (fallback) {
            a = fallback(p.call);
        } else {
            a.status = 3;
        }
        answer(n, cls, index, base, a);
    }
}

}  // namespace sim

namespace sim {

// Copies the engine's own state only. The mailbox bytes belong to the node and have to be saved
// with it, or toggles and pending requests would disagree after a restore. Handlers, their
// registered policies and the request log are not included.
MailboxEngine::Saved MailboxEngine::save() const {
    Saved s;
    s.streams = streams_;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 8; ++i) {
            s.received[c][i] = received_[c][i];
            s.pending[c][i] = pending_[c][i];
            s.counters[c][i] = counters_[c][i];
        }
    }
    s.last_call = last_call_;
    return s;
}

void MailboxEngine::restore(const Saved& s) {
    if (streams_.size() != s.streams.size()) streams_ = s.streams;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 8; ++i) {
            // Most mailboxes are as they were: assign only what changed.
            if (received_[c][i] != s.received[c][i]) received_[c][i] = s.received[c][i];
            // Two idle mailboxes need no copy: pick_up() resets the whole record before the next
            // request uses it.
            if (pending_[c][i].active || s.pending[c][i].active) pending_[c][i] = s.pending[c][i];
            counters_[c][i] = s.counters[c][i];
        }
    }
    last_call_ = s.last_call;
}

}  // namespace sim
