// Robot connection: signal states straight from data table 218, everything
// else by mailbox request. Records travel as byte payloads, so their 16-bit
// fields are big-endian on the wire.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/datatables/tool_readers.h"
#include "src/robot/robot.h"
#include "src/robot/robot_common.h"
#include "src/frame/detail_error.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"

namespace robot {
namespace {

using namespace diag::graphics3d;

constexpr uint16_t kCmdReadNames = 0x21D3;
constexpr uint16_t kCmdReadMessages = 0x21D4;
constexpr uint16_t kCmdReadGroups = 0x21D5;
constexpr uint16_t kCmdWriteGroup = 0x21CF;
constexpr uint16_t kCmdSelectGroup = 0x21D0;
constexpr uint16_t kCmdWriteNames = 0x21CD;
constexpr uint16_t kCmdWriteMessages = 0x21CE;
constexpr uint16_t kCmdWriteSetting = 0x21D1;
constexpr uint16_t kCmdWriteSelected = 0x21D2;
constexpr uint16_t kCmdReadSetting = 0x10E2;
constexpr uint16_t kCmdReadSelected = 0x10E3;

constexpr uint32_t kSignalWire = 80;
constexpr uint32_t kNameBytes = NCL_ROBOT_NAME_BYTES;
constexpr uint32_t kMessageBytes = NCL_ROBOT_MESSAGE_BYTES;
constexpr uint32_t kGroupListBytes = NCL_ROBOT_GROUP_LIST_BYTES;
constexpr uint32_t kGroupBytes = sizeof(RobotGroupRecord);
constexpr uint32_t kSettingBytes = sizeof(RobotComSetting);
constexpr uint32_t kSelectedBytes = sizeof(RobotSelectedSignalEntry);
constexpr uint32_t kNamesPerRequest = 12;
constexpr uint32_t kGroupsPerRequest = 3;
constexpr uint32_t kMessagesMax = NCL_ROBOT_MESSAGES_MAX;
constexpr uint32_t kGroups = NCL_ROBOT_GROUPS;
constexpr uint32_t kSelectedMax = NCL_ROBOT_SELECTED_MAX;
constexpr uint32_t kBatchMax = 32;
constexpr int8_t kSingleSignals = 7;
constexpr int32_t kNoAreaAddress = -6;
constexpr uint32_t kRunStateBusy = 2;

// Per kind 1..7: the signals, the most per call, the area of data table 218
// and the area byte the kind's signals start at.
struct KindRow {
    int32_t total;
    int32_t batch;
    uint8_t area;
    uint8_t first_byte;
};
constexpr KindRow kKinds[] = {
    {24, 24, 0, 0}, {24, 24, 1, 0}, {8, 8, 0, 4}, {8, 8, 0, 3}, {216, 32, 0, 5}, {232, 32, 1, 3}, {16, 16, 2, 0},
};
const KindRow* kind_row(int8_t kind) { return kind >= 1 && kind <= 7 ? &kKinds[kind - 1] : nullptr; }

uint16_t check_com_group(const RobotComGroup& g, uint16_t bad_use, uint16_t bad_code, uint8_t code_a) {
    if (g.cUse == 0) return 0;
    if (g.cUse > 3) return bad_use;
    if (g.cCode != code_a && g.cCode != 5 && g.cCode != 12) return bad_code;
    return 0;
}

void encode_group(uint8_t* w, const RobotComGroup& g) {
    w[0] = g.cUse;
    w[1] = g.cCode;
    frame::store_be16(w + 2, g.wValue);
}
void decode_group(const uint8_t* w, RobotComGroup* g) {
    g->cUse = w[0];
    g->cCode = w[1];
    g->wValue = frame::load_be16(w + 2);
}

using frame::refuse_with_detail;

}  // namespace

int32_t get_robot_signal_total(int8_t kind) {
    const KindRow* k = kind_row(kind);
    return k != nullptr ? k->total : 0;
}

int32_t get_robot_signal_batch(int8_t kind) {
    const KindRow* k = kind_row(kind);
    return k != nullptr ? k->batch : 0;
}

uint16_t check_robot_selected_entry(const RobotSelectedSignalEntry& e) {
    if (e.cKind < 0 || e.cKind > 6) return 1;
    const uint16_t limit = e.cKind == 1 || e.cKind == 2 ? 24 : e.cKind == 3 || e.cKind == 4 ? 8 : 256;
    return e.wCount > limit ? 2 : 0;
}

uint16_t check_robot_com_setting(uint16_t mask, const RobotComSetting& s) {
    uint16_t d = 0;
    if ((mask & 1) && (d = check_com_group(s.stGroup1, 1, 2, 2)) != 0) return d;
    if ((mask & 2) && (d = check_com_group(s.stGroup2, 4, 5, 3)) != 0) return d;
    if (mask & 4) {
        if ((d = check_com_group(s.stGroup3, 7, 8, 3)) != 0) return d;
        if (s.cExtra >= 8) return 10;
    }
    if ((mask & 8) && s.wValue1 >= 1000) return 11;
    if ((mask & 16) && s.wValue2 >= 1000) return 12;
    return 0;
}

int32_t read_robot_signals(LibHandle* h, int8_t with_names, int8_t kind, uint16_t start, uint16_t* count,
                           RobotSignalRecord* out) {
    frame::reset_call_context(h);
    const KindRow* k = kind_row(kind);
    if (k == nullptr) return frame::kBadAttribute;
    if (*count == 0 || *count > k->batch) return frame::kBadLength;
    // Only the signals that exist from start on; a start past them gives none.
    const uint32_t n = start < k->total ? std::min<uint32_t>(*count, static_cast<uint32_t>(k->total - start)) : 0;
    if (n == 0) {
        *count = 0;
        return frame::kOk;
    }
    if (with_names == 1) {
        uint8_t buffer[kNamesPerRequest * kSignalWire];
        uint32_t received = 0;
        for (uint32_t done = 0; done < n; done += kNamesPerRequest) {
            const uint32_t m = std::min(n - done, kNamesPerRequest);
            uint32_t held = 0;
            const int16_t r =
                exchange_in_buffer(h, kClass1, kCmdReadNames, start + done, m, (1u << 16) | static_cast<uint8_t>(kind),
                                   kTypeNone, 0, buffer, sizeof buffer, &held);
            if (r != frame::kOk) {
                *count = static_cast<uint16_t>(received);
                return r;
            }
            const uint32_t got = std::min(held / kSignalWire, m);
            for (uint32_t i = 0; i < got; ++i) {
                const uint8_t* w = buffer + i * kSignalWire;
                RobotSignalRecord& rec = out[done + i];
                rec.cByte = w[0];
                rec.cState = w[1];
                rec.wWord = frame::load_be16(w + 2);
                copy_zero_padded(rec.szName, w + 4, kNameBytes);
            }
            received += got;
        }
    }
    uint8_t bytes[dt::kRobotAreaBytes] = {};
    uint8_t bits[dt::kRobotSignals] = {};
    const int32_t r = dt::read_dt_robot_signals(h, k->area, bytes, bits);
    if (r == kNoAreaAddress) {
        for (uint32_t i = 0; i < n; ++i) out[i].cState = 0;
        *count = static_cast<uint16_t>(n);
        return frame::kOk;
    }
    if (r != 0) return frame::kNoCapability;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t s = start + i;
        out[i].cState = kind == kSingleSignals ? static_cast<uint8_t>((bytes[s] >> (bits[s] & 7)) & 1)
                                               : static_cast<uint8_t>((bytes[k->first_byte + s / 8] >> (s % 8)) & 1);
    }
    *count = static_cast<uint16_t>(n);
    return frame::kOk;
}

int32_t read_robot_alarm_messages(LibHandle* h, uint16_t first, uint16_t* count, uint8_t* records) {
    frame::reset_call_context(h);
    if (first >= kMessagesMax) return frame::kBadNumber;
    if (*count == 0 || *count > kMessagesMax) return frame::kBadLength;
    // The answer lands here first: the controller decides its size, the
    // caller's buffer holds only what was asked.
    uint8_t buffer[kMessagesMax * kMessageBytes];
    uint32_t held = 0;
    const int16_t r =
        exchange_in_buffer(h, kClass1, kCmdReadMessages, first, *count, 0, kTypeNone, 0, buffer, sizeof buffer, &held);
    if (r != frame::kOk) return r;
    const uint32_t got = std::min<uint32_t>(held / kMessageBytes, *count);
    std::memcpy(records, buffer, got * kMessageBytes);
    *count = static_cast<uint16_t>(got);
    return frame::kOk;
}

int32_t read_robot_group_list(LibHandle* h, uint16_t first, uint16_t* count, uint8_t* records) {
    frame::reset_call_context(h);
    if (first >= kGroups) return frame::kBadNumber;
    if (*count == 0 || *count > kGroups) return frame::kBadLength;
    const uint32_t n = *count;
    uint8_t buffer[kGroupsPerRequest * kGroupListBytes];
    uint32_t total = 0;
    for (uint32_t done = 0; done < n; done += kGroupsPerRequest) {
        const uint32_t m = std::min(n - done, kGroupsPerRequest);
        uint32_t held = 0;
        const int16_t r = exchange_in_buffer(h, kClass1, kCmdReadGroups, first + done, m, 0, kTypeNone, 0, buffer,
                                             sizeof buffer, &held);
        if (r != frame::kOk) return r;
        const uint32_t got = std::min(held / kGroupListBytes, m);
        std::memcpy(records + done * kGroupListBytes, buffer, got * kGroupListBytes);
        total += got;
    }
    *count = static_cast<uint16_t>(total);
    return frame::kOk;
}

int32_t write_robot_group(LibHandle* h, uint16_t group, const uint8_t record[247]) {
    frame::reset_call_context(h);
    if (group >= kGroups) return frame::kBadNumber;
    uint8_t buffer[kGroupBytes];
    std::memcpy(buffer, record, kGroupBytes);
    return exchange_in_buffer(h, kClass1, kCmdWriteGroup, group, 0, 0, kTypeBytes, kGroupBytes, buffer, sizeof buffer);
}

int32_t select_robot_group(LibHandle* h, uint16_t group) {
    frame::reset_call_context(h);
    if (group >= kGroups) return frame::kBadNumber;
    const int32_t paths = std::max<int32_t>(1, h->pNodeContext->wPathCount);
    for (int32_t p = paths - 1; p >= 0; --p) {
        // A status word that cannot be read refuses the selection: the
        // machine's state is unknown.
        uint32_t run = 0, status = 0;
        if (dt::read_dt_status_w20(&run, h, p) != 0) return frame::kNoCapability;
        if (run == kRunStateBusy) return 13;
        if (dt::read_dt_status_w12(&status, h, p) != 0) return frame::kNoCapability;
        if (status != 2 && status != 3) return 12;
    }
    return exchange_in_buffer(h, kClass1, kCmdSelectGroup, group, 0, 0, kTypeNone, 2, nullptr, 0);
}

int32_t write_robot_signal_names(LibHandle* h, int8_t kind, uint16_t first, uint16_t* count, const uint8_t* records) {
    frame::reset_call_context(h);
    const KindRow* k = kind_row(kind);
    if (k == nullptr || kind == kSingleSignals) return frame::kBadAttribute;
    if (first >= k->total) return frame::kBadNumber;
    if (*count == 0 || *count > k->batch) return frame::kBadLength;
    uint8_t buffer[kBatchMax * kNameBytes];
    const uint32_t bytes = *count * kNameBytes;
    std::memcpy(buffer, records, bytes);
    int16_t answered = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdWriteNames, first, *count, sign_extend8(kind), kTypeBytes,
                                         bytes, buffer, bytes, nullptr, &answered);
    if (r == frame::kOk) *count = static_cast<uint16_t>(std::min<uint32_t>(reported(answered, kNameBytes), *count));
    return r;
}

int32_t write_robot_alarm_messages(LibHandle* h, uint16_t first, uint16_t* count, const uint8_t* records) {
    frame::reset_call_context(h);
    if (first >= kMessagesMax) return frame::kBadNumber;
    if (*count == 0 || *count > kMessagesMax) return frame::kBadLength;
    uint8_t buffer[kMessagesMax * kMessageBytes];
    const uint32_t bytes = *count * kMessageBytes;
    std::memcpy(buffer, records, bytes);
    int16_t answered = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdWriteMessages, first, *count, 0, kTypeBytes, bytes, buffer,
                                         bytes, nullptr, &answered);
    if (r == frame::kOk) *count = static_cast<uint16_t>(std::min<uint32_t>(reported(answered, kMessageBytes), *count));
    return r;
}

int32_t write_robot_com_setting(LibHandle* h, uint16_t field_mask, const RobotComSetting* setting) {
    frame::reset_call_context(h);
    if (const uint16_t d = check_robot_com_setting(field_mask, *setting); d != 0) return refuse_with_detail(h, d);
    uint8_t w[kSettingBytes] = {};
    encode_group(w + 0, setting->stGroup1);
    encode_group(w + 4, setting->stGroup2);
    encode_group(w + 8, setting->stGroup3);
    w[12] = static_cast<uint8_t>(setting->cExtra);
    frame::store_be16(w + 16, setting->wValue1);
    frame::store_be16(w + 18, setting->wValue2);
    w[20] = setting->cByte;
    return exchange_in_buffer(h, kClass1, kCmdWriteSetting, field_mask, 0, 0, kTypeBytes, kSettingBytes, w, sizeof w);
}

int32_t read_robot_com_setting(LibHandle* h, RobotComSetting* setting) {
    frame::reset_call_context(h);
    uint8_t w[kSettingBytes] = {};
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdReadSetting, 0, 0, 0, kTypeNone, 0, w, sizeof w);
    if (r != frame::kOk) return r;
    decode_group(w + 0, &setting->stGroup1);
    decode_group(w + 4, &setting->stGroup2);
    decode_group(w + 8, &setting->stGroup3);
    setting->cExtra = static_cast<int8_t>(w[12]);
    setting->wValue1 = frame::load_be16(w + 16);
    setting->wValue2 = frame::load_be16(w + 18);
    setting->cByte = w[20];
    return frame::kOk;
}

int32_t write_robot_selected_signals(LibHandle* h, uint16_t group, uint16_t* count, const RobotSelectedSignal* in) {
    frame::reset_call_context(h);
    if (group >= kGroups) return frame::kBadNumber;
    if (*count == 0 || *count > kSelectedMax) return frame::kBadLength;
    uint8_t buffer[kSelectedMax * kSelectedBytes] = {};
    for (uint32_t i = 0; i < *count; ++i) {
        buffer[i * kSelectedBytes] = static_cast<uint8_t>(in[i].cKind);
        frame::store_be16(buffer + i * kSelectedBytes + 2, in[i].wCount);
    }
    const uint32_t bytes = *count * kSelectedBytes;
    int16_t answered = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdWriteSelected, group, *count, 0, kTypeBytes, bytes, buffer,
                                         bytes, nullptr, &answered);
    if (r == frame::kOk) *count = static_cast<uint16_t>(std::min<uint32_t>(reported(answered, kSelectedBytes), *count));
    return r;
}

int32_t read_robot_selected_signals(LibHandle* h, uint16_t group, uint16_t* count, RobotSelectedSignal* out) {
    frame::reset_call_context(h);
    if (group >= kGroups) return frame::kBadNumber;
    if (*count == 0 || *count > kSelectedMax) return frame::kBadLength;
    uint8_t buffer[kSelectedMax * kSelectedBytes];
    uint32_t held = 0;
    const int16_t r =
        exchange_in_buffer(h, kClass0, kCmdReadSelected, group, *count, 0, kTypeNone, 0, buffer, sizeof buffer, &held);
    if (r != frame::kOk) return r;
    const uint32_t got = std::min<uint32_t>(held / kSelectedBytes, *count);
    for (uint32_t i = 0; i < got; ++i) {
        const uint8_t* w = buffer + i * kSelectedBytes;
        out[i].cKind = static_cast<int8_t>(w[0]);
        out[i].cByte = w[1];
        out[i].wCount = frame::load_be16(w + 2);
    }
    *count = static_cast<uint16_t>(got);
    return frame::kOk;
}

}  // namespace robot

using frame::guarded;

namespace {

// The front's checks of a kind, a start and a count (4, 3, 2 in that order).
int16_t check_signal_range(int8_t kind, uint16_t start, const uint16_t* count) {
    const int32_t total = robot::get_robot_signal_total(kind);
    if (total == 0) return frame::kBadAttribute;
    if (start >= total) return frame::kBadNumber;
    if (*count == 0 || *count > robot::get_robot_signal_batch(kind)) return frame::kBadLength;
    return frame::kOk;
}

int16_t check_start_count(uint16_t start, const uint16_t* count, uint16_t starts, uint16_t most) {
    if (start >= starts) return frame::kBadNumber;
    if (*count == 0 || *count > most) return frame::kBadLength;
    return frame::kOk;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_robo_rdsignals(uint16_t handle, int8_t mode, int8_t kind, uint16_t start, uint16_t* count,
                                   RobotSignalRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_robo_rdsignals), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        if (const int16_t r = check_signal_range(kind, start, count); r != frame::kOk) return r;
        if (mode != 0 && mode != 1) return frame::kBadData;
        return static_cast<int16_t>(robot::read_robot_signals(h, mode, kind, start, count, records));
    });
}

NCL_API int16_t cnc_robo_rdalmmsg(uint16_t handle, uint16_t start, uint16_t* count, RobotAlarmMessage* messages) {
    return guarded(handle, NCL_GUARD(cnc_robo_rdalmmsg), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || messages == nullptr) return frame::kBadData;
        if (const int16_t r = check_start_count(start, count, 4, 4); r != frame::kOk) return r;
        return static_cast<int16_t>(
            robot::read_robot_alarm_messages(h, start, count, reinterpret_cast<uint8_t*>(messages)));
    });
}

NCL_API int16_t cnc_robo_rdgrouplist(uint16_t handle, uint16_t start, uint16_t* count, RobotGroupListRecord* groups) {
    return guarded(handle, NCL_GUARD(cnc_robo_rdgrouplist), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || groups == nullptr) return frame::kBadData;
        if (const int16_t r = check_start_count(start, count, 16, 16); r != frame::kOk) return r;
        return static_cast<int16_t>(robot::read_robot_group_list(h, start, count, groups->cData));
    });
}

NCL_API int16_t cnc_robo_wrgroup(uint16_t handle, uint16_t group, const RobotGroupRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_robo_wrgroup), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (group >= 16) return frame::kBadNumber;
        // Texts are measured inside their fields: one without a terminator
        // is one character too long.
        if (diag::graphics3d::field_length(record->szText1, sizeof record->szText1) > 212) {
            h->DetailError.wNumber = 2;
            return frame::kBadData;
        }
        if (diag::graphics3d::field_length(record->szText2, sizeof record->szText2) > 32) {
            h->DetailError.wNumber = 3;
            return frame::kBadData;
        }
        return static_cast<int16_t>(robot::write_robot_group(h, group, reinterpret_cast<const uint8_t*>(record)));
    });
}

NCL_API int16_t cnc_robo_selectgroup(uint16_t handle, uint16_t group) {
    return guarded(handle, NCL_GUARD(cnc_robo_selectgroup), [&](LibHandle* h) -> int16_t {
        if (group >= 16) return frame::kBadNumber;
        return static_cast<int16_t>(robot::select_robot_group(h, group));
    });
}

NCL_API int16_t cnc_robo_wrsignalname(uint16_t handle, int8_t kind, uint16_t start, uint16_t* count,
                                      const char* names) {
    return guarded(handle, NCL_GUARD(cnc_robo_wrsignalname), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || names == nullptr) return frame::kBadData;
        if (kind == 7) return frame::kBadAttribute;
        if (const int16_t r = check_signal_range(kind, start, count); r != frame::kOk) return r;
        // A name fills at most its 76-byte field (with or without a
        // terminator), so none is too long.
        return static_cast<int16_t>(
            robot::write_robot_signal_names(h, kind, start, count, reinterpret_cast<const uint8_t*>(names)));
    });
}

NCL_API int16_t cnc_robo_wralmmsg(uint16_t handle, uint16_t start, uint16_t* count, const RobotAlarmMessage* messages) {
    return guarded(handle, NCL_GUARD(cnc_robo_wralmmsg), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || messages == nullptr) return frame::kBadData;
        if (const int16_t r = check_start_count(start, count, 4, 4); r != frame::kOk) return r;
        return static_cast<int16_t>(
            robot::write_robot_alarm_messages(h, start, count, reinterpret_cast<const uint8_t*>(messages)));
    });
}

NCL_API int16_t cnc_robo_wrcomsetting(uint16_t handle, uint16_t mask, const RobotComSetting* setting) {
    return guarded(handle, NCL_GUARD(cnc_robo_wrcomsetting), [&](LibHandle* h) -> int16_t {
        if (setting == nullptr) return frame::kBadData;
        return static_cast<int16_t>(robot::write_robot_com_setting(h, mask, setting));
    });
}

NCL_API int16_t cnc_robo_rdcomsetting(uint16_t handle, RobotComSetting* setting) {
    return guarded(handle, NCL_GUARD(cnc_robo_rdcomsetting), [&](LibHandle* h) -> int16_t {
        if (setting == nullptr) return frame::kBadData;
        return static_cast<int16_t>(robot::read_robot_com_setting(h, setting));
    });
}

NCL_API int16_t cnc_robo_wrselectedsignals(uint16_t handle, uint16_t group, uint16_t* count,
                                           const RobotSelectedSignalEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_robo_wrselectedsignals), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || entries == nullptr) return frame::kBadData;
        if (const int16_t r = check_start_count(group, count, 16, 16); r != frame::kOk) return r;
        for (uint16_t i = 0; i < *count; ++i)
            if (const uint16_t d = robot::check_robot_selected_entry(entries[i]); d != 0) {
                h->DetailError.wNumber = d;
                return frame::kBadData;
            }
        return static_cast<int16_t>(robot::write_robot_selected_signals(h, group, count, entries));
    });
}

NCL_API int16_t cnc_robo_rdselectedsignals(uint16_t handle, uint16_t group, uint16_t* count,
                                           RobotSelectedSignalEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_robo_rdselectedsignals), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || entries == nullptr) return frame::kBadData;
        if (const int16_t r = check_start_count(group, count, 16, 16); r != frame::kOk) return r;
        return static_cast<int16_t>(robot::read_robot_selected_signals(h, group, count, entries));
    });
}

}  // extern "C"
