/* PMC family. The first nine functions are the PMC part's entry points that
 * the library frame calls at load, handle open and handle close; they take the
 * frame's handle record, which callers treat as opaque. */
#ifndef NCLINK_PMC_H
#define NCLINK_PMC_H

#include "nclink_common.h"

#ifdef __cplusplus
#include <cstddef>
#else
#include <stddef.h>
#endif

NCL_EXTERN_C_BEGIN

struct LibHandle;

NCL_API int16_t pmc_handle_work_area_size(uint32_t* size);
NCL_API int16_t pmc_node_work_area_size(uint32_t* size);
NCL_API int16_t pmc_initialize_handle_work_area(struct LibHandle* handle);
NCL_API int16_t pmc_initialize_node_work_area(struct LibHandle* handle);
NCL_API int16_t pmc_release_node_work_area(struct LibHandle* handle);
NCL_API int16_t pmc_notify_handle_close(struct LibHandle* handle);
NCL_API int16_t pmc_initialize_node_mutex(struct LibHandle* handle);
NCL_API int16_t pmc_delete_node_mutex(struct LibHandle* handle);
NCL_API int16_t pmc_giveout_node_mutex(struct LibHandle* handle);

/* One PMC record of a gateway batch: the request record (converted to host
 * order in place), the response slot and the bytes it may take. Gives 0 when
 * a response record was written, 1 when the room does not hold it (or a
 * link failure ended the command: no valid response), 2 when the request is
 * shorter than its command reads. */
NCL_API int16_t PmcProcessCB(void* work, void* request, void* response, uint32_t room);

/* Records of the signal, selection and information functions. Every record
 * is in host order unless its comment says otherwise. */

/* A run of one PMC area: the 8-byte header, then the data. The caller's
 * length argument counts header and data; the data array is only as long as
 * the caller makes it. */
typedef struct PmcRangeRecord {
    uint16_t wAreaCode;  /* 0 G, 1 F, 2 Y, 3 X, 4 A, 5 R, 6 T, 7 K, 8 C, 9 D, 10 M, 11 N, 12 E, 13 Z */
    uint16_t wDataType;  /* 0 bytes, 1 16-bit words, 2 32-bit longs */
    uint16_t wFirstByte;
    uint16_t wLastByte;
    union {
        uint8_t cData[200];
        uint16_t wData[100];
        uint32_t dwData[50];
    } u;
} PmcRangeRecord;

typedef struct PmcRangeInfoEntry {
    uint8_t cLetter;
    uint8_t cAttribute;
    uint16_t wFirstByte;
    uint16_t wLastByte;
} PmcRangeInfoEntry;

/* The areas of one code (or of all codes) on the current PMC path. */
typedef struct PmcRangeInfoRecord {
    int16_t sCount;
    PmcRangeInfoEntry Entry[64];
} PmcRangeInfoRecord;

typedef struct PmcAddressEntry {
    uint16_t wLetter;
    uint16_t wAttribute;
    uint32_t dwFirstByte;
    uint32_t dwByteCount;
} PmcAddressEntry;

/* The PMC's own detail pair of the last PMC call. */
typedef struct PmcDetailError {
    uint16_t wNumber;
    uint16_t wData;
} PmcDetailError;

/* As the PMC sends it. */
typedef struct PmcSoftwareVersion {
    uint8_t cData[12];
} PmcSoftwareVersion;

typedef struct PmcInstructionSetVersion {
    uint16_t wVersion;
    uint16_t wLevel;
} PmcInstructionSetVersion;

/* Actual I/O records travel as the PMC keeps them. */
typedef struct ActualIoEntry {
    uint16_t wAssign[6];
    uint32_t dwAddress;  /* a packed PMC address */
    uint32_t dwValue;
} ActualIoEntry;

typedef struct ActualIoPosition {
    uint16_t wPosition[4];
    uint32_t dwAreaType;
} ActualIoPosition;

typedef struct ActualIoRequest {
    ActualIoPosition* pPosition;  /* advanced by the read */
    int8_t cSelector;
} ActualIoRequest;

typedef struct ActualIoList {
    uint32_t dwCount;
    ActualIoEntry* pEntries;
} ActualIoList;

/* The font of the PMC's drawing symbols: constant, owned by the library. */
typedef struct PmcGlyphEntry {
    uint32_t dwCode;
    const uint8_t* pBitmap;  /* 16 rows, top first; bit 7 is the leftmost pixel */
} PmcGlyphEntry;

typedef struct PmcFontSet {
    uint32_t dwGlyphCount;
    uint32_t dwBytesPerGlyph;
    const PmcGlyphEntry* pGlyphs;
} PmcFontSet;

typedef struct PmcFontInformation {
    uint32_t dwFontCount;
    const PmcFontSet* pFontSets;
} PmcFontInformation;

#ifdef __cplusplus
static_assert(sizeof(PmcRangeRecord) == 208, "PmcRangeRecord layout");
static_assert(offsetof(PmcRangeRecord, wDataType) == 2 && offsetof(PmcRangeRecord, wFirstByte) == 4 &&
                  offsetof(PmcRangeRecord, wLastByte) == 6 && offsetof(PmcRangeRecord, u) == 8,
              "PmcRangeRecord header");
static_assert(sizeof(PmcRangeInfoEntry) == 6 && offsetof(PmcRangeInfoEntry, wFirstByte) == 2 &&
                  offsetof(PmcRangeInfoEntry, wLastByte) == 4,
              "PmcRangeInfoEntry layout");
static_assert(sizeof(PmcRangeInfoRecord) == 386 && offsetof(PmcRangeInfoRecord, Entry) == 2,
              "PmcRangeInfoRecord layout");
static_assert(sizeof(PmcAddressEntry) == 12 && offsetof(PmcAddressEntry, wAttribute) == 2 &&
                  offsetof(PmcAddressEntry, dwFirstByte) == 4 && offsetof(PmcAddressEntry, dwByteCount) == 8,
              "PmcAddressEntry layout");
static_assert(sizeof(PmcDetailError) == 4 && offsetof(PmcDetailError, wData) == 2, "PmcDetailError layout");
static_assert(sizeof(PmcSoftwareVersion) == 12, "PmcSoftwareVersion layout");
static_assert(sizeof(PmcInstructionSetVersion) == 4 && offsetof(PmcInstructionSetVersion, wLevel) == 2,
              "PmcInstructionSetVersion layout");
static_assert(sizeof(ActualIoEntry) == 20 && offsetof(ActualIoEntry, dwAddress) == 12 &&
                  offsetof(ActualIoEntry, dwValue) == 16,
              "ActualIoEntry layout");
static_assert(sizeof(ActualIoPosition) == 12 && offsetof(ActualIoPosition, dwAreaType) == 8,
              "ActualIoPosition layout");
static_assert(offsetof(ActualIoRequest, cSelector) == sizeof(void*), "ActualIoRequest layout");
static_assert(offsetof(ActualIoList, pEntries) == sizeof(void*), "ActualIoList layout");
static_assert(offsetof(PmcGlyphEntry, pBitmap) == sizeof(void*), "PmcGlyphEntry layout");
static_assert(offsetof(PmcFontSet, dwBytesPerGlyph) == 4 && offsetof(PmcFontSet, pGlyphs) == 8, "PmcFontSet layout");
static_assert(offsetof(PmcFontInformation, pFontSets) == sizeof(void*), "PmcFontInformation layout");
#endif

/* Signals by range and the areas of the current PMC path */
NCL_API int16_t pmc_rdpmcrng(uint16_t handle, uint16_t area_code, uint16_t data_type, uint16_t first_byte, uint16_t last_byte, uint16_t length, PmcRangeRecord* record);
NCL_API int16_t pmc_wrpmcrng(uint16_t handle, uint16_t length, PmcRangeRecord* record);
NCL_API int16_t pmc_rdpmcinfo(uint16_t handle, uint16_t area_code, PmcRangeInfoRecord* record);
NCL_API int16_t pmc_get_number_of_address_entries(uint16_t handle, uint32_t* count);
NCL_API int16_t pmc_get_address_entry(uint16_t handle, uint32_t first_entry, uint32_t entry_count, PmcAddressEntry* entries);
NCL_API int16_t pmc_read_cnc_dido(uint16_t handle, uint16_t cnc_path, uint16_t kind, uint32_t first_byte, uint32_t byte_count, uint8_t* data);
NCL_API int16_t pmc_write_cnc_dido(uint16_t handle, uint16_t cnc_path, uint16_t kind, uint32_t first_byte, uint32_t byte_count, uint8_t* data);

/* Signals by PMC address and by virtual I/O address */
NCL_API int16_t pmc_read_pmc_address_uint32(uint16_t handle, uint32_t address, uint32_t* value);
NCL_API int16_t pmc_read_pmc_address_uint16(uint16_t handle, uint32_t address, uint16_t* value);
NCL_API int16_t pmc_read_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t* value);
NCL_API int16_t pmc_read_pmc_address_bit(uint16_t handle, uint32_t address, uint8_t* value);
NCL_API int16_t pmc_write_pmc_address_uint32(uint16_t handle, uint32_t address, uint32_t value);
NCL_API int16_t pmc_write_pmc_address_uint16(uint16_t handle, uint32_t address, uint16_t value);
NCL_API int16_t pmc_write_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t value);
NCL_API int16_t pmc_write_pmc_address_bit(uint16_t handle, uint32_t address, uint8_t value);
NCL_API int16_t pmc_read_vio_address_uint32(uint16_t handle, uint32_t address, uint32_t* value);
NCL_API int16_t pmc_read_vio_address_uint16(uint16_t handle, uint32_t address, uint16_t* value);
NCL_API int16_t pmc_read_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t* value);
NCL_API int16_t pmc_read_vio_address_bit(uint16_t handle, uint32_t address, uint8_t* value);
NCL_API int16_t pmc_write_vio_address_uint32(uint16_t handle, uint32_t address, uint32_t value);
NCL_API int16_t pmc_write_vio_address_uint16(uint16_t handle, uint32_t address, uint16_t value);
NCL_API int16_t pmc_write_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t value);
NCL_API int16_t pmc_write_vio_address_bit(uint16_t handle, uint32_t address, uint8_t value);

/* PMC path selection and the handle's settings */
NCL_API int16_t pmc_select_pmc(uint16_t handle, int32_t path);
NCL_API int16_t pmc_select_pmc_unit(uint16_t handle, uint32_t unit_type);
NCL_API int16_t pmc_get_current_pmc(uint16_t handle, uint32_t* path);
NCL_API int16_t pmc_get_current_pmc_unit(uint16_t handle, uint32_t* unit_type);
NCL_API int16_t pmc_get_number_of_pmc(uint16_t handle, uint32_t* count);
NCL_API int16_t pmc_get_unit_type(uint16_t handle, int32_t path, uint32_t* unit_type);
NCL_API int16_t pmc_search_unit_type(uint16_t handle, uint32_t unit_type, uint32_t* path);
NCL_API int16_t pmc_get_pmc_unit_types(uint16_t handle, uint32_t* unit_types, int32_t* count);
NCL_API int16_t pmc_set_language(uint16_t handle, int32_t language);
NCL_API int16_t pmc_getdtailerr(uint16_t handle, PmcDetailError* error);

/* PMC information */
NCL_API int16_t pmc_read_pmc_software_version(uint16_t handle, PmcSoftwareVersion* version);
NCL_API int16_t pmc_rdalmmsg(uint16_t handle, int16_t first_number, int16_t* count, int16_t* status, char* buffer);
NCL_API int16_t pmc_get_alarm_status(uint16_t handle, int32_t path, uint32_t* status);
NCL_API int16_t pmc_get_available_io_connection(uint16_t handle, uint32_t* value1, uint32_t* value2, uint32_t* value3);
NCL_API int16_t pmc_get_io_device_id(uint16_t handle, uint32_t selector, int32_t* count, uint32_t* ids);
NCL_API int16_t pmc_read_actual_io_assignment_data(uint16_t handle, ActualIoRequest* request, ActualIoList* list);
NCL_API int16_t pmc_read_actual_io_assignment_data_by_address(uint16_t handle, ActualIoList* list);
NCL_API int16_t pmc_get_instruction_set_version(uint16_t handle, PmcInstructionSetVersion* version);
NCL_API int16_t pmc_get_common_memory_group(uint16_t handle, int32_t path, uint32_t* member);

/* Queries without a handle */
NCL_API int16_t pmc_get_font_information(const PmcFontInformation** font);
NCL_API int16_t pmc_get_number_of_pmc_path(uint32_t* count);
NCL_API int16_t pmc_get_pmc_path_types(uint32_t* types);
NCL_API int16_t pmc_get_pmc_address_info(uint32_t path, uint8_t letter, uint32_t byte_number, uint32_t* address, uint32_t* size, uint32_t* first_byte, uint32_t* attribute);

/* Permissions on PMC objects. Passwords are zero-terminated texts. */
NCL_API int16_t pmc_request_permission(uint16_t handle, uint32_t target, uint32_t mode, uint32_t* id);
NCL_API int16_t pmc_request_permission_with_passwd(uint16_t handle, uint32_t target, uint32_t mode, const char* password, uint32_t* id);
NCL_API int16_t pmc_check_permission(uint16_t handle, uint32_t target, uint32_t mode, uint32_t id);
NCL_API int16_t pmc_check_permission_with_passwd(uint16_t handle, uint32_t target, uint32_t mode, const char* password, uint32_t id);
NCL_API int16_t pmc_return_permission(uint16_t handle, uint32_t id);
NCL_API int16_t pmc_change_operation(uint16_t handle, uint32_t mode, uint32_t* id);
NCL_API int16_t pmc_change_operation_with_passwd(uint16_t handle, uint32_t mode, const char* password, uint32_t* id);
/* ids: up to 8, ended by 0 when fewer. */
NCL_API int16_t pmc_exchange_permission(uint16_t handle, uint32_t target, uint32_t mode, const uint32_t* ids, uint32_t* new_id);
NCL_API int16_t pmc_retrieve_permission(uint16_t handle, uint32_t id, uint8_t* changed);
NCL_API int16_t pmc_get_object_version(uint16_t handle, uint32_t id, uint32_t* version);
NCL_API int16_t pmc_get_object_update_counter(uint16_t handle, uint32_t path, uint32_t target, uint32_t* counter);
NCL_API int16_t pmc_get_permission_status(uint16_t handle, uint32_t id);
NCL_API int16_t pmc_force_release_object(uint16_t handle, uint32_t target);

/* Signal override of X and Y */
NCL_API int16_t pmc_can_apply_override(uint16_t handle, uint32_t address);
NCL_API int16_t pmc_set_override(uint16_t handle, uint32_t id, uint32_t address, uint8_t mask);
NCL_API int16_t pmc_reset_override(uint16_t handle, uint32_t id, uint32_t address, uint8_t mask);
NCL_API int16_t pmc_reset_all_override(uint16_t handle, uint32_t id);
NCL_API int16_t pmc_get_override_status(uint16_t handle, uint32_t address, uint32_t count, uint8_t* status);
NCL_API int16_t pmc_force_status_bit(uint16_t handle, uint32_t address, uint8_t value);
NCL_API int16_t pmc_force_status_byte(uint16_t handle, uint32_t address, uint8_t value);
NCL_API int16_t pmc_read_machine_signal(uint16_t handle, uint32_t address, uint32_t count, uint8_t* buffer);


/* Sequence program objects, control groups of data tables and extra relays,
 * sequence program control, keep and nonvolatile memory, SFC monitor. */
typedef struct PmcCntlEntry {
    uint8_t cTableParam;
    uint8_t cDataType;
    uint16_t wDataLen;
    uint16_t wStartAdr;
    uint16_t wReserved; /* 0 from pmc_rdcntldata; ignored by the writes */
} PmcCntlEntry;

/* The record's size is the caller's length argument: (length - 6) / 8
 * entries, at most 100. */
typedef struct PmcCntlData {
    int16_t sFirst; /* group numbers from 1 */
    uint16_t wZero;
    int16_t sLast;
    PmcCntlEntry Entry[100];
} PmcCntlData;

typedef struct SeqEndProcessStatus {
    uint32_t dwStatus[3];
} SeqEndProcessStatus;

typedef struct SeqProgramType {
    uint32_t dwValue1;
    uint32_t dwValue2;
    char cTypeName[32]; /* zero-terminated */
} SeqProgramType;

typedef struct SeqProgramAndMemoryType {
    uint32_t dwValue[4];
    uint8_t cData[64];
} SeqProgramAndMemoryType;

typedef struct SeqProgramConfig {
    uint16_t wValue[11];
} SeqProgramConfig;

typedef struct PmcScanTime {
    uint16_t wValue[3];
} PmcScanTime;

typedef struct PmcPerformanceEntry {
    uint16_t wValue[3];
    uint8_t cData[2];
} PmcPerformanceEntry;

typedef struct SeqProgramSize {
    uint32_t dwValue[5];
    uint8_t cData[12];
} SeqProgramSize;

typedef struct SfcMonitorTime {
    uint32_t dwValue1;
    uint32_t dwValue2;
} SfcMonitorTime;

typedef struct SfcMonitorStatus {
    uint16_t wNumber;
    uint8_t cValue1;
    uint8_t cValue2;
    uint32_t dwValue;
} SfcMonitorStatus;

typedef struct SfcMonitorTimeInfo {
    uint16_t wValue;
    uint8_t cValue1;
    uint8_t cValue2;
    uint32_t dwValue1;
    uint32_t dwValue2;
} SfcMonitorTimeInfo;

#ifdef __cplusplus
static_assert(sizeof(PmcCntlEntry) == 8 && offsetof(PmcCntlEntry, wDataLen) == 2 &&
                  offsetof(PmcCntlEntry, wStartAdr) == 4 && offsetof(PmcCntlEntry, wReserved) == 6,
              "PmcCntlEntry layout");
static_assert(offsetof(PmcCntlData, sLast) == 4 && offsetof(PmcCntlData, Entry) == 6 && sizeof(PmcCntlData) == 806,
              "PmcCntlData layout");
static_assert(sizeof(SeqEndProcessStatus) == 12, "SeqEndProcessStatus layout");
static_assert(sizeof(SeqProgramType) == 40 && offsetof(SeqProgramType, cTypeName) == 8, "SeqProgramType layout");
static_assert(sizeof(SeqProgramAndMemoryType) == 80 && offsetof(SeqProgramAndMemoryType, cData) == 16,
              "SeqProgramAndMemoryType layout");
static_assert(sizeof(SeqProgramConfig) == 22, "SeqProgramConfig layout");
static_assert(sizeof(PmcScanTime) == 6, "PmcScanTime layout");
static_assert(sizeof(PmcPerformanceEntry) == 8 && offsetof(PmcPerformanceEntry, cData) == 6,
              "PmcPerformanceEntry layout");
static_assert(sizeof(SeqProgramSize) == 32 && offsetof(SeqProgramSize, cData) == 20, "SeqProgramSize layout");
static_assert(sizeof(SfcMonitorTime) == 8, "SfcMonitorTime layout");
static_assert(sizeof(SfcMonitorStatus) == 8 && offsetof(SfcMonitorStatus, dwValue) == 4, "SfcMonitorStatus layout");
static_assert(sizeof(SfcMonitorTimeInfo) == 12 && offsetof(SfcMonitorTimeInfo, dwValue1) == 4 &&
                  offsetof(SfcMonitorTimeInfo, dwValue2) == 8,
              "SfcMonitorTimeInfo layout");
#endif

/* Sequence program object and its end process; ids are PmcHandle ids. */
NCL_API int16_t pmc_read_seq_object_size(uint16_t handle, uint32_t id, uint32_t* size);
NCL_API int16_t pmc_read_seq_program_object(uint16_t handle, uint32_t id, uint32_t offset, uint32_t length, uint8_t* buffer);
NCL_API int16_t pmc_start_end_process(uint16_t handle, uint32_t id);
NCL_API int16_t pmc_abort_end_process(uint16_t handle, uint32_t id);
NCL_API int16_t pmc_read_end_process_status(uint16_t handle, uint32_t id, SeqEndProcessStatus* status);
NCL_API int16_t pmc_resume_end_process(uint16_t handle, uint32_t id);
NCL_API int16_t pmc_insert_seq_program_space(uint16_t handle, uint32_t id, uint32_t offset, uint32_t size);
NCL_API int16_t pmc_write_seq_program_object(uint16_t handle, uint32_t id, uint32_t offset, uint32_t length, const uint8_t* data, uint8_t flag);
NCL_API int16_t pmc_delete_seq_program_object(uint16_t handle, uint32_t id, uint32_t offset, uint32_t size);
NCL_API int16_t pmc_restore_seq_program_edit(uint16_t handle, uint32_t id);

/* Control groups of the data table (area D) */
NCL_API int16_t pmc_rdcntlgrp(uint16_t handle, uint16_t* count);
NCL_API int16_t pmc_wrcntlgrp(uint16_t handle, int16_t count);
NCL_API int16_t pmc_rdcntldata(uint16_t handle, int16_t first, int16_t last, int16_t length, PmcCntlData* record);
NCL_API int16_t pmc_wrcntldata(uint16_t handle, int16_t length, PmcCntlData* record);
NCL_API int16_t pmc_get_data_table_max_group_count(uint16_t handle, uint32_t* maximum);
NCL_API int16_t pmc_get_data_table_group_count(uint16_t handle, uint32_t id, uint32_t* count);
NCL_API int16_t pmc_read_data_table_group_data(uint16_t handle, uint32_t id, int32_t first, int32_t count, PmcCntlEntry* entries);
NCL_API int16_t pmc_set_data_table_group_count(uint16_t handle, uint32_t id, int32_t count);
NCL_API int16_t pmc_write_data_table_group_data(uint16_t handle, uint32_t id, int32_t first, int32_t count, PmcCntlEntry* entries, uint8_t insert);
NCL_API int16_t pmc_delete_data_table_group_data(uint16_t handle, uint32_t id, int32_t first, int32_t count);
NCL_API int16_t pmc_initialize_data_table_group(uint16_t handle, uint32_t id);

/* Control groups of the extra relays (area E) */
NCL_API int16_t pmc_rdcntl_exrelay_grp(uint16_t handle, uint16_t* count);
NCL_API int16_t pmc_wrcntl_exrelay_grp(uint16_t handle, int16_t count);
NCL_API int16_t pmc_rdcntlexrelay(uint16_t handle, int16_t first, int16_t last, int16_t length, PmcCntlData* record);
NCL_API int16_t pmc_wrcntlexrelay(uint16_t handle, int16_t length, PmcCntlData* record);
NCL_API int16_t pmc_get_extra_relay_max_group_count(uint16_t handle, uint32_t* maximum);
NCL_API int16_t pmc_get_extra_relay_group_count(uint16_t handle, uint32_t id, uint32_t* count);
NCL_API int16_t pmc_read_extra_relay_group_data(uint16_t handle, uint32_t id, int32_t first, int32_t count, PmcCntlEntry* entries);
NCL_API int16_t pmc_set_extra_relay_group_count(uint16_t handle, uint32_t id, int32_t count);
NCL_API int16_t pmc_write_extra_relay_group_data(uint16_t handle, uint32_t id, int32_t first, int32_t count, PmcCntlEntry* entries, uint8_t insert);
NCL_API int16_t pmc_delete_extra_relay_group_data(uint16_t handle, uint32_t id, int32_t first, int32_t count);
NCL_API int16_t pmc_initialize_extra_relay_group(uint16_t handle, uint32_t id);

/* Sequence program control and information */
NCL_API int16_t pmc_read_seq_program_type(uint16_t handle, SeqProgramType* type);
NCL_API int16_t pmc_read_seq_program_config(uint16_t handle, SeqProgramConfig* config);
NCL_API int16_t pmc_run_seq_program(uint16_t handle);
NCL_API int16_t pmc_stop_seq_program(uint16_t handle);
NCL_API int16_t pmc_read_seq_program_status(uint16_t handle, uint8_t* status);
NCL_API int16_t pmc_is_seq_program_available(uint16_t handle, uint8_t* available);
NCL_API int16_t pmc_read_scan_time(uint16_t handle, PmcScanTime* scan_time);
NCL_API int16_t pmc_read_performance_information(uint16_t handle, PmcPerformanceEntry* entries, int32_t* count);
NCL_API int16_t pmc_read_seq_program_size(uint16_t handle, SeqProgramSize* size);
NCL_API int16_t pmc_read_seq_program_and_memory_type(uint16_t handle, SeqProgramAndMemoryType* type);
NCL_API int16_t pmc_start_list_subprogram(uint16_t handle, uint32_t list_id, uint32_t option, uint32_t program_id, uint32_t symbols_id);
NCL_API int16_t pmc_get_splist_status(uint16_t handle, uint32_t list_id, uint32_t* status);
NCL_API int16_t pmc_get_subprogram_list(uint16_t handle, uint32_t list_id, uint32_t first, int32_t count, uint16_t* entries);

/* Keep memory and nonvolatile memory */
NCL_API int16_t pmc_rdkpm(uint16_t handle, uint32_t offset, uint8_t* buffer, uint16_t length);
NCL_API int16_t pmc_wrkpm(uint16_t handle, uint32_t offset, const uint8_t* data, uint16_t length);
NCL_API int16_t pmc_kpmsiz(uint16_t handle, uint32_t* size);
NCL_API int16_t pmc_reserve_nonvolatile_memory(uint16_t handle, uint32_t id, uint32_t value2, uint8_t value3, uint32_t value4);
NCL_API int16_t pmc_get_nonvolatile_memory_status(uint16_t handle, uint32_t id, uint32_t* value, uint8_t* status);
NCL_API int16_t pmc_read_nonvolatile_memory(uint16_t handle, uint32_t id, uint32_t length, uint32_t offset, uint8_t* buffer);
NCL_API int16_t pmc_write_nonvolatile_memory(uint16_t handle, uint32_t id, uint32_t length, uint32_t offset, const uint8_t* data);
NCL_API int16_t pmc_initialize_nonvolatile_memory(uint16_t handle, uint32_t id);

/* SFC monitor */
NCL_API int16_t pmc_get_sfc_diagram_memory(uint16_t handle, uint64_t* first, uint32_t* second);
NCL_API int16_t pmc_get_max_sfc_monitor_time_count(uint16_t handle, uint32_t* count);
NCL_API int16_t pmc_set_sfc_monitor_time(uint16_t handle, uint32_t number, SfcMonitorTime* record);
NCL_API int16_t pmc_get_sfc_monitor_status(uint16_t handle, SfcMonitorStatus* entries, uint32_t* count);
NCL_API int16_t pmc_get_sfc_monitor_time_information(uint16_t handle, uint32_t selector, SfcMonitorTimeInfo* entries, uint32_t* count);
NCL_API int16_t pmc_reset_sfc_monitor_time(uint16_t handle, uint32_t number);
NCL_API int16_t pmc_delete_sfc_monitor_time(uint16_t handle, uint32_t number);


/* Symbols and comments. Texts are byte strings ended by a zero byte, in the
 * controller's character set. Every text copy stops at the end of the reply
 * (at most 476 bytes) and ends with a zero byte where the buffer has room.
 * A size of 0 or less means "no limit": the buffer must then hold the whole
 * reply's text, that is up to 476 bytes. Entry reads (pmc_read_symcmt_entry)
 * have no size at all: every text buffer needs room for 476 bytes. */
typedef struct SymCmtEntryRecord {
    uint32_t dwAdr;        /* packed PMC address of the entry */
    uint16_t wType;        /* 0 bit entry, 1 byte entry */
    int16_t wCmtCount;     /* comment buffers that follow, 0 to 20 */
    char* pszSymbol;       /* null: none */
    char* apszComment[1];  /* wCmtCount elements (the caller allocates them); null: none */
} SymCmtEntryRecord;

typedef struct SymCmtKeyText {
    const char* pszKey;    /* null: an empty key */
    uint8_t byKeyOpt1;
    uint8_t byKeyOpt2;
} SymCmtKeyText;

typedef struct SymCmtStart {
    uint32_t dwKind;       /* 2: start at the text; 1: at the address (set when a batch goes on) */
    uint32_t dwStart1;
    uint32_t dwStart2;
    uint32_t dwReserved;
    union {
        uint32_t dwStartAdr;
        const char* pszStartText;
    } u;
} SymCmtStart;

typedef struct SymCmtCondition {
    SymCmtStart* pStart;   /* rewritten after every exchange */
    uint32_t dwCond1;
    uint32_t dwCond2;
    uint32_t dwCond3;
    uint32_t dwOrder;      /* bit 0: descending */
    SymCmtKeyText* pKey;
} SymCmtCondition;

typedef struct SymCmtItem {
    uint32_t adwEntry[4];  /* the entry header as the controller sends it; word 0 the address */
    char* pszSymbol;
    char* pszComment;
} SymCmtItem;

typedef struct SymCmtReadInfo {
    int32_t iCount;        /* in: wanted; out: stored */
    int32_t iSymbolSize;   /* 0 or less: no limit */
    int32_t iCommentSize;  /* 0 or less: no limit */
    uint32_t dwReadOpt;
    SymCmtItem* pItems;
} SymCmtReadInfo;

typedef struct AssocSymCmtRecord {
    int32_t iSymbolSize;   /* 0 or less: no limit */
    int32_t iCommentSize;  /* 0 or less: no limit */
    uint32_t dwAssocOpt1;
    uint32_t dwAssocOpt2;
    uint32_t dwByteInfo;
    uint32_t adwBitInfo[8];
    uint32_t dwInfo9;
    uint32_t dwInfo10;
    uint32_t dwReserved;
    char* pszByteSymbol;
    char* pszByteComment;
    char* apszBitSymbol[8];
    char* apszBitComment[8];
} AssocSymCmtRecord;

#ifdef __cplusplus
static_assert((sizeof(SymCmtEntryRecord) == 24 && offsetof(SymCmtEntryRecord, wCmtCount) == 6 &&
                                     offsetof(SymCmtEntryRecord, pszSymbol) == 8 &&
                                     offsetof(SymCmtEntryRecord, apszComment) == 16),
              "SymCmtEntryRecord layout");
static_assert((sizeof(SymCmtKeyText) == 16 && offsetof(SymCmtKeyText, byKeyOpt2) == 9),
              "SymCmtKeyText layout");
static_assert((sizeof(SymCmtStart) == 24 && offsetof(SymCmtStart, u) == 16),
              "SymCmtStart layout");
static_assert((sizeof(SymCmtCondition) == 32 && offsetof(SymCmtCondition, dwOrder) == 20 &&
                                     offsetof(SymCmtCondition, pKey) == 24),
              "SymCmtCondition layout");
static_assert((sizeof(SymCmtItem) == 32 && offsetof(SymCmtItem, pszComment) == 24),
              "SymCmtItem layout");
static_assert((sizeof(SymCmtReadInfo) == 24 && offsetof(SymCmtReadInfo, pItems) == 16),
              "SymCmtReadInfo layout");
static_assert(
                  (sizeof(AssocSymCmtRecord) == 208 && offsetof(AssocSymCmtRecord, adwBitInfo) == 20 &&
                   offsetof(AssocSymCmtRecord, dwInfo10) == 56 && offsetof(AssocSymCmtRecord, pszByteSymbol) == 64 &&
                   offsetof(AssocSymCmtRecord, apszBitSymbol) == 80 &&
                   offsetof(AssocSymCmtRecord, apszBitComment) == 144),
              "AssocSymCmtRecord layout");
#endif

NCL_API int16_t pmc_get_symcmt_bit(uint16_t handle, uint32_t address, char* symbol, uint32_t symbol_size,
                                   char* comment, uint32_t comment_size);
NCL_API int16_t pmc_get_symcmt_byte(uint16_t handle, uint32_t address, char* symbol, uint32_t symbol_size,
                                    char* comment, uint32_t comment_size);
NCL_API int16_t pmc_get_current_comment(uint16_t handle, uint32_t id, uint32_t* value);
NCL_API int16_t pmc_get_symcmt_entry_count(uint16_t handle, uint32_t id, uint32_t* count);
NCL_API int16_t pmc_get_symcmt_data_size(uint16_t handle, uint32_t id, uint32_t* size1, uint32_t* size2);
NCL_API int16_t pmc_get_symcmt_remain_memory(uint16_t handle, uint32_t id, uint32_t* remain);
NCL_API int16_t pmc_get_symcmt_maximum_size(uint16_t handle, uint32_t* max1, uint32_t* max2);
NCL_API int16_t pmc_get_available_comment_set(uint16_t handle, uint32_t id, uint32_t* sets);
NCL_API int16_t pmc_search_comment_set(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2, uint32_t* set);
NCL_API int16_t pmc_read_symcmt_entry(uint16_t handle, uint32_t id, uint32_t position, SymCmtEntryRecord* entry);
NCL_API int16_t pmc_write_symcmt_entry(uint16_t handle, uint32_t id, uint32_t position,
                                       const SymCmtEntryRecord* entry, uint8_t mode);
NCL_API int16_t pmc_search_symcmt_entry_position(uint16_t handle, uint32_t id, uint32_t key, int8_t option,
                                                 uint32_t* position, uint8_t* flag);
NCL_API int16_t pmc_search_symcmt_entry_by_symbol(uint16_t handle, uint32_t id, const char* symbol,
                                                  uint32_t* position);
NCL_API int16_t pmc_delete_symcmt_entry(uint16_t handle, uint32_t id, uint32_t position);
NCL_API int16_t pmc_delete_all_symcmt_data(uint16_t handle, uint32_t id);
/* symbols: 9 buffers, the byte's symbol first, then those of bits 0 to 7. */
NCL_API int16_t pmc_get_all_associated_symbols(uint16_t handle, uint32_t address, char** symbols, uint32_t size);
NCL_API int16_t pmc_get_multiple_symcmts(uint16_t handle, uint32_t id, SymCmtCondition* condition,
                                         SymCmtReadInfo* info);
NCL_API int16_t pmc_get_all_associated_symcmts(uint16_t handle, uint32_t id, uint32_t p2, uint32_t p3,
                                               const SymCmtKeyText* key, AssocSymCmtRecord* record);
NCL_API int16_t pmc_get_symbol_object_version(uint16_t handle, uint32_t id, uint32_t* version);


/* PMC messages. Entry data is copied as the reply stands, without a
 * terminator: the buffer must hold the table's largest entry (at most 476
 * bytes). Texts written are at most 475 characters. */
NCL_API int16_t pmc_get_message_entry_count(uint16_t handle, uint32_t id, uint32_t* count);
NCL_API int16_t pmc_get_message_data_size(uint16_t handle, uint32_t id, uint32_t* size);
NCL_API int16_t pmc_get_message_remain_memory(uint16_t handle, uint32_t id, uint32_t* remain);
NCL_API int16_t pmc_get_message_maximum_size(uint16_t handle, uint32_t* max);
NCL_API int16_t pmc_get_message_entry_address(uint16_t handle, uint32_t p1, uint32_t* address);
NCL_API int16_t pmc_read_message_entry_data(uint16_t handle, uint32_t id, uint32_t position, char* data);
NCL_API int16_t pmc_search_message_entry_position(uint16_t handle, uint32_t p1, uint32_t* position);
NCL_API int16_t pmc_write_message_entry(uint16_t handle, uint32_t id, uint32_t position, const char* text);
NCL_API int16_t pmc_delete_message_entry(uint16_t handle, uint32_t id, uint32_t position);
NCL_API int16_t pmc_delete_all_message_data(uint16_t handle, uint32_t id);


/* Titles, settings and system parameters. The title record holds the ten
 * fields of the path's title block, each followed by zero bytes. */
typedef struct TitleRecord {
    char cField1[48];
    char cField2[48];
    char cField3[48];
    char cField4[8];
    char cField5[4];
    char cField6[48];
    char cField7[32];
    char cField8[48];
    char cField9[48];
    char cField10[48];
} TitleRecord;

#ifdef __cplusplus
static_assert(sizeof(TitleRecord) == 380 && offsetof(TitleRecord, cField4) == 144 &&
                  offsetof(TitleRecord, cField5) == 152 && offsetof(TitleRecord, cField6) == 156 &&
                  offsetof(TitleRecord, cField7) == 204 && offsetof(TitleRecord, cField8) == 236 &&
                  offsetof(TitleRecord, cField10) == 332,
              "TitleRecord layout");
#endif

NCL_API int16_t pmc_rdpmctitle(uint16_t handle, TitleRecord* record);
NCL_API int16_t pmc_read_title_data(uint16_t handle, uint32_t id, TitleRecord* record);
NCL_API int16_t pmc_write_title_data(uint16_t handle, uint32_t id, const TitleRecord* record);
/* text_size of at least 1: the text ends with a zero byte at text_size - 1. */
NCL_API int16_t pmc_read_message_title(uint16_t handle, uint32_t id, char* text, uint32_t text_size,
                                       uint32_t* value1, uint32_t* value2);
/* kind 0 and 1: 1 byte, 2: 2 bytes, 3: 4 bytes. */
NCL_API int16_t pmc_read_setting(uint16_t handle, uint32_t number, uint32_t kind, void* value);
NCL_API int16_t pmc_write_setting(uint16_t handle, uint32_t number, uint32_t kind, const void* value);
/* record: 64 bytes. */
NCL_API int16_t pmc_read_system_parameter(uint16_t handle, uint32_t id, void* record);
NCL_API int16_t pmc_write_system_parameter(uint16_t handle, uint32_t id, const void* record);


/* Searches. The records are the controller's and travel unconverted; a
 * search goes on from the record passed back. */
typedef struct SearchOption {
    uint8_t abData[32];
} SearchOption;

typedef struct SearchPosition {
    uint32_t dwWord0;
    uint32_t dwPath;
    uint16_t wWord1;
    uint16_t wWord2;
} SearchPosition;

typedef struct SymbolSearchOption {
    SearchPosition stStart;
    SearchPosition stEnd;
    SearchPosition stCurrent;
    uint8_t abController[8];
} SymbolSearchOption;

typedef struct SymbolSearchSpec {
    const char* pszText2;  /* null: none */
    uint8_t byOpt1;
    uint8_t byOpt2;
} SymbolSearchSpec;

typedef struct SymbolSearchStatus {
    uint8_t abData[12];
} SymbolSearchStatus;

typedef struct SymbolSearchResultList {
    uint32_t dwCount;  /* in: room in entries; out: entries stored */
    SearchPosition* pPositions;
} SymbolSearchResultList;

#ifdef __cplusplus
static_assert(sizeof(SearchOption) == 32, "SearchOption layout");
static_assert(sizeof(SearchPosition) == 12 && offsetof(SearchPosition, dwPath) == 4 &&
                  offsetof(SearchPosition, wWord2) == 10,
              "SearchPosition layout");
static_assert(sizeof(SymbolSearchOption) == 44 && offsetof(SymbolSearchOption, stEnd) == 12 &&
                  offsetof(SymbolSearchOption, stCurrent) == 24 && offsetof(SymbolSearchOption, abController) == 36,
              "SymbolSearchOption layout");
static_assert(sizeof(SymbolSearchSpec) == 16 && offsetof(SymbolSearchSpec, byOpt1) == 8, "SymbolSearchSpec layout");
static_assert(sizeof(SymbolSearchStatus) == 12, "SymbolSearchStatus layout");
static_assert(sizeof(SymbolSearchResultList) == 16 && offsetof(SymbolSearchResultList, pPositions) == 8,
              "SymbolSearchResultList layout");
#endif

NCL_API int16_t pmc_search_ladder_address(uint16_t handle, uint32_t id, uint32_t address, int8_t option,
                                          SearchOption* search);
NCL_API int16_t pmc_search_ladder_function(uint16_t handle, uint32_t id, uint32_t function, SearchOption* search);
NCL_API int16_t pmc_search_symcmt_string(uint16_t handle, uint32_t id, const char* text, SearchOption* search);
NCL_API int16_t pmc_search_message_string(uint16_t handle, uint32_t id, const char* text, SearchOption* search);
NCL_API int16_t pmc_search_scoped_symcmt_string(uint16_t handle, uint32_t id, const char* text, uint32_t scope,
                                                SearchOption* search);
NCL_API int16_t pmc_search_symbol_string(uint16_t handle, uint32_t id, const char* text, uint32_t value,
                                         const SymbolSearchSpec* conditions, const uint8_t* data, int16_t data_length,
                                         SymbolSearchOption* search);
NCL_API int16_t pmc_start_search_symbol(uint16_t handle, uint32_t job, uint32_t id, const char* text, uint32_t value,
                                        const SymbolSearchSpec* conditions, const uint8_t* data, int16_t data_length,
                                        SymbolSearchOption* search);
NCL_API int16_t pmc_get_search_symbol_status(uint16_t handle, uint32_t job, SymbolSearchStatus* status);
NCL_API int16_t pmc_get_search_symbol_result(uint16_t handle, uint32_t job, SymbolSearchResultList* list);
NCL_API int16_t pmc_end_search_symbol(uint16_t handle, uint32_t job);


/* Scoped symbols and comments: entries named by two keys. Text buffers of a
 * read need room for 476 bytes each. */
typedef struct ScopedSymCmtRecord {
    uint32_t dwEntry1;
    uint32_t dwEntry2;
    uint32_t dwEntry3;
    int16_t wCmtCount;     /* comment buffers that follow, 0 to 20 */
    uint8_t byEntry4;
    uint8_t byReserved;
    char* pszSymbol;       /* null: none */
    char* apszComment[1];  /* wCmtCount elements (the caller allocates them); null: none */
} ScopedSymCmtRecord;

#ifdef __cplusplus
static_assert(sizeof(ScopedSymCmtRecord) == 32 && offsetof(ScopedSymCmtRecord, wCmtCount) == 12 &&
                  offsetof(ScopedSymCmtRecord, byEntry4) == 14 && offsetof(ScopedSymCmtRecord, pszSymbol) == 16 &&
                  offsetof(ScopedSymCmtRecord, apszComment) == 24,
              "ScopedSymCmtRecord layout");
#endif

NCL_API int16_t pmc_get_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t* selector1, uint32_t address,
                                      uint32_t* selector2, uint32_t selector3, char* symbol, uint32_t symbol_size,
                                      char* comment, uint32_t comment_size, uint32_t p3);
NCL_API int16_t pmc_search_scoped_symcmt_by_address(uint16_t handle, uint32_t id, uint32_t a, uint32_t b, uint32_t c,
                                                    uint32_t d, uint32_t e, uint32_t* position, uint8_t* flag);
NCL_API int16_t pmc_search_scoped_symcmt_by_symbol(uint16_t handle, uint32_t id, uint32_t a, uint32_t b,
                                                   const char* symbol, uint32_t c, uint32_t* position, uint8_t* flag);
NCL_API int16_t pmc_read_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2,
                                       ScopedSymCmtRecord* record);
NCL_API int16_t pmc_write_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2,
                                        const ScopedSymCmtRecord* record, uint8_t mode);
NCL_API int16_t pmc_change_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t* key2,
                                         const ScopedSymCmtRecord* record);
NCL_API int16_t pmc_delete_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2);

NCL_EXTERN_C_END

#include "nclink_pmc_trace.h"
#include "nclink_pmc_transfers.h"
#include "nclink_pmc_address.h"

#endif
