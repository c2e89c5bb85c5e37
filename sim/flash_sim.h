// The controller's flash-ROM service: the service block (found through data
// table 180, or through the chain from the controller directory at 0x604000),
// its open toggle and command counter echoed after some polls or never, and
// commands 3 (read a chunk), 4 (delete), 5 and 6 (write a chunk, the last)
// over the files of the flash directory (data table 159).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/card_usb_sim.h"
#include "sim/sim.h"

namespace sim {

constexpr uint32_t kFlashBlock = 0x30000;
constexpr uint32_t kFlashArea = 0x40000;
constexpr uint32_t kFlashChain = 0x604000;
constexpr uint32_t kFlashBlockBytes = 131072;

struct FlashFile {
    std::string name;            // up to 8 characters
    uint16_t blocks = 1;
    uint8_t kind = 1;
    int16_t value = 0;
    bool valid = true;
    std::vector<uint8_t> data;   // blocks x 131072 bytes
};

struct FlashCommand {
    uint32_t code;
    std::string name;            // the 8 bytes at +36, NULs dropped
    uint8_t blocks;
    uint32_t chunk;
    uint32_t offset;
    uint8_t flag;
};

struct FlashSim {
    std::vector<FlashFile> files;
    EchoPolicy open_echo, counter_echo;
    bool refuse_open = false;                // the open answer keeps bit 1 clear
    // With a clock and a nonzero time, a command is answered once that many
    // virtual milliseconds have passed since it was posted, on the first
    // poll after (in place of counter_echo).
    const VirtualClock* clock = nullptr;
    uint64_t answer_after_ms = 0;
    std::map<uint32_t, uint32_t> results;    // result word per command code (default 0)
    uint32_t chunk_readback = 0;             // nonzero: +48 reads back this value
    std::vector<FlashCommand> commands;
    int opens = 0, closes = 0;
    bool open = false;

    // Lays out the directory and data table 180 (the standard node has neither).
    void add_tables(NodeSim& node) const;
    // Writes the directory (data table 159) from `files`.
    void publish(NodeSim& node) const;
    // The block through the controller directory's chain instead of table 180.
    void use_chain(NodeSim& node) const;
    const FlashFile* file(const std::string& name) const;
    // The block and its handshakes as at the start (service closed).
    void reset_block(NodeSim& node);

    // Handshake state.
    uint8_t seen_open = 0, seen_counter = 0;
    int open_polls = -1, counter_polls = -1;
    uint64_t posted_at_ms = 0;
    std::vector<uint8_t> writing;
    std::string writing_name;
};

// Files with a recognisable content: byte i of a file is (i * 7 + seed) & 0xFF.
FlashFile make_flash_file(const std::string& name, uint16_t blocks, uint8_t seed);

void install_flash_sim(NodeSim& node);
FlashSim& flash_sim(NodeSim& node);

}  // namespace sim
