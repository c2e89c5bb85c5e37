// PMC path selection, the handle's language and detail pair, and the
// information requests of the PMC.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/pmc/services/selection.h"
#include "tests/pmc/pmc_signal_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kControllerLanguage = 7;

class InfoTest : public SignalTest {
   protected:
    void adjust(sim::PmcModel& m) override {
        m = sim::make_signal_pmc(3);
        m.paths[0].unit_type = 5;
        m.paths[1].unit_type = 9;
        m.paths[2].unit_type = 9;
        m.language = kControllerLanguage;
    }
    void SetUp() override {
        SignalTest::SetUp();
        sim::serve_pmc_information(server, info);
    }
    size_t requests() const { return server.log.size(); }

    sim::PmcInfoModel info;
};

// Entry i of the actual I/O lists sits at X(i) or Y(i), by parity.
uint32_t pmc_area_type_of(uint32_t i) { return i % 2 == 0 ? kTypeX : kTypeY; }
uint32_t pmc_pmc_type_address(uint32_t i) { return pmc_adr(pmc_area_type_of(i), i); }

std::vector<uint8_t> be16s(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    return out;
}

sim::PmcActualIo io_entry(uint32_t i) {
    sim::PmcActualIo e;
    for (uint16_t k = 0; k < 6; ++k) e.assign[k] = static_cast<uint16_t>(100 * i + k);
    e.address = pmc_pmc_type_address(i);
    e.value = 0xC0000000u + i;
    return e;
}

TEST_F(InfoTest, SelectionByIndexAndByUnitType) {
    uint32_t v = 0;
    EXPECT_EQ(pmc_select_pmc(h, -1), 13);
    EXPECT_EQ(pmc_select_pmc(h, -2), 1);
    ASSERT_EQ(pmc_select_pmc(h, 2), 0);
    EXPECT_EQ(pmc_select_pmc(h, 3), 1);
    ASSERT_EQ(pmc_get_current_pmc(h, &v), 0);
    EXPECT_EQ(v, 2u);
    ASSERT_EQ(pmc_get_current_pmc_unit(h, &v), 0);
    EXPECT_EQ(v, 9u);

    // A unit type that two paths share selects the lower index.
    ASSERT_EQ(pmc_select_pmc_unit(h, 9), 0);
    ASSERT_EQ(pmc_get_current_pmc(h, &v), 0);
    EXPECT_EQ(v, 1u);
    ASSERT_EQ(pmc_search_unit_type(h, 9, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(pmc_select_pmc_unit(h, 4), 1);
    EXPECT_EQ(pmc_search_unit_type(h, 4, &v), 1);
    ASSERT_EQ(pmc_get_current_pmc(h, &v), 0);
    EXPECT_EQ(v, 1u);

    ASSERT_EQ(pmc_get_number_of_pmc(h, &v), 0);
    EXPECT_EQ(v, 3u);
    ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    ASSERT_EQ(pmc_get_unit_type(h, -5, &v), 0);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(pmc_get_unit_type(h, 3, &v), 1);

    uint32_t types[10] = {};
    int32_t count = 10;
    ASSERT_EQ(pmc_get_pmc_unit_types(h, types, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<uint32_t>(types, types + 4), (std::vector<uint32_t>{5, 9, 9, 0}));
    uint32_t one[1] = {};
    count = 1;
    ASSERT_EQ(pmc_get_pmc_unit_types(h, one, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one[0], 5u);
    EXPECT_EQ(pmc_get_pmc_unit_types(h, nullptr, &count), 5);
}

TEST_F(InfoTest, LanguagesAndTheDetailPair) {
    info.alarms = {"ONE"};
    uint32_t v = 0;
    ASSERT_EQ(pmc::pmc_get_language_front(h, &v), 0);
    EXPECT_EQ(v, kControllerLanguage);
    int16_t count = 1, status = 0;
    char text[128];
    ASSERT_EQ(pmc_rdalmmsg(h, 1, &count, &status, text), 0);
    EXPECT_EQ(server.log.back().params[2], kControllerLanguage);

    ASSERT_EQ(pmc_set_language(h, 14), 0);
    EXPECT_EQ(pmc_set_language(h, 15), 3);
    EXPECT_EQ(pmc_set_language(h, -1), 3);
    ASSERT_EQ(pmc::pmc_get_language_front(h, &v), 0);
    EXPECT_EQ(v, 14u);
    ASSERT_EQ(pmc::pmc_get_node_language_front(h, &v), 0);
    EXPECT_EQ(v, kControllerLanguage);
    count = 1;
    ASSERT_EQ(pmc_rdalmmsg(h, 1, &count, &status, text), 0);
    EXPECT_EQ(server.log.back().params[2], 14u);

    // The pair of the last PMC call survives any number of reads of it.
    server.on(pmc::kCmdSoftwareVersion, [](sim::NodeSim&, const sim::PmcRequest&) {
        sim::PmcReply r = sim::pmc_reply({}, 25);
        r.detail_number = 3;
        r.detail_data = 44;
        return r;
    });
    PmcSoftwareVersion version;
    EXPECT_EQ(pmc_read_pmc_software_version(h, &version), 5);
    for (int i = 0; i < 2; ++i) {
        PmcDetailError e{};
        ASSERT_EQ(pmc_getdtailerr(h, &e), 0);
        EXPECT_EQ(e.wNumber, 3);
        EXPECT_EQ(e.wData, 44);
    }
    ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    PmcDetailError e{};
    ASSERT_EQ(pmc_getdtailerr(h, &e), 0);
    EXPECT_EQ(e.wNumber, 0);
}

TEST_F(InfoTest, AlarmMessagesOnePerRequestUntilTheLastOrAShortReply) {
    info.alarms = {"ONE", "TWO", "THREE"};
    std::vector<char> buffer(5 * 128, 'x');
    int16_t count = 5, status = 9;
    ASSERT_EQ(pmc_rdalmmsg(h, 1, &count, &status, buffer.data()), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(requests(), 3u);
    EXPECT_STREQ(buffer.data() + 256, "THREE");
    EXPECT_EQ(buffer[3 * 128], 'x');

    const size_t before = requests();
    for (int16_t first : {int16_t{0}, int16_t{-3}}) {
        count = 2;
        EXPECT_EQ(pmc_rdalmmsg(h, first, &count, &status, buffer.data()), 5);
    }
    count = 0;
    EXPECT_EQ(pmc_rdalmmsg(h, 2, &count, &status, buffer.data()), 5) << "no slot to write into";
    count = 2;
    EXPECT_EQ(pmc_rdalmmsg(h, 32767, &count, &status, buffer.data()), 5) << "the last number wraps";
    EXPECT_EQ(requests(), before);

    // A 4-byte reply ends the read with the count of the messages before it;
    // a text without its end is cut to its slot.
    const std::string endless(300, 'L');
    server.on(pmc::kCmdAlarmMessage, [&](sim::NodeSim&, const sim::PmcRequest& r) {
        if (r.params[1] == 1) {
            std::vector<uint8_t> out = be16s({1, 1});
            out.insert(out.end(), endless.begin(), endless.end());
            return sim::pmc_reply(out);
        }
        return sim::pmc_reply(be16s({0, 7}));
    });
    std::fill(buffer.begin(), buffer.end(), 'x');
    count = 4;
    ASSERT_EQ(pmc_rdalmmsg(h, 1, &count, &status, buffer.data()), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(std::string(buffer.data()), std::string(127, 'L'));
    EXPECT_EQ(buffer[128], 'x');
}

TEST_F(InfoTest, ActualIoInStepsOfNineteenContinuingFromTheLastEntry) {
    for (uint32_t i = 0; i < 40; ++i) info.actual_io.push_back(io_entry(i));
    std::vector<ActualIoEntry> entries(40);
    ActualIoPosition position{};
    ActualIoRequest request{&position, 0};
    ActualIoList list{40, entries.data()};
    ASSERT_EQ(pmc_read_actual_io_assignment_data(h, &request, &list), 0);
    EXPECT_EQ(list.dwCount, 40u);
    ASSERT_EQ(requests(), 3u);
    EXPECT_EQ(server.log[0].params[1], 19u);
    EXPECT_EQ(server.log[1].params[1], 19u);
    EXPECT_EQ(server.log[2].params[1], 2u);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(entries[i].dwValue, 0xC0000000u + i) << i;
    // Advanced twice, the last time from entry 37.
    EXPECT_EQ(position.wPosition[0], 3702);
    EXPECT_EQ(position.wPosition[3], 3705);
    EXPECT_EQ(position.dwAreaType, pmc_area_type_of(37));
    std::vector<uint8_t> sent(server.log[2].data);
    EXPECT_EQ(sent.size(), 12u);
}

TEST_F(InfoTest, ActualIoByAddressInStepsOfTwentyStoringNoMoreThanAsked) {
    for (uint32_t i = 0; i < 45; ++i) info.actual_io.push_back(io_entry(i));
    std::vector<ActualIoEntry> entries(45);
    for (uint32_t i = 0; i < 45; ++i) entries[i].dwAddress = info.actual_io[44 - i].address;
    ActualIoList list{45, entries.data()};
    ASSERT_EQ(pmc_read_actual_io_assignment_data_by_address(h, &list), 0);
    ASSERT_EQ(requests(), 3u);
    EXPECT_EQ(server.log[0].params[1], 20u);
    EXPECT_EQ(server.log[1].params[1], 20u);
    EXPECT_EQ(server.log[2].params[1], 5u);
    EXPECT_EQ(server.log[2].data.size(), 20u);
    EXPECT_EQ(entries[0].dwValue, 0xC0000000u + 44);
    EXPECT_EQ(entries[44].wAssign[5], 5);
    EXPECT_EQ(entries[44].dwAddress, info.actual_io[0].address);

    std::vector<ActualIoEntry> many(120);
    ActualIoList too_long{120, many.data()};
    EXPECT_EQ(pmc_read_actual_io_assignment_data_by_address(h, &too_long), -6);
    EXPECT_EQ(requests(), 3u);

    // A PMC that answers more records than asked fills no entry past them.
    server.on(pmc::kCmdActualIoByAddress,
              [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(25 * 16, 0x42)); });
    std::vector<ActualIoEntry> few(3);
    ActualIoList short_list{3, few.data()};
    ASSERT_EQ(pmc_read_actual_io_assignment_data_by_address(h, &short_list), 0);
    EXPECT_EQ(requests(), 4u) << "three stored, the read is done";
    EXPECT_EQ(few[2].dwValue, 0x42424242u);

    // A reply without a whole record ends the read at once.
    server.on(pmc::kCmdActualIoByAddress,
              [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(15, 0x42)); });
    ASSERT_EQ(pmc_read_actual_io_assignment_data_by_address(h, &list), 0);
    EXPECT_EQ(requests(), 5u);
    EXPECT_EQ(list.dwCount, 45u) << "the count is not written back";
}

TEST_F(InfoTest, FixedLengthRepliesAndDeviceIds) {
    info.alarm_status[1] = 0x01020304;
    info.instruction_set[0] = 0x0102;
    info.instruction_set[1] = 0x0304;
    info.common_memory_group[2] = 0x0A0B0C0D;
    info.available_io = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    info.device_ids = {0x11, 0x22, 0x33};

    PmcSoftwareVersion version{};
    ASSERT_EQ(pmc_read_pmc_software_version(h, &version), 0);
    EXPECT_EQ(std::memcmp(version.cData, info.software_version.data(), 12), 0);
    uint32_t v = 0;
    ASSERT_EQ(pmc_get_alarm_status(h, 1, &v), 0);
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_EQ(pmc_get_alarm_status(h, 3, &v), 1);
    PmcInstructionSetVersion isv{};
    ASSERT_EQ(pmc_get_instruction_set_version(h, &isv), 0);
    EXPECT_EQ(isv.wVersion, 0x0102);
    EXPECT_EQ(isv.wLevel, 0x0304);
    ASSERT_EQ(pmc_get_common_memory_group(h, 2, &v), 0);
    EXPECT_EQ(v, 0x0A0B0C0Du);
    EXPECT_EQ(pmc_get_common_memory_group(h, -5, &v), 1);
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(pmc_get_available_io_connection(h, &a, &b, &c), 0);
    EXPECT_EQ(std::vector<uint32_t>({a, b, c}), (std::vector<uint32_t>{1, 2, 3}));

    uint32_t ids[4] = {};
    int32_t count = 4;
    ASSERT_EQ(pmc_get_io_device_id(h, 0, &count, ids), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ids[2], 0x33u);
    const size_t before = requests();
    for (int32_t bad : {0, -1, INT32_MIN}) {
        count = bad;
        EXPECT_EQ(pmc_get_io_device_id(h, 0, &count, ids), 3);
    }
    EXPECT_EQ(requests(), before);

    // A reply of another length than the record is a failed request.
    info.software_version = {};
    server.on(pmc::kCmdSoftwareVersion,
              [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(11, 1)); });
    EXPECT_EQ(pmc_read_pmc_software_version(h, &version), -6);
}

TEST_F(InfoTest, EachInformationRequestAsSent) {
    info.alarms = {"A"};
    info.actual_io = {io_entry(0)};
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    ASSERT_EQ(pmc_set_language(h, 3), 0);
    PmcSoftwareVersion version;
    PmcInstructionSetVersion isv;
    uint32_t v = 0, ids[2] = {};
    int32_t count = 2;
    int16_t n = 1, status = 0;
    char text[128];
    ActualIoPosition position{{1, 2, 3, 4}, 5};
    ActualIoRequest request{&position, -2};
    ActualIoEntry entries[2] = {};
    entries[0].dwAddress = 0x00100008;
    entries[1].dwAddress = 0x00200010;
    ActualIoList list{2, entries};
    ActualIoEntry asked[2] = {entries[0], entries[1]};
    ActualIoList by_address{2, asked};
    std::vector<uint8_t> position_bytes(12), addresses(8);
    std::memcpy(position_bytes.data(), &position, 12);
    std::memcpy(addresses.data(), &entries[0].dwAddress, 4);
    std::memcpy(addresses.data() + 4, &entries[1].dwAddress, 4);

    struct Case {
        const char* name;
        std::function<int16_t()> run;
        uint16_t command;
        std::array<uint32_t, 4> params;
        std::vector<uint8_t> data;
    } const cases[] = {
        {"software version", [&] { return pmc_read_pmc_software_version(h, &version); }, 1, {1, 0, 0, 0}, {}},
        {"alarm message", [&] { return pmc_rdalmmsg(h, 1, &n, &status, text); }, 2, {1, 1, 3, 0}, {}},
        {"alarm status", [&] { return pmc_get_alarm_status(h, -3, &v); }, 3, {1, 0, 0, 0}, {}},
        {"available I/O", [&] { return pmc_get_available_io_connection(h, &v, &v, &v); }, 5, {1, 0, 0, 0}, {}},
        {"device ids", [&] { return pmc_get_io_device_id(h, 0x33, &count, ids); }, 6, {1, 0x33, 0, 0}, {}},
        {"actual I/O", [&] { return pmc_read_actual_io_assignment_data(h, &request, &list); }, 136,
         {1, 2, 0xFFFFFFFE, 0}, position_bytes},
        {"actual I/O by address", [&] { return pmc_read_actual_io_assignment_data_by_address(h, &by_address); }, 137,
         {1, 2, 0, 0}, addresses},
        {"instruction set", [&] { return pmc_get_instruction_set_version(h, &isv); }, 165, {1, 0, 0, 0}, {}},
        {"common memory group", [&] { return pmc_get_common_memory_group(h, -1, &v); }, 170, {1, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = requests();
        EXPECT_EQ(c.run(), 0);
        ASSERT_EQ(requests(), before + 1);
        const sim::PmcRequest& r = server.log.back();
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(std::vector<uint32_t>(r.params, r.params + 4), std::vector<uint32_t>(c.params.begin(), c.params.end()));
        EXPECT_EQ(r.data, c.data);
    }
}

}  // namespace
