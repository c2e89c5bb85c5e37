// Every export of the address texts, attributes and logical operations
// through the link-fault sweep.
#include <gtest/gtest.h>

#include <functional>

#include "tests/pmc/address_fixture.h"

namespace {

using namespace pmctest;

// Runs a table of library calls, one small lambda per export, through the shared link-fault sweep.
// The test first stocks the model with the data that the scoped parse and the instruction monitor
// ask for, then builds the table, then hands each entry to the sweep together with one reset hook.
// The lambdas keep their buffers on their own stack and capture nothing, so runs share no results;
// what they do share is the fixture's model and server.
class AddressSweepTest : public AddressTest {};

TEST_F(AddressSweepTest, EveryExportGivesALinkErrorWhereverTheLinkFails) {
    // The scoped parse and the monitor query answer 6 for a name or kind that the model does not
    // hold. With "ABC" and kind 3 present, a refusal cannot hide the link error that the sweep
    // looks for.
    model.scoped["ABC"] = {1, 2, 3, 4};
    model.monitor[3] = {};
    using Run = std::function<int16_t(uint16_t)>;
    // The name serves the failure trace; the function gets the handle from the sweep rather than
    // the fixture's own one, so the sweep decides which connection a run uses.
    struct Export {
        const char* name;
        Run run;
    };
    // The text buffers hold 17 bytes, room for the longest text: prefix 2, letter 1, ten digits
    // and a three-byte bit glyph make 16, plus the zero byte.
    const Export exports[] = {
        {"pmc_convert_pmc_address_to_string", [](uint16_t x) { char t[17]; return pmc_convert_pmc_address_to_string(x, adr(kAtP, 150), 0, 0, 1, t); }},
        {"pmc_convert_vio_address_to_string", [](uint16_t x) { char t[17]; return pmc_convert_vio_address_to_string(x, vadr(3, 5), 1, 0, 0, 1, t); }},
        {"pmc_convert_pmc_address_to_sync", [](uint16_t x) { uint32_t s; return pmc_convert_pmc_address_to_sync(x, adr(kAtX, 5), &s); }},
        {"pmc_convert_pmc_address_from_sync", [](uint16_t x) { uint32_t s; return pmc_convert_pmc_address_from_sync(x, adr(kAtV, 5), &s); }},
        {"pmc_convert_vio_address_to_sync", [](uint16_t x) { uint32_t s; return pmc_convert_vio_address_to_sync(x, vadr(1, 5), &s); }},
        {"pmc_convert_vio_address_from_sync", [](uint16_t x) { uint32_t s; return pmc_convert_vio_address_from_sync(x, vadr(3, 5), &s); }},
        {"pmc_parse_string_into_pmc_address", [](uint16_t x) { uint32_t a; uint8_t f; return pmc_parse_string_into_pmc_address(x, "1:X10.3", &a, &f); }},
        {"pmc_parse_string_into_scoped_pmc_address", [](uint16_t x) {
             // The scope is input as well as output, since its value goes out with the request, so
             // it needs a value before the call. The other three words are results and may start
             // unset.
             uint32_t s = 0, a, b, c;
             return pmc_parse_string_into_scoped_pmc_address(x, &s, "ABC", &a, &b, &c, 0);
         }},
        {"pmc_is_writable_pmc_address", [](uint16_t x) { return pmc_is_writable_pmc_address(x, adr(kAtR, 1)); }},
        {"pmc_is_bit_accessible_pmc_address", [](uint16_t x) { return pmc_is_bit_accessible_pmc_address(x, adr(kAtR, 1)); }},
        {"pmc_is_visible_pmc_address", [](uint16_t x) { return pmc_is_visible_pmc_address(x, adr(kAtR, 1)); }},
        {"pmc_is_effective_pmc_address", [](uint16_t x) { return pmc_is_effective_pmc_address(x, adr(kAtR, 1)); }},
        {"pmc_convert_address_pmc_to_vio", [](uint16_t x) { uint32_t v, p; return pmc_convert_address_pmc_to_vio(x, adr(kAtX, 1), &v, &p); }},
        {"pmc_convret_address_vio_to_pmc", [](uint16_t x) { uint32_t a; return pmc_convret_address_vio_to_pmc(x, vadr(1, 1), -1, &a); }},
        {"pmc_logical_or_pmc_address_uint8", [](uint16_t x) { uint8_t b; return pmc_logical_or_pmc_address_uint8(x, adr(kAtR, 1), 0x81, &b); }},
        {"pmc_logical_and_pmc_address_uint8", [](uint16_t x) { uint8_t b; return pmc_logical_and_pmc_address_uint8(x, adr(kAtR, 1), 0x7E, &b); }},
        {"pmc_logical_xor_pmc_address_uint8", [](uint16_t x) { uint8_t b; return pmc_logical_xor_pmc_address_uint8(x, adr(kAtR, 1), 0x81, &b); }},
        {"pmc_logical_or_vio_address_uint8", [](uint16_t x) { uint8_t b; return pmc_logical_or_vio_address_uint8(x, vadr(2, 1), 0x81, &b); }},
        {"pmc_logical_and_vio_address_uint8", [](uint16_t x) { uint8_t b; return pmc_logical_and_vio_address_uint8(x, vadr(2, 1), 0x7E, &b); }},
        {"pmc_logical_xor_vio_address_uint8", [](uint16_t x) { uint8_t b; return pmc_logical_xor_vio_address_uint8(x, vadr(2, 1), 0x81, &b); }},
        {"pmc_read_instruction_monitor_status", [](uint16_t x) {
             uint8_t rq[12] = {}, st[12];
             return pmc_read_instruction_monitor_status(x, 3, rq, st);
         }},
        {"pmc_get_pmc_address_map", [](uint16_t x) { PmcAreaRecord r; return pmc_get_pmc_address_map(x, 1, 'R', 1, &r); }},
        {"pmc_set_timer_type", [](uint16_t x) { const int16_t t[2] = {1, 2}; return pmc_set_timer_type(x, 1, 2, t); }},
        {"pmc_get_timer_type", [](uint16_t x) { int16_t t[2]; return pmc_get_timer_type(x, 1, 2, t); }},
        {"pmc_getpmcptr", [](uint16_t x) { PmcPtrRecord r; return pmc_getpmcptr(x, 5, 0, 4, &r); }},
    };
    testsupport::SweepOptions options;
    // Puts window 0 back to answering at once, the counterpart of leave_pending, so that a window
    // left pending by one run does not spoil the next.
    options.reset = [&] { server.answer_now(ctrl(), 0); };
    for (const Export& e : exports) {
        // The sweep makes many calls from one place, so without the name a failure would not tell
        // which export it belongs to.
        SCOPED_TRACE(e.name);
        testsupport::link_fault_sweep(*lib, e.run, options);
    }
}

}  // namespace
