#include "src/pmc/services/seq_program.h"

#include <algorithm>

#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/detail_words.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr uint32_t kOptionBytes = 4;
constexpr uint32_t kListStatusBytes = 4;
constexpr uint16_t kDetailList = 1;
constexpr uint16_t kDetailProgram = 2;
constexpr uint16_t kDetailSymbols = 3;

constexpr uint16_t kCmdInsertSpace = 59;
constexpr uint16_t kCmdWriteObject = 60;
constexpr uint16_t kCmdDeleteObject = 61;
constexpr uint16_t kCmdRestoreEdit = 63;
constexpr uint16_t kCmdStartEndProcess = 64;
constexpr uint16_t kCmdAbortEndProcess = 65;
constexpr uint16_t kCmdEndProcessStatus = 66;
constexpr uint16_t kCmdResumeEndProcess = 67;
constexpr uint16_t kCmdType = 20;
constexpr uint16_t kCmdConfig = 21;
constexpr uint16_t kCmdRun = 22;
constexpr uint16_t kCmdStop = 23;
constexpr uint16_t kCmdStatus = 24;
constexpr uint16_t kCmdAvailable = 25;
constexpr uint16_t kCmdScanTime = 26;
constexpr uint16_t kCmdPerformance = 27;
constexpr uint16_t kCmdSize = 28;
constexpr uint16_t kCmdStartList = 130;
constexpr uint16_t kCmdListStatus = 131;
constexpr uint16_t kCmdListPiece = 132;
constexpr uint16_t kCmdProgramAndMemoryType = 172;
constexpr uint16_t kCmdSelectedScanTime = 178;
constexpr uint16_t kCmd179 = 179;

constexpr uint32_t kProgramAndMemoryTypeSize = 80;

// The leading fields of a reply record that arrive in the controller's
// byte order: `count` fields of `width` bytes (2 or 4).
struct Converted {
    uint8_t width;
    uint8_t count;
};
constexpr Converted kNone{0, 0};
constexpr Converted kTypeFields{4, 2};
constexpr Converted kConfigFields{2, 11};
constexpr Converted kScanTimeFields{2, 3};
constexpr Converted kSizeFields{4, 5};
constexpr Converted kProgramAndMemoryTypeFields{4, 4};
constexpr Converted kEndProcessStatusFields{4, 3};

// Only the fields a reply of `length` bytes wrote whole are turned; the
// rest of the record stays as the caller had it.
void convert_arrived(void* record, Converted c, uint32_t length) {
    if (c.count == 0) return;
    const uint32_t n = std::min<uint32_t>(c.count, length / c.width);
    if (c.width == 2) swap_pmc_word_array(record, n);
    else swap_pmc_dword_array(record, n);
}

// Who a request is checked against: the current path alone, or a read or
// write permission on the path's sequence program object (whose path and
// semaphore it then carries).
enum class Check : uint8_t { Path, Read, Write };

struct SeqRow {
    uint16_t command;
    Check check;
    bool nothing_for_size_0;  // a size (b) of 0 succeeds at once
    uint32_t reply;           // receive capacity into the record; 0: none
    bool exact;               // a reply of other than `reply` bytes gives -6
    Converted convert;        // after a successful exchange
};

// In SeqRequest's order.
constexpr SeqRow kSeqRows[] = {
    {kCmdStartEndProcess, Check::Write, false, 0, false, kNone},
    {kCmdAbortEndProcess, Check::Write, false, 0, false, kNone},
    {kCmdEndProcessStatus, Check::Read, false, kEndProcessStatusSize, true, kEndProcessStatusFields},
    {kCmdResumeEndProcess, Check::Write, false, 0, false, kNone},
    {kCmdInsertSpace, Check::Write, true, 0, false, kNone},
    {kCmdDeleteObject, Check::Write, true, 0, false, kNone},
    {kCmdRestoreEdit, Check::Write, false, 0, false, kNone},
    {kCmdType, Check::Path, false, kSeqProgramTypeSize, false, kTypeFields},
    {kCmdConfig, Check::Path, false, kSeqProgramConfigSize, false, kConfigFields},
    {kCmdRun, Check::Path, false, 0, false, kNone},
    {kCmdStop, Check::Path, false, 0, false, kNone},
    {kCmdStatus, Check::Path, false, 1, false, kNone},
    {kCmdAvailable, Check::Path, false, 1, false, kNone},
    {kCmdScanTime, Check::Path, false, kScanTimeSize, false, kScanTimeFields},
    {kCmdSize, Check::Path, false, kSeqProgramSizeSize, false, kSizeFields},
    {kCmdProgramAndMemoryType, Check::Path, false, kProgramAndMemoryTypeSize, false, kProgramAndMemoryTypeFields},
    {kCmdSelectedScanTime, Check::Path, false, kScanTimeSize, false, kScanTimeFields},
    {kCmd179, Check::Path, false, 0, false, kNone},
};
static_assert(sizeof kSeqRows / sizeof kSeqRows[0] == static_cast<size_t>(SeqRequest::Command179) + 1,
              "one row per request");

// The permission's path, which must be below the path count.
int16_t permission_path(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path) {
    *path = get_perm_pmc_path(hwa, id);
    return path_below_count(hwa, *path) ? kOk : kNotConfigured;
}

// The {address, size} pair of the path's object; -7 when it has none.
int16_t read_object_pair(PmcHandleWorkArea* hwa, uint32_t path, uint32_t* address, uint32_t* size) {
    const uint32_t slot = hwa->pNodeArea->dwProgramPairSlot[path];
    if (slot == 0) return kNoSuchTable;
    rd_pmc_dir_pair(hwa, slot, address, size);
    return kOk;
}

}  // namespace

int16_t run_seq_request(LibHandle* h, SeqRequest which, uint32_t id, uint32_t a, uint32_t b, void* record) {
    const SeqRow& row = kSeqRows[static_cast<size_t>(which)];
    ServiceCall call(h);
    if (row.nothing_for_size_0 && b == 0) return kOk;
    PmcHandleWorkArea* hwa = call.hwa();
    if (row.reply != 0 && record == nullptr) return kBadData;
    uint32_t p[4] = {hwa->wCurrentPath, a, 0, 0};
    if (row.check == Check::Path) {
        if (!path_below_count(hwa, p[0])) return kNotConfigured;
    } else {
        const uint32_t target = kSeqProgramTarget;
        const uint32_t refused = row.check == Check::Read ? check_cur_perm_read(hwa, id, &target)
                                                          : check_cur_perm_write(hwa, id, &target);
        if (refused != kPermOk) return kPermissionRefused;
        if (const int16_t rc = permission_path(hwa, id, &p[0]); rc != kOk) return rc;
        p[1] = get_perm_semaphore(hwa, id);
        p[2] = a;
        p[3] = b;
    }
    ServiceExchange x(hwa, row.command, p[0], p[1], p[2], p[3]);
    if (row.reply != 0) x.receive(record, row.reply);
    const int16_t rc = x.run();
    if (rc != kOk) return rc;
    if (row.exact && x.length() != row.reply) return kFailed;
    convert_arrived(record, row.convert, std::min(x.length(), row.reply));
    return kOk;
}

int16_t read_seq_object_size(LibHandle* h, uint32_t id, uint32_t* size) {
    ServiceCall call(h);
    if (size == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = hwa->wCurrentPath;
    uint16_t before = 0;
    if (id == 0) {
        if (const int16_t rc = rd_pmc_object_version(hwa, path, kSeqProgramVersionEntry, &before); rc != kOk) return rc;
    } else {
        path = get_perm_pmc_path(hwa, id);
        const uint32_t target = kSeqProgramTarget;
        if (check_cur_perm_read(hwa, id, &target) != kPermOk) return kPermissionRefused;
    }
    if (!path_below_count(hwa, path)) return kNotConfigured;
    uint32_t address = 0;
    if (const int16_t rc = read_object_pair(hwa, path, &address, size); rc != kOk) return rc;
    if (id != 0) return kOk;
    uint16_t after = 0;
    if (const int16_t rc = rd_pmc_object_version(hwa, path, kSeqProgramVersionEntry, &after); rc != kOk) return rc;
    return after == before ? kOk : kVersionChanged;
}

int16_t read_seq_program_object(LibHandle* h, uint32_t id, uint32_t offset, uint32_t length, uint8_t* buffer) {
    ServiceCall call(h);
    if (buffer == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    const uint32_t target = kSeqProgramTarget;
    if (const int16_t rc = map_perm_check_result(check_cur_perm_read(hwa, id, &target)); rc != kOk) return rc;
    uint32_t path = 0;
    if (const int16_t rc = permission_path(hwa, id, &path); rc != kOk) return rc;
    uint32_t address = 0, size = 0;
    if (const int16_t rc = read_object_pair(hwa, path, &address, &size); rc != kOk) return rc;
    if (offset > size) return kOutOfRange;
    if (length > size - offset) return kTooLong;
    rd_pmcmem_be_blk8(hwa, address + offset, buffer, length);
    return map_perm_check_result(recheck_perm_read(hwa, id));
}

int16_t write_seq_program_object(LibHandle* h, uint32_t id, uint32_t offset, uint32_t length, const uint8_t* data,
                                 uint8_t flag) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    const uint32_t target = kSeqProgramTarget;
    if (check_cur_perm_write(hwa, id, &target) != kPermOk) return kPermissionRefused;
    uint32_t path = 0;
    if (const int16_t rc = permission_path(hwa, id, &path); rc != kOk) return rc;
    // A run past the last offset would go on at offset 0, over the start of
    // the program.
    if (uint64_t{offset} + length > (uint64_t{1} << 32)) return kOutOfRange;
    if (data == nullptr && length != 0) return kBadData;
    const uint32_t sem = get_perm_semaphore(hwa, id);
    const uint32_t flag_param = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(flag)));
    uint32_t at = offset, remaining = length;
    int16_t rc = kOk;
    while (remaining > 0) {
        const uint32_t n = std::min(remaining, kSeqWriteChunk);
        ServiceExchange x(hwa, kCmdWriteObject, path, sem, at, flag_param);
        x.send(data, n);
        rc = x.run();
        if (rc != kOk) break;
        at += n;
        data += n;
        remaining -= n;
    }
    // The chunks already written go again, so that a refused write leaves
    // no half of itself behind; the undo's own result is not looked at.
    if (remaining > 0 && remaining < length) {
        ServiceExchange undo(hwa, kCmdDeleteObject, path, sem, offset, length - remaining);
        undo.run();
    }
    return rc;
}

int16_t read_performance_information(LibHandle* h, PmcPerformanceEntry* entries, int32_t* count) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (entries == nullptr || count == nullptr) return kBadData;
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    // A count below 1 would make no room, or a huge one.
    if (*count < 1) return kOutOfRange;
    const uint64_t room = std::min<uint64_t>(uint64_t{kPerformanceEntrySize} * static_cast<uint32_t>(*count), UINT32_MAX);
    ServiceExchange x(hwa, kCmdPerformance, static_cast<uint32_t>(*count));
    x.receive(entries, static_cast<uint32_t>(room));
    const int16_t rc = x.run();
    if (rc != kOk) return rc;
    const uint32_t n = std::min<uint32_t>(x.length() / kPerformanceEntrySize, static_cast<uint32_t>(*count));
    for (uint32_t i = 0; i < n; ++i) swap_performance_entry(&entries[i]);
    *count = static_cast<int32_t>(n);
    return kOk;
}

int16_t start_list_subprogram(LibHandle* h, uint32_t list_id, uint32_t option, uint32_t program_id,
                              uint32_t symbols_id) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    const uint32_t list_target = kSubprogramListTarget;
    if (check_cur_perm_work(hwa, list_id, &list_target) != kPermOk) {
        set_pmc_detail(hwa, kDetailList);
        return kPermissionRefused;
    }
    const uint32_t program_target = kSeqProgramTarget;
    if (const int16_t rc = map_perm_check_result(check_cur_perm_read(hwa, program_id, &program_target)); rc != kOk) {
        set_pmc_detail(hwa, kDetailProgram);
        return rc;
    }
    uint32_t path = 0;
    if (const int16_t rc = permission_path(hwa, program_id, &path); rc != kOk) return rc;
    const uint32_t symbols_target = kSymbolsTarget;
    if (get_perm_pmc_path(hwa, symbols_id) != path || check_cur_perm_read(hwa, symbols_id, &symbols_target) != kPermOk) {
        set_pmc_detail(hwa, kDetailSymbols);
        return kPermissionRefused;
    }
    ServiceExchange x(hwa, kCmdStartList, path, get_perm_semaphore(hwa, list_id), get_perm_semaphore(hwa, program_id),
                      get_perm_semaphore(hwa, symbols_id));
    x.send(&option, kOptionBytes);
    return x.run();
}

int16_t get_splist_status(LibHandle* h, uint32_t list_id, uint32_t* status) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (status == nullptr) return kBadData;
    const uint32_t target = kSubprogramListTarget;
    if (check_cur_perm_work(hwa, list_id, &target) != kPermOk) return kPermissionRefused;
    uint32_t path = 0;
    if (const int16_t rc = permission_path(hwa, list_id, &path); rc != kOk) return rc;
    ServiceExchange x(hwa, kCmdListStatus, path, get_perm_semaphore(hwa, list_id));
    x.receive(status, kListStatusBytes);
    const int16_t rc = x.run();
    if (rc != kOk) return rc;
    return x.length() == kListStatusBytes ? kOk : kFailed;
}

int16_t get_subprogram_list(LibHandle* h, uint32_t list_id, uint32_t first, int32_t count, uint16_t* entries) {
    // The detail pair of the previous call stays until a reply sets it.
    struct CloseOnly {
        LibHandle* h;
        ~CloseOnly() { end_pmc_call(h); }
    } close{h};
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const uint32_t target = kSubprogramListTarget;
    if (check_cur_perm_work(hwa, list_id, &target) != kPermOk) return kPermissionRefused;
    uint32_t path = 0;
    if (const int16_t rc = permission_path(hwa, list_id, &path); rc != kOk) return rc;
    if (count <= 0) return kOutOfRange;
    if (entries == nullptr) return kBadData;
    const uint32_t sem = get_perm_semaphore(hwa, list_id);
    uint64_t remaining = uint64_t{2} * static_cast<uint32_t>(count);
    uint32_t index = first;
    while (remaining > 0) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, kSubprogramListPiece));
        ServiceExchange x(hwa, kCmdListPiece, path, sem, index, piece / 2);
        x.receive(entries, piece);
        if (const int16_t rc = x.run(); rc != kOk) return rc;
        if (x.length() != piece) return kFailed;
        remaining -= piece;
        index += piece / 2;
        entries += piece / 2;
    }
    return kOk;
}

int16_t read_selected_scan_time(uint16_t handle, uint32_t selector, PmcScanTime* scan_time) {
    return pmc_front(handle, [&](LibHandle* h) {
        return run_seq_request(h, SeqRequest::ReadSelectedScanTime, 0, selector, 0, scan_time);
    });
}

int16_t run_window_command_179(uint16_t handle) {
    return pmc_front(handle, [&](LibHandle* h) { return run_seq_request(h, SeqRequest::Command179, 0, 0, 0, nullptr); });
}

}  // namespace pmc

namespace {

int16_t seq_front(uint16_t handle, pmc::SeqRequest which, uint32_t id, uint32_t a, uint32_t b, void* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::run_seq_request(h, which, id, a, b, record); });
}

}  // namespace

extern "C" {

using pmc::SeqRequest;

int16_t pmc_read_seq_object_size(uint16_t handle, uint32_t id, uint32_t* size) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_seq_object_size(h, id, size); });
}
int16_t pmc_read_seq_program_object(uint16_t handle, uint32_t id, uint32_t offset, uint32_t length, uint8_t* buffer) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::read_seq_program_object(h, id, offset, length, buffer); });
}
int16_t pmc_start_end_process(uint16_t handle, uint32_t id) {
    return seq_front(handle, SeqRequest::StartEndProcess, id, 0, 0, nullptr);
}
int16_t pmc_abort_end_process(uint16_t handle, uint32_t id) {
    return seq_front(handle, SeqRequest::AbortEndProcess, id, 0, 0, nullptr);
}
int16_t pmc_read_end_process_status(uint16_t handle, uint32_t id, SeqEndProcessStatus* status) {
    return seq_front(handle, SeqRequest::ReadEndProcessStatus, id, 0, 0, status);
}
int16_t pmc_resume_end_process(uint16_t handle, uint32_t id) {
    return seq_front(handle, SeqRequest::ResumeEndProcess, id, 0, 0, nullptr);
}
int16_t pmc_insert_seq_program_space(uint16_t handle, uint32_t id, uint32_t offset, uint32_t size) {
    return seq_front(handle, SeqRequest::InsertSpace, id, offset, size, nullptr);
}
int16_t pmc_write_seq_program_object(uint16_t handle, uint32_t id, uint32_t offset, uint32_t length,
                                     const uint8_t* data, uint8_t flag) {
    return pmc::pmc_front(
        handle, [&](LibHandle* h) { return pmc::write_seq_program_object(h, id, offset, length, data, flag); });
}
int16_t pmc_delete_seq_program_object(uint16_t handle, uint32_t id, uint32_t offset, uint32_t size) {
    return seq_front(handle, SeqRequest::DeleteObject, id, offset, size, nullptr);
}
int16_t pmc_restore_seq_program_edit(uint16_t handle, uint32_t id) {
    return seq_front(handle, SeqRequest::RestoreEdit, id, 0, 0, nullptr);
}

int16_t pmc_read_seq_program_type(uint16_t handle, SeqProgramType* type) {
    return seq_front(handle, SeqRequest::ReadType, 0, 0, 0, type);
}
int16_t pmc_read_seq_program_config(uint16_t handle, SeqProgramConfig* config) {
    return seq_front(handle, SeqRequest::ReadConfig, 0, 0, 0, config);
}
int16_t pmc_run_seq_program(uint16_t handle) { return seq_front(handle, SeqRequest::Run, 0, 0, 0, nullptr); }
int16_t pmc_stop_seq_program(uint16_t handle) { return seq_front(handle, SeqRequest::Stop, 0, 0, 0, nullptr); }
int16_t pmc_read_seq_program_status(uint16_t handle, uint8_t* status) {
    return seq_front(handle, SeqRequest::ReadStatus, 0, 0, 0, status);
}
int16_t pmc_is_seq_program_available(uint16_t handle, uint8_t* available) {
    return seq_front(handle, SeqRequest::IsAvailable, 0, 0, 0, available);
}
int16_t pmc_read_scan_time(uint16_t handle, PmcScanTime* scan_time) {
    return seq_front(handle, SeqRequest::ReadScanTime, 0, 0, 0, scan_time);
}
int16_t pmc_read_performance_information(uint16_t handle, PmcPerformanceEntry* entries, int32_t* count) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_performance_information(h, entries, count); });
}
int16_t pmc_read_seq_program_size(uint16_t handle, SeqProgramSize* size) {
    return seq_front(handle, SeqRequest::ReadSize, 0, 0, 0, size);
}
int16_t pmc_read_seq_program_and_memory_type(uint16_t handle, SeqProgramAndMemoryType* type) {
    return seq_front(handle, SeqRequest::ReadProgramAndMemoryType, 0, 0, 0, type);
}
int16_t pmc_start_list_subprogram(uint16_t handle, uint32_t list_id, uint32_t option, uint32_t program_id,
                                  uint32_t symbols_id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::start_list_subprogram(h, list_id, option, program_id, symbols_id);
    });
}
int16_t pmc_get_splist_status(uint16_t handle, uint32_t list_id, uint32_t* status) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_splist_status(h, list_id, status); });
}
int16_t pmc_get_subprogram_list(uint16_t handle, uint32_t list_id, uint32_t first, int32_t count, uint16_t* entries) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::get_subprogram_list(h, list_id, first, count, entries); });
}

}  // extern "C"
