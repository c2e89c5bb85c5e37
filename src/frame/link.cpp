#include "src/frame/link.h"

#include <cstring>

#include "src/frame/results.h"
#include "src/link/link_backend.h"
#include "src/platform/platform.h"

namespace frame {
namespace {

constexpr int kNodes = 8;

struct LinkState {
    void* device = nullptr;  // LinkDeviceHandle
    volatile uint32_t DeviceRefCount = 0;
    volatile uint32_t NodeLinkRefCount[kNodes] = {};
    uint16_t NodeWindowSpace[kNodes] = {};
    uint32_t NodeWindowBase[kNodes] = {};
};

LinkState g_link;

constexpr uint32_t kWindowMask = 0xFFFFF;
constexpr uint32_t kOffsetMask = 0x3FFFFFF;

// Control request with a u32 node as input and a u32 answer; 0 when it fails.
uint32_t control_node_u32(uint32_t code, uint32_t node) {
    const linkb::Backend& be = linkb::backend();
    uint32_t out = 0;
    uint32_t returned = 0;
    if (g_link.device == nullptr ||
        !be.control(be.ctx, g_link.device, code, &node, sizeof node, &out, sizeof out, &returned)) {
        return 0;
    }
    return out;
}

bool driver_read(const LibHandle* h, uint32_t address, void* buffer, uint32_t length) {
    const linkb::Backend& be = linkb::backend();
    if (g_link.device == nullptr) return false;
    return be.read(be.ctx, g_link.device, address, h->wNode, buffer, length);
}

// A failed driver write is a dead link: raising keeps a lost toggle or
// handshake write from passing silently.
void driver_write(const LibHandle* h, uint32_t address, const void* buffer, uint32_t length) {
    const linkb::Backend& be = linkb::backend();
    if (g_link.device == nullptr || !be.write(be.ctx, g_link.device, address, h->wNode, buffer, length)) {
        throw LinkDownException{};
    }
}

bool link_healthy(const LibHandle* h) {
    return (read_driver_status(h) & (linkb::kStatusLinkUp | linkb::kStatusLinkError)) == linkb::kStatusLinkUp;
}

// Status reads: two bytes then the driver status; never raise. The status
// alone decides whether the link is up.
uint16_t status_read_u16(const LibHandle* h, uint16_t space, uint32_t offset, uint8_t* status) {
    uint16_t value = 0xFFFF;
    driver_read(h, make_link_address(h, space, offset), &value, sizeof value);
    *status = read_driver_status(h);
    return value;
}

template <typename T>
T raw_read(LibHandle* h, uint16_t space, uint32_t offset) {
    T value = static_cast<T>(~T{0});
    if (!driver_read(h, make_link_address(h, space, offset), &value, sizeof value)) throw LinkDownException{};
    if (value == static_cast<T>(~T{0}) && !link_healthy(h)) throw LinkDownException{};
    return value;
}

}  // namespace

uint8_t read_driver_status(const LibHandle* h) {
    const linkb::Backend& be = linkb::backend();
    if (g_link.device == nullptr) return 0;
    struct {
        uint32_t node;
        uint16_t query;
        uint16_t pad;
    } in = {h->wNode, kDriverStatusQuery, 0};
    uint8_t status = 0;
    uint32_t returned = 0;
    // A failed status request counts as a link that is down.
    if (!be.control(be.ctx, g_link.device, linkb::kCtlDriverStatus, &in, sizeof in, &status, sizeof status,
                    &returned)) {
        return 0;
    }
    return status;
}

int16_t open_link_node(LibHandle* h) {
    const uint16_t node = h->wNode;
    if (node >= kNodes) return kNodeError;
    if (plat::atomic_inc(&g_link.DeviceRefCount) <= 1) {
        const linkb::Backend& be = linkb::backend();
        g_link.device = be.open(be.ctx, linkb::kDeviceName);
        if (g_link.device == nullptr) {
            plat::atomic_dec(&g_link.DeviceRefCount);
            return kNodeError;
        }
    }
    if (plat::atomic_inc(&g_link.NodeLinkRefCount[node]) > 1) return kOk;
    if (control_node_u32(linkb::kCtlNodeCheck, node) < kNodeCheckUsable) {
        plat::atomic_dec(&g_link.NodeLinkRefCount[node]);
        if (plat::atomic_dec(&g_link.DeviceRefCount) == 0 && g_link.device != nullptr) {
            const linkb::Backend& be = linkb::backend();
            be.close(be.ctx, g_link.device);
            g_link.device = nullptr;
        }
        return kNodeError;
    }
    control_node_u32(linkb::kCtlNodeInfo, node);  // asked once; the answer is not used
    return kOk;
}

void close_link_node(LibHandle* h) {
    const uint16_t node = h->wNode;
    if (node >= kNodes) return;
    if (g_link.NodeLinkRefCount[node] > 0) plat::atomic_dec(&g_link.NodeLinkRefCount[node]);
    if (g_link.DeviceRefCount > 0 && plat::atomic_dec(&g_link.DeviceRefCount) == 0 && g_link.device != nullptr) {
        const linkb::Backend& be = linkb::backend();
        be.close(be.ctx, g_link.device);
        g_link.device = nullptr;
    }
}

int16_t check_link_status(LibHandle* h) {
    uint8_t status = 0;
    const uint16_t reg = status_read_u16(h, kSpaceRaw, kRegLink, &status);
    if ((status & linkb::kStatusLinkUp) == 0) return kLinkDown;
    if (status & linkb::kStatusLinkError) {
        if (reg & 0x3F00) return kLinkFault;
        if (reg & 0x0001) return kLinkBit0;
        return kLinkOther;
    }
    if (reg & 0x0008) return kLinkState;
    return kOk;
}

uint32_t make_link_address(const LibHandle* h, uint16_t space, uint32_t offset) {
    if (space == kSpaceWindow && h->wNode < kNodes) {
        offset = (offset & kWindowMask) + g_link.NodeWindowBase[h->wNode];
        space = g_link.NodeWindowSpace[h->wNode];
    }
    if (space <= 31) return 0x80000000u | (static_cast<uint32_t>(space) << 26) | (offset & kOffsetMask);
    return offset;
}

int16_t setup_node_window(LibHandle* h) {
    uint8_t status = 0;
    uint16_t reg = status_read_u16(h, kSpaceRaw, kRegBoardState, &status);
    if ((status & linkb::kStatusLinkUp) == 0) return kLinkDown;
    if ((reg & 0xF) == 0) return kBusy;
    reg = status_read_u16(h, kSpaceRaw, kRegBoardReady, &status);
    if ((status & linkb::kStatusLinkUp) == 0) return kLinkDown;
    if ((reg & 0x1) == 0) return kBusy;
    const uint32_t word = control_node_u32(linkb::kCtlNodeWindow, h->wNode);
    if (word == 0) return kNodeError;
    g_link.NodeWindowSpace[h->wNode] = static_cast<uint16_t>((word >> 26) & 0x1F);
    g_link.NodeWindowBase[h->wNode] = word & kOffsetMask;
    reg = status_read_u16(h, kSpaceWindow, kWinReadyWord, &status);
    if ((status & linkb::kStatusLinkUp) == 0) return kLinkDown;
    if ((reg & 0x8) == 0) return kBusy;
    return kOk;
}

int16_t read_session_marker(LibHandle* h, uint16_t* marker) {
    uint8_t status = 0;
    const uint16_t value = status_read_u16(h, kSpaceWindow, kWinRestartMarker, &status);
    if ((status & linkb::kStatusLinkUp) == 0) return kLinkDown;
    *marker = value;
    return kOk;
}

uint8_t link_read_u8(LibHandle* h, uint16_t space, uint32_t offset) { return raw_read<uint8_t>(h, space, offset); }
uint16_t link_read_u16(LibHandle* h, uint16_t space, uint32_t offset) {
    return raw_read<uint16_t>(h, space, offset);
}
uint32_t link_read_u32(LibHandle* h, uint16_t space, uint32_t offset) {
    return raw_read<uint32_t>(h, space, offset);
}

void link_read_block(LibHandle* h, uint16_t space, uint32_t offset, void* buffer, uint32_t bytes) {
    if (bytes == 0) return;
    // Preset so that a short answer never leaves stale bytes behind.
    std::memset(buffer, 0xFF, bytes);
    if (!driver_read(h, make_link_address(h, space, offset), buffer, bytes)) throw LinkDownException{};
    if (static_cast<uint8_t*>(buffer)[bytes - 1] == 0xFF && !link_healthy(h)) throw LinkDownException{};
}
void link_read_block_u16(LibHandle* h, uint16_t space, uint32_t offset, void* buffer, uint32_t count) {
    link_read_block(h, space, offset, buffer, count * 2);
}
void link_read_block_u32(LibHandle* h, uint16_t space, uint32_t offset, void* buffer, uint32_t count) {
    link_read_block(h, space, offset, buffer, count * 4);
}

void link_write_u8(LibHandle* h, uint16_t space, uint32_t offset, uint8_t value) {
    driver_write(h, make_link_address(h, space, offset), &value, sizeof value);
}
void link_write_u16(LibHandle* h, uint16_t space, uint32_t offset, uint16_t value) {
    driver_write(h, make_link_address(h, space, offset), &value, sizeof value);
}
void link_write_u32(LibHandle* h, uint16_t space, uint32_t offset, uint32_t value) {
    driver_write(h, make_link_address(h, space, offset), &value, sizeof value);
}
void link_write_block(LibHandle* h, uint16_t space, uint32_t offset, const void* buffer, uint32_t bytes) {
    if (bytes == 0) return;
    driver_write(h, make_link_address(h, space, offset), buffer, bytes);
}
void link_write_block_u16(LibHandle* h, uint16_t space, uint32_t offset, const void* buffer, uint32_t count) {
    link_write_block(h, space, offset, buffer, count * 2);
}
void link_write_block_u32(LibHandle* h, uint16_t space, uint32_t offset, const void* buffer, uint32_t count) {
    link_write_block(h, space, offset, buffer, count * 4);
}

uint8_t window_read_u8(LibHandle* h, uint32_t offset) { return link_read_u8(h, kSpaceWindow, offset); }
uint16_t window_read_u16(LibHandle* h, uint32_t offset) { return link_read_u16(h, kSpaceWindow, offset); }
uint32_t window_read_u32(LibHandle* h, uint32_t offset) { return link_read_u32(h, kSpaceWindow, offset); }
void window_write_u16(LibHandle* h, uint32_t offset, uint16_t value) {
    link_write_u16(h, kSpaceWindow, offset, value);
}
void window_write_u32(LibHandle* h, uint32_t offset, uint32_t value) {
    link_write_u32(h, kSpaceWindow, offset, value);
}
void window_write_block(LibHandle* h, uint32_t offset, const void* buffer, uint32_t bytes) {
    link_write_block(h, kSpaceWindow, offset, buffer, bytes);
}

uint32_t device_ref_count() { return g_link.DeviceRefCount; }
uint32_t node_link_ref_count(uint16_t node) { return node < kNodes ? g_link.NodeLinkRefCount[node] : 0; }
bool device_is_open() { return g_link.device != nullptr; }

void reset_link_state() {
    if (g_link.device != nullptr) {
        const linkb::Backend& be = linkb::backend();
        be.close(be.ctx, g_link.device);
    }
    g_link = LinkState{};
}

}  // namespace frame
