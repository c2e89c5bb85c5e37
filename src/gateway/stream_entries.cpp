// The gateway's stream entries: each the gateway guard around one
// implementation. No C++ exception leaves them.
#include "nclink_gateway.h"
#include "src/frame/results.h"
#include "src/gateway/streams.h"
#include "src/gateway/work_area.h"

namespace {

// The caller's work area and the LibHandle are the same memory seen through two types.
LibHandle* area(GatewayWorkArea* work) { return reinterpret_cast<LibHandle*>(work); }

// A null error word gives -1 with nothing written; a null area or buffer
// gives -1 with err 2; the body runs inside the gateway guard.
template <typename F>
int32_t stream_front(GatewayWorkArea* work, uint16_t* err, uint16_t* detail_no, uint16_t* detail_data, bool args_ok,
                     F&& body) {
    // Has to come before ErrorWords is built and used, since e.set writes through these three
    // pointers.
    if (err == nullptr || detail_no == nullptr || detail_data == nullptr) return -1;
    const gateway::ErrorWords e{err, detail_no, detail_data};
    // args_ok was worked out by the entry before this call, so a bad buffer is refused without
    // entering the guard or running the body.
    if (work == nullptr || !args_ok) {
        e.set(frame::kBadLength);
        return -1;
    }
    try {
        // The body receives the handle the guard passes to it, not the raw work pointer, and its
        // return value becomes the result of the entry.
        return gateway::gateway_guarded(area(work), e, [&](LibHandle* w) { return body(w, e); });
    } catch (...) {
        // Exceptions must not cross the exported boundary, so whatever is thrown becomes a system
        // error and -1.
        e.set(frame::kSystemError);
        return -1;
    }
}

}  // namespace

using gateway::ErrorWords;

// A successful start returns 256. The reply pointer must not be null, yet a download start writes
// nothing to it.
NCL_API int32_t eth_initiatedownload(GatewayWorkArea* work, const void* packet, void* reply, uint16_t, uint16_t* err,
                                     uint16_t* detail_no, uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, packet != nullptr && reply != nullptr,
                        [&](LibHandle* w, const ErrorWords& e) { return gateway::start_gateway_download(w, packet, e); });
}

// A null data pointer is accepted with length 0, because no byte is then read from it.
NCL_API int32_t eth_downloadsegment(GatewayWorkArea* work, const void* data, uint16_t length, uint16_t, uint16_t* err,
                                    uint16_t* detail_no, uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, data != nullptr || length == 0,
                        [&](LibHandle* w, const ErrorWords& e) {
                            return gateway::put_gateway_download_segment(w, data, length, e);
                        });
}

// Ends the transfer through the end hook the start stored; it fails with err 1 when the last
// successful start was not a download.
NCL_API int32_t eth_abortdownload(GatewayWorkArea* work, uint16_t, uint16_t* err, uint16_t* detail_no,
                                  uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, true,
                        [&](LibHandle* w, const ErrorWords& e) { return gateway::end_gateway_download(w, e); });
}

// Takes the same path as the abort entry, since both implementations run the stored end hook.
NCL_API int32_t eth_terminatedownload(GatewayWorkArea* work, uint16_t, uint16_t* err, uint16_t* detail_no,
                                      uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, true,
                        [&](LibHandle* w, const ErrorWords& e) { return gateway::terminate_gateway_download(w, e); });
}

// On success the first four reply bytes hold a big-endian size, which is 0 unless a flash file was
// started.
NCL_API int32_t eth_initiateupload(GatewayWorkArea* work, const void* packet, void* reply, uint16_t, uint16_t* err,
                                   uint16_t* detail_no, uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, packet != nullptr && reply != nullptr,
                        [&](LibHandle* w, const ErrorWords& e) {
                            return gateway::start_gateway_upload(w, packet, reply, e);
                        });
}

// Returns the number of bytes delivered, or -1. The buffer must have room for 1450 bytes, as the
// unnamed length is not consulted.
NCL_API int32_t eth_uploadsegment(GatewayWorkArea* work, void* buffer, uint16_t, int32_t* more, uint16_t* err,
                                  uint16_t* detail_no, uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, buffer != nullptr && more != nullptr,
                        [&](LibHandle* w, const ErrorWords& e) {
                            // The implementation reports through a byte while callers hold an
                            // int32_t, so the flag is widened to exactly 0 or 1. It is stored on a
                            // failed segment too, but stays untouched when stream_front refuses
                            // the call.
                            uint8_t m = 0;
                            const int32_t r = gateway::get_gateway_upload_segment(w, buffer, &m, e);
                            *more = m != 0 ? 1 : 0;
                            return r;
                        });
}

// Needed only to stop early: the segment that returns the last bytes has already run the end hook.
NCL_API int32_t eth_abortupload(GatewayWorkArea* work, uint16_t, uint16_t* err, uint16_t* detail_no,
                                uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, true,
                        [&](LibHandle* w, const ErrorWords& e) { return gateway::end_gateway_upload(w, e); });
}

// The reply receives a name of up to 16 bytes, with a NUL only when the name is shorter, so it
// must have room for 16.
NCL_API int32_t eth_initiatednc(GatewayWorkArea* work, const void* packet, void* reply, uint16_t, uint16_t* err,
                                uint16_t* detail_no, uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, packet != nullptr && reply != nullptr,
                        [&](LibHandle* w, const ErrorWords& e) { return gateway::start_gateway_dnc(w, packet, reply, e); });
}

// Does not depend on the stored stream hooks, so no download or upload start has to come before
// it. Length 0 succeeds without sending anything.
NCL_API int32_t eth_dncsegment(GatewayWorkArea* work, const void* data, uint16_t length, uint16_t, uint16_t* err,
                               uint16_t* detail_no, uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, data != nullptr || length == 0,
                        [&](LibHandle* w, const ErrorWords& e) {
                            return gateway::put_gateway_dnc_segment(w, data, length, e);
                        });
}

// Differs from the terminate entry in the value handed to end_dnc: -32768 here, -1 there.
NCL_API int32_t eth_abortdnc(GatewayWorkArea* work, uint16_t, uint16_t* err, uint16_t* detail_no,
                             uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, true,
                        [&](LibHandle* w, const ErrorWords& e) { return gateway::abort_gateway_dnc(w, e); });
}

// Ends the DNC transfer with -1 as the value for end_dnc and reports that call's result in err.
NCL_API int32_t eth_terminatednc(GatewayWorkArea* work, uint16_t, uint16_t* err, uint16_t* detail_no,
                                 uint16_t* detail_data) {
    return stream_front(work, err, detail_no, detail_data, true,
                        [&](LibHandle* w, const ErrorWords& e) { return gateway::terminate_gateway_dnc(w, e); });
}
