// The jog-MDI data: a 640-byte controller block unpacked into the caller's
// record, a text written and cleared.
#include <cstring>
#include <vector>

#include "nclink_work_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/settings/requests.h"
#include "src/state/values.h"

namespace jogmdi {
namespace {

constexpr uint16_t kRead = 0x1081;
constexpr uint16_t kWrite = 0x209A;
constexpr uint16_t kClear = 0x209B;
constexpr uint32_t kBlockBytes = 640;
constexpr uint32_t kEntryBytes = 12;
constexpr uint32_t kValuesAt = 608;
constexpr uint32_t kFlagsAt = 632;
constexpr uint32_t kItems = 6;
// The longest text one request carries with its NUL.
constexpr size_t kMaxText = 32767;


int32_t be_word(const uint8_t* p) { return static_cast<int32_t>(frame::load_be32(p)); }

}  // namespace

int16_t read_jogmdi(LibHandle* h, JogMdiRecord* record) {
    frame::reset_call_context(h);
    std::memset(record, 0, sizeof *record);
    uint8_t block[kBlockBytes] = {};
    frame::MailboxRequest r = frame::make_request(0, kRead, 0, 0, frame::kPayloadBytes, kBlockBytes);
    const int16_t result = frame::exchange_request(h, &r, block, sizeof block);
    if (result != frame::kOk) return result;
    for (uint32_t i = 0; i < kItems; ++i) {
        record->Items[i].cFlag = block[kFlagsAt + i];
        record->Items[i].iValue = be_word(block + kValuesAt + 4 * i);
    }
    int32_t n = 0;
    for (; n < NCL_JOGMDI_ENTRIES; ++n) {
        const uint8_t* e = block + kEntryBytes * static_cast<uint32_t>(n);
        if (e[0] == 0) break;
        std::memcpy(record->Entries[n].cHead, e, 4);
        record->Entries[n].iWord1 = be_word(e + 4);
        record->Entries[n].iWord2 = be_word(e + 8);
    }
    record->iEntryCount = n;
    return frame::kOk;
}

int16_t write_jogmdi(LibHandle* h, const char* text) {
    frame::reset_call_context(h);
    const size_t length = strnlen(text, kMaxText);
    if (length == kMaxText) return frame::kBadLength;
    frame::MailboxRequest r =
        frame::make_request(1, kWrite, 0, 0, frame::kPayloadBytes4, static_cast<uint32_t>(length + 1));
    // A text past the mailbox would run into the next one.
    if (length + 1 > settings::mailbox_room(h, r)) return frame::kBadLength;
    // The exchange delivers an answer's payload into its buffer: send a copy,
    // never the caller's (constant) text.
    std::vector<char> copy(text, text + length + 1);
    return frame::exchange_request(h, &r, copy.data(), static_cast<uint32_t>(copy.size()));
}

int16_t clear_jogmdi(LibHandle* h) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, kClear);
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace jogmdi

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdjogmdi(uint16_t handle, JogMdiRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdjogmdi), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return jogmdi::read_jogmdi(h, record);
    });
}

NCL_API int16_t cnc_wrjogmdi(uint16_t handle, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_wrjogmdi), [&](LibHandle* h) -> int16_t {
        if (text == nullptr) return frame::kBadData;
        return jogmdi::write_jogmdi(h, text);
    });
}

NCL_API int16_t cnc_wrjogmdiclr(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_wrjogmdiclr), [&](LibHandle* h) -> int16_t { return jogmdi::clear_jogmdi(h); });
}

}  // extern "C"
