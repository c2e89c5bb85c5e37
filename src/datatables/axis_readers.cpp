// Per-axis position and attribute readers: one ScaledValue per node-wide
// axis, optionally scaled by the axis words of data table 65 (foreground)
// or 178 (background).
#include <cstdint>

#include "src/datatables/motion_readers.h"

namespace dt {
namespace {

constexpr uint32_t kAxisAttributes = 2;
constexpr uint32_t kAxisWords = 65;
constexpr uint32_t kMachineTable = 6;
constexpr uint32_t kMachine3TypeB = 151;

constexpr uint32_t kScaledValueBytes = 8;
constexpr uint32_t kDecimalsField = 4;
constexpr uint32_t kWordBytes = 4;

enum class Scaling : uint8_t { kNone, kAxis, kMachine };

struct AxisValue {
    uint32_t table;
    Scaling scaling;
};

// reader                              table  scaling
constexpr AxisValue kAbsPos{5, Scaling::kNone};
constexpr AxisValue kAbsPosScaled{5, Scaling::kAxis};
constexpr AxisValue kRelPos{4, Scaling::kNone};
constexpr AxisValue kRelPosScaled{4, Scaling::kAxis};
constexpr AxisValue kMachPos{kMachineTable, Scaling::kNone};
constexpr AxisValue kMachPosScaled{kMachineTable, Scaling::kMachine};
constexpr AxisValue kDistToGo{7, Scaling::kNone};
constexpr AxisValue kDistToGoScaled{7, Scaling::kAxis};
constexpr AxisValue kPosT10{10, Scaling::kNone};
constexpr AxisValue kPosT11{11, Scaling::kNone};
constexpr AxisValue kPrstrPosA{12, Scaling::kNone};
constexpr AxisValue kPrstrPosB{13, Scaling::kNone};
constexpr AxisValue kBrstrPosA{15, Scaling::kNone};
constexpr AxisValue kBrstrPosB{16, Scaling::kNone};
constexpr AxisValue kHndIntrpt{18, Scaling::kNone};
constexpr AxisValue kPosT22{22, Scaling::kNone};
constexpr AxisValue kPosT51{51, Scaling::kNone};
constexpr AxisValue kPosT74{74, Scaling::kNone};
constexpr AxisValue kPosT74Scaled{74, Scaling::kAxis};
constexpr AxisValue kPosT75{75, Scaling::kNone};
constexpr AxisValue kPosT75Scaled{75, Scaling::kAxis};
constexpr AxisValue kPosT156{156, Scaling::kNone};
constexpr AxisValue kAbsPosKzl{125, Scaling::kNone};
constexpr AxisValue kAbsPosBg{105, Scaling::kNone};
constexpr AxisValue kRelPosBg{106, Scaling::kNone};
constexpr AxisValue kMachPosBg{176, Scaling::kNone};
constexpr AxisValue kMachPosAlt{173, Scaling::kNone};

// Background scaling bits of data table 178.
constexpr uint32_t kBgPositionBit = 6;
constexpr uint32_t kBgMachineBit = 14;

// All-axes readers: table and sequence byte of data table 148.
struct AxisValues {
    uint32_t table;
    uint32_t sequence_byte;
    uint8_t scale;
};
constexpr AxisValues kAbsPosAll{5, 5, 0};
constexpr AxisValues kAbsPosAllScaled{5, 5, 1};
constexpr AxisValues kDistToGoAll{7, 6, 0};
constexpr AxisValues kDistToGoAllScaled{7, 6, 1};
constexpr AxisValues kMach3PosA{39, 2, 0};
constexpr uint32_t kMach3PosBSequence = 3;

// Default decimal places: bits 4 to 7 of the attribute word hold them minus
// two; bit 0 marks an axis without inch/metric conversion.
constexpr uint32_t kDecimalsShift = 4;
constexpr uint32_t kDecimalsMask = 0xF;
constexpr int32_t kDecimalsBase = 2;
constexpr uint32_t kNoUnitConversion = 1;
constexpr uint32_t kUnreadableAttribute = 0x10;  // three decimal places

int32_t read_axis_value(uint32_t table, Scaling scaling, int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h,
                        int32_t path) {
    uint32_t entry = 0;
    int32_t node = axis;
    const int32_t r = locate_unit_entry(table, kScaledValueBytes, UnitKind::kAxis, axis, &entry, h, path, &node);
    if (r != kDone) return r;
    fetch_u32(entry, value, 1, h);
    fetch_u32(entry + kDecimalsField, decimals, 1, h);
    if (scaling == Scaling::kNone) return kDone;
    return apply_axis_scaling(value, node, scaling == Scaling::kMachine, h);
}

int32_t read_item(const AxisValue& item, int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path) {
    return read_axis_value(item.table, item.scaling, axis, value, decimals, h, path);
}

int32_t read_bg_scaled(const AxisValue& item, uint32_t bit, int32_t axis, int32_t* value, int32_t* decimals,
                       LibHandle* h, int32_t path, uint8_t halve) {
    const int32_t r = read_item(item, axis, value, decimals, h, path);
    if (r != kDone) return r;
    return scale_bg_position(axis, value, h, path, halve, bit);
}

int32_t read_all(const AxisValues& item, int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals,
                 uint32_t capacity, LibHandle* h, int32_t path) {
    return read_dt_axis_values_seq(axis, count, values, decimals, capacity, item.table, item.sequence_byte, item.scale,
                                   h, path);
}

int32_t read_axis_word(uint32_t table, int32_t axis, uint32_t* word, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(table, kWordBytes, UnitKind::kAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    *word = fetch_one_u32(entry, h);
    return kDone;
}

}  // namespace

int32_t read_dt_abs_pos(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kAbsPos, a, v, d, h, p);
}
int32_t read_dt_abs_pos_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kAbsPosScaled, a, v, d, h, p);
}
int32_t read_dt_rel_pos(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kRelPos, a, v, d, h, p);
}
int32_t read_dt_rel_pos_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kRelPosScaled, a, v, d, h, p);
}
int32_t read_dt_mach_pos(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kMachPos, a, v, d, h, p);
}
int32_t read_dt_mach_pos_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kMachPosScaled, a, v, d, h, p);
}
int32_t read_dt_dist_to_go(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kDistToGo, a, v, d, h, p);
}
int32_t read_dt_dist_to_go_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kDistToGoScaled, a, v, d, h, p);
}
int32_t read_dt_pos_t10(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT10, a, v, d, h, p);
}
int32_t read_dt_pos_t11(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT11, a, v, d, h, p);
}
int32_t read_dt_prstr_pos_a(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPrstrPosA, a, v, d, h, p);
}
int32_t read_dt_prstr_pos_b(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPrstrPosB, a, v, d, h, p);
}
int32_t read_dt_brstr_pos_a(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kBrstrPosA, a, v, d, h, p);
}
int32_t read_dt_brstr_pos_b(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kBrstrPosB, a, v, d, h, p);
}
int32_t read_dt_hndintrpt(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kHndIntrpt, a, v, d, h, p);
}
int32_t read_dt_pos_t22(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT22, a, v, d, h, p);
}
int32_t read_dt_pos_t51(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT51, a, v, d, h, p);
}
int32_t read_dt_pos_t74(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT74, a, v, d, h, p);
}
int32_t read_dt_pos_t74_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT74Scaled, a, v, d, h, p);
}
int32_t read_dt_pos_t75(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT75, a, v, d, h, p);
}
int32_t read_dt_pos_t75_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT75Scaled, a, v, d, h, p);
}
int32_t read_dt_pos_t156(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kPosT156, a, v, d, h, p);
}
int32_t read_dt_abs_pos_kzl(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kAbsPosKzl, a, v, d, h, p);
}
int32_t read_dt_abs_pos_kzl_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    int32_t r = read_item(kAbsPosKzl, a, v, d, h, p);
    if (r != kDone) return r;
    int32_t node = a;
    r = check_and_map(UnitKind::kAxis, a, &node, h, p);
    if (r != kDone) return r;
    return apply_axis_scaling(v, node, false, h);
}
int32_t read_dt_abs_pos_bg(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kAbsPosBg, a, v, d, h, p);
}
int32_t read_dt_rel_pos_bg(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kRelPosBg, a, v, d, h, p);
}
int32_t read_dt_mach_pos_bg(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_item(kMachPosBg, a, v, d, h, p);
}

int32_t read_dt_abs_pos_bg_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p, uint8_t halve) {
    return read_bg_scaled(kAbsPosBg, kBgPositionBit, a, v, d, h, p, halve);
}
int32_t read_dt_rel_pos_bg_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p, uint8_t halve) {
    return read_bg_scaled(kRelPosBg, kBgPositionBit, a, v, d, h, p, halve);
}
int32_t read_dt_mach_pos_bg_scaled(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p, uint8_t halve) {
    return read_bg_scaled(kMachPosBg, kBgMachineBit, a, v, d, h, p, halve);
}

int32_t read_dt_mach_pos_alt(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p, uint8_t scaled) {
    return read_axis_value(kMachPosAlt.table, scaled ? Scaling::kMachine : Scaling::kNone, a, v, d, h, p);
}

int32_t read_dt_abs_pos_all(int32_t a, uint32_t* n, int32_t* v, int32_t* d, uint32_t cap, LibHandle* h, int32_t p) {
    return read_all(kAbsPosAll, a, n, v, d, cap, h, p);
}
int32_t read_dt_abs_pos_all_scaled(int32_t a, uint32_t* n, int32_t* v, int32_t* d, uint32_t cap, LibHandle* h,
                                   int32_t p) {
    return read_all(kAbsPosAllScaled, a, n, v, d, cap, h, p);
}
int32_t read_dt_dist_to_go_all(int32_t a, uint32_t* n, int32_t* v, int32_t* d, uint32_t cap, LibHandle* h, int32_t p) {
    return read_all(kDistToGoAll, a, n, v, d, cap, h, p);
}
int32_t read_dt_dist_to_go_all_scaled(int32_t a, uint32_t* n, int32_t* v, int32_t* d, uint32_t cap, LibHandle* h,
                                      int32_t p) {
    return read_all(kDistToGoAllScaled, a, n, v, d, cap, h, p);
}
int32_t read_dt_mach3_pos_a(int32_t a, uint32_t* n, int32_t* v, int32_t* d, uint32_t cap, LibHandle* h, int32_t p) {
    return read_all(kMach3PosA, a, n, v, d, cap, h, p);
}
int32_t read_dt_mach3_pos_b(int32_t a, uint32_t* n, int32_t* v, int32_t* d, uint32_t cap, LibHandle* h, int32_t p) {
    // Data table 6 stands in for 151 on controllers without it, under the
    // same sequence byte.
    const uint32_t table = locate_data_table(kMachine3TypeB, h) != 0 ? kMachine3TypeB : kMachineTable;
    return read_dt_axis_values_seq(a, n, v, d, cap, table, kMach3PosBSequence, 0, h, p);
}

int32_t read_dt_axis_attr(int32_t axis, uint32_t* word, LibHandle* h, int32_t path) {
    return read_axis_word(kAxisAttributes, axis, word, h, path);
}

int32_t read_dt_axis_attr2(int32_t axis, uint32_t* word, LibHandle* h, int32_t path) {
    return read_axis_word(kAxisWords, axis, word, h, path);
}

int32_t read_dt_axis_decimals(LibHandle* h, int32_t axis) {
    const int32_t path = h->wPathIndex;
    uint32_t unit = 0;
    if (read_dt_path_unit_flag_a(&unit, h, path) != kDone) unit = 0;
    uint32_t word = 0;
    if (read_dt_axis_attr(axis, &word, h, path) != kDone) word = kUnreadableAttribute;
    int32_t decimals = static_cast<int32_t>((word >> kDecimalsShift) & kDecimalsMask) + kDecimalsBase;
    if ((word & kNoUnitConversion) == 0 && unit != 0) ++decimals;
    return decimals;
}

}  // namespace dt
