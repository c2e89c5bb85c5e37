#include "src/pmc/services/signal_trace.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "src/frame/async.h"
#include "src/frame/spin_lock.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/perm_engine.h"
#include "src/frame/perm_tables.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/pmc_memory.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr uint16_t kCmdSpecification = 114;
constexpr uint16_t kCmdActive = 115;
constexpr uint16_t kCmdMaximumFrames = 116;
constexpr uint16_t kCmdStart = 117;
constexpr uint16_t kCmdAbort = 118;
constexpr uint16_t kCmdResultParameter = 119;
constexpr uint16_t kCmdStatus = 120;
constexpr uint16_t kCmdResult = 121;


// A result part: result byte, a byte not looked at, the number of parts,
// this part's number, then two result words as the controller wrote them.
constexpr uint32_t kPartHeader = 12;
constexpr uint32_t kPartResult = 0;
constexpr uint32_t kPartTotal = 2;
constexpr uint32_t kPartNumber = 3;
constexpr uint32_t kPartWord1 = 4;
constexpr uint32_t kPartWord2 = 8;

// One exchange on the current path whose reply must be exactly `length`
// bytes long: shorter gives -6 with the bytes received left in `record`.
int16_t exact_on_path(PmcHandleWorkArea* hwa, uint16_t command, uint32_t path, uint32_t p1, const void* send,
                      uint32_t send_length, void* record, uint32_t length) {
    ServiceExchange x(hwa, command, path, p1);
    x.send(send, send_length);
    if (record != nullptr) x.receive(record, length);
    const int16_t rc = x.run();
    if (rc != kOk) return rc;
    return record == nullptr || x.length() == length ? kOk : kFailed;
}

int16_t exact_on_current(LibHandle* h, uint16_t command, const void* send, uint32_t send_length, void* record,
                         uint32_t length) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    return exact_on_path(hwa, command, hwa->wCurrentPath, 0, send, send_length, record, length);
}

int16_t exact_on_id(LibHandle* h, uint32_t id, uint16_t command, const void* send, uint32_t send_length,
                    void* record, uint32_t length) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = perm_object_of(hwa, id, &path, &sem); rc != kOk) return rc;
    return exact_on_path(hwa, command, path, sem, send, send_length, record, length);
}

// Raw memory moves in chunks of at most 256 bytes, each its own exchange.
constexpr uint32_t kRawChunk = 256;
constexpr uint16_t kCmdRawRead = 124;
constexpr uint16_t kCmdRawWrite = 125;
constexpr uint16_t kCmdWorkMemory = 171;
constexpr uint32_t kWorkMemoryReply = 4;

// One exchange per chunk on the current path, p1 its address and p2 its
// length; the first failure ends the loop.
template <typename F>
int16_t raw_chunks(LibHandle* h, uint16_t command, uint32_t address, uint32_t length, const void* bytes, F&& chunk) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    if (length != 0 && bytes == nullptr) return kBadData;
    // A range past the last address would go on at address 0, which the
    // caller never named.
    if (uint64_t{address} + length > (uint64_t{1} << 32)) return kBadData;
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = length - done < kRawChunk ? length - done : kRawChunk;
        ServiceExchange x(hwa, command, hwa->wCurrentPath, address + done, n);
        if (const int16_t rc = chunk(x, done, n); rc != kOk) return rc;
        done += n;
    }
    return kOk;
}

// The trace last started on each node by this process, with the handle work
// area and permission that started it. The controller runs one trace per
// node, for whichever start came last, and a result is read into a buffer
// its reader sized for its own trace: only the starter reads it, under the
// permission it started it with. The parameter is written and compared only
// while the node's window mutex is held; owner and id are atomics so that a
// reader that is not the starter is refused before anything is sent.
struct StartedTrace {
    std::atomic<const PmcHandleWorkArea*> owner{nullptr};
    std::atomic<uint32_t> id{0};
    TraceParameter parameter{};
};
StartedTrace g_started[kNodes];

// The trace of this process that an end step is kept for on each node: the
// handle that started it, under which permission, with which parameter. The
// controller runs one trace per node, so a start on the node ends what an
// earlier one left kept (a trace that ended by itself or was replaced).
struct KeptTrace {
    LibHandle* owner = nullptr;
    uint32_t id = 0;
    TraceParameter parameter{};
};
KeptTrace g_kept[kNodes];
frame::SpinLock g_kept_lock;

StartedTrace* started_of(const PmcHandleWorkArea* hwa) {
    if (hwa == nullptr || hwa->pOwner == nullptr || hwa->pOwner->wNode >= kNodes) return nullptr;
    return &g_started[hwa->pOwner->wNode];
}

bool started_by(const StartedTrace* t, const PmcHandleWorkArea* hwa, uint32_t id) {
    return t != nullptr && t->owner.load() == hwa && t->id.load() == id;
}

}  // namespace

void forget_started_traces_for_tests() {
    for (StartedTrace& t : g_started) {
        t.owner = nullptr;
        t.id = 0;
        t.parameter = TraceParameter{};
    }
    std::lock_guard<frame::SpinLock> lock(g_kept_lock);
    for (KeptTrace& k : g_kept) k = KeptTrace{};
}

void forget_started_trace(const PmcHandleWorkArea* hwa) {
    StartedTrace* t = started_of(hwa);
    if (t == nullptr) return;
    const PmcHandleWorkArea* expected = hwa;
    t->owner.compare_exchange_strong(expected, nullptr);
}

int16_t perm_object_of(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* semaphore) {
    if (hwa == nullptr) return kNotConfigured;
    if (const int16_t rc = resolve_perm_object(hwa, id, path, semaphore); rc != kOk) return rc;
    return path_below_count(hwa, *path) ? kOk : kNotConfigured;
}

int16_t get_trace_specification(LibHandle* h, uint32_t* word0, uint32_t* word1, uint32_t* word2) {
    if (word0 == nullptr || word1 == nullptr || word2 == nullptr) return kBadData;
    uint32_t words[3] = {};
    const int16_t rc = exact_on_current(h, kCmdSpecification, nullptr, 0, words, sizeof words);
    if (rc != kOk) return rc;
    *word0 = words[0];
    *word1 = words[1];
    *word2 = words[2];
    return kOk;
}

int16_t is_trace_function_active(LibHandle* h, uint8_t* active) {
    if (active == nullptr) return kBadData;
    return exact_on_current(h, kCmdActive, nullptr, 0, active, 1);
}

int16_t get_maximum_trace_frames(LibHandle* h, const TraceParameter* parameter, uint32_t* frames) {
    if (parameter == nullptr || frames == nullptr) return kBadData;
    return exact_on_current(h, kCmdMaximumFrames, parameter, sizeof *parameter, frames, sizeof *frames);
}

namespace {

bool kept_trace_is(uint16_t node, const LibHandle* h, uint32_t id) {
    std::lock_guard<frame::SpinLock> lock(g_kept_lock);
    return g_kept[node].owner == h && g_kept[node].id == id;
}

// A trace whose handle goes while it runs is aborted before the permission
// it runs under goes back, and only while it is still the handle's: the
// running trace's parameter is compared first, in the same hold of the
// window, so that a trace another handle or process started since is left.
// The abort waits for the window's reply: a close that may not wait leaves
// the trace to the next start, which replaces it.
void abort_kept_trace(LibHandle* h, uint32_t id) {
    if (h->wNode >= kNodes || frame::end_steps_unwaited(h)) return;
    TraceParameter mine{};
    {
        std::lock_guard<frame::SpinLock> lock(g_kept_lock);
        KeptTrace& k = g_kept[h->wNode];
        if (k.owner != h || k.id != id) return;
        mine = k.parameter;
        k = KeptTrace{};
    }
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (perm_object_of(hwa, id, &path, &sem) != kOk) return;
    ServiceExchange x(hwa, kCmdResultParameter, path, sem);
    TraceParameter running{};
    if (x.run_exact(&running, sizeof running) != kOk) return;
    if (std::memcmp(running.abData, mine.abData, sizeof running.abData) != 0) return;
    set_comreq_command(&x.req, kCmdAbort);
    x.receive(nullptr, 0);
    x.run();
}

}  // namespace

int16_t start_trace_function(LibHandle* h, uint32_t id, const TraceParameter* parameter) {
    if (parameter == nullptr) return kBadData;
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = perm_object_of(hwa, id, &path, &sem); rc != kOk) return rc;
    // The started trace is the handle's own: its close forgets it.
    set_area_forget(&forget_started_trace);
    // Only a trace run under a permission of this handle goes with it (id 0
    // names none: the controller's own trace stays). Its end step is kept
    // before the start: a trace that could not be ended for its handle is
    // not started.
    const bool keeps = id != 0 && h->wNode < kNodes;
    const bool kept_before = keeps && kept_trace_is(h->wNode, h, id);
    if (keeps && !frame::keep_handle_end_step(h, &abort_kept_trace, id)) return frame::kBusy;
    ServiceExchange x(hwa, kCmdStart, path, sem);
    x.send(parameter, sizeof *parameter);
    int16_t rc = kFailed;
    try {
        rc = x.run();
    } catch (...) {
        if (keeps && !kept_before) frame::drop_handle_end_step(h, &abort_kept_trace, id);
        throw;
    }
    // Noted while the window is still held, so that no other start of this
    // process comes in between.
    if (StartedTrace* t = started_of(hwa); rc == kOk && t != nullptr) {
        t->parameter = *parameter;
        t->id = id;
        t->owner = hwa;
    }
    if (!keeps) return rc;
    if (rc != kOk) {
        if (!kept_before) frame::drop_handle_end_step(h, &abort_kept_trace, id);
        return rc;
    }
    KeptTrace before{};
    {
        std::lock_guard<frame::SpinLock> lock(g_kept_lock);
        before = g_kept[h->wNode];
        g_kept[h->wNode] = KeptTrace{h, id, *parameter};
    }
    // The node's earlier trace runs no longer: its end step goes.
    if (before.owner != nullptr && (before.owner != h || before.id != id)) {
        frame::drop_handle_end_step(before.owner, &abort_kept_trace, before.id);
    }
    return rc;
}

int16_t abort_trace_function(LibHandle* h, uint32_t id) {
    const int16_t rc = exact_on_id(h, id, kCmdAbort, nullptr, 0, nullptr, 0);
    if (rc == kOk) {
        frame::drop_handle_end_step(h, &abort_kept_trace, id);
        if (h->wNode < kNodes) {
            std::lock_guard<frame::SpinLock> lock(g_kept_lock);
            if (g_kept[h->wNode].owner == h && g_kept[h->wNode].id == id) g_kept[h->wNode] = KeptTrace{};
        }
    }
    return rc;
}

int16_t get_result_trace_parameter(LibHandle* h, uint32_t id, TraceParameter* parameter) {
    if (parameter == nullptr) return kBadData;
    return exact_on_id(h, id, kCmdResultParameter, nullptr, 0, parameter, sizeof *parameter);
}

int16_t get_trace_status(LibHandle* h, uint32_t id, TraceStatus* status) {
    if (status == nullptr) return kBadData;
    return exact_on_id(h, id, kCmdStatus, nullptr, 0, status, sizeof *status);
}

int16_t get_trace_result(LibHandle* h, uint32_t id, uint8_t* result, uint32_t position0, uint32_t position1,
                         uint32_t* result1, uint32_t* result2, uint8_t* data) {
    ServiceCall call(h);
    if (result == nullptr || result1 == nullptr || result2 == nullptr || data == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = perm_object_of(hwa, id, &path, &sem); rc != kOk) return rc;
    // The caller's buffer is given no size: only the result of the trace
    // this handle started under this permission, which the caller sized, is
    // copied into it.
    const StartedTrace* mine = started_of(hwa);
    if (!started_by(mine, hwa, id)) return kBadData;
    const uint32_t position[2] = {position0, position1};
    uint8_t header[kPartHeader] = {};
    // One request for the running trace's parameter and one for every part:
    // the window stays this call's throughout, so no other request (another
    // process's start among them) comes in between.
    ServiceExchange x(hwa, kCmdResultParameter, path, sem);
    TraceParameter running{};
    if (const int16_t rc = x.run_exact(&running, sizeof running); rc != kOk) return rc;
    // Another thread's start may have come before the window was had.
    if (!started_by(mine, hwa, id)) return kBadData;
    if (std::memcmp(running.abData, mine->parameter.abData, sizeof running.abData) != 0) return kBadData;
    set_comreq_command(&x.req, kCmdResult);
    x.receive(exchange_buffer(hwa->pOwner->wNode), kExchangeBufferSize);
    x.send(position, sizeof position);
    for (uint32_t part = 1;; ++part) {
        set_comreq_params(&x.req, path, sem, part, 0);
        if (const int16_t rc = x.run(); rc != kOk) return rc;
        uint32_t n = 0;
        const uint8_t* reply = x.reply(&n);
        if (reply == nullptr || n < kPartHeader) return kFailed;
        if (reply[kPartNumber] != part || reply[kPartNumber] > reply[kPartTotal]) return kBadData;
        std::memcpy(data, reply + kPartHeader, n - kPartHeader);
        data += n - kPartHeader;
        std::memcpy(header, reply, kPartHeader);
        if (part >= reply[kPartTotal]) break;
    }
    *result = header[kPartResult];
    std::memcpy(result1, header + kPartWord1, sizeof *result1);
    std::memcpy(result2, header + kPartWord2, sizeof *result2);
    return kOk;
}

int16_t read_trace_parameter(LibHandle* h, TraceParameter* parameter) {
    if (parameter == nullptr) return kBadData;
    return read_nonvolatile_memory(h, kTraceParameterArea, sizeof *parameter, 0, parameter->abData);
}

int16_t write_trace_parameter(LibHandle* h, const TraceParameter* parameter) {
    if (parameter == nullptr) return kBadData;
    return write_nonvolatile_memory(h, kTraceParameterArea, sizeof *parameter, 0, parameter->abData);
}

int16_t read_raw_memory(LibHandle* h, uint32_t address, uint32_t length, uint8_t* buffer) {
    return raw_chunks(h, kCmdRawRead, address, length, buffer, [&](ServiceExchange& x, uint32_t done, uint32_t n) {
        x.receive(buffer + done, n);
        const int16_t rc = x.run();
        // A short chunk would leave bytes the caller takes for memory.
        return rc != kOk ? rc : x.length() == n ? kOk : kFailed;
    });
}

int16_t write_raw_memory(LibHandle* h, uint32_t address, uint32_t length, const uint8_t* data) {
    return raw_chunks(h, kCmdRawWrite, address, length, data, [&](ServiceExchange& x, uint32_t done, uint32_t n) {
        x.send(data + done, n);
        return x.run();
    });
}

int16_t allocate_work_memory(LibHandle* h, uint32_t size, uint32_t* address) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    if (address == nullptr) return kBadData;
    uint32_t pointer = 0;
    const int16_t rc =
        exact_on_path(hwa, kCmdWorkMemory, hwa->wCurrentPath, size, nullptr, 0, &pointer, kWorkMemoryReply);
    if (rc == kOk) *address = pointer;
    return rc;
}

}  // namespace pmc

extern "C" {

int16_t pmc_get_trace_specification(uint16_t handle, uint32_t* word0, uint32_t* word1, uint32_t* word2) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_trace_specification(h, word0, word1, word2); });
}
int16_t pmc_is_trace_function_active(uint16_t handle, uint8_t* active) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::is_trace_function_active(h, active); });
}
int16_t pmc_get_maximum_trace_frames(uint16_t handle, const TraceParameter* parameter, uint32_t* frames) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_maximum_trace_frames(h, parameter, frames); });
}
int16_t pmc_start_trace_function(uint16_t handle, uint32_t id, const TraceParameter* parameter) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::start_trace_function(h, id, parameter); });
}
int16_t pmc_abort_trace_function(uint16_t handle, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::abort_trace_function(h, id); });
}
int16_t pmc_get_result_trace_parameter(uint16_t handle, uint32_t id, TraceParameter* parameter) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_result_trace_parameter(h, id, parameter); });
}
int16_t pmc_get_trace_status(uint16_t handle, uint32_t id, TraceStatus* status) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_trace_status(h, id, status); });
}
int16_t pmc_get_trace_result(uint16_t handle, uint32_t id, uint8_t* result, uint32_t position0, uint32_t position1,
                             uint32_t* result1, uint32_t* result2, uint8_t* data) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::get_trace_result(h, id, result, position0, position1, result1, result2, data);
    });
}
int16_t pmc_read_trace_parameter(uint16_t handle, TraceParameter* parameter) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_trace_parameter(h, parameter); });
}
int16_t pmc_write_trace_parameter(uint16_t handle, const TraceParameter* parameter) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_trace_parameter(h, parameter); });
}
int16_t pmc_read_raw_memory(uint16_t handle, uint32_t address, uint32_t length, uint8_t* buffer) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_raw_memory(h, address, length, buffer); });
}
int16_t pmc_write_raw_memory(uint16_t handle, uint32_t address, uint32_t length, const uint8_t* data) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_raw_memory(h, address, length, data); });
}
int16_t pmc_allocate_work_memory(uint16_t handle, uint32_t size, uint32_t* address) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::allocate_work_memory(h, size, address); });
}

}  // extern "C"
