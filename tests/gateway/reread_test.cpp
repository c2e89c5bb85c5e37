// A node read again in place, and the gateway's areas among the node's other
// users: no re-read runs while a handle or an area of the node is inside a
// call, a link error reaches the areas, and an area is closed from what its
// open attached, whatever the caller's memory holds by then.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/platform/platform.h"
#include "tests/gateway/gateway_fixture.h"

namespace gatewaytest {
namespace {

using testsupport::record;

constexpr uint16_t kSlowAsk = 0x7101;  // answered after a few polls
constexpr uint16_t kQuickAsk = 0x7102;
constexpr uint32_t kSlowValue = 0x11223344;
constexpr uint32_t kQuickValue = 0x5A5A1234;
constexpr uint16_t kTwoAsks = 30;

// Two requests in a row through the node's mailboxes; the answers go out as
// they came.
int16_t two_asks(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    for (const uint16_t command : {kSlowAsk, kQuickAsk}) {
        frame::MailboxRequest r = frame::make_request(0, command);
        uint32_t v = 0;
        const int16_t e = frame::exchange_request(h, &r, &v, sizeof v);
        if (e != 0) return e;
        *out++ = v;
    }
    return 0;
}

int16_t two_asks_row(gateway::RowCtx& c) {
    uint32_t v[2] = {};
    const int16_t e = two_asks(c.h, v);
    std::memcpy(c.out, v, sizeof v);
    return e;
}

constexpr gateway::RowSpec kRows[] = {
    {kTwoAsks, NCL_REMOTE_ROW_NAME(two_asks_row), two_asks_row, {}, {gateway::SizeKind::Const, 1, 8, false}, {}, {},
     {gateway::SizeKind::Const, 1, 8, false}, 0},
};
Request two_asks_record() {
    Request r;
    r.command = kTwoAsks;
    return r;
}

const gateway::RemoteDispatch& dispatch() {
    static const gateway::RemoteDispatch d = gateway::make_dispatch(kRows);
    return d;
}

// A virtual clock safe for several threads; the first sleep of the chosen
// thread runs `on_block` there (the thread is then inside a mailbox poll).
struct BlockingClock {
    std::atomic<uint64_t> now{0};
    std::atomic<uint32_t> block_thread{0};
    std::function<void()> on_block;

    static void sleep(void* ctx, uint32_t ms) {
        auto* c = static_cast<BlockingClock*>(ctx);
        c->now += ms;
        uint32_t me = plat::current_thread_id();
        if (c->block_thread.compare_exchange_strong(me, 0)) c->on_block();
    }
    static uint32_t tick(void* ctx) { return static_cast<uint32_t>(static_cast<BlockingClock*>(ctx)->now.load()); }
    void install() {
        const plat::Clock clock = {sleep, tick, this};
        plat::install_clock(&clock);
    }
};

class RereadTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        sim::AnswerPolicy slow;
        slow.after_polls = 3;
        for (sim::NodeSim& n : ctrl().nodes) {
            n.mailboxes.on(0, kSlowAsk, [](const sim::MailboxCall&) { return sim::answer_u32({kSlowValue}); }, slow);
            n.mailboxes.on(0, kQuickAsk, [](const sim::MailboxCall&) { return sim::answer_u32({kQuickValue}); });
        }
    }
    void TearDown() override {
        lib->clock.install();
        GatewayTest::TearDown();
    }

    int32_t init_area(uint8_t* a, uint16_t node = 0) {
        uint8_t reply[360];
        EXPECT_EQ(eth_workinit(reinterpret_cast<GatewayWorkArea*>(a), node, 0, &err, &dno, &ddata), 432);
        return eth_init(reinterpret_cast<GatewayWorkArea*>(a), reply, 0, &err, &dno, &ddata);
    }
    // Runs `f` inside an entry on `a` (the area counts as busy meanwhile).
    int32_t inside_entry(uint8_t* a, const std::function<void()>& f) {
        uint16_t e1 = 0, e2 = 0, e3 = 0;
        return gateway::gateway_guarded(reinterpret_cast<LibHandle*>(a), gateway::ErrorWords{&e1, &e2, &e3},
                                        [&](LibHandle*) -> int32_t {
                                            f();
                                            return 0;
                                        });
    }

    // The lowest address the log's writes reach (a healthy call writes only
    // its mailbox), and the writes the log holds below `lowest`.
    uint32_t lowest_write() {
        uint32_t lowest = UINT32_MAX;
        for (const sim::Transfer& t : ctrl().log)
            if (t.op == sim::Op::Write && t.address < lowest) lowest = t.address;
        return lowest;
    }
    size_t writes_below(uint32_t lowest) {
        size_t n = 0;
        for (const sim::Transfer& t : ctrl().log)
            if (t.op == sim::Op::Write && t.address < lowest) ++n;
        return n;
    }

    alignas(8) uint8_t other[432] = {};
};

enum class Holder { HandleInCall, HandleClosing, AreaInEntry };
enum class Reread { OpenAfterRestart, OpenOnNodeNotOpened, EthInit };

// Each way a node is read again, against each kind of busy user: refused with
// -1 while the user is busy, done once it is not.
TEST_F(RereadTest, ReReadIsRefusedWhileAnyOtherUserOfTheNodeIsBusy) {
    struct Case {
        const char* what;
        Holder holder;
        Reread reread;
    };
    const Case cases[] = {
        {"open after restart, area in an entry", Holder::AreaInEntry, Reread::OpenAfterRestart},
        {"open on a node not opened, area in an entry", Holder::AreaInEntry, Reread::OpenOnNodeNotOpened},
        {"open after restart, handle closing", Holder::HandleClosing, Reread::OpenAfterRestart},
        {"eth_init, handle in a call", Holder::HandleInCall, Reread::EthInit},
        {"eth_init, handle closing", Holder::HandleClosing, Reread::EthInit},
        {"eth_init, another area in an entry", Holder::AreaInEntry, Reread::EthInit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t keeper = 0;
        if (c.holder == Holder::AreaInEntry) ASSERT_EQ(init_area(other), 360);
        else keeper = open();

        // One re-read attempt: 0 when done (and undone again), else its code.
        auto attempt = [&]() -> int16_t {
            if (c.reread == Reread::EthInit) {
                frame::set_node_opened(0, 0);
                const int32_t r = init_area(area);
                if (r == 360) return 0;
                EXPECT_EQ(r, -1);
                return static_cast<int16_t>(err);
            }
            if (c.reread == Reread::OpenAfterRestart) ctrl().restart(0);
            else frame::set_node_opened(0, 0);
            uint16_t h = 0;
            const int16_t r = cnc_allclibhndl2(0, &h);
            if (r == 0) cnc_freelibhndl(h);
            return r;
        };
        int16_t during = 99;
        switch (c.holder) {
            case Holder::HandleInCall:
                frame::guarded(keeper, frame::kGuardPlain, [&](LibHandle*) -> int16_t {
                    during = attempt();
                    return 0;
                });
                break;
            case Holder::HandleClosing:
                record(keeper)->wClosing = 1;
                during = attempt();
                record(keeper)->wClosing = 0;
                break;
            case Holder::AreaInEntry:
                inside_entry(other, [&] { during = attempt(); });
                break;
        }
        EXPECT_EQ(during, frame::kBusy);
        EXPECT_EQ(attempt(), 0) << "once nothing is busy the node is read again";

        if (c.holder == Holder::AreaInEntry) {
            if (c.reread == Reread::OpenAfterRestart) {
                // The restart the open found reached the other area as a link error.
                EXPECT_EQ(inside_entry(other, [] {}), -1);
            }
            eth_exit(reinterpret_cast<GatewayWorkArea*>(other), 0, &err, &dno, &ddata);
            eth_workinit(reinterpret_cast<GatewayWorkArea*>(other), 0, 0, &err, &dno, &ddata);
        } else {
            cnc_freelibhndl(keeper);
        }
        eth_exit(work(), 0, &err, &dno, &ddata);
        eth_workinit(work(), 0, 0, &err, &dno, &ddata);
        EXPECT_EQ(frame::node_connection_count(0), 0u);
    }
}

// A link error found through a handle reaches an open area of the node: its
// next entry returns it.
TEST_F(RereadTest, LinkErrorOfAHandleReachesTheAreasOfItsNode) {
    ASSERT_EQ(init(), 360);
    const uint16_t h = open();
    ctrl().fail_link_after(1);
    uint16_t path = 0, paths = 0;
    const int16_t e = cnc_getpath(h, &path, &paths);
    ctrl().heal_link();
    ASSERT_TRUE(testsupport::is_link_error(e)) << e;
    EXPECT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(static_cast<int16_t>(err), e);
    cnc_freelibhndl(h);
    eth_workinit(work(), 0, 0, &err, &dno, &ddata);
}

// A gateway batch that is polling a mailbox when another thread's open finds
// the controller restarted: the open is refused, the batch's requests stay in
// the mailboxes and its answer is right (or the restart as its error).
TEST_F(RereadTest, BatchRunningWhileATableOpenFindsARestart) {
    ASSERT_EQ(init(), 360);
    std::vector<Response> healthy;
    ctrl().clear_log();
    ctrl().logging = true;
    ASSERT_EQ(batch({two_asks_record()}, &healthy, 0, &dispatch()), 2 + 16 + 8);
    ctrl().logging = false;
    const uint32_t mailboxes = lowest_write();

    BlockingClock clock;
    clock.now = lib->clock.now_ms;
    std::atomic<int16_t> opened{99};
    std::thread other_thread;
    clock.on_block = [&] {
        ctrl().restart(0);
        std::packaged_task<void()> task([&] {
            uint16_t h = 0;
            opened = cnc_allclibhndl2(0, &h);
            if (opened == 0) cnc_freelibhndl(h);
        });
        std::future<void> done = task.get_future();
        other_thread = std::thread(std::move(task));
        // Refused, the open needs no mailbox and ends at once; an open that
        // reads the node waits for this thread's mailbox.
        done.wait_for(std::chrono::seconds(3));
    };
    clock.install();
    clock.block_thread = plat::current_thread_id();
    ctrl().clear_log();
    ctrl().logging = true;
    std::vector<Response> out;
    const int32_t r = batch({two_asks_record()}, &out, 0, &dispatch());
    ctrl().logging = false;
    if (other_thread.joinable()) other_thread.join();
    lib->clock.install();

    EXPECT_EQ(opened.load(), frame::kBusy);
    EXPECT_EQ(writes_below(mailboxes), 0u);
    if (r > 0) {
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].payload, healthy[0].payload);
    } else {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(static_cast<int16_t>(err), frame::kBadHandle) << "the restart, as the area's link error";
    }
    eth_workinit(work(), 0, 0, &err, &dno, &ddata);
}

// The mirror case: a handle inside a call when eth_init would read the node
// again after a restart.
TEST_F(RereadTest, EthInitWhileAHandleOfTheNodeIsInsideACall) {
    const uint16_t h = open();
    uint32_t answers[2] = {};
    ctrl().clear_log();
    ctrl().logging = true;
    ASSERT_EQ(frame::guarded(h, frame::kGuardPlain, [&](LibHandle* rec) { return two_asks(rec, answers); }), 0);
    ctrl().logging = false;
    const uint32_t mailboxes = lowest_write();
    BlockingClock clock;
    clock.now = lib->clock.now_ms;
    std::atomic<int32_t> first{99}, second{99};
    std::atomic<uint16_t> second_err{0};
    std::thread other_thread;
    clock.on_block = [&] {
        ctrl().restart(0);
        std::packaged_task<void()> task([&] {
            uint16_t e1 = 0, e2 = 0, e3 = 0;
            uint8_t reply[360];
            first = eth_init(work(), reply, 0, &e1, &e2, &e3);  // finds the restart
            eth_workinit(work(), 0, 0, &e1, &e2, &e3);
            second = eth_init(work(), reply, 0, &e1, &e2, &e3);  // would read the node again
            second_err = e1;
        });
        std::future<void> done = task.get_future();
        other_thread = std::thread(std::move(task));
        done.wait_for(std::chrono::seconds(3));
    };
    clock.install();
    clock.block_thread = plat::current_thread_id();
    ctrl().clear_log();
    ctrl().logging = true;
    const int16_t r = frame::guarded(h, frame::kGuardPlain, [&](LibHandle* rec) { return two_asks(rec, answers); });
    ctrl().logging = false;
    if (other_thread.joinable()) other_thread.join();
    lib->clock.install();

    EXPECT_EQ(first.load(), -1);
    EXPECT_EQ(second.load(), -1);
    EXPECT_EQ(static_cast<int16_t>(second_err.load()), frame::kBusy);
    EXPECT_EQ(writes_below(mailboxes), 0u);
    EXPECT_EQ(r, frame::kBadHandle) << "the call ends with the restart, not with an answer";
    cnc_freelibhndl(h);
    // Nothing busy now: the area opens and reads the node again.
    EXPECT_EQ(init(), 360);
}

// An area whose memory the caller cleared and prepared for another node:
// the close takes the node and context its open attached, so node 0's handle
// keeps its context. After an unload the set of open areas is empty.
TEST_F(RereadTest, ClearedAreaIsClosedFromWhatItsOpenAttached) {
    const uint16_t h = open(0);
    ASSERT_EQ(init_area(area, 1), 360);
    EXPECT_EQ(frame::node_connection_count(1), 1u);
    std::memset(area, 0, sizeof area);
    ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    EXPECT_EQ(frame::node_connection_count(1), 0u) << "node 1's connection went";
    EXPECT_EQ(frame::node_connection_count(0), 1u) << "node 0's handle keeps its own";
    StatusInfoRecord st{};
    EXPECT_EQ(cnc_statinfo(h, &st), 0);
    cnc_freelibhndl(h);

    // Unloaded with the area open, then loaded again: the area is unknown.
    ASSERT_EQ(init_area(area, 0), 360);
    lib->detach();
    lib->attach();
    const uint16_t again = open(0);
    ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    EXPECT_EQ(cnc_statinfo(again, &st), 0);
    EXPECT_EQ(frame::node_connection_count(0), 1u);
    cnc_freelibhndl(again);
}

}  // namespace
}  // namespace gatewaytest
