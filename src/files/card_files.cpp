#include "src/files/card_files.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/files/card_files_core.h"
#include "src/datatables/flash_block.h"

namespace files {
namespace {

using frame::kOk;

// CardCommandBlock fields past the common words.
constexpr uint32_t kBufferLength = 24, kClear32 = 32, kNameLength = 36, kIndex = 40, kStatus = 52, kDetail = 54,
                   kTextLength = 56, kClear60 = 60;
constexpr ToggleBlock kCardLayout{0, 44, 46, 48};
constexpr uint16_t kCardMode = 10;
constexpr uint32_t kReadLength = 256;

// Commands and their time-outs.
enum CardCommand : uint16_t { kOpenFile = 1, kCloseFile = 2, kReadFile = 3, kFirstEntry = 5, kDeleteName = 6,
                              kEndListing = 8, kDeleteNumber = 10, kEntryAt = 11 };
struct CommandTimeout {
    uint16_t code;
    uint32_t ms;
};
constexpr CommandTimeout kTimeouts[] = {{kFirstEntry, 60000}, {kEntryAt, 60000}, {kDeleteName, 30000},
                                        {kDeleteNumber, 30000}, {kOpenFile, 3000}, {kCloseFile, 3000},
                                        {kReadFile, 3000}, {kEndListing, 3000}};

// Detail codes of a failed command and the result each gives.
struct DetailRange {
    int16_t first, last;
    int16_t result;
};
constexpr DetailRange kCardDetails[] = {{1, 1, 13},  {4, 4, 13},   {10, 13, 13}, {15, 18, 13}, {20, 22, 13},
                                        {2, 2, 10},  {5, 5, 10},   {3, 3, 7},    {7, 7, 7},    {6, 6, 5},
                                        {9, 9, 5},   {14, 14, 5},  {19, 19, 5}};

int16_t map_card_detail(int16_t d) {
    for (const DetailRange& r : kCardDetails)
        if (d >= r.first && d <= r.last) return r.result;
    return kOk;
}

bool acknowledged_detail(int16_t d) { return (d >= 1 && d <= 7) || (d >= 9 && d <= 15); }

ToggleBlock card_block(LibHandle* h) {
    ToggleBlock b = kCardLayout;
    b.address = h->dwCardCommandBlock;
    return b;
}

int16_t locate_card_block(LibHandle* h) {
    uint32_t block = 0, area = 0;
    if (dt::read_dt_mcard_list_addr(&block, 0, h) != dt::kDone) return frame::kNotAvailable;
    if (dt::read_dt_mcard_list_addr(&area, 1, h) != dt::kDone) return frame::kNotAvailable;
    h->dwCardCommandBlock = block;
    h->dwCardFileArea = area;
    return kOk;
}

int16_t read_card_status(LibHandle* h) {
    const uint32_t block = h->dwCardCommandBlock;
    const auto status = static_cast<int16_t>(read_from_u16(h, block + kStatus));
    if (status == 0) return kOk;
    if (status == 1) return refuse(h, kOutOfStep, kRefused);
    if (status != -1) return frame::kSystemError;
    const auto d = static_cast<int16_t>(read_from_u16(h, block + kDetail));
    if (acknowledged_detail(d)) acknowledge_toggle_error(h, card_block(h), kShortPolls);
    h->DetailError.wNumber = static_cast<uint16_t>(d);
    return map_card_detail(d);
}

int16_t run_card_command(LibHandle* h, uint16_t code) {
    uint32_t ms = 3000;
    for (const CommandTimeout& t : kTimeouts)
        if (t.code == code) ms = t.ms;
    if (!post_toggle_command(h, card_block(h), code, ms)) return refuse(h, kNoAnswer, kRefused);
    return read_card_status(h);
}

void put_name(LibHandle* h, const char* name) {
    const auto n = static_cast<uint32_t>(std::strlen(name));
    write_from_u32(h, h->dwCardCommandBlock + kClear60, 0);
    write_from_u32(h, h->dwCardCommandBlock + kNameLength, n + 1);
    write_from_bytes(h, h->dwCardFileArea, name, n + 1);
}

int16_t card_open_file(LibHandle* h, const char* name, uint8_t flag) {
    write_from_u16(h, h->dwCardCommandBlock + kModeWord, static_cast<uint16_t>((kCardMode & ~1u) | (flag & 1u)));
    put_name(h, name);
    return run_card_command(h, kOpenFile);
}

int16_t card_close_file(LibHandle* h) { return run_card_command(h, kCloseFile); }

// The start of the open file as text; n is its length (0 on failure).
int16_t card_read_file(LibHandle* h, uint8_t* text, uint32_t* n) {
    const uint32_t block = h->dwCardCommandBlock;
    // Kept under the service lock, right before it changes: read earlier, a
    // call waiting for the lock would keep another reader's 256.
    h->dwCardBufferLength = read_from_u32(h, block + kBufferLength);
    write_from_u32(h, block + kBufferLength, kReadLength);
    write_from_u32(h, block + kTextLength, 0);
    write_from_u32(h, block + kClear32, 0);
    const int16_t r = run_card_command(h, kReadFile);
    *n = 0;
    if (r == kOk) {
        // The controller's count, never more than was asked for.
        const uint32_t word = read_from_u32(h, block + kTextLength);
        *n = word >= kReadLength - 1 ? kReadLength : word + 1;
        read_from_bytes(h, h->dwCardFileArea, text, *n);
    }
    write_from_u32(h, block + kBufferLength, h->dwCardBufferLength);
    return r;
}

// Directory entry of the file area: present byte, MS-DOS time and date
// (least significant byte first), big-endian size, the name.
void convert_card_dir_entry(LibHandle* h, CardFileEntry* e) {
    uint8_t head[16];
    read_from_bytes(h, h->dwCardFileArea, head, sizeof head);
    std::memset(e, 0, offsetof(CardFileEntry, cReserved));
    std::memset(e->szName, 0, sizeof e->szName);
    if (head[0] == 0) return;
    const uint16_t t = static_cast<uint16_t>(head[4] | (head[5] << 8));
    const uint16_t d = static_cast<uint16_t>(head[6] | (head[7] << 8));
    e->dwSize = (uint32_t{head[8]} << 24) | (uint32_t{head[9]} << 16) | (uint32_t{head[10]} << 8) | head[11];
    e->cMinute = static_cast<uint8_t>((t >> 5) & 63);
    e->cHour = static_cast<uint8_t>((t >> 11) & 31);
    e->cDay = static_cast<uint8_t>(d & 31);
    e->cMonth = static_cast<uint8_t>((d >> 5) & 15);
    e->wYear = static_cast<uint16_t>(((d >> 9) & 127) + 1980);
    // The controller's name is cut to the record's field.
    read_from_bytes(h, h->dwCardFileArea + 16, e->szName, sizeof e->szName - 1);
    e->szName[sizeof e->szName - 1] = '\0';
}

// A single file name that fits the card's name field: no path separators,
// no control characters, not a parent reference.
bool card_name_ok(const char* name) {
    const size_t n = strnlen(name, NCL_CARD_NAME_SIZE);
    if (n >= NCL_CARD_NAME_SIZE) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0;
}

int16_t read_entry(LibHandle* h, const CardCall& call) {
    const uint32_t block = h->dwCardCommandBlock;
    uint16_t code = 0;
    if (call.number == -1 || call.number == 1) {
        code = kFirstEntry;
    } else if (call.number >= 2) {
        write_from_u16(h, block + kIndex, static_cast<uint16_t>(call.number));
        code = kEntryAt;
    } else {
        return frame::kBadNumber;
    }
    write_from_u32(h, block + kTextLength, 0);
    write_from_u32(h, block + kClear32, 0);
    const int16_t r = run_card_command(h, code);
    if (r == kOk) convert_card_dir_entry(h, call.entry);
    return r;
}

int16_t check_file(LibHandle* h, const CardCall& call) {
    *call.found = 0;
    if (card_open_file(h, call.name, 0) == kOk) *call.found = 1;
    return card_close_file(h);
}

int16_t delete_by_name(LibHandle* h, const CardCall& call) {
    put_name(h, call.name);
    return run_card_command(h, kDeleteName);
}

int16_t delete_by_number(LibHandle* h, const CardCall& call) {
    if (call.number < 1) return refuse(h, 6, frame::kBadNumber);
    const uint32_t block = h->dwCardCommandBlock;
    write_from_u16(h, block + kIndex, static_cast<uint16_t>(call.number));
    write_from_u32(h, block + kClear60, 0);
    write_from_u32(h, block + kNameLength, 0);
    return run_card_command(h, kDeleteNumber);
}

int16_t read_comment(LibHandle* h, const CardCall& call) {
    if (call.name[0] == '\0') return frame::kBadData;
    if (int16_t r = card_open_file(h, call.name, 0); r != kOk) return r;
    uint8_t text[kReadLength];
    uint32_t n = 0;
    const int16_t r = card_read_file(h, text, &n);
    if (r == kOk) extract_program_comment(text, n, call.comment);
    card_close_file(h);
    return r;
}

}  // namespace

void extract_program_comment(const uint8_t* text, uint32_t n, char* out) {
    constexpr uint32_t kMax = NCL_CARD_COMMENT_SIZE - 1;
    uint32_t copied = 0;
    int state = 0;
    for (uint32_t i = 0; i < n && copied < kMax; ++i) {
        const uint8_t c = text[i];
        if (c == '\r') continue;
        if (state == 0) {
            if (c == '\n') state = 1;
        } else if (state == 1) {
            if (c == '(') state = 2;
            else if (c == '\n') break;
        } else {
            if (c == ')' || c == '\n') break;
            out[copied++] = static_cast<char>(c);
        }
    }
    out[copied] = '\0';
}

int16_t run_card_service(LibHandle* h, CardSelector selector, const CardCall& call) {
    frame::reset_call_context(h);
    if (int16_t r = locate_card_block(h); r != kOk) return r;
    const bool named = selector == CardSelector::Check || selector == CardSelector::Delete ||
                       selector == CardSelector::Comment;
    return run_toggle_service(h, card_block(h), kCardMode, selector == CardSelector::Entry, [&]() -> int16_t {
        if (named && call.name[0] != '\0' && !card_name_ok(call.name)) return frame::kBadData;
        switch (selector) {
            case CardSelector::Entry: return read_entry(h, call);
            case CardSelector::EndListing: return run_card_command(h, kEndListing);
            case CardSelector::Check: return check_file(h, call);
            case CardSelector::Delete: return delete_by_name(h, call);
            case CardSelector::Comment: return read_comment(h, call);
            case CardSelector::DeleteByNumber: return delete_by_number(h, call);
        }
        return frame::kSystemError;
    });
}

}  // namespace files

namespace {

using frame::guarded;
using files::CardCall;
using files::CardSelector;

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdmcdfinfo(uint16_t handle, int32_t index, CardFileEntry* entry) {
    return guarded(handle, NCL_GUARD(cnc_rdmcdfinfo), [&](LibHandle* h) -> int16_t {
        if (entry == nullptr) return frame::kBadData;
        CardCall c;
        c.number = index;
        c.entry = entry;
        return files::run_card_service(h, CardSelector::Entry, c);
    });
}

NCL_API int16_t cnc_canmcdfinfo(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_canmcdfinfo), [&](LibHandle* h) -> int16_t {
        return files::run_card_service(h, CardSelector::EndListing, CardCall{});
    });
}

NCL_API int16_t cnc_chkmcdfile(uint16_t handle, const char* name, uint8_t* found) {
    return guarded(handle, NCL_GUARD(cnc_chkmcdfile), [&](LibHandle* h) -> int16_t {
        if (name == nullptr || found == nullptr) return frame::kBadData;
        CardCall c;
        c.name = name;
        c.found = found;
        return files::run_card_service(h, CardSelector::Check, c);
    });
}

NCL_API int16_t cnc_delmcdfile(uint16_t handle, const char* name) {
    return guarded(handle, NCL_GUARD(cnc_delmcdfile), [&](LibHandle* h) -> int16_t {
        if (name == nullptr) return frame::kBadData;
        CardCall c;
        c.name = name;
        return files::run_card_service(h, CardSelector::Delete, c);
    });
}

NCL_API int16_t cnc_delmcdfilebynum(uint16_t handle, int32_t number) {
    return guarded(handle, NCL_GUARD(cnc_delmcdfilebynum), [&](LibHandle* h) -> int16_t {
        CardCall c;
        c.number = number;
        return files::run_card_service(h, CardSelector::DeleteByNumber, c);
    });
}

NCL_API int16_t cnc_rdmcdprgcmnt(uint16_t handle, const char* name, char* comment) {
    return guarded(handle, NCL_GUARD(cnc_rdmcdprgcmnt), [&](LibHandle* h) -> int16_t {
        if (name == nullptr || comment == nullptr) return frame::kBadData;
        CardCall c;
        c.name = name;
        c.comment = comment;
        return files::run_card_service(h, CardSelector::Comment, c);
    });
}

}  // extern "C"
