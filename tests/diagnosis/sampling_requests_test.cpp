// The request of each export of the family, and its capability row.
#include <gtest/gtest.h>

#include "tests/diagnosis/sampling_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using samplingtest::be32;
using samplingtest::SamplingTest;
using samplingtest::streamed;
using testsupport::ExpectedRequest;

// Runs the sampling exports against the simulated controller and compares the requests each one
// sends, and the value it returns, with a table; a second test hands the same exports to the
// capability check. The calls in the request table share one handle and several static buffers, so
// state carries over from one entry to later ones. An entry that needs a channel set-up or an open
// sampling stream therefore makes it itself, empties the request log where that preparation is not
// to be compared, and cancels the stream before it returns.
TEST_F(SamplingTest, EachExportSendsItsRequest) {
    start();
    // Static, so that closures without captures can name these. The second setting has a negative
    // axis and a negative last field, which go out sign-extended: -1 as 0xFFFFFFFF and -3 as
    // 0xFFFFFFFD. The third field of a setting is not among its five payload words.
    static SamplingChannelSetting ch[2] = {streamed(1, 100), {2, -1, 0, 50, 0x0001, -3}};
    static TraceChannelSetting trace[1] = {{0, 1, 1, 2}};
    static uint16_t words[16];
    static int32_t count;
    static SamplingInfoRecord info[8];
    static const uint8_t garvo[3] = {1, 2, 3};
    static WaveParamRecord wave;
    static WaveDataRecord* data = reinterpret_cast<WaveDataRecord*>(new uint16_t[400]);
    static WaveDataRecord2* data2 = reinterpret_cast<WaveDataRecord2*>(new uint16_t[400]);
    static uint32_t u32v;
    sim::MailboxEngine& mb = node().mailboxes;
    // A start gives the controller the handle's own set-up again first.
    const ExpectedRequest resent{1, 0x2092, {0, 0, 0}, 1, 5, be32({1, 1, 100, 0x0400, 7})};
    // Gives the handle a one-channel set-up, without which a start returns 5, then empties the log
    // so that only the requests of the call under test are compared. The count of 1 takes ch[0]
    // alone, which is why a start re-sends just the five words in resent.
    auto fresh = [&mb](uint16_t hd) {
        cnc_sdsetchnl(hd, 1, ch);
        mb.clear_request_log();
    };
    std::memset(&wave, 0, sizeof wave);
    wave.wTrigger = 20;
    wave.cTriggerLetter = 'G';
    for (auto& c : wave.Channels) c.wKind = 65535;
    wave.Channels[0] = {0, 0, {}};
    wave.Channels[0].u.iAxisMask = 2;
    // The trace setting's fourth field goes in from bit 12 up: 2 gives 0x2C00, and the largest
    // accepted value, 15, would give 0xFC00.
    const uint32_t trace_flags = 0x0C00 | (2u << 12);
    // Each entry gives the export's name, a call of it, the requests expected from that call and
    // the value it must return. An empty list means that nothing may be sent: cnc_sdcancelsmpl on
    // a handle without a stream returns 13 without a request.
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_sdsetchnl", [](uint16_t hd) { return cnc_sdsetchnl(hd, 2, ch); },
             {{1, 0x2092, {0, 0, 0}, 1, 10, be32({1, 1, 100, 0x0400, 7, 2, 0xFFFFFFFF, 50, 1, 0xFFFFFFFD})}}, 0},
            {"cnc_sdclrchnl", [](uint16_t hd) { return cnc_sdclrchnl(hd); }, {{1, 0x2093, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_sdstartsmpl",
             [&](uint16_t hd) {
                 fresh(hd);
                 // The result is kept across the cancel, so the entry reports the start's value.
                 // Without the cancel the stream would stay open, and the later cnc_sdcancelsmpl
                 // entry would not get its 13. The cancel adds no request to the expected list.
                 const int16_t r = cnc_sdstartsmpl(hd, 1, 0x55, words);
                 cnc_sdcancelsmpl(hd);
                 return r;
             },
             {resent, {2, 0x005C, {0, 0, 0}, 1, 2, be32({1, 0x55})}}, 0},
            {"cnc_sdstartsmplb",
             [&](uint16_t hd) {
                 fresh(hd);
                 // -2, 7 and 3 become the request's three arguments, with -2 sign-extended to
                 // 0xFFFFFFFE; 1 and 9 are the two payload words. The plain start leaves those
                 // arguments at zero.
                 const int16_t r = cnc_sdstartsmplb(hd, -2, 7, 3, 1, 9);
                 cnc_sdcancelsmpl(hd);
                 return r;
             },
             {resent, {2, 0x005C, {0xFFFFFFFE, 7, 3}, 1, 2, be32({1, 9})}}, 0},
            {"cnc_sdcancelsmpl", [](uint16_t hd) { return cnc_sdcancelsmpl(hd); }, {}, 13},  // no stream of its own
            {"cnc_sdendsmpl", [](uint16_t hd) { return cnc_sdendsmpl(hd); }, {}, 13},  // no stream of its own
            {"cnc_sdread1shot", [](uint16_t hd) { return cnc_sdread1shot(hd, words); }, {{0, 0x10D1, {0, 0, 0}, 0, 0}},
             0},
            {"cnc_sdkuvoinfo",
             [](uint16_t hd) {
                 count = 3;
                 return cnc_sdkuvoinfo(hd, &count, info);
             },
             {{1, 0x2174, {3, 0, 0}, 0, 0}}, 0},
            {"cnc_sdtsetchnl", [](uint16_t hd) { return cnc_sdtsetchnl(hd, 1, -1, trace); },
             {{1, 0x2092, {0, 0, 0}, 1, 5, be32({1, 1, 0xFFFFFFFF, trace_flags, 0xFFFFFFFB})}}, 0},
            {"cnc_stgarvosmpl",
             [](uint16_t hd) {
                 // The end runs inside this call, so its stop 0x2106 closes the expected list,
                 // after 0x2105 with its count of three bytes and the stream's 0x006C. The next
                 // entry shows that the stop is sent even with no run.
                 const int16_t r = cnc_stgarvosmpl(hd, 3, garvo);
                 cnc_edgarvosmpl(hd);
                 return r;
             },
             {{1, 0x2105, {0, 0, 0}, 4, 3}, {2, 0x006C, {0, 0, 0}, 0, 0}, {1, 0x2106, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_edgarvosmpl", [](uint16_t hd) { return cnc_edgarvosmpl(hd); }, {{1, 0x2106, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_rdwaveprm", [](uint16_t hd) { return cnc_rdwaveprm(hd, &wave); },
             {{0, 0x1040, {0, 0, 0}, 6, 0}, {0, 0x1041, {0, 3, 0}, 6, 0}}, 0},
            {"cnc_wrwaveprm",
             [](uint16_t hd) {
                 // The read above stores into the same record, so the kinds, trigger and axis mask
                 // are set again here. Other fields keep what the read left, such as the length
                 // 5000 in the first payload, so this entry must follow cnc_rdwaveprm. Channels of
                 // kind 65535 are passed over: channel 0 alone gives the 0x1041 and 0x203E pair.
                 for (auto& c : wave.Channels) c.wKind = 65535;
                 wave.wTrigger = 20;
                 wave.Channels[0].wKind = 1;
                 wave.Channels[0].u.iAxisMask = 2;
                 return cnc_wrwaveprm(hd, &wave);
             },
             {{1, 0x203D, {0, 0, 0}, 6, 3, be32({1, 1, 3, 0, 'G', 100, 2, 0, 5000, 7, 0, 0})},
              {0, 0x1041, {0, 0, 0}, 6, 0},
              {1, 0x203E, {0, 0, 0}, 6, 2, be32({'X', 10, 0, 0, 2, 2, 0, 0})}},
             0},
            {"cnc_wavestart", [](uint16_t hd) { return cnc_wavestart(hd); }, {{1, 0x203F, {1, 0, 0}, 0, 0}}, 0},
            {"cnc_wavestop", [](uint16_t hd) { return cnc_wavestop(hd); }, {{1, 0x203F, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_wavestat", [](uint16_t hd) { return cnc_wavestat(hd, words); }, {{0, 0x0050, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_rdwavedata",
             [](uint16_t hd) {
                 count = 10;
                 return cnc_rdwavedata(hd, 1, 0, 4, &count, data);
             },
             {{0, 0x1040, {0, 0, 0}, 6, 0},
              {0, 0x1049, {0, 0, 0}, 0, 0},
              {0, 0x1041, {1, 1, 0}, 6, 0},
              {0, 0x104A, {1, 4, 10}, 0, 0}},
             0},
            {"cnc_rdwavecount", [](uint16_t hd) { return cnc_rdwavecount(hd, 70, &u32v); },
             {{0, 0x10A5, {70, 0, 0}, 0, 0}}, 0},
            {"cnc_rdwavedata2",
             [](uint16_t hd) {
                 count = 10;
                 return cnc_rdwavedata2(hd, 64, 2, &count, data2);
             },
             {{0, 0x1049, {0, 0, 0}, 0, 0}, {0, 0x1049, {1, 0, 0}, 0, 0}, {0, 0x10A6, {64, 2, 10}, 0, 0}}, 0},
            {"cnc_start_grppos",
             [](uint16_t hd) {
                 // Stopped again so that the cnc_stop_grppos entry further down finds nothing
                 // running and returns 1. The stop sends no request, so 0x005E stands alone.
                 const int16_t r = cnc_start_grppos(hd);
                 cnc_stop_grppos(hd);
                 return r;
             },
             {{0, 0x005E, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_start_grppos2", [](uint16_t hd) { return cnc_start_grppos2(hd); }, {{0, 0x0075, {0, 0, 0}, 0, 0}},
             0},
            // The stream readers and ends send no request; the other forms
            // send their counterparts'.
            {"cnc_sdreadsmpl",
             [&](uint16_t hd) {
                 fresh(hd);
                 cnc_sdstartsmpl(hd, 1, 0, words);
                 // Drops the set-up and start requests, so the empty expected list covers the read
                 // and the cancel after it.
                 mb.clear_request_log();
                 // ch[0] ends at 100 samples, so this holds everything the channel can deliver.
                 // One buffer is enough, since a read fills only the channels of the handle's
                 // set-up and fresh makes one.
                 static uint16_t s[100];
                 static uint32_t n;
                 static SamplingChannelBuffer b[1] = {{s, &n}};
                 static int16_t st;
                 const int16_t r = cnc_sdreadsmpl(hd, &st, 1, b);
                 cnc_sdcancelsmpl(hd);
                 return r;
             },
             {}, 0},
            {"cnc_sdtreadsmpl",
             [&](uint16_t hd) {
                 fresh(hd);
                 cnc_sdtstartsmpl(hd, 1, 0);
                 mb.clear_request_log();
                 static uint16_t s[100];
                 static uint32_t n;
                 static SamplingChannelBuffer b[1] = {{s, &n}};
                 static int16_t st;
                 // The trace read is given 8 because it refuses 7 with 3.
                 const int16_t r = cnc_sdtreadsmpl(hd, &st, 8, b);
                 cnc_sdtcancelsmpl(hd);
                 return r;
             },
             {}, 0},
            {"cnc_sdtclrchnl", [](uint16_t hd) { return cnc_sdtclrchnl(hd); }, {{1, 0x2093, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_sdtstartsmpl",
             [&](uint16_t hd) {
                 fresh(hd);
                 const int16_t r = cnc_sdtstartsmpl(hd, 1, 3);
                 cnc_sdtcancelsmpl(hd);
                 return r;
             },
             {resent, {2, 0x005C, {0, 0, 0}, 1, 2, be32({1, 3})}}, 0},
            {"cnc_sdtcancelsmpl", [](uint16_t hd) { return cnc_sdtcancelsmpl(hd); }, {}, 13},
            {"cnc_sdtendsmpl", [](uint16_t hd) { return cnc_sdtendsmpl(hd); }, {}, 13},  // no stream of its own
            {"cnc_sdtread1shot", [](uint16_t hd) { return cnc_sdtread1shot(hd, words); },
             {{0, 0x10D1, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_rdgarvosmpl",
             [&](uint16_t hd) {
                 // The start's requests are dropped below and the read sends nothing, so the one
                 // expected request is the stop from cnc_edgarvosmpl.
                 cnc_stgarvosmpl(hd, 3, garvo);
                 mb.clear_request_log();
                 static GarvoSampleRecord g[2];
                 u32v = 2;
                 const int16_t r = cnc_rdgarvosmpl(hd, &u32v, g);
                 cnc_edgarvosmpl(hd);
                 return r;
             },
             {{1, 0x2106, {0, 0, 0}, 0, 0}}, 0},
            {"cnc_rdwaveprm2",
             [](uint16_t hd) {
                 static WaveParamRecord2 w2;
                 return cnc_rdwaveprm2(hd, &w2);
             },
             {{0, 0x1040, {0, 0, 0}, 6, 0}, {0, 0x1041, {0, 3, 0}, 6, 0}}, 0},
            {"cnc_wrwaveprm2",
             [](uint16_t hd) {
                 static WaveParamRecord2 w2;
                 // Starts from zeros, unlike the cnc_wrwaveprm entry, so nothing from an earlier
                 // read reaches the payload. The length 70000 set below does not fit in 16 bits
                 // and shows that it travels as a full 32-bit word.
                 std::memset(&w2, 0, sizeof w2);
                 w2.wTrigger = 0;
                 for (auto& c : w2.Channels) c.wKind = 65535;
                 // Channel index 9 goes out as 1 in both 0x1041 and 0x203E. Its signal {'y', 4,
                 // 12} is sent with the letter in upper case and the numbers swapped, as 'Y', 12,
                 // 4.
                 w2.Channels[9].wKind = 13;
                 w2.Channels[9].u.sig = {'y', 4, 12};
                 w2.iSamplingLength = 70000;
                 return cnc_wrwaveprm2(hd, &w2);
             },
             {{1, 0x203D, {0, 0, 0}, 6, 3, be32({0, 1, 3, 0, 0, 0, 0, 0, 70000, 0, 0, 0})},
              {0, 0x1041, {1, 1, 0}, 6, 0},
              {1, 0x203E, {1, 1, 0}, 6, 2, be32({'Y', 12, 4, 0, 2, 2, 0, 0})}},
             0},
            {"cnc_rd_grppos",
             [&](uint16_t hd) {
                 // The start's 0x005E request is dropped from the log, so the empty list says that
                 // the read and the stop send nothing.
                 cnc_start_grppos(hd);
                 mb.clear_request_log();
                 static GroupPositionRecord g[8];
                 static uint16_t n = 8;
                 const int16_t r = cnc_rd_grppos(hd, &n, g);
                 cnc_stop_grppos(hd);
                 return r;
             },
             {}, 0},
            {"cnc_stop_grppos", [](uint16_t hd) { return cnc_stop_grppos(hd); }, {}, 1},
            {"cnc_rd_grppos2",
             [](uint16_t hd) {
                 static GroupPositionRecord g[8];
                 static uint16_t n = 5;
                 return cnc_rd_grppos2(hd, &n, g, 2);
             },
             {}, 0},
            {"cnc_rd_grpaxisinfo",
             [](uint16_t hd) {
                 static GroupAxisInfo g[8];
                 static uint16_t n = 8;
                 return cnc_rd_grpaxisinfo(hd, &n, g);
             },
             {}, 0},
        });
}

// Takes the same 35 exports as the request test, so a new export needs an entry in both lists. The
// arguments are null pointers and small constants, with no set-up or stream prepared for the calls
// to work on.
TEST_F(SamplingTest, CapabilityRowsSayWhichExportsNeedTheExtendedFunctions) {
    start();
    testsupport::expect_capability_rows(
        ctrl(), handle, "sampling",
        {
            {"cnc_sdsetchnl", [](uint16_t hd) { return cnc_sdsetchnl(hd, 1, nullptr); }},
            {"cnc_sdclrchnl", [](uint16_t hd) { return cnc_sdclrchnl(hd); }},
            {"cnc_sdstartsmpl", [](uint16_t hd) { return cnc_sdstartsmpl(hd, 1, 0, nullptr); }},
            {"cnc_sdstartsmplb", [](uint16_t hd) { return cnc_sdstartsmplb(hd, 0, 0, 0, 1, 0); }},
            {"cnc_sdcancelsmpl", [](uint16_t hd) { return cnc_sdcancelsmpl(hd); }},
            {"cnc_sdreadsmpl", [](uint16_t hd) { return cnc_sdreadsmpl(hd, nullptr, 1, nullptr); }},
            {"cnc_sdendsmpl", [](uint16_t hd) { return cnc_sdendsmpl(hd); }},
            {"cnc_sdread1shot", [](uint16_t hd) { return cnc_sdread1shot(hd, nullptr); }},
            {"cnc_sdkuvoinfo", [](uint16_t hd) { return cnc_sdkuvoinfo(hd, nullptr, nullptr); }},
            {"cnc_sdtsetchnl", [](uint16_t hd) { return cnc_sdtsetchnl(hd, 1, -1, nullptr); }},
            {"cnc_sdtclrchnl", [](uint16_t hd) { return cnc_sdtclrchnl(hd); }},
            {"cnc_sdtstartsmpl", [](uint16_t hd) { return cnc_sdtstartsmpl(hd, 1, 0); }},
            {"cnc_sdtcancelsmpl", [](uint16_t hd) { return cnc_sdtcancelsmpl(hd); }},
            {"cnc_sdtreadsmpl", [](uint16_t hd) { return cnc_sdtreadsmpl(hd, nullptr, 8, nullptr); }},
            {"cnc_sdtendsmpl", [](uint16_t hd) { return cnc_sdtendsmpl(hd); }},
            {"cnc_sdtread1shot", [](uint16_t hd) { return cnc_sdtread1shot(hd, nullptr); }},
            {"cnc_stgarvosmpl", [](uint16_t hd) { return cnc_stgarvosmpl(hd, 1, nullptr); }},
            {"cnc_rdgarvosmpl", [](uint16_t hd) { return cnc_rdgarvosmpl(hd, nullptr, nullptr); }},
            {"cnc_edgarvosmpl", [](uint16_t hd) { return cnc_edgarvosmpl(hd); }},
            {"cnc_rdwaveprm", [](uint16_t hd) { return cnc_rdwaveprm(hd, nullptr); }},
            {"cnc_wrwaveprm", [](uint16_t hd) { return cnc_wrwaveprm(hd, nullptr); }},
            {"cnc_rdwaveprm2", [](uint16_t hd) { return cnc_rdwaveprm2(hd, nullptr); }},
            {"cnc_wrwaveprm2", [](uint16_t hd) { return cnc_wrwaveprm2(hd, nullptr); }},
            {"cnc_wavestart", [](uint16_t hd) { return cnc_wavestart(hd); }},
            {"cnc_wavestop", [](uint16_t hd) { return cnc_wavestop(hd); }},
            {"cnc_wavestat", [](uint16_t hd) { return cnc_wavestat(hd, nullptr); }},
            {"cnc_rdwavedata", [](uint16_t hd) { return cnc_rdwavedata(hd, 0, 0, 0, nullptr, nullptr); }},
            {"cnc_rdwavecount", [](uint16_t hd) { return cnc_rdwavecount(hd, 0, nullptr); }},
            {"cnc_rdwavedata2", [](uint16_t hd) { return cnc_rdwavedata2(hd, 0, 0, nullptr, nullptr); }},
            {"cnc_start_grppos", [](uint16_t hd) { return cnc_start_grppos(hd); }},
            {"cnc_rd_grppos", [](uint16_t hd) { return cnc_rd_grppos(hd, nullptr, nullptr); }},
            {"cnc_stop_grppos", [](uint16_t hd) { return cnc_stop_grppos(hd); }},
            {"cnc_start_grppos2", [](uint16_t hd) { return cnc_start_grppos2(hd); }},
            {"cnc_rd_grppos2", [](uint16_t hd) { return cnc_rd_grppos2(hd, nullptr, nullptr, 0); }},
            {"cnc_rd_grpaxisinfo", [](uint16_t hd) { return cnc_rd_grpaxisinfo(hd, nullptr, nullptr); }},
        });
}

}  // namespace
