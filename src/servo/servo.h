// Servo and spindle drives: the implementations behind the exports of
// include/nclink_servo.h. Those the remote executor reaches (the servo bus and
// the pt tables) check their counts, lines and ranges themselves.
#pragma once

#include <cstdint>

#include "nclink_servo.h"
#include "src/frame/libhandle.h"

namespace servo {

// --- Servo bus -------------------------------------------------------------------
// The list readers fill `records` with at most *count records (the buffer
// holds that many); *count goes out as the records read.
int16_t read_vrex_amp(LibHandle* h, uint32_t line, uint32_t first, uint32_t* count, VrexAmpRecord* records);
int16_t read_vrex_plsmod(LibHandle* h, uint32_t line, uint32_t first, uint32_t* count,
                         VrexPulseModuleRecord* records);
int16_t read_vrex_axis(LibHandle* h, uint32_t first, uint32_t* count, VrexAxisRecord* records);
int16_t read_vrex_mainte(LibHandle* h, uint32_t first, uint32_t* count, VrexMainteRecord* records);
// `values` holds `count` numbers; those past the line's slaves are ignored.
int16_t write_vrex_axis_num(LibHandle* h, uint32_t line, uint32_t first, uint32_t count, const uint16_t* values);
// Only the settings words of the records are sent.
int16_t write_vrex_axis(LibHandle* h, uint32_t first, uint16_t selector, uint32_t count,
                        const VrexAxisRecord* records);
// slaves[] and modules[] receive one count per line (at most 8).
int16_t read_vrex_info(LibHandle* h, uint32_t* lines, uint32_t* slaves, uint32_t* modules);
int16_t autoset_vrex(LibHandle* h, int16_t value);
int16_t reset_vrex(LibHandle* h, int16_t value);

// --- Identification ---------------------------------------------------------------
// The readers fill the record whole from the answer (the fronts apply the
// field rule); the writers send the record as it stands.
int16_t read_servo_id(LibHandle* h, int16_t selector1, int16_t selector2, ServoIdRecord* record);
int16_t read_spindle_id(LibHandle* h, int16_t selector1, int16_t selector2, SpindleIdRecord* record);
int16_t read_from_servo_id(LibHandle* h, int16_t selector, ServoIdRecord* record);
int16_t read_from_spindle_id(LibHandle* h, int16_t selector, SpindleIdRecord* record);
int16_t write_from_servo_id(LibHandle* h, int16_t selector, const ServoIdRecord* record);
int16_t write_from_spindle_id(LibHandle* h, int16_t selector, const SpindleIdRecord* record);
int16_t clear_from_ids(LibHandle* h);
// The field rule: bytes up to and including the first zero byte, at most the
// field's width, then zero bytes to the width.
void copy_servo_id(ServoIdRecord* dst, const ServoIdRecord* src);
void copy_spindle_id(SpindleIdRecord* dst, const SpindleIdRecord* src);

// --- ftrq data --------------------------------------------------------------------
int16_t save_ftrq_from(LibHandle* h);
int16_t load_ftrq_from(LibHandle* h);
int16_t copy_ftrq_data(LibHandle* h);
int16_t check_ftrq_enabled(LibHandle* h, int16_t slot);
int16_t map_ftrq_reader_result(int32_t result);
int16_t read_ftrq_store_count(LibHandle* h, int16_t slot, uint32_t* count);
int16_t read_ftrq_info(LibHandle* h, int16_t slot, FtrqInfo* info);
int16_t read_ftrq_data_address(LibHandle* h, int16_t slot, int32_t number, uint16_t* size, uint32_t* address);

// --- Servo tuning -----------------------------------------------------------------
int16_t request_servo_tuning(LibHandle* h, int16_t value);
int16_t stop_servo_tuning(LibHandle* h);
// *length in bytes: in, the room of status; out, 2 x the path's axes.
int16_t read_servo_tuning_status(LibHandle* h, int16_t* length, uint16_t* status);

// --- Learning control -------------------------------------------------------------
// Texts with their zero byte must fit the request's payload (else 2).
constexpr uint32_t kLrnTextRoom = 512;
int16_t read_lrn_transfer_data(LibHandle* h, uint16_t kind, uint16_t data[3]);
int16_t read_lrn_info(LibHandle* h, int16_t number, LrnInfoRecord* record);
int16_t write_lrn_info(LibHandle* h, uint16_t a, uint16_t b, const char* text);
int16_t clear_lrn_current(LibHandle* h);
int16_t backup_lrn(LibHandle* h);
int16_t restore_lrn(LibHandle* h);
int16_t punch_lrn_current(LibHandle* h, const char* text);
int16_t read_lrn_current(LibHandle* h, const char* text);
int16_t stop_lrn_transfer(LibHandle* h);
int16_t stat_lrn_transfer(LibHandle* h);
// `records` holds *count records (none when *count is below 1).
int16_t read_lrn_info_list(LibHandle* h, int16_t a, int16_t b, int16_t* count, LrnInfoListRecord* records);
int16_t read_lrn_profile_comments(LibHandle* h, int16_t first, int16_t b, int16_t* count, LrnProfileComment* records);
int16_t write_lrn_profile(LibHandle* h, uint16_t a, uint16_t b, const char* text);

// --- Servo-data transfer ----------------------------------------------------------
constexpr uint16_t kSvReadStream1 = 0x2153;
constexpr uint16_t kSvReadStream3 = 0x304D;
constexpr uint16_t kSvWriteStream1 = 0x2156;
constexpr uint16_t kSvWriteStream3 = 0x304E;
constexpr uint16_t kSvWriteEnd = 0x2157;
int16_t start_servo_data_read(LibHandle* h, int16_t item);
int16_t read_servo_data(LibHandle* h, uint16_t* status, uint32_t* length, char* buffer);
int16_t end_servo_data_read(LibHandle* h);
int16_t start_servo_data_write(LibHandle* h, int16_t item);
int16_t write_servo_data(LibHandle* h, uint16_t* status, uint32_t* length, const char* buffer);
int16_t end_servo_data_write(LibHandle* h);
int16_t stop_servo_data_exec(LibHandle* h);

// --- pt tables --------------------------------------------------------------------
int16_t start_pt_conversion(LibHandle* h, const int16_t flags[10]);
int16_t read_pt_conversion_info(LibHandle* h, uint16_t first[10], uint32_t values[10], uint16_t second[10]);
// The texts need 242 and 130 bytes of room.
int16_t read_pt_conversion_alarm(LibHandle* h, uint32_t* alarm, char* first_text, char* second_text);
int16_t read_pt_exec_dist_alarm(LibHandle* h, uint32_t* value);
int16_t read_pt_axis_table_status(LibHandle* h, uint16_t kind, int16_t axis, PtAxisTableStatus* status);
int16_t read_pt_spindle_table_status(LibHandle* h, uint16_t kind, int16_t spindle, PtSpindleTableStatus* status);
int16_t read_pt_auxfunc_table_status(LibHandle* h, uint16_t kind, PtAuxFuncTableStatus* status);
int16_t clear_pt_data(LibHandle* h);
int16_t link_pt(LibHandle* h, int16_t value);

}  // namespace servo
