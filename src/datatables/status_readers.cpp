// Per-path run status, alarm and program readers, and the guarded record copy
// they share with other readers.
#include <cstdint>

#include "src/datatables/count_fields.h"
#include "src/datatables/readers.h"

namespace dt {
namespace {

// Tables of this group.
constexpr uint32_t kBlockCounter = 14;
constexpr uint32_t kOffsetFigures = 17;
constexpr uint32_t kVolComp = 19;
constexpr uint32_t kExeName = 78;
constexpr uint32_t kRepeatCounter = 130;
constexpr uint32_t kExePathName = 136;
constexpr uint32_t kPathStatusRun = 158;  // replaces the run-state word of table 1 where present
constexpr uint32_t kPathWords164 = 164;
constexpr uint32_t kStatinfo2Word = 172;
constexpr uint32_t kDncProgram = 184;

// Status block of a path (tables 1, 110 and 158 share it).
constexpr uint32_t kStProgram = 0;
constexpr uint32_t kStSequence = 4;
constexpr uint32_t kStProgram2 = 8;
constexpr uint32_t kStStatus = 12;
constexpr uint32_t kStSubState = 16;
constexpr uint32_t kStRunState = 20;
constexpr uint32_t kStStateCode = 24;
constexpr uint32_t kStFlags = 28;
constexpr uint32_t kStState38 = 38;

constexpr uint32_t kCounterStride = 4;  // tables 14 and 130
constexpr uint32_t kOffsetFiguresStride = 12;
constexpr uint32_t kOfsA = 0;
constexpr uint32_t kOfsB = 4;
constexpr uint32_t kOfsDecimals = 8;
constexpr int32_t kVolCompEntries = 3;
constexpr uint32_t kPathWords164Stride = 8;
constexpr uint32_t kPw164Word0 = 0;
constexpr uint32_t kPw164Word2 = 2;

constexpr uint32_t kExeNameSequence = 1;      // sequence byte of table 78
constexpr uint32_t kExePathNameSequence = 0;  // sequence byte of table 136

constexpr uint32_t kDncStride = 40;
constexpr uint32_t kDncNumber = 0;
constexpr uint32_t kDncName = 4;

// State word +38 as cnc_statinfo2 reports it; any value not listed gives 0.
struct StateMapRow {
    uint16_t raw;
    uint16_t state;
};
constexpr StateMapRow kState38Map[] = {{2, 1}, {3, 2}};

uint32_t path_offset(uint32_t stride, int32_t path) { return stride * static_cast<uint32_t>(path); }

int32_t read_path_u32(uint32_t table, uint32_t stride, uint32_t field, uint32_t* out, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    *out = fetch_one_u32(t + path_offset(stride, path) + field, h);
    return kDone;
}

int32_t read_path_u16(uint32_t table, uint32_t stride, uint32_t field, uint16_t* out, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    *out = fetch_one_u16(t + path_offset(stride, path) + field, h);
    return kDone;
}

int32_t read_status(uint32_t table, uint32_t field, uint32_t* out, LibHandle* h, int32_t path) {
    return read_path_u32(table, kStatusStride, field, out, h, path);
}

// A path's record copied under its sequence byte.
int32_t read_sequenced_record(uint32_t table, uint32_t bytes, uint32_t k, uint8_t* out, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    return sequenced_copy_bytes(t + path_offset(bytes, path), out, bytes, k, h, path);
}

// Reads the sequence byte until the controller is not in the middle of an
// update (even value); false when it stays odd for every try.
bool wait_even_sequence(uint32_t k, LibHandle* h, int32_t path, uint8_t* value) {
    for (int i = 0; i < kSequenceTries; ++i) {
        *value = read_path_sequence_byte(k, h, path);
        if ((*value & 1u) == 0) return true;
    }
    return false;
}

}  // namespace

int32_t sequenced_copy_bytes(uint32_t address, void* out, uint32_t bytes, uint32_t k, LibHandle* h, int32_t path) {
    for (int pass = 0; pass < kSequencePasses; ++pass) {
        uint8_t before = 0;
        if (!wait_even_sequence(k, h, path, &before)) return kInconsistent;
        fetch_bytes(address, out, bytes, h);
        // An unchanged counter means the controller did not touch the record
        // while it was copied.
        if (read_path_sequence_byte(k, h, path) == before) return kDone;
    }
    return kInconsistent;
}

int32_t read_dt_exe_prgnum(uint32_t* w, LibHandle* h, int32_t p) { return read_status(kPathStatus, kStProgram, w, h, p); }
int32_t read_dt_exe_prgnum_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStProgram, w, h, p);
}
int32_t read_dt_seqnum(uint32_t* w, LibHandle* h, int32_t p) { return read_status(kPathStatus, kStSequence, w, h, p); }
int32_t read_dt_seqnum_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStSequence, w, h, p);
}
int32_t read_dt_prgnum2(uint32_t* w, LibHandle* h, int32_t p) { return read_status(kPathStatus, kStProgram2, w, h, p); }
int32_t read_dt_status_w12(uint32_t* w, LibHandle* h, int32_t p) { return read_status(kPathStatus, kStStatus, w, h, p); }
int32_t read_dt_status_w12_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStStatus, w, h, p);
}
int32_t read_dt_status_w16(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatus, kStSubState, w, h, p);
}
int32_t read_dt_status_w16_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStSubState, w, h, p);
}
int32_t read_dt_status_w20(uint32_t* w, LibHandle* h, int32_t p) {
    if (read_status(kPathStatusRun, kStRunState, w, h, p) == kDone) return kDone;
    return read_status(kPathStatus, kStRunState, w, h, p);
}
int32_t read_dt_status_w20_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStRunState, w, h, p);
}
int32_t read_dt_status_w24(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatus, kStStateCode, w, h, p);
}
int32_t read_dt_status_w24_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStStateCode, w, h, p);
}
int32_t read_dt_status_flags(uint32_t* w, LibHandle* h, int32_t p) { return read_status(kPathStatus, kStFlags, w, h, p); }
int32_t read_dt_status_flags_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStFlags, w, h, p);
}
int32_t read_dt_alarm_status(uint32_t* w, LibHandle* h, int32_t p) { return read_status(kPathStatus, kStAlarm, w, h, p); }
int32_t read_dt_alarm_status_bg(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatusBg, kStAlarm, w, h, p);
}
int32_t read_dt_opmsg_status(uint32_t* w, LibHandle* h, int32_t p) {
    return read_status(kPathStatus, kStOpMessage, w, h, p);
}

int32_t read_dt_status_h38(uint16_t* state, LibHandle* h, int32_t path) {
    uint16_t raw = 0;
    const int32_t r = read_path_u16(kPathStatus, kStatusStride, kStState38, &raw, h, path);
    if (r != kDone) return r;
    *state = 0;
    for (const StateMapRow& row : kState38Map) {
        if (row.raw == raw) *state = row.state;
    }
    return kDone;
}

int32_t read_dt_exe_prgname(uint8_t* name, LibHandle* h, int32_t path) {
    return read_sequenced_record(kExeName, kExeNameBytes, kExeNameSequence, name, h, path);
}

int32_t read_dt_exe_prgname_long(uint8_t* name, LibHandle* h, int32_t path) {
    return read_sequenced_record(kExePathName, kExePathNameBytes, kExePathNameSequence, name, h, path);
}

int32_t read_dt_dnc_prgname(uint8_t* name, int32_t* number, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kDncProgram, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + path_offset(kDncStride, path);
    *number = static_cast<int32_t>(fetch_one_u32(r + kDncNumber, h));
    if (*number < 0) return kDone;  // no DNC program: the name stays as the caller left it
    fetch_bytes(r + kDncName, name, kExeNameBytes, h);
    // The number read after the name is the one that belongs to it.
    *number = static_cast<int32_t>(fetch_one_u32(r + kDncNumber, h));
    return kDone;
}

int32_t read_dt_block_count(uint32_t* count, LibHandle* h, int32_t path) {
    return read_path_u32(kBlockCounter, kCounterStride, 0, count, h, path);
}

int32_t read_dt_repeat_count(uint16_t* count, LibHandle* h, int32_t path) {
    return read_path_u16(kRepeatCounter, kCounterStride, 0, count, h, path);
}

int32_t read_dt_ofs_figures(uint32_t* a, uint32_t* b, uint32_t* decimals, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kOffsetFigures, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + path_offset(kOffsetFiguresStride, path);
    *a = fetch_one_u32(r + kOfsA, h);
    *b = fetch_one_u32(r + kOfsB, h);
    *decimals = fetch_one_u32(r + kOfsDecimals, h);
    return kDone;
}

int32_t read_dt_volccomp(int32_t entry, uint32_t* value, LibHandle* h) {
    const uint32_t t = locate_data_table(kVolComp, h);
    if (t == 0) return kAbsent;
    if (entry < 0 || entry >= kVolCompEntries) return kOutOfRange;
    *value = fetch_one_u32(t + 4u * static_cast<uint32_t>(entry), h);
    return kDone;
}

int32_t read_dt_statinfo2_word(uint16_t* word, LibHandle* h) {
    const uint32_t t = locate_data_table(kStatinfo2Word, h);
    if (t == 0) return kAbsent;
    *word = fetch_one_u16(t, h);
    return kDone;
}

int32_t read_dt_path_h2_t164(uint16_t* word, LibHandle* h, int32_t path) {
    return read_path_u16(kPathWords164, kPathWords164Stride, kPw164Word2, word, h, path);
}

int32_t read_dt_paths_h0_t164(uint16_t* words, LibHandle* h, int32_t n) {
    const uint32_t t = locate_data_table(kPathWords164, h);
    if (t == 0) return kAbsent;
    for (int32_t p = 0; p < n; ++p) words[p] = fetch_one_u16(t + path_offset(kPathWords164Stride, p) + kPw164Word0, h);
    return kDone;
}

}  // namespace dt
