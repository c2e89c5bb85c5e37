// Command rows for the executor's tests, one for each way a row can check,
// convert and answer, and their dispatch.
#pragma once

#include <cstring>

#include "src/frame/link.h"
#include "src/gateway/conversion.h"
#include "src/gateway/remote_rows.h"

namespace gatewaytest {

using gateway::ConvKind;
using gateway::ConvSpec;
using gateway::RowCtx;
using gateway::RowSpec;
using gateway::SizeExpr;
using gateway::SizeKind;

enum TestCommand : uint16_t {
    kEchoWords = 10,    // in >= 4 * a1, room >= 4 * a1: the a1 u32 of the request, each + 1
    kAfterCall = 11,    // writes a2 bytes into scratch; the room is checked after the call
    kFromRoom = 12,     // n = room / 4; a1 > n answers 2 (2 -> 1), else a1 u32
    kStops = 13,        // ends the batch with 40
    kReplyOnTwo = 14,   // answers 2 with a 4-byte payload that is sent
    kResultOf = 15,     // answers a1 with an 8-byte payload (sent only on 0)
    kDetail = 16,       // sets the detail pair to (a1, a2) when a3 != 0
    kShared = 103,      // 112 runs it too
    kReals = 20,        // WireReal in (a1 values), the same values back
    kLinkRead = 17,     // reads the node's ready word over the link (2 bytes)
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

inline constexpr SizeExpr per_a1(uint32_t elem) { return {SizeKind::A1, elem, 0, false}; }
inline constexpr SizeExpr fixed(uint32_t bytes) { return {SizeKind::Const, 1, bytes, false}; }

inline constexpr RowSpec kTestRows[] = {
    {kEchoWords, echo_words, per_a1(4), per_a1(4),
     {ConvSpec{ConvKind::Swap, 1, 0, per_a1(1)}, {}}, {ConvSpec{ConvKind::Swap, 1, 0, per_a1(1)}, {}}, per_a1(4), 0},
    {kAfterCall, after_call, {}, {}, {}, {}, {SizeKind::X, 1, 0, false}, gateway::kRoomAfterCall},
    {kFromRoom, from_room, {}, {}, {}, {ConvSpec{ConvKind::Swap, 1, 0, {SizeKind::N, 1, 0, false}}, {}},
     {SizeKind::N, 4, 0, false}, gateway::kTwoToOne},
    {kStops, stops, {}, {}, {}, {}, {}, gateway::kEnds40},
    {kReplyOnTwo, reply_on_two, {}, fixed(4), {}, {}, fixed(4), gateway::kReplyOn2},
    {kResultOf, result_of, {}, fixed(8), {}, {}, fixed(8), 0},
    {kDetail, detail, {}, {}, {}, {}, {}, 0},
    {kShared, shared, {}, fixed(2), {}, {ConvSpec{ConvKind::Swap, 0, 0, fixed(1)}, {}}, fixed(2), 0},
    {kLinkRead, link_read, {}, fixed(2), {}, {ConvSpec{ConvKind::Swap, 0, 0, fixed(1)}, {}}, fixed(2), 0},
    {kReals, reals, per_a1(8), per_a1(8), {ConvSpec{ConvKind::RealsFrom, 0, 0, per_a1(1)}, {}},
     {ConvSpec{ConvKind::RealsTo, 0, 0, per_a1(1)}, {}}, per_a1(8), 0},
};

inline const gateway::RemoteDispatch& test_dispatch() {
    static const gateway::RemoteDispatch d = gateway::make_dispatch(kTestRows);
    return d;
}

}  // namespace gatewaytest
