/*
 * Writes a parameter catalogue into a simulated node's data tables and finds values in it again. A
 * number leads through the index table to an 8-byte descriptor, whose address lies in one of three
 * ranges; the relocation table maps that range to where the value bytes are. param_index and
 * param_value_address retrace the layout build_catalogue writes, so a change to it must be made on
 * both sides. The build also writes per-path spindle rows, and adds default axis and offset tables
 * if the node has none.
 */
#include "sim/catalogue_builder.h"

#include <algorithm>
#include <bit>

namespace sim {
namespace {

constexpr int kIndexTable = 45;
constexpr int kDescriptorTable = 46;
constexpr int kRelocationTable = 47;
constexpr int kCountTable = 52;
constexpr int kSpindleUnitTable = 90;
constexpr int kAxisAttributeTable = 2;
constexpr int kOffsetFiguresTable = 17;
constexpr int kAxisMapTable = 41;
constexpr uint32_t kRelocationBytes = 56;
// One row per range: the byte offsets in the relocation table of its start, length and target
// words. The highest, 52, ends exactly at kRelocationBytes.
constexpr uint32_t kRangeWords[3][3] = {{8, 12, 44}, {20, 24, 48}, {32, 36, 52}};
constexpr uint16_t kNoDescriptor = 0xFFFF;
constexpr uint32_t kUnusedEntry = 0xFFFFFFFFu;

uint32_t kind_bit(ParamKind kind) {
    switch (kind) {
        case ParamKind::PerAxis: return kParamAttrPerAxis;
        case ParamKind::PerSpindle: return kParamAttrPerSpindle;
        case ParamKind::PerPath: return kParamAttrPerPath;
        case ParamKind::PerUnit: return kParamAttrPerUnit;
        default: return 0;
    }
}

uint32_t unit_count(ParamKind kind, const NodeModel& m) {
    switch (kind) {
        case ParamKind::PerAxis: return static_cast<uint32_t>(m.axis_total());
        case ParamKind::PerSpindle: return static_cast<uint32_t>(m.spindle_total());
        case ParamKind::PerPath: return static_cast<uint32_t>(m.paths.size());
        case ParamKind::PerUnit: return m.node_word36;
        default: return 1;
    }
}

uint32_t element_size(ParamType type) {
    switch (type) {
        case ParamType::Word: return 2;
        case ParamType::DWord: return 4;
        case ParamType::Real: return 8;
        default: return 1;
    }
}

void put_value(NodeSim& node, uint32_t link, ParamType type, double v) {
    const uint16_t space = space_of(link);
    const uint32_t offset = offset_of(link);
    if (type == ParamType::Real) {
        node.put_u64(space, offset, std::bit_cast<uint64_t>(v));
        return;
    }
    // Going through a signed integer drops the fraction and keeps negative values defined, as
    // converting a negative double straight to unsigned is not. A Word of -1.0 is stored as
    // 0xFFFF.
    const auto bits = static_cast<uint64_t>(static_cast<int64_t>(v));
    switch (type) {
        case ParamType::Byte: {
            const auto b = static_cast<uint8_t>(bits);
            node.put_bytes(space, offset, &b, 1);
            break;
        }
        case ParamType::Word: node.put_u16(space, offset, static_cast<uint16_t>(bits)); break;
        default: node.put_u32(space, offset, static_cast<uint32_t>(bits)); break;
    }
}

// These widths set the row stride of the axis map and the spindle table, so they must agree with
// whatever else lays out or reads those rows.
int row_width_axes(const NodeModel& m) { return std::max(m.axis_max, 32); }
int row_width_spindles(const NodeModel& m) { return m.table_166 ? std::max(m.spindle_max, 8) : 8; }

}  // namespace

void build_catalogue(NodeSim& node, const NodeModel& model, const std::vector<ParamDef>& defs) {
    std::vector<ParamDef> sorted;
    for (const ParamDef& d : defs) {
        // The index table has one slot for each number below kCatalogueNumbers, so a number
        // outside that range is dropped.
        if (d.number >= 0 && d.number < kCatalogueNumbers) sorted.push_back(d);
    }
    // The first and last numbers recorded below are simply the first and last met, which is right
    // only in ascending order.
    std::sort(sorted.begin(), sorted.end(), [](const ParamDef& a, const ParamDef& b) { return a.number < b.number; });

    // A catalogue built again replaces the tables of the last one, whose
    // sizes may not fit this list.
    for (int t : {kIndexTable, kDescriptorTable, kRelocationTable, kCountTable, kSpindleUnitTable}) {
        remove_table(node, t);
    }

    // Number to descriptor index; no parameter anywhere else.
    add_table(node, kIndexTable, 2 * kCatalogueNumbers);
    // Bytes of 0xFF make each 16-bit slot equal to kNoDescriptor.
    const std::vector<uint8_t> none(2 * kCatalogueNumbers, 0xFF);
    table_put_bytes(node, kIndexTable, 0, none.data(), static_cast<uint32_t>(none.size()));
    add_table(node, kDescriptorTable, 8 * static_cast<uint32_t>(std::max<size_t>(sorted.size(), 1)));

    add_table(node, kRelocationTable, kRelocationBytes);
    for (int r = 0; r < 3; ++r) {
        table_put_u32(node, kRelocationTable, kRangeWords[r][0], kCatalogueRangeStart[r]);
        table_put_u32(node, kRelocationTable, kRangeWords[r][1], kCatalogueRangeLength);
        table_put_u32(node, kRelocationTable, kRangeWords[r][2], kCatalogueRangeTarget[r]);
    }

    uint32_t next[3] = {0, 0, 0};
    uint32_t counts[2] = {0, 0}, first[2] = {0, 0}, last[2] = {0, 0};
    for (size_t i = 0; i < sorted.size(); ++i) {
        const ParamDef& d = sorted[i];
        const int r = std::clamp(d.range, 0, 2);
        const uint32_t size = element_size(d.type);
        // The largest of the unit count, the values given and 1 wins. Three values for a
        // single-unit parameter thus get three elements, and units without a value get 0.
        const uint32_t n = std::max<uint32_t>({unit_count(d.kind, model), static_cast<uint32_t>(d.values.size()), 1});
        const uint32_t offset = next[r];
        // Rounds up to a multiple of 8, so each parameter starts on an 8-byte step: three Words
        // take 6 bytes and advance by 8, three Reals take 24 and advance by 24.
        next[r] += (n * size + 7) & ~7u;

        const uint32_t attribute = static_cast<uint32_t>(d.type) | kind_bit(d.kind) | d.attrs;
        table_put_u16(node, kIndexTable, 2 * static_cast<uint32_t>(d.number), static_cast<uint16_t>(i));
        // The descriptor holds the address in range terms, while the values below go to the target
        // at the same offset. The relocation table ties the two together.
        table_put_u32(node, kDescriptorTable, 8 * static_cast<uint32_t>(i), kCatalogueRangeStart[r] + offset);
        table_put_u32(node, kDescriptorTable, 8 * static_cast<uint32_t>(i) + 4, attribute);
        for (uint32_t e = 0; e < n; ++e) {
            const double v = e < d.values.size() ? d.values[e] : 0.0;
            put_value(node, kCatalogueRangeTarget[r] + offset + e * size, d.type, v);
        }

        // Record 0 counts every parameter kept, record 1 those with the setting attribute. A
        // record that counts none stays all zero.
        for (int record = 0; record < 2; ++record) {
            if (record == 1 && (attribute & kParamAttrSetting) == 0) continue;
            if (counts[record] == 0) first[record] = static_cast<uint32_t>(d.number);
            last[record] = static_cast<uint32_t>(d.number);
            ++counts[record];
        }
    }

    add_table(node, kCountTable, 24);
    for (uint32_t record = 0; record < 2; ++record) {
        table_put_u32(node, kCountTable, 12 * record + 0, counts[record]);
        table_put_u32(node, kCountTable, 12 * record + 4, first[record]);
        table_put_u32(node, kCountTable, 12 * record + 8, last[record]);
    }

    // Spindle units of each path, and -1 where a path's rows end.
    const uint32_t paths = static_cast<uint32_t>(std::max<size_t>(model.paths.size(), 1));
    const uint32_t s = static_cast<uint32_t>(row_width_spindles(model));
    const uint32_t w = static_cast<uint32_t>(row_width_axes(model));
    add_table(node, kSpindleUnitTable, 4 * s * paths);
    // The axis map is not created here. If it is to get its end marks, it must exist before this
    // call; its entries below a path's axis count are left as they are.
    const bool axis_rows = table_address(node, kAxisMapTable) != 0;
    uint32_t spindle_base = 0;
    for (uint32_t p = 0; p < model.paths.size(); ++p) {
        const PathModel& pm = model.paths[p];
        for (uint32_t j = 0; j < s; ++j) {
            // Units are numbered on across paths: with 2 and then 1 spindles, the first row starts
            // 0, 1, unused and the second 2, unused.
            const bool used = j < static_cast<uint32_t>(pm.spindles);
            table_put_u32(node, kSpindleUnitTable, 4 * (s * p + j), used ? spindle_base + j : kUnusedEntry);
        }
        spindle_base += static_cast<uint32_t>(pm.spindles);
        if (axis_rows) {
            for (uint32_t j = static_cast<uint32_t>(pm.axes); j < w; ++j) {
                table_put_u32(node, kAxisMapTable, 4 * (w * p + j), kUnusedEntry);
            }
        }
    }

    // Unlike the tables removed at the start, this one and the offset figures are kept if present,
    // so values set earlier survive a rebuild.
    if (table_address(node, kAxisAttributeTable) == 0) {
        const uint32_t axes = static_cast<uint32_t>(std::max(model.axis_total(), 1));
        add_table(node, kAxisAttributeTable, 4 * axes);
        for (uint32_t i = 0; i < axes; ++i) {
            // The attribute holds the decimals less 2 from bit 4 up; 3 decimals would be 0x10.
            table_put_u32(node, kAxisAttributeTable, 4 * i, static_cast<uint32_t>(kDefaultAxisDecimals - 2) << 4);
        }
    }
    if (table_address(node, kOffsetFiguresTable) == 0) {
        add_table(node, kOffsetFiguresTable, 12 * paths);
        for (uint32_t p = 0; p < paths; ++p) {
            table_put_u32(node, kOffsetFiguresTable, 12 * p + 8, static_cast<uint32_t>(kDefaultOffsetDecimals));
        }
    }
}

uint16_t param_index(const NodeSim& node, int32_t number) {
    // An outside number, a missing table and an unused slot all come back as 0xFFFF.
    if (number < 0 || number >= kCatalogueNumbers || table_address(node, kIndexTable) == 0) return kNoDescriptor;
    return table_get_u16(node, kIndexTable, 2 * static_cast<uint32_t>(number));
}

uint32_t param_value_address(const NodeSim& node, int32_t number) {
    const uint16_t index = param_index(node, number);
    if (index == kNoDescriptor) return 0;
    const uint32_t address = table_get_u32(node, kDescriptorTable, 8u * index);
    for (int r = 0; r < 3; ++r) {
        // Testing the start first keeps the subtraction from wrapping, and comparing the
        // difference avoids a start + length sum that could overflow. An address in none of the
        // ranges ends in 0, the same result as for an unknown number.
        if (address >= kCatalogueRangeStart[r] && address - kCatalogueRangeStart[r] < kCatalogueRangeLength) {
            return kCatalogueRangeTarget[r] + (address - kCatalogueRangeStart[r]);
        }
    }
    return 0;
}

}  // namespace sim
