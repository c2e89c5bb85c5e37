// Alarm and operator-message histories: the per-pass fall-back, every wire
// form, the years and the room of the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/diagnosis/history_fixture.h"

namespace {

using histtest::HistoryTest;

template <typename Record>
struct List {
    int16_t result;
    HistoryListHeader header;
    std::vector<Record> records;
};

template <typename Record>
List<Record> read(int16_t (*fn)(uint16_t, uint16_t, uint16_t, uint16_t, void*), uint16_t handle, uint16_t start,
                  uint16_t end, size_t room_records = 100) {
    std::vector<uint8_t> buffer(4 + room_records * sizeof(Record), 0);
    List<Record> out{};
    out.result = fn(handle, start, end, static_cast<uint16_t>(buffer.size()), buffer.data());
    std::memcpy(&out.header, buffer.data(), 4);
    if (out.result == 0) {
        out.records.resize(static_cast<size_t>(out.header.wLast - out.header.wFirst + 1));
        std::memcpy(out.records.data(), buffer.data() + 4, out.records.size() * sizeof(Record));
    }
    return out;
}

void fill_alarms(sim::HistorySim& s, int n) {
    for (int i = 0; i < n; ++i) {
        sim::AlarmEvent a;
        a.type = 2;
        a.number = 500u + static_cast<uint32_t>(i);
        a.axis = static_cast<uint32_t>(i % 3);
        a.message = "OVERTRAVEL " + std::to_string(i);
        s.alarms.push_back(a);
    }
}

TEST_F(HistoryTest, AlarmPassesFallBackByTheSelectorAndMatchTheOlderForm) {
    start(2);
    fill_alarms(*hsim, 20);
    hsim->faults[0x218A].status = 3;
    stop();
    const auto fresh = read<AlarmHistoryRecord64>(cnc_rdalmhistry4, handle, 1, 20);
    ASSERT_EQ(fresh.result, 0);
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x218A, 0x2172, 0x218A, 0x2172, 0x218A, 0x2172}));
    ASSERT_EQ(fresh.records.size(), 20u);
    EXPECT_EQ(fresh.header.wFirst, 1);
    EXPECT_EQ(fresh.records[4].wAlarmNumber, 504);
    EXPECT_EQ(fresh.records[4].wAxis, 2);
    EXPECT_EQ(fresh.records[4].wYear, 2005);
    EXPECT_EQ(fresh.records[4].wMessageLength, 12);
    EXPECT_EQ(std::string(fresh.records[4].cMessage, 12), "OVERTRAVEL 4");

    // At selector 1 the newest request is never tried.
    start(1);
    fill_alarms(*hsim, 20);
    stop();
    ASSERT_EQ(read<AlarmHistoryRecord64>(cnc_rdalmhistry4, handle, 1, 20).result, 0);
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x2172, 0x2172, 0x2172}));

    // Only the oldest form: one message request per record.
    start(2);
    fill_alarms(*hsim, 20);
    hsim->faults[0x218A].status = 3;
    hsim->faults[0x2172].status = 3;
    stop();
    const auto old = read<AlarmHistoryRecord64>(cnc_rdalmhistry4, handle, 1, 20);
    ASSERT_EQ(old.result, 0);
    std::vector<uint16_t> want = {0x218A, 0x2172, 0x1045};
    want.insert(want.end(), 11, 0x1046);
    want.push_back(0x1045);
    want.insert(want.end(), 9, 0x1046);
    EXPECT_EQ(commands(), want);
    ASSERT_EQ(old.records.size(), 20u);
    EXPECT_EQ(std::memcmp(old.records.data(), fresh.records.data(), 20 * sizeof(AlarmHistoryRecord64)), 0);
}

TEST_F(HistoryTest, YearsOfTheOlderAndNewerForms) {
    start(0);
    for (uint32_t y : {94u, 95u, 5u}) {
        sim::AlarmEvent a;
        a.year = y;
        hsim->alarms.push_back(a);
    }
    stop();
    hsim->faults[0x2172].status = 3;
    const auto old = read<AlarmHistoryRecord>(cnc_rdalmhistry3, handle, 1, 3);
    ASSERT_EQ(old.result, 0);
    EXPECT_EQ(old.records[0].wYear, 2094);
    EXPECT_EQ(old.records[1].wYear, 1995);
    hsim->faults.clear();
    const auto fresh = read<AlarmHistoryRecord>(cnc_rdalmhistry3, handle, 3, 3);
    ASSERT_EQ(fresh.result, 0);
    EXPECT_EQ(fresh.records[0].wYear, 2005);
}

TEST_F(HistoryTest, TheCallersRoomCountsEveryChunkRecord) {
    start(2);
    fill_alarms(*hsim, 48);
    stop();
    std::vector<uint8_t> buffer(4 + 48 * sizeof(AlarmHistoryRecord));
    EXPECT_EQ(cnc_rdalmhistry3(handle, 1, 48, static_cast<uint16_t>(4 + 47 * sizeof(AlarmHistoryRecord)),
                               buffer.data()),
              2);
    EXPECT_EQ(cnc_rdalmhistry3(handle, 1, 48, static_cast<uint16_t>(buffer.size()), buffer.data()), 0);
    EXPECT_EQ(cnc_rdalmhistry3(handle, 3, 2, static_cast<uint16_t>(buffer.size()), buffer.data()), 3);
    EXPECT_EQ(cnc_rdalmhistry3(handle, 49, 50, static_cast<uint16_t>(buffer.size()), buffer.data()), 3);
    EXPECT_EQ(cnc_rdalmhistry3(handle, 1, 2, 100, nullptr), 5);
}

TEST_F(HistoryTest, AWireMessageLengthNeverReadsPastItsField) {
    start(2);
    sim::AlarmEvent a;
    a.message = std::string(70, 'M');
    a.wire_length = 200;
    hsim->alarms.push_back(a);
    stop();
    const auto wide = read<AlarmHistoryRecord64>(cnc_rdalmhistry4, handle, 1, 1);
    ASSERT_EQ(wide.result, 0);
    EXPECT_EQ(wide.records[0].wMessageLength, 64);
    const auto narrow = read<AlarmHistoryRecord>(cnc_rdalmhistry3, handle, 1, 1);
    ASSERT_EQ(narrow.result, 0);
    EXPECT_EQ(narrow.records[0].wMessageLength, 32);
}

TEST_F(HistoryTest, MalformedAlarmAnswers) {
    start(2);
    fill_alarms(*hsim, 4);
    stop();
    hsim->faults[0x218A].truncate = 3;
    EXPECT_EQ(read<AlarmHistoryRecord>(cnc_rdalmhistry3, handle, 1, 4).result, -6);
    hsim->faults[0x218A] = sim::HistoryFault{0, true};
    EXPECT_EQ(read<AlarmHistoryRecord>(cnc_rdalmhistry3, handle, 1, 4).result, -6);
    hsim->faults[0x218A] = sim::HistoryFault{0, false, 5};
    const auto r = read<AlarmHistoryRecord>(cnc_rdalmhistry3, handle, 2, 3);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.records.size(), 2u) << "more records than asked are not taken";
}

TEST_F(HistoryTest, ExtendedAlarmRecordsOfEveryKind) {
    for (bool newest : {true, false}) {
        SCOPED_TRACE(newest);
        start(newest ? 2 : 1);
        for (int kind : {5, 12, 13}) {
            sim::AlarmEvent a;
            a.kind = kind;
            a.number = 700u + static_cast<uint32_t>(kind);
            a.message = "EXT " + std::to_string(kind);
            a.table_seed = kind;
            hsim->alarms.push_back(a);
        }
        stop();
        const auto r = read<AlarmHistoryRecord5>(cnc_rdalmhistry5, handle, 1, 3, 3);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.records.size(), 3u);
        const uint16_t first = newest ? 0x218B : 0x108D;
        EXPECT_EQ(log()[0].command, first);
        const AlarmHistoryRecord5& k5 = r.records[0];
        EXPECT_EQ(k5.wWords[0], 6);
        EXPECT_EQ(k5.wWords[1], 0);
        EXPECT_EQ(k5.wWords[3], 0);
        EXPECT_EQ(k5.Tables.lValues1[0], -1);
        EXPECT_EQ(k5.Tables.cPartners2[9], 255);
        EXPECT_EQ(k5.Tables.lValues3[31], 0);
        EXPECT_EQ(k5.Tables.cPartners4[0], 0);
        EXPECT_EQ(std::string(k5.cMessage, k5.wMessageLength), "EXT 5");
        const AlarmHistoryRecord5& k12 = r.records[1];
        EXPECT_EQ(k12.wWords[1], 7);
        EXPECT_EQ(k12.wWords[3], 10);
        EXPECT_EQ(k12.Tables.lValues4[31], sim::history_table_value(12, 3, 31));
        EXPECT_EQ(k12.Tables.cPartners3[5], sim::history_table_partner(12, 2, 5));
        const AlarmHistoryRecord5& k13 = r.records[2];
        EXPECT_EQ(std::string(k13.cMessage), "EXT 13");
        EXPECT_EQ(k13.wMessageLength, 7) << "the terminating zero counts";
        EXPECT_EQ(k13.Tables.lValues2[3], sim::history_table_value(13, 1, 3));
    }
}

TEST_F(HistoryTest, OperatorMessagesThroughEachForm) {
    struct Case {
        std::vector<uint16_t> refused;
        uint16_t selector;
        std::vector<uint16_t> sent;
    };
    const std::vector<Case> cases = {
        {{}, 2, {0x218C}},
        {{0x218C}, 2, {0x218C, 0x2173}},
        {{}, 1, {0x2173}},
        {{0x218C, 0x2173}, 2, {0x218C, 0x2173, 0x108C, 0x218C, 0x2173, 0x108C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.size());
        start(c.selector);
        for (uint32_t y : {94u, 95u}) {
            sim::OmEvent m;
            m.year = y;
            m.message = "LOAD BLANK " + std::to_string(y);
            hsim->messages.push_back(m);
        }
        for (uint16_t cmd : c.refused) hsim->faults[cmd].status = 3;
        stop();
        const auto r = read<OmHistoryRecord>(cnc_rdomhistry2, handle, 1, 2);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(commands(), c.sent);
        ASSERT_EQ(r.records.size(), 2u);
        EXPECT_EQ(r.records[0].wYear, 2094);
        EXPECT_EQ(r.records[1].wYear, 1995);
        EXPECT_EQ(std::string(r.records[1].cMessage), "LOAD BLANK 95");
    }
}

}  // namespace
