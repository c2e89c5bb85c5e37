// What the maintenance exports deliver: guidance lists and pages, the slave
// manager's records, remote diagnosis, cb memory bounds and cb parameter
// pieces, with the answers a controller may get wrong.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "src/datatables/tool_readers.h"
#include "src/maintenance/cb.h"
#include "src/frame/memio.h"
#include "tests/diagnosis/maintenance_fixture.h"

namespace {

using maintest::MaintenanceTest;

using GuidanceCases = MaintenanceTest;

TEST_F(GuidanceCases, AlarmListsAreCutToTwentyAndToWhatWasAsked) {
    start();
    msim->alarms.clear();
    // The numbers run from 100 to 124, so entry 19 of a full delivery is 119.
    for (uint32_t i = 0; i < 25; ++i) msim->alarms.push_back({100 + i, {static_cast<uint16_t>(i), 0, 0}});
    MdgAlarmKey keys[30];
    std::memset(keys, 0xCC, sizeof keys);
    int32_t count = 30;
    ASSERT_EQ(cnc_mdg_rdalminfo(handle, 0, &count, keys), 0);
    // The request still carries the 30 of the caller; the cut to 20 happens on the way to the
    // caller's array. The 0xCC left in keys[20] shows that nothing was stored past it.
    EXPECT_EQ(log().back().args[1], 30u);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(keys[19].dwNumber, 119u);
    EXPECT_EQ(keys[20].dwNumber, 0xCCCCCCCCu);
    // A controller that answers more than asked delivers no more than asked.
    msim->answer_count[0x21DC] = 36;
    count = 2;
    std::memset(keys, 0xCC, sizeof keys);
    ASSERT_EQ(cnc_mdg_rdalminfo(handle, 0, &count, keys), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keys[2].dwNumber, 0xCCCCCCCCu);
    // The start is tested before the count; neither sends anything.
    clear_log();
    count = 0;
    // Start and count are both bad here, and the 3 for the start is returned.
    EXPECT_EQ(cnc_mdg_rdalminfo(handle, -1, &count, keys), 3);
    EXPECT_EQ(cnc_mdg_rdalminfo(handle, 0, &count, keys), 2);
    // A missing record array is refused before the count, which is still 0. With an array, the
    // next call gets as far as the count and returns 2.
    EXPECT_EQ(cnc_mdg_rdmsgordr(handle, 0, -1, &count, nullptr), 5);
    MdgMessageRecord m[1];
    EXPECT_EQ(cnc_mdg_rdmsgordr(handle, 0, -1, &count, m), 2);
    EXPECT_TRUE(log().empty());
}

TEST_F(GuidanceCases, MessagesInOrderComeInBatchesOfFour) {
    start();
    struct Case {
        uint32_t messages;
        int32_t count;
        std::vector<std::array<uint32_t, 2>> asked;  // {start, entries} of each request
        int32_t delivered;
    };
    const std::vector<Case> cases = {
        {20, 9, {{10, 4}, {14, 4}, {18, 1}}, 9},
        // The second answer brings two: the third asks from 6 after the start for 3, and no fourth follows.
        {16, 9, {{10, 4}, {14, 4}, {16, 3}}, 6},
    };
    for (const Case& c : cases) {
        // The simulator's messages is only a number of messages. With 16 of them and a start of
        // 10, six remain: the first request brings four, the second two, and the third none, which
        // ends the read.
        msim->messages = c.messages;
        std::vector<MdgMessageRecord> recs(static_cast<size_t>(c.count));
        int32_t count = c.count;
        clear_log();
        ASSERT_EQ(cnc_mdg_rdmsgordr(handle, 1, 10, &count, recs.data()), 0);
        EXPECT_EQ(count, c.delivered);
        ASSERT_EQ(log().size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ(log()[i].args[1], c.asked[i][0]) << "request " << i;
            EXPECT_EQ(log()[i].args[2], c.asked[i][1]) << "request " << i;
        }
        // Entry 5 counts from the start of 10, hence message 15. It comes from the second batch in
        // both cases, so it also shows that batches are stored one behind the other.
        EXPECT_EQ(recs[5].dwNumber, 1015u);
    }
}

TEST_F(GuidanceCases, MessageTextsAreConvertedFieldByField) {
    start();
    const MdgAlarmKey key{5001, 0, 0, 0, 0};
    MdgMessageRecord m;
    // Filled with a non-zero byte, so that a text which only looks terminated because the storage
    // was zero would be noticed.
    std::memset(&m, 0xCC, sizeof m);
    ASSERT_EQ(cnc_mdg_rdmsg(handle, &key, &m), 0);
    EXPECT_EQ(m.dwNumber, 5006u);
    // A full 4-byte field without a zero byte keeps its four characters.
    EXPECT_EQ(std::string(m.cText4[0], 4), "ABCD");
    EXPECT_STREQ(m.cText20, "MSG 1");
    EXPECT_STREQ(m.cText300, "REPLACE THE PART");
    const MdgAlarmKey unknown{1, 0, 0, 0, 0};
    // Refilled after the successful call; otherwise the old 5006 would hide whether the refused
    // call wrote anything.
    std::memset(&m, 0xCC, sizeof m);
    EXPECT_EQ(cnc_mdg_rdmsg(handle, &unknown, &m), 1);
    EXPECT_EQ(m.dwNumber, 0xCCCCCCCCu) << "a refusal leaves the record";
}

TEST_F(GuidanceCases, WavePagesEndShortOrOnTheEndStatus) {
    start();
    struct Case {
        uint32_t values;
        size_t requests;
    };
    // A page holds 125 values. 165 ends on a short second page; 125 fills its page, so a second
    // request is needed to learn of the end; 500 fills four pages and no fifth is asked; with 0
    // the first request already meets the end.
    for (const Case& c : std::vector<Case>{{165, 2}, {500, 4}, {125, 2}, {0, 1}}) {
        SCOPED_TRACE(c.values);
        msim->wave.clear();
        for (uint32_t i = 0; i < c.values; ++i) msim->wave.push_back(0x10000 + i);
        auto wave = std::make_unique<MdgWaveRecord>();
        std::memset(wave.get(), 0xCC, sizeof *wave);
        clear_log();
        ASSERT_EQ(cnc_mdg_rdwvdata(handle, 2, 0, wave.get()), 0);
        EXPECT_EQ(log().size(), c.requests);
        EXPECT_EQ(wave->wCount, c.values);
        // With no values the index c.values - 1 would wrap, as it is unsigned.
        if (c.values > 0) {
            EXPECT_EQ(wave->dwValues[c.values - 1], 0x10000 + c.values - 1);
        }
        // The header of the last page that came (none: zeros).
        const uint32_t pages = (c.values + 124) / 125;
        EXPECT_EQ(wave->wHeader1, pages == 0 ? 0 : 0x100 + pages);
    }
    MdgWaveRecord w;
    EXPECT_EQ(cnc_mdg_rdwvdata(handle, -1, 0, &w), 3);
    EXPECT_EQ(cnc_mdg_rdwvdata(handle, 0, 2, &w), 4);
}

TEST_F(GuidanceCases, ViewsAndLevelsCheckKindsAndNumbers) {
    start();
    MdgAlarmViewRecord v;
    EXPECT_EQ(cnc_mdg_rdalminfoview(handle, 3, 1, 1, &v), 3);
    // The node allows 32 axes; the path has 3.
    EXPECT_EQ(cnc_mdg_rdalminfoview(handle, 1, 0, 33, &v), 4);
    // 32 passes the node's limit but not the path's, and gets the same 4 as 33; 3 is the last axis
    // accepted.
    EXPECT_EQ(cnc_mdg_rdalminfoview(handle, 1, 0, 32, &v), 4);
    EXPECT_EQ(cnc_mdg_rdalminfoview(handle, 1, 0, 3, &v), 0);
    // Kind 201 read directly brings nothing: the record is zeros, not what the storage held.
    std::memset(&v, 0xCC, sizeof v);
    EXPECT_EQ(cnc_mdg_rdalminfoview(handle, 201, 0, 0, &v), 0);
    for (uint8_t b : v.cData) EXPECT_EQ(b, 0);
    // By request, kind 201's text is a bounded copy.
    ASSERT_EQ(cnc_mdg_rdalminfoview(handle, 201, 1, 0, &v), 0);
    EXPECT_STREQ(v.machine201.cText, "SPINDLE UNIT");
    EXPECT_EQ(v.machine201.cBytes[0], 41);

    MdgLevelRecord levels;
    // 68 bytes is the least room taken, so 67 is refused with 2. The -1 passed on the next line
    // comes back as 0xFFFF in the 16-bit number.
    EXPECT_EQ(cnc_mdg_rdheatsimlt(handle, 0, -1, 67, &levels), 2);
    EXPECT_EQ(cnc_mdg_rdheatsimlt(handle, 0, -1, 68, &levels), 0);
    EXPECT_EQ(levels.wNumber, 0xFFFF);
    // The first of these two calls is refused for its 0 with 4, the second for its 2 with 3; each
    // has just one value out of range, so the codes cannot be mixed up.
    EXPECT_EQ(cnc_mdg_rdloadlvl(handle, 1, 0, 68, &levels), 4);
    EXPECT_EQ(cnc_mdg_rdloadlvl(handle, 2, 1, 68, &levels), 3);
}

using SlaveCases = MaintenanceTest;

TEST_F(SlaveCases, UnitsOutsideZeroToThreeAreRefused) {
    start();
    int32_t values[12];
    WvtTransferRecord t{};
    for (int32_t unit : {4, -1}) {
        clear_log();
        EXPECT_EQ(cnc_wvtinit(handle, unit, values), 3);
        EXPECT_EQ(cnc_wvtgetend(handle, unit, 0, 0), 3);
        // This export takes its unit from the record and not as an argument, so the same limit has
        // to be tested through the field.
        t.iUnit = unit;
        EXPECT_EQ(cnc_rdwvtprmtp(handle, &t), 3);
        EXPECT_TRUE(log().empty());
    }
}

TEST_F(SlaveCases, DataComesByKindWithItsBytesReversed) {
    start();
    WvtDataRecord d;
    std::memset(&d, 0xCC, sizeof d);
    ASSERT_EQ(cnc_wvtget(handle, 0, 0, 3, &d), 0);
    // The bytes lie in the answer as 11 22 33 44 and are delivered as the value 0x44332211.
    EXPECT_EQ(d.dwValue3, 0x44332211u) << "byte-reversed from the value at 372";
    EXPECT_EQ(d.dwValue4, 0x88776655u);
    EXPECT_EQ(d.cList5[0], 252);
    // 0x0300 + 292 is 0x0424, which reversed is 0x2404. Each word of the list is reversed by
    // itself.
    EXPECT_EQ(d.wList6[0], frame::swap_word(static_cast<uint16_t>(0x0300 + 292)));
    // Kind 3 fills its own fields and leaves the rest of the record as the caller passed it; the
    // fill of 0xCC makes that visible.
    EXPECT_EQ(d.dwValue1, 0xCCCCCCCCu);
    EXPECT_EQ(d.dwList1[0], 0xCCCCCCCCu);
    std::memset(&d, 0xCC, sizeof d);
    // Kind 7 shares dwValue3 with kind 3 but not the two lists, so the record is refilled to keep
    // the earlier answer from showing through.
    ASSERT_EQ(cnc_wvtget(handle, 0, 0, 7, &d), 0);
    EXPECT_EQ(d.dwValue3, 0x44332211u);
    EXPECT_EQ(d.cList5[0], 0xCC);
    EXPECT_EQ(d.wList6[0], 0xCCCC);
    uint32_t alarm = 0;
    ASSERT_EQ(cnc_wvtchkalm(handle, 0, &alarm), 0);
    // The alarm word is not reversed, unlike the data values above.
    EXPECT_EQ(alarm, 0x0A0B0C0Du) << "the alarm word as read";
    WvtSystemRecord sys;
    std::memset(&sys, 0x77, sizeof sys);
    ASSERT_EQ(cnc_wvtsysdt(handle, 0, 0, &sys), 0);
    // The reserved bytes are not written, so a caller cannot count on their being zero.
    EXPECT_EQ(sys.cReserved[0], 0x77);
    EXPECT_EQ(std::string(sys.cFirst, 4), "SYS1");
}

TEST_F(SlaveCases, AnswersAreTakenNoFurtherThanTheirAreas) {
    start();
    int32_t values[12];
    std::memset(values, 0x55, sizeof values);
    ASSERT_EQ(cnc_wvtinit(handle, 0, values), 0);
    // Four values arrive, in entries 0 to 3; entry 4 keeps its fill.
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[3], 33);
    EXPECT_EQ(values[4], 0x55555555);
    // A count beyond the values the answer holds.
    msim->init_count = 200;
    std::memset(values, 0x55, sizeof values);
    ASSERT_EQ(cnc_wvtinit(handle, 0, values), 0);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[4], 0x55555555);
    // A page: the entries in host order, never more than asked or than 20.
    WvtParamEntry e[25];
    std::memset(e, 0x55, sizeof e);
    // Starts at number 40 and asks for 4, so the last entry is 43.
    ASSERT_EQ(cnc_wvtprmpage(handle, 0, 40, 0, 4, e), 0);
    EXPECT_EQ(e[3].dwNumber, 43u);
    EXPECT_EQ(e[3].wValue, 129);
    EXPECT_EQ(e[4].dwNumber, 0x55555555u);
    // The answer now has two entries more than the one asked, and the second must not reach the
    // caller.
    msim->page_extra = 2;
    std::memset(e, 0x55, sizeof e);
    ASSERT_EQ(cnc_wvtprmpage(handle, 0, 0, 0, 1, e), 0);
    EXPECT_EQ(e[1].dwNumber, 0x55555555u);
    // Taken back, so that the next call tests only the cut from 25 to 20.
    msim->page_extra = 0;
    std::memset(e, 0x55, sizeof e);
    ASSERT_EQ(cnc_wvtprmpage(handle, 0, 0, 0, 25, e), 0);
    EXPECT_EQ(e[19].dwNumber, 19u);
    EXPECT_EQ(e[20].dwNumber, 0x55555555u);
    // A written entry comes back from the controller.
    WvtParamEntry w{77, 0x1234, 1, 2};
    ASSERT_EQ(cnc_wrwvtprm(handle, 0, 77, 0, &w), 0);
    EXPECT_EQ(msim->params.count(77), 1u);
    // The entry is rewritten from the answer, so this also shows that the value survives the way
    // out and back in host order.
    EXPECT_EQ(w.wValue, 0x1234);
}

// A page holds 20 entries: a larger count asks for 20, and nothing goes
// past the 20 entries' answer in the class-1 mailboxes.
TEST_F(SlaveCases, APageAsksNoMoreThanTwentyEntries) {
    start();
    const sim::MailboxEngine& m = node().mailboxes;
    // An answer of 20 entries ends here: 64 bytes in front and 20 entries of 8 bytes, 224 in all.
    // Everything behind it in the mailbox has to stay untouched.
    const uint32_t from = 64 + 8 * 20;
    const std::vector<uint8_t> mark(m.mailbox_stride - from, 0xA5);
    // class_stride steps over the mailboxes of class 0, and each of the eight of class 1 is marked
    // from that offset to its end, since the test does not know which of them the request will
    // use.
    for (uint32_t i = 0; i < 8; ++i)
        node().put_bytes(m.space, m.class_stride + i * m.mailbox_stride + from, mark.data(),
                         static_cast<uint32_t>(mark.size()));
    // Both counts are far above 20, and 40000 does not fit a signed 16-bit number: taken as one it
    // is -25536, which would slip under a check for more than 20.
    for (uint16_t count : {uint16_t{20000}, uint16_t{40000}}) {
        SCOPED_TRACE(count);
        WvtParamEntry e[21];
        std::memset(e, 0x55, sizeof e);
        clear_log();
        ASSERT_EQ(cnc_wvtprmpage(handle, 0, 0, 0, count, e), 0);
        // The larger count is cut and not split into further requests.
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].count, 20);
        EXPECT_EQ(log()[0].payload.size(), 20u);
        EXPECT_EQ(e[19].dwNumber, 19u);
        EXPECT_EQ(e[20].dwNumber, 0x55555555u);
        for (uint32_t i = 0; i < 8; ++i) {
            std::vector<uint8_t> now(mark.size());
            node().get_bytes(m.space, m.class_stride + i * m.mailbox_stride + from, now.data(),
                             static_cast<uint32_t>(now.size()));
            EXPECT_EQ(now, mark) << "mailbox " << i;
        }
    }
}

TEST_F(SlaveCases, TransfersFollowTheTransferChannelSelector) {
    // The selector is set to 1 here, and the write must go out in class 3. Only the command tells
    // the write, 0x302C, from the read, 0x302B.
    start(1);
    WvtTransferRecord t{};
    t.iUnit = 2;
    ASSERT_EQ(cnc_wrwvtprmtp(handle, &t), 0);
    EXPECT_EQ(log().back().cls, 3u);
    EXPECT_EQ(log().back().command, 0x302C);
    ASSERT_EQ(cnc_rdwvtprmtp(handle, &t), 0);
    EXPECT_EQ(log().back().command, 0x302B);
}

using RemoteDiagnosisCases = MaintenanceTest;

TEST_F(RemoteDiagnosisCases, AreasGoOutZeroedAndComeBackInHostOrder) {
    start();
    RemoteDiagnosisRecord r;
    // With 0xAB in the record, any byte of it copied into the request would show up in the
    // payload, which must be 52 zeros.
    std::memset(&r, 0xAB, sizeof r);
    ASSERT_EQ(cnc_pdf_startrmtdgn(handle, 1, 2, &r), 0);
    EXPECT_EQ(log().back().payload, std::vector<uint8_t>(52, 0)) << "nothing of the caller's or the stack goes out";
    EXPECT_EQ(r.dwValue1, 0x11223344u);
    EXPECT_EQ(r.wWord2, 0xBBCC);
    EXPECT_EQ(r.cData[5], 5);
    uint16_t word = 0;
    ASSERT_EQ(cnc_pdf_rdrmtdgn(handle, 1, &word, &r), 0);
    EXPECT_EQ(word, 0x0102);
    // The second call is given the same record, so this value must come from its own answer.
    EXPECT_EQ(r.dwValue2, 0x55667789u);
}

using CbCases = MaintenanceTest;

TEST_F(CbCases, MemoryOffsetsAndLengthsStayInsideTheArea) {
    start();
    std::vector<uint8_t> buf(4096);
    struct Case {
        int64_t offset, length;
        int16_t result;
    };
    // The area ends at 0x300000 and one call moves 1 to 4096 bytes. A bad offset gives 3; a bad
    // length, or a length that leaves the area, gives 2. 0x2FF000 + 4096 is exactly the end and
    // passes, while one byte further on it fails.
    const std::vector<Case> cases = {
        {0x2FFFFF, 1, 0}, {0x2FFFFF, 2, 2}, {0x300000, 1, 3}, {-1, 1, 3},      {0, 0, 2},
        {0, 4097, 2},     {0, 4096, 0},     {0x2FF000, 4096, 0}, {0x2FF001, 4096, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.length);
        EXPECT_EQ(cnc_rdcbmem(handle, static_cast<int32_t>(c.offset), static_cast<int32_t>(c.length), buf.data()), c.result);
        // A write accepted here puts back what the read before it fetched from the same place, so
        // the cases do not disturb each other.
        EXPECT_EQ(cnc_wrcbmem(handle, static_cast<int32_t>(c.offset), static_cast<int32_t>(c.length), buf.data()), c.result);
        // The implementations (as the remote rows reach them) refuse the same.
        EXPECT_EQ(maintenance::read_cb_memory(h(), static_cast<uint32_t>(c.offset), static_cast<uint32_t>(c.length),
                                              buf.data()),
                  c.result);
    }
    // Values that wrap in 32 bits.
    EXPECT_EQ(maintenance::read_cb_memory(h(), 0x2FFFFF, 0xFFFFFFFFu, buf.data()), 2);
    EXPECT_EQ(maintenance::write_cb_memory(h(), 0xFFFFFFFFu, 2, buf.data()), 3);
    EXPECT_EQ(maintenance::write_cb_memory(h(), 0x100, 0x80000000u, buf.data()), 2);
}

TEST_F(CbCases, MemoryReadsInPiecesOfNineHundredSixty) {
    start();
    for (uint32_t i = 0; i < 4096; ++i)
        node().poke(sim::kCbAreaSpace, sim::kCbAreaOffset + 100 + i, static_cast<uint8_t>(i * 7 + 3));
    std::vector<uint8_t> got(2000), want(2000);
    ASSERT_EQ(cnc_rdcbmem(handle, 100, 2000, got.data()), 0);
    uint32_t at = 0;
    // 960 + 960 + 80 makes the 2000 bytes. The reference is fetched piece by piece through the
    // reader underneath, so a wrong offset at a seam shows up in the comparison.
    for (uint32_t piece : {960u, 960u, 80u}) {
        ASSERT_EQ(dt::read_dt_cb_memory(100 + at, piece, want.data() + at, h()), 0);
        at += piece;
    }
    EXPECT_EQ(got, want);
    // A write of 4096 lands whole (batches of 3072 and 1024), and reads back.
    std::vector<uint8_t> data(4096), back(4096);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5A);
    ASSERT_EQ(cnc_wrcbmem(handle, 8192, 4096, data.data()), 0);
    ASSERT_EQ(cnc_rdcbmem(handle, 8192, 4096, back.data()), 0);
    std::vector<uint8_t> direct(4096);
    ASSERT_EQ(dt::read_dt_cb_memory(8192, 4096, direct.data(), h()), 0);
    EXPECT_EQ(back, direct);
    // The last byte written is 0xFF ^ 0x5A = 0xA5. The two reads above would also agree on an area
    // never written, so this looks at the memory itself and finds out whether the second batch
    // arrived.
    EXPECT_NE(node().peek(sim::kCbAreaSpace, sim::kCbAreaOffset + 8192 + 4095), 0);
}

// Raw bytes: what is written lands at exactly its controller addresses,
// nothing beside it changes, and a read gives the same bytes back.
TEST_F(CbCases, MemoryIsWrittenAndReadByteForByte) {
    start();
    // The four offsets cover every position within a 4-byte word, and lengths from 1 to 9 make
    // writes that stay inside a word, end on a boundary or cross one or two.
    for (uint32_t offset : {0x400u, 0x401u, 0x402u, 0x403u}) {
        for (uint32_t length = 1; length <= 9; ++length) {
            SCOPED_TRACE(testing::Message() << offset << " + " << length);
            // The window of 24 bytes from 0x3F8 leaves a margin on both sides: the furthest write,
            // 9 bytes at 0x403, ends at 0x40B, and the window at 0x40F.
            for (uint32_t i = 0; i < 24; ++i) node().poke(sim::kCbAreaSpace, sim::kCbAreaOffset + 0x3F8 + i, 0xEE);
            std::vector<uint8_t> data(length);
            // Gives 0x11, 0x22 up to 0x99: all different, so swapped bytes are noticed, and none
            // equal to the 0xEE around them.
            for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(0x11 * (i + 1));
            ASSERT_EQ(cnc_wrcbmem(handle, static_cast<int32_t>(offset), static_cast<int32_t>(length), data.data()), 0);
            for (uint32_t a = 0x3F8; a < 0x3F8 + 24; ++a) {
                const uint8_t want = a >= offset && a < offset + length ? data[a - offset] : 0xEE;
                EXPECT_EQ(node().peek(sim::kCbAreaSpace, sim::kCbAreaOffset + a), want) << "at " << a;
            }
            std::vector<uint8_t> back(length + 1, 0x55);
            ASSERT_EQ(cnc_rdcbmem(handle, static_cast<int32_t>(offset), static_cast<int32_t>(length), back.data()), 0);
            back.pop_back();
            EXPECT_EQ(back, data);
        }
    }
}

// The export takes start and end by pointer, so copies are passed and the callers can use plain
// numbers. length goes straight through and is changed by a successful read; it must not exceed
// the 4096 bytes of out. The end is copied out even after a refusal, which lets a test see that it
// was left alone.
int16_t read_params(uint16_t h, int16_t start, uint16_t axis, int16_t end, int16_t* length, std::vector<uint8_t>& out,
                    int16_t* end_out = nullptr) {
    out.assign(4096, 0);
    int16_t s = start, e = end;
    const int16_t r = cnc_rdcbprm(h, &s, axis, &e, length, out.data());
    if (end_out != nullptr) *end_out = e;
    return r;
}

TEST_F(CbCases, ParameterReadsCheckBandsAxesAndLengths) {
    start();
    std::vector<uint8_t> out;
    int16_t length = 100;
    clear_log();
    // 999 and 1000 lie in different bands, and one read may not span both.
    EXPECT_EQ(read_params(handle, 999, 0, 1000, &length, out), 3);
    EXPECT_EQ(read_params(handle, 10, 0, 9, &length, out), 3);
    EXPECT_EQ(read_params(handle, 2000, 0, 2000, &length, out), 4);
    // As a 16-bit number -2 is 0xFFFE. Only 0xFFFF stands for all axes, as the reads of 2000 below
    // use it.
    EXPECT_EQ(read_params(handle, 1000, static_cast<uint16_t>(-2), 1000, &length, out), 4);
    // A record of all axes needs 4 + 32 * 4 = 132 bytes, so 131 is one too few.
    length = 131;
    EXPECT_EQ(read_params(handle, 2000, 0xFFFF, 2000, &length, out), 2);
    EXPECT_EQ(read_params(handle, 5000, 1, 5000, &length, out), 3);
    EXPECT_TRUE(log().empty());
    // One type-3 record of all axes, every value in host order.
    length = 132;
    ASSERT_EQ(read_params(handle, 2000, 0xFFFF, 2000, &length, out), 0);
    EXPECT_EQ(length, 132);
    int32_t v31 = 0;
    // The value of the last of 32 axes takes bytes 128 to 131, the end of the record.
    std::memcpy(&v31, out.data() + 4 + 4 * 31, 4);
    EXPECT_EQ(v31, 2000 * 1000 + 31);
    uint16_t number = 0;
    std::memcpy(&number, out.data(), 2);
    EXPECT_EQ(number, 2000);
}

// Pieces lie one behind the other, each asking from the first record that
// has not come yet.
TEST_F(CbCases, ParameterReadsOfABatchComeInPieces) {
    start();
    std::vector<uint8_t> out;
    int16_t length = 4000, end = 0;
    clear_log();
    // 500 records of 8 bytes would fill the 4000 exactly, but one call stops at 3072 bytes, which
    // is 384 records, and reports 383 as the last number. A caller continues from there.
    ASSERT_EQ(read_params(handle, 0, 0, 499, &length, out, &end), 0);
    EXPECT_EQ(length, 3072);
    EXPECT_EQ(end, 383);
    ASSERT_EQ(log().size(), 4u);
    const uint32_t firsts[] = {0, 120, 240, 360};
    // A full piece of 960 bytes is 120 records. After three of them 24 records are left, 192
    // bytes. The last number asked stays 383 in every piece; only the first moves on.
    const int16_t counts[] = {960, 960, 960, 192};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log()[i].args[0], firsts[i]);
        EXPECT_EQ(log()[i].args[1], 383u);
        EXPECT_EQ(log()[i].count, counts[i]);
    }
    uint16_t number = 0;
    // The last record starts at 3064, in the short fourth piece, so this checks that the piece was
    // stored behind the others.
    std::memcpy(&number, out.data() + 8 * 383, 2);
    EXPECT_EQ(number, 383);
}

TEST_F(CbCases, ParameterAnswersThatTakeNothingOrTooMuchAreRefused) {
    start();
    std::vector<uint8_t> out;
    // An answer of 0 bytes would never move the read forward, and 968 is one record more than the
    // 960 of a piece. Both give -7 after a single request, with the caller's length and end
    // unchanged.
    for (int32_t answered : {0, 968}) {
        SCOPED_TRACE(answered);
        msim->answer_count[0x105A] = answered;
        int16_t length = 4000, end = 0;
        clear_log();
        EXPECT_EQ(read_params(handle, 0, 0, 499, &length, out, &end), -7);
        EXPECT_EQ(log().size(), 1u) << "no endless repeat";
        EXPECT_EQ(length, 4000);
        EXPECT_EQ(end, 499);
    }
}

// Builds records in host order, 8 bytes each: number, axis 1 and a 32-bit value. A step above 1
// leaves gaps between the numbers.
std::vector<uint8_t> type2_records(int16_t first, int n, int step = 1) {
    std::vector<uint8_t> v(8 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int16_t number = static_cast<int16_t>(first + step * i), axis = 1;
        const int32_t value = 0x01020304 + i;
        std::memcpy(v.data() + 8 * i, &number, 2);
        std::memcpy(v.data() + 8 * i + 2, &axis, 2);
        std::memcpy(v.data() + 8 * i + 4, &value, 4);
    }
    return v;
}

TEST_F(CbCases, ParameterWritesLeaveTheCallersRecordsAsPassed) {
    start();
    const std::vector<uint8_t> recs = type2_records(1000, 10);
    std::vector<uint8_t> mine = recs;
    int16_t length = 80;
    ASSERT_EQ(cnc_wrcbprm(handle, &length, mine.data()), 0);
    EXPECT_EQ(length, 80);
    EXPECT_EQ(mine, recs);
    ASSERT_EQ(msim->cb_written.size(), 80u);
    EXPECT_EQ(msim->cb_written[0], 0x03);  // 1000 big-endian
    EXPECT_EQ(msim->cb_written[1], 0xE8);
    // The value 0x01020304 also goes out with its most significant byte first.
    EXPECT_EQ(msim->cb_written[4], 0x01);
    EXPECT_EQ(log().back().flags & 1, 1) << "the write flag";
    // A refused write changes nothing of the caller's, so a retry sends the same.
    msim->refuse[0x2070] = 1;
    msim->cb_written.clear();
    // The controller refuses after the records have been converted for sending, which is when a
    // conversion done in the caller's buffer would be left behind.
    EXPECT_EQ(cnc_wrcbprm(handle, &length, mine.data()), -1);
    EXPECT_EQ(mine, recs);
    msim->cb_written.clear();
    msim->refuse.clear();
    ASSERT_EQ(cnc_wrcbprm(handle, &length, mine.data()), 0);
    EXPECT_EQ(msim->cb_written.size(), 80u);
    // Had the first write turned the caller's records around in place, this one would turn them
    // back and send E8 03 instead of 03 E8.
    EXPECT_EQ(msim->cb_written[1], 0xE8);
}

TEST_F(CbCases, ParameterWritesTakeOneBatchOfConsecutiveNumbers) {
    start();
    // 400 type-1 records: the first 384 go, in pieces of 960.
    std::vector<uint8_t> ones(8 * 400);
    for (int i = 0; i < 400; ++i) {
        const int16_t number = static_cast<int16_t>(i);
        std::memcpy(ones.data() + 8 * i, &number, 2);
    }
    int16_t length = 3200;
    clear_log();
    ASSERT_EQ(cnc_wrcbprm(handle, &length, ones.data()), 0);
    // length comes back as the bytes taken, 384 * 8 of the 3200 offered, so the caller can tell
    // that 16 records are still to be written. The pieces are three of 960 and one of 192.
    EXPECT_EQ(length, 3072);
    ASSERT_EQ(log().size(), 4u);
    EXPECT_EQ(log()[3].count, 192);
    EXPECT_EQ(msim->cb_written.size(), 3072u);
    // Numbers that skip: more numbers than records.
    std::vector<uint8_t> gap = type2_records(1000, 2, 5);
    length = 16;
    EXPECT_EQ(cnc_wrcbprm(handle, &length, gap.data()), 2);
    // Outside the controller's bands: nothing sent.
    std::vector<uint8_t> five = type2_records(500, 1);
    length = 8;
    clear_log();
    EXPECT_EQ(maintenance::write_cb_params(h(), &length, 1, five.data()), 3);
    EXPECT_TRUE(log().empty());
}

}  // namespace
