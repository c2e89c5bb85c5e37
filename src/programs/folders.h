// Program data folders: drives, folders, entries and the entry operations,
// with the result mapping the number-based program functions rely on.
#pragma once

#include <cstdint>

#include "nclink_programs.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/programs/names.h"

namespace programs {

// Payload fields of the folder requests.
constexpr uint32_t kDirPathField = 212;
constexpr uint32_t kEntryPathField = 244;
constexpr uint32_t kCopyPathField = 256;
constexpr uint32_t kNewNameField = 32;
constexpr uint32_t kDriveNameField = 9;
constexpr uint32_t kDncNameField = 20;
constexpr uint32_t kCallerPathBytes = 256;  // buffers the library fills
constexpr uint32_t kMaxDrives = 16;
constexpr uint32_t kDriveBytes = 12;
constexpr uint32_t kSubdirBatch = 24;
constexpr uint32_t kEntryBatch = 7;
constexpr uint32_t kSubdirCallBatch = 72;
constexpr uint32_t kEntryCallBatch = 24;
constexpr uint8_t kFlagLegacy = 0x20;

// Which column of the legacy result mapping an entry operation uses.
enum class Remap : uint8_t { None, Add, Delete, Rename, Condense, CopyMove };

// Sets the handle's LegacyResultFlag for the folder operation a number-based
// function runs, and clears it however that operation ends.
class LegacyScope {
   public:
    explicit LegacyScope(LibHandle* h) : h_(h) { h_->cLegacyResultFlag = 1; }
    ~LegacyScope() { h_->cLegacyResultFlag = 0; }
    LegacyScope(const LegacyScope&) = delete;
    LegacyScope& operator=(const LegacyScope&) = delete;

   private:
    LibHandle* h_;
};

// One caller text of a request payload: copied into `field` bytes after the
// caller-text check; a null text is sent as zeros only where `may_be_null`.
struct TextPart {
    const char* text;
    uint32_t field;
    TextRule rule = TextRule::Path;
    bool may_be_null = false;
};

struct FolderCall {
    uint16_t cls;
    uint16_t command;
    uint32_t args[3];
    uint8_t flags;
    Remap remap;
};

// The common road of every folder request: checks and lays out the texts
// (type 4 bytes) in `buffer`, exchanges, applies the legacy result mapping
// and gives the answer's byte count through `answered`.
int16_t folder_request(LibHandle* h, const FolderCall& call, const TextPart* parts, int part_count, uint8_t* buffer,
                       uint32_t capacity, uint32_t* answered = nullptr);
// The legacy result of a failed entry operation (DetailError as it writes it).
int16_t remap_legacy_result(LibHandle* h, Remap remap, uint16_t answer_status, int16_t result);

int16_t read_path_type_code(LibHandle* h, uint16_t* code);
int16_t read_folder_drives(LibHandle* h, uint32_t* count, uint8_t* entries);
int16_t read_folder_drive_info(LibHandle* h, const char* drive, int16_t kind, uint32_t words[4]);
int16_t read_current_folder(LibHandle* h, int16_t kind, char* path);
int16_t write_current_folder(LibHandle* h, int16_t kind, const char* path);
int16_t read_subfolders(LibHandle* h, const char* folder, uint32_t start, uint32_t* count, CncFolderSubdirEntry* out);
int16_t read_folder_entries(LibHandle* h, const char* folder, uint32_t start, int16_t selector, uint16_t value,
                            uint32_t* count, CncFolderEntry* out);
int16_t read_folder_program_info(LibHandle* h, const char* path, int16_t selector, uint16_t value,
                                 CncFolderProgramInfo* out);
int16_t read_folder_protection(LibHandle* h, const char* folder, int16_t kind, uint16_t words[4]);
int16_t read_folder_entry_counts(LibHandle* h, const char* folder, uint32_t* first, uint32_t* second);
int16_t add_folder_entry(LibHandle* h, const char* path);
int16_t add_folder_entry_bgedt(LibHandle* h, const char* path);
int16_t delete_folder_entry(LibHandle* h, const char* path);
int16_t rename_folder_entry(LibHandle* h, const char* path, const char* new_name);
int16_t read_main_program_path(LibHandle* h, char* path);
int16_t select_main_program(LibHandle* h, const char* path);
int16_t condense_folder_program(LibHandle* h, const char* path);
int16_t write_folder_entry_attributes(LibHandle* h, const char* path, uint32_t first, uint32_t second);
int16_t copy_folder_entry(LibHandle* h, const char* source, const char* destination);
int16_t move_folder_entry(LibHandle* h, const char* source, const char* destination);
int16_t set_dnc_folder_program(LibHandle* h, const char* name);
int16_t set_dnc_folder_program2(LibHandle* h, const char* name, int16_t value);
int16_t read_dnc_folder_program(LibHandle* h, char* name);
int16_t read_embedded_folder_info(LibHandle* h, const char* drive, int16_t kind, uint32_t words[2]);

// Big-endian fields of answers.
using frame::load_be16;
using frame::load_be32;

}  // namespace programs
