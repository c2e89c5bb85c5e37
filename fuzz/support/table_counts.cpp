/*
 * Overwrites counts in the simulated node's tables with values drawn from the fuzz input, and
 * keeps the replaced bytes for the caller. data_tables() gives the areas and sizes that bound both
 * stating functions: state_counts() picks an even offset in some area, state_named_counts() an
 * entry of a fixed list. Both read the present value, let count_value() choose a new one, and
 * write it through state_count().
 */
#include "fuzz/support/table_counts.h"

#include <algorithm>

#include "sim/display_sim.h"
#include "sim/model.h"
#include "src/datatables/count_fields.h"
#include "src/display/display.h"
#include "src/frame/node_context.h"
#include "src/macros/macro_areas.h"

namespace fz {

std::vector<DataTable> data_tables(const sim::NodeSim& node) {
    std::vector<DataTable> t;
    for (int n = 0; n < static_cast<int>(sim::kDirectoryEntries); ++n) {
        if (uint32_t a = sim::table_address(node, n)) t.push_back({n, a, 0});
    }
    std::sort(t.begin(), t.end(), [](const DataTable& a, const DataTable& b) { return a.link < b.link; });
    // A table is taken to reach up to the next link, the last one for 256 bytes: links 0x1000 and
    // 0x1400 give 0x400 and 256. Two entries at one link leave the first with 0 bytes, which
    // state_counts() passes over.
    for (size_t i = 0; i < t.size(); ++i) t[i].bytes = i + 1 < t.size() ? t[i + 1].link - t[i].link : 256;
    // Added after the sizing, so that the display area's link does not cut a table short.
    t.push_back({-1, sim::link_address(sim::kDisplaySpace, sim::kDisplayOffset), gateway::display::kAreaBytes});
    return t;
}

// Gives a value near `natural`, at an edge of the width, at or one past a buffer limit, or a free
// one. The unsigned result is cut to the width last: with width 2, natural 0 minus 1 becomes
// 0xFFFF, and 65535 plus 1 becomes 0. It may equal `natural`.
uint32_t count_value(FuzzedDataProvider& in, uint32_t natural, int width) {
    // Limits of the callers' buffers: paths, axes, spindles, batches,
    // records of a scaled buffer, a mailbox's room.
    static constexpr uint32_t kLimits[] = {8, 10, 16, 32, 64, 72, 80, 128, 255, 256, 1024, 4096, 8128, 32767, 65535};
    const uint32_t mask = width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    uint32_t v = 0;
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: v = natural + 1; break;
        case 1: v = natural + 2; break;
        case 2: v = natural - 1; break;
        case 3: v = natural * 2; break;
        case 4: v = 0; break;
        case 5: v = mask; break;
        // The largest positive value of a signed field, 0x7FFF for width 2; the next case gives
        // 0x8000, the most negative.
        case 6: v = mask >> 1; break;
        case 7: v = (mask >> 1) + 1; break;
        case 8: v = in.PickValueInArray(kLimits) + (in.ConsumeBool() ? 1 : 0); break;
        default: v = in.ConsumeIntegral<uint32_t>(); break;
    }
    return v & mask;
}

// Saves before it writes. When one place is stated twice, the second save holds the first stated
// value, so undoing must run from last to first.
SavedBytes state_count(sim::NodeSim& node, uint32_t link, uint32_t at, int width, uint32_t value) {
    SavedBytes s{sim::space_of(link), sim::offset_of(link) + at, std::vector<uint8_t>(static_cast<size_t>(width))};
    node.get_bytes(s.space, s.offset, s.bytes.data(), static_cast<uint32_t>(width));
    if (width == 2) node.put_u16(s.space, s.offset, static_cast<uint16_t>(value));
    else node.put_u32(s.space, s.offset, value);
    return s;
}

std::vector<StatedCount> state_counts(FuzzedDataProvider& in, sim::NodeSim& node, const std::vector<DataTable>& tables,
                                      std::vector<SavedBytes>& saved) {
    std::vector<StatedCount> stated;
    for (int k = in.ConsumeIntegralInRange<int>(0, 6); k > 0 && !tables.empty(); --k) {
        const DataTable& t = tables[in.ConsumeIntegralInRange<size_t>(0, tables.size() - 1)];
        const int width = in.ConsumeBool() ? 4 : 2;
        // With a table smaller than the width the subtraction below would wrap; the round passes
        // without a write.
        if (t.bytes < static_cast<uint32_t>(width)) continue;
        // Drawn in halves and doubled, so the offset is even and the count ends inside the table:
        // 256 bytes and width 4 give at most 2 * 126 = 252.
        const uint32_t at = 2 * in.ConsumeIntegralInRange<uint32_t>(0, (t.bytes - static_cast<uint32_t>(width)) / 2);
        const uint16_t space = sim::space_of(t.link);
        const uint32_t offset = sim::offset_of(t.link) + at;
        const uint32_t natural = width == 2 ? node.get_u16(space, offset) : node.get_u32(space, offset);
        const uint32_t value = count_value(in, natural, width);
        saved.push_back(state_count(node, t.link, at, width, value));
        stated.push_back(StatedCount{t.link + at, width, natural, value});
    }
    return stated;
}

const std::vector<NamedCount>& named_counts() {
    using namespace dt;
    // Stride 0 marks a count the node has once; otherwise path p has its own at `at` + stride * p,
    // so path 3's spindle map length lies at 0 + 4 * 3 = 12.
    static const std::vector<NamedCount> list = {
        {"node axes", kNodeConfig, kNodeAxisCount, 0, 4, "the node's axes"},
        {"node servo axes", kNodeConfig, kNodeServoAxisCount, 0, 4, "the node's servo axes"},
        {"node spindles", kNodeConfig, kNodeSpindleCount, 0, 4, "the node's spindles"},
        {"node paths", kNodeConfig, kNodePathCount, 0, 4, "the node's paths"},
        {"node axis maximum", kNodeConfig, kNodeAxisMax, 0, 4, "the axes any path may hold"},
        {"node spindle maximum", kNodeLimits, kNodeSpindleMax, 0, 4, "the spindles any path may hold"},
        {"path axes", kPathConfig, kPathAxisCount, kPathConfigStride, 4, "a path's axes"},
        {"path servo axes", kPathConfig, kPathServoAxisCount, kPathConfigStride, 4, "a path's servo axes"},
        {"path spindles", kPathConfig, kPathSpindleCount, kPathConfigStride, 4, "a path's spindles"},
        {"path spindle map length", kSpindleMapLengths, 0, 4, 4, "the entries of a path's spindle map"},
        {"alarm status", kPathStatus, kStAlarm, kStatusStride, 4, "the alarm types a path lists"},
        {"alarm status, background", kPathStatusBg, kStAlarm, kStatusStride, 4, "the same for the background"},
        {"message status", kPathStatus, kStOpMessage, kStatusStride, 4, "the operator messages a path lists"},
        {"number ranges", kNumberRanges, kRangeCount, 0, 4, "the records of the number ranges"},
        {"flash files", kFromDirectory, kFromFileCount, 0, 4, "the files of the flash directory"},
        {"flash entries", kFromDirectory, kFromEntryCount, 0, 4, "the entries of the flash directory"},
        {"system folders", kSysFolders, kSysFolderCount, 0, 2, "the system folders"},
        {"local macro variables", macros::kAreasTable, macros::kLocalCountAt, macros::kAreasStride, 4,
         "a path's local macro variables"},
        {"last common variable", macros::kAreasTable, macros::kLast100At, macros::kAreasStride, 4,
         "the last number of a path's first common range"},
        {"last shared variable", macros::kAreasTable, macros::kLast500At, macros::kAreasStride, 4,
         "the last number of a path's second common range"},
    };
    return list;
}

uint32_t named_count_link(const sim::NodeSim& node, const std::vector<DataTable>& tables, const NamedCount& c,
                          uint32_t path) {
    const uint32_t link = sim::table_address(node, static_cast<int>(c.table));
    if (link == 0) return 0;
    const uint32_t at = c.at + c.stride * path;
    for (const DataTable& t : tables) {
        // The whole count must fit the size data_tables() found; 0 makes state_named_counts() skip
        // it.
        if (t.link == link) return at + static_cast<uint32_t>(c.width) <= t.bytes ? link + at : 0;
    }
    return 0;
}

std::vector<StatedCount> state_named_counts(FuzzedDataProvider& in, sim::NodeSim& node,
                                            const std::vector<DataTable>& tables, std::vector<SavedBytes>& saved) {
    const std::vector<NamedCount>& list = named_counts();
    // A per-path count is picked among the paths the node states (at most
    // as many as a node may hold).
    uint32_t paths = 1;
    // Read once, so stating the path count below does not change the range. The clamp keeps paths
    // - 1 from wrapping when the node states 0, and bounds a huge count.
    if (const uint32_t link = sim::table_address(node, static_cast<int>(dt::kNodeConfig))) {
        paths = node.get_u32(sim::space_of(link), sim::offset_of(link) + dt::kNodePathCount);
        paths = std::clamp<uint32_t>(paths, 1, kMaxPaths);
    }
    std::vector<StatedCount> stated;
    for (int k = in.ConsumeIntegralInRange<int>(0, 4); k > 0; --k) {
        const NamedCount& c = list[in.ConsumeIntegralInRange<size_t>(0, list.size() - 1)];
        const uint32_t path = c.stride != 0 ? in.ConsumeIntegralInRange<uint32_t>(0, paths - 1) : 0;
        const uint32_t link = named_count_link(node, tables, c, path);
        if (link == 0) continue;
        const uint16_t space = sim::space_of(link);
        const uint32_t offset = sim::offset_of(link);
        const uint32_t natural = c.width == 2 ? node.get_u16(space, offset) : node.get_u32(space, offset);
        const uint32_t value = count_value(in, natural, c.width);
        // The link already includes the count's offset, hence 0 for `at`.
        saved.push_back(state_count(node, link, 0, c.width, value));
        stated.push_back(StatedCount{link, c.width, natural, value});
    }
    return stated;
}

}  // namespace fz
