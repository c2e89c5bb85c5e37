// The transfer exports: each hands its arguments to the one sender with
// its row.
#include "nclink_pmc_transfers.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/services/device_transfer.h"

namespace {
int16_t xfer(uint16_t handle, pmc::Xfer request, const pmc::XferArgs& args) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::run_transfer(h, request, args); });
}
}  // namespace

extern "C" {
int16_t pmc_mcard_write_seq_program(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardWriteSeqProgram, {.a = a, .name = name, .id = id, .out = out});
}
int16_t pmc_mcard_write_pmc_parameter(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardWritePmcParameter, {.a = a, .name = name, .id = id, .out = out});
}
int16_t pmc_mcard_write_trace_result(uint16_t handle, const char* name, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardWriteTraceResult, {.a = a, .name = name, .id = id, .out = out});
}
int16_t pmc_mcard_read_file(uint16_t handle, const char* name, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardReadFile, {.name = name, .out = out});
}
int16_t pmc_mcard_compare_file(uint16_t handle, const char* name, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardCompareFile, {.name = name, .out = out});
}
int16_t pmc_mcard_delete_file(uint16_t handle, const char* name, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardDeleteFile, {.name = name, .out = out});
}
int16_t pmc_mcard_format(uint16_t handle, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardFormat, {.out = out});
}
int16_t pmc_mcard_read_directory(uint16_t handle, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardReadDirectory, {.out = out});
}
int16_t pmc_mcard_read_file_status(uint16_t handle, int32_t number, PmcFileStatus* status) {
    return xfer(handle, pmc::Xfer::kMcardReadFileStatus, {.number = number, .out = status});
}
int16_t pmc_mcard_read_file_count(uint16_t handle, uint32_t* count) {
    return xfer(handle, pmc::Xfer::kMcardReadFileCount, {.out = count});
}
int16_t pmc_flashrom_write_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kFlashromWriteSeqProgram, {.a = a, .id = id, .out = out});
}
int16_t pmc_flashrom_read_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kFlashromReadSeqProgram, {.a = a, .id = id, .out = out});
}
int16_t pmc_flashrom_compare_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kFlashromCompareSeqProgram, {.a = a, .id = id, .out = out});
}
int16_t pmc_vobra_write_seq_program(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraWriteSeqProgram, {.a = a, .name = name, .id = id, .out = out});
}
int16_t pmc_vobra_write_pmc_parameter(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraWritePmcParameter, {.a = a, .name = name, .id = id, .out = out});
}
int16_t pmc_vobra_read_file_by_number(uint16_t handle, int32_t number, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraReadFileByNumber, {.number = number, .out = out});
}
int16_t pmc_vobra_read_file_by_name(uint16_t handle, const char* name, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraReadFileByName, {.name = name, .out = out});
}
int16_t pmc_vobra_compare_file_by_number(uint16_t handle, int32_t number, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraCompareFileByNumber, {.number = number, .out = out});
}
int16_t pmc_vobra_compare_file_by_name(uint16_t handle, const char* name, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraCompareFileByName, {.name = name, .out = out});
}
int16_t pmc_vobra_delete_file_by_number(uint16_t handle, int32_t number, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraDeleteFileByNumber, {.number = number, .out = out});
}
int16_t pmc_vobra_delete_file_by_name(uint16_t handle, const char* name, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraDeleteFileByName, {.name = name, .out = out});
}
int16_t pmc_vobra_delete_all_files(uint16_t handle, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraDeleteAllFiles, {.out = out});
}
int16_t pmc_vobra_set_comm_parameter(uint16_t handle, const PmcCommParameter* param) {
    return xfer(handle, pmc::Xfer::kVobraSetCommParameter, {.in = param});
}
int16_t pmc_vobra_get_comm_parameter(uint16_t handle, PmcCommParameter* param) {
    return xfer(handle, pmc::Xfer::kVobraGetCommParameter, {.out = param});
}
int16_t pmc_vobra_init_comm_parameter(uint16_t handle) {
    return xfer(handle, pmc::Xfer::kVobraInitCommParameter, {});
}
int16_t pmc_vobra_read_directory(uint16_t handle, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kVobraReadDirectory, {.out = out});
}
int16_t pmc_vobra_read_file_status(uint16_t handle, int32_t number, PmcFileStatus* status) {
    return xfer(handle, pmc::Xfer::kVobraReadFileStatus, {.number = number, .out = status});
}
int16_t pmc_vobra_read_file_count(uint16_t handle, uint32_t* count) {
    return xfer(handle, pmc::Xfer::kVobraReadFileCount, {.out = count});
}
int16_t pmc_rs232c_write_seq_program(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kRs232cWriteSeqProgram, {.a = a, .id = id, .out = out});
}
int16_t pmc_rs232c_write_pmc_parameter(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kRs232cWritePmcParameter, {.a = a, .id = id, .out = out});
}
int16_t pmc_rs232c_read(uint16_t handle, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kRs232cRead, {.out = out});
}
int16_t pmc_rs232c_compare(uint16_t handle, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kRs232cCompare, {.out = out});
}
int16_t pmc_rs232c_set_comm_parameter(uint16_t handle, const PmcCommParameter* param) {
    return xfer(handle, pmc::Xfer::kRs232cSetCommParameter, {.in = param});
}
int16_t pmc_rs232c_get_comm_parameter(uint16_t handle, PmcCommParameter* param) {
    return xfer(handle, pmc::Xfer::kRs232cGetCommParameter, {.out = param});
}
int16_t pmc_rs232c_init_comm_parameter(uint16_t handle) {
    return xfer(handle, pmc::Xfer::kRs232cInitCommParameter, {});
}
int16_t pmc_get_default_filename(uint16_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kGetDefaultFilename, {.a = a, .b = b, .c = c, .out = out});
}
int16_t pmc_get_transfer_status(uint16_t handle, uint32_t transfer, PmcTransferStatus* status) {
    return xfer(handle, pmc::Xfer::kGetTransferStatus, {.a = transfer, .out = status});
}
int16_t pmc_abort_transfer(uint16_t handle, uint32_t transfer) {
    return xfer(handle, pmc::Xfer::kAbortTransfer, {.a = transfer});
}
int16_t pmc_resume_transfer(uint16_t handle, uint32_t a, uint32_t b, uint32_t id) {
    return xfer(handle, pmc::Xfer::kResumeTransfer, {.a = a, .b = b, .id = id});
}
int16_t pmc_abort_all_transfer(uint16_t handle) {
    return xfer(handle, pmc::Xfer::kAbortAllTransfer, {});
}
int16_t pmc_mcard_write_pmc_message(uint16_t handle, uint32_t a, const char* name, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kMcardWritePmcMessage, {.a = a, .name = name, .id = id, .out = out});
}
int16_t pmc_flashrom_write_message(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kFlashromWriteMessage, {.a = a, .id = id, .out = out});
}
int16_t pmc_flashrom_read_message(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kFlashromReadMessage, {.a = a, .id = id, .out = out});
}
int16_t pmc_flashrom_compare_message(uint16_t handle, uint32_t a, uint32_t id, uint32_t* out) {
    return xfer(handle, pmc::Xfer::kFlashromCompareMessage, {.a = a, .id = id, .out = out});
}

}  // extern "C"
