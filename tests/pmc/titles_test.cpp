// Titles, the message title, settings and system parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/pmc/services/titles.h"
#include "tests/pmc/symbols_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kTitle = 2;
constexpr uint32_t kSystem = 7;

class TitleTest : public SymbolTest {
   protected:
    // Byte k of the path's title block, in the controller's sequence.
    void set_title(uint32_t k, uint8_t v) {
        const uint32_t a = layout().paths[0].entry_data[2] + k;
        node0().poke(sim::space_of(a), sim::offset_of(a), v);
    }
    // A text in controller memory, and its link address.
    uint32_t place_text(const std::string& text) {
        const uint32_t a = layout().paths[0].entry_data[3];
        for (size_t k = 0; k <= text.size(); ++k) {
            node0().poke(sim::space_of(a), sim::offset_of(a + static_cast<uint32_t>(k)), k < text.size() ? text[k] : 0);
        }
        return a;
    }
};

TEST_F(TitleTest, TheTitleBlockUnpacksIntoItsFieldsEachEndedByTheRecordsZeros) {
    for (uint32_t k = 0; k < 256; ++k) set_title(k, static_cast<uint8_t>('A' + k % 26));
    set_title(100, 'x');
    set_title(101, 'y');
    TitleRecord r;
    std::memset(&r, 0x55, sizeof r);
    ASSERT_EQ(pmc_rdpmctitle(h, &r), 0);
    EXPECT_EQ(std::string(r.cField1, 32), std::string(reinterpret_cast<const char*>(r.cField1)));  // 32 full bytes, then 0
    EXPECT_EQ(std::string(r.cField1).size(), 32u);
    EXPECT_EQ(r.cField1[0], 'A');
    EXPECT_EQ(std::string(r.cField5), "xy");
    EXPECT_EQ(std::string(r.cField7).size(), 16u);
    EXPECT_EQ(r.cField7[0], static_cast<char>('A' + 134 % 26));
    EXPECT_EQ(r.cField10[31], static_cast<char>('A' + 245 % 26));
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&r);
    for (uint32_t k = 32; k < 48; ++k) EXPECT_EQ(raw[k], 0) << k;
    for (uint32_t k = 364; k < 380; ++k) EXPECT_EQ(raw[k], 0) << k;

    // The title read by id gives the same record.
    const uint32_t id = request(kTitle, 1);
    TitleRecord by_id{};
    EXPECT_EQ(pmc_read_title_data(h, id, &by_id), 0);
    EXPECT_EQ(std::memcmp(&by_id, &r, sizeof r), 0);
}

TEST_F(TitleTest, AVersionChangeKeepsTheTitleRecordOfOneReadAndFillsTheOther) {
    // The version changes during the block's read.
    const uint32_t title = layout().paths[0].entry_data[2];
    set_title(0, 'T');
    bool bumped = false;
    const auto saved = ctrl().after_read;
    ctrl().after_read = [&, prev = saved](sim::Controller& c, const sim::Transfer& t) {
        if (prev) prev(c, t);
        if (!bumped && (t.address & ~0x80000000u) == (title & ~0x80000000u)) {
            bumped = true;
            sim::set_object_version(c.nodes[0], layout(), 0, 1, 0x999, 0);
        }
    };
    TitleRecord r;
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(pmc_rdpmctitle(h, &r), 13);
    EXPECT_EQ(static_cast<unsigned char>(r.cField1[0]), 0x55);
    bumped = false;
    sim::set_object_version(node0(), layout(), 0, 1, 0x111, 0);
    EXPECT_EQ(pmc_read_title_data(h, 0, &r), 13);
    EXPECT_EQ(r.cField1[0], 'T');
    ctrl().after_read = saved;
}

TEST_F(TitleTest, TitleAndSystemParameterWritesSendTheRecordsUnderAWritePermission) {
    TitleRecord r{};
    std::strcpy(r.cField2, "second");
    EXPECT_EQ(pmc_write_title_data(h, 0, &r), 19);
    const uint32_t id = request(kTitle, 7);
    EXPECT_EQ(pmc_write_title_data(h, id, nullptr), 5);
    server.log.clear();
    EXPECT_EQ(pmc_write_title_data(h, id, &r), 0);
    ASSERT_EQ(server.log.size(), 1u);
    EXPECT_EQ(server.log[0].command, 29);
    EXPECT_EQ(server.log[0].data.size(), 380u);
    EXPECT_EQ(std::memcmp(server.log[0].data.data(), &r, 380), 0);
    // What was written is what the title read gives.
    std::memset(r.cField1, 'T', 32);  // fills the field: no terminator in the block
    std::strcpy(r.cField5, "ab");
    std::strcpy(r.cField10, "last");
    ASSERT_EQ(pmc_write_title_data(h, id, &r), 0);
    TitleRecord title;
    std::memset(&title, 0x55, sizeof title);
    ASSERT_EQ(pmc_rdpmctitle(h, &title), 0);
    EXPECT_EQ(std::memcmp(&title, &r, sizeof r), 0);

    uint8_t params[64];
    for (int k = 0; k < 64; ++k) params[k] = static_cast<uint8_t>(k);
    EXPECT_EQ(pmc_write_system_parameter(h, 0, params), 19);
    const uint32_t sys = request(kSystem, 7);
    EXPECT_EQ(pmc_write_system_parameter(h, sys, params), 0);
    EXPECT_EQ(server.log.back().command, 69);
    EXPECT_EQ(server.log.back().data, std::vector<uint8_t>(params, params + 64));

    uint8_t back[64] = {};
    server.on(68, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(64, 7)); });
    EXPECT_EQ(pmc_read_system_parameter(h, 0, back), 0);
    EXPECT_EQ(back[63], 7);
    server.on(68, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(63, 8)); });
    EXPECT_EQ(pmc_read_system_parameter(h, 0, back), -6);
}

TEST_F(TitleTest, SettingsTakeTheSizeOfTheirKind) {
    std::vector<uint8_t> answer;
    server.on(13, [&](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(answer); });
    struct Case {
        uint32_t kind;
        size_t reply;
        int16_t result;
    };
    const Case cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 4, 0}, {2, 1, -6}, {4, 4, 4}, {0xFFFFFFFFu, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        server.log.clear();
        answer.assign(c.reply, 0x5A);
        uint32_t v = 0;
        EXPECT_EQ(pmc_read_setting(h, 12, c.kind, &v), c.result);
        EXPECT_EQ(server.log.size(), c.result == 4 ? 0u : 1u);
        if (c.result == 0) {
            EXPECT_EQ(server.log[0].params[1], 12u);
            EXPECT_EQ(server.log[0].params[2], c.kind);
            EXPECT_EQ(v, c.reply == 4 ? 0x5A5A5A5Au : c.reply == 2 ? 0x5A5Au : 0x5Au);
        }
    }
    const uint32_t value = 0x01020304;
    EXPECT_EQ(pmc_write_setting(h, 9, 3, &value), 0);
    EXPECT_EQ(server.log.back().data, (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(titles.settings[9], (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(pmc_write_setting(h, 9, 5, &value), 4);
    hwa(h)->wCurrentPath = 2;
    EXPECT_EQ(pmc_read_setting(h, 9, 0, &answer), 1);
}

TEST_F(TitleTest, TheMessageTitleIsReadFromControllerMemoryWithinItsSize) {
    const uint32_t at = place_text("MESSAGE TITLE");
    server.on(160, [at](sim::NodeSim&, const sim::PmcRequest&) {
        std::vector<uint8_t> d(16, 0);
        std::memcpy(d.data(), &at, 4);
        d[8] = 0x11;
        d[12] = 0x22;
        return sim::pmc_reply(d);
    });
    char text[32];
    uint32_t v1 = 0, v2 = 0;
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(pmc_read_message_title(h, 0, text, 8, &v1, &v2), 0);
    EXPECT_EQ(std::string(text), "MESSAGE");
    EXPECT_EQ(text[8], '#');
    EXPECT_EQ(v1, 0x11u);
    EXPECT_EQ(v2, 0x22u);
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(pmc_read_message_title(h, 0, text, 20, &v1, &v2), 0);
    EXPECT_EQ(std::string(text), "MESSAGE TITLE");
    EXPECT_EQ(text[19], 0);
    server.log.clear();
    EXPECT_EQ(pmc_read_message_title(h, 0, text, 0, &v1, &v2), 2);
    EXPECT_TRUE(server.log.empty());
    server.on(160, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(15)); });
    EXPECT_EQ(pmc_read_message_title(h, 0, text, 8, &v1, &v2), -6);
}

TEST_F(TitleTest, TheMessageTitleTextKeepsAtMostTwoHundredFiftySevenBytes) {
    server.on(176, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(300, 'z')); });
    std::vector<char> text(300, '#');
    EXPECT_EQ(pmc::pmc_read_message_title_text_front(h, 0, 5, 6, text.data()), 0);
    EXPECT_EQ(server.log.back().params[2], 5u);
    EXPECT_EQ(server.log.back().params[3], 6u);
    EXPECT_EQ(std::string(text.data()), std::string(256, 'z'));
    EXPECT_EQ(text[257], '#');
    server.on(176, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}, 14); });
    EXPECT_EQ(pmc::pmc_read_message_title_text_front(h, 0, 5, 6, text.data()), 2);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(pmc::pmc_read_message_title_text_front(h, 0, 5, 6, nullptr), 5);
}

}  // namespace
