// The controller side of raw memory and file services: item memory behind
// the item requests, the C-executor SRAM area and information records
// (tables 126, 175), the file-SRAM areas (129, 179), an SRAM backup image
// behind the upload stream and the data server with a listing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct DsFile {
    std::string name;
    uint32_t size = 0;
    uint32_t attributes = 0;
};

struct MemorySim {
    // Item memory, by 32-bit address; bytes never written read 0.
    std::map<uint32_t, uint8_t> items;
    int32_t short_answer = -1;  // >= 0: item reads answer at most this many items
    // Data server.
    std::vector<DsFile> listing;
    uint32_t header_values[4] = {7, 0, 3, 4};  // kind, value1, value3, value4 of the header
    std::string header_text = "//DATA_SV/";
    std::string dnc_file = "O1234";
    uint16_t dnc_word = 0x0102;
    uint32_t device_info[4] = {1, 2, 3, 4};
    std::vector<uint8_t> buffer_answer;  // answer of the buffer requests (empty: none)
    // Addresses laid out by add_memory_tables (link words).
    uint32_t cexe_area = 0, cexe_info = 0, file_areas = 0, sram_area = 0;
};

struct MemoryTables {
    uint32_t cexe_size = 120;
    bool cexe_info = true;
    bool file_sram = true;        // table 129 (file areas and the SRAM area)
    bool file_sram_extra = true;  // table 179 (kind 90)
    uint32_t area_size = 2048;    // of every file-SRAM kind
    uint32_t sram_size = 4096;
};

// Handlers of the item and data-server requests (the standard node has them).
MemorySim& install_memory_sim(NodeSim& node);
MemorySim& memory_sim(NodeSim& node);
// Lays out the memory tables (before the node open; a node has none until then).
void add_memory_tables(NodeSim& node, const MemoryTables& tables = {});
// The SRAM backup the upload stream of data type -32765 delivers.
void set_sram_image(NodeSim& node, const std::vector<uint8_t>& image, uint32_t rate = 64);

// Where file-SRAM kind `kind` lies (link word), 0 when the tables have none.
uint32_t file_sram_address(const NodeSim& node, uint32_t kind);

}  // namespace sim
