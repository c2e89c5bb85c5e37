// The controller's memory-card and USB file services: a command block and a
// file area each (found through data tables 196 and 237), driven by toggle
// handshakes that the controller echoes after some polls or never; the card
// works on a directory of files with texts, the USB memory on a folder tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

constexpr uint16_t kFileServiceSpace = 0;
constexpr uint32_t kCardBlock = 0x10000;
constexpr uint32_t kCardArea = 0x11000;
constexpr uint32_t kUsbBlock = 0x20000;
constexpr uint32_t kUsbArea = 0x21000;

// How the controller echoes one handshake word: on the poll after
// `after_polls` unanswered ones, or never.
struct EchoPolicy {
    int after_polls = 0;
    bool never = false;
};

// A link access [offset, offset + length) touches a field's bytes.
bool touches(uint32_t offset, uint32_t length, uint32_t field, uint32_t bytes);
// One poll of an answer word whose echo is pending (*polls >= 0): true when
// the echo is due now, which ends the wait.
bool due(int* polls, const EchoPolicy& p);

struct ServiceStamp {
    int year = 2024, month = 5, day = 17, hour = 13, minute = 45, second = 30;
    uint16_t time() const { return static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2); }
    uint16_t date() const { return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day); }
};

struct CardFile {
    std::string name;
    std::string text;
    ServiceStamp stamp;
};

struct CardCommand {
    uint16_t code;
    uint16_t mode;
    uint16_t index;          // +40
    uint32_t name_length;    // +36
    std::string name;        // the file area's text for commands that name a file
    uint32_t buffer_length;  // +24
};

struct UsbEntry {
    std::string folder;      // as the library writes it ("\\DATA")
    std::string name;
    bool is_folder = false;
    uint32_t size = 0;
    uint16_t info1 = 0x0102, info2 = 0x0304;
    ServiceStamp stamp;
    std::string long_name;
};

struct UsbCommand {
    uint16_t code;
    uint16_t mode;
    uint16_t selector;
    uint16_t count;
    uint32_t first;
    std::string path;
    std::string second;      // the text after the path's NUL (rename, search)
};

// One handshake block as the controller sees it.
struct ToggleSim {
    uint32_t block = 0;
    uint32_t access_answer = 0, command_answer = 0, ack_answer = 0, status = 0, detail = 0;
    EchoPolicy access, command, ack;
    // The next command ends with this status and detail (status 0: none).
    int16_t fail_status = 0;
    uint16_t fail_detail = 0;
    int access_toggles = 0;  // access toggles the controller saw
    int acknowledges = 0;    // acknowledge toggles it saw
    bool open = false;
    // Handshake state.
    uint16_t seen_access = 0, seen_command = 0, seen_ack = 0;
    int access_polls = -1, command_polls = -1, ack_polls = -1;  // -1: nothing pending
};

struct CardSim {
    ToggleSim t;
    std::vector<CardFile> directory;
    uint32_t buffer_length = 4096;     // +24 as the controller keeps it
    int64_t text_length_word = -1;     // +56 after a read (-1: the text's length minus 1)
    uint16_t missing_detail = 5;       // detail of a command naming a file not there
    std::vector<CardCommand> commands;
    int open_file = -1;
};

struct UsbSim {
    ToggleSim t;
    std::vector<UsbEntry> entries;
    int32_t listed_count = -1;         // count written in a listing's header (-1: the entries listed)
    uint32_t header_value = 0x12345678;
    uint8_t header_flags = 0x5A;
    std::vector<UsbCommand> commands;
};

// Installs both services; a node has them once add_card_usb_tables has laid
// out data tables 196 and 237 (the standard node has neither).
void install_card_usb_sim(NodeSim& node);
void add_card_usb_tables(NodeSim& node);
// Both blocks and their handshakes as at the start (services closed).
void reset_card_usb_blocks(NodeSim& node);
CardSim& card_sim(NodeSim& node);
UsbSim& usb_sim(NodeSim& node);

}  // namespace sim
