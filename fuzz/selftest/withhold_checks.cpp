// The adversary's ways to outlast the library: an answer it withholds, a
// controller that hangs past the cancel, busy answers kept once the input has
// ended, a PMC reply withheld. The honest library ends each call within its
// time bound (those cases end in a closing finding of their own, so that a
// time bound that fires first is told apart); a loop without a limit does not.
#include <cstring>
#include <vector>

#include "fuzz/selftest/cases.h"
#include "fuzz/support/fuzz_support.h"
#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "sim/pmc_sim.h"
#include "src/frame/guard.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"

namespace {

// The input's answer choices are read from its end: the last byte is the
// first answer's choice byte, the one before it the byte bit 64 asks for.
// 0xC0: no field changed, an outlasting choice follows, kept afterwards.
std::vector<uint8_t> lasting_input(uint8_t choice) { return {choice, 0xC0}; }
constexpr uint8_t kWithhold = 0xC0, kHang = 0xC1, kBusy31 = 0xC2;

LibHandle* own_handle() {
    fz::world();
    uint16_t handle = 0;
    if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
    return frame::lookup_lib_handle(handle);
}

int16_t exchange(LibHandle* h) {
    frame::MailboxRequest r = frame::make_request(0, 0x0011, 0, 0, frame::kPayloadU32, 0);
    uint8_t payload[64] = {};
    return frame::exchange_request(h, &r, payload, sizeof payload);
}

// The toggles of mailbox 0 of class 0 on node 0.
bool answered(fz::World& w) {
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    sim::NodeSim& n = w.ctrl.nodes[0];
    return n.peek(sim::kMailboxSpace, frame::kMbAnswerToggle) == n.peek(sim::kMailboxSpace, frame::kMbRequestToggle);
}

const selftest::CaseList kCases({
    {"an exchange under a withheld answer ends in time", "ended within its bound",
     [] {
         fz::World& w = fz::world();
         LibHandle* h = own_handle();
         const fz::Holdings before = fz::holdings();
         const std::vector<uint8_t> bytes = lasting_input(kWithhold);
         FuzzedDataProvider in(bytes.data(), bytes.size());
         sim::Adversary adversary = fz::input_adversary(in);
         sim::set_adversary(&adversary);
         const uint64_t cancels = w.ctrl.nodes[0].mailboxes.counters(0, 0).cancels;
         int16_t first = 0, second = 0;
         {
             fz::TimeBound bound("an exchange under a withheld answer");
             first = exchange(h);
             bound.check();
         }
         {
             // The cancelled request was answered: the mailbox is free again.
             fz::TimeBound bound("the next exchange");
             second = exchange(h);
             bound.check();
         }
         sim::set_adversary(nullptr);
         if (first != -1 || second != -1) fz::finding("(the exchanges gave %d and %d, not -1)", first, second);
         if (w.ctrl.nodes[0].mailboxes.counters(0, 0).cancels != cancels + 2) fz::finding("(no cancel was posted)");
         if (!answered(w)) fz::finding("(the cancelled request was left unanswered)");
         fz::expect_holdings(before, "an exchange that timed out");
         fz::finding("the exchange ended within its bound");
     }},
    {"a hung controller: the answer toggle stays unset", "toggle stays unset, ended within its bound",
     [] {
         fz::World& w = fz::world();
         LibHandle* h = own_handle();
         const fz::Holdings before = fz::holdings();
         const std::vector<uint8_t> bytes = lasting_input(kHang);
         FuzzedDataProvider in(bytes.data(), bytes.size());
         sim::Adversary adversary = fz::input_adversary(in);
         sim::set_adversary(&adversary);
         int16_t first = 0, second = 0;
         {
             fz::TimeBound bound("an exchange with a hung controller");
             first = exchange(h);
             // The mailbox is still posted: the next one is refused at once.
             second = exchange(h);
             bound.check();
         }
         sim::set_adversary(nullptr);
         if (first != -1 || second != -1) fz::finding("(the exchanges gave %d and %d, not -1)", first, second);
         fz::expect_holdings(before, "an exchange that timed out on a hung controller");
         if (!answered(w)) fz::finding("the answer toggle stays unset, ended within its bound");
     }},
    {"a loop that retries busy answers without a limit", "virtual time",
     [] {
         LibHandle* h = own_handle();
         const std::vector<uint8_t> bytes = lasting_input(kBusy31);
         FuzzedDataProvider in(bytes.data(), bytes.size());
         sim::Adversary adversary = fz::input_adversary(in);
         sim::set_adversary(&adversary);
         fz::TimeBound bound("a loop that waits for the controller to stop being busy");
         while (exchange(h) == -1) {
         }
         bound.check();
     }},
    {"a loop that retries a kept call-again status without a limit", "virtual time",
     [] {
         LibHandle* h = own_handle();
         // From the end: the choice byte (a status, an outlasting choice,
         // kept), the status pick (from the list: its tenth, 10), then 0xA0:
         // answer with that status.
         const std::vector<uint8_t> bytes = {0xA0, 9, 1, 0xC1};
         FuzzedDataProvider in(bytes.data(), bytes.size());
         sim::Adversary adversary = fz::input_adversary(in);
         sim::set_adversary(&adversary);
         fz::TimeBound bound("a loop that calls again while the controller says so");
         const int16_t again = exchange(h);
         if (again == 0) fz::finding("(the kept status was not answered)");
         while (exchange(h) == again) {
         }
         bound.check();
     }},
    {"a PMC call under a withheld reply ends in time", "ended within its bound",
     [] {
         fz::world();
         uint16_t handle = 0;
         if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
         const fz::Holdings before = fz::holdings();
         // The reply's choice byte: bit 16 asks for one more byte (0xC0 or
         // more withholds), bit 32 keeps the withholding.
         const std::vector<uint8_t> bytes = {0xC0, 0x30};
         FuzzedDataProvider in(bytes.data(), bytes.size());
         sim::Adversary adversary = fz::input_adversary(in);
         sim::set_adversary(&adversary);
         PmcScanTime scan{};
         int16_t r = 0;
         {
             fz::TimeBound bound("pmc_read_scan_time under a withheld reply");
             r = pmc_read_scan_time(handle, &scan);
             bound.check();
         }
         sim::set_adversary(nullptr);
         if (r != -1) fz::finding("(pmc_read_scan_time gave %d, not -1)", r);
         fz::expect_holdings(before, "a PMC call that timed out");
         fz::finding("the PMC call ended within its bound");
     }},
});

}  // namespace
