// The pieces every window service of the object, program and memory families
// is built from: a PMC call held for a scope, one window request whose mutex
// goes back when it leaves scope (after its reply was read), and the path
// test the services make before they send anything.
#pragma once

#include <cstdint>

#include "src/frame/results.h"
#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/window.h"
#include "src/frame/work_areas.h"

namespace pmc {

// Opens a PMC call for its scope.
struct ServiceCall {
    LibHandle* h;
    explicit ServiceCall(LibHandle* handle) : h(handle) { begin_pmc_call(h); }
    ~ServiceCall() { end_pmc_call(h); }
    ServiceCall(const ServiceCall&) = delete;
    ServiceCall& operator=(const ServiceCall&) = delete;
    PmcHandleWorkArea* hwa() const { return get_pmc_handle_area(h); }
};

// One request on window 0.
struct ServiceExchange {
    ComReq req;
    ServiceExchange(PmcHandleWorkArea* hwa, uint32_t command, uint32_t p0, uint32_t p1 = 0, uint32_t p2 = 0,
                    uint32_t p3 = 0) {
        init_comreq(&req, hwa);
        set_comreq_window(&req, 0);
        set_comreq_command(&req, command);
        set_comreq_params(&req, p0, p1, p2, p3);
    }
    ~ServiceExchange() { release_comreq(&req); }
    ServiceExchange(const ServiceExchange&) = delete;
    ServiceExchange& operator=(const ServiceExchange&) = delete;

    ServiceExchange& send(const void* data, uint32_t length) {
        if (length != 0) set_comreq_send_data(&req, data, length);
        return *this;
    }
    ServiceExchange& produce(ComReqProducer producer, void* arg) {
        set_comreq_send_producer(&req, producer, arg);
        return *this;
    }
    ServiceExchange& receive(void* buffer, uint32_t capacity) {
        set_comreq_recv_buffer(&req, buffer, capacity);
        return *this;
    }
    int16_t run() { return exchange_pmc_window(&req); }
    // The reply straight into `buffer`, which it must then fill exactly
    // (-6 otherwise; the bytes received stay).
    int16_t run_exact(void* buffer, uint32_t capacity) {
        receive(buffer, capacity);
        const int16_t rc = run();
        if (rc != 0) return rc;
        return length() == capacity ? 0 : frame::kSystemError;
    }
    uint32_t length() const { return get_comreq_reply_len(&req); }
    // The reply while the window is held; null with length 0 otherwise.
    const uint8_t* reply(uint32_t* length) const { return static_cast<const uint8_t*>(get_comreq_reply(&req, length)); }
    const uint8_t* reply() const {
        uint32_t n = 0;
        return reply(&n);
    }
};

// A path index the node's usable path count covers (signed: -1 never does).
inline bool path_below_count(const PmcHandleWorkArea* hwa, uint32_t path) {
    return hwa != nullptr && static_cast<int32_t>(path) >= 0 && path < usable_path_count(hwa->pNodeArea);
}

}  // namespace pmc
