// The link backend seam: the level of one call into the link's kernel driver.
//
// Everything the library decides about link traffic (the all-ones test, the
// reference counts, address encoding, the 512-byte split, the order of mailbox
// writes) lives above this seam, in the frame. A backend only moves bytes at a
// 32-bit link address of a node and answers the driver's control requests.
//
// Backends: the real driver device (Windows), the shared-memory link served by
// the simulator program, and the in-process simulator that tests install.
// The table is installed process-wide before attach (tests) or chosen at build
// time; every member may be called from several threads at once, each call
// being one self-contained request.
#pragma once

#include <cstdint>

namespace linkb {

// Driver control codes.
constexpr uint32_t kCtlNodeCheck = 0x9C406008u;
constexpr uint32_t kCtlNodeInfo = 0x9C406010u;
constexpr uint32_t kCtlNodeWindow = 0x9C406058u;
constexpr uint32_t kCtlDriverStatus = 0x9C406050u;

// Driver status byte bits.
constexpr uint8_t kStatusLinkUp = 0x40;
constexpr uint8_t kStatusLinkError = 0x20;

// The device name the library opens.
constexpr const char* kDeviceName = "\\\\.\\QERTAL";

struct Backend {
    // Opens the device by name. Returns an opaque device, or null when the
    // device does not exist or cannot be opened (the library reports -3).
    void* (*open)(void* ctx, const char* name);
    // Closes a device returned by open.
    void (*close)(void* ctx, void* device);
    // One read of `length` bytes at link address `address` of `node` into
    // `buffer`. Returns false when the driver call failed.
    bool (*read)(void* ctx, void* device, uint32_t address, uint32_t node, void* buffer, uint32_t length);
    // One write; returns false when the driver call failed.
    bool (*write)(void* ctx, void* device, uint32_t address, uint32_t node, const void* buffer,
                  uint32_t length);
    // One control request (buffered). Returns false when the request failed;
    // *returned gets the number of output bytes written.
    bool (*control)(void* ctx, void* device, uint32_t code, const void* in, uint32_t in_length, void* out,
                    uint32_t out_length, uint32_t* returned);
    void* ctx;
};

// Installs a backend for the whole process; nullptr restores the default one
// of the build. The table is copied.
void install_backend(const Backend* backend);
// The backend in force.
const Backend& backend();

// The build's default backend (device on Windows, shared-memory link on Linux).
const Backend& default_backend();

}  // namespace linkb
