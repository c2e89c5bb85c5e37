// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/diagnosis/sampling_fixture.h"

namespace {

using samplingtest::SamplingTest;
using samplingtest::streamed;

int16_t with_channels(uint16_t h) {
    static const SamplingChannelSetting ch[2] = {streamed(1, 100), streamed(-1, 50, 1, 2)};
    return cnc_sdsetchnl(h, 2, ch);
}

// Each run leaves the controller as it found it: a stream it opens, it ends.
std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static uint16_t words[16];
    static int32_t count;
    static uint32_t u32v;
    static uint16_t u16v;
    static int16_t status;
    static uint16_t samples[2][400];
    static uint32_t counts[2];
    static SamplingChannelBuffer buffers[2] = {{samples[0], &counts[0]}, {samples[1], &counts[1]}};
    static SamplingInfoRecord info[8];
    static const TraceChannelSetting trace[2] = {{0, 1, 1, 0}, {1, 2, -1, 0}};
    static const uint8_t garvo[2] = {1, 2};
    static GarvoSampleRecord grecs[4];
    static WaveParamRecord wave;
    static WaveParamRecord2 wave2;
    static uint16_t data_room[300];
    static GroupPositionRecord grp[8];
    static GroupAxisInfo axes[8];
    auto* data = reinterpret_cast<WaveDataRecord*>(data_room);
    auto* data2 = reinterpret_cast<WaveDataRecord2*>(data_room);
    auto settings = [](auto& w) {
        std::memset(&w, 0, sizeof w);
        w.wTrigger = 101;
        for (auto& c : w.Channels) c.wKind = 65535;
        w.Channels[0].wKind = 2;
        w.Channels[0].u.iAxisMask = 1;
        w.Channels[8].wKind = 13;
        w.Channels[8].u.sig = {'F', 1, 7};
    };
    return {
        [](uint16_t h) { return with_channels(h); },
        [](uint16_t h) { return cnc_sdclrchnl(h); },
        [](uint16_t h) {
            if (const int16_t r = with_channels(h)) return r;
            const int16_t r = cnc_sdstartsmpl(h, 1, 0, words);
            return r ? r : cnc_sdcancelsmpl(h);
        },
        [](uint16_t h) {
            if (const int16_t r = with_channels(h)) return r;
            const int16_t r = cnc_sdstartsmplb(h, 1, 2, 3, 1, 0);
            return r ? r : cnc_sdcancelsmpl(h);
        },
        [](uint16_t h) {
            const int16_t r = cnc_sdcancelsmpl(h);  // no stream of its own: 13
            return r == 13 ? int16_t{0} : r;
        },
        [](uint16_t h) {
            if (const int16_t r = with_channels(h)) return r;
            if (const int16_t r = cnc_sdstartsmpl(h, 1, 0, words)) return r;
            const int16_t r = cnc_sdreadsmpl(h, &status, 2, buffers);
            return r ? r : cnc_sdcancelsmpl(h);
        },
        [](uint16_t h) {
            const int16_t r = cnc_sdendsmpl(h);  // no stream of its own: 13
            return r == 13 ? int16_t{0} : r;
        },
        [](uint16_t h) { return cnc_sdread1shot(h, words); },
        [](uint16_t h) {
            count = 3;
            return cnc_sdkuvoinfo(h, &count, info);
        },
        [](uint16_t h) { return cnc_sdtsetchnl(h, 2, 100, trace); },
        [](uint16_t h) { return cnc_sdtclrchnl(h); },
        [](uint16_t h) {
            if (const int16_t r = with_channels(h)) return r;
            const int16_t r = cnc_sdtstartsmpl(h, 1, 0);
            return r ? r : cnc_sdtcancelsmpl(h);
        },
        [](uint16_t h) {
            const int16_t r = cnc_sdtcancelsmpl(h);
            return r == 13 ? int16_t{0} : r;
        },
        [](uint16_t h) {
            if (const int16_t r = with_channels(h)) return r;
            if (const int16_t r = cnc_sdtstartsmpl(h, 1, 0)) return r;
            const int16_t r = cnc_sdtreadsmpl(h, &status, 16, buffers);
            return r ? r : cnc_sdtcancelsmpl(h);
        },
        [](uint16_t h) {
            const int16_t r = cnc_sdtendsmpl(h);  // no stream of its own: 13
            return r == 13 ? int16_t{0} : r;
        },
        [](uint16_t h) { return cnc_sdtread1shot(h, words); },
        [](uint16_t h) {
            const int16_t r = cnc_stgarvosmpl(h, 2, garvo);
            return r ? r : cnc_edgarvosmpl(h);
        },
        [](uint16_t h) {
            if (const int16_t r = cnc_stgarvosmpl(h, 2, garvo)) return r;
            u32v = 2;
            const int16_t r = cnc_rdgarvosmpl(h, &u32v, grecs);
            return r ? r : cnc_edgarvosmpl(h);
        },
        [](uint16_t h) { return cnc_edgarvosmpl(h); },
        [](uint16_t h) { return cnc_rdwaveprm(h, &wave); },
        [settings](uint16_t h) {
            settings(wave);
            return cnc_wrwaveprm(h, &wave);
        },
        [](uint16_t h) { return cnc_rdwaveprm2(h, &wave2); },
        [settings](uint16_t h) {
            settings(wave2);
            return cnc_wrwaveprm2(h, &wave2);
        },
        [](uint16_t h) { return cnc_wavestart(h); },
        [](uint16_t h) { return cnc_wavestop(h); },
        [](uint16_t h) { return cnc_wavestat(h, &u16v); },
        [data](uint16_t h) {
            count = 130;
            return cnc_rdwavedata(h, 1, 0, 0, &count, data);
        },
        [](uint16_t h) { return cnc_rdwavecount(h, 3, &u32v); },
        [data2](uint16_t h) {
            count = 130;
            return cnc_rdwavedata2(h, 66, 0, &count, data2);
        },
        [](uint16_t h) {
            const int16_t r = cnc_start_grppos(h);
            return r ? r : cnc_stop_grppos(h);
        },
        [](uint16_t h) {
            if (const int16_t r = cnc_start_grppos(h)) return r;
            u16v = 8;
            const int16_t r = cnc_rd_grppos(h, &u16v, grp);
            return r ? r : cnc_stop_grppos(h);
        },
        [](uint16_t h) {
            const int16_t r = cnc_stop_grppos(h);
            return r == 1 ? int16_t{0} : r;
        },
        [](uint16_t h) { return cnc_start_grppos2(h); },
        [](uint16_t h) {
            if (const int16_t r = cnc_start_grppos2(h)) return r;
            u16v = 5;
            return cnc_rd_grppos2(h, &u16v, grp, 1);
        },
        [](uint16_t h) {
            u16v = 8;
            return cnc_rd_grpaxisinfo(h, &u16v, axes);
        },
    };
}

constexpr size_t kExports = 35;

class SamplingSweep : public SamplingTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(SamplingSweep, ExportPassesTheLinkFaultSweep) {
    start();
    cnc_freelibhndl(handle);
    handle = 0;
    const auto exports = export_calls();
    ASSERT_EQ(exports.size(), kExports);
    const auto& run = exports[GetParam()];
    const uint16_t h = open();
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    testsupport::SweepOptions options;
    options.reset = [this] {
        node().mailboxes.answer_all(node());
        sampling::clear_sampling_lock();
    };
    testsupport::link_fault_sweep(*lib, run, options);
}

INSTANTIATE_TEST_SUITE_P(Exports, SamplingSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
