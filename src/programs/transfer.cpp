#include "src/programs/transfer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "src/datatables/catalogue.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/frame/async.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/kind_table.h"
#include "src/programs/name_rules.h"
#include "src/programs/numbers.h"
#include "src/state/program_status.h"
#include "src/state/run_status.h"

namespace programs {
namespace {

using frame::kOk;
using frame::MailboxRequest;

using frame::kCallAgain;
using frame::kStreamEnded;
constexpr uint8_t kFlagLegacyResults = 0x20;
constexpr uint32_t kMaxLength = 0x7FFFFFFF;
constexpr uint32_t kAllPrograms4 = static_cast<uint32_t>(-9999);
constexpr uint32_t kAllPrograms8 = static_cast<uint32_t>(-99999999);
constexpr uint32_t kLastProgramNumber = 99999999;
constexpr uint16_t kReplaceParameter = 3201;
constexpr uint8_t kReplaceBit = 0x04;
constexpr uint16_t kRunModes[] = {3, 6, 7};
constexpr char kEndMarker[] = {'%', '\n', '%'};
// Downloads and verifications write into the controller, uploads read.
constexpr frame::StreamWay kDownloads = frame::StreamWay::Writes;
constexpr frame::StreamWay kUploads = frame::StreamWay::Reads;

enum Column { kDown1, kDown3, kUp1, kUp3 };
constexpr KindCell None{0};
constexpr KindCell K(uint16_t c, KindArg a = KindArg::None) { return {c, a}; }

// Start commands of the positive kinds: download class 1, class 3, upload
// class 1, class 3.
constexpr KindRow kStartRows[] = {
    {1, 1, {K(0x205E), K(0x3010), K(0x205F), K(0x3011)}},
    {2, 2, {K(0x202B), K(0x3007), K(0x202C), K(0x3008)}},
    {3, 3, {K(0x2060), K(0x3012), K(0x2061), K(0x3013)}},
    {4, 4, {K(0x2064), K(0x3016), K(0x2065), K(0x3017, KindArg::Zero)}},
    {5, 5, {K(0x2062), K(0x3014), K(0x2063), K(0x3015)}},
    {7, 7, {None, None, K(0x2057), K(0x300A)}},
    {8, 8, {K(0x2132), K(0x3041), K(0x2056), K(0x3009)}},
    {9, 9, {None, None, K(0x2058), K(0x300B)}},
    {10, 10, {None, None, K(0x2059), K(0x300C)}},
    {12, 15, {None, K(0x3076, KindArg::Kind), None, K(0x3077, KindArg::Kind)}},
    {19, 21, {None, K(0x3076, KindArg::Kind), None, K(0x3077, KindArg::Kind)}},
    {25, 26, {None, K(0x3076, KindArg::Kind), None, K(0x3077, KindArg::Kind)}},
    {27, 28, {None, None, None, K(0x3077, KindArg::Kind)}},
    {36, 36, {K(0x2159), K(0x304F), K(0x215A), K(0x3050)}},
    {37, 42, {None, K(0x3076, KindArg::Kind), None, K(0x3077, KindArg::Kind)}},
    {43, 43, {None, K(0x306B), None, K(0x306A)}},
    {44, 44, {None, None, None, K(0x3067)}},
    {45, 45, {K(0x2189), K(0x305A), None, None}},
    {49, 49, {None, K(0x3069), None, K(0x3068)}},
    {50, 50, {None, None, None, K(0x3017, KindArg::One)}},
    {51, 51, {None, None, None, K(0x3061)}},
    {53, 55, {None, None, None, K(0x306F, KindArg::FromFirst)}},
    {56, 56, {None, None, None, K(0x306D)}},
    // The negative codes of the other users of the streams.
    {kKindVerify, kKindVerify, {K(0x2013), K(0x3006), None, None}},
    {kKindSramBackup, kKindSramBackup, {None, None, K(0x216F), K(0x3053)}},
    {kKindServoDownload, kKindServoDownload, {None, K(0x306C), None, None}},
};

// Commands of the program kinds whose failed start sets the detail number.
constexpr uint16_t kProgramStarts[] = {0x2011, 0x2013, 0x3004, 0x3006, 0x200F, 0x205D, 0x3002, 0x300F};

constexpr CommandPair kDownloadPrograms{0x2011, 0x3004};
constexpr CommandPair kNamedDownload{0x20EE, 0x3033};
constexpr CommandPair kNamedVerify{0x20F6, 0x3036};
constexpr CommandPair kUploadAll{0x200F, 0x3002};
constexpr CommandPair kUploadRange{0x205D, 0x300F};
constexpr CommandPair kNamedUpload{0x20ED, 0x3032};

uint16_t pick(uint16_t cls, CommandPair p) { return pick_command(cls, p); }
int column(uint16_t cls, bool upload) { return upload ? (cls == 1 ? kUp1 : kUp3) : (cls == 1 ? kDown1 : kDown3); }

MailboxRequest stream_request(LibHandle* h) {
    return frame::make_request(transfer_class(h), h->wStreamCommand);
}

void set_start_detail(LibHandle* h, uint16_t command, int16_t result) {
    if (result == kOk) return;
    if (std::find(std::begin(kProgramStarts), std::end(kProgramStarts), command) == std::end(kProgramStarts)) return;
    switch (result) {
        case frame::kBusy: h->DetailError.wNumber = 1; break;
        case 12: h->DetailError.wNumber = 4; break;
        case 13: h->DetailError.wNumber = 2; break;
        case 15: h->DetailError.wNumber = 3; break;
        default: break;
    }
}

// Opens the stream of `r`; a name travels as payload without its NUL.
int16_t open(LibHandle* h, MailboxRequest* r, const char* name, frame::StreamWay way) {
    uint32_t n = name == nullptr ? 0 : static_cast<uint32_t>(std::strlen(name));
    r->wType = frame::kPayloadBytes4;
    r->wCount = static_cast<int16_t>(n & 0xFFFF);
    const int16_t result =
        frame::open_stream_transfer(h, r, n == 0 ? nullptr : const_cast<char*>(name), n, way);
    if (result == kOk) h->wStreamCommand = r->wCommand;
    return result;
}

// A named start's name travels in the mailbox's payload area, which the
// stream's internal ring occupies once it runs: every send leaves that ring at
// its default size, the room a name has. A longer name is refused before any
// request instead of running past the area.
constexpr uint32_t kStartNameRoom = frame::kDefaultRingSize;

// A named start's name: the name check, and it must fit the payload area.
int16_t check_start_name(LibHandle* h, const char* name) {
    if (name != nullptr && strnlen(name, kStartNameRoom + 1) > kStartNameRoom) return frame::kBadData;
    return check_program_name(h, name);
}

}  // namespace

uint16_t transfer_class(LibHandle* h) {
    uint16_t selector = 0;
    dt::read_dt_transfer_channel(&selector, h);
    return selector == 0 ? 1 : 3;
}

int16_t start_download(LibHandle* h, int16_t type) {
    frame::reset_call_context(h);
    const uint16_t cls = transfer_class(h);
    MailboxRequest r = frame::make_request(cls, 0);
    if (type == kKindPrograms) {
        r.wCommand = pick(cls, kDownloadPrograms);
        r.cFlags = h->cLibOpt8;
    } else if (!look_up_kind(kStartRows, type, column(cls, false), &r.wCommand, &r.dwArg1)) {
        return frame::kBadAttribute;
    }
    const int16_t result = open(h, &r, nullptr, kDownloads);
    set_start_detail(h, r.wCommand, result);
    return result;
}

int16_t start_named_download(LibHandle* h, int16_t type, const char* name) {
    frame::reset_call_context(h);
    if (type != kKindPrograms && type != kKindVerifyNamed) return start_download(h, type);
    if (const int16_t bad = check_start_name(h, name); bad != kOk) return bad;
    const uint16_t cls = transfer_class(h);
    MailboxRequest r = frame::make_request(cls, pick(cls, type == kKindPrograms ? kNamedDownload : kNamedVerify));
    if (type == kKindPrograms) r.cFlags = h->cLibOpt8;
    return open(h, &r, name, kDownloads);
}

int16_t start_replacing_download(LibHandle* h, int16_t type, uint32_t number) {
    frame::reset_call_context(h);
    NodeContext* ctx = h->pNodeContext;
    ctx->dwReplaceProgramNumber = kNoReplaceNumber;
    if (type == kKindPrograms && number != kNoReplaceNumber) {
        ctx->dwReplaceProgramNumber = number;
        uint8_t bit = 0;
        if (dt::test_prm_bit(h, kReplaceParameter, kReplaceBit, &bit) != dt::kPrmReaderDone) bit = 0;
        uint16_t status[16] = {};
        uint32_t executing = 0;
        uint32_t main = 0;
        if (bit && state::read_status_record(h, status) == kOk &&
            std::find(std::begin(kRunModes), std::end(kRunModes), status[0]) != std::end(kRunModes) &&
            state::read_program_numbers(h, &executing, &main) == kOk && executing == number) {
            if (delete_program(h, number) != kOk) return 13;
        }
    }
    return start_download(h, type);
}

int16_t write_download_data(LibHandle* h, uint32_t* length, const char* data) {
    frame::reset_call_context(h);
    MailboxRequest r = stream_request(h);
    if (!frame::check_stream_owner(h, &r, kDownloads)) return frame::kNotAvailable;
    if (*length == 0 || *length > kMaxLength) return frame::kBadLength;
    uint32_t remaining = *length;
    *length = 0;
    while (remaining > 0) {
        uint32_t n = remaining;
        const int16_t result = frame::write_stream_chunk(h, &r, &n, data);
        if (result == kCallAgain || result == kStreamEnded) return *length > 0 ? kOk : result;
        if (result != kOk) return result;
        *length += n;
        data += n;
        remaining -= n;
    }
    return kOk;
}

int16_t end_download(LibHandle* h) {
    frame::reset_call_context(h);
    MailboxRequest r = stream_request(h);
    // An upload is not ended here: the cancel below would close it.
    if (!frame::check_stream_owner(h, &r, kDownloads)) return frame::kNotAvailable;
    // The marker goes whole; only a refusal other than a full ring stops it.
    const char* at = kEndMarker;
    uint32_t left = sizeof kEndMarker;
    while (left > 0) {
        uint32_t n = left;
        const int16_t result = frame::write_stream_chunk(h, &r, &n, at);
        if (result == kCallAgain) {
            frame::sleep_ms(3);
            continue;
        }
        if (result != kOk) {
            // A marker that did not go is no normal end: the controller would
            // keep what came before as a whole program.
            frame::end_stream_transfer(h, &r, frame::kEndCancel);
            return result;
        }
        at += n;
        left -= n;
    }
    return frame::end_stream_transfer(h, &r, frame::kEndMarker);
}

int16_t end_download_and_select(LibHandle* h, int16_t mode) {
    const int16_t result = end_download(h);
    const uint32_t number = h->pNodeContext->dwReplaceProgramNumber;
    if (result == kOk && mode == 1 && number != kNoReplaceNumber) search_program(h, number);
    return result;
}

int16_t start_upload(LibHandle* h, int16_t type, uint32_t first, uint32_t last) {
    frame::reset_call_context(h);
    const uint16_t cls = transfer_class(h);
    MailboxRequest r = frame::make_request(cls, 0);
    if (type == kKindPrograms) {
        if (first == kAllPrograms4 || first == kAllPrograms8) {
            r.wCommand = pick(cls, kUploadAll);
        } else {
            if (first > last || last > kLastProgramNumber) {
                h->DetailError.wNumber = 1;
                return frame::kBadData;
            }
            r.wCommand = pick(cls, kUploadRange);
            r.dwArg1 = first;
            r.dwArg2 = last;
        }
        r.cFlags = h->cLibOpt8;
    } else {
        if (!look_up_kind(kStartRows, type, column(cls, true), &r.wCommand, &r.dwArg1)) return frame::kBadAttribute;
        if (r.wCommand == 0x3061 && frame::get_path_kind_code(h) != frame::kKindCodeT) return frame::kBadAttribute;
        if (h->cLibOpt3) r.cFlags |= kFlagLegacyResults;
    }
    const int16_t result = open(h, &r, nullptr, kUploads);
    set_start_detail(h, r.wCommand, result);
    if (result == kOk) h->cUploadEnded = 0;
    return result;
}

int16_t start_named_upload(LibHandle* h, int16_t type, const char* name) {
    frame::reset_call_context(h);
    if (type != kKindPrograms) return start_upload(h, type, 0, 0);
    if (const int16_t bad = check_start_name(h, name); bad != kOk) return bad;
    const uint16_t cls = transfer_class(h);
    MailboxRequest r = frame::make_request(cls, pick(cls, kNamedUpload));
    r.cFlags = h->cLibOpt8;
    const int16_t result = open(h, &r, name, kUploads);
    if (result == kOk) h->cUploadEnded = 0;
    return result;
}

int16_t read_upload_data(LibHandle* h, uint32_t* length, char* buffer) {
    frame::reset_call_context(h);
    MailboxRequest r = stream_request(h);
    if (!frame::check_stream_owner(h, &r, kUploads)) return frame::kNotAvailable;
    if (h->cUploadEnded) {
        *length = 0;
        return kStreamEnded;
    }
    if (*length == 0 || *length > kMaxLength) return frame::kBadLength;
    uint32_t remaining = *length;
    *length = 0;
    while (remaining > 0) {
        uint32_t n = remaining;
        uint16_t end = 0;
        const int16_t result = frame::read_stream_chunk(h, &r, &n, buffer, &end);
        if (end) h->cUploadEnded = 1;
        if (result == kCallAgain || result == kStreamEnded) return *length > 0 ? kOk : result;
        if (result != kOk) return result;
        *length += n;
        buffer += n;
        remaining -= n;
        if (end) return kOk;
    }
    return kOk;
}

int16_t end_upload(LibHandle* h) {
    frame::reset_call_context(h);
    MailboxRequest r = stream_request(h);
    // A download's cancel is no upload's end.
    if (!frame::check_stream_owner(h, &r, kUploads)) return frame::kNotAvailable;
    return frame::end_stream_transfer(h, &r, frame::kEndCancel);
}

}  // namespace programs
