#include "src/programs/services.h"

#include <algorithm>
#include <cstring>

#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/folders.h"
#include "src/programs/names.h"

namespace programs {
namespace {

constexpr uint16_t kCmdLock = 0x211B;
constexpr uint16_t kCmdUnlock = 0x211C;
constexpr uint16_t kCmdLockEntry = 0x211D;
constexpr uint16_t kCmdProcessingByPath = 0x211E;
constexpr uint16_t kCmdCheckSum = 0x20B2;
constexpr uint16_t kCmdCardMount = 0x2104;
constexpr uint16_t kCmdCardUnmount = 0x2103;
constexpr uint16_t kCmdProcessingTimes = 0x1020;
constexpr uint16_t kCmdProcessingNames = 0x10AE;
constexpr uint16_t kCmdScheduleWrite = 0x10B9;
constexpr uint16_t kCmdScheduleRead = 0x10B8;
constexpr uint16_t kCmdScheduleInfo = 0x10BA;
constexpr uint16_t kCmdRestart = 0x21A3;
constexpr uint16_t kCmdMerge = 0x214A;

constexpr uint8_t kFlagOption64 = 0x40;
constexpr uint8_t kFlagsExecutionLock = 0xC0;
constexpr uint8_t kFlagBusyResend = 0x80;
constexpr uint16_t kDetailBadNumber = 1;
constexpr uint16_t kDetailBusy = 1;
constexpr int16_t kResultBusy = 12;
constexpr uint32_t kLastProcessingEntry = 9;
// A text of a request travels in one mailbox payload.
constexpr uint32_t kCheckSumTextMax = 4096;

int16_t plain_request(LibHandle* h, uint16_t cls, uint16_t command) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(cls, command);
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t lock_request(LibHandle* h, uint16_t command, const char* path, uint8_t flags) {
    uint8_t buffer[kEntryPathField];
    const TextPart part{path, kEntryPathField};
    const FolderCall call{1, command, {0, 0, 0}, flags, Remap::None};
    return folder_request(h, call, &part, 1, buffer, sizeof buffer);
}

uint8_t legacy(const LibHandle* h) { return h->cLegacyResultFlag != 0 ? kFlagLegacy : 0; }

int16_t lock_by_number(LibHandle* h, uint32_t number, int16_t (*operation)(LibHandle*, const char*)) {
    frame::reset_call_context(h);
    if (number == 0 || number >= program_number_limit(h)) {
        h->DetailError.wNumber = kDetailBadNumber;
        return frame::kBadData;
    }
    char name[kProgramNameBytes];
    LegacyScope scope(h);
    return operation(h, format_program_name(number, name));
}

int16_t schedule_request(LibHandle* h, uint16_t command, uint16_t first, uint16_t last, uint16_t bytes, void* data,
                         bool sends) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(0, command, first, last, frame::kPayloadBytes, sends ? bytes : 0u);
    return frame::exchange_request(h, &r, data, bytes);
}

}  // namespace

int16_t set_folder_program_lock(LibHandle* h, const char* path) {
    return lock_request(h, kCmdLock, path, static_cast<uint8_t>(legacy(h) | (h->cLibOpt64 != 0 ? kFlagOption64 : 0)));
}

int16_t reset_folder_program_lock(LibHandle* h, const char* path) {
    return lock_request(h, kCmdUnlock, path, legacy(h));
}

int16_t lock_program_for_execution(LibHandle* h, const char* path) {
    return lock_request(h, kCmdLock, path, kFlagsExecutionLock);
}

int16_t read_folder_program_lock_status(LibHandle* h, uint32_t* count, uint8_t* entries) {
    frame::reset_call_context(h);
    if (*count == 0) return frame::kBadLength;
    if (dt::read_dt_pglock_status(h->cLegacyResultFlag, entries, count, h) == 0) return frame::kOk;
    const uint32_t n = std::min(*count, kLockEntries);
    *count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* slot = entries + kLockEntryBytes * i;
        uint8_t answer[kLockEntryBytes] = {};
        frame::MailboxRequest r = frame::make_request(1, kCmdLockEntry, i, 0, 0, 0, legacy(h));
        const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
        // An entry larger than its slot, or one without its end, is not a
        // lock entry this library can hand on.
        if (result == frame::kControllerData) return result;
        if (result != frame::kOk) break;
        if (std::memchr(answer, 0, sizeof answer) == nullptr) return frame::kControllerData;
        std::memcpy(slot, answer, sizeof answer);
        ++*count;
    }
    return frame::kOk;
}

int16_t lock_program_by_number(LibHandle* h, uint32_t number) {
    return lock_by_number(h, number, set_folder_program_lock);
}

int16_t unlock_program_by_number(LibHandle* h, uint32_t number) {
    return lock_by_number(h, number, reset_folder_program_lock);
}

int16_t read_program_lock_numbers(LibHandle* h, uint32_t* count, uint32_t* numbers) {
    uint8_t local[kLockEntries * kLockEntryBytes] = {};
    int16_t result;
    {
        LegacyScope scope(h);
        result = read_folder_program_lock_status(h, count, local);
    }
    if (result != frame::kOk) return result;
    for (uint32_t i = 0; i < *count; ++i) {
        uint8_t* slot = local + kLockEntryBytes * i;
        slot[kLockEntryBytes - 1] = 0;
        numbers[i] = parse_program_name(reinterpret_cast<const char*>(slot));
    }
    return frame::kOk;
}

int16_t set_check_sum_data(LibHandle* h, uint16_t kind, const char* text) {
    frame::reset_call_context(h);
    const size_t n = strnlen(text, kCheckSumTextMax);
    if (n >= kCheckSumTextMax) return frame::kBadLength;
    frame::MailboxRequest r = frame::make_request(1, kCmdCheckSum, kind, 0, frame::kPayloadBytes4, static_cast<uint32_t>(n + 1));
    uint8_t buffer[kCheckSumTextMax];
    std::memcpy(buffer, text, n + 1);
    return frame::exchange_request(h, &r, buffer, static_cast<uint32_t>(n + 1));
}

int16_t mount_memory_card(LibHandle* h) { return plain_request(h, 1, kCmdCardMount); }
int16_t unmount_memory_card(LibHandle* h) { return plain_request(h, 1, kCmdCardUnmount); }

int16_t read_memory_card_mount(LibHandle* h, uint8_t* mounted) {
    frame::reset_call_context(h);
    uint8_t state = 0;
    if (dt::read_dt_mcard_mount(&state, h) != 0) return frame::kControllerData;
    *mounted = state;
    return frame::kOk;
}

int16_t read_processing_times(LibHandle* h, uint32_t* count, uint8_t* records) {
    frame::reset_call_context(h);
    if (*count < kProcessingTimeEntries) return frame::kBadLength;
    frame::MailboxRequest r = frame::make_request(0, kCmdProcessingTimes, 0, kLastProcessingEntry);
    uint32_t words[kProcessingTimeEntries * 4] = {};
    const int16_t result = frame::exchange_request(h, &r, words, sizeof words);
    if (result != frame::kOk) return result;
    const uint32_t n = frame::payload_bytes(r.wType, r.wCount) / 16;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* o = records + kProcessingTimeRecordBytes * i;
        const uint32_t* w = words + 4 * i;
        const uint16_t t[4] = {static_cast<uint16_t>(w[1]), static_cast<uint16_t>(w[2]), static_cast<uint16_t>(w[3]),
                               0};
        std::memcpy(o, &w[0], 4);
        std::memcpy(o + 4, t, sizeof t);
    }
    *count = n;
    return frame::kOk;
}

int16_t read_processing_time_names(LibHandle* h, uint32_t* count, uint8_t* records) {
    frame::reset_call_context(h);
    if (*count < kProcessingTimeEntries) return frame::kBadLength;
    frame::MailboxRequest r = frame::make_request(0, kCmdProcessingNames, 0, kLastProcessingEntry);
    uint8_t answer[kProcessingTimeEntries * kProcessingNameRecordBytes] = {};
    const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
    if (result != frame::kOk) return result;
    const uint32_t n = frame::payload_bytes(r.wType, r.wCount) / kProcessingNameRecordBytes;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = answer + kProcessingNameRecordBytes * i;
        uint8_t* o = records + kProcessingNameRecordBytes * i;
        std::memcpy(o, e, 36);
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = load_be16(e + 36 + 2 * k);
            std::memcpy(o + 36 + 2 * k, &v, 2);
        }
    }
    *count = n;
    return frame::kOk;
}

int16_t read_processing_time_by_path(LibHandle* h, uint8_t* path_field, uint16_t out[3]) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, kCmdProcessingByPath, 0, 0, frame::kPayloadBytes4, kProcessingPathField);
    const int16_t result = frame::exchange_request(h, &r, path_field, kProcessingPathField);
    if (result != frame::kOk) return result;
    if (frame::payload_bytes(r.wType, r.wCount) < 6) return frame::kControllerData;
    for (int k = 0; k < 3; ++k) out[k] = load_be16(path_field + 2 * k);
    return frame::kOk;
}

int16_t write_schedule_data(LibHandle* h, uint16_t first, uint16_t last, uint16_t bytes, const void* data) {
    uint8_t buffer[kScheduleBatch * kScheduleEntryBytes];
    if (bytes > sizeof buffer) return frame::kBadLength;
    std::memcpy(buffer, data, bytes);
    return schedule_request(h, kCmdScheduleWrite, first, last, bytes, buffer, true);
}

int16_t read_schedule_data(LibHandle* h, uint16_t first, uint16_t last, uint16_t bytes, void* data) {
    return schedule_request(h, kCmdScheduleRead, first, last, bytes, data, false);
}

int16_t read_schedule_info(LibHandle* h, uint16_t bytes, uint8_t* buffer) {
    frame::reset_call_context(h);
    std::memset(buffer, 0, bytes);
    frame::MailboxRequest r = frame::make_request(0, kCmdScheduleInfo, 0, 0, frame::kPayloadBytes, bytes);
    return frame::exchange_request(h, &r, buffer, bytes);
}

int16_t confirm_program_restart(LibHandle* h, uint16_t mode) {
    frame::reset_call_context(h);
    if (mode > 1) return frame::kBadNumber;
    uint16_t state = 0;
    if (dt::read_dt_path_h2_t164(&state, h, frame::get_path_index(h)) != 0) return frame::kControllerData;
    if (state == 0) return 9;
    if (state == 1) return 13;
    frame::MailboxRequest r = frame::make_request(1, kCmdRestart, mode, 0, frame::kPayloadU32, 0);
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t merge_folder_programs(LibHandle* h, uint16_t mode, const char* first, uint32_t second_arg,
                              uint32_t third_arg, const char* second) {
    frame::reset_call_context(h);
    for (const char* p : {first, second}) {
        const int16_t checked = check_caller_text(p, kMergeHalfField, TextRule::Path);
        if (checked != frame::kOk) return checked;
    }
    uint8_t payload[2 * kMergeHalfField];
    int16_t result;
    do {
        // The exchange leaves the answer in the payload: lay it out anew.
        put_text_field(payload, kMergeHalfField, first);
        put_text_field(payload + kMergeHalfField, kMergeHalfField, second);
        frame::MailboxRequest r =
            frame::make_request(1, kCmdMerge, mode, second_arg, frame::kPayloadBytes, sizeof payload, kFlagBusyResend);
        r.dwArg3 = third_arg;
        result = frame::exchange_request(h, &r, payload, sizeof payload);
    } while (result == kResultBusy && h->DetailError.wNumber == kDetailBusy);
    return result;
}

int16_t refuse_buff(LibHandle*, uint16_t*) { return frame::kNotAvailable; }

}  // namespace programs
