// Records through the PMC window stay in the controller's big-endian layout;
// these convert their multi-byte fields in place, between that layout and
// host order. Each conversion is its own inverse, except the counted list,
// which must know which way it goes to read its count. Texts, byte fields
// and opaque areas are left as they are.
#pragma once

#include <cstdint>

namespace pmc {

constexpr uint16_t swap_pmc_word(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }
constexpr uint32_t swap_pmc_dword(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void swap_pmc_word_array(void* words, uint32_t n);
void swap_pmc_dword_array(void* dwords, uint32_t n);
// n entries of four u16.
void swap_pmc_word_quads(void* entries, uint32_t n);
// u32 count, then entries of {u16, u16, u32, u32}. from_controller: the
// count is converted first and its new value counts the entries; else its
// current value does. Never converts past `bytes`, whatever the count says.
void swap_pmc_counted_list(void* list, uint32_t bytes, bool from_controller);

constexpr uint32_t kSeqProgramTypeSize = 40;
constexpr uint32_t kSeqProgramConfigSize = 22;
constexpr uint32_t kScanTimeSize = 6;
constexpr uint32_t kPerformanceEntrySize = 8;
constexpr uint32_t kSeqProgramSizeSize = 32;
constexpr uint32_t kSoftwareVersionSize = 12;
constexpr uint32_t kInstructionSetVersionSize = 4;
constexpr uint32_t kEndProcessStatusSize = 12;
constexpr uint32_t kTransferStatusSize = 48;
constexpr uint32_t kFileStatusSize = 32;
constexpr uint32_t kCommParamSize = 8;
constexpr uint32_t kIoAssignEntrySize = 12;
constexpr uint32_t kSnpCommStatusSize = 64;
constexpr uint32_t kSnpParamSize = 30;
constexpr uint32_t kMonitorRecordSize = 12;

void swap_seq_program_type(void* rec);
void swap_seq_program_config(void* rec);
void swap_scan_time_reply(void* rec);
void swap_performance_entry(void* rec);
void swap_seq_program_size(void* rec);
void swap_software_version(void* rec);
void swap_instruction_set_version(void* rec);
void swap_end_process_status(void* rec);
void swap_transfer_status(void* rec);
void swap_file_status(void* rec);
void swap_comm_param_rec(void* rec);
void swap_io_assign_entry(void* rec);
void swap_snp_comm_status(void* rec, uint32_t kind);
void swap_snp_param_rec(void* rec);
// The instruction monitor converts different fields on the way out and back.
void swap_monitor_request(void* rec, uint32_t instruction_kind);
void swap_monitor_reply(void* rec, uint32_t instruction_kind);

}  // namespace pmc
