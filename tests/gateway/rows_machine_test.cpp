// The command table on whole machines: every family's simulator part
// installed, paths of many axes (the `full` machine's 40 and 16, and one
// path of 72). Each row runs with its response room set to exactly the size
// it checks, between guard bytes, and its request in a heap block that ends
// at its payload; a response buffer filled with a pattern shows every byte
// sent that nothing wrote.
#include <memory>
#include <string>

#include "sim/standard_node.h"
#include "src/display/display.h"
#include "src/display/display_entries.h"
#include "src/frame/remote_rows.h"
#include "tests/gateway/equivalence.h"

namespace gatewaytest {
namespace {

sim::MachineModel machine_named(const std::string& name) {
    sim::MachineModel m = *sim::find_machine("full");
    if (name == "wide") {
        m.name = "wide";
        m.paths = {{72, 4, false}};
        m.spindle_max = 32;
    }
    return m;
}

// One record through the executor with `room` bytes for its response
// (header included) in a buffer filled with `fill`.
struct Exact {
    int16_t code = 0;
    Response response{};
    bool guards = true;
};

class MachineRowsTest : public GatewayTest, public ::testing::WithParamInterface<const char*> {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        const sim::MachineModel m = machine_named(GetParam());
        lib.reset();  // the simulator has one controller at a time
        lib = std::make_unique<testsupport::SimLibrary>(sim::node_model_of(m), false);
        machine = sim::build_machine(lib->ctrl, m);
        lib->attach();
        ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
        ASSERT_EQ(init(), 360) << static_cast<int16_t>(err) << " " << dno << " " << ddata;
        state::read_max_axis_count(handle(), &axes);
    }

    void TearDown() override {
        eth_exit(work(), 0, &err, &dno, &ddata);
        machine.reset();  // its servers leave the controller before the controller goes
        pmctest::PmcTest::TearDown();
    }

    Exact run_exact(const Request& r, uint32_t room, uint8_t fill) {
        std::vector<uint8_t> wire = encode({r});
        wire.erase(wire.begin(), wire.begin() + 2);
        // The payload on 8, and nothing readable after it.
        std::unique_ptr<uint8_t[]> block(new uint8_t[wire.size() + 4]);
        std::memcpy(block.get() + 4, wire.data(), wire.size());
        PlacedBuffer rs(room, 0, fill);
        std::vector<uint8_t> scratch(gateway::kRowScratchBytes);
        Exact e;
        gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
            e.code = gateway::execute_remote_record(w, block.get() + 4, rs.data(), room, gateway::remote_dispatch(),
                                                    scratch.data());
            return 0;
        });
        e.guards = rs.guards_untouched(fill);
        if (e.code == 0) {
            std::vector<uint8_t> one(2 + size_t{room}, 0);
            one[1] = 1;
            std::memcpy(one.data() + 2, rs.data(), room);
            const std::vector<Response> d = decode(one.data(), static_cast<int32_t>(one.size()));
            if (!d.empty()) e.response = d[0];
        }
        return e;
    }

    // The room a row checks for this record (its whole budget when it has
    // no room check), header included.
    uint32_t checked_room(const gateway::RowSpec& row, const Request& r) {
        gateway::RowCtx c{};
        c.a1 = r.args[0];
        c.a2 = r.args[1];
        c.a3 = r.args[2];
        c.a4 = r.args[3];
        c.a5 = r.arg5;
        c.in_len = static_cast<uint32_t>(r.payload.size());
        c.axes = axes;
        c.room = gateway::kResponseBufferBytes - 2 - 16;
        uint32_t need = c.room;
        bool fits = true;
        // A size may ask the controller (a path's type code, say).
        gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
            c.h = w;
            if (row.room_check.kind != gateway::SizeKind::None)
                fits = gateway::eval_size(row.room_check, c, &need) && need <= c.room;
            return 0;
        });
        return fits ? 16 + need : 0;
    }

    Request record_for(const gateway::RowSpec& row, const uint32_t (&a)[5]) {
        Request r = rec(row.command, a[0], a[1], a[2], a[3], static_cast<uint16_t>(a[4]));
        gateway::RowCtx c{};
        c.a1 = a[0];
        c.a2 = a[1];
        c.a3 = a[2];
        c.a4 = a[3];
        c.a5 = static_cast<uint16_t>(a[4]);
        c.axes = axes;
        uint32_t in = 0;
        gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
            c.h = w;
            if (row.in_check.kind != gateway::SizeKind::None && (!gateway::eval_size(row.in_check, c, &in) || in > 1200))
                in = 0;
            return 0;
        });
        if (row.text.bytes != 0) in = std::max<uint32_t>(in, 512u + row.text.at);
        r.payload.assign(in, 0);
        return r;
    }

    std::unique_ptr<sim::Machine> machine;
    uint16_t axes = 0;
};

// The argument sets each row is run with: small kinds and numbers, counts
// that reach a path's axes, signed -1.
constexpr uint32_t kArgSets[][5] = {
    {1, 1, 1, 1, 0}, {0, 8, 0, 0, 0}, {1, 40, 2, 64, 0}, {0xFFFFFFFFu, 72, 0, 32, 1}, {3, 5, 1, 0, 0},
};

TEST_P(MachineRowsTest, EveryRowKeepsToItsRoomAndSendsOnlyWhatWasWritten) {
    ASSERT_GE(axes, 40);
    int answered = 0;
    for (const gateway::RowSpec& row : gateway::remote_rows()) {
        for (const auto& args : kArgSets) {
            const Request r = record_for(row, args);
            const uint32_t room = checked_room(row, r);
            if (room == 0) continue;
            SCOPED_TRACE("command " + std::to_string(row.command) + " arg1 " + std::to_string(args[0]) + " room " +
                         std::to_string(room));
            const Exact first = run_exact(r, room, 0x5A);
            ASSERT_TRUE(first.guards);
            if (row.room_check.kind != gateway::SizeKind::None && !(row.flags & gateway::kTwoToOne)) {
                EXPECT_NE(first.code, 1) << "the room was checked, yet what is sent does not fit it";
            }
            if (first.code != 0 || first.response.result != 0) continue;
            const Exact second = run_exact(r, room, 0xA5);
            ASSERT_TRUE(second.guards);
            if (second.code != 0 || second.response.result != 0) continue;
            const std::vector<uint8_t>& p = first.response.payload;
            const std::vector<uint8_t>& q = second.response.payload;
            if (p.size() != q.size()) continue;
            ++answered;
            for (size_t i = 0; i < p.size(); ++i) {
                if (p[i] == 0x5A && q[i] == 0xA5) {
                    ADD_FAILURE() << "payload byte " << i << " of " << p.size() << " was never written";
                    break;
                }
            }
        }
    }
    EXPECT_GE(answered, 200);
}

// The rows whose records hold one entry per axis, at the node's largest
// axis count.
TEST_P(MachineRowsTest, PerAxisRowsSendEveryAxis) {
    ASSERT_EQ(axes, 72);
    struct Case {
        uint16_t command;
        uint32_t a1;
        uint32_t bytes;  // sent at 72 axes
    };
    for (const Case& k : {Case{27, 0, 4 + 4 * 72}, Case{136, 1, 4 * 72}, Case{280, 0, 4 + 8 * 72},
                          Case{284, 0, 8 + 8 * 72}, Case{285, 0, 4 + 16 * 72}}) {
        SCOPED_TRACE(k.command);
        const Exact e = run_exact(rec(k.command, k.a1), 16 + k.bytes, 0x5A);
        ASSERT_TRUE(e.guards);
        ASSERT_EQ(e.code, 0);
        EXPECT_EQ(e.response.result, 0);
        EXPECT_EQ(e.response.payload_length, k.bytes);
        const Exact less = run_exact(rec(k.command, k.a1), 16 + k.bytes - 1, 0x5A);
        EXPECT_TRUE(less.guards);
        EXPECT_EQ(less.code, 1);
    }
}

// Readers that stop at the path's end send the axes they read, not the
// node's maximum (path 1 of both machines: 40 and 72 axes).
TEST_P(MachineRowsTest, PerAxisReadersSendTheAxesTheyRead) {
    const uint32_t path_axes = std::string(GetParam()) == "full" ? 40 : 72;
    for (const Request& r : {rec(253, 0, 0xFFFFFFFFu), rec(86, 0)}) {
        SCOPED_TRACE(r.command);
        const Exact e = run_exact(r, gateway::kResponseBufferBytes - 2, 0x5A);
        ASSERT_TRUE(e.guards);
        ASSERT_EQ(e.code, 0);
        ASSERT_EQ(e.response.result, 0);
        EXPECT_EQ(e.response.payload_length, (r.command == 253 ? 4 : 8) * path_axes);
    }
}

// Sizes taken from whole 32-bit arguments (or unsigned halves): the high
// bits end the batch as the request or the room cannot hold them.
TEST_P(MachineRowsTest, SizesFromArgumentsWithHighBits) {
    const struct {
        const char* what;
        Request record;
        int16_t code;
    } cases[] = {
        {"307 in >= 12 * arg1", rec(307, 0x00010001, 0, 0, 0, 0, std::vector<uint8_t>(12, 0)), 2},
        {"449 room >= 28 * arg3", rec(449, 1, 0, 0x00010002), 1},
        {"481 room >= 112 * arg4", rec(481, 0xFFFF, 2, 3, 0x00010001), 1},
        {"212 room >= 8 * arg1.lo unsigned", rec(212, 0x8001), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Exact e = run_exact(c.record, gateway::kResponseBufferBytes - 2, 0x5A);
        EXPECT_TRUE(e.guards);
        EXPECT_EQ(e.code, c.code);
    }
}

// Rows given exactly the room their check counted keep to it, also where
// the operation takes a count otherwise than the check reads it (449: arg3
// negative as a whole, with 2 in its low half, the operation's count).
TEST_P(MachineRowsTest, RowsKeepToTheRoomTheirCheckCounted) {
    const struct {
        const char* what;
        Request record;
        uint32_t room;  // payload bytes
        int16_t code;
        uint32_t sent;
    } cases[] = {
        {"449 whole arg3 negative, no room", rec(449, 1, 0, 0xFFFF0002), 0, 1, 0},
        {"449 whole arg3 negative, room for its low half", rec(449, 1, 0, 0xFFFF0002), 56, 0, 56},
        {"449 one record short", rec(449, 1, 0, 0xFFFF0002), 55, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Exact e = run_exact(c.record, 16 + c.room, 0x5A);
        EXPECT_TRUE(e.guards);
        ASSERT_EQ(e.code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(e.response.result, 0);
            EXPECT_EQ(e.response.payload_length, c.sent);
        }
    }
}

// Both roads of the 3-D axis numbers write five: a room of two bytes is
// refused before either writes.
TEST_P(MachineRowsTest, AxisNumbersWithTwoBytesOfRoom) {
    const Exact e = run_exact(rec(272, 1), 16 + 2, 0x5A);
    EXPECT_TRUE(e.guards);
    EXPECT_EQ(e.code, 1);
    const Exact whole = run_exact(rec(272, 1), 16 + 10, 0x5A);
    EXPECT_TRUE(whole.guards);
    ASSERT_EQ(whole.code, 0);
    EXPECT_EQ(whole.response.result, 0);
    EXPECT_EQ(whole.response.payload_length, 10);
}

// The machine's PMC directory leads to the display unit's area.
TEST_P(MachineRowsTest, TheDisplayEmulationFindsItsArea) {
    gateway::display::state() = gateway::display::DisplayEmulationState{};
    uint16_t e = 0xFFFF;
    ASSERT_EQ(gateway::display::display_open(work(), &e, 0), 0) << e;
    EXPECT_EQ(gateway::display::display_start(work(), nullptr, &e, 0), 0) << e;
    EXPECT_EQ(gateway::display::display_close(work(), &e, 0), 0) << e;
}

INSTANTIATE_TEST_SUITE_P(Machines, MachineRowsTest, ::testing::Values("full", "wide"));

}  // namespace
}  // namespace gatewaytest
