// Direct readers of positions, axis attributes, feed, spindle and servo data,
// and of the per-axis and per-spindle status tables and their guarded views.
// They follow the shape of readers.h: the index first, then the outputs, then
// the handle and the path index; results are those of dtaccess.h. A reader
// that fills an array is given the array's capacity (in elements) and never
// writes past it, whatever counts the controller reports.
#pragma once

#include <cstdint>
#include <type_traits>

#include "src/datatables/readers.h"

namespace dt {

// What the library holds for one path or node. Counts the controller reports
// above these are refused (-4 for the caller's arrays, -3 for a table whose
// layout holds fewer entries) instead of being followed.
constexpr int32_t kMaxPathAxes = 72;
constexpr int32_t kMaxPathSpindles = 32;
constexpr int32_t kMaxNodeSpindles = kMaxPathSpindles * kMaxPaths;
constexpr int32_t kNextDistanceAxes = 32;  // entries per path of data tables 100 and 119
constexpr int32_t kGroupEntries = 32;      // entries per group of data table 192
// The pair read (both words, then both again, until the two readings agree)
// gives up after this many tries (-5) rather than waiting on a controller
// that never settles.
constexpr int kPairReadTries = 1000;

// ---- The guarded copy shared by the sequenced readers ----

// Up to kSequencePasses passes: read the path's sequence byte k of data
// table 148 until it is even (at most kSequenceTries reads, else -5), run
// `copy`, read the byte again; unchanged ends the read with 0. `copy`
// returns 0 to go on or a failure that ends the read with it.
using SequencedCopyFn = int32_t (*)(void* ctx, LibHandle* h);
int32_t run_sequenced_read(uint32_t k, LibHandle* h, int32_t path, SequencedCopyFn copy, void* ctx);

template <typename F>
int32_t run_sequenced_read(uint32_t k, LibHandle* h, int32_t path, F&& copy) {
    using Fn = std::remove_reference_t<F>;
    return run_sequenced_read(
        k, h, path, [](void* ctx, LibHandle* hh) -> int32_t { return (*static_cast<Fn*>(ctx))(hh); },
        const_cast<void*>(static_cast<const void*>(&copy)));
}

// Which count a path's number is checked against, and which map turns it
// into the node-wide index.
enum class UnitKind : uint8_t { kAxis, kServoAxis, kSpindle };

// Checks `number` against the path's count and maps it to the node-wide
// index. As in every reader, the map's own result is not tested: without
// data table 41 or 42 the path's number stays in place.
int32_t check_and_map(UnitKind kind, int32_t number, int32_t* node_index, LibHandle* h, int32_t path);
// Locates `table`, checks and maps `number`, and gives the address of its
// entry (table + stride * node-wide index) and, when asked, the index.
int32_t locate_unit_entry(uint32_t table, uint32_t stride, UnitKind kind, int32_t number, uint32_t* entry, LibHandle* h,
                          int32_t path, int32_t* node_index = nullptr);

// ---- Per-axis positions and attributes ----

int32_t read_dt_abs_pos(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_abs_pos_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_rel_pos(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_rel_pos_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_mach_pos(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_mach_pos_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_dist_to_go(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_dist_to_go_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t10(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t11(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_prstr_pos_a(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_prstr_pos_b(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_brstr_pos_a(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_brstr_pos_b(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_hndintrpt(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t22(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t51(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t74(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t74_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t75(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t75_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_pos_t156(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_abs_pos_kzl(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_abs_pos_kzl_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_abs_pos_bg(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_rel_pos_bg(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_mach_pos_bg(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);

// Background positions scaled by the axis's word of data table 178; `halve`
// is the caller's per-axis flag (the PathRecord's axis bit).
int32_t read_dt_abs_pos_bg_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path,
                                  uint8_t halve);
int32_t read_dt_rel_pos_bg_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path,
                                  uint8_t halve);
int32_t read_dt_mach_pos_bg_scaled(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path,
                                   uint8_t halve);

// Data table 173; nonzero `scaled` applies the machine-position bits of
// data table 65.
int32_t read_dt_mach_pos_alt(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path,
                             uint8_t scaled);

// One axis (axis >= 0) or every axis of the path (axis < 0) as one guarded
// copy. `values` and `decimals` hold `capacity` entries each; a path with
// more axes than that (or than kMaxPathAxes) gives -4 and nothing is written.
int32_t read_dt_abs_pos_all(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals, uint32_t capacity,
                            LibHandle* h, int32_t path);
int32_t read_dt_abs_pos_all_scaled(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals, uint32_t capacity,
                                   LibHandle* h, int32_t path);
int32_t read_dt_dist_to_go_all(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals, uint32_t capacity,
                               LibHandle* h, int32_t path);
int32_t read_dt_dist_to_go_all_scaled(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals,
                                      uint32_t capacity, LibHandle* h, int32_t path);
int32_t read_dt_mach3_pos_a(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals, uint32_t capacity,
                            LibHandle* h, int32_t path);
int32_t read_dt_mach3_pos_b(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals, uint32_t capacity,
                            LibHandle* h, int32_t path);

int32_t read_dt_axis_attr(int32_t axis, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_axis_attr2(int32_t axis, uint32_t* word, LibHandle* h, int32_t path);
// The axis's default decimal places on the handle's current path; always a
// value.
int32_t read_dt_axis_decimals(LibHandle* h, int32_t axis);

// ---- Feed, spindle, servo and A/D data ----

int32_t read_dt_act_feed(int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_speed_t89(int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_speed_t155(int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_speed_t186(uint32_t* value, int32_t* decimals, uint8_t* flag, LibHandle* h, int32_t path);
int32_t read_dt_spcss(uint32_t* word0, uint32_t* word4, uint32_t* word8, LibHandle* h, int32_t path);

// Spindle items; the readers marked "current" take spindle -1 as the path's
// current spindle.
int32_t read_dt_spindle_attr(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_act_spindle_speed(int32_t spindle, int32_t* value, int32_t* decimals, LibHandle* h,
                                  int32_t path);  // current
int32_t read_dt_adcnv_spindle(int32_t spindle, uint16_t* value, LibHandle* h, int32_t path);
int32_t read_dt_spindle_opmode(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_spindle_poserr(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_spindle_poserrz(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);  // current
int32_t read_dt_spindle_synerr(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);   // current
int32_t read_dt_spindle_alarm(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
// Four control input (output) bytes, each zero-extended into one of the
// four entries of `signals`.
int32_t read_dt_spindle_ctrl_di(int32_t spindle, uint32_t* signals, LibHandle* h, int32_t path);
int32_t read_dt_spindle_ctrl_do(int32_t spindle, uint32_t* signals, LibHandle* h, int32_t path);
// A null output skips its field.
int32_t read_dt_spindle_load_rpm_gear(int32_t spindle, uint32_t* load, uint32_t* max_rpm, uint32_t* gear, LibHandle* h,
                                      int32_t path);
int32_t read_dt_spmeter_t48(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_spindle_t49(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_spindle_pair_t50(int32_t spindle, uint32_t* word0, uint32_t* word4, LibHandle* h, int32_t path);
int32_t read_dt_spindle_load_torque(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);

// Servo-axis items.
int32_t read_dt_adcnv_axis(int32_t axis, uint16_t* value, LibHandle* h, int32_t path);
int32_t read_dt_servo_loop_gain(int32_t axis, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_servo_current(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_servo_current2(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_servo_speed(int32_t axis, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_axis_load_torque(int32_t axis, uint32_t* word, LibHandle* h, int32_t path);

int32_t read_dt_adcnv_general(int32_t entry, uint16_t* value, LibHandle* h, int32_t path);
int32_t read_dt_jogdrun_feed(int32_t axis, uint32_t* word, int32_t* value, int32_t* decimals, LibHandle* h,
                             int32_t path);
int32_t read_dt_spindle_partner(int32_t node_spindle, int32_t* partner, LibHandle* h);
int32_t read_dt_spindle_sync_errs(int32_t* master_error, int32_t* slave_error, int32_t* sync_error, LibHandle* h,
                                  int32_t path);

// ---- Per-axis and per-spindle status tables and guarded views ----

// Generic all-axes reader of a ScaledValue table `table` under sequence
// byte k; nonzero `scale` applies the data table 65 bits 28/29.
int32_t read_dt_axis_values_seq(int32_t axis, uint32_t* count, int32_t* values, int32_t* decimals, uint32_t capacity,
                                uint32_t table, uint32_t k, uint8_t scale, LibHandle* h, int32_t path);
// When bit (`bit` mod 32) of the axis's data table 178 word is set, halves
// *value (toward minus infinity) with `halve` set, else doubles it.
int32_t scale_bg_position(int32_t axis, int32_t* value, LibHandle* h, int32_t path, uint8_t halve, uint32_t bit);
int32_t read_dt_axis_status_bg(int32_t axis, uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_spdl_feed(int32_t axis, int32_t* word0, int32_t* word4, LibHandle* h, int32_t path);

int32_t read_dt_safety_axis_a(int32_t path, int32_t axis, uint32_t* word0, uint32_t* word4, LibHandle* h);
int32_t read_dt_safety_axis_b(int32_t path, int32_t axis, uint32_t* word0, uint32_t* word4, LibHandle* h);
int32_t read_dt_safety_axis_c(int32_t path, int32_t axis, uint32_t* word0, uint32_t* word4, LibHandle* h);
int32_t read_dt_safety_spindle(int32_t path, int32_t spindle, uint32_t* word0, uint32_t* word4, LibHandle* h);
int32_t read_dt_safety_scale_flag(LibHandle* h, uint8_t* flag);
int32_t read_dt_svgtung_status(int32_t axis, uint8_t* flag_a, uint8_t* flag_b, LibHandle* h, int32_t path);

// Five-axis items of set `item` (1 or 2); `sub` counts from 0 within the
// set. A sub or set outside the table's layout gives -4.
int32_t read_dt_5ax_t84(int32_t sub, int32_t item, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_5ax_t85(int32_t sub, int32_t item, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_5ax_t86(int32_t sub, int32_t item, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_5ax_t87(int32_t sub, int32_t item, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_5ax_t88(int32_t sub, int32_t item, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
// Five axis numbers of set `item` (1 or 2) into `numbers` (five entries).
int32_t read_dt_3d_axis_nums(int32_t path, int32_t item, uint32_t* count, uint16_t* numbers, LibHandle* h);

// `length` is the caller's record length in bytes as the exports check it;
// `values` and `decimals` hold `capacity` entries each.
int32_t read_dt_next_distance(int32_t axis, int32_t length, uint32_t* count, int32_t* values, int32_t* decimals,
                              uint32_t capacity, LibHandle* h, int32_t path);
int32_t read_dt_next_distance_bg(int32_t axis, int32_t length, uint32_t* count, int32_t* values, int32_t* decimals,
                                 uint32_t capacity, LibHandle* h, int32_t path);
int32_t read_dt_next_distance_scaled(int32_t axis, int32_t length, uint32_t* count, int32_t* values, int32_t* decimals,
                                     uint32_t capacity, LibHandle* h, int32_t path);

// Point-table status records; the output has the controller record's layout.
struct PtAxisStatus {
    uint64_t qwValue[4];
    uint16_t wWord[7];
    uint16_t wUnused;
};
struct PtSpindleStatus {
    uint64_t qwValue[4];
    uint32_t dwWord[3];
    uint16_t wWord[5];
    uint8_t cByte;
    uint8_t cUnused;
};
struct PtAuxFuncStatus {
    uint64_t qwValue[3];
    uint32_t dwWord[3];
    uint16_t wWord[8];
    uint32_t dwUnused;
};
static_assert(sizeof(PtAxisStatus) == 48 && sizeof(PtSpindleStatus) == 56 && sizeof(PtAuxFuncStatus) == 56,
              "point-table status records keep the controller's sizes");
// `number` counts from 1.
int32_t read_dt_pt_axis_status(int32_t path, int32_t kind, int32_t number, PtAxisStatus* record, LibHandle* h);
int32_t read_dt_pt_spindle_status(int32_t path, int32_t kind, int32_t number, PtSpindleStatus* record, LibHandle* h);
int32_t read_dt_pt_axfunc_status(int32_t path, int32_t kind, PtAuxFuncStatus* record, LibHandle* h);

// Group positions (data table 192). `count` entries are filled, at most a
// group's kGroupEntries (more gives -3 before anything is read). Kind 0
// acknowledges the group it reports.
struct GroupPosition {
    uint32_t dwWord[4];
    uint16_t wWord;
    uint8_t cByte;
    uint8_t cZero;
};
static_assert(sizeof(GroupPosition) == 20, "group-position entry is 20 bytes");
int32_t read_dt_grppos(GroupPosition* entries, uint16_t count, LibHandle* h, int32_t kind);

// Maintenance-guidance views (data table 197): the fields keep the
// controller record's offsets.
struct MdgAxisView {  // view kinds 1 and 2
    uint32_t dwWord[4];
    uint16_t wWord[15];  // +16 .. +44
    uint16_t wUnused;
};
struct MdgSpindleView {  // view kinds 101 and 102
    uint32_t dwWord[4];
    uint16_t wWord[3];  // +16 .. +20
    uint8_t cByte[3];   // +22 .. +24
    uint8_t Unused[3];
    uint8_t Bytes[8];  // +28 .. +35
};
union MdgAlarmView {
    MdgAxisView axis;
    MdgSpindleView spindle;
};
static_assert(sizeof(MdgAxisView) == 48 && sizeof(MdgSpindleView) == 36, "view records keep the controller's sizes");
int32_t read_dt_mdg_alarm_view(int32_t view, int32_t index, MdgAlarmView* record, LibHandle* h, int32_t path);
// `values` holds `count` entries; fewer are read when the path has fewer
// units from `first` on.
int32_t read_dt_mdg_levels(int32_t item, int32_t unit_class, int32_t first, int32_t count, uint16_t* values,
                           LibHandle* h, int32_t path);

}  // namespace dt
