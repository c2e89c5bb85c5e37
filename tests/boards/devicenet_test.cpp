// DeviceNet master and slave: requests, and records moved unchanged at
// their offsets.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

// Checks the bytes each master and slave export sends to the board and the bytes it stores in the
// caller's record. Records and answers are filled with counting bytes, so a byte's value tells the
// offset it came from. Records about to be read are mostly preset to 0xEE, which exposes fields
// the library must not touch. Requests are compared through expect_requests; the other tests use
// fixed answers or the fixture's standard handlers.
constexpr int kArea = 3;

// Byte i holds first + i, wrapping after 255.
Bytes counting(size_t n, uint8_t first) {
    Bytes v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// Takes the whole object, reserved bytes included, so a comparison also covers what should stay
// unchanged.
template <typename T>
Bytes bytes_of(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(p, p + sizeof record);
}

template <typename T>
void fill_counting(T* record, uint8_t first) {
    auto* p = reinterpret_cast<uint8_t*>(record);
    for (size_t i = 0; i < sizeof *record; ++i) p[i] = static_cast<uint8_t>(first + i);
}

TEST_F(BoardTest, DeviceNetRequests) {
    DnmParamRecord param;
    DnmParamPrefix prefix;
    // The record counts from 0x80 and the prefix from 0x10, so the two sources cannot be confused
    // in the expected data.
    fill_counting(&param, 0x80);
    fill_counting(&prefix, 0x10);
    DnsParamRecord sparam;
    DnsParamPrefix sprefix;
    fill_counting(&sparam, 0x80);
    fill_counting(&sprefix, 0x10);
    DnmParamRecord rparam;  // the reads land apart from what the writes send
    DnsParamRecord srparam;
    DnmNodeTable table;
    DnmNodeInfo info;
    DnmFirmInfo firm;
    DnmErrorRecord errors;
    DnsInfoRecord sinfo;

    // Kind 1: the prefix, then the record's fields moved up.
    Bytes bus = counting(16, 0x10);
    // The three loops add record bytes 0 to 15 behind the prefix, which gives 32 bytes in all;
    // record byte 8, value 0x88, lands at offset 24.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7}) bus.push_back(static_cast<uint8_t>(0x80 + i));
    for (int i : {8, 9}) bus.push_back(static_cast<uint8_t>(0x80 + i));
    for (int i : {10, 11, 12, 13, 14, 15}) bus.push_back(static_cast<uint8_t>(0x80 + i));
    // Other kinds: the prefix and the record's first 40 bytes.
    Bytes node = counting(16, 0x10);
    for (uint8_t b : counting(40, 0x80)) node.push_back(b);
    // The slave's write: prefix, 7 zero bytes, the listed fields 16 bytes up.
    Bytes slave(48, 0);
    // Only 9 of the prefix's bytes are sent, 0x10 to 0x18, at offsets 0 to 8.
    for (int i = 0; i < 9; ++i) slave[static_cast<size_t>(i)] = static_cast<uint8_t>(0x10 + i);
    // The offsets left out, 6, 7, 14, 15, 22 and 23, stay zero in the request even though the
    // record holds nonzero bytes there. Record byte 28 goes to offset 44, and the last two bytes
    // of the 48 stay zero.
    for (int k : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28, 29}) {
        slave[static_cast<size_t>(16 + k)] = static_cast<uint8_t>(0x80 + k);
    }

    // Kind -2 is sign-extended to the 32-bit argument 0xFFFFFFFE. A node of 200 still appears in
    // the request for kind 1, and the reads carry no data.
    expect_requests({
        {"dnm_rdparam kind 1 ignores the node", [&] { return dnm_rdparam(handle, 1, 200, &rparam); }, 0x0401, kArea,
         {1, 200, 0, 0}, {}},
        {"dnm_rdparam kind -2", [&] { return dnm_rdparam(handle, -2, 5, &rparam); }, 0x0401, kArea,
         {0xFFFFFFFEu, 5, 0, 0}, {}},
        {"dnm_wrparam kind 1", [&] { return dnm_wrparam(handle, 1, 7, &prefix, &param); }, 0x0402, kArea,
         {1, 7, 0, 0}, bus},
        {"dnm_wrparam kind 2", [&] { return dnm_wrparam(handle, 2, 63, &prefix, &param); }, 0x0402, kArea,
         {2, 63, 0, 0}, node},
        {"dnm_rdnodetable", [&] { return dnm_rdnodetable(handle, &table); }, 0x0403, kArea, {0, 0, 0, 0}, {}},
        {"dnm_rdnodeinfo", [&] { return dnm_rdnodeinfo(handle, 0, &info); }, 0x0404, kArea, {0, 0, 0, 0}, {}},
        {"dnm_rdfirminfo", [&] { return dnm_rdfirminfo(handle, &firm); }, 0x0405, kArea, {0, 0, 0, 0}, {}},
        {"dnm_rderrorrecord", [&] { return dnm_rderrorrecord(handle, &errors); }, 0x0406, kArea, {0, 0, 0, 0}, {}},
        {"dnm_clrerrorrecord", [&] { return dnm_clrerrorrecord(handle); }, 0x0407, kArea, {0, 0, 0, 0}, {}},
        {"dns_rdparam", [&] { return dns_rdparam(handle, &srparam); }, 0x0501, kArea, {0, 0, 0, 0}, {}},
        {"dns_wrparam", [&] { return dns_wrparam(handle, &sprefix, &sparam); }, 0x0502, kArea, {0, 0, 0, 0}, slave},
        {"dns_rdinfo", [&] { return dns_rdinfo(handle, &sinfo); }, 0x0503, kArea, {0, 0, 0, 0}, {}},
        {"dns_restart", [&] { return dns_restart(handle); }, 0x0504, kArea, {0, 0, 0, 0}, {}},
    });
}

TEST_F(BoardTest, MasterParametersCopyOnlyTheFieldsOfTheirKind) {
    // The answer's values run from 0x20 to 0x47, so none equals the 0xEE preset.
    answer_with(0x0401, counting(40, 0x20));
    DnmParamRecord p;
    std::memset(&p, 0xEE, sizeof p);
    ASSERT_EQ(dnm_rdparam(handle, 1, 0, &p), 0);
    Bytes expected(40, 0xEE);
    // Kind 1 stores the first 24 bytes; the other 16 keep the preset.
    for (size_t i = 0; i < 24; ++i) expected[i] = static_cast<uint8_t>(0x20 + i);
    EXPECT_EQ(bytes_of(p), expected);

    std::memset(&p, 0xEE, sizeof p);
    ASSERT_EQ(dnm_rdparam(handle, -2, 63, &p), 0);
    expected.assign(40, 0xEE);
    // For this kind the copied fields lie apart: offsets 4 to 15, 20 to 23, 30, 31, 38 and 39 must
    // keep the preset although the answer holds values for them.
    for (size_t i : {0, 1, 2, 3, 16, 17, 18, 19, 24, 25, 26, 27, 28, 29, 32, 33, 34, 35, 36, 37}) {
        expected[i] = static_cast<uint8_t>(0x20 + i);
    }
    EXPECT_EQ(bytes_of(p), expected);
}

// Relies on the handlers installed by SetUp, which give back on a read what a write stored.
TEST_F(BoardTest, WrittenDeviceNetSettingsReadBack) {
    DnmParamPrefix prefix{};
    DnmParamRecord w;
    fill_counting(&w, 0x40);
    for (int16_t kind : {int16_t{1}, int16_t{2}}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(dnm_wrparam(handle, kind, 9, &prefix, &w), 0);
        // The zeroed record lets the check on cReserved4 tell an uncopied byte from the nonzero
        // one that was written.
        DnmParamRecord r{};
        ASSERT_EQ(dnm_rdparam(handle, kind, 9, &r), 0);
        if (kind == 1) {
            EXPECT_EQ(r.bus.wValue0, w.bus.wValue0);
            EXPECT_EQ(r.bus.cValue9, w.bus.cValue9);
            EXPECT_EQ(r.bus.wValue14, w.bus.wValue14);
        } else {
            EXPECT_EQ(r.node.cReserved4[0], 0);  // sent, but not a field the read copies
            EXPECT_EQ(r.node.wValue0, w.node.wValue0);
            EXPECT_EQ(r.node.cValue33, w.node.cValue33);
            EXPECT_EQ(r.node.wValue36, w.node.wValue36);
        }
    }
    DnsParamPrefix sprefix{};
    DnsParamRecord sw;
    fill_counting(&sw, 0x60);
    ASSERT_EQ(dns_wrparam(handle, &sprefix, &sw), 0);
    DnsParamRecord sr;
    std::memset(&sr, 0xEE, sizeof sr);
    ASSERT_EQ(dns_rdparam(handle, &sr), 0);
    EXPECT_EQ(sr.wValue0, sw.wValue0);
    EXPECT_EQ(sr.cValue17, sw.cValue17);
    EXPECT_EQ(sr.wValue28, sw.wValue28);
    EXPECT_EQ(sr.cReserved6[0], 0xEE);  // not a field of the record
    EXPECT_EQ(sr.cReserved22[1], 0xEE);

    // Clears first, then reads into a record full of 0xEE: 32 zero bytes show that the read
    // overwrote all of it.
    ASSERT_EQ(dnm_clrerrorrecord(handle), 0);
    DnmErrorRecord e;
    std::memset(&e, 0xEE, sizeof e);
    ASSERT_EQ(dnm_rderrorrecord(handle, &e), 0);
    EXPECT_EQ(bytes_of(e), Bytes(32, 0));
}

TEST_F(BoardTest, SlaveInformationMovesItsLastBytes) {
    // Byte i holds i + 1, so the 53 bytes run from 1 to 53.
    Bytes board = counting(53, 0x01);
    board[12] = 'S';
    // The early terminator leaves a one-character text, which lets the test see where the copy
    // stops.
    board[13] = 0;
    answer_with(0x0503, board);
    DnsInfoRecord info;
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(dns_rdinfo(handle, &info), 0);
    const Bytes got = bytes_of(info);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 12), Bytes(board.begin(), board.begin() + 12));
    EXPECT_EQ(info.szText12[0], 'S');
    EXPECT_EQ(info.szText12[1], 0);
    EXPECT_EQ(static_cast<uint8_t>(info.szText12[2]), 0xEE);  // the copy ends with the text
    // The board's last byte, 53, moves forward to offset 48.
    EXPECT_EQ(info.cValue48, board[52]);
    // The four bytes before it, 49 to 52, follow at offsets 49 to 52, one place further on than on
    // the board.
    EXPECT_EQ(Bytes(got.begin() + 49, got.end()), Bytes(board.begin() + 48, board.begin() + 52));
}

}  // namespace
