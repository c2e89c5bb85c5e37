/*
 * Lays out the simulated data tables from one row list, then gives tests ways to address single
 * entries and to change memory between reads. The builder sizes a table from the model's totals
 * and fills it with a recognisable pattern, then overwrites chosen words with sentinels and with
 * links to record areas placed in a separate space. The accessors turn a path and an axis or
 * spindle number into the same node-wide index, so they need the model the tables were built from.
 * The hook makers look up or match link addresses, so the tables must be in place first.
 */
#include "sim/motion_tables.h"

#include <algorithm>
#include <memory>

namespace sim {
namespace {

// Selects the count that a row's stride is multiplied by; units() does the mapping.
enum class Scope : uint8_t { kAxis, kSpindle, kPath, kNode };
// kZero causes no write in this code: the memory keeps what it held when the table or area was
// laid out. kPattern writes words that a test can trace back to their table and position.
enum class Fill : uint8_t { kPattern, kZero };

struct TableRow {
    int table;
    Scope scope;
    uint32_t stride;  // bytes per axis, spindle or path; the whole table for kNode
    Fill fill;
};

// The strides and fields below must agree with the rows of kTables. For example, two sets of five
// 16-bit axis numbers take 20 bytes, the stride of table 169.
constexpr uint32_t kGroupBytes = 1156;
constexpr uint32_t kGroups = 4;
constexpr uint32_t kGroupStateField = 1152;
constexpr uint32_t kSequenceStride = 32;
constexpr uint32_t kPartnerStride = 8;
constexpr uint32_t kPartnerField = 4;
constexpr uint32_t kPointerField = 4;
constexpr uint32_t kAxisNumbersPerSet = 5;
constexpr uint32_t kAxisNumberSets = 2;
constexpr uint16_t kNoAxisNumber = 0xFFFF;
constexpr uint32_t kFirstArea = 0x1000;

// The builder adds one table per row, so a number may appear only once. The table number is also
// the pattern key, which makes a value tell where it came from. Accessors take their stride from
// the caller, so a stride changed here must be changed in those calls too.
constexpr TableRow kTables[] = {
    // Positions: a ScaledValue per axis.
    {4, Scope::kAxis, 8, Fill::kPattern},
    {5, Scope::kAxis, 8, Fill::kPattern},
    {6, Scope::kAxis, 8, Fill::kPattern},
    {7, Scope::kAxis, 8, Fill::kPattern},
    {10, Scope::kAxis, 8, Fill::kPattern},
    {11, Scope::kAxis, 8, Fill::kPattern},
    {12, Scope::kAxis, 8, Fill::kPattern},
    {13, Scope::kAxis, 8, Fill::kPattern},
    {15, Scope::kAxis, 8, Fill::kPattern},
    {16, Scope::kAxis, 8, Fill::kPattern},
    {18, Scope::kAxis, 8, Fill::kPattern},
    {22, Scope::kAxis, 8, Fill::kPattern},
    {39, Scope::kAxis, 8, Fill::kPattern},
    {51, Scope::kAxis, 8, Fill::kPattern},
    {74, Scope::kAxis, 8, Fill::kPattern},
    {75, Scope::kAxis, 8, Fill::kPattern},
    {105, Scope::kAxis, 8, Fill::kPattern},
    {106, Scope::kAxis, 8, Fill::kPattern},
    {125, Scope::kAxis, 8, Fill::kPattern},
    {151, Scope::kAxis, 8, Fill::kPattern},
    {156, Scope::kAxis, 8, Fill::kPattern},
    {173, Scope::kAxis, 8, Fill::kPattern},
    {176, Scope::kAxis, 8, Fill::kPattern},
    // Axis words.
    {2, Scope::kAxis, 4, Fill::kZero},
    {65, Scope::kAxis, 4, Fill::kZero},
    {178, Scope::kAxis, 4, Fill::kZero},
    // Other per-axis and per-servo-axis data.
    {25, Scope::kAxis, 4, Fill::kPattern},
    {27, Scope::kAxis, 4, Fill::kPattern},
    {28, Scope::kAxis, 16, Fill::kPattern},
    {29, Scope::kAxis, 4, Fill::kPattern},
    {37, Scope::kAxis, 4, Fill::kPattern},
    {43, Scope::kAxis, 12, Fill::kPattern},
    {108, Scope::kAxis, 8, Fill::kPattern},
    {141, Scope::kAxis, 8, Fill::kPattern},
    {143, Scope::kAxis, 8, Fill::kPattern},
    {144, Scope::kAxis, 8, Fill::kPattern},
    {193, Scope::kAxis, 8, Fill::kPattern},
    // Per-spindle data.
    {3, Scope::kSpindle, 8, Fill::kZero},
    {9, Scope::kSpindle, 8, Fill::kPattern},
    {24, Scope::kSpindle, 4, Fill::kPattern},
    {30, Scope::kSpindle, 4, Fill::kPattern},
    {31, Scope::kSpindle, 4, Fill::kPattern},
    {32, Scope::kSpindle, 4, Fill::kPattern},
    {33, Scope::kSpindle, 4, Fill::kPattern},
    {34, Scope::kSpindle, 4, Fill::kPattern},
    {35, Scope::kSpindle, 8, Fill::kPattern},
    {36, Scope::kSpindle, 12, Fill::kPattern},
    {38, Scope::kSpindle, 4, Fill::kPattern},
    {48, Scope::kSpindle, 4, Fill::kPattern},
    {49, Scope::kSpindle, 4, Fill::kPattern},
    {50, Scope::kSpindle, 8, Fill::kPattern},
    {53, Scope::kSpindle, 8, Fill::kPattern},
    {142, Scope::kSpindle, 8, Fill::kPattern},
    {174, Scope::kSpindle, 8, Fill::kPattern},
    // Per-path data.
    {8, Scope::kPath, 8, Fill::kPattern},
    {72, Scope::kPath, 12, Fill::kPattern},
    {84, Scope::kPath, 48, Fill::kPattern},
    {85, Scope::kPath, 48, Fill::kPattern},
    {86, Scope::kPath, 32, Fill::kPattern},
    {87, Scope::kPath, 48, Fill::kPattern},
    {88, Scope::kPath, 80, Fill::kPattern},
    {89, Scope::kPath, 8, Fill::kPattern},
    {100, Scope::kPath, 256, Fill::kPattern},
    {119, Scope::kPath, 256, Fill::kPattern},
    {155, Scope::kPath, 8, Fill::kPattern},
    {169, Scope::kPath, 20, Fill::kZero},
    {186, Scope::kPath, 8, Fill::kPattern},
    // Node-wide tables.
    {23, Scope::kNode, 8, Fill::kPattern},
    {160, Scope::kNode, 8, Fill::kPattern},
    {161, Scope::kNode, 8, Fill::kPattern},
    {162, Scope::kNode, 8, Fill::kPattern},
    {188, Scope::kNode, 4, Fill::kZero},
    {192, Scope::kNode, kGroups* kGroupBytes, Fill::kPattern},
    {197, Scope::kNode, 48, Fill::kPattern},
};

// Every 32-bit word of a filled area differs from the others of the area,
// and so do the 16-bit halves at the start of each word.
uint32_t pattern_word(uint32_t key, uint32_t i) {
    // The key moves the high half in steps of 256, and the index runs in both halves. Key 4 gives
    // 0x04008000 for word 0 and 0x04018001 for word 1. Word 256 of key 4 shares its high half
    // 0x0500 with word 0 of key 5, but the low halves 0x8100 and 0x8000 still differ.
    const uint32_t high = (key * 0x100u + i) & 0xFFFFu;
    const uint32_t low = (0x8000u + i) & 0xFFFFu;
    return (high << 16) | low;
}

void fill_pattern(NodeSim& node, uint32_t link, uint32_t bytes, uint32_t key) {
    // Writes whole words, so a size that is no multiple of 4 is rounded up: 6 bytes get two words,
    // 8 bytes. Whoever reserves the area must leave room for that.
    for (uint32_t i = 0; i * 4 < bytes; ++i)
        node.put_u32(space_of(link), offset_of(link) + 4 * i, pattern_word(key, i));
}

// Record areas the pointer tables name, handed out in kMotionAreaSpace.
struct AreaAllocator {
    NodeSim& node;
    uint32_t next = kFirstArea;
    // Only the low 8 bits of a key reach the pattern. 1000 leaves 232, above the largest table
    // number 197, so the areas taken by the builder do not repeat the pattern of a table.
    uint32_t key = 1000;
    uint32_t take(uint32_t bytes, Fill fill) {
        const uint32_t link = link_address(kMotionAreaSpace, next);
        // Rounds the size up to 16 and leaves a 16-byte gap, which keeps areas aligned and gives
        // room for the rounded-up last word of the pattern. A request for 6 bytes at 0x1000 moves
        // next to 0x1020; one for 144 bytes moves it by 160. An empty request still gets an
        // address of its own.
        next += ((std::max(bytes, 1u) + 15) & ~15u) + 16;
        if (fill == Fill::kPattern) fill_pattern(node, link, bytes, key);
        // The key advances for zero areas as well, so the pattern of an area depends on its place
        // in the order of calls.
        ++key;
        return link;
    }
};

// Returns at least 1 for each scope, so a model without axes, spindles or paths still gets tables
// with room for one entry.
uint32_t units(const NodeModel& m, Scope scope) {
    switch (scope) {
        case Scope::kAxis: return static_cast<uint32_t>(std::max(m.axis_total(), 1));
        case Scope::kSpindle: return static_cast<uint32_t>(std::max(m.spindle_total(), 1));
        case Scope::kPath: return static_cast<uint32_t>(std::max<size_t>(m.paths.size(), 1));
        case Scope::kNode: return 1;
    }
    return 1;
}

}  // namespace

// Adds up the axes of the paths before this one. With 3 axes per path, axis 2 of path 1 is 3 + 2 =
// 5; without maps it is simply 2, the same entry as axis 2 of path 0. The axis is not checked
// against its path: axis 3 of path 0 gives 3, the first entry of path 1.
int node_axis_index(const NodeModel& m, int path, int axis) {
    if (!m.axis_maps) return axis;
    int base = 0;
    for (int p = 0; p < path && p < static_cast<int>(m.paths.size()); ++p) base += m.paths[static_cast<size_t>(p)].axes;
    return base + axis;
}

// Same rule as node_axis_index, counted in spindles: with one spindle per path, spindle 0 of path
// 1 is entry 1.
int node_spindle_index(const NodeModel& m, int path, int spindle) {
    if (!m.axis_maps) return spindle;
    int base = 0;
    for (int p = 0; p < path && p < static_cast<int>(m.paths.size()); ++p) {
        base += m.paths[static_cast<size_t>(p)].spindles;
    }
    return base + spindle;
}

// The order matters: the fill loop writes whole tables, so the sentinels, state bytes and links
// must come after it or the pattern would replace them. Area addresses and patterns follow from
// the order of the take calls, and a call inserted in the middle shifts the later ones.
void build_motion_tables(NodeSim& node, const NodeModel& m) {
    for (const TableRow& row : kTables) {
        const uint32_t bytes = row.stride * units(m, row.scope);
        const uint32_t link = add_table(node, row.table, bytes);
        if (row.fill == Fill::kPattern) fill_pattern(node, link, bytes, static_cast<uint32_t>(row.table));
    }

    const uint32_t axes = units(m, Scope::kAxis);
    const uint32_t spindles = units(m, Scope::kSpindle);
    const uint32_t paths = units(m, Scope::kPath);
    // Only the word at +4 of the 8-byte entry is set; for spindle 1 that is offset 12.
    for (uint32_t s = 0; s < spindles; ++s) {
        table_put_u32(node, 3, kPartnerStride * s + kPartnerField, 0xFFFFFFFFu);
    }
    // Runs over the real paths, not the minimum of one used for sizing, because it reads each
    // path's axis count.
    for (uint32_t p = 0; p < static_cast<uint32_t>(m.paths.size()); ++p) {
        const uint32_t path_axes = static_cast<uint32_t>(m.paths[p].axes);
        for (uint32_t set = 0; set < kAxisNumberSets; ++set) {
            for (uint32_t j = 0; j < kAxisNumbersPerSet; ++j) {
                // Slots run by path, then set, then position: path 1, set 1, position 0 is slot (1
                // * 2 + 1) * 5 = 15, at byte 30. A path with 3 axes gets 0, 1, 2, 0xFFFF, 0xFFFF
                // in both sets; with more than five axes only the first five are named.
                const uint32_t slot = (p * kAxisNumberSets + set) * kAxisNumbersPerSet + j;
                table_put_u16(node, 169, 2 * slot, j < path_axes ? static_cast<uint16_t>(j) : kNoAxisNumber);
            }
        }
    }
    // Table 192 is pattern-filled, so the state byte has to be cleared by hand. For group 2 it
    // lies at 2 * 1156 + 1152 = 3464; the rest of the group keeps the pattern.
    for (uint32_t g = 0; g < kGroups; ++g) {
        const uint8_t idle = 0;
        table_put_bytes(node, 192, g * kGroupBytes + kGroupStateField, &idle, 1);
    }

    AreaAllocator areas{node};
    // Point-table status records: per node-wide axis, per spindle, per path.
    table_put_u32(node, 160, kPointerField, areas.take(48 * axes, Fill::kPattern));
    table_put_u32(node, 161, kPointerField, areas.take(56 * spindles, Fill::kPattern));
    table_put_u32(node, 162, kPointerField, areas.take(56 * paths, Fill::kPattern));
    // One u16 per unit behind each entry's +4: servo-tuning words (0, no
    // flags) and indirect spindle loads.
    const uint32_t tuning = areas.take(2 * axes, Fill::kZero);
    // Entry a points to its own 16-bit word, 2 * a bytes into the shared area. The first word of
    // the entry keeps its pattern.
    for (uint32_t a = 0; a < axes; ++a) table_put_u32(node, 193, 8 * a + kPointerField, tuning + 2 * a);
    const uint32_t loads = areas.take(2 * spindles, Fill::kPattern);
    for (uint32_t s = 0; s < spindles; ++s) table_put_u32(node, 174, 8 * s + kPointerField, loads + 2 * s);
    // Maintenance guidance: the other-view area, the axis and spindle
    // records, and the level arrays of items 0 and 1.
    table_put_u32(node, 197, 0, areas.take(4, Fill::kPattern));
    // The links of table 197 sit at +0, +4 and then every 8 bytes from +12 to +44. The words
    // between them, such as +8 and +16, keep the pattern.
    table_put_u32(node, 197, 4, areas.take(48 * axes, Fill::kPattern));
    table_put_u32(node, 197, 12, areas.take(36 * spindles, Fill::kPattern));
    table_put_u32(node, 197, 20, areas.take(2 * axes, Fill::kPattern));
    table_put_u32(node, 197, 28, areas.take(2 * spindles, Fill::kPattern));
    table_put_u32(node, 197, 36, areas.take(2 * axes, Fill::kPattern));
    table_put_u32(node, 197, 44, areas.take(2 * spindles, Fill::kPattern));
}

// The stride must be the one the table was built with, and field is a byte offset within the
// entry. With 3 axes per path, stride 8 and field 4, axis 2 of path 1 is written at 8 * 5 + 4 =
// 44.
void put_axis_u32(NodeSim& node, const NodeModel& m, int table, uint32_t stride, uint32_t field, int path, int axis,
                  uint32_t value) {
    table_put_u32(node, table, stride * static_cast<uint32_t>(node_axis_index(m, path, axis)) + field, value);
}

uint32_t get_axis_u32(const NodeSim& node, const NodeModel& m, int table, uint32_t stride, uint32_t field, int path,
                      int axis) {
    return table_get_u32(node, table, stride * static_cast<uint32_t>(node_axis_index(m, path, axis)) + field);
}

void put_spindle_u32(NodeSim& node, const NodeModel& m, int table, uint32_t stride, uint32_t field, int path,
                     int spindle, uint32_t value) {
    table_put_u32(node, table, stride * static_cast<uint32_t>(node_spindle_index(m, path, spindle)) + field, value);
}

uint32_t get_spindle_u32(const NodeSim& node, const NodeModel& m, int table, uint32_t stride, uint32_t field, int path,
                         int spindle) {
    return table_get_u32(node, table, stride * static_cast<uint32_t>(node_spindle_index(m, path, spindle)) + field);
}

// Fits only tables with 8-byte entries: the value goes to +0 and the decimals to +4. 12345 with 3
// decimals stands for 12.345.
void put_axis_scaled(NodeSim& node, const NodeModel& m, int table, int path, int axis, int32_t value,
                     int32_t decimals) {
    put_axis_u32(node, m, table, 8, 0, path, axis, static_cast<uint32_t>(value));
    put_axis_u32(node, m, table, 8, 4, path, axis, static_cast<uint32_t>(decimals));
}

void put_scaling_word(NodeSim& node, const NodeModel& m, int path, int axis, uint32_t word) {
    put_axis_u32(node, m, 65, 4, 0, path, axis, word);
}

void put_bg_status_word(NodeSim& node, const NodeModel& m, int path, int axis, uint32_t word) {
    put_axis_u32(node, m, 178, 4, 0, path, axis, word);
}

// The path number is used directly, without the model's maps. Counter 3 of path 1 is byte 35; k
// must stay below 32 or it lands in the next path's counters.
void set_sequence_byte(NodeSim& node, int path, uint32_t k, uint8_t value) {
    table_put_bytes(node, 148, kSequenceStride * static_cast<uint32_t>(path) + k, &value, 1);
}

uint8_t get_sequence_byte(const NodeSim& node, int path, uint32_t k) {
    const uint32_t a = table_address(node, 148) + kSequenceStride * static_cast<uint32_t>(path) + k;
    return node.peek(space_of(a), offset_of(a));
}

// The result is meant for comparing with the address of a transfer. set_sequence_byte and
// get_sequence_byte work on the unswapped address, so it must not be passed on to them.
uint32_t sequence_byte_link(const NodeSim& node, int path, uint32_t k) {
    // A one-byte link read addresses the controller byte a at a XOR 1.
    return (table_address(node, 148) + kSequenceStride * static_cast<uint32_t>(path) + k) ^ 1u;
}

uint32_t pointed_area(const NodeSim& node, int table, uint32_t offset) { return table_get_u32(node, table, offset); }

// Node, address and length must all match: a longer read that covers the address neither counts
// nor runs the action.
ReadHook on_read_of(uint32_t node_number, uint32_t address, uint32_t length,
                    std::function<void(NodeSim&, uint64_t)> action) {
    // The count is held by shared pointer because a std::function can be copied; copies of the
    // hook then go on counting together.
    auto seen = std::make_shared<uint64_t>(0);
    return [=](Controller& c, const Transfer& t) {
        if (t.node != node_number || t.address != address || t.length != length) return;
        action(c.nodes[node_number], ++*seen);
    };
}

// The link address is worked out here, once, so table 148 must already be laid out and must not
// move afterwards.
ReadHook counter_settles_after(uint32_t node_number, const NodeSim& node, int path, uint32_t k, uint64_t reads) {
    return on_read_of(node_number, sequence_byte_link(node, path, k), 1, [=](NodeSim& n, uint64_t seen) {
        // Equality makes the step happen once. With the counter at 5 and reads at 2, the first two
        // reads see 5 and the third sees 6. A value of 255 wraps to 0, which is even too; with
        // reads at 0 nothing changes.
        if (seen == reads) set_sequence_byte(n, path, k, static_cast<uint8_t>(get_sequence_byte(n, path, k) + 1));
    });
}

ReadHook counter_moves_on_read_of(uint32_t node_number, int path, uint32_t k, uint32_t address, uint32_t length,
                                  uint64_t torn) {
    return on_read_of(node_number, address, length, [=](NodeSim& n, uint64_t seen) {
        // The matched read is that of the data, while the counter is what changes. With torn at 2
        // and the counter at 4, it becomes 6 and then 8, and the third copy finds it steady.
        // Stepping by two keeps the parity even across the wrap from 254 to 0.
        if (seen <= torn) set_sequence_byte(n, path, k, static_cast<uint8_t>(get_sequence_byte(n, path, k) + 2));
    });
}

}  // namespace sim
