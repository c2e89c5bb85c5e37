// The sequence program of a PMC path: its object in controller memory (read
// directly, edited through the window under a permission on the object),
// the controller's end process, run and stop, the information requests and
// the subprogram list. Every implementation opens and closes its PMC call
// (the list read only closes it) and checks its own arguments: a null
// pointer gives 5 with nothing sent.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"

namespace pmc {

constexpr uint32_t kSeqProgramTarget = 6;
constexpr uint32_t kSymbolsTarget = 5;
constexpr uint32_t kSubprogramListTarget = 163;
constexpr uint32_t kSeqProgramVersionEntry = 5;
constexpr uint32_t kSeqWriteChunk = 384;
constexpr uint32_t kSubprogramListPiece = 384;  // bytes of list per request

// Single exchanges, one row each.
enum class SeqRequest : uint8_t {
    StartEndProcess,
    AbortEndProcess,
    ReadEndProcessStatus,
    ResumeEndProcess,
    InsertSpace,
    DeleteObject,
    RestoreEdit,
    ReadType,
    ReadConfig,
    Run,
    Stop,
    ReadStatus,
    IsAvailable,
    ReadScanTime,
    ReadSize,
    ReadProgramAndMemoryType,
    ReadSelectedScanTime,
    Command179,
};

// One request of the table. id: the permission of the object requests
// (ignored by the others); a, b: their offset and size, or the selector of
// the selected scan time in a; record: the reply's place (null where the
// request has no reply).
int16_t run_seq_request(LibHandle* h, SeqRequest which, uint32_t id, uint32_t a, uint32_t b, void* record);

int16_t read_seq_object_size(LibHandle* h, uint32_t id, uint32_t* size);
int16_t read_seq_program_object(LibHandle* h, uint32_t id, uint32_t offset, uint32_t length, uint8_t* buffer);
int16_t write_seq_program_object(LibHandle* h, uint32_t id, uint32_t offset, uint32_t length, const uint8_t* data,
                                 uint8_t flag);
int16_t read_performance_information(LibHandle* h, PmcPerformanceEntry* entries, int32_t* count);
int16_t start_list_subprogram(LibHandle* h, uint32_t list_id, uint32_t option, uint32_t program_id, uint32_t symbols_id);
int16_t get_splist_status(LibHandle* h, uint32_t list_id, uint32_t* status);
int16_t get_subprogram_list(LibHandle* h, uint32_t list_id, uint32_t first, int32_t count, uint16_t* entries);

// Guarded entry points without an export.
int16_t read_selected_scan_time(uint16_t handle, uint32_t selector, PmcScanTime* scan_time);
int16_t run_window_command_179(uint16_t handle);

}  // namespace pmc
