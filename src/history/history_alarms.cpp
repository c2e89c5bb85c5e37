// Alarm and operator-message histories: one pass loop tries the newest
// request the controller may know and falls back on 1, decided afresh on
// every pass.
#include <algorithm>
#include <cstring>

#include "src/datatables/dtaccess.h"
#include "src/datatables/motion_readers.h"
#include "src/history/history.h"
#include "src/history/history_common.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"
#include "src/frame/text.h"

namespace history {
namespace {

constexpr uint16_t kCmdAlarmNew = 0x218A;
constexpr uint16_t kCmdAlarmMid = 0x2172;
constexpr uint16_t kCmdAlarmOld = 0x1045;
constexpr uint16_t kCmdAlarmMessage = 0x1046;
constexpr uint16_t kCmdAlarm5New = 0x218B;
constexpr uint16_t kCmdAlarm5Old = 0x108D;
constexpr uint16_t kCmdOmNew = 0x218C;
constexpr uint16_t kCmdOmMid = 0x2173;
constexpr uint16_t kCmdOmOld = 0x108C;

constexpr uint32_t kAlarmWireBytes = 112;
constexpr uint32_t kAlarmWireText = 48;
constexpr uint32_t kAlarmWireTextMax = 64;
constexpr uint32_t kOldAlarmWords = 11;
constexpr uint32_t kOmWords = 73;
constexpr uint32_t kMessageRoom = 256;
constexpr uint16_t kSelectorNewest = 1;  // the selector above this tries the newest request
constexpr int32_t kCentury = 95;         // two-digit years from 95 on are 19xx

// Month, day, hour, minute and second from five consecutive words.
template <typename R>
void set_time(R& r, const uint32_t* w) {
    r.wMonth = static_cast<uint16_t>(w[0]);
    r.wDay = static_cast<uint16_t>(w[1]);
    r.wHour = static_cast<uint16_t>(w[2]);
    r.wMinute = static_cast<uint16_t>(w[3]);
    r.wSecond = static_cast<uint16_t>(w[4]);
}
uint16_t old_year(int32_t two_digits, uint32_t word) {
    return static_cast<uint16_t>(two_digits < kCentury ? 2000 + low16(word) : 1900 + low16(word));
}

// One request a pass may send: the newest ones only above the selector.
struct PassRequest {
    uint16_t cls;
    uint16_t command;
    uint32_t per;        // records asked at most
    bool needs_newest;   // sent only when the selector is above 1
};

// Runs one pass of at most `left` records from start: the requests in order
// while each answers 1. *asked: the records the answering request asked
// for. A remote start may lie near 2^32, so the last is counted from the
// start and never wraps.
int16_t run_pass(LibHandle* h, const PassRequest* requests, size_t n, uint32_t start, uint32_t left, void* buffer,
                 uint32_t capacity, uint32_t* bytes, uint32_t* asked, uint16_t* command) {
    int16_t r = frame::kNotAvailable;
    for (size_t i = 0; i < n && r == frame::kNotAvailable; ++i) {
        const PassRequest& q = requests[i];
        if (q.needs_newest && selector(h) <= kSelectorNewest) continue;
        const uint32_t records = std::min(q.per, left);
        r = exchange_in_buffer(h, q.cls, q.command, start - 1, start + records - 2, 0, kTypeNone, 0, buffer, capacity,
                               bytes);
        *asked = records;
        *command = q.command;
    }
    return r;
}

// The range checks every reader but the first makes.
int16_t check_cached_range(LibHandle* h, CountField field, uint32_t start, uint32_t* end, uint32_t* count) {
    frame::reset_call_context(h);
    const uint32_t cached = h->dwHistoryCounters[field];
    if (start == 0 || start > cached || start > *end) return frame::kBadNumber;
    if (*end > cached) *end = cached;
    if (*count < *end - start + 1) return frame::kBadLength;
    *count = *end - start + 1;
    return frame::kOk;
}

// Runs passes from start to end: decode(buffer, bytes, asked, done) gives
// the records decoded (or a negative result); an answer without a record ends
// the list, and as the first answer it contradicts the cached count (-6).
// The records are counted, not the numbers walked, so a range that ends at
// 2^32 - 1 ends too; *count is the caller's room in records.
template <typename Decode>
int16_t run_passes(LibHandle* h, const PassRequest* requests, size_t n, uint32_t start, uint32_t* end,
                   uint32_t* count, void* buffer, uint32_t capacity, Decode&& decode) {
    if (start == 0 || *end < start) return frame::kBadNumber;
    const uint32_t total = std::min(*end - start + 1, *count);
    uint32_t done = 0;
    while (done < total) {
        uint32_t bytes = 0, asked = 0;
        uint16_t command = 0;
        const int16_t r =
            run_pass(h, requests, n, start + done, total - done, buffer, capacity, &bytes, &asked, &command);
        if (r != frame::kOk) return r;
        const int32_t got = decode(command, bytes, asked, done);
        if (got < 0) return static_cast<int16_t>(got);
        if (got == 0) {
            if (done == 0) return frame::kSystemError;
            break;
        }
        done += std::min(static_cast<uint32_t>(got), total - done);
    }
    *count = done;
    *end = start + done - 1;
    return frame::kOk;
}

}  // namespace

int16_t format_axis_prefix(LibHandle* h, uint32_t axis, uint8_t out[4]) {
    uint32_t word = 0;
    const int32_t r = dt::read_dt_axis_attr(static_cast<int32_t>(axis), &word, h, h->wPathIndex);
    if (r == dt::kOutOfRange) {
        word = 0x20202020;
    } else if (r != dt::kDone) {
        return frame::kControllerData;
    }
    out[0] = '(';
    out[1] = static_cast<uint8_t>(word >> 16);
    out[2] = static_cast<uint8_t>(word >> 24);
    if (out[2] == ' ') {
        out[2] = ')';
        out[3] = ' ';
    } else {
        out[3] = ')';
    }
    return frame::kOk;
}

namespace {

// The message of an old or extended alarm record: its own request.
uint32_t fetch_alarm_history_message(LibHandle* h, uint32_t type, uint32_t number, uint32_t axis, int16_t flag,
                                     uint8_t* message, uint32_t size) {
    uint8_t text[kMessageRoom] = {};
    uint32_t bytes = 0;
    const int16_t r =
        exchange_in_buffer(h, kClass0, kCmdAlarmMessage, type, number, 0, kTypeNone, 0, text, sizeof text, &bytes);
    if (r != frame::kOk) return 0;
    if (flag >= 2 && axis != 0) {
        if (format_axis_prefix(h, axis - 1, message) != frame::kOk) return 0;
        return frame::convert_cnc_text(h, text, bytes, message + 4, size - 4) + 4;
    }
    return frame::convert_cnc_text(h, text, bytes, message, size);
}

void decode_old_alarm_record(AlarmHistoryItem* item, const uint32_t* w) {
    item->dwType = low16(w[1]);
    item->dwNumber = w[2];
    item->dwAxis = low16(w[3]) + 1;
    item->wYear = old_year(static_cast<int32_t>(low16(w[4])), w[4]);
    set_time(*item, w + 5);
    item->wWord = static_cast<uint16_t>(w[10]);
}

constexpr PassRequest kAlarmNewPass[] = {{kClass1, kCmdAlarmNew, 17, true}, {kClass1, kCmdAlarmMid, 8, false}};
constexpr PassRequest kAlarmOldPass[] = {{kClass0, kCmdAlarmOld, 11, false}};
constexpr PassRequest kAlarm5Pass[] = {{kClass1, kCmdAlarm5New, 2, true}, {kClass0, kCmdAlarm5Old, 1, false}};
constexpr PassRequest kOmPass[] = {{kClass1, kCmdOmNew, 6, true},
                                   {kClass1, kCmdOmMid, 3, false},
                                   {kClass0, kCmdOmOld, 1, false}};

int16_t read_alarm_history_new(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                               AlarmHistoryItem* records, uint32_t size) {
    uint8_t answer[17 * kAlarmWireBytes];
    return run_passes(
        h, kAlarmNewPass, 2, start, end, count, answer, sizeof answer,
        [&](uint16_t, uint32_t bytes, uint32_t asked, uint32_t done) -> int32_t {
            if (bytes % kAlarmWireBytes != 0) return frame::kSystemError;
            const uint32_t got = std::min(bytes / kAlarmWireBytes, asked);
            for (uint32_t i = 0; i < got; ++i) {
                const uint8_t* rec = answer + i * kAlarmWireBytes;
                uint32_t w[12];
                for (uint32_t k = 0; k < 12; ++k) w[k] = frame::load_be32(rec + 4 * k);
                AlarmHistoryItem& item = records[done + i];
                item = AlarmHistoryItem{};
                item.dwType = low16(w[1]);
                item.dwNumber = w[2];
                item.dwAxis = low16(w[3]) + 1;
                item.wYear = static_cast<uint16_t>(low16(w[4]) + 2000);
                set_time(item, w + 5);
                item.wWord = static_cast<uint16_t>(w[10]);
                if (flag < 1) continue;
                // The wire's length is the controller's word: never more than its field.
                const uint32_t source = std::min(w[11], kAlarmWireTextMax);
                const uint8_t* text = rec + kAlarmWireText;
                if (flag >= 2 && item.dwAxis != 0) {
                    if (format_axis_prefix(h, item.dwAxis - 1, item.cMessage) != frame::kOk)
                        return frame::kControllerData;
                    item.dwMessageLength = frame::convert_cnc_text(h, text, source, item.cMessage + 4, size - 4) + 4;
                } else {
                    item.dwMessageLength = frame::convert_cnc_text(h, text, source, item.cMessage, size);
                }
            }
            return static_cast<int32_t>(got);
        });
}

int16_t read_alarm_history_old(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                               AlarmHistoryItem* records, uint32_t size) {
    uint32_t words[11 * kOldAlarmWords];
    return run_passes(h, kAlarmOldPass, 1, start, end, count, words, sizeof words,
                      [&](uint16_t, uint32_t bytes, uint32_t asked, uint32_t done) -> int32_t {
                          const uint32_t n = bytes / 4;
                          if (bytes % 4 != 0 || n % kOldAlarmWords != 0) return frame::kSystemError;
                          const uint32_t got = std::min(n / kOldAlarmWords, asked);
                          for (uint32_t i = 0; i < got; ++i) {
                              AlarmHistoryItem& item = records[done + i];
                              item = AlarmHistoryItem{};
                              decode_old_alarm_record(&item, words + i * kOldAlarmWords);
                              if (flag >= 1)
                                  item.dwMessageLength = fetch_alarm_history_message(
                                      h, item.dwType, item.dwNumber, item.dwAxis, static_cast<int16_t>(flag),
                                      item.cMessage, size);
                          }
                          return static_cast<int32_t>(got);
                      });
}

int16_t read_alarm_history34(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                             AlarmHistoryItem* records, uint32_t size) {
    const int16_t checked = check_cached_range(h, kAlarmCount3, start, end, count);
    if (checked != frame::kOk) return checked;
    const uint32_t asked_end = *end, asked_count = *count;
    const int16_t r = read_alarm_history_new(h, start, flag, end, count, records, size);
    if (r != frame::kNotAvailable) return r;
    *end = asked_end;
    *count = asked_count;
    return read_alarm_history_old(h, start, flag, end, count, records, size);
}

void clear_alarm5_tables(HistoryValueTables* t) {
    for (int32_t& v : t->lValues1) v = -1;
    for (int32_t& v : t->lValues2) v = -1;
    std::memset(t->cPartners1, 255, sizeof t->cPartners1);
    std::memset(t->cPartners2, 255, sizeof t->cPartners2);
    std::memset(t->lValues3, 0, sizeof t->lValues3);
    std::memset(t->cPartners3, 0, sizeof t->cPartners3);
    std::memset(t->lValues4, 0, sizeof t->lValues4);
    std::memset(t->cPartners4, 0, sizeof t->cPartners4);
}

void decode_alarm5_header(AlarmHistoryItem5* item, const uint32_t* w, int32_t kind) {
    item->dwType = low16(w[1]);
    item->dwNumber = w[2];
    item->dwAxis = low16(w[3]) + 1;
    item->wYear = old_year(static_cast<int32_t>(w[4]), w[4]);
    set_time(*item, w + 5);
    item->wWords[0] = static_cast<uint16_t>(w[10]);
    if (kind == 5) {
        item->wWords[1] = item->wWords[2] = item->wWords[3] = 0;
    } else {
        item->wWords[1] = static_cast<uint16_t>(w[11]);
        item->wWords[2] = static_cast<uint16_t>(w[12]);
        item->wWords[3] = static_cast<uint16_t>(w[13] + 1);
    }
}

}  // namespace

int16_t read_alarm_history(LibHandle*, uint32_t, uint16_t, uint32_t*, uint32_t*, void*) {
    return frame::kNotAvailable;
}

int16_t read_alarm_history3(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                            AlarmHistoryItem* records) {
    return read_alarm_history34(h, start, flag, end, count, records, 32);
}

int16_t read_alarm_history4(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                            AlarmHistoryItem* records) {
    return read_alarm_history34(h, start, flag, end, count, records, 64);
}

int16_t read_alarm_history5(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                            AlarmHistoryItem5* records) {
    const int16_t checked = check_cached_range(h, kAlarmCount, start, end, count);
    if (checked != frame::kOk) return checked;
    uint32_t words[2 * 198];
    return run_passes(
        h, kAlarm5Pass, 2, start, end, count, words, sizeof words,
        [&](uint16_t, uint32_t bytes, uint32_t asked, uint32_t done) -> int32_t {
            const uint32_t n = bytes / 4;
            uint32_t at = 0, got = 0;
            while (at < n && got < asked) {
                const int32_t kind = static_cast<int32_t>(words[at]) >> 2;
                const uint32_t need = kind == 5 ? 11 : kind == 12 ? 182 : kind == 13 ? 198 : 0;
                if (need == 0 || n - at < need) return frame::kSystemError;
                uint32_t* w = words + at;
                AlarmHistoryItem5& item = records[done + got];
                item = AlarmHistoryItem5{};
                decode_alarm5_header(&item, w, kind);
                if (kind == 5) {
                    clear_alarm5_tables(&item.Tables);
                } else {
                    decode_word_tables(w + (kind == 12 ? 14 : 30), reinterpret_cast<uint8_t*>(&item.Tables));
                }
                if (kind == 13) {
                    item.dwMessageLength = convert_word_history_text(h, w + 14, item.cMessage, sizeof item.cMessage);
                } else if (flag >= 1) {
                    item.dwMessageLength = fetch_alarm_history_message(h, item.dwType, item.dwNumber, item.dwAxis,
                                                                       static_cast<int16_t>(flag), item.cMessage,
                                                                       sizeof item.cMessage);
                }
                at += need;
                ++got;
            }
            return static_cast<int32_t>(got);
        });
}

int16_t read_om_history2(LibHandle* h, uint32_t start, uint16_t, uint32_t* end, uint32_t* count,
                         OmHistoryRecord* records) {
    const int16_t checked = check_cached_range(h, kOmCount, start, end, count);
    if (checked != frame::kOk) return checked;
    uint32_t words[6 * kOmWords];
    return run_passes(h, kOmPass, 3, start, end, count, words, sizeof words,
                      [&](uint16_t, uint32_t bytes, uint32_t asked, uint32_t done) -> int32_t {
                          const uint32_t n = bytes / 4;
                          uint32_t at = 0, got = 0;
                          while (at < n && got < asked) {
                              if (n - at < kOmWords) return frame::kSystemError;
                              uint32_t* w = words + at;
                              OmHistoryRecord& rec = records[done + got];
                              rec = OmHistoryRecord{};
                              rec.wWord1 = static_cast<uint16_t>(w[1]);
                              rec.wWord2 = static_cast<uint16_t>(w[2]);
                              rec.wYear = old_year(static_cast<int32_t>(w[3]), w[3]);
                              set_time(rec, w + 4);
                              convert_word_history_text(h, w + 9, reinterpret_cast<uint8_t*>(rec.cMessage),
                                                        sizeof rec.cMessage);
                              at += kOmWords;
                              ++got;
                          }
                          return static_cast<int32_t>(got);
                      });
}

}  // namespace history
