// The simulated controller's program memory: programs per path (numbers,
// names in folders, comments, sizes, dates and texts), the folder tree, the
// lock list and the smaller program services, answering the folder, number,
// directory and lock requests from one store that tests edit directly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct StoredProgram {
    std::string folder;          // full folder path ending in "/"
    std::string name;            // "O1234", or any name
    uint32_t number = 0;         // from an "O" name; 0 for other names
    std::string comment;         // without its parentheses
    uint32_t size = 0;
    uint16_t date[6] = {};
    std::string time;            // time text of the timed directory
    std::string text;
    std::string path() const { return folder + name; }
};

struct StoredFolder {
    std::string path;            // full path ending in "/"
    uint32_t word = 0;           // the word of its subfolder entry
};

struct ProcessingTime {
    uint32_t number = 0;
    std::string name;
    uint32_t times[3] = {};
};

constexpr int kStorePaths = 10;

struct ProgramStore {
    // Programs per path index, kept in ascending number order by add_program.
    std::vector<StoredProgram> programs[kStorePaths];
    std::vector<StoredFolder> folders;
    std::vector<std::array<uint8_t, 12>> drives;
    uint32_t drive_info[5] = {0x10, 0x11, 0x12, 0x13, 0x14};
    uint16_t protection[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string current_folder;
    std::string main_program;
    std::string dnc_name;
    std::vector<std::string> locks;
    std::vector<ProcessingTime> processing_times;
    uint8_t schedule[20 * 24] = {};
    uint8_t schedule_info[54] = {};
    bool card_mounted = false;

    // Faults a test sets.
    std::map<uint16_t, uint16_t> statuses;  // raw answer status per command, until erased
    int extra_entries = 0;                  // lists answer this many entries more than asked
    int directory_bad_length = -1;          // the length field of one directory item
    size_t directory_bad_item = 0;          // ... of this item (from 0)
    uint32_t directory_rate = 64;           // bytes the controller produces per driver call
    uint32_t directory_every = 1;           // ... at every n-th driver call only
    int directory_repeat = 0;               // every batch starts again at the first program
    int merge_busy = 0;                     // the merge answers "busy" this many times
    uint32_t lock_entry_bytes = 0;          // lock entries answered with this many bytes (0: the text)

    // Adds a program to a path's memory (in the current folder when none is given).
    StoredProgram& add_program(int path, uint32_t number, const std::string& comment = "", uint32_t size = 0);
    StoredProgram* find_program(int path, const std::string& full_path);
    StoredProgram* find_number(int path, uint32_t number);
};

// Installs the store's handlers on a node (the standard node does this) and
// gives its store; program_store gives the store of a node installed before.
ProgramStore& install_program_store(NodeSim& node);
ProgramStore& program_store(NodeSim& node);

}  // namespace sim
