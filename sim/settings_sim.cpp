#include "sim/settings_sim.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "sim/mailbox_engine.h"

namespace sim {
namespace {

constexpr uint32_t kDiagRecordBytes = 72;
constexpr uint16_t kSpace = 7;  // free memory for indirect diagnosis values and tool data
constexpr uint32_t kIndirectBase = 0x1000;
constexpr uint32_t kToolArea = 0x100000;

uint32_t element_size(ParamType type) {
    switch (type) {
        case ParamType::Word: return 2;
        case ParamType::DWord: return 4;
        case ParamType::Real: return 8;
        default: return 1;
    }
}

const ParamDef* find_param(const SettingsSim& s, int32_t number) {
    for (const ParamDef& d : s.params) {
        if (d.number == number) return &d;
    }
    return nullptr;
}

// First node-wide axis (or spindle) of a path.
int first_unit(const NodeModel& m, uint32_t path, bool spindles) {
    int first = 0;
    for (uint32_t p = 0; p < path && p < m.paths.size(); ++p) first += spindles ? m.paths[p].spindles : m.paths[p].axes;
    return first;
}

// The element a write entry names: the value index counts within the path
// the target word names (0: the whole node).
int32_t element_of(const SettingsSim& s, const ParamDef& d, uint32_t target) {
    const uint32_t path_word = target >> 16;
    const uint32_t index = target & 0xFF;
    const bool path_cursor = path_word != 0;
    const uint32_t path = path_cursor ? path_word - 1 : 0;
    switch (d.kind) {
        case ParamKind::PerAxis: return (path_cursor ? first_unit(s.model, path, false) : 0) + static_cast<int32_t>(index);
        case ParamKind::PerSpindle: return (path_cursor ? first_unit(s.model, path, true) : 0) + static_cast<int32_t>(index);
        case ParamKind::PerPath: return index == 0xFF ? static_cast<int32_t>(path) : static_cast<int32_t>(index);
        case ParamKind::PerUnit:
            return index == 0xFF && path < s.model.paths.size() ? static_cast<int32_t>(s.model.paths[path].word40 & 0xFF)
                                                                : static_cast<int32_t>(index);
        default: return 0;
    }
}

// A written real: the stored double that reads back as value / 10^decimals.
double stored_real(const ParamDef& d, int32_t value, int32_t decimals) {
    const int base = (d.attrs & (kParamAttrAxisDecimals | kParamAttrOffsetDecimals)) ? 8 : 9;
    return static_cast<double>(value) * std::pow(10.0, base - decimals);
}

MailboxAnswer write_params(NodeSim& node, SettingsSim& s, const MailboxCall& call) {
    MailboxAnswer a;
    a.status = s.write_status;
    if (s.write_status != 0) return a;
    for (int16_t i = 0; i < call.count; ++i) {
        const int32_t value = static_cast<int32_t>(payload_u32(call, 4 * i));
        const int32_t decimals = static_cast<int32_t>(payload_u32(call, 4 * i + 1));
        const int32_t number = static_cast<int32_t>(payload_u32(call, 4 * i + 2));
        const uint32_t target = payload_u32(call, 4 * i + 3);
        const ParamDef* d = find_param(s, number);
        if (d == nullptr) continue;
        const int32_t e = element_of(s, *d, target);
        const uint32_t link = param_value_address(node, number) + element_size(d->type) * static_cast<uint32_t>(e);
        const uint16_t space = space_of(link);
        const uint32_t offset = offset_of(link);
        switch (d->type) {
            case ParamType::Real: node.put_u64(space, offset, std::bit_cast<uint64_t>(stored_real(*d, value, decimals))); break;
            case ParamType::Byte: {
                const auto b = static_cast<uint8_t>(value);
                node.put_bytes(space, offset, &b, 1);
                break;
            }
            case ParamType::Word: node.put_u16(space, offset, static_cast<uint16_t>(value)); break;
            default: node.put_u32(space, offset, static_cast<uint32_t>(value)); break;
        }
    }
    return a;
}

MailboxAnswer diag_values(const SettingsSim& s, const MailboxCall& call) {
    std::vector<uint32_t> words;
    for (int16_t i = 0; i < call.count; ++i) {
        const int32_t number = static_cast<int32_t>(payload_u32(call, 4 * i + 2));
        const uint32_t element = payload_u32(call, 4 * i + 3);
        int32_t value = 0, decimals = 0;
        for (const DiagDef& d : s.diags) {
            if (d.number != number) continue;
            value = element < d.values.size() ? d.values[element] : 0;
            decimals = d.decimals;
        }
        words.insert(words.end(), {static_cast<uint32_t>(value), static_cast<uint32_t>(decimals), static_cast<uint32_t>(number), element});
    }
    MailboxAnswer a = answer_u32(words);
    a.type = 6;
    a.count = call.count;
    return a;
}

void lay_out_diagnosis(NodeSim& node, std::vector<DiagDef>& diags, bool direct_tables) {
    std::sort(diags.begin(), diags.end(), [](const DiagDef& a, const DiagDef& b) { return a.number < b.number; });
    remove_table(node, 68);
    const uint32_t n = static_cast<uint32_t>(diags.size());
    add_table(node, 68, kDiagRecordBytes * std::max(n, 1u) + 16);
    table_put_u32(node, 68, 0, n);
    table_put_u32(node, 68, 4, n ? static_cast<uint32_t>(diags.front().number) : 0);
    table_put_u32(node, 68, 8, n ? static_cast<uint32_t>(diags.back().number) : 0);
    table_put_u32(node, 68, 12, n);
    for (uint32_t k = 0; k < n; ++k) {
        const DiagDef& d = diags[k];
        const uint32_t r = kDiagRecordBytes * k;
        table_put_u32(node, 68, r + 28, static_cast<uint32_t>(d.number));
        table_put_u32(node, 68, r + 32, static_cast<uint32_t>(diags[(k + 1) % n].number));
        table_put_u32(node, 68, r + 36, static_cast<uint32_t>(diags[(k + n - 1) % n].number));
        const uint8_t bytes[3] = {d.code, d.type_code, d.kind};
        table_put_bytes(node, 68, r + 77, bytes, 3);
        table_put_u32(node, 68, r + 80, d.flags);
    }
    if (!direct_tables) return;
    uint32_t next = kIndirectBase;
    for (const DiagDef& d : diags) {
        const uint32_t units = static_cast<uint32_t>(std::max<size_t>(d.values.size(), 1));
        if (d.number == 308 || d.number == 309) {
            add_table(node, 163, 4 * 72);
            for (uint32_t e = 0; e < d.values.size(); ++e) {
                const auto b = static_cast<uint8_t>(d.values[e]);
                table_put_bytes(node, 163, 4 * e + (d.number == 309 ? 1 : 0), &b, 1);
            }
        } else if (d.number == 752 || d.number == 445) {
            const int table = d.number == 752 ? 182 : 183;
            const uint32_t stride = d.number == 752 ? 4 : 8;
            const uint32_t at = d.number == 752 ? 0 : 4;
            add_table(node, table, stride * 72);
            for (uint32_t e = 0; e < units && e < d.values.size(); ++e) {
                table_put_u32(node, table, stride * e + at, link_address(kSpace, next));
                node.put_u16(kSpace, next, static_cast<uint16_t>(d.values[e]));
                next += 2;
            }
        }
    }
    if (next > kIndirectBase) node.lay_out(kSpace, kIndirectBase, next - kIndirectBase, "the indirect diagnosis values");
}

MailboxAnswer none() { return MailboxAnswer{}; }

std::vector<uint8_t> be_words(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : words) {
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(v >> s));
    }
    return bytes;
}

void install_service_handlers(MailboxEngine& m, const std::shared_ptr<SettingsSim>& s) {
    for (uint16_t c : {0x2099, 0x2144, 0x2145, 0x2146, 0x2111, 0x2097}) {
        m.on(1, c, [](const MailboxCall&) { return none(); });
    }
    m.on(1, 0x2188, [s](const MailboxCall&) { return answer_u32(s->cnc_id); });
    m.on(1, 0x218E, [s](const MailboxCall& call) {
        const uint32_t first = call.args[0] - 1;
        uint32_t n = call.args[2];
        if (first >= s->sram_records) n = 0;
        else n = std::min(n, s->sram_records - first);
        std::vector<uint8_t> bytes;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t record = first + k;
            std::vector<uint8_t> r(32, static_cast<uint8_t>(record));
            r[0] = static_cast<uint8_t>(record >> 8);
            r[1] = static_cast<uint8_t>(record);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        return answer_bytes(bytes);
    });
    m.on(0, 0x107E, [](const MailboxCall&) {
        std::vector<uint8_t> bytes = {1, 2, 3, 4};
        std::vector<uint32_t> words;
        for (uint32_t k = 0; k < 12; ++k) words.push_back(0x102 + k);
        const std::vector<uint8_t> w = be_words(words);
        bytes.insert(bytes.end(), w.begin(), w.end());
        return answer_bytes(bytes);
    });
    m.on(0, 0x0063, [](const MailboxCall&) { return answer_bytes({0x5A}); });
    m.on(0, 0x0064, [](const MailboxCall&) { return answer_bytes({0xA5}); });
    m.on(0, 0x107F, [](const MailboxCall& call) {
        MailboxAnswer a = answer_u32({payload_u32(call, 0) + 1, payload_u32(call, 1) + call.args[0]});
        a.type = 5;
        a.count = 1;
        return a;
    });
    m.on(0, 0x107D, [](const MailboxCall&) { return answer_u32({123, static_cast<uint32_t>(-456)}); });
    m.on(0, 0x1080, [](const MailboxCall&) { return answer_bytes(be_words({1, 2, 3, 4, 5, static_cast<uint32_t>(-6)})); });
    m.on(0, 0x10D8, [s](const MailboxCall&) { return answer_u32(s->palaxis); });
}

}  // namespace

std::shared_ptr<SettingsSim> install_settings_sim(NodeSim& node, const NodeModel& model, std::vector<ParamDef> params,
                                                  std::vector<DiagDef> diags, bool direct_tables, bool writable) {
    auto s = std::make_shared<SettingsSim>();
    node.keep(s);
    s->model = model;
    // What the node open reads.
    for (int32_t number : {9968, 13104}) {
        if (!std::any_of(params.begin(), params.end(), [&](const ParamDef& d) { return d.number == number; })) {
            params.push_back(ParamDef{number, ParamType::Byte, ParamKind::Common, 0,
                                      {static_cast<double>(number == 9968 ? model.capability : model.status_param_byte)}});
        }
    }
    build_catalogue(node, model, params);
    s->params = std::move(params);
    lay_out_diagnosis(node, diags, direct_tables);
    s->diags = std::move(diags);
    MailboxEngine& m = node.mailboxes;
    NodeSim* n = &node;
    if (writable) m.on(1, 0x2017, [n, s](const MailboxCall& call) { return write_params(*n, *s, call); });
    m.on(0, 0x1039, [s](const MailboxCall& call) { return diag_values(*s, call); });
    install_service_handlers(m, s);
    return s;
}

double param_value(const NodeSim& node, const SettingsSim& s, int32_t number, uint32_t element) {
    const ParamDef* d = find_param(s, number);
    if (d == nullptr) return 0;
    const uint32_t link = param_value_address(node, number) + element_size(d->type) * element;
    const uint16_t space = space_of(link);
    const uint32_t offset = offset_of(link);
    switch (d->type) {
        case ParamType::Real: return std::bit_cast<double>(node.get_u64(space, offset));
        case ParamType::Byte: return static_cast<int8_t>(node.peek(space, offset));
        case ParamType::Word: return static_cast<int16_t>(node.get_u16(space, offset));
        default: return static_cast<int32_t>(node.get_u32(space, offset));
    }
}

uint32_t build_tool_tables(NodeSim& node, const ToolTables& t) {
    const uint32_t base = link_address(kSpace, kToolArea);
    const uint32_t layout = link_address(kSpace, kToolArea - 0x100);
    const uint32_t zone = link_address(kSpace, kToolArea - 0x10);
    // The tool data lie anywhere the offsets say, up to the macro areas.
    node.lay_out(kSpace, offset_of(layout), 0x800000 - offset_of(layout), "the tool data");
    add_table(node, 198, 40);
    table_put_u32(node, 198, 4, layout);
    table_put_u32(node, 198, 12, base);
    table_put_u32(node, 198, 20, zone);
    for (int i = 0; i < 32; ++i) node.put_u16(kSpace, offset_of(layout) + 6 + 2 * static_cast<uint32_t>(i), t.widths[i]);
    node.put_u16(kSpace, offset_of(zone), t.zone);
    add_table(node, 199, 80);
    for (int i = 0; i < 20; ++i) table_put_u32(node, 199, 4 * static_cast<uint32_t>(i), t.offsets[i]);
    add_table(node, 200, 60);
    for (int i = 0; i < 15; ++i) table_put_u32(node, 200, 4 * static_cast<uint32_t>(i), t.words[i]);
    return base;
}

}  // namespace sim
