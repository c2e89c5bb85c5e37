#include "src/pmc/core/byte_order.h"

#include <cstddef>
#include <cstring>

namespace pmc {
namespace {

struct Field {
    uint16_t offset;
    uint8_t width;  // 2 or 4
};

template <size_t N>
using Fields = Field[N];

void swap_u16_at(uint8_t* p) {
    uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    v = swap_pmc_word(v);
    std::memcpy(p, &v, sizeof v);
}

void swap_u32_at(uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    v = swap_pmc_dword(v);
    std::memcpy(p, &v, sizeof v);
}

// The one core of every record conversion: a record is its list of fields.
template <size_t N>
void swap_fields(void* rec, const Fields<N>& fields) {
    auto* p = static_cast<uint8_t*>(rec);
    for (const Field& f : fields) {
        if (f.width == 2) swap_u16_at(p + f.offset);
        else swap_u32_at(p + f.offset);
    }
}

constexpr Field kSeqProgramType[] = {{0, 4}, {4, 4}};
constexpr Field kSeqProgramConfig[] = {{0, 2},  {2, 2},  {4, 2},  {6, 2},  {8, 2}, {10, 2},
                                       {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2}};
constexpr Field kScanTime[] = {{0, 2}, {2, 2}, {4, 2}};
constexpr Field kPerformanceEntry[] = {{0, 2}, {2, 2}, {4, 2}};
constexpr Field kSeqProgramSize[] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}};
constexpr Field kInstructionSetVersion[] = {{0, 2}, {2, 2}};
constexpr Field kEndProcessStatus[] = {{0, 4}, {4, 4}, {8, 4}};
constexpr Field kTransferStatus[] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {36, 4}, {40, 4}};
constexpr Field kFileStatus[] = {{0, 4}, {8, 2}};
constexpr Field kIoAssignEntry[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}};
constexpr Field kSnpCommStatus[] = {{0, 4}, {4, 4}, {8, 4}, {16, 4}, {20, 4}, {24, 4}, {28, 4}};
constexpr Field kSnpCommStatusWord32[] = {{32, 4}};
constexpr Field kSnpParam[] = {{14, 2}, {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}};
// Instruction kinds of the monitor and how many leading u32 of its 12-byte
// request and reply they carry; other kinds carry none.
struct MonitorKind {
    uint32_t kind;
    uint8_t request_dwords;
    uint8_t reply_dwords;
};
constexpr MonitorKind kMonitorKinds[] = {{3, 1, 3}, {5, 1, 2}, {24, 2, 3}, {54, 3, 3}, {56, 2, 2}};

const MonitorKind* monitor_kind(uint32_t kind) {
    for (const MonitorKind& k : kMonitorKinds) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

constexpr uint32_t kCountedListHeader = 4;
constexpr uint32_t kCountedEntryBytes = 12;
constexpr Field kCountedEntry[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}};
constexpr Field kWordQuad[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}};

}  // namespace

void swap_pmc_word_array(void* words, uint32_t n) {
    auto* p = static_cast<uint8_t*>(words);
    for (uint32_t i = 0; i < n; ++i) swap_u16_at(p + 2 * size_t{i});
}

void swap_pmc_dword_array(void* dwords, uint32_t n) {
    auto* p = static_cast<uint8_t*>(dwords);
    for (uint32_t i = 0; i < n; ++i) swap_u32_at(p + 4 * size_t{i});
}

void swap_pmc_word_quads(void* entries, uint32_t n) {
    auto* p = static_cast<uint8_t*>(entries);
    for (uint32_t i = 0; i < n; ++i) swap_fields(p + 8 * size_t{i}, kWordQuad);
}

void swap_pmc_counted_list(void* list, uint32_t bytes, bool from_controller) {
    if (bytes < kCountedListHeader) return;
    auto* p = static_cast<uint8_t*>(list);
    uint32_t count = 0;
    if (from_controller) swap_u32_at(p);
    std::memcpy(&count, p, sizeof count);
    if (!from_controller) swap_u32_at(p);
    const uint32_t room = (bytes - kCountedListHeader) / kCountedEntryBytes;
    if (count > room) count = room;
    for (uint32_t i = 0; i < count; ++i) swap_fields(p + kCountedListHeader + kCountedEntryBytes * size_t{i}, kCountedEntry);
}

void swap_seq_program_type(void* rec) { swap_fields(rec, kSeqProgramType); }
void swap_seq_program_config(void* rec) { swap_fields(rec, kSeqProgramConfig); }
void swap_scan_time_reply(void* rec) { swap_fields(rec, kScanTime); }
void swap_performance_entry(void* rec) { swap_fields(rec, kPerformanceEntry); }
void swap_seq_program_size(void* rec) { swap_fields(rec, kSeqProgramSize); }
void swap_software_version(void*) {}
void swap_instruction_set_version(void* rec) { swap_fields(rec, kInstructionSetVersion); }
void swap_end_process_status(void* rec) { swap_fields(rec, kEndProcessStatus); }
void swap_transfer_status(void* rec) { swap_fields(rec, kTransferStatus); }
void swap_file_status(void* rec) { swap_fields(rec, kFileStatus); }
void swap_comm_param_rec(void*) {}
void swap_io_assign_entry(void* rec) { swap_fields(rec, kIoAssignEntry); }

void swap_snp_comm_status(void* rec, uint32_t kind) {
    swap_fields(rec, kSnpCommStatus);
    if (kind == 0 || kind == 1) swap_fields(rec, kSnpCommStatusWord32);
}

void swap_snp_param_rec(void* rec) { swap_fields(rec, kSnpParam); }

void swap_monitor_request(void* rec, uint32_t kind) {
    if (const MonitorKind* k = monitor_kind(kind)) swap_pmc_dword_array(rec, k->request_dwords);
}

void swap_monitor_reply(void* rec, uint32_t kind) {
    if (const MonitorKind* k = monitor_kind(kind)) swap_pmc_dword_array(rec, k->reply_dwords);
}

}  // namespace pmc
