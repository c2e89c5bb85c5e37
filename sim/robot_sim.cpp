#include "sim/robot_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr int kRobotTable = 218;
// The 16 signal addresses lie 4 bytes apart in bytes 8 to 71, the 16 bit
// numbers after them at +72.
constexpr uint32_t kAreaAt = 136;       // area 0, then area 1, then the 16 signal bytes
constexpr uint32_t kAreaBytes = 32;
constexpr uint32_t kSignalsAt = 8;      // 16 signal addresses, 4 bytes apart
constexpr uint32_t kBitsAt = 72;        // 16 bit numbers
constexpr uint32_t kSignals = 16;
constexpr uint32_t kRobotTableBytes = kAreaAt + 2 * kAreaBytes + kSignals;
constexpr int kPathStatusTable = 1;
constexpr uint32_t kPathStatusStride = 44;
constexpr uint32_t kStatusWord = 12;
constexpr uint32_t kRunStateWord = 20;
constexpr uint32_t kStatusReady = 3;
constexpr uint16_t kStatusPastEnd = 12;  // "number out of range": the library reads 3
constexpr int kPositionTable = 185;
constexpr uint32_t kPositionStride = 8;
constexpr uint32_t kPositionWords = 6;
constexpr uint32_t kWinRingData = 0xBF400;
constexpr uint32_t kWinStartArgument = 0xBFFE0;
constexpr uint32_t kWinRingSize = 0xBFFE8;
constexpr uint32_t kWinPositionPath = 0xBFFEC;
constexpr uint32_t kWinGraphicsPath = 0xBFFF0;
constexpr uint32_t kWinReadIndex = 0xBFFF4;
constexpr uint32_t kWinWriteIndex = 0xBFFF8;

uint32_t arg(const MailboxCall& c, int i) { return c.args[i]; }

MailboxAnswer refusal(uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    return a;
}

MailboxAnswer count_answer(uint32_t records, uint32_t size) {
    MailboxAnswer a;
    a.type = 8;
    a.count = static_cast<int16_t>(records * size);
    return a;
}

// The fault of this request of the command, or null.
const RobotSimFault* fault_of(std::map<uint16_t, RobotSimFault>& faults, std::map<uint16_t, int32_t>& requests,
                              uint16_t command) {
    const int32_t n = requests[command]++;
    auto it = faults.find(command);
    if (it == faults.end() || n < it->second.after) return nullptr;
    return &it->second;
}

// Records of `size` bytes shaped by the fault.
MailboxAnswer records(const RobotSimFault* f, std::vector<uint8_t> bytes, uint32_t size) {
    if (f != nullptr) {
        if (f->at_most >= 0) bytes.resize(std::min<size_t>(bytes.size(), static_cast<size_t>(f->at_most) * size));
        bytes.insert(bytes.end(), static_cast<size_t>(std::max(f->extra, 0)) * size, 0xEE);
    }
    return answer_bytes(bytes);
}

uint32_t robot_area_address(NodeSim& node, int area) {
    return table_address(node, kRobotTable) + kAreaAt + kAreaBytes * static_cast<uint32_t>(area);
}

void put_window_byte(NodeSim& node, uint32_t offset, uint8_t value) {
    node.poke(node.window_space(), node.window_base() + (offset & 0xFFFFFu), value);
}

}  // namespace

void put_robot_area(NodeSim& node, int area, const std::vector<uint8_t>& bytes) {
    const uint32_t at = kAreaAt + kAreaBytes * static_cast<uint32_t>(area);
    const uint32_t room = area == 2 ? kSignals : kAreaBytes;
    table_put_bytes(node, kRobotTable, at, bytes.data(), std::min<uint32_t>(room, static_cast<uint32_t>(bytes.size())));
}

void put_robot_signal_bits(NodeSim& node, const std::vector<uint8_t>& bits) {
    table_put_bytes(node, kRobotTable, kBitsAt, bits.data(), std::min<uint32_t>(kSignals, static_cast<uint32_t>(bits.size())));
}

void clear_robot_area_address(NodeSim& node, int area) { table_put_u32(node, kRobotTable, 4 * static_cast<uint32_t>(area), 0); }

std::shared_ptr<RobotSim> install_robot_sim(NodeSim& node, uint32_t paths) {
    auto s = std::make_shared<RobotSim>();
    node.keep(s);
    add_table(node, kRobotTable, kRobotTableBytes);
    table_put_u32(node, kRobotTable, 0, robot_area_address(node, 0));
    table_put_u32(node, kRobotTable, 4, robot_area_address(node, 1));
    const uint32_t signals = robot_area_address(node, 2);
    for (uint32_t i = 0; i < kSignals; ++i) table_put_u32(node, kRobotTable, kSignalsAt + 4 * i, signals + i);
    for (uint32_t p = 0; p < std::max(paths, 1u); ++p) {
        table_put_u32(node, kPathStatusTable, kPathStatusStride * p + kStatusWord, kStatusReady);
        table_put_u32(node, kPathStatusTable, kPathStatusStride * p + kRunStateWord, 0);
    }
    for (int kind = 1; kind <= 6; ++kind) {
        auto& v = s->names[kind];
        v.resize(kind == 5 ? 216 : kind == 6 ? 232 : kind <= 2 ? 24 : 8);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i][0] = static_cast<uint8_t>(kind);
            v[i][2] = static_cast<uint8_t>(i >> 8);
            v[i][3] = static_cast<uint8_t>(i);
            std::snprintf(reinterpret_cast<char*>(v[i].data() + 4), 76, "SIGNAL %d.%zu", kind, i);
        }
    }
    for (size_t i = 0; i < s->messages.size(); ++i)
        std::snprintf(reinterpret_cast<char*>(s->messages[i].data()), 152, "ROBOT ALARM %zu", i + 1);
    for (size_t g = 0; g < s->group_list.size(); ++g) s->group_list[g][0] = static_cast<uint8_t>(g + 1);

    MailboxEngine& m = node.mailboxes;
    auto fault = [s](uint16_t command) { return fault_of(s->faults, s->requests, command); };

    m.on(1, 0x21D3, [s, fault](const MailboxCall& c) {
        const RobotSimFault* f = fault(0x21D3);
        if (f && f->status) return refusal(f->status);
        const int32_t kind = static_cast<int32_t>(arg(c, 2) & 0xFF);
        const auto it = s->names.find(kind);
        std::vector<uint8_t> out;
        for (uint32_t i = arg(c, 0); it != s->names.end() && i < arg(c, 0) + arg(c, 1) && i < it->second.size(); ++i)
            out.insert(out.end(), it->second[i].begin(), it->second[i].end());
        return records(f, out, 80);
    });
    m.on(1, 0x21D4, [s, fault](const MailboxCall& c) {
        const RobotSimFault* f = fault(0x21D4);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out;
        for (uint32_t i = arg(c, 0); i < arg(c, 0) + arg(c, 1) && i < 4; ++i)
            out.insert(out.end(), s->messages[i].begin(), s->messages[i].end());
        return records(f, out, 152);
    });
    m.on(1, 0x21D5, [s, fault](const MailboxCall& c) {
        const RobotSimFault* f = fault(0x21D5);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out;
        for (uint32_t i = arg(c, 0); i < arg(c, 0) + arg(c, 1) && i < 16; ++i)
            out.insert(out.end(), s->group_list[i].begin(), s->group_list[i].end());
        return records(f, out, 300);
    });
    m.on(1, 0x21CF, [s, fault](const MailboxCall& c) {
        if (const RobotSimFault* f = fault(0x21CF); f && f->status) return refusal(f->status);
        if (arg(c, 0) >= 16) return refusal(kStatusPastEnd);
        std::copy_n(c.payload.begin(), std::min<size_t>(c.payload.size(), 247), s->groups[arg(c, 0)].begin());
        return MailboxAnswer{};
    });
    m.on(1, 0x21D0, [s, fault](const MailboxCall& c) {
        if (const RobotSimFault* f = fault(0x21D0); f && f->status) return refusal(f->status);
        s->selected_group = static_cast<int32_t>(arg(c, 0));
        return MailboxAnswer{};
    });
    m.on(1, 0x21CD, [s, fault](const MailboxCall& c) {
        if (const RobotSimFault* f = fault(0x21CD); f && f->status) return refusal(f->status);
        auto& v = s->names[static_cast<int32_t>(arg(c, 2))];
        uint32_t done = 0;
        for (uint32_t i = 0; (i + 1) * 76 <= c.payload.size() && arg(c, 0) + i < v.size(); ++i, ++done)
            std::copy_n(c.payload.begin() + i * 76, 76, v[arg(c, 0) + i].begin() + 4);
        return count_answer(done, 76);
    });
    m.on(1, 0x21CE, [s, fault](const MailboxCall& c) {
        if (const RobotSimFault* f = fault(0x21CE); f && f->status) return refusal(f->status);
        uint32_t done = 0;
        for (uint32_t i = 0; (i + 1) * 152 <= c.payload.size() && arg(c, 0) + i < 4; ++i, ++done)
            std::copy_n(c.payload.begin() + i * 152, 152, s->messages[arg(c, 0) + i].begin());
        return count_answer(done, 152);
    });
    m.on(1, 0x21D1, [s, fault](const MailboxCall& c) {
        if (const RobotSimFault* f = fault(0x21D1); f && f->status) return refusal(f->status);
        std::copy_n(c.payload.begin(), std::min<size_t>(c.payload.size(), 24), s->setting.begin());
        s->setting_mask = arg(c, 0);
        return MailboxAnswer{};
    });
    m.on(0, 0x10E2, [s, fault](const MailboxCall&) {
        if (const RobotSimFault* f = fault(0x10E2); f && f->status) return refusal(f->status);
        return answer_bytes(std::vector<uint8_t>(s->setting.begin(), s->setting.end()));
    });
    m.on(1, 0x21D2, [s, fault](const MailboxCall& c) {
        if (const RobotSimFault* f = fault(0x21D2); f && f->status) return refusal(f->status);
        if (arg(c, 0) >= 16) return refusal(kStatusPastEnd);
        s->selected[arg(c, 0)] = c.payload;
        return count_answer(static_cast<uint32_t>(c.payload.size() / 4), 4);
    });
    m.on(0, 0x10E3, [s, fault](const MailboxCall& c) {
        const RobotSimFault* f = fault(0x10E3);
        if (f && f->status) return refusal(f->status);
        if (arg(c, 0) >= 16) return refusal(kStatusPastEnd);
        std::vector<uint8_t> out = s->selected[arg(c, 0)];
        out.resize(std::min<size_t>(out.size(), 4 * static_cast<size_t>(arg(c, 1))));
        return records(f, out, 4);
    });
    return s;
}

std::shared_ptr<TdiSim> install_tdi_sim(NodeSim& node) {
    auto s = std::make_shared<TdiSim>();
    node.keep(s);
    auto fault = [s](uint16_t command) { return fault_of(s->faults, s->requests, command); };
    MailboxEngine& m = node.mailboxes;

    // Single values and records: {read, bytes, write (0: none)}.
    struct Single {
        uint16_t read;
        uint32_t bytes;
        uint16_t write;
    };
    static constexpr Single kSingles[] = {
        {0x2176, 16, 0},      {0x2179, 2, 0x217A},  {0x217F, 52, 0x2180}, {0x2182, 2, 0x2183},
        {0x2184, 88, 0x2185}, {0x2186, 8, 0},       {0x218D, 2, 0},       {0x2191, 4, 0},
        {0x2194, 32, 0x2195}, {0x2196, 28, 0x2197}, {0x219F, 2, 0x21A0},
    };
    for (const Single& k : kSingles) {
        std::vector<uint8_t>& v = s->values[k.read];
        v.resize(k.bytes);
        for (uint32_t i = 0; i < k.bytes; ++i) v[i] = static_cast<uint8_t>(i + 1);
        m.on(1, k.read, [s, fault, k](const MailboxCall&) {
            if (const RobotSimFault* f = fault(k.read); f && f->status) return refusal(f->status);
            return answer_bytes(s->values[k.read]);
        });
        if (k.write == 0) continue;
        m.on(1, k.write, [s, fault, k](const MailboxCall& c) {
            if (const RobotSimFault* f = fault(k.write); f && f->status) return refusal(f->status);
            s->written[k.write] = c.payload;
            std::vector<uint8_t>& v = s->values[k.read];
            std::copy_n(c.payload.begin(), std::min(c.payload.size(), v.size()), v.begin());
            return MailboxAnswer{};
        });
    }
    // Writes that only take a value.
    for (uint16_t w : {uint16_t{0x21A1}, uint16_t{0x2175}})
        m.on(1, w, [s, fault, w](const MailboxCall& c) {
            if (const RobotSimFault* f = fault(w); f && f->status) return refusal(f->status);
            s->written[w] = c.payload;
            return MailboxAnswer{};
        });

    // Lists: {read, record bytes, records held, the count from argument 3
    // (else from the element count), write (0: none)}.
    struct List {
        uint16_t read;
        uint32_t size;
        uint32_t held;
        bool count_in_arg3;
        uint16_t write;
    };
    static constexpr List kLists[] = {
        {0x2177, 20, 20, true, 0x2178},   {0x217B, 6, 12, true, 0x217C},    {0x217D, 76, 40, false, 0x217E},
        {0x2181, 24, 60, true, 0},        {0x2190, 112, 12, false, 0},      {0x2192, 24, 60, false, 0},
        {0x2199, 56, 12, false, 0x219A},
    };
    for (const List& k : kLists) {
        auto& list = s->lists[k.read];
        list.assign(k.held, std::vector<uint8_t>(k.size, 0));
        for (uint32_t i = 0; i < k.held; ++i) {
            list[i][1] = static_cast<uint8_t>(i + 1);
            if (k.read == 0x2199 || k.read == 0x2190) list[i][3] = static_cast<uint8_t>(1 + i % 3);  // the kind
        }
        m.on(1, k.read, [s, fault, k](const MailboxCall& c) {
            const RobotSimFault* f = fault(k.read);
            if (f && f->status) return refusal(f->status);
            const uint32_t asked = k.count_in_arg3 ? arg(c, 2) : static_cast<uint32_t>(std::max<int16_t>(c.count, 0));
            const auto& list = s->lists[k.read];
            std::vector<uint8_t> out;
            for (uint32_t i = 0; i < asked && i < list.size(); ++i) out.insert(out.end(), list[i].begin(), list[i].end());
            return records(f, out, k.size);
        });
        if (k.write == 0) continue;
        m.on(1, k.write, [s, fault, k](const MailboxCall& c) {
            if (const RobotSimFault* f = fault(k.write); f && f->status) return refusal(f->status);
            s->written[k.write] = c.payload;
            auto& list = s->lists[k.read];
            for (size_t i = 0; (i + 1) * k.size <= c.payload.size() && i < list.size(); ++i)
                std::copy_n(c.payload.begin() + static_cast<long>(i * k.size), k.size, list[i].begin());
            return MailboxAnswer{};
        });
    }
    return s;
}

void put_graphics_byte(NodeSim& node, uint32_t i, uint8_t value) { put_window_byte(node, kWinRingData + i, value); }

void set_graphics_indexes(NodeSim& node, uint32_t read_index, uint32_t write_index) {
    node.win_put_u32(kWinReadIndex, read_index);
    node.win_put_u32(kWinWriteIndex, write_index);
}

void produce_graphics(NodeSim& node, const std::vector<uint8_t>& bytes) {
    const uint32_t size = node.win_get_u32(kWinRingSize);
    if (size == 0) return;
    uint32_t w = node.win_get_u32(kWinWriteIndex) % size;
    const uint32_t r = node.win_get_u32(kWinReadIndex);
    for (uint8_t b : bytes) {
        const uint32_t next = (w + 1) % size;
        if (next == r) break;  // full: the producer waits for the reader
        put_graphics_byte(node, w, b);
        w = next;
    }
    node.win_put_u32(kWinWriteIndex, w);
}

std::shared_ptr<GraphicsSim> install_graphics_sim(NodeSim& node, uint32_t paths, const GraphicsLayout& layout) {
    auto s = std::make_shared<GraphicsSim>();
    node.keep(s);
    for (uint8_t i = 0; i < 8; ++i) s->burst.push_back(static_cast<uint8_t>(0x10 + i));
    const uint32_t n = std::max(paths, 1u);
    const uint32_t t = add_table(node, kPositionTable, 4 + kPositionStride * n + 4 * kPositionWords);
    table_put_u32(node, kPositionTable, 0, t + 4);
    // Path 0 last: the entries of the paths overlap.
    for (uint32_t p = n; p-- > 0;)
        for (uint32_t i = 0; i < kPositionWords; ++i)
            table_put_u32(node, kPositionTable, 4 + kPositionStride * p + 4 * i, 1000 * (p + 1) + i);
    node.win_put_u32(kWinStartArgument, layout.start_argument);
    node.win_put_u32(kWinRingSize, layout.size);
    node.win_put_u32(kWinPositionPath, layout.position_path);
    node.win_put_u32(kWinGraphicsPath, layout.graphics_path);
    set_graphics_indexes(node, 0, 0);

    NodeSim* np = &node;
    MailboxEngine& m = node.mailboxes;
    m.on(0, 0x10D6, [s, np](const MailboxCall&) {
        s->running = true;
        produce_graphics(*np, s->burst);
        return MailboxAnswer{};
    });
    m.on(0, 0x0071, [s](const MailboxCall&) {
        s->running = false;
        return MailboxAnswer{};
    });
    m.on(1, 0x21A2, [s](const MailboxCall& c) {
        s->copies.push_back({c.args[0], c.args[1], c.args[2]});
        return MailboxAnswer{};
    });
    return s;
}

}  // namespace sim
