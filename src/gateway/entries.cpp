// The gateway's exported entries: thin fronts over the work area and the
// executor. No C++ exception leaves them.
#include "nclink_gateway.h"

#include "src/frame/results.h"
#include "src/frame/executor.h"
#include "src/gateway/work_area.h"

namespace {

LibHandle* area(GatewayWorkArea* work) { return reinterpret_cast<LibHandle*>(work); }

bool have_error_words(uint16_t* err, uint16_t* detail_no, uint16_t* detail_data) {
    return err != nullptr && detail_no != nullptr && detail_data != nullptr;
}

// A null error word gives -1 with nothing written; a null area or buffer
// gives -1 with err 2.
template <typename F>
int32_t front(uint16_t* err, uint16_t* detail_no, uint16_t* detail_data, bool args_ok, F&& f) {
    if (!have_error_words(err, detail_no, detail_data)) return -1;
    const gateway::ErrorWords e{err, detail_no, detail_data};
    if (!args_ok) {
        e.set(frame::kBadLength);
        return -1;
    }
    try {
        return f(e);
    } catch (...) {
        e.set(frame::kSystemError);
        return -1;
    }
}

int32_t no_lock_state() { return -1; }

}  // namespace

NCL_API int32_t eth_workinit(GatewayWorkArea* work, uint16_t node, uint16_t, uint16_t* err, uint16_t* detail_no,
                             uint16_t* detail_data) {
    return front(err, detail_no, detail_data, true, [&](const gateway::ErrorWords& e) -> int32_t {
        e.set(frame::kOk);
        if (work != nullptr) gateway::prepare_gateway_work_area(area(work), node);
        return static_cast<int32_t>(gateway::kWorkAreaBytes);
    });
}

NCL_API int32_t eth_init(GatewayWorkArea* work, void* reply, uint16_t caller_word, uint16_t* err,
                         uint16_t* detail_no, uint16_t* detail_data) {
    return front(err, detail_no, detail_data, work != nullptr && reply != nullptr,
                 [&](const gateway::ErrorWords& e) { return gateway::init_gateway(area(work), reply, caller_word, e); });
}

NCL_API int32_t eth_exit(GatewayWorkArea* work, uint16_t, uint16_t* err, uint16_t* detail_no, uint16_t* detail_data) {
    return front(err, detail_no, detail_data, work != nullptr, [&](const gateway::ErrorWords& e) {
        LibHandle* w = area(work);
        const int32_t r = gateway::gateway_guarded(w, e, [&](LibHandle* h) -> int32_t {
            const int16_t c = gateway::close_gateway_node(h);
            e.set(c);
            return c == frame::kOk ? 0 : -1;
        });
        // A stored link error does not keep the connection: it is closed all
        // the same, and the entry still reports the error.
        if (w->StickyLinkError != 0) gateway::close_gateway_node(w);
        return r;
    });
}

NCL_API int32_t eth_getlockstat1(GatewayWorkArea*, void*, void*, uint16_t) { return no_lock_state(); }
NCL_API int32_t eth_changelockstat1(GatewayWorkArea*, void*, void*, uint16_t) { return no_lock_state(); }
NCL_API int32_t eth_getlockstat2(GatewayWorkArea*, void*, void*, uint16_t) { return no_lock_state(); }
NCL_API int32_t eth_changelockstat2(GatewayWorkArea*, void*, void*, uint16_t) { return no_lock_state(); }

NCL_API int32_t eth_remotecontrol(GatewayWorkArea* work, void* requests, void* responses, uint16_t, uint16_t* err,
                                  uint16_t* detail_no, uint16_t* detail_data) {
    return front(err, detail_no, detail_data, work != nullptr && requests != nullptr && responses != nullptr,
                 [&](const gateway::ErrorWords& e) {
                     return gateway::gateway_guarded(area(work), e, [&](LibHandle* w) {
                         return gateway::run_remote_requests(w, static_cast<uint8_t*>(requests),
                                                             static_cast<uint8_t*>(responses), e.err, e.detail_no,
                                                             e.detail_data, gateway::remote_dispatch());
                     });
                 });
}
