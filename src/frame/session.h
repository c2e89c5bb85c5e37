// Node connection: handle defaults, the node's shared objects (NodeContext,
// PMC node work area, named mailbox mutexes) and mailbox locking.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"
#include "src/platform/platform.h"

namespace frame {

constexpr int kLockIndexes = 8;
constexpr int kLockClasses = 4;
constexpr const char* kLibMutexFormat = "OvarnR7kLibMutex_%d_%d_%d";

// The call's address bias and path index from the handle's path (the
// queries, which fronts call before the call context is reset, take only
// this part).
void reset_call_path(LibHandle* h);
int16_t reset_call_context(LibHandle* h);
int32_t get_path_index(const LibHandle* h);
uint32_t get_address_bias(const LibHandle* h);

int16_t open_node_session(LibHandle* h);
void close_node_session(LibHandle* h);

// wait: 0 tries once; 1 waits; kWaitUnlessKept waits for a holder inside
// its call but gives up once any handle keeps the mailbox across calls. A
// thread under GlobalLibLock only tries, for a short bound, whatever `wait`
// says, and notes the refusal (note_mailbox_refused). `abandoned`, when
// given, tells whether the mutex's last holder died with it.
constexpr uint8_t kWaitUnlessKept = 2;
int16_t lock_mailbox(LibHandle* h, int32_t index, int32_t cls, uint8_t wait, bool* abandoned = nullptr);
void unlock_mailbox(LibHandle* h, int32_t index, int32_t cls);
// The hold `h` took of the mutex in this call is kept past it: the thread
// gives the mutex back; the record (written first) and this process's owner
// table carry the hold until its end, from any thread.
void keep_lock_past_call(LibHandle* h, int32_t index, int32_t cls);
// The end of a kept hold takes the mutex for a bounded while (a holder
// inside its own call gives it back at that call's end), as one more hold of
// `h`; false: not taken, the hold ends without it.
bool take_mutex_for_end(LibHandle* h, int32_t index, int32_t cls);
// A call of `h` ends: the locks it still holds (the coded locks, the
// mutexes of indexes 4 to 7) are kept across calls, recorded for every
// process, and the mutexes given back; a lock taken and given back within
// one call is not, so other requests wait for it.
constexpr int kFirstCodedLockIndex = 4;
void note_locks_kept_past_call(const LibHandle* h);
// keep_pending: the handle stays usable (a transfer failed but the link
// reads alive), so its pending asynchronous requests stay to be collected.
void release_handle_locks(LibHandle* h, bool keep_pending = false);
// A call of `h` failed on the link while the link reads alive: the mutex
// holds it took and did not give back go (the PMC's, which no call keeps,
// and those of the mailboxes and coded locks beyond what the handle kept
// before the call); what the handle kept stays.
void release_call_locks(LibHandle* h);
// A mailbox refused to a thread under GlobalLibLock (held, busy or kept by
// another): the node open in progress gives the busy result. take_ returns
// whether one was noted since its last call and clears it.
void note_mailbox_refused();
bool take_mailbox_refusal();
// Whether one is noted, left as it is (the holder of GlobalLibLock only).
bool mailbox_refusal_noted();
// Every mailbox refused to a call (held, busy, reserved or kept by another),
// counted with the last one's place: what a busy result came from, for the
// fuzzing harnesses' checks.
struct MailboxRefusals {
    uint64_t count;
    uint16_t node;
    uint32_t index;
    uint32_t cls;
};
void count_mailbox_refusal(const LibHandle* h, uint32_t index, uint32_t cls);
MailboxRefusals mailbox_refusals();
int32_t map_lock_code(uint32_t code);

int16_t alloc_node_context(LibHandle* h);
void free_node_context(LibHandle* h);
// Zeroes the record the handle is about to fill from the controller (a new
// one, or one aside of the node's live record when the node is read again).
void reset_node_record(LibHandle* h);
void release_pmc_node_area(LibHandle* h);
int16_t create_node_mutexes(LibHandle* h);
void close_node_mutexes(LibHandle* h);
void delete_node_mutexes(LibHandle* h);

// Provided by the node initialisation and the board discovery.
int16_t init_node_from_controller(LibHandle* h);
void locate_board_mailboxes(LibHandle* h);
// Provided by the asynchronous requests.
void clear_handle_reservations(LibHandle* h, bool keep_pending = false);

// Platform wrappers of the frame.
void* alloc_lib_memory(uint32_t bytes);
void free_lib_memory(void* block);
void sleep_ms(uint32_t ms);
uint32_t read_tick_count();
uint32_t interlocked_increment(volatile uint32_t* value);
uint32_t interlocked_decrement(volatile uint32_t* value);
int32_t truncate_to_int(double value);
void scale_to_9_digits(double* value, int32_t* decimals);

// State for tests and detach.
uint32_t node_connection_count(uint16_t node);
NodeContext* node_context_of(uint16_t node);
plat::NamedMutex* lib_mutex(uint16_t node, int index, int cls);
const LibHandle* lib_mutex_owner(uint16_t node, int index, int cls);
uint32_t lib_mutex_hold_count(uint16_t node, int index, int cls);
// Of those, the holds taken in a call running now (the mutex itself held).
uint32_t lib_mutex_thread_holds(uint16_t node, int index, int cls);
// Another handle of this process holds the mutex too.
bool lib_mutex_held_by_other(const LibHandle* h, int index, int cls);

}  // namespace frame
