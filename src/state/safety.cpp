#include "src/state/safety.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/figures.h"
#include "src/state/items.h"
#include "src/state/names.h"
#include "src/state/sysinfo.h"

namespace state {
namespace {

constexpr uint16_t kCmdMccTest = 0x0066;
constexpr uint16_t kCmdFlowMonitor = 0x0067;
constexpr uint16_t kCmdCrossCheck = 0x0068;
constexpr uint16_t kCmdAxisSafety = 0x006A;
constexpr uint16_t kCmdSpindleSafety = 0x006B;
constexpr uint16_t kCmdSafetyStatus2 = 0x006D;
constexpr uint32_t kSafetyWordBytes = 4;

int16_t ask(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, uint16_t type, uint32_t count,
            void* buffer, uint32_t capacity) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(0, command, a1, a2, type, count, 0, a3);
    return frame::exchange_request(h, &r, buffer, capacity);
}

uint32_t arg(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

using SafetyReader = int32_t (*)(int32_t path, int32_t item, uint32_t* w0, uint32_t* w4, LibHandle* h);

SafetyReader safety_reader(int16_t kind, int16_t sub) {
    if (sub == 2) return kind == 1 ? dt::read_dt_safety_spindle : nullptr;
    switch (kind) {
        case 1: return dt::read_dt_safety_axis_a;
        case 2: return dt::read_dt_safety_axis_b;
        case 3: return dt::read_dt_safety_axis_c;
        default: return nullptr;
    }
}

}  // namespace

int16_t read_mcc_test_status(LibHandle* h, int16_t test, uint16_t count, uint8_t* buffer, uint32_t capacity) {
    return ask(h, kCmdMccTest, arg(test), 0, 0, frame::kPayloadU32, test == 0 ? 4 : count, buffer, capacity);
}

int16_t read_flow_monitor(LibHandle* h, int16_t first, int16_t second, uint32_t* buffer) {
    return ask(h, kCmdFlowMonitor, arg(first), arg(second), 0, frame::kPayloadU32, kFlowWords, buffer, 4 * kFlowWords);
}

int16_t read_crosscheck_alarm(LibHandle* h, int16_t selector, uint8_t* answer) {
    return ask(h, kCmdCrossCheck, arg(selector), 0, 0, frame::kPayloadBytes4, kCrossCheckBytes, answer,
               kCrossCheckBytes);
}

int16_t read_axis_safety_word(LibHandle* h, int16_t selector, int16_t axis, uint8_t* out) {
    return ask(h, kCmdAxisSafety, arg(axis), arg(selector), 0, frame::kPayloadBytes4, kSafetyWordBytes, out,
               kSafetyWordBytes);
}

int16_t read_spindle_safety_word(LibHandle* h, int16_t selector, int16_t spindle, uint8_t* out) {
    return ask(h, kCmdSpindleSafety, arg(spindle), arg(selector), 0, frame::kPayloadBytes4, kSafetyWordBytes, out,
               kSafetyWordBytes);
}

int16_t read_safety_status(LibHandle* h, int16_t kind, int16_t sub, uint16_t count, double (*pairs)[2]) {
    frame::reset_call_context(h);
    const SafetyReader read = safety_reader(kind, sub);
    if (read == nullptr) return frame::kBadAttribute;
    uint16_t places[kAxisCapacity] = {};
    bool scaled = false;
    if (kind == 1 && sub == 1) {
        uint8_t flag = 0;
        uint16_t f1 = 0, f3[kAxisCapacity] = {};
        scaled = dt::read_dt_safety_scale_flag(h, &flag) == dt::kDone && flag != 0 &&
                 read_figures(h, 0, &f1, places, f3) == frame::kOk;
    }
    const uint32_t n = std::min<uint32_t>(count, kAxisCapacity);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t w0 = 0, w4 = 0;
        const int32_t d = read(h->wPathIndex, static_cast<int32_t>(i), &w0, &w4, h);
        if (d == dt::kOutOfRange) return dt::kOutOfRange;
        if (d != dt::kDone) return frame::kControllerData;
        double a = static_cast<int32_t>(w0), b = static_cast<int32_t>(w4);
        for (uint16_t k = 0; scaled && k < places[i]; ++k) a /= 10.0, b /= 10.0;
        pairs[i][0] = a;
        pairs[i][1] = b;
    }
    return frame::kOk;
}

int16_t read_safety_status2(LibHandle* h, int16_t kind, int16_t sub, int16_t* count, uint8_t* records) {
    uint32_t selector = 0;
    if (sub == 1 && kind >= 1 && kind <= 4) selector = static_cast<uint32_t>(kind);
    if (sub == 2 && (kind == 1 || kind == 4)) selector = 11;
    if (selector == 0) {
        frame::reset_call_context(h);
        return frame::kBadNumber;
    }
    const uint32_t n = static_cast<uint32_t>(std::max<int16_t>(*count, 0));
    return ask(h, kCmdSafetyStatus2, selector, h->wPathIndex, n, frame::kPayloadBytes4, kSafetyRecordBytes * n, records,
               kSafetyRecordBytes * n);
}

void format_crosscheck_text(char* text, uint8_t letter, int32_t number) {
    char prefix[2] = {static_cast<char>(letter), 0};
    if (number < 0 || number > 9999) {
        std::snprintf(text, 8, "*****");
    } else {
        std::snprintf(text, 8, "%s%04d", prefix, static_cast<int>(number));
    }
}

}  // namespace state

namespace {

// A half of a cross-check answer: flag byte, letter byte, 32-bit number.
void put_group(CrossCheckGroup* g, const uint8_t* half) {
    int32_t number = 0;
    std::memcpy(&number, half + 2, 4);
    std::memset(g->cText, 0, sizeof g->cText);
    state::format_crosscheck_text(g->cText, half[1], number);
    for (int i = 0; i < 8; ++i) g->dwFlags[i] = (half[0] >> i) & 1u;
}

constexpr uint32_t kFirstHalf = 2;
constexpr uint32_t kSecondHalf = 10;

// The path's items of a safety status: its servo axes (sub 1) or spindles.
int16_t safety_items(LibHandle* h, int16_t sub, uint16_t* count) {
    return state::read_path_unit_count(h, sub == 1 ? state::kUnitServoAxes : state::kUnitSpindles, count);
}

}  // namespace

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_get_mccteststs(uint16_t handle, int16_t test, int16_t* count, MccTestRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_get_mccteststs), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, record)) return frame::kBadData;
        if (test < 1 || test > 10) return frame::kBadAttribute;
        const int32_t n = *count;
        if (n < 0 || n > state::kMccMostItems) return frame::kBadLength;
        uint8_t* data = static_cast<uint8_t*>(record->pData);
        if (n > 0 && data == nullptr) return frame::kBadData;
        const uint32_t elements = static_cast<uint32_t>(n) * state::kMccItemBytes + 4;
        std::vector<uint8_t> staging(4 * elements);
        const int16_t r = state::read_mcc_test_status(h, test, static_cast<uint16_t>(elements), staging.data(),
                                                      static_cast<uint32_t>(staging.size()));
        if (r != frame::kOk) return r;
        std::memcpy(&record->dwStatus, staging.data(), 4);
        std::memcpy(data, staging.data() + 4, static_cast<size_t>(n) * state::kMccItemBytes);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_get_flowmonitor(uint16_t handle, int16_t first, int16_t second, FlowMonitorRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_get_flowmonitor), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (first < 1 || first > 10 || second < 0 || second > 4) return frame::kBadAttribute;
        return state::read_flow_monitor(h, first, second, record->dwWords);
    });
}

NCL_API int16_t cnc_get_crosschk_alarm(uint16_t handle, CrossCheckAlarmRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_get_crosschk_alarm), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint8_t first[state::kCrossCheckBytes] = {}, second[state::kCrossCheckBytes] = {};
        int16_t r = state::read_crosscheck_alarm(h, 1, first);
        if (r != frame::kOk) return r;
        const uint8_t s1 = first[0];
        record->dwStatus = s1;
        if (s1 != 0) {
            record->dwValue = first[1];
            put_group(&record->Groups[0], first + kFirstHalf);
            put_group(&record->Groups[1], first + kSecondHalf);
        }
        r = state::read_crosscheck_alarm(h, 9, second);
        if (r != frame::kOk) return r;
        const uint8_t s2 = second[0];
        uint32_t status = s1;
        if (s1 == 1 && s2 == 0) status = 2;
        if (s1 == 0 && s2 == 1) status = 3;
        if (s1 == 1 && s2 == 1) status = 1;
        record->dwStatus = status;
        if (status == 1 || status == 3) {
            put_group(&record->Groups[3], second + kFirstHalf);
            put_group(&record->Groups[2], second + kSecondHalf);
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_get_safetysts(uint16_t handle, int16_t kind, int16_t sub, int16_t* count, SafetyStatusItem* items) {
    return guarded(handle, NCL_GUARD(cnc_get_safetysts), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, items)) return frame::kBadData;
        if (kind < 1 || kind > 3 || sub < 1 || sub > 2 || (sub == 2 && kind != 1)) return frame::kBadAttribute;
        if (*count < 1) return frame::kBadLength;
        uint16_t c = 0;
        int16_t r = safety_items(h, sub, &c);
        if (r != frame::kOk) return r;
        uint8_t names[state::kAxisCapacity * state::kSlotBytes] = {};
        uint32_t length = sizeof names;
        r = sub == 1 ? state::read_axis_names(h, 0, &length, names) : state::read_spindle_names(h, 0, &length, names);
        if (r != frame::kOk) return r;
        const uint16_t n = static_cast<uint16_t>(
            std::min<uint32_t>({static_cast<uint32_t>(*count), c, state::kAxisCapacity}));
        *count = static_cast<int16_t>(n);
        double pairs[state::kAxisCapacity][2] = {};
        r = state::read_safety_status(h, kind, sub, n, pairs);
        if (r != frame::kOk) return r;
        for (uint16_t i = 0; i < n; ++i) {
            std::memcpy(items[i].cName, names + i * state::kSlotBytes, state::kSlotBytes);
            items[i].dwZero = 0;
            items[i].dFirst = pairs[i][0];
            items[i].dSecond = pairs[i][1];
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_get_safetysts2(uint16_t handle, int16_t kind, int16_t sub, int16_t* count,
                                   SafetyStatus2Record* records) {
    return guarded(handle, NCL_GUARD(cnc_get_safetysts2), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, records)) return frame::kBadData;
        if (kind < 1 || kind > 4) return frame::kBadNumber;
        if (sub < 1 || sub > 2 || (sub == 2 && kind != 1 && kind != 4)) return frame::kBadAttribute;
        if (*count < 1) return frame::kBadLength;
        uint16_t c = 0;
        const int16_t r = safety_items(h, sub, &c);
        if (r != frame::kOk) return r;
        *count = static_cast<int16_t>(std::min<uint32_t>({static_cast<uint32_t>(*count), c, state::kAxisCapacity}));
        return state::read_safety_status2(h, kind, sub, count, reinterpret_cast<uint8_t*>(records));
    });
}

}  // extern "C"
