#include "src/memory/data_server.h"

#include <algorithm>
#include <cstring>

#include "src/frame/answer_records.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/names.h"

namespace memory {
namespace {

using frame::kOk;

constexpr uint16_t kCmdList = 0x20D0, kCmdChdir = 0x20D4, kCmdDncFile = 0x20CC, kCmdDeviceInfo = 0x20CE,
                   kCmdGet = 0x20D7, kCmdRename = 0x20D5;
constexpr uint32_t kTextAnswer = 388, kTwoTexts = 512, kRenameBytes = 404, kListBytes = 292;
constexpr uint32_t kTextField = 256, kShortField = 128, kDeviceField = 20, kDeviceAt = 272, kWordAt = 384;
constexpr uint32_t kEntryBytes = sizeof(DsFileEntry), kHeaderBytes = sizeof(DsListHeader);
constexpr uint32_t kProgramName = 0x40000000u;
constexpr uint32_t kBufferBytes[] = {128, 33, 128, 33, 33};  // 0x20D9 .. 0x20DD
constexpr uint16_t kFirstBufferCommand = 0x20D9;

bool is_device(const char* device, const char* keyword) { return std::strcmp(device, keyword) == 0; }

// A caller's text that travels in a field of `field` bytes: it must fit with
// its NUL, hold no control character and no ".." component.
int16_t check_text(const char* text, uint32_t field) {
    if (text == nullptr) return frame::kBadData;
    return programs::check_caller_text(text, field, programs::TextRule::Path) == kOk ? kOk : frame::kBadLength;
}

using frame::load_be16;
using frame::load_be32;
using frame::store_be16;
using frame::store_be32;

// An answered text into a caller's field of `room` bytes, always terminated.
void copy_text_out(char* out, const uint8_t* text, uint32_t room) {
    const size_t n = strnlen(reinterpret_cast<const char*>(text), room - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

int16_t exchange(LibHandle* h, uint16_t command, uint16_t type, uint32_t bytes, void* payload, uint32_t capacity,
                 uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0, frame::MailboxRequest* answered = nullptr) {
    frame::MailboxRequest q = frame::make_request(1, command, a1, a2, type, bytes, 0, a3);
    const int16_t r = frame::exchange_request(h, &q, payload, capacity);
    if (answered != nullptr) *answered = q;
    return r;
}

// The steps both listings share: the list request, the header, and the
// entries in requests of at most five.
struct ListingForm {
    uint16_t command;
    bool full;     // numbers converted both ways, the kind sent, names padded
    bool pad;      // program names padded to the path's digits
};

int16_t run_listing(LibHandle* h, const ListingForm& form, const char* device, int32_t count, int16_t kind,
                    uint8_t* request, DsListHeader* header, DsFileEntry* entries) {
    frame::MailboxRequest q{};
    int16_t result = exchange(h, form.command, frame::kPayloadBytes, kListBytes, request, kListBytes, 0, 0, 0, &q);
    if (result != kOk) return result;
    const uint32_t got = frame::answer_records(q, 1, kListBytes);
    uint32_t available = 0;
    if (got >= kHeaderBytes) {
        const uint8_t* a = request;
        header->wKind = form.full ? load_be16(a) : 0;
        header->dwValue1 = load_be32(a + 4);
        header->dwEntryCount = available = load_be32(a + 8);
        header->dwValue3 = form.full ? load_be32(a + 12) : 0;
        header->dwValue4 = form.full ? load_be32(a + 16) : 0;
        copy_text_out(header->cText, a + 20, sizeof header->cText);
    }
    count = static_cast<int32_t>(std::min<int64_t>(count, available));
    int32_t placed = 0;
    for (int32_t i = 0; i < count; i += static_cast<int32_t>(kDsEntriesPerRequest)) {
        const uint32_t m = static_cast<uint32_t>(std::min<int32_t>(kDsEntriesPerRequest, count - i));
        uint8_t staged[kDsEntriesPerRequest * kEntryBytes] = {};
        std::strncpy(reinterpret_cast<char*>(staged + 20), device, kDeviceField - 1);
        if (form.full) store_be16(staged, static_cast<uint16_t>(kind));
        result = exchange(h, form.command, frame::kPayloadBytes, kEntryBytes, staged, m * kEntryBytes, 1,
                          static_cast<uint32_t>(i), m, &q);
        if (result != kOk) return result;
        const uint32_t n = frame::answer_records(q, kEntryBytes, m);
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t* a = staged + kEntryBytes * k;
            DsFileEntry& e = entries[placed + static_cast<int32_t>(k)];
            std::memset(&e, 0, sizeof e);
            if (form.full) {
                for (int w = 0; w < 6; ++w) e.wWords[w] = load_be16(a + 2 * w);
                e.dwSize = load_be32(a + 12);
                e.dwAttributes = load_be32(a + 16);
            }
            copy_text_out(e.cName, a + 20, sizeof e.cName);
            char padded[32];
            if (form.pad && (e.dwAttributes & kProgramName) && programs::is_o_number_name(e.cName) &&
                programs::pad_o_number_name(h, e.cName, padded) == 0) {
                copy_text_out(e.cName, reinterpret_cast<const uint8_t*>(padded), sizeof e.cName);
            }
        }
        placed += static_cast<int32_t>(n);
    }
    return kOk;
}

// The request copy: the caller's record, its path (when given) and the device.
int16_t prepare_request(const char* device, const char* path, const DsListRequest* request, uint8_t* out) {
    int16_t r = check_text(device, kDeviceField);
    if (r == kOk) r = check_text(path != nullptr ? path : request->cPath, kTextField);
    if (r != kOk) return r;
    std::memset(out, 0, kListBytes);
    std::memcpy(out, request, sizeof *request);
    programs::put_text_field(out, kTextField, path != nullptr ? path : request->cPath);
    std::memcpy(out + kDeviceAt, device, std::strlen(device));
    return kOk;
}

}  // namespace

int16_t read_ds_text(LibHandle* h, uint16_t command, const char* text, uint16_t* word, char* out) {
    frame::reset_call_context(h);
    const uint32_t field = command == kCmdDncFile ? kTextField : kTextAnswer;
    if (const int16_t r = check_text(text, field); r != kOk) return r;
    uint8_t payload[kTextAnswer] = {};
    std::memcpy(payload, text, std::strlen(text));
    const int16_t r = exchange(h, command, frame::kPayloadBytes4, kTextAnswer, payload, kTextAnswer);
    if (r != kOk) return r;
    copy_text_out(out, payload, kTextField);
    *word = load_be16(payload + kWordAt);
    return kOk;
}

int16_t write_ds_texts(LibHandle* h, uint16_t command, uint32_t arg1, const char* first, const char* second) {
    frame::reset_call_context(h);
    int16_t r = check_text(first, kTextField);
    if (r == kOk) r = check_text(second, kTextField);
    if (r != kOk) return r;
    uint8_t payload[kTwoTexts] = {};
    std::memcpy(payload, first, std::strlen(first));
    std::memcpy(payload + kTextField, second, std::strlen(second));
    const uint16_t type = command == 0x20CD || command == 0x214B ? frame::kPayloadBytes4 : frame::kPayloadBytes;
    return exchange(h, command, type, kTwoTexts, payload, kTwoTexts, arg1);
}

int16_t read_ds_device_info(LibHandle* h, int16_t kind, DsDeviceInfo* info) {
    frame::reset_call_context(h);
    if (kind < 0 || kind > 3) return frame::kBadNumber;
    uint32_t values[64] = {};
    const int16_t r =
        exchange(h, kCmdDeviceInfo, frame::kPayloadU32, 0, values, sizeof values, static_cast<uint32_t>(kind));
    if (r != kOk) return r;
    std::memcpy(info->dwValues, values, sizeof info->dwValues);
    return kOk;
}

int16_t read_ds_listing(LibHandle* h, const char* device, const DsListRequest* request, DsListHeader* header,
                        DsFileEntry* entries) {
    frame::reset_call_context(h);
    if (request->wCount < 0 || request->wCount > kDsMaxEntries) return frame::kBadLength;
    if (request->wFlag < 0 || request->wFlag > 1) return frame::kBadNumber;
    if (device == nullptr) return frame::kBadData;
    const bool data_sv = is_device(device, "DATA_SV");
    if (data_sv && (request->wKind < 0 || request->wKind > 3)) return frame::kBadNumber;
    uint8_t copy[kListBytes];
    if (const int16_t r = prepare_request(device, nullptr, request, copy); r != kOk) return r;
    store_be32(copy + 256, request->dwParam1);
    store_be32(copy + 260, request->dwParam2);
    store_be16(copy + 264, static_cast<uint16_t>(request->wCount));
    store_be16(copy + 266, static_cast<uint16_t>(request->wKind));
    store_be16(copy + 268, static_cast<uint16_t>(request->wFlag));
    const ListingForm form{kCmdList, true, h->wLibOpt10 != 0 && data_sv};
    return run_listing(h, form, device, request->wCount, request->wKind, copy, header, entries);
}

int16_t change_ds_directory(LibHandle* h, const char* device, const char* path, const DsListRequest* request,
                            DsListHeader* header, DsFileEntry* entries) {
    frame::reset_call_context(h);
    if (device == nullptr || path == nullptr) return frame::kBadData;
    if (is_device(device, "DTSVR_HOST") || is_device(device, "EMB_ETHER")) {
        if (request->wCount < 0 || request->wCount > kDsMaxEntries) return frame::kBadLength;
        if (request->wFlag < 0 || request->wFlag > 1) return frame::kBadNumber;
    }
    uint8_t copy[kListBytes];
    if (const int16_t r = prepare_request(device, path, request, copy); r != kOk) return r;
    std::memset(header, 0, sizeof *header);
    // The caller's array holds count entries: the first is cleared only when there is one.
    if (request->wCount > 0) std::memset(entries, 0, sizeof *entries);
    store_be32(copy + 260, request->dwParam2);
    store_be16(copy + 264, static_cast<uint16_t>(request->wCount));
    store_be16(copy + 268, static_cast<uint16_t>(request->wFlag));
    const ListingForm form{kCmdChdir, false, false};
    return run_listing(h, form, device, request->wCount, request->wKind, copy, header, entries);
}

int16_t rename_ds_file(LibHandle* h, const char* first, const char* second, const char* third) {
    frame::reset_call_context(h);
    int16_t r = check_text(first, 16);
    if (r == kOk) r = check_text(second, kTextField);
    if (r == kOk) r = check_text(third, kShortField);
    if (r != kOk) return r;
    uint8_t payload[kRenameBytes] = {};
    std::memcpy(payload, first, std::strlen(first));
    std::memcpy(payload + 20, second, std::strlen(second));
    std::memcpy(payload + 276, third, std::strlen(third));
    return exchange(h, kCmdRename, frame::kPayloadBytes, kRenameBytes, payload, kRenameBytes);
}

int16_t request_ds_transfer(LibHandle* h, uint16_t command, int16_t mode, const char* first, const char* second) {
    frame::reset_call_context(h);
    if (command == kCmdGet && (mode < 0 || mode > 1)) return frame::kBadNumber;
    int16_t r = check_text(first, kShortField);
    if (r == kOk) r = check_text(second, kShortField);
    if (r != kOk) return r;
    uint8_t payload[kTwoTexts] = {};
    std::memcpy(payload, first, std::strlen(first));
    std::memcpy(payload + kTextField, second, std::strlen(second));
    return exchange(h, command, frame::kPayloadBytes, kTwoTexts, payload, kTwoTexts,
                    command == kCmdGet ? static_cast<uint32_t>(mode) : 0);
}

int16_t post_ds_buffer(LibHandle* h, uint16_t command, void* buffer) {
    frame::reset_call_context(h);
    if (buffer == nullptr) return frame::kBadData;
    const uint32_t bytes = kBufferBytes[command - kFirstBufferCommand];
    // The answer comes back into the caller's buffer: never more than it holds.
    return exchange(h, command, frame::kPayloadBytes4, bytes, buffer, bytes);
}

int16_t ask_ds_state(LibHandle* h, uint16_t command) {
    frame::reset_call_context(h);
    return exchange(h, command, 0, 0, nullptr, 0);
}

}  // namespace memory
