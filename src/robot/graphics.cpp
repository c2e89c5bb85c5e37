// Dynamic graphics: the command ring in the node window, the position words
// of the position path and the path data copy. The ring's layout words come
// from the controller at node open; they are trusted only within the node's
// paths and the window, and the ring's indexes only below its size.
#include <algorithm>

#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/robot/robot.h"
#include "src/robot/robot_common.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"

namespace graphics {
namespace {

using frame::exchange_in_buffer;

constexpr uint16_t kCmdStart = 0x10D6;
constexpr uint16_t kCmdStop = 0x0071;
constexpr uint16_t kCmdCopy = 0x21A2;
constexpr uint16_t kTypeWords = frame::kPayloadU32;
constexpr int16_t kPositionBytes = 24;
constexpr int32_t kLastPathIndex = 10;
constexpr int16_t kKindFirst = 1, kKindLast = 6;

// The layout words of the open: start argument, ring size, position path
// index, graphics path index.
struct Ring {
    uint32_t start_argument;
    uint32_t size;
    uint32_t position_path;
    uint32_t graphics_path;
};

// False when the controller has no dynamic graphics, or names a path the
// node does not have, or a ring that does not fit below its control words.
bool graphics_ring(const LibHandle* h, Ring* ring) {
    const NodeContext* ctx = h->pNodeContext;
    *ring = Ring{ctx->GraphicsRing[0], ctx->GraphicsRing[1], ctx->GraphicsRing[2], ctx->GraphicsRing[3]};
    const uint32_t paths = std::clamp<uint32_t>(ctx->wPathCount, 1, kMaxPaths);
    return ring->graphics_path < paths && ring->position_path < paths && ring->size >= 1 && ring->size <= kRingMax;
}

uint32_t window_word(LibHandle* h, uint32_t offset) {
    uint32_t v = 0;
    frame::read_mem_u32(h, frame::kSpaceWindow, offset, &v, 1);
    return v;
}

}  // namespace

int32_t start_dynamic_graphics(LibHandle* h) {
    Ring ring{};
    if (!graphics_ring(h, &ring)) return frame::kNoCapability;
    frame::reset_call_context(h);
    h->wPathIndex = static_cast<uint16_t>(ring.graphics_path);
    return exchange_in_buffer(h, diag::graphics3d::kClass0, kCmdStart, ring.start_argument, 0, 0, kTypeWords, 0,
                              nullptr, 0);
}

int32_t stop_dynamic_graphics(LibHandle* h) {
    Ring ring{};
    if (!graphics_ring(h, &ring)) return frame::kNoCapability;
    frame::reset_call_context(h);
    h->wPathIndex = static_cast<uint16_t>(ring.graphics_path);
    return exchange_in_buffer(h, diag::graphics3d::kClass0, kCmdStop, 0, 0, 0, kTypeWords, 0, nullptr, 0);
}

int32_t read_graphics_commands(LibHandle* h, int16_t* length, uint8_t* buffer) {
    Ring ring{};
    if (!graphics_ring(h, &ring)) return frame::kNoCapability;
    frame::reset_call_context(h);
    h->wPathIndex = static_cast<uint16_t>(ring.graphics_path);
    if (*length < 1 || static_cast<uint32_t>(*length) >= ring.size) return frame::kBadLength;
    uint32_t r = window_word(h, kReadIndex);
    const uint32_t w = window_word(h, kWriteIndex);
    if (r >= ring.size || w >= ring.size) return frame::kControllerData;
    // What lies between the indexes, up to length, in at most two pieces:
    // to the ring's end, then from its start.
    const uint32_t waiting = w >= r ? w - r : ring.size - r + w;
    uint32_t take = std::min<uint32_t>(waiting, static_cast<uint32_t>(*length));
    const uint32_t first = std::min(take, ring.size - r);
    frame::read_mem_bytes(h, frame::kSpaceWindow, kRingData + r, buffer, first);
    if (take > first) frame::read_mem_bytes(h, frame::kSpaceWindow, kRingData, buffer + first, take - first);
    r = (r + take) % ring.size;
    *length = static_cast<int16_t>(take);
    frame::write_mem_u32(h, frame::kSpaceWindow, kReadIndex, &r, 1);
    return frame::kOk;
}

int32_t read_actpos_w(LibHandle* h, int16_t length, uint32_t values[6]) {
    Ring ring{};
    if (!graphics_ring(h, &ring)) return frame::kNoCapability;
    frame::reset_call_context(h);
    h->wPathIndex = static_cast<uint16_t>(ring.position_path);
    if (length != kPositionBytes) return frame::kBadLength;
    if (dt::read_dt_actpos_w(values, h, static_cast<int32_t>(ring.position_path)) != 0) return frame::kNotAvailable;
    return frame::kOk;
}

int32_t copy_path_data(LibHandle* h, int16_t source, int16_t destination, int16_t kind) {
    Ring ring{};
    if (!graphics_ring(h, &ring)) return frame::kNoCapability;
    frame::reset_call_context(h);
    const int32_t s = source - 1, d = destination - 1;
    const bool paths_ok = s >= 0 && s <= kLastPathIndex && static_cast<uint32_t>(s) == ring.position_path && d >= 0 &&
                          d <= kLastPathIndex && static_cast<uint32_t>(d) == ring.graphics_path && s != d;
    if (!paths_ok) return frame::kBadData;
    if (kind < kKindFirst || kind > kKindLast) return frame::kBadAttribute;
    return exchange_in_buffer(h, diag::graphics3d::kClass1, kCmdCopy, static_cast<uint32_t>(s),
                              static_cast<uint32_t>(d), static_cast<uint32_t>(kind), diag::graphics3d::kTypeNone, 0,
                              nullptr, 0);
}

}  // namespace graphics

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_startdyngrph(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_startdyngrph),
                   [&](LibHandle* h) { return static_cast<int16_t>(graphics::start_dynamic_graphics(h)); });
}

NCL_API int16_t cnc_stopdyngrph(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_stopdyngrph),
                   [&](LibHandle* h) { return static_cast<int16_t>(graphics::stop_dynamic_graphics(h)); });
}

NCL_API int16_t cnc_rdgrphcmd(uint16_t handle, int16_t* length, uint8_t* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdgrphcmd), [&](LibHandle* h) -> int16_t {
        if (length == nullptr || buffer == nullptr) return frame::kBadData;
        return static_cast<int16_t>(graphics::read_graphics_commands(h, length, buffer));
    });
}

NCL_API int16_t cnc_rdactpos_w(uint16_t handle, int16_t length, uint32_t* values) {
    return guarded(handle, NCL_GUARD(cnc_rdactpos_w), [&](LibHandle* h) -> int16_t {
        if (values == nullptr) return frame::kBadData;
        return static_cast<int16_t>(graphics::read_actpos_w(h, length, values));
    });
}

NCL_API int16_t cnc_data_copy(uint16_t handle, int16_t source, int16_t destination, int16_t kind) {
    return guarded(handle, NCL_GUARD(cnc_data_copy), [&](LibHandle* h) {
        return static_cast<int16_t>(graphics::copy_path_data(h, source, destination, kind));
    });
}

}  // extern "C"
