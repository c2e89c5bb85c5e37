// Direct readers of single controller data items. Every reader takes the
// handle (and, where the item is per path, the path index the caller got from
// reset_call_context) and returns a direct-reader result of dtaccess.h:
// 0 done, -1 a table absent, -2 a number outside the path's count, -3 past
// the end of a table, -4 an argument too small, -5 no consistent copy.
// Outputs are written as they are read; a link failure raises.
#pragma once

#include <cstdint>

#include "src/datatables/dtaccess.h"

namespace dt {

// Guarded copies.
constexpr int kSequenceTries = 1000;  // reads of the counter byte until it is even
constexpr int kSequencePasses = 1000; // copies until the counter is unchanged

// Scaling of a position by the axis word of data table 65: bit 28 halves
// (rounding toward minus infinity), else bit 29 doubles; the machine-position
// tables use bits 30 and 31 instead.
int32_t scale_by_axis_word(int32_t value, uint32_t axis_word, bool machine_position);
// Reads the node-wide axis's word of data table 65 and scales *value by it;
// -1 when the table is absent (the value stays unscaled).
int32_t apply_axis_scaling(int32_t* value, int32_t node_axis, bool machine_position, LibHandle* h);

// Copies `bytes` at `address` as one byte string while the path's sequence
// byte k of data table 148 stays even and unchanged.
int32_t sequenced_copy_bytes(uint32_t address, void* out, uint32_t bytes, uint32_t k, LibHandle* h, int32_t path);

// ---- Node and path configuration (data tables 0, 40, 91, 236) ----
int32_t read_dt_node_axis_count(uint32_t* value, LibHandle* h);
int32_t read_dt_node_servo_axis_count(uint32_t* value, LibHandle* h);
int32_t read_dt_node_spindle_count(uint32_t* value, LibHandle* h);
int32_t read_dt_node_path_count(uint32_t* value, LibHandle* h);
int32_t read_dt_node_word36(uint32_t* value, LibHandle* h);
int32_t read_dt_path_axis_count(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_path_servo_axis_count(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_path_spindle_count(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_path_unit_flag_a(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_path_unit_flag_b(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_path_word40(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_path_gcode_system(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_path_type(uint8_t* type, LibHandle* h, int32_t path);
int32_t read_dt_path_kind(uint32_t* kind, LibHandle* h, int32_t path);
int32_t read_dt_node_kind_texts(uint8_t* kind, uint8_t* text1, uint8_t* text2, uint8_t* text3, LibHandle* h);
int32_t read_dt_node_model_kind(uint32_t* kind, LibHandle* h);
int32_t read_dt_axis_count(uint32_t* count, int32_t node_scope, LibHandle* h, int32_t path);
int32_t read_dt_spindle_count(uint32_t* count, int32_t node_scope, LibHandle* h, int32_t path);
int32_t read_dt_directory_header(uint32_t* state, uint32_t* count, LibHandle* h);
int32_t read_dt_current_spindle(int32_t* spindle, int32_t* spindle_path, LibHandle* h, int32_t path);
int32_t resolve_axis_index(int32_t axis, int32_t* node_axis, LibHandle* h, int32_t path);
int32_t resolve_spindle_index(int32_t spindle, int32_t* node_spindle, LibHandle* h, int32_t path);
int32_t resolve_node_spindle(int32_t node_spindle, LibHandle* h, int32_t* spindle, int32_t* path);
int32_t read_dt_path_ref_axis_attr(uint32_t* word, LibHandle* h, int32_t path);

// ---- Per-path status and program (data tables 1, 110, 158, 14, 17, 19, 78,
// 130, 136, 164, 172, 184) ----
int32_t read_dt_exe_prgnum(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_exe_prgnum_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_seqnum(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_seqnum_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_prgnum2(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w12(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w12_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w16(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w16_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w20(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w20_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w24(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_w24_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_flags(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_flags_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_alarm_status(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_alarm_status_bg(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_opmsg_status(uint32_t* word, LibHandle* h, int32_t path);
int32_t read_dt_status_h38(uint16_t* state, LibHandle* h, int32_t path);
constexpr uint32_t kExeNameBytes = 36;
constexpr uint32_t kExePathNameBytes = 256;
int32_t read_dt_exe_prgname(uint8_t* name, LibHandle* h, int32_t path);       // 36 bytes
int32_t read_dt_exe_prgname_long(uint8_t* name, LibHandle* h, int32_t path);  // 256 bytes
int32_t read_dt_dnc_prgname(uint8_t* name, int32_t* number, LibHandle* h, int32_t path);  // 36 bytes
int32_t read_dt_block_count(uint32_t* count, LibHandle* h, int32_t path);
int32_t read_dt_repeat_count(uint16_t* count, LibHandle* h, int32_t path);
int32_t read_dt_ofs_figures(uint32_t* a, uint32_t* b, uint32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_volccomp(int32_t entry, uint32_t* value, LibHandle* h);
int32_t read_dt_statinfo2_word(uint16_t* word, LibHandle* h);
int32_t read_dt_path_h2_t164(uint16_t* word, LibHandle* h, int32_t path);
// Reads paths 0 .. n-1 into words[0 .. n-1]; words must hold n entries.
int32_t read_dt_paths_h0_t164(uint16_t* words, LibHandle* h, int32_t n);

// ---- Transfer selectors, file areas and node tables (data tables 153, 159,
// 129, 179, 180, 196, 237, 126, 175, 127, 165, 166, 0, 40, 92, 185) ----
int32_t read_dt_transfer_channel(uint16_t* selector, LibHandle* h);
int32_t read_dt_transfer_flags(uint8_t* flags, LibHandle* h);
int32_t read_dt_dtsv_word(uint16_t* word, LibHandle* h);
struct FromEntry {
    uint16_t wWord18;
    uint16_t wWord20;
    uint16_t wSize128k;
    uint8_t cInUse;
    uint8_t Name[8];
    uint8_t cType;
    uint16_t wWord30;
};
int32_t read_dt_from_entry(FromEntry* entry, int16_t number, LibHandle* h);
int32_t read_dt_from_word(uint32_t* word, LibHandle* h);
int32_t read_dt_sysfolder_num(uint16_t* count, LibHandle* h);
int32_t read_dt_file_sram_area(int32_t kind, uint32_t* address, uint32_t* size, LibHandle* h);
int32_t read_dt_cexe_sram_area(uint32_t* address, uint32_t* size, LibHandle* h);
int32_t read_dt_cexe_info(int16_t kind, uint32_t* words4, LibHandle* h);
int32_t read_dt_mcard_mount(uint8_t* state, LibHandle* h);
int32_t read_dt_from_service_addr(uint32_t* address, uint8_t kind, LibHandle* h);
int32_t read_dt_mcard_list_addr(uint32_t* address, uint8_t kind, LibHandle* h);
int32_t read_dt_usb_list_addr(uint32_t* address, uint8_t kind, LibHandle* h);
int32_t read_dt_node_limit_a(uint32_t* value, LibHandle* h);
int32_t read_dt_node_limit_b(uint32_t* value, LibHandle* h);
int32_t read_dt_max_axes(uint32_t* value, LibHandle* h);
int32_t read_dt_max_spindles(uint32_t* value, LibHandle* h);
int32_t read_dt_path_word48(uint32_t* value, LibHandle* h, int32_t path);
// `count` holds the capacity of the three arrays on entry and the number of
// ranges stored on return.
int32_t read_dt_number_ranges(uint16_t* count, uint32_t* first, uint32_t* last, uint16_t* kind, LibHandle* h);
int32_t read_dt_actpos_w(uint32_t* words6, LibHandle* h, int32_t path);

}  // namespace dt

namespace dt {

// ---- Diagnosis range table (data table 68) and directly served diagnosis
// numbers (data tables 163, 182, 183) ----
struct DiagRangeInfo {
    int32_t iFirstNumber;  // -1 when no record was found
    int32_t iRecord;
    int32_t iWord36;
    int32_t iWord32;
    int32_t iTypeCode;
    int32_t iByte79;
    int32_t iByte77;
    int32_t iFlags;
    int32_t iKindBits;
};
int32_t read_dt_diag_header(uint32_t* word4, uint32_t* word8, uint32_t* word12, LibHandle* h);
int32_t find_dt_diag_range(int32_t number, int32_t start_index, DiagRangeInfo* info, LibHandle* h);
int32_t read_dt_diag_direct(int32_t number, int32_t unit, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_diag308(int32_t number, int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_diag752(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);
int32_t read_dt_diag445(int32_t spindle, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path);

}  // namespace dt

namespace dt {

// ---- Layouts read once at node open (data tables 79, 120, 40, 17, 80, 82,
// 123, 168) ----
int32_t read_dt_tofs_memory_map(LibHandle* h, int32_t path, ToolOffsetMemoryMap* map);
int32_t read_dt_tofs_memory_map_bg(LibHandle* h, int32_t path, ToolOffsetMemoryMap* map);
int32_t read_dt_tofs_path_layout(LibHandle* h, int32_t path, ToolOffsetLayout* layout);
struct PcodeAreas {
    uint32_t dwCounts[2];
    uint16_t wWords[2];
};
int32_t read_dt_pmacro_areas(LibHandle* h, int32_t path, PcodeAreas* areas);
// Kind 0, 1 or 2: *present nonzero when the table says the kind exists.
int32_t read_dt_pmacro_kind_flag(LibHandle* h, int32_t path, int32_t kind, uint8_t* present);
struct PcodeExtArea {
    uint32_t dwCount;
    uint16_t wWord;
    uint8_t cByte;
};
// -3 when the path's extended area is not present.
int32_t read_dt_pmacro_ext_area(LibHandle* h, int32_t path, PcodeExtArea* area);

}  // namespace dt
