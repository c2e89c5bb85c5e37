#include "fuzz/support/landed.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "fuzz/support/fuzz_support.h"
#include "sim/macro_sim.h"
#include "sim/model.h"
#include "sim/pmc_perm_sim.h"
#include "sim/pmc_sim.h"
#include "sim/settings_sim.h"
#include "sim/standard_node.h"
#include "sim/tool_offset_sim.h"
#include "sim/work_offset_sim.h"

namespace fz {
namespace {

const sim::MachineModel& machine() {
    static const sim::MachineModel* m = sim::find_machine("full");
    if (m == nullptr) finding("no machine full");
    return *m;
}

template <typename T>
T at(const std::vector<uint8_t>& bytes, size_t offset) {
    T v{};
    if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

bool compared(Trip& t, int slot, size_t offset, size_t size) {
    for (size_t i = offset; i < offset + size; ++i) {
        if (!t.compared(slot, i)) return false;
    }
    return true;
}

// A number the caller wrote and the one the controller keeps.
void expect_number(const char* what, double wrote, double stored) {
    const bool both_vacant = std::isnan(wrote) && std::isnan(stored);
    if (both_vacant) return;
    if (std::isnan(wrote) != std::isnan(stored) ||
        std::fabs(wrote - stored) > 1e-9 * std::max(1.0, std::fabs(wrote))) {
        finding("%s: the controller holds %.10g where the caller wrote %.10g", what, stored, wrote);
    }
}

double scaled(int32_t value, int32_t decimals) {
    if (value == 0 && decimals == -1) return std::nan("");
    return value / std::pow(10.0, decimals);
}

}  // namespace

int first_axis(int path) {
    int n = 0;
    for (int p = 1; p < path && p <= static_cast<int>(machine().paths.size()); ++p) n += machine().paths[p - 1].axes;
    return n;
}

int first_spindle(int path) {
    int n = 0;
    for (int p = 1; p < path && p <= static_cast<int>(machine().paths.size()); ++p) n += machine().paths[p - 1].spindles;
    return n;
}

void landed_param(Trip& t) {
    // Slots of the parameter rows: 0 the case, 1 the record, 2 the common flag, 3 the path.
    if (t.number(2) != 0) return;  // a common-parameter write of a per-path value: no element to name
    World& w = world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    const sim::SettingsSim* s = sim::machine_settings(*w.machine);
    if (s == nullptr) return;
    const std::vector<uint8_t>& rec = t.written(1);
    const auto number = at<int16_t>(rec, 0);
    const auto axis = static_cast<int8_t>(at<int16_t>(rec, 2));
    const sim::ParamDef* def = nullptr;
    for (const sim::ParamDef& d : s->params) {
        if (d.number == number) def = &d;
    }
    if (def == nullptr) return;
    const int path = static_cast<int>(t.number(3));
    const int values = axis < 0 ? machine().paths[static_cast<size_t>(path - 1)].axes : 1;
    for (int i = 0; i < values; ++i) {
        const int index = axis > 0 ? axis - 1 : i;
        uint32_t element = 0;
        switch (def->kind) {
            case sim::ParamKind::PerAxis: element = static_cast<uint32_t>(first_axis(path) + index); break;
            case sim::ParamKind::PerSpindle: element = static_cast<uint32_t>(first_spindle(path) + index); break;
            case sim::ParamKind::PerPath: element = static_cast<uint32_t>(path - 1); break;
            default: break;
        }
        if (axis == 0 && def->kind != sim::ParamKind::Common && def->kind != sim::ParamKind::PerPath) return;
        const double stored = sim::param_value(w.ctrl.nodes[0], *s, number, element);
        double wrote = 0;
        size_t offset = 4, size = 1;
        switch (def->type) {
            case sim::ParamType::Byte:
                offset = 4 + static_cast<size_t>(i);
                wrote = at<int8_t>(rec, offset);
                break;
            case sim::ParamType::Word:
                offset = 4 + 2 * static_cast<size_t>(i), size = 2;
                wrote = at<int16_t>(rec, offset);
                break;
            case sim::ParamType::Real:
                offset = 4 + 8 * static_cast<size_t>(i), size = 8;
                wrote = scaled(at<int32_t>(rec, offset), at<int32_t>(rec, offset + 4)) * 1e8;  // kept in 10^-8
                break;
            default:
                offset = 4 + 4 * static_cast<size_t>(i), size = 4;
                wrote = at<int32_t>(rec, offset);
                break;
        }
        if (!compared(t, 1, offset, size)) continue;
        char what[160];
        std::snprintf(what, sizeof what, "%s, parameter %d element %u", t.name(), number, element);
        expect_number(what, wrote, stored);
    }
}

namespace {

// Path 1's common variables only: the other paths' areas are the model's too,
// but a local variable keeps its decimal shift beside it.
bool common_variable(Trip& t, int path_slot, int64_t number) {
    return t.number(path_slot) == 1 && number >= 100 && number <= 999;
}

void expect_macro(Trip& t, int64_t number, double wrote) {
    World& w = world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    const sim::MacroSim* s = sim::machine_macros(*w.machine);
    if (s == nullptr) return;
    char what[160];
    std::snprintf(what, sizeof what, "%s, variable #%lld", t.name(), static_cast<long long>(number));
    expect_number(what, wrote, sim::get_macro(w.ctrl.nodes[0], *s, static_cast<uint32_t>(number)));
}

}  // namespace

void landed_macro(Trip& t) {
    // Slots: 0 the number, 1 the record, 2 the path.
    const int64_t number = t.number(0);
    if (!common_variable(t, 2, number) || !compared(t, 1, 4, 6)) return;
    const std::vector<uint8_t>& rec = t.written(1);
    expect_macro(t, number, scaled(at<int32_t>(rec, 4), at<int16_t>(rec, 8)));
}

void landed_macro_range(Trip& t) {
    // Slots: 0 the first number, 1 the count, 2 the record, 3 the path.
    const int64_t first = t.number(0);
    const std::vector<uint8_t>& rec = t.written(2);
    for (int64_t i = 0; i < t.number(1); ++i) {
        const size_t at_value = 8 + 8 * static_cast<size_t>(i);
        if (!common_variable(t, 3, first + i) || !compared(t, 2, at_value, 6)) continue;
        expect_macro(t, first + i, scaled(at<int32_t>(rec, at_value), at<int16_t>(rec, at_value + 4)));
    }
}

void landed_macro_doubles(Trip& t) {
    // Slots: 0 the first number, 1 the count, 2 the doubles; path 1 always.
    const int64_t first = t.number(0);
    const std::vector<uint8_t>& values = t.written(2);
    for (size_t i = 0; i * 8 + 8 <= values.size(); ++i) {
        if (first + static_cast<int64_t>(i) < 100 || first + static_cast<int64_t>(i) > 999 || !compared(t, 2, 8 * i, 8)) {
            continue;
        }
        expect_macro(t, first + static_cast<int64_t>(i), at<double>(values, 8 * i));
    }
}

void landed_work_offset(Trip& t) {
    // Slots: 0 the number, 1 the axis, 2 the record, 3 the path.
    World& w = world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    const int path = static_cast<int>(t.number(3));
    const int64_t number = t.number(0);
    const auto axis = static_cast<int16_t>(t.number(1) == 0 ? -1 : t.number(1));
    const std::vector<uint8_t>& rec = t.written(2);
    const int values = axis < 0 ? machine().paths[static_cast<size_t>(path - 1)].axes : 1;
    for (int i = 0; i < values; ++i) {
        const size_t offset = 4 + 4 * static_cast<size_t>(i);
        if (!compared(t, 2, offset, 4)) continue;
        const int node_axis = first_axis(path) + (axis > 0 ? axis - 1 : i);
        // Kept in units of 10^-8; the path's axes count three decimal places.
        const double stored =
            sim::get_work_offset_real(w.ctrl.nodes[0], static_cast<uint32_t>(number), static_cast<uint32_t>(node_axis)) / 1e5;
        char what[160];
        std::snprintf(what, sizeof what, "%s, work offset %lld of node axis %d", t.name(), static_cast<long long>(number),
                      node_axis);
        expect_number(what, at<int32_t>(rec, offset), stored);
    }
}

namespace {

// The column a tool offset type of 0 to 3 names on a path of the full
// machine, or -1 where there is none to check. A path of kind M (the path
// kind word of data table 40 is 1) keeps memory type 1 with options A and
// D: type 0 is column 1 and type 1 column 2, and the single-value calls
// take the legacy type, which swaps 0 and 1. A path of kind T keeps memory
// type 4 with options A and B: the types 0 to 3 are columns 19 (a byte
// column), 9, 17 and 11, the legacy ones 10, 9, 12 and 11.
int offset_column(int path, int type, bool legacy) {
    if (path < 1 || path > static_cast<int>(machine().paths.size()) || type < 0 || type > 3) return -1;
    World& w = world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    const uint32_t kind = sim::table_get_u32(w.ctrl.nodes[0], 40, 56 * static_cast<uint32_t>(path - 1) + 4);
    static constexpr int kT[2][4] = {{19, 9, 17, 11}, {10, 9, 12, 11}};
    if (kind != 1) return kT[legacy ? 1 : 0][type];
    if (legacy && (type == 0 || type == 1)) type = 1 - type;
    return type == 0 ? 1 : type == 1 ? 2 : -1;
}

constexpr int kByteColumn = 19;  // the machine's one byte column

void expect_tool_offset(Trip& t, int path, int column, int64_t number, int32_t wrote) {
    World& w = world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    const sim::ToolOffsetSim* s = sim::machine_tool_offsets(*w.machine);
    if (s == nullptr || number < 1 || number > static_cast<int64_t>(sim::machine_data::kToolOffsets)) return;
    // Kept as a real in the path's decimal places (scaled by the unit), or
    // as a byte, which keeps the written value's low byte.
    const double stored = sim::get_tool_offset(w.ctrl.nodes[0], *s, static_cast<uint32_t>(path - 1), column,
                                               static_cast<uint32_t>(number));
    if (column == kByteColumn) wrote &= 0xFF;
    char what[160];
    std::snprintf(what, sizeof what, "%s, tool offset %lld of path %d column %d", t.name(),
                  static_cast<long long>(number), path, column);
    expect_number(what, wrote, stored);
}

}  // namespace

void landed_tool_offset(Trip& t) {
    // Slots: 0 the number, 1 the type, 2 the record, 3 the path.
    const int path = static_cast<int>(t.number(3));
    const int column = offset_column(path, static_cast<int>(t.number(1)), true);
    if (column < 0 || !compared(t, 2, 4, 4)) return;
    expect_tool_offset(t, path, column, t.number(0), at<int32_t>(t.written(2), 4));
}

void landed_tool_offset_range(Trip& t) {
    // Slots: 0 the first number, 1 the type, 2 the count, 3 the record, 4 the path.
    const int path = static_cast<int>(t.number(4));
    const int column = offset_column(path, static_cast<int>(t.number(1)), false);
    if (column < 0) return;
    const std::vector<uint8_t>& rec = t.written(3);
    // A 16-bit type's byte column: only the value's low byte is compared.
    const bool narrow = narrow_tool_offset(path, static_cast<int>(t.number(1)));
    const size_t width = narrow ? 2 : 4;
    for (int64_t i = 0; i < t.number(2); ++i) {
        const size_t offset = 8 + width * static_cast<size_t>(i);
        if (!compared(t, 3, offset, narrow ? 1 : 4)) continue;
        const int32_t wrote = narrow ? at<int16_t>(rec, offset) : at<int32_t>(rec, offset);
        expect_tool_offset(t, path, column, t.number(0) + i, wrote);
    }
}

bool narrow_tool_offset(int path, int type) {
    return type == 0 && path >= 1 && path <= static_cast<int>(machine().paths.size()) &&
           machine().paths[static_cast<size_t>(path - 1)].lathe;
}

void landed_pmc_range(Trip& t) {
    // Slots: 0 the area code, 1 the data type, 2 the first byte (before
    // rounding), 3 the count, 4 the record.
    const std::vector<uint8_t>& rec = t.written(4);
    const uint16_t type = at<uint16_t>(rec, 2);
    if (type > 2) return;
    const uint32_t width = type == 0 ? 1 : type == 1 ? 2 : 4;
    static const char kLetters[] = "GFYXARTKCDMNEZ";
    const uint16_t code = at<uint16_t>(rec, 0);
    if (code >= sizeof kLetters - 1) return;
    const char letter = kLetters[code];
    const uint16_t first = at<uint16_t>(rec, 4), last = at<uint16_t>(rec, 6);
    static const sim::PmcModel model = sim::make_perm_pmc(machine().pmc_paths);
    World& w = world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    const sim::PmcLayout& layout = sim::machine_pmc_layout(*w.machine);
    for (uint32_t byte = first; byte + width - 1 <= last; byte += width) {
        const size_t offset = 8 + (byte - first);
        if (!compared(t, 4, offset, width)) continue;
        for (size_t k = 0; k < model.areas.size() && k < layout.area_bytes.size(); ++k) {
            const sim::PmcAreaModel& a = model.areas[k];
            if (a.path != 0 || a.letter != letter || byte < a.first_byte || byte + width > a.first_byte + a.bytes) {
                continue;
            }
            // The PMC's signal memory is used as the link presents it: link
            // byte a is controller byte a ^ 1, a word at an even address is
            // the controller's big-endian word there, and a long is the word
            // at its address in the low half and the next word in the high.
            const uint32_t link = layout.area_bytes[k] + (byte - a.first_byte);
            const sim::NodeSim& node = w.ctrl.nodes[0];
            const uint16_t space = sim::space_of(link);
            const uint32_t o = sim::offset_of(link);
            if (width > 1 && (o & 1u) != 0) break;
            uint32_t stored = 0, wrote = 0;
            switch (width) {
                case 1: stored = node.peek(space, o ^ 1u), wrote = rec[offset]; break;
                case 2: stored = node.get_u16(space, o), wrote = at<uint16_t>(rec, offset); break;
                default:
                    stored = node.get_u16(space, o) | static_cast<uint32_t>(node.get_u16(space, o + 2)) << 16;
                    wrote = at<uint32_t>(rec, offset);
                    break;
            }
            if (stored != wrote) {
                finding("%s, PMC %c%u: the controller holds %0*X where the caller wrote %0*X", t.name(), letter, byte,
                        static_cast<int>(2 * width), stored, static_cast<int>(2 * width), wrote);
            }
            break;
        }
    }
}

}  // namespace fz
