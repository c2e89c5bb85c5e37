// Maintenance guidance. Byte payloads carry their numbers big-endian; texts
// are converted field by field from the controller's character set.
#include "src/frame/diag_common.h"
#include "src/maintenance/guidance.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/relay.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/text.h"

namespace maintenance {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Order;
using frame::load_be16;
using frame::load_be32;
using frame::relay::in;
using frame::relay::Row;

constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeBytes = frame::kPayloadBytes;

constexpr uint16_t kCmdAlarmCount = 0x21DB;
constexpr uint16_t kCmdAlarmInfo = 0x21DC;
constexpr uint16_t kCmdMessage = 0x21DD;
constexpr uint16_t kCmdFlow = 0x21DE;
constexpr uint16_t kCmdDetail = 0x21DF;
constexpr uint16_t kCmdMessageCount = 0x21E0;
constexpr uint16_t kCmdSearch = 0x21E1;
constexpr uint16_t kCmdInOrder = 0x21E2;
constexpr uint16_t kCmdCurrent = 0x21E3;
constexpr uint16_t kCmdOrderAlarm = 0x21E4;
constexpr uint16_t kCmdLatched = 0x21E5;
constexpr uint16_t kCmdView = 0x21E6;
constexpr uint16_t kCmdWave = 0x21E7;
constexpr uint16_t kCmdMonitorState = 0x21E8;
constexpr uint16_t kCmdMonitorClear = 0x21E9;

constexpr uint32_t kKeyArea = 1616;
constexpr uint32_t kKeyEntry = 12;
constexpr uint32_t kMessageEntry = 444;
// Receive areas of the lists: room for more than one call takes, so that a
// controller that answers more than asked is cut, not refused.
constexpr uint32_t kListArea = 3072;
constexpr uint32_t kViewArea = 52;
constexpr uint32_t kWaveArea = 528;
constexpr uint32_t kCurrentArea = 24;

constexpr uint16_t kWaveEnd = 5;  // the result of the page after the last

using frame::sign_extend32;

// The first value of an answer as the exchange delivers it.
constexpr Field kFirstU32[] = {{0, 4, 0, 4, Kind::Unsigned}};
constexpr Field kFirstU16[] = {{0, 2, 0, 2, Kind::Unsigned}};
constexpr Row kAlarmCountRow = {kClass1, kCmdAlarmCount, {}, 0, 0, 0, {}, 8, frame::codec::table(kFirstU32), false,
                                Order::Host};
constexpr Row kMessageCountRow = {kClass1, kCmdMessageCount, {in(0)}, 0, 0, 0, {}, 8,
                                  frame::codec::table(kFirstU32), false, Order::Host};
constexpr Row kSearchRow = {kClass1, kCmdSearch, {in(0), in(1)}, 0, 0, 0, {}, 8, frame::codec::table(kFirstU32),
                            false, Order::Host};
constexpr Row kMonitorStateRow = {kClass1, kCmdMonitorState, {}, 0, 0, 0, {}, 4, frame::codec::table(kFirstU16),
                                  false, Order::Host};
constexpr Row kMonitorClearRow = {kClass1, kCmdMonitorClear, {}, 0, 0, 0, {}, 0, {}, false, Order::Host};

void text(const LibHandle* h, const uint8_t* source, uint32_t n, char* destination) {
    frame::convert_cnc_text(h, source, n, reinterpret_cast<uint8_t*>(destination), n);
}

// A message laid out from `p` (number at 0, word at 4, texts from 8 on).
void decode_message(const LibHandle* h, const uint8_t* p, MdgMessageRecord* m) {
    *m = MdgMessageRecord{};
    m->dwNumber = load_be32(p);
    m->wWord = load_be16(p + 4);
    for (uint32_t i = 0; i < 4; ++i) text(h, p + 8 + 4 * i, 4, m->cText4[i]);
    text(h, p + 24, sizeof m->cText20, m->cText20);
    text(h, p + 44, sizeof m->cText100, m->cText100);
    text(h, p + 144, sizeof m->cText300, m->cText300);
}

// A key as the listing answers carry it (number and words 1 to 3).
MdgAlarmKey decode_key(const uint8_t* p) {
    MdgAlarmKey k{};
    k.dwNumber = load_be32(p);
    k.wWord1 = load_be16(p + 4);
    k.wWord2 = load_be16(p + 6);
    k.wWord3 = load_be16(p + 8);
    return k;
}

// One request that carries the key in a 1616-byte area, answered in place.
int16_t key_request(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, const MdgAlarmKey* key,
                    uint8_t* area) {
    frame::reset_call_context(h);
    std::memset(area, 0, kKeyArea);
    frame::store_be32(area, key->dwNumber);
    frame::store_be16(area + 4, key->wWord1);
    frame::store_be16(area + 6, key->wWord2);
    frame::store_be16(area + 8, key->wWord3);
    frame::store_be16(area + 10, key->wWord4);
    frame::MailboxRequest r = frame::make_request(kClass1, command, a1, a2, kTypeBytes, kKeyArea);
    return frame::exchange_request(h, &r, area, kKeyArea);
}

// A request without payload whose byte answer lands in `area`; *bytes: what
// the answer holds.
int16_t list_request(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, uint8_t* area,
                     uint32_t capacity, uint32_t* bytes) {
    std::memset(area, 0, capacity);
    return frame::exchange_in_buffer(h, kClass1, command, a1, a2, a3, kTypeBytes, 0, area, capacity, bytes);
}

// The direct readers' results as this family gives them.
int16_t reader_result(int32_t r) {
    switch (r) {
        case dt::kDone: return frame::kOk;
        case dt::kInconsistent: return frame::kBusy;
        case dt::kOutOfRange: return frame::kBadAttribute;
        case dt::kAbsent: return 9;  // no maintenance-guidance data
        default: return frame::kSystemError;
    }
}

int16_t read_levels(LibHandle* h, int32_t item, int16_t kind, int16_t number, int16_t length, MdgLevelRecord* levels,
                    uint32_t* values) {
    frame::reset_call_context(h);
    if (kind != 0 && kind != 1) return frame::kBadNumber;
    const int32_t limit = std::min<int32_t>(kind == 0 ? frame::get_max_axes(h) : frame::get_max_spindles(h),
                                            NCL_MDG_LEVEL_VALUES);
    int32_t start = 0, wanted = limit;
    if (number != -1) {
        if (number < 1 || number > limit) return frame::kBadAttribute;
        start = number - 1;
        wanted = 1;
    }
    if (wanted < 1) return frame::kBadAttribute;
    if (length < wanted * 2 + 4) return frame::kBadLength;
    uint16_t read[NCL_MDG_LEVEL_VALUES] = {};
    const int16_t r = reader_result(dt::read_dt_mdg_levels(item, kind, start, wanted, read, h, h->wPathIndex));
    if (r != frame::kOk) return r;
    levels->wKind = static_cast<uint16_t>(kind);
    levels->wNumber = static_cast<uint16_t>(number);
    std::memcpy(levels->wValues, read, sizeof(uint16_t) * static_cast<uint32_t>(wanted));
    *values = static_cast<uint32_t>(wanted);
    return frame::kOk;
}

}  // namespace

int16_t read_mdg_alarm_count(LibHandle* h, uint32_t* count) {
    uint32_t v = 0;
    const int16_t r = frame::relay::run(h, kAlarmCountRow, nullptr, 0, &v, sizeof v);
    if (r == frame::kOk) *count = v;
    return r;
}

int16_t read_mdg_alarm_info(LibHandle* h, int32_t start, int32_t* count, MdgAlarmKey* keys) {
    frame::reset_call_context(h);
    if (start < 0) return frame::kBadNumber;
    if (*count < 1) return frame::kBadLength;
    uint8_t area[kListArea];
    uint32_t bytes = 0;
    const int16_t r = list_request(h, kCmdAlarmInfo, static_cast<uint32_t>(start), static_cast<uint32_t>(*count), 0,
                                   area, sizeof area, &bytes);
    if (r != frame::kOk) return r;
    const int32_t n = std::min({static_cast<int32_t>(bytes / kKeyEntry), kMdgAlarmInfoMax, *count});
    for (int32_t i = 0; i < n; ++i) keys[i] = decode_key(area + kKeyEntry * static_cast<uint32_t>(i));
    *count = n;
    return frame::kOk;
}

int16_t read_mdg_message(LibHandle* h, const MdgAlarmKey* key, MdgMessageRecord* message) {
    uint8_t area[kKeyArea];
    const int16_t r = key_request(h, kCmdMessage, 0, 0, key, area);
    if (r != frame::kOk) return r;
    decode_message(h, area + 12, message);
    return frame::kOk;
}

int16_t read_mdg_flow(LibHandle* h, int16_t selector1, int16_t selector2, const MdgAlarmKey* key, MdgFlowRecord* flow) {
    uint8_t area[kKeyArea];
    const int16_t r = key_request(h, kCmdFlow, sign_extend32(selector1), sign_extend32(selector2), key, area);
    if (r != frame::kOk) return r;
    MdgFlowRecord f{};
    f.wWord1 = load_be16(area + 12);
    f.wWord2 = load_be16(area + 14);
    f.wWord3 = load_be16(area + 16);
    text(h, area + 20, sizeof f.cText, f.cText);
    f.wWord4 = load_be16(area + 420);
    f.wWord5 = load_be16(area + 422);
    *flow = f;
    return frame::kOk;
}

int16_t read_mdg_detail_message(LibHandle* h, int16_t selector, const MdgAlarmKey* key,
                                MdgDetailMessageRecord* message) {
    uint8_t area[kKeyArea];
    const int16_t r = key_request(h, kCmdDetail, sign_extend32(selector), 0, key, area);
    if (r != frame::kOk) return r;
    std::memset(message, 0, sizeof *message);
    text(h, area + 12, sizeof message->cText, message->cText);
    message->dwValue = load_be32(area + 1612);
    return frame::kOk;
}

int16_t read_mdg_message_count(LibHandle* h, int16_t selector, uint32_t* count) {
    const uint32_t args[] = {sign_extend32(selector)};
    uint32_t v = 0;
    const int16_t r = frame::relay::run(h, kMessageCountRow, args, 1, &v, sizeof v);
    if (r == frame::kOk) *count = v;
    return r;
}

int16_t search_mdg_message(LibHandle* h, int16_t selector, uint32_t value, uint32_t* result) {
    const uint32_t args[] = {sign_extend32(selector), value};
    uint32_t v = 0;
    const int16_t r = frame::relay::run(h, kSearchRow, args, 2, &v, sizeof v);
    if (r == frame::kOk) *result = v;
    return r;
}

int16_t read_mdg_messages_in_order(LibHandle* h, int16_t selector, int32_t start, int32_t* count,
                                   MdgMessageRecord* messages) {
    frame::reset_call_context(h);
    if (*count < 1) return frame::kBadLength;
    if (start < 0) return frame::kBadNumber;
    const int32_t wanted = *count;
    const int32_t batches = wanted / kMdgMessagesPerBatch + (wanted % kMdgMessagesPerBatch != 0 ? 1 : 0);
    int32_t got = 0;
    int64_t next = start;
    uint8_t area[kListArea];
    for (int32_t b = 0; b < batches && got < wanted; ++b) {
        const int32_t ask = std::min(wanted - got, kMdgMessagesPerBatch);
        uint32_t bytes = 0;
        const int16_t r = list_request(h, kCmdInOrder, sign_extend32(selector), static_cast<uint32_t>(next),
                                       static_cast<uint32_t>(ask), area, sizeof area, &bytes);
        if (r != frame::kOk) return r;
        const int32_t n = std::min(static_cast<int32_t>(bytes / kMessageEntry), ask);
        for (int32_t i = 0; i < n; ++i)
            decode_message(h, area + kMessageEntry * static_cast<uint32_t>(i), &messages[got + i]);
        got += n;
        next += n;
    }
    *count = got;
    return frame::kOk;
}

int16_t read_mdg_current_info(LibHandle* h, uint16_t* word, uint32_t* value1, uint32_t* value2, MdgAlarmKey* key) {
    frame::reset_call_context(h);
    uint8_t area[kCurrentArea];
    uint32_t bytes = 0;
    const int16_t r = list_request(h, kCmdCurrent, 0, 0, 0, area, sizeof area, &bytes);
    if (r != frame::kOk) return r;
    *key = decode_key(area);
    *word = load_be16(area + 12);
    *value1 = load_be32(area + 16);
    *value2 = load_be32(area + 20);
    return frame::kOk;
}

int16_t read_mdg_order_alarm_number(LibHandle* h, const MdgAlarmKey* key, uint32_t* number) {
    uint8_t area[kKeyArea];
    const int16_t r = key_request(h, kCmdOrderAlarm, 0, 0, key, area);
    if (r == frame::kOk) *number = load_be32(area + 12);
    return r;
}

int16_t read_mdg_latched_alarm(LibHandle* h, const MdgAlarmKey* key, uint16_t* value) {
    uint8_t area[kKeyArea];
    const int16_t r = key_request(h, kCmdLatched, 0, 0, key, area);
    if (r == frame::kOk) *value = load_be16(area + 12);
    return r;
}

int16_t read_mdg_monitor_state(LibHandle* h, uint16_t* state) {
    uint16_t v = 0;
    const int16_t r = frame::relay::run(h, kMonitorStateRow, nullptr, 0, &v, sizeof v);
    if (r == frame::kOk) *state = v;
    return r;
}

int16_t clear_mdg_monitor(LibHandle* h) { return frame::relay::run(h, kMonitorClearRow, nullptr, 0, nullptr, 0); }

int16_t read_mdg_alarm_view(LibHandle* h, int16_t kind, int16_t selector, int16_t number, MdgAlarmViewRecord* view) {
    frame::reset_call_context(h);
    switch (kind) {
        case 1:
        case 2:
            if (number < 1 || number > frame::get_max_axes(h)) return frame::kBadAttribute;
            break;
        case 101:
        case 102:
            if (number < 1 || number > frame::get_max_spindles(h)) return frame::kBadAttribute;
            break;
        case 201: break;
        default: return frame::kBadNumber;
    }
    // Whatever a kind leaves out reads as zero (the direct read of kind 201
    // brings nothing at all).
    MdgAlarmViewRecord out{};
    if (selector == 0) {
        dt::MdgAlarmView read{};
        const int16_t r = reader_result(dt::read_dt_mdg_alarm_view(kind, number - 1, &read, h, h->wPathIndex));
        if (r != frame::kOk) return r;
        const auto* b = reinterpret_cast<const uint8_t*>(&read);
        switch (kind) {
            case 1: std::memcpy(out.cData, b, 28); break;
            case 2: std::memcpy(out.cData, b + 28, 18); break;
            case 101: std::memcpy(out.cData, b, 25); break;
            case 102: std::memcpy(out.cData, b + 28, 8); break;
            default: break;
        }
        *view = out;
        return frame::kOk;
    }
    uint8_t area[kViewArea];
    uint32_t bytes = 0;
    const int16_t r = list_request(h, kCmdView, sign_extend32(kind), sign_extend32(selector),
                                   static_cast<uint32_t>(int32_t{number} - 1), area, sizeof area, &bytes);
    if (r != frame::kOk) return r;
    switch (kind) {
        case 1:
            for (int i = 0; i < 4; ++i) out.axis1.dwValues[i] = load_be32(area + 4 * i);
            for (int i = 0; i < 6; ++i) out.axis1.wWords[i] = load_be16(area + 16 + 2 * i);
            break;
        case 2:
            for (int i = 0; i < 9; ++i) out.axis2.wWords[i] = load_be16(area + 2 * i);
            break;
        case 101:
            for (int i = 0; i < 4; ++i) out.spindle101.dwValues[i] = load_be32(area + 4 * i);
            for (int i = 0; i < 3; ++i) out.spindle101.wWords[i] = load_be16(area + 16 + 2 * i);
            std::memcpy(out.spindle101.cBytes, area + 22, 3);
            break;
        case 102: std::memcpy(out.spindle102.cBytes, area, 8); break;
        default: {
            out.machine201.dwValue = load_be32(area);
            uint32_t i = 0;
            for (; i < 36 && area[4 + i] != 0; ++i) out.machine201.cText[i] = static_cast<char>(area[4 + i]);
            std::memcpy(out.machine201.cBytes, area + 40, 6);
            break;
        }
    }
    *view = out;
    return frame::kOk;
}

int16_t read_mdg_wave_data(LibHandle* h, int16_t number, int8_t kind, MdgWaveRecord* wave) {
    frame::reset_call_context(h);
    if (number < 0) return frame::kBadNumber;
    if (kind < 0 || kind > 1) return frame::kBadAttribute;
    // One area for every page: a page answered with the end status leaves the
    // previous page's header in it (none before the first: zeros).
    uint8_t area[kWaveArea] = {};
    uint32_t total = 0;
    for (uint32_t page = 1; page <= kMdgWavePages; ++page) {
        frame::MailboxRequest r =
            frame::make_request(kClass1, kCmdWave, sign_extend32(number),
                                static_cast<uint32_t>(static_cast<int32_t>(kind)), kTypeBytes, 0, 0, page);
        const int16_t result = frame::exchange_request(h, &r, area, sizeof area);
        if (result == kWaveEnd) break;
        if (result != frame::kOk) return result;
        const uint32_t n = std::min<uint32_t>({load_be16(area + 502), kMdgWavePageValues, NCL_MDG_WAVE_VALUES - total});
        for (uint32_t i = 0; i < n; ++i) wave->dwValues[total + i] = load_be32(area + 4 * i);
        total += n;
        if (n < kMdgWavePageValues) break;
    }
    wave->wHeader1 = load_be16(area + 500);
    for (int i = 0; i < 5; ++i) wave->wHeader2to6[i] = load_be16(area + 504 + 2 * i);
    std::memcpy(wave->cHeaderBytes, area + 514, 2);
    wave->wCount = static_cast<uint16_t>(total);
    return frame::kOk;
}

int16_t read_mdg_heat_simulation(LibHandle* h, int16_t kind, int16_t number, int16_t length, MdgLevelRecord* levels,
                                 uint32_t* values) {
    return read_levels(h, 0, kind, number, length, levels, values);
}

int16_t read_mdg_load_levels(LibHandle* h, int16_t kind, int16_t number, int16_t length, MdgLevelRecord* levels,
                             uint32_t* values) {
    return read_levels(h, 1, kind, number, length, levels, values);
}

}  // namespace maintenance

namespace {

using frame::guarded;

int16_t level_front(LibHandle* h, bool heat, int16_t kind, int16_t number, int16_t length, MdgLevelRecord* levels) {
    if (levels == nullptr) return frame::kBadData;
    MdgLevelRecord local{};
    uint32_t n = 0;
    const int16_t r = heat ? maintenance::read_mdg_heat_simulation(h, kind, number, length, &local, &n)
                           : maintenance::read_mdg_load_levels(h, kind, number, length, &local, &n);
    if (r == frame::kOk) std::memcpy(levels, &local, 4 + 2 * n);
    return r;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_mdg_rdalmnum(uint16_t handle, uint32_t* count) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdalmnum), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return maintenance::read_mdg_alarm_count(h, count);
    });
}

NCL_API int16_t cnc_mdg_rdalminfo(uint16_t handle, int32_t start, int32_t* count, MdgAlarmKey* keys) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdalminfo), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || keys == nullptr) return frame::kBadData;
        MdgAlarmKey local[maintenance::kMdgAlarmInfoMax] = {};
        int32_t n = *count;
        const int16_t r = maintenance::read_mdg_alarm_info(h, start, &n, local);
        if (r != frame::kOk) return r;
        std::memcpy(keys, local, sizeof(MdgAlarmKey) * static_cast<uint32_t>(n));
        *count = n;
        return r;
    });
}

NCL_API int16_t cnc_mdg_rdmsg(uint16_t handle, const MdgAlarmKey* key, MdgMessageRecord* message) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdmsg), [&](LibHandle* h) -> int16_t {
        if (key == nullptr || message == nullptr) return frame::kBadData;
        const MdgAlarmKey k = *key;
        return maintenance::read_mdg_message(h, &k, message);
    });
}

NCL_API int16_t cnc_mdg_rdflow(uint16_t handle, int16_t selector1, int16_t selector2, const MdgAlarmKey* key,
                               MdgFlowRecord* flow) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdflow), [&](LibHandle* h) -> int16_t {
        if (key == nullptr || flow == nullptr) return frame::kBadData;
        const MdgAlarmKey k = *key;
        return maintenance::read_mdg_flow(h, selector1, selector2, &k, flow);
    });
}

NCL_API int16_t cnc_mdg_rddtmsg(uint16_t handle, int16_t selector, const MdgAlarmKey* key,
                                MdgDetailMessageRecord* message) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rddtmsg), [&](LibHandle* h) -> int16_t {
        if (key == nullptr || message == nullptr) return frame::kBadData;
        const MdgAlarmKey k = *key;
        return maintenance::read_mdg_detail_message(h, selector, &k, message);
    });
}

NCL_API int16_t cnc_mdg_rdmsgnum(uint16_t handle, int16_t selector, uint32_t* count) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdmsgnum), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return maintenance::read_mdg_message_count(h, selector, count);
    });
}

NCL_API int16_t cnc_mdg_msgsrch(uint16_t handle, int16_t selector, uint32_t value, uint32_t* result) {
    return guarded(handle, NCL_GUARD(cnc_mdg_msgsrch), [&](LibHandle* h) -> int16_t {
        if (result == nullptr) return frame::kBadData;
        return maintenance::search_mdg_message(h, selector, value, result);
    });
}

NCL_API int16_t cnc_mdg_rdmsgordr(uint16_t handle, int16_t selector, int32_t start, int32_t* count,
                                  MdgMessageRecord* messages) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdmsgordr), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || messages == nullptr) return frame::kBadData;
        return maintenance::read_mdg_messages_in_order(h, selector, start, count, messages);
    });
}

NCL_API int16_t cnc_mdg_rdcontinfo(uint16_t handle, uint16_t* word, uint32_t* value1, uint32_t* value2,
                                   MdgAlarmKey* key) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdcontinfo), [&](LibHandle* h) -> int16_t {
        if (word == nullptr || value1 == nullptr || value2 == nullptr || key == nullptr) return frame::kBadData;
        return maintenance::read_mdg_current_info(h, word, value1, value2, key);
    });
}

NCL_API int16_t cnc_mdg_rdorderalmno(uint16_t handle, const MdgAlarmKey* key, uint32_t* number) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdorderalmno), [&](LibHandle* h) -> int16_t {
        if (key == nullptr || number == nullptr) return frame::kBadData;
        const MdgAlarmKey k = *key;
        return maintenance::read_mdg_order_alarm_number(h, &k, number);
    });
}

NCL_API int16_t cnc_mdg_rdlatchedalm(uint16_t handle, const MdgAlarmKey* key, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdlatchedalm), [&](LibHandle* h) -> int16_t {
        if (key == nullptr || value == nullptr) return frame::kBadData;
        const MdgAlarmKey k = *key;
        return maintenance::read_mdg_latched_alarm(h, &k, value);
    });
}

NCL_API int16_t cnc_mdg_monistat(uint16_t handle, uint16_t* state) {
    return guarded(handle, NCL_GUARD(cnc_mdg_monistat), [&](LibHandle* h) -> int16_t {
        if (state == nullptr) return frame::kBadData;
        return maintenance::read_mdg_monitor_state(h, state);
    });
}

NCL_API int16_t cnc_mdg_moniclear(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_mdg_moniclear),
                   [&](LibHandle* h) -> int16_t { return maintenance::clear_mdg_monitor(h); });
}

NCL_API int16_t cnc_mdg_rdalminfoview(uint16_t handle, int16_t kind, int16_t selector, int16_t number,
                                      MdgAlarmViewRecord* view) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdalminfoview), [&](LibHandle* h) -> int16_t {
        if (view == nullptr) return frame::kBadData;
        return maintenance::read_mdg_alarm_view(h, kind, selector, number, view);
    });
}

NCL_API int16_t cnc_mdg_rdwvdata(uint16_t handle, int16_t number, int8_t kind, MdgWaveRecord* wave) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdwvdata), [&](LibHandle* h) -> int16_t {
        if (wave == nullptr) return frame::kBadData;
        return maintenance::read_mdg_wave_data(h, number, kind, wave);
    });
}

NCL_API int16_t cnc_mdg_rdheatsimlt(uint16_t handle, int16_t kind, int16_t number, int16_t length,
                                    MdgLevelRecord* levels) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdheatsimlt),
                   [&](LibHandle* h) -> int16_t { return level_front(h, true, kind, number, length, levels); });
}

NCL_API int16_t cnc_mdg_rdloadlvl(uint16_t handle, int16_t kind, int16_t number, int16_t length,
                                  MdgLevelRecord* levels) {
    return guarded(handle, NCL_GUARD(cnc_mdg_rdloadlvl),
                   [&](LibHandle* h) -> int16_t { return level_front(h, false, kind, number, length, levels); });
}

}  // extern "C"
