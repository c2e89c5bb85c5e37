// Keep memory, nonvolatile areas and the SFC monitor.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "src/pmc/services/sfc_monitor.h"
#include "tests/pmc/objects_fixture.h"

namespace {

using namespace pmctest;

class KeepAndNonvolatileTest : public ObjectsTest {
   protected:
    uint8_t keep_byte(uint32_t k) {
        return node0().peek(sim::space_of(layout().keep_memory), sim::offset_of(layout().keep_memory) + k);
    }
    template <typename T>
    static std::vector<uint8_t> bytes_of(const T& v) {
        std::vector<uint8_t> out(sizeof v);
        std::memcpy(out.data(), &v, sizeof v);
        return out;
    }
};

TEST_F(KeepAndNonvolatileTest, KeepMemoryIsBoundedByItsPublishedSize) {
    uint32_t size = 0;
    ASSERT_EQ(pmc_kpmsiz(h, &size), 0);
    EXPECT_EQ(size, 1024u);
    std::vector<uint8_t> data(25);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x40 + i);
    EXPECT_EQ(pmc_wrkpm(h, 1000, data.data(), 24), 0);
    EXPECT_EQ(keep_byte(1000), 0x40);
    EXPECT_EQ(keep_byte(1023), 0x40 + 23);
    std::vector<uint8_t> back(25, 0xEE);
    EXPECT_EQ(pmc_rdkpm(h, 1000, back.data(), 24), 0);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 24), std::vector<uint8_t>(data.begin(), data.begin() + 24));
    EXPECT_EQ(back[24], 0xEE);
    struct Case {
        uint32_t offset;
        uint16_t length;
        int16_t result;
    };
    for (const Case& c : {Case{1000, 25, 2}, Case{1024, 0, 2}, Case{1023, 0, 0}, Case{0xFFFFFFFFu, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        EXPECT_EQ(pmc_rdkpm(h, c.offset, back.data(), c.length), c.result);
        EXPECT_EQ(pmc_wrkpm(h, c.offset, data.data(), c.length), c.result);
    }
    EXPECT_EQ(keep_byte(1000), 0x40) << "refused writes wrote nothing";
}

class NoKeepMemoryTest : public KeepAndNonvolatileTest {
    void adjust_objects(sim::PmcModel& model) override { model.keep_memory_bytes = 0; }
};

TEST_F(NoKeepMemoryTest, SizeZeroGivesSixAndStoresZero) {
    uint32_t size = 77;
    uint8_t b[2] = {};
    EXPECT_EQ(pmc_kpmsiz(h, &size), 6);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pmc_rdkpm(h, 0, b, 1), 6);
    EXPECT_EQ(pmc_wrkpm(h, 0, b, 0), 6);
}

TEST_F(KeepAndNonvolatileTest, NonvolatileRequestsGoToTheCurrentPath) {
    const uint32_t v4 = 0x11223344;
    uint8_t record[30];
    for (size_t i = 0; i < sizeof record; ++i) record[i] = static_cast<uint8_t>(i + 1);
    uint32_t value = 0;
    uint8_t status = 0;
    uint8_t back[30] = {};
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        Req sent;
    };
    const Case cases[] = {
        {"reserve", [&] { return pmc_reserve_nonvolatile_memory(h, 600, 16, 3, v4); }, {7, {0, 600, 16, 3}, bytes_of(v4)}},
        {"status", [&] { return pmc_get_nonvolatile_memory_status(h, 600, &value, &status); }, {8, {0, 600, 0, 0}}},
        {"write", [&] { return pmc_write_nonvolatile_memory(h, 512, 30, 0, record); },
         {10, {0, 512, 0, 30}, std::vector<uint8_t>(record, record + 30)}},
        {"read", [&] { return pmc_read_nonvolatile_memory(h, 512, 30, 0, back); }, {9, {0, 512, 0, 30}}},
        {"initialise", [&] { return pmc_initialize_nonvolatile_memory(h, 512); }, {11, {0, 512, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_commands();
        EXPECT_EQ(c.call(), 0);
        expect_requests({c.sent});
    }
    EXPECT_EQ(value, 16u);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(std::memcmp(back, record, 30), 0);
    EXPECT_EQ(objects.nonvolatile[512], std::vector<uint8_t>(30, 0)) << "initialised";

    clear_commands();
    EXPECT_EQ(pmc_reserve_nonvolatile_memory(h, 601, 16, 0, v4), 5);
    expect_requests({});
    // A size the PMC cannot give is its refusal, not four gigabytes taken.
    EXPECT_NE(pmc_reserve_nonvolatile_memory(h, 602, 0xFFFFFFFF, 1, v4), 0);
    EXPECT_EQ(objects.nonvolatile.count(602), 0u);
    clear_commands();
    // Replies of the wrong length.
    server.on(9, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({1, 2, 3}); });
    EXPECT_EQ(pmc_read_nonvolatile_memory(h, 512, 4, 0, back), -6);
    server.on(8, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 0, 9, 0, 1, 2}); });
    value = 5;
    status = 6;
    EXPECT_EQ(pmc_get_nonvolatile_memory_status(h, 512, &value, &status), -6);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(status, 6);
}

TEST_F(KeepAndNonvolatileTest, SfcRequestsSendTheirNumbersAsTheyStand) {
    uint64_t first = 0;
    uint32_t second = 0, max = 0;
    SfcMonitorTime t{0x100, 0x200};
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        Req sent;
    };
    const Case cases[] = {
        {"diagram memory", [&] { return pmc_get_sfc_diagram_memory(h, &first, &second); }, {145, {0, 0, 0, 0}}},
        {"max count", [&] { return pmc_get_max_sfc_monitor_time_count(h, &max); }, {146, {0, 0, 0, 0}}},
        {"set number 1", [&] { return pmc_set_sfc_monitor_time(h, 1, &t); }, {147, {0, 0, 0x100, 0x200}}},
        {"reset number 1", [&] { return pmc_reset_sfc_monitor_time(h, 1); }, {150, {0, 1, 0, 0}}},
        {"delete number 2", [&] { return pmc_delete_sfc_monitor_time(h, 2); }, {151, {0, 2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_commands();
        EXPECT_EQ(c.call(), 0);
        expect_requests({c.sent});
    }
    EXPECT_EQ(first, 0x400u);
    EXPECT_EQ(second, 0x1000u);
    EXPECT_EQ(max, 8u);
    EXPECT_EQ(objects.monitor_times[0], (std::array<uint32_t, 2>{0x100, 0x200}));

    SfcMonitorStatus s[3] = {{5, 0, 0, 0}, {9, 0, 0, 0}, {12, 0, 0, 0}};
    objects.monitor_times[5] = {0xABCDEF01, 0};
    uint32_t n = 3;
    clear_commands();
    EXPECT_EQ(pmc_get_sfc_monitor_status(h, s, &n), 0);
    std::vector<uint8_t> numbers = bytes_of(uint32_t{3});
    for (uint16_t v : {uint16_t{5}, uint16_t{9}, uint16_t{12}}) {
        const std::vector<uint8_t> b = bytes_of(v);
        numbers.insert(numbers.end(), b.begin(), b.end());
    }
    expect_requests({{148, {0, 0, 0, 0}, numbers}});
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(s[0].wNumber, 5);
    EXPECT_EQ(s[0].dwValue, 0xABCDEF01u);
    EXPECT_EQ(s[2].wNumber, 12);
    EXPECT_EQ(s[1].cValue2, 2);

    std::vector<SfcMonitorStatus> many(300);
    for (uint16_t i = 0; i < 300; ++i) many[i].wNumber = i;
    n = 300;
    clear_commands();
    EXPECT_EQ(pmc_get_sfc_monitor_status(h, many.data(), &n), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].data.size(), 4u + 2 * 236);
    uint32_t sent_count = 0;
    std::memcpy(&sent_count, requests()[0].data.data(), 4);
    EXPECT_EQ(sent_count, 236u);
    EXPECT_EQ(n, 59u) << "the records the window held";

    n = 0;
    clear_commands();
    EXPECT_EQ(pmc_get_sfc_monitor_status(h, s, &n), 0);
    EXPECT_EQ(pmc_get_sfc_monitor_time_information(h, 1, nullptr, &n), 0);
    expect_requests({});
}

TEST_F(KeepAndNonvolatileTest, TimeInformationCountsWholeRecords) {
    for (uint32_t bytes : {36u, 40u}) {
        SCOPED_TRACE(bytes);
        server.on(149, [bytes](sim::NodeSim&, const sim::PmcRequest&) {
            std::vector<uint8_t> out(bytes, 0);
            out[0] = 0x12;
            out[1] = 0x34;
            out[4] = 0xA0;
            out[11] = 0x01;
            return sim::pmc_reply(out);
        });
        SfcMonitorTimeInfo ti[5] = {};
        uint32_t n = 5;
        clear_commands();
        EXPECT_EQ(pmc_get_sfc_monitor_time_information(h, 7, ti, &n), 0);
        expect_requests({{149, {0, 7, 5, 0}}});
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(ti[0].wValue, 0x1234);
        EXPECT_EQ(ti[0].dwValue1, 0xA0000000u);
        EXPECT_EQ(ti[0].dwValue2, 1u);
    }
    // A refused request leaves no count.
    server.on(149, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}, 25); });
    SfcMonitorTimeInfo ti[2];
    uint32_t n = 2;
    EXPECT_EQ(pmc_get_sfc_monitor_time_information(h, 7, ti, &n), 5);
    EXPECT_EQ(n, 0u);
    // Diagram memory and the maximum want their exact sizes.
    server.on(145, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(12)); });
    uint64_t first = 1;
    uint32_t second = 2;
    EXPECT_EQ(pmc_get_sfc_diagram_memory(h, &first, &second), -6);
    EXPECT_EQ(first, 1u);
    server.on(146, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 0, 1}); });
    EXPECT_EQ(pmc_get_max_sfc_monitor_time_count(h, &second), -6);
}

TEST(SfcStatusNumbers, TheProducerKeepsToItsRoom) {
    SfcMonitorStatus e[3] = {{5, 0, 0, 0}, {9, 0, 0, 0}, {12, 0, 0, 0}};
    pmc::SfcStatusRequest r{3, e};
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(pmc::put_sfc_status_numbers(buffer, 8, &r), 8u) << "room for two numbers";
    uint32_t n = 0;
    std::memcpy(&n, buffer, 4);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(buffer[8], 0xEE);
    EXPECT_EQ(pmc::put_sfc_status_numbers(buffer, 3, &r), 0u);
    pmc::SfcStatusRequest huge{0x80000001u, e};
    EXPECT_EQ(pmc::put_sfc_status_numbers(buffer, 8, &huge), 8u) << "2 x count in 64 bits";
}

}  // namespace
