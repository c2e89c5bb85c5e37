// Data-server files: listings and their checks, directory change, texts that
// do not fit or would change what a request names, and answers bounded by
// the caller's buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/memory/memory_fixture.h"

namespace {

using namespace memtest;

DsListRequest list_request(int16_t count, int16_t kind = 0, int16_t flag = 0) {
    DsListRequest r{};
    std::memset(r.cPath, 'x', sizeof r.cPath);  // what follows the NUL is not sent
    std::strcpy(r.cPath, "//DATA_SV/DIR");
    r.dwParam1 = 0x01020304;
    r.dwParam2 = 0x05060708;
    r.wCount = count;
    r.wKind = kind;
    r.wFlag = flag;
    return r;
}

class DataServerTest : public MemoryTest {
   protected:
    void SetUp() override {
        MemoryTest::SetUp();
        for (int i = 0; i < 7; ++i) mem().listing.push_back({"FILE" + std::to_string(i), 100u + i, 0});
    }
    DsListHeader header{};
    DsFileEntry entries[40]{};
};

TEST_F(DataServerTest, ListingChecksComeBeforeAnyRequest) {
    struct Case {
        const char* device;
        DsListRequest request;
        int16_t result;
    };
    const Case cases[] = {
        {"DATA_SV", list_request(33), 2},
        {"DATA_SV", list_request(-1), 2},
        {"DATA_SV", list_request(1, 0, 2), 3},
        {"DATA_SV", list_request(1, 4), 3},
        {"EMB_ETHER", list_request(1, 4), 0},
        {"DATA_SV_AND_MORE_THAN_20", list_request(1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        clear_log();
        EXPECT_EQ(cnc_rddsfile(handle, c.device, &c.request, &header, entries), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(log().empty());
        }
    }
}

TEST_F(DataServerTest, ListingAsksTheEntriesAvailableInFives) {
    const DsListRequest request = list_request(12, 2, 1);
    const DsListRequest before = request;
    clear_log();
    ASSERT_EQ(cnc_rddsfile(handle, "DATA_SV", &request, &header, entries), 0);
    EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0) << "the caller's record stays as it was";
    ASSERT_EQ(log().size(), 3u);
    // The list request: the record with its numbers big-endian and the device at 272.
    const std::vector<uint8_t>& p = log()[0].payload;
    ASSERT_EQ(p.size(), 292u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), "//DATA_SV/DIR");
    EXPECT_EQ(std::count(p.begin() + 14, p.begin() + 256, 0), 242);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 256, p.begin() + 270),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 12, 0, 2, 0, 1}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 272)), "DATA_SV");
    const uint32_t want[2][3] = {{1, 0, 5}, {1, 5, 2}};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(log()[1 + i].args[k], want[i][k]);
        EXPECT_EQ(log()[1 + i].payload[1], 2) << "the kind, big-endian";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(log()[1 + i].payload.data() + 20)), "DATA_SV");
    }
    EXPECT_EQ(header.wKind, 7);
    EXPECT_EQ(header.dwEntryCount, 7u);
    EXPECT_EQ(header.dwValue4, 4u);
    EXPECT_STREQ(header.cText, "//DATA_SV/");
    EXPECT_STREQ(entries[6].cName, "FILE6");
    EXPECT_EQ(entries[6].dwSize, 106u);
    EXPECT_EQ(entries[6].wWords[5], 6);
    EXPECT_EQ(entries[7].cName[0], 0);
}

TEST_F(DataServerTest, ProgramNamesArePaddedOnTheDataServerOnly) {
    mem().listing = {{"O12", 10, 0x40000000u}, {"O34", 10, 0}};
    const DsListRequest request = list_request(2);
    h()->wLibOpt10 = 1;
    ASSERT_EQ(cnc_rddsfile(handle, "DATA_SV", &request, &header, entries), 0);
    EXPECT_STREQ(entries[0].cName, "O0012");
    EXPECT_STREQ(entries[1].cName, "O34");
    ASSERT_EQ(cnc_rddsfile(handle, "DTSVR_HOST", &request, &header, entries), 0);
    EXPECT_STREQ(entries[0].cName, "O12");
}

TEST_F(DataServerTest, DirectoryChangeKeepsNamesOnly) {
    const DsListRequest wide = list_request(40);
    clear_log();
    EXPECT_EQ(cnc_dschdir(handle, "DTSVR_HOST", "/A", &wide, &header, entries), 2);
    EXPECT_TRUE(log().empty());
    const DsListRequest request = list_request(3, 9);
    ASSERT_EQ(cnc_dschdir(handle, "DATA_SV", "/A/B", &request, &header, entries), 0);
    const std::vector<uint8_t>& p = log()[0].payload;
    EXPECT_EQ(log()[0].command, 0x20D4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), "/A/B");
    uint32_t param1;
    std::memcpy(&param1, p.data() + 256, 4);
    EXPECT_EQ(param1, 0x01020304u) << "sent as it stands";
    EXPECT_EQ(p[261], 6) << "param2 big-endian";
    EXPECT_EQ(header.wKind, 0);
    EXPECT_EQ(header.dwValue3, 0u);
    EXPECT_EQ(header.dwEntryCount, 7u);
    EXPECT_STREQ(entries[2].cName, "FILE2");
    EXPECT_EQ(entries[2].dwSize, 0u);
    EXPECT_EQ(entries[2].wWords[0], 0);
}

TEST_F(DataServerTest, TextsAreCheckedBeforeTheRequest) {
    const std::string long256(256, 'A');
    const std::string long128(128, 'B');
    struct Case {
        const char* what;
        int16_t result;
        std::function<int16_t()> call;
    };
    const std::vector<Case> cases = {
        {"fits", 0, [&] { return cnc_dsmkdir(handle, "//DATA_SV/", std::string(255, 'A').c_str()); }},
        {"no room for the NUL", 2, [&] { return cnc_dsmkdir(handle, "//DATA_SV/", long256.c_str()); }},
        {"control character", 2, [&] { return cnc_dsremove(handle, "//DATA_SV/", "A\nB"); }},
        {"parent component", 2, [&] { return cnc_dscopyfile(handle, "//DATA_SV/../X", "Y"); }},
        {"get name of 128", 2, [&] { return cnc_dsget_req(handle, long128.c_str(), "B", 0); }},
        {"get mode 2", 3, [&] { return cnc_dsget_req(handle, "A", "B", 2); }},
        {"rename field of 16", 2, [&] { return cnc_dsrename(handle, "0123456789ABCDEF", "B", "C"); }},
        {"device kind -1", 3, [&] {
             DsDeviceInfo info;
             return cnc_rddsdevinfo(handle, -1, &info);
         }},
        {"device kind 4", 3, [&] {
             DsDeviceInfo info;
             return cnc_rddsdevinfo(handle, 4, &info);
         }},
        {"listing path", 2, [&] {
             DsListRequest r = list_request(1);
             std::strcpy(r.cPath, "//DATA_SV/..");
             return cnc_rddsfile(handle, "DATA_SV", &r, &header, entries);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(log().size(), c.result == 0 ? 1u : 0u);
    }
}

// What the controller answers never lands past the caller's buffer or the
// entries asked.
TEST_F(DataServerTest, AnswersAreBoundedByTheirBuffers) {
    uint8_t buffer[33] = {1, 2, 3};
    mem().buffer_answer.assign(33, 9);
    ASSERT_EQ(cnc_dsmput_req(handle, buffer), 0);
    EXPECT_EQ(buffer[32], 9);
    mem().buffer_answer.assign(34, 9);
    EXPECT_EQ(cnc_dslistdel_req(handle, buffer), -7);
    node().mailboxes.on(1, 0x20D0, [this](const sim::MailboxCall& c) {
        std::vector<uint8_t> a(c.args[0] == 0 ? 276 : 184 * (c.args[2] + 1), 0);
        if (c.args[0] == 0) a[11] = 7;
        return sim::answer_bytes(a);
    });
    DsFileEntry two[2];
    std::memset(two, 0x77, sizeof two);
    const DsListRequest request = list_request(1);
    EXPECT_EQ(cnc_rddsfile(handle, "DATA_SV", &request, &header, two), -7);
    EXPECT_EQ(static_cast<uint8_t>(two[1].cName[0]), 0x77);
}

TEST_F(DataServerTest, TextAnswers) {
    uint16_t word = 0;
    char out[256];
    node().mailboxes.on(1, 0x20CC, [](const sim::MailboxCall&) {
        std::vector<uint8_t> a(388, 'D');
        a[384] = 1;
        a[385] = 2;
        return sim::answer_bytes(a);
    });
    ASSERT_EQ(cnc_rddsdncfile(handle, "//DATA_SV/", &word, out), 0);
    EXPECT_EQ(word, 0x0102);
    EXPECT_EQ(std::strlen(out), 255u) << "terminated inside the caller's 256 bytes";
    ASSERT_EQ(cnc_rddsdir(handle, std::string(300, 'P').c_str(), &word, out), 0);
    EXPECT_STREQ(out, "//DATA_SV/");
    DsDeviceInfo info{};
    ASSERT_EQ(cnc_rddsdevinfo(handle, 2, &info), 0);
    EXPECT_EQ(info.dwValues[3], 4u);
}

}  // namespace
