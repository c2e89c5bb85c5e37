// The controller side of tool management: a tool store keyed by number (a
// read that starts past the last tool is refused as "number out of range"), magazines, the in
// and out histories that tool in and out feed, cause names, a sorted list,
// tool-life views, geometry records, magazine and pot properties, names and
// customisation data, the searches, and data tables 190 and 210. Records
// are kept in their wire form (big-endian bytes). Fault knobs per command
// make any answer status, short answers, more records than asked or an
// element count of 0.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct ToolSimFault {
    uint16_t status = 0;      // nonzero: answer with this status and no payload
    int32_t at_most = -1;     // >= 0: answer at most this many records
    int32_t extra = 0;        // records added past what was asked
    bool count_zero = false;  // a success with element count 0
    int32_t after = 0;        // the fault applies from this request of the command on (0: the first)
};

struct ToolSim {
    std::map<uint32_t, std::vector<uint8_t>> tools;          // 220-byte wire records by number
    std::vector<std::array<uint8_t, 6>> magazines;
    std::vector<std::vector<uint8_t>> in_history, out_history;  // 236-byte records
    std::array<uint8_t, 40> causes{};
    std::vector<std::vector<uint8_t>> sorted;                 // 224-byte records
    std::vector<std::array<uint8_t, 24>> life_records, life_d_records;
    uint32_t life_count = 0, life_d_count = 0;
    std::array<uint8_t, 24> tcode_record{};
    std::array<uint8_t, 8> check_answer{};
    std::map<uint32_t, std::array<uint8_t, 5>> geometry;      // by number
    uint16_t pot_found = 7;                                   // answer word of the pot search
    std::array<uint8_t, 5> interference{1, 2, 3, 4, 0};
    std::map<uint32_t, std::array<uint8_t, 28>> mag_props;    // by magazine number
    std::map<uint32_t, std::array<uint8_t, 48>> pots;         // by pot number
    std::map<int32_t, std::string> ct_names, tl_names;
    std::vector<uint16_t> dsp_cstms;
    std::vector<uint8_t> spindle_wait;                        // 32 bytes per path
    std::array<uint8_t, 40> cstm_dec_fig{};
    uint32_t new_status = 0;
    std::vector<std::string> tlmgr_names;                     // up to 17 characters each
    std::vector<uint8_t> figures;                             // decimal figures of 0x10CC
    uint16_t search_words[3] = {1, 2, 3};
    uint16_t tool_in_answer = 0x0102;
    std::vector<uint8_t> last_item;                           // the payload of the last item write
    std::map<uint16_t, ToolSimFault> faults;                  // by command
    std::map<uint16_t, int32_t> requests;                     // requests seen per command
};

// Installs the handlers on `node` and, with `free_tables`, lays out data
// tables 190 (16 bytes) and 210 (16 bytes per path of `paths`); the standard
// node leaves them out, as the tests of the direct readers expect.
std::shared_ptr<ToolSim> install_tool_sim(NodeSim& node, uint32_t paths = 1, bool free_tables = true);

// Wire records the tests and the store share.
std::vector<uint8_t> tool_wire(uint32_t first_field, uint32_t fill = 0);
// The eight words of data table 190 and of entry `path` of data table 210.
void put_tool_free_words(NodeSim& node, int table, uint32_t entry, const uint16_t words[8]);

}  // namespace sim
