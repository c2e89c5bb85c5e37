// The controller side of the robot connection, the 3-D interference check
// and dynamic graphics: data table 218 with its two state areas and sixteen
// single signals, the robot's names, messages, groups, selections and
// setting; a model store of the interference check whose writes read back;
// the graphics command ring in the node window with a producer that moves
// its write index, and data table 185 with the position words. Records are
// kept in their wire form (big-endian bytes). Fault knobs per command give
// any answer status, fewer records or more than asked.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct RobotSimFault {
    uint16_t status = 0;   // nonzero: answer with this status and no payload
    int32_t at_most = -1;  // >= 0: answer at most this many records
    int32_t extra = 0;     // records added past what was asked
    int32_t after = 0;     // the fault applies from this request of the command on
};

struct RobotSim {
    // Names by kind (1..6) and signal: 80-byte wire records.
    std::map<int32_t, std::vector<std::array<uint8_t, 80>>> names;
    std::array<std::array<uint8_t, 152>, 4> messages{};
    std::array<std::array<uint8_t, 300>, 16> group_list{};
    std::array<std::array<uint8_t, 247>, 16> groups{};  // as written
    std::array<std::vector<uint8_t>, 16> selected;      // 4-byte wire records per group
    std::array<uint8_t, 24> setting{};
    uint32_t setting_mask = 0;                          // argument 1 of the last write
    int32_t selected_group = -1;
    std::map<uint16_t, RobotSimFault> faults;           // by command
    std::map<uint16_t, int32_t> requests;               // requests seen per command
};

// Lays out data table 218 (areas 0 and 1 of 32 bytes, 16 single signal
// bytes with their bit numbers), makes every path ready for a group
// selection and installs the robot handlers.
std::shared_ptr<RobotSim> install_robot_sim(NodeSim& node, uint32_t paths = 1);
// The state bytes of area 0 or 1, or the 16 single signal bytes (area 2)
// with their bit numbers; an area without address (the table says 0).
void put_robot_area(NodeSim& node, int area, const std::vector<uint8_t>& bytes);
void put_robot_signal_bits(NodeSim& node, const std::vector<uint8_t>& bits);
void clear_robot_area_address(NodeSim& node, int area);

struct TdiSim {
    // Single values and records by the read command that answers them
    // (wire bytes); a write stores into the read it pairs with.
    std::map<uint16_t, std::vector<uint8_t>> values;
    // Record lists by the read command that answers them.
    std::map<uint16_t, std::vector<std::vector<uint8_t>>> lists;
    std::map<uint16_t, std::vector<uint8_t>> written;  // the last payload per write command
    std::map<uint16_t, RobotSimFault> faults;
    std::map<uint16_t, int32_t> requests;
};

std::shared_ptr<TdiSim> install_tdi_sim(NodeSim& node);

struct GraphicsSim {
    bool running = false;
    std::vector<uint8_t> burst;                // what the producer adds when the feed starts
    std::vector<std::array<uint32_t, 3>> copies;  // arguments of each data copy
};

// The ring of `size` bytes in the node window with its words, data table
// 185 with six position words per path, and the start, stop and copy
// handlers. Call before the node is opened: the open reads the words.
struct GraphicsLayout {
    uint32_t size = 256;
    uint32_t start_argument = 1;
    uint32_t position_path = 0;
    uint32_t graphics_path = 0;
};
std::shared_ptr<GraphicsSim> install_graphics_sim(NodeSim& node, uint32_t paths = 1,
                                                  const GraphicsLayout& layout = {});
// The producer: bytes into the ring at the write index, which moves on.
void produce_graphics(NodeSim& node, const std::vector<uint8_t>& bytes);
void set_graphics_indexes(NodeSim& node, uint32_t read_index, uint32_t write_index);
// Ring byte i as the library reads it.
void put_graphics_byte(NodeSim& node, uint32_t i, uint8_t value);

}  // namespace sim
