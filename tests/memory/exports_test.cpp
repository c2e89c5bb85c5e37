// Every export of the family: its capability row, the request it sends and
// the link-fault sweep.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/memory/memory_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using namespace memtest;
using testsupport::CapabilityCase;

// The exports take the texts of these tests as they stand.
const char kDir[] = "//DATA_SV/";

DsListRequest listing(int16_t count) {
    DsListRequest r{};
    std::strcpy(r.cPath, kDir);
    r.wCount = count;
    return r;
}

TEST_F(MemoryTest, ExportsFollowTheirCapabilityRows) {
    const std::vector<CapabilityCase> cases = {
        {"cnc_rdtolmmem", [](uint16_t hd) { return cnc_rdtolmmem(hd, 0, 7, 0, 1, nullptr); }},
        {"cnc_wrtolmmem", [](uint16_t hd) { return cnc_wrtolmmem(hd, 0, 7, 0, 1, nullptr); }},
        {"cnc_rdcncmem", [](uint16_t hd) { return cnc_rdcncmem(hd, 0, 0, 1, nullptr); }},
        {"cnc_wrcncmem", [](uint16_t hd) { return cnc_wrcncmem(hd, 0, 0, 1, nullptr); }},
        {"cnc_rdcncmem2", [](uint16_t hd) { return cnc_rdcncmem2(hd, 0, 0, 1, nullptr, 0); }},
        {"cnc_wrcncmem2", [](uint16_t hd) { return cnc_wrcncmem2(hd, 0, 0, 1, nullptr, 0); }},
        {"cnc_cexesramsize", [](uint16_t hd) { return cnc_cexesramsize(hd, nullptr); }},
        {"cnc_rdcexesram", [](uint16_t hd) { return cnc_rdcexesram(hd, 0, nullptr, nullptr); }},
        {"cnc_wrcexesram", [](uint16_t hd) { return cnc_wrcexesram(hd, 0, nullptr, nullptr); }},
        {"cnc_read_cexeinfo", [](uint16_t hd) { return cnc_read_cexeinfo(hd, 0, nullptr); }},
        {"cnc_rdfsraminfo", [](uint16_t hd) { return cnc_rdfsraminfo(hd, 24, nullptr); }},
        {"cnc_rdfsraminfo2", [](uint16_t hd) { return cnc_rdfsraminfo2(hd, 24, nullptr); }},
        {"cnc_rdfile_sram", [](uint16_t hd) { return cnc_rdfile_sram(hd, 24, 0, 1, nullptr); }},
        {"cnc_wrfile_sram", [](uint16_t hd) { return cnc_wrfile_sram(hd, 24, 0, 1, nullptr); }},
        {"cnc_getsraminfo", [](uint16_t hd) { return cnc_getsraminfo(hd, nullptr); }},
        {"cnc_sramgetstart", [](uint16_t hd) { return cnc_sramgetstart(hd, 0); }},
        {"cnc_sramget", [](uint16_t hd) { return cnc_sramget(hd, nullptr, nullptr, nullptr); }},
        {"cnc_sramgetend", [](uint16_t hd) { return cnc_sramgetend(hd); }},
        {"cnc_rddsdncfile", [](uint16_t hd) { return cnc_rddsdncfile(hd, nullptr, nullptr, nullptr); }},
        {"cnc_wrdsdncfile", [](uint16_t hd) { return cnc_wrdsdncfile(hd, nullptr, nullptr); }},
        {"cnc_wrdsdncfile2", [](uint16_t hd) { return cnc_wrdsdncfile2(hd, nullptr, nullptr, 0); }},
        {"cnc_rddsdevinfo", [](uint16_t hd) { return cnc_rddsdevinfo(hd, 0, nullptr); }},
        {"cnc_rddsdir", [](uint16_t hd) { return cnc_rddsdir(hd, nullptr, nullptr, nullptr); }},
        {"cnc_rddsfile", [](uint16_t hd) { return cnc_rddsfile(hd, nullptr, nullptr, nullptr, nullptr); }},
        {"cnc_dsmkdir", [](uint16_t hd) { return cnc_dsmkdir(hd, nullptr, nullptr); }},
        {"cnc_dsrmdir", [](uint16_t hd) { return cnc_dsrmdir(hd, nullptr, nullptr); }},
        {"cnc_dsremove", [](uint16_t hd) { return cnc_dsremove(hd, nullptr, nullptr); }},
        {"cnc_dschdir", [](uint16_t hd) { return cnc_dschdir(hd, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"cnc_dsrename", [](uint16_t hd) { return cnc_dsrename(hd, nullptr, nullptr, nullptr); }},
        {"cnc_dscopyfile", [](uint16_t hd) { return cnc_dscopyfile(hd, nullptr, nullptr); }},
        {"cnc_dsget_req", [](uint16_t hd) { return cnc_dsget_req(hd, nullptr, nullptr, 0); }},
        {"cnc_dsput_req", [](uint16_t hd) { return cnc_dsput_req(hd, nullptr, nullptr); }},
        {"cnc_dsmget_req", [](uint16_t hd) { return cnc_dsmget_req(hd, nullptr); }},
        {"cnc_dsmput_req", [](uint16_t hd) { return cnc_dsmput_req(hd, nullptr); }},
        {"cnc_dslistget_req", [](uint16_t hd) { return cnc_dslistget_req(hd, nullptr); }},
        {"cnc_dslistput_req", [](uint16_t hd) { return cnc_dslistput_req(hd, nullptr); }},
        {"cnc_dslistdel_req", [](uint16_t hd) { return cnc_dslistdel_req(hd, nullptr); }},
        {"cnc_dsftpstat", [](uint16_t hd) { return cnc_dsftpstat(hd); }},
        {"cnc_dsftpcancel", [](uint16_t hd) { return cnc_dsftpcancel(hd); }},
    };
    testsupport::expect_capability_rows(ctrl(), handle, "memory", cases);
}

std::vector<uint8_t> text_field(const char* text, size_t bytes, size_t at = 0, std::vector<uint8_t> base = {}) {
    if (base.empty()) base.assign(bytes, 0);
    std::memcpy(base.data() + at, text, std::strlen(text));
    return base;
}

TEST_F(MemoryTest, RequestsOfEveryExport) {
    static uint32_t words[4] = {1, 2, 3, 4};
    static uint8_t bytes[512];
    static uint32_t length;
    static FileSramInfo i1;
    static FileSramInfo2 i2;
    static SramInfo sram;
    static uint16_t word;
    static char out[256];
    static DsDeviceInfo dev;
    static DsListHeader header;
    static DsFileEntry entries[4];
    static uint8_t buffer128[128], buffer33[33];
    mem().listing = {{"A", 1, 0}, {"B", 2, 0}};
    const std::vector<uint8_t> two = text_field("Y", 512, 256, text_field(kDir, 512));
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_rdtolmmem", [](uint16_t h) { return cnc_rdtolmmem(h, 2, 7, 0xE00000, 4, words); }, {}, 0},
            {"cnc_wrtolmmem", [](uint16_t h) { return cnc_wrtolmmem(h, 2, 7, 0xE00000, 4, words); }, {}, 0},
            {"cnc_rdcncmem", [](uint16_t h) { return cnc_rdcncmem(h, 1, 0x1000, 2, words); },
             {{0, 0x100A, {0x1000, 2, 1}, 0, 0}}, 0},
            {"cnc_wrcncmem", [](uint16_t h) { static uint32_t v[2] = {1, 2}; return cnc_wrcncmem(h, 2, 0x1000, 2, v); },
             {{0, 0x100B, {0x1000, 2, 2}, 1, 2, std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2}}}, 0},
            {"cnc_rdcncmem2", [](uint16_t h) { return cnc_rdcncmem2(h, 0, 0x10, 3, words, 0); },
             {{0, 0x10D4, {0x10, 3, 0}, 0, 0}}, 0},
            {"cnc_wrcncmem2", [](uint16_t h) { return cnc_wrcncmem2(h, 0, 0x10, 1, words, 1); },
             {{0, 0x10D5, {0x10, 1, 0}, 1, 1}}, 0},
            {"cnc_cexesramsize", [](uint16_t h) { return cnc_cexesramsize(h, &length); }, {}, 0},
            {"cnc_rdcexesram", [](uint16_t h) { length = 8; return cnc_rdcexesram(h, 0, bytes, &length); }, {}, 0},
            {"cnc_wrcexesram", [](uint16_t h) { length = 8; return cnc_wrcexesram(h, 0, bytes, &length); }, {}, 0},
            {"cnc_read_cexeinfo", [](uint16_t h) { return cnc_read_cexeinfo(h, 0, words); }, {}, 0},
            {"cnc_rdfsraminfo", [](uint16_t h) { return cnc_rdfsraminfo(h, 24, &i1); }, {}, 0},
            {"cnc_rdfsraminfo2", [](uint16_t h) { return cnc_rdfsraminfo2(h, 24, &i2); }, {}, 0},
            {"cnc_rdfile_sram", [](uint16_t h) { return cnc_rdfile_sram(h, 24, 0, 16, bytes); }, {}, 0},
            {"cnc_wrfile_sram", [](uint16_t h) { return cnc_wrfile_sram(h, 24, 0, 16, bytes); }, {}, 0},
            {"cnc_getsraminfo", [](uint16_t h) { return cnc_getsraminfo(h, &sram); }, {}, 0},
            {"cnc_rddsdncfile", [](uint16_t h) { return cnc_rddsdncfile(h, kDir, &word, out); },
             {{1, 0x20CC, {0, 0, 0}, 4, 388, text_field(kDir, 388)}}, 0},
            {"cnc_wrdsdncfile", [](uint16_t h) { return cnc_wrdsdncfile(h, kDir, "Y"); },
             {{1, 0x20CD, {0, 0, 0}, 4, 512, two}}, 0},
            {"cnc_wrdsdncfile2", [](uint16_t h) { return cnc_wrdsdncfile2(h, kDir, "Y", 3); },
             {{1, 0x214B, {3, 0, 0}, 4, 512, two}}, 0},
            {"cnc_rddsdevinfo", [](uint16_t h) { return cnc_rddsdevinfo(h, 2, &dev); }, {{1, 0x20CE, {2, 0, 0}, 1, 0}}, 0},
            {"cnc_rddsdir", [](uint16_t h) { return cnc_rddsdir(h, kDir, &word, out); },
             {{1, 0x20CF, {0, 0, 0}, 4, 388, text_field(kDir, 388)}}, 0},
            {"cnc_rddsfile",
             [](uint16_t h) {
                 const DsListRequest r = listing(4);
                 return cnc_rddsfile(h, "DATA_SV", &r, &header, entries);
             },
             {{1, 0x20D0, {0, 0, 0}, 8, 292}, {1, 0x20D0, {1, 0, 2}, 8, 184}}, 0},
            {"cnc_dsmkdir", [](uint16_t h) { return cnc_dsmkdir(h, kDir, "Y"); }, {{1, 0x20D1, {0, 0, 0}, 8, 512, two}}, 0},
            {"cnc_dsrmdir", [](uint16_t h) { return cnc_dsrmdir(h, kDir, "Y"); }, {{1, 0x20D2, {0, 0, 0}, 8, 512, two}}, 0},
            {"cnc_dsremove", [](uint16_t h) { return cnc_dsremove(h, kDir, "Y"); }, {{1, 0x20D3, {0, 0, 0}, 8, 512, two}}, 0},
            {"cnc_dschdir",
             [](uint16_t h) {
                 const DsListRequest r = listing(4);
                 return cnc_dschdir(h, "DATA_SV", "/A", &r, &header, entries);
             },
             {{1, 0x20D4, {0, 0, 0}, 8, 292}, {1, 0x20D4, {1, 0, 2}, 8, 184}}, 0},
            {"cnc_dsrename", [](uint16_t h) { return cnc_dsrename(h, "X", "Y", "Z"); },
             {{1, 0x20D5, {0, 0, 0}, 8, 404, text_field("Z", 404, 276, text_field("Y", 404, 20, text_field("X", 404)))}}, 0},
            {"cnc_dscopyfile", [](uint16_t h) { return cnc_dscopyfile(h, kDir, "Y"); }, {{1, 0x20D6, {0, 0, 0}, 8, 512, two}}, 0},
            {"cnc_dsget_req", [](uint16_t h) { return cnc_dsget_req(h, kDir, "Y", 1); }, {{1, 0x20D7, {1, 0, 0}, 8, 512, two}}, 0},
            {"cnc_dsput_req", [](uint16_t h) { return cnc_dsput_req(h, kDir, "Y"); }, {{1, 0x20D8, {0, 0, 0}, 8, 512, two}}, 0},
            {"cnc_dsmget_req", [](uint16_t h) { return cnc_dsmget_req(h, buffer128); }, {{1, 0x20D9, {0, 0, 0}, 4, 128}}, 0},
            {"cnc_dsmput_req", [](uint16_t h) { return cnc_dsmput_req(h, buffer33); }, {{1, 0x20DA, {0, 0, 0}, 4, 33}}, 0},
            {"cnc_dslistget_req", [](uint16_t h) { return cnc_dslistget_req(h, buffer128); }, {{1, 0x20DB, {0, 0, 0}, 4, 128}}, 0},
            {"cnc_dslistput_req", [](uint16_t h) { return cnc_dslistput_req(h, buffer33); }, {{1, 0x20DC, {0, 0, 0}, 4, 33}}, 0},
            {"cnc_dslistdel_req", [](uint16_t h) { return cnc_dslistdel_req(h, buffer33); }, {{1, 0x20DD, {0, 0, 0}, 4, 33}}, 0},
            {"cnc_dsftpstat", [](uint16_t h) { return cnc_dsftpstat(h); }, {{1, 0x20DE, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_dsftpcancel", [](uint16_t h) { return cnc_dsftpcancel(h); }, {{1, 0x20EB, {0, 0, 0}, 0, 0}}, 0},
        });
}

// The backup read from start to end; the first failure is the result.
int16_t read_backup(uint16_t h) {
    int16_t r = cnc_sramgetstart(h, 0);
    if (r != 0) return r;
    uint16_t more = 1;
    for (int i = 0; i < 50 && more != 0; ++i) {
        uint8_t chunk[128];
        uint32_t length = sizeof chunk;
        r = cnc_sramget(h, &more, chunk, &length);
        if (r != 0 && r != -1) return r;
    }
    return cnc_sramgetend(h);
}

std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static uint32_t words[4] = {1, 2, 3, 4};
    static uint8_t bytes[512];
    static uint32_t length;
    static FileSramInfo i1;
    static FileSramInfo2 i2;
    static SramInfo sram;
    static uint16_t word;
    static char out[256];
    static DsDeviceInfo dev;
    static DsListHeader header;
    static DsFileEntry entries[8];
    static uint8_t buffer128[128], buffer33[33];
    return {
        [](uint16_t h) { return cnc_rdtolmmem(h, 2, 7, 0xE00000, 4, words); },
        [](uint16_t h) { return cnc_wrtolmmem(h, 2, 7, 0xE00000, 4, words); },
        [](uint16_t h) { return cnc_rdcncmem(h, 0, 0x1000, 200, bytes); },
        [](uint16_t h) { return cnc_wrcncmem(h, 0, 0x1000, 200, bytes); },
        [](uint16_t h) { return cnc_rdcncmem2(h, 1, 0x1000, 2, words, 1); },
        [](uint16_t h) { return cnc_wrcncmem2(h, 1, 0x1000, 2, words, 0); },
        [](uint16_t h) { return cnc_cexesramsize(h, &length); },
        [](uint16_t h) { length = 100; return cnc_rdcexesram(h, 10, bytes, &length); },
        [](uint16_t h) { length = 100; return cnc_wrcexesram(h, 10, bytes, &length); },
        [](uint16_t h) { return cnc_read_cexeinfo(h, 1, words); },
        [](uint16_t h) { return cnc_rdfsraminfo(h, 24, &i1); },
        [](uint16_t h) { return cnc_rdfsraminfo2(h, 90, &i2); },
        [](uint16_t h) { return cnc_rdfile_sram(h, 24, 1, 300, bytes); },
        [](uint16_t h) { return cnc_wrfile_sram(h, 24, 1, 300, bytes); },
        [](uint16_t h) { return cnc_getsraminfo(h, &sram); },
        read_backup,
        [](uint16_t h) { return cnc_rddsdncfile(h, kDir, &word, out); },
        [](uint16_t h) { return cnc_wrdsdncfile(h, kDir, "Y"); },
        [](uint16_t h) { return cnc_wrdsdncfile2(h, kDir, "Y", 1); },
        [](uint16_t h) { return cnc_rddsdevinfo(h, 0, &dev); },
        [](uint16_t h) { return cnc_rddsdir(h, kDir, &word, out); },
        [](uint16_t h) {
            const DsListRequest r = listing(7);
            return cnc_rddsfile(h, "DATA_SV", &r, &header, entries);
        },
        [](uint16_t h) { return cnc_dsmkdir(h, kDir, "Y"); },
        [](uint16_t h) { return cnc_dsrmdir(h, kDir, "Y"); },
        [](uint16_t h) { return cnc_dsremove(h, kDir, "Y"); },
        [](uint16_t h) {
            const DsListRequest r = listing(7);
            return cnc_dschdir(h, "DTSVR_HOST", "/A", &r, &header, entries);
        },
        [](uint16_t h) { return cnc_dsrename(h, "X", "Y", "Z"); },
        [](uint16_t h) { return cnc_dscopyfile(h, kDir, "Y"); },
        [](uint16_t h) { return cnc_dsget_req(h, kDir, "Y", 0); },
        [](uint16_t h) { return cnc_dsput_req(h, kDir, "Y"); },
        [](uint16_t h) { return cnc_dsmget_req(h, buffer128); },
        [](uint16_t h) { return cnc_dsmput_req(h, buffer33); },
        [](uint16_t h) { return cnc_dslistget_req(h, buffer128); },
        [](uint16_t h) { return cnc_dslistput_req(h, buffer33); },
        [](uint16_t h) { return cnc_dslistdel_req(h, buffer33); },
        [](uint16_t h) { return cnc_dsftpstat(h); },
        [](uint16_t h) { return cnc_dsftpcancel(h); },
    };
}

constexpr size_t kRuns = 37;

class MemorySweep : public MemoryTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MemorySweep, ExportPassesTheLinkFaultSweep) {
    for (int i = 0; i < 7; ++i) mem().listing.push_back({"FILE", 1, 0});
    sim::set_sram_image(node(), std::vector<uint8_t>(300, 0x42), 100);
    cnc_freelibhndl(handle);
    handle = 0;
    const auto runs = export_calls();
    ASSERT_EQ(runs.size(), kRuns);
    const auto& run = runs[GetParam()];
    const uint16_t h = open();
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    testsupport::SweepOptions options;
    options.reset = [this] { node().mailboxes.answer_all(node()); };
    testsupport::link_fault_sweep(*lib, run, options);
}

INSTANTIATE_TEST_SUITE_P(Exports, MemorySweep, ::testing::Range<size_t>(0, kRuns));

}  // namespace
