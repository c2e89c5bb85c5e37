#include "src/frame/list_chunks.h"

#include <algorithm>

namespace settings::list {

int16_t run_requests(const RequestPlan& plan, int32_t total, int32_t* count, Request request) {
    if (total < 1) return kBadLength;
    int32_t done = 0;   // records asked for so far
    int32_t taken = 0;  // records the answers gave or took
    while (done < total) {
        const int32_t m = std::min(total - done, plan.per_request);
        int32_t got = 0;
        const int32_t r = request(done, m, &got);
        got = std::clamp(got, 0, m);
        if (r != kOk) {
            if (plan.reader) {
                *count = taken;
                // The list ended at a request boundary: what came is the list.
                return r == kPastEnd && taken > 0 ? kOk : static_cast<int16_t>(r);
            }
            *count = done + got;
            return static_cast<int16_t>(r);
        }
        taken += got;
        if (plan.reader || plan.count_from_answers) {
            *count = taken;
            if (got < m) return kOk;
        }
        done += m;
    }
    *count = plan.reader || plan.count_from_answers ? taken : total;
    return kOk;
}

FrontResult run_calls(const FrontPlan& plan, int32_t start, int32_t total, Call call) {
    if (total < 1) return FrontResult{kBadLength, 0, false};
    int32_t done = 0;
    int64_t next = start;
    while (done < total) {
        const int32_t n = std::min(total - done, plan.per_call);
        int32_t k = n;
        const int32_t r = call(static_cast<int32_t>(next), done, n, &k);
        k = std::clamp(k, 0, n);
        if (r != kOk) {
            if (plan.reader && r == kPastEnd && done > 0) break;
            switch (plan.on_failure) {
                case FailureCount::Keep: return FrontResult{static_cast<int16_t>(r), 0, false};
                case FailureCount::Zero: return FrontResult{static_cast<int16_t>(r), 0, true};
                case FailureCount::DoneAndK: return FrontResult{static_cast<int16_t>(r), done + k, true};
            }
        }
        done += k;
        if (k < n) break;
        next += plan.next == NextStart::ByAsked ? n : k;
    }
    return FrontResult{kOk, done, true};
}

}  // namespace settings::list
