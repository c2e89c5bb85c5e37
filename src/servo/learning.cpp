// Learning control: transfer data, information records and their list,
// current data (clear, back up, restore, punch, read), profile comments.
#include <algorithm>
#include <cstring>
#include <vector>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/servo/servo.h"
#include "src/servo/servo_common.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"

namespace servo {
namespace {

constexpr uint16_t kCmdInfo = 0x212C;
constexpr uint16_t kCmdWriteInfo = 0x212D;
constexpr uint16_t kCmdClearLearning = 0x212E;
constexpr uint16_t kCmdBackup = 0x213C;
constexpr uint16_t kCmdRestore = 0x213D;
constexpr uint16_t kCmdPunch = 0x213E;
constexpr uint16_t kCmdRead = 0x213F;
constexpr uint16_t kCmdStopLearningTransfer = 0x2140;
constexpr uint16_t kCmdStat = 0x2141;
constexpr uint16_t kCmdInfoList = 0x2147;
constexpr uint16_t kCmdProfileComments = 0x214C;
constexpr uint16_t kCmdWriteProfile = 0x214D;

constexpr uint32_t kInfoBytes = 100;
constexpr uint32_t kListRecord = sizeof(LrnInfoListRecord);
constexpr uint32_t kListEndAt = 70;
constexpr uint8_t kListEnd = 255;
// An answer's byte count is a 16-bit element count: no list answer holds more,
// and the buffer of our own takes any answer of that size.
constexpr int32_t kListRecordsMax = 0x7FFF / kListRecord;
constexpr uint32_t kCommentRecord = sizeof(LrnProfileComment);
constexpr int32_t kCommentsPerRequest = 48;
constexpr uint8_t kCommentEmpty = 255;
constexpr int16_t kLrnKindAxis = 2;

constexpr frame::relay::Row plain_row(uint16_t command) {
    return {kClass1, command, {}, kTypeNone, 0, 0, {}, 0, {}, false};
}
constexpr frame::relay::Row kClearLearningRow = plain_row(kCmdClearLearning);
constexpr frame::relay::Row kBackupRow = plain_row(kCmdBackup);
constexpr frame::relay::Row kRestoreRow = plain_row(kCmdRestore);
constexpr frame::relay::Row kStopLearningTransferRow = plain_row(kCmdStopLearningTransfer);
constexpr frame::relay::Row kStatRow = plain_row(kCmdStat);

// A text request: the text with its zero byte as payload. A text that does
// not fit the payload is refused before anything is sent (its count would
// not even fit the request's 16-bit element count).
int16_t send_text(LibHandle* h, uint16_t command, uint32_t a, uint32_t b, uint16_t type, const char* text) {
    frame::reset_call_context(h);
    const size_t n = strnlen(text, kLrnTextRoom);
    if (n >= kLrnTextRoom) return frame::kBadLength;
    char buffer[kLrnTextRoom] = {};
    std::memcpy(buffer, text, n);
    const uint32_t bytes = static_cast<uint32_t>(n + 1);
    return exchange_in_buffer(h, kClass1, command, a, b, 0, type, static_cast<int32_t>(bytes), buffer, bytes);
}

}  // namespace

int16_t read_lrn_transfer_data(LibHandle* h, uint16_t kind, uint16_t data[3]) {
    frame::reset_call_context(h);
    // Kinds 0, 1 and 2 take entries 0, 1 and 2; every other kind entry 0.
    const int16_t k = kind <= 2 ? static_cast<int16_t>(kind) : 0;
    uint16_t w[3] = {};
    const int32_t r = dt::read_dt_lrn_trans_data(k, k == kLrnKindAxis ? 1 : 0, &w[0], &w[1], &w[2], h);
    // Without data table 146 there is nothing to give: say so.
    if (r != dt::kDone) return frame::kNotAvailable;
    for (int i = 0; i < 3; ++i) data[i] = frame::swap_word(w[i]);
    return frame::kOk;
}

int16_t read_lrn_info(LibHandle* h, int16_t number, LrnInfoRecord* record) {
    frame::reset_call_context(h);
    uint8_t answer[kInfoBytes] = {};
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdInfo, sign_extend32(number), 0, 0, kTypeBytes, kInfoBytes,
                                         answer, sizeof answer);
    if (r != frame::kOk) return r;
    std::memcpy(record->szText1, answer, sizeof record->szText1);
    std::memcpy(record->szText2, answer + 36, sizeof record->szText2);
    for (int i = 0; i < 6; ++i) record->wValues[i] = frame::load_be16(answer + 52 + 2 * i);
    std::memcpy(record->szText3, answer + 64, sizeof record->szText3);
    return frame::kOk;
}

int16_t write_lrn_info(LibHandle* h, uint16_t a, uint16_t b, const char* text) {
    return send_text(h, kCmdWriteInfo, a, b, kTypeText, text);
}
int16_t clear_lrn_current(LibHandle* h) { return frame::relay::run(h, kClearLearningRow, nullptr, 0, nullptr, 0); }
int16_t backup_lrn(LibHandle* h) { return frame::relay::run(h, kBackupRow, nullptr, 0, nullptr, 0); }
int16_t restore_lrn(LibHandle* h) { return frame::relay::run(h, kRestoreRow, nullptr, 0, nullptr, 0); }
int16_t punch_lrn_current(LibHandle* h, const char* text) { return send_text(h, kCmdPunch, 0, 0, kTypeText, text); }
int16_t read_lrn_current(LibHandle* h, const char* text) { return send_text(h, kCmdRead, 0, 0, kTypeText, text); }
int16_t stop_lrn_transfer(LibHandle* h) { return frame::relay::run(h, kStopLearningTransferRow, nullptr, 0, nullptr, 0); }
int16_t stat_lrn_transfer(LibHandle* h) { return frame::relay::run(h, kStatRow, nullptr, 0, nullptr, 0); }
int16_t write_lrn_profile(LibHandle* h, uint16_t a, uint16_t b, const char* text) {
    return send_text(h, kCmdWriteProfile, a, b, kTypeBytes, text);
}

int16_t read_lrn_info_list(LibHandle* h, int16_t a, int16_t b, int16_t* count, LrnInfoListRecord* records) {
    frame::reset_call_context(h);
    // The exchange goes through a buffer of our own: the request carries the
    // first 100 bytes of the caller's records (those there are), and the
    // answer gives back at most the records the caller has room for.
    const int32_t asked = std::clamp<int32_t>(*count, 0, kListRecordsMax);
    const uint32_t room = kListRecord * kListRecordsMax;
    std::vector<uint8_t> buffer(room, 0);
    std::memcpy(buffer.data(), records, std::min<uint32_t>(kInfoBytes, kListRecord * static_cast<uint32_t>(asked)));
    uint32_t answered = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdInfoList, sign_extend32(a), sign_extend32(b),
                                         sign_extend32(*count), kTypeBytes, kInfoBytes, buffer.data(), room, &answered);
    if (r != frame::kOk) return r;
    const int32_t got = std::min<int32_t>(static_cast<int32_t>(answered / kListRecord), asked);
    std::memcpy(records, buffer.data(), static_cast<size_t>(got) * kListRecord);
    for (int32_t i = 0; i < got; ++i) {
        if (records[i].cData[kListEndAt] == kListEnd) {
            *count = static_cast<int16_t>(i);
            return frame::kOk;
        }
    }
    // No end mark: the records that came are the list (never more than asked).
    if (got < asked) *count = static_cast<int16_t>(got);
    return frame::kOk;
}

int16_t read_lrn_profile_comments(LibHandle* h, int16_t first, int16_t b, int16_t* count, LrnProfileComment* records) {
    frame::reset_call_context(h);
    const int32_t total = *count;
    int32_t done = 0, valid = 0;
    uint8_t buffer[kCommentsPerRequest * kCommentRecord];
    while (total - done >= 1) {
        const int32_t m = std::min(total - done, kCommentsPerRequest);
        std::memset(buffer, 0, sizeof buffer);
        const uint32_t room = static_cast<uint32_t>(m) * kCommentRecord;
        uint32_t answered = 0;
        const int16_t r = exchange_in_buffer(
            h, kClass1, kCmdProfileComments, sign_extend32(first) + static_cast<uint32_t>(done), sign_extend32(b),
            static_cast<uint32_t>(m), kTypeBytes, static_cast<int32_t>(room), buffer, room, &answered);
        if (r != frame::kOk) return r;
        const int32_t got = std::min(static_cast<int32_t>(answered / kCommentRecord), m);
        if (got == 0) break;
        for (int32_t i = 0; i < got; ++i) {
            const uint8_t* src = buffer + static_cast<size_t>(i) * kCommentRecord;
            LrnProfileComment& dst = records[done + i];
            dst.cNumber = src[0];
            uint32_t t = 0;
            for (; t < sizeof dst.szText && src[1 + t] != 0; ++t) dst.szText[t] = static_cast<char>(src[1 + t]);
            for (; t < sizeof dst.szText; ++t) dst.szText[t] = 0;
            dst.cState = src[18];
            if (dst.cState != kCommentEmpty) ++valid;
        }
        done += got;
    }
    *count = static_cast<int16_t>(valid);
    return frame::kOk;
}

}  // namespace servo

extern "C" {

using frame::guarded;

NCL_API int16_t cnc_rdlrntrnsdata(uint16_t handle, uint16_t kind, uint16_t* data) {
    return guarded(handle, NCL_GUARD(cnc_rdlrntrnsdata), [&](LibHandle* h) -> int16_t {
        if (data == nullptr) return frame::kBadData;
        return servo::read_lrn_transfer_data(h, kind, data);
    });
}

NCL_API int16_t cnc_rdlrninfo(uint16_t handle, int16_t number, LrnInfoRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdlrninfo), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return servo::read_lrn_info(h, number, record);
    });
}

NCL_API int16_t cnc_wrlrninfo(uint16_t handle, uint16_t a, uint16_t b, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_wrlrninfo), [&](LibHandle* h) -> int16_t {
        if (text == nullptr) return frame::kBadData;
        return servo::write_lrn_info(h, a, b, text);
    });
}

NCL_API int16_t cnc_clrlrncrnt(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_clrlrncrnt), [&](LibHandle* h) { return servo::clear_lrn_current(h); });
}

NCL_API int16_t cnc_backuplrn(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_backuplrn), [&](LibHandle* h) { return servo::backup_lrn(h); });
}

NCL_API int16_t cnc_restorlrn(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_restorlrn), [&](LibHandle* h) { return servo::restore_lrn(h); });
}

NCL_API int16_t cnc_punchlrncrnt(uint16_t handle, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_punchlrncrnt), [&](LibHandle* h) -> int16_t {
        if (text == nullptr) return frame::kBadData;
        return servo::punch_lrn_current(h, text);
    });
}

NCL_API int16_t cnc_readlrncrnt(uint16_t handle, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_readlrncrnt), [&](LibHandle* h) -> int16_t {
        if (text == nullptr) return frame::kBadData;
        return servo::read_lrn_current(h, text);
    });
}

NCL_API int16_t cnc_stoplrntrns(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_stoplrntrns), [&](LibHandle* h) { return servo::stop_lrn_transfer(h); });
}

NCL_API int16_t cnc_statlrntrns(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_statlrntrns), [&](LibHandle* h) { return servo::stat_lrn_transfer(h); });
}

NCL_API int16_t cnc_rdlrninfol(uint16_t handle, int16_t a, int16_t b, int16_t* count, LrnInfoListRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdlrninfol), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        return servo::read_lrn_info_list(h, a, b, count, records);
    });
}

NCL_API int16_t cnc_rdlrnprfcmnt(uint16_t handle, int16_t first, int16_t b, int16_t* count,
                                 LrnProfileComment* records) {
    return guarded(handle, NCL_GUARD(cnc_rdlrnprfcmnt), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        return servo::read_lrn_profile_comments(h, first, b, count, records);
    });
}

NCL_API int16_t cnc_wrlrnprf(uint16_t handle, uint16_t a, uint16_t b, const char* text) {
    return guarded(handle, NCL_GUARD(cnc_wrlrnprf), [&](LibHandle* h) -> int16_t {
        if (text == nullptr) return frame::kBadData;
        return servo::write_lrn_profile(h, a, b, text);
    });
}

}  // extern "C"
