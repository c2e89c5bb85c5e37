// What every harness shares: one simulated machine per process behind the
// in-process link and a virtual clock, buffers with canaries on both sides,
// the holdings check, the documented results and the time bound. A broken
// property is reported with finding(), which aborts, so that libFuzzer keeps
// the input as a crash.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/adversary.h"
#include "sim/sim.h"
#include "sim/standard_node.h"

struct LibHandle;

namespace fz {

[[noreturn]] void finding(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One machine of sim/model.cpp on node 0 (the other nodes standard nodes),
// the library attached over it, a keeper handle that keeps node 0 open.
struct World {
    sim::Controller ctrl;
    sim::VirtualClock clock;
    std::unique_ptr<sim::Machine> machine;
    uint16_t keeper = 0;
};
World& world(const char* machine = "full");
// The library over a controller of bare standard nodes (no machine parts),
// attached, nothing opened: for the harnesses that lay out their own node.
World& bare_world();

// Called at the start of every input: puts back the baseline (set_baseline),
// drops the request logs the simulator keeps (they would grow through a
// campaign) and its noted violations.
void tick();
// How many inputs tick() has begun: what a harness notes about one input's
// handles is stale once this moves on.
uint64_t input_serial();

// The strict simulated controller (sim::NodeSim::strict): anything it noted
// since the last check is a finding, named after `call`. `layout_too`
// false: writes outside a laid-out area are let pass (the input rewrote the
// tables that say where the areas lie).
void expect_strict(const char* call, bool layout_too = true);
// The strict controller's violations since the last check, forgotten (the
// calibration mode counts them per row instead of stopping).
uint64_t take_violations();
// Whether a direct write of `length` bytes at space:offset of node 0 stays
// where the strict controller takes it (within the laid-out area it starts
// in; in the data-table, controller-memory and PMC spaces, within a laid-out
// area or table). A bus-memory row sends no write that its caller aims past
// the node's layout.
bool write_in_layout(uint16_t space, uint32_t offset, uint32_t length);

// An adversary controller whose answers come from `in` as they are asked
// for (it refers to `in`, which must outlive its use).
sim::Adversary input_adversary(FuzzedDataProvider& in);

// What the library keeps per node (the node's record: caches, sampling
// set-up, reservations, ...), as it stood once the world was set up: restore()
// puts it back after an input, so that no input leaves state to the next and
// every finding replays alone. Only while no handle but the keeper is open.
struct NodeSnapshot {
    explicit NodeSnapshot(uint16_t node);
    void restore() const;
    uint16_t node;
    std::vector<uint8_t> bytes;
};

// Everything a node keeps, as it stands once a harness has set up: the
// simulated controller's side of every node (memory, mailboxes, registers and
// what the simulator parts keep: program stores, sampling set-ups,
// histories, the PMC, ...), its fault plan, and the library's node records.
// A harness calls set_baseline() at the end of its set-up; from then on
// every tick() puts it all back, so that no input leaves state to the next,
// every finding replays alone and a long campaign does not pile anything up.
void set_baseline();

// What the library holds: handle slots, node connections, link references,
// heap blocks, named objects, holds of the mailbox mutexes by this thread,
// the busy bytes of the shared mapping and the nodes' mailbox reservations.
struct Holdings {
    int slots = 0;
    uint32_t connections = 0;
    uint32_t device_refs = 0;
    size_t heap_blocks = 0;
    size_t named_objects = 0;
    uint32_t mutex_holds = 0;
    uint32_t busy_bytes = 0;
    uint32_t reservations = 0;
    bool operator==(const Holdings&) const = default;
};
Holdings holdings();
void expect_holdings(const Holdings& before, const char* after_what);

// What is held after every call, not only once the handles are freed. Each
// mailbox lock of each node (index 0 to 7, class 0 to 3) is taken as the
// library records it: the mutex holds of this thread, the node's reservation
// (a stream or a posted stop keeps the mutex; a pending asynchronous request
// keeps the busy byte and no mutex) and the record every process reads that
// this process keeps the lock across calls. After a call nothing may be held
// that no call still running explains: a busy byte without its pending
// request, a reservation kept without its mutex, a mutex held with no
// reservation and no coded lock kept past the call, a record of a kept lock
// without a hold; a call that failed takes no new hold; a stream end that
// succeeds gives up what its own start kept, and a stream's end does so
// whatever it gives but 1 (not the caller's), 5 (its arguments) and 10 (call again). And a busy result (-1) that
// came from a refused mailbox names one that was held when the call began.
struct LockHold {
    uint32_t holds = 0;
    const LibHandle* holder = nullptr;  // of the mutex: the first holder
    const LibHandle* owner = nullptr;   // of the reservation
    uint16_t command = 0;
    uint8_t pending = 0;
    bool busy = false;
    bool kept = false;  // recorded as kept across calls by this process
    bool end_step = false;  // the reservation names its family's end step
    bool any() const { return holds != 0 || owner != nullptr || busy || kept; }
};
constexpr int kHoldNodes = 8, kHoldIndexes = 8, kHoldClasses = 4;
// An end step a handle keeps outside a mailbox (a DNC feed, a trace).
struct HeldStep {
    const LibHandle* owner = nullptr;
    void (*step)(LibHandle*, uint32_t) = nullptr;
    uint32_t word = 0;
    bool operator==(const HeldStep&) const = default;
};
constexpr int kHeldSteps = 64;
struct HoldMap {
    LockHold locks[kHoldNodes][kHoldIndexes][kHoldClasses];
    uint64_t refusals = 0;
    HeldStep steps[kHeldSteps];
    int step_count = 0;
};
void take_hold_map(HoldMap& map);

// The handle's record in the library (null for a free slot).
const LibHandle* handle_record(uint16_t handle);
// A call that succeeded: 0, or the byte count of a display entry.
bool call_succeeded(const char* call, int32_t result);
// The export `end`, giving `result`, ends what the export `start` kept (a
// stream, a DNC transfer's lock): not when that result is the end's refusal
// that keeps its stream by design (the sampling end's 13 while frames remain
// unread).
bool ends_transfer(const char* end, const char* start, int32_t result);

// A link fault the input draws for one call: at the `at`-th driver call of
// the call, one failed driver call after which the link reads alive again
// (passing), or a link that stays down (healed once the call has returned).
// After either the node reads as opened again, as after a transient failure.
struct LinkFault {
    bool armed = false;
    bool stays = false;
    uint32_t at = 0;
    bool fired = false;  // the call reached the transfer
};
// One byte: bit 0 a fault that stays, the rest the transfer (1 to 128).
LinkFault draw_link_fault(FuzzedDataProvider& in);
void arm_link_fault(LinkFault& f);
// After the call: disarms what did not fire and heals a link that stayed
// down; whether the fault fired.
bool disarm_link_fault(LinkFault& f);
// A drawn fault held back while the harness sets up what a call needs (the
// display rows' work area): it comes at the first driver calls after.
struct PauseLinkFault {
    PauseLinkFault();
    ~PauseLinkFault();
    uint64_t read_fails = 0, down_from = 0;
};

class HoldCheck {
   public:
    // Before the call of `call` by `caller` (null: whatever holds counts as
    // the caller's).
    explicit HoldCheck(const char* call, const LibHandle* caller = nullptr);
    // After it: `succeeded` as call_succeeded says, or as the harness knows.
    void check(bool succeeded);
    void check(int32_t result) {
        result_ = result;
        check(call_succeeded(what_, result));
        refusal(result);
    }
    // A -1 from a refused mailbox: that mailbox was held at the call's start.
    void refusal(int32_t result);
    // Before check(): the call met a link fault (as disarm_link_fault says).
    // After a passing one a call that failed gives up nothing its handle
    // kept before it (every hold, pending request and end step stays as it
    // was; a transfer end then keeps its stream too); after one that stays,
    // nothing of the handle is held any more, as after its close.
    void link_fault(const LinkFault& f) {
        if (f.fired) fault_ = f.stays ? 2 : 1;
    }

   private:
    const char* what_;
    const LibHandle* caller_;
    int32_t result_ = 0;  // as check(int32_t) gave it; 0 when only success is known
    int fault_ = 0;       // 1 a passing link fault, 2 one that stays
    HoldMap before_;
    void check_fault(const HoldMap& after, bool succeeded);
};

// Results an export of a family may give (the library's result codes).
bool documented_result(int32_t result);
// What every export may give besides its family's own codes: success, the
// frame's handle and link results (-8, -4, -5, -10, -11), the exchange's
// (-1 busy or no answer in time, -6 a failed send or a payload past its
// mailbox's room) and the controller's answer statuses as it maps them
// (1, 2, 3, 5, 6, 7, 8, 9, 12, 13, 15, and 4, which the answer decoding
// gives per command for answer statuses 4 to 6), and the library's own rules: -7
// for controller data outside what it expects, -9 after a caught link
// fault, -101 for a failed mutex wait, -3 for a node above 7, -1 for the
// waits it bounds, 5 for a null pointer, 1 for a finish by another handle
// and 13 for a sampling change by one that does not own the set-up.
inline constexpr int32_t kCommonResults[] = {0, -1, -3, -4, -5, -6, -7, -8, -9, -10, -11, -101,
                                             1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 15};
bool common_result(int32_t result);
// The codes of the export `call` starts with beyond the common ones (its
// row of fuzz/results_*.inc), or null for a name no table has.
const std::vector<int32_t>* export_results(const char* call);
// `result` is among the common ones or its export's own (any documented
// result for a name no table has).
bool export_result(const char* call, int32_t result);
// A result outside the export's set is a finding naming the export and the code.
void expect_documented(const char* call, int32_t result);

// Exports whose waits for the controller have no limit by design (the
// retry loops of the legacy stream calls, the end marker of a download, the
// folder copy): such a wait ends only on a link failure. Past the time bound
// end_unlimited_wait fails the link instead of a finding, and
// heal_unlimited_wait brings it back once the call has returned.
bool waits_without_limit(const char* call);
void end_unlimited_wait();
void heal_unlimited_wait();

// A call may take no longer, in virtual time, than the exchange's own limits
// allow (10,000 polls, a cancel and 2,000 more, for a handful of requests).
// Every answered request costs kAnswerVirtualMs besides, and the bound is
// checked inside the simulated clock as time moves: a call that loops over
// the link is a finding long before libFuzzer's own time-out.
uint64_t virtual_now();
constexpr uint64_t kCallVirtualMsLimit = 120000;
constexpr uint32_t kAnswerVirtualMs = 10;
struct TimeBound {
    // `overtime`: instead of a finding, called once when the call passes the
    // bound (a wait the library keeps without limit by design, ended there).
    explicit TimeBound(const char* what, void (*overtime)() = nullptr);
    ~TimeBound();
    // The time taken, and the strict controller's violations (layout_too as
    // for expect_strict).
    void check(bool layout_too = true);
    const char* what;
    uint64_t start;
};

// Caller buffers with canaries on both sides; check() reports any write
// outside [data, data + size).
class Arena {
   public:
    static constexpr size_t kCanary = 64;
    static constexpr uint8_t kPattern = 0xA5;
    // A buffer of `size` bytes filled from the input (zeros once it is used up).
    uint8_t* buffer(size_t size, FuzzedDataProvider& in);
    // A zero-terminated text of at most `room` bytes with its 0, from the input.
    char* text(size_t room, FuzzedDataProvider& in);
    // A text of exactly `length` characters and its 0 (what the input does
    // not give, or gives as 0, is 'A'), in a buffer of length + 1 bytes.
    char* text_of(size_t length, FuzzedDataProvider& in);
    void check(const char* call) const;
    // The first buffer written outside, or -1.
    int broken() const;
    void clear() { blocks_.clear(); }

   private:
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks_;
};

}  // namespace fz
