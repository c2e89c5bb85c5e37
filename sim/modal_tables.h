// Builders of the controller tables that hold a path's modal state: the
// G-code group and decode tables, the modal block records with the code-byte
// and value-record areas they point to, the one-shot G codes, the commanded
// value tables, the command address lists, the per-path repeat value,
// address L and coordinate-system number, and the axis names.
//
// The add_* builders create tables (before the library opens the node: the
// node caches a table's address once found); the put_* setters change what a
// table holds, as a running controller would.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

// Table numbers of the foreground program and of the background program.
struct ModalSet {
    int block_record;  // 68 bytes per path
    int block3;        // block-3 area words, 8 bytes per path
    int marks;         // block-1 marks, 80 bytes per path
    int oneshot;       // one-shot codes of blocks 0 to 2, 192 bytes per path
    int oneshot3;      // one-shot codes of block 3, 64 bytes per path
    int values;        // commanded values of blocks 0 to 2, 5776 bytes per path
    int values3;       // commanded values of block 3, 1928 bytes per path
};
constexpr ModalSet kForeground = {54, 94, 104, 63, 95, 64, 96};
constexpr ModalSet kBackground = {111, 114, 117, 112, 115, 113, 116};

constexpr uint32_t kNoGroupItem = 0xFFFFFFFFu;  // item word or one-shot w0 of an absent group
constexpr int kModalBlocks = 4;
constexpr int kValueColumns = 60;
constexpr int kAddressListTyped = 66;  // paths with a path type word
constexpr int kAddressListPlain = 67;
constexpr int kRepeatValueTable = 152;
constexpr int kLValueTable = 157;
constexpr int kCoordNumberTable = 134;
constexpr int kAxisNameTable = 44;

// Where the block records' areas lie: one region per path and block in this
// space. The record's bias word is subtracted from every area word stored.
constexpr uint16_t kModalAreaSpace = 6;
constexpr uint32_t kModalPathRegion = 0x10000;
constexpr uint32_t kModalBlockRegion = 0x1000;
constexpr uint32_t kValueAreaOffset = 0x400;  // within a block's region

struct ValueRecordLayout {
    uint32_t decimals = 1;  // byte offsets inside a value record
    uint32_t value = 8;
    uint32_t flag1 = 2;
    uint32_t flag2 = 3;
    uint32_t stride = 16;
};

struct ModalBlockOptions {
    ValueRecordLayout layout = {};
    uint32_t bias = 0x80;
    uint8_t repeated_valid = 1;  // +61
    uint8_t decode_option = 0;   // +62
    bool block3 = true;          // lay out the block-3 table
    bool marks = true;           // lay out the block-1 marks table
};

// The modal block records of `paths` paths and their areas, all codes 0.
void add_modal_block_tables(NodeSim& node, const ModalSet& set, int paths, const ModalBlockOptions& options = {});
// Link address of a block's code-byte or value-record area as the tables say
// (area word plus bias).
uint32_t code_area(const NodeSim& node, const ModalSet& set, int path, int block);
uint32_t value_area(const NodeSim& node, const ModalSet& set, int path, int block);
void put_code_byte(NodeSim& node, const ModalSet& set, int path, int block, int group, uint8_t byte);

struct ValueRecord {
    double value = 0;
    int8_t decimals = 0;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
};
void put_value_record(NodeSim& node, const ModalSet& set, int path, int block, uint32_t index, const ValueRecord& r);
// Block-1 marks: of a G-code group, or of a value record.
void put_group_mark(NodeSim& node, const ModalSet& set, int path, int group, bool marked);
void put_value_mark(NodeSim& node, const ModalSet& set, int path, uint32_t index, bool marked);

// A group table (55, 57, 59 or 61) with one item word per group and its
// decode table (the next number) holding `decode`.
void add_gcode_tables(NodeSim& node, int groups_table, const std::vector<uint32_t>& items,
                      const std::vector<uint16_t>& decode);

// One-shot tables of `paths` paths with every group absent.
void add_oneshot_tables(NodeSim& node, const ModalSet& set, int paths);
void put_oneshot(NodeSim& node, const ModalSet& set, int path, int block, int group,
                 const std::array<uint32_t, 4>& words);

struct CommandColumn {
    uint32_t letter;
    double value = 0;
    uint32_t decimals = 0;
    uint32_t flags = 0;
    std::string name = {};     // up to 8 bytes
    int32_t name_length = -1;  // -1: the name's size
};
// Commanded value tables of `paths` paths, every block empty.
void add_command_value_tables(NodeSim& node, const ModalSet& set, int paths);
// A block's columns and its entry count.
void put_command_columns(NodeSim& node, const ModalSet& set, int path, int block,
                         const std::vector<CommandColumn>& columns);

struct AddressListEntry {
    uint32_t letter;  // character code in the low byte
    uint32_t value_index;
};
// Command address lists 66 and 67 of `paths` paths, empty.
void add_address_list_tables(NodeSim& node, int paths);
void put_address_list(NodeSim& node, int table, int path, uint32_t current, const std::vector<AddressListEntry>& entries);
uint32_t address_list_entry(const NodeSim& node, int table, int path, int index);  // link address of its letter word

// Repeat value, address L and coordinate-system number tables of `paths` paths.
void add_modal_item_tables(NodeSim& node, int paths);
void put_repeat_value(NodeSim& node, int path, uint32_t value);
void put_l_value(NodeSim& node, int path, uint32_t value);
void put_coord_number(NodeSim& node, int path, uint16_t number);

// Axis name records of `axes` node-wide axes; put_axis_name writes the length
// word, the second word and the name bytes as given.
void add_axis_name_table(NodeSim& node, int axes);
void put_axis_name(NodeSim& node, int node_axis, const std::string& name, uint32_t length, uint32_t word = 1);

// Everything above for every path of `model`, in a plausible resting state:
// group tables for the model's path type and G-code system, codes 0, no
// one-shot codes, no commanded values, empty address lists, and axis names
// X, Y, Z, A, B, C, U, V, W (then X1, Y1, ...) when no axis name table exists.
void build_modal_tables(NodeSim& node, const NodeModel& model);

}  // namespace sim
