// Servo-data sampling and the trace channels: set-ups, the frames of the
// stream, the owner of the stream and the process-wide one-shot lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/frame/session.h"
#include "src/sampling/sampling_stream.h"
#include "tests/diagnosis/sampling_fixture.h"

namespace {

using samplingtest::SamplingTest;
using samplingtest::streamed;

struct ChannelBuffers {
    std::vector<std::vector<uint16_t>> samples = std::vector<std::vector<uint16_t>>(8, std::vector<uint16_t>(2000, 0xEEEE));
    uint32_t counts[8] = {};
    SamplingChannelBuffer buffers[8];
    ChannelBuffers() {
        for (int c = 0; c < 8; ++c) buffers[c] = {samples[c].data(), &counts[c]};
    }
};

TEST_F(SamplingTest, SetupsOutsideOneToEightChangeNothing) {
    start();
    const SamplingChannelSetting one[1] = {streamed(1, 100)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, one), 0);
    const SamplingChannelTable before = table();
    SamplingChannelSetting nine[9];
    for (auto& c : nine) c = streamed(1, 5);
    for (int16_t count : {0, 9}) {
        clear_log();
        EXPECT_EQ(cnc_sdsetchnl(handle, count, nine), 3) << count;
        EXPECT_EQ(sampling::set_sampling_channels(h(), static_cast<uint16_t>(count), nullptr), 3);
        EXPECT_TRUE(log().empty());
        EXPECT_EQ(std::memcmp(&before, &table(), sizeof before), 0);
        EXPECT_EQ(h()->wSamplingChannelCount, 1);
    }
}

TEST_F(SamplingTest, MultiplesFollowTheSourceAndRate) {
    start();
    struct Case {
        int16_t source;
        uint16_t mode;
        uint16_t multiple;
    };
    const Case cases[] = {{3, 0x0402, 40}, {0, 0x0404, 160}, {2, 0x0407, 10}, {-20, 0x0401, 20},
                          {-20, 0x0402, 10}, {-60, 0x0404, 1}, {-127, 0x0402, 1}, {1, 0x0002, 0}};
    for (const Case& c : cases) {
        const sampling::SamplingChannelRecord rec{1, c.source, 1005, c.mode, 0};
        ASSERT_EQ(sampling::set_sampling_channels(h(), 1, &rec), 0);
        EXPECT_EQ(table().Entries[0].wMultiple, c.multiple) << c.source << " " << c.mode;
        EXPECT_EQ(table().wFrameSum, c.multiple);
        EXPECT_EQ(table().Entries[0].dwSampleLimit, c.multiple ? 1005u : 0u);
        EXPECT_EQ(table().Entries[0].dwRemainder, c.multiple ? 1005u % c.multiple : 0u);
    }
    // The triggered set-up counts its trigger channel like an axis.
    const sampling::SamplingChannelRecord trig{1, -127, 1005, 0x0402, 0};
    const sampling::SamplingTriggerRecord none[16] = {};
    ASSERT_EQ(sampling::set_sampling_channels_trigger(h(), 1, &trig, none), 0);
    EXPECT_EQ(table().Entries[0].wMultiple, 40);
}

TEST_F(SamplingTest, TriggeredSetupSendsTheTriggerListUpToItsEnd) {
    start();
    const sampling::SamplingChannelRecord two[2] = {{1, -127, 100, 0x0400, 0}, {2, -127, 100, 0x0400, 0}};
    clear_log();
    EXPECT_EQ(sampling::set_sampling_channels_trigger(h(), 2, two, nullptr), 5);
    EXPECT_TRUE(log().empty());
    sampling::SamplingTriggerRecord triggers[16];
    for (int i = 0; i < 16; ++i) triggers[i] = {static_cast<int16_t>(i + 1), -1, 200, 300};
    for (int first_empty : {2, 16}) {
        if (first_empty < 16) triggers[first_empty].wFirst = 0;
        clear_log();
        ASSERT_EQ(sampling::set_sampling_channels_trigger(h(), 1, two, triggers), 0);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].command, 0x21A9);
        EXPECT_EQ(log()[0].args[0], 1u);
        EXPECT_EQ(log()[0].args[1], static_cast<uint32_t>(first_empty));
        EXPECT_EQ(log()[0].count, 5 + 4 * first_empty);
        ASSERT_EQ(ssim->trigger_words.size(), 4u * first_empty);
        EXPECT_EQ(ssim->trigger_words[1], 0xFFFFFFFFu);  // second field sign-extended
        EXPECT_EQ(ssim->trigger_words[2], 200u);
        if (first_empty < 16) triggers[first_empty].wFirst = static_cast<int16_t>(first_empty + 1);
    }
}

// Parameter 9800 = 0 gives multiples of 0 and frames larger than the
// gathering buffer cannot be read: both set-ups are refused and no start
// follows them. An unreadable 9800 after the controller took the channels
// leaves no frame sum either.
TEST_F(SamplingTest, SetupsWhoseFramesCannotBeReadAreRefused) {
    start(5, 0);
    const SamplingChannelSetting one[1] = {streamed(1, 100)};
    uint16_t multiples[8];
    EXPECT_EQ(cnc_sdsetchnl(handle, 1, one), 5);
    EXPECT_EQ(table().wFrameSum, 0);
    EXPECT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 5);

    start(5, 255);
    SamplingChannelSetting big[8];
    for (auto& c : big) c = streamed(1, 100, 4);  // 16 x 255 each
    EXPECT_EQ(cnc_sdsetchnl(handle, 8, big), 5);
    EXPECT_EQ(table().wFrameSum, 0);
    EXPECT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 5);
    // 1024 samples a frame still fit.
    big[0] = streamed(1, 100, 2);
    EXPECT_EQ(cnc_sdsetchnl(handle, 1, big), 0);  // 4 x 255 = 1020
    EXPECT_EQ(table().wFrameSum, 1020);

    start(5, 10, 0x80, false);
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, one), -7);
    EXPECT_EQ(table().wFrameSum, 0);
    EXPECT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 5);
}

TEST_F(SamplingTest, ChannelsTakeTheirMultipleUntilTheirLimit) {
    start(5, 4);
    ssim->frames = 5;
    const SamplingChannelSetting ch[3] = {streamed(1, 10, 0, 1), {2, 2, 0, 99, 0x0000, 5}, streamed(-1, 0xFFFFFFFF, 1, 3)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 3, ch), 0);
    uint16_t multiples[8] = {};
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    EXPECT_EQ(multiples[0], 4);
    EXPECT_EQ(multiples[1], 0);
    EXPECT_EQ(multiples[2], 8);
    ChannelBuffers b;
    int16_t status = 0;
    std::vector<uint32_t> got;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(cnc_sdreadsmpl(handle, &status, 1, b.buffers), 0);
        EXPECT_EQ(status, 1);
        got.push_back(b.counts[0]);
        EXPECT_EQ(b.counts[1], 0u);
        EXPECT_EQ(b.counts[2], 8u);
    }
    EXPECT_EQ(got, (std::vector<uint32_t>{4, 4, 2, 0}));
    EXPECT_EQ(table().DeliveredCounts[0], 10u);
    // Channel 0 holds its ten samples (first call's buffer was rewritten from
    // its start each call, so look at the delivered values of the last run).
    EXPECT_EQ(b.samples[1][0], 0xEEEE);  // a channel without frames is not written
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
}

TEST_F(SamplingTest, AShortLastFrameIsPaddedAfterEachRemainder) {
    start();
    ssim->frames = 2;
    ssim->short_bytes = 10;  // five samples of the third frame
    const sampling::SamplingChannelRecord rec{1, 3, 1005, 0x0402, 0};
    ASSERT_EQ(sampling::set_sampling_channels(h(), 1, &rec), 0);
    ASSERT_EQ(table().Entries[0].dwRemainder, 5u);
    uint32_t pairs[16];
    const uint32_t word = 0;
    ASSERT_EQ(sampling::start_sampling(h(), 1, &word, pairs), 0);
    EXPECT_EQ(pairs[0], 1005u);
    EXPECT_EQ(pairs[1], 40u);
    std::vector<uint16_t> out(3 * 41 + 8, 0xEEEE);
    uint16_t state = 9, read = 0;
    uint32_t count = 3;
    ASSERT_EQ(sampling::read_sampling_data(h(), &state, &count, &read, out.data(), 3 * 41), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(read, 3);
    EXPECT_EQ(count, 3u * 41u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(out[41 * f], 40);
    for (uint32_t s = 0; s < 40; ++s) {
        EXPECT_EQ(out[1 + s], sim::sampling_sample(0, s));
        EXPECT_EQ(out[42 + s], sim::sampling_sample(0, 40 + s));
        EXPECT_EQ(out[83 + s], s < 5 ? sim::sampling_sample(0, 80 + s) : 0) << s;
    }
    EXPECT_EQ(out[123], 0xEEEE);
    EXPECT_EQ(sampling::end_sampling(h()), 0);
}

// A frame taken from the stream together with the ring's flag 0x10 reaches
// the channel buffers before the 10 that the flag gives.
TEST_F(SamplingTest, AFrameTakenWithAnEndStateIsDelivered) {
    start();
    ssim->frames = 3;
    ssim->stream_flags = 0x30;
    ssim->rate = 400;
    const SamplingChannelSetting ch[1] = {streamed(1, 1000, 2)};  // 40 samples a frame
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, ch), 0);
    uint16_t multiples[8];
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    ChannelBuffers b;
    int16_t status = 0;
    ASSERT_EQ(cnc_sdreadsmpl(handle, &status, 5, b.buffers), 10);
    ASSERT_EQ(b.counts[0], 40u);
    for (uint32_t s = 0; s < 40; ++s) EXPECT_EQ(b.samples[0][s], sim::sampling_sample(0, s));
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
}

TEST_F(SamplingTest, AStoppedStreamWithNothingLeftGivesStatusMinusOne) {
    start();
    ssim->stream_flags = 0;
    ssim->every = 1000000;  // nothing arrives
    const SamplingChannelSetting ch[1] = {streamed(1, 1000)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, ch), 0);
    uint16_t multiples[8];
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    ChannelBuffers b;
    int16_t status = 0;
    ASSERT_EQ(cnc_sdreadsmpl(handle, &status, 3, b.buffers), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(b.counts[0], 0u);
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
}

TEST_F(SamplingTest, OnlyTheOwnerReadsEndsOrCancelsTheStream) {
    start();
    ssim->frames = 4;
    const SamplingChannelSetting ch[1] = {streamed(1, 1000)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, ch), 0);
    uint16_t multiples[8];
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    const uint16_t other = second();
    ChannelBuffers b;
    int16_t status = 0;
    EXPECT_EQ(cnc_sdreadsmpl(other, &status, 1, b.buffers), 13);
    CncDetailError detail{};
    ASSERT_EQ(cnc_getdtailerr(other, &detail), 0);
    EXPECT_EQ(detail.wNumber, 1);
    EXPECT_EQ(cnc_sdcancelsmpl(other), 13);
    EXPECT_EQ(cnc_sdendsmpl(other), 13);  // ends nothing: no success
    // The owner's frames are all still there, in order.
    ASSERT_EQ(cnc_sdreadsmpl(handle, &status, 2, b.buffers), 0);
    ASSERT_EQ(b.counts[0], 20u);
    for (uint32_t s = 0; s < 20; ++s) EXPECT_EQ(b.samples[0][s], sim::sampling_sample(0, s));
    // Unread frames keep the end from going through; a cancel does.
    EXPECT_EQ(cnc_sdendsmpl(handle), 13);
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 13);
}

// Exactly the buffers a caller owes for its channels, each in a heap block
// of its size, so a step past them is caught.
struct ExactBuffers {
    std::vector<std::unique_ptr<uint16_t[]>> samples;
    std::unique_ptr<uint32_t[]> counts;
    std::unique_ptr<SamplingChannelBuffer[]> buffers;
    ExactBuffers(uint32_t channels, uint32_t each)
        : counts(std::make_unique<uint32_t[]>(channels)), buffers(std::make_unique<SamplingChannelBuffer[]>(channels)) {
        for (uint32_t c = 0; c < channels; ++c) {
            samples.push_back(std::make_unique<uint16_t[]>(each));
            buffers[c] = {samples.back().get(), &counts[c]};
        }
    }
};

// A set-up of fewer channels leaves the node table's later entries as they
// were: a read still takes only this handle's channels.
TEST_F(SamplingTest, AReadFillsOnlyTheChannelsOfTheHandlesSetup) {
    start();
    ssim->frames = 2;
    const SamplingChannelSetting four[4] = {streamed(1, 20), streamed(2, 20), streamed(3, 20), streamed(4, 20)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 4, four), 0);
    ASSERT_EQ(cnc_sdsetchnl(handle, 2, four), 0);
    ASSERT_NE(table().Entries[3].wMultiple, 0);
    uint16_t multiples[8];
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    ExactBuffers b(2, 20);
    int16_t status = 0;
    ASSERT_EQ(cnc_sdreadsmpl(handle, &status, 2, b.buffers.get()), 0);
    for (uint32_t c = 0; c < 2; ++c) {
        ASSERT_EQ(b.counts[c], 20u) << c;
        for (uint32_t s = 0; s < 20; ++s) EXPECT_EQ(b.samples[c][s], sim::sampling_sample(c, s)) << c << " " << s;
    }
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
}

// A set-up belongs to the handle that made it: after another handle set up
// the node's channels (larger limits, no stream yet), the first handle's
// start and read give 13 and send nothing, until it sets its channels up
// again; its buffers, sized by its own limits, are then filled exactly.
TEST_F(SamplingTest, AStartOrReadOnAnotherHandlesSetupIsRefused) {
    start();
    ssim->frames = 10;
    const SamplingChannelSetting own[1] = {streamed(1, 20)};
    const SamplingChannelSetting theirs[1] = {streamed(2, 1000)};
    const uint16_t other = second();
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, own), 0);
    ASSERT_EQ(cnc_sdsetchnl(other, 1, theirs), 0);
    ExactBuffers b(1, 20);
    uint16_t multiples[8];
    int16_t status = 0;
    clear_log();
    EXPECT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 13);
    EXPECT_EQ(cnc_sdstartsmplb(handle, 0, 0, 0, 1, 0), 13);
    EXPECT_EQ(cnc_sdreadsmpl(handle, &status, 10, b.buffers.get()), 13);
    CncDetailError detail{};
    ASSERT_EQ(cnc_getdtailerr(handle, &detail), 0);
    EXPECT_EQ(detail.wNumber, 1);
    EXPECT_TRUE(log().empty());
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, own), 0);
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    EXPECT_EQ(cnc_sdstartsmpl(other, 1, 0, multiples), 13);
    ASSERT_EQ(cnc_sdreadsmpl(handle, &status, 10, b.buffers.get()), 0);
    ASSERT_EQ(b.counts[0], 20u);
    for (uint32_t s = 0; s < 20; ++s) EXPECT_EQ(b.samples[0][s], sim::sampling_sample(0, s)) << s;
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
    // A closed handle's set-up goes with it: nobody starts by it.
    cnc_freelibhndl(handle);
    handle = 0;
    EXPECT_EQ(cnc_sdstartsmpl(other, 1, 0, multiples), 5);
}

// The channel table belongs to the node: while one handle's stream is open,
// another handle's set-up (here landing while the read waits for data) or
// clear is refused and sends nothing, and the read keeps its layout.
TEST_F(SamplingTest, AnotherHandlesSetupWhileTheStreamIsOpenIsRefused) {
    start();
    ssim->frames = 2;
    ssim->every = 4;
    const SamplingChannelSetting one[1] = {streamed(1, 20)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, one), 0);
    uint16_t multiples[8];
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, multiples), 0);
    const uint16_t other = second();
    SamplingChannelSetting wide[6];
    for (auto& c : wide) c = streamed(1, 1000, 4);  // 160 samples a frame each
    bool armed = false;
    int16_t during = 99;
    ctrl().after_read = [&](sim::Controller&, const sim::Transfer&) {
        if (!armed) return;
        armed = false;
        during = cnc_sdsetchnl(other, 6, wide);
    };
    ExactBuffers b(1, 20);
    int16_t status = 0;
    clear_log();
    armed = true;
    const int16_t read = cnc_sdreadsmpl(handle, &status, 2, b.buffers.get());
    ctrl().after_read = nullptr;
    ASSERT_EQ(read, 0);
    EXPECT_EQ(during, 13);
    for (const auto& c : log()) EXPECT_NE(c.command, 0x2092);
    ASSERT_EQ(b.counts[0], 20u);
    for (uint32_t s = 0; s < 20; ++s) EXPECT_EQ(b.samples[0][s], sim::sampling_sample(0, s)) << s;
    EXPECT_EQ(table().wFrameSum, 10);
    const sampling::SamplingChannelRecord rec{1, 1, 100, 0x0404, 0};
    EXPECT_EQ(sampling::set_sampling_channels(testsupport::record(other), 1, &rec), 13);
    EXPECT_EQ(sampling::set_sampling_channels_trigger(testsupport::record(other), 1, &rec, nullptr), 13);
    EXPECT_EQ(cnc_sdclrchnl(other), 13);
    EXPECT_EQ(table().wFrameSum, 10);
    // The owner may change its own set-up; once the stream ends, anyone may.
    EXPECT_EQ(cnc_sdsetchnl(handle, 1, one), 0);
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);
    EXPECT_EQ(cnc_sdsetchnl(other, 6, wide), 0);
    EXPECT_EQ(table().wFrameSum, 960);
}

// Whether a thread of its own could take the streams' mailbox now.
bool streams_mailbox_free(LibHandle* other) {
    int16_t r = -99;
    std::thread t([&] {
        r = frame::lock_mailbox(other, 0, sampling::kStreamClass, 0);
        if (r == 0) frame::unlock_mailbox(other, 0, sampling::kStreamClass);
    });
    t.join();
    return r == 0;
}

// Another handle's thread holds the streams' mailbox only inside a call of
// its own (as a set-up or a start's re-send and open does): a set-up or a
// clear waits for it, and gives 13 only for a stream kept across calls.
TEST_F(SamplingTest, SetupsAndClearsWaitForAHolderInsideItsOwnCall) {
    start();
    LibHandle* holder = testsupport::record(second());
    const SamplingChannelSetting one[1] = {streamed(1, 20)};
    const struct {
        const char* what;
        std::function<int16_t()> call;
    } cases[] = {
        {"set-up", [&] { return cnc_sdsetchnl(handle, 1, one); }},
        {"clear", [&] { return cnc_sdclrchnl(handle); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> phase{0};
        std::thread t([&] {
            if (frame::lock_mailbox(holder, 0, sampling::kStreamClass, 1) != 0) {
                phase = -1;
                return;
            }
            phase = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            phase = 2;  // given back now
            frame::unlock_mailbox(holder, 0, sampling::kStreamClass);
        });
        while (phase.load() == 0) std::this_thread::yield();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(phase.load(), 2) << "the call did not wait for the holder";
        t.join();
    }
}

// The garvo end sends its stop while it holds the streams' mailbox, from
// its test of who holds the stream on: no other start comes in between and
// has its run stopped. So it does for a run of its own and with none.
TEST_F(SamplingTest, TheGarvoEndSendsItsStopUnderTheStreamsMailbox) {
    start();
    ssim->garvo_records = 100000;  // the stream stays open
    LibHandle* other = testsupport::record(second());
    const uint8_t two[2] = {1, 2};
    for (bool own_run : {false, true}) {
        SCOPED_TRACE(own_run ? "its own run" : "no run");
        if (own_run) {
            ASSERT_EQ(cnc_stgarvosmpl(handle, 2, two), 0);
        }
        int checked = 0;
        bool free_at_stop = true;
        ctrl().after_read = [&](sim::Controller&, const sim::Transfer&) {
            if (checked != 0 || log().empty() || log().back().command != 0x2106) return;
            ++checked;
            free_at_stop = streams_mailbox_free(other);
        };
        clear_log();
        const int16_t ended = cnc_edgarvosmpl(handle);
        ctrl().after_read = nullptr;
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(checked, 1);
        EXPECT_FALSE(free_at_stop);
        EXPECT_TRUE(streams_mailbox_free(other));
        EXPECT_EQ(ssim->garvo_stops, own_run ? 2 : 1);
    }
}

// The buffered start's lock refuses every handle's one-shot read while its
// stream is open; it is that handle's and that stream's: a refused start
// leaves none, another handle's cancel or end does not lift it, and the
// owner's end, cancel or close does.
TEST_F(SamplingTest, TheBStartLocksOneShotReadsOfEveryHandleWhileItsStreamIsOpen) {
    start();
    ssim->frames = 100;  // the stream stays open
    uint16_t values[10] = {};
    ASSERT_EQ(cnc_sdread1shot(handle, values), 0);
    EXPECT_EQ(values[9], 20);
    const uint16_t other = second();
    EXPECT_EQ(cnc_sdstartsmplb(handle, 0, 0, 0, 1, 0), 5);  // no channels
    EXPECT_EQ(cnc_sdread1shot(other, values), 0);
    const SamplingChannelSetting one[1] = {streamed(1, 1000)};
    ASSERT_EQ(cnc_sdsetchnl(handle, 1, one), 0);
    EXPECT_EQ(cnc_sdstartsmplb(handle, 0, 0, 0, 9, 0), 11);  // no such path
    EXPECT_EQ(cnc_sdread1shot(other, values), 0);
    // A plain start takes no lock.
    ASSERT_EQ(cnc_sdstartsmpl(handle, 1, 0, values), 0);
    EXPECT_EQ(cnc_sdread1shot(other, values), 0);
    EXPECT_EQ(cnc_sdcancelsmpl(handle), 0);

    // The close comes last: it cancels the closed handle's stream.
    struct Release {
        const char* what;
        std::function<int16_t(uint16_t owner)> call;
    };
    const Release releases[] = {
        {"end", [](uint16_t owner) { return cnc_sdendsmpl(owner) == 13 ? cnc_sdcancelsmpl(owner) : 0; }},
        {"cancel", [](uint16_t owner) { return cnc_sdcancelsmpl(owner); }},
        {"close", [](uint16_t owner) { return cnc_freelibhndl(owner); }},
    };
    for (const Release& r : releases) {
        SCOPED_TRACE(r.what);
        uint16_t owner = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &owner), 0);
        ASSERT_EQ(cnc_sdsetchnl(owner, 1, one), 0);
        ASSERT_EQ(cnc_sdstartsmplb(owner, 0, 0, 0, 1, 0), 0);
        clear_log();
        EXPECT_EQ(cnc_sdread1shot(owner, values), 13);
        EXPECT_EQ(cnc_sdread1shot(other, values), 13);
        EXPECT_EQ(cnc_sdtread1shot(other, values), 13);
        EXPECT_TRUE(log().empty());
        EXPECT_EQ(cnc_sdcancelsmpl(other), 13);
        EXPECT_EQ(cnc_sdendsmpl(other), 13);  // ends nothing of its own
        EXPECT_EQ(cnc_sdread1shot(other, values), 13);
        EXPECT_EQ(r.call(owner), 0);
        EXPECT_EQ(cnc_sdread1shot(other, values), 0);
        if (std::string(r.what) != "close") cnc_freelibhndl(owner);
    }
}

TEST_F(SamplingTest, OneShotFallsBackOnlyWhenTheFirstFormIsAbsent) {
    start();
    uint16_t values[10] = {};
    for (bool absent : {false, true}) {
        ssim->one_shot_first_absent = absent;
        clear_log();
        ASSERT_EQ(cnc_sdread1shot(handle, values), 0);
        ASSERT_EQ(log().size(), absent ? 2u : 1u);
        if (absent) {
            EXPECT_EQ(log()[1].command, 0x209C);
        }
        EXPECT_EQ(values[0], 11);
    }
    // More values than the library's buffer holds are the controller's
    // failure: nothing is written.
    ssim->one_shot.assign(14, 7);
    uint16_t wide[16];
    std::fill(std::begin(wide), std::end(wide), 0xEEEE);
    EXPECT_EQ(cnc_sdread1shot(handle, wide), -7);
    EXPECT_EQ(wide[0], 0xEEEE);
}

TEST_F(SamplingTest, InformationEntriesAreCountedAndBounded) {
    start();
    SamplingInfoRecord recs[9];
    std::memset(recs, 0xEE, sizeof recs);
    int32_t count = 0;
    EXPECT_EQ(cnc_sdkuvoinfo(handle, &count, recs), 3);
    count = 2;
    ASSERT_EQ(cnc_sdkuvoinfo(handle, &count, recs), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(recs[1].wValue1, 2);
    EXPECT_EQ(recs[1].cValue4, 0xF1);
    EXPECT_EQ(recs[1].cKept[0], 0xEE);
    // Eight entries fill the library's answer buffer; more are the
    // controller's failure, and the count never says more than eight.
    for (uint32_t i = 3; i < 12; ++i) ssim->info.push_back({i, i, i, i, i});
    count = 8;
    ASSERT_EQ(cnc_sdkuvoinfo(handle, &count, recs), 0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(recs[7].wValue1, 7);
    EXPECT_EQ(recs[8].wValue1, 0xEEEE);
    count = 20;
    EXPECT_EQ(sampling::read_sampling_info(h(), &count, reinterpret_cast<uint8_t*>(recs)), -7);
    EXPECT_LE(count, 8);
}

TEST_F(SamplingTest, TraceChannelsAreValidatedAndTranslated) {
    start();
    auto set = [&](TraceChannelSetting c, int32_t limit = -1) {
        clear_log();
        return cnc_sdtsetchnl(handle, 1, limit, &c);
    };
    auto code = [&]() { return static_cast<int32_t>(sim::payload_u32(log().back(), 4)); };
    CncDetailError d{};
    struct Refusal {
        TraceChannelSetting c;
        int32_t limit;
        uint16_t detail;
    };
    const Refusal refusals[] = {{{0, 1, 1, 0}, 7, 3},  {{27, 1, 1, 0}, -1, 20}, {{-1, 1, 1, 0}, -1, 20},
                                {{9, 1, -1, 0}, -1, 20}, {{0, 0, 1, 0}, -1, 21}, {{0, 9, 1, 0}, -1, 21},
                                {{0, 1, 0, 0}, -1, 22},  {{0, 1, 6, 0}, -1, 22}, {{0, 1, -2, 0}, -1, 22},
                                {{0, 1, 1, 16}, -1, 23}};
    for (const Refusal& r : refusals) {
        EXPECT_EQ(set(r.c, r.limit), 5);
        for (const auto& c : log()) EXPECT_NE(c.command, 0x2092);  // no set-up is sent
        ASSERT_EQ(cnc_getdtailerr(handle, &d), 0);
        EXPECT_EQ(d.wNumber, r.detail);
    }
    EXPECT_EQ(set({0, 1, 1, 0}, 8), 0);
    EXPECT_EQ(code(), -5);  // axis 1's parameter 1023 is 2
    EXPECT_EQ(set({0, 1, 2, 0}), 0);
    EXPECT_EQ(code(), 5);
    EXPECT_EQ(set({26, 1, 2, 0}), 0);
    EXPECT_EQ(code(), 66);
    EXPECT_EQ(set({0, 1, -1, 15}), 0);
    EXPECT_EQ(code(), 13);  // diagnosis 400 bit 7
    EXPECT_EQ(sim::payload_u32(log().back(), 3), 0xFC00u);
    EXPECT_EQ(set({8, 1, -1, 0}), 0);
    EXPECT_EQ(code(), 39);
    start(5, 10, 0x00);
    EXPECT_EQ(set({0, 1, -1, 0}), 0);
    EXPECT_EQ(code(), 15);
    int16_t status = 0;
    EXPECT_EQ(cnc_sdtreadsmpl(handle, &status, 7, nullptr), 3);
}

// The set-up runs library-option, parameter and set-up exports inside its
// own guard: afterwards the caller's option is as it was, the outer call's
// detail stands and the handle is free.
TEST_F(SamplingTest, TraceSetupKeepsTheCallersStateAroundItsInnerCalls) {
    start();
    const int32_t mine = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 2, &mine, 4), 0);
    const TraceChannelSetting ch[2] = {{0, 1, 1, 0}, {0, 2, 2, 16}};
    EXPECT_EQ(cnc_sdtsetchnl(handle, 2, -1, ch), 5);
    CncDetailError d{};
    ASSERT_EQ(cnc_getdtailerr(handle, &d), 0);
    EXPECT_EQ(d.wNumber, 23);
    EXPECT_EQ(h()->dwBusy, 0u);
    int32_t opt = -1, size = 4;
    ASSERT_EQ(cnc_getlibopt(handle, 2, &opt, &size), 0);
    EXPECT_EQ(opt, 1);
    EXPECT_EQ(cnc_sdtsetchnl(handle, 1, -1, ch), 0);
    ASSERT_EQ(cnc_getlibopt(handle, 2, &opt, &size), 0);
    EXPECT_EQ(opt, 1);
}

}  // namespace
