// Board answers and the gateway's open. A node whose option board serves
// every board family answers each board request as the board simulator
// does, then the input changes the result, the details, the data and the
// stated data length; the calls are the board families' rows of the call
// table. The other half opens a gateway work area (eth_workinit, eth_init)
// on the machine's node while the input changes the mailbox answers and the
// data tables eth_init reads, and checks its reply buffer and result.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "nclink_cnc.h"
#include "nclink_gateway.h"
#include "sim/adversary.h"
#include "sim/board_sim.h"

namespace {

// The board calls run on this node. The gateway half mostly opens node 0, so the two seldom meet
// on the same node.
constexpr uint32_t kBoardNode = 2;
// The board handlers are installed once and outlive each input, so they reach the current one
// through this pointer. It is null while state() opens the handle, which leaves those answers as
// the simulator gave them.
FuzzedDataProvider* g_in = nullptr;  // the input of the run, while it runs

// The low four bits of one byte choose what changes: 0x05 replaces the result and the data and
// leaves the details and the stated length alone. Once the input is used up, the answer passes
// unchanged.
void change_reply(sim::BoardReply& r) {
    if (g_in == nullptr || g_in->remaining_bytes() == 0) return;
    FuzzedDataProvider& in = *g_in;
    const uint8_t m = in.ConsumeIntegral<uint8_t>();
    if (m & 1) r.result = in.ConsumeBool() ? in.ConsumeIntegralInRange<int16_t>(-2, 12) : in.ConsumeIntegral<int16_t>();
    if (m & 2) {
        r.detail1 = in.ConsumeIntegral<uint16_t>();
        r.detail2 = in.ConsumeIntegral<uint16_t>();
    }
    if (m & 4) {
        if (in.ConsumeBool()) {
            r.data = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<uint32_t>(0, 2016));
        } else if (!r.data.empty()) {
            // One to four bytes are overwritten in place and the size stays. The test for empty
            // data above matters, since size() - 1 would wrap round.
            for (int k = in.ConsumeIntegralInRange<int>(1, 4); k > 0; --k) {
                r.data[in.ConsumeIntegralInRange<size_t>(0, r.data.size() - 1)] = in.ConsumeIntegral<uint8_t>();
            }
        }
    }
    // The stated length is drawn apart from the data, so an answer can carry 10 bytes and state
    // 2017. The list holds the largest data size drawn above, 2016, and its neighbours on both
    // sides.
    if (m & 8) {
        static constexpr int32_t kLengths[] = {0, 1, 2, 2015, 2016, 2017, 0xFFFF, 0x7FFF};
        r.stated_length = in.ConsumeBool() ? in.PickValueInArray(kLengths)
                                           : in.ConsumeIntegralInRange<int32_t>(0, 0xFFFF);
    }
}

struct State {
    sim::BoardServer server;
    std::shared_ptr<sim::EthProfibusBoard> eth;
    std::vector<const fz::CallRow*> rows;  // the board families' calls
    // Opened once in state() and shared by the board calls of later inputs.
    uint16_t handle = 0;
    fz::Holdings baseline;
};

// Built on the first call and kept for the life of the process; later calls return the same
// object.
State& state() {
    static State* s = [] {
        fz::World& w = fz::world("full");
        auto* st = new State;
        {
            std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
            st->server.attach(kBoardNode, sim::build_board_directory(w.ctrl.nodes[kBoardNode]));
            sim::add_standard_board_handlers(st->server, &w.ctrl.nodes[kBoardNode]);
            st->eth = sim::add_ethernet_profibus_handlers(st->server);
            // Every answer passes through the input.
            for (auto& [function, entry] : st->server.entries) {
                // The copy must be taken before entry.handler is replaced, or the wrapper would
                // end up calling itself. The loop runs after both sets of handlers are added; an
                // entry added later would answer without the input's changes.
                sim::BoardHandler plain = entry.handler;
                entry.handler = [plain](sim::NodeSim& n, const sim::BoardRequestLog& r) {
                    sim::BoardReply reply = plain ? plain(n, r) : sim::board_reply({}, 1);
                    change_reply(reply);
                    return reply;
                };
            }
            st->server.fallback = [](sim::NodeSim&, const sim::BoardRequestLog&) {
                sim::BoardReply reply = sim::board_reply({}, 1);
                change_reply(reply);
                return reply;
            };
            sim::install_board_server(w.ctrl, st->server);
            // The board's own state goes back with the node's between inputs.
            w.ctrl.nodes[kBoardNode].keep(&st->server);
            w.ctrl.nodes[kBoardNode].keep(st->eth);
        }
        if (cnc_allclibhndl2(kBoardNode, &st->handle) != 0) fz::finding("no handle on the board's node");
        size_t n = 0;
        const fz::CallRow* rows = fz::call_rows(&n);
        for (size_t i = 0; i < n; ++i) {
            const std::string name = rows[i].name;
            // rfind(prefix, 0) == 0 means "starts with". No name can start with two of these
            // prefixes, so a row is listed once at most.
            for (const char* prefix : {"dnm_", "dns_", "flnt_", "pbm_", "pbs_", "usb_", "net_", "eth_"}) {
                if (name.rfind(prefix, 0) == 0) st->rows.push_back(&rows[i]);
            }
        }
        // board_calls draws an index up to size() - 1, which would wrap round on an empty list.
        if (st->rows.empty()) fz::finding("no board calls in the table");
        // Taken after the open, so the shared handle belongs to the baseline and is not reported
        // as left held.
        st->baseline = fz::holdings();
        fz::set_baseline();
        return st;
    }();
    return *s;
}

void board_calls(State& st, FuzzedDataProvider& in) {
    for (int k = in.ConsumeIntegralInRange<int>(1, 4); k > 0 && in.remaining_bytes() > 0; --k) {
        const fz::CallRow& row = *st.rows[in.ConsumeIntegralInRange<size_t>(0, st.rows.size() - 1)];
        fz::Arena arena;
        fz::Call call{in, arena, st.handle};
        fz::TimeBound bound(row.name);
        fz::HoldCheck holds(row.name, fz::handle_record(st.handle));
        // The call draws its arguments from the same input that change_reply reads while the board
        // answers, so the two take turns on the remaining bytes.
        const int32_t r = row.run(call);
        arena.check(row.name);
        fz::expect_documented(row.name, r);
        bound.check();
        holds.check(r);
    }
}

void gateway_open(FuzzedDataProvider& in) {
    sim::Adversary adversary;
    // Count and payload change independently, so a count may disagree with the bytes that come
    // with it. The payload never exceeds the room given.
    adversary.mailbox = [&in](const sim::MailboxCall&, sim::MailboxAnswer& a, uint32_t room) {
        if (in.remaining_bytes() == 0) return;
        const uint8_t m = in.ConsumeIntegral<uint8_t>();
        if (m & 1) a.status = in.ConsumeIntegral<uint16_t>();
        if (m & 2) a.type = in.ConsumeIntegralInRange<uint16_t>(0, 9);
        if (m & 4) a.count = in.ConsumeIntegral<int16_t>();
        if (m & 8) a.payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<uint32_t>(0, room));
    };
    fz::Arena arena;
    auto* work = reinterpret_cast<GatewayWorkArea*>(arena.buffer(432, in));
    uint16_t* words = reinterpret_cast<uint16_t*>(arena.buffer(6, in));
    const uint16_t node = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<uint16_t>() : 0;
    const int32_t size = eth_workinit(work, node, 0, &words[0], &words[1], &words[2]);
    // A -1 does not end the run: eth_init and eth_exit still get the area as eth_workinit left it.
    if (size != 432 && size != -1) fz::finding("eth_workinit gave %d", size);
    uint8_t* reply = arena.buffer(NCL_GATEWAY_INIT_REPLY_SIZE, in);
    // Set after eth_workinit and removed before eth_exit, so just eth_init meets the changed
    // answers. It must be removed before returning, because the adversary and the input it refers
    // to are gone after that.
    sim::set_adversary(&adversary);
    fz::TimeBound bound("eth_init");
    fz::HoldCheck holds("eth_init");
    const int32_t r = eth_init(work, reply, in.ConsumeIntegral<uint16_t>(), &words[0], &words[1], &words[2]);
    bound.check();
    holds.check(r == NCL_GATEWAY_INIT_REPLY_SIZE);
    sim::set_adversary(nullptr);
    arena.check("eth_init");
    // The first word holds the error of a -1 and is read as signed: 0xFFFF counts as -1.
    if (r == -1) fz::expect_documented("eth_init's err", static_cast<int16_t>(words[0]));
    else if (r != NCL_GATEWAY_INIT_REPLY_SIZE) fz::finding("eth_init gave %d", r);
    eth_exit(work, 0, &words[0], &words[1], &words[2]);
    arena.check("eth_exit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    fz::World& w = fz::world();
    FuzzedDataProvider in(data, size);
    g_in = &in;
    // Three values in four go to the board calls. An empty input draws 0 and opens the gateway.
    if (in.ConsumeIntegralInRange<int>(0, 3) != 0) {
        board_calls(st, in);
    } else {
        gateway_open(in);
    }
    // The handlers stay installed, so the pointer must not outlive the local provider.
    g_in = nullptr;
    {
        // Clears what this input left on the server and in node 0's mailboxes before the holdings
        // are compared and the next input starts.
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        st.server.free_blocks(w.ctrl, kBoardNode);
        st.server.log.clear();
        w.ctrl.nodes[0].mailboxes.answer_all(w.ctrl.nodes[0]);
    }
    fz::expect_holdings(st.baseline, "the board calls");
    return 0;
}
