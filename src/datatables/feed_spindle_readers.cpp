// Feed, spindle, servo and A/D readers: per-path speeds, per-spindle data
// (mapped through data table 42) and per-servo-axis data (mapped through
// data table 41).
#include <cstdint>

#include "src/datatables/motion_readers.h"

namespace dt {
namespace {

constexpr uint32_t kSpindleAttributes = 3;
constexpr uint32_t kGeneralAd = 23;
constexpr uint32_t kServoCurrent = 28;
constexpr uint32_t kSpindleControl = 35;
constexpr uint32_t kSpindleLoadRpmGear = 36;
constexpr uint32_t kJogDryRun = 43;
constexpr uint32_t kSpindleMeters = 50;
constexpr uint32_t kSpindlePairErrors = 53;
constexpr uint32_t kSurfaceSpeed = 72;
constexpr uint32_t kIndirectLoad = 174;
constexpr uint32_t kSpeedT186 = 186;

constexpr uint32_t kWordBytes = 4;
constexpr uint32_t kScaledValueBytes = 8;
constexpr uint32_t kDecimalsField = 4;

// A single field of a per-unit or per-path table.
struct Item {
    uint32_t table;
    uint32_t stride;
    uint32_t offset;
    uint8_t width;  // 2 or 4 bytes
    bool current;   // spindle -1 is the path's current spindle
};

// Spindle items       table stride offset width current
constexpr Item kSpindleAttr{kSpindleAttributes, 8, 0, 4, false};
constexpr Item kActSpindleSpeed{9, kScaledValueBytes, 0, 4, true};
constexpr Item kAdSpindle{24, 4, 0, 2, false};
constexpr Item kOpMode{30, 4, 0, 4, false};
constexpr Item kPosErr{31, 4, 0, 4, false};
constexpr Item kPosErrZ{32, 4, 0, 4, true};
constexpr Item kSynErr{33, 4, 0, 4, true};
constexpr Item kAlarm{34, 4, 0, 4, false};
constexpr Item kSpindleLoadTorque{38, 4, 0, 4, false};
constexpr Item kSpMeterT48{48, 4, 0, 4, false};
constexpr Item kSpindleT49{49, 4, 0, 4, false};
// Servo-axis items
constexpr Item kAdAxis{25, 4, 0, 2, false};
constexpr Item kLoopGain{27, 4, 0, 4, false};
constexpr Item kServoSpeed{29, 4, 0, 4, false};
constexpr Item kAxisLoadTorque{37, 4, 0, 4, false};
// Per-path ScaledValue items
constexpr Item kActFeed{8, kScaledValueBytes, 0, 4, false};
constexpr Item kSpeedT89{89, kScaledValueBytes, 0, 4, false};
constexpr Item kSpeedT155{155, kScaledValueBytes, 0, 4, false};

constexpr uint32_t kServoCurrentStride = 16;
constexpr uint32_t kServoCurrentFirst = 0;
constexpr uint32_t kServoCurrentSecond = 8;
constexpr uint32_t kControlStride = 8;
constexpr uint32_t kControlInputs = 0;
constexpr uint32_t kControlOutputs = 4;
constexpr uint32_t kControlBytes = 4;
constexpr uint32_t kLoadRpmGearStride = 12;
constexpr uint32_t kLoadField = 0;
constexpr uint32_t kMaxRpmField = 4;
constexpr uint32_t kGearField = 8;
constexpr uint32_t kIndirectStride = 8;
constexpr uint32_t kIndirectAddressField = 4;
constexpr uint32_t kJogDryRunStride = 12;
constexpr uint32_t kPartnerStride = 8;
constexpr uint32_t kPartnerField = 4;
constexpr uint32_t kPairStride = 8;
constexpr uint32_t kSyncErrorField = 4;
constexpr uint32_t kSurfaceSpeedStride = 12;
constexpr uint32_t kT186Stride = 8;
constexpr uint32_t kT186Decimals = 4;
constexpr uint32_t kT186Flags = 6;
constexpr uint16_t kT186FlagBit = 0x0004;
constexpr int32_t kGeneralAdEntries = 2;
constexpr int32_t kNoPartner = -1;

uint32_t times(uint32_t stride, int32_t index) { return stride * static_cast<uint32_t>(index); }

uint32_t fetch_width(uint32_t address, uint8_t width, LibHandle* h) {
    return width == 2 ? fetch_one_u16(address, h) : fetch_one_u32(address, h);
}

// Spindle -1 on a reader that allows it names the path's current spindle,
// which may lie on another path.
int32_t spindle_entry(const Item& item, int32_t spindle, uint32_t* entry, LibHandle* h, int32_t path) {
    if (item.current && spindle == -1) {
        read_path_current_spindle(&spindle, &path, h, path);
        if (path < 0 || path >= kMaxPaths) return kOutOfRange;  // no such path to check against
    }
    return locate_unit_entry(item.table, item.stride, UnitKind::kSpindle, spindle, entry, h, path);
}

int32_t read_spindle_u32(const Item& item, int32_t spindle, uint32_t* out, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = spindle_entry(item, spindle, &entry, h, path);
    if (r != kDone) return r;
    *out = fetch_width(entry + item.offset, item.width, h);
    return kDone;
}

int32_t read_servo_u32(const Item& item, int32_t axis, uint32_t* out, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(item.table, item.stride, UnitKind::kServoAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    *out = fetch_width(entry + item.offset, item.width, h);
    return kDone;
}

int32_t read_path_scaled(const Item& item, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(item.table, h);
    if (t == 0) return kAbsent;
    const uint32_t entry = t + times(item.stride, path);
    fetch_u32(entry, value, 1, h);
    fetch_u32(entry + kDecimalsField, decimals, 1, h);
    return kDone;
}

// Reads both words twice until the two readings agree, so a current the
// controller updates meanwhile is never handed out torn.
int32_t read_servo_current_at(uint32_t field, int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h,
                              int32_t path) {
    uint32_t entry = 0;
    const int32_t r =
        locate_unit_entry(kServoCurrent, kServoCurrentStride, UnitKind::kServoAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    const uint32_t at = entry + field;
    for (int i = 0; i < kPairReadTries; ++i) {
        const uint32_t v1 = fetch_one_u32(at, h);
        const uint32_t d1 = fetch_one_u32(at + kDecimalsField, h);
        const uint32_t v2 = fetch_one_u32(at, h);
        const uint32_t d2 = fetch_one_u32(at + kDecimalsField, h);
        if (v1 == v2 && d1 == d2) {
            *value = static_cast<int32_t>(v2);
            *decimals = static_cast<int32_t>(d2);
            return kDone;
        }
    }
    return kInconsistent;
}

int32_t read_control_bytes(uint32_t field, int32_t spindle, uint32_t* signals, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kSpindleControl, kControlStride, UnitKind::kSpindle, spindle, &entry, h, path);
    if (r != kDone) return r;
    uint8_t bytes[kControlBytes] = {};
    fetch_bytes(entry + field, bytes, kControlBytes, h);
    for (uint32_t i = 0; i < kControlBytes; ++i) signals[i] = bytes[i];
    return kDone;
}

// One spindle's pair of errors out of data table 53.
void read_pair_errors(uint32_t t53, int32_t master, int32_t slave, int32_t own, int32_t* master_error,
                      int32_t* slave_error, int32_t* sync_error, LibHandle* h) {
    *master_error = static_cast<int32_t>(fetch_one_u32(t53 + times(kPairStride, master), h));
    *slave_error = static_cast<int32_t>(fetch_one_u32(t53 + times(kPairStride, slave), h));
    *sync_error = static_cast<int32_t>(fetch_one_u32(t53 + times(kPairStride, own) + kSyncErrorField, h));
}

}  // namespace

// ---- Per-path ----

int32_t read_dt_act_feed(int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_path_scaled(kActFeed, v, d, h, p);
}
int32_t read_dt_speed_t89(int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_path_scaled(kSpeedT89, v, d, h, p);
}
int32_t read_dt_speed_t155(int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_path_scaled(kSpeedT155, v, d, h, p);
}

int32_t read_dt_speed_t186(uint32_t* value, int32_t* decimals, uint8_t* flag, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kSpeedT186, h);
    if (t == 0) return kAbsent;
    const uint32_t entry = t + times(kT186Stride, path);
    *value = fetch_one_u32(entry, h);
    *decimals = static_cast<int16_t>(fetch_one_u16(entry + kT186Decimals, h));
    *flag = (fetch_one_u16(entry + kT186Flags, h) & kT186FlagBit) ? 1 : 0;
    return kDone;
}

int32_t read_dt_spcss(uint32_t* word0, uint32_t* word4, uint32_t* word8, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kSurfaceSpeed, h);
    if (t == 0) return kAbsent;
    const uint32_t entry = t + times(kSurfaceSpeedStride, path);
    *word0 = fetch_one_u32(entry, h);
    *word4 = fetch_one_u32(entry + kWordBytes, h);
    *word8 = fetch_one_u32(entry + 2 * kWordBytes, h);
    return kDone;
}

// ---- Spindles ----

int32_t read_dt_spindle_attr(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kSpindleAttr, s, w, h, p);
}

int32_t read_dt_act_spindle_speed(int32_t spindle, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = spindle_entry(kActSpindleSpeed, spindle, &entry, h, path);
    if (r != kDone) return r;
    fetch_u32(entry, value, 1, h);
    fetch_u32(entry + kDecimalsField, decimals, 1, h);
    return kDone;
}

int32_t read_dt_adcnv_spindle(int32_t spindle, uint16_t* value, LibHandle* h, int32_t path) {
    uint32_t v = 0;
    const int32_t r = read_spindle_u32(kAdSpindle, spindle, &v, h, path);
    if (r == kDone) *value = static_cast<uint16_t>(v);
    return r;
}

int32_t read_dt_spindle_opmode(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kOpMode, s, w, h, p);
}
int32_t read_dt_spindle_poserr(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kPosErr, s, w, h, p);
}
int32_t read_dt_spindle_poserrz(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kPosErrZ, s, w, h, p);
}
int32_t read_dt_spindle_synerr(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kSynErr, s, w, h, p);
}
int32_t read_dt_spindle_alarm(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kAlarm, s, w, h, p);
}
int32_t read_dt_spmeter_t48(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kSpMeterT48, s, w, h, p);
}
int32_t read_dt_spindle_t49(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kSpindleT49, s, w, h, p);
}
int32_t read_dt_spindle_load_torque(int32_t s, uint32_t* w, LibHandle* h, int32_t p) {
    return read_spindle_u32(kSpindleLoadTorque, s, w, h, p);
}

int32_t read_dt_spindle_ctrl_di(int32_t s, uint32_t* signals, LibHandle* h, int32_t p) {
    return read_control_bytes(kControlInputs, s, signals, h, p);
}
int32_t read_dt_spindle_ctrl_do(int32_t s, uint32_t* signals, LibHandle* h, int32_t p) {
    return read_control_bytes(kControlOutputs, s, signals, h, p);
}

int32_t read_dt_spindle_load_rpm_gear(int32_t spindle, uint32_t* load, uint32_t* max_rpm, uint32_t* gear, LibHandle* h,
                                      int32_t path) {
    uint32_t entry = 0;
    int32_t node = spindle;
    const int32_t r =
        locate_unit_entry(kSpindleLoadRpmGear, kLoadRpmGearStride, UnitKind::kSpindle, spindle, &entry, h, path, &node);
    if (r != kDone) return r;
    if (max_rpm != nullptr) *max_rpm = fetch_one_u32(entry + kMaxRpmField, h);
    if (gear != nullptr) *gear = fetch_one_u32(entry + kGearField, h);
    if (load == nullptr) return kDone;
    // Controllers with data table 174 keep the load elsewhere, as a u16
    // behind a link address.
    const uint32_t t174 = locate_data_table(kIndirectLoad, h);
    if (t174 == 0) {
        *load = fetch_one_u32(entry + kLoadField, h);
    } else {
        const uint32_t at = fetch_one_u32(t174 + times(kIndirectStride, node) + kIndirectAddressField, h);
        *load = fetch_one_u16(at, h);
    }
    return kDone;
}

int32_t read_dt_spindle_pair_t50(int32_t spindle, uint32_t* word0, uint32_t* word4, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kSpindleMeters, kPairStride, UnitKind::kSpindle, spindle, &entry, h, path);
    if (r != kDone) return r;
    if (word0 != nullptr) *word0 = fetch_one_u32(entry, h);
    if (word4 != nullptr) *word4 = fetch_one_u32(entry + kWordBytes, h);
    return kDone;
}

// ---- Servo axes ----

int32_t read_dt_adcnv_axis(int32_t axis, uint16_t* value, LibHandle* h, int32_t path) {
    uint32_t v = 0;
    const int32_t r = read_servo_u32(kAdAxis, axis, &v, h, path);
    if (r == kDone) *value = static_cast<uint16_t>(v);
    return r;
}
int32_t read_dt_servo_loop_gain(int32_t a, uint32_t* w, LibHandle* h, int32_t p) {
    return read_servo_u32(kLoopGain, a, w, h, p);
}
int32_t read_dt_servo_speed(int32_t a, uint32_t* w, LibHandle* h, int32_t p) {
    return read_servo_u32(kServoSpeed, a, w, h, p);
}
int32_t read_dt_axis_load_torque(int32_t a, uint32_t* w, LibHandle* h, int32_t p) {
    return read_servo_u32(kAxisLoadTorque, a, w, h, p);
}
int32_t read_dt_servo_current(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_servo_current_at(kServoCurrentFirst, a, v, d, h, p);
}
int32_t read_dt_servo_current2(int32_t a, int32_t* v, int32_t* d, LibHandle* h, int32_t p) {
    return read_servo_current_at(kServoCurrentSecond, a, v, d, h, p);
}

// ---- Others ----

int32_t read_dt_adcnv_general(int32_t entry, uint16_t* value, LibHandle* h, int32_t) {
    const uint32_t t = locate_data_table(kGeneralAd, h);
    if (t == 0) return kAbsent;
    if (entry < 0 || entry >= kGeneralAdEntries) return kOutOfRange;
    *value = fetch_one_u16(t + times(kWordBytes, entry), h);
    return kDone;
}

int32_t read_dt_jogdrun_feed(int32_t axis, uint32_t* word, int32_t* value, int32_t* decimals, LibHandle* h,
                             int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kJogDryRun, kJogDryRunStride, UnitKind::kAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    *word = fetch_one_u32(entry, h);
    fetch_u32(entry + kWordBytes, value, 1, h);
    fetch_u32(entry + 2 * kWordBytes, decimals, 1, h);
    return kDone;
}

int32_t read_dt_spindle_partner(int32_t node_spindle, int32_t* partner, LibHandle* h) {
    *partner = kNoPartner;
    const uint32_t t = locate_data_table(kSpindleAttributes, h);
    if (t == 0) return kAbsent;
    *partner = static_cast<int32_t>(fetch_one_u32(t + times(kPartnerStride, node_spindle) + kPartnerField, h));
    return kDone;
}

int32_t read_dt_spindle_sync_errs(int32_t* master_error, int32_t* slave_error, int32_t* sync_error, LibHandle* h,
                                  int32_t path) {
    *master_error = 0;
    *slave_error = 0;
    *sync_error = 0;
    uint32_t path_count = 0;
    uint32_t node_count = 0;
    int32_t r = read_dt_path_spindle_count(&path_count, h, path);
    if (r != kDone) return r;
    r = read_dt_node_spindle_count(&node_count, h);
    if (r != kDone) return r;
    // Both loops follow controller counts: refuse counts no controller has.
    if (path_count > static_cast<uint32_t>(kMaxPathSpindles) || node_count > static_cast<uint32_t>(kMaxNodeSpindles)) {
        return kPastEnd;
    }
    bool have_slave = false;
    int32_t master = 0;
    int32_t slave = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(path_count); ++i) {
        int32_t own = i;
        r = check_and_map(UnitKind::kSpindle, i, &own, h, path);
        if (r != kDone) return r;
        int32_t partner = kNoPartner;
        read_dt_spindle_partner(own, &partner, h);
        if (partner == kNoPartner) return kDone;
        if (partner == own) {
            // A master: its slave is the last other spindle that names it.
            master = own;
            for (int32_t j = 0; j < static_cast<int32_t>(node_count); ++j) {
                int32_t p = kNoPartner;
                read_dt_spindle_partner(j, &p, h);
                if (p == own && j != own) {
                    slave = j;
                    have_slave = true;
                }
            }
        } else {
            slave = own;
            master = partner;
            have_slave = true;
        }
        if (!have_slave) continue;
        const uint32_t t53 = locate_data_table(kSpindlePairErrors, h);
        if (t53 == 0) return kAbsent;
        read_pair_errors(t53, master, slave, own, master_error, slave_error, sync_error, h);
    }
    return kDone;
}

}  // namespace dt
