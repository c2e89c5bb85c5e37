// The controller side of the request mailboxes: requests are picked up when
// the library flips a mailbox's request toggle and answered by handlers keyed
// by (class, command) under an answer policy. The engine runs "when polled":
// inside the driver call that writes a toggle or cancel byte or reads an
// answer toggle, so in-process tests are deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace sim {

struct NodeSim;

struct MailboxCall {
    uint32_t cls;
    uint32_t index;
    uint8_t path;
    uint8_t flags;
    uint16_t command;
    uint32_t args[3];
    uint16_t type;
    int16_t count;
    std::vector<uint8_t> payload;  // request payload in controller byte order
    bool cancelled = false;        // the library has set the cancel byte since
};

struct MailboxAnswer {
    uint16_t status = 0;
    int16_t word1 = 0;
    int16_t word2 = 0;
    uint8_t answer_byte = 0;
    uint16_t type = 0;
    int16_t count = 0;
    std::vector<uint8_t> payload;  // controller byte order, written at +64
    // Set by an adversary: the controller does not answer now (no answer
    // toggle); the request stays posted and this answer is offered again at
    // the next poll.
    bool withhold = false;
};

// Answers with `count` u32 values (type 1).
MailboxAnswer answer_u32(const std::vector<uint32_t>& values, uint16_t status = 0);
// Answers with bytes (type 8).
MailboxAnswer answer_bytes(const std::vector<uint8_t>& bytes, uint16_t status = 0);
// Decodes u32 values of a request payload.
uint32_t payload_u32(const MailboxCall& call, size_t i);

struct AnswerPolicy {
    int after_polls = 0;             // answer on the poll after this many unanswered ones (0: at the toggle)
    bool never = false;              // never answer, not even after a cancel
    bool only_after_cancel = false;  // answer only once the cancel byte is set
    int polls_after_cancel = 0;      // with a cancel: answer after this many further polls
    MailboxAnswer cancel_answer;     // answer given to a cancelled request (status 0 by default)
};

using MailboxHandler = std::function<MailboxAnswer(const MailboxCall&)>;

// A transfer stream through the mailbox's ring. The controller starts it
// when the request arrives (status word positive), then at every driver call
// of the node produces (upload) or consumes (download) up to its rate.
struct StreamSpec {
    bool upload = true;            // controller to library
    int32_t ring_size = -1;        // written at the start; -1 keeps the 512-byte internal ring
    uint32_t external_ring = 0;    // link address of an external ring (0: internal)
    uint32_t rate = 64;            // bytes produced or consumed per driver call
    uint32_t every = 1;            // ... at every n-th driver call only (the others find nothing)
    std::vector<uint8_t> data;     // upload: what the controller delivers
    uint32_t stream_flags = 0;     // written at +52 at the start
    bool refuse = false;           // answer the open without starting
    MailboxAnswer refusal;         // the answer of a refused open
    MailboxAnswer final_answer;    // the answer once the transfer is over
    // Makes the plan of each request from the request itself (the data of a
    // listing depends on its arguments); unset: this plan as it stands.
    std::function<StreamSpec(const MailboxCall&)> build;
    // A download's normal end: the answer made from all the bytes taken
    // (unset: final_answer). A cancelled download does not call it.
    std::function<MailboxAnswer(const std::vector<uint8_t>& received)> finish;
};

struct MailboxCounters {
    uint64_t requests = 0;
    uint64_t polls = 0;         // reads of the answer toggle while a request is pending
    uint64_t cancels = 0;
    uint64_t polls_after_cancel = 0;
    uint64_t answers = 0;
    uint64_t violations = 0;    // writes into a posted mailbox other than its cancel byte
};

struct MailboxEngine {
    // Where the mailboxes of each class lie (set by the node builder).
    uint16_t space = 0;
    uint32_t class_stride = 0;    // bytes between classes (8 mailboxes)
    uint32_t mailbox_stride = 0;  // bytes per mailbox
    uint32_t per_class = 8;       // mailboxes the node lays out in each class
    bool enabled = false;
    // Bytes a request may carry from +64 of a mailbox (0: none laid out):
    // every mailbox ends one stride on, the last of a class too.
    uint32_t room(uint32_t cls, uint32_t index) const {
        return cls < 4 && index < per_class && mailbox_stride > 64 ? mailbox_stride - 64 : 0;
    }

    void on(uint32_t cls, uint16_t command, MailboxHandler handler, AnswerPolicy policy = {});
    void set_policy(uint32_t cls, uint16_t command, AnswerPolicy policy);
    void stream(uint32_t cls, uint16_t command, StreamSpec plan);
    // Download: the bytes the controller took from the ring so far.
    const std::vector<uint8_t>& received(uint32_t cls, uint32_t index) const { return received_[cls][index]; }
    // Answers the request posted in a mailbox now (nothing when none is).
    void answer_pending(NodeSim& node, uint32_t cls, uint32_t index, const MailboxAnswer& a = {});
    // Answers every posted request and ends every stream (status 0).
    void answer_all(NodeSim& node);
    // Runs the controller's side of every open stream (called at each driver call).
    void step(NodeSim& node);
    bool streaming(uint32_t cls, uint32_t index) const { return pending_[cls][index].active && pending_[cls][index].stream; }
    // Handler of commands that have none: status 3 at once.
    MailboxHandler fallback;

    MailboxCounters& counters(uint32_t cls, uint32_t index) { return counters_[cls][index]; }
    const MailboxCall& last_call() const { return last_call_; }
    // Every request picked up, in order, with all its fields (streams included).
    const std::vector<MailboxCall>& request_log() const { return log_; }
    void clear_request_log() { log_.clear(); }

    // Driver-call hooks (controller lock held).
    void after_write(NodeSim& node, uint16_t space, uint32_t offset, uint32_t length);
    void before_read(NodeSim& node, uint16_t space, uint32_t offset, uint32_t length);
    // Further simulators of the node that react to memory access: called at
    // every write taken in (write true) and before every read, with the link
    // offset and length.
    std::vector<std::function<void(NodeSim&, bool write, uint16_t space, uint32_t offset, uint32_t length)>>
        memory_watchers;

   private:
    struct Pending;

   public:
    // The controller's side as it stands (posted requests, streams, counters,
    // what downloads took); the handlers and the request log stay as they are.
    struct Saved;
    Saved save() const;
    void restore(const Saved& saved);

   private:
    struct Entry {
        MailboxHandler handler;
        AnswerPolicy policy;
    };
    struct Pending {
        bool active = false;
        bool cancelled = false;
        uint64_t polls = 0;
        uint64_t polls_after_cancel = 0;
        MailboxCall call;
        AnswerPolicy policy;
        bool stream = false;
        StreamSpec plan;
        size_t produced = 0;
        uint32_t base = 0;
        uint64_t steps = 0;
        bool held = false;     // an answer was withheld: `kept` is given at a later poll
        MailboxAnswer kept;
        bool finished = false;  // a stream's end ran: `ending` is its answer at every later poll
        MailboxAnswer ending;
    };
    void step_stream(NodeSim& node, uint32_t cls, uint32_t index);
    bool stream_done(NodeSim& node, uint32_t cls, uint32_t index);
    std::map<std::pair<uint32_t, uint16_t>, StreamSpec> streams_;
    std::vector<uint8_t> received_[4][8];
    bool locate(uint16_t space, uint32_t offset, uint32_t* cls, uint32_t* index, uint32_t* base) const;
    void pick_up(NodeSim& node, uint32_t cls, uint32_t index, uint32_t base);
    void answer(NodeSim& node, uint32_t cls, uint32_t index, uint32_t base, const MailboxAnswer& a);

    std::map<std::pair<uint32_t, uint16_t>, Entry> handlers_;
    Pending pending_[4][8];
    MailboxCounters counters_[4][8];
    MailboxCall last_call_;
    std::vector<MailboxCall> log_;
};

struct MailboxEngine::Saved {
    std::map<std::pair<uint32_t, uint16_t>, StreamSpec> streams;
    std::vector<uint8_t> received[4][8];
    Pending pending[4][8];
    MailboxCounters counters[4][8];
    MailboxCall last_call;
};

}  // namespace sim
