// Tool in and out, the in and out histories the controller keeps of them,
// and the five cause names.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/tools/tool_records.h"
#include "src/tools/tools.h"

namespace tools {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::relay::constant;
using frame::relay::in;
using frame::relay::Row;

constexpr uint16_t kCmdToolIn = 0x2125;
constexpr uint16_t kCmdToolIn2 = 0x21BC;
constexpr uint16_t kCmdToolOut = 0x2126;
constexpr uint16_t kCmdTempIn = 0x2171;
constexpr uint16_t kCmdInHistory = 0x10B1;
constexpr uint16_t kCmdOutHistory = 0x10B2;
constexpr uint16_t kCmdCauses = 0x10B3;

constexpr int32_t kTempOutCause = 101;
constexpr uint16_t kDetailBadCause = 24;

constexpr int32_t kHistoryPerRequest = 4;
constexpr uint32_t kHistoryWire = 236;
constexpr uint32_t kHistoryRoom = kHistoryPerRequest * kHistoryWire;
constexpr uint32_t kCauseRoom = 320;

constexpr Field kTwoWords[] = {{0, 2, 0, 4, Kind::Unsigned}, {2, 2, 4, 4, Kind::Unsigned}};
// Inputs of tool out: cause, then the two words.
constexpr Field kCauseAndTwoWords[] = {{0, 2, 4, 4, Kind::Unsigned}, {2, 2, 8, 4, Kind::Unsigned}};

constexpr Row kToolIn2Row = {kClass1, kCmdToolIn2, {}, kTypeBytes, 6, 6, frame::codec::table(kThreeWordsToU32),
                             0, {}, false};
constexpr Row kToolOutRow = {kClass1, kCmdToolOut, {in(0)}, kTypeBytes, 4, 4, frame::codec::table(kCauseAndTwoWords),
                             0, {}, false};
constexpr Row kTempOutRow = {kClass1, kCmdToolOut, {constant(kTempOutCause)}, kTypeBytes, 4, 4,
                             frame::codec::table(kTwoWords), 0, {}, false};
constexpr Row kTempInRow = {kClass1, kCmdTempIn, {}, kTypeBytes, 4, 4, frame::codec::table(kTwoWords), 0, {}, false};

bool valid_cause(int8_t cause) { return (cause >= 1 && cause <= 5) || cause == 102; }

int32_t read_history(LibHandle* h, uint16_t command, int16_t start, int16_t* count, WideToolHistoryRecord* records) {
    frame::reset_call_context(h);
    if (start < 1) return frame::kBadNumber;
    if (*count < 1) return frame::kBadLength;
    const int32_t total = *count;
    *count = 0;
    uint8_t buffer[kHistoryRoom];
    int32_t taken = 0;
    const int16_t r = list::run_requests(
        {kHistoryPerRequest, true, true}, total, &taken, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            std::memset(buffer, 0, sizeof buffer);
            uint32_t bytes = 0;
            const int16_t res =
                exchange_in_buffer(h, kClass0, command, static_cast<uint32_t>(start + done), static_cast<uint32_t>(m),
                                   0, kTypeBytes, kHistoryRoom, buffer, kHistoryRoom, &bytes);
            if (res != frame::kOk) return res;
            // More records than asked are dropped.
            *got = std::min(records_in(bytes, kHistoryWire), m);
            for (int32_t i = 0; i < *got; ++i) {
                const uint8_t* wire = buffer + i * kHistoryWire;
                WideToolHistoryRecord& rec = records[done + i];
                for (int w = 0; w < 8; ++w) rec.wHeader[w] = frame::load_be16(wire + 2 * w);
                decode_tool(wire + 16, rec.dwTool, kWideWordsF2);
            }
            return res;
        });
    *count = static_cast<int16_t>(taken);
    return r;
}

}  // namespace

int32_t send_tool_in(LibHandle* h, uint16_t* answer, const uint32_t* record) {
    frame::reset_call_context(h);
    uint8_t buffer[kToolWireBytes];
    encode_tool(record, kWideWordsF2, buffer);
    const int16_t r =
        exchange_in_buffer(h, kClass1, kCmdToolIn, 0, 0, 0, kTypeBytes, kToolWireBytes, buffer, sizeof buffer);
    // The controller's answer word, as the buffer holds it, also after a failure.
    std::memcpy(answer, buffer, sizeof *answer);
    return r;
}

int32_t send_tool_in2(LibHandle* h, const uint32_t words[3]) { return frame::relay::run(h, kToolIn2Row, words, 3, nullptr, 0); }

int32_t send_tool_out(LibHandle* h, int8_t cause, const uint32_t words[2]) {
    frame::reset_call_context(h);
    if (!valid_cause(cause)) {
        h->DetailError.wNumber = kDetailBadCause;
        return frame::kBadData;
    }
    const uint32_t inputs[3] = {sign_extend8(cause), words[0], words[1]};
    return frame::relay::run(h, kToolOutRow, inputs, 3, nullptr, 0);
}

int32_t send_tool_temp_in(LibHandle* h, const uint32_t words[2]) {
    return frame::relay::run(h, kTempInRow, words, 2, nullptr, 0);
}

int32_t send_tool_temp_out(LibHandle* h, const uint32_t words[2]) {
    return frame::relay::run(h, kTempOutRow, words, 2, nullptr, 0);
}

int32_t read_tool_in_history(LibHandle* h, int16_t start, int16_t* count, WideToolHistoryRecord* records) {
    return read_history(h, kCmdInHistory, start, count, records);
}

int32_t read_tool_out_history(LibHandle* h, int16_t start, int16_t* count, WideToolHistoryRecord* records) {
    return read_history(h, kCmdOutHistory, start, count, records);
}

int32_t read_tool_cause_names(LibHandle* h, ToolCauseNames* names) {
    frame::reset_call_context(h);
    uint8_t buffer[kCauseRoom] = {};
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdCauses, 0, 0, 0, kTypeText, 0, buffer, sizeof buffer);
    if (r != frame::kOk) return r;
    for (int k = 0; k < 5; ++k) {
        copy_zero_padded(names->cNames[k], buffer + 8 * k, 8);
        names->cNames[k][7] = 0;
    }
    return frame::kOk;
}

}  // namespace tools

namespace {

using frame::guarded;
namespace list = settings::list;

constexpr int32_t kHistoryPerCall = 13;

template <size_t N>
bool widen_all(const int16_t* words, uint32_t (&wide)[N]) {
    if (words == nullptr) return false;
    tools::widen_words(words, N, wide);
    return true;
}

int16_t history_front(LibHandle* h, int16_t start, int16_t* count, ToolHistoryRecord* records,
                      int32_t (*impl)(LibHandle*, int16_t, int16_t*, tools::WideToolHistoryRecord*)) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    tools::WideToolHistoryRecord wide[kHistoryPerCall];
    const list::FrontResult res = list::run_calls(
        {kHistoryPerCall, list::NextStart::ByAsked, list::FailureCount::Keep, true}, start, *count,
        [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            int16_t c = static_cast<int16_t>(n);
            const int32_t r = impl(h, static_cast<int16_t>(next), &c, wide);
            if (r != frame::kOk) return r;
            *k = std::clamp<int32_t>(c, 0, n);
            for (int32_t i = 0; i < *k; ++i) {
                std::memcpy(records[done + i].wHeader, wide[i].wHeader, sizeof wide[i].wHeader);
                tools::narrow_tool(wide[i].dwTool, tools::kWideWordsF2, &records[done + i].Tool, sizeof(ToolRecordF2));
            }
            return r;
        });
    if (res.write_count) *count = static_cast<int16_t>(res.count);
    return res.result;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_tool_in(uint16_t handle, uint16_t* answer, const ToolRecordF2* record) {
    return guarded(handle, NCL_GUARD(cnc_tool_in), [&](LibHandle* h) -> int16_t {
        if (answer == nullptr || record == nullptr) return frame::kBadData;
        uint32_t wide[tools::kWideWordsF2];
        tools::widen_tool(record, sizeof *record, wide, tools::kWideWordsF2);
        return static_cast<int16_t>(tools::send_tool_in(h, answer, wide));
    });
}

NCL_API int16_t cnc_tool_in2(uint16_t handle, const int16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_tool_in2), [&](LibHandle* h) -> int16_t {
        uint32_t wide[3];
        if (!widen_all(words, wide)) return frame::kBadData;
        return static_cast<int16_t>(tools::send_tool_in2(h, wide));
    });
}

NCL_API int16_t cnc_tool_out(uint16_t handle, uint8_t cause, const int16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_tool_out), [&](LibHandle* h) -> int16_t {
        uint32_t wide[2];
        if (!widen_all(words, wide)) return frame::kBadData;
        return static_cast<int16_t>(tools::send_tool_out(h, static_cast<int8_t>(cause), wide));
    });
}

NCL_API int16_t cnc_tool_temp_in(uint16_t handle, const int16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_tool_temp_in), [&](LibHandle* h) -> int16_t {
        uint32_t wide[2];
        if (!widen_all(words, wide)) return frame::kBadData;
        return static_cast<int16_t>(tools::send_tool_temp_in(h, wide));
    });
}

NCL_API int16_t cnc_tool_temp_out(uint16_t handle, const int16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_tool_temp_out), [&](LibHandle* h) -> int16_t {
        uint32_t wide[2];
        if (!widen_all(words, wide)) return frame::kBadData;
        return static_cast<int16_t>(tools::send_tool_temp_out(h, wide));
    });
}

NCL_API int16_t cnc_rdtool_inhis(uint16_t handle, int16_t start, int16_t* count, ToolHistoryRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtool_inhis),
                   [&](LibHandle* h) { return history_front(h, start, count, records, tools::read_tool_in_history); });
}

NCL_API int16_t cnc_rdtool_outhis(uint16_t handle, int16_t start, int16_t* count, ToolHistoryRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtool_outhis),
                   [&](LibHandle* h) { return history_front(h, start, count, records, tools::read_tool_out_history); });
}

NCL_API int16_t cnc_rdtool_cause(uint16_t handle, ToolCauseNames* names) {
    return guarded(handle, NCL_GUARD(cnc_rdtool_cause), [&](LibHandle* h) -> int16_t {
        if (names == nullptr) return frame::kBadData;
        ToolCauseNames local{};
        const int16_t r = static_cast<int16_t>(tools::read_tool_cause_names(h, &local));
        if (r == frame::kOk) *names = local;
        return r;
    });
}

}  // extern "C"
