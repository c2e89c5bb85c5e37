/*
 * Keeps pending alarms, operator messages and safety values for each simulated node and answers
 * mailbox requests from them. install_alarm_handlers resets a node's data and registers handlers
 * that hold a pointer to it, so it must run before set_alarms or those alarms are lost. Alarm
 * changes made through set_alarms or the clear requests also rewrite the status-table words, which
 * keeps them in step with the list the entry requests search.
 */
#include "sim/alarm_sim.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace sim {
namespace {

// Each path owns one 44-byte block of a status table; the flag, alarm and message offsets below
// are bytes from the start of that block.
constexpr uint32_t kStatusStride = 44;
constexpr uint32_t kFlagWord = 28;
constexpr uint32_t kAlarmFlag = 1u << 0;  // of the flag word: the run status shows an alarm
constexpr uint32_t kAlarmWord = 32;
constexpr uint32_t kOpmsgWord = 40;
constexpr int kStatusTable = 1;
constexpr int kStatusTableBg = 110;
constexpr int kNochangeTable = 189;
// Byte offset of the first path's word, not a number of words.
constexpr uint32_t kNochangeWords = 4;
constexpr uint32_t kNochangePaths = 10;
constexpr uint16_t kStatusPastEnd = 5;  // decodes to 3 for the alarm entries
constexpr uint16_t kStatusAbsent = 4;   // decodes to 4
constexpr int kListedType = 15;
constexpr uint32_t kMessageTypes = 17;
constexpr uint32_t kSafetyRecordBytes = 24;

std::mutex& registry_lock() {
    static std::mutex mu;
    return mu;
}

// Keyed by node address. Each record sits in its own heap allocation, so pointers to it survive
// later insertions.
std::map<const NodeSim*, std::unique_ptr<AlarmSimData>>& registry() {
    static std::map<const NodeSim*, std::unique_ptr<AlarmSimData>> r;
    return r;
}

MailboxAnswer status(uint16_t s) {
    MailboxAnswer a;
    a.status = s;
    return a;
}

// The alarm an entry request names, or null with the status to answer.
const PendingAlarm* find_entry(AlarmSimData& d, const MailboxCall& c, bool background, uint16_t* refused) {
    int type = static_cast<int>(c.args[0]);
    uint32_t j = c.args[1];
    bool listed = false;
    // A background request folds the slot into the type: type 17 becomes type 15, slot 2. A
    // foreground request for type 15 carries the slot in its third argument instead.
    if (background && type >= kListedType && type < kListedType + 4) {
        j = static_cast<uint32_t>(type - kListedType), type = kListedType, listed = true;
    } else if (!background && type == kListedType) {
        j = c.args[2], listed = true;
    }
    const std::vector<PendingAlarm>& list = d.alarms[c.path];
    uint32_t seen = 0;
    for (const PendingAlarm& a : list) {
        if (a.type != type) continue;
        // An explicit slot counts only for listed requests; otherwise the position among alarms of
        // the same type decides. With listed slots 3 and -1, the second alarm answers to slot 1.
        const uint32_t slot = listed && a.slot >= 0 ? static_cast<uint32_t>(a.slot) : seen;
        ++seen;
        if (slot == j) return &a;
    }
    *refused = listed ? kStatusAbsent : kStatusPastEnd;
    return nullptr;
}

MailboxAnswer entry_handler(AlarmSimData* d, const MailboxCall& c, bool background, bool text) {
    uint16_t refused = 0;
    const PendingAlarm* a = find_entry(*d, c, background, &refused);
    if (a == nullptr) return status(refused);
    if (text) return answer_bytes(std::vector<uint8_t>(a->text.begin(), a->text.end()));
    // Negative numbers and axes travel as their 32-bit two's complement patterns.
    return answer_u32({static_cast<uint32_t>(a->number), static_cast<uint32_t>(a->axis)});
}

}  // namespace

// Creates the record on first use. The lock covers only the lookup, not later use of the returned
// reference.
AlarmSimData& alarm_data(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_lock());
    auto& slot = registry()[&node];
    if (!slot) slot = std::make_unique<AlarmSimData>();
    return *slot;
}

void refresh_alarm_words(NodeSim& node, int path) {
    uint32_t word = 0;
    // One bit per alarm type, so duplicates merge: types 1 and 15 give 0x8002. The mask keeps the
    // shift below 32.
    for (const PendingAlarm& a : alarm_data(node).alarms[path]) word |= 1u << (a.type & 31);
    const uint32_t block = kStatusStride * static_cast<uint32_t>(path);
    for (const int table : {kStatusTable, kStatusTableBg}) {
        // A node may lack either table; the one it has is still updated.
        if (table_address(node, table) == 0) continue;
        table_put_u32(node, table, block + kAlarmWord, word);
        // The run status agrees: its alarm bit is set while any alarm is
        // pending, and the flag word's other bits stay.
        const uint32_t flags = table_get_u32(node, table, block + kFlagWord);
        table_put_u32(node, table, block + kFlagWord, word != 0 ? flags | kAlarmFlag : flags & ~kAlarmFlag);
    }
}

void set_alarms(NodeSim& node, int path, const std::vector<PendingAlarm>& alarms) {
    alarm_data(node).alarms[path] = alarms;
    refresh_alarm_words(node, path);
}

// Writes the foreground table only; for path 1 the word lies at 44 + 40 = 84.
void put_opmsg_status(NodeSim& node, int path, uint32_t word) {
    table_put_u32(node, kStatusTable, kStatusStride * static_cast<uint32_t>(path) + kOpmsgWord, word);
}

void build_alarm_tables(NodeSim& node) {
    // Repeated calls keep an existing table. The size is 4 + 4 x 10 = 44 bytes, so the last path's
    // word starts at byte 40.
    if (table_address(node, kNochangeTable) == 0) add_table(node, kNochangeTable, kNochangeWords + 4 * kNochangePaths);
}

void put_nochange_word(NodeSim& node, int path, uint32_t word) {
    table_put_u32(node, kNochangeTable, kNochangeWords + 4 * static_cast<uint32_t>(path), word);
}

void install_alarm_handlers(NodeSim& node) {
    MailboxEngine& m = node.mailboxes;
    AlarmSimData& data = alarm_data(node);
    node.keep(&data);
    // Assigning in place drops earlier state but keeps the address that the handlers capture.
    data = AlarmSimData{};
    data.message_available.fill(1);
    AlarmSimData* d = &data;
    NodeSim* n = &node;
    // Alarm entries and texts, foreground and background.
    m.on(0, 0x101C, [d](const MailboxCall& c) { return entry_handler(d, c, false, false); });
    m.on(0, 0x101D, [d](const MailboxCall& c) { return entry_handler(d, c, false, true); });
    m.on(0, 0x1094, [d](const MailboxCall& c) { return entry_handler(d, c, true, false); });
    m.on(0, 0x1095, [d](const MailboxCall& c) { return entry_handler(d, c, true, true); });
    const auto clear = [d, n](const MailboxCall& c) {
        // The list is emptied first because the refresh derives the status words from it.
        d->alarms[c.path].clear();
        refresh_alarm_words(*n, c.path);
        return MailboxAnswer{};
    };
    m.on(1, 0x2148, clear);
    m.on(1, 0x20F5, clear);
    // System alarm text: the chunk at the offset asked for.
    m.on(1, 0x21A8, [d](const MailboxCall& c) {
        const std::string& t = d->system_alarm;
        // Clamping the offset first keeps the subtraction below from wrapping. For a 10-byte text,
        // offset 8 and length 16 give 2 bytes; offset 12 gives none.
        const size_t offset = std::min<size_t>(c.args[1], t.size());
        const size_t n = std::min<size_t>(c.args[2], t.size() - offset);
        return answer_bytes(std::vector<uint8_t>(t.begin() + offset, t.begin() + offset + n));
    });
    m.on(1, 0x21A7, [d](const MailboxCall&) {
        d->system_alarm.clear();
        return MailboxAnswer{};
    });
    // Operator messages: the presence table, then one text per type.
    m.on(0, 0x0038, [d](const MailboxCall& c) {
        // Four words per type: availability, presence, an unused zero, number. Type 2 fills words
        // 8, 9 and 11.
        std::vector<uint32_t> words(4 * kMessageTypes, 0);
        for (uint32_t k = 0; k < kMessageTypes; ++k) {
            words[4 * k] = d->message_available[k];
            const auto& path = d->messages[c.path];
            const auto it = path.find(static_cast<int>(k));
            if (it != path.end()) words[4 * k + 1] = 1, words[4 * k + 3] = it->second.number;
        }
        return answer_u32(words);
    });
    m.on(0, 0x0039, [d](const MailboxCall& c) {
        const auto& path = d->messages[c.path];
        const auto it = path.find(static_cast<int>(c.args[0]));
        if (it == path.end()) return status(kStatusAbsent);
        return answer_bytes(std::vector<uint8_t>(it->second.text.begin(), it->second.text.end()));
    });
    // Torque limits, kept per axis.
    m.on(0, 0x000D, [d](const MailboxCall& c) {
        // The counter includes refused requests, so a setting of 3 fails the third request, stores
        // nothing for it, and lets the fourth through.
        if (++d->torque_requests == d->refuse_torque_request) return status(kStatusAbsent);
        d->torque_limits[c.path][c.args[0]] = payload_u32(c, 0);
        return MailboxAnswer{};
    });
    // Safety functions.
    m.on(0, 0x0066, [d](const MailboxCall& c) {
        std::vector<uint32_t> words(static_cast<size_t>(std::max<int16_t>(c.count, 0)), 0);
        // Repeats the configured words to fill the count: two words a, b and count 5 give a b a b
        // a. With none configured the answer is zeros.
        for (size_t i = 0; i < words.size() && !d->mcc_words.empty(); ++i) words[i] = d->mcc_words[i % d->mcc_words.size()];
        return answer_u32(words);
    });
    m.on(0, 0x0067, [d](const MailboxCall&) { return answer_u32(std::vector<uint32_t>(d->flow_words.begin(), d->flow_words.end())); });
    m.on(0, 0x0068, [d](const MailboxCall& c) {
        const auto it = d->crosscheck.find(c.args[0]);
        // Only items 1 and 9 exist; either one without stored data answers 16 zero bytes rather
        // than a refusal.
        if (c.args[0] != 1 && c.args[0] != 9) return status(kStatusAbsent);
        std::array<uint8_t, 16> bytes{};
        if (it != d->crosscheck.end()) bytes = it->second;
        return answer_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    });
    // Builds one handler per map; a number missing from the map answers four zero bytes with no
    // error status.
    const auto safety_word = [](std::map<uint32_t, std::array<uint8_t, 4>>* words) {
        return [words](const MailboxCall& c) {
            std::array<uint8_t, 4> bytes{};
            const auto it = words->find(c.args[0]);
            if (it != words->end()) bytes = it->second;
            return answer_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        };
    };
    m.on(0, 0x006A, safety_word(&d->axis_safety));
    m.on(0, 0x006B, safety_word(&d->spindle_safety));
    m.on(0, 0x006D, [d](const MailboxCall& c) {
        // The third argument is the record count: 3 gives 72 bytes, all equal to the fill value.
        return answer_bytes(std::vector<uint8_t>(kSafetyRecordBytes * c.args[2], d->safety_record_fill));
    });
}

}  // namespace sim
