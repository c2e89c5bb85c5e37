// The simulated PMC's program objects and memories behind the window:
// the sequence program object of path 0 (in controller memory, where its
// directory entry points) and its edits, the end process, run state and
// information of the program, the subprogram list, nonvolatile areas, the
// SFC monitor times, and the initialisation of the control groups. The
// little-endian control tables themselves are plain controller memory;
// helpers here lay groups into them and read them back byte for byte.
//
// A request that carries a semaphore (p1) is answered with status 39 unless
// the semaphore model holds that handle on the request's object (path p0
// and the object's target).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/pmc_perm_sim.h"
#include "sim/pmc_sim.h"

namespace sim {

struct PmcObjectsModel {
    // The sequence program object of path 0 and its edit.
    std::vector<uint8_t> object;
    std::vector<uint8_t> before_edit;  // as before the first edit
    bool edited = false;
    std::vector<uint32_t> write_flags;  // p3 of every write chunk, in order
    uint32_t refuse_write_chunk = 0;    // the n-th write chunk (1-based) is refused with status 25
    uint32_t end_process[3] = {};
    // Program information, sent big-endian where the record converts.
    uint32_t type_values[2] = {3, 7};
    std::string type_name = "SIMPMC-A";
    uint16_t config[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    uint8_t run_state = 0;
    uint8_t available = 1;
    uint16_t scan_time[3] = {8, 4, 12};
    std::vector<std::array<uint16_t, 3>> performance = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    uint32_t size_values[5] = {1024, 512, 256, 128, 64};
    uint32_t memory_type[4] = {1, 2, 3, 4};
    // The subprogram list.
    std::vector<uint16_t> subprograms;
    bool list_started = false;
    uint32_t list_option = 0;
    uint32_t list_status = 0;
    // Nonvolatile areas by id; 512 and 513 are there from the start.
    std::map<uint32_t, std::vector<uint8_t>> nonvolatile = {{512, std::vector<uint8_t>(30)},
                                                            {513, std::vector<uint8_t>(304)}};
    std::map<uint32_t, uint8_t> nonvolatile_status;
    // SFC monitor times {value 1, value 2} by number from 0.
    std::vector<std::array<uint32_t, 2>> monitor_times = std::vector<std::array<uint32_t, 2>>(8);
    uint32_t diagram_memory[4] = {0x1000, 0, 0x400, 0};
    uint32_t group_initialisations[2] = {};  // data table, extra relays
};

// The program object's bytes go where path 0's entry 3 points (its room is
// the path model's program_bytes); its size into the pair.
void put_seq_object(NodeSim& node, const PmcLayout& layout, const std::vector<uint8_t>& object);

// Commands 7-11, 12, 20-28, 59-67, 130-132, 145-151, 169 and 172, from
// `model` (which, like `sems`, must outlive the server).
void serve_pmc_objects(PmcServer& server, const PmcLayout& layout, PmcObjectsModel& model, PmcSemaphoreModel& sems);

// Control groups as the library keeps them in the tables.
struct CntlGroup {
    uint8_t param = 0;
    uint8_t type = 0;
    uint16_t length = 0;
    uint16_t start = 0;
};
// Table of path p: entry 0 (data table) or 7 (extra relays).
uint32_t cntl_table_link(const PmcLayout& layout, uint32_t p, bool extra_relays);
void put_cntl_groups(NodeSim& node, uint32_t table, uint16_t count, const std::vector<CntlGroup>& groups);
// Controller bytes 0 .. bytes - 1 of a table.
std::vector<uint8_t> cntl_table_bytes(const NodeSim& node, uint32_t table, uint32_t bytes);

}  // namespace sim
