/*
 * Answers a node's machine-state mailbox requests from a per-node record and lays out the tables
 * the state readers use. The records sit in a process-wide map keyed by node address, and
 * installing the handlers resets the node's record and registers lambdas that keep a pointer to
 * it. A test that changes the record through state_data therefore changes the next answer. The
 * tables are separate: build_state_node builds the standard node, which installs the handlers, and
 * then adds them.
 */
#include "sim/state_sim.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "sim/exec_tables.h"
#include "sim/gcode_sim.h"
#include "sim/modal_tables.h"
#include "sim/motion_tables.h"
#include "sim/standard_node.h"

namespace sim {
namespace {

constexpr uint32_t kIpltpStride = 4;
constexpr int kIpltpTable = 99;
constexpr int kIpltpTableBg = 118;
constexpr int32_t kLanguages = 20;
constexpr uint16_t kStatusRefused = 3;

std::mutex& registry_lock() {
    static std::mutex mu;
    return mu;
}

std::map<const NodeSim*, std::unique_ptr<StateSimData>>& registry() {
    static std::map<const NodeSim*, std::unique_ptr<StateSimData>> r;
    return r;
}

// High byte first whatever the host's byte order: 0x4130 goes out as 0x41, 0x30.
void put_be16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    put_be16(out, static_cast<uint16_t>(v >> 16));
    put_be16(out, static_cast<uint16_t>(v));
}

// The entries [start - 1, start - 1 + count) of a list that exist, or the
// forced number of entries from the start of the list.
template <typename T>
std::vector<T> list_slice(const std::vector<T>& list, const MailboxCall& call, uint32_t forced) {
    // Read as signed, so a start or count of 0xFFFFFFFF becomes -1 instead of a huge number.
    const int32_t start = static_cast<int32_t>(call.args[0]);
    const int32_t count = static_cast<int32_t>(call.args[1]);
    std::vector<T> out;
    if (forced != 0) {
        // Ignores the requested start and repeats the list as needed: 5 forced from 3 entries
        // gives 0, 1, 2, 0, 1. An empty list gives zeroed entries.
        for (uint32_t i = 0; i < forced; ++i) out.push_back(list.empty() ? T{} : list[i % list.size()]);
        return out;
    }
    // Start is 1-based, and the 64-bit index keeps start - 1 + count from overflowing. With 3
    // entries, start 2 and count 5 give the last two; start 0 and count 3 give the first two, as
    // index -1 is skipped.
    for (int64_t i = int64_t{start} - 1; i < int64_t{start} - 1 + count && i < static_cast<int64_t>(list.size()); ++i) {
        if (i >= 0) out.push_back(list[static_cast<size_t>(i)]);
    }
    return out;
}

MailboxAnswer done(const MailboxCall&) { return MailboxAnswer{}; }

}  // namespace

// The map holds pointers, so the reference stays valid as other nodes are added. The lock covers
// only the lookup and creation.
StateSimData& state_data(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_lock());
    auto& slot = registry()[&node];
    if (!slot) slot = std::make_unique<StateSimData>();
    return *slot;
}

void install_state_handlers(NodeSim& node) {
    MailboxEngine& m = node.mailboxes;
    StateSimData& data = state_data(node);
    node.keep(&data);
    // Assigned in place, so a repeated install drops earlier changes but keeps the address that
    // the handlers hold.
    data = StateSimData{};
    data.software = {{0x4130, {'B', '0', 'A', '1', ' ', ' ', '0', '1', ' ', ' '}},
                     {0x4230, {'B', '1', 'A', '2', ' ', ' ', '0', '2', ' ', ' '}},
                     {0x4330, {'B', '2', 'A', '3', ' ', ' ', '0', '3', ' ', ' '}}};
    data.hardware = {{{0x01020304u, 0x05060708u}, {1, 2, 3, 4, 5, 6}},
                     {{0x11121314u, 0x15161718u}, {11, 12, 13, 14, 15, 16}}};
    // Operation commands.
    m.on(0, 0x104C, done);
    m.on(0, 0x0057, done);
    m.on(0, 0x0065, done);
    m.on(1, 0x20F5, done);
    m.on(1, 0x20DF, done);
    StateSimData* d = &data;
    m.on(1, 0x20C3, [d](const MailboxCall& c) {
        const int32_t language = static_cast<int32_t>(c.args[0]);
        MailboxAnswer a;
        // Accepts 0 to 19; a refused request leaves the stored language as it was.
        if (language < 0 || language >= kLanguages) {
            a.status = kStatusRefused;
        } else {
            d->language = language;
        }
        return a;
    });
    // Software list: a leading word, then 12-byte entries, big-endian.
    m.on(0, 0x1089, [d](const MailboxCall& c) {
        std::vector<uint8_t> bytes;
        put_be16(bytes, d->software_word);
        for (const SoftwareEntry& e : list_slice(d->software, c, d->force_answer_count)) {
            put_be16(bytes, e.number);
            bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
        }
        return answer_bytes(bytes);
    });
    // Hardware list: 20-byte entries, big-endian.
    m.on(0, 0x10A3, [d](const MailboxCall& c) {
        std::vector<uint8_t> bytes;
        for (const HardwareEntry& e : list_slice(d->hardware, c, d->force_answer_count)) {
            put_be32(bytes, e.words[0]);
            put_be32(bytes, e.words[1]);
            for (uint16_t v : e.halves) put_be16(bytes, v);
        }
        return answer_bytes(bytes);
    });
}

void build_state_tables(NodeSim& node, const NodeModel& model) {
    build_name_tables(node, model);
    build_motion_tables(node, model);
    build_modal_tables(node, model);
    build_gcode_tables(node, model);
    // At least one path's room, even for a model without paths.
    const uint32_t paths = static_cast<uint32_t>(std::max<size_t>(model.paths.size(), 1));
    add_table(node, kIpltpTable, kIpltpStride * paths);
    add_table(node, kIpltpTableBg, kIpltpStride * paths);
}

void build_state_node(NodeSim& node, const NodeModel& model) {
    build_standard_node(node, model);
    build_state_tables(node, model);
}

// The path counts from 0 and only the first two bytes of its four-byte slot are written: path 2
// sets bytes 8 and 9.
void put_ipltp(NodeSim& node, int table, int path, uint8_t first, uint8_t second) {
    const uint8_t bytes[2] = {first, second};
    table_put_bytes(node, table, kIpltpStride * static_cast<uint32_t>(path), bytes, 2);
}

}  // namespace sim
