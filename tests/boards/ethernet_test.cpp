// The Ethernet board's settings, commands, state, log and client records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

// Adds the simulated Ethernet and PROFIBUS board to the common fixture. Tests steer its answers
// through the counts in board, or replace an answer altogether with answer_with and
// answer_all_with.
class EthTest : public BoardTest {
   protected:
    void SetUp() override {
        BoardTest::SetUp();
        board = sim::add_ethernet_profibus_handlers(server);
    }
    // `call` is refused with `result` and `expected`, and sends nothing.
    // (after_answer: refused on the board's answer, after one request)
    void expect_refused(const char* what, const std::function<int16_t()>& call, int16_t result,
                        CncDetailError expected, bool after_answer = false) {
        // Puts the name of the call into a failure message, since many calls are checked from the
        // same lines below.
        SCOPED_TRACE(what);
        // Cleared first, so that the size checked at the end counts the requests of this one call.
        server.log.clear();
        EXPECT_EQ(call(), result);
        // Read straight after the call and before any other, because the detail belongs to the
        // latest call on the handle.
        EXPECT_EQ(detail(), expected);
        EXPECT_EQ(server.log.size(), after_answer ? 1u : 0u);
    }
    // Its ping_entries, log_entries, wq_clients and mbs_clients set how many entries the answers
    // claim to hold, including counts no record has room for.
    std::shared_ptr<sim::EthProfibusBoard> board;
};

// Devices outside 1 to 5 are refused with 5 and {2, 3} before anything is sent, but by the listed
// functions alone. Three reading functions do not test the number and leave the decision to the
// board.
TEST_F(EthTest, DeviceNumbersAreCheckedWhereTheFunctionTestsThem) {
    using Call = std::function<int16_t(uint16_t device)>;
    EthPingResult ping;
    EthLsiState lsi;
    EthTaskState task;
    uint32_t count = 1;
    // Wraps calls with different parameters into one shape that takes just the device. The
    // eth_ping row also passes no host, which has a refusal of its own, {1, 601}. Getting {2, 3}
    // proves that the device is tested first.
    const std::vector<std::pair<const char*, Call>> checked = {
        {"eth_wrembdev", [&](uint16_t d) { return eth_wrembdev(handle, d); }},
        {"eth_embrestart", [&](uint16_t d) { return eth_embrestart(handle, d); }},
        {"eth_ping_cancel", [&](uint16_t d) { return eth_ping_cancel(handle, d); }},
        {"eth_clrlsistate", [&](uint16_t d) { return eth_clrlsistate(handle, d); }},
        {"eth_clrlog", [&](uint16_t d) { return eth_clrlog(handle, d); }},
        {"eth_wrhost", [&](uint16_t d) { return eth_wrhost(handle, d, 1); }},
        {"eth_wrrmdinquiry", [&](uint16_t d) { return eth_wrrmdinquiry(handle, d, 1); }},
        {"eth_wrunsolicmode", [&](uint16_t d) { return eth_wrunsolicmode(handle, d, 1); }},
        {"eth_applyunsolicprm", [&](uint16_t d) { return eth_applyunsolicprm(handle, d); }},
        {"eth_ping", [&](uint16_t d) { return eth_ping(handle, d, nullptr, &count); }},  // the device first
        {"eth_ping_result", [&](uint16_t d) { return eth_ping_result(handle, d, &ping); }},
        {"eth_rdlsistate", [&](uint16_t d) { return eth_rdlsistate(handle, d, &lsi); }},
        {"eth_rdtaskstate", [&](uint16_t d) { return eth_rdtaskstate(handle, d, &task); }},
    };
    for (const auto& [name, call] : checked) {
        // The two values next to the range on either side, then one further out and the largest
        // 16-bit number.
        for (uint16_t device : {0, 6, 7, 0xFFFF}) {
            expect_refused(name, [&] { return call(device); }, 5, {2, 3});
        }
    }
    // The reading twins pass any device on.
    uint16_t value = 0;
    // Devices 9, 0 and 6 would all be refused above. Here the three calls succeed and three
    // requests reach the board.
    server.log.clear();
    EXPECT_EQ(eth_rdhost(handle, 9, &value), 0);
    EXPECT_EQ(eth_rdrmdinquiry(handle, 0, &value), 0);
    EXPECT_EQ(eth_rdunsolicmode(handle, 6, &value), 0);
    EXPECT_EQ(server.log.size(), 3u);
}

TEST_F(EthTest, ArgumentRefusals) {
    // A recognisable value, to see that a refused eth_dsformat does not write to its output.
    uint16_t value = 0xABCD;
    // Pairs of lengths on both sides of each limit: the shorter one must be sent and the longer
    // one refused.
    const std::string name511(511, 'n'), name512(512, 'n');
    const std::string dir2015(2015, 'd'), dir2016(2016, 'd'), host2013(2013, 'h'), host2014(2014, 'h');
    expect_refused("mode 4", [&] { return eth_wrdsmode(handle, 1, 4); }, 5, {2, 302});
    expect_refused("mode -1", [&] { return eth_wrdsmode(handle, 1, -1); }, 5, {2, 302});
    expect_refused("format type 3", [&] { return eth_dsformat(handle, 3, &value); }, 5, {2, 304});
    // A refusal before sending leaves the output alone. A failure reported by the board is
    // different and sets it to 0xFFFF, as the test of the answers shows.
    EXPECT_EQ(value, 0xABCD);
    expect_refused("format type 0", [&] { return eth_dsformat(handle, 0, &value); }, 5, {2, 304});
    // Both arguments are wrong. The detail {2, 2} belongs to the kind, while a missing name gives
    // {9, 17}, so the kind is tested first.
    expect_refused("backup kind 8, no name", [&] { return net_backup_param(handle, 8, nullptr); }, 5, {2, 2});
    expect_refused("restore kind 8", [&] { return net_restore_param(handle, 8, "X"); }, 5, {2, 2});
    expect_refused("backup, no name", [&] { return net_backup_param(handle, 0, nullptr); }, 7, {9, 17});
    expect_refused("backup, 512 characters", [&] { return net_backup_param(handle, 0, name512.c_str()); }, 7,
                   {9, 17});
    expect_refused("restore, 512 characters", [&] { return net_restore_param(handle, 7, name512.c_str()); }, 7,
                   {9, 17});
    // The text must fit the 2016 data bytes together with its closing zero: 2015 characters do,
    // 2016 do not.
    expect_refused("directory without its zero in the data area",
                   [&] { return eth_wrdsm198dir(handle, 1, dir2016.c_str()); }, 5, {2, 0});
    // The two bytes of the number come before the name, so the limit is two lower: 2 + 2013 + 1 is
    // exactly 2016, and 2014 characters are one too many.
    expect_refused("host name without its zero in the data area",
                   [&] { return eth_wrdsm198host(handle, 1, 7, host2014.c_str()); }, 5, {2, 0});

    // The longest texts that fit are sent whole.
    struct Sent {
        const char* what;
        std::function<int16_t()> call;
        // The length stated in the request, which leaves out the closing zero even though room for
        // it is demanded. The host name of 2013 therefore states 2 + 2013 = 2015, the same as the
        // directory of 2015.
        uint16_t data_len;
    };
    for (const Sent& s : std::vector<Sent>{
             {"511 characters", [&] { return net_backup_param(handle, 0, name511.c_str()); }, 511},
             {"directory of 2015", [&] { return eth_wrdsm198dir(handle, 1, dir2015.c_str()); }, 2015},
             {"host name of 2013", [&] { return eth_wrdsm198host(handle, 1, 7, host2013.c_str()); }, 2015},
             {"mode 3 on path 2", [&] { return eth_wrdsmode(handle, 2, 3); }, 0},
         }) {
        SCOPED_TRACE(s.what);
        server.log.clear();
        ASSERT_EQ(s.call(), 0);
        // Checked with ASSERT because the next line reads the first log entry, which does not
        // exist if nothing was sent.
        ASSERT_EQ(server.log.size(), 1u);
        EXPECT_EQ(server.log[0].data_len, s.data_len);
    }
}

// First reads good answers, then repeats the same calls against a board that reports a failure, to
// pin down which outputs are overwritten then and which keep their old value.
TEST_F(EthTest, AnswersAndTheValuesLeftByAFailure) {
    uint16_t word = 0, modes[10] = {}, number = 0;
    static char dir[NCL_ETH_DS_TEXT_BYTES], name[NCL_ETH_DS_TEXT_BYTES];
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        // Points at the variable that call writes to. Most rows share word, so the loops set it to
        // 0 before each call and a row cannot pass on the value left by the row before.
        uint16_t* out;
        uint16_t answer;
    };
    const std::vector<Case> cases = {
        {"eth_rdembdev", [&] { return eth_rdembdev(handle, &word); }, &word, 2},
        {"eth_rdhost", [&] { return eth_rdhost(handle, 1, &word); }, &word, 0x1212},
        {"eth_rddsformat", [&] { return eth_rddsformat(handle, &word); }, &word, 1},
        {"eth_dsformat", [&] { return eth_dsformat(handle, 2, &word); }, &word, 0x1902},
        {"eth_dschkdsk", [&] { return eth_dschkdsk(handle, &word); }, &word, 0x1A1A},
        {"eth_rdrmdinquiry", [&] { return eth_rdrmdinquiry(handle, 1, &word); }, &word, 0x1B1B},
        {"eth_rdunsolicmode", [&] { return eth_rdunsolicmode(handle, 1, &word); }, &word, 0x1D1D},
        {"eth_rddsm198host", [&] { return eth_rddsm198host(handle, 1, &number, name); }, &number, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.out = 0;
        ASSERT_EQ(c.call(), 0);
        EXPECT_EQ(*c.out, c.answer);
    }
    ASSERT_EQ(eth_rddsmode(handle, modes), 0);
    // The last of the ten modes, so the whole array has been filled. The value is looked at again
    // after the failure.
    EXPECT_EQ(modes[9], 0x0109);
    ASSERT_EQ(eth_rddsm198dir(handle, 1, dir), 0);
    EXPECT_STREQ(dir, "//M198/DIR");
    // Filled by the last row of the loop above, eth_rddsm198host, which gives a number and a name
    // in one call.
    EXPECT_STREQ(name, "DSHOST");

    // From here on the board answers each request with result 3 and no data, which the library
    // returns as -7.
    answer_all_with(sim::board_reply({}, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.out = 0;
        EXPECT_EQ(c.call(), -7);
        // A failed call puts 0xFFFF into the output instead of leaving the 0 stored just before
        // it.
        EXPECT_EQ(*c.out, 0xFFFF);
    }
    // The texts are emptied on failure as well, so the directory and host name read earlier do not
    // survive.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(eth_rddsm198dir(handle, 1, dir), -7);
    EXPECT_STREQ(dir, "");
    EXPECT_EQ(eth_rddsmode(handle, modes), -7);
    // eth_rddsmode is the exception here: its array still holds the modes of the earlier good
    // answer.
    EXPECT_EQ(modes[9], 0x0109);
}

// An answer filled to its last byte with characters has no closing zero, so the library has to set
// one inside the caller's buffer, even if that costs the last character.
TEST_F(EthTest, UnterminatedAnswerTextsEndWithinTheDocumentedRoom) {
    answer_all_with(sim::board_reply(Bytes(2016, 'A')));
    // Allocated at exactly the documented size, so that a write past the end leaves the allocation
    // and a memory checker can see it.
    auto dir = std::make_unique<char[]>(NCL_ETH_DS_TEXT_BYTES);
    auto name = std::make_unique<char[]>(NCL_ETH_DS_TEXT_BYTES);
    uint16_t number = 0;
    ASSERT_EQ(eth_rddsm198dir(handle, 1, dir.get()), 0);
    // strnlen gives the full room if there is no zero in it. One less means that the zero took the
    // last place.
    EXPECT_EQ(strnlen(dir.get(), NCL_ETH_DS_TEXT_BYTES), NCL_ETH_DS_TEXT_BYTES - 1u);
    ASSERT_EQ(eth_rddsm198host(handle, 1, &number, name.get()), 0);
    EXPECT_EQ(number, 0x4141);
    // Two of the answer's bytes are the number, here 0x4141 from two letters, and the closing zero
    // costs a third, hence room minus 3.
    EXPECT_EQ(strnlen(name.get(), NCL_ETH_DS_TEXT_BYTES), NCL_ETH_DS_TEXT_BYTES - 3u);
    auto unsolic = std::make_unique<UnsolicStateRecord>();
    ASSERT_EQ(eth_rdunsolicstate(handle, 1, unsolic.get()), 0);
    EXPECT_EQ(strnlen(unsolic->szText0, 64), 63u);
    // The text is cut at 63 characters to make place for its zero. The word that follows it still
    // has its value from the answer, so the zero did not land there.
    EXPECT_EQ(unsolic->wValue64, 0x4141);
}

TEST_F(EthTest, PingCountsAndHosts) {
    // A count of 0 asks for the default. The call sends 3 and also writes 3 back, so the caller
    // learns how many pings to expect.
    uint32_t count = 0;
    server.log.clear();
    ASSERT_EQ(eth_ping(handle, 1, "host", &count), 0);
    EXPECT_EQ(server.log[0].args[1], 3u);
    EXPECT_EQ(count, 3u);
    count = 10;
    ASSERT_EQ(eth_ping(handle, 1, "host", &count), 0);
    EXPECT_EQ(count, 10u);

    // 10 is the largest count accepted. 11 is refused with its own detail and, unlike 0, is not
    // replaced.
    count = 11;
    expect_refused("count 11", [&] { return eth_ping(handle, 1, "host", &count); }, 5, {2, 602});
    EXPECT_EQ(count, 11u);
    count = 1;
    // The host goes into a field of 64 bytes that must include its zero, so 63 characters are the
    // most. The checks below find the last letter at 62 and the zero at 63, with all 64 bytes
    // stated as the length.
    const std::string host63(63, 'h'), host64(64, 'h');
    expect_refused("no host", [&] { return eth_ping(handle, 1, nullptr, &count); }, 5, {1, 601});
    expect_refused("host of 64", [&] { return eth_ping(handle, 1, host64.c_str(), &count); }, 5, {1, 601});
    server.log.clear();
    ASSERT_EQ(eth_ping(handle, 1, host63.c_str(), &count), 0);
    EXPECT_EQ(server.log[0].data_len, 64);
    EXPECT_EQ(server.log[0].data[62], 'h');
    EXPECT_EQ(server.log[0].data[63], 0);
    // A failed ping leaves the count.
    answer_all_with(sim::board_reply({}, 3));
    // Starts from 0 again, because only then would a default of 3 written too early be visible
    // after the failure.
    count = 0;
    EXPECT_EQ(eth_ping(handle, 1, "host", &count), -7);
    EXPECT_EQ(count, 0u);
}

TEST_F(EthTest, CountedListsConvertWhatTheyCountAndRefuseMoreThanTheRecordHolds) {
    for (int16_t n : {0, 1, 10}) {
        SCOPED_TRACE(n);
        board->ping_entries = n;
        EthPingResult r;
        // Filled with 0xEE so that entries the call did not convert can be told from entries it
        // set to zero.
        std::memset(&r, 0xEE, sizeof r);
        ASSERT_EQ(eth_ping_result(handle, 4, &r), 0);
        EXPECT_EQ(r.wDevice, 4);
        EXPECT_EQ(r.wCount, n);
        if (n > 0) {
            // The last entry counted, which the board numbers from 0x0200: with ten entries, entry
            // 9 holds 0x0209.
            EXPECT_EQ(r.entry[n - 1].wValue0, 0x0200 + n - 1);
            EXPECT_STREQ(r.entry[n - 1].szText2, "REPLY");
        }
        // The first entry past the count must keep its filling. With ten entries the record is
        // full and there is none to look at.
        if (n < 10) { EXPECT_EQ(r.entry[n].wValue0, 0xEEEE); }
    }
    EthPingResult ping;
    EthLogRecord log;
    std::memset(&ping, 0xEE, sizeof ping);
    std::memset(&log, 0xEE, sizeof log);
    // One more than fits, and two negative counts down to the smallest 16-bit number. All give -7
    // before the record is touched, the device at its start included.
    for (int16_t n : {11, -1, -32768}) {
        SCOPED_TRACE(n);
        board->ping_entries = n;
        EXPECT_EQ(eth_ping_result(handle, 1, &ping), -7);
        EXPECT_EQ(ping.wDevice, 0xEEEE);
    }

    board->log_entries = 4;
    ASSERT_EQ(eth_rdlog(handle, 0, 10, 4, &log), 0);
    EXPECT_EQ(log.wCount, 4);
    // The board numbers its log entries from the start asked for, so the fourth one from 10 on is
    // 13.
    EXPECT_EQ(log.entry[3].wValue0, 13);
    EXPECT_STREQ(log.entry[3].szText12, "LOGGED");
    EXPECT_EQ(log.entry[4].wValue0, 0xEEEE);
    std::memset(&log, 0xEE, sizeof log);
    // Five entries would fit the record, but four were asked for. The limit on the answer is the
    // count of the request.
    board->log_entries = 5;
    EXPECT_EQ(eth_rdlog(handle, 0, 10, 4, &log), -7);
    // wCount is signed, so the filling has to be converted before it can compare equal.
    EXPECT_EQ(log.wCount, static_cast<int16_t>(0xEEEE));
    // A negative count is no count: refused, the record left as it was.
    answer_with(0x0E, Bytes{0xFF, 0xFE});
    // The answer begins with its count, most significant byte first, so 0xFF, 0xFE reads as -2.
    EXPECT_EQ(eth_rdlog(handle, 0, 10, 4, &log), -7);
    EXPECT_EQ(log.wCount, static_cast<int16_t>(0xEEEE));

    // A board answering for another device.
    answer_with(0x09, Bytes{0, 2, 0, 1});
    // The answer names device 2 and one entry while device 1 was asked. The result and detail are
    // those of a bad device argument, but one request has been sent by then, hence the true at the
    // end.
    expect_refused("ping result for device 2", [&] { return eth_ping_result(handle, 1, &ping); }, 5, {2, 3}, true);
    EXPECT_EQ(ping.wDevice, 0xEEEE);
}

TEST_F(EthTest, LogBoundsAndTypes) {
    struct Case {
        uint16_t type;
        int16_t start, count;
        uint16_t refusal;  // 0: sent
    };
    // Counts from 1 to 15 are accepted, and start plus count may reach 300: 290 + 10 is sent, 291
    // + 10 is refused. The second detail word is 4 for the type, 5 for the range and 6 for the
    // count. {0, 300, 99} breaks both of the last two and gives 5, so the start is judged before
    // the count. Of the types tried, 4, 30 and 90 are refused.
    for (const Case& c : std::vector<Case>{{44, 290, 10, 0}, {0, 291, 10, 5}, {0, 0, 16, 6},  {0, 300, 1, 5},
                                           {0, 300, 99, 5},  {0, -1, 1, 5},   {0, 0, 0, 6},   {20, 0, 15, 0},
                                           {89, 285, 15, 0}, {4, 0, 1, 4},    {30, 0, 1, 4},  {90, 0, 1, 4},
                                           {80, 299, 1, 0},  {60, 299, 2, 5}, {40, 0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.start << " " << c.count);
        EthLogRecord log;
        server.log.clear();
        const int16_t r = eth_rdlog(handle, c.type, c.start, c.count, &log);
        if (c.refusal == 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(server.log.size(), 1u);
        } else {
            // A refused row must also leave the log empty, which shows that the test happens
            // before sending.
            EXPECT_EQ(r, 5);
            EXPECT_EQ(detail(), (CncDetailError{2, c.refusal}));
            EXPECT_TRUE(server.log.empty());
        }
    }
}

TEST_F(EthTest, StateRecords) {
    EthLsiState lsi;
    // The filling shows which fields a call leaves alone. It is not renewed before the second
    // read, for device 3.
    std::memset(&lsi, 0xEE, sizeof lsi);
    ASSERT_EQ(eth_rdlsistate(handle, 2, &lsi), 0);
    EXPECT_EQ(lsi.wValue[0], 2);
    // The low byte of these values is the offset in the answer: value 4 comes from 8, value 5 from
    // 16 and value 14 from 40. The record is therefore not a straight copy, and the answer has
    // gaps that must be skipped.
    EXPECT_EQ(lsi.wValue[4], 0x0B08);
    EXPECT_EQ(lsi.wValue[5], 0x0B10);  // from answer offset 16
    EXPECT_EQ(lsi.wValue[14], 0x0B28);
    // Device 2 has no sixteenth value and the field keeps its filling. Device 3 does fill it, from
    // offset 42.
    EXPECT_EQ(lsi.wValue[15], 0xEEEE);
    ASSERT_EQ(eth_rdlsistate(handle, 3, &lsi), 0);
    EXPECT_EQ(lsi.wValue[15], 0x0B2A);

    EthTaskState task;
    std::memset(&task, 0xEE, sizeof task);
    ASSERT_EQ(eth_rdtaskstate(handle, 5, &task), 0);
    EXPECT_EQ(task.wDevice, 5);
    EXPECT_EQ(task.wValue2, 0x0D0D);
    // Reserved bytes are not written by this call, whereas the client lists further down set
    // theirs to zero.
    EXPECT_EQ(task.cReserved4[0], 0xEE);
    EXPECT_EQ(task.entry[31].wValue0, 31);
    EXPECT_STREQ(task.entry[31].szText2, "TASK");

    DsStateRecord ds;
    std::memset(&ds, 0xEE, sizeof ds);
    ASSERT_EQ(eth_rddsstate(handle, 2, &ds), 0);
    EXPECT_EQ(ds.wPath, 2);
    EXPECT_EQ(ds.cReserved2[0], 0xEE);
    EXPECT_EQ(ds.dwValue8, 0x191A1B1Cu);
    answer_with(0x11, Bytes{0, 2, 0, 0});
    std::memset(&ds, 0xEE, sizeof ds);
    // An answer for another path gives 11 without detail, not the 5 of the ping result for another
    // device. The record stays untouched in both cases.
    expect_refused("answer for path 2", [&] { return eth_rddsstate(handle, 1, &ds); }, 11, {0, 0}, true);
    EXPECT_EQ(ds.wPath, 0xEEEE);

    EthType2Record type2;
    ASSERT_EQ(eth_rdtype2(handle, &type2), 0);
    EXPECT_EQ(type2.dwValue[4], 0x3738393Au);
}

TEST_F(EthTest, ClientListsAreZeroedAndTheirCountChecked) {
    for (int16_t n : {0, 10}) {
        board->wq_clients = board->mbs_clients = n;
        WqClientList wq;
        MbsClientList mbs;
        std::memset(&wq, 0xEE, sizeof wq);
        std::memset(&mbs, 0xEE, sizeof mbs);
        ASSERT_EQ(eth_rdwqclntinfo(handle, &wq), 0);
        ASSERT_EQ(eth_rdmbsclntinfo(handle, &mbs), 0);
        EXPECT_EQ(wq.wCount, n);
        // The filling is gone even from the reserved bytes, so the whole record is cleared before
        // the entries are converted.
        EXPECT_EQ(wq.cReserved2[0], 0);
        EXPECT_EQ(mbs.wCount, n);
        if (n == 10) {
            EXPECT_EQ(wq.entry[9].dwValue64, 0x0102030Du);
            EXPECT_EQ(mbs.entry[9].dwValue64, 0x0102030Du);
            EXPECT_STREQ(mbs.entry[9].szText0, "CLIENT");
        } else {
            // With no clients, the first entry is zero and not left as the caller had it.
            EXPECT_EQ(wq.entry[0].szText0[0], 0);
        }
    }
    for (int16_t n : {11, -1}) {
        SCOPED_TRACE(n);
        board->wq_clients = board->mbs_clients = n;
        WqClientList wq;
        MbsClientList mbs;
        std::memset(&wq, 0xEE, sizeof wq);
        std::memset(&mbs, 0xEE, sizeof mbs);
        // A count the record cannot hold gives 5 here, not the -7 of the ping and log records.
        EXPECT_EQ(eth_rdwqclntinfo(handle, &wq), 5);
        EXPECT_EQ(detail(), (CncDetailError{2, 0}));
        EXPECT_EQ(eth_rdmbsclntinfo(handle, &mbs), 5);
        WqClientList zero_wq{};
        MbsClientList zero_mbs{};
        // After the refusal the record is all zero except for the count, which keeps the number
        // the board claimed, 11 or -1. A caller must look at the result before using wCount as a
        // loop limit.
        zero_wq.wCount = zero_mbs.wCount = n;
        EXPECT_EQ(std::memcmp(&wq, &zero_wq, sizeof wq), 0);
        EXPECT_EQ(std::memcmp(&mbs, &zero_mbs, sizeof mbs), 0);
    }
}

TEST_F(EthTest, AnswersClaimingTwoHundredEntriesWriteNothingPastTheRecords) {
    // Exact-size heap records: the sanitizer build reports any byte beyond.
    auto ping = std::make_unique<EthPingResult>();
    auto log = std::make_unique<EthLogRecord>();
    auto wq = std::make_unique<WqClientList>();
    board->ping_entries = 200;
    board->log_entries = 200;
    board->wq_clients = 200;
    EXPECT_EQ(eth_ping_result(handle, 1, ping.get()), -7);
    // Asks for 15, the largest count accepted, so that the refusal comes from the claimed 200
    // entries and not from the arguments.
    EXPECT_EQ(eth_rdlog(handle, 0, 0, 15, log.get()), -7);
    EXPECT_EQ(eth_rdwqclntinfo(handle, wq.get()), 5);
    // The claimed 200 is stored although no entry was converted.
    EXPECT_EQ(wq->wCount, 200);
}

}  // namespace
