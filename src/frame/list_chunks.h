// The two-level chunked core under the list exports (tools, magazines,
// histories, sorted lists, tool-life views, pot properties and the lists of
// later families): a front hands at most a fixed number of records to one
// call of its implementation, and the implementation splits each call into
// requests of at most a smaller fixed number. Beside the range-record core
// and with the same callables; unlike it, these lists are not number ranges
// of a table but runs of records the controller counts itself.
//
// The end rules hold at both levels: an answer with fewer records than asked
// ends the list; "number out of range" (3) after at least one record of the
// same call is the list's normal end, and the records read are kept.
#pragma once

#include <cstdint>

#include "src/frame/range_records.h"

namespace settings::list {

using range::FnRef;

constexpr int16_t kOk = 0;
constexpr int16_t kBadLength = 2;
constexpr int16_t kPastEnd = 3;

// --- Implementation level: requests of one call -----------------------------

struct RequestPlan {
    int32_t per_request;  // records per request at most
    bool reader;          // readers end on a short answer and on 3 after records
    // Writers: the count comes from the answers (true) or is the total once
    // every request went through (false).
    bool count_from_answers;
};

// One request for records done..done+m-1 of the call. *got: the records the
// answer carried or reported (readers: decoded; writers: taken), also on a
// failure when the controller said so; the core never counts more than m.
using Request = FnRef<int32_t(int32_t done, int32_t m, int32_t* got)>;

// Runs total records (total >= 1) as requests. *count goes out as the records
// done: the records decoded or taken, also after a failure.
int16_t run_requests(const RequestPlan& plan, int32_t total, int32_t* count, Request request);

// --- Front level: calls of the implementation --------------------------------

enum class NextStart : uint8_t {
    ByAsked,     // the next call starts after the records asked for
    ByReturned,  // ... after the records returned
};

// What a front leaves in the caller's count after a failure.
enum class FailureCount : uint8_t {
    Keep,      // as the caller passed it
    Zero,      // 0
    DoneAndK,  // the records of earlier calls plus what the failed call reports
};

struct FrontPlan {
    int32_t per_call;      // records per call of the implementation at most
    NextStart next;
    FailureCount on_failure;
    bool reader;           // a 3 from a later call ends the list normally
};

// One call of the implementation for records done..done+n-1 starting at
// `next`: *k comes in as n and goes out as the records the call did; the
// callee copies or prepares the caller's records itself.
using Call = FnRef<int32_t(int32_t next, int32_t done, int32_t n, int32_t* k)>;

struct FrontResult {
    int16_t result;
    int32_t count;       // what to write into the caller's count
    bool write_count;    // false: leave the caller's count as it is
};

// Runs a front's list of `total` records (total >= 1) from `start`.
FrontResult run_calls(const FrontPlan& plan, int32_t start, int32_t total, Call call);

}  // namespace settings::list
