// The stream core the sampling, garvo and group-position readers share:
// path 1 selected around a call, and records gathered chunk by chunk.
#pragma once

#include <cstdint>

#include "src/datatables/queries.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"

namespace sampling {

constexpr uint16_t kStreamClass = 2;

// Selects path 1 for the life of the holder and restores the caller's path.
struct PathOneHold {
    LibHandle* h;
    uint16_t saved;
    explicit PathOneHold(LibHandle* handle) : h(handle), saved(handle->wPathNo) { frame::select_path(h, 1); }
    ~PathOneHold() { frame::select_path(h, saved); }
    PathOneHold(const PathOneHold&) = delete;
    PathOneHold& operator=(const PathOneHold&) = delete;
};

// Stream states a chunk read reports.
constexpr uint16_t kStateEnded = 1;     // the controller has ended the transfer
constexpr uint16_t kStateFlag10 = 2;    // ring flag 0x10
constexpr uint16_t kStateStopped = 3;   // no data and ring flag 0x20 clear

struct Gathered {
    int16_t result;   // 0, or the chunk read's failure (10: nothing yet and not waited for)
    uint32_t bytes;   // bytes of this record in hand
    uint16_t state;   // the stream state that ended the gathering (0: none)
};

// What a gathering does while the stream has no data yet.
enum class WhenEmpty {
    kWait,             // sleep 1 ms and read again, as long as it takes
    kReturnIfNothing,  // give 10 when no byte of the record has come yet, else wait
};

// Reads `want` bytes of one record into `buffer` (`want` at most its size).
// The wait for data has no limit of its own: it ends on data, on the
// stream's end or state, and on a link failure (which raises).
// `ignore_stopped` treats state 3 as "no data yet" (the triggered stream).
Gathered gather_record(LibHandle* h, frame::MailboxRequest* r, uint8_t* buffer, uint32_t want, WhenEmpty empty,
                       bool ignore_stopped = false);

// Another handle holds the node's stream of `command` (opened on path 1):
// a reservation of this process names another owner, or another process
// holds the stream's mailbox mutex, which its owner keeps from open to end.
bool stream_held_by_other(LibHandle* h, uint16_t command);

// The streams' mailbox taken for a step that changes the controller's
// sampling (a set-up, a start's channels): while it is held no other
// handle, in this process or another, opens a stream on it, and none that
// another process opened is running. `other` is set when another handle
// holds one of the streams `a` or `b` (a hold by another process counts
// whatever its stream); `held` when this claim took the mutex and gives it
// back at its end. Neither: the mailbox is this process's already (this
// handle's own stream, or another handle's stream of another command).
struct StreamClaim {
    LibHandle* h;
    uint32_t index = 0;
    bool held = false;
    bool other = false;
    StreamClaim(LibHandle* handle, uint16_t a, uint16_t b, bool wait);
    ~StreamClaim();
    StreamClaim(const StreamClaim&) = delete;
    StreamClaim& operator=(const StreamClaim&) = delete;
};

}  // namespace sampling
