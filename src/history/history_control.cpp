// History recording: stop, start and clear, and the five counts the handle
// keeps from its last stop or clear.
#include <cstdint>

#include "src/datatables/catalogue.h"
#include "src/history/history.h"
#include "src/history/history_common.h"
#include "src/frame/relay.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace history {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::relay::constant;
using frame::relay::in;
using frame::relay::Row;

constexpr uint16_t kCmdRecording = 0x0051;
constexpr uint16_t kCmdClear = 0x2042;
constexpr uint16_t kParamOmHistory = 3112;
constexpr uint8_t kOmHistoryBit = 0x04;

constexpr Field kCountAnswer[] = {{0, 4, 0, 4, Kind::Unsigned}};

constexpr Row count_row(uint16_t command) {
    return Row{kClass0, command, {}, kTypeNone, 0, 0, {}, 4, frame::codec::table(kCountAnswer), false,
               frame::codec::Order::Host};
}

// The count requests in the order of the cache's fields.
constexpr Row kCountRows[5] = {count_row(0x1042), count_row(0x1043), count_row(0x1096), count_row(0x1097),
                               count_row(0x108B)};

constexpr Row kStopRecordingRow = {kClass0, kCmdRecording, {}, kTypeU32, 0, 0, {}, 0, {}, false};
constexpr Row kStartRecordingRow = {kClass0, kCmdRecording, {constant(1)}, kTypeU32, 0, 0, {}, 0, {}, false};
constexpr Row kClearHistoryRow = {kClass1, kCmdClear, {in(0)}, kTypeU32, 0, 0, {}, 0, {}, false};

int16_t read_cached(LibHandle* h, CountField field, uint32_t* count) {
    frame::reset_call_context(h);
    if (h->cHistoryState == 0) return frame::kNotAvailable;
    *count = h->dwHistoryCounters[field];
    return frame::kOk;
}

}  // namespace

int16_t refresh_history_counts(LibHandle* h) {
    for (uint32_t i = 0; i < 5; ++i) {
        uint32_t value = 0;
        const int16_t r = frame::relay::run(h, kCountRows[i], nullptr, 0, &value, sizeof value);
        if (r != frame::kOk) return r;
        h->dwHistoryCounters[i] = value;
    }
    return frame::kOk;
}

int16_t stop_operation_history(LibHandle* h) {
    frame::reset_call_context(h);
    if (h->cHistoryState != 0) return frame::kBusy;
    const int16_t r = frame::relay::run(h, kStopRecordingRow, nullptr, 0, nullptr, 0);
    if (r != frame::kOk) return r;
    // Counts whose requests fail keep what they had: the stop stands.
    refresh_history_counts(h);
    h->cHistoryState = 1;
    return frame::kOk;
}

int16_t start_operation_history(LibHandle* h) {
    frame::reset_call_context(h);
    if (h->cHistoryState == 0) return frame::kNotAvailable;
    const int16_t r = frame::relay::run(h, kStartRecordingRow, nullptr, 0, nullptr, 0);
    if (r == frame::kOk) h->cHistoryState = 0;
    return r;
}

int16_t clear_operation_history(LibHandle* h, int16_t selector) {
    frame::reset_call_context(h);
    const int32_t wide = selector >= 0 ? selector + 1 : selector;
    const uint32_t inputs[1] = {static_cast<uint32_t>(wide)};
    const int16_t r = frame::relay::run(h, kClearHistoryRow, inputs, 1, nullptr, 0);
    if (h->cHistoryState == 0) return r;
    // While stopped the cache follows the clear, so the readers see the
    // emptied history at once.
    const int16_t refreshed = refresh_history_counts(h);
    return r != frame::kOk ? r : refreshed;
}

int16_t read_ophis_count(LibHandle* h, uint32_t* count) { return read_cached(h, kOpCount, count); }
int16_t read_ophis_count3(LibHandle* h, uint32_t* count) { return read_cached(h, kOpCount3, count); }
int16_t read_almhis_count(LibHandle* h, uint32_t* count) { return read_cached(h, kAlarmCount, count); }
int16_t read_almhis_count3(LibHandle* h, uint32_t* count) { return read_cached(h, kAlarmCount3, count); }

int16_t read_om_history_count(LibHandle* h, uint32_t* count) {
    frame::reset_call_context(h);
    uint8_t in_use = 0;
    dt::test_prm_bit(h, kParamOmHistory, kOmHistoryBit, &in_use);
    if (in_use == 0) return kNotInUse;
    return read_cached(h, kOmCount, count);
}

int16_t history_not_available(LibHandle*) { return frame::kNotAvailable; }

}  // namespace history
