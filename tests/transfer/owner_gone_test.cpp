// A handle that closes in the middle of what it keeps at the controller ends
// it as its own end would; the next handle then starts, ends and asks on the
// same mailbox as on a fresh controller.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nclink_programs.h"
#include "sim/program_store.h"
#include "sim/transfer_sim.h"
#include "tests/diagnosis/sampling_fixture.h"

namespace {

using samplingtest::SamplingTest;
using samplingtest::streamed;

const std::string kHalf = "O77\nG01X1.\nG01";  // a program cut in the middle
const std::string kWhole = "O78\nM30\n%";

int16_t feed(uint16_t h, const std::string& text) {
    int32_t n = static_cast<int32_t>(text.size());
    return cnc_download3(h, &n, text.data());
}

int16_t until_answered(const std::function<int16_t()>& end) {
    int16_t r = -1;
    for (int i = 0; i < 1000 && (r = end()) == -1; ++i) {
    }
    return r;
}

class OwnerGoneTest : public SamplingTest {
   protected:
    void SetUp() override {
        SamplingTest::SetUp();
        start();
        cnc_freelibhndl(handle);
        sim::transfer_sim(node()).add_dnc_area(node());
        ssim->garvo_records = 100000;  // a run that lasts past the close
        handle = open();
    }
};

struct Case {
    const char* name;
    uint32_t cls, index;                      // the stream's mailbox (DNC: none)
    std::function<int16_t(uint16_t)> start;   // the owner's start and what it does before its close
    std::function<int16_t(uint16_t)> again;   // another handle's start, work and end
    std::function<int16_t(uint16_t)> ordinary;  // a request on the same mailbox (null: none of its own)
};

int16_t sampling_start(uint16_t h) {
    // The channels are the set-up of the handle that starts.
    const SamplingChannelSetting one[1] = {streamed(1, 100000)};
    if (const int16_t r = cnc_sdsetchnl(h, 1, one); r != 0) return r;
    uint16_t multiples[8] = {};
    return cnc_sdstartsmpl(h, 1, 0, multiples);
}

TEST_F(OwnerGoneTest, ACloseEndsWhatItsHandleKept) {
    const uint8_t two[2] = {1, 2};
    const Case cases[] = {
        {"download", 1, 2,
         [](uint16_t h) {
             const int16_t r = cnc_dwnstart3(h, 0);
             return r != 0 ? r : feed(h, kHalf);
         },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_dwnstart3(h, 0); r != 0) return r;
             if (const int16_t r = feed(h, kWhole); r != 0) return r;
             return until_answered([h] { return cnc_dwnend3(h); });
         },
         [](uint16_t h) { return cnc_search(h, 78); }},
        {"upload", 1, 2,
         [](uint16_t h) {
             const int16_t r = cnc_upstart3(h, 0, -9999, -9999);
             char b[8];
             int32_t n = sizeof b;
             return r != 0 ? r : cnc_upload3(h, &n, b);
         },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_upstart3(h, 0, -9999, -9999); r != 0) return r;
             return cnc_upend3(h);
         },
         [](uint16_t h) { return cnc_delete(h, 78); }},
        {"sampling", 2, 0, sampling_start,
         [](uint16_t h) -> int16_t {
             // Owning nothing, the end is refused, not reported done.
             if (const int16_t r = cnc_sdendsmpl(h); r != 13) return static_cast<int16_t>(100 + r);
             if (const int16_t r = sampling_start(h); r != 0) return r;
             return cnc_sdcancelsmpl(h);
         },
         nullptr},
        {"garvo", 2, 0, [&two](uint16_t h) { return cnc_stgarvosmpl(h, 2, two); },
         [&two](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_stgarvosmpl(h, 2, two); r != 0) return r;
             return cnc_edgarvosmpl(h);
         },
         nullptr},
        {"group positions", 0, 0, [](uint16_t h) { return cnc_start_grppos(h); },
         [](uint16_t h) -> int16_t {
             if (const int16_t r = cnc_start_grppos(h); r != 0) return r;
             return cnc_stop_grppos(h);
         },
         [](uint16_t h) { return cnc_start_grppos2(h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t owner = open();
        ASSERT_EQ(c.start(owner), 0);
        ASSERT_TRUE(node().mailboxes.streaming(c.cls, c.index));
        const int stops = ssim->garvo_stops;
        ASSERT_EQ(cnc_freelibhndl(owner), 0);
        EXPECT_FALSE(node().mailboxes.streaming(c.cls, c.index));
        if (std::string(c.name) == "garvo") {
            EXPECT_EQ(ssim->garvo_stops, stops + 1);
        }
        EXPECT_EQ(c.again(handle), 0);
        EXPECT_FALSE(node().mailboxes.streaming(c.cls, c.index));
        if (c.ordinary) {
            EXPECT_EQ(c.ordinary(handle), 0);
        }
    }
    // The cut download was cancelled, never stored.
    EXPECT_EQ(sim::program_store(node()).find_number(0, 77), nullptr);
}

TEST_F(OwnerGoneTest, ACloseAbortsItsDncFeed) {
    sim::TransferSim& t = sim::transfer_sim(node());
    const uint16_t owner = open();
    char name[16] = {};
    ASSERT_EQ(cnc_dncstart2(owner, name), 0);
    uint32_t n = static_cast<uint32_t>(kHalf.size());
    ASSERT_EQ(cnc_dnc2(owner, &n, kHalf.data()), 0);
    ASSERT_EQ(cnc_freelibhndl(owner), 0);
    EXPECT_EQ(t.dnc_state(node()), sim::kDncAbortCode);
    // Until the controller is ready again the next start is refused; then it
    // feeds its own program from the start.
    EXPECT_EQ(cnc_dncstart2(handle, name), 13);
    t.set_dnc_state(node(), 1);
    ASSERT_EQ(cnc_dncstart2(handle, name), 0);
    n = static_cast<uint32_t>(kWhole.size());
    ASSERT_EQ(cnc_dnc2(handle, &n, kWhole.data()), 0);
    t.consume(node());
    EXPECT_EQ(t.executed, kWhole);
    EXPECT_EQ(cnc_dncend2(handle, -1), 0);
}

}  // namespace
