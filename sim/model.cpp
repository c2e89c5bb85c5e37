#include "sim/model.h"

#include "sim/catalogue_builder.h"
#include "sim/modal_tables.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kWinDirPointer = 12;
constexpr uint32_t kWinDtDescriptorTarget = 0x11000;  // descriptor 9 +4
constexpr uint32_t kWinDtPointer = 0x11100;
constexpr uint32_t kWinMailboxItems = 0x12000;
constexpr uint32_t kWinMailboxEntries = 0x13000;
constexpr uint32_t kWinTransferDescriptors = 0x14000;
constexpr uint32_t kDirNextFree = 8;   // builder's own bump pointer, in a word the library ignores
constexpr uint32_t kFirstTableOffset = 0x1000;
constexpr uint32_t kMailboxStride = 0x2000;
constexpr uint16_t kMailboxDescriptors[4] = {4, 5, 10, 11};

uint32_t dir_link() { return link_address(kDirectorySpace, kDirectoryOffset); }

void dir_put(NodeSim& n, uint32_t offset, uint32_t v) { n.put_u32(kDirectorySpace, kDirectoryOffset + offset, v); }
uint32_t dir_get(const NodeSim& n, uint32_t offset) { return n.get_u32(kDirectorySpace, kDirectoryOffset + offset); }

}  // namespace

int NodeModel::axis_total() const {
    int n = 0;
    for (const PathModel& p : paths) n += p.axes;
    return n;
}
int NodeModel::servo_axis_total() const {
    int n = 0;
    for (const PathModel& p : paths) n += p.servo_axes < 0 ? p.axes : p.servo_axes;
    return n;
}
int NodeModel::spindle_total() const {
    int n = 0;
    for (const PathModel& p : paths) n += p.spindles;
    return n;
}

NodeModel make_node(int paths, int axes, int spindles, bool lathe) {
    NodeModel m;
    m.paths.clear();
    for (int i = 0; i < paths; ++i) {
        PathModel p;
        p.lathe = lathe;
        p.axes = axes;
        p.spindles = spindles;
        m.paths.push_back(p);
    }
    return m;
}

uint32_t descriptor_offset(const NodeSim& node, uint16_t number) {
    const uint32_t base = node.win_get_u32(kWinDirPointer);
    const uint32_t group = number >> 8;
    const uint32_t group_offset = (group >= 1 && group <= 3) ? 0x200 * group : 0;
    return base + group_offset + (number & 0xFFu) * 32;
}

uint32_t table_address(const NodeSim& node, int table) {
    if (table < 0 || static_cast<uint32_t>(table) >= dir_get(node, 4)) return 0;
    const int32_t entry = static_cast<int32_t>(dir_get(node, 128 + 4 * static_cast<uint32_t>(table)));
    return entry > 0 ? dir_link() + static_cast<uint32_t>(entry) : 0;
}

uint32_t add_table(NodeSim& node, int table, uint32_t bytes) {
    if (uint32_t existing = table_address(node, table)) return existing;
    uint32_t next = dir_get(node, kDirNextFree);
    if (next < kFirstTableOffset) next = kFirstTableOffset;
    dir_put(node, 128 + 4 * static_cast<uint32_t>(table), next);
    dir_put(node, kDirNextFree, next + ((bytes + 15) & ~15u) + 16);
    node.lay_out(kDirectorySpace, kDirectoryOffset + next, bytes, "data table " + std::to_string(table));
    return dir_link() + next;
}

void remove_table(NodeSim& node, int table) {
    if (const uint32_t a = table_address(node, table)) {
        std::erase_if(node.areas, [a](const NodeSim::Area& r) { return r.space == space_of(a) && r.offset == offset_of(a); });
    }
    dir_put(node, 128 + 4 * static_cast<uint32_t>(table), 0);
}
void set_directory_state(NodeSim& node, int32_t state) { dir_put(node, 0, static_cast<uint32_t>(state)); }
void set_directory_count(NodeSim& node, int32_t count) { dir_put(node, 4, static_cast<uint32_t>(count)); }
void set_table_entry(NodeSim& node, int table, int32_t entry) {
    dir_put(node, 128 + 4 * static_cast<uint32_t>(table), static_cast<uint32_t>(entry));
}

void table_put_u16(NodeSim& node, int table, uint32_t offset, uint16_t value) {
    const uint32_t a = table_address(node, table);
    node.put_u16(space_of(a), offset_of(a) + offset, value);
}
void table_put_u32(NodeSim& node, int table, uint32_t offset, uint32_t value) {
    const uint32_t a = table_address(node, table);
    node.put_u32(space_of(a), offset_of(a) + offset, value);
}
void table_put_bytes(NodeSim& node, int table, uint32_t offset, const void* data, uint32_t n) {
    const uint32_t a = table_address(node, table);
    node.put_bytes(space_of(a), offset_of(a) + offset, data, n);
}
uint32_t table_get_u32(const NodeSim& node, int table, uint32_t offset) {
    const uint32_t a = table_address(node, table);
    return node.get_u32(space_of(a), offset_of(a) + offset);
}
uint16_t table_get_u16(const NodeSim& node, int table, uint32_t offset) {
    const uint32_t a = table_address(node, table);
    return node.get_u16(space_of(a), offset_of(a) + offset);
}

void build_node(NodeSim& n, const NodeModel& m) {
    // Descriptor directory and the way to the data-table directory.
    n.win_put_u32(kWinDirPointer, kWinDescriptorBase);
    n.win_put_u32(descriptor_offset(n, 9) + 4, kWinDtDescriptorTarget);
    n.win_put_u32(kWinDtDescriptorTarget + 4, kWinDtPointer);
    n.win_put_u32(kWinDtPointer + 4, dir_link());
    n.win_put_u16(descriptor_offset(n, 262), 0);
    n.win_put_u16(76, m.transfer_descriptor_count);
    n.win_put_u32(80, kWinTransferDescriptors);
    n.win_put_u16(0xD0000, m.command_variant_word);

    // Mailbox tables of the four classes, and the controller's side of them.
    n.mailboxes.space = kMailboxSpace;
    n.mailboxes.class_stride = 8 * kMailboxStride;
    n.mailboxes.mailbox_stride = kMailboxStride;
    n.mailboxes.per_class = static_cast<uint32_t>(std::clamp(m.mailboxes_per_class, 0, 8));
    n.mailboxes.enabled = true;
    n.data_table_space = kDirectorySpace;
    n.memory_space = kMemorySpace;
    for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t d = descriptor_offset(n, kMailboxDescriptors[c]);
        const uint32_t items = kWinMailboxItems + c * 0x100;
        n.win_put_u16(d + 0, static_cast<uint16_t>(m.mailboxes_per_class));
        n.win_put_u32(d + 4, items);
        for (uint32_t i = 0; i < static_cast<uint32_t>(m.mailboxes_per_class); ++i) {
            const uint32_t e = kWinMailboxEntries + (c * 8 + i) * 16;
            n.win_put_u32(items + 8 * i + 4, e);
            n.win_put_u16(e + 2, static_cast<uint16_t>(i));
            n.win_put_u32(e + 4, link_address(kMailboxSpace, (c * 8 + i) * kMailboxStride));
        }
    }

    // Data-table directory.
    set_directory_state(n, 0);
    set_directory_count(n, kDirectoryEntries);
    const uint32_t paths = static_cast<uint32_t>(m.paths.size());

    add_table(n, 0, 56);
    table_put_u32(n, 0, 0, m.node_kind);
    table_put_u32(n, 0, 4, static_cast<uint32_t>(m.axis_max));
    table_put_u32(n, 0, 8, static_cast<uint32_t>(m.axis_total()));
    table_put_u32(n, 0, 12, static_cast<uint32_t>(m.servo_axis_total()));
    table_put_u32(n, 0, 16, static_cast<uint32_t>(m.spindle_total()));
    table_put_u32(n, 0, 32, paths);
    table_put_u32(n, 0, 36, m.node_word36);
    table_put_bytes(n, 0, 40, m.text1, 4);
    table_put_bytes(n, 0, 44, m.text2, 4);
    table_put_bytes(n, 0, 48, m.type_code, 4);
    table_put_u32(n, 0, 52, static_cast<uint32_t>(m.spindle_count52 < 0 ? m.spindle_total() : m.spindle_count52));

    add_table(n, 40, 56 * std::max(paths, 1u));
    add_table(n, 1, 44 * std::max(paths, 1u));
    add_table(n, 110, 44 * std::max(paths, 1u));
    add_table(n, 164, 8 * std::max(paths, 1u));
    add_table(n, 172, 4);
    add_table(n, 148, 32 * std::max(paths, 1u));
    const uint32_t row_axes = static_cast<uint32_t>(std::max(m.axis_max, 32));
    const uint32_t row_spindles = static_cast<uint32_t>(m.table_166 ? std::max(m.spindle_max, 8) : 8);
    if (m.axis_maps) {
        add_table(n, 41, 4 * row_axes * std::max(paths, 1u));
        add_table(n, 42, 4 * row_spindles * std::max(paths, 1u));
        add_table(n, 91, 4 * std::max(paths, 1u));
    }
    int axis_base = 0, spindle_base = 0;
    for (uint32_t p = 0; p < paths; ++p) {
        const PathModel& pm = m.paths[p];
        const uint32_t r = 56 * p;
        table_put_u32(n, 40, r + 0, pm.lathe ? 2 : 1);
        table_put_u32(n, 40, r + 4, pm.kind_word);
        table_put_u32(n, 40, r + 8, static_cast<uint32_t>(pm.axes));
        table_put_u32(n, 40, r + 12, static_cast<uint32_t>(pm.servo_axes < 0 ? pm.axes : pm.servo_axes));
        table_put_u32(n, 40, r + 16, static_cast<uint32_t>(pm.spindles));
        table_put_u32(n, 40, r + 20, pm.unit_flag_a);
        table_put_u32(n, 40, r + 24, pm.unit_flag_b);
        table_put_u32(n, 40, r + 28, static_cast<uint32_t>(pm.current_spindle));
        table_put_u32(n, 40, r + 32, p);
        table_put_u32(n, 40, r + 36, static_cast<uint32_t>(pm.ref_axis));
        table_put_u32(n, 40, r + 40, pm.word40);
        table_put_u32(n, 40, r + 44, pm.gcode_system);
        table_put_u32(n, 40, r + 48, pm.word48);
        if (m.axis_maps) {
            for (int j = 0; j < pm.axes; ++j) {
                table_put_u32(n, 41, 4 * (row_axes * p + static_cast<uint32_t>(j)), static_cast<uint32_t>(axis_base + j));
            }
            for (int j = 0; j < pm.spindles; ++j) {
                table_put_u32(n, 42, 4 * (row_spindles * p + static_cast<uint32_t>(j)),
                              static_cast<uint32_t>(spindle_base + j));
            }
            table_put_u32(n, 91, 4 * p, static_cast<uint32_t>(pm.spindles));
        }
        axis_base += pm.axes;
        spindle_base += pm.spindles;
    }
    if (m.table_166) {
        add_table(n, 166, 24);
        table_put_u32(n, 166, 0, m.limit_a);
        table_put_u32(n, 166, 4, m.limit_b);
        table_put_u32(n, 166, 20, static_cast<uint32_t>(m.spindle_max));
    }
    if (m.model_word != 0) {
        add_table(n, 236, 4);
        table_put_u32(n, 236, 0, m.model_word);
    }
    // What the node open reads once: the diagnosis range table, the tool
    // offset memory map and layouts, the command address lists and the
    // parameter catalogue.
    add_table(n, 68, 16);
    add_table(n, 79, 4 + 20 * 12);
    add_table(n, 80, 140 * std::max(paths, 1u));
    add_table(n, 17, 12 * std::max(paths, 1u));
    add_address_list_tables(n, static_cast<int>(std::max(paths, 1u)));
    if (m.catalogue) {
        build_catalogue(n, m,
                        {ParamDef{9968, ParamType::Byte, ParamKind::Common, 0, {static_cast<double>(m.capability)}},
                         ParamDef{13104, ParamType::Byte, ParamKind::Common, 0, {static_cast<double>(m.status_param_byte)}}});
    }
    if (m.table_153) {
        add_table(n, 153, 8);
        table_put_u16(n, 153, 0, m.transfer_selector);
        table_put_u16(n, 153, 2, static_cast<uint16_t>(m.dtsv_word));
        const uint8_t flags[2] = {m.transfer_flags, 0};
        table_put_bytes(n, 153, 4, flags, 2);
    }
}

}  // namespace sim

namespace sim {

const std::vector<MachineModel>& machine_models() {
    static const std::vector<MachineModel> kMachines = {
        {"standard", "a machining centre: 1 path, axes X Y Z, 1 spindle, embedded Ethernet",
         {{3, 1, false, 6000}}, 32, 8, true, false, 1},
        {"2path-lathe", "a two-path lathe: 2 paths of axes X Z C and 1 spindle each, no option board, "
                        "tool offsets of path 2 split at number 32",
         {{3, 1, true, 1500}, {3, 1, true, 1200}}, 32, 8, false, false, 1, false, 32},
        {"full", "every option: 3 paths (40, 16 and 16 axes: 72 on the node), 5 spindles, embedded Ethernet, "
                 "a PROFIBUS master, a 2-path PMC",
         {{40, 2, false, 8000}, {16, 2, true, 2000}, {16, 1, false, 4000}}, 72, 20, true, true, 2, true},
    };
    return kMachines;
}

const MachineModel* find_machine(const std::string& name) {
    for (const MachineModel& m : machine_models()) {
        if (name == m.name) return &m;
    }
    return nullptr;
}

NodeModel node_model_of(const MachineModel& machine) {
    NodeModel m;
    m.paths.clear();
    for (const MachinePath& p : machine.paths) {
        PathModel pm;
        pm.lathe = p.lathe;
        pm.kind_word = p.lathe ? 2 : 1;  // kind " T" on a lathe path
        pm.axes = p.axes;
        pm.spindles = p.spindles;
        m.paths.push_back(pm);
    }
    m.axis_max = machine.axis_max;
    m.spindle_max = machine.spindle_max;
    return m;
}

}  // namespace sim
