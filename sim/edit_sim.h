// The controller's side of program editing on the program store: line
// streams, line and character changes, word search and replacement, the
// active pointers, the sequence search, the program memory figures and the
// MDI program; and the execution tables a test lays out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/program_store.h"
#include "sim/sim.h"

namespace sim {

struct PointerState {
    std::string path;      // the program's path as the controller answers it
    uint32_t pointer = 0;
};

struct EditSimData {
    // Requests answered "busy" (12 with detail 1) for their next n sends.
    std::map<uint16_t, int> busy;
    uint8_t line_answer_byte = 0;     // answer byte of a line stream's end
    PointerState active;              // 0x20B0, 0x2149, 0x21AE, written by 0x20B1
    PointerState background;          // 0x20F7, written by 0x20F8
    PointerState background_edit;     // 0x2115, written by 0x2116
    uint32_t search_result = 0;       // position of the last search (0xFFFFFFFF: not found)
    uint32_t search_result2 = 0;
    std::vector<uint8_t> search_answer;  // when set, the raw answer of 0x20AF and 0x2114
    uint32_t memory_words[4] = {};    // 0x2021
    uint32_t background_numbers[2] = {};  // 0x10A4
    uint32_t last_sequence = 0;       // argument of the last 0x201D
    bool search_moves_ring = true;    // 0x201D moves the execution ring's counter on by one entry
    std::string mdi_text;             // kept by 0x2025, answered by 0x202D with its NUL
    std::vector<uint8_t> mdi_answer;  // when set, the raw answer of 0x202D
    uint16_t mdi_status = 0;          // raw answer status of 0x202D
};

// Installs the handlers on a node that has a program store (the standard
// node does this).
EditSimData& install_edit_sim(NodeSim& node);
EditSimData& edit_sim(NodeSim& node);

// Lays out the path status words and the program tables the execution state
// reads, for `paths` paths (tables that exist are kept).
void build_execution_tables(NodeSim& node, int paths);
void put_exec_program_name(NodeSim& node, int path, const std::string& name, const std::string& long_name);
void put_dnc_program(NodeSim& node, int path, int32_t number, const std::string& name);
void put_path_status(NodeSim& node, int path, uint32_t offset, uint32_t value);

}  // namespace sim
