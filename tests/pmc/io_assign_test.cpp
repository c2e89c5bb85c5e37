// The I/O assignment and SNP driver: requests and their conversions, reads
// under a permission or a version watch, writes that must fit the exchange
// buffer, the raw write sent from its end, SNP parameters in nonvolatile
// memory, and the link-fault sweep.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/pmc/transfer_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kIoObject = 3;

IoAssignEntry io_entry(uint16_t base) {
    IoAssignEntry e;
    for (uint16_t w = 0; w < 6; ++w) e.wData[w] = static_cast<uint16_t>(base * 0x100 + w + 1);
    return e;
}

std::vector<uint8_t> be_entries(const std::vector<IoAssignEntry>& entries) {
    std::vector<uint8_t> out;
    for (const IoAssignEntry& e : entries) {
        for (uint16_t w : e.wData) {
            out.push_back(static_cast<uint8_t>(w >> 8));
            out.push_back(static_cast<uint8_t>(w));
        }
    }
    return out;
}

class IoAssignTest : public TransferTest {
   protected:
    void SetUp() override {
        TransferTest::SetUp();
        for (uint16_t k = 0; k < 3; ++k) {
            IoAssignEntry e = io_entry(k + 1);
            io.tables[0].push_back({e.wData[0], e.wData[1], e.wData[2], e.wData[3], e.wData[4], e.wData[5]});
        }
        clear_log();
    }
};

TEST_F(IoAssignTest, RequestsWithoutPermissionConvertTheirReplies) {
    uint32_t channels = 0, a = 0, b = 0, c = 0, s1 = 0, s2 = 0;
    ASSERT_EQ(pmc_get_programable_io_channels(h, &channels), 0);
    ASSERT_EQ(pmc_get_io_assignment_address(h, 5, &a, &b, &c), 0);
    ASSERT_EQ(pmc_get_snp_driver_status(h, 2, &s1, &s2), 0);
    ASSERT_EQ(pmc_control_snp_driver(h, 8, 9), 0);
    EXPECT_EQ(channels, 4u);
    EXPECT_EQ(a, 0x1005u);
    EXPECT_EQ(b, 0x2005u);
    EXPECT_EQ(c, 0x3005u);
    EXPECT_EQ(s1, 9u);
    EXPECT_EQ(s2, 9u);
    expect_requests({{30, {0, 0, 0, 0}}, {31, {0, 5, 0, 0}}, {122, {0, 2, 0, 0}}, {123, {0, 8, 9, 0}}});
    // The communication status: +32 converted only for kinds 0 and 1.
    for (int k = 0; k < 64; ++k) io.snp_comm[k] = static_cast<uint8_t>(k);
    for (uint32_t kind : {1u, 2u}) {
        SCOPED_TRACE(kind);
        SnpCommStatus st;
        ASSERT_EQ(pmc_get_snp_communication_status(h, kind, &st), 0);
        EXPECT_EQ(st.dwValue1[0], 0x00010203u);
        EXPECT_EQ(std::memcmp(st.cData1, "\x0c\x0d\x0e\x0f", 4), 0);
        EXPECT_EQ(st.dwValue2[3], 0x1C1D1E1Fu);
        EXPECT_EQ(st.dwValue3, kind == 1 ? 0x20212223u : 0x23222120u);
        EXPECT_EQ(st.cData2[27], 63);
    }
    EXPECT_EQ(requests().back().params[2], 1u);
    // Replies of another length: -6, outputs untouched.
    server.on(31, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(11, 1)); });
    a = 7;
    EXPECT_EQ(pmc_get_io_assignment_address(h, 0, &a, &b, &c), -6);
    EXPECT_EQ(a, 7u);
    hwa(h)->wCurrentPath = 2;
    EXPECT_EQ(pmc_control_snp_driver(h, 1, 1), 1);
    hwa(h)->wCurrentPath = 0;
}

TEST_F(IoAssignTest, ReadHoldsExactlyItsEntriesUnderPermissionOrVersionWatch) {
    IoAssignEntry got[4];
    ASSERT_EQ(pmc_read_io_assignment_data(h, 0, 0, 3, got), 0);
    for (uint16_t k = 0; k < 3; ++k) {
        const IoAssignEntry want = io_entry(k + 1);
        EXPECT_EQ(std::memcmp(&got[k], &want, 12), 0) << k;
    }
    const uint32_t id = request(kIoObject, kReadMode);
    ASSERT_EQ(pmc_read_io_assignment_data(h, id, 1, 2, got), 0);
    EXPECT_EQ(got[0].wData[0], io_entry(2).wData[0]);
    ASSERT_EQ(pmc_check_io_assignment_empty(h, id, 5, 2), 0);
    expect_requests({{32, {0, 0, 3, 0}}, {32, {0, 1, 2, sem_of(id)}}, {33, {0, 5, 2, sem_of(id)}}});
    // 24 bytes for 3 entries: -6, nothing converted.
    clear_log();
    server.on(32, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(24, 0x12)); });
    std::memset(got, 0, sizeof got);
    EXPECT_EQ(pmc_read_io_assignment_data(h, 0, 0, 3, got), -6);
    EXPECT_EQ(got[0].wData[0], 0x1212);
    EXPECT_EQ(got[2].wData[0], 0);
    // Counts that cannot be entries: refused unsent.
    EXPECT_EQ(pmc_read_io_assignment_data(h, 0, 0, -1, got), 3);
    EXPECT_EQ(pmc_read_io_assignment_data(h, 0, 0, INT32_MIN, got), 3);
    EXPECT_EQ(requests().size(), 1u);
    // The table changed during the read.
    server.on(32, [&](sim::NodeSim& n, const sim::PmcRequest&) {
        sim::set_object_version(n, layout(), 0, 2, 77, 0);
        return sim::pmc_reply(std::vector<uint8_t>(12));
    });
    EXPECT_EQ(pmc_read_io_assignment_data(h, 0, 0, 1, got), 13);
    EXPECT_EQ(pmc_check_io_assignment_empty(h, 0x5151, 0, 0), 19);
}

TEST_F(IoAssignTest, WriteMustFitTheExchangeBuffer) {
    const uint32_t id = request(kIoObject, kWriteMode);
    std::vector<IoAssignEntry> entries;
    for (uint16_t k = 0; k < 40; ++k) entries.push_back(io_entry(k + 0x10));
    const std::vector<IoAssignEntry> before = entries;
    io.max_entries = 100;
    ASSERT_EQ(pmc_write_io_assignment_data(h, id, 2, 39, entries.data()), 0);
    const std::vector<IoAssignEntry> first39(entries.begin(), entries.begin() + 39);
    expect_requests({{34, {0, 2, 39, sem_of(id)}, be_entries(first39)}});
    EXPECT_EQ(requests()[0].data.size(), 468u);
    EXPECT_EQ(std::memcmp(entries.data(), before.data(), 40 * sizeof(IoAssignEntry)), 0);
    EXPECT_EQ(io.tables[0][40][5], io_entry(0x10 + 38).wData[5]);
    EXPECT_EQ(io.versions[0], 4u);
    clear_log();
    for (int32_t count : {40, 0, -1}) EXPECT_EQ(pmc_write_io_assignment_data(h, id, 0, count, entries.data()), -6) << count;
    EXPECT_TRUE(requests().empty());
    const uint32_t other = request(kProgramObject, kWriteMode);  // another object's
    EXPECT_EQ(pmc_write_io_assignment_data(h, other, 0, 1, entries.data()), 19);
    EXPECT_EQ(pmc_write_io_assignment_data(h, 0, 0, 1, entries.data()), 19);
}

TEST_F(IoAssignTest, DeletesAndTheRawWriteFromItsEnd) {
    const uint32_t id = request(kIoObject, kWriteMode);
    const uint32_t s = sem_of(id);
    EXPECT_EQ(pmc_delete_io_assignment_data(h, id, 0, -1), 3);
    EXPECT_EQ(pmc_delete_io_assignment_data(h, 0x1234, 0, -1), 3);  // the count first
    ASSERT_EQ(pmc_delete_io_assignment_data(h, id, 1, 1), 0);
    EXPECT_EQ(io.tables[0].size(), 2u);
    ASSERT_EQ(pmc_delete_all_io_assignment_data(h, id, 1), 0);
    EXPECT_EQ(io.tables[0].size(), 1u);
    std::vector<uint8_t> data(1000);
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k * 13);
    ASSERT_EQ(pmc_write_raw_io_assignment_data(h, id, 6, 100, 1000, data.data()), 0);
    const auto slice = [&](size_t from, size_t to) { return std::vector<uint8_t>(data.begin() + from, data.begin() + to); };
    expect_requests({{35, {0, 1, 1, s}}, {35, {0, 1, 0xFFFFFFFFu, s}},
                     {129, {0, 6, 716, s}, slice(616, 1000)}, {129, {0, 6, 332, s}, slice(232, 616)},
                     {129, {0, 6, 100, s}, slice(0, 232)}});
    EXPECT_EQ(std::vector<uint8_t>(io.raw[0].begin() + 100, io.raw[0].end()), data);
    // offset + length must stay within 32 bits; 0 bytes send nothing.
    clear_log();
    EXPECT_EQ(pmc_write_raw_io_assignment_data(h, id, 0, 0xFFFFFF00u, 0x100, data.data()), 3);
    EXPECT_EQ(pmc_write_raw_io_assignment_data(h, id, 0, 5, 0, nullptr), 0);
    EXPECT_TRUE(requests().empty());
    pmc_write_raw_io_assignment_data(h, id, 0, 0xFFFFFF00u, 0xFF, data.data());
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].params[2], 0xFFFFFF00u);
    // A refused chunk ends the write with its result.
    clear_log();
    int chunks = 0;
    server.on(129, [&](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}, ++chunks == 2 ? 25 : 0); });
    EXPECT_EQ(pmc_write_raw_io_assignment_data(h, id, 0, 0, 1000, data.data()), 5);
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(IoAssignTest, SnpParametersTravelBigEndianThroughNonvolatileMemory) {
    SnpParam p;
    for (int k = 0; k < 14; ++k) p.cData1[k] = static_cast<uint8_t>('a' + k);
    for (uint16_t k = 0; k < 7; ++k) p.wValue[k] = static_cast<uint16_t>(0x0100 * (k + 1) + 0x20 + k);
    p.cData2[0] = 0xEE;
    p.cData2[1] = 0xFF;
    const SnpParam before = p;
    ASSERT_EQ(pmc_write_snp_parameter(h, &p), 0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    const std::vector<uint8_t>& stored = objects.nonvolatile[512];
    ASSERT_EQ(stored.size(), 30u);
    EXPECT_EQ(stored[0], 'a');
    EXPECT_EQ(stored[14], 0x01);
    EXPECT_EQ(stored[15], 0x20);
    EXPECT_EQ(stored[27], 0x26);
    EXPECT_EQ(stored[29], 0xFF);
    SnpParam back{};
    ASSERT_EQ(pmc_read_snp_parameter(h, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &before, sizeof back), 0);
    EXPECT_EQ(pmc_read_snp_parameter(h, nullptr), 5);
    EXPECT_EQ(pmc_write_snp_parameter(h, nullptr), 5);
}

TEST_F(IoAssignTest, EveryExportGivesALinkErrorWhereverTheLinkFails) {
    static IoAssignEntry entries[3] = {io_entry(1), io_entry(2), io_entry(3)};
    static uint8_t raw[500];
    static SnpCommStatus comm;
    static SnpParam param;
    const auto with = [](uint32_t mode, std::function<int16_t(uint16_t, uint32_t)> f) {
        return [mode, f](uint16_t h) { return with_permission(h, kIoObject, mode, [&](uint32_t id) { return f(h, id); }); };
    };
    const std::vector<SweptExport> exports = {
        {"pmc_get_programable_io_channels", [](uint16_t h) { uint32_t v; return pmc_get_programable_io_channels(h, &v); }},
        {"pmc_get_io_assignment_address", [](uint16_t h) { uint32_t a, b, c; return pmc_get_io_assignment_address(h, 0, &a, &b, &c); }},
        {"pmc_read_io_assignment_data", [](uint16_t h) { IoAssignEntry e[2]; return pmc_read_io_assignment_data(h, 0, 0, 2, e); }},
        {"pmc_read_io_assignment_data with id", with(kReadMode, [](uint16_t h, uint32_t id) { IoAssignEntry e[2]; return pmc_read_io_assignment_data(h, id, 0, 2, e); })},
        {"pmc_check_io_assignment_empty", [](uint16_t h) { return pmc_check_io_assignment_empty(h, 0, 10, 2); }},
        {"pmc_write_io_assignment_data / pmc_delete_io_assignment_data", with(kWriteMode, [](uint16_t h, uint32_t id) {
             const int16_t rc = pmc_write_io_assignment_data(h, id, 3, 3, entries);
             return rc != 0 ? rc : pmc_delete_io_assignment_data(h, id, 3, 3);
         })},
        {"pmc_delete_all_io_assignment_data", with(kWriteMode, [](uint16_t h, uint32_t id) { return pmc_delete_all_io_assignment_data(h, id, 3); })},
        {"pmc_write_raw_io_assignment_data", with(kWriteMode, [](uint16_t h, uint32_t id) { return pmc_write_raw_io_assignment_data(h, id, 0, 0, 500, raw); })},
        {"pmc_get_snp_driver_status", [](uint16_t h) { uint32_t a, b; return pmc_get_snp_driver_status(h, 0, &a, &b); }},
        {"pmc_get_snp_communication_status", [](uint16_t h) { return pmc_get_snp_communication_status(h, 0, &comm); }},
        {"pmc_control_snp_driver", [](uint16_t h) { return pmc_control_snp_driver(h, 1, 2); }},
        {"pmc_read_snp_parameter", [](uint16_t h) { return pmc_read_snp_parameter(h, &param); }},
        {"pmc_write_snp_parameter", [](uint16_t h) { return pmc_write_snp_parameter(h, &param); }},
    };
    sweep(exports);
}

}  // namespace
