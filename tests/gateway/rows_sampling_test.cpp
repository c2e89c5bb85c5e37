// The waveform and sampling rows against their implementations on a normal
// handle; the stream readers' room bound and 250's stop bit.
#include <cstring>
#include <memory>

#include "sim/sampling_sim.h"
#include "sim/settings_sim.h"
#include "src/sampling/sampling.h"
#include "src/gateway/conversion.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

template <typename T>
std::vector<uint8_t> wire_of(const T* records, size_t n, uint16_t code) {
    std::vector<uint8_t> b(sizeof(T) * n);
    std::memcpy(b.data(), records, b.size());
    gateway::swap_remote_payload(code, b.data(), static_cast<uint32_t>(code == 39 ? 1 : n));
    return b;
}

const sampling::SamplingChannelRecord kTriggered[8] = {{1, -127, 100, 0x0400, 0}, {2, 3, 50, 0x0401, -4}};
const sampling::SamplingTriggerRecord kTriggers[16] = {{5, -1, 2, 300}, {6, 1, 200, 4}};
const uint8_t kExParams[12] = {4, 3, 2, 1, 0xFE, 0xFF, 0xFD, 4, 5, 0, 0, 0};  // ten bytes in a 12-byte element

class SamplingRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::install_settings_sim(n, sim::NodeModel{}, sim::sampling_params(3), sim::sampling_diagnosis(), true);
        ssim = sim::install_sampling_sim(n, 3);
    }
    void TearDown() override {
        sampling::clear_sampling_lock();
        EquivalenceTest::TearDown();
    }
    std::shared_ptr<sim::SamplingSim> ssim;
};

sampling::WaveParamSet wave_settings() {
    sampling::WaveParamSet s{};
    s.wTrigger = 112;
    s.cLetter = 2;
    s.cBit = 3;
    s.dwAddress = 500;
    s.dwSecond = 9;
    s.dwLength = 12000;
    for (auto& e : s.Entries) e.wKind = 65535;
    s.Entries[1] = {4, 0, 0, 0, 0x10};
    s.Entries[10] = {13, 4, 6, 77, 0};
    return s;
}

TEST_F(SamplingRowsTest, WaveformRowsAnswerAsTheirImplementations) {
    const sampling::WaveParamSet settings = wave_settings();
    run_cases({
        {"128 settings", rec(128),
         [](uint16_t h, auto& e) { return sampling::read_wave_params(record(h), P{grow(e, 164)}); }, {back_swap(39)}},
        {"129 settings written", rec(129, 0, 0, 0, 0, 0, wire_of(&settings, 1, 39)),
         [settings](uint16_t h, auto&) { return sampling::write_wave_params(record(h), &settings); }},
        {"130 start", rec(130), [](uint16_t h, auto&) { return sampling::start_wave_sampling(record(h)); }},
        {"131 stop", rec(131), [](uint16_t h, auto&) { return sampling::stop_wave_sampling(record(h)); }},
        {"132 state", rec(132),
         [](uint16_t h, auto& e) { return sampling::read_wave_status(record(h), P{grow(e, 2)}); }, {back_swap(0)}},
        {"133 signal header", rec(133, 10),
         [](uint16_t h, auto& e) { return sampling::read_wave_data_header(record(h), 10, 0, P{grow(e, 28)}); },
         {back_swap(40)}},
        {"133 channel 4", rec(133, 4),
         [](uint16_t h, auto& e) { return sampling::read_wave_data_header(record(h), 4, 0, P{grow(e, 28)}); }},
        {"134 samples", rec(134, 9, 0, 20, 300),
         [](uint16_t h, auto& e) {
             uint32_t n = 300;
             const int16_t r = sampling::read_wave_data_samples(record(h), 9, 0, 20, &n, P{grow(e, 600)});
             e.resize(2 * n);
             return r;
         },
         {back_swap(0)}},
        {"134 start 5001", rec(134, 0, 0, 5001, 4),
         [](uint16_t h, auto& e) {
             uint32_t n = 4;
             return sampling::read_wave_data_samples(record(h), 0, 0, 5001, &n, P{grow(e, 8)});
         }},
    });
}

TEST_F(SamplingRowsTest, SamplingRowsAnswerAsTheirImplementations) {
    ssim->one_shot_first_absent = true;
    for (uint32_t i = 3; i < 10; ++i) ssim->info.push_back({i, i, i, i, i});
    const sampling::SamplingChannelRecord plain[2] = {{1, 1, 30, 0x0400, 2}, {2, -2, 8, 0x0401, -1}};
    const uint32_t start_words[4] = {0, 7, 0, 9};
    run_cases({
        {"307 channels", rec(307, 2, 0, 0, 0, 0, wire_of(plain, 2, 51)),
         [&](uint16_t h, auto&) { return sampling::set_sampling_channels(record(h), 2, plain); }},
        {"307 nine channels", rec(307, 9, 0, 0, 0, 0, std::vector<uint8_t>(108, 0)),
         [&](uint16_t h, auto&) { return sampling::set_sampling_channels(record(h), 9, plain); }},
    });
    // A start is the set-up owner's: the area and the normal handle each
    // start on a set-up of their own, which the start sends again.
    const EquivalenceCase starts[] = {
        {"309 start", rec(309, 1, 0x55),
         [&](uint16_t h, auto& e) {
             sampling::set_sampling_channels(record(h), 2, plain);
             engine().clear_request_log();
             const uint32_t word = 0x55;
             const int16_t r = sampling::start_sampling(record(h), 1, &word, P{grow(e, 64)});
             sampling::cancel_sampling(record(h));
             return r;
         },
         {back_swap(1)}, false, 0, [this](uint16_t) { sampling::cancel_sampling(handle()); }},
        {"229 start b", rec(229, 1, 0, 0, 0, 0, wire32({0, 7, 0, 9})),
         [&](uint16_t h, auto& e) {
             sampling::set_sampling_channels(record(h), 2, plain);
             engine().clear_request_log();
             const int16_t r = sampling::start_sampling_b(record(h), 1, start_words, P{grow(e, 64)});
             sampling::cancel_sampling(record(h));
             return r;
         },
         {back_swap(1)}, false, 0, [this](uint16_t) { sampling::cancel_sampling(handle()); }},
    };
    for (const EquivalenceCase& c : starts) {
        ASSERT_EQ(sampling::set_sampling_channels(handle(), 2, plain), 0);
        run_case(c);
    }
    run_cases({
        {"310 cancel without a stream", rec(310), [](uint16_t h, auto&) { return sampling::cancel_sampling(record(h)); }},
        {"312 end without a stream", rec(312), [](uint16_t h, auto&) { return sampling::end_sampling(record(h)); }},
        {"314 one shot", rec(314),
         [](uint16_t h, auto& e) {
             uint16_t v[10];
             const int16_t r = sampling::read_sampling_one_shot(record(h), v);
             std::memcpy(grow(e, 16), v, 16);
             return r;
         },
         {back_swap(0)}},
        {"228 information", rec(228, 3),
         [](uint16_t h, auto& e) {
             int32_t n = 3;
             const int16_t r = sampling::read_sampling_info(record(h), &n, grow(e, 42));
             e.resize(14 * static_cast<size_t>(n));
             return r;
         },
         {back_swap(78)}},
        // At most eight entries, whatever arg1 asks for.
        {"228 twenty asked", rec(228, 20),
         [](uint16_t h, auto& e) {
             int32_t n = 8;
             const int16_t r = sampling::read_sampling_info(record(h), &n, grow(e, 112));
             e.resize(14 * static_cast<size_t>(n));
             return r;
         },
         {back_swap(78)}},
        {"308 clear", rec(308), [](uint16_t h, auto&) { return sampling::clear_sampling_channels(record(h)); }},
        {"248 triggered channels",
         rec(248, 2, 0, 0, 0, 0, wire_of(kTriggered, 8, 51) + wire_of(kTriggers, 16, 97)),
         [](uint16_t h, auto&) { return sampling::set_sampling_channels_trigger(record(h), 2, kTriggered, kTriggers); }},
    });
    ASSERT_EQ(sampling::set_sampling_channels_trigger(handle(), 2, kTriggered, kTriggers), 0);
    run_case({"249 triggered start", rec(249, 1, 5, 0, 0, 0, [] {
                  std::vector<uint8_t> b(kExParams, kExParams + 12);
                  gateway::swap_remote_payload(98, b.data(), 1);
                  return b;
              }()),
              [this](uint16_t h, auto& e) {
                  sampling::set_sampling_channels_trigger(record(h), 2, kTriggered, kTriggers);
                  engine().clear_request_log();
                  const int16_t r = sampling::start_sampling_ex(record(h), 1, 5, kExParams, P{grow(e, 64)});
                  sampling::end_sampling_ex(record(h));
                  return r;
              },
              {back_swap(1)}, false, 0, [this](uint16_t) { sampling::end_sampling_ex(handle()); }});
    run_case({"251 end without a stream", rec(251),
              [](uint16_t h, auto&) { return sampling::end_sampling_ex(record(h)); }});
}

// The stream readers: the area reads its own stream; then the normal
// handle starts one of its own on the same frames and reads it.
class SamplingReadRowsTest : public SamplingRowsTest {
   protected:
    void start_on(LibHandle* h, bool triggered) {
        uint32_t pairs[16];
        const uint32_t word = 0;
        ASSERT_EQ(triggered ? sampling::start_sampling_ex(h, 1, 0, kExParams, pairs)
                            : sampling::start_sampling(h, 1, &word, pairs),
                  0);
    }
    // Each reader starts on a set-up of its own.
    void set_up(LibHandle* h, bool triggered) {
        const sampling::SamplingChannelRecord plain[2] = {{1, 1, 30, 0x0400, 2}, {2, -2, 8, 0x0401, -1}};
        ASSERT_EQ(triggered ? sampling::set_sampling_channels_trigger(h, 2, kTriggered, kTriggers)
                            : sampling::set_sampling_channels(h, 2, plain),
                  0);
    }
    void reader_case(const char* what, bool triggered, uint32_t asked, uint32_t expect_records) {
        set_up(handle(), triggered);
        start_on(handle(), triggered);
        const uint32_t sum = static_cast<uint32_t>(sampling::frame_sum(normal()));
        EquivalenceCase c{
            what, rec(triggered ? 250 : 311, asked),
            [&, triggered](uint16_t h, auto& e) {
                uint16_t state = 0, stop = 0, read = 0;
                uint32_t n = expect_records;
                uint8_t* head = grow(e, 4 + 2 * n * (sum + 1));
                uint8_t* at = head + 4;
                const int16_t r = triggered
                                      ? sampling::read_sampling_data_ex(record(h), &state, &stop, &n, &read, P{at}, n * (sum + 1))
                                      : sampling::read_sampling_data(record(h), &state, &n, &read, P{at}, n * (sum + 1));
                if (triggered && state == 0) stop |= 0x8000;
                const uint16_t first = triggered ? stop : state;
                std::memcpy(head, &first, 2);
                std::memcpy(head + 2, &read, 2);
                e.resize(4 + 2 * static_cast<size_t>(n));
                EXPECT_EQ(read, expect_records);
                if (triggered) {
                    sampling::end_sampling_ex(record(h));
                } else {
                    sampling::cancel_sampling(record(h));
                }
                return r;
            },
            {back_swap(0)}, false, 0,
            [this, triggered](uint16_t h) {
                if (triggered) {
                    sampling::end_sampling_ex(handle());
                } else {
                    sampling::cancel_sampling(handle());
                }
                set_up(record(h), triggered);
                start_on(record(h), triggered);
            }};
        run_case(c);
    }
};

TEST_F(SamplingReadRowsTest, ReadersAnswerAsTheirImplementations) {
    const sampling::SamplingChannelRecord plain[2] = {{1, 1, 30, 0x0400, 2}, {2, -2, 8, 0x0401, -1}};
    // Each reader lays frames out by its own handle's channel count: both set up.
    ASSERT_EQ(sampling::set_sampling_channels(normal(), 2, plain), 0);  // 30 samples a frame
    ASSERT_EQ(sampling::set_sampling_channels(handle(), 2, plain), 0);
    ssim->frames = 3;
    // arg1 sizes the room in words as well: 200 words hold six records.
    reader_case("311 to the end", false, 200, 3);
    ssim->frames = 60;
    // 1000 records asked: the room (2 x 1000 + 4 bytes) holds 32 records of 62 bytes.
    reader_case("311 bounded by the room", false, 1000, 32);

    ASSERT_EQ(sampling::set_sampling_channels_trigger(normal(), 2, kTriggered, kTriggers), 0);
    ASSERT_EQ(sampling::set_sampling_channels_trigger(handle(), 2, kTriggered, kTriggers), 0);
    ssim->frames = 3;
    ssim->stop_at = 2;
    reader_case("250 stopped by the controller", true, 200, 2);
    ssim->stop_at = 0;
    reader_case("250 to the end: bit 15", true, 200, 3);
}

TEST_F(SamplingReadRowsTest, TheRowsPassTheLinkFaultSweep) {
    const sampling::SamplingChannelRecord plain[2] = {{1, 1, 30, 0x0400, 2}, {2, -2, 8, 0x0401, -1}};
    const sampling::WaveParamSet settings = wave_settings();
    const std::vector<Request> records = {
        rec(307, 2, 0, 0, 0, 0, wire_of(plain, 2, 51)), rec(309, 1, 0), rec(311, 2), rec(310),
        rec(128),  rec(129, 0, 0, 0, 0, 0, wire_of(&settings, 1, 39)), rec(134, 1, 0, 0, 130), rec(228, 3),
        rec(314),  rec(248, 2, 0, 0, 0, 0, wire_of(kTriggered, 8, 51) + wire_of(kTriggers, 16, 97)),
        rec(250, 2), rec(251),
    };
    sweep_batch(*lib, records, [this] { ctrl().nodes[0].mailboxes.answer_all(ctrl().nodes[0]); });
}

}  // namespace
}  // namespace gatewaytest
