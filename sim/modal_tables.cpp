#include "sim/modal_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sim {
namespace {

// Modal block record.
constexpr uint32_t kMbStride = 68;
constexpr uint32_t kMbLayout = 8;
constexpr uint32_t kMbCodeAreas = 28;
constexpr uint32_t kMbValueAreas = 44;
constexpr uint32_t kMbRepeatedValid = 61;
constexpr uint32_t kMbBias = 64;
constexpr uint32_t kB3Stride = 8;
constexpr uint32_t kMarksStride = 80;
constexpr uint32_t kMarksValues = 50;

// One-shot codes.
constexpr uint32_t kOsStride = 192;
constexpr uint32_t kOsGroupStride = 48;
constexpr uint32_t kOsColumnStride = 16;
constexpr uint32_t kOs3Stride = 64;
constexpr uint32_t kOs3GroupStride = 16;
constexpr int kOneShotGroups = 4;

// Commanded values.
constexpr uint32_t kCvStride = 5776;
constexpr uint32_t kCvColumns = 16;
constexpr uint32_t kCvEntryStride = 96;
constexpr uint32_t kCv3Stride = 1928;
constexpr uint32_t kCv3Columns = 8;
constexpr uint32_t kColumnStride = 32;
constexpr uint32_t kColNameBytes = 8;

// Address lists.
struct ListShape {
    int table;
    uint32_t stride;
    uint32_t room;
};
constexpr ListShape kLists[] = {{kAddressListTyped, 168, 20}, {kAddressListPlain, 160, 19}};
constexpr uint32_t kAlEntries = 8;

constexpr uint32_t kItemStride = 4;
constexpr uint32_t kAxisNameStride = 16;
constexpr uint32_t kPathConfigStride = 56;

uint32_t rows(int paths) { return static_cast<uint32_t>(std::max(paths, 1)); }
uint32_t at_path(uint32_t stride, int path) { return stride * static_cast<uint32_t>(path); }

const ListShape& list_shape(int table) { return table == kAddressListPlain ? kLists[1] : kLists[0]; }

void put_byte(NodeSim& node, uint32_t link, uint8_t v) { node.put_bytes(space_of(link), offset_of(link), &v, 1); }

uint32_t record_word(const NodeSim& node, const ModalSet& set, int path, uint32_t field) {
    return table_get_u32(node, set.block_record, at_path(kMbStride, path) + field);
}

// Area word of a block as stored (without the bias).
uint32_t area_word(const NodeSim& node, const ModalSet& set, int path, int block, bool code) {
    if (block == 3) return table_get_u32(node, set.block3, at_path(kB3Stride, path) + (code ? 0 : 4));
    return record_word(node, set, path, (code ? kMbCodeAreas : kMbValueAreas) + 4u * static_cast<uint32_t>(block));
}

uint32_t column_offset(int path, int block, int j) {
    if (block == 3) return at_path(kCv3Stride, path) + kCv3Columns + kColumnStride * static_cast<uint32_t>(j);
    return at_path(kCvStride, path) + kCvColumns + kCvEntryStride * static_cast<uint32_t>(j) +
           kColumnStride * static_cast<uint32_t>(block);
}

void set_mark(NodeSim& node, const ModalSet& set, int path, uint32_t offset, bool marked) {
    const uint8_t v = marked ? 1 : 0;
    table_put_bytes(node, set.marks, at_path(kMarksStride, path) + offset, &v, 1);
}

}  // namespace

void add_modal_block_tables(NodeSim& node, const ModalSet& set, int paths, const ModalBlockOptions& o) {
    add_table(node, set.block_record, kMbStride * rows(paths));
    if (o.block3) add_table(node, set.block3, kB3Stride * rows(paths));
    if (o.marks) add_table(node, set.marks, kMarksStride * rows(paths));
    // Background areas lie above the foreground ones.
    const uint32_t set_base = set.block_record == kForeground.block_record ? 0 : 0x100000;
    for (int p = 0; p < paths; ++p) {
        const uint32_t r = at_path(kMbStride, p);
        const uint32_t words[5] = {o.layout.decimals, o.layout.value, o.layout.flag1, o.layout.flag2, o.layout.stride};
        for (uint32_t i = 0; i < 5; ++i) table_put_u32(node, set.block_record, r + kMbLayout + 4 * i, words[i]);
        const uint8_t flags[2] = {o.repeated_valid, o.decode_option};
        table_put_bytes(node, set.block_record, r + kMbRepeatedValid, flags, 2);
        table_put_u32(node, set.block_record, r + kMbBias, o.bias);
        for (int b = 0; b < kModalBlocks; ++b) {
            const uint32_t region = set_base + at_path(kModalPathRegion, p) + kModalBlockRegion * static_cast<uint32_t>(b);
            const uint32_t code = link_address(kModalAreaSpace, region) - o.bias;
            const uint32_t value = link_address(kModalAreaSpace, region + kValueAreaOffset) - o.bias;
            if (b < 3) {
                table_put_u32(node, set.block_record, r + kMbCodeAreas + 4u * static_cast<uint32_t>(b), code);
                table_put_u32(node, set.block_record, r + kMbValueAreas + 4u * static_cast<uint32_t>(b), value);
            } else if (o.block3) {
                table_put_u32(node, set.block3, at_path(kB3Stride, p), code);
                table_put_u32(node, set.block3, at_path(kB3Stride, p) + 4, value);
            }
        }
    }
}

uint32_t code_area(const NodeSim& node, const ModalSet& set, int path, int block) {
    return area_word(node, set, path, block, true) + record_word(node, set, path, kMbBias);
}

uint32_t value_area(const NodeSim& node, const ModalSet& set, int path, int block) {
    return area_word(node, set, path, block, false) + record_word(node, set, path, kMbBias);
}

void put_code_byte(NodeSim& node, const ModalSet& set, int path, int block, int group, uint8_t byte) {
    put_byte(node, code_area(node, set, path, block) + static_cast<uint32_t>(group), byte);
}

void put_value_record(NodeSim& node, const ModalSet& set, int path, int block, uint32_t index, const ValueRecord& v) {
    uint32_t layout[5] = {};
    for (uint32_t i = 0; i < 5; ++i) layout[i] = record_word(node, set, path, kMbLayout + 4 * i);
    const uint32_t at = value_area(node, set, path, block) + index * layout[4];
    const uint32_t value_at = at + layout[1];
    node.put_u64(space_of(value_at), offset_of(value_at), std::bit_cast<uint64_t>(v.value));
    put_byte(node, at + layout[0], static_cast<uint8_t>(v.decimals));
    put_byte(node, at + layout[2], v.flag1);
    put_byte(node, at + layout[3], v.flag2);
}

void put_group_mark(NodeSim& node, const ModalSet& set, int path, int group, bool marked) {
    set_mark(node, set, path, static_cast<uint32_t>(group), marked);
}

void put_value_mark(NodeSim& node, const ModalSet& set, int path, uint32_t index, bool marked) {
    set_mark(node, set, path, kMarksValues + index, marked);
}

void add_gcode_tables(NodeSim& node, int groups_table, const std::vector<uint32_t>& items,
                      const std::vector<uint16_t>& decode) {
    add_table(node, groups_table, 4 + 4 * static_cast<uint32_t>(items.size()));
    table_put_u32(node, groups_table, 0, static_cast<uint32_t>(items.size()));
    for (size_t g = 0; g < items.size(); ++g) table_put_u32(node, groups_table, 4 + 4 * static_cast<uint32_t>(g), items[g]);
    const int decode_table = groups_table + 1;
    add_table(node, decode_table, std::max<uint32_t>(2, 2 * static_cast<uint32_t>(decode.size())));
    for (size_t i = 0; i < decode.size(); ++i) table_put_u16(node, decode_table, 2 * static_cast<uint32_t>(i), decode[i]);
}

void add_oneshot_tables(NodeSim& node, const ModalSet& set, int paths) {
    add_table(node, set.oneshot, kOsStride * rows(paths));
    add_table(node, set.oneshot3, kOs3Stride * rows(paths));
    for (int p = 0; p < paths; ++p) {
        for (int g = 0; g < kOneShotGroups; ++g) {
            for (int b = 0; b < kModalBlocks; ++b) put_oneshot(node, set, p, b, g, {kNoGroupItem, 0, 0, 0});
        }
    }
}

void put_oneshot(NodeSim& node, const ModalSet& set, int path, int block, int group,
                 const std::array<uint32_t, 4>& words) {
    const bool b3 = block == 3;
    const uint32_t at = b3 ? at_path(kOs3Stride, path) + kOs3GroupStride * static_cast<uint32_t>(group)
                           : at_path(kOsStride, path) + kOsGroupStride * static_cast<uint32_t>(group) +
                                 kOsColumnStride * static_cast<uint32_t>(block);
    for (uint32_t i = 0; i < 4; ++i) table_put_u32(node, b3 ? set.oneshot3 : set.oneshot, at + 4 * i, words[i]);
}

void add_command_value_tables(NodeSim& node, const ModalSet& set, int paths) {
    add_table(node, set.values, kCvStride * rows(paths));
    add_table(node, set.values3, kCv3Stride * rows(paths));
}

void put_command_columns(NodeSim& node, const ModalSet& set, int path, int block,
                         const std::vector<CommandColumn>& columns) {
    const bool b3 = block == 3;
    const int table = b3 ? set.values3 : set.values;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(columns.size(), kValueColumns));
    table_put_u32(node, table, b3 ? at_path(kCv3Stride, path) : at_path(kCvStride, path) + 4u * static_cast<uint32_t>(block),
                  n);
    for (uint32_t j = 0; j < n; ++j) {
        const CommandColumn& c = columns[j];
        const uint32_t at = column_offset(path, block, static_cast<int>(j));
        const uint32_t link = table_address(node, table) + at;
        node.put_u64(space_of(link), offset_of(link), std::bit_cast<uint64_t>(c.value));
        table_put_u32(node, table, at + 8, c.decimals);
        table_put_u32(node, table, at + 12, c.letter);
        table_put_u32(node, table, at + 16, c.flags);
        uint8_t name[kColNameBytes] = {};
        std::memcpy(name, c.name.data(), std::min<size_t>(c.name.size(), kColNameBytes));
        table_put_bytes(node, table, at + 20, name, kColNameBytes);
        table_put_u32(node, table, at + 28,
                      c.name_length < 0 ? static_cast<uint32_t>(c.name.size()) : static_cast<uint32_t>(c.name_length));
    }
}

void add_address_list_tables(NodeSim& node, int paths) {
    for (const ListShape& l : kLists) add_table(node, l.table, l.stride * rows(paths));
}

void put_address_list(NodeSim& node, int table, int path, uint32_t current, const std::vector<AddressListEntry>& entries) {
    const ListShape& l = list_shape(table);
    const uint32_t r = at_path(l.stride, path);
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(entries.size(), l.room));
    table_put_u32(node, table, r, n);
    table_put_u32(node, table, r + 4, current);
    for (uint32_t i = 0; i < n; ++i) {
        table_put_u32(node, table, r + kAlEntries + 8 * i, entries[i].letter);
        table_put_u32(node, table, r + kAlEntries + 8 * i + 4, entries[i].value_index);
    }
}

uint32_t address_list_entry(const NodeSim& node, int table, int path, int index) {
    return table_address(node, table) + at_path(list_shape(table).stride, path) + kAlEntries +
           8u * static_cast<uint32_t>(index);
}

void add_modal_item_tables(NodeSim& node, int paths) {
    for (int t : {kRepeatValueTable, kLValueTable, kCoordNumberTable}) add_table(node, t, kItemStride * rows(paths));
}

void put_repeat_value(NodeSim& node, int path, uint32_t value) {
    table_put_u32(node, kRepeatValueTable, at_path(kItemStride, path), value);
}
void put_l_value(NodeSim& node, int path, uint32_t value) {
    table_put_u32(node, kLValueTable, at_path(kItemStride, path), value);
}
void put_coord_number(NodeSim& node, int path, uint16_t number) {
    table_put_u16(node, kCoordNumberTable, at_path(kItemStride, path), number);
}

void add_axis_name_table(NodeSim& node, int axes) {
    add_table(node, kAxisNameTable, kAxisNameStride * static_cast<uint32_t>(std::max(axes, 1)));
}

void put_axis_name(NodeSim& node, int node_axis, const std::string& name, uint32_t length, uint32_t word) {
    const uint32_t r = kAxisNameStride * static_cast<uint32_t>(node_axis);
    table_put_u32(node, kAxisNameTable, r, length);
    table_put_u32(node, kAxisNameTable, r + 4, word);
    uint8_t bytes[8] = {};
    std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), sizeof bytes));
    table_put_bytes(node, kAxisNameTable, r + 8, bytes, sizeof bytes);
}

void build_modal_tables(NodeSim& node, const NodeModel& model) {
    const int paths = static_cast<int>(model.paths.size());
    for (const ModalSet* set : {&kForeground, &kBackground}) {
        add_modal_block_tables(node, *set, paths);
        add_oneshot_tables(node, *set, paths);
        add_command_value_tables(node, *set, paths);
    }
    add_address_list_tables(node, paths);
    add_modal_item_tables(node, paths);

    // Five groups, each with a row of 16 decode entries that give code i as i.
    constexpr uint32_t kGroups = 5;
    constexpr uint32_t kRow = 16;
    std::vector<uint32_t> items;
    std::vector<uint16_t> decode;
    for (uint32_t g = 0; g < kGroups; ++g) {
        items.push_back(g * kRow);
        for (uint32_t i = 0; i < kRow; ++i) decode.push_back(static_cast<uint16_t>(i));
    }
    // The group table pair follows each path's type word and G-code system.
    for (int p = 0; p < paths; ++p) {
        const uint32_t type = table_get_u32(node, 40, at_path(kPathConfigStride, p));
        const uint32_t system = table_get_u32(node, 40, at_path(kPathConfigStride, p) + 44);
        if (type != 0) add_gcode_tables(node, 55, items, decode);
        else if (system <= 2) add_gcode_tables(node, 57 + 2 * static_cast<int>(system), items, decode);
    }

    if (table_address(node, kAxisNameTable) == 0) {
        static const char* const kLetters[] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};
        const int total = model.axis_total();
        add_axis_name_table(node, total);
        for (int a = 0; a < total; ++a) {
            std::string name = kLetters[a % 9];
            if (a >= 9) name += std::to_string(a / 9);
            put_axis_name(node, a, name, static_cast<uint32_t>(name.size()));
        }
    }
}

}  // namespace sim
