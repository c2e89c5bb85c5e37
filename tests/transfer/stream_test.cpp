// Download, verify and upload streams against the simulated program memory.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/transfer/transfer_fixture.h"

namespace {

using transfer_test::TransferTest;

std::string program_text(uint32_t number, size_t bytes) {
    std::string t = "O" + std::to_string(number) + "(ROUND TRIP)\n";
    for (int line = 0; t.size() < bytes; ++line) t += "N" + std::to_string(line) + " G01 X" + std::to_string(line * 7 % 1000) + ".5 Y-2.25 F300\n";
    return t + "M30\n";
}

TEST_F(TransferTest, ProgramsComeBackByteForByteAndVerify) {
    for (uint16_t set : {0, 1}) {
        for (bool named : {false, true}) {
            SCOPED_TRACE(testing::Message() << "selector " << set << (named ? ", named" : ""));
            selector(set);
            const uint32_t number = named ? 21 : 20;
            const std::string text = program_text(number, 5000);
            ASSERT_EQ(named ? cnc_dwnstart4(handle, 0, ("O" + std::to_string(number)).c_str()) : cnc_dwnstart3(handle, 0), 0);
            ASSERT_EQ(send_all(text, named ? cnc_download4 : cnc_download3), 0);
            ASSERT_EQ(named ? cnc_dwnend4(handle) : cnc_dwnend3(handle), 0);
            ASSERT_NE(store().find_number(0, number), nullptr);
            EXPECT_EQ(store().find_number(0, number)->text, text);

            std::string up;
            ASSERT_EQ(named ? cnc_upstart4(handle, 0, ("O" + std::to_string(number)).c_str())
                            : cnc_upstart3(handle, 0, static_cast<int32_t>(number), static_cast<int32_t>(number)),
                      0);
            ASSERT_EQ(read_all(&up, named ? cnc_upload4 : cnc_upload3), 0);
            EXPECT_EQ(named ? cnc_upend4(handle) : cnc_upend3(handle), 0);
            EXPECT_EQ(up, "%\n" + text + "%");

            ASSERT_EQ(named ? cnc_vrfstart4(handle, ("O" + std::to_string(number)).c_str()) : cnc_vrfstart(handle), 0);
            ASSERT_EQ(send_all(text, cnc_verify4), 0);
            EXPECT_EQ(named ? cnc_vrfend4(handle) : cnc_vrfend(handle), 0);

            std::string changed = text;
            changed[text.size() / 2] ^= 1;
            ASSERT_EQ(cnc_vrfstart(handle), 0);
            ASSERT_EQ(send_all(changed, cnc_verify4), 0);
            EXPECT_NE(cnc_vrfend(handle), 0);
        }
    }
}

TEST_F(TransferTest, UploadsDeliverInNumberOrderThroughASlowRing) {
    for (uint32_t n : {30u, 10u, 20u}) store().add_program(0, n).text = program_text(n, 700);
    tsim().upload_rate = 37;
    tsim().upload_every = 3;  // "nothing ready" between chunks
    std::string up;
    ASSERT_EQ(cnc_upstart3(handle, 0, -9999, 5), 0);
    ASSERT_EQ(requests().back().command, 0x200F);
    ASSERT_EQ(read_all(&up, cnc_upload3), 0);
    EXPECT_EQ(up, "%\n" + program_text(10, 700) + program_text(20, 700) + program_text(30, 700) + "%");
    // The end was seen: every further data call gives -2 and leaves the length.
    int32_t n = 10;
    char b[10];
    EXPECT_EQ(cnc_upload3(handle, &n, b), -2);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(cnc_upend3(handle), 0);
    EXPECT_EQ(cnc_upload3(handle, &n, b), 1);  // closed

    // A range upload takes only its programs.
    up.clear();
    ASSERT_EQ(cnc_upstart3(handle, 0, 15, 30), 0);
    ASSERT_EQ(read_all(&up, cnc_upload3), 0);
    EXPECT_EQ(cnc_upend3(handle), 0);
    EXPECT_EQ(up, "%\n" + program_text(20, 700) + program_text(30, 700) + "%");
}

TEST_F(TransferTest, UploadRangesAreCheckedBeforeAnyRequest) {
    struct Case {
        int32_t first, last;
        int16_t result;
        uint16_t command;
    } cases[] = {
        {-9999, 5, 0, 0x200F},       {-99999999, -1, 0, 0x200F}, {0, 99999999, 0, 0x205D}, {7, 7, 0, 0x205D},
        {5, 3, 5, 0},                {0, 100000000, 5, 0},        {-1, 10, 5, 0},          {3, -1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        clear_requests();
        EXPECT_EQ(cnc_upstart3(handle, 0, c.first, c.last), c.result);
        if (c.result == 0) {
            ASSERT_EQ(requests().size(), 1u);
            EXPECT_EQ(requests()[0].command, c.command);
            if (c.command == 0x205D) {
                EXPECT_EQ(requests()[0].args[0], static_cast<uint32_t>(c.first));
                EXPECT_EQ(requests()[0].args[1], static_cast<uint32_t>(c.last));
            }
            EXPECT_EQ(cnc_upend3(handle), 0);
        } else {
            EXPECT_TRUE(requests().empty());
            EXPECT_EQ(detail(), 1);
        }
    }
}

TEST_F(TransferTest, StartCommandsFollowTheKindTable) {
    // {kind, download class 1, class 3, upload class 1, class 3, argument 1 of class 3}; 0: refused with 4.
    struct Row {
        int16_t kind;
        uint16_t d1, d3, u1, u3;
        uint32_t arg3;
    } rows[] = {
        {1, 0x205E, 0x3010, 0x205F, 0x3011, 0},   {2, 0x202B, 0x3007, 0x202C, 0x3008, 0},
        {4, 0x2064, 0x3016, 0x2065, 0x3017, 0},   {6, 0, 0, 0, 0, 0},
        {7, 0, 0, 0x2057, 0x300A, 0},             {8, 0x2132, 0x3041, 0x2056, 0x3009, 0},
        {12, 0, 0x3076, 0, 0x3077, 12},           {26, 0, 0x3076, 0, 0x3077, 26},
        {28, 0, 0, 0, 0x3077, 28},                {36, 0x2159, 0x304F, 0x215A, 0x3050, 0},
        {42, 0, 0x3076, 0, 0x3077, 42},           {44, 0, 0, 0, 0x3067, 0},
        {45, 0x2189, 0x305A, 0, 0, 0},            {46, 0, 0, 0, 0, 0},
        {49, 0, 0x3069, 0, 0x3068, 0},            {50, 0, 0, 0, 0x3017, 1},
        {54, 0, 0, 0, 0x306F, 1},                 {55, 0, 0, 0, 0x306F, 2},
        {57, 0, 0, 0, 0, 0},                      {-32768, 0x2013, 0x3006, 0, 0, 0},
        {-32765, 0, 0, 0x216F, 0x3053, 0},        {-32760, 0, 0x306C, 0, 0, 0},
        {-5, 0, 0, 0, 0, 0},
    };
    // The stream of a kind the simulator does not serve is refused by the
    // controller; only the request matters here.
    for (const Row& row : rows) {
        for (uint16_t set : {0, 1}) {
            for (bool upload : {false, true}) {
                SCOPED_TRACE(testing::Message() << "kind " << row.kind << " selector " << set << (upload ? " upload" : " download"));
                selector(set);
                clear_requests();
                const uint16_t want = upload ? (set ? row.u3 : row.u1) : (set ? row.d3 : row.d1);
                const int16_t r = upload ? cnc_upstart3(handle, row.kind, 0, 0) : cnc_dwnstart3(handle, row.kind);
                if (want == 0) {
                    EXPECT_EQ(r, 4);
                    EXPECT_TRUE(requests().empty());
                    continue;
                }
                ASSERT_FALSE(requests().empty());
                EXPECT_EQ(requests()[0].cls, set ? 3u : 1u);
                EXPECT_EQ(requests()[0].command, want);
                EXPECT_EQ(requests()[0].args[0], set ? row.arg3 : 0u);
                if (r == 0) {
                    EXPECT_EQ(upload ? cnc_upend3(handle) : cnc_dwnend3(handle), 0);
                }
                mailboxes().answer_all(node());
            }
        }
    }
    // Kind 51 uploads only on a lathe path.
    selector(1);
    EXPECT_EQ(cnc_upstart3(handle, 51, 0, 0), 4);
}

TEST_F(TransferTest, StartFlagsComeFromTheLibraryOptions) {
    const uint32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 3, &on, 4), 0);
    clear_requests();
    cnc_upstart3(handle, 1, 0, 0);
    mailboxes().answer_all(node());
    cnc_upend3(handle);
    ASSERT_EQ(cnc_upstart3(handle, 0, -9999, 0), 0);
    EXPECT_EQ(cnc_upend3(handle), 0);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(flags_of(requests()[0]) & 0x20, 0x20);
    EXPECT_EQ(flags_of(requests()[1]) & 0x20, 0);
    ASSERT_EQ(cnc_setlibopt(handle, 8, &on, 4), 0);
    clear_requests();
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    EXPECT_EQ(cnc_dwnend3(handle), 0);
    EXPECT_EQ(flags_of(requests()[0]) & 0x20, 0x20);
}

TEST_F(TransferTest, DataCallsNeedTheirOwnStream) {
    int32_t n = 5;
    char b[8] = "ABCDE";
    EXPECT_EQ(cnc_download3(handle, &n, b), 1);  // nothing started
    EXPECT_EQ(cnc_upload3(handle, &n, b), 1);
    EXPECT_EQ(cnc_dwnend3(handle), 1);
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    n = 0;
    EXPECT_EQ(cnc_download3(handle, &n, b), 2);
    // After a change of the command set the stream is not this one.
    selector(1);
    n = 5;
    EXPECT_EQ(cnc_download3(handle, &n, b), 1);
    selector(0);
    EXPECT_EQ(cnc_download3(handle, &n, b), 0);
    EXPECT_EQ(n, 5);
    // A second handle does not own it.
    const uint16_t other = open();
    EXPECT_EQ(cnc_download3(other, &n, b), 1);
    EXPECT_EQ(cnc_dwnstart3(other, 0), -1);  // the mailbox is held
    cnc_freelibhndl(other);
    EXPECT_EQ(cnc_dwnend3(handle), 0);
}

// A stream is opened for one direction: the data and end calls of the other
// give 1 and leave it as it was, so it still runs to a normal end.
TEST_F(TransferTest, DataAndEndCallsOfTheOtherDirectionAreNotTheStreams) {
    using Call = int16_t (*)(uint16_t);
    const auto download_data = [](uint16_t h) {
        int32_t n = 7;
        return cnc_download3(h, &n, "GARBAGE");
    };
    const auto verify_data = [](uint16_t h) {
        int32_t n = 7;
        return cnc_verify4(h, &n, "GARBAGE");
    };
    const auto upload_data = [](uint16_t h) {
        char b[64];
        int32_t n = sizeof b;
        return cnc_upload3(h, &n, b);
    };
    const auto upload4_data = [](uint16_t h) {
        char b[64];
        int32_t n = sizeof b;
        return cnc_upload4(h, &n, b);
    };
    const Call writes[] = {download_data, verify_data, cnc_dwnend3, cnc_dwnend4, cnc_vrfend, cnc_vrfend4};
    const Call reads[] = {upload_data, upload4_data, cnc_upend3, cnc_upend4, cnc_upend};
    store().add_program(0, 5).text = "O5\nM30\n";
    for (uint16_t set : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "selector " << set);
        selector(set);
        ASSERT_EQ(cnc_upstart3(handle, 0, 5, 5), 0);
        for (Call c : writes) EXPECT_EQ(c(handle), 1);
        std::string up;
        ASSERT_EQ(read_all(&up, cnc_upload3), 0);
        EXPECT_EQ(up, "%\nO5\nM30\n%");
        EXPECT_EQ(cnc_upend3(handle), 0);

        const uint32_t number = 6u + set;
        const std::string text = "O" + std::to_string(number) + "\nM30\n";
        for (const bool verify : {false, true}) {
            SCOPED_TRACE(verify ? "verify" : "download");
            ASSERT_EQ(verify ? cnc_vrfstart(handle) : cnc_dwnstart3(handle, 0), 0);
            for (Call c : reads) EXPECT_EQ(c(handle), 1);
            ASSERT_EQ(send_all(text, verify ? cnc_verify4 : cnc_download3), 0);
            ASSERT_EQ(verify ? cnc_vrfend(handle) : cnc_dwnend3(handle), 0);
        }
        ASSERT_NE(store().find_number(0, number), nullptr);
        EXPECT_EQ(store().find_number(0, number)->text, text);
    }
}

TEST_F(TransferTest, AFullRingTakesPartOrAsksToCallAgain) {
    tsim().download_rate = 0;  // the controller takes nothing
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    const std::string big(2000, 'A');
    int32_t n = static_cast<int32_t>(big.size());
    ASSERT_EQ(cnc_download3(handle, &n, big.data()), 0);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 2000);
    n = 10;
    EXPECT_EQ(cnc_download3(handle, &n, big.data()), 10);
    EXPECT_EQ(n, 10);  // written back only on 0
    // The controller ends the stream early: the data call reports -2.
    mailboxes().answer_pending(node(), 1, 2);
    EXPECT_EQ(cnc_download3(handle, &n, big.data()), -2);
    cnc_dwnend3(handle);
    EXPECT_EQ(store().find_number(0, 1), nullptr);  // nothing stored without a normal end
}

// An end marker that does not go is no normal end: the end cancels the
// stream and reports why the marker failed.
TEST_F(TransferTest, AnEndMarkerThatCannotBeSentCancelsTheStream) {
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    const std::string text = "O1\nM30\n";
    int32_t n = static_cast<int32_t>(text.size());
    ASSERT_EQ(cnc_download3(handle, &n, text.data()), 0);
    mailboxes().answer_pending(node(), 1, 2);  // the controller ends the stream first
    EXPECT_EQ(cnc_dwnend3(handle), -2);
    EXPECT_EQ(cnc_dwnend3(handle), 1) << "the stream is closed";
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    EXPECT_EQ(cnc_dwnend3(handle), 0);
}

// A ring that can carry no byte is the controller's fault, not a full ring:
// the data calls and the end's marker give up on it with -7 (they would ask
// to be called again for ever), and the end cancels the stream.
TEST_F(TransferTest, ARingOfNoByteEndsTheDownloadWithControllerData) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "cnc_download" : "cnc_download3");
        ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
        sim::MailboxEngine& m = mailboxes();
        node().put_u32(m.space, 1 * m.class_stride + 2 * m.mailbox_stride + 44, 0);
        const std::string text = "O1\nM30\n";
        int32_t n = static_cast<int32_t>(text.size());
        EXPECT_EQ(legacy ? cnc_download(handle, text.data(), static_cast<int16_t>(n)) : cnc_download3(handle, &n, text.data()),
                  -7);
        EXPECT_EQ(cnc_dwnend3(handle), -7);
        EXPECT_EQ(cnc_dwnend3(handle), 1) << "the stream is closed";
        EXPECT_EQ(m.counters(1, 2).cancels, legacy ? 2u : 1u);
    }
}

// A named start's name travels in the mailbox's payload area: a name that
// does not fit it is refused before any request.
TEST_F(TransferTest, NamedStartsRefuseNamesPastThePayloadArea) {
    const std::string name(600, 'A');
    mailboxes().clear_request_log();
    EXPECT_EQ(cnc_dwnstart4(handle, 0, name.c_str()), 5);
    EXPECT_EQ(cnc_upstart4(handle, 0, name.c_str()), 5);
    EXPECT_TRUE(mailboxes().request_log().empty());
}

TEST_F(TransferTest, LegacyFormsKeepTheirLengthsAndRemaps) {
    EXPECT_EQ(cnc_cupload(999, nullptr, nullptr), 2);
    uint16_t zero = 0;
    CncUploadRecord rec{};
    EXPECT_EQ(cnc_cupload(999, &rec, &zero), 2);  // before the handle is looked up
    char data[300];
    std::memset(data, 'A', sizeof data);
    EXPECT_EQ(cnc_cdownload(handle, data, 257), 2);
    EXPECT_EQ(cnc_cdownload(handle, data, 0), 2);
    EXPECT_EQ(cnc_cverify(handle, data, 257), 2);

    const std::string text = "O7\nG00X1\nM30\n";
    ASSERT_EQ(cnc_dwnstart(handle), 0);
    ASSERT_EQ(cnc_download(handle, text.data(), static_cast<int16_t>(text.size())), 0);
    ASSERT_EQ(cnc_dwnend(handle), 0);
    ASSERT_NE(store().find_number(0, 7), nullptr);

    ASSERT_EQ(cnc_upstart(handle, 7), 0);
    std::string up;
    for (;;) {
        uint16_t len = 5;
        std::memset(rec.cReserved, 0xEE, 4);
        const int16_t r = cnc_upload(handle, &rec, &len);
        if (r == -2) break;
        ASSERT_EQ(r, 0);
        EXPECT_EQ(rec.cReserved[0], 0xEE);  // the head is never written
        up.append(rec.Data, len);
    }
    EXPECT_EQ(cnc_upend(handle), 0);
    EXPECT_EQ(up, "%\n" + text + "%");

    ASSERT_EQ(cnc_vrfstart(handle), 0);
    ASSERT_EQ(cnc_verify(handle, text.data(), static_cast<int16_t>(text.size())), 0);
    EXPECT_EQ(cnc_vrfend(handle), 0);

    // Refused starts: 12 becomes -1 with the detail number 4 kept.
    tsim().refuse_status = 19;  // the controller's "wrong mode": result 12
    clear_requests();
    EXPECT_EQ(cnc_vrfstart(handle), -1);
    EXPECT_EQ(detail(), 4);
    EXPECT_EQ(cnc_upstarto8(handle, 7), -1);
    tsim().refuse_status = 0;
}

}  // namespace
