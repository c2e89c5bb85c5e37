// The harnesses' own checks must fire: each case runs in a child process,
// breaks one property on purpose, and must end in the finding that names it
// (fz::finding aborts). Run by scripts/run-fuzz.sh before any harness.
//
//   fuzz_support_checks          every case
//   fuzz_support_checks NAME     one case, in this process (for a debugger)
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/selftest/cases.h"
#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/landed.h"
#include "fuzz/support/roundtrip.h"
#include "nclink_cnc.h"
#include "nclink_macros.h"
#include "nclink_offsets.h"
#include "nclink_pmc.h"
#include "nclink_sampling.h"
#include "nclink_settings.h"
#include "sim/macro_sim.h"
#include "sim/model.h"
#include "sim/program_store.h"
#include "sim/standard_node.h"
#include "sim/tool_offset_sim.h"
#include "src/display/display.h"
#include "src/display/display_entries.h"
#include "src/frame/guard.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"

namespace {

// A request as the library would write it, straight onto the link: command,
// element type and count, then the request toggle.
void post_raw(fz::World& w, uint32_t cls, uint32_t index, uint16_t command, uint16_t type, int16_t count) {
    sim::NodeSim& n = w.ctrl.nodes[0];
    const uint32_t base = cls * n.mailboxes.class_stride + index * n.mailboxes.mailbox_stride;
    auto put16 = [&](uint32_t at, uint16_t v) {
        // A 16-bit link transfer carries a controller word in host order.
        w.ctrl.serve_write(sim::link_address(sim::kMailboxSpace, base + at), 0, &v, 2);
    };
    put16(frame::kMbCommand, command);
    put16(frame::kMbType, type);
    put16(frame::kMbCount, static_cast<uint16_t>(count));
    const uint8_t toggle = static_cast<uint8_t>(n.peek(sim::kMailboxSpace, base + frame::kMbAnswerToggle) ^ 1u);
    // Link byte a is controller byte a ^ 1.
    w.ctrl.serve_write(sim::link_address(sim::kMailboxSpace, (base + frame::kMbRequestToggle) ^ 1u), 0, &toggle, 1);
}

// A PMC range write that swaps the bytes of each word or long it sends and a
// read that swaps them back alike: G0 to G7 of path 1 as words or longs.
void pmc_swapped_alike(uint16_t type) {
    uint16_t handle = 0;
    if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x35 + 0x4B * i);
    FuzzedDataProvider in(bytes.data(), bytes.size());
    fz::Trip trip(in, handle);
    static uint16_t width = 0;
    width = type == 1 ? 2 : 4;
    static uint16_t data_type = 0;
    data_type = type;
    auto swap = [](PmcRangeRecord* r) {
        for (uint16_t i = 0; i < 8 / width; ++i) {
            if (width == 2) r->u.wData[i] = __builtin_bswap16(r->u.wData[i]);
            else r->u.dwData[i] = __builtin_bswap32(r->u.dwData[i]);
        }
    };
    trip.run(
        "a PMC write that swaps its values' bytes",
        [&swap](fz::Trip& t) -> int32_t {
            auto* r = t.buf<PmcRangeRecord>(4);
            t.fixed(4, 0, 8);
            for (uint16_t i = 0; i < 8; i = static_cast<uint16_t>(i + width)) {
                t.field(4, 8 + i, width, 0, width == 4 ? 0xFFFFFFFFll : 0xFFFF);
            }
            if (t.writing()) {
                PmcRangeRecord sent = *r;
                swap(&sent);
                return pmc_wrpmcrng(t.h(), 16, &sent);
            }
            const int16_t result = pmc_rdpmcrng(t.h(), 0, data_type, 0, 7, 16, r);
            swap(r);
            return result;
        },
        fz::landed_pmc_range);
}

using selftest::Case;

const std::vector<Case>& listed_cases() {
    static const std::vector<Case> all = {
        {"overrun past a stated count", "wrote past the end of buffer 0",
         [] {
             // A row's buffer holds exactly the records its count states;
             // the export writes one more.
             uint8_t bytes[64] = {};
             FuzzedDataProvider in(bytes, sizeof bytes);
             fz::Arena arena;
             fz::Call call{in, arena, 0};
             const int16_t count = 3;
             int32_t* records = call.outn<int32_t>(static_cast<size_t>(count));
             for (int16_t i = 0; i <= count; ++i) records[i] = i;
             arena.check("an export writing count + 1 records");
         }},
        {"request past a mailbox's room", "past the mailbox's",
         [] {
             fz::World& w = fz::world();
             fz::tick();
             std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
             // 9,000 bytes: more than a mailbox holds from +64 on.
             post_raw(w, 0, 1, 0x0011, frame::kPayloadBytes, 9000);
             w.ctrl.nodes[0].mailboxes.answer_all(w.ctrl.nodes[0]);
             fz::expect_strict("a raw request");
         }},
        {"a write past a mailbox", "runs past the mailbox's",
         [] {
             fz::World& w = fz::world();
             fz::tick();
             sim::NodeSim& n = w.ctrl.nodes[0];
             const uint32_t end = n.mailboxes.mailbox_stride;  // mailbox 0.0 ends here
             std::vector<uint8_t> bytes(32, 0);
             w.ctrl.serve_write(sim::link_address(sim::kMailboxSpace, end - 16), 0, bytes.data(), 32);
             fz::expect_strict("a raw write");
         }},
        {"a write outside every data table", "lies in no data table",
         [] {
             fz::World& w = fz::world();
             fz::tick();
             const uint32_t v = 0;
             // The directory itself: no data table lies there.
             w.ctrl.serve_write(sim::link_address(sim::kDirectorySpace, 64), 0, &v, 4);
             fz::expect_strict("a raw write");
         }},
        {"a loop of 20,000 exchanges in one call", "virtual time",
         [] {
             fz::world();
             // A handle of this process's thread (the keeper is the parent's).
             uint16_t handle = 0;
             if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
             LibHandle* h = frame::lookup_lib_handle(handle);
             fz::TimeBound bound("a call that loops over the link");
             for (int k = 0; k < 20000; ++k) {
                 frame::MailboxRequest r = frame::make_request(0, 0x0011, 0, 0, frame::kPayloadU32, 0);
                 uint8_t payload[64] = {};
                 frame::exchange_request(h, &r, payload, sizeof payload);
             }
             bound.check();
         }},
        {"a mailbox mutex left held", "mailbox mutex holds 0->1",
         [] {
             fz::world();
             uint16_t handle = 0;
             if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
             const fz::Holdings before = fz::holdings();
             LibHandle* h = frame::lookup_lib_handle(handle);
             if (frame::lock_mailbox(h, 1, 0, 1) != 0) fz::finding("(the mailbox mutex could not be taken)");
             fz::expect_holdings(before, "a call that keeps its mailbox locked");
         }},
        {"a write whose read back differs", "the read back differs",
         [] {
             // A pair whose write keeps only the low half of the value.
             static int32_t kept = 5;
             std::vector<uint8_t> bytes(64, 0xFF);
             FuzzedDataProvider in(bytes.data(), bytes.size());
             fz::Trip trip(in, 0);
             trip.run("a write that drops the high half", [](fz::Trip& t) -> int32_t {
                 auto* v = t.buf<int32_t>(0);
                 t.field(0, 0, 4, 0x10000, 0x7FFFFFFF);
                 if (t.writing()) kept = *v & 0xFFFF;
                 else *v = kept;
                 return 0;
             });
         }},
        {"a value stored in the wrong byte order", "the controller holds",
         [] {
             // A write that stores a macro variable's double in host order,
             // and a read that undoes it alike: the read back is whole, what
             // the controller holds is not.
             fz::World& w = fz::world();
             uint16_t handle = 0;
             if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
             static MacroValueRecord kept{150, 0, 1, 0};
             std::vector<uint8_t> bytes(64, 0xFF);
             FuzzedDataProvider in(bytes.data(), bytes.size());
             fz::Trip trip(in, handle);
             static fz::World* world = &w;
             trip.run(
                 "a write that swaps the value's bytes",
                 [](fz::Trip& t) -> int32_t {
                     t.range<int16_t>(0, 150, 150);  // the number, on path 1 (slot 2)
                     t.range<int16_t>(2, 1, 1);
                     auto* r = t.buf<MacroValueRecord>(1);
                     t.fixed(1, 0, 4);
                     t.scaled(1, 4, 1, 8, 2);
                     if (!t.writing()) {
                         *r = kept;
                         return 0;
                     }
                     kept = *r;
                     const double v = r->iValue / std::pow(10.0, r->wDecimals);
                     uint64_t bits;
                     std::memcpy(&bits, &v, 8);
                     bits = __builtin_bswap64(bits);
                     double swapped;
                     std::memcpy(&swapped, &bits, 8);
                     std::lock_guard<std::recursive_mutex> lock(world->ctrl.mu);
                     sim::put_macro(world->ctrl.nodes[0], *sim::machine_macros(*world->machine), 150, swapped);
                     return 0;
                 },
                 fz::landed_macro);
         }},
        {"a tool offset stored in the wrong byte order", "the controller holds",
         [] {
             // A write that stores the offset with its bytes swapped; the
             // read gives back what was written.
             uint16_t handle = 0;
             if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
             static TofsRecord kept{1, 1, 0x12345};  // held when the input changes nothing
             std::vector<uint8_t> bytes(64);
             for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x35 + 0x4B * i);
             FuzzedDataProvider in(bytes.data(), bytes.size());
             fz::Trip trip(in, handle);
             trip.run(
                 "a write that swaps the offset's bytes",
                 [](fz::Trip& t) -> int32_t {
                     t.range<int16_t>(0, 1, 1);  // number 1, legacy type 1 (column 1), path 1
                     t.range<int16_t>(1, 1, 1);
                     t.range<int16_t>(3, 1, 1);
                     auto* r = t.buf<TofsRecord>(2);
                     t.fixed(2, 0, 4);
                     t.field(2, 4, 4, 1, 9999999);
                     if (!t.writing()) {
                         *r = kept;
                         return 0;
                     }
                     kept = *r;
                     fz::World& w = fz::world();
                     std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
                     const auto swapped = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(r->iValue)));
                     sim::put_tool_offset(w.ctrl.nodes[0], *sim::machine_tool_offsets(*w.machine), 0, 1, 1, swapped);
                     return 0;
                 },
                 fz::landed_tool_offset);
         }},
        {"a PMC word stored in the wrong byte order", "the controller holds",
         [] { pmc_swapped_alike(1); }},
        {"a PMC long stored in the wrong byte order", "the controller holds",
         [] { pmc_swapped_alike(2); }},
        {"a result outside the documented ones", "outside the documented results",
         [] { fz::expect_documented("an export giving -50", -50); }},
        // 10 is a documented code, but no position reader gives it.
        {"a result outside its export's list", "cnc_absolute gave 10, outside its export's results",
         [] { fz::expect_documented("cnc_absolute", 10); }},
        {"a display byte count past its entry's most", "outside [0, 6144]",
         [] { fz::display_result("display_read_stream", 6146, 0, 6144); }},
        // Both work areas up, then a "row" on area 0 that sets area 1's
        // field or collects the stop area 1 posted. (Picks come from the
        // input's end: area 1, area 0, then the row's area 0.)
        {"one work area's display field set by the other's row", "on work area 0 changed work area 1's file open",
         [] {
             static const uint8_t picks[] = {0, 0, 1};
             FuzzedDataProvider in(picks, sizeof picks);
             auto* one = reinterpret_cast<LibHandle*>(fz::work_area(in, false));
             fz::work_area(in, false);
             const fz::DisplayAreas before = fz::display_areas();
             fz::work_area(in, false);
             one->DisplayFileOpen ^= 1;
             fz::check_display_areas(before, "a display row");
         }},
        {"a stop one work area posted taken by the other's row", "on work area 0 took the stop work area 1 posted",
         [] {
             static const uint8_t picks[] = {0, 0, 1};
             FuzzedDataProvider in(picks, sizeof picks);
             auto* one = reinterpret_cast<LibHandle*>(fz::work_area(in, false));
             fz::work_area(in, false);
             // A stop counts while its area keeps the mailbox as the node's
             // reservation, with the mutex held.
             MailboxReservation& res = one->pNodeContext->Reservations[1][0];
             frame::lock_mailbox(one, 1, 0, 0);
             res = MailboxReservation{one, 0x104B, 1, 0, 0, nullptr, 0};
             gateway::display::posted_stop() = gateway::display::PostedStop{one, one->wNode, 1, {}};
             const fz::DisplayAreas before = fz::display_areas();
             fz::work_area(in, false);
             res = MailboxReservation{};
             frame::unlock_mailbox(one, 1, 0);
             gateway::display::posted_stop() = gateway::display::PostedStop{};
             fz::check_display_areas(before, "a display row");
         }},
    };
    return all;
}

// The listed cases, then those the other files added.
std::vector<Case> cases() {
    std::vector<Case> all = listed_cases();
    for (const Case& c : selftest::added_cases()) all.push_back(c);
    return all;
}

bool run_in_child(const Case& c) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        c.run();
        _exit(0);  // no finding
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    const bool named = text.find("==FINDING==") != std::string::npos && text.find(c.expect) != std::string::npos;
    std::printf("%s  %s\n", aborted && named ? "fires " : "SILENT", c.name);
    if (!(aborted && named)) std::printf("    (wanted a finding with \"%s\"; the child said:)\n%s\n", c.expect, text.c_str());
    return aborted && named;
}

// The display emulation's 27 entries are rows of the call table, and the
// machine answers their open on the rows' work area.
bool display_rows_ok() {
    size_t n = 0;
    const fz::CallRow* rows = fz::call_rows(&n);
    for (const fz::Family& f : fz::call_families()) {
        if (std::strcmp(f.name, "display") != 0) continue;
        const fz::CallRow* open = nullptr;
        for (size_t i = f.first; i < f.end && i < n; ++i) {
            if (std::strcmp(rows[i].name, "display_open") == 0) open = &rows[i];
        }
        int32_t r = -1;
        if (open != nullptr) {
            static const uint8_t none = 0;
            FuzzedDataProvider in(&none, 0);
            fz::Arena arena;
            fz::Call call{in, arena, 0};
            r = open->run(call);
            fz::close_work_area();
        }
        const bool ok = f.end - f.first == 27 && r == 0;
        std::printf("%s  the display rows: %zu of 27, their open gave %d\n", ok ? "holds " : "BROKEN", f.end - f.first, r);
        return ok;
    }
    std::printf("BROKEN  the call table has no display family\n");
    return false;
}

// An input that opened the emulation, started it and closed it leaves the
// next one the emulation as a process starts with it: not closed, no area.
bool display_reset_ok() {
    static const uint8_t picks[] = {0, 1, 0};  // area 0, the machine's answers
    FuzzedDataProvider in(picks, sizeof picks);
    GatewayWorkArea* w = fz::work_area(in, true);
    uint16_t err = 0;
    const int32_t started = gateway::display::display_start(w, nullptr, &err, 0);
    const int32_t closed = gateway::display::display_close(w, &err, 0);
    const uint32_t closed_flag = gateway::display::display_closed();
    fz::close_work_area();
    const gateway::display::DisplayEmulationState& s = gateway::display::state();
    const bool ok = started == 0 && closed == 0 && closed_flag != 0 && gateway::display::display_closed() == 0 &&
                    s.areaFound == 0 && s.runState == 0 && s.started == 0;
    std::printf("%s  the display emulation starts each input as a process does: start %d, close %d, closed flag %u "
                "then %u, area found %u, run state %u\n",
                ok ? "holds " : "BROKEN", started, closed, closed_flag, gateway::display::display_closed(), s.areaFound,
                s.runState);
    return ok;
}

// Every row of the call table has its export's results, and the table's
// own codes pass.
bool result_rows_ok() {
    size_t n = 0;
    const fz::CallRow* rows = fz::call_rows(&n);
    std::string missing;
    for (size_t i = 0; i < n; ++i) {
        if (fz::export_results(rows[i].name) == nullptr) missing += std::string(" ") + rows[i].name;
    }
    const bool own = fz::export_result("cnc_absolute", 4) && fz::export_result("eth_init's err", -8);
    const bool ok = missing.empty() && own;
    std::printf("%s  every call row has its results%s%s\n", ok ? "holds " : "BROKEN", missing.empty() ? "" : "; not:",
                missing.c_str());
    return ok;
}

// The call table calls every export but the ones the harnesses drive
// themselves: the handle's life, the PMC work areas and mutex on a
// LibHandle, the gateway session and the PMC callback.
bool every_export_called() {
    size_t n = 0;
    const fz::CallRow* rows = fz::call_rows(&n);
    std::set<std::string> called;
    for (size_t i = 0; i < n; ++i) called.insert(rows[i].name);
    static const std::set<std::string> kDriven = {
        "cnc_allclibhndl", "cnc_allclibhndl2", "cnc_freelibhndl", "pmc_initialize_handle_work_area",
        "pmc_initialize_node_work_area", "pmc_release_node_work_area", "pmc_notify_handle_close",
        "pmc_initialize_node_mutex", "pmc_delete_node_mutex", "pmc_giveout_node_mutex", "PmcProcessCB"};
    std::ifstream list(NCL_EXPORTS_FILE);
    std::string name, missing;
    size_t exports = 0;
    while (std::getline(list, name)) {
        if (name.empty() || name[0] == '#') continue;
        ++exports;
        if (called.count(name) == 0 && kDriven.count(name) == 0 && name.rfind("eth_", 0) != 0) missing += " " + name;
    }
    const bool ok = exports > 0 && missing.empty();
    std::printf("%s  every export has a call row (%zu exports)%s%s\n", ok ? "holds " : "BROKEN", exports,
                missing.empty() ? "" : "; not:", missing.c_str());
    return ok;
}

// What one input leaves (a parameter written, a sampling set-up, a byte
// of controller memory, a program stored) is gone when the next begins.
bool baseline_ok() {
    fz::World& w = fz::world();
    fz::set_baseline();
    constexpr int16_t kParam = sim::machine_data::kWordParam;
    const SamplingChannelSetting channel = {1, 1, 0, 100, 0x0400, 7};
    uint16_t multiples[8] = {};
    sim::NodeSim& n = w.ctrl.nodes[0];
    const uint32_t byte_at = n.mailboxes.class_stride * 4 + 10;  // past the mailboxes: nothing there
    auto param = [](uint16_t h) {
        ParamDataRecord r{};
        return cnc_rdparam(h, kParam, 0, 6, &r) == 0 ? r.u.wValues[0] : -1;
    };
    auto look = [&](int16_t* value, int16_t* start, uint8_t* byte, size_t* programs) {
        fz::tick();
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) fz::finding("(no handle)");
        *value = param(h);
        *start = cnc_sdstartsmpl(h, 1, 0, multiples);
        if (*start == 0) cnc_sdcancelsmpl(h);
        cnc_freelibhndl(h);
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        *byte = n.peek(sim::kMailboxSpace, byte_at);
        *programs = sim::program_store(n).programs[0].size();
    };
    int16_t value0 = 0, start0 = 0;
    uint8_t byte0 = 0;
    size_t programs0 = 0;
    look(&value0, &start0, &byte0, &programs0);
    {
        // An input that changes all four.
        fz::tick();
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) fz::finding("(no handle)");
        ParamDataRecord r{};
        r.wNumber = kParam;
        r.u.wValues[0] = static_cast<int16_t>(value0 + 1);
        const int16_t wrote = cnc_wrparam(h, 6, &r);
        const int16_t set = cnc_sdsetchnl(h, 1, &channel);
        const int16_t changed = param(h);
        cnc_freelibhndl(h);
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        n.poke(sim::kMailboxSpace, byte_at, static_cast<uint8_t>(byte0 ^ 0x5A));
        sim::program_store(n).add_program(0, 4321, "LEFT BEHIND");
        if (wrote != 0 || set != 0 || changed != value0 + 1) {
            std::printf("BROKEN  the baseline check's input: write %d, set-up %d, read back %d\n", wrote, set, changed);
            return false;
        }
    }
    int16_t value1 = 0, start1 = 0;
    uint8_t byte1 = 0;
    size_t programs1 = 0;
    look(&value1, &start1, &byte1, &programs1);
    const bool ok = value1 == value0 && start1 == start0 && byte1 == byte0 && programs1 == programs0;
    std::printf("%s  the next input starts from the baseline: parameter %d (was %d), a start without set-up %d (%d), "
                "memory byte %u (%u), programs %zu (%zu)\n",
                ok ? "holds " : "BROKEN", value1, value0, start1, start0, byte1, byte0, programs1, programs0);
    return ok;
}

}  // namespace

std::vector<Case>& selftest::added_cases() {
    static std::vector<Case> cases;
    return cases;
}

int main(int argc, char** argv) {
    if (argc > 1) {
        for (const Case& c : cases()) {
            if (std::strcmp(c.name, argv[1]) == 0) c.run();
        }
        return 0;
    }
    fz::world();  // every child shares the machine built once here
    int silent = 0;
    for (const Case& c : cases()) silent += run_in_child(c) ? 0 : 1;
    silent += display_rows_ok() ? 0 : 1;
    silent += display_reset_ok() ? 0 : 1;
    silent += result_rows_ok() ? 0 : 1;
    silent += every_export_called() ? 0 : 1;
    silent += baseline_ok() ? 0 : 1;
    std::printf("%s\n", silent == 0 ? "every check fires" : "some checks do not fire");
    return silent == 0 ? 0 : 1;
}
