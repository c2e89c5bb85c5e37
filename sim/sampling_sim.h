// The controller side of servo-data sampling, garvo sampling, waveform
// diagnosis and group positions: the channel set-ups, the sampling streams
// (0x005C, 0x0073) producing frames from the channels, the garvo stream,
// the waveform store with its recorded samples, the group-position stream
// and the capture into data table 192.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/catalogue_builder.h"
#include "sim/settings_sim.h"
#include "sim/sim.h"

namespace sim {

struct SamplingSim {
    // Set-ups: five words per channel as received; the triggered set-up's
    // trigger words.
    std::vector<std::array<uint32_t, 5>> channels;
    std::vector<uint32_t> trigger_words;
    uint8_t base = 10;               // the multiple base the frames are built with (parameter 9800)
    uint16_t setup_status = 0;       // nonzero: the set-ups answer with it
    // The sampling streams: full frames, then a short frame of `short_bytes`.
    uint32_t frames = 3;
    uint32_t short_bytes = 0;
    uint32_t stream_flags = 0x20;    // ring flags written at the start
    uint32_t rate = 64;
    uint32_t every = 1;              // frames produced at every n-th driver call only
    uint32_t stop_at = 0;            // triggered stream: the frame (1-based) whose stop word is set; 0 none
    std::vector<uint32_t> start_payload;  // the last start's payload words
    // One-shot values; with `one_shot_first_absent` the first form answers 1.
    std::vector<uint32_t> one_shot{11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    bool one_shot_first_absent = false;
    std::vector<std::array<uint32_t, 5>> info;
    // Garvo.
    std::vector<uint8_t> garvo_channels;
    uint32_t garvo_records = 2;
    uint32_t garvo_flags = 0x20;
    uint16_t garvo_start_status = 0;
    int garvo_stops = 0;
    // Waveform store: header and four channel descriptions, as u32 words.
    std::array<uint32_t, 12> wave_header{};
    std::array<std::array<uint32_t, 8>, 4> wave_channels{};
    uint32_t wave_running = 0;
    uint16_t wave_state = 0;
    std::array<std::array<uint32_t, 6>, 2> wave_stamps{{{2024, 5, 6, 7, 8, 9}, {2025, 1, 2, 3, 4, 5}}};
    uint32_t wave_samples = 300;     // samples recorded per channel
    uint16_t wave_end_status = 5;    // the answer past the recorded samples (5 or 6)
    uint32_t wave_extra = 0;         // values answered beyond those asked
    // Group positions: snapshots of every axis, and extra bytes after them.
    uint32_t grp_snapshots = 1;
    uint32_t grp_tail_bytes = 0;
    uint32_t axes = 0;               // node axes (set at install)
};

// The value of sample s (counted over the whole run) of channel c.
uint16_t sampling_sample(uint32_t channel, uint32_t s);
// The multiple of a channel's words (number, source, count, mode, extra).
uint16_t sampling_multiple(const std::array<uint32_t, 5>& channel, uint8_t base, bool triggered);
// Group-position record of node axis i in a snapshot: four values, word, byte, last byte.
std::array<uint8_t, 20> grppos_wire(uint32_t axis, uint32_t snapshot);

std::shared_ptr<SamplingSim> install_sampling_sim(NodeSim& node, uint32_t axes);

// The parameters the family reads (9800, 1023 per axis, 24855 per axis, 9936,
// 9915) and diagnosis 400, for a model's catalogue.
std::vector<ParamDef> sampling_params(uint32_t axes, uint8_t base = 10);
std::vector<DiagDef> sampling_diagnosis(uint8_t diag400 = 0x80);

}  // namespace sim
