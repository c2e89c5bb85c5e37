// The M-code group table and the interference-check sets.
#include <gtest/gtest.h>

#include "tests/offsets/work_fixture.h"

namespace {

using namespace offsetstest;

class MgroupTest : public OffsetsTest {};

TEST_F(MgroupTest, ReadsEndAtTheTablesEnd) {
    // A negative value in the second entry read shows that the number keeps its sign and that
    // entry i of the answer lands in r[i].
    store().mgrp_values[496] = -7;
    MgrpRecord r[20];
    int16_t count = 20;
    mailboxes().clear_request_log();
    // The table holds entries 0 to 499, so 20 entries from 495 are cut to 5. The count goes in as
    // the wish and comes back as the number delivered.
    ASSERT_EQ(cnc_rdmgrpdata(handle, 495, &count, r), 0);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].args[0], 495u);
    EXPECT_EQ(requests()[0].args[1], 5u);
    EXPECT_EQ(r[1].iNumberB, -7);
    EXPECT_EQ(r[1].wNumberA, 496);
    EXPECT_STREQ(r[4].cName, "M499");
    count = 3;
    // A start past the end is an error and not an empty read, and the caller's count stays as it
    // was.
    EXPECT_EQ(cnc_rdmgrpdata(handle, 500, &count, r), 3);
    EXPECT_EQ(count, 3);
    count = 0;
    EXPECT_EQ(cnc_rdmgrpdata(handle, 0, &count, r), 2);
}

TEST_F(MgroupTest, ElevenEntriesARequestAndNamesOfTwentyBytes) {
    store().mgrp_name_of_0 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // longer than the record's 20
    MgrpRecord r[23];
    // The fill makes bytes that the call leaves alone visible; the check of cReserved below
    // depends on it.
    std::memset(r, 0x5A, sizeof r);
    int16_t count = 23;
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_rdmgrpdata(handle, 0, &count, r), 0);
    EXPECT_EQ(count, 23);
    // 23 entries go as 11, 11 and 1, so the third request starts at 22 and asks for one.
    ASSERT_EQ(requests().size(), 3u);
    EXPECT_EQ(requests()[2].args[0], 22u);
    EXPECT_EQ(requests()[2].args[1], 1u);
    EXPECT_EQ(std::string(r[0].cName, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(r[0].cName[20], 0);
    EXPECT_EQ(r[0].cReserved, 0x5A);
    EXPECT_STREQ(r[22].cName, "M22");
}

TEST_F(MgroupTest, AnswersBeyondTheBatchAreRefused) {
    // `records` 84-byte records, each naming 200 bytes of its 72.
    auto answer_with = [this](uint32_t records) {
        // The handler takes the record count by value because it runs after answer_with has
        // returned. Another call of answer_with puts a new handler in place for the same command.
        mailboxes().on(0, 0x1069, [records](const sim::MailboxCall&) {
            std::vector<uint8_t> out(records * 84, 'N');
            for (uint32_t i = 0; i < records; ++i) {
                // Bytes 8 to 11 hold the name's length, high byte first, and the 72 name bytes
                // follow: 8 + 4 + 72 = 84.
                out[84 * i + 8] = out[84 * i + 9] = out[84 * i + 10] = 0;
                out[84 * i + 11] = 200;
            }
            return sim::answer_bytes(out);
        });
    };
    MgrpRecord r[12];
    std::memset(r, 0x5A, sizeof r);
    answer_with(11);
    int16_t count = 11;
    ASSERT_EQ(cnc_rdmgrpdata(handle, 0, &count, r), 0);
    // The claimed length of 200 is cut to the 20 characters of the record, followed by a zero; the
    // byte behind the name is not touched.
    EXPECT_EQ(r[10].cName[19], 'N');
    EXPECT_EQ(r[10].cName[20], 0);
    EXPECT_EQ(r[10].cReserved, 0x5A);
    count = 2;  // eleven answered where two were asked
    EXPECT_EQ(cnc_rdmgrpdata(handle, 0, &count, r), -7);
    EXPECT_EQ(count, 2);
    answer_with(12);
    // Twelve entries need two requests, the first for eleven. Its answer of twelve records is
    // already one too many, so the call ends with -7.
    count = 12;
    EXPECT_EQ(cnc_rdmgrpdata(handle, 0, &count, r), -7);
}

TEST_F(MgroupTest, WritesStopAtTheTablesEnd) {
    MgrpWriteRecord w{};
    w.wFirst = 480;
    w.wCount = 40;
    for (int i = 0; i < 40; ++i) w.wValues[i] = static_cast<int16_t>(-i);
    mailboxes().clear_request_log();
    // Entries 480 to 499 leave room for 20 of the 40 values, and the rest are dropped without an
    // error. The last one stored is wValues[19], which is -19.
    ASSERT_EQ(cnc_wrmgrpdata(handle, &w), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].args[1], 20u);
    EXPECT_EQ(requests()[0].count, 20);
    EXPECT_EQ(store().mgrp_values[499], -19);  // sign-extended
    w.wCount = 0;
    EXPECT_EQ(cnc_wrmgrpdata(handle, &w), 2);
    w.wCount = 1;
    w.wFirst = 500;
    EXPECT_EQ(cnc_wrmgrpdata(handle, &w), 3);
    EXPECT_EQ(cnc_rdexecmcode(0xFFFF, 0, nullptr, nullptr), 1);
    EXPECT_EQ(cnc_rdrstrmcode(0xFFFF, 0, nullptr, nullptr), 1);
}

class Interference : public OffsetsTest {};

TEST_F(Interference, SetsPerRequestFollowThePathKind) {
    // One row per path kind, plus a one-axis read. The T path sends eight pairs per set, so four
    // sets make 32; the M path sends six, so five sets make 30. With one axis a set is a single
    // pair, and ten sets fit one request.
    struct Case {
        bool lathe;
        int16_t axis;
        std::vector<std::array<uint32_t, 3>> requests;  // first, last, pairs
    } cases[] = {
        {true, -1, {{1, 4, 32}, {5, 8, 32}, {9, 10, 16}}},
        {false, -1, {{1, 5, 30}, {6, 10, 30}}},
        {true, 0, {{1, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lathe ? "T" : "M");
        sim::NodeModel m = lathe_node();
        // The kind is set on each path of the model before start, since the node is built from the
        // model for each case.
        for (sim::PathModel& p : m.paths) p.kind_word = c.lathe ? 2 : 1;
        start(m);
        std::vector<uint8_t> buffer(8 + 4 * 8 * 10, 0);
        auto* r = reinterpret_cast<IntchkRecord*>(buffer.data());
        mailboxes().clear_request_log();
        // The last set asked for is 30, but the table ends at 10; wLast reports the cut value.
        ASSERT_EQ(cnc_rdintchk(handle, 1, c.axis, 30, static_cast<int16_t>(buffer.size()), r), 0);
        EXPECT_EQ(r->wLast, 10);
        ASSERT_EQ(requests().size(), c.requests.size());
        for (size_t i = 0; i < requests().size(); ++i) {
            EXPECT_EQ(requests()[i].args[0], c.requests[i][0]);
            EXPECT_EQ(requests()[i].args[1], c.requests[i][1]);
            EXPECT_EQ(requests()[i].args[2], static_cast<uint32_t>(static_cast<int32_t>(c.axis)));
            EXPECT_EQ(static_cast<uint32_t>(requests()[i].count), c.requests[i][2]);
        }
    }
}

TEST_F(Interference, WritesReadBackWithDefaultDecimals) {
    const int16_t length = 8 + 4 * 8 * 2;  // two sets of eight
    std::vector<uint8_t> buffer(sizeof(IntchkRecord), 0);
    auto* r = reinterpret_cast<IntchkRecord*>(buffer.data());
    const int16_t header[4] = {2, -1, 3, 0};
    std::memcpy(r, header, sizeof header);
    for (int i = 0; i < 16; ++i) r->iValues[i] = i + 1;
    ASSERT_EQ(cnc_wrintchk(handle, length, r), 0);
    // Index 15 is the eighth value of the second set given: set 2 + 1 = 3, 0-based axis 7, value
    // 15 + 1 = 16. The caller passes no decimals, and 3 is stored.
    EXPECT_EQ((store().intchk[{3, 7}]), (std::pair<int32_t, int32_t>{16, 3}));
    EXPECT_EQ(cnc_wrintchk(handle, length - 4, r), 2);
    std::vector<uint8_t> back(buffer.size(), 0);
    auto* b = reinterpret_cast<IntchkRecord*>(back.data());
    ASSERT_EQ(cnc_rdintchk(handle, 2, -1, 3, length, b), 0);
    EXPECT_EQ(b->iValues[15], 16);
    int16_t sets = 0;
    ASSERT_EQ(cnc_rdintinfo(handle, &sets), 0);
    EXPECT_EQ(sets, 10);
    // Axes count from 0 here, as the one-axis read above shows, so 8 is already past the last of
    // the eight slots.
    EXPECT_EQ(cnc_rdintchk(handle, 1, 8, 2, static_cast<int16_t>(back.size()), b), 4);
    EXPECT_EQ(cnc_rdintchk(handle, 0, -1, 2, static_cast<int16_t>(back.size()), b), 3);
    EXPECT_EQ(cnc_rdintchk(handle, 11, -1, 12, static_cast<int16_t>(back.size()), b), 3);
}

TEST_F(Interference, SinglePathControllersHaveNone) {
    start(mill_node(1));
    // The header names a valid range and the length is the record's full size, so the 1 comes from
    // the controller having one path and not from the arguments.
    IntchkRecord r{1, -1, 1, 0, {}};
    int16_t sets = 0;
    EXPECT_EQ(cnc_rdintchk(handle, 1, -1, 1, sizeof r, &r), 1);
    EXPECT_EQ(cnc_wrintchk(handle, sizeof r, &r), 1);
    EXPECT_EQ(cnc_rdintinfo(handle, &sets), 1);
}

}  // namespace
