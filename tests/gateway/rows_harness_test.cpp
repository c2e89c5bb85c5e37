// The command table as a whole: its lint, random batches over commands 1 to
// 232 (nothing written past the response buffer, nothing read past the
// records the batch declares), and the link-fault sweep over a batch with a
// row of each shape and every custom row.
#include <memory>
#include <random>

#include "sim/alarm_sim.h"
#include "sim/edit_sim.h"
#include "sim/exec_tables.h"
#include "sim/panel_sim.h"
#include "sim/state_sim.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

// A finding whose command is 0 counts as no finding; otherwise the failure message names the row,
// its implementation and the rule it broke. The floor on the row count keeps an empty or cut-down
// table from passing simply because there was nothing to lint.
TEST(CommandTable, PassesTheLint) {
    const gateway::LintFinding f = gateway::lint_report(gateway::remote_rows());
    EXPECT_EQ(f.command, 0) << f.export_name << " " << f.implementation << ": " << f.rule;
    EXPECT_GE(gateway::remote_rows().size(), 137u);
}

// Both fixtures below lay their node out here, so the random batches and the fault sweeps meet the
// same tables; a change to the layout can move results in either.
void lay_out(sim::NodeSim& n) {
    sim::build_state_tables(n, sim::NodeModel{});
    sim::build_panel_tables(n, sim::NodeModel{});
    sim::build_alarm_tables(n);
    sim::build_clock(n, sim::ClockModel{});
    sim::build_execution_tables(n, 1);
    sim::install_settings_sim(n, sim::NodeModel{}, settingstest::standard_params(), settingstest::standard_diags(),
                              true);
}

class TableBatchTest : public EquivalenceTest {
   protected:
    void prepare() override { lay_out(ctrl().nodes[0]); }
};

// The seed is fixed, so a failing round comes back on the next run. Adding, removing or reordering
// a draw changes every record after it.
TEST_F(TableBatchTest, RandomRecordsStayInsideTheBuffers) {
    std::mt19937 g(20261228);
    // Gives 0 to n - 1, so n must not be zero.
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(g() % n); };
    int stopped = 0, answered = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<Request> records(1 + pick(8));
        for (Request& r : records) {
            r.path = static_cast<uint16_t>(pick(3));
            // Both ends are reachable: pick(232) gives 0 to 231, so the command is 1 to 232.
            r.command = static_cast<uint16_t>(1 + pick(232));
            for (uint32_t& a : r.args) {
                switch (pick(4)) {
                    case 0: a = g(); break;
                    // Small negatives as 32-bit words, 0 down to -7: a draw of 3 becomes
                    // 0xFFFFFFFD.
                    case 1: a = static_cast<uint32_t>(-static_cast<int32_t>(pick(8))); break;
                    // Two of the four draws land here, so about half of the arguments are small
                    // enough to pass as plausible kinds, numbers and counts.
                    default: a = pick(40); break;
                }
            }
            r.arg5 = static_cast<uint16_t>(pick(4));
            r.payload.resize(pick(5) == 0 ? pick(600) : pick(40));
            for (uint8_t& b : r.payload) b = pick(3) == 0 ? 0 : static_cast<uint8_t>(g());
            // About one record in ten declares more payload than it carries, by 1 to 100 bytes:
            // with 10 bytes present, it declares 11 to 110.
            if (pick(10) == 0) r.payload_length = static_cast<int>(r.payload.size() + 1 + pick(100));
        }
        const std::vector<uint8_t> wire = encode(records);
        // The batch starts 0 to 7 bytes into its block and ends exactly where the block ends, so
        // the start alignment varies while a read past the last record still leaves the
        // allocation.
        const size_t shift = pick(8);
        std::unique_ptr<uint8_t[]> rq(new uint8_t[wire.size() + shift]);
        std::memcpy(rq.get() + shift, wire.data(), wire.size());
        std::unique_ptr<uint8_t[]> rs(new uint8_t[gateway::kResponseBufferBytes + pick(8)]);
        uint8_t* responses = rs.get() + (pick(2) == 0 ? 0 : 1);
        const int32_t r = gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
            return gateway::run_remote_requests(w, rq.get() + shift, responses, &err, &dno, &ddata,
                                                gateway::remote_dispatch());
        });
        // A stopped batch has no responses to decode, so the round ends once its error pair is
        // checked.
        if (r == -1) {
            ++stopped;
            ASSERT_EQ(static_cast<int16_t>(err), -17);
            ASSERT_TRUE(dno == 1 || dno == 2) << dno;
            continue;
        }
        ++answered;
        // The length includes the 2-byte record count in front of the responses. Both bounds are
        // asserted before decode is given r as the extent to read.
        ASSERT_GE(r, 2);
        ASSERT_LE(r, static_cast<int32_t>(gateway::kResponseBufferBytes));
        const std::vector<Response> out = decode(responses, r);
        ASSERT_EQ(out.size(), records.size());
        // Each response's length counts its own 16-byte header: 8 bytes of payload give 24.
        for (const Response& o : out) ASSERT_EQ(o.length, 16 + o.payload_length);
    }
    // Without these floors the test could pass with every batch refused, or with every batch
    // answered, and leave one branch above unchecked.
    EXPECT_GT(stopped, 10);
    EXPECT_GT(answered, 10);
}

// A row that sends 8 bytes it never writes, as some implementations leave
// the tail of their record.
int16_t writes_nothing(gateway::RowCtx&) { return 0; }
// Both sizes are a constant 8, so the row sends 8 bytes although its call writes none.
constexpr gateway::RowSpec kSilentRow[] = {
    {600, NCL_REMOTE_ROW_NAME(gatewaytest::writes_nothing), writes_nothing, {}, {gateway::SizeKind::Const, 1, 8}, {},
     {}, {gateway::SizeKind::Const, 1, 8}, 0},
};

// Kept out of line so that the array has a frame of its own, which is released on return with its
// bytes left behind; volatile keeps the otherwise unused writes from being dropped.
[[gnu::noinline]] void dirty_the_stack() {
    volatile uint8_t junk[32768];
    for (size_t i = 0; i < sizeof junk; ++i) junk[i] = 0xA5;
}

TEST_F(TableBatchTest, UnwrittenResponseBytesAreZeroNotStaleStack) {
    // The first response slot is off the payload alignment, so it is built
    // in the batch's scratch.
    static const gateway::RemoteDispatch d = gateway::make_dispatch(kSilentRow);
    std::vector<Response> out;
    // Must stay directly before the batch: calls made in between could overwrite the pattern. A
    // scratch area that was not cleared could then show 0xA5 in the payload.
    dirty_the_stack();
    // 2 bytes of count, 16 of header and 8 of payload. The payload starts at offset 18, which is
    // not a multiple of 8.
    ASSERT_EQ(batch({rec(600)}, &out, 0, &d), 2 + 16 + 8);
    EXPECT_EQ(out[0].payload, std::vector<uint8_t>(8, 0));
}

// One row of each shape and every custom row, none of which ends the batch
// on this node.
std::vector<Request> shapes_batch() {
    // sizeof counts the terminator, so 22 bytes are copied and the remaining 234 stay zero.
    std::vector<uint8_t> path(256, 0);
    const char folder[] = "//CNC_MEM/USER/PATH1/";
    std::memcpy(path.data(), folder, sizeof folder);
    // The sweeps below cut this list by position: 0 to 7, 8 to 17, and 18 to the end. A row
    // inserted before the last group means moving their bounds.
    return {
        rec(24),                                        // fixed record
        rec(36),                                        // one real
        rec(38, 0, 0xFFFF),                             // count from the room, 2 -> 1
        rec(188, 1, 2),                                 // count from the request
        rec(60, 1, 0, 0, 0, 0, wire_reals({{5, 3}})),   // reals in
        rec(70, 0, 0, 0, 0, 0, wire16({2026, 1, 2, 3, 4, 5})),  // fixed request
        rec(177, 0, 0, 0, 0, 0, path),                  // path text
        rec(176),                                       // path out
        rec(8, 1, 2, 0xFFFFFFFF),                       // custom rows from here
        rec(11, 0, 1, 0xFFFFFFFF),
        rec(27, 0),
        rec(33, 0xFFFFFFFF),
        rec(35, 0xFFFFFFFF, 2, 0, 32),
        rec(39, 1, 0, 3, 4),
        rec(40, 1, 0, 3, 0, 0, wire16({1})),
        rec(51, 0, 0),
        rec(97, 0xFFFF),
        rec(98, 0x0001, 0, 0, 0, 0, std::vector<uint8_t>(8, 'S')),
        rec(136, 1),
        rec(141, 1000, 1001, 0, 0, 1),
        rec(142, 0, 0, 0, 0, 1, {}),
        rec(144, 3000, 3000),
        rec(145),
        rec(147, 100, 100),
        rec(168, 1, 0, 0, 0, 0, std::vector<uint8_t>(8, 0)),
        rec(170, 1, 0, 0, 0, 0, std::vector<uint8_t>(8, 0)),
        rec(171, 0, 0x1000, 1, 2),
        rec(172, 0, 0x1000, 1, 0, 0, wire16({1, 2})),
        rec(204, 0xFFFF, 192),
        rec(222, 1, 0, 1, 2),
        rec(223, 1, 1, 1, 1, 0, wire32({3})),
    };
}

class TableSweepTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        lay_out(ctrl().nodes[0]);
    }
};

TEST_F(TableSweepTest, ARowOfEachShape) {
    const std::vector<Request> all = shapes_batch();
    sweep_batch(*lib, std::vector<Request>(all.begin(), all.begin() + 8));
}

// The end bound is exclusive: entries 8 to 17, commands 8 to 98.
TEST_F(TableSweepTest, TheCustomRowsOfCommandsBelow100) {
    const std::vector<Request> all = shapes_batch();
    sweep_batch(*lib, std::vector<Request>(all.begin() + 8, all.begin() + 18));
}

// Runs to the end of the list, so a row appended there is swept without touching a bound.
TEST_F(TableSweepTest, TheCustomRowsOfCommandsFrom100) {
    const std::vector<Request> all = shapes_batch();
    sweep_batch(*lib, std::vector<Request>(all.begin() + 18, all.end()));
}

}  // namespace
}  // namespace gatewaytest
