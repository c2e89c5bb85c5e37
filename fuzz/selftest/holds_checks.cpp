// The check of what stays held after each call: it fires on calls broken on
// purpose (a failed call that keeps a mailbox's mutex or its reservation, a
// transfer's end that succeeds, or a stream's end that is refused, and keeps
// what the start took, a busy result from a mailbox that nobody held), and
// stays silent over an honest download with a call of another family inside it.
#include "fuzz/selftest/cases.h"
#include "fuzz/support/fuzz_support.h"
#include "nclink_cnc.h"
#include "nclink_programs.h"
#include "nclink_state.h"
#include "sim/model.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/session.h"

namespace {

// The world has to exist before a handle can be allocated on its node. Cases work on the record
// rather than the number because the frame calls and HoldCheck take a LibHandle.
LibHandle* open_handle() {
    fz::world();
    uint16_t handle = 0;
    if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
    return frame::lookup_lib_handle(handle);
}

// What a stream's start keeps: the mailbox's mutex and the reservation.
void keep_like_a_stream(LibHandle* h, uint32_t index, uint32_t cls) {
    // A refused lock ends the case here with a text of its own, so it can't pass for the finding
    // the case expects.
    if (frame::lock_mailbox(h, static_cast<int32_t>(index), static_cast<int32_t>(cls), 1) != 0) {
        fz::finding("(the mailbox mutex could not be taken)");
    }
    // The 0x3001 given here is the command that the finding of the failed stream start below must
    // name.
    frame::keep_mailbox(h, index, cls, MailboxReservation{nullptr, 0x3001, h->wPathNo, 0, 0, nullptr, 0});
}

// A link fault the call met, as the harness's plan notes it once it fired.
fz::LinkFault met_fault(bool stays) {
    // No fault is armed for these cases: fired is set by hand, so the check judges the call as one
    // that met its fault at the first transfer.
    fz::LinkFault f;
    f.stays = stays;
    f.at = 1;
    f.fired = true;
    return f;
}

// It does nothing because the cases only keep or drop it; the function and the value 7 together
// name the step in both calls.
void an_end_step(LibHandle*, uint32_t) {}

// Texts in brackets are findings a case raises itself. Where one is the expected text, every check
// before it had to stay silent; elsewhere it means the case failed before it could break its
// property.
const selftest::CaseList kCases({
    {"a passing link fault that gives up a kept mailbox", "gave up the reservation",
     [] {
         LibHandle* h = open_handle();
         // Kept before the HoldCheck is made, so the reservation counts as held from before the
         // call and giving it up inside the call is a loss.
         keep_like_a_stream(h, 3, 1);
         fz::HoldCheck holds("a call at a passing link fault", h);
         frame::give_up_kept_mailbox(h, 3, 1);
         holds.link_fault(met_fault(false));
         holds.check(int32_t{-9});
     }},
    {"a passing link fault that drops an end step", "dropped its handle's end step",
     [] {
         LibHandle* h = open_handle();
         static_cast<void>(frame::keep_handle_end_step(h, an_end_step, 7));
         fz::HoldCheck holds("a call at a passing link fault", h);
         frame::drop_handle_end_step(h, an_end_step, 7);
         holds.link_fault(met_fault(false));
         holds.check(int32_t{-9});
     }},
    {"a passing link fault that drops a stream's end step", "dropped the end step",
     [] {
         LibHandle* h = open_handle();
         keep_like_a_stream(h, 3, 1);
         // Entry [3][1] is the mailbox index and class that keep_like_a_stream was just given. The
         // step is set before the check begins, so the check knows it was there.
         h->pNodeContext->Reservations[3][1].pEndStep = frame::end_kept_stream;
         fz::HoldCheck holds("a call at a passing link fault", h);
         // Only the end step goes; the reservation stays, so the finding must be about the step
         // and not about a reservation given up.
         h->pNodeContext->Reservations[3][1].pEndStep = nullptr;
         holds.link_fault(met_fault(false));
         holds.check(int32_t{-9});
     }},
    {"a passing link fault where a stream's end keeps its stream", "(the stream and its end steps were kept)",
     [] {
         LibHandle* h = open_handle();
         keep_like_a_stream(h, 3, 1);
         static_cast<void>(frame::keep_handle_end_step(h, an_end_step, 7));
         fz::HoldCheck start("cnc_upstart3", h);
         start.check(int32_t{0});
         // The end met the fault and gave -9: it keeps what the start took.
         fz::HoldCheck end("cnc_upend3", h);
         // This note is what excuses the kept stream: a passing fault leaves the caller able to
         // end it later. The refused cnc_upend3 further down has no such note, and there keeping
         // the reservation is a finding.
         end.link_fault(met_fault(false));
         end.check(int32_t{-9});
         // Reached only if neither check fired, which is what this case has to show.
         fz::finding("(the stream and its end steps were kept)");
     }},
    {"a link fault that stays and leaves the handle's stream", "still keeps a reservation",
     [] {
         LibHandle* h = open_handle();
         fz::HoldCheck holds("a call at a link fault that stays", h);
         // Taken after the check began and still there at its end. With a fault that stays, the
         // handle may keep no reservation.
         keep_like_a_stream(h, 3, 1);
         holds.link_fault(met_fault(true));
         holds.check(int32_t{-9});
     }},
    {"a link fault that stays and leaves an end step", "keeps its handle's end step",
     [] {
         LibHandle* h = open_handle();
         // The same step kept before the call as in the passing case above, but the rule is
         // reversed: there dropping it is the finding, here still having it is.
         static_cast<void>(frame::keep_handle_end_step(h, an_end_step, 7));
         fz::HoldCheck holds("a call at a link fault that stays", h);
         holds.link_fault(met_fault(true));
         holds.check(int32_t{-9});
     }},
    {"a passing link fault drawn for a call: -9, and the link reads alive", "(-9, then a call that succeeds)",
     [] {
         fz::world();
         uint16_t handle = 0;
         if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
         // A call that reads once past the link's own checks: the fault at
         // its first transfer (the checks before the body write and read
         // nothing the fault meets) or later.
         auto one_read = [](LibHandle* lh) -> int16_t {
             // The value read is ignored and the function returns 0 regardless, so a -9 can only
             // come from the fault and the guard around the call.
             frame::link_read_u16(lh, sim::kMailboxSpace, 0);
             return 0;
         };
         SystemInfoRecord sys{};
         int16_t r = 0;
         int fired = 0;
         // Moves the fault one transfer later until the call gives -9. If the fault at transfer 1
         // leaves the result at 0, the next try puts it at 2, and so on up to 8.
         for (uint32_t at = 1; at <= 8 && r != -9; ++at) {
             fz::LinkFault f;
             f.armed = true;
             f.at = at;
             fz::HoldCheck holds("a read", fz::handle_record(handle));
             fz::arm_link_fault(f);
             r = frame::guarded(handle, frame::kGuardPlain, one_read);
             // Disarmed before the result is judged, so the fault can't reach a later call such as
             // the cnc_sysinfo below.
             fired += fz::disarm_link_fault(f) ? 1 : 0;
             holds.link_fault(f);
             holds.check(int32_t{r});
         }
         // The count tells two failures apart: 0 means no fault was ever met, more means faults
         // fired but did not surface as -9.
         if (r != -9) fz::finding("(the read never gave -9; %d faults fired)", fired);
         const int16_t again = cnc_sysinfo(handle, &sys);
         if (again != 0) fz::finding("(the next call gave %d)", again);
         fz::finding("(-9, then a call that succeeds)");
     }},
    {"a failed call that keeps a mailbox's mutex", "the mutex, with no reservation",
     [] {
         LibHandle* h = open_handle();
         fz::HoldCheck holds("a refused call", h);
         // Takes the mutex alone, without keep_mailbox, so the finding is about a mutex that no
         // reservation accounts for.
         frame::lock_mailbox(h, 1, 0, 1);
         holds.check(int32_t{5});
     }},
    {"a failed call that keeps a reservation", "a new hold (command 0x3001) after a call that failed",
     [] {
         LibHandle* h = open_handle();
         fz::HoldCheck holds("a refused stream start", h);
         keep_like_a_stream(h, 3, 1);
         holds.check(int32_t{-1});
     }},
    {"a stream end that gives 0 and keeps its reservation", "cnc_dwnend3 gave 0 and its caller still keeps what cnc_dwnstart3 took",
     [] {
         LibHandle* h = open_handle();
         fz::HoldCheck start("cnc_dwnstart3", h);
         // Taken between the start's check and its result 0, so it is a hold the start may leave.
         // The end's check then expects it gone, and nothing here releases it.
         keep_like_a_stream(h, 3, 1);
         start.check(int32_t{0});
         fz::HoldCheck end("cnc_dwnend3", h);
         end.check(int32_t{0});
     }},
    {"a refused stream end that keeps its reservation", "cnc_upend3 gave -1 and its caller still keeps what cnc_upstart3",
     [] {
         LibHandle* h = open_handle();
         fz::HoldCheck start("cnc_upstart3", h);
         keep_like_a_stream(h, 3, 1);
         start.check(int32_t{0});
         fz::HoldCheck end("cnc_upend3", h);
         // A refusal does not excuse the end: it must release what the start took whether it gives
         // 0 or -1.
         end.check(int32_t{-1});
     }},
    {"a busy byte with no pending request", "a busy byte with no pending request",
     [] {
         LibHandle* h = open_handle();
         fz::HoldCheck holds("an asynchronous start", h);
         // The result below is 0, so the finding comes from the busy byte alone and not from a
         // failed call.
         frame::set_busy_byte(0, 2, 1);
         holds.check(int32_t{0});
     }},
    {"a -1 from a mailbox nobody holds", "gave -1 from node 0 mailbox 2 class 1, which nothing held",
     [] {
         LibHandle* h = open_handle();
         fz::HoldCheck holds("a call refused at random", h);
         // Records a refusal by mailbox 2 class 1 while nothing holds it; a -1 is only justified
         // when something does.
         frame::count_mailbox_refusal(h, 2, 1);
         holds.check(int32_t{-1});
     }},
    {"an honest download with a call inside it", "(the honest download kept nothing it should not)",
     [] {
         fz::world();
         uint16_t handle = 0;
         if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
         const LibHandle* h = fz::handle_record(handle);
         // Wraps each step in a check of its own, so a hold left behind is reported under the name
         // of the call that left it.
         auto call = [h](const char* name, auto&& run) {
             fz::HoldCheck holds(name, h);
             const int32_t r = run();
             if (r != 0) fz::finding("(%s gave %d)", name, r);
             holds.check(r);
         };
         call("cnc_dwnstart3", [&] { return cnc_dwnstart3(handle, 0); });
         static const char kProgram[] = "%\nO1234\nG0X1.\nM30\n%";
         // Leaves out the terminating null: the array has 20 bytes, the program 19.
         int32_t length = sizeof kProgram - 1;
         call("cnc_download3", [&] { return cnc_download3(handle, &length, kProgram); });
         SystemInfoRecord sys{};
         // The download keeps its mailbox; a call of another family passes.
         call("cnc_sysinfo", [&] { return cnc_sysinfo(handle, &sys); });
         call("cnc_dwnend3", [&] { return cnc_dwnend3(handle); });
         // Looks at the totals and not only at this handle, since the end must leave no
         // reservation and no busy byte anywhere.
         fz::Holdings none = fz::holdings();
         if (none.reservations != 0 || none.busy_bytes != 0) fz::finding("(the end left a reservation)");
         fz::finding("(the honest download kept nothing it should not)");
     }},
});

}  // namespace
