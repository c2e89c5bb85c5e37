// The controller's position, feed, spindle, servo and per-axis status tables,
// laid out from the controller model: per-axis and per-spindle entries at
// the node-wide indexes of the model's maps, per-path entries at the path
// index, and the record areas that pointer tables name. A test then changes
// single values through the model's numbering (path, axis within the path)
// and steers the update counters of data table 148.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

// Record areas that tables 160, 161, 162, 174, 193 and 197 point to live in
// a space of their own.
constexpr uint16_t kMotionAreaSpace = 9;

// Node-wide index of axis (spindle) j of path p as build_node maps it; the
// path's own number when the model has no maps.
int node_axis_index(const NodeModel& model, int path, int axis);
int node_spindle_index(const NodeModel& model, int path, int spindle);

// Adds every table of these readers, sized for the model. Value tables are
// filled so that every 32-bit word differs from every other of the table;
// the scaling words (65, 178), the axis attributes (2), the update counters
// (148), the group states (192), the safety scale flag (188) and the
// servo-tuning words are 0; every spindle's partner (3 +4) is -1 (no
// synchronised pair); table 169 names axes 0 .. 4 of the path in both sets,
// 0xFFFF past the path's axes.
void build_motion_tables(NodeSim& node, const NodeModel& model);

// A 32-bit field of a per-axis (per-spindle) table, by the model's numbering.
void put_axis_u32(NodeSim& node, const NodeModel& model, int table, uint32_t stride, uint32_t field, int path, int axis,
                  uint32_t value);
uint32_t get_axis_u32(const NodeSim& node, const NodeModel& model, int table, uint32_t stride, uint32_t field, int path,
                      int axis);
void put_spindle_u32(NodeSim& node, const NodeModel& model, int table, uint32_t stride, uint32_t field, int path,
                     int spindle, uint32_t value);
uint32_t get_spindle_u32(const NodeSim& node, const NodeModel& model, int table, uint32_t stride, uint32_t field,
                         int path, int spindle);
// A ScaledValue {value, decimal places} of a per-axis table.
void put_axis_scaled(NodeSim& node, const NodeModel& model, int table, int path, int axis, int32_t value,
                     int32_t decimals);
// The axis words of data table 65 (scaling) and 178 (background status).
void put_scaling_word(NodeSim& node, const NodeModel& model, int path, int axis, uint32_t word);
void put_bg_status_word(NodeSim& node, const NodeModel& model, int path, int axis, uint32_t word);

// Update counter k of path p (data table 148).
void set_sequence_byte(NodeSim& node, int path, uint32_t k, uint8_t value);
uint8_t get_sequence_byte(const NodeSim& node, int path, uint32_t k);
// The link address of the library's one-byte read of that counter.
uint32_t sequence_byte_link(const NodeSim& node, int path, uint32_t k);

// The link address a pointer table holds at `offset` (a record area).
uint32_t pointed_area(const NodeSim& node, int table, uint32_t offset);

// Hooks for Controller::after_read that change memory between two reads.
using ReadHook = std::function<void(Controller&, const Transfer&)>;
// Runs `action(node, n)` after every read of `length` bytes at link address
// `address` of node `node_number`, n counting those reads from 1.
ReadHook on_read_of(uint32_t node_number, uint32_t address, uint32_t length,
                    std::function<void(NodeSim&, uint64_t n)> action);
// Counter k of path p becomes even (its value plus one) after its
// `reads`-th read: set it odd first to have the controller finish writing
// while the library waits.
ReadHook counter_settles_after(uint32_t node_number, const NodeSim& node, int path, uint32_t k, uint64_t reads);
// Counter k of path p moves on by two (staying even) after each of the first
// `torn` reads of `length` bytes at `address`: those copies are torn.
ReadHook counter_moves_on_read_of(uint32_t node_number, int path, uint32_t k, uint32_t address, uint32_t length,
                                  uint64_t torn);

}  // namespace sim
