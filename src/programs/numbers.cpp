#include "src/programs/numbers.h"

#include "src/datatables/readers.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/folders.h"
#include "src/programs/names.h"

namespace programs {
namespace {

constexpr uint16_t kCmdSearch = 0x200B;
constexpr uint16_t kCmdDelete = 0x200C;
constexpr uint16_t kCmdDeleteAll = 0x200D;
constexpr uint16_t kDetailMdiNotAllowed = 4;
constexpr uint16_t kDetailBadDestination = 2;

int16_t by_number(LibHandle* h, uint16_t command, uint32_t number) {
    frame::reset_call_context(h);
    frame::MailboxRequest r{};
    r.wClass = 1;
    r.wCommand = command;
    r.dwArg1 = number;
    return frame::exchange_request(h, &r, nullptr, 0);
}

bool valid_new_number(LibHandle* h, uint32_t number) { return number >= 1 && number < program_number_limit(h); }

// Copy and rename share their checks and differ only in the folder operation.
int16_t two_numbers(LibHandle* h, uint32_t first, uint32_t second,
                    int16_t (*operation)(LibHandle*, const char*, const char*)) {
    frame::reset_call_context(h);
    if (!valid_new_number(h, second)) {
        h->DetailError.wNumber = kDetailBadDestination;
        return frame::kBadData;
    }
    char a[kProgramNameBytes];
    char b[kProgramNameBytes];
    LegacyScope legacy(h);
    return operation(h, format_program_name(first, a), format_program_name(second, b));
}

}  // namespace

int16_t search_program(LibHandle* h, uint32_t number) { return by_number(h, kCmdSearch, number); }
int16_t delete_program(LibHandle* h, uint32_t number) { return by_number(h, kCmdDelete, number); }

int16_t delete_all_in_folder(LibHandle* h, uint16_t scope, uint16_t, const char* path) {
    uint8_t buffer[kEntryPathField];
    const TextPart part{path, kEntryPathField, TextRule::Path, true};
    const FolderCall call{1, kCmdDeleteAll, {scope, 0, 0}, 0, Remap::None};
    return folder_request(h, call, &part, 1, buffer, sizeof buffer);
}

int16_t delete_all_programs(LibHandle* h) { return delete_all_in_folder(h, 0, 0, nullptr); }

int16_t create_program_by_number(LibHandle* h, uint32_t number) {
    frame::reset_call_context(h);
    if (number == kMdiProgram) {
        uint32_t word = 0;
        if (dt::read_dt_status_w12(&word, h, frame::get_path_index(h)) != 0) return frame::kControllerData;
        if (word != 0) return 12;
        h->DetailError.wNumber = kDetailMdiNotAllowed;
        return frame::kBadData;
    }
    if (number == 0 || number >= program_number_limit(h)) return frame::kBadNumber;
    char name[kProgramNameBytes];
    LegacyScope legacy(h);
    return add_folder_entry(h, format_program_name(number, name));
}

int16_t copy_program_by_number(LibHandle* h, uint32_t source, uint32_t destination) {
    return two_numbers(h, source, destination, copy_folder_entry);
}

int16_t rename_program_by_number(LibHandle* h, uint32_t old_number, uint32_t new_number) {
    return two_numbers(h, old_number, new_number, rename_folder_entry);
}

int16_t condense_program_by_number(LibHandle* h, int16_t type, uint32_t number) {
    frame::reset_call_context(h);
    char name[kProgramNameBytes];
    switch (type) {
        case 0: return frame::kOk;
        case 1: {
            LegacyScope legacy(h);
            return condense_folder_program(h, format_program_name(number, name));
        }
        case 2: {
            LegacyScope legacy(h);
            return condense_folder_program(h, nullptr);
        }
        default: return frame::kBadAttribute;
    }
}

}  // namespace programs
