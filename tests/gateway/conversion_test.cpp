// Payload conversions: the layout table, the real numbers and the PROFIBUS
// parameter records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "src/gateway/conversion.h"
#include "src/frame/packet.h"
#include "src/gateway/pbm_param_kinds.h"

namespace {

using namespace gateway;

// Checks the conversions between local records and the big-endian wire form. Each test converts a
// payload and compares it with bytes written out by hand, or converts it there and back and
// compares it with the original. Guard bytes and fill patterns around the records show writes
// outside a layout and bytes left unwritten. Random payloads come from fixed seeds, so a failure
// repeats with the same bytes.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b) x = static_cast<uint8_t>(g());
    return b;
}

TEST(SwapRemotePayload, EveryCodeTwiceRestoresThePayloadAndStaysInItsBytes) {
    for (uint16_t code = 0; code < kSwapCodeCount; ++code) {
        // Tagged codes pick their layout by a tag in host order. The first pass turns the tag
        // round, so a second pass would read tag 1 as 0x01000000 on a little-endian host and could
        // not undo the first.
        if (code == kSwapTaggedShort || code == kSwapTaggedLong) continue;
        for (uint32_t count : {0u, 1u, 3u}) {
            SCOPED_TRACE("code " + std::to_string(code) + " count " + std::to_string(count));
            const size_t bytes = static_cast<size_t>(remote_layout_bytes(code, count));
            // The buffer is exactly what the layout may touch, with a guard behind.
            std::vector<uint8_t> data = random_bytes(bytes + 16, code * 7u + count);
            const std::vector<uint8_t> original = data;
            swap_remote_payload(code, data.data(), count);
            EXPECT_TRUE(std::equal(data.begin() + bytes, data.end(), original.begin() + bytes));
            // Without this check a conversion that did nothing would pass the round trip. A layout
            // under two bytes has nothing to reverse.
            if (code != kSwapNothing && bytes >= 2 && count > 0) { EXPECT_NE(data, original); }
            // The first pass leaves the fourth argument to its default; restoring the payload with
            // 0xFFFF shows that the value does not alter which fields these codes swap.
            swap_remote_payload(code, data.data(), count, 0xFFFF);
            EXPECT_EQ(data, original);
        }
    }
}

// Fixed bytes catch a wrong field width, which the double swap cannot: a u32 swapped as two u16
// also comes back after two passes. Code 101 turns 1 2 3 4 into 1 2 4 3, so its first two bytes
// must stay.
TEST(SwapRemotePayload, LayoutsReverseTheirFieldsOnly) {
    struct Case {
        uint16_t code;
        uint32_t count;
        std::vector<uint8_t> in, out;
    } cases[] = {
        // u32 then two u16
        {3, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 6, 5, 8, 7}},
        {14, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 6, 5, 8, 7}},
        // the once-prefix converts also for count 0
        {13, 0, {1, 2, 3, 4, 9, 9}, {4, 3, 2, 1, 9, 9}},
        {13, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 6, 5, 8, 7}},
        // a layout that is not counted converts its record whatever the count
        {11, 0, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {77, 9, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3, 4, 8, 7, 6, 5, 1, 2, 3, 4, 8, 7, 6, 5}},
        // 64-bit fields reverse all eight bytes
        {2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {101, 1, {1, 2, 3, 4}, {1, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        std::vector<uint8_t> d = c.in;
        swap_remote_payload(c.code, d.data(), c.count);
        EXPECT_EQ(d, c.out);
    }
}

TEST(SwapRemotePayload, CodeFiftyNineAndUnknownCodesChangeNothing) {
    for (uint16_t code : {uint16_t{59}, uint16_t{107}, uint16_t{200}, uint16_t{0xFFFF}}) {
        std::vector<uint8_t> d = random_bytes(64, code);
        const std::vector<uint8_t> original = d;
        swap_remote_payload(code, d.data(), 8);
        EXPECT_EQ(d, original) << code;
        // The size has to agree with the conversion: no layout means 0 bytes, even for a count of
        // 8.
        EXPECT_EQ(remote_layout_bytes(code, 8), 0u) << code;
    }
}

TEST(SwapRemotePayload, TaggedRecordsConvertByTheirHostOrderTag) {
    struct Case {
        uint16_t code;
        uint32_t tag;
        std::vector<uint32_t> swapped;  // offsets of the u16 (2) and u32 (4) fields: {offset, width}
    } cases[] = {
        {33, 0, {4, 2, 6, 2}},
        {33, 1, {4, 4, 8, 2}},
        {33, 3, {4, 2, 16, 2}},
        {33, 9, {}},  // no layout: the tag alone
        {61, 1, {4, 4, 8, 2, 10, 2, 14, 2, 18, 2}},
        {61, 10, {4, 4, 30, 2, 96, 4, 484, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " tag " + std::to_string(c.tag));
        // Length of one record, which differs between the two tagged codes.
        const size_t elem = c.code == 33 ? 24 : 520;
        std::vector<uint8_t> d(elem);
        // Neighbouring bytes differ, so a reversed field never looks like an untouched one.
        for (size_t i = 0; i < elem; ++i) d[i] = static_cast<uint8_t>(i);
        store_packet_u32(d.data(), c.tag);
        std::vector<uint8_t> expect = d;
        // The list is read in pairs: {4, 4, 8, 2} is a u32 at 4 and a u16 at 8. Writing the bound
        // as k + 1 also keeps an empty list out of the loop.
        for (size_t k = 0; k + 1 < c.swapped.size(); k += 2) swap_field(expect.data() + c.swapped[k], c.swapped[k + 1]);
        swap_field(expect.data(), 4);
        swap_remote_payload(c.code, d.data(), 1);
        // Only the listed fields are compared here; the whole record is compared just for a tag
        // without a layout.
        for (size_t k = 0; k + 1 < c.swapped.size(); k += 2)
            EXPECT_EQ(std::memcmp(d.data() + c.swapped[k], expect.data() + c.swapped[k], c.swapped[k + 1]), 0)
                << "field at " << c.swapped[k];
        EXPECT_EQ(load_be32(d.data()), c.tag);
        if (c.swapped.empty()) { EXPECT_EQ(d, expect); }
    }
}

TEST(WireReals, BaseIgnoredDecimalsCutToSixteenBits) {
    uint8_t b[16];
    // The second value's decimals need more than 16 bits: 0x12345 goes out as 0x2345.
    const LocalReal local[2] = {{-1234, 3}, {7, 0x12345}};
    std::memcpy(b, local, sizeof b);
    convert_reals_to_wire(b, 2);
    // Each value takes eight bytes: the number, the base 10, the decimals. -1234 is 0xFFFFFB2E.
    const uint8_t wire[16] = {0xFF, 0xFF, 0xFB, 0x2E, 0, 10, 0, 3, 0, 0, 0, 7, 0, 10, 0x23, 0x45};
    EXPECT_EQ(std::memcmp(b, wire, 16), 0);

    store_be16(b + 4, 7);       // any base
    // The 16-bit decimals must be sign-extended on the way in, or -2 would come back as 65534.
    store_be16(b + 6, 0xFFFE);  // -2 decimals
    convert_reals_from_wire(b, 1);
    LocalReal back;
    std::memcpy(&back, b, sizeof back);
    EXPECT_EQ(back.value, -1234);
    EXPECT_EQ(back.decimals, -2);

    const int32_t values[2] = {5, -1};
    uint8_t out[16];
    // Plain integers become reals with base 10 and no decimals.
    put_wire_reals_from_i32(values, out, 2);
    const uint8_t expect[16] = {0, 0, 0, 5, 0, 10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 10, 0, 0};
    EXPECT_EQ(std::memcmp(out, expect, 16), 0);
}

TEST(WireReals, RealRecordsRoundTripWithTheirHeads) {
    // Two records of two values.
    std::vector<uint8_t> b(2 * 24);
    // A record is a head of 8 bytes (a u32 and two u16) and two values of 8 bytes, 24 in all.
    for (size_t r = 0; r < 2; ++r) {
        uint8_t* p = b.data() + 24 * r;
        store_packet_u32(p, 0x01020304);
        store_packet_u16(p + 4, 0x0506);
        store_packet_u16(p + 6, 0x0708);
        const LocalReal v[2] = {{100, 1}, {-5, 2}};
        std::memcpy(p + 8, v, sizeof v);
    }
    const std::vector<uint8_t> original = b;
    convert_real_records_to_wire(b.data(), 2, 2);
    // Looks at the second record's head, which a wrong step between records would miss.
    EXPECT_EQ(load_be32(b.data() + 24), 0x01020304u);
    EXPECT_EQ(load_be16(b.data() + 24 + 6), 0x0708);
    EXPECT_EQ(load_be16(b.data() + 24 + 8 + 8 + 4), 10);  // base of the second value
    convert_real_records_from_wire(b.data(), 2, 2);
    // The round trip is exact because these decimals fit 16 bits and the local form keeps no base.
    EXPECT_EQ(b, original);
}

TEST(PbmParamRecords, KindsGiveTheirSizesAndLayouts) {
    struct Case {
        // Kind 0x10000 is refused although its low 16 bits are the valid kind 0, so the kind must
        // not be cut to 16 bits.
        uint32_t kind;
        int16_t result;
        uint32_t size;
    } cases[] = {{0, 0, 128}, {1, 0, 6}, {20, 0, 4}, {21, 0, 390}, {22, 0, 8},
                 {40, 0, 132}, {41, 0, 14}, {2, 1, 0}, {0x10000, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // The largest record is 390 bytes, so at least 10 bytes lie behind each one as a guard.
        std::vector<uint8_t> rec = random_bytes(400, c.kind);
        const std::vector<uint8_t> original = rec;
        uint32_t size = 0xDEAD;
        EXPECT_EQ(swap_pbm_param_record(c.kind, rec.data(), &size), c.result);
        // A refused kind must leave the caller's size as it was, here the marker 0xDEAD.
        EXPECT_EQ(size, c.result == 0 ? c.size : 0xDEADu);
        // Kind 20 is accepted with a size of 4 but has no field to swap.
        if (c.result != 0 || c.kind == 20) { EXPECT_EQ(rec, original); }
        if (c.result == 0) {
            // Nothing past the record changes.
            EXPECT_TRUE(std::equal(rec.begin() + c.size, rec.end(), original.begin() + c.size));
        }
    }
    // Kind 1: the u16 at 2.
    uint8_t one[6] = {1, 2, 3, 4, 5, 6};
    uint32_t size = 0;
    swap_pbm_param_record(1, one, &size);
    const uint8_t expect[6] = {1, 2, 4, 3, 5, 6};
    EXPECT_EQ(std::memcmp(one, expect, 6), 0);
}

}  // namespace

// Tool and zone records: out and back restores every field; bytes no field
// fills go out as 0.
namespace {

// Bytes are widened before the shift, as a byte of 0x80 or more shifted by 24 as an int would
// reach the sign bit. Bytes FF FF FF FD give 0xFFFFFFFD, which the callers cast to -3.
uint32_t wire_u32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

TEST(ToolZoneLayouts, RecordsComeBackFieldForField) {
    struct Case {
        // The two codes form a pair: one takes the local record to the wire, the other brings it
        // back.
        uint16_t out, in;
        uint32_t local;
        std::vector<std::pair<uint32_t, uint32_t>> fields;  // {offset, width} of the local record
    } cases[] = {
        {1, 2, 48, {{0, 2}, {2, 2}, {4, 2}, {8, 4}, {12, 4}, {16, 4}, {20, 4}, {24, 1}}},
        {7, 9, 68, {{0, 2}, {4, 36}, {40, 1}, {44, 12}, {56, 8}}},
        {8, 10, 64, {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 1}, {24, 12}, {36, 7}}},
        {3, 4, 16, {{0, 2}, {4, 12}}},
        {5, 6, 12, {{0, 2}, {4, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        gateway::ToolZoneLayout out{}, in{};
        ASSERT_TRUE(gateway::tool_zone_layout(c.out, &out));
        ASSERT_TRUE(gateway::tool_zone_layout(c.in, &in));
        EXPECT_EQ(out.source_bytes, c.local);
        EXPECT_EQ(in.target_bytes, c.local);
        // Two records, so that the step from one to the next is tested too. The 0xEE fill exposes
        // bytes a conversion does not write.
        std::vector<uint8_t> local(2 * c.local, 0), back(2 * c.local, 0xEE), wire(2 * out.target_bytes, 0xEE);
        for (size_t i = 0; i < local.size(); ++i) {
            // Only bytes inside a field get the pattern. Gaps stay 0, as they must come back: in
            // layout 1, bytes 6 and 7 lie between two fields.
            for (auto [at, width] : c.fields)
                if (i % c.local >= at && i % c.local < at + width) local[i] = static_cast<uint8_t>(i * 37 + 0x81);
        }
        gateway::convert_tool_zone_layout(c.out, local.data(), wire.data(), 0, 2);
        gateway::convert_tool_zone_layout(c.in, wire.data(), back.data(), 0, 2);
        EXPECT_EQ(back, local);
        // Value slots past the fields are 0.
        for (size_t i = 88; c.out >= 7 && i < 104; ++i) EXPECT_EQ(wire[i], 0) << i;
    }
    // The null pointer means an unknown code has to be refused before anything is stored.
    EXPECT_FALSE(gateway::tool_zone_layout(11, nullptr));
}

TEST(ToolZoneLayouts, APunchToolGoesOutAsAKeyAndValueSlots) {
    uint8_t local[68] = {};
    const int16_t key = 12;
    std::memcpy(local, &key, 2);
    const int32_t first = -3;
    std::memcpy(local + 4, &first, 4);
    // A one-byte value gets a full slot and must keep its sign: 0xFF arrives as -1, not 255.
    local[40] = 0xFF;  // i8 -1
    // Both forms hold a 4-byte key and 25 slots: 4 + 25 * 4 = 104 bytes flat, 4 + 25 * 8 = 204
    // with base and decimals.
    uint8_t flat[104], wire[204];
    std::memset(wire, 0xEE, sizeof wire);
    gateway::convert_tool_zone_layout(7, local, flat, 0, 1);
    gateway::expand_values_to_wire_reals(flat, wire, 204, 1, 0, nullptr);
    EXPECT_EQ(wire_u32(wire), 12u);
    EXPECT_EQ(static_cast<int32_t>(wire_u32(wire + 4)), -3);
    uint16_t base, decimals;
    // Base and decimals are read in host order, unlike the key and the values, which are read as
    // big-endian.
    std::memcpy(&base, wire + 8, 2);
    std::memcpy(&decimals, wire + 10, 2);
    EXPECT_EQ(base, 10);
    EXPECT_EQ(decimals, 0);
    EXPECT_EQ(static_cast<int32_t>(wire_u32(wire + 4 + 8 * 9)), -1);  // flat 40: slot 9
    EXPECT_EQ(gateway::count_tool_record_values(156), 25u);
    uint8_t again[104];
    gateway::strip_wire_reals_to_values(wire, again, 204, 1);
    // Stripping the reals must give back the whole flat record, empty slots included.
    EXPECT_EQ(std::memcmp(again, flat, sizeof flat), 0);

    // Tool-data information: the unfilled bytes are 0.
    uint8_t info[102];
    std::memset(info, 0x5A, sizeof info);
    uint8_t out[108];
    // The fills tell the cases apart: 0x5A was copied from the source, 0xEE was never written, 0
    // was cleared by the conversion.
    std::memset(out, 0xEE, sizeof out);
    gateway::convert_tool_zone_layout(0, info, out, 0, 1);
    for (int i : {8, 9, 10, 11, 76, 90, 107}) EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[12], 0x5A);
    EXPECT_EQ(out[13], 0x5A);
}

}  // namespace
