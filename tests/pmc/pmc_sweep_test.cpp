// Every signal, selection and information export through the link-fault
// sweep: a link that fails at any transfer of the call gives a link error
// and leaves nothing held.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/pmc/pmc_signal_fixture.h"

namespace {

using namespace pmctest;

// Adds a served set of PMC information to the signal model of SignalTest, so that one controller
// can answer both the signal and the information exports in the table below.
class PmcSweepTest : public SignalTest {
   protected:
    // SignalTest::SetUp must come first: it lays out the node, attaches the server and opens the
    // handle. The information handlers are then added to that running server.
    void SetUp() override {
        SignalTest::SetUp();
        info.alarms = {"ONE", "TWO"};
        // Three assignments at X0, X1 and X2. With type 1 and the byte shifted left by 3, pmc_adr
        // gives 0x100000, 0x100008 and 0x100010. The count matches the three entries offered by
        // the assignment read in the table.
        for (uint32_t i = 0; i < 3; ++i) {
            sim::PmcActualIo e;
            e.address = pmc_adr(kTypeX, i);
            info.actual_io.push_back(e);
        }
        info.device_ids = {1, 2};
        sim::serve_pmc_information(server, info);
    }
    // A member rather than a local of SetUp, so a handler that refers to it still finds it while
    // the test runs.
    sim::PmcInfoModel info;
};

// The whole table runs on one fixture, set up once, so nothing in this body rebuilds the
// controller between exports. A new export is covered by adding a row whose arguments are valid,
// because a call refused for its arguments might never reach the link.
TEST_F(PmcSweepTest, EveryExportGivesALinkErrorWhereverTheLinkFails) {
    using Run = std::function<int16_t(uint16_t)>;
    struct Export {
        const char* name;
        Run run;
    };
    // Rows return only the result code; the values read are dropped. In the two range calls the
    // length is 8 more than the bytes in the range: 0 to 7 is 8 bytes and goes with 16, 0 to 3 is
    // 4 bytes and goes with 12.
    const Export exports[] = {
        {"pmc_rdpmcrng", [](uint16_t x) { PmcRangeRecord r; return pmc_rdpmcrng(x, 5, 1, 0, 7, 16, &r); }},
        {"pmc_wrpmcrng", [](uint16_t x) { PmcRangeRecord r{5, 0, 0, 3, {}}; return pmc_wrpmcrng(x, 12, &r); }},
        {"pmc_rdpmcinfo", [](uint16_t x) { PmcRangeInfoRecord r; return pmc_rdpmcinfo(x, 0xFFFF, &r); }},
        {"pmc_get_number_of_address_entries", [](uint16_t x) { uint32_t n; return pmc_get_number_of_address_entries(x, &n); }},
        {"pmc_get_address_entry", [](uint16_t x) { PmcAddressEntry e[2]; return pmc_get_address_entry(x, 0, 2, e); }},
        {"pmc_read_cnc_dido", [](uint16_t x) { uint8_t d[4]; return pmc_read_cnc_dido(x, 1, 0, 0, 4, d); }},
        {"pmc_write_cnc_dido", [](uint16_t x) { uint8_t d[4] = {}; return pmc_write_cnc_dido(x, 1, 0, 0, 4, d); }},
        {"pmc_read_pmc_address_uint32", [](uint16_t x) { uint32_t v; return pmc_read_pmc_address_uint32(x, pmc_adr(kTypeG, 0), &v); }},
        {"pmc_read_pmc_address_uint16", [](uint16_t x) { uint16_t v; return pmc_read_pmc_address_uint16(x, pmc_adr(kTypeG, 0), &v); }},
        {"pmc_read_pmc_address_uint8", [](uint16_t x) { uint8_t v; return pmc_read_pmc_address_uint8(x, pmc_adr(kTypeG, 0), &v); }},
        {"pmc_read_pmc_address_bit", [](uint16_t x) { uint8_t v; return pmc_read_pmc_address_bit(x, pmc_adr(kTypeG, 0, 1), &v); }},
        {"pmc_write_pmc_address_uint32", [](uint16_t x) { return pmc_write_pmc_address_uint32(x, pmc_adr(kTypeG, 0), 1); }},
        {"pmc_write_pmc_address_uint16", [](uint16_t x) { return pmc_write_pmc_address_uint16(x, pmc_adr(kTypeG, 0), 1); }},
        {"pmc_write_pmc_address_uint8", [](uint16_t x) { return pmc_write_pmc_address_uint8(x, pmc_adr(kTypeG, 0), 1); }},
        {"pmc_write_pmc_address_bit", [](uint16_t x) { return pmc_write_pmc_address_bit(x, pmc_adr(kTypeG, 0, 1), 1); }},
        {"pmc_read_vio_address_uint32", [](uint16_t x) { uint32_t v; return pmc_read_vio_address_uint32(x, vio_adr(2, 0), &v); }},
        {"pmc_read_vio_address_uint16", [](uint16_t x) { uint16_t v; return pmc_read_vio_address_uint16(x, vio_adr(2, 0), &v); }},
        {"pmc_read_vio_address_uint8", [](uint16_t x) { uint8_t v; return pmc_read_vio_address_uint8(x, vio_adr(2, 0), &v); }},
        {"pmc_read_vio_address_bit", [](uint16_t x) { uint8_t v; return pmc_read_vio_address_bit(x, vio_adr(2, 0, 1), &v); }},
        {"pmc_write_vio_address_uint32", [](uint16_t x) { return pmc_write_vio_address_uint32(x, vio_adr(2, 0), 1); }},
        {"pmc_write_vio_address_uint16", [](uint16_t x) { return pmc_write_vio_address_uint16(x, vio_adr(2, 0), 1); }},
        {"pmc_write_vio_address_uint8", [](uint16_t x) { return pmc_write_vio_address_uint8(x, vio_adr(2, 0), 1); }},
        {"pmc_write_vio_address_bit", [](uint16_t x) { return pmc_write_vio_address_bit(x, vio_adr(2, 0, 1), 1); }},
        {"pmc_select_pmc", [](uint16_t x) { return pmc_select_pmc(x, 1); }},
        {"pmc_select_pmc_unit", [](uint16_t x) { return pmc_select_pmc_unit(x, 1); }},
        {"pmc_get_current_pmc", [](uint16_t x) { uint32_t v; return pmc_get_current_pmc(x, &v); }},
        {"pmc_get_current_pmc_unit", [](uint16_t x) { uint32_t v; return pmc_get_current_pmc_unit(x, &v); }},
        {"pmc_get_number_of_pmc", [](uint16_t x) { uint32_t v; return pmc_get_number_of_pmc(x, &v); }},
        {"pmc_get_unit_type", [](uint16_t x) { uint32_t v; return pmc_get_unit_type(x, -1, &v); }},
        {"pmc_search_unit_type", [](uint16_t x) { uint32_t v; return pmc_search_unit_type(x, 1, &v); }},
        {"pmc_get_pmc_unit_types", [](uint16_t x) { uint32_t t[4]; int32_t n = 4; return pmc_get_pmc_unit_types(x, t, &n); }},
        {"pmc_set_language", [](uint16_t x) { return pmc_set_language(x, 2); }},
        {"pmc_getdtailerr", [](uint16_t x) { PmcDetailError e; return pmc_getdtailerr(x, &e); }},
        {"pmc_read_pmc_software_version", [](uint16_t x) { PmcSoftwareVersion v; return pmc_read_pmc_software_version(x, &v); }},
        {"pmc_rdalmmsg", [](uint16_t x) { int16_t n = 2, s = 0; char t[256]; return pmc_rdalmmsg(x, 1, &n, &s, t); }},
        {"pmc_get_alarm_status", [](uint16_t x) { uint32_t v; return pmc_get_alarm_status(x, -1, &v); }},
        {"pmc_get_available_io_connection", [](uint16_t x) { uint32_t a, b, c; return pmc_get_available_io_connection(x, &a, &b, &c); }},
        {"pmc_get_io_device_id", [](uint16_t x) { uint32_t ids[4]; int32_t n = 4; return pmc_get_io_device_id(x, 0, &n, ids); }},
        {"pmc_read_actual_io_assignment_data", [](uint16_t x) {
             ActualIoPosition p{};
             ActualIoRequest r{&p, 0};
             // Left uninitialised because these entries are only there to be filled; the list's
             // count of 3 must not exceed this array.
             ActualIoEntry e[3];
             ActualIoList l{3, e};
             return pmc_read_actual_io_assignment_data(x, &r, &l);
         }},
        {"pmc_read_actual_io_assignment_data_by_address", [](uint16_t x) {
             // Zeroed, unlike the entries above, so that anything the call reads from them as
             // input has a known value.
             ActualIoEntry e[2] = {};
             ActualIoList l{2, e};
             return pmc_read_actual_io_assignment_data_by_address(x, &l);
         }},
        {"pmc_get_instruction_set_version", [](uint16_t x) { PmcInstructionSetVersion v; return pmc_get_instruction_set_version(x, &v); }},
        {"pmc_get_common_memory_group", [](uint16_t x) { uint32_t v; return pmc_get_common_memory_group(x, -1, &v); }},
    };
    testsupport::SweepOptions options;
    // A run cut off by a fault may leave its request waiting in the window. Having the server
    // answer node 0 at once keeps that request from disturbing the run that follows.
    options.reset = [&] { server.answer_now(ctrl(), 0); };
    for (const Export& e : exports) {
        // One test covers the whole table, so the trace is what tells which export a failure
        // inside the sweep belongs to.
        SCOPED_TRACE(e.name);
        testsupport::link_fault_sweep(*lib, e.run, options);
    }
}

}  // namespace
