// Learning control records and texts, and the servo-data streams.
#include <gtest/gtest.h>

#include <string>

#include "tests/diagnosis/servo_fixture.h"

namespace {

using servotest::ServoSetup;
using servotest::ServoTest;

TEST_F(ServoTest, TransferDataTakesTheKindsEntry) {
    start();
    // Kinds 0, 1 and 2 have an entry of their own; the others tried here, 3, 7 and 0xFFFF, fall
    // back to entry 0 instead of failing.
    struct {
        uint16_t kind;
        uint32_t entry;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {7, 0}, {0xFFFF, 0}};
    for (const auto& c : cases) {
        uint16_t data[3] = {};
        ASSERT_EQ(cnc_rdlrntrnsdata(handle, c.kind, data), 0) << c.kind;
        // The table holds 0x1000 (entry + 1) + word; each word comes byte-swapped.
        for (uint16_t w = 0; w < 3; ++w) {
            // For kind 1 and word 2 the table holds 0x1000 x 2 + 2 = 0x2002, and the caller gets
            // 0x0220.
            const uint16_t v = static_cast<uint16_t>(0x1000 * (c.entry + 1) + w);
            EXPECT_EQ(data[w], static_cast<uint16_t>((v << 8) | (v >> 8))) << c.kind;
        }
    }
}

TEST_F(ServoTest, TransferDataWithoutItsTableIsNotAvailable) {
    start_with([](sim::NodeSim& n, sim::ServoSim&) { sim::remove_table(n, 146); });
    uint16_t data[3] = {7, 7, 7};
    EXPECT_EQ(cnc_rdlrntrnsdata(handle, 0, data), 1);
    EXPECT_EQ(data[0], 7);
}

TEST_F(ServoTest, InformationRecordFields) {
    start();
    LrnInfoRecord rec;
    std::memset(&rec, 0x66, sizeof rec);
    // Bytes 36 and 64 of the answer are where szText2 and szText3 begin, so one letter at each
    // place pins the offset.
    ssim->lrn_info[36] = 'T';
    ssim->lrn_info[64] = 'U';
    ASSERT_EQ(cnc_rdlrninfo(handle, 1, &rec), 0);
    EXPECT_STREQ(rec.szText1, "LEARNING");
    EXPECT_EQ(rec.cReserved1[0], 0x66);  // not written
    EXPECT_EQ(rec.szText2[0], 'T');
    EXPECT_EQ(rec.wValues[0], 0x0101);
    EXPECT_EQ(rec.wValues[5], 0x0606);
    EXPECT_EQ(rec.szText3[0], 'U');
    EXPECT_EQ(rec.cReserved2, 0x66);
}

TEST_F(ServoTest, InformationListEndsAtTheMarkAndNeverTakesMoreThanAsked) {
    start();
    // A record is 288 / 4 = 72 bytes long, and 255 in its byte 70 marks the end of the list. Set
    // in the third record, the mark leaves two for the caller, so count goes from 5 to 2.
    ssim->lrn_list[2][70] = 255;
    LrnInfoListRecord recs[5];
    std::memset(recs, 0x11, sizeof recs);
    int16_t count = 5;
    ASSERT_EQ(cnc_rdlrninfol(handle, 1, 2, &count, recs), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(recs[1].cData[0], 2);

    // The controller answers four records (288 bytes) to a caller with room for two.
    ssim->lrn_list[2][70] = 0;
    // The array has one record more than count announces. The third keeps its 0x11 if the copy
    // stops at the caller's count and not at the length of the answer.
    LrnInfoListRecord two[3];
    std::memset(two, 0x11, sizeof two);
    count = 2;
    ASSERT_EQ(cnc_rdlrninfol(handle, 1, 2, &count, two), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[1].cData[0], 2);
    EXPECT_EQ(two[2].cData[0], 0x11);  // past the caller's count: untouched
    // An answer shorter than asked counts the records that came.
    count = 5;
    ASSERT_EQ(cnc_rdlrninfol(handle, 1, 2, &count, recs), 0);
    EXPECT_EQ(count, 4);
}

TEST_F(ServoTest, ProfileCommentsComeInBatchesOf48AndCountTheFilledOnes) {
    start();
    ssim->comments.clear();
    for (int i = 0; i < 120; ++i) {
        std::array<uint8_t, 20> r{};
        r[0] = static_cast<uint8_t>(i + 1);
        std::memset(r.data() + 1, 'x', 17);  // a text without a zero byte
        r[18] = (i == 3 || i == 50 || i == 99) ? 255 : 1;
        ssim->comments.push_back(r);
    }
    std::vector<LrnProfileComment> recs(101);
    std::memset(recs.data(), 0x44, recs.size() * sizeof recs[0]);
    int16_t count = 100;
    clear_log();
    ASSERT_EQ(cnc_rdlrnprfcmnt(handle, 1, 0, &count, recs.data()), 0);
    // Entries 3, 50 and 99 have state 255 and are not counted, so 100 - 3 = 97. The count is thus
    // not the number of records written: a caller must go through the 100 asked and check cState,
    // as filled entries such as index 98 lie beyond the first 97.
    EXPECT_EQ(count, 97);
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(args()[0], (std::array<uint32_t, 3>{1, 0, 48}));
    EXPECT_EQ(args()[1], (std::array<uint32_t, 3>{49, 0, 48}));
    // The 100 entries make 48 + 48 + 4, each batch starting where the one before ended; the last
    // answer is 4 x 20 = 80 bytes.
    EXPECT_EQ(args()[2], (std::array<uint32_t, 3>{97, 0, 4}));
    EXPECT_EQ(log()[2].count, 80);
    EXPECT_EQ(recs[99].cNumber, 100);
    EXPECT_EQ(recs[3].cState, 255);  // empty entries are written too
    EXPECT_EQ(std::string(recs[0].szText, 17), std::string(17, 'x'));
    EXPECT_EQ(recs[100].cNumber, 0x44);
}

TEST_F(ServoTest, TextsThatDoNotFitThePayloadAreRefusedUnsent) {
    start();
    // The payload holds 512 bytes including the zero byte, so 511 characters fit (511 + 1 = 512)
    // while 512 would need 513. The longer text is refused with 2, not cut.
    const std::string fits(511, 'q');
    const std::string too_long(512, 'q');
    const std::vector<std::function<int16_t(const char*)>> calls = {
        [&](const char* t) { return cnc_wrlrninfo(handle, 1, 2, t); },
        [&](const char* t) { return cnc_punchlrncrnt(handle, t); },
        [&](const char* t) { return cnc_readlrncrnt(handle, t); },
        [&](const char* t) { return cnc_wrlrnprf(handle, 1, 2, t); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        clear_log();
        EXPECT_EQ(calls[i](too_long.c_str()), 2);
        EXPECT_TRUE(log().empty());
        EXPECT_EQ(calls[i](fits.c_str()), 0);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].count, 512);
    }
}

// Reads the whole servo-data stream `chunk` bytes at a time.
std::string read_all(uint16_t handle, uint32_t chunk, std::vector<uint16_t>* statuses) {
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
        char buffer[256];
        // The chunk must not exceed the 256 bytes of the buffer, because it is passed on as the
        // room available.
        uint32_t length = chunk;
        uint16_t status = 0;
        const int16_t r = cnc_svdtrddata(handle, &status, &length, buffer);
        // Result 10 means no data is ready yet, so the read is tried again. The limit of 1000
        // rounds keeps a stream that never delivers from hanging the test.
        if (r == 10) continue;
        EXPECT_EQ(r, 0);
        if (r != 0) break;
        statuses->push_back(status);
        out.append(buffer, length);
        // Status 3 alone does not end the loop, so bytes that came along with it would still be
        // followed by another read; the end is status 3 with length 0.
        if (status == 3 && length == 0) break;
    }
    return out;
}

TEST_F(ServoTest, ServoDataReadStream) {
    start();
    uint16_t status = 9;
    uint32_t length = 10;
    char buffer[16];
    EXPECT_EQ(cnc_svdtrddata(handle, &status, &length, buffer), 1);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(cnc_svdtendrd(handle), 1);
    ASSERT_EQ(cnc_svdtstartrd(handle, 1), 0);
    std::vector<uint16_t> statuses;
    const std::string got = read_all(handle, 100, &statuses);
    EXPECT_EQ(got, std::string(ssim->servo_data.begin(), ssim->servo_data.end()));
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front(), 1);
    EXPECT_EQ(statuses.back(), 3);
    // After the end: 0, status 3 and nothing.
    length = 10;
    // Reading past the end is not an error and does not finish the transfer; that takes
    // cnc_svdtendrd, which sends 0x2154.
    EXPECT_EQ(cnc_svdtrddata(handle, &status, &length, buffer), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(length, 0u);
    clear_log();
    EXPECT_EQ(cnc_svdtendrd(handle), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].command, 0x2154);
}

TEST_F(ServoTest, ServoDataWriteStreamEndsInTwoPhases) {
    start();
    uint16_t status = 9;
    uint32_t length = 4;
    EXPECT_EQ(cnc_svdtwrdata(handle, &status, &length, "DATA"), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cnc_svdtendwr(handle), 1);
    ASSERT_EQ(cnc_svdtstartwr(handle, 2), 0);
    const std::string bytes(150, 'w');
    length = static_cast<uint32_t>(bytes.size());
    ASSERT_EQ(cnc_svdtwrdata(handle, &status, &length, bytes.data()), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(length, bytes.size());
    clear_log();
    // The first end call closes the data with %, a line feed and %, and gives -1 without a mailbox
    // request. The caller must call again: the second call sends 0x2157 and brings the
    // controller's result, here status 12 turned into 3.
    EXPECT_EQ(cnc_svdtendwr(handle), -1);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(std::string(ssim->written.begin(), ssim->written.end()), bytes + "%\n%");
    ssim->status[0x2157] = 12;
    EXPECT_EQ(cnc_svdtendwr(handle), 3);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].command, 0x2157);
}

// A write the controller ends before all data went: with an error it is not
// reported good (the second end call gives the first phase's failure, once,
// after the controller's end went out all the same); with status 0 it is a
// normal end, and the second end call gives the controller's end answer.
TEST_F(ServoTest, AWriteTheControllerEndedEndsWithItsEndStatus) {
    start();
    struct Case {
        uint16_t status;
        int16_t data_result;
        uint16_t data_status;
        int16_t end_result;
    } const cases[] = {{5, 5, 0, 5}, {0, 0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_EQ(cnc_svdtstartwr(handle, 2), 0);
        uint16_t status = 0;
        uint32_t length = 4;
        ASSERT_EQ(cnc_svdtwrdata(handle, &status, &length, "DATA"), 0);
        sim::MailboxAnswer ended;
        ended.status = c.status;
        // The loop offers the answer at indexes 0 to 7, so the pending stream request gets it at
        // whichever of these it waits.
        for (uint32_t i = 0; i < 8; ++i) node().mailboxes.answer_pending(node(), 1, i, ended);
        length = 4;
        EXPECT_EQ(cnc_svdtwrdata(handle, &status, &length, "MORE"), c.data_result);
        EXPECT_EQ(status, c.data_status);
        EXPECT_EQ(cnc_svdtendwr(handle), -1);
        clear_log();
        EXPECT_EQ(cnc_svdtendwr(handle), c.end_result);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].command, 0x2157);
        // The failure is handed out once. A further end call gives 0, not the 1 that comes when no
        // write was ever started on the handle.
        EXPECT_EQ(cnc_svdtendwr(handle), 0);
    }
}

TEST_F(ServoTest, AStreamThatDoesNotOpenIsStopped) {
    start();
    // The start has two steps, the request 0x2152 and then the stream 0x2153. When the stream is
    // refused after the request went through, the stop 0x2158 has to follow, or the controller
    // would be left with a transfer started and no stream to carry it.
    ssim->refuse_stream[0x2153] = 3;
    clear_log();
    EXPECT_EQ(cnc_svdtstartrd(handle, 1), 1);
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(log()[0].command, 0x2152);
    EXPECT_EQ(log()[1].command, 0x2153);
    EXPECT_EQ(log()[2].command, 0x2158);
    ssim->refuse_stream[0x2156] = 3;
    clear_log();
    EXPECT_EQ(cnc_svdtstartwr(handle, 1), 1);
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(log()[2].command, 0x2158);
    // A failed start request opens nothing.
    ssim->status[0x2152] = 12;
    clear_log();
    EXPECT_EQ(cnc_svdtstartrd(handle, 1), 3);
    // Here the first request itself fails, so there is nothing to stop: one request is logged and
    // its status 12 comes back as 3.
    EXPECT_EQ(log().size(), 1u);
}

// The stop may come at any time: the handle's own class-1 stream ends
// first, the stop goes out, and the handle may start again.
TEST_F(ServoTest, AStopWhileTheHandlesOwnStreamIsOpenEndsItAndStops) {
    start();
    ssim->servo_data.assign(100000, 'r');  // the read stream stays open
    for (bool read : {true, false}) {
        SCOPED_TRACE(read ? "read" : "write");
        ASSERT_EQ(read ? cnc_svdtstartrd(handle, 1) : cnc_svdtstartwr(handle, 1), 0);
        clear_log();
        EXPECT_EQ(cnc_svdtstopexec(handle), 0);
        ASSERT_FALSE(log().empty());
        // Ending the open stream may log requests of its own, so the test looks at the last
        // request and not at their number.
        EXPECT_EQ(log().back().command, 0x2158);
        uint16_t status = 0;
        uint32_t length = 4;
        char buffer[4];
        // After the stop the handle behaves as if nothing had been started: a data call gives 1,
        // and a new start succeeds.
        EXPECT_EQ(read ? cnc_svdtrddata(handle, &status, &length, buffer) : cnc_svdtwrdata(handle, &status, &length, "DATA"),
                  1);
        ASSERT_EQ(read ? cnc_svdtstartrd(handle, 1) : cnc_svdtstartwr(handle, 1), 0);
        EXPECT_EQ(cnc_svdtstopexec(handle), 0);
    }
}

TEST_F(ServoTest, TheTransferChannelTakesTheClass3Streams) {
    ServoSetup s;
    // A nonzero selector moves the streams from class 1 to class 3: 0x304D takes the place of
    // 0x2153 for reading and 0x304E that of 0x2156 for writing. The callers see the same
    // behaviour, including the closing %, line feed and % and the -1 of the first end call.
    s.selector = 1;
    start(s);
    clear_log();
    ASSERT_EQ(cnc_svdtstartrd(handle, 1), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[1].cls, 3u);
    EXPECT_EQ(log()[1].command, 0x304D);
    std::vector<uint16_t> statuses;
    EXPECT_EQ(read_all(handle, 256, &statuses).size(), ssim->servo_data.size());
    EXPECT_EQ(cnc_svdtendrd(handle), 0);
    ASSERT_EQ(cnc_svdtstartwr(handle, 1), 0);
    EXPECT_EQ(log().back().command, 0x304E);
    uint16_t status = 0;
    uint32_t length = 3;
    EXPECT_EQ(cnc_svdtwrdata(handle, &status, &length, "abc"), 0);
    EXPECT_EQ(cnc_svdtendwr(handle), -1);
    EXPECT_EQ(std::string(ssim->written.begin(), ssim->written.end()), "abc%\n%");
    EXPECT_EQ(cnc_svdtendwr(handle), 0);
}

}  // namespace
