/* PMC transfers to the controller's devices (memory card, flash ROM,
 * floppy cassette, RS-232C port), the cross reference and multiple-write
 * check of the sequence program, and the I/O assignment and SNP driver.
 * The controller does the work; these functions pass names, numbers and
 * records to it and hand back its answers. Records are in host order
 * unless their comment says otherwise. */
#ifndef NCLINK_PMC_TRANSFERS_H
#define NCLINK_PMC_TRANSFERS_H

#include "nclink_pmc.h"

NCL_EXTERN_C_BEGIN

/* A device file's status: the u32 at +0 and the u16 at +8 in host order,
 * the other bytes as the controller sent them. */
typedef struct PmcFileStatus {
    uint32_t dwValue;
    uint8_t cData1[4];
    uint16_t wValue;
    uint8_t cData2[22];
} PmcFileStatus;

/* A transfer's progress: the u32 fields in host order, the bytes at +20
 * and +44 as sent. */
typedef struct PmcTransferStatus {
    uint32_t dwValue[5];
    uint8_t cData1[16];
    uint32_t dwValue2[2];
    uint8_t cData2[4];
} PmcTransferStatus;

/* Communication parameters of the floppy cassette and the RS-232C port,
 * as the controller keeps them. */
typedef struct PmcCommParameter {
    uint8_t cData[8];
} PmcCommParameter;

/* Result of an address cross reference: three lists of n bytes each, in
 * buffers the caller provides. */
typedef struct XrefAddressResult {
    uint32_t dwResult;
    uint32_t dwCount;
    uint8_t* pList1;
    uint8_t* pList2;
    uint8_t* pList3;
} XrefAddressResult;

/* One result entry of a multiple-write check, as the controller sent it. */
typedef struct MultiCheckEntry {
    uint8_t cData[16];
} MultiCheckEntry;

/* Result of a multiple-write check: the header and result byte of the
 * first reply, where a continuation would start, how many entries were
 * stored and how many are left, and the caller's array of entries. */
typedef struct MultiCheckResult {
    uint8_t cHeader[16];
    MultiCheckEntry stNext;
    uint32_t dwStored;
    uint32_t dwLeft;
    uint8_t cResult;
    uint8_t cReserved[7];
    MultiCheckEntry* pEntries;
} MultiCheckResult;

typedef struct IoAssignEntry {
    uint16_t wData[6];
} IoAssignEntry;

/* SNP communication status: the u32 at +0 to +8 and +16 to +28 in host
 * order, the u32 at +32 too for kinds 0 and 1; the rest as sent. */
typedef struct SnpCommStatus {
    uint32_t dwValue1[3];
    uint8_t cData1[4];
    uint32_t dwValue2[4];
    uint32_t dwValue3;
    uint8_t cData2[28];
} SnpCommStatus;

/* SNP parameters: the seven words at +14 in host order. */
typedef struct SnpParam {
    uint8_t cData1[14];
    uint16_t wValue[7];
    uint8_t cData2[2];
} SnpParam;

#ifdef __cplusplus
static_assert(sizeof(PmcFileStatus) == 32 && offsetof(PmcFileStatus, wValue) == 8, "PmcFileStatus layout");
static_assert(sizeof(PmcTransferStatus) == 48 && offsetof(PmcTransferStatus, cData1) == 20 &&
                  offsetof(PmcTransferStatus, dwValue2) == 36 && offsetof(PmcTransferStatus, cData2) == 44,
              "PmcTransferStatus layout");
static_assert(sizeof(PmcCommParameter) == 8, "PmcCommParameter layout");
static_assert(sizeof(XrefAddressResult) == 32 && offsetof(XrefAddressResult, pList1) == 8 &&
                  offsetof(XrefAddressResult, pList3) == 24,
              "XrefAddressResult layout");
static_assert(sizeof(MultiCheckEntry) == 16, "MultiCheckEntry layout");
static_assert(sizeof(MultiCheckResult) == 56 && offsetof(MultiCheckResult, stNext) == 16 &&
                  offsetof(MultiCheckResult, dwStored) == 32 && offsetof(MultiCheckResult, dwLeft) == 36 &&
                  offsetof(MultiCheckResult, cResult) == 40 && offsetof(MultiCheckResult, pEntries) == 48,
              "MultiCheckResult layout");
static_assert(sizeof(IoAssignEntry) == 12, "IoAssignEntry layout");
static_assert(sizeof(SnpCommStatus) == 64 && offsetof(SnpCommStatus, cData1) == 12 &&
                  offsetof(SnpCommStatus, dwValue2) == 16 && offsetof(SnpCommStatus, dwValue3) == 32 &&
                  offsetof(SnpCommStatus, cData2) == 36,
              "SnpCommStatus layout");
static_assert(sizeof(SnpParam) == 30 && offsetof(SnpParam, wValue) == 14 && offsetof(SnpParam, cData2) == 28,
              "SnpParam layout");
#endif

/* Transfers to devices. `id` is a PMC permission id (0: none); `out`
 * receives the controller's answer word. */
NCL_API int16_t pmc_mcard_write_seq_program(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_mcard_write_pmc_parameter(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_mcard_write_trace_result(uint16_t handle, const char* name, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_mcard_read_file(uint16_t handle, const char* name, uint32_t* out);
NCL_API int16_t pmc_mcard_compare_file(uint16_t handle, const char* name, uint32_t* out);
NCL_API int16_t pmc_mcard_delete_file(uint16_t handle, const char* name, uint32_t* out);
NCL_API int16_t pmc_mcard_format(uint16_t handle, uint32_t* out);
NCL_API int16_t pmc_mcard_read_directory(uint16_t handle, uint32_t* out);
NCL_API int16_t pmc_mcard_read_file_status(uint16_t handle, int32_t number, PmcFileStatus* status);
NCL_API int16_t pmc_mcard_read_file_count(uint16_t handle, uint32_t* count);
NCL_API int16_t pmc_flashrom_write_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_flashrom_read_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_flashrom_compare_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_vobra_write_seq_program(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_vobra_write_pmc_parameter(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_vobra_read_file_by_number(uint16_t handle, int32_t number, uint32_t* out);
NCL_API int16_t pmc_vobra_read_file_by_name(uint16_t handle, const char* name, uint32_t* out);
NCL_API int16_t pmc_vobra_compare_file_by_number(uint16_t handle, int32_t number, uint32_t* out);
NCL_API int16_t pmc_vobra_compare_file_by_name(uint16_t handle, const char* name, uint32_t* out);
NCL_API int16_t pmc_vobra_delete_file_by_number(uint16_t handle, int32_t number, uint32_t* out);
NCL_API int16_t pmc_vobra_delete_file_by_name(uint16_t handle, const char* name, uint32_t* out);
NCL_API int16_t pmc_vobra_delete_all_files(uint16_t handle, uint32_t* out);
NCL_API int16_t pmc_vobra_set_comm_parameter(uint16_t handle, const PmcCommParameter* param);
NCL_API int16_t pmc_vobra_get_comm_parameter(uint16_t handle, PmcCommParameter* param);
NCL_API int16_t pmc_vobra_init_comm_parameter(uint16_t handle);
NCL_API int16_t pmc_vobra_read_directory(uint16_t handle, uint32_t* out);
NCL_API int16_t pmc_vobra_read_file_status(uint16_t handle, int32_t number, PmcFileStatus* status);
NCL_API int16_t pmc_vobra_read_file_count(uint16_t handle, uint32_t* count);
NCL_API int16_t pmc_rs232c_write_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_rs232c_write_pmc_parameter(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_rs232c_read(uint16_t handle, uint32_t* out);
NCL_API int16_t pmc_rs232c_compare(uint16_t handle, uint32_t* out);
NCL_API int16_t pmc_rs232c_set_comm_parameter(uint16_t handle, const PmcCommParameter* param);
NCL_API int16_t pmc_rs232c_get_comm_parameter(uint16_t handle, PmcCommParameter* param);
NCL_API int16_t pmc_rs232c_init_comm_parameter(uint16_t handle);
NCL_API int16_t pmc_get_default_filename(uint16_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t* out);
NCL_API int16_t pmc_get_transfer_status(uint16_t handle, uint32_t transfer, PmcTransferStatus* status);
NCL_API int16_t pmc_abort_transfer(uint16_t handle, uint32_t transfer);
NCL_API int16_t pmc_resume_transfer(uint16_t handle, uint32_t a, uint32_t b, uint32_t id);
NCL_API int16_t pmc_abort_all_transfer(uint16_t handle);
NCL_API int16_t pmc_mcard_write_pmc_message(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_flashrom_write_message(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_flashrom_read_message(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);
NCL_API int16_t pmc_flashrom_compare_message(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out);

/* Cross reference and multiple-write check. `search` is the id of a work
 * permission on the search, `program` of a read permission on the
 * sequence program. */
NCL_API int16_t pmc_start_xref_address(uint16_t handle, uint32_t search, uint32_t program, uint32_t key0, uint32_t key1);
NCL_API int16_t pmc_start_xref_instruction(uint16_t handle, uint32_t search, uint32_t program, uint32_t key0, uint32_t key1, uint32_t key2);
NCL_API int16_t pmc_get_xref_status(uint16_t handle, uint32_t search, uint8_t* status);
NCL_API int16_t pmc_get_xref_address_result(uint16_t handle, uint32_t search, XrefAddressResult* result);
NCL_API int16_t pmc_get_xref_instruction_result(uint16_t handle, uint32_t search, uint8_t* data);
NCL_API int16_t pmc_start_multiple_coil_check(uint16_t handle, uint32_t search, uint32_t a, uint16_t b, uint32_t c, uint32_t d, uint8_t negative);
NCL_API int16_t pmc_start_multiple_instruction_check(uint16_t handle, uint32_t search, uint16_t a, uint16_t b, uint16_t c, uint32_t d, uint32_t e, uint8_t negative);
NCL_API int16_t pmc_get_multiple_coil_result(uint16_t handle, uint32_t search, uint32_t count, uint32_t option, MultiCheckResult* result);
NCL_API int16_t pmc_get_multiple_instruction_result(uint16_t handle, uint32_t search, uint32_t count, uint32_t option, MultiCheckResult* result);
NCL_API int16_t pmc_abort_multiple_write_check(uint16_t handle, uint32_t search);

/* I/O assignment and SNP driver. */
NCL_API int16_t pmc_get_programable_io_channels(uint16_t handle, uint32_t* value);
NCL_API int16_t pmc_get_io_assignment_address(uint16_t handle, uint32_t selector, uint32_t* first, uint32_t* second, uint32_t* third);
NCL_API int16_t pmc_read_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first, int32_t count, IoAssignEntry* entries);
NCL_API int16_t pmc_check_io_assignment_empty(uint16_t handle, uint32_t id, uint32_t value1, uint32_t value2);
NCL_API int16_t pmc_write_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first, int32_t count, const IoAssignEntry* entries);
NCL_API int16_t pmc_delete_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first, int32_t count);
NCL_API int16_t pmc_delete_all_io_assignment_data(uint16_t handle, uint32_t id, uint32_t first);
NCL_API int16_t pmc_write_raw_io_assignment_data(uint16_t handle, uint32_t id, uint32_t value, uint32_t offset, uint32_t length, const uint8_t* data);
NCL_API int16_t pmc_get_snp_driver_status(uint16_t handle, uint32_t selector, uint32_t* first, uint32_t* second);
NCL_API int16_t pmc_get_snp_communication_status(uint16_t handle, uint32_t kind, SnpCommStatus* status);
NCL_API int16_t pmc_control_snp_driver(uint16_t handle, uint32_t value1, uint32_t value2);
NCL_API int16_t pmc_read_snp_parameter(uint16_t handle, SnpParam* param);
NCL_API int16_t pmc_write_snp_parameter(uint16_t handle, const SnpParam* param);

NCL_EXTERN_C_END

#endif
