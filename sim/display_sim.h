// The controller's side of the display communication area: where the area
// lies (found through the first PMC entry of the controller directory), the
// start and stop request of the display unit, and a script of file
// requests the controller posts in the area's file-request block, one at a
// time, with the request and reply flag handshake.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sim/mailbox_engine.h"
#include "sim/sim.h"

namespace sim {

constexpr uint16_t kDisplaySpace = 6;
constexpr uint32_t kDisplayOffset = 0x200000;
constexpr uint32_t kDisplayFileBlock = 0x11000;

// Puts the area's link address at the directory's first PMC entry + 0x68
// (`entry1` is that entry's link address, as the PMC builder reports it).
// An address of 0 leaves the controller without an area.
void place_display_area(NodeSim& node, uint32_t entry1, uint16_t space = kDisplaySpace,
                        uint32_t offset = kDisplayOffset);

// 0x104B on class 0 with argument 2 0: start (1) answers status 5, stop (0)
// status 4; the stop under `stop_policy`.
void add_display_handlers(NodeSim& node, AnswerPolicy stop_policy = {});

struct DisplayFileRequest {
    uint8_t code = 0;
    std::string name;              // at +64
    uint16_t count = 0;            // the data window's count word
    std::vector<uint8_t> data;     // window bytes the controller supplies (request 7)
};

struct DisplayFileReply {
    uint8_t code = 0;               // the request it answered
    uint32_t reply = 0;             // the reply code
    uint16_t position = 0;          // the data position word
    std::vector<uint8_t> window;    // the window's first `count` bytes (request 6)
    std::vector<uint8_t> entry;     // +277 to +298 (requests 36 and 37)
    uint32_t size = 0;              // the file size long (request 4)
};

struct DisplayFileScript {
    uint32_t node = 0;
    uint16_t space = kDisplaySpace;
    uint32_t offset = kDisplayOffset;
    std::deque<DisplayFileRequest> requests;
    std::vector<DisplayFileReply> replies;
    bool posted = false;
    DisplayFileRequest current;
    std::function<void(Controller&, const Transfer&)> previous;

    // Runs at every read of the node: takes an answer the library flagged
    // (clearing the request flag) and posts the next request once both
    // flags are down.
    void on_read(Controller& c);
};

void install_display_script(Controller& c, DisplayFileScript& script);
void uninstall_display_script(Controller& c, DisplayFileScript& script);

// Bytes of the area as the library's byte transfers see them.
void put_display_link_bytes(NodeSim& node, uint16_t space, uint32_t offset, const void* data, uint32_t n);
void get_display_link_bytes(const NodeSim& node, uint16_t space, uint32_t offset, void* data, uint32_t n);

}  // namespace sim
