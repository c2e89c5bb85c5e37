#include "sim/gcode_sim.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "sim/mailbox_engine.h"
#include "sim/motion_tables.h"

namespace sim {
namespace {

constexpr uint16_t kStatusUnavailable = 10;  // the library reads 6
constexpr int kRelativeTable = 4;
constexpr int kAbsoluteTable = 5;
constexpr int kPairTable = 81;
constexpr int kRepeatCounterTable = 130;
constexpr uint32_t kMaxPaths = 10;

std::mutex& registry_lock() {
    static std::mutex m;
    return m;
}
std::map<const NodeSim*, std::unique_ptr<GCodeSimData>>& registry() {
    static std::map<const NodeSim*, std::unique_ptr<GCodeSimData>> r;
    return r;
}

MailboxAnswer words_answer(const std::vector<uint32_t>& words, uint16_t type, size_t per_element) {
    MailboxAnswer a = answer_u32(words);
    a.type = type;
    a.count = static_cast<int16_t>(words.size() / per_element);
    return a;
}

// A compensation model: word j of element n is command * 1000 + 10 n + j,
// a header and one element per axis asked for (16 elements for the
// readouts without axes).
std::vector<Element> default_elements(const MailboxCall& c) {
    const bool per_axis = c.command == 0x002E || c.command == 0x0032 || c.command == 0x0033;
    const uint32_t n = per_axis ? c.args[1] + 2 : 16;
    std::vector<Element> e(n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < 4; ++j) e[i][j] = c.command * 1000u + 10 * i + j;
    return e;
}

std::vector<ValuePair> default_pairs(uint16_t command, uint32_t set) {
    const uint32_t n = command == 0x002A ? 6 : 5;
    std::vector<ValuePair> p(n);
    for (uint32_t i = 0; i < n; ++i) p[i] = {command * 100u + set * 10 + i, 3};
    return p;
}

// Sets 1 and 2; set 2 only while the controller has it.
bool has_set(const GCodeSimData& d, uint32_t set, MailboxAnswer* a) {
    if (set >= 1 && set <= 2 && !(set == 2 && d.set2_unavailable)) return true;
    a->status = kStatusUnavailable;
    return false;
}

}  // namespace

GCodeSimData& gcode_data(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_lock());
    auto& slot = registry()[&node];
    if (!slot) slot = std::make_unique<GCodeSimData>();
    return *slot;
}

void install_gcode_handlers(NodeSim& node, const NodeModel& model) {
    GCodeSimData* d = &gcode_data(node);
    *d = GCodeSimData{};
    node.keep(d);
    NodeSim* n = &node;
    MailboxEngine& m = node.mailboxes;
    auto refused = [d](const MailboxCall& c, MailboxAnswer* a) {
        auto it = d->status.find(c.command);
        if (it == d->status.end()) return false;
        a->status = it->second;
        auto cnt = d->status_count.find(c.command);
        a->count = cnt == d->status_count.end() ? c.count : cnt->second;
        return true;
    };
    // Presets: one {value, decimal places} per axis from argument 1.
    for (uint16_t command : {uint16_t{0x2001}, uint16_t{0x201A}, uint16_t{0x2002}, uint16_t{0x2088}, uint16_t{0x201B}}) {
        m.on(1, command, [n, model, refused](const MailboxCall& c) {
            MailboxAnswer a;
            if (refused(c, &a)) return a;
            const int table = c.command == 0x2001 ? kRelativeTable : c.command == 0x201A ? kAbsoluteTable : 0;
            if (table == 0) return a;
            for (int16_t i = 0; i < c.count; ++i) {
                const int axis = static_cast<int>(c.args[0]) + i;
                put_axis_scaled(*n, model, table, c.path, axis, static_cast<int32_t>(payload_u32(c, 2 * i)),
                                static_cast<int32_t>(payload_u32(c, 2 * i + 1)));
            }
            return a;
        });
    }
    for (uint16_t command = 0x002D; command <= 0x0034; ++command) {
        m.on(0, command, [d, refused](const MailboxCall& c) {
            MailboxAnswer a;
            if (refused(c, &a)) return a;
            auto it = d->compensation.find(c.command);
            const std::vector<Element> elements = it != d->compensation.end() ? it->second : default_elements(c);
            std::vector<uint32_t> words;
            for (const Element& e : elements) words.insert(words.end(), e.begin(), e.end());
            return words_answer(words, 6, 4);
        });
    }
    // 3-D data: argument 3 names the set.
    m.on(0, 0x0027, [d, refused](const MailboxCall& c) {
        MailboxAnswer a;
        if (refused(c, &a)) return a;
        const uint32_t set = c.args[2];
        if (!has_set(*d, set, &a)) return a;
        return words_answer(d->axis_numbers[set - 1], 1, 1);
    });
    for (uint16_t command : {uint16_t{0x0028}, uint16_t{0x0029}, uint16_t{0x002A}}) {
        m.on(0, command, [d, refused](const MailboxCall& c) {
            MailboxAnswer a;
            if (refused(c, &a)) return a;
            const uint32_t set = c.args[2];
            if (!has_set(*d, set, &a)) return a;
            auto it = d->pairs.find(c.command);
            const std::vector<ValuePair> pairs =
                it != d->pairs.end() && !it->second[set - 1].empty() ? it->second[set - 1] : default_pairs(c.command, set);
            std::vector<uint32_t> words;
            for (const ValuePair& p : pairs) words.insert(words.end(), p.begin(), p.end());
            return words_answer(words, 5, 2);
        });
    }
    // Clearing pulse amounts: item -1 clears the set's pulses.
    m.on(1, 0x2026, [d, refused](const MailboxCall& c) {
        MailboxAnswer a;
        if (refused(c, &a)) return a;
        const uint32_t set = c.args[2];
        if (!has_set(*d, set, &a)) return a;
        auto& pairs = d->pairs[0x002A][set - 1];
        if (pairs.empty()) pairs = default_pairs(0x002A, set);
        const int32_t item = static_cast<int32_t>(c.args[0]);
        for (size_t i = 0; i < pairs.size(); ++i)
            if (item == -1 || static_cast<size_t>(item) == i) pairs[i] = {0, pairs[i][1]};
        return a;
    });
}

void build_gcode_tables(NodeSim& node, const NodeModel& model) {
    const uint32_t paths = static_cast<uint32_t>(std::clamp<size_t>(model.paths.size(), 1, kMaxPaths));
    add_table(node, kPairTable, 8 * paths);
    add_table(node, kRepeatCounterTable, 4 * paths);
}

}  // namespace sim
