// Tool move, tool storage registration, the magazine and tool searches and
// the free-minimum-number words of the current path.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/queries.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/tools/tool_records.h"
#include "src/tools/tools.h"

namespace tools {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::relay::in;
using frame::relay::Row;

constexpr uint16_t kCmdMove = 0x2193;
constexpr uint16_t kCmdStorage = 0x10D2;
constexpr uint16_t kCmdSearch = 0x10D7;
constexpr uint32_t kSearchPayload = 24;

constexpr Field kFourWords[] = {{0, 2, 0, 4, Kind::Unsigned},
                                {2, 2, 4, 4, Kind::Unsigned},
                                {4, 2, 8, 4, Kind::Unsigned},
                                {6, 2, 12, 4, Kind::Unsigned}};
constexpr Row kMoveRow = {kClass1, kCmdMove, {}, kTypeBytes, 8, 8, frame::codec::table(kFourWords), 0, {}, false};
constexpr Row kStorageRow = {kClass0, kCmdStorage, {}, kTypeBytes, 6, 6, frame::codec::table(kThreeWordsToU32),
                             0, {}, false};

// Words 4 to 9 of the search arguments at bytes 12-23; the answer's three
// words into words 7 to 9.
constexpr Field kSearchWords[] = {
    {8, 2, 8, 4, Kind::LowHalf},   {10, 2, 8, 4, Kind::HighHalf}, {12, 2, 12, 4, Kind::Unsigned},
    {14, 2, 16, 4, Kind::Unsigned}, {16, 2, 20, 4, Kind::Unsigned}, {18, 2, 24, 4, Kind::Unsigned},
    {20, 2, 28, 4, Kind::Unsigned}, {22, 2, 32, 4, Kind::Unsigned},
};
constexpr Field kSearchAnswer[] = {
    {0, 2, 24, 4, Kind::Unsigned}, {2, 2, 28, 4, Kind::Unsigned}, {4, 2, 32, 4, Kind::Unsigned}};

}  // namespace

int32_t send_tool_move(LibHandle* h, const uint16_t source[2], const uint16_t destination[2]) {
    const uint32_t inputs[4] = {source[0], source[1], destination[0], destination[1]};
    return frame::relay::run(h, kMoveRow, inputs, 4, nullptr, 0);
}

int32_t register_tool_storage(LibHandle* h, uint8_t, const uint32_t words[3]) {
    return frame::relay::run(h, kStorageRow, words, 3, nullptr, 0);
}

int32_t search_tool_data(LibHandle* h, int16_t mode, int16_t selector, ToolSearchArgs* args) {
    frame::reset_call_context(h);
    uint8_t buffer[kSearchPayload] = {};
    build_item_payload(args->dwWords[0], args->dwWords[1], buffer);
    frame::codec::encode(frame::codec::table(kSearchWords), args->dwWords, sizeof args->dwWords, buffer, sizeof buffer);
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdSearch, sign_extend16(mode), sign_extend16(selector), 0,
                                         kTypeBytes, kSearchPayload, buffer, sizeof buffer);
    if (r != frame::kOk) return r;
    frame::codec::decode(frame::codec::table(kSearchAnswer), buffer, sizeof buffer, args->dwWords,
                         sizeof args->dwWords, frame::codec::Order::Big, false);
    return frame::kOk;
}

int32_t read_tool_free_min_num(LibHandle* h, ToolFreeMinNumRecord* record) {
    frame::reset_call_context(h);
    const NodeContext* ctx = h->pNodeContext;
    if (ctx->ToolManagementFlag == 0) return frame::kNoCapability;
    const PathRecord* path = frame::get_path_record(h);
    dt::ToolSearchRecord words{};
    const int32_t r =
        dt::read_dt_tool_srh_free(&words, static_cast<int16_t>(h->wPathIndex), path->ToolFreeTableFlag, h);
    if (r != dt::kDone) return r == dt::kAbsent ? frame::kBusy : frame::kControllerData;
    static_assert(sizeof words.wWords == sizeof record->wWords);
    std::memcpy(record->wWords, words.wWords, sizeof record->wWords);
    return frame::kOk;
}

}  // namespace tools

namespace {

using frame::guarded;

// The search arguments of a front: item number, widened value, the two
// search words.
tools::ToolSearchArgs search_args(const ToolSearchSpec* search) {
    tools::ToolSearchArgs a{};
    a.dwWords[0] = frame::sign_extend16(search->wItem);
    tools::widen_tool_item_value(search, &a.dwWords[1]);
    a.dwWords[2] = static_cast<uint32_t>(search->wSearch1) | (static_cast<uint32_t>(search->wSearch2) << 16);
    return a;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_tool_move(uint16_t handle, const int16_t* source, const int16_t* destination) {
    return guarded(handle, NCL_GUARD(cnc_tool_move), [&](LibHandle* h) -> int16_t {
        if (source == nullptr || destination == nullptr) return frame::kBadData;
        const uint16_t s[2] = {static_cast<uint16_t>(source[0]), static_cast<uint16_t>(source[1])};
        const uint16_t d[2] = {static_cast<uint16_t>(destination[0]), static_cast<uint16_t>(destination[1])};
        return static_cast<int16_t>(tools::send_tool_move(h, s, d));
    });
}

NCL_API int16_t cnc_reg_toolstrage(uint16_t handle, uint8_t flag, const int16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_reg_toolstrage), [&](LibHandle* h) -> int16_t {
        if (words == nullptr) return frame::kBadData;
        const uint32_t wide[3] = {frame::sign_extend16(words[0]), frame::sign_extend16(words[1]),
                                  flag == 0 ? frame::sign_extend16(words[2]) : 0xFFFFFFFFu};
        return static_cast<int16_t>(tools::register_tool_storage(h, flag, wide));
    });
}

NCL_API int16_t cnc_magazinesrch(uint16_t handle, int16_t selector, const ToolSearchSpec* search, int16_t* results) {
    return guarded(handle, NCL_GUARD(cnc_magazinesrch), [&](LibHandle* h) -> int16_t {
        if (search == nullptr || results == nullptr) return frame::kBadData;
        tools::ToolSearchArgs a = search_args(search);
        a.dwWords[3] = frame::sign_extend16(results[0]);
        a.dwWords[4] = frame::sign_extend16(results[1]);
        a.dwWords[6] = frame::sign_extend16(results[2]);
        a.dwWords[7] = frame::sign_extend16(results[3]);
        const int16_t r = static_cast<int16_t>(tools::search_tool_data(h, 0, selector, &a));
        if (r != frame::kOk) return r;
        results[2] = static_cast<int16_t>(a.dwWords[6]);
        results[3] = static_cast<int16_t>(a.dwWords[7]);
        results[4] = static_cast<int16_t>(a.dwWords[8]);
        return r;
    });
}

NCL_API int16_t cnc_toolsrch(uint16_t handle, int16_t selector, int16_t mode, const ToolSearchSpec* search,
                             int16_t* result) {
    return guarded(handle, NCL_GUARD(cnc_toolsrch), [&](LibHandle* h) -> int16_t {
        if (search == nullptr || result == nullptr) return frame::kBadData;
        if (mode < 0 || mode > 1) return frame::kBadAttribute;
        tools::ToolSearchArgs a = search_args(search);
        a.dwWords[5] = frame::sign_extend16(*result);
        const int16_t r = static_cast<int16_t>(tools::search_tool_data(h, static_cast<int16_t>(mode + 1), selector, &a));
        if (r == frame::kOk) *result = static_cast<int16_t>(a.dwWords[8]);
        return r;
    });
}

NCL_API int16_t cnc_tool_srh_free_min_num(uint16_t handle, ToolFreeMinNumRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_tool_srh_free_min_num), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        ToolFreeMinNumRecord local{};
        const int16_t r = static_cast<int16_t>(tools::read_tool_free_min_num(h, &local));
        if (r == frame::kOk) *record = local;
        return r;
    });
}

}  // extern "C"
