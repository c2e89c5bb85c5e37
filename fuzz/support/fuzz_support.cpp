/*
 * Builds a simulated controller beneath the library, returns it to a recorded state between
 * inputs, and checks what a call left behind: its result code, virtual time, buffers, locks and
 * reservations. world() or bare_world() installs the clock and the link and attaches the library;
 * set_baseline() then records the state that tick() puts back when an input begins. Around a call
 * a harness sets up a HoldCheck and a TimeBound and may arm a link fault, which it disarms before
 * asking for the checks. Globals carry the worlds, the baseline, the time bound and the takers of
 * kept locks between these functions. A broken rule ends in finding(), which aborts the process.
 */
#include "fuzz/support/fuzz_support.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "nclink_cnc.h"
#include "sim/alarm_sim.h"
#include "sim/card_usb_sim.h"
#include "sim/flash_sim.h"
#include "sim/history_sim.h"
#include "sim/model.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"
#include "src/platform/platform.h"

namespace fz {

void finding(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("==FINDING== ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    // abort() need not flush stdio streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

namespace {

// The prefix carries the process id: process 1234 gets nclf1234_, so processes running side by
// side use different prefixes. Both world builders call this before start() attaches the library.
void use_prefix() {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "nclf%u_", plat::current_process_id());
    plat::set_object_prefix(prefix);
}

// The clock of the world started last; null until then, which virtual_now() reads as time 0.
sim::VirtualClock* g_clock = nullptr;
// Null until the matching builder has finished start(); the functions that walk both worlds skip a
// null one.
World* g_machine = nullptr;
World* g_bare = nullptr;
const char* g_bound_what = nullptr;  // the call a TimeBound watches
uint64_t g_bound_start = 0;
// Null means that an overrun is a finding; otherwise this is called in its place.
void (*g_bound_overtime)() = nullptr;

// Wires one world under the library. The clock and the in-process link are installed before the
// attach, so whatever the library does while attaching already meets the simulation.
void start(World& w) {
    g_clock = &w.clock;
    w.clock.controller = &w.ctrl;
    w.clock.answer_ms = kAnswerVirtualMs;
    w.clock.watch = [](uint64_t now) {
        // Runs as virtual time moves, so it catches a call that has not returned. The limit itself
        // is still allowed: 120000 ms after the start passes, 120001 does not.
        if (g_bound_what != nullptr && now - g_bound_start > kCallVirtualMsLimit) {
            const char* what = g_bound_what;
            // Disarmed before the callback runs, so that later clock steps of the same call do not
            // trigger it again.
            g_bound_what = nullptr;
            if (g_bound_overtime != nullptr) {
                g_bound_overtime();
                return;
            }
            finding("%s takes more than %llu ms of virtual time (still running)", what,
                    (unsigned long long)kCallVirtualMsLimit);
        }
    };
    w.clock.install();
    sim::install_in_process(&w.ctrl);
    if (!frame::process_attach()) finding("the library did not attach");
}

}  // namespace

// The static initialiser runs once, so the name given by the first call decides the machine and
// later arguments have no effect. The fault functions below call world() with the default name; a
// harness that wants another machine must therefore ask for it before using them.
World& world(const char* machine) {
    static World* w = [machine] {
        use_prefix();
        // Not deleted: the global pointers, the clock's controller pointer and the installed link
        // go on referring to it for the life of the process.
        auto* nw = new World;
        const sim::MachineModel* m = sim::find_machine(machine);
        if (m == nullptr) finding("no machine %s", machine);
        nw->machine = sim::build_machine(nw->ctrl, *m);
        // The memory-card, USB and flash-ROM services, which no machine lays
        // out: without them the file calls end at their table's absence.
        sim::add_card_usb_tables(nw->ctrl.nodes[0]);
        sim::flash_sim(nw->ctrl.nodes[0]).add_tables(nw->ctrl.nodes[0]);
        // Histories with a record of every kind the controller writes (the
        // machine's have a few kinds only), so that each form's decoding of
        // each kind is reached by an honest read.
        {
            auto hist = sim::install_history_sim(nw->ctrl.nodes[0]);
            hist->consume_keys = true;
            for (int kind : {5, 6, 0, 9, 4, 7, 8, 10, 11, 12, 13})
                hist->ops.push_back(sim::op_event(kind, static_cast<uint32_t>(hist->ops.size() + 1), kind == 8));
            hist->ops.push_back(sim::op_unknown(3, 24));
            hist->alarms.push_back(sim::AlarmEvent{1, 1001, 0, 26, 4, 30, 13, 58, 0, 0, "LUBRICATION PRESSURE LOW"});
            sim::AlarmEvent extended;
            extended.kind = 12;
            // push_back stores a copy, so the changes below make a second record and leave this
            // one with kind 12.
            hist->alarms.push_back(extended);
            extended.kind = 13;
            extended.axis = 2;
            extended.message = std::string(64, 'M');
            extended.table_seed = 3;
            hist->alarms.push_back(extended);
            hist->messages.push_back(sim::OmEvent{2001, 0, 26, 4, 30, 13, 59, 1, "CHECK COOLANT LEVEL"});
            hist->messages.push_back(sim::OmEvent{});
        }
        // Several pending alarms of several types (two of some, one naming an
        // axis, one a spindle) and operator messages of several types, so that
        // a reader asked for fewer than there are shows a record past its count.
        {
            sim::NodeSim& n = nw->ctrl.nodes[0];
            sim::set_alarms(n, 0,
                            {sim::PendingAlarm{2, 1001, -1, "LUBRICATION PRESSURE LOW"},
                             sim::PendingAlarm{2, 1002, -1, "AIR PRESSURE LOW"},
                             sim::PendingAlarm{2, 1003, -1, "DOOR OPEN"},
                             sim::PendingAlarm{0, 10, -1, "IMPROPER COMMAND"},
                             sim::PendingAlarm{0, 11, -1, "NO FEEDRATE COMMANDED"},
                             sim::PendingAlarm{4, 500, 0, "OVER TRAVEL +"},
                             sim::PendingAlarm{4, 501, 1, "OVER TRAVEL -"},
                             sim::PendingAlarm{9, 7, 0, "SPINDLE ALARM"}});
            sim::AlarmSimData& d = sim::alarm_data(n);
            d.messages[0][0] = sim::OperatorMessage{2001, "CHECK COOLANT LEVEL"};
            d.messages[0][1] = sim::OperatorMessage{2002, "CHANGE THE FILTER"};
            d.messages[0][2] = sim::OperatorMessage{2003, "TOOL LIFE NEAR ITS END"};
            d.messages[0][4] = sim::OperatorMessage{2005, "CALL THE SERVICE"};
            // The status bits match the message slots filled above: 1 + 2 + 4 + 16 = 23. Slot 3 is
            // not filled here and its bit stays clear, which leaves a gap in the sequence.
            sim::put_opmsg_status(n, 0, 1u << 0 | 1u << 1 | 1u << 2 | 1u << 4);
        }
        start(*nw);
        g_machine = nw;
        // Opened after start(), since the library has to be attached first. The handle is kept in
        // the world, so node 0 stays open while a harness opens and frees its own handles.
        if (cnc_allclibhndl2(0, &nw->keeper) != 0) finding("the machine's node does not open");
        return nw;
    }();
    return *w;
}

// Built once, like world(), but with standard nodes throughout, no keeper handle and a null
// machine pointer, which is why tick() tests the pointer before using it.
World& bare_world() {
    static World* w = [] {
        use_prefix();
        auto* nw = new World;
        for (sim::NodeSim& n : nw->ctrl.nodes) sim::build_standard_node(n);
        start(*nw);
        g_bare = nw;
        return nw;
    }();
    return *w;
}

// One recorded state, held by value apart from the pointer to the world it came from, which it
// does not own.
struct Baseline {
    World* world = nullptr;
    std::vector<sim::NodeSim::Saved> nodes;
    sim::FaultPlan faults;
    std::vector<NodeSnapshot> records;
};
Baseline* g_baseline = nullptr;

void set_baseline() {
    // With both worlds built, the machine's is the one recorded and later put back.
    World* w = g_machine != nullptr ? g_machine : g_bare;
    if (w == nullptr) finding("set_baseline before the world is built");
    auto* b = new Baseline;
    b->world = w;
    // Held over the whole copy, so that nodes, fault plan and library records belong to one
    // moment.
    std::lock_guard<std::recursive_mutex> lock(w->ctrl.mu);
    for (sim::NodeSim& n : w->ctrl.nodes) b->nodes.push_back(n.save());
    b->faults = w->ctrl.faults;
    for (uint16_t n = 0; n < frame::kNodeCount; ++n) b->records.emplace_back(n);
    // The new baseline is complete before the old one goes, so a repeated call simply replaces it.
    delete g_baseline;
    g_baseline = b;
}

// 0 until the first tick(), which makes it 1.
uint64_t g_input_serial = 0;
uint64_t input_serial() { return g_input_serial; }

void forget_hold_starts();

// Works without a baseline too: the serial moves on and the logs are dropped, but no state is put
// back.
void tick() {
    ++g_input_serial;
    // The baseline replaces the reservations of the last input, so the names of the calls that
    // took them no longer apply.
    forget_hold_starts();
    if (Baseline* b = g_baseline) {
        std::lock_guard<std::recursive_mutex> lock(b->world->ctrl.mu);
        // The index pairs a node with its own saved state, so the order in which set_baseline()
        // saved them matters.
        for (size_t n = 0; n < b->nodes.size(); ++n) b->world->ctrl.nodes[n].restore(b->nodes[n]);
        b->world->ctrl.faults = b->faults;
        for (const NodeSnapshot& r : b->records) r.restore();
    }
    for (World* w : {g_machine, g_bare}) {
        if (w == nullptr) continue;
        std::lock_guard<std::recursive_mutex> lock(w->ctrl.mu);
        if (w->machine) w->machine->forget_logs();
        for (sim::NodeSim& n : w->ctrl.nodes) n.mailboxes.clear_request_log();
        w->ctrl.log.clear();
        w->ctrl.clear_violations();
    }
}

// Adds up both worlds. Counting and clearing happen under one lock, so nothing noted between the
// two steps is lost.
uint64_t take_violations() {
    uint64_t count = 0;
    for (World* w : {g_machine, g_bare}) {
        if (w == nullptr) continue;
        std::lock_guard<std::recursive_mutex> lock(w->ctrl.mu);
        count += w->ctrl.violation_count();
        w->ctrl.clear_violations();
    }
    return count;
}

bool waits_without_limit(const char* call) {
    static const char* const kNames[] = {
        "cnc_upload",  "cnc_download",    "cnc_verify",      "cnc_dwnend",   "cnc_dwnend3", "cnc_dwnend3m",
        "cnc_dwnend4", "cnc_vrfend",      "cnc_vrfend4",     "cnc_ptdwnend", "cnc_pdf_copy", "cnc_svdtendwr",
        "cnc_svdtstopexec", "cnc_svdtstartrd", "cnc_svdtstartwr",
        // The display file service's answers wait until the controller takes
        // them or the emulation stops.
        "display_answer_pending", "display_wait_file_request", "display_answer_file_request",
        "display_put_dir_entries", "display_end_listing", "display_end_listing_default", "display_write_file_data",
        "display_close_file", "display_close_file_default", "display_close_file_result", "display_read_file_data"};
    for (const char* n : kNames) {
        if (std::strcmp(call, n) == 0) return true;
    }
    return false;
}

namespace {
// Set when a wait was cut off, so that heal_unlimited_wait() can tell whether there is anything to
// undo.
bool g_wait_ended = false;
}

// Has the signature of TimeBound's overtime callback and is run from the clock's watch, while the
// waiting call is still active. The 1 makes the link fail at the next transfer.
void end_unlimited_wait() {
    g_wait_ended = true;
    world().ctrl.fail_link_after(1);
}

void heal_unlimited_wait() {
    // Without a cut-off wait this returns at once, so a harness can call it after a call that
    // ended by itself.
    if (!g_wait_ended) return;
    g_wait_ended = false;
    // The link is back, and the node reads as opened again, as after a
    // transient failure.
    world().ctrl.heal_link();
    frame::set_node_opened(0, 1);
}

// The low bit picks the kind and the other seven the transfer: 0x07 is a fault that stays at
// transfer 1 + 3 = 4, and 0xFE a passing one at transfer 128. An input that is used up yields 0, a
// passing fault at the first transfer.
LinkFault draw_link_fault(FuzzedDataProvider& in) {
    const uint8_t f = in.ConsumeIntegral<uint8_t>();
    LinkFault out;
    out.armed = true;
    out.stays = (f & 1) != 0;
    out.at = 1u + (f >> 1);
    return out;
}

// Called just before the call under test, because the position counts from the transfers made so
// far. An unarmed fault changes nothing.
void arm_link_fault(LinkFault& f) {
    if (!f.armed) return;
    sim::Controller& c = world().ctrl;
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    f.fired = false;
    if (f.stays) {
        c.fail_link_after(f.at);
        return;
    }
    // The plan holds an absolute transfer number: with 500 transfers done and at = 4, the read
    // fails from transfer 504.
    c.faults.one_read_fails_from = c.transfers + f.at;
}

// Takes both thresholds out of the fault plan and keeps them for the destructor; 0 stands for no
// fault in either.
PauseLinkFault::PauseLinkFault() {
    sim::Controller& c = world().ctrl;
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    read_fails = c.faults.one_read_fails_from;
    down_from = c.faults.link_down_from;
    c.faults.one_read_fails_from = 0;
    c.faults.link_down_from = 0;
}

PauseLinkFault::~PauseLinkFault() {
    sim::Controller& c = world().ctrl;
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    // The set-up may have run past the stored position. With a threshold of 504 and 510 transfers
    // done the fault moves to 511; with 502 done it stays at 504.
    if (read_fails != 0) c.faults.one_read_fails_from = std::max(read_fails, c.transfers + 1);
    if (down_from != 0) c.faults.link_down_from = std::max(down_from, c.transfers + 1);
}

// Returns false for an unarmed fault. Otherwise it finds out whether the fault struck before it
// takes the fault out of the plan, since the answer is read from the plan itself.
bool disarm_link_fault(LinkFault& f) {
    if (!f.armed) return false;
    sim::Controller& c = world().ctrl;
    {
        std::lock_guard<std::recursive_mutex> lock(c.mu);
        if (f.stays) {
            f.fired = c.faults.link_down_from != 0 && c.transfers >= c.faults.link_down_from;
        } else {
            // Arming stored a number of at least 1, so a 0 here means that the fault has been used
            // up. A PauseLinkFault must have ended by now, because the 0 it writes would read the
            // same.
            f.fired = c.faults.one_read_fails_from == 0;
            c.faults.one_read_fails_from = 0;
        }
    }
    // Done even when the call ended before the fault's position, so that the threshold cannot
    // strike a later call.
    if (f.stays) c.heal_link();
    // The node reads as opened again, as after a transient failure (the
    // library marks it for a new read at any link fault): what the node's
    // read would meet belongs to the next input otherwise.
    if (f.fired) frame::set_node_opened(0, 1);
    // A second disarm then reports false, and arming again needs a newly drawn fault.
    f.armed = false;
    return f.fired;
}

// A world that is not built, a node that is not strict or a length of 0 raises no objection. Where
// both worlds exist, the write has to fit node 0 of both.
bool write_in_layout(uint16_t space, uint32_t offset, uint32_t length) {
    for (World* w : {g_machine, g_bare}) {
        if (w == nullptr) continue;
        std::lock_guard<std::recursive_mutex> lock(w->ctrl.mu);
        const sim::NodeSim& n = w->ctrl.nodes[0];
        if (!n.strict || length == 0) continue;
        // As the controller checks it: whole words, link byte a being controller byte a ^ 1.
        const uint64_t first = offset & ~1u;
        // Rounds outwards to whole words: offset 5 with length 2 covers bytes 4 up to 8. The sum
        // is made in 64 bits so that an offset near the top of the 32-bit range does not wrap to a
        // small end.
        const uint64_t end = (uint64_t{offset} + length + 1) & ~uint64_t{1};
        bool inside = false;
        for (const sim::NodeSim::Area& a : n.areas) {
            // The area that contains the first byte decides; one that merely overlaps a later part
            // of the write is passed over.
            if (a.space != space || first < a.offset || first >= uint64_t{a.offset} + a.bytes) continue;
            // Running past that area's end is refused even if another area begins right there.
            if (end > uint64_t{a.offset} + a.bytes) return false;
            inside = true;
            break;
        }
        // Outside the laid-out areas these three spaces refuse the write, while other spaces let
        // it pass.
        if (!inside && (static_cast<int>(space) == n.data_table_space || static_cast<int>(space) == n.memory_space ||
                        static_cast<int>(space) == n.pmc_space)) {
            return false;
        }
    }
    return true;
}

void expect_strict(const char* call, bool layout_too) {
    for (World* w : {g_machine, g_bare}) {
        if (w == nullptr) continue;
        std::lock_guard<std::recursive_mutex> lock(w->ctrl.mu);
        uint64_t count = 0, layout = 0;
        for (const sim::NodeSim& n : w->ctrl.nodes) {
            count += n.violation_count;
            layout += n.layout_violation_count;
        }
        // With layout_too false, violations pass if all of them are layout ones: 3 noted with 3 of
        // layout passes, 3 with 2 of layout is a finding. What passes is cleared, so that it is
        // not charged to the next call.
        if (count == 0 || (!layout_too && count == layout)) {
            w->ctrl.clear_violations();
            continue;
        }
        const std::vector<std::string> v = w->ctrl.violations();
        std::string text;
        for (const std::string& line : v) text += "\n    " + line;
        finding("%s: the simulated controller took %llu thing(s) a real one could not:%s", call,
                (unsigned long long)count, text.c_str());
    }
}

// Copies the record byte for byte. A node without a record leaves bytes empty, and restore() then
// does nothing.
NodeSnapshot::NodeSnapshot(uint16_t n) : node(n) {
    if (const NodeContext* ctx = frame::node_context_of(n)) {
        const auto* p = reinterpret_cast<const uint8_t*>(ctx);
        bytes.assign(p, p + sizeof(NodeContext));
    }
}

void NodeSnapshot::restore() const {
    NodeContext* ctx = frame::node_context_of(node);
    if (ctx == nullptr || bytes.size() != sizeof(NodeContext)) return;
    // Pointers inside the record come back as well, so what they pointed to when the snapshot was
    // taken must still exist.
    std::memcpy(static_cast<void*>(ctx), bytes.data(), bytes.size());
}

// Counts what is held now without changing it; the numbers mean something when compared with an
// earlier count.
Holdings holdings() {
    Holdings h;
    if (LibHandle* table = frame::handle_table()) {
        for (int i = 0; i < frame::kHandleCount; ++i) h.slots += table[i].dwInUse ? 1 : 0;
    }
    for (uint16_t n = 0; n < frame::kNodeCount; ++n) h.connections += frame::node_connection_count(n);
    h.device_refs = frame::device_ref_count();
    // No heap yet counts as no blocks.
    h.heap_blocks = frame::lib_heap() != nullptr ? plat::heap_live_blocks(frame::lib_heap()) : 0;
    h.named_objects = plat::open_object_count();
    for (uint16_t n = 0; n < frame::kNodeCount; ++n) {
        const NodeContext* ctx = frame::node_context_of(n);
        // The mutexes run over the lock indexes, while the busy bytes and reservations below run
        // over the mailboxes alone.
        for (int i = 0; i < frame::kLockIndexes; ++i) {
            for (int c = 0; c < frame::kLockClasses; ++c) h.mutex_holds += frame::lib_mutex_hold_count(n, i, c);
        }
        for (int i = 0; i < kMaxMailboxes; ++i) {
            for (int c = 0; c < kMailboxClasses; ++c) {
                if (const uint8_t* busy = frame::busy_byte(n, static_cast<uint32_t>(i), static_cast<uint32_t>(c))) {
                    // Counts bytes that are set, not their values.
                    h.busy_bytes += *busy != 0 ? 1 : 0;
                }
                if (ctx != nullptr && ctx->Reservations[i][c].pOwner != nullptr) ++h.reservations;
            }
        }
    }
    return h;
}

void expect_holdings(const Holdings& b, const char* after) {
    const Holdings a = holdings();
    // The test is for equality, so holding less than before is a finding too: a call that frees
    // something it does not own shows up here as well as a leak.
    if (a == b) return;
    finding("held after %s: slots %d->%d, connections %u->%u, device refs %u->%u, heap blocks %zu->%zu, "
            "named objects %zu->%zu, mailbox mutex holds %u->%u, busy bytes %u->%u, reservations %u->%u",
            after, b.slots, a.slots, b.connections, a.connections, b.device_refs, a.device_refs, b.heap_blocks,
            a.heap_blocks, b.named_objects, a.named_objects, b.mutex_holds, a.mutex_holds, b.busy_bytes, a.busy_bytes,
            b.reservations, a.reservations);
}

bool documented_result(int32_t r) {
    // 0 success; -1 .. -11 and -16, -17 handle, library and link failures;
    // -101, -102 the PMC's lock and memory failures; 1 .. 20 refusals by the
    // argument checks and by the controller.
    return (r >= -11 && r <= 20) || r == -16 || r == -17 || r == -101 || r == -102;
}

void expect_documented(const char* call, int32_t r) {
    // This check comes first and aborts even in listing mode; the listing applies to results that
    // are documented but not in the export's own table.
    if (!documented_result(r)) finding("%s gave %d, outside the documented results", call, r);
    if (export_result(call, r)) return;
    // NCL_FUZZ_RESULTS=list: each result outside its export's table is listed
    // once, and the run goes on (to calibrate the tables on a corpus).
    static const bool listing = [] {
        const char* e = std::getenv("NCL_FUZZ_RESULTS");
        return e != nullptr && std::strcmp(e, "list") == 0;
    }();
    if (!listing) finding("%s gave %d, outside its export's results", call, r);
    static std::set<std::pair<std::string, int32_t>> seen;
    // emplace() reports whether the pair is new, so a repeated result prints nothing more.
    if (seen.emplace(call, r).second) std::fprintf(stderr, "==RESULT== %s %d\n", call, r);
}

uint64_t virtual_now() { return g_clock != nullptr ? g_clock->now_ms : 0; }

// Registers itself in the globals the clock's watch reads, so one bound is active at a time. A
// second one takes the place of the first, which is not put back afterwards.
TimeBound::TimeBound(const char* w, void (*overtime)()) : what(w), start(virtual_now()) {
    g_bound_what = w;
    g_bound_start = start;
    g_bound_overtime = overtime;
}

TimeBound::~TimeBound() {
    // Clears the watch if it still carries this bound's name, compared as a pointer, and so leaves
    // a bound set later under another name alone.
    if (g_bound_what == what) g_bound_what = nullptr;
}

void TimeBound::check(bool layout_too) {
    // Ends the watch first, so that clock movement after the call is not charged to it.
    g_bound_what = nullptr;
    const uint64_t spent = virtual_now() - start;
    // With an overtime callback the overrun is expected and was dealt with while the call ran, so
    // it is not reported again.
    if (spent > kCallVirtualMsLimit && g_bound_overtime == nullptr) finding("%s took %llu ms of virtual time", what, (unsigned long long)spent);
    expect_strict(what, layout_too);
}

uint8_t* Arena::buffer(size_t size, FuzzedDataProvider& in) {
    // The block is the buffer with 64 pattern bytes on both sides: a size of 10 takes 138 bytes,
    // with the data at offset 64. The returned pointer stays good while blocks_ grows, until
    // clear() or the arena's end.
    auto block = std::make_unique<std::vector<uint8_t>>(size + 2 * kCanary, kPattern);
    uint8_t* data = block->data() + kCanary;
    const std::vector<uint8_t> fill = in.ConsumeBytes<uint8_t>(size);
    std::memset(data, 0, size);
    // The input may give fewer bytes than asked, and the rest stays zero from the memset. The test
    // avoids a memcpy from the null pointer an empty vector may hold.
    if (!fill.empty()) std::memcpy(data, fill.data(), fill.size());
    blocks_.push_back(std::move(block));
    return data;
}

char* Arena::text(size_t room, FuzzedDataProvider& in) {
    auto block = std::make_unique<std::vector<uint8_t>>(room + 2 * kCanary, kPattern);
    char* data = reinterpret_cast<char*>(block->data() + kCanary);
    // room must be at least 1: one byte is kept for the closing 0, and room - 1 would wrap for 0.
    // The drawn string can contain zero bytes itself, so the text may read shorter than what was
    // copied.
    const std::string s = in.ConsumeRandomLengthString(room - 1);
    std::memset(data, 0, room);
    std::memcpy(data, s.data(), s.size());
    blocks_.push_back(std::move(block));
    return data;
}

char* Arena::text_of(size_t length, FuzzedDataProvider& in) {
    auto block = std::make_unique<std::vector<uint8_t>>(length + 1 + 2 * kCanary, kPattern);
    char* data = reinterpret_cast<char*>(block->data() + kCanary);
    const std::vector<uint8_t> fill = in.ConsumeBytes<uint8_t>(length);
    // Zeros are replaced so that the text really has the asked length: with length 4 and the input
    // bytes 'x', 0 the result is "xAAA".
    for (size_t i = 0; i < length; ++i) data[i] = i < fill.size() && fill[i] != 0 ? static_cast<char>(fill[i]) : 'A';
    data[length] = '\0';
    blocks_.push_back(std::move(block));
    return data;
}

// Tests the same canaries as check() but returns the buffer's index, in order of creation, instead
// of aborting.
int Arena::broken() const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const std::vector<uint8_t>& v = *blocks_[b];
        const size_t size = v.size() - 2 * kCanary;
        for (size_t k = 0; k < kCanary; ++k) {
            if (v[k] != kPattern || v[kCanary + size + k] != kPattern) return static_cast<int>(b);
        }
    }
    return -1;
}

void Arena::check(const char* call) const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const std::vector<uint8_t>& v = *blocks_[b];
        const size_t size = v.size() - 2 * kCanary;
        for (size_t k = 0; k < kCanary; ++k) {
            // The scan starts at the lowest address, so the distance given is that of the farthest
            // damaged byte: k = 60 reads as 4 bytes before the buffer.
            if (v[k] != kPattern) finding("%s wrote %zu bytes before buffer %zu", call, kCanary - k, b);
            // Here k counts from the first byte past the end, so +0 is a write one byte too far.
            if (v[kCanary + size + k] != kPattern) {
                finding("%s wrote past the end of buffer %zu (%zu bytes), at +%zu", call, b, size, k);
            }
        }
    }
}

}  // namespace fz

namespace fz {

const LibHandle* handle_record(uint16_t handle) {
    LibHandle* table = frame::handle_table();
    // Handles count from 1: handle 1 is table[0], and handle 0 gives index -1 and so null.
    const int index = static_cast<int>(handle) - 1;
    if (table == nullptr || index < 0 || index >= frame::kHandleCount || !table[index].dwInUse) return nullptr;
    return &table[index];
}

bool call_succeeded(const char* call, int32_t result) {
    // The display entries give a byte count.
    return result == 0 || (result > 0 && std::strncmp(call, "display_", 8) == 0);
}

namespace {

// Pairs a transfer's end call with the calls that can start it. An unused second start is null,
// which ends_transfer() skips.
struct TransferEnd {
    const char* end;
    const char* starts[2];
    // A result with which this end refuses and keeps its stream by design
    // (0: none): the sampling end while frames remain unread.
    int32_t keeps = 0;
};
constexpr TransferEnd kTransferEnds[] = {
    {"cnc_dncend2", {"cnc_dncstart2"}},       {"cnc_dwnend", {"cnc_dwnstart"}},
    {"cnc_dwnend3", {"cnc_dwnstart3"}},       {"cnc_dwnend3m", {"cnc_dwnstart3m"}},
    {"cnc_dwnend4", {"cnc_dwnstart4"}},       {"cnc_upend", {"cnc_upstart", "cnc_upstarto8"}},
    {"cnc_upend3", {"cnc_upstart3"}},         {"cnc_upend4", {"cnc_upstart4"}},
    {"cnc_vrfend", {"cnc_vrfstart"}},         {"cnc_vrfend4", {"cnc_vrfstart4"}},
    {"cnc_sramgetend", {"cnc_sramgetstart"}}, {"cnc_punch_data_end", {"cnc_punch_data_start"}},
    {"cnc_sdendsmpl", {"cnc_sdstartsmpl"}, 13},
    {"cnc_sdtendsmpl", {"cnc_sdtstartsmpl"}, 13},
    {"cnc_edgarvosmpl", {"cnc_stgarvosmpl"}}, {"cnc_svdtendrd", {"cnc_svdtstartrd"}},
    {"cnc_svdtendwr", {"cnc_svdtstartwr"}},   {"cnc_ptdwnend", {"cnc_ptdwnstart"}},
};

// The call that took each hold kept across calls, while it is kept.
const char* g_started_by[kHoldNodes][kHoldIndexes][kHoldClasses];

}  // namespace

// Null in a slot means that no call is on record for that lock.
void forget_hold_starts() { std::memset(g_started_by, 0, sizeof g_started_by); }

// For example, cnc_sdendsmpl ends cnc_sdstartsmpl when it gives 0 but not when it gives 13, and
// cnc_upend ends either of its two starts. A null start, from a hold with no recorded taker,
// matches nothing.
bool ends_transfer(const char* end, const char* start, int32_t result) {
    for (const TransferEnd& t : kTransferEnds) {
        if (std::strcmp(end, t.end) != 0 || (t.keeps != 0 && result == t.keeps)) continue;
        for (const char* s : t.starts) {
            if (s != nullptr && start != nullptr && std::strcmp(s, start) == 0) return true;
        }
    }
    return false;
}

// Reads the state of each lock from the library's own records into a map that can be compared with
// one taken earlier. The map is overwritten, so it may be used again.
void take_hold_map(HoldMap& map) {
    const uint32_t me = plat::current_process_id();
    for (uint16_t n = 0; n < kHoldNodes; ++n) {
        const NodeContext* ctx = frame::node_context_of(n);
        for (int i = 0; i < kHoldIndexes; ++i) {
            for (int c = 0; c < kHoldClasses; ++c) {
                LockHold& l = map.locks[n][i][c];
                l = LockHold{};
                l.holds = frame::lib_mutex_hold_count(n, i, c);
                if (l.holds != 0) l.holder = frame::lib_mutex_owner(n, i, c);
                l.kept = frame::kept_state(n, static_cast<uint32_t>(i), static_cast<uint32_t>(c)) == frame::Keeper::Here;
                // Lock indexes past the mailboxes have a mutex but no busy byte or reservation, so
                // the rest of their entry keeps its defaults.
                if (i >= kMaxMailboxes) continue;
                if (const uint8_t* busy = frame::busy_byte(n, static_cast<uint32_t>(i), static_cast<uint32_t>(c))) {
                    // A byte a process that no longer runs left counts as clear.
                    const uint32_t* owners = frame::common_var_owners();
                    // The owners' table runs parallel to the mapping, so the byte's offset in the
                    // mapping is the index of its process id.
                    const uint32_t pid = owners != nullptr ? owners[busy - frame::common_var_map()] : 0;
                    // An id of 0 names no process, so the byte cannot be put down to a dead one
                    // and counts as busy.
                    l.busy = *busy != 0 && (pid == 0 || pid == me || plat::process_alive(pid));
                }
                if (ctx != nullptr) {
                    const MailboxReservation& res = ctx->Reservations[i][c];
                    l.owner = res.pOwner;
                    l.command = res.wResCommand;
                    l.pending = res.cPending;
                    l.end_step = res.pEndStep != nullptr;
                }
            }
        }
    }
    map.refusals = frame::mailbox_refusals().count;
    void (*steps[kHeldSteps])(LibHandle*, uint32_t) = {};
    uint32_t words[kHeldSteps] = {};
    const LibHandle* owners[kHeldSteps] = {};
    // Limits the count to the arrays' size, since the loops over the steps trust step_count.
    map.step_count = std::min(frame::kept_handle_end_steps(nullptr, steps, words, owners, kHeldSteps), kHeldSteps);
    for (int k = 0; k < map.step_count; ++k) map.steps[k] = HeldStep{owners[k], steps[k], words[k]};
}

namespace {

// A stream or posted stop (a reservation with the mutex), or a coded lock.
bool kept_across(const LockHold& l, int index) {
    return (l.owner != nullptr && l.pending == 0) || (index >= frame::kFirstCodedLockIndex && l.holds != 0);
}

}  // namespace

// Takes the map at once, so the object has to be created after the harness's own set-up and
// directly before the call.
HoldCheck::HoldCheck(const char* call, const LibHandle* caller) : what_(call), caller_(caller) {
    take_hold_map(before_);
}

void HoldCheck::check(bool succeeded) {
    HoldMap after;
    take_hold_map(after);
    // Runs first, so that a call that met a link fault is reported in terms of the fault rather
    // than by the general rules below.
    check_fault(after, succeeded);
    for (int n = 0; n < kHoldNodes; ++n) {
        for (int i = 0; i < kHoldIndexes; ++i) {
            for (int c = 0; c < kHoldClasses; ++c) {
                const LockHold& a = after.locks[n][i][c];
                const LockHold& b = before_.locks[n][i][c];
                const bool stream = a.owner != nullptr && a.pending == 0;
                const char* what = nullptr;
                // A busy byte is right only with a pending request behind it. The tests form one
                // chain, so a lock is reported for the first rule it breaks.
                if (a.busy && (a.owner == nullptr || a.pending == 0)) what = "a busy byte with no pending request";
                else if (stream && a.holds == 0) what = "a reservation (command 0x%04X) without its mutex";
                else if (a.holds != 0 && !stream && !(i >= frame::kFirstCodedLockIndex && a.kept)) {
                    what = "the mutex, with no reservation and no coded lock kept past the call";
                } else if (a.kept && a.holds == 0) {
                    what = "the record that it keeps the lock across calls, with no hold of it";
                } else if (!succeeded && ((a.owner != nullptr && a.owner != b.owner) || (a.busy && !b.busy) ||
                                          a.holds > b.holds || (a.kept && !b.kept))) {
                    what = "a new hold (command 0x%04X) after a call that failed";
                }
                if (what == nullptr) continue;
                char text[160];
                // Some of the texts have a place for the command and some do not; snprintf ignores
                // the extra argument in the latter.
                std::snprintf(text, sizeof text, what, a.command);
                finding("%s keeps, on node %d mailbox %d class %d, %s (%s; mutex holds %u->%u, reservation %s->%s, "
                        "pending %u, busy byte %d->%d, kept record %d->%d)",
                        what_, n, i, c, text, succeeded ? "it succeeded" : "it failed", b.holds, a.holds,
                        b.owner != nullptr ? "set" : "none", a.owner != nullptr ? "set" : "none", a.pending, b.busy,
                        a.busy, b.kept, a.kept);
            }
        }
    }
    // Which call took each kept hold: a transfer end that succeeds gives
    // up what its own start kept.
    for (int n = 0; n < kHoldNodes; ++n) {
        for (int i = 0; i < kHoldIndexes; ++i) {
            for (int c = 0; c < kHoldClasses; ++c) {
                const LockHold& a = after.locks[n][i][c];
                const char*& by = g_started_by[n][i][c];
                // The hold is gone, so its taker is forgotten and a later hold of the same lock
                // starts afresh.
                if (!kept_across(a, i)) {
                    by = nullptr;
                    continue;
                }
                const bool mine = caller_ == nullptr || a.owner == caller_ || a.holder == caller_;
                // A stream's end gives the mailbox up on every road past its
                // owner and argument checks (a sampling stream that still
                // produces asks to be called again).
                const bool stream = a.owner != nullptr && a.pending == 0;
                // After a passing link fault a failed end keeps its stream
                // (check_fault sees that it does).
                const bool ended = succeeded || (fault_ != 1 && stream && result_ != 1 && result_ != 5 && result_ != 10);
                // After a failure this applies to streams alone: an end that gives 5 may leave the
                // stream in place, one that gives 7 may not. A hold recorded under a start that
                // this call does not end is left out of it.
                if (ended && mine && ends_transfer(what_, by, result_)) {
                    finding("%s gave %d and its caller still keeps what %s took (node %d mailbox %d class %d)",
                            what_, succeeded ? 0 : result_, by, n, i, c);
                }
                // A hold that was there before the call keeps its earlier taker; a new one is put
                // down to this call.
                if (!kept_across(before_.locks[n][i][c], i)) by = what_;
            }
        }
    }
}

// Does nothing unless link_fault() reported a fault that fired, which is why that has to come
// before check().
void HoldCheck::check_fault(const HoldMap& after, bool succeeded) {
    if (fault_ == 0) return;
    // A null holder belongs to nobody, even when no caller was named and other holders count as
    // the caller's.
    auto mine = [this](const LibHandle* h) { return h != nullptr && (caller_ == nullptr || h == caller_); };
    for (int n = 0; n < kHoldNodes; ++n) {
        for (int i = 0; i < kHoldIndexes; ++i) {
            for (int c = 0; c < kHoldClasses; ++c) {
                const LockHold& a = after.locks[n][i][c];
                const LockHold& b = before_.locks[n][i][c];
                const char* what = nullptr;
                // After a passing fault the map from before the call is the standard, and what the
                // caller held there must still be held. A call that succeeded in spite of the
                // fault is not compared.
                if (fault_ == 1 && !succeeded) {
                    if (mine(b.owner) && a.owner != b.owner) what = "gave up the reservation";
                    else if (mine(b.owner) && a.pending != b.pending) what = "changed the pending request";
                    else if (mine(b.owner) && b.end_step && !a.end_step) what = "dropped the end step";
                    else if (mine(b.holder) && a.holds < b.holds) what = "gave up the mutex";
                    else if (mine(b.holder) && b.kept && !a.kept) what = "dropped the record that it keeps the lock";
                    else if (mine(b.owner) && b.busy && !a.busy) what = "cleared the busy byte";
                } else if (fault_ == 2) {
                    if (mine(a.owner)) what = "still keeps a reservation";
                    else if (mine(a.holder) && a.holds != 0) what = "still holds the mutex";
                }
                if (what == nullptr) continue;
                finding("%s, at a link fault %s, %s (command 0x%04X) on node %d mailbox %d class %d (mutex holds "
                        "%u->%u, reservation %s->%s, pending %u->%u, end step %d->%d)",
                        what_, fault_ == 1 ? "after which the link reads alive" : "that stays", what,
                        b.owner != nullptr ? b.command : a.command, n, i, c, b.holds, a.holds,
                        b.owner != nullptr ? "set" : "none", a.owner != nullptr ? "set" : "none", b.pending, a.pending,
                        b.end_step, a.end_step);
            }
        }
    }
    // The fault and result tests sit in the loop's condition, so the loop does not run at all in
    // other cases.
    for (int k = 0; k < before_.step_count && fault_ == 1 && !succeeded; ++k) {
        const HeldStep& s = before_.steps[k];
        if (!mine(s.owner)) continue;
        bool still = false;
        // Compares owner, step and word but not the position, as the library may list the steps in
        // another order.
        for (int j = 0; j < after.step_count; ++j) still |= after.steps[j] == s;
        if (!still) {
            finding("%s, at a link fault after which the link reads alive, dropped its handle's end step (word %u)",
                    what_, s.word);
        }
    }
    for (int j = 0; j < after.step_count && fault_ == 2; ++j) {
        if (mine(after.steps[j].owner)) {
            finding("%s, at a link fault that stays, keeps its handle's end step (word %u)", what_,
                    after.steps[j].word);
        }
    }
}

// An unchanged refusal count means that the -1 did not come from a refused mailbox, and nothing is
// checked. The indexes are tested before they are used on the map.
void HoldCheck::refusal(int32_t result) {
    const frame::MailboxRefusals r = frame::mailbox_refusals();
    if (result != -1 || r.count == before_.refusals || r.node >= kHoldNodes || r.index >= kHoldIndexes ||
        r.cls >= kHoldClasses) {
        return;
    }
    // Looks at the map from before the call: a mailbox that was held then explains the refusal,
    // even if it has been released since.
    if (before_.locks[r.node][r.index][r.cls].any()) return;
    finding("%s gave -1 from node %u mailbox %u class %u, which nothing held when the call began", what_, r.node,
            r.index, r.cls);
}

}  // namespace fz
