// Requests that outlast one call: asynchronous requests collected by a later
// call, and transfer streams that keep a mailbox from their open to their
// end; and the coded locks of shared controller resources.
#pragma once

#include <cstdint>

#include "src/frame/attach.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"

namespace frame {

int16_t start_async_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity);
// Collects the answer: 0 with *result set, 1 nothing pending for this handle
// and command, -1 not answered yet or mutex held, -6 mailbox error.
int16_t finish_async_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity, int16_t* result);

// The direction a stream is opened for: a data or end call of the other
// direction is not the stream's (Any: the stream's calls say nothing).
enum class StreamWay : uint8_t { Any = 0, Writes = 1, Reads = 2 };

int16_t open_stream_transfer(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity,
                             StreamWay way = StreamWay::Any);
int16_t write_stream_chunk(LibHandle* h, MailboxRequest* r, uint32_t* length, const void* data);
int16_t read_stream_chunk(LibHandle* h, MailboxRequest* r, uint32_t* length, void* data, uint16_t* end_flag);
int16_t end_stream_transfer(LibHandle* h, MailboxRequest* r, uint8_t mode);
bool check_stream_owner(LibHandle* h, const MailboxRequest* r, StreamWay way = StreamWay::Any);
int16_t decode_stream_answer(LibHandle* h, const MailboxRequest* r);

// What a handle keeps is ended on its behalf when it goes without ending it
// (its close, eth_exit): outside GlobalLibLock, before its permissions go back.
using EndStepFn = void (*)(LibHandle* owner, uint32_t index, uint32_t cls);
using HandleEndStepFn = void (*)(LibHandle* owner, uint32_t word);
// The stream end step every open sets: the stream's cancel, then the mailbox
// given back.
void end_kept_stream(LibHandle* h, uint32_t index, uint32_t cls);
// A family's own end step for the stream of `r` the handle owns.
bool set_stream_end_step(LibHandle* h, const MailboxRequest* r, EndStepFn step);
// End steps of what a handle keeps outside a mailbox (one per step and word).
// false: no room for it; the family refuses the start it was kept for.
[[nodiscard]] bool keep_handle_end_step(LibHandle* h, HandleEndStepFn step, uint32_t word);
void drop_handle_end_step(LibHandle* h, HandleEndStepFn step, uint32_t word);
void run_end_steps(LibHandle* h);
// The handle closes where nothing may wait for the controller (the loader
// lock, an ended thread's slots closed by another holder of GlobalLibLock):
// its end steps only write to the link (a cancel, an abort code) and look
// for no answer; what needs one is left to the next user's orphan rule.
bool end_steps_unwaited(const LibHandle* h);
// Cancels the request the controller still runs in mailbox `index` of r's
// class (its owner is gone) and, unless the handle's end steps run
// unwaited, waits a bounded while for the mailbox to come back.
void cancel_orphan(LibHandle* h, const MailboxRequest* r, uint32_t index);
// The ways a handle's holds end. end_handle_holds: every hold, as at its
// close (a link error that stays with the handle): its end steps first, where
// the link allows and not under GlobalLibLock, then its reservations, mutex
// holds and records. end_call_holds: a call failed on the link and the link
// reads alive: only what that call took (the end steps and streams it set up,
// run and given back; the mutex holds beyond what the handle kept before it);
// every hold kept before the call, and every pending request, stays.
void end_handle_holds(LibHandle* h);
void end_call_holds(LibHandle* h);
// The end steps kept for `h` outside a mailbox (null: for every handle):
// up to `room` of them into `steps`/`words`/`owners` (each may be null), their
// number returned.
int kept_handle_end_steps(const LibHandle* h, HandleEndStepFn* steps, uint32_t* words, const LibHandle** owners,
                          int room);

constexpr uint8_t kEndCancel = 1;
constexpr uint8_t kEndMarker = 2;

// The busy byte of an asynchronous request, with the process that set it:
// a byte whose process no longer runs counts as clear.
bool busy_byte_set(uint16_t node, uint32_t index, uint32_t cls);
void set_busy_byte(uint16_t node, uint32_t index, uint32_t cls);
void clear_busy_byte(uint16_t node, uint32_t index, uint32_t cls);
// Clears the busy bytes this process set and the mailboxes it keeps
// (process exit).
void clear_own_busy_bytes();

// Mailboxes kept from one call to the next (a stream, group positions, a
// posted display stop, a coded lock held across calls), in this process's
// node record (the reservation) and in the record every process sees (the
// keeping process's id and start time, the handle or work area, the kind).
// Between calls no thread's mutex carries the hold: whoever takes the
// mailbox's mutex checks the record and this process's holds under it.
//
// keep_mailbox: `owner` holds the mailbox's mutex in this call; `res`
// becomes the node's reservation (its pOwner is set to owner), the record is
// written and the mutex given back. Indexes 5 to 7 (coded locks only) have no
// reservation, only the record.
void keep_mailbox(LibHandle* owner, uint32_t index, uint32_t cls, MailboxReservation res);
// The one way out of a kept mailbox, on every road (its end, a new start,
// the close of the handle or area, eth_exit), from any thread: the
// reservation goes (a pending request's busy byte with it), then the hold
// the keep took, and with this process's last hold of the lock the record.
void give_up_kept_mailbox(LibHandle* owner, uint32_t index, uint32_t cls);

// Held, and by someone alive? The one query every road and process asks of
// the record: nothing kept, kept by this process, kept by another process
// that still runs, or a record whose keeper has died (a zombie, or a process
// given its id since, is not its keeper).
enum class Keeper : uint8_t { None, Here, Elsewhere, Dead };
Keeper kept_state(uint16_t node, uint32_t index, uint32_t cls);
// A live process other than this one keeps the mailbox across calls.
bool mailbox_kept_elsewhere(uint16_t node, uint32_t index, uint32_t cls);
// Any live process, this one included, keeps it across calls.
bool mailbox_kept(uint16_t node, uint32_t index, uint32_t cls);
// Any mailbox lock of the node is kept across calls by a live process.
bool node_mailboxes_kept(uint16_t node);
// The record only: written under the lock's mutex; forgotten when this
// process's last hold of the lock goes (only its own record).
void note_kept_mailbox(uint16_t node, uint32_t index, uint32_t cls, const void* holder, uint32_t kind);
void forget_kept_mailbox(uint16_t node, uint32_t index, uint32_t cls);
// Under the lock's mutex: a record whose keeper died goes. True when it did.
bool clear_dead_keeper(uint16_t node, uint32_t index, uint32_t cls);
// The record itself (tests and the fuzzing checks); null without one.
const KeptRecord* kept_record(uint16_t node, uint32_t index, uint32_t cls);

// Cancels what the controller still runs in the mailbox of `r` for an owner
// that is gone, and waits a bounded while for the mailbox to come back.
void cancel_orphan(LibHandle* h, const MailboxRequest* r, uint32_t index);

// Coded locks.
int16_t lock_resource(LibHandle* h, uint16_t code, bool* abandoned = nullptr);
int16_t lock_resource_mode(LibHandle* h, uint16_t code, uint8_t wait, bool* abandoned = nullptr);
void unlock_resource(LibHandle* h, uint16_t code);
void write_ring_put_index(LibHandle* h, const DescriptorRecord* descriptor, uint16_t value);

}  // namespace frame
