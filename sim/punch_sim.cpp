#include "sim/punch_sim.h"

#include <bit>
#include <cmath>

#include "sim/mailbox_engine.h"
#include "sim/settings_sim.h"

namespace sim {
namespace {

constexpr uint32_t kArrayStride = 0x800;  // bytes between two item arrays
constexpr double kLinear = 1e9;           // linear items: units of 10^-9 mm
constexpr double kFine = 1e8;             // angles and inch-aware items
constexpr double kReal = 1e8;             // real parameters: units of 10^-8

// Item sizes: tool items 1 to 16, then multi-tool items 1 to 16.
constexpr uint16_t kWidths[32] = {4, 8, 8, 8, 2, 4, 2, 8, 8, 1, 8, 8, 8, 0, 0, 0,
                                  2, 8, 8, 8, 8, 1, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0};

// Where an item lives: its array (table 199 index), its width index and
// its kind; the wire offset of its field and the decimal byte it takes.
enum class Item : uint8_t { Integer, Byte, Linear, Fine };
struct Place {
    int bit;
    int array;
    int width;
    Item kind;
    int wire;    // offset in the wire record
    int wire_w;  // 1, 2 or 4 bytes
    int dec;     // offset of the decimal byte in the wire record, -1 none
};
constexpr Place kTool[] = {
    {0, 15, 0, Item::Integer, 4, 4, -1},  {1, 0, 1, Item::Linear, 8, 4, 56},  {2, 1, 2, Item::Linear, 12, 4, 57},
    {3, 2, 3, Item::Linear, 16, 4, 58},   {4, 16, 4, Item::Integer, 20, 4, -1}, {5, 13, 5, Item::Integer, 24, 4, -1},
    {6, 14, 6, Item::Integer, 28, 4, -1}, {7, 3, 7, Item::Linear, 32, 4, 59},  {8, 4, 8, Item::Fine, 36, 4, 60},
    {9, 18, 9, Item::Byte, 40, 1, -1},    {10, 5, 10, Item::Fine, 44, 4, 61},  {11, 6, 11, Item::Fine, 48, 4, 62},
    {12, 7, 12, Item::Fine, 52, 4, 63},
};
constexpr Place kMulti[] = {
    {0, 17, 16, Item::Integer, 2, 2, -1}, {1, 3, 17, Item::Linear, 4, 4, 36},   {2, 4, 18, Item::Fine, 8, 4, 37},
    {3, 8, 19, Item::Linear, 12, 4, 38},  {4, 9, 20, Item::Linear, 16, 4, 39},  {5, 19, 21, Item::Byte, 20, 1, -1},
    {6, 10, 22, Item::Fine, 24, 4, 40},   {7, 11, 23, Item::Fine, 28, 4, 41},   {8, 12, 24, Item::Fine, 32, 4, 42},
};

uint32_t address(const PunchSim& s, int array, uint16_t width, uint16_t number) {
    return s.base + s.offsets[array] + static_cast<uint32_t>(width) * (static_cast<uint32_t>(number) - 1);
}

uint32_t be(const std::vector<uint8_t>& p, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | (at + static_cast<size_t>(i) < p.size() ? p[at + static_cast<size_t>(i)] : 0);
    return v;
}

void put_integer(NodeSim& node, const PunchSim& s, int array, uint16_t width, uint16_t number, uint32_t v) {
    const uint32_t a = address(s, array, width, number);
    if (width == 2) node.put_u16(space_of(a), offset_of(a), static_cast<uint16_t>(v));
    if (width == 4) node.put_u32(space_of(a), offset_of(a), v);
    if (width == 1) {
        const auto b = static_cast<uint8_t>(v);
        node.put_bytes(space_of(a), offset_of(a), &b, 1);
    }
}

void store(NodeSim& node, const PunchSim& s, const Place& p, uint16_t number, const std::vector<uint8_t>& rec,
           size_t at) {
    const uint16_t width = s.widths[p.width];
    const uint32_t raw = be(rec, at + static_cast<size_t>(p.wire), p.wire_w);
    switch (p.kind) {
        case Item::Integer:
        case Item::Byte: put_integer(node, s, p.array, width, number, raw); break;
        case Item::Linear:
        case Item::Fine: {
            const int dec = rec[at + static_cast<size_t>(p.dec)];
            const double unit = p.kind == Item::Linear ? kLinear : kFine;
            const double value = static_cast<int32_t>(raw) / std::pow(10.0, dec);
            put_punch_real(node, s, p.array, number, value * unit);
            break;
        }
    }
}

template <size_t N>
MailboxAnswer write_records(NodeSim& node, PunchSim& s, const Place (&places)[N], uint32_t size, int16_t limit,
                            const MailboxCall& call) {
    if (s.write_status != 0) {
        MailboxAnswer a;
        a.status = s.write_status;
        a.word1 = s.detail[0];
        a.word2 = s.detail[1];
        return a;
    }
    const uint32_t first = call.args[0];
    const uint32_t n = call.args[1];
    uint32_t taken = 0;
    for (uint32_t i = 0; i < n && (i + 1) * size <= call.payload.size(); ++i) {
        if (s.answer_records >= 0 && static_cast<int32_t>(i) >= s.answer_records) break;
        const uint16_t number = static_cast<uint16_t>(first + i);
        if (number < 1 || number > limit) break;
        const size_t at = static_cast<size_t>(i) * size;
        const uint32_t mask = be(call.payload, at, 2);
        for (const Place& p : places)
            if (mask & (1u << p.bit)) store(node, s, p, number, call.payload, at);
        ++taken;
    }
    return answer_bytes(std::vector<uint8_t>(call.payload.begin(), call.payload.begin() + taken * size));
}

uint8_t bit(bool on, uint8_t b) { return on ? b : 0; }

}  // namespace

std::vector<ParamDef> punch_catalogue(const NodeModel& node, const PunchModel& m) {
    using T = ParamType;
    using K = ParamKind;
    std::vector<double> axis_values;
    for (int i = 0; i < node.axis_total(); ++i) axis_values.push_back((12.5 + i) * kReal);
    std::vector<ParamDef> out = {
        {9957, T::Byte, K::Common, 0, {double(bit(m.tool_data, 0x01) | bit(m.multi, 0x10) | bit(m.zones, 0x04))}},
        {16282, T::Byte, K::Common, 0, {double(bit(m.multi2, 0x20))}},
        {9982, T::Byte, K::Common, 0, {double(bit(m.eight_zones, 0x01))}},
        {16500, T::Byte, K::Common, 0, {double(bit(m.centred, 0x01))}},
        {16265, T::Word, K::Common, 0, {120}},
        {16266, T::Word, K::Common, 0, {-5}},
        {16267, T::DWord, K::Common, 0, {123456}},
        {1260, T::Real, K::PerAxis, kParamAttrAxisDecimals, axis_values},
        {16269, T::DWord, K::Common, 0, {1000}},
        {16270, T::DWord, K::Common, 0, {2000}},
        {16534, T::Byte, K::Common, 0, {double(m.set_zone)}},
    };
    if (m.param_16503) out.push_back({16503, T::Byte, K::Common, 0, {double(m.zone_counts)}});
    constexpr int kP[8] = {16505, 16508, 16511, 16514, 16930, 16933, 16936, 16939};
    constexpr int kW[8] = {16540, 16541, 16542, 16543, 16950, 16951, 16952, 16953};
    constexpr int kT[16] = {16517, 16519, 16521, 16523, 16525, 16527, 16529, 16531,
                            16551, 16553, 16555, 16557, 16942, 16944, 16946, 16948};
    for (int z = 1; z <= 8; ++z) {
        out.push_back({kP[z - 1], T::DWord, K::Common, 0, {10000.0 * z + 500}});
        out.push_back({kP[z - 1] + 1, T::DWord, K::Common, 0, {10000.0 * z - 500}});
        out.push_back({kP[z - 1] + 2, T::DWord, K::Common, 0, {7.0 * z}});
        out.push_back({kW[z - 1], T::DWord, K::Common, 0, {1000}});
    }
    for (int z = 1; z <= 16; ++z) {
        out.push_back({kT[z - 1], T::DWord, K::Common, 0, {100.0 * z}});
        out.push_back({kT[z - 1] + 1, T::DWord, K::Common, 0, {100.0 * z + 50}});
    }
    return out;
}

std::shared_ptr<PunchSim> install_punch_sim(NodeSim& node, const PunchModel& m) {
    auto s = std::make_shared<PunchSim>();
    node.keep(s);
    s->model = m;
    ToolTables t;
    for (int i = 0; i < 32; ++i) t.widths[i] = kWidths[i];
    t.widths[0] = m.item1_size;
    for (int i = 0; i < 20; ++i) t.offsets[i] = kArrayStride * static_cast<uint32_t>(i);
    t.words[2] = static_cast<uint32_t>(m.tool_axis);
    t.words[4] = static_cast<uint32_t>(m.zone_axis);
    t.zone = m.active_zone;
    for (int i = 0; i < 32; ++i) s->widths[i] = t.widths[i];
    MailboxEngine& e = node.mailboxes;
    NodeSim* np = &node;
    // The handlers keep the simulator part alive: a caller may drop it.
    std::shared_ptr<PunchSim> sp = s;
    e.on(1, 0x21B4, [np, sp](const MailboxCall& c) { return write_records(*np, *sp, kTool, 68, sp->model.tools, c); });
    e.on(1, 0x21B5,
         [np, sp](const MailboxCall& c) { return write_records(*np, *sp, kMulti, 64, sp->model.multi_tools, c); });
    e.on(1, 0x220C, [sp](const MailboxCall& c) {
        const auto it = sp->resolved.find(c.args[0]);
        if (it == sp->resolved.end()) {
            MailboxAnswer a;
            a.status = 3;
            return a;
        }
        return answer_u32({it->second});
    });
    if (!m.tables) return s;
    s->base = build_tool_tables(node, t);
    for (int i = 0; i < 20; ++i) s->offsets[i] = t.offsets[i];
    // The counts stand before the item sizes in the layout block.
    const uint32_t layout = table_get_u32(node, 198, 4);
    node.put_u16(space_of(layout), offset_of(layout), static_cast<uint16_t>(m.tools));
    node.put_u16(space_of(layout), offset_of(layout) + 2, static_cast<uint16_t>(m.multi_tools));
    for (uint16_t n = 1; n <= m.tools; ++n) {
        put_integer(node, *s, 15, t.widths[0], n, 10u * n);
        put_punch_real(node, *s, 0, n, (n + 0.5) * kLinear);
        put_punch_real(node, *s, 1, n, -1.0 * n * kLinear);
        put_punch_real(node, *s, 2, n, 2.0 * n * kLinear);
        put_integer(node, *s, 16, kWidths[4], n, n);
        put_integer(node, *s, 13, kWidths[5], n, 1000u + n);
        put_integer(node, *s, 14, kWidths[6], n, 7);
        put_punch_real(node, *s, 3, n, 3.0 * n * kLinear);
        put_punch_real(node, *s, 4, n, 45.0 * kFine);
        put_integer(node, *s, 18, kWidths[9], n, n);
        put_punch_real(node, *s, 5, n, 1.0 * n * kFine);
        put_punch_real(node, *s, 6, n, 1.0 * n * kFine);
        put_punch_real(node, *s, 7, n, 90.0 * kFine);
    }
    // The last tool's item 4 is negative: outside its range.
    if (m.tools > 0) put_punch_real(node, *s, 2, static_cast<uint16_t>(m.tools), -1.0 * kLinear);
    for (uint16_t n = 1; n <= m.multi_tools; ++n) {
        put_integer(node, *s, 17, kWidths[16], n, 100u + n);
        put_punch_real(node, *s, 8, n, 1.0 * n * kLinear);
        put_punch_real(node, *s, 9, n, -1.0 * n * kLinear);
        put_integer(node, *s, 19, kWidths[21], n, n);
        put_punch_real(node, *s, 10, n, 1.0 * n * kFine);
        put_punch_real(node, *s, 11, n, 1.0 * n * kFine);
        put_punch_real(node, *s, 12, n, 30.0 * kFine);
    }
    return s;
}

uint32_t punch_integer(const NodeSim& node, const PunchSim& s, int array, uint16_t width, uint16_t number) {
    const uint32_t a = address(s, array, width, number);
    if (width == 2) return node.get_u16(space_of(a), offset_of(a));
    if (width == 4) return node.get_u32(space_of(a), offset_of(a));
    return node.peek(space_of(a), offset_of(a));
}

double punch_real(const NodeSim& node, const PunchSim& s, int array, uint16_t number) {
    const uint32_t a = address(s, array, 8, number);
    return std::bit_cast<double>(node.get_u64(space_of(a), offset_of(a)));
}

void put_punch_real(NodeSim& node, const PunchSim& s, int array, uint16_t number, double stored) {
    const uint32_t a = address(s, array, 8, number);
    node.put_u64(space_of(a), offset_of(a), std::bit_cast<uint64_t>(stored));
}

}  // namespace sim
