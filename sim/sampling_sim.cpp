#include "sim/sampling_sim.h"

#include <algorithm>

#include "sim/mailbox_engine.h"
#include "sim/model.h"
#include "sim/motion_tables.h"

namespace sim {
namespace {

constexpr uint16_t kSetup = 0x2092, kSetupTriggered = 0x21A9, kClear = 0x2093;
constexpr uint16_t kStream = 0x005C, kStreamTriggered = 0x0073;
constexpr uint16_t kOneShot = 0x10D1, kOneShot2 = 0x209C, kInfo = 0x2174;
constexpr uint16_t kGarvoStart = 0x2105, kGarvoStop = 0x2106, kGarvoStream = 0x006C;
constexpr uint16_t kWaveHeader = 0x1040, kWaveChannels = 0x1041, kWaveWriteHeader = 0x203D,
                   kWaveWriteChannel = 0x203E, kWaveStartStop = 0x203F, kWaveStatus = 0x0050, kWaveStamp = 0x1049,
                   kWaveSamples = 0x104A, kWaveCount = 0x10A5, kWaveSamples2 = 0x10A6;
constexpr uint16_t kGrpStream = 0x005E, kGrpCapture = 0x0075;
constexpr uint32_t kGroupBytes = 1156, kGroupEntryBytes = 36, kGroupStateField = 1152;
constexpr uint32_t kGroupSequenceByte = 7;

MailboxAnswer status(uint16_t value) {
    MailboxAnswer a;
    a.status = value;
    return a;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v >> 16));
    put16(out, static_cast<uint16_t>(v));
}

MailboxAnswer quads(const uint32_t* words, size_t n) {
    MailboxAnswer a = answer_u32(std::vector<uint32_t>(words, words + n));
    a.type = 6;
    a.count = static_cast<int16_t>(n / 4);
    return a;
}

// The frames of a run: per frame each streamed channel's multiple of samples.
std::vector<uint8_t> frames_of(const SamplingSim& s, bool triggered) {
    std::vector<uint8_t> out;
    std::vector<uint32_t> taken(s.channels.size(), 0);
    auto frame = [&](uint32_t f) {
        if (triggered) {
            put16(out, 0);
            put16(out, s.stop_at != 0 && f + 1 == s.stop_at ? 1 : 0);
        }
        for (size_t c = 0; c < s.channels.size(); ++c) {
            const uint16_t m = sampling_multiple(s.channels[c], s.base, triggered);
            for (uint16_t k = 0; k < m; ++k) put16(out, sampling_sample(static_cast<uint32_t>(c), taken[c]++));
        }
    };
    for (uint32_t f = 0; f < s.frames; ++f) frame(f);
    if (s.short_bytes > 0) {
        const size_t at = out.size();
        frame(s.frames);
        out.resize(std::min(out.size(), at + s.short_bytes));
    }
    return out;
}

void fill_wave_store(SamplingSim& s) {
    s.wave_header = {1, 1, 3, 0, 'G', 100, 2, 0, 5000, 7, 0, 0};
    for (uint32_t c = 0; c < 4; ++c) s.wave_channels[c] = {c == 0 ? 'X' : 0u, 10 + c, c, 0, c + 1, c + 1, 0, 0};
}

}  // namespace

uint16_t sampling_sample(uint32_t channel, uint32_t s) { return static_cast<uint16_t>(((channel + 1) << 12) | (s & 0x0FFF)); }

uint16_t sampling_multiple(const std::array<uint32_t, 5>& ch, uint8_t base, bool triggered) {
    if (!(ch[3] & 0x0400)) return 0;
    const int32_t source = static_cast<int32_t>(ch[1]);
    const uint32_t k = ch[3] & 0x0F;
    if (source >= 0 || (triggered && source == -127)) return static_cast<uint16_t>(k >= 1 && k <= 4 ? base << k : base);
    if (source >= -50) return static_cast<uint16_t>(k == 1 ? 2 * base : base);
    return 1;
}

std::array<uint8_t, 20> grppos_wire(uint32_t axis, uint32_t snapshot) {
    std::vector<uint8_t> v;
    for (uint32_t k = 1; k <= 4; ++k) put32(v, 1000 * snapshot + 10 * axis + k);
    put16(v, static_cast<uint16_t>(100 + axis));
    v.push_back(0x11);
    v.push_back(axis % 2 ? 0x80 : 0x05);
    std::array<uint8_t, 20> out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

std::shared_ptr<SamplingSim> install_sampling_sim(NodeSim& node, uint32_t axes) {
    auto s = std::make_shared<SamplingSim>();
    node.keep(s);
    s->axes = axes;
    fill_wave_store(*s);
    for (uint32_t i = 0; i < 3; ++i) s->info.push_back({i + 1, i + 2, i + 3, 0x1F0 + i, 0x2F0 + i});
    MailboxEngine& mb = node.mailboxes;
    auto take_channels = [s](const MailboxCall& c, uint32_t n) {
        s->channels.clear();
        for (uint32_t i = 0; i < n; ++i) {
            std::array<uint32_t, 5> w{};
            for (uint32_t k = 0; k < 5; ++k) w[k] = payload_u32(c, 5 * i + k);
            s->channels.push_back(w);
        }
    };
    mb.on(1, kSetup, [s, take_channels](const MailboxCall& c) {
        if (s->setup_status != 0) return status(s->setup_status);
        take_channels(c, static_cast<uint32_t>(c.count) / 5);
        s->trigger_words.clear();
        return MailboxAnswer{};
    });
    mb.on(1, kSetupTriggered, [s, take_channels](const MailboxCall& c) {
        if (s->setup_status != 0) return status(s->setup_status);
        take_channels(c, c.args[0]);
        s->trigger_words.clear();
        for (uint32_t i = 0; i < 4 * c.args[1]; ++i) s->trigger_words.push_back(payload_u32(c, 5 * c.args[0] + i));
        return MailboxAnswer{};
    });
    mb.on(1, kClear, [s](const MailboxCall&) {
        s->channels.clear();
        return MailboxAnswer{};
    });
    for (const uint16_t command : {kStream, kStreamTriggered}) {
        StreamSpec plan;
        plan.build = [s, command](const MailboxCall& c) {
            StreamSpec p;
            s->start_payload.clear();
            for (size_t i = 0; i * 4 < c.payload.size(); ++i) s->start_payload.push_back(payload_u32(c, i));
            p.data = frames_of(*s, command == kStreamTriggered);
            p.stream_flags = s->stream_flags;
            p.rate = s->rate;
            p.every = s->every;
            return p;
        };
        mb.stream(2, command, plan);
    }
    mb.on(0, kOneShot, [s](const MailboxCall&) {
        return s->one_shot_first_absent ? status(3) : answer_u32(s->one_shot);
    });
    mb.on(1, kOneShot2, [s](const MailboxCall&) { return answer_u32(s->one_shot); });
    mb.on(1, kInfo, [s](const MailboxCall& c) {
        std::vector<uint32_t> words;
        for (size_t i = 0; i < s->info.size() && i < c.args[0]; ++i)
            words.insert(words.end(), s->info[i].begin(), s->info[i].end());
        return answer_u32(words);
    });

    // Garvo.
    mb.on(1, kGarvoStart, [s](const MailboxCall& c) {
        if (s->garvo_start_status != 0) {
            MailboxAnswer a = status(s->garvo_start_status);
            a.word1 = 3;
            return a;
        }
        s->garvo_channels = c.payload;
        s->garvo_channels.resize(static_cast<size_t>(std::max<int16_t>(c.count, 0)));
        return MailboxAnswer{};
    });
    mb.on(1, kGarvoStop, [s](const MailboxCall&) {
        ++s->garvo_stops;
        return MailboxAnswer{};
    });
    {
        StreamSpec plan;
        plan.build = [s](const MailboxCall&) {
            StreamSpec p;
            for (uint32_t r = 0; r < s->garvo_records; ++r) {
                put16(p.data, static_cast<uint16_t>(r + 1));
                put16(p.data, 0xA5A5);
                for (uint8_t ch : s->garvo_channels) put16(p.data, static_cast<uint16_t>((ch << 8) | (r & 0xFF)));
            }
            p.stream_flags = s->garvo_flags;
            return p;
        };
        mb.stream(2, kGarvoStream, plan);
    }

    // Waveform store.
    mb.on(0, kWaveHeader, [s](const MailboxCall&) { return quads(s->wave_header.data(), 12); });
    mb.on(0, kWaveChannels, [s](const MailboxCall& c) {
        std::vector<uint32_t> words;
        for (uint32_t ch = c.args[0]; ch <= c.args[1] && ch < 4; ++ch)
            words.insert(words.end(), s->wave_channels[ch].begin(), s->wave_channels[ch].end());
        return quads(words.data(), words.size());
    });
    mb.on(1, kWaveWriteHeader, [s](const MailboxCall& c) {
        for (uint32_t i = 0; i < 12; ++i) s->wave_header[i] = payload_u32(c, i);
        return MailboxAnswer{};
    });
    mb.on(1, kWaveWriteChannel, [s](const MailboxCall& c) {
        if (c.args[0] >= 4) return status(3);
        for (uint32_t i = 0; i < 8; ++i) s->wave_channels[c.args[0]][i] = payload_u32(c, i);
        return MailboxAnswer{};
    });
    mb.on(1, kWaveStartStop, [s](const MailboxCall& c) {
        s->wave_running = c.args[0];
        s->wave_state = c.args[0] ? 1 : 2;
        return MailboxAnswer{};
    });
    mb.on(0, kWaveStatus, [s](const MailboxCall&) { return answer_u32({s->wave_state}); });
    mb.on(0, kWaveStamp, [s](const MailboxCall& c) {
        const auto& st = s->wave_stamps[c.args[0] ? 1 : 0];
        return answer_u32(std::vector<uint32_t>(st.begin(), st.end()));
    });
    auto samples = [s](const MailboxCall& c) {
        const uint32_t start = c.args[1];
        if (start >= s->wave_samples) return status(s->wave_end_status);
        const uint32_t n = std::min(c.args[2] + s->wave_extra, s->wave_samples - start);
        std::vector<uint32_t> words;
        for (uint32_t i = 0; i < n; ++i) words.push_back(0xAB000000u | (c.args[0] << 16) | (start + i));
        return answer_u32(words);
    };
    mb.on(0, kWaveSamples, samples);
    mb.on(0, kWaveSamples2, samples);
    mb.on(0, kWaveCount, [s](const MailboxCall& c) { return answer_u32({s->wave_samples + c.args[0]}); });

    // Group positions.
    {
        StreamSpec plan;
        plan.build = [s](const MailboxCall&) {
            StreamSpec p;
            for (uint32_t k = 0; k < s->grp_snapshots; ++k)
                for (uint32_t i = 0; i < s->axes; ++i) {
                    const auto w = grppos_wire(i, k);
                    p.data.insert(p.data.end(), w.begin(), w.end());
                }
            for (uint32_t b = 0; b < s->grp_tail_bytes; ++b) p.data.push_back(static_cast<uint8_t>(b));
            p.stream_flags = 0;
            return p;
        };
        mb.stream(0, kGrpStream, plan);
    }
    NodeSim* n = &node;
    mb.on(0, kGrpCapture, [s, n](const MailboxCall&) {
        // Captures group 0 under the update counter, the way the controller
        // publishes a group: odd while writing, even once done.
        const uint8_t seq = get_sequence_byte(*n, 0, kGroupSequenceByte);
        set_sequence_byte(*n, 0, kGroupSequenceByte, static_cast<uint8_t>(seq | 1));
        for (uint32_t i = 0; i < 32; ++i) {
            const uint32_t at = i * kGroupEntryBytes;
            for (uint32_t w = 0; w < 8; ++w) table_put_u32(*n, 192, at + 4 * w, 100 * (i + 1) + w);
            table_put_u16(*n, 192, at + 32, static_cast<uint16_t>(0x700 + i));
            const uint8_t b = static_cast<uint8_t>(0x40 + i);
            table_put_bytes(*n, 192, at + 34, &b, 1);
        }
        const uint8_t ready = 1;
        table_put_bytes(*n, 192, kGroupStateField, &ready, 1);
        set_sequence_byte(*n, 0, kGroupSequenceByte, static_cast<uint8_t>((seq | 1) + 1));
        return MailboxAnswer{};
    });
    (void)kGroupBytes;
    return s;
}

std::vector<ParamDef> sampling_params(uint32_t axes, uint8_t base) {
    std::vector<double> kinds(axes, 1.0), groups;
    for (uint32_t i = 0; i < axes; ++i) groups.push_back(static_cast<double>(i % 3 + 1));
    if (axes > 0) kinds[0] = 2.0;  // axis 1 negates its trace codes
    return {
        {1023, ParamType::Byte, ParamKind::PerAxis, 0, kinds},
        {9800, ParamType::Byte, ParamKind::Common, 0, {static_cast<double>(base)}},
        {9915, ParamType::Byte, ParamKind::Common, 0, {4}},
        {9936, ParamType::Byte, ParamKind::Common, 0, {16}},
        {24855, ParamType::Word, ParamKind::PerAxis, 0, groups},
    };
}

// Diagnosis 400 holds one byte (type code 5).
std::vector<DiagDef> sampling_diagnosis(uint8_t diag400) { return {{400, 5, 0, {diag400}}}; }

}  // namespace sim
