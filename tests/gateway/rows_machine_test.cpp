// The command table on whole machines: every family's simulator part
// installed, paths of many axes (the `full` machine's 40 and 16, and one
// path of 72). Each row runs with its response room set to exactly the size
// it checks, between guard bytes, and its request in a heap block that ends
// at its payload; a response buffer filled with a pattern shows every byte
// sent that nothing wrote.
#include <memory>
#include <ostream>
#include <string>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "sim/standard_node.h"
#include "src/display/display.h"
#include "src/display/display_entries.h"
#include "src/frame/executor.h"
#include "src/frame/remote_rows.h"
#include "src/pmc/services/remote_rows_pmc.h"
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

class MachineTest : public GatewayTest {
   protected:
    virtual const char* machine_name() const = 0;

    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        const sim::MachineModel m = machine_named(machine_name());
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

    // The payload the row's check counts (none past `limit`), with room for a
    // text where the row reads one.
    Request record_for(const gateway::RowSpec& row, const uint32_t (&a)[5], uint32_t limit = 1200) {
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
            if (row.in_check.kind != gateway::SizeKind::None && (!gateway::eval_size(row.in_check, c, &in) || in > limit))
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

class MachineRowsTest : public MachineTest, public ::testing::WithParamInterface<const char*> {
   protected:
    const char* machine_name() const override { return GetParam(); }
};

// The rows of one machine whose commands lie in [first, last], and how many
// of their records at least come through whole (answered, or reaching the
// row's call): the groups of a machine together hold every row of both
// tables, and their floors add up to what the whole table must reach.
struct RowGroup {
    const char* machine;
    uint16_t first, last;
    int at_least;
};
void PrintTo(const RowGroup& g, std::ostream* out) {
    *out << g.machine;
    if (g.first >= 0x8000) *out << "_pmc_records";
    else *out << "_commands_" << g.first << "_to_" << g.last;
}

class MachineRowGroupTest : public MachineTest, public ::testing::WithParamInterface<RowGroup> {
   protected:
    const char* machine_name() const override { return GetParam().machine; }
    bool in_group(const gateway::RowSpec& row) const {
        return row.command >= GetParam().first && row.command <= GetParam().last;
    }
};

// The argument sets each row is run with: small kinds and numbers, counts
// that reach a path's axes, signed -1.
constexpr uint32_t kArgSets[][5] = {
    {1, 1, 1, 1, 0}, {0, 8, 0, 0, 0}, {1, 40, 2, 64, 0}, {0xFFFFFFFFu, 72, 0, 32, 1}, {3, 5, 1, 0, 0},
};

using MachineRowGridTest = MachineRowGroupTest;

TEST_P(MachineRowGridTest, EveryRowKeepsToItsRoomAndSendsOnlyWhatWasWritten) {
    ASSERT_GE(axes, 40);
    int answered = 0;
    for (const gateway::RowSpec& row : gateway::remote_rows()) {
        if (!in_group(row)) continue;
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
    EXPECT_GE(answered, GetParam().at_least);
}

// Per machine, the floors add up to the 200 answered records the whole table
// must reach.
constexpr RowGroup kGridGroups[] = {
    {"full", 0, 99, 45},   {"full", 100, 149, 15}, {"full", 150, 199, 27}, {"full", 200, 299, 33},
    {"full", 300, 399, 17}, {"full", 400, 499, 50}, {"full", 500, 0xFFFF, 16}, {"wide", 0, 99, 45},
    {"wide", 100, 149, 15}, {"wide", 150, 199, 27}, {"wide", 200, 299, 33}, {"wide", 300, 399, 17},
    {"wide", 400, 499, 50}, {"wide", 500, 0xFFFF, 16},
};
INSTANTIATE_TEST_SUITE_P(Machines, MachineRowGridTest, ::testing::ValuesIn(kGridGroups));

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

// Rows given exactly the payload their check counted read no more of it,
// also where the operation takes a count otherwise than the whole argument
// (307: arg1 negative as a whole, its low half the channel count).
TEST_P(MachineRowsTest, RowsReadNoMoreThanTheirCheckCounted) {
    const struct {
        const char* what;
        uint32_t a1;
        size_t payload;
        int16_t code;
    } cases[] = {
        {"307 whole arg1 negative, no payload", 0xFFFF0002u, 0, 2},
        {"307 whole arg1 negative, one channel short", 0xFFFF0002u, 23, 2},
        {"307 whole arg1 negative, the low half's channels", 0xFFFF0002u, 24, 0},
        {"307 sign bit alone, one byte short", 0x80000008u, 95, 2},
        {"307 sign bit alone, the low half's channels", 0x80000008u, 96, 0},
        {"307 both halves negative: nothing read, the count refused", 0xFFFF8000u, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Exact e = run_exact(rec(307, c.a1, 0, 0, 0, 0, std::vector<uint8_t>(c.payload, 0)),
                                  gateway::kResponseBufferBytes - 2, 0x5A);
        EXPECT_TRUE(e.guards);
        ASSERT_EQ(e.code, c.code);
        if (c.code == 0 && c.payload == 0) {
            EXPECT_EQ(e.response.result, 3);
        }
    }
}

// A request payload whose last byte lies against a page nothing may read
// (its start on 8, as the executor gives it; the few bytes between its end
// and the page are poisoned under AddressSanitizer), so a row that reads past
// its payload stops the test in every build.
class PayloadAtPageEnd {
   public:
    PayloadAtPageEnd() {
#if defined(_WIN32)
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
#else
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
        span_ = (gateway::kMaxRequestRecord + page_ - 1) / page_ * page_;
#if defined(_WIN32)
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, span_ + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ != nullptr) VirtualProtect(base_ + span_, page_, PAGE_NOACCESS, &old);
#else
        void* m = mmap(nullptr, span_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
        if (base_ != nullptr) mprotect(base_ + span_, page_, PROT_NONE);
#endif
    }
    ~PayloadAtPageEnd() {
        if (base_ == nullptr) return;
        unpoison();
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, span_ + page_);
#endif
    }
    PayloadAtPageEnd(const PayloadAtPageEnd&) = delete;
    PayloadAtPageEnd& operator=(const PayloadAtPageEnd&) = delete;
    bool ready() const { return base_ != nullptr; }

    // A copy of `bytes` of `from`, ending (within 7 bytes) at the page.
    uint8_t* place(const uint8_t* from, uint32_t bytes) {
        unpoison();
        const size_t aligned = (size_t{bytes} + 7) / 8 * 8;
        at_ = base_ + span_ - aligned;
        if (bytes != 0) std::memcpy(at_, from, bytes);
        tail_ = at_ + bytes;
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(tail_, static_cast<size_t>(base_ + span_ - tail_));
#endif
        return at_;
    }

   private:
    void unpoison() {
#if defined(__SANITIZE_ADDRESS__)
        if (tail_ != nullptr) ASAN_UNPOISON_MEMORY_REGION(tail_, static_cast<size_t>(base_ + span_ - tail_));
#endif
        tail_ = nullptr;
    }
    size_t page_ = 0, span_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* at_ = nullptr;
    uint8_t* tail_ = nullptr;
};

// The call of every row runs on that payload and on an area of exactly the
// room the runner gave it, between guard bytes; what it wrote outside the
// area is kept here by command.
PayloadAtPageEnd* g_payload = nullptr;
std::vector<std::string>* g_outside = nullptr;
int g_calls[2] = {};  // the CNC records' rows, the PMC records'

#if !defined(_WIN32)
// A read past the payload ends the program: it says which row read.
char g_running[96] = "";
void name_the_row(int) {
    static const char kHead[] = "read past its payload: ";
    (void)!write(2, kHead, sizeof kHead - 1);
    (void)!write(2, g_running, std::strlen(g_running));
    (void)!write(2, "\n", 1);
    _exit(3);
}
struct NameTheRowOnFault {
    struct sigaction old_segv {}, old_bus {};
    NameTheRowOnFault() {
        struct sigaction a {};
        a.sa_handler = name_the_row;
        sigaction(SIGSEGV, &a, &old_segv);
        sigaction(SIGBUS, &a, &old_bus);
    }
    ~NameTheRowOnFault() {
        sigaction(SIGSEGV, &old_segv, nullptr);
        sigaction(SIGBUS, &old_bus, nullptr);
    }
};
void note_running(uint16_t command, int arg, uint32_t value) {
    std::snprintf(g_running, sizeof g_running, "command %u with arg%d %#x", command, arg, value);
}
#else
struct NameTheRowOnFault {};
void note_running(uint16_t, int, uint32_t) {}
#endif

constexpr size_t kGuard = 32;
constexpr uint8_t kFill = 0xC7;

int16_t call_within_what_it_was_given(const gateway::RowSpec& row, gateway::RowCtx& c) {
    ++g_calls[row.command >= 0x8000 ? 1 : 0];
    struct Given {
        gateway::RowCtx& c;
        uint8_t* out;
        uint8_t* in;
        uint32_t room;
        std::vector<uint8_t> area;
        uint16_t command;
        Given(const gateway::RowSpec& row, gateway::RowCtx& ctx)
            : c(ctx), out(ctx.out), in(ctx.in), room(ctx.room), area(ctx.room + 2 * kGuard, kFill), command(row.command) {
            std::memcpy(area.data() + kGuard, out, room);
            c.out = area.data() + kGuard;
            c.in = g_payload->place(in, c.in_len);
        }
        ~Given() {
            bool before = false, past = false;
            for (size_t k = 0; k < kGuard; ++k) {
                before |= area[k] != kFill;
                past |= area[kGuard + room + k] != kFill;
            }
            if (before || past)
                g_outside->push_back("command " + std::to_string(command) + " wrote " + (before ? "before" : "past") +
                                     " its room of " + std::to_string(room));
            std::memcpy(out, area.data() + kGuard, room);
            if (c.in_len != 0) std::memcpy(in, c.in, c.in_len);
            c.out = out;
            c.in = in;
        }
    } given(row, c);
    return row.call(c);
}

// Every argument of every row of both tables (the CNC records' and the PMC
// records') at 32-bit edges: a negative whole with a small low half, and
// the sign bit alone with one. Each record has exactly the payload its check
// counts and the room its check counts: no row reads past the one or writes
// past the other, whichever way it takes the argument.
using MachineRowEdgesTest = MachineRowGroupTest;

TEST_P(MachineRowEdgesTest, EveryArgumentAtItsEdgesKeepsToPayloadAndRoom) {
    PayloadAtPageEnd payload;
    ASSERT_TRUE(payload.ready());
    [[maybe_unused]] const NameTheRowOnFault named;
    std::vector<std::string> outside;
    g_payload = &payload;
    g_outside = &outside;
    gateway::set_row_call_watch(call_within_what_it_was_given);
    struct Unwatch {
        ~Unwatch() {
            gateway::set_row_call_watch(nullptr);
            g_payload = nullptr;
            g_outside = nullptr;
        }
    } unwatch;

    constexpr uint32_t kEdges[] = {0xFFFF0000u | 2, 0xFFFF0000u | 8, 0x80000000u | 2, 0x80000000u | 8};
    std::vector<const gateway::RowSpec*> rows;
    for (const gateway::RowSpec& row : gateway::remote_rows()) rows.push_back(&row);
    for (const gateway::RowSpec& row : pmc::pmc_record_rows()) rows.push_back(&row);
    g_calls[0] = g_calls[1] = 0;
    for (const gateway::RowSpec* row : rows) {
        if (!in_group(*row)) continue;
        const bool pmc_record = row->command >= 0x8000;
        for (int at = 0; at < 4; ++at) {
            for (uint32_t edge : kEdges) {
                uint32_t a[5] = {1, 1, 1, 1, 0};
                a[at] = edge;
                Request r = record_for(*row, a, gateway::kMaxRequestRecord - 28);
                if (pmc_record) {
                    r.cls = gateway::kPmcRecordClass;
                    r.path = 0;
                }
                const uint32_t room = checked_room(*row, r);
                if (room == 0) continue;
                SCOPED_TRACE("command " + std::to_string(row->command) + " arg" + std::to_string(at + 1) + " " +
                             std::to_string(edge) + " payload " + std::to_string(r.payload.size()) + " room " +
                             std::to_string(room));
                const size_t before = outside.size();
                note_running(row->command, at + 1, edge);
                const Exact e = run_exact(r, room, 0x5A);
                EXPECT_TRUE(e.guards);
                for (size_t i = before; i < outside.size(); ++i) ADD_FAILURE() << outside[i];
            }
        }
    }
    // Most records reach their row's call (the others fail a check first).
    EXPECT_GE(g_calls[GetParam().first >= 0x8000 ? 1 : 0], GetParam().at_least);
}

// Per machine, the CNC records' floors add up to the 5000 calls the whole
// table must reach, the PMC records' floor is its 1000.
constexpr RowGroup kEdgeGroups[] = {
    {"full", 0, 99, 1150},  {"full", 100, 199, 1020}, {"full", 200, 299, 860}, {"full", 300, 399, 490},
    {"full", 400, 499, 1120}, {"full", 500, 502, 39},  {"full", 503, 505, 39},  {"full", 506, 509, 52},
    {"full", 510, 599, 155}, {"full", 600, 0x7FFF, 75}, {"full", 0x8000, 0xFFFF, 1000},
    {"wide", 0, 99, 1150},  {"wide", 100, 199, 1020}, {"wide", 200, 299, 860}, {"wide", 300, 399, 490},
    {"wide", 400, 499, 1120}, {"wide", 500, 502, 39},  {"wide", 503, 505, 39},  {"wide", 506, 509, 52},
    {"wide", 510, 599, 155}, {"wide", 600, 0x7FFF, 75}, {"wide", 0x8000, 0xFFFF, 1000},
};
INSTANTIATE_TEST_SUITE_P(Machines, MachineRowEdgesTest, ::testing::ValuesIn(kEdgeGroups));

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
