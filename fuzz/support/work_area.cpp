// The two gateway work areas the display rows share within one input.
#include <cstring>
#include <optional>

#include "fuzz/support/calls.h"
#include "sim/adversary.h"
#include "src/display/display_entries.h"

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

// The machine's own answers for what follows, the input's again afterwards.
struct Honest {
    sim::Adversary* kept = sim::adversary();
    Honest() { sim::set_adversary(nullptr); }
    ~Honest() { sim::set_adversary(kept); }
};

}  // namespace

GatewayWorkArea* Call::work(bool emulation) { return work_area(data, emulation); }

GatewayWorkArea* work_area(FuzzedDataProvider& in, bool emulation) {
    Area& a = area(in.ConsumeBool() ? 1 : 0);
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
}

int32_t display_result(const char* entry, int32_t r, uint16_t err, int32_t most) {
    if (r == -1) return static_cast<int16_t>(err);
    if (r < 0 || r > most) finding("%s gave %d, outside [0, %d] or -1", entry, r, most);
    return 0;
}

}  // namespace fz
