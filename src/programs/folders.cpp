#include "src/programs/folders.h"

#include <algorithm>
#include <cstring>

#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace programs {
namespace {

constexpr uint16_t kCmdDrives = 0x2074;
constexpr uint16_t kCmdDriveInfo = 0x2075;
constexpr uint16_t kCmdReadCurrent = 0x2076;
constexpr uint16_t kCmdWriteCurrent = 0x2077;
constexpr uint16_t kCmdSubfolders = 0x2078;
constexpr uint16_t kCmdEntries = 0x2079;
constexpr uint16_t kCmdProgramInfo = 0x20FB;
constexpr uint16_t kCmdProtection = 0x20FC;
constexpr uint16_t kCmdEntryCounts = 0x208A;
constexpr uint16_t kCmdAdd = 0x207A;
constexpr uint16_t kCmdAddBgedt = 0x212B;
constexpr uint16_t kCmdDelete = 0x207B;
constexpr uint16_t kCmdRename = 0x2080;
constexpr uint16_t kCmdReadMain = 0x208B;
constexpr uint16_t kCmdSelectMain = 0x2081;
constexpr uint16_t kCmdCondense = 0x2082;
constexpr uint16_t kCmdAttributes = 0x2083;
constexpr uint16_t kCmdCopy = 0x2094;
constexpr uint16_t kCmdMove = 0x2095;
constexpr uint16_t kCmdDncSet = 0x10B4;
constexpr uint16_t kCmdDncSet2 = 0x10C0;
constexpr uint16_t kCmdDncRead = 0x10B5;
constexpr uint16_t kCmdEmbeddedInfo = 0x214E;

constexpr uint32_t kSubdirEntryBytes = 40;
constexpr uint32_t kFolderEntryBytes = 128;
constexpr uint32_t kDefaultListValue = 4;
constexpr uint32_t kDncNameMax = kDncNameField - 1;
constexpr uint32_t kListAnswerBytes = kSubdirBatch * kSubdirEntryBytes;
static_assert(kListAnswerBytes >= kEntryBatch * kFolderEntryBytes && kListAnswerBytes >= kDirPathField);

// Results and DetailError numbers of failed entry operations, by the
// controller's answer status, for add, delete, rename, condense and copy or
// move. A cell that keeps the exchange's result has kKeep.
constexpr int16_t kKeep = 0x7FFF;
struct RemapCell {
    int16_t result;
    int16_t detail;  // -1: none written
};
struct RemapRow {
    uint16_t statuses[2];
    RemapCell cells[5];
};
constexpr RemapCell k(int16_t result, int16_t detail = -1) { return {result, detail}; }
constexpr RemapCell kept{kKeep, -1};
constexpr RemapRow kRemapRows[] = {
    {{9, 22}, {k(3), k(5), k(5, 1), k(5, 2), k(5, 1)}},
    {{11, 11}, {k(7), k(7), k(7), k(7), k(7)}},
    {{15, 15}, {k(8), kept, kept, kept, k(8)}},
    {{17, 17}, {k(-1), k(-1), k(-1, 2), k(13), k(-1)}},
    {{19, 19}, {k(12), k(-1), k(-1, 4), k(-1), k(12)}},
    {{26, 26}, {k(5, 4), kept, k(5, 2), kept, k(5, 14)}},
    {{30, 30}, {k(5, 3), kept, kept, kept, k(5, 13)}},
    {{31, 31}, {k(-1), k(-1), k(-1, 7), k(5, 3), k(5, 15)}},
    {{33, 33}, {k(-1), k(-1), k(-1), k(13), k(-1)}},
};

uint32_t widen(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

uint8_t legacy_flags(const LibHandle* h) { return h->cLegacyResultFlag != 0 ? kFlagLegacy : 0; }

int16_t path_request(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, const char* path, uint32_t field,
                     Remap remap = Remap::None, uint8_t flags = 0) {
    uint8_t buffer[kCopyPathField];
    const TextPart part{path, field};
    const FolderCall call{1, command, {a1, a2, 0}, flags, remap};
    return folder_request(h, call, &part, 1, buffer, field);
}

int16_t entry_request(LibHandle* h, uint16_t command, Remap remap, const char* path) {
    return path_request(h, command, 0, 0, path, kEntryPathField, remap, legacy_flags(h));
}

// Copies a path answered by the controller into a caller's buffer of 256
// bytes; the path must end inside both the answer and the buffer.
int16_t copy_answered_path(const uint8_t* answer, uint32_t answered, char* path) {
    const uint32_t limit = std::min(answered, kCallerPathBytes);
    const void* nul = std::memchr(answer, 0, limit);
    if (nul == nullptr) return frame::kControllerData;
    std::memcpy(path, answer, static_cast<size_t>(static_cast<const uint8_t*>(nul) - answer) + 1);
    return frame::kOk;
}

int16_t copy_or_move(LibHandle* h, uint16_t command, const char* source, const char* destination) {
    uint8_t buffer[2 * kCopyPathField];
    const TextPart parts[2] = {{destination, kCopyPathField}, {source, kCopyPathField}};
    const FolderCall call{1, command, {0, 0, 0}, legacy_flags(h), Remap::CopyMove};
    return folder_request(h, call, parts, 2, buffer, sizeof buffer);
}

int16_t dnc_set(LibHandle* h, uint16_t command, uint32_t a1, const char* name) {
    uint8_t buffer[kDncNameField];
    const TextPart part{name, kDncNameField, TextRule::Path, true};
    const FolderCall call{0, command, {a1, 0, 0}, 0, Remap::None};
    return folder_request(h, call, &part, 1, buffer, sizeof buffer);
}

int16_t drive_words(LibHandle* h, uint16_t command, const char* drive, int16_t kind, uint8_t* answer,
                    uint32_t needed) {
    uint8_t buffer[64];
    const TextPart part{drive, kDriveNameField};
    const FolderCall call{1, command, {widen(kind), 0, 0}, 0, Remap::None};
    uint32_t answered = 0;
    const int16_t result = folder_request(h, call, &part, 1, buffer, sizeof buffer, &answered);
    if (result != frame::kOk) return result;
    if (answered < needed) return frame::kControllerData;
    std::memcpy(answer, buffer, needed);
    return frame::kOk;
}

// The two folder lists: requests of at most `batch` entries of
// `entry_bytes` from `start` on, each entry handed to `convert` with its
// place; an answer shorter than asked ends the list, "no more" after at
// least one entry is its normal end.
template <typename Convert>
int16_t read_folder_list(LibHandle* h, uint16_t command, const char* folder, uint32_t start, uint32_t a3,
                         uint32_t batch, uint32_t entry_bytes, uint32_t* count, Convert convert) {
    uint32_t wanted = *count;
    *count = 0;
    int16_t result = frame::kOk;
    while (wanted > 0) {
        const uint32_t ask = std::min(wanted, batch);
        uint8_t buffer[kListAnswerBytes];
        const TextPart part{folder, kDirPathField};
        const FolderCall call{1, command, {ask, start, a3}, 0, Remap::None};
        uint32_t answered = 0;
        result = folder_request(h, call, &part, 1, buffer, sizeof buffer, &answered);
        if (result != frame::kOk) break;
        const uint32_t n = answered / entry_bytes;
        if (n > ask) return frame::kControllerData;
        for (uint32_t i = 0; i < n; ++i) convert(buffer + entry_bytes * i, (*count)++);
        wanted -= n;
        if (n < ask) break;
        start += n;
    }
    if (result == frame::kBadNumber && *count > 0) return frame::kOk;
    return result;
}

}  // namespace

int16_t remap_legacy_result(LibHandle* h, Remap remap, uint16_t answer_status, int16_t result) {
    h->DetailError.wNumber = 0;
    if (remap == Remap::None) return result;
    const int column = static_cast<int>(remap) - 1;
    for (const RemapRow& row : kRemapRows) {
        if (row.statuses[0] != answer_status && row.statuses[1] != answer_status) continue;
        const RemapCell& cell = row.cells[column];
        if (cell.result == kKeep) return result;
        if (cell.detail >= 0) h->DetailError.wNumber = static_cast<uint16_t>(cell.detail);
        return cell.result;
    }
    return result;
}

int16_t folder_request(LibHandle* h, const FolderCall& call, const TextPart* parts, int part_count, uint8_t* buffer,
                       uint32_t capacity, uint32_t* answered) {
    frame::reset_call_context(h);
    uint32_t bytes = 0;
    for (int i = 0; i < part_count; ++i) {
        const TextPart& p = parts[i];
        if (!(p.text == nullptr && p.may_be_null)) {
            const int16_t checked = check_caller_text(p.text, p.field, p.rule);
            if (checked != frame::kOk) return checked;
        }
        put_text_field(buffer + bytes, p.field, p.text);
        bytes += p.field;
    }
    frame::MailboxRequest r{};
    r.wClass = call.cls;
    r.wCommand = call.command;
    r.dwArg1 = call.args[0];
    r.dwArg2 = call.args[1];
    r.dwArg3 = call.args[2];
    r.wType = frame::kPayloadBytes4;
    r.wCount = static_cast<int16_t>(bytes);
    r.cFlags = call.flags;
    const int16_t result = frame::exchange_request(h, &r, buffer, capacity);
    if (answered != nullptr) *answered = result == frame::kOk ? frame::payload_bytes(r.wType, r.wCount) : 0;
    if (result != frame::kOk && call.remap != Remap::None && h->cLegacyResultFlag != 0)
        return remap_legacy_result(h, call.remap, r.wAnswerStatus, result);
    return result;
}

int16_t read_path_type_code(LibHandle* h, uint16_t* code) {
    frame::reset_call_context(h);
    *code = frame::get_path_kind_code(h);
    return frame::kOk;
}

int16_t read_folder_drives(LibHandle* h, uint32_t* count, uint8_t* entries) {
    *count = 0;
    while (true) {
        // One drive past the record's room is asked for only to learn that
        // the list ends there.
        uint8_t spare[kDriveBytes];
        uint8_t* into = *count < kMaxDrives ? entries + kDriveBytes * *count : spare;
        const FolderCall call{1, kCmdDrives, {*count, 0, 0}, 0, Remap::None};
        const int16_t result = folder_request(h, call, nullptr, 0, into, kDriveBytes);
        if (result == frame::kBadNumber) return frame::kOk;
        if (result != frame::kOk) return result;
        if (*count == kMaxDrives) return frame::kControllerData;
        ++*count;
    }
}

int16_t read_folder_drive_info(LibHandle* h, const char* drive, int16_t kind, uint32_t words[4]) {
    uint8_t a[20];
    const int16_t result = drive_words(h, kCmdDriveInfo, drive, kind, a, sizeof a);
    if (result != frame::kOk) return result;
    words[0] = load_be32(a + 8);
    words[1] = load_be32(a + 4);
    words[2] = load_be32(a + 16);
    words[3] = load_be32(a + 12);
    return frame::kOk;
}

int16_t read_embedded_folder_info(LibHandle* h, const char* drive, int16_t kind, uint32_t words[2]) {
    uint8_t a[12];
    const int16_t result = drive_words(h, kCmdEmbeddedInfo, drive, kind, a, sizeof a);
    if (result != frame::kOk) return result;
    words[0] = load_be32(a + 8);
    words[1] = load_be32(a + 4);
    return frame::kOk;
}

int16_t read_current_folder(LibHandle* h, int16_t kind, char* path) {
    uint8_t buffer[kCallerPathBytes];
    const FolderCall call{1, kCmdReadCurrent, {widen(kind), 0, 0}, 0, Remap::None};
    uint32_t answered = 0;
    const int16_t result = folder_request(h, call, nullptr, 0, buffer, sizeof buffer, &answered);
    if (result != frame::kOk) return result;
    return copy_answered_path(buffer, answered, path);
}

int16_t write_current_folder(LibHandle* h, int16_t kind, const char* path) {
    return path_request(h, kCmdWriteCurrent, widen(kind), 0, path, kDirPathField);
}

int16_t read_subfolders(LibHandle* h, const char* folder, uint32_t start, uint32_t* count, CncFolderSubdirEntry* out) {
    if (*count == 0) return frame::kBadLength;
    return read_folder_list(h, kCmdSubfolders, folder, start, 0, kSubdirBatch, kSubdirEntryBytes, count,
                            [&](const uint8_t* e, uint32_t i) {
                                out[i].dwWord = load_be32(e);
                                std::memcpy(out[i].szName, e + 4, sizeof out[i].szName);
                            });
}

int16_t read_folder_entries(LibHandle* h, const char* folder, uint32_t start, int16_t selector, uint16_t value,
                            uint32_t* count, CncFolderEntry* out) {
    if (*count == 0) return frame::kBadLength;
    if (selector != 0 && selector != 1) {
        *count = 0;
        return frame::kBadAttribute;
    }
    const uint32_t a3 = selector == 0 ? kDefaultListValue : value;
    return read_folder_list(h, kCmdEntries, folder, start, a3, kEntryBatch, kFolderEntryBytes, count,
                            [&](const uint8_t* e, uint32_t i) {
                                CncFolderEntry& o = out[i];
                                o.wKind = load_be16(e);
                                for (int w = 0; w < 6; ++w) o.wWords[w] = load_be16(e + 2 + 2 * w);
                                o.dwWord20 = load_be32(e + 20);
                                o.dwWord24 = load_be32(e + 24);
                                std::memcpy(o.szName, e + 28, sizeof o.szName);
                                std::memcpy(o.szText, e + 64, sizeof o.szText);
                                std::memcpy(o.szText2, e + 116, sizeof o.szText2);
                                if (o.wKind == 1) pad_name_for_caller(h, o.szName, sizeof o.szName);
                            });
}

int16_t read_folder_program_info(LibHandle* h, const char* path, int16_t selector, uint16_t value,
                                 CncFolderProgramInfo* out) {
    if (selector != 0 && selector != 1) return frame::kBadAttribute;
    uint8_t buffer[kFolderEntryBytes > kDirPathField ? kFolderEntryBytes : kDirPathField];
    const TextPart part{path, kDirPathField};
    const FolderCall call{1, kCmdProgramInfo, {selector == 0 ? kDefaultListValue : value, 0, 0}, 0, Remap::None};
    uint32_t answered = 0;
    const int16_t result = folder_request(h, call, &part, 1, buffer, sizeof buffer, &answered);
    if (result != frame::kOk) return result;
    if (answered < kFolderEntryBytes) return frame::kControllerData;
    for (int w = 0; w < 6; ++w) out->wWords[w] = load_be16(buffer + 2 + 2 * w);
    out->dwWord12 = load_be32(buffer + 20);
    out->dwWord16 = load_be32(buffer + 24);
    std::memcpy(out->szText, buffer + 64, sizeof out->szText);
    std::memcpy(out->szText2, buffer + 116, sizeof out->szText2);
    return frame::kOk;
}

int16_t read_folder_protection(LibHandle* h, const char* folder, int16_t kind, uint16_t words[4]) {
    uint8_t buffer[kDirPathField];
    // Only kind 0 names a folder; the others send zeros.
    const TextPart part{kind == 0 ? folder : nullptr, kDirPathField, TextRule::Path, true};
    const FolderCall call{1, kCmdProtection, {widen(kind), 0, 0}, 0, Remap::None};
    uint32_t answered = 0;
    const int16_t result = folder_request(h, call, &part, 1, buffer, sizeof buffer, &answered);
    if (result != frame::kOk) return result;
    if (answered < 14) return frame::kControllerData;
    words[0] = load_be16(buffer + 4);
    words[1] = load_be16(buffer + 0);
    words[2] = load_be16(buffer + 8);
    words[3] = load_be16(buffer + 12);
    return frame::kOk;
}

int16_t read_folder_entry_counts(LibHandle* h, const char* folder, uint32_t* first, uint32_t* second) {
    uint8_t buffer[kDirPathField];
    const TextPart part{folder, kDirPathField};
    const FolderCall call{1, kCmdEntryCounts, {0, 0, 0}, 0, Remap::None};
    uint32_t answered = 0;
    const int16_t result = folder_request(h, call, &part, 1, buffer, sizeof buffer, &answered);
    if (result != frame::kOk) return result;
    if (answered < 8) return frame::kControllerData;
    *first = load_be32(buffer);
    *second = load_be32(buffer + 4);
    return frame::kOk;
}

int16_t add_folder_entry(LibHandle* h, const char* path) { return entry_request(h, kCmdAdd, Remap::Add, path); }
int16_t add_folder_entry_bgedt(LibHandle* h, const char* path) {
    return entry_request(h, kCmdAddBgedt, Remap::Add, path);
}
int16_t delete_folder_entry(LibHandle* h, const char* path) {
    return entry_request(h, kCmdDelete, Remap::Delete, path);
}
int16_t select_main_program(LibHandle* h, const char* path) {
    return path_request(h, kCmdSelectMain, 0, 0, path, kEntryPathField);
}

int16_t rename_folder_entry(LibHandle* h, const char* path, const char* new_name) {
    uint8_t buffer[kNewNameField + kEntryPathField];
    const TextPart parts[2] = {{new_name, kNewNameField, TextRule::Name}, {path, kEntryPathField}};
    const FolderCall call{1, kCmdRename, {0, 0, 0}, legacy_flags(h), Remap::Rename};
    return folder_request(h, call, parts, 2, buffer, sizeof buffer);
}

int16_t read_main_program_path(LibHandle* h, char* path) {
    uint8_t buffer[kCallerPathBytes];
    const FolderCall call{1, kCmdReadMain, {0, 0, 0}, 0, Remap::None};
    uint32_t answered = 0;
    int16_t result = folder_request(h, call, nullptr, 0, buffer, sizeof buffer, &answered);
    if (result != frame::kOk) return result;
    result = copy_answered_path(buffer, answered, path);
    if (result == frame::kOk) pad_path_for_caller(h, path, kCallerPathBytes);
    return result;
}

int16_t condense_folder_program(LibHandle* h, const char* path) {
    uint8_t buffer[kEntryPathField];
    const TextPart part{path, kEntryPathField, TextRule::Path, true};
    const FolderCall call{1, kCmdCondense, {path == nullptr ? 1u : 0u, 0, 0}, legacy_flags(h), Remap::Condense};
    return folder_request(h, call, &part, 1, buffer, sizeof buffer);
}

int16_t write_folder_entry_attributes(LibHandle* h, const char* path, uint32_t first, uint32_t second) {
    return path_request(h, kCmdAttributes, second, first, path, kEntryPathField);
}

int16_t copy_folder_entry(LibHandle* h, const char* source, const char* destination) {
    return copy_or_move(h, kCmdCopy, source, destination);
}
int16_t move_folder_entry(LibHandle* h, const char* source, const char* destination) {
    return copy_or_move(h, kCmdMove, source, destination);
}

int16_t set_dnc_folder_program(LibHandle* h, const char* name) { return dnc_set(h, kCmdDncSet, 0, name); }
int16_t set_dnc_folder_program2(LibHandle* h, const char* name, int16_t value) {
    return dnc_set(h, kCmdDncSet2, widen(value), name);
}

int16_t read_dnc_folder_program(LibHandle* h, char* name) {
    uint8_t buffer[kDncNameField];
    const FolderCall call{0, kCmdDncRead, {0, 0, 0}, 0, Remap::None};
    uint32_t answered = 0;
    const int16_t result = folder_request(h, call, nullptr, 0, buffer, sizeof buffer, &answered);
    if (result != frame::kOk) return result;
    std::memset(name, 0, kDncNameField);
    std::memcpy(name, buffer, strnlen(reinterpret_cast<const char*>(buffer), std::min(answered, kDncNameMax)));
    return frame::kOk;
}

}  // namespace programs
