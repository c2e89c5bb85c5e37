#include "src/programs/dnc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace programs {
namespace {

using frame::kOk;

constexpr uint16_t kDncDescriptor = 1;
constexpr int16_t kNoDnc = 9;
constexpr int16_t kNotReady = 13;
using frame::kCallAgain;
using frame::kStreamEnded;
constexpr int16_t kEndCodes[] = {-32768, -517, -516, -514, -1};
constexpr int16_t kAbortCode = -32768;

// Control block fields.
constexpr uint32_t kState = 0;
constexpr uint32_t kError = 2;
constexpr uint32_t kName = 4;
constexpr uint32_t kEmptyCount = 68;
constexpr uint32_t kBytesSent = 70;
// Ring header and block descriptor fields.
constexpr uint32_t kReadIndex = 0;
constexpr uint32_t kWriteIndex = 2;
constexpr uint32_t kBlockEntryBytes = 8;
constexpr uint32_t kBlockBuffer = 4;

// Window words in the controller's byte order.
uint16_t rd16(LibHandle* h, uint32_t at) {
    uint16_t v = 0;
    frame::read_mem_u16(h, frame::kSpaceWindow, at, &v, 1);
    return v;
}
uint32_t rd32(LibHandle* h, uint32_t at) {
    uint32_t v = 0;
    frame::read_mem_u32(h, frame::kSpaceWindow, at, &v, 1);
    return v;
}
void wr16(LibHandle* h, uint32_t at, uint16_t v) { frame::write_mem_u16(h, frame::kSpaceWindow, at, &v, 1); }
void wr32(LibHandle* h, uint32_t at, uint32_t v) { frame::write_mem_u32(h, frame::kSpaceWindow, at, &v, 1); }
uint8_t rd8(LibHandle* h, uint32_t at) {
    uint8_t v = 0;
    frame::read_mem_bytes(h, frame::kSpaceWindow, at, &v, 1);
    return v;
}

struct DncArea {
    uint32_t control;
    const DescriptorRecord* ring;
};

int16_t locate(LibHandle* h, DncArea* area) {
    frame::TransferDescriptor d{};
    const int16_t r = frame::read_transfer_descriptor(h, kDncDescriptor, &d);
    if (r == frame::kNoCapability) {
        // A first word of 0: the path has no DNC; else its offset is 0.
        const NodeContext* ctx = h->pNodeContext;
        const uint32_t at = ctx->dwTransferTableOffset[h->wPathIndex] + 8u * kDncDescriptor;
        return rd16(h, at) == 0 ? kNoDnc : frame::kNoCapability;
    }
    if (r != kOk) return r;
    area->control = d.dwOffset;
    area->ring = &h->pNodeContext->DncDescriptor[h->wPathIndex];
    return kOk;
}

// The control block's name: up to its first NUL (copied) or 16 bytes.
void copy_name(LibHandle* h, uint32_t control, char* out) {
    for (uint32_t i = 0; i < kDncNameBytes; ++i) {
        out[i] = static_cast<char>(rd8(h, control + kName + i));
        if (out[i] == '\0') return;
    }
}

bool running_here(const LibHandle* h) { return h->cDncActive && h->wDncPathNumber == h->wPathNo; }

// A feed that nobody runs any more while the controller still takes it:
// the lock's last holder died while feeding (its mutex abandoned), or the
// lock's mutex went with its holder (on Windows, a process killed while no
// other process had the node open leaves no abandoned mutex), so the
// controller's own area tells: ready, bytes sent since a start, blocks of
// them in the ring it has not taken, and no live holder of the lock. Run
// under the lock just taken.
bool cut_feed(LibHandle* h, const DncArea& a, bool abandoned) {
    if (rd16(h, a.control + kState) != 1) return false;
    if (abandoned) return true;
    const uint32_t header = a.ring->dwWord28;
    if (rd32(h, a.control + kBytesSent) == 0) return false;
    if (rd16(h, header + kReadIndex) == rd16(h, header + kWriteIndex)) return false;
    return !frame::mailbox_kept(h->wNode, static_cast<uint32_t>(frame::map_lock_code(kDncLockCode)), 0);
}

// A feed whose handle goes without ending it is aborted, as the gateway
// aborts one, so the controller never runs on with half a block.
void abort_kept_dnc(LibHandle* h, uint32_t) {
    if (!h->cDncActive) return;
    // The marks belong to the path of the start (the path stays while DNC runs).
    h->wPathNo = h->wDncPathNumber;
    end_dnc(h, kAbortCode);
}

}  // namespace

int16_t start_dnc(LibHandle* h, char* name) {
    frame::reset_call_context(h);
    DncArea a{};
    if (const int16_t r = locate(h, &a); r != kOk) return r;
    if (h->cDncActive) return frame::kBusy;
    bool abandoned = false;
    if (frame::lock_resource(h, kDncLockCode, &abandoned) != kOk) return frame::kBusy;
    if (cut_feed(h, a, abandoned)) {
        // Its operation is aborted first (the controller drops the blocks
        // not yet taken, so no new feed follows half a block), and this
        // start waits for the controller to be ready again (state 1) like
        // any other.
        wr16(h, a.control + kState, static_cast<uint16_t>(kAbortCode));
    }
    if (static_cast<int16_t>(rd16(h, a.control + kState)) != 1) {
        frame::unlock_resource(h, kDncLockCode);
        return kNotReady;
    }
    // A feed that could not be aborted for its handle is not started.
    if (!frame::keep_handle_end_step(h, &abort_kept_dnc, 0)) {
        frame::unlock_resource(h, kDncLockCode);
        return frame::kBusy;
    }
    copy_name(h, a.control, name);
    wr32(h, a.control + kBytesSent, 0);
    h->cDncActive = 1;
    h->wDncPathNumber = h->wPathNo;
    return kOk;
}

int16_t write_dnc_data(LibHandle* h, uint32_t* length, const char* data) {
    frame::reset_call_context(h);
    if (!running_here(h)) return frame::kNotAvailable;
    DncArea a{};
    if (const int16_t r = locate(h, &a); r != kOk) return r;
    if (*length == 0) return frame::kBadLength;
    if (rd16(h, a.control + kState) == 0) return kStreamEnded;
    if (static_cast<int16_t>(rd16(h, a.control + kError)) < 0) return kStreamEnded;
    const DescriptorRecord& d = *a.ring;
    const uint32_t header = d.dwWord28;
    const uint32_t r = rd16(h, header + kReadIndex);
    uint32_t w = rd16(h, header + kWriteIndex);
    const uint32_t sent = rd32(h, a.control + kBytesSent);
    const uint32_t n = d.wCount;
    const uint32_t s = d.wBlockSize;
    // Indexes from the controller that do not fit its own ring would place
    // blocks past the block table.
    if (n < 2 || s == 0 || r >= n || w >= n) return frame::kControllerData;
    if (r == w && sent != 0) {
        wr16(h, a.control + kEmptyCount,
                                static_cast<uint16_t>(rd16(h, a.control + kEmptyCount) + 1));
    }
    const uint32_t free_bytes = (r > w ? r - w - 1 : n - (w - r) - 1) * s;
    if (free_bytes == 0) return kCallAgain;
    const uint32_t take = std::min(*length, free_bytes);
    for (uint32_t placed = 0; placed < take;) {
        const uint32_t part = std::min(take - placed, s);
        const uint32_t entry = d.dwWord4 + kBlockEntryBytes * w;
        const uint32_t buffer = rd32(h, entry + kBlockBuffer);
        frame::write_mem_bytes(h, frame::kSpaceWindow, buffer, data + placed, part);
        wr16(h, entry, static_cast<uint16_t>(part));
        placed += part;
        w = w + 1 == n ? 0 : w + 1;
    }
    frame::write_ring_put_index(h, &d, static_cast<uint16_t>(w));
    wr32(h, a.control + kBytesSent, sent + take);
    *length = take;
    return kOk;
}

int16_t end_dnc(LibHandle* h, int16_t code) {
    frame::reset_call_context(h);
    if (!running_here(h)) return frame::kNotAvailable;
    DncArea a{};
    if (const int16_t r = locate(h, &a); r != kOk) return r;
    if (rd16(h, a.control + kState) != 0) {
        if (std::find(std::begin(kEndCodes), std::end(kEndCodes), code) == std::end(kEndCodes)) return frame::kBadData;
        wr16(h, a.control + kState, static_cast<uint16_t>(code));
    }
    h->cDncActive = 0;
    h->wDncPathNumber = 0;
    frame::drop_handle_end_step(h, &abort_kept_dnc, 0);
    frame::unlock_resource(h, kDncLockCode);
    return kOk;
}

int16_t read_dnc_diagnosis(LibHandle* h, DncDiagnosisRecord* out) {
    frame::reset_call_context(h);
    DncArea a{};
    if (const int16_t r = locate(h, &a); r != kOk) return r;
    const uint32_t header = a.ring->dwWord28;
    out->sState = static_cast<int16_t>(rd16(h, a.control + kState));
    out->sError = static_cast<int16_t>(rd16(h, a.control + kError));
    copy_name(h, a.control, out->Name);
    out->dwReadIndex = rd16(h, header + kReadIndex);
    out->dwWriteIndex = rd16(h, header + kWriteIndex);
    out->dwEmptyCount = rd16(h, a.control + kEmptyCount);
    out->dwBytesSent = rd32(h, a.control + kBytesSent);
    return kOk;
}

}  // namespace programs

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_dncstart2(uint16_t handle, char* name) {
    return guarded(handle, NCL_GUARD(cnc_dncstart2), [&](LibHandle* h) -> int16_t {
        return name == nullptr ? frame::kBadData : programs::start_dnc(h, name);
    });
}

NCL_API int16_t cnc_dnc2(uint16_t handle, uint32_t* length, const char* data) {
    return guarded(handle, NCL_GUARD(cnc_dnc2), [&](LibHandle* h) -> int16_t {
        if (length == nullptr || data == nullptr) return frame::kBadData;
        uint32_t n = *length;
        const int16_t r = programs::write_dnc_data(h, &n, data);
        if (r == frame::kOk) *length = n;
        return r;
    });
}

NCL_API int16_t cnc_dncend2(uint16_t handle, int16_t code) {
    return guarded(handle, NCL_GUARD(cnc_dncend2), [&](LibHandle* h) { return programs::end_dnc(h, code); });
}

NCL_API int16_t cnc_rddncdgndt(uint16_t handle, CncDncDiagnosisData* data) {
    return guarded(handle, NCL_GUARD(cnc_rddncdgndt), [&](LibHandle* h) -> int16_t {
        if (data == nullptr) return frame::kBadData;
        programs::DncDiagnosisRecord rec{};
        const int16_t r = programs::read_dnc_diagnosis(h, &rec);
        if (r != frame::kOk) return r;
        data->sState = rec.sState;
        data->sError = rec.sError;
        std::memcpy(data->Name, rec.Name, sizeof data->Name);
        data->wReadIndex = static_cast<uint16_t>(rec.dwReadIndex);
        data->wWriteIndex = static_cast<uint16_t>(rec.dwWriteIndex);
        data->wEmptyCount = static_cast<uint16_t>(rec.dwEmptyCount);
        data->dwBytesSent = rec.dwBytesSent;
        return frame::kOk;
    });
}

}  // extern "C"
