// The simulated controller's side of program transfer: download, verify and
// upload streams over the program store, the DNC block ring in the node
// window with a consumer that executes what it takes, and the device files
// that punch, read and verify requests work on.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

// Where the DNC area lies in the node window.
constexpr uint32_t kDncControlBlock = 0x40000;
constexpr uint32_t kDncRingHeader = 0x40100;
constexpr uint32_t kDncBlockTable = 0x40200;
constexpr uint32_t kDncBuffers = 0x41000;
constexpr uint16_t kDncMirrorSpace = 13;
constexpr uint32_t kDncMirrorOffset = 0x100;

struct TransferSim {
    // Streams.
    uint32_t download_rate = 64;     // bytes the controller takes per driver call
    uint32_t upload_rate = 64;       // bytes it produces per driver call
    uint32_t upload_every = 1;       // ... at every n-th driver call only
    uint32_t download_every = 1;     // downloads take bytes at every n-th driver call only (the
                                     // others find the ring full: "not ready")
    uint16_t refuse_status = 0;      // nonzero: starts are refused with this status
    uint16_t verify_status = 5;      // the end status of a verification that differs
    // Device files: name to content.
    std::map<std::string, std::string> files;
    // Hold (0) and release (1) requests: {path index, argument}.
    std::vector<std::pair<int, uint32_t>> holds;
    int stops = 0;                   // stop requests of an asynchronous punch or read
    std::string answer_text = "DONE";  // the text the background requests answer
    uint32_t data_punch_values[2] = {0x1234, 0x5678};

    // DNC: the program the ring feeds and what the controller executed.
    std::string executed;
    // Takes up to `blocks` filled blocks from the ring into `executed`.
    void consume(NodeSim& node, uint32_t blocks = 0xFFFFFFFF);
    // Control block words and ring indexes as a test sets them.
    void set_dnc_state(NodeSim& node, int16_t state);
    void set_dnc_error(NodeSim& node, int16_t error);
    void set_dnc_name(NodeSim& node, const std::string& name);
    void set_dnc_indexes(NodeSim& node, uint16_t read, uint16_t write);
    int16_t dnc_state(const NodeSim& node) const;
    // Lays out a ring of `count` blocks of `size` bytes (before the node open).
    void set_dnc_ring(NodeSim& node, uint16_t count, uint16_t size);
    // Gives the node its DNC area (before the node open): transfer descriptor
    // 1 pointing at the control block (state 1, program "O1234") and a ring
    // of 8 blocks of 256 bytes. A node has none until then.
    void add_dnc_area(NodeSim& node);
    bool dnc_watched = false;
};

// The end code that aborts a DNC operation: the controller drops the blocks
// it has not taken.
constexpr int16_t kDncAbortCode = -32768;

// Programs of a text: each from its "O" number (or, without one, under
// `name`) up to its "%".
std::vector<std::pair<std::string, std::string>> split_programs(const std::string& text, const std::string& name = "");

TransferSim& install_transfer_sim(NodeSim& node);
TransferSim& transfer_sim(NodeSim& node);

}  // namespace sim
