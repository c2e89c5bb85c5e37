// The two gateway work areas the display rows share within one input.
#include <cstring>
#include <mutex>
#include <optional>

#include "fuzz/support/calls.h"
#include "sim/adversary.h"
#include "sim/display_sim.h"
#include "src/display/display.h"
#include "src/display/display_entries.h"
#include "src/frame/libhandle.h"

namespace fz {
namespace {

struct Area {
    alignas(16) uint8_t bytes[NCL_GATEWAY_WORK_AREA_SIZE];
    bool opened = false;     // eth_init succeeded
    bool tried = false;      // this input asked for it
    bool emulation = false;  // an open of the emulation was tried
};

Area& area(int which) {
    static Area a[2];
    return a[which];
}

GatewayWorkArea* as_work(Area& a) { return reinterpret_cast<GatewayWorkArea*>(a.bytes); }
const LibHandle* as_handle(const Area& a) { return reinterpret_cast<const LibHandle*>(a.bytes); }

// The areas a row picked since the last display_areas(): bit 0 and bit 1.
unsigned g_picked = 0;
DisplayCrossCounts g_counts;

// The machine's own answers for what follows, the input's again afterwards,
// and no link fault of the input's before then.
struct Honest {
    PauseLinkFault pause;
    sim::Adversary* kept = sim::adversary();
    Honest() { sim::set_adversary(nullptr); }
    ~Honest() { sim::set_adversary(kept); }
};

}  // namespace

GatewayWorkArea* Call::work(bool emulation) { return work_area(data, emulation); }

GatewayWorkArea* work_area(FuzzedDataProvider& in, bool emulation) {
    const int which = in.ConsumeBool() ? 1 : 0;
    g_picked |= 1u << which;
    Area& a = area(which);
    if (!a.tried) {
        a.tried = true;
        std::memset(a.bytes, 0, sizeof a.bytes);
        Honest honest;
        uint16_t err = 0, d1 = 0, d2 = 0;
        static uint8_t reply[NCL_GATEWAY_INIT_REPLY_SIZE];
        if (eth_workinit(as_work(a), 0, 0, &err, &d1, &d2) != NCL_GATEWAY_WORK_AREA_SIZE) {
            finding("eth_workinit for the display rows: err %u", err);
        }
        if (eth_init(as_work(a), reply, 0, &err, &d1, &d2) != NCL_GATEWAY_INIT_REPLY_SIZE) {
            finding("eth_init for the display rows: err %u", err);
        }
        a.opened = true;
    }
    if (emulation && !a.emulation) {
        a.emulation = true;
        // The tables, descriptors and rings are read here: from the
        // input's answers as often as from the machine's.
        std::optional<Honest> honest;
        if (in.ConsumeBool()) honest.emplace();
        uint16_t err = 0;
        gateway::display::display_open(as_work(a), &err, 0);
    }
    return as_work(a);
}

void close_work_area() {
    for (int which : {0, 1}) {
        Area& a = area(which);
        if (!a.tried) continue;
        Honest honest;
        uint16_t err = 0, d1 = 0, d2 = 0;
        // The emulation may be open whether or not a row opened it: close it
        // (a pending stop is collected there), then the area.
        gateway::display::display_close(as_work(a), &err, 0);
        const int32_t r = eth_exit(as_work(a), 0, &err, &d1, &d2);
        if (r == -1) expect_documented("eth_exit after the display rows", static_cast<int16_t>(err));
        else if (r != 0) finding("eth_exit after the display rows gave %d", r);
        a = Area{};
    }
    // The emulation's state is one for the process: what this input left
    // (a close, a mode, a stop) must not decide the next input's results,
    // so it goes back to what a process starts with. (A stop may stay
    // pending here when its area's close found no emulation it owns, after
    // the other area's open found no area; the handles' free checks that
    // its mailbox is free again.)
    gateway::display::state() = gateway::display::DisplayEmulationState{};
    gateway::display::display_closed() = 0;
}

DisplayAreas display_areas() {
    DisplayAreas d;
    for (int which : {0, 1}) {
        const Area& a = area(which);
        DisplayAreas::Own& o = d.own[which];
        o.tried = a.tried;
        if (!a.tried) continue;
        const LibHandle* h = as_handle(a);
        o.block_offset = h->DisplayBlockOffset;
        o.block_space = h->DisplayBlockSpace;
        o.file_position = h->DisplayFilePosition;
        o.seen_run_state = h->DisplaySeenRunState;
        o.file_open = h->DisplayFileOpen;
        o.listing_open = h->DisplayListingOpen;
    }
    d.stop_holder = -1;
    if (const gateway::display::PostedStop* s = gateway::display::pending_stop()) {
        d.stop_holder = 2;  // a work area of neither
        for (int which : {0, 1}) {
            if (area(which).tried && s->holder == as_handle(area(which))) d.stop_holder = which;
        }
    }
    g_picked = 0;
    return d;
}

void check_display_areas(const DisplayAreas& before, const char* row) {
    const unsigned picked = g_picked;
    const DisplayAreas after = display_areas();
    if (after.stop_holder == 2) finding("%s left a stop pending that neither work area posted", row);
    // Which area the row ran on is known only when it picked one.
    if (picked != 1u && picked != 2u) return;
    const int used = picked == 1u ? 0 : 1;
    const int other = 1 - used;
    const DisplayAreas::Own& was = before.own[other];
    const DisplayAreas::Own& is = after.own[other];
    if (was.tried) {
        ++g_counts.other_kept;
        if (was.file_open != 0 || was.listing_open != 0) ++g_counts.other_file;
        struct Field {
            const char* name;
            uint32_t was, is;
        };
        const Field fields[] = {
            {"block offset", was.block_offset, is.block_offset},
            {"block space", was.block_space, is.block_space},
            {"file position", was.file_position, is.file_position},
            {"run state seen", was.seen_run_state, is.seen_run_state},
            {"file open", was.file_open, is.file_open},
            {"listing open", was.listing_open, is.listing_open},
        };
        for (const Field& f : fields) {
            if (f.was != f.is) {
                finding("%s on work area %d changed work area %d's %s from %u to %u", row, used, other, f.name, f.was,
                        f.is);
            }
        }
    }
    // Only the area that posted a stop may collect it or give it up: the
    // mailbox it holds is its own.
    if (before.stop_holder == other) {
        ++g_counts.stop_kept;
        if (std::strcmp(row, "display_poll_stop") == 0) ++g_counts.stop_polled;
        if (after.stop_holder != other) {
            finding("%s on work area %d took the stop work area %d posted (now %s)", row, used, other,
                    after.stop_holder < 0 ? "none pending" : "held by another");
        }
    }
}

const DisplayCrossCounts& display_cross_counts() { return g_counts; }

int32_t display_result(const char* entry, int32_t r, uint16_t err, int32_t most) {
    if (r == -1) return static_cast<int16_t>(err);
    // A transfer that failed while the link reads alive: the link error, in
    // the result and in the error word.
    if (r == -9) {
        if (static_cast<int16_t>(err) != -9) finding("%s gave -9 with %d in its error word", entry, static_cast<int16_t>(err));
        return -9;
    }
    if (r < 0 || r > most) finding("%s gave %d, outside [0, %d] or -1", entry, r, most);
    return 0;
}

}  // namespace fz

namespace fz {

// The controller's own writes into its display area between the viewer's
// calls: what it draws (command words and their parameters in a graphic
// channel, commands queued in a channel's ring, bytes in a byte ring, text
// cells and their row flags, registers and descriptor words), as words of
// the area at places and of values the input gives.
void display_controller_writes(FuzzedDataProvider& in) {
    World& w = world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    sim::NodeSim& n = w.ctrl.nodes[0];
    for (int k = in.ConsumeIntegralInRange<int>(0, 3); k > 0; --k) {
        const uint32_t at = 2 * in.ConsumeIntegralInRange<uint32_t>(0, gateway::display::kAreaBytes / 2 - 1);
        const uint32_t words = in.ConsumeIntegralInRange<uint32_t>(1, 16);
        for (uint32_t i = 0; i < words && at + 2 * i < gateway::display::kAreaBytes; ++i)
            n.put_u16(sim::kDisplaySpace, sim::kDisplayOffset + at + 2 * i, in.ConsumeIntegral<uint16_t>());
    }
}

}  // namespace fz
