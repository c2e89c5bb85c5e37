// The library's whole contact with the link driver: device and node
// references, link status, the node window, the restart marker, transfer
// addresses and the raw transfers.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace frame {

// Raised by a transfer when the link is down (or the driver call failed).
// Caught by the guard of the export.
struct LinkDownException {
    static constexpr uint32_t kCode = 0xE0008001u;
};

constexpr uint16_t kSpaceWindow = 32;    // the node's relocated window
constexpr uint16_t kSpaceRaw = 64;       // raw addresses: the link board registers
constexpr uint32_t kRegLink = 0x400000;  // link register
constexpr uint32_t kRegBoardReady = 0x400002;
constexpr uint32_t kRegBoardState = 0x400006;
constexpr uint32_t kWinReadyWord = 0xD0004;
constexpr uint32_t kWinRestartMarker = 0xD0024;
constexpr uint32_t kNodeCheckUsable = 5;
constexpr uint16_t kDriverStatusQuery = 9;

int16_t open_link_node(LibHandle* h);
void close_link_node(LibHandle* h);
int16_t check_link_status(LibHandle* h);
uint32_t make_link_address(const LibHandle* h, uint16_t space, uint32_t offset);
int16_t setup_node_window(LibHandle* h);
int16_t read_session_marker(LibHandle* h, uint16_t* marker);
// Driver status byte of the handle's node (0 when the request fails).
uint8_t read_driver_status(const LibHandle* h);

uint8_t link_read_u8(LibHandle* h, uint16_t space, uint32_t offset);
uint16_t link_read_u16(LibHandle* h, uint16_t space, uint32_t offset);
uint32_t link_read_u32(LibHandle* h, uint16_t space, uint32_t offset);
void link_read_block(LibHandle* h, uint16_t space, uint32_t offset, void* buffer, uint32_t bytes);
void link_read_block_u16(LibHandle* h, uint16_t space, uint32_t offset, void* buffer, uint32_t count);
void link_read_block_u32(LibHandle* h, uint16_t space, uint32_t offset, void* buffer, uint32_t count);

void link_write_u8(LibHandle* h, uint16_t space, uint32_t offset, uint8_t value);
void link_write_u16(LibHandle* h, uint16_t space, uint32_t offset, uint16_t value);
void link_write_u32(LibHandle* h, uint16_t space, uint32_t offset, uint32_t value);
void link_write_block(LibHandle* h, uint16_t space, uint32_t offset, const void* buffer, uint32_t bytes);
void link_write_block_u16(LibHandle* h, uint16_t space, uint32_t offset, const void* buffer, uint32_t count);
void link_write_block_u32(LibHandle* h, uint16_t space, uint32_t offset, const void* buffer, uint32_t count);

uint8_t window_read_u8(LibHandle* h, uint32_t offset);
uint16_t window_read_u16(LibHandle* h, uint32_t offset);
uint32_t window_read_u32(LibHandle* h, uint32_t offset);
void window_write_u16(LibHandle* h, uint32_t offset, uint16_t value);
void window_write_u32(LibHandle* h, uint32_t offset, uint32_t value);
void window_write_block(LibHandle* h, uint32_t offset, const void* buffer, uint32_t bytes);

// Process-wide link state, for tests and detach.
uint32_t device_ref_count();
uint32_t node_link_ref_count(uint16_t node);
bool device_is_open();
// Drops every reference and closes the device (unload).
void reset_link_state();

}  // namespace frame
