// The sequence program: its object read directly and edited in chunks under
// a permission, the end process, run and stop, the information requests and
// the subprogram list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "src/pmc/services/seq_program.h"
#include "tests/pmc/objects_fixture.h"

namespace {

using namespace pmctest;

class SeqProgramTest : public ObjectsTest {
   protected:
    std::vector<uint8_t> pattern(size_t n) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + 5);
        return v;
    }
    std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
        return {v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + n)};
    }
};

TEST_F(SeqProgramTest, AWriteGoesInChunksAndARefusedChunkTakesTheWrittenOnesBack) {
    const uint32_t id = request(kProgramObject, kWriteMode);
    const uint32_t sem = sem_of(id);
    const std::vector<uint8_t> data = pattern(1000);
    objects.refuse_write_chunk = 3;
    clear_commands();
    EXPECT_EQ(pmc_write_seq_program_object(h, id, 100, 1000, data.data(), 0), 5) << "the third chunk's result";
    expect_requests({{60, {0, sem, 100, 0}, slice(data, 0, 384)},
                     {60, {0, sem, 484, 0}, slice(data, 384, 384)},
                     {60, {0, sem, 868, 0}, slice(data, 768, 232)},
                     {61, {0, sem, 100, 768}}});

    struct Case {
        const char* what;
        uint32_t refuse;
        uint32_t length;
        uint8_t flag;
        int16_t result;
        std::vector<Req> sent;
        uint32_t offset = 100;
    };
    const Case cases[] = {
        {"a refused first chunk", 1, 500, 0, 5, {{60, {0, sem, 100, 0}, slice(data, 0, 384)}}},
        {"length 0", 0, 0, 0, 0, {}},
        {"flag 0x80, one chunk", 0, 384, 0x80, 0, {{60, {0, sem, 100, 0xFFFFFF80u}, slice(data, 0, 384)}}},
        // The controller refuses an offset past its object; the library only
        // keeps a run from wrapping to offset 0.
        {"a run that ends at 2^32", 0, 256, 0, 3, {{60, {0, sem, 0xFFFFFF00u, 0}, slice(data, 0, 256)}}, 0xFFFFFF00u},
        {"a run past 2^32", 0, 1000, 0, 3, {}, 0xFFFFFF00u},
        {"length 1 at the last offset", 0, 1, 0, 3, {{60, {0, sem, 0xFFFFFFFFu, 0}, slice(data, 0, 1)}}, 0xFFFFFFFFu},
        {"length 2 at the last offset", 0, 2, 0, 3, {}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        objects.write_flags.clear();
        objects.refuse_write_chunk = c.refuse;
        clear_commands();
        const std::vector<uint8_t> before = objects.object;
        EXPECT_EQ(pmc_write_seq_program_object(h, id, c.offset, c.length, data.data(), c.flag), c.result);
        expect_requests(c.sent);
        if (c.result != 0) {
            EXPECT_EQ(objects.object, before) << "a refused write changes nothing";
        }
    }
    EXPECT_EQ(slice(objects.object, 100, 384), slice(data, 0, 384)) << "the controller's object";
    const uint32_t reader = request(kSymbolObject, kReadMode);
    EXPECT_EQ(pmc_write_seq_program_object(h, reader, 0, 4, data.data(), 0), 19) << "not a permission on the program";
}

TEST_F(SeqProgramTest, ReadsCheckTheObjectsBounds) {
    const uint32_t id = request(kProgramObject, kReadMode);
    uint32_t size = 0;
    ASSERT_EQ(pmc_read_seq_object_size(h, id, &size), 0);
    EXPECT_EQ(size, 1200u);
    EXPECT_EQ(pmc_read_seq_object_size(h, 0, &size), 0) << "without a permission";
    std::vector<uint8_t> buffer(1300, 0xEE);
    struct Case {
        uint32_t offset, length;
        int16_t result;
    };
    for (const Case& c : {Case{1200, 0, 0}, Case{1201, 0, 3}, Case{0, 1201, 2}, Case{1100, 101, 2}, Case{0, 1200, 0}}) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        EXPECT_EQ(pmc_read_seq_program_object(h, id, c.offset, c.length, buffer.data()), c.result);
    }
    EXPECT_EQ(slice(buffer, 0, 1200), objects.object);
    EXPECT_EQ(buffer[1200], 0xEE);
    EXPECT_EQ(pmc_read_seq_program_object(h, 0, 0, 4, buffer.data()), 19) << "no permission";
    EXPECT_EQ(requests().size(), 0u) << "reads are direct";
}

TEST_F(SeqProgramTest, AVersionChangeInsideTheSizeReadGivesThirteenWithTheSizeStored) {
    const uint32_t pair = layout().paths[0].entry_pair[3];
    bool bumped = false;
    auto previous = ctrl().after_read;
    ctrl().after_read = [&, previous](sim::Controller& c, const sim::Transfer& t) {
        if (previous) previous(c, t);
        if (!bumped && t.op == sim::Op::Read && t.address >= pair && t.address < pair + 8) {
            bumped = true;
            sim::set_object_version(node0(), layout(), 0, 5, 77, 0);
        }
    };
    uint32_t size = 0;
    EXPECT_EQ(pmc_read_seq_object_size(h, 0, &size), 13);
    EXPECT_EQ(size, 1200u);
    ctrl().after_read = previous;
}

TEST_F(SeqProgramTest, EditsAndTheEndProcessCarryThePermissionsPathAndSemaphore) {
    const uint32_t id = request(kProgramObject, kWriteMode);
    const uint32_t sem = sem_of(id);
    SeqEndProcessStatus st{};
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        Req sent;
    };
    const Case cases[] = {
        {"insert", [&] { return pmc_insert_seq_program_space(h, id, 10, 4); }, {59, {0, sem, 10, 4}}},
        {"delete", [&] { return pmc_delete_seq_program_object(h, id, 20, 2); }, {61, {0, sem, 20, 2}}},
        {"restore", [&] { return pmc_restore_seq_program_edit(h, id); }, {63, {0, sem, 0, 0}}},
        {"start", [&] { return pmc_start_end_process(h, id); }, {64, {0, sem, 0, 0}}},
        {"abort", [&] { return pmc_abort_end_process(h, id); }, {65, {0, sem, 0, 0}}},
        {"resume", [&] { return pmc_resume_end_process(h, id); }, {67, {0, sem, 0, 0}}},
        {"status", [&] { return pmc_read_end_process_status(h, id, &st); }, {66, {0, sem, 0, 0}}},
    };
    const std::vector<uint8_t> original = objects.object;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_commands();
        EXPECT_EQ(c.call(), 0);
        expect_requests({c.sent});
    }
    EXPECT_EQ(objects.object, original) << "restored as before the first edit";
    EXPECT_EQ(st.dwStatus[0], 1u);
    EXPECT_EQ(st.dwStatus[1], 1u) << "resumed once, in host order";

    clear_commands();
    EXPECT_EQ(pmc_insert_seq_program_space(h, 0xDEAD, 10, 0), 0) << "size 0";
    EXPECT_EQ(pmc_delete_seq_program_object(h, 0xDEAD, 10, 0), 0);
    EXPECT_EQ(pmc_start_end_process(h, 0xDEAD), 19);
    expect_requests({});

    // A status reply of 8 bytes stays as it came.
    server.on(66, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 0, 0, 1, 0, 0, 0, 2}); });
    std::memset(&st, 0xEE, sizeof st);
    EXPECT_EQ(pmc_read_end_process_status(h, id, &st), -6);
    const uint8_t want[12] = {0, 0, 0, 1, 0, 0, 0, 2, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(&st, want, sizeof want), 0);
}

TEST_F(SeqProgramTest, InformationRequestsAskTheCurrentPathAndConvertTheirReplies) {
    SeqProgramType type{};
    SeqProgramConfig config{};
    PmcScanTime scan{}, selected{};
    SeqProgramSize size{};
    SeqProgramAndMemoryType memory{};
    uint8_t status = 0xEE, available = 0;
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        Req sent;
    };
    const Case cases[] = {
        {"type", [&] { return pmc_read_seq_program_type(h, &type); }, {20, {0, 0, 0, 0}}},
        {"config", [&] { return pmc_read_seq_program_config(h, &config); }, {21, {0, 0, 0, 0}}},
        {"run", [&] { return pmc_run_seq_program(h); }, {22, {0, 0, 0, 0}}},
        {"status", [&] { return pmc_read_seq_program_status(h, &status); }, {24, {0, 0, 0, 0}}},
        {"stop", [&] { return pmc_stop_seq_program(h); }, {23, {0, 0, 0, 0}}},
        {"available", [&] { return pmc_is_seq_program_available(h, &available); }, {25, {0, 0, 0, 0}}},
        {"scan time", [&] { return pmc_read_scan_time(h, &scan); }, {26, {0, 0, 0, 0}}},
        {"size", [&] { return pmc_read_seq_program_size(h, &size); }, {28, {0, 0, 0, 0}}},
        {"memory type", [&] { return pmc_read_seq_program_and_memory_type(h, &memory); }, {172, {0, 0, 0, 0}}},
        {"selected scan time", [&] { return pmc::read_selected_scan_time(h, 9, &selected); }, {178, {0, 9, 0, 0}}},
        {"command 179", [&] { return pmc::run_window_command_179(h); }, {179, {0, 0, 0, 0}}},
    };
    server.on(178, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 1, 0, 2, 0, 3}); });
    server.on(179, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::PmcReply{}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_commands();
        EXPECT_EQ(c.call(), 0);
        expect_requests({c.sent});
    }
    EXPECT_EQ(type.dwValue1, 3u);
    EXPECT_EQ(type.dwValue2, 7u);
    EXPECT_STREQ(type.cTypeName, "SIMPMC-A");
    EXPECT_EQ(config.wValue[10], 11);
    EXPECT_EQ(status, 1) << "read while running";
    EXPECT_EQ(objects.run_state, 0);
    EXPECT_EQ(available, 1);
    EXPECT_EQ(scan.wValue[2], 12);
    EXPECT_EQ(selected.wValue[2], 3);
    EXPECT_EQ(size.dwValue[4], 64u);
    EXPECT_EQ(size.cData[11], 0x5A);
    EXPECT_EQ(memory.dwValue[3], 4u);
    EXPECT_EQ(memory.cData[0], 0x3C);

    // A short reply fills what it brings and leaves the rest.
    server.on(26, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 5}); });
    scan = {{0xEEEE, 0x1234, 0x5678}};
    EXPECT_EQ(pmc_read_scan_time(h, &scan), 0);
    EXPECT_EQ(scan.wValue[0], 5);
    EXPECT_EQ(scan.wValue[1], 0x1234);
    EXPECT_EQ(scan.wValue[2], 0x5678);
    // A field the reply wrote only in part keeps the bytes as they came.
    server.on(28, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 0, 0, 9, 0xAB, 0xCD}); });
    for (uint32_t& v : size.dwValue) v = 0x11223344u;
    EXPECT_EQ(pmc_read_seq_program_size(h, &size), 0);
    EXPECT_EQ(size.dwValue[0], 9u);
    uint8_t second[4];
    std::memcpy(second, &size.dwValue[1], 4);
    EXPECT_EQ(second[0], 0xAB);
    EXPECT_EQ(second[1], 0xCD);
    for (int k = 2; k < 5; ++k) EXPECT_EQ(size.dwValue[k], 0x11223344u) << k;
}

TEST_F(SeqProgramTest, PerformanceFiguresCountWholeEntriesAndRefuseCountsBelowOne) {
    PmcPerformanceEntry e[4];
    std::memset(e, 0xEE, sizeof e);
    int32_t count = 4;
    EXPECT_EQ(pmc_read_performance_information(h, e, &count), 0);
    expect_requests({{27, {4, 0, 0, 0}}});
    EXPECT_EQ(count, 3) << "24 bytes";
    EXPECT_EQ(e[2].wValue[0], 7);
    EXPECT_EQ(e[2].wValue[2], 9);
    EXPECT_EQ(e[2].cData[0], 0xA0);
    EXPECT_EQ(e[3].wValue[0], 0xEEEE);
    clear_commands();
    for (int32_t bad : {0, -1, INT32_MIN}) {
        count = bad;
        EXPECT_EQ(pmc_read_performance_information(h, e, &count), 3) << bad;
        EXPECT_EQ(count, bad);
    }
    expect_requests({});
}

TEST_F(SeqProgramTest, TheSubprogramListIsReadInPiecesUnderItsPermissions) {
    for (uint16_t k = 0; k < 300; ++k) objects.subprograms.push_back(static_cast<uint16_t>(1000 + k));
    const uint32_t list = request(kListObject, kWorkMode);
    const uint32_t program = request(kProgramObject, kReadMode);
    const uint32_t symbols = request(kSymbolObject, kReadMode);
    clear_commands();
    EXPECT_EQ(pmc_start_list_subprogram(h, list, 0x01020304, program, symbols), 0);
    const uint32_t option = 0x01020304;
    std::vector<uint8_t> option_bytes(4);
    std::memcpy(option_bytes.data(), &option, 4);
    expect_requests({{130, {0, sem_of(list), sem_of(program), sem_of(symbols)}, option_bytes}});
    EXPECT_EQ(objects.list_option, option);

    std::vector<uint16_t> entries(201, 0xEEEE);
    clear_commands();
    EXPECT_EQ(pmc_get_subprogram_list(h, list, 10, 200, entries.data()), 0);
    expect_requests({{132, {0, sem_of(list), 10, 192}}, {132, {0, sem_of(list), 202, 8}}});
    EXPECT_EQ(entries[0], 1010);
    EXPECT_EQ(entries[199], 1209);
    EXPECT_EQ(entries[200], 0xEEEE);
    clear_commands();
    EXPECT_EQ(pmc_get_subprogram_list(h, list, 0, 192, entries.data()), 0);
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(pmc_get_subprogram_list(h, list, 0, 0, entries.data()), 3);
    EXPECT_EQ(pmc_get_subprogram_list(h, list, 0, INT32_MIN, entries.data()), 3);

    uint32_t status = 0;
    objects.list_status = 0xA1B2C3D4;
    clear_commands();
    EXPECT_EQ(pmc_get_splist_status(h, list, &status), 0);
    expect_requests({{131, {0, sem_of(list), 0, 0}}});
    EXPECT_EQ(status, 0xA1B2C3D4u) << "as received";
    server.on(131, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({1, 2}); });
    EXPECT_EQ(pmc_get_splist_status(h, list, &status), -6);
    // A piece shorter than asked.
    server.on(132, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({1, 2}); });
    EXPECT_EQ(pmc_get_subprogram_list(h, list, 0, 2, entries.data()), -6);
}

TEST_F(SeqProgramTest, AStartNamesTheRefusedPermissionInTheDetailPair) {
    const uint32_t list = request(kListObject, kWorkMode);
    const uint32_t program = request(kProgramObject, kReadMode);
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    const uint32_t symbols_elsewhere = request(kSymbolObject, kReadMode);
    ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    const uint32_t symbols = request(kSymbolObject, kReadMode);
    struct Case {
        const char* what;
        uint32_t list, program, symbols;
        uint16_t detail;
    };
    const Case cases[] = {
        {"no list permission", program, program, symbols, 1},
        {"no program permission", list, symbols, symbols, 2},
        {"symbols on another path", list, program, symbols_elsewhere, 3},
        {"no symbols permission", list, program, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_commands();
        EXPECT_EQ(pmc_start_list_subprogram(h, c.list, 0, c.program, c.symbols), 19);
        EXPECT_EQ(detail_pair().wNumber, c.detail);
        EXPECT_EQ(detail_pair().wData, 0);
        expect_requests({});
    }
    // A refused list read keeps the pair of the call before; a refused
    // status read clears it.
    uint16_t entries[4] = {};
    EXPECT_EQ(pmc_get_subprogram_list(h, program, 0, 4, entries), 19);
    EXPECT_EQ(detail_pair().wNumber, 3);
    uint32_t status = 0;
    EXPECT_EQ(pmc_get_splist_status(h, program, &status), 19);
    EXPECT_EQ(detail_pair().wNumber, 0);
}

// Six published paths: set-up keeps none usable.
class NoPmcPathTest : public ObjectsTest {
    void adjust_objects(sim::PmcModel& model) override { model.path_count = 6; }
};

TEST_F(NoPmcPathTest, EverySingleRequestGivesOneAndSendsNothing) {
    uint8_t byte = 0;
    SeqProgramType type;
    SeqProgramConfig config;
    PmcScanTime scan;
    SeqProgramSize size;
    SeqProgramAndMemoryType memory;
    PmcPerformanceEntry perf[2];
    int32_t count = 2;
    uint32_t u = 0;
    uint64_t q = 0;
    SfcMonitorTime t{};
    SfcMonitorStatus s[1] = {};
    SfcMonitorTimeInfo ti[1] = {};
    uint32_t n = 1;
    const std::function<int16_t()> calls[] = {
        [&] { return pmc_read_seq_program_type(h, &type); },
        [&] { return pmc_read_seq_program_config(h, &config); },
        [&] { return pmc_run_seq_program(h); },
        [&] { return pmc_stop_seq_program(h); },
        [&] { return pmc_read_seq_program_status(h, &byte); },
        [&] { return pmc_is_seq_program_available(h, &byte); },
        [&] { return pmc_read_scan_time(h, &scan); },
        [&] { return pmc_read_performance_information(h, perf, &count); },
        [&] { return pmc_read_seq_program_size(h, &size); },
        [&] { return pmc_read_seq_program_and_memory_type(h, &memory); },
        [&] { return pmc_reserve_nonvolatile_memory(h, 600, 8, 1, 0); },
        [&] { return pmc_get_nonvolatile_memory_status(h, 512, &u, &byte); },
        [&] { return pmc_read_nonvolatile_memory(h, 512, 1, 0, &byte); },
        [&] { return pmc_write_nonvolatile_memory(h, 512, 1, 0, &byte); },
        [&] { return pmc_initialize_nonvolatile_memory(h, 512); },
        [&] { return pmc_get_sfc_diagram_memory(h, &q, &u); },
        [&] { return pmc_get_max_sfc_monitor_time_count(h, &u); },
        [&] { return pmc_set_sfc_monitor_time(h, 1, &t); },
        [&] { return pmc_get_sfc_monitor_status(h, s, &(n = 1)); },
        [&] { return pmc_get_sfc_monitor_time_information(h, 0, ti, &(n = 1)); },
        [&] { return pmc_reset_sfc_monitor_time(h, 1); },
        [&] { return pmc_delete_sfc_monitor_time(h, 1); },
        [&] { return pmc_get_data_table_max_group_count(h, &u); },
    };
    clear_commands();
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) EXPECT_EQ(calls[i](), 1) << "call " << i;
    expect_requests({});
    EXPECT_EQ(pmc_read_seq_object_size(h, 0, &u), -7) << "the version answers before the path test";
}

}  // namespace
