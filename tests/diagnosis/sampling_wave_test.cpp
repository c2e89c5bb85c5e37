// Waveform diagnosis, garvo sampling and group positions.
#include <gtest/gtest.h>

#include <vector>

#include "tests/diagnosis/sampling_fixture.h"

namespace {

using samplingtest::SamplingTest;

WaveParamRecord empty_settings(uint16_t trigger) {
    WaveParamRecord r{};
    r.wTrigger = trigger;
    for (auto& c : r.Channels) c.wKind = 65535;
    return r;
}

TEST_F(SamplingTest, EveryTriggerCodeReadsBackAsItself) {
    start();
    for (uint16_t code : {0, 1, 2, 3, 10, 11, 12, 13, 20, 100, 101, 102, 103, 111, 112, 113, 120}) {
        WaveParamRecord w = empty_settings(code);
        ASSERT_EQ(cnc_wrwaveprm(handle, &w), 0) << code;
        WaveParamRecord back{};
        ASSERT_EQ(cnc_rdwaveprm(handle, &back), 0);
        EXPECT_EQ(back.wTrigger, code);
    }
    EXPECT_EQ((std::array<uint32_t, 3>{ssim->wave_header[0], ssim->wave_header[1], ssim->wave_header[2]}),
              (std::array<uint32_t, 3>{2, 1, 3}));
    CncDetailError d{};
    for (uint16_t code : {4, 110, 121}) {
        WaveParamRecord w = empty_settings(code);
        clear_log();
        EXPECT_EQ(cnc_wrwaveprm(handle, &w), 5);
        EXPECT_TRUE(log().empty());
        ASSERT_EQ(cnc_getdtailerr(handle, &d), 0);
        EXPECT_EQ(d.wNumber, 1);
        EXPECT_EQ(d.wDataNumber, 65535);
    }
}

TEST_F(SamplingTest, WaveChannelsAreWrittenFromTheirEntries) {
    start();
    WaveParamRecord w = empty_settings(20);
    w.Channels[0].wKind = 9;          // controller kind 8
    w.Channels[0].u.iAxisMask = 4;    // axis 3
    w.Channels[1].wKind = 1;
    w.Channels[1].u.iAxisMask = 0;    // no axis: kind 0
    w.Channels[9].wKind = 13;
    w.Channels[9].u.sig = {'m', 5, 321};
    w.cTriggerLetter = 'n';
    ASSERT_EQ(cnc_wrwaveprm(handle, &w), 0);
    EXPECT_EQ(ssim->wave_channels[0][4], 8u);
    EXPECT_EQ(ssim->wave_channels[0][5], 3u);
    EXPECT_EQ(ssim->wave_channels[1][4], 0u);
    EXPECT_EQ(ssim->wave_channels[1][0], 255u);  // M has no letter toward the controller
    EXPECT_EQ(ssim->wave_channels[1][1], 321u);
    EXPECT_EQ(ssim->wave_header[4], 255u);
    CncDetailError d{};
    struct Bad {
        int entry;
        uint16_t kind;
        uint16_t detail;
    };
    for (const Bad& b : {Bad{2, 3, 2}, Bad{0, 8, 0}, Bad{10, 0, 10}, Bad{8, 1, 8}}) {
        WaveParamRecord bad = empty_settings(0);
        bad.Channels[b.entry].wKind = b.kind;
        bad.Channels[b.entry].u.iAxisMask = 1;
        EXPECT_EQ(cnc_wrwaveprm(handle, &bad), 5);
        ASSERT_EQ(cnc_getdtailerr(handle, &d), 0);
        EXPECT_EQ(d.wNumber, 7);
        EXPECT_EQ(d.wDataNumber, b.detail);
    }
}

TEST_F(SamplingTest, WaveSettingsReadBackInBothForms) {
    start();
    ssim->wave_channels[1][5] = 16;  // axis 16: mask bit 15
    ssim->wave_channels[2][5] = 0;   // axis numbers a mask cannot hold
    ssim->wave_channels[3][5] = 40;
    ssim->wave_channels[3][4] = 11;  // no such controller kind
    ssim->wave_header[8] = 70000;
    WaveParamRecord r{};
    ASSERT_EQ(cnc_rdwaveprm(handle, &r), 0);
    EXPECT_EQ(r.wTrigger, 20);
    EXPECT_EQ(r.cTriggerLetter, 'G');
    EXPECT_EQ(r.wTriggerAddress, 100);
    EXPECT_EQ(r.wSamplingLength, static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(r.Channels[1].u.iAxisMask, -32768);
    EXPECT_EQ(r.Channels[2].u.iAxisMask, 0);
    EXPECT_EQ(r.Channels[3].u.iAxisMask, 0);
    EXPECT_EQ(r.Channels[3].wKind, 65535);
    EXPECT_EQ(r.Channels[5].wKind, 65535);
    EXPECT_EQ(r.Channels[8].wKind, 13);
    EXPECT_EQ(r.Channels[8].u.sig.cLetter, 'X');
    EXPECT_EQ(r.Channels[9].wKind, 65535);
    WaveParamRecord2 r2{};
    ASSERT_EQ(cnc_rdwaveprm2(handle, &r2), 0);
    EXPECT_EQ(r2.iSamplingLength, static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(r2.iSecondValue, 7);
    EXPECT_EQ(r2.Channels[1].u.iAxisMask, -32768);
}

TEST_F(SamplingTest, WaveDataComeInBatchesOf128) {
    start();
    std::vector<uint16_t> room(8 + 310, 0xEEEE);
    auto* rec = reinterpret_cast<WaveDataRecord*>(room.data());
    int32_t count = 300;
    clear_log();
    ASSERT_EQ(cnc_rdwavedata(handle, 1, 0, 0, &count, rec), 0);
    EXPECT_EQ(count, 300);
    std::vector<uint32_t> asked;
    for (const auto& c : log())
        if (c.command == 0x104A) asked.push_back(c.args[2]);
    EXPECT_EQ(asked, (std::vector<uint32_t>{128, 128, 44}));
    EXPECT_EQ(rec->wSamples[299], static_cast<uint16_t>((1u << 16 | 299u) & 0xFFFF));
    EXPECT_EQ(rec->wSamples[300], 0xEEEE);
    EXPECT_EQ(rec->wKind, 1);  // controller kind 2
    EXPECT_EQ(rec->u.axis.wAxis, 2);
    EXPECT_EQ(rec->Stamp.cValues[0], 24);
    // Start 5001 is refused before any request; below 0 by the front.
    uint32_t n = 5;
    clear_log();
    EXPECT_EQ(sampling::read_wave_data_samples(h(), 0, 0, 5001, &n, room.data()), 5);
    EXPECT_TRUE(log().empty());
    count = 5;
    EXPECT_EQ(cnc_rdwavedata(handle, 0, 0, -1, &count, rec), 5);
    EXPECT_EQ(cnc_rdwavedata(handle, 4, 0, 0, &count, rec), 3);
    count = 0;
    EXPECT_EQ(cnc_rdwavedata(handle, 0, 0, 0, &count, rec), 2);
}

TEST_F(SamplingTest, WaveDataEndsOnTheControllersStatus) {
    start();
    std::vector<uint16_t> room(400, 0xEEEE);
    struct Case {
        uint16_t end_status;
        uint32_t start;
        int16_t result;
        uint32_t delivered;
    };
    for (const Case& c : {Case{5, 300, 5, 0}, Case{6, 300, 10, 0}, Case{5, 250, 0, 50}, Case{6, 290, 0, 10}}) {
        ssim->wave_end_status = c.end_status;
        uint32_t n = 100;
        EXPECT_EQ(sampling::read_wave_data_samples(h(), 2, 0, c.start, &n, room.data()), c.result);
        EXPECT_EQ(n, c.delivered);
        n = 100;
        EXPECT_EQ(sampling::read_wave_data2_samples(h(), 2, c.start, &n, room.data()), c.result);
        EXPECT_EQ(n, c.delivered);
    }
    // A controller that answers more than asked fills no more than asked.
    ssim->wave_extra = 20;
    std::fill(room.begin(), room.end(), 0xEEEE);
    uint32_t n = 30;
    ASSERT_EQ(sampling::read_wave_data_samples(h(), 0, 0, 0, &n, room.data()), 0);
    EXPECT_EQ(n, 30u);
    EXPECT_EQ(room[30], 0xEEEE);
}

TEST_F(SamplingTest, SignalChannelsGiveTheirBitAndUnits) {
    start();
    std::vector<uint16_t> room(8 + 20, 0);
    auto* rec = reinterpret_cast<WaveDataRecord*>(room.data());
    int32_t count = 4;
    ASSERT_EQ(cnc_rdwavedata(handle, 9, 0, 0, &count, rec), 0);
    EXPECT_EQ(rec->wKind, 13);
    // Sample i is value start + i: bit 1 set for 2, 3.
    EXPECT_EQ((std::vector<uint16_t>(rec->wSamples, rec->wSamples + 4)), (std::vector<uint16_t>{0, 0, 1, 1}));
    EXPECT_EQ(log().back().args[0], 4u);
    struct Unit {
        uint32_t length;
        uint16_t wave, signal;
    };
    for (const Unit& u : {Unit{10000, 2, 8}, Unit{10001, 4, 8}, Unit{30000, 8, 8}, Unit{40001, 16, 16}}) {
        ssim->wave_header[8] = u.length;
        count = 1;
        ASSERT_EQ(cnc_rdwavedata(handle, 0, 0, 0, &count, rec), 0);
        EXPECT_EQ(rec->wUnit, u.wave) << u.length;
        count = 1;
        ASSERT_EQ(cnc_rdwavedata(handle, 8, 0, 0, &count, rec), 0);
        EXPECT_EQ(rec->wUnit, u.signal) << u.length;
    }
    std::vector<uint16_t> room2(12 + 20, 0);
    auto* rec2 = reinterpret_cast<WaveDataRecord2*>(room2.data());
    count = 4;
    ASSERT_EQ(cnc_rdwavedata2(handle, 65, 0, &count, rec2), 0);
    EXPECT_EQ((std::vector<uint16_t>(rec2->wSamples, rec2->wSamples + 4)), (std::vector<uint16_t>{0, 0, 1, 1}));  // bit 1
    EXPECT_EQ(rec2->Stamp1.cValues[0], 24);
    EXPECT_EQ(rec2->Stamp2.cValues[0], 25);
    for (int16_t bad : {48, 63, 96, 127, 132, -1}) EXPECT_EQ(cnc_rdwavedata2(handle, bad, 0, &count, rec2), 3) << bad;
    uint32_t n = 0;
    EXPECT_EQ(cnc_rdwavecount(handle, 130, &n), 0);
    EXPECT_EQ(n, 430u);
    EXPECT_EQ(cnc_rdwavecount(handle, 100, &n), 3);
}

TEST_F(SamplingTest, GarvoRecordsFillTheirChannelsOnly) {
    start();
    const uint8_t channels[3] = {4, 5, 6};
    ssim->garvo_records = 1;
    ASSERT_EQ(cnc_stgarvosmpl(handle, 3, channels), 0);
    GarvoSampleRecord recs[5];
    std::memset(recs, 0xEE, sizeof recs);
    uint32_t count = 5;
    ASSERT_EQ(cnc_rdgarvosmpl(handle, &count, recs), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(recs[0].wHeader[0], 1);
    EXPECT_EQ(recs[0].wHeader[1], 0xA5A5);
    EXPECT_EQ(recs[0].wChannel[2], 0x0600);
    EXPECT_EQ(recs[0].wChannel[3], 0xEEEE);
    EXPECT_EQ(recs[1].wHeader[0], 0xEEEE);
    const int stops = ssim->garvo_stops;
    ASSERT_EQ(cnc_edgarvosmpl(handle), 0);
    EXPECT_EQ(ssim->garvo_stops, stops + 1);
    // More channels than a record holds are refused before anything is sent.
    const uint8_t seven[7] = {};
    clear_log();
    EXPECT_EQ(cnc_stgarvosmpl(handle, 7, seven), 3);
    EXPECT_TRUE(log().empty());
}

// A record taken together with the ring's flag 0x10 is counted with the 10.
TEST_F(SamplingTest, GarvoRecordsTakenWithAnEndStateAreCounted) {
    start();
    const uint8_t channels[2] = {1, 2};
    ssim->garvo_records = 3;
    ssim->garvo_flags = 0x30;
    ASSERT_EQ(cnc_stgarvosmpl(handle, 2, channels), 0);
    GarvoSampleRecord recs[3]{};
    uint32_t count = 3;
    EXPECT_EQ(cnc_rdgarvosmpl(handle, &count, recs), 10);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(recs[0].wHeader[0], 1);
    EXPECT_EQ(cnc_edgarvosmpl(handle), 0);
}

// Only the owner (or anybody while nobody holds the stream) stops the
// controller's garvo sampling.
TEST_F(SamplingTest, GarvoStartOrEndFromAnotherHandleChangesNothing) {
    start();
    const uint8_t channels[2] = {1, 2};
    ASSERT_EQ(cnc_stgarvosmpl(handle, 2, channels), 0);
    const uint16_t other = second();
    const int stops = ssim->garvo_stops;
    EXPECT_EQ(cnc_edgarvosmpl(other), 1);
    EXPECT_EQ(ssim->garvo_stops, stops);
    // Another handle's start stores and sends nothing.
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    clear_log();
    EXPECT_EQ(cnc_stgarvosmpl(other, 6, six), 1);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(h()->pNodeContext->wGarvoChannelCount, 2);
    EXPECT_EQ(ssim->garvo_stops, stops);
    uint32_t count = 1;
    GarvoSampleRecord rec{};
    EXPECT_EQ(cnc_rdgarvosmpl(other, &count, &rec), 1);
    EXPECT_EQ(cnc_edgarvosmpl(handle), 0);
    EXPECT_EQ(ssim->garvo_stops, stops + 1);
    EXPECT_EQ(cnc_edgarvosmpl(other), 0);
    EXPECT_EQ(ssim->garvo_stops, stops + 2);
}

TEST_F(SamplingTest, StreamedGroupPositionsAreBoundedByAxesAndData) {
    start(5);
    struct Case {
        uint32_t snapshots, tail;
        uint16_t asked, got;
    };
    for (const Case& c : {Case{1, 0, 100, 5}, Case{1, 0, 2, 2}, Case{0, 50, 10, 2}}) {
        ssim->grp_snapshots = c.snapshots;
        ssim->grp_tail_bytes = c.tail;
        ASSERT_EQ(cnc_start_grppos(handle), 0);
        GroupPositionRecord recs[8];
        std::memset(recs, 0xEE, sizeof recs);
        uint16_t count = c.asked;
        ASSERT_EQ(cnc_rd_grppos(handle, &count, recs), 0);
        EXPECT_EQ(count, c.got);
        if (c.snapshots) {
            EXPECT_EQ(recs[1].iValues[3], 14);
            EXPECT_EQ(recs[1].wWord, 101);
            EXPECT_EQ(recs[1].cByte, 0xEE);  // left as it was
            EXPECT_EQ(recs[1].cLast, 255);
            EXPECT_EQ(recs[0].cLast, 0);
        }
        EXPECT_EQ(recs[c.got].iValues[0], static_cast<int32_t>(0xEEEEEEEE));
        EXPECT_EQ(cnc_stop_grppos(handle), 0);
    }
    ASSERT_EQ(cnc_start_grppos(handle), 0);
    uint16_t count = 5;
    GroupPositionRecord recs[5];
    EXPECT_EQ(cnc_rd_grppos(second(), &count, recs), 1);
    EXPECT_EQ(cnc_stop_grppos(extra.back()), 1);
    EXPECT_EQ(cnc_stop_grppos(handle), 0);
}

TEST_F(SamplingTest, CapturedGroupsReadByKind) {
    start(5);
    GroupPositionRecord recs[5];
    uint16_t count = 5;
    EXPECT_EQ(cnc_rd_grppos2(handle, &count, recs, 0), -7);  // nothing captured
    ASSERT_EQ(cnc_start_grppos2(handle), 0);
    count = 5;
    ASSERT_EQ(cnc_rd_grppos2(handle, &count, recs, 1), 0);
    EXPECT_EQ(recs[2].iValues[0], 304);
    EXPECT_EQ(recs[2].iValues[1], 305);
    EXPECT_EQ(recs[2].iValues[2], 304);
    EXPECT_EQ(recs[2].iValues[3], 305);
    EXPECT_EQ(recs[2].cLast, 0);
    count = 100;
    ASSERT_EQ(cnc_rd_grppos2(handle, &count, recs, 0), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(recs[4].iValues[3], 503);
    EXPECT_EQ(recs[4].wWord, 0x704);
    EXPECT_EQ(cnc_rd_grppos2(handle, &count, recs, 0), -7);  // taken
    EXPECT_EQ(cnc_rd_grppos2(handle, &count, recs, 3), -7);
}

TEST_F(SamplingTest, AxisInfoFillsTheAxesAsked) {
    start(5);
    GroupAxisInfo info[5];
    std::memset(info, 0xEE, sizeof info);
    uint16_t count = 3;
    ASSERT_EQ(cnc_rd_grpaxisinfo(handle, &count, info), 0);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info[i].wPath, 1);
        EXPECT_EQ(info[i].wGroup, i % 3 + 1);
    }
    EXPECT_EQ(info[3].wPath, 0xEEEE);
}

}  // namespace
