// The program and memory rows against their implementations on a normal
// handle.
#include <string>
#include <type_traits>

#include "sim/edit_sim.h"
#include "sim/exec_tables.h"
#include "sim/memory_sim.h"
#include "sim/program_store.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/equivalence.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

constexpr char kFolder[] = "//CNC_MEM/USER/PATH1/";
constexpr char kO77[] = "//CNC_MEM/USER/PATH1/O77";
constexpr char kO79[] = "//CNC_MEM/USER/PATH1/O79";

// A text in a zero-filled field of `bytes`.
std::vector<uint8_t> field(const std::string& text, size_t bytes = 256) {
    std::vector<uint8_t> f(bytes, 0);
    std::memcpy(f.data(), text.data(), std::min(text.size(), bytes));
    return f;
}

class ProgramRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::build_execution_tables(ctrl().nodes[0], 1);
        sim::add_memory_tables(ctrl().nodes[0], {});
        for (uint32_t number : {1u, 2u, 1234u}) sim::program_store(ctrl().nodes[0]).add_program(0, number, "(P)", 80);
    }
};

TEST_F(ProgramRowsTest, RowsAnswerAsTheirImplementations) {
    const uint32_t room = gateway::kResponseBufferBytes - 2 - 16;
    const std::vector<EquivalenceCase> cases = {
        {"6 program directory", rec(6, 1, 3, 2),
         [](uint16_t h, auto& e) {
             uint32_t start = 1, n = 3;
             programs::ProgramDirectoryEntry entries[3] = {};
             const int16_t r = programs::read_program_directory(record(h), 2, &start, &n, entries);
             std::memcpy(grow(e, sizeof(entries[0]) * n), entries, sizeof(entries[0]) * n);
             return r;
         },
         {back_swap(4)}},
        {"7 program memory", rec(7),
         [](uint16_t h, auto& e) { return programs::read_program_memory_info(record(h), P{grow(e, 16)}); },
         {back_swap(5)}},
        {"3 program search", rec(3, 1), [](uint16_t h, auto&) { return programs::search_program(record(h), 1); }},
        {"30 sequence search", rec(30, 10),
         [](uint16_t h, auto&) { return programs::search_sequence_number(record(h), 10); }},
        {"31 rewind", rec(31), [](uint16_t h, auto&) { return programs::rewind_program(record(h)); }},
        {"32 executed text", rec(32, 40),
         [](uint16_t h, auto& e) {
             uint32_t n = 40;
             uint8_t* p = grow(e, 44);
             const int16_t r = programs::read_exec_program_text(record(h), &n, P{p}, P{p + 4});
             e.resize(4 + n);
             return r;
         },
         {back_swap(1, 0, 1)}},
        {"53 block counter", rec(53),
         [](uint16_t h, auto& e) { return programs::read_block_counter(record(h), P{grow(e, 4)}); }, {back_swap(1)}},
        {"55 MDI program written", rec(55, 0, 0, 0, 0, 0, {'G', '0', '1', 'X', '1', ';'}),
         [](uint16_t h, auto&) { return programs::write_mdi_program(record(h), 6, "G01X1;"); }},
        {"54 MDI program", rec(54),
         [room](uint16_t h, auto& e) {
             uint32_t n = room;
             const int16_t r = programs::read_mdi_program(record(h), &n, P{grow(e, room)});
             e.resize(n);
             return r;
         }},
        {"56 MDI pointer", rec(56),
         [](uint16_t h, auto& e) { return programs::read_mdi_pointer(record(h), P{grow(e, 16)}); }, {back_swap(19)}},
        {"57 MDI pointer written", rec(57, 5),
         [](uint16_t h, auto&) { return programs::write_mdi_pointer(record(h), 5); }},
        {"58 DNC diagnosis", rec(58),
         [](uint16_t h, auto& e) { return programs::read_dnc_diagnosis(record(h), P{grow(e, 84)}); },
         {back_swap(20)}},
        {"59 buffer refused", rec(59),
         [](uint16_t h, auto& e) { return programs::refuse_buff(record(h), P{grow(e, 4)}); }},
        {"117 processing times", rec(117),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 12;
             const int16_t r = programs::read_processing_times(record(h), &n, grow(e, 12 * n));
             e.resize(12 * n);
             return r;
         },
         {back_swap(36)}},
        {"118 directory with times", rec(118, 1, 2),
         [](uint16_t h, auto& e) {
             uint32_t start = 1, n = 2;
             programs::ProgramDirectoryTimeEntry entries[2] = {};
             const int16_t r = programs::read_program_directory_times(record(h), &start, &n, entries);
             std::memcpy(grow(e, sizeof(entries[0]) * n), entries, sizeof(entries[0]) * n);
             return r;
         },
         {back_swap(37)}},
        {"207 executed program name", rec(207),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 40);
             return programs::read_exec_program_name(record(h), P{p + 4}, P{p});
         },
         {back_swap(1, 0, 1)}},
        {"174 drives", rec(174),
         [](uint16_t h, auto& e) {
             uint32_t n = 0;
             const int16_t r = programs::read_folder_drives(record(h), &n, grow(e, 192));
             e.resize(12 * n);
             return r;
         }},
        {"175 drive information", rec(175, 0, 0, 0, 0, 0, field("CNC_MEM", 12)),
         [](uint16_t h, auto& e) { return programs::read_folder_drive_info(record(h), "CNC_MEM", 0, P{grow(e, 16)}); },
         {back_swap(45)}},
        {"176 current folder", rec(176),
         [](uint16_t h, auto& e) { return programs::read_current_folder(record(h), 0, P{grow(e, 256)}); }},
        {"177 current folder written", rec(177, 0, 0, 0, 0, 0, field(kFolder)),
         [](uint16_t h, auto&) { return programs::write_current_folder(record(h), 0, kFolder); }},
        {"178 subfolders", rec(178, 0, 2, 0, 0, 0, field("//CNC_MEM/USER/")),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = programs::read_subfolders(record(h), "//CNC_MEM/USER/", 0, &n, P{grow(e, 80)});
             e.resize(40 * n);
             return r;
         },
         {back_swap(47)}},
        {"179 folder entries", rec(179, 0, 2, 0, 0, 0, field(kFolder)),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = programs::read_folder_entries(record(h), kFolder, 0, 0, 0, &n, P{grow(e, 256)});
             e.resize(128 * n);
             return r;
         },
         {back_swap(48)}},
        {"180 folder entry counts", rec(180, 0, 0, 0, 0, 0, field(kFolder)),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 8);
             return programs::read_folder_entry_counts(record(h), kFolder, P{p}, P{p + 4});
         },
         {back_swap(46)}},
        {"181 entry added", rec(181, 0, 0, 0, 0, 0, field(kO77)),
         [](uint16_t h, auto&) { return programs::add_folder_entry(record(h), kO77); }, {}, false, 0,
         [](uint16_t h) { programs::delete_folder_entry(record(h), kO77); }},
        {"184 attributes written", rec(184, 1, 2, 0, 0, 0, field(kO77)),
         [](uint16_t h, auto&) { return programs::write_folder_entry_attributes(record(h), kO77, 1, 2); }},
        {"183 entry renamed", rec(183, 0, 0, 0, 0, 0, field(kO77) + field("O79", 36)),
         [](uint16_t h, auto&) { return programs::rename_folder_entry(record(h), kO77, "O79"); }, {}, false, 0,
         [](uint16_t h) { programs::rename_folder_entry(record(h), kO79, "O77"); }},
        {"186 main program selected", rec(186, 0, 0, 0, 0, 0, field(kO79)),
         [](uint16_t h, auto&) { return programs::select_main_program(record(h), kO79); }},
        {"185 main program", rec(185),
         [](uint16_t h, auto& e) { return programs::read_main_program_path(record(h), P{grow(e, 256)}); }},
        {"187 program condensed", rec(187, 0, 0, 0, 0, 0, field(kO79)),
         [](uint16_t h, auto&) { return programs::condense_folder_program(record(h), kO79); }},
        {"182 entry deleted", rec(182, 0, 0, 0, 0, 0, field(kO79)),
         [](uint16_t h, auto&) { return programs::delete_folder_entry(record(h), kO79); }, {}, false, 0,
         [](uint16_t h) { programs::add_folder_entry(record(h), kO79); }},
        {"5 program deleted", rec(5, 1234), [](uint16_t h, auto&) { return programs::delete_program(record(h), 1234); },
         {}, false, 0, [this](uint16_t) { sim::program_store(ctrl().nodes[0]).add_program(0, 1234, "(P)", 80); }},
        {"4 all programs deleted", rec(4), [](uint16_t h, auto&) { return programs::delete_all_programs(record(h)); }},
        {"172 controller memory written", rec(172, 0, 0x2000, 1, 0, 0, wire16({1, 2, 3})),
         [](uint16_t h, auto&) {
             const uint16_t v[3] = {1, 2, 3};
             return memory::write_cnc_memory(record(h), 1, 0x2000, 3, v);
         }},
        {"171 controller memory words", rec(171, 0, 0x2000, 1, 3),
         [](uint16_t h, auto& e) { return memory::read_cnc_memory(record(h), 1, 0x2000, 3, grow(e, 6)); },
         {back_swap(0)}},
        {"171 controller memory bytes", rec(171, 0, 0x1000, 0, 5),
         [](uint16_t h, auto& e) { return memory::read_cnc_memory(record(h), 0, 0x1000, 5, grow(e, 5)); }},
        {"171 controller memory longs", rec(171, 0, 0x1000, 2, 2),
         [](uint16_t h, auto& e) { return memory::read_cnc_memory(record(h), 2, 0x1000, 2, grow(e, 8)); },
         {back_swap(1)}},
        {"171 type refused", rec(171, 0, 0x1000, 3, 1),
         [](uint16_t h, auto& e) { return memory::read_cnc_memory(record(h), 3, 0x1000, 1, grow(e, 8)); }},
    };
    run_cases(cases);
    EXPECT_GE(succeeded, 15) << "of " << compared;
}

}  // namespace
}  // namespace gatewaytest

namespace gatewaytest {
namespace {

TEST_F(ProgramRowsTest, PathsMustEndInsideTheirField) {
    // No NUL inside the 256-byte field: 2, before anything reaches the controller.
    engine().clear_request_log();
    EXPECT_EQ(run_one(rec(177, 0, 0, 0, 0, 0, std::vector<uint8_t>(300, 'A')), 2908), 2);
    EXPECT_EQ(run_one(rec(181, 0, 0, 0, 0, 0, std::vector<uint8_t>(256, '/')), 2908), 2);
    EXPECT_EQ(run_one(rec(175, 0, 0, 0, 0, 0, std::vector<uint8_t>(12, 'C')), 2908), 2);
    EXPECT_TRUE(engine().request_log().empty());
    // 183: the path field and the 36-byte name field; 291 bytes are too few.
    EXPECT_EQ(run_one(rec(183, 0, 0, 0, 0, 0, field(kO77) + field("O1", 35)), 2908), 2);
    Response out{};
    ASSERT_EQ(run_one(rec(183, 0, 0, 0, 0, 0, field(kO77) + field("O1", 36)), 2908, &out), 0);
}

TEST_F(ProgramRowsTest, LinkBlocksByKind) {
    Response out{};
    // Kind 3 transfers nothing and answers 0.
    ASSERT_EQ(run_one(rec(39, 1, 0, 3, 100), 2908, &out), 0);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.payload_length, 0);
    // The room check takes the whole arg4.
    EXPECT_EQ(run_one(rec(39, 1, 0, 0, 0x10004), 2908), 1);
    EXPECT_EQ(run_one(rec(39, 1, 0, 1, 8), 16 + 15), 1);
    EXPECT_EQ(run_one(rec(39, 1, 0, 2, 8), 16 + 31), 1);
    // Words written through the link come back as they were sent (the
    // PMC window's far end serves as memory here).
    const uint16_t space = static_cast<uint16_t>(sim::space_of(layout().window));
    const uint32_t at = sim::offset_of(layout().window) + 256;
    const std::vector<uint8_t> words = wire16({0x1234, 0xABCD, 7, 0xFFFF});
    ASSERT_EQ(run_one(rec(40, space, at, 1, 0, 0, words), 2908, &out), 0);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(ctrl().nodes[0].get_u16(space, at), 0x1234);
    ASSERT_EQ(run_one(rec(39, space, at, 1, 4), 2908, &out), 0);
    EXPECT_EQ(out.payload, words);
    // Memory by address: 2^arg3 bytes per element.
    EXPECT_EQ(run_one(rec(171, 0, 0x2000, 1, 10), 16 + 19), 1);
    ASSERT_EQ(run_one(rec(171, 0, 0x2000, 1, 10), 16 + 20, &out), 0);
    if (out.result == 0) {
        EXPECT_EQ(out.payload_length, 20);
    }
}

}  // namespace
}  // namespace gatewaytest

namespace gatewaytest {
namespace {

// A record view binds only to records of its element size: the old
// directory row (a 72-byte room handed to 88-byte records) does not build.
static_assert(std::is_convertible_v<gateway::rowkit::Records<72>, programs::ProgramDirectoryEntry*>);
static_assert(!std::is_convertible_v<gateway::rowkit::Records<72>, CncProgramDirectoryDatedRecord*>);
static_assert(!std::is_convertible_v<gateway::rowkit::Records<72>, programs::ProgramDirectoryTimeEntry*>);
static_assert(std::is_convertible_v<gateway::rowkit::Records<88>, programs::ProgramDirectoryTimeEntry*>);

class FortyProgramsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        for (uint32_t number = 1; number <= 40; ++number)
            sim::program_store(ctrl().nodes[0]).add_program(0, number, "(P)", 80);
    }
};

// Forty 72-byte entries fill 2,880 of a full buffer's 2,892 bytes of room:
// nothing may reach past them, and each entry sits at its own offset.
TEST_F(FortyProgramsTest, DirectoryEntriesKeepTheirSizeInAFullBuffer) {
    std::vector<Response> out;
    ASSERT_EQ(gateway::kResponseBufferBytes, 2910u);
    ASSERT_GT(batch({rec(6, 1, 40, 2)}, &out), 0);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].result, 0);
    ASSERT_EQ(out[0].payload_length, 40 * 72);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(be32(out[0].payload.data() + 72 * i), i + 1) << i;
    // The directory is asked for with the type the record gives.
    bool asked = false;
    for (const sim::MailboxCall& call : engine().request_log())
        if (call.cls == 1 && call.args[2] == 2) asked = true;
    EXPECT_TRUE(asked);
}

TEST_F(FortyProgramsTest, TimedDirectoryEntriesAre88BytesApart) {
    std::vector<Response> out;
    ASSERT_GT(batch({rec(118, 1, 3)}, &out), 0);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].result, 0);
    ASSERT_EQ(out[0].payload_length, 3 * 88);
    EXPECT_EQ(be32(out[0].payload.data() + 88), 2u);
    EXPECT_EQ(be32(out[0].payload.data() + 176), 3u);
}

}  // namespace
}  // namespace gatewaytest
