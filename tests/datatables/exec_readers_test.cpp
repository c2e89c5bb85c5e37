// Program execution: the block-text ring and its counter rule, the active
// pointer's guard bytes, the option handshake of data table 150 (its steps in
// the transfer log, its bounds and its lock), the MDI state, the program-lock
// list and the quick-set numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/platform.h"
#include "tests/datatables/exec_fixture.h"

namespace {

using exectest::ExecTest;

constexpr int kRing = 103;
constexpr int kRingBg = 124;

class ExecReaders : public ExecTest {
   protected:
    void rings(const sim::ExecRingModel& ring) {
        start([&](sim::NodeSim& n) {
            sim::build_exec_ring(n, kRing, 2, ring);
            sim::build_exec_ring(n, kRingBg, 2, ring);
        });
    }
    // Reads of the ring's counter word on path `path`.
    size_t counter_reads(int table, int path) {
        const uint32_t a = sim::table_address(node(), table) + 4148u * path;
        size_t n = 0;
        for (const sim::Transfer& t : ctrl().log) n += t.op == sim::Op::Read && t.address == a && t.length == 4;
        return n;
    }
};

std::string text_of(const uint8_t* p, uint32_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

TEST_F(ExecReaders, NewestBlockTextFollowsTheCounterWithoutSign) {
    rings({5, 16});
    for (int table : {kRing, kRingBg}) {
        SCOPED_TRACE(table);
        const auto read = table == kRing ? dt::read_dt_exec_prog_text : dt::read_dt_exec_prog_text_bg;
        // Counter 0: entry (0xFFFFFFFE / 2) mod 5 = 2.
        sim::set_exec_ring_counter(node(), table, 1, 4);
        sim::exec_ring_push(node(), table, 1, "G01 X10.");  // block 2
        sim::set_exec_ring_counter(node(), table, 1, 0);
        uint8_t text[64] = {};
        uint32_t length = 0;
        EXPECT_EQ(read(text, sizeof text, &length, 10, h(), 1), dt::kDone);
        EXPECT_EQ(text_of(text, length), "G01 X10.");

        // The newest complete entry of counter 2k+2 is k; an odd counter is
        // mid-write and still names the entry before.
        sim::exec_ring_push(node(), table, 1, "N100 M03");  // block 0
        sim::exec_ring_step(node(), table, 1);             // block 1 being written
        EXPECT_EQ(sim::exec_ring_counter(node(), table, 1), 3u);
        EXPECT_EQ(read(text, sizeof text, &length, 10, h(), 1), dt::kDone);
        EXPECT_EQ(text_of(text, length), "N100 M03");

        // A length word above the slot size hands back the slot; one above the
        // caller's buffer stops at the buffer.
        sim::set_exec_ring_length(node(), table, 1, 0, 500);
        EXPECT_EQ(read(text, sizeof text, &length, 10, h(), 1), dt::kDone);
        EXPECT_EQ(length, 16u);
        std::memset(text, 0xEE, sizeof text);
        EXPECT_EQ(read(text, 5, &length, 10, h(), 1), dt::kDone);
        EXPECT_EQ(length, 5u);
        EXPECT_EQ(text_of(text, 5), "N100 ");
        EXPECT_EQ(text[5], 0xEE);
    }
    uint32_t counter = 0;
    EXPECT_EQ(dt::read_dt_exec_prog_counter(&counter, h(), 1), dt::kDone);
    EXPECT_EQ(counter, 3u);
}

TEST_F(ExecReaders, AWriterThatComesRoundForcesAReread) {
    rings({4, 16});
    uint8_t text[16];
    uint32_t length = 0;
    sim::exec_ring_push(node(), kRing, 1, "FIRST");

    // One block per counter read: the copied entry is not reached again.
    ctrl().after_read = sim::exec_ring_moves(0, node(), kRing, 1, 2);
    log_on();
    EXPECT_EQ(dt::read_dt_exec_prog_text(text, sizeof text, &length, 10, h(), 1), dt::kDone);
    EXPECT_EQ(text_of(text, length), "FIRST");
    EXPECT_EQ(counter_reads(kRing, 1), 2u);

    // n entries and the start of one more between the two reads of the
    // counter: the copy may be torn, so it is read again; the bound gives -5.
    struct Case {
        int32_t retries;
        size_t attempts;
    } const cases[] = {{1, 1}, {10, 10}, {-1, 1000}, {5000, 1000}};
    ctrl().after_read = sim::exec_ring_moves(0, node(), kRing, 1, 2 * 4 + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retries);
        log_on();
        EXPECT_EQ(dt::read_dt_exec_prog_text(text, sizeof text, &length, c.retries, h(), 1), dt::kInconsistent);
        EXPECT_EQ(counter_reads(kRing, 1), 2 * c.attempts);
    }

    // A retry count of 0 reads no text and leaves the length alone.
    length = 77;
    log_on();
    EXPECT_EQ(dt::read_dt_exec_prog_text(text, sizeof text, &length, 0, h(), 1), dt::kDone);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(counter_reads(kRing, 1), 0u);
    ctrl().after_read = nullptr;
}

TEST_F(ExecReaders, RingWithoutEntriesOrTable) {
    uint8_t text[16];
    uint32_t length = 0, counter = 0;
    EXPECT_EQ(dt::read_dt_exec_prog_text(text, sizeof text, &length, 1, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_exec_prog_text_bg(text, sizeof text, &length, 1, h(), 0), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_exec_prog_counter(&counter, h(), 0), dt::kAbsent);
    rings({0, 16});  // no entries: nothing to take the newest of
    EXPECT_EQ(dt::read_dt_exec_prog_text(text, sizeof text, &length, 1, h(), 0), dt::kAbsent);
    rings({2000, 16});  // length words would run into the next path's ring
    EXPECT_EQ(dt::read_dt_exec_prog_text(text, sizeof text, &length, 1, h(), 0), dt::kPastEnd);
}

TEST_F(ExecReaders, ActivePointerGuardBytes) {
    start([](sim::NodeSim& n) { sim::build_active_pointer(n, 2); });
    struct Case {
        uint8_t guard[4];
        int32_t result;
    } const cases[] = {
        {{2, 3, 9, 9}, dt::kDone},
        {{4, 0, 0, 0}, dt::kDone},
        {{3, 2, 9, 9}, dt::kInconsistent},  // being written
        {{2, 2, 9, 9}, dt::kInconsistent},  // +4 equal to +5, although the pair agrees
        {{2, 3, 9, 8}, dt::kInconsistent},  // split guard pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.guard[0]) << " " << int(c.guard[1]) << " " << int(c.guard[2]) << " "
                                        << int(c.guard[3]));
        sim::put_active_pointer(node(), 1, 0x12345678, "O1234 (MAIN)", c.guard);
        uint8_t text[248] = {};
        uint32_t pointer = 0;
        EXPECT_EQ(dt::read_dt_active_ptr(text, sizeof text, &pointer, h(), 1), c.result);
        if (c.result == dt::kDone) {
            EXPECT_EQ(pointer, 0x12345678u);
            EXPECT_STREQ(reinterpret_cast<char*>(text), "O1234 (MAIN)");
        } else {
            EXPECT_EQ(pointer, 0u);  // nothing copied
        }
    }

    // The controller rewrites the record while the text is copied.
    const uint8_t good[4] = {2, 3, 9, 9};
    const uint32_t rec = sim::table_address(node(), 137) + 256;
    struct Torn {
        const char* name;
        uint32_t offset;
        uint8_t value;
    } const torn[] = {{"sequence moved on", 4, 4}, {"guard pair split", 7, 1}};
    for (const Torn& t : torn) {
        SCOPED_TRACE(t.name);
        sim::put_active_pointer(node(), 1, 7, "TEXT", good);
        ctrl().after_read = [&](sim::Controller& c, const sim::Transfer& tr) {
            if (tr.address == rec + 8 && tr.length == 248) {
                sim::table_put_bytes(c.nodes[0], 137, 256 + t.offset, &t.value, 1);
            }
        };
        uint8_t text[248];
        uint32_t pointer = 0;
        EXPECT_EQ(dt::read_dt_active_ptr(text, sizeof text, &pointer, h(), 1), dt::kInconsistent);
        ctrl().after_read = nullptr;
    }

    uint8_t small[247];
    uint32_t pointer = 0;
    sim::put_active_pointer(node(), 1, 7, "TEXT", good);
    EXPECT_EQ(dt::read_dt_active_ptr(small, sizeof small, &pointer, h(), 1), dt::kTooSmall);
    start();
    EXPECT_EQ(dt::read_dt_active_ptr(small, 248, &pointer, h(), 1), dt::kAbsent);
}

class Handshake : public ExecReaders {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start([](sim::NodeSim& n) { sim::build_actpt_handshake(n, 2); });
    }
    uint32_t record() { return sim::table_address(node(), 150) + 8; }  // path 1
    // The transfer log restricted to path 1's 8-byte record, and the sleeps.
    std::vector<std::string> handshake_trace() {
        std::vector<std::string> out;
        for (const sim::Transfer& t : ctrl().log) {
            if (t.op == sim::Op::Sleep || (t.address >= record() && t.address < record() + 8)) out.push_back(sim::describe(t));
        }
        return out;
    }
    std::string at(char op, uint32_t length, uint32_t address) {
        char b[32];
        std::snprintf(b, sizeof b, "%c%u @%08X", op, length, address);
        return b;
    }
    size_t writes() const {
        size_t n = 0;
        for (const sim::Transfer& t : lib->ctrl.log) n += t.op == sim::Op::Write;
        return n;
    }
};

TEST_F(Handshake, FollowsItsStepsInTheTransferLog) {
    sim::set_actpt_toggles(node(), 1, 1, 1);
    sim::put_actpt_request_word(node(), 1, 0xBEEF);
    ctrl().after_read = sim::serve_actpt_handshake(0, node(), 1, {2, 0x22, 0x33});
    log_on();
    uint8_t a2 = 0, a3 = 0;
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, h(), 1), dt::kDone);
    ctrl().logging = false;
    EXPECT_EQ(a2, 0x22);
    EXPECT_EQ(a3, 0x33);
    EXPECT_EQ(sim::actpt_request_word(node(), 1), 0);
    EXPECT_EQ(sim::actpt_byte(node(), 1, 0), 0);  // +0 = +1 = 1: the new toggle is 0
    EXPECT_EQ(sim::actpt_byte(node(), 1, 1), 0);

    // A controller byte at offset x is the link byte at x XOR 1.
    const uint32_t r = record();
    const std::string poll0 = at('R', 1, r + 1), poll1 = at('R', 1, r + 0);
    const std::vector<std::string> expected = {
        poll0, poll1,                                // wait: the toggles agree
        at('W', 2, r + 6), at('W', 1, r + 1),        // clear +6, then the new toggle at +0
        poll0, poll1, "S1", poll0, poll1, "S1",      // two polls without an answer
        poll0, poll1,                                // answered
        at('R', 1, r + 2), at('R', 1, r + 3),        // +3, then +2
    };
    EXPECT_EQ(handshake_trace(), expected);
    EXPECT_EQ(writes(), 2u);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, dt::kActptOptionLock.index, dt::kActptOptionLock.cls), 0u);

    // From 0, 0 the toggle becomes 1.
    ctrl().after_read = sim::serve_actpt_handshake(0, node(), 1, {0, 1, 2});
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, h(), 1), dt::kDone);
    EXPECT_EQ(sim::actpt_byte(node(), 1, 0), 1);
    EXPECT_EQ(sim::actpt_byte(node(), 1, 1), 1);
    ctrl().after_read = nullptr;
}

TEST_F(Handshake, WaitsAreBounded) {
    // A controller that never answers: 10,000 polls of 1 ms, then -1.
    ctrl().after_read = sim::serve_actpt_handshake(0, node(), 1, {-1, 0, 0});
    log_on();
    uint8_t a2 = 0x77, a3 = 0x77;
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, h(), 1), -1);
    ctrl().logging = false;
    EXPECT_EQ(ctrl().count(sim::Op::Sleep), static_cast<size_t>(dt::kHandshakePolls));
    EXPECT_EQ(writes(), 2u);
    EXPECT_EQ(a2, 0x77);
    EXPECT_EQ(sim::actpt_byte(node(), 1, 0), 1);
    EXPECT_EQ(sim::actpt_byte(node(), 1, 1), 0);

    // Now the earlier request is still open: the first wait ends the
    // exchange before anything is written.
    log_on();
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, h(), 1), -1);
    ctrl().logging = false;
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, dt::kActptOptionLock.index, dt::kActptOptionLock.cls), 0u);
    ctrl().after_read = nullptr;
}

TEST_F(Handshake, RunsUnderItsOwnLock) {
    const dt::DirectWriteLock lock = dt::kActptOptionLock;
    // Held through the exchange.
    const LibHandle* owner_seen = nullptr;
    auto answer = sim::serve_actpt_handshake(0, node(), 1, {0, 0, 0});
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer& t) {
        owner_seen = frame::lib_mutex_owner(0, lock.index, lock.cls);
        answer(c, t);
    };
    uint8_t a2 = 0, a3 = 0;
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, h(), 1), dt::kDone);
    EXPECT_EQ(owner_seen, testsupport::record(handle));
    EXPECT_EQ(frame::lib_mutex_owner(0, lock.index, lock.cls), nullptr);

    // While another client holds it (a thread of its own: the mutex is
    // recursive for its owning thread), a handle that does not wait for
    // locks gets -1 and the controller sees nothing.
    std::promise<void> taken, release;
    std::thread holder([&] {
        plat::NamedMutex* m = frame::lib_mutex(0, lock.index, lock.cls);
        EXPECT_EQ(plat::mutex_wait(m, 0), plat::WaitResult::Acquired);
        taken.set_value();
        release.get_future().wait();
        plat::mutex_release(m);
    });
    taken.get_future().wait();
    LibHandle* mine = h();
    mine->cWaitLock = 0;
    log_on();
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, mine, 1), -1);
    ctrl().logging = false;
    EXPECT_TRUE(handshake_trace().empty());
    release.set_value();
    holder.join();
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, mine, 1), dt::kDone);
    ctrl().after_read = nullptr;

    // The two locks of the direct writes are apart from each other.
    EXPECT_FALSE(dt::kActptOptionLock.index == dt::kGroupAckLock.index &&
                 dt::kActptOptionLock.cls == dt::kGroupAckLock.cls);
}

TEST_F(Handshake, OnlyModeZeroAndAPresentTable) {
    uint8_t a2 = 0, a3 = 0;
    log_on();
    EXPECT_EQ(dt::exchange_dt_actpt_option(1, &a2, &a3, h(), 1), dt::kTooSmall);
    ctrl().logging = false;
    EXPECT_TRUE(ctrl().log.empty());
    start();
    EXPECT_EQ(dt::exchange_dt_actpt_option(0, &a2, &a3, h(), 1), dt::kAbsent);
}

TEST_F(ExecReaders, MdiStateOnlyWhileTheStatusWordIsClear) {
    sim::add_table(node(), 109, 8);
    sim::table_put_u16(node(), 109, 4, 0x0123);
    uint16_t state = 0;
    EXPECT_EQ(dt::read_dt_mdi_prg_state(&state, h(), 1), dt::kDone);
    EXPECT_EQ(state, 0x0123);
    sim::table_put_u32(node(), 1, 44 + 12, 1);
    state = 9;
    log_on();
    EXPECT_EQ(dt::read_dt_mdi_prg_state(&state, h(), 1), dt::kAbsent);
    ctrl().logging = false;
    EXPECT_EQ(state, 9);
    const uint32_t t109 = sim::table_address(node(), 109);
    for (const sim::Transfer& t : ctrl().log) EXPECT_FALSE(t.address >= t109 && t.address < t109 + 8);

    sim::add_table(node(), 101, 8);
    sim::add_table(node(), 102, 8);
    sim::table_put_u16(node(), 101, 4, 17);
    sim::table_put_u16(node(), 102, 4, 54);
    uint16_t tool = 0, zofs = 0;
    EXPECT_EQ(dt::read_dt_qset_tool_num(&tool, h(), 1), dt::kDone);
    EXPECT_EQ(dt::read_dt_qset_zofs_num(&zofs, h(), 1), dt::kDone);
    EXPECT_EQ(tool, 17);
    EXPECT_EQ(zofs, 54);
    start();
    EXPECT_EQ(dt::read_dt_qset_tool_num(&tool, h(), 1), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_qset_zofs_num(&zofs, h(), 1), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_mdi_prg_state(&state, h(), 1), dt::kAbsent);
}

TEST_F(ExecReaders, ProgramLockList) {
    std::vector<sim::ProgramLockEntry> entries;
    for (int i = 0; i < 20; ++i) entries.push_back({true, "O" + std::to_string(1000 + i), "//CNC_MEM/P" + std::to_string(i)});
    entries[1].in_use = false;
    entries[2].text1 = std::string(212, 'A');  // no zero inside its field
    entries[2].text2 = std::string(36, 'B');
    start([&](sim::NodeSim& n) { sim::build_program_locks(n, entries); });

    std::vector<uint8_t> slots(20 * 256, 0xEE);
    uint32_t count = 20;
    EXPECT_EQ(dt::read_dt_pglock_status(0, slots.data(), &count, h()), dt::kDone);
    EXPECT_EQ(count, 11u);  // 12 entries visited, entry 1 not in use
    const auto slot = [&](uint32_t i) { return reinterpret_cast<const char*>(slots.data() + 256 * i); };
    EXPECT_STREQ(slot(0), "O1000//CNC_MEM/P0");
    EXPECT_EQ(std::string(slot(1)), std::string(211, 'A') + std::string(35, 'B'));  // no gap for entry 1
    EXPECT_STREQ(slot(2), "O1003//CNC_MEM/P3");
    EXPECT_STREQ(slot(10), "O1011//CNC_MEM/P11");
    EXPECT_EQ(slots[11 * 256], 0xEE);

    count = 2;
    EXPECT_EQ(dt::read_dt_pglock_status(1, slots.data(), &count, h()), dt::kDone);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(slot(0), "//CNC_MEM/P0");

    // A list the controller keeps rewriting.
    sim::set_program_lock_counter(node(), 3);
    count = 4;
    EXPECT_EQ(dt::read_dt_pglock_status(0, slots.data(), &count, h()), dt::kInconsistent);
    EXPECT_EQ(count, 0u);
    sim::set_program_lock_counter(node(), 4);
    const uint32_t counter = sim::table_address(node(), 187) + 8;
    int counter_reads = 0;
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer& t) {
        if (t.address == counter && t.length == 4 && ++counter_reads == 1) sim::set_program_lock_counter(c.nodes[0], 6);
    };
    count = 4;
    EXPECT_EQ(dt::read_dt_pglock_status(0, slots.data(), &count, h()), dt::kDone);
    EXPECT_EQ(count, 3u);  // the second pass, not both
    EXPECT_EQ(counter_reads, 4);
    ctrl().after_read = nullptr;

    sim::table_put_u32(node(), 187, 4, 0);
    EXPECT_EQ(dt::read_dt_pglock_status(0, slots.data(), &count, h()), dt::kTooSmall);
    start();
    EXPECT_EQ(dt::read_dt_pglock_status(0, slots.data(), &count, h()), dt::kAbsent);
}

TEST_F(ExecReaders, EveryReaderPassesTheLinkFaultSweep) {
    start([](sim::NodeSim& n) {
        sim::build_exec_ring(n, kRing, 2, {4, 16});
        sim::build_exec_ring(n, kRingBg, 2, {4, 16});
        sim::exec_ring_push(n, kRing, 1, "G00");
        sim::build_active_pointer(n, 2);
        const uint8_t guard[4] = {2, 3, 9, 9};
        sim::put_active_pointer(n, 1, 5, "O1", guard);
        sim::build_actpt_handshake(n, 2);
        sim::add_table(n, 109, 8);
        sim::add_table(n, 101, 8);
        sim::build_program_locks(n, {{true, "O1", "A"}, {false, "", ""}, {true, "O3", "C"}});
    });
    ctrl().after_read = sim::serve_actpt_handshake(0, node(), 1, {1, 4, 5});
    uint8_t text[248];
    std::vector<uint8_t> slots(4 * 256);
    uint32_t length = 0, value = 0;
    uint16_t word = 0;
    uint8_t a2 = 0, a3 = 0;
    const exectest::Reader readers[] = {
        [&](LibHandle* r, int32_t p) { return dt::read_dt_exec_prog_text(text, sizeof text, &length, 10, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_exec_prog_text_bg(text, sizeof text, &length, -1, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_exec_prog_counter(&value, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_active_ptr(text, sizeof text, &value, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::exchange_dt_actpt_option(0, &a2, &a3, r, p); },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_mdi_prg_state(&word, r, p); },
        [&](LibHandle* r, int32_t) {
            uint32_t count = 4;
            return dt::read_dt_pglock_status(0, slots.data(), &count, r);
        },
        [&](LibHandle* r, int32_t p) { return dt::read_dt_qset_tool_num(&word, r, p); },
    };
    for (size_t i = 0; i < std::size(readers); ++i) {
        SCOPED_TRACE(i);
        sweep(readers[i]);
        // A link failure inside the handshake leaves its lock free.
        EXPECT_EQ(frame::lib_mutex_hold_count(0, dt::kActptOptionLock.index, dt::kActptOptionLock.cls), 0u);
    }
    ctrl().after_read = nullptr;
}

}  // namespace
