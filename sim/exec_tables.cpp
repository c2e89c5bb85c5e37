#include "sim/exec_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace sim {
namespace {

constexpr int kAxisNames = 44;
constexpr int kAxisNamesExt = 181;
constexpr int kSpindleNames = 77;
constexpr int kSpindleSignals = 35;
constexpr int kClock = 70;
constexpr int kKeyRing = 147;
constexpr int kExecRingBg = 124;
constexpr int kActivePointer = 137;
constexpr int kHandshake = 150;
constexpr int kProgramLocks = 187;
constexpr int kToolLimits = 138;
constexpr int kToolShape = 139;
constexpr int kToolGroups = 140;

constexpr uint32_t kAxisNameStride = 16;
constexpr uint32_t kExtNameStride = 8;
constexpr uint32_t kSpindleNameStride = 36;
constexpr uint32_t kSignalStride = 8;

// Clock block: the fields lie in no particular order, so that a reader that
// assumes one fails.
constexpr uint32_t kClockBlock = 0x1000;
constexpr uint32_t kClockFieldOffsets[6] = {0x10, 0x06, 0x22, 0x0A, 0x30, 0x02};  // year .. second

constexpr uint32_t kRingStride = 4148;
constexpr uint32_t kRingTextBase = 0x100000;
constexpr uint32_t kRingTextPerPath = 0x10000;
constexpr uint32_t kRingTextBg = 0x80000;  // table 124's texts

constexpr uint32_t kActptStride = 256;
constexpr uint32_t kHandshakeStride = 8;

// Program-lock entries: in-use byte, then the two texts.
constexpr uint32_t kLockArea = 0x200000;
constexpr uint32_t kLockStride = 256;
constexpr uint16_t kLockInUse = 1;
constexpr uint16_t kLockText1 = 2;
constexpr uint16_t kLockText2 = 214;
constexpr uint32_t kLockText1Field = 212;
constexpr uint32_t kLockText2Field = 36;

// Tool life: group records 16 bytes of head and 12-byte tool entries.
constexpr uint32_t kGroupAreaBase = 0x300000;
constexpr uint32_t kGroupAreaPerPath = 0x10000;
constexpr uint32_t kGroupWordsBase = 0x380000;
constexpr uint16_t kFirstGroupOffset = 0x20;
constexpr uint16_t kFirstEntryOffset = 16;
constexpr uint16_t kEntryStride = 12;
constexpr uint32_t kGroupsStride = 44;

uint32_t area_link(uint32_t offset) { return link_address(kExecAreaSpace, offset); }

void put_u8(NodeSim& node, int table, uint32_t offset, uint8_t v) { table_put_bytes(node, table, offset, &v, 1); }
uint8_t get_u8(const NodeSim& node, int table, uint32_t offset) {
    const uint32_t a = table_address(node, table);
    return node.peek(space_of(a), offset_of(a) + offset);
}
void put_i16(NodeSim& node, int table, uint32_t offset, int16_t v) {
    table_put_u16(node, table, offset, static_cast<uint16_t>(v));
}

void put_field(NodeSim& node, int table, uint32_t offset, std::string_view bytes, uint32_t field) {
    std::vector<uint8_t> b(field, 0);
    std::memcpy(b.data(), bytes.data(), std::min<size_t>(bytes.size(), field));
    table_put_bytes(node, table, offset, b.data(), field);
}

uint32_t ring_record(int path) { return kRingStride * static_cast<uint32_t>(path); }

// Calls `action` for every read of `length` bytes at `address` on the node.
ExecReadHook on_read(uint32_t node_number, uint32_t address, uint32_t length, std::function<void(NodeSim&)> action) {
    return [=](Controller& c, const Transfer& t) {
        if (t.op == Op::Read && t.node == node_number && t.address == address && t.length == length) {
            action(c.nodes[node_number]);
        }
    };
}

}  // namespace

void build_name_tables(NodeSim& node, const NodeModel& model) {
    const uint32_t axes = static_cast<uint32_t>(std::max(model.axis_max, 32));
    const uint32_t spindles = static_cast<uint32_t>(std::max(model.spindle_max, 8));
    add_table(node, kAxisNames, kAxisNameStride * axes);
    add_table(node, kAxisNamesExt, kExtNameStride * axes);
    add_table(node, kSpindleNames, kSpindleNameStride * spindles);
    add_table(node, kSpindleSignals, kSignalStride * spindles);
}

void put_axis_name(NodeSim& node, int node_axis, int32_t length, std::string_view bytes, uint32_t word) {
    const uint32_t r = kAxisNameStride * static_cast<uint32_t>(node_axis);
    table_put_u32(node, kAxisNames, r + 0, static_cast<uint32_t>(length));
    table_put_u32(node, kAxisNames, r + 4, word);
    put_field(node, kAxisNames, r + 8, bytes, 8);
}

void put_axis_name_ext(NodeSim& node, int node_axis, int16_t length, std::string_view bytes) {
    const uint32_t r = kExtNameStride * static_cast<uint32_t>(node_axis);
    put_i16(node, kAxisNamesExt, r + 0, length);
    put_field(node, kAxisNamesExt, r + 4, bytes, 4);
}

void put_spindle_name(NodeSim& node, int node_spindle, int form, int32_t length, std::string_view bytes) {
    const uint32_t r = kSpindleNameStride * static_cast<uint32_t>(node_spindle);
    const uint32_t f = form != 0 ? 1 : 0;
    table_put_u32(node, kSpindleNames, r + 4 + 4 * f, static_cast<uint32_t>(length));
    put_field(node, kSpindleNames, r + 20 + 8 * f, bytes, 8);
}

void put_spindle_name_word(NodeSim& node, int node_spindle, uint32_t word) {
    table_put_u32(node, kSpindleNames, kSpindleNameStride * static_cast<uint32_t>(node_spindle) + 12, word);
}

void put_spindle_signal_byte5(NodeSim& node, int node_spindle, uint8_t value) {
    put_u8(node, kSpindleSignals, kSignalStride * static_cast<uint32_t>(node_spindle) + 5, value);
}

void build_clock(NodeSim& node, const ClockModel& clock) {
    add_table(node, kClock, 32);
    table_put_u32(node, kClock, 28, area_link(kClockBlock));
    const int16_t values[6] = {clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second};
    for (uint32_t i = 0; i < 6; ++i) {
        table_put_u32(node, kClock, 4 + 4 * i, kClockFieldOffsets[i]);
        node.put_u16(kExecAreaSpace, kClockBlock + kClockFieldOffsets[i], static_cast<uint16_t>(values[i]));
    }
}

void build_key_ring(NodeSim& node, uint16_t read_index, uint16_t write_index) {
    add_table(node, kKeyRing, 4 + 256);
    table_put_u16(node, kKeyRing, 0, read_index);
    table_put_u16(node, kKeyRing, 2, write_index);
}

uint8_t key_ring_slot(const NodeSim& node, uint32_t slot) { return get_u8(node, kKeyRing, 4 + slot); }
uint16_t key_ring_write_index(const NodeSim& node) { return table_get_u16(node, kKeyRing, 2); }

void build_exec_ring(NodeSim& node, int table, int paths, const ExecRingModel& ring) {
    add_table(node, table, kRingStride * static_cast<uint32_t>(std::max(paths, 1)));
    for (int p = 0; p < paths; ++p) {
        const uint32_t r = ring_record(p);
        const uint32_t text = kRingTextBase + (table == kExecRingBg ? kRingTextBg : 0) + kRingTextPerPath * static_cast<uint32_t>(p);
        table_put_u32(node, table, r + 0, 0);
        table_put_u32(node, table, r + 4, ring.entries);
        table_put_u32(node, table, r + 8, ring.slot_bytes);
        table_put_u32(node, table, r + 16, area_link(text));
    }
}

void set_exec_ring_counter(NodeSim& node, int table, int path, uint32_t counter) {
    table_put_u32(node, table, ring_record(path), counter);
}
uint32_t exec_ring_counter(const NodeSim& node, int table, int path) {
    return table_get_u32(node, table, ring_record(path));
}
void set_exec_ring_length(NodeSim& node, int table, int path, uint32_t entry, uint32_t length) {
    table_put_u32(node, table, ring_record(path) + 20 + 4 * entry, length);
}

namespace {
void write_ring_entry(NodeSim& node, int table, int path, uint32_t block, std::string_view text) {
    const uint32_t r = ring_record(path);
    const uint32_t n = table_get_u32(node, table, r + 4);
    const uint32_t slot = table_get_u32(node, table, r + 8);
    if (n == 0) return;
    const uint32_t k = block % n;
    const uint32_t area = table_get_u32(node, table, r + 16);
    std::vector<uint8_t> bytes(slot, 0);
    std::memcpy(bytes.data(), text.data(), std::min<size_t>(text.size(), slot));
    node.put_bytes(space_of(area), offset_of(area) + k * slot, bytes.data(), slot);
    set_exec_ring_length(node, table, path, k, static_cast<uint32_t>(text.size()));
}
}  // namespace

void exec_ring_step(NodeSim& node, int table, int path) {
    const uint32_t c = exec_ring_counter(node, table, path);
    if ((c & 1) == 0) write_ring_entry(node, table, path, c / 2, "N" + std::to_string(c / 2));
    set_exec_ring_counter(node, table, path, c + 1);
}

void exec_ring_push(NodeSim& node, int table, int path, std::string_view text) {
    uint32_t c = exec_ring_counter(node, table, path);
    if (c & 1) ++c;
    write_ring_entry(node, table, path, c / 2, text);
    set_exec_ring_counter(node, table, path, c + 2);
}

ExecReadHook exec_ring_moves(uint32_t node_number, const NodeSim& node, int table, int path, uint32_t half_steps) {
    const uint32_t counter = table_address(node, table) + ring_record(path);
    return on_read(node_number, counter, 4, [=](NodeSim& n) {
        for (uint32_t i = 0; i < half_steps; ++i) exec_ring_step(n, table, path);
    });
}

void build_active_pointer(NodeSim& node, int paths) {
    add_table(node, kActivePointer, kActptStride * static_cast<uint32_t>(std::max(paths, 1)));
}

void put_active_pointer(NodeSim& node, int path, uint32_t pointer, std::string_view text, const uint8_t guard[4]) {
    const uint32_t r = kActptStride * static_cast<uint32_t>(path);
    table_put_u32(node, kActivePointer, r + 0, pointer);
    table_put_bytes(node, kActivePointer, r + 4, guard, 4);
    put_field(node, kActivePointer, r + 8, text, 248);
}

void build_actpt_handshake(NodeSim& node, int paths) {
    add_table(node, kHandshake, kHandshakeStride * static_cast<uint32_t>(std::max(paths, 1)));
}

void set_actpt_toggles(NodeSim& node, int path, uint8_t request, uint8_t answer) {
    const uint32_t r = kHandshakeStride * static_cast<uint32_t>(path);
    put_u8(node, kHandshake, r + 0, request);
    put_u8(node, kHandshake, r + 1, answer);
}

uint8_t actpt_byte(const NodeSim& node, int path, uint32_t offset) {
    return get_u8(node, kHandshake, kHandshakeStride * static_cast<uint32_t>(path) + offset);
}
uint16_t actpt_request_word(const NodeSim& node, int path) {
    return table_get_u16(node, kHandshake, kHandshakeStride * static_cast<uint32_t>(path) + 6);
}
void put_actpt_request_word(NodeSim& node, int path, uint16_t value) {
    table_put_u16(node, kHandshake, kHandshakeStride * static_cast<uint32_t>(path) + 6, value);
}

ExecReadHook serve_actpt_handshake(uint32_t node_number, const NodeSim& node, int path, ActptAnswer answer) {
    // The library reads the request toggle (+0) as the link byte at +1.
    const uint32_t record = table_address(node, kHandshake) + kHandshakeStride * static_cast<uint32_t>(path);
    auto unanswered = std::make_shared<int32_t>(0);
    return on_read(node_number, record ^ 1u, 1, [=](NodeSim& n) {
        const uint8_t request = actpt_byte(n, path, 0);
        if (request == actpt_byte(n, path, 1)) {
            *unanswered = 0;
            return;
        }
        if (answer.unanswered_polls < 0 || (*unanswered)++ < answer.unanswered_polls) return;
        const uint32_t r = kHandshakeStride * static_cast<uint32_t>(path);
        put_u8(n, kHandshake, r + 2, answer.byte2);
        put_u8(n, kHandshake, r + 3, answer.byte3);
        put_u8(n, kHandshake, r + 1, request);
        *unanswered = 0;
    });
}

void build_program_locks(NodeSim& node, const std::vector<ProgramLockEntry>& entries) {
    add_table(node, kProgramLocks, 28);
    table_put_u32(node, kProgramLocks, 4, area_link(kLockArea));
    table_put_u32(node, kProgramLocks, 8, 0);
    table_put_u32(node, kProgramLocks, 12, kLockStride);
    table_put_u16(node, kProgramLocks, 16, kLockInUse);
    table_put_u16(node, kProgramLocks, 24, kLockText1);
    table_put_u16(node, kProgramLocks, 26, kLockText2);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::vector<uint8_t> e(kLockStride, 0);
        e[kLockInUse] = entries[i].in_use ? 1 : 0;
        std::memcpy(e.data() + kLockText1, entries[i].text1.data(), std::min<size_t>(entries[i].text1.size(), kLockText1Field));
        std::memcpy(e.data() + kLockText2, entries[i].text2.data(), std::min<size_t>(entries[i].text2.size(), kLockText2Field));
        node.put_bytes(kExecAreaSpace, kLockArea + kLockStride * static_cast<uint32_t>(i), e.data(), kLockStride);
    }
}

void set_program_lock_counter(NodeSim& node, uint32_t counter) { table_put_u32(node, kProgramLocks, 8, counter); }

void build_tool_life(NodeSim& node, int paths, int path, const ToolLifeModel& m) {
    const uint32_t n = static_cast<uint32_t>(std::max(paths, 1));
    add_table(node, kToolLimits, 8 * n);
    add_table(node, kToolShape, 8);
    add_table(node, kToolGroups, kGroupsStride * n);
    table_put_u16(node, kToolShape, 0, kFirstGroupOffset);
    table_put_u16(node, kToolShape, 2, kFirstEntryOffset);
    table_put_u16(node, kToolShape, 4, kEntryStride);

    const uint32_t p = static_cast<uint32_t>(path);
    const uint32_t group_stride = kFirstEntryOffset + kEntryStride * std::max<uint32_t>(m.tools_per_group, 1);
    const uint32_t area = kGroupAreaBase + kGroupAreaPerPath * p;
    const uint32_t words = kGroupWordsBase + kGroupAreaPerPath * p;
    table_put_u32(node, kToolLimits, 8 * p + 0, static_cast<uint32_t>(m.groups.size()));
    table_put_u32(node, kToolLimits, 8 * p + 4, m.tools_per_group);
    const uint32_t r = kGroupsStride * p;
    table_put_u32(node, kToolGroups, r + 4, area_link(area));
    table_put_u32(node, kToolGroups, r + 12, group_stride);
    table_put_u32(node, kToolGroups, r + 20, m.group_words ? area_link(words) : 0);
    put_i16(node, kToolGroups, r + 28, m.current_group);
    table_put_u16(node, kToolGroups, r + 32, m.count_over);
    put_i16(node, kToolGroups, r + 34, m.id34);
    put_i16(node, kToolGroups, r + 36, m.id36);
    put_i16(node, kToolGroups, r + 38, m.divisor);
    for (size_t g = 0; g < m.groups.size(); ++g) {
        const ToolGroupModel& gm = m.groups[g];
        const uint32_t rec = area + kFirstGroupOffset + group_stride * static_cast<uint32_t>(g);
        node.put_u16(kExecAreaSpace, rec + 0, gm.flags);
        node.put_u16(kExecAreaSpace, rec + 2, gm.current_entry);
        node.put_u32(kExecAreaSpace, rec + 4, gm.life);
        node.put_u32(kExecAreaSpace, rec + 8, gm.count);
        node.put_u32(kExecAreaSpace, rec + 12, gm.value);
        node.put_u32(kExecAreaSpace, words + 4 * static_cast<uint32_t>(g), gm.word);
        for (size_t t = 0; t < gm.tools.size() && t < m.tools_per_group; ++t) {
            const uint32_t e = rec + kFirstEntryOffset + kEntryStride * static_cast<uint32_t>(t);
            node.put_u32(kExecAreaSpace, e + 0, gm.tools[t].tool);
            node.put_u16(kExecAreaSpace, e + 4, gm.tools[t].state);
            node.put_u16(kExecAreaSpace, e + 8, gm.tools[t].word8);
            node.put_u16(kExecAreaSpace, e + 10, gm.tools[t].word10);
        }
    }
}

}  // namespace sim
