/*
 * Answers the mailbox requests for restart, overstore, operator panel, menu, clock, timer and
 * maintenance data of a simulated node. The state lives in one record per node, held in a registry
 * keyed by the node's address; the installed handlers share a pointer to it, so a test can preset
 * values or read back what was written. Clock writes are the exception: they go to node memory
 * through data table 70, which has to be laid out before they take effect.
 */
#include "sim/panel_sim.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "sim/exec_tables.h"
#include "sim/mailbox_engine.h"

namespace sim {
namespace {

constexpr int kBlockCounters = 14;
constexpr int kClockTable = 70;
constexpr uint32_t kCounterStride = 4;
// Both maintenance lists are numbered 1 to 10 in requests and indexed from 0 in memory.
constexpr uint32_t kPmItems = 10;
constexpr uint32_t kYearBase = 2000;

// A static inside a function is created at first use, so the lock and the registry also work when
// called during start-up of other static objects.
std::mutex& registry_lock() {
    static std::mutex mu;
    return mu;
}

std::map<const NodeSim*, std::unique_ptr<PanelSimData>>& registry() {
    static std::map<const NodeSim*, std::unique_ptr<PanelSimData>> r;
    return r;
}

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

MailboxAnswer status(uint16_t s) {
    MailboxAnswer a;
    a.status = s;
    return a;
}

// Accepts a request without recording anything.
MailboxAnswer done(const MailboxCall&) { return MailboxAnswer{}; }

// One u32 per flag, in order.
std::vector<uint32_t> flags_of(const uint32_t* values, uint32_t first, uint32_t last, uint32_t size) {
    std::vector<uint32_t> out;
    // The last index is included and the range is cut at size: first 2, last 20 and size 16 give
    // the 14 values 2 to 15. A first index at or past size gives an empty answer.
    for (uint32_t i = first; i <= last && i < size; ++i) out.push_back(values[i]);
    return out;
}

// The clock block lies where data table 70 points; its fields at the
// offsets the table lists.
void write_clock_fields(NodeSim& node, uint32_t first_field, const MailboxCall& c, uint32_t base) {
    // Without table 70 the write is dropped, and the calling handlers still answer with a default,
    // unchanged answer.
    if (table_address(node, kClockTable) == 0) return;
    const uint32_t link = table_get_u32(node, kClockTable, 28);
    for (uint32_t i = 0; i < 3; ++i) {
        // Table 70 lists six field offsets from +4, followed by the link at +28. First field 0
        // reads the entries at +4, +8 and +12; first field 3 reads those at +16, +20 and +24.
        const uint32_t off = table_get_u32(node, kClockTable, 4 + 4 * (first_field + i));
        // The base comes off the first value only: 2024 with base 2000 is stored as 24. The time
        // handler passes 0, so its values go in as they are.
        const uint32_t v = payload_u32(c, i) - (i == 0 ? base : 0);
        node.put_u16(space_of(link), offset_of(link) + off, static_cast<uint16_t>(v));
    }
}

// Items start .. start + count - 1 that exist, or the forced number.
template <typename List>
MailboxAnswer list_answer(const List& list, const MailboxCall& c, uint32_t forced) {
    const uint32_t start = c.args[0];
    if (start < 1 || start > kPmItems) return status(kPanelStatusBadNumber);
    std::vector<uint8_t> bytes;
    // An ordinary count is cut at the end of the list: start 8 with count 5 gives the 3 items 8, 9
    // and 10. A forced count ignores both the request and the end, hence the modulo below: start 9
    // forced to 4 gives items 9, 10, 1 and 2.
    const uint32_t n = forced != 0 ? forced : std::min<uint32_t>(c.args[1], kPmItems + 1 - start);
    for (uint32_t i = 0; i < n; ++i) {
        const auto& rec = list[(start - 1 + i) % kPmItems];
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return answer_bytes(bytes);
}

template <typename List>
MailboxAnswer list_store(List& list, const MailboxCall& c, uint32_t count) {
    const uint32_t start = c.args[0];
    const uint32_t size = static_cast<uint32_t>(list[0].size());
    // A range past the end is refused as a whole, where list_answer would shorten it. The 64-bit
    // sum keeps a huge count from wrapping round and passing the check.
    if (start < 1 || uint64_t{start} + count - 1 > kPmItems) return status(kPanelStatusBadNumber);
    // Only records that arrived complete are stored: a payload of two and a half records changes
    // two, and the answer is still a success.
    for (uint32_t i = 0; i < count && (i + 1) * size <= c.payload.size(); ++i) {
        std::memcpy(list[start - 1 + i].data(), c.payload.data() + i * size, size);
    }
    return MailboxAnswer{};
}

}  // namespace

// Creates the record on first use. The map holds it by pointer, so the reference stays valid as
// other nodes are added. The lock covers the lookup, not later use of the record.
PanelSimData& panel_data(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_lock());
    auto& slot = registry()[&node];
    if (!slot) slot = std::make_unique<PanelSimData>();
    return *slot;
}

// Resets the node's record before registering the handlers, so values a test presets must be set
// after this call. The reset also matters because the registry goes by address: a new node placed
// where an earlier one stood would otherwise start with its data.
void install_panel_handlers(NodeSim& node) {
    MailboxEngine& m = node.mailboxes;
    PanelSimData* d = &panel_data(node);
    node.keep(d);
    *d = PanelSimData{};
    // The clock handlers keep this pointer, so the node must stay at its address while they are in
    // use.
    NodeSim* n = &node;
    // Restart values.
    for (uint16_t k = 0; k < 4; ++k) {
        m.on(0, static_cast<uint16_t>(0x1015 + k), [d, k](const MailboxCall&) {
            std::vector<uint32_t> v = d->restart[k];
            // A forced count cuts the list or pads it with 7, so the reply length no longer fits
            // what is stored: two values forced to 3 come back with a 7 at the end.
            if (d->force_answer_count != 0) v.resize(d->force_answer_count, 7);
            return answer_u32(v);
        });
    }
    m.on(1, 0x2020, done);
    m.on(1, 0x2198, [d](const MailboxCall& c) {
        // A nonzero first argument is recorded as -2, whatever the second one holds.
        d->restart_axis = c.args[0] == 0 ? static_cast<int32_t>(c.args[1]) : -2;
        return MailboxAnswer{};
    });
    // Overstore: four big-endian values, then the four characters.
    m.on(0, 0x1091, [d](const MailboxCall&) {
        std::vector<uint8_t> bytes;
        for (int32_t v : d->overstore_values) put_be32(bytes, static_cast<uint32_t>(v));
        bytes.insert(bytes.end(), d->overstore_codes.begin(), d->overstore_codes.end());
        return answer_bytes(bytes);
    });
    m.on(1, 0x20E4, [d](const MailboxCall& c) {
        for (size_t i = 0; i < 4; ++i) {
            d->overstore_values[i] = static_cast<int32_t>(payload_u32(c, i));
            // The codes follow the 16 bytes of values. A missing one becomes 0: a 17-byte payload
            // sets the first code and clears the other three.
            d->overstore_codes[i] = c.payload.size() > 16 + i ? c.payload[16 + i] : 0;
        }
        return MailboxAnswer{};
    });
    m.on(1, 0x20E5, [d](const MailboxCall&) {
        d->overstore_codes = {};
        d->overstore_values = {};
        return MailboxAnswer{};
    });
    // Only counts the requests; values and codes stay as they are.
    m.on(1, 0x20E6, [d](const MailboxCall&) {
        ++d->overstore_changes;
        return MailboxAnswer{};
    });
    m.on(0, 0x1092, [d](const MailboxCall&) {
        std::vector<uint32_t> v(d->overstore_mode.begin(), d->overstore_mode.end());
        if (d->force_answer_count != 0) v.resize(d->force_answer_count, 7);
        return answer_u32(v);
    });
    // Operator panel and menu switches.
    m.on(0, 0x101A, [d](const MailboxCall&) { return answer_u32(flags_of(d->panel.data(), 0, 12, 13)); });
    m.on(1, 0x2018, [d](const MailboxCall& c) {
        // Checked before the store, so the signal chosen to fail keeps its old value. An index
        // past the end is ignored but answered as a success.
        if (static_cast<int32_t>(c.args[0]) == d->fail_panel_signal) return status(kPanelStatusBadData);
        if (c.args[0] < d->panel.size()) d->panel[c.args[0]] = payload_u32(c, 0);
        return MailboxAnswer{};
    });
    // Starts at flag 0 whatever the first argument says; the second one is the last flag wanted.
    m.on(0, 0x101B, [d](const MailboxCall& c) { return answer_u32(flags_of(d->general.data(), 0, c.args[1], 16)); });
    m.on(1, 0x2019, [d](const MailboxCall& c) {
        if (c.args[0] < d->general.size()) d->general[c.args[0]] = payload_u32(c, 0);
        return MailboxAnswer{};
    });
    m.on(0, 0x1022, [d](const MailboxCall& c) {
        if (c.args[0] >= d->names.size()) return status(kPanelStatusBadNumber);
        const auto& name = d->names[c.args[0]];
        MailboxAnswer a = answer_bytes(std::vector<uint8_t>(name.begin(), name.end()));
        a.type = 4;
        return a;
    });
    m.on(1, 0x2028, [d](const MailboxCall& c) {
        if (c.args[0] >= d->names.size()) return status(kPanelStatusBadNumber);
        // Copies at most 8 bytes and does not clear the rest: a 3-byte payload leaves bytes 3 to 7
        // of the old name.
        std::copy_n(c.payload.begin(), std::min<size_t>(8, c.payload.size()), d->names[c.args[0]].begin());
        return MailboxAnswer{};
    });
    m.on(0, 0x1021, [d](const MailboxCall& c) { return answer_u32(flags_of(d->menu.data(), c.args[0], c.args[1], 16)); });
    m.on(1, 0x2027, [d](const MailboxCall& c) {
        // The payload counts from the start of the range: for switches 4 to 6, payload value 0
        // goes to switch 4.
        for (uint32_t i = c.args[0]; i <= c.args[1] && i < 16; ++i) d->menu[i] = payload_u32(c, i - c.args[0]);
        return MailboxAnswer{};
    });
    // Clock and timers.
    m.on(1, 0x2009, [n](const MailboxCall& c) {
        write_clock_fields(*n, 0, c, kYearBase);
        return MailboxAnswer{};
    });
    m.on(1, 0x200A, [n](const MailboxCall& c) {
        write_clock_fields(*n, 3, c, 0);
        return MailboxAnswer{};
    });
    m.on(0, 0x0056, [d](const MailboxCall& c) {
        // Looks the timer up with find so that reading an unknown one answers 0, 0 without
        // creating an entry.
        const auto it = d->timers.find(c.args[0]);
        if (it == d->timers.end()) return answer_u32({0, 0});
        return answer_u32({it->second[0], it->second[1]});
    });
    m.on(1, 0x205A, [d](const MailboxCall& c) {
        d->timers[c.args[0]] = {payload_u32(c, 0), payload_u32(c, 1)};
        return MailboxAnswer{};
    });
    // Maintenance names and items.
    m.on(0, 0x105F, [d](const MailboxCall& c) { return list_answer(d->pm_names, c, d->force_answer_count); });
    m.on(1, 0x2084, [d](const MailboxCall& c) { return list_store(d->pm_names, c, c.args[1]); });
    m.on(0, 0x1061, [d](const MailboxCall& c) { return list_answer(d->pm_items, c, d->force_answer_count); });
    // The count is the third argument here, while the names request above carries it as the
    // second.
    m.on(1, 0x2085, [d](const MailboxCall& c) { return list_store(d->pm_items, c, c.args[2]); });
    m.on(1, 0x2134, done);
    m.on(1, 0x2135, done);
}

// Reserves at least one block counter, even for a model without paths.
void build_panel_tables(NodeSim& node, const NodeModel& model) {
    const uint32_t paths = static_cast<uint32_t>(std::max<size_t>(model.paths.size(), 1));
    add_table(node, kBlockCounters, kCounterStride * paths);
    build_clock(node, ClockModel{});
}

// Needs the table added by build_panel_tables; the counter of path 2 is at offset 8.
void put_block_count(NodeSim& node, int path, uint32_t count) {
    table_put_u32(node, kBlockCounters, kCounterStride * static_cast<uint32_t>(path), count);
}

}  // namespace sim
