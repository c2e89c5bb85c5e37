// Command rows for the executor's tests, one for each way a row can check,
// convert and answer, and their dispatch.
#pragma once

#include <algorithm>
#include <cstring>

#include "src/frame/link.h"
#include "src/gateway/conversion.h"
#include "src/frame/remote_rows.h"

namespace gatewaytest {

using gateway::ConvKind;
using gateway::ConvSpec;
using gateway::RowCtx;
using gateway::RowSpec;
using gateway::SizeExpr;
using gateway::SizeKind;

enum TestCommand : uint16_t {
    kEchoWords = 10,    // in >= 4 * a1 (checked first), room >= 4 * a1: the a1 u32 of the request, each + 1
    kAfterCall = 11,    // writes a2 bytes into scratch; the room is checked after the call
    kFromRoom = 12,     // n = room / 4; a1 > n answers 2 (2 -> 1), else a1 u32
    kStops = 13,        // ends the batch with 40
    kReplyOnTwo = 14,   // answers 2 with a 4-byte payload that is sent
    kResultOf = 15,     // answers a1 with an 8-byte payload (sent only on 0)
    kDetail = 16,       // sets the detail pair to (a1, a2) when a3 != 0
    kShared = 103,      // 112 runs it too
    kReals = 20,        // WireReal in (a1 values), the same values back
    kLinkRead = 17,     // reads the node's ready word over the link (2 bytes)
    // The runner's parts for the command tables:
    kRecords = 21,      // n = a2 records of a4 + 16 bytes, code 16 (a4 >= 33) or 15, stepping by a4 + 16
    kRoomCount = 22,    // n = min(a1, room / 4) u32; a1 above it answers 2 (2 -> 1)
    kWidened = 23,      // n = min(a1, 245) i32 into scratch, sent as WireReals; room checked after
    kBounded = 24,      // room >= 8; fills all the room it is given
    kText = 25,         // a NUL within the 256-byte field; answers the text's length
    kTable = 26,        // (a2 - a1 + 1) * k u32, k = axes when a3 (signed) < 0, else 1
};

inline int16_t echo_words(RowCtx& c) {
    for (uint32_t i = 0; i < c.a1; ++i) {
        uint32_t v;
        std::memcpy(&v, c.in + 4 * i, 4);
        ++v;
        std::memcpy(c.out + 4 * i, &v, 4);
    }
    return 0;
}
inline int16_t after_call(RowCtx& c) {
    const uint32_t n = c.a2 < c.room ? c.a2 : c.room;
    std::memset(c.out, 0xAB, n);
    c.x = c.a2;
    return 0;
}
inline int16_t from_room(RowCtx& c) {
    c.n = c.room / 4;
    if (c.a1 > c.n) return 2;
    for (uint32_t i = 0; i < c.a1; ++i) std::memcpy(c.out + 4 * i, &i, 4);
    c.n = c.a1;
    return 0;
}
inline int16_t stops(RowCtx&) { return 0; }
inline int16_t reply_on_two(RowCtx& c) {
    const uint32_t v = 0x01020304;
    std::memcpy(c.out, &v, 4);
    return 2;
}
inline int16_t result_of(RowCtx& c) {
    std::memset(c.out, 0x11, 8);
    return static_cast<int16_t>(c.a1);
}
inline int16_t detail(RowCtx& c) {
    if (c.a3 != 0) c.h->DetailError = {static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2)};
    return 0;
}
inline int16_t shared(RowCtx& c) {
    const uint16_t v = 0x4242;
    std::memcpy(c.out, &v, 2);
    return 0;
}
inline int16_t reals(RowCtx& c) {
    std::memcpy(c.out, c.in, 8 * size_t{c.a1});
    return 0;
}

inline int16_t link_read(RowCtx& c) {
    const uint16_t v = frame::window_read_u16(c.h, frame::kWinReadyWord);
    std::memcpy(c.out, &v, 2);
    return 0;
}

inline int16_t records(RowCtx& c) {
    const uint32_t size = c.a4 + 16;
    for (uint32_t i = 0; i < c.n; ++i) {
        std::memset(c.out + size_t{size} * i, 0x5A, size);
        for (uint32_t w = 0; w < 4; ++w) {
            const uint32_t v = 0x01000000u * (i + 1) + w;
            std::memcpy(c.out + size_t{size} * i + 4 * w, &v, 4);
        }
    }
    return c.a3 == 2 ? 2 : 0;
}
inline int16_t room_count(RowCtx& c) {
    for (uint32_t i = 0; i < c.n; ++i) std::memcpy(c.out + 4 * size_t{i}, &i, 4);
    return c.a1 > c.n ? 2 : 0;
}
inline int16_t widened(RowCtx& c) {
    c.n = std::min({c.n, 245u, c.room / 4});
    for (uint32_t i = 0; i < c.n; ++i) {
        const int32_t v = -static_cast<int32_t>(i) - 1;
        std::memcpy(c.out + 4 * size_t{i}, &v, 4);
    }
    return 0;
}
inline int16_t bounded(RowCtx& c) {
    std::memset(c.out, 0xCD, c.room);
    return 0;
}
inline int16_t text(RowCtx& c) {
    const uint32_t n = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(c.in)));
    std::memcpy(c.out, &n, 4);
    return 0;
}
inline uint64_t k_of_table(const RowCtx& c) { return static_cast<int32_t>(c.a3) < 0 ? c.axes : 1; }
inline int16_t table(RowCtx& c) {
    for (uint32_t i = 0; i < c.n; ++i) std::memcpy(c.out + 4 * size_t{i}, &i, 4);
    return 0;
}

inline constexpr SizeExpr per_a1(uint32_t elem) { return {SizeKind::A1, elem, 0, false}; }
inline constexpr SizeExpr fixed(uint32_t bytes) { return {SizeKind::Const, 1, bytes, false}; }

inline constexpr RowSpec kTestRows[] = {
    {kEchoWords, NCL_REMOTE_ROW_NAME(gatewaytest::echo_words), echo_words, per_a1(4), per_a1(4),
     {ConvSpec{ConvKind::Swap, 1, 0, per_a1(1)}, {}}, {ConvSpec{ConvKind::Swap, 1, 0, per_a1(1)}, {}}, per_a1(4),
     gateway::kInBeforeRoom},
    {kAfterCall, NCL_REMOTE_ROW_NAME(gatewaytest::after_call), after_call, {}, {}, {}, {}, {SizeKind::X, 1, 0, false}, gateway::kRoomAfterCall},
    {kFromRoom, NCL_REMOTE_ROW_NAME(gatewaytest::from_room), from_room, {}, {}, {}, {ConvSpec{ConvKind::Swap, 1, 0, {SizeKind::N, 1, 0, false}}, {}},
     {SizeKind::N, 4, 0, false}, gateway::kTwoToOne},
    {kStops, NCL_REMOTE_ROW_NAME(gatewaytest::stops), stops, {}, {}, {}, {}, {}, gateway::kEnds40},
    {kReplyOnTwo, NCL_REMOTE_ROW_NAME(gatewaytest::reply_on_two), reply_on_two, {}, fixed(4), {}, {}, fixed(4), gateway::kReplyOn2},
    {kResultOf, NCL_REMOTE_ROW_NAME(gatewaytest::result_of), result_of, {}, fixed(8), {}, {}, fixed(8), 0},
    {kDetail, NCL_REMOTE_ROW_NAME(gatewaytest::detail), detail, {}, {}, {}, {}, {}, 0},
    {kShared, NCL_REMOTE_ROW_NAME(gatewaytest::shared), shared, {}, fixed(2), {}, {ConvSpec{ConvKind::Swap, 0, 0, fixed(1)}, {}}, fixed(2), 0},
    {kLinkRead, NCL_REMOTE_ROW_NAME(gatewaytest::link_read), link_read, {}, fixed(2), {}, {ConvSpec{ConvKind::Swap, 0, 0, fixed(1)}, {}}, fixed(2), 0},
    {kReals, NCL_REMOTE_ROW_NAME(gatewaytest::reals), reals, per_a1(8), per_a1(8), {ConvSpec{ConvKind::RealsFrom, 0, 0, per_a1(1)}, {}},
     {ConvSpec{ConvKind::RealsTo, 0, 0, per_a1(1)}, {}}, per_a1(8), 0},
    {kRecords, NCL_REMOTE_ROW_NAME(gatewaytest::records), records, {}, {SizeKind::A2, 1, 0, false, SizeKind::A4, 16},
     {},
     {ConvSpec{ConvKind::Swap, 16, 0, {SizeKind::N}, {gateway::CondOp::Ge, SizeKind::A4, 33}, {SizeKind::A4, 1, 16}},
      ConvSpec{ConvKind::Swap, 15, 0, {SizeKind::N}, {gateway::CondOp::Lt, SizeKind::A4, 33}, {SizeKind::A4, 1, 16}}},
     {SizeKind::N, 1, 0, false, SizeKind::A4, 16}, gateway::kReplyOn2, {{SizeKind::A2}}},
    {kRoomCount, NCL_REMOTE_ROW_NAME(gatewaytest::room_count), room_count, {}, {}, {},
     {ConvSpec{ConvKind::Swap, 1, 0, {SizeKind::N}}, {}}, {SizeKind::N, 4}, gateway::kTwoToOne,
     {{SizeKind::A1}, gateway::CountFrom::Room, fixed(4)}},
    {kWidened, NCL_REMOTE_ROW_NAME(gatewaytest::widened), widened, {}, {}, {},
     {ConvSpec{ConvKind::RealsFromI32, 0, 0, {SizeKind::N}}, {}}, {SizeKind::N, 8}, gateway::kRoomAfterCall,
     {{SizeKind::A1}, gateway::CountFrom::None, {}}},
    {kBounded, NCL_REMOTE_ROW_NAME(gatewaytest::bounded), bounded, {}, fixed(8), {}, {}, fixed(8), 0},
    {kText, NCL_REMOTE_ROW_NAME(gatewaytest::text), text, {}, fixed(4), {}, {ConvSpec{ConvKind::Swap, 1, 0, fixed(1)}, {}},
     fixed(4), gateway::kReadsIn, {}, {0, 256}},
    {kTable, NCL_REMOTE_ROW_NAME(gatewaytest::table), table, {},
     {SizeKind::RangeA1A2, 4, 0, false, SizeKind::Fn, 0, 1, k_of_table}, {},
     {ConvSpec{ConvKind::Swap, 1, 0, {SizeKind::N}}, {}}, {SizeKind::N, 4}, 0,
     {{SizeKind::RangeA1A2, 1, 0, false, SizeKind::Fn, 0, 1, k_of_table}}},
};

inline const gateway::RemoteDispatch& test_dispatch() {
    static const gateway::RemoteDispatch d = gateway::make_dispatch(kTestRows);
    return d;
}

}  // namespace gatewaytest
