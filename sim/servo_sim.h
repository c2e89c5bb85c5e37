// The controller side of the servo family: a servo bus (lines of amplifiers
// and pulse modules, the node's axis and maintenance records) that answers
// the layout request of the node open, identification records and their
// stored copies, ftrq data in data table 171 with its commands, servo-tuning
// requests, learning control (data table 146 and its requests), servo-data
// streams both ways on class 1 or 3, and the pt table requests with the
// table download stream. Records are kept in their wire form (big-endian
// bytes). A status knob per command answers any request with that status.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct ServoBusLine {
    std::vector<std::vector<uint8_t>> amps;     // 42-byte wire records, slave 1 first
    std::vector<std::vector<uint8_t>> modules;  // 60-byte wire records
};

struct ServoSim {
    // Servo bus. The layout request of the node open reports these lines
    // (at most `report_lines` of them; -1: all), or fails with
    // `layout_status` when that is nonzero.
    std::vector<ServoBusLine> lines;
    int32_t report_lines = -1;
    uint16_t layout_status = 0;
    std::vector<std::vector<uint8_t>> axes;     // 32-byte wire records, node axis 1 first
    std::vector<std::vector<uint8_t>> maintes;  // 58-byte wire records
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> axis_numbers;  // (line, slave) -> number written
    int32_t last_autoset = 0, last_reset = 0;

    // Identification: the drives' records by (selector 1, selector 2), the
    // stored ones by selector.
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> servo_ids, spindle_ids;
    std::map<int32_t, std::vector<uint8_t>> from_servo_ids, from_spindle_ids;

    // Servo tuning: the last requested value (-1: stopped).
    int32_t tuning = -1;

    // Learning control.
    std::array<uint8_t, 100> lrn_info{};
    std::vector<std::array<uint8_t, 72>> lrn_list;
    std::vector<std::array<uint8_t, 20>> comments;  // profile comments, number 1 first
    std::map<uint16_t, std::vector<uint8_t>> last_payload;  // by command

    // Servo data: what a read stream delivers, what write streams took.
    std::vector<uint8_t> servo_data;
    std::vector<uint8_t> written;
    uint32_t rate = 64;

    // pt tables.
    std::array<uint8_t, 80> conversion_info{};
    std::array<uint8_t, 376> conversion_alarm{};
    uint32_t exec_dist_alarm = 0;
    std::vector<uint8_t> pt_download;  // what the last table download took

    // Fault knobs: answer status and words per command, and stream opens refused.
    std::map<uint16_t, uint16_t> status;
    std::map<uint16_t, std::pair<int16_t, int16_t>> words;
    std::map<uint16_t, uint16_t> refuse_stream;
};

// Installs the handlers on `node`, lays out data tables 146 and 171 (40
// bytes per path of `paths`, store counts behind them), and fills the bus
// with two lines (10 slaves and 4 modules; 100 slaves and 20 modules) and
// `axes` axis records. Install it before the node is opened.
std::shared_ptr<ServoSim> install_servo_sim(NodeSim& node, uint32_t paths = 1, uint32_t axes = 3);

// Wire records the tests and the store share: every byte derived from the
// record's number, 16-bit fields big-endian.
std::vector<uint8_t> vrex_wire(uint32_t size, uint32_t number);

// ftrq record of path `path`, slot `slot` in data table 171.
struct FtrqSlot {
    uint8_t width_code = 0;
    uint8_t size_code = 0;
    uint32_t store_base = 0;
    bool has_count = true;  // false: the store-count address is 0
    uint32_t count = 0;
};
void put_ftrq(NodeSim& node, uint32_t path, uint8_t present, const FtrqSlot& slot0, const FtrqSlot& slot1);

}  // namespace sim
