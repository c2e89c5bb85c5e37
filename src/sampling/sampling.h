// Servo-data sampling, garvo sampling, waveform diagnosis and group
// positions: the implementations behind the exports of
// include/nclink_sampling.h. The remote executor calls them directly with a
// gateway work area, so each checks its own counts and ranges.
#pragma once

#include <cstdint>

#include "nclink_sampling.h"
#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

namespace sampling {

// --- Servo-data sampling ---------------------------------------------------------
// One channel as the implementations take it.
struct SamplingChannelRecord {
    uint16_t wKind;
    int16_t wSource;        // axis (>= 0), spindle (-1 .. -50); -127 the trigger channel of the triggered set-up
    uint32_t dwSampleCount;
    uint16_t wMode;         // bit 10: samples in the stream; bits 0-3: rate selector
    int16_t wExtra;
};
static_assert(sizeof(SamplingChannelRecord) == 12, "sampling channel record is 12 bytes");

struct SamplingTriggerRecord {
    int16_t wFirst;         // 0 ends the list
    int8_t cSecond;
    uint8_t cThird;
    uint16_t wFourth;
};
static_assert(sizeof(SamplingTriggerRecord) == 6, "sampling trigger record is 6 bytes");

constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxTriggers = 16;
constexpr int16_t kTriggerSource = -127;
constexpr uint32_t kOneShotWords = 10;
constexpr uint32_t kInfoEntries = 8;
constexpr uint32_t kInfoRecordBytes = 14;
// The largest frame the 2048-byte gathering buffer holds (the triggered
// stream's records carry two header words more).
constexpr int32_t kMaxFrameSum = 1024;
constexpr int32_t kMaxFrameSumTriggered = 1022;

int16_t set_sampling_channels(LibHandle* h, uint16_t count, const SamplingChannelRecord* channels);
int16_t set_sampling_channels_trigger(LibHandle* h, uint16_t count, const SamplingChannelRecord* channels,
                                      const SamplingTriggerRecord* triggers);
int16_t clear_sampling_channels(LibHandle* h);
int16_t start_sampling(LibHandle* h, int32_t selector, const uint32_t* start_word, uint32_t pairs[16]);
int16_t start_sampling_ex(LibHandle* h, int16_t selector, int16_t second, const uint8_t parameters[10],
                          uint32_t pairs[16]);
int16_t start_sampling_b(LibHandle* h, int32_t selector, const uint32_t words[4], uint32_t pairs[16]);
int16_t cancel_sampling(LibHandle* h);
// One call's view of the node's channel table. The table belongs to the
// node, so a read takes it once and lays out every frame by that copy.
struct SamplingLayout {
    SamplingChannelEntry Entries[kMaxChannels];
    int32_t sum;
    uint32_t channels;  // the handle's own channel count (at most 8)
};
SamplingLayout sampling_layout(const LibHandle* h);
// The node's channel table (null when the handle has no node).
SamplingChannelTable* table_of(LibHandle* h);
// *count: records wanted in, words written out. `room` is the words `out`
// holds: no more records are read than fit, each frame sum + 1 words.
int16_t read_sampling_data(LibHandle* h, uint16_t* state, uint32_t* count, uint16_t* records_read, uint16_t* out,
                           uint32_t room);
int16_t read_sampling_data_ex(LibHandle* h, uint16_t* state, uint16_t* stop_flag, uint32_t* count,
                              uint16_t* records_read, uint16_t* out, uint32_t room);
// The same read by a layout the caller took.
int16_t read_sampling_frames(LibHandle* h, const SamplingLayout& layout, uint16_t* state, uint32_t* count,
                             uint16_t* records_read, uint16_t* out, uint32_t room);
int16_t end_sampling(LibHandle* h);
int16_t end_sampling_ex(LibHandle* h);
int16_t read_sampling_one_shot(LibHandle* h, uint16_t* values);
int16_t read_sampling_info(LibHandle* h, int32_t* count, uint8_t* records);

// The process-wide lock of the one-shot read: held while the stream that a
// b-form start opened is open on its handle.
bool sampling_lock_set();
void clear_sampling_lock();
// The node's channel table holds this handle's set-up.
bool owns_setup(const LibHandle* h);
// The frame sum of the node's table (0 when the handle has no node).
int32_t frame_sum(const LibHandle* h);

// --- Garvo sampling ------------------------------------------------------------------
int16_t start_garvo_sampling(LibHandle* h, uint16_t count, const uint8_t* channels);
int16_t read_garvo_sampling(LibHandle* h, uint32_t* count, GarvoSampleRecord* records);
int16_t end_garvo_sampling(LibHandle* h);

// --- Waveform diagnosis ---------------------------------------------------------------
struct WaveChannelEntry {
    uint16_t wKind;         // 65535 empty, 13 signal
    uint8_t cLetter;        // letter code: X 1, G 2, Y 3, F 4, M 5, N 6
    uint8_t cBit;
    uint32_t dwAddress;
    uint32_t dwAxisMask;
};
struct WaveParamSet {
    uint16_t wTrigger;
    uint8_t cLetter;
    uint8_t cBit;
    uint32_t dwAddress;
    uint32_t dwSecond;
    uint32_t dwLength;
    uint32_t dwChannelCount;
    WaveChannelEntry Entries[12];
};
static_assert(sizeof(WaveParamSet) == 164 && sizeof(WaveChannelEntry) == 12, "wave settings record layout");
struct WaveDataHeader {
    uint16_t wKind;
    uint8_t cLetter;
    uint8_t cBit;
    uint32_t dwAddress;
    uint32_t dwAxis;
    uint32_t dwUnit;
    uint16_t wStamp[6];
};
static_assert(sizeof(WaveDataHeader) == 28, "wave data header layout");
// The two time stamps of the second form: six u16 at bytes 20 and 32.
constexpr uint32_t kWaveData2HeaderBytes = 44;
constexpr uint32_t kWaveData2Stamp1 = 20;
constexpr uint32_t kWaveData2Stamp2 = 32;
constexpr uint32_t kWaveMaxStart = 5000;
constexpr uint16_t kWaveSignalKind = 13;
constexpr uint16_t kWaveEmpty = 65535;

int16_t read_wave_params(LibHandle* h, WaveParamSet* out);
int16_t write_wave_params(LibHandle* h, const WaveParamSet* in);
int16_t start_wave_sampling(LibHandle* h);
int16_t stop_wave_sampling(LibHandle* h);
int16_t read_wave_status(LibHandle* h, uint16_t* state);
int16_t read_wave_count(LibHandle* h, int16_t channel, uint32_t* count);
int16_t read_wave_data_header(LibHandle* h, uint16_t channel, uint16_t reserved, WaveDataHeader* out);
int16_t read_wave_data_samples(LibHandle* h, uint16_t channel, uint16_t reserved, uint32_t start, uint32_t* count,
                               uint16_t* samples);
int16_t read_wave_data2_header(LibHandle* h, uint8_t* record);
int16_t read_wave_data2_samples(LibHandle* h, int16_t channel, uint32_t start, uint32_t* count, uint16_t* samples);
bool wave_channel2_valid(int32_t channel);
// The trigger code of (kind, flag, selector), and back (false: no such code).
uint16_t trigger_code_of(uint32_t kind, uint32_t flag, uint32_t selector);
bool trigger_fields_of(uint16_t code, uint32_t* kind, uint32_t* flag, uint32_t* selector);

// --- Group positions --------------------------------------------------------------------
int16_t start_group_positions(LibHandle* h);
int16_t stop_group_positions(LibHandle* h);
int16_t read_group_positions(LibHandle* h, uint16_t* count, GroupPositionRecord* out);
int16_t start_group_positions2(LibHandle* h);
int16_t read_group_positions2(LibHandle* h, uint16_t* count, GroupPositionRecord* out, uint16_t kind);
int16_t read_group_axis_info(LibHandle* h, uint16_t* count, uint16_t* pairs);

}  // namespace sampling
