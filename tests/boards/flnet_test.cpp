// FL-net: requests, and big-endian records converted field by field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/boards/flnet.h"
#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

constexpr int kArea = 4;

TEST_F(BoardTest, FlnetRequests) {
    FlntParamRecord param;
    FlntParamPrefix prefix{};
    FlntParamWriteRecord write{};
    FlntEntryRecord entry;
    FlntNodeRecord node;
    FlntNetworkRecord network;
    FlntLogRecord log;
    FlntMessageRecord message;
    // The write's data: checked on its own below.
    server.on(0x0302, [](sim::NodeSim&, const sim::BoardRequestLog&) { return sim::BoardReply{}; });
    const std::array<uint32_t, 4> none{};
    expect_requests({
        {"flnt_rdparam", [&] { return flnt_rdparam(handle, &param); }, 0x0301, kArea, none, {}},
        {"flnt_rdentry", [&] { return flnt_rdentry(handle, &entry); }, 0x0303, kArea, none, {}},
        {"flnt_rdnodeinfo", [&] { return flnt_rdnodeinfo(handle, 254, &node); }, 0x0304, kArea, none, {0xFE}},
        {"flnt_rdnetwork", [&] { return flnt_rdnetwork(handle, &network); }, 0x0305, kArea, none, {}},
        {"function 306", [&] { return boards::send_flnt_function_306(h); }, 0x0306, kArea, none, {}},
        {"flnt_rdlog", [&] { return flnt_rdlog(handle, &log); }, 0x0307, kArea, none, {}},
        {"flnt_clrlog", [&] { return flnt_clrlog(handle); }, 0x0308, kArea, none, {}},
        {"flnt_rdmsg", [&] { return flnt_rdmsg(handle, 1, 249, 15, &message); }, 0x0309, kArea, none,
         {0x00, 0x01, 0x00, 0xF9, 0x00, 0x0F}},
        {"flnt_clrmsg", [&] { return flnt_clrmsg(handle); }, 0x030A, kArea, none, {}},
    });
    server.log.clear();
    ASSERT_EQ(flnt_wrparam(handle, &prefix, &write), 0);
    EXPECT_EQ(server.log.at(0).function, 0x0302);
    EXPECT_EQ(server.log.at(0).data_len, 180);
}

TEST_F(BoardTest, TheParameterWriteSendsOneHundredEightyBytesAtTheirOffsets) {
    FlntParamPrefix prefix;
    for (size_t i = 0; i < sizeof prefix; ++i) prefix.cBytes[i] = static_cast<uint8_t>(0xA0 + i);
    FlntParamWriteRecord w;
    std::memset(&w, 0xEE, sizeof w);  // also in the bytes no field covers
    std::strcpy(w.szText16, "LINE TWO");
    std::strcpy(w.szText56, "CELL");
    w.wValue68 = 0x1234;
    w.cValue76 = 0x76;
    w.wValue146 = 0xBEEF;
    ASSERT_EQ(flnt_wrparam(handle, &prefix, &w), 0);
    const Bytes& d = server.log.at(0).data;
    ASSERT_EQ(d.size(), 180u);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 29), Bytes(prefix.cBytes, prefix.cBytes + 29));
    EXPECT_EQ(Bytes(d.begin() + 29, d.begin() + 48), Bytes(19, 0));
    // The record's offset k stands at data k + 32.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[48])), "LINE TWO");
    EXPECT_EQ(d[48 + 9], 0);  // nothing after the text's end
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[88])), "CELL");
    EXPECT_EQ(Bytes(d.begin() + 100, d.begin() + 102), (Bytes{0x12, 0x34}));
    EXPECT_EQ(d[108], 0x76);
    for (size_t k : {78, 79, 110, 111, 134, 135, 142, 143}) EXPECT_EQ(d[k + 32], 0) << k;
    EXPECT_EQ(Bytes(d.begin() + 178, d.end()), (Bytes{0xBE, 0xEF}));

    // What was written reads back, the board's own first text with it.
    FlntParamRecord r;
    std::memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(flnt_rdparam(handle, &r), 0);
    EXPECT_STREQ(r.szText0, "BOARD-A");
    EXPECT_STREQ(r.body.szText16, "LINE TWO");
    EXPECT_EQ(r.body.wValue68, 0x1234);
    EXPECT_EQ(r.body.cValue76, 0x76);
    EXPECT_EQ(r.body.wValue146, 0xBEEF);
    EXPECT_EQ(r.body.cReserved78[0], 0xEE);
}

TEST_F(BoardTest, FlnetRecordsAreByteExchangedFieldByField) {
    Bytes param(148, 0);
    param[68] = 0x12;
    param[69] = 0x34;
    param[76] = 0x76;
    param[78] = 0x55;  // not a field
    param[0] = 'A';
    answer_with(0x0301, param);
    FlntParamRecord p;
    std::memset(&p, 0xEE, sizeof p);
    ASSERT_EQ(flnt_rdparam(handle, &p), 0);
    EXPECT_EQ(p.body.wValue68, 0x1234);
    EXPECT_EQ(p.body.cValue76, 0x76);
    EXPECT_EQ(p.body.cReserved78[0], 0xEE);
    EXPECT_STREQ(p.szText0, "A");

    answer_with(0x0303, {0x09, 1, 2, 3, 0x11, 0x22, 0x33, 0x44});
    FlntEntryRecord e;
    std::memset(&e, 0xEE, sizeof e);
    ASSERT_EQ(flnt_rdentry(handle, &e), 0);
    EXPECT_EQ(e.cValue0, 0x09);
    EXPECT_EQ(e.cReserved1[0], 0xEE);
    EXPECT_EQ(e.dwValue[0], 0x11223344u);
    EXPECT_EQ(e.dwValue[7], 0u);

    answer_with(0x0305, {0x01, 0x02, 0xAB, 0xCD});
    FlntNetworkRecord n;
    ASSERT_EQ(flnt_rdnetwork(handle, &n), 0);
    EXPECT_EQ(n.cValue1, 0x02);
    EXPECT_EQ(n.wValue[0], 0xABCD);
}

TEST_F(BoardTest, EveryMessageEntryIsConvertedWhateverTheAnswerHolds) {
    Bytes m(16 + 40, 0);  // the board sends one entry
    m[1] = 1;
    m[16] = 0x01;
    m[17] = 0x02;
    std::memcpy(&m[24], "FIRST", 6);
    answer_with(0x0309, m);
    FlntMessageRecord r;
    std::memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(flnt_rdmsg(handle, 0, 0, 1, &r), 0);
    EXPECT_EQ(r.wValue0, 1);
    EXPECT_EQ(r.cReserved2[0], 0xEE);
    EXPECT_EQ(r.entry[0].wValue0, 0x0102);
    EXPECT_STREQ(r.entry[0].szText8, "FIRST");
    EXPECT_EQ(static_cast<uint8_t>(r.entry[0].szText8[6]), 0xEE);
    EXPECT_EQ(r.entry[14].wValue0, 0);
    EXPECT_EQ(r.entry[14].szText8[0], 0);
    EXPECT_EQ(static_cast<uint8_t>(r.entry[14].szText8[1]), 0xEE);
}

}  // namespace

namespace {

TEST_F(BoardTest, FlnetImplementationsRunOnAHandleRecordOutsideTheTable) {
    // As the remote executor calls them: with the handle part of a
    // caller-owned work area, past the front.
    auto area = std::make_unique<LibHandle>(*h);
    area->dwExtFunc = 0;  // not consulted: no front runs
    FlntEntryRecord entry;
    EXPECT_EQ(boards::read_flnt_entry(area.get(), &entry), 0);
    EXPECT_EQ(boards::send_flnt_function_306(area.get()), 0);
    EXPECT_EQ(boards::read_flnt_message(area.get(), 0, 0, 0, nullptr), 5);  // refused before the record is used
    EXPECT_EQ(area->DetailError.wDataNumber, 303);
    EXPECT_EQ(board_lock_holds(), 0u);
    EXPECT_EQ(server.log.size(), 2u);
}

}  // namespace
