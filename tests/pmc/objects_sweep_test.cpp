// Every export of the program objects, control groups, program control,
// keep and nonvolatile memory and SFC monitor through the link-fault sweep.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/pmc/objects_fixture.h"

namespace {

using namespace pmctest;

class ObjectsSweepTest : public ObjectsTest {
   protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        seed_groups();
        objects.subprograms.assign(20, 7);
    }
    void sweep(size_t from, size_t to);
    // Three groups in both tables, whatever a cut-off edit left.
    void seed_groups() {
        std::vector<sim::CntlGroup> groups(3, sim::CntlGroup{0, 1, 2, 10});
        groups.resize(8);
        for (bool er : {false, true}) sim::put_cntl_groups(node0(), sim::cntl_table_link(layout(), 0, er), 3, groups);
    }
};

// Runs `then` with a fresh permission and gives it back, so that the next
// run on the same handle can ask again.
int16_t with_id(uint16_t h, uint32_t target, uint32_t mode, const std::function<int16_t(uint32_t)>& then) {
    uint32_t id = 0;
    const int16_t r = pmc_request_permission(h, target, mode, &id);
    if (r != 0) return r;
    const int16_t rc = then(id);
    const int16_t back = pmc_return_permission(h, id);
    return rc != 0 ? rc : back;
}

struct Export {
    const char* name;
    std::function<int16_t(uint16_t)> run;
};

// In families: program object (0-8), control groups (9-30), program control
// (31-41), keep and nonvolatile memory and SFC monitor (42-).
const std::vector<Export>& all_exports() {
    static uint8_t buffer[2048];
    static PmcCntlData rec;
    static PmcCntlEntry entries[4] = {{0, 1, 2, 10, 0}, {0, 1, 2, 12, 0}};
    const auto w = [](uint32_t target, std::function<int16_t(uint16_t, uint32_t)> f) {
        return [target, f](uint16_t h) { return with_id(h, target, kWriteMode, [&](uint32_t id) { return f(h, id); }); };
    };
    const auto r = [](uint32_t target, std::function<int16_t(uint16_t, uint32_t)> f) {
        return [target, f](uint16_t h) { return with_id(h, target, kReadMode, [&](uint32_t id) { return f(h, id); }); };
    };
    static const std::vector<Export> exports = {
        {"pmc_read_seq_object_size", [](uint16_t h) { uint32_t s; return pmc_read_seq_object_size(h, 0, &s); }},
        {"pmc_read_seq_program_object",
         r(kProgramObject, [](uint16_t h, uint32_t id) { return pmc_read_seq_program_object(h, id, 10, 20, buffer); })},
        {"pmc_start_end_process", w(kProgramObject, [](uint16_t h, uint32_t id) { return pmc_start_end_process(h, id); })},
        {"pmc_abort_end_process", w(kProgramObject, [](uint16_t h, uint32_t id) { return pmc_abort_end_process(h, id); })},
        {"pmc_read_end_process_status", r(kProgramObject, [](uint16_t h, uint32_t id) {
             SeqEndProcessStatus s;
             return pmc_read_end_process_status(h, id, &s);
         })},
        {"pmc_resume_end_process", w(kProgramObject, [](uint16_t h, uint32_t id) { return pmc_resume_end_process(h, id); })},
        {"pmc_insert_seq_program_space / pmc_delete_seq_program_object", w(kProgramObject, [](uint16_t h, uint32_t id) {
             const int16_t rc = pmc_insert_seq_program_space(h, id, 0, 4);
             return rc != 0 ? rc : pmc_delete_seq_program_object(h, id, 0, 4);
         })},
        {"pmc_write_seq_program_object", w(kProgramObject, [](uint16_t h, uint32_t id) {
             return pmc_write_seq_program_object(h, id, 0, 400, buffer, 0);
         })},
        {"pmc_restore_seq_program_edit", w(kProgramObject, [](uint16_t h, uint32_t id) { return pmc_restore_seq_program_edit(h, id); })},
        {"pmc_rdcntlgrp", [](uint16_t h) { uint16_t n; return pmc_rdcntlgrp(h, &n); }},
        {"pmc_wrcntlgrp", [](uint16_t h) { return pmc_wrcntlgrp(h, 3); }},
        {"pmc_rdcntldata", [](uint16_t h) { return pmc_rdcntldata(h, 1, 3, 30, &rec); }},
        {"pmc_wrcntldata", [](uint16_t h) {
             rec.sFirst = 1;
             rec.sLast = 2;
             rec.Entry[0] = entries[0];
             rec.Entry[1] = entries[1];
             return pmc_wrcntldata(h, 22, &rec);
         }},
        {"pmc_get_data_table_max_group_count", [](uint16_t h) { uint32_t n; return pmc_get_data_table_max_group_count(h, &n); }},
        {"pmc_get_data_table_group_count", [](uint16_t h) { uint32_t n; return pmc_get_data_table_group_count(h, 0, &n); }},
        {"pmc_read_data_table_group_data", [](uint16_t h) { return pmc_read_data_table_group_data(h, 0, 0, 2, entries + 2); }},
        {"pmc_set_data_table_group_count",
         w(kDataTableObject, [](uint16_t h, uint32_t id) { return pmc_set_data_table_group_count(h, id, 3); })},
        {"pmc_write_data_table_group_data / pmc_delete_data_table_group_data", w(kDataTableObject, [](uint16_t h, uint32_t id) {
             const int16_t rc = pmc_write_data_table_group_data(h, id, 1, 2, entries, 1);
             return rc != 0 ? rc : pmc_delete_data_table_group_data(h, id, 1, 2);
         })},
        {"pmc_initialize_data_table_group", w(kDataTableObject, [](uint16_t h, uint32_t id) {
             const int16_t rc = pmc_initialize_data_table_group(h, id);
             return rc != 0 ? rc : pmc_set_data_table_group_count(h, id, 3);
         })},
        {"pmc_rdcntl_exrelay_grp", [](uint16_t h) { uint16_t n; return pmc_rdcntl_exrelay_grp(h, &n); }},
        {"pmc_wrcntl_exrelay_grp", [](uint16_t h) { return pmc_wrcntl_exrelay_grp(h, 3); }},
        {"pmc_rdcntlexrelay", [](uint16_t h) { return pmc_rdcntlexrelay(h, 1, 3, 30, &rec); }},
        {"pmc_wrcntlexrelay", [](uint16_t h) {
             rec.sFirst = 1;
             rec.sLast = 1;
             rec.Entry[0] = entries[0];
             return pmc_wrcntlexrelay(h, 14, &rec);
         }},
        {"pmc_get_extra_relay_max_group_count", [](uint16_t h) { uint32_t n; return pmc_get_extra_relay_max_group_count(h, &n); }},
        {"pmc_get_extra_relay_group_count", [](uint16_t h) { uint32_t n; return pmc_get_extra_relay_group_count(h, 0, &n); }},
        {"pmc_read_extra_relay_group_data", [](uint16_t h) { return pmc_read_extra_relay_group_data(h, 0, 0, 2, entries + 2); }},
        {"pmc_set_extra_relay_group_count",
         w(kExtraRelayObject, [](uint16_t h, uint32_t id) { return pmc_set_extra_relay_group_count(h, id, 3); })},
        {"pmc_write_extra_relay_group_data / pmc_delete_extra_relay_group_data", w(kExtraRelayObject, [](uint16_t h, uint32_t id) {
             const int16_t rc = pmc_write_extra_relay_group_data(h, id, 1, 2, entries, 1);
             return rc != 0 ? rc : pmc_delete_extra_relay_group_data(h, id, 1, 2);
         })},
        {"pmc_initialize_extra_relay_group", w(kExtraRelayObject, [](uint16_t h, uint32_t id) {
             const int16_t rc = pmc_initialize_extra_relay_group(h, id);
             return rc != 0 ? rc : pmc_set_extra_relay_group_count(h, id, 3);
         })},
        {"pmc_read_seq_program_type", [](uint16_t h) { SeqProgramType t; return pmc_read_seq_program_type(h, &t); }},
        {"pmc_read_seq_program_config", [](uint16_t h) { SeqProgramConfig c; return pmc_read_seq_program_config(h, &c); }},
        {"pmc_run_seq_program", [](uint16_t h) { return pmc_run_seq_program(h); }},
        {"pmc_stop_seq_program", [](uint16_t h) { return pmc_stop_seq_program(h); }},
        {"pmc_read_seq_program_status", [](uint16_t h) { uint8_t s; return pmc_read_seq_program_status(h, &s); }},
        {"pmc_is_seq_program_available", [](uint16_t h) { uint8_t s; return pmc_is_seq_program_available(h, &s); }},
        {"pmc_read_scan_time", [](uint16_t h) { PmcScanTime s; return pmc_read_scan_time(h, &s); }},
        {"pmc_read_performance_information", [](uint16_t h) {
             PmcPerformanceEntry e[4];
             int32_t n = 4;
             return pmc_read_performance_information(h, e, &n);
         }},
        {"pmc_read_seq_program_size", [](uint16_t h) { SeqProgramSize s; return pmc_read_seq_program_size(h, &s); }},
        {"pmc_read_seq_program_and_memory_type",
         [](uint16_t h) { SeqProgramAndMemoryType t; return pmc_read_seq_program_and_memory_type(h, &t); }},
        {"pmc_start_list_subprogram / pmc_get_splist_status / pmc_get_subprogram_list", [](uint16_t h) {
             return with_id(h, kListObject, kWorkMode, [&](uint32_t list) {
                 return with_id(h, kProgramObject, kReadMode, [&](uint32_t program) {
                     return with_id(h, kSymbolObject, kReadMode, [&](uint32_t symbols) {
                         int16_t rc = pmc_start_list_subprogram(h, list, 1, program, symbols);
                         uint32_t status = 0;
                         if (rc == 0) rc = pmc_get_splist_status(h, list, &status);
                         uint16_t e[10];
                         return rc != 0 ? rc : pmc_get_subprogram_list(h, list, 0, 10, e);
                     });
                 });
             });
         }},
        {"pmc_rdkpm", [](uint16_t h) { return pmc_rdkpm(h, 10, buffer, 6); }},
        {"pmc_wrkpm", [](uint16_t h) { return pmc_wrkpm(h, 10, buffer, 6); }},
        {"pmc_kpmsiz", [](uint16_t h) { uint32_t s; return pmc_kpmsiz(h, &s); }},
        {"pmc_reserve_nonvolatile_memory", [](uint16_t h) { return pmc_reserve_nonvolatile_memory(h, 700, 8, 1, 0); }},
        {"pmc_get_nonvolatile_memory_status",
         [](uint16_t h) { uint32_t v; uint8_t s; return pmc_get_nonvolatile_memory_status(h, 512, &v, &s); }},
        {"pmc_read_nonvolatile_memory", [](uint16_t h) { return pmc_read_nonvolatile_memory(h, 513, 304, 0, buffer); }},
        {"pmc_write_nonvolatile_memory", [](uint16_t h) { return pmc_write_nonvolatile_memory(h, 512, 30, 0, buffer); }},
        {"pmc_initialize_nonvolatile_memory", [](uint16_t h) { return pmc_initialize_nonvolatile_memory(h, 512); }},
        {"pmc_get_sfc_diagram_memory", [](uint16_t h) { uint64_t a; uint32_t b; return pmc_get_sfc_diagram_memory(h, &a, &b); }},
        {"pmc_get_max_sfc_monitor_time_count", [](uint16_t h) { uint32_t n; return pmc_get_max_sfc_monitor_time_count(h, &n); }},
        {"pmc_set_sfc_monitor_time", [](uint16_t h) { SfcMonitorTime t{1, 2}; return pmc_set_sfc_monitor_time(h, 1, &t); }},
        {"pmc_get_sfc_monitor_status", [](uint16_t h) {
             SfcMonitorStatus s[2] = {{1, 0, 0, 0}, {2, 0, 0, 0}};
             uint32_t n = 2;
             return pmc_get_sfc_monitor_status(h, s, &n);
         }},
        {"pmc_get_sfc_monitor_time_information", [](uint16_t h) {
             SfcMonitorTimeInfo t[2];
             uint32_t n = 2;
             return pmc_get_sfc_monitor_time_information(h, 0, t, &n);
         }},
        {"pmc_reset_sfc_monitor_time", [](uint16_t h) { return pmc_reset_sfc_monitor_time(h, 1); }},
        {"pmc_delete_sfc_monitor_time", [](uint16_t h) { return pmc_delete_sfc_monitor_time(h, 1); }},
    };
    return exports;
}

void ObjectsSweepTest::sweep(size_t from, size_t to) {
    const std::vector<Export>& exports = all_exports();
    cnc_freelibhndl(h);
    h = 0;
    testsupport::SweepOptions options;
    options.reset = [&] {
        server.answer_now(ctrl(), 0);
        sems.semaphores.clear();
        seed_groups();
    };
    for (size_t i = from; i < to && i < exports.size(); ++i) {
        SCOPED_TRACE(exports[i].name);
        // Every run starts from the same window counters: a counter that
        // reads 0xFF costs the link check of an all-ones byte, so a run that
        // meets it would take more transfers than the runs it measures.
        const auto run = [&](uint16_t handle) {
            const uint32_t w = layout().window;
            node0().poke(sim::space_of(w), sim::offset_of(w), 0);
            node0().poke(sim::space_of(w), sim::offset_of(w) + 1, 0);
            return exports[i].run(handle);
        };
        testsupport::link_fault_sweep(*lib, run, options);
        EXPECT_EQ(in_use_records(), 0);
    }
    h = open();
}

TEST_F(ObjectsSweepTest, ProgramObjectExportsGiveALinkErrorWhereverTheLinkFails) { sweep(0, 9); }
TEST_F(ObjectsSweepTest, DataTableGroupExportsGiveALinkErrorWhereverTheLinkFails) { sweep(9, 19); }
TEST_F(ObjectsSweepTest, ExtraRelayGroupExportsGiveALinkErrorWhereverTheLinkFails) { sweep(19, 29); }
TEST_F(ObjectsSweepTest, ProgramControlExportsGiveALinkErrorWhereverTheLinkFails) { sweep(29, 42); }
TEST_F(ObjectsSweepTest, MemoryAndSfcExportsGiveALinkErrorWhereverTheLinkFails) { sweep(42, SIZE_MAX); }

}  // namespace
