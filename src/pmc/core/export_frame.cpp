#include "src/pmc/core/export_frame.h"

#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/pmc/core/locks.h"
#include "src/frame/work_areas.h"

namespace pmc {
namespace {

struct Call {
    PmcImplementation impl;
    void* ctx;
};

int16_t run_implementation(LibHandle* h, void* ctx) {
    const Call* call = static_cast<const Call*>(ctx);
    try {
        return call->impl(h, call->ctx);
    } catch (...) {
        // Before the guard takes GlobalLibLock to spread the error.
        give_out_node_mutexes(h);
        throw;
    }
}

}  // namespace

int16_t run_pmc_front(uint16_t handle, PmcImplementation impl, void* ctx) {
    Call call{impl, ctx};
    try {
        return frame::front_guard(handle, frame::kGuardPlain, run_implementation, &call);
    } catch (...) {
        return frame::kSystemError;
    }
}

int16_t begin_pmc_call(LibHandle* h) {
    if (PmcHandleWorkArea* hwa = get_pmc_handle_area(h)) {
        hwa->wDetailNumber = 0;
        hwa->wDetailData = 0;
    }
    return 0;
}

int16_t end_pmc_call(LibHandle*) { return 0; }

}  // namespace pmc
