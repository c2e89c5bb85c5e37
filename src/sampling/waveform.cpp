// Waveform diagnosis: the recording's settings (a header and four channel
// descriptions in the controller), start, stop and state, and the recorded
// samples with their descriptions and time stamps.
#include <algorithm>
#include <cstring>

#include "src/frame/diag_common.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/sampling/sampling.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace sampling {
namespace {

constexpr uint16_t kCmdReadHeader = 0x1040;
constexpr uint16_t kCmdReadChannels = 0x1041;
constexpr uint16_t kCmdWriteHeader = 0x203D;
constexpr uint16_t kCmdWriteChannel = 0x203E;
constexpr uint16_t kCmdStartStop = 0x203F;
constexpr uint16_t kCmdStatus = 0x0050;
constexpr uint16_t kCmdStamp = 0x1049;
constexpr uint16_t kCmdSamples = 0x104A;
constexpr uint16_t kCmdCount = 0x10A5;
constexpr uint16_t kCmdSamples2 = 0x10A6;
// Also the size of the word buffer in read_sample_batches, so a request must not ask for more
// samples than this.
constexpr uint32_t kBatch = 128;
constexpr uint16_t kStatusNoMore = 5;
constexpr uint16_t kStatusNoData = 6;
using frame::kCallAgain;

// Header words (u32): trigger type, condition, edge, -, letter, number, bit,
// -, sampling length, second value, -, -.
enum HeaderWord { kType = 0, kCondition = 1, kEdge = 2, kLetter = 4, kNumber = 5, kBit = 6, kLength = 8, kSecond = 9 };
// Sent as a count of 3 with kPayloadU32Quads, four words to a unit; a channel description's 8
// words go as a count of 2. Count and size must change together.
constexpr uint32_t kHeaderWords = 12;
// Channel description words: signal letter, number, bit, -, data kind, axis.
enum ChannelWord { kSigLetter = 0, kSigNumber = 1, kSigBit = 2, kDataKind = 4, kAxis = 5 };
constexpr uint32_t kChannelWords = 8;

// Controller data kinds 1 to 10 and the caller's kinds.
constexpr uint16_t kApiKinds[10] = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11};

// The two numberings drift apart because the caller's has no 3 and no 8: controller kind 4 is 4
// for the caller, kind 8 is 9. Kind 0 and kinds above 10 read as kWaveEmpty.
uint16_t api_kind(uint32_t controller) {
    return controller >= 1 && controller <= 10 ? kApiKinds[controller - 1] : kWaveEmpty;
}
// The reverse search of api_kind: 9 gives 8. A kind without an entry, such as 3 or 8, returns
// false and leaves *controller as it was.
bool controller_kind(uint16_t api, uint32_t* controller) {
    for (uint32_t i = 0; i < 10; ++i) {
        if (kApiKinds[i] == api) {
            *controller = i + 1;
            return true;
        }
    }
    return false;
}

constexpr char kLetters[4] = {'X', 'G', 'Y', 'F'};
// Looks at the low byte alone and gives the position in kLetters plus one: 'G' gives 2. An unknown
// letter gives 0, the same as no letter.
uint8_t letter_code(uint32_t ascii) {
    const char c = static_cast<char>(ascii & 0xFF);
    for (uint8_t i = 0; i < 4; ++i)
        if (kLetters[i] == c) return static_cast<uint8_t>(i + 1);
    return 0;
}
// Code 2 gives 'G', which is 71. Codes above 4 give 255, and that includes the 5 and 6 that
// ascii_to_letter assigns to M and N.
uint32_t letter_of(uint8_t code) { return code == 0 ? 0 : code <= 4 ? static_cast<uint32_t>(kLetters[code - 1]) : 255; }

// An axis number as a mask; numbers a 32-bit mask cannot hold give none.
uint32_t axis_mask(uint32_t axis) { return axis >= 1 && axis <= 32 ? 1u << (axis - 1) : 0; }

// The single exchange that the waveform calls are built on. words carries the payload out and
// takes the answer, so a caller that needs its values afterwards must keep a copy. The capacity is
// given in words and turned into bytes here.
int16_t request(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, uint16_t type,
                uint32_t count, uint32_t* words, uint32_t capacity_words, uint32_t* answered_words = nullptr,
                uint16_t* status = nullptr) {
    frame::MailboxRequest r = frame::make_request(cls, command, a1, a2, type, count, 0, a3);
    const int16_t res = frame::exchange_request(h, &r, words, capacity_words * 4);
    // Handed over whatever res is: read_sample_batches has to see the statuses 5 and 6 before it
    // judges the result.
    if (status != nullptr) *status = r.wAnswerStatus;
    if (answered_words != nullptr)
        *answered_words = res == frame::kOk ? std::min(frame::payload_bytes(r.wType, r.wCount) / 4, capacity_words) : 0;
    return res;
}

int16_t read_header(LibHandle* h, uint32_t header[kHeaderWords]) {
    // Cleared first, so that an answer shorter than 12 words leaves zeros in the rest instead of
    // stack contents.
    std::fill(header, header + kHeaderWords, 0u);
    return request(h, 0, kCmdReadHeader, 0, 0, 0, frame::kPayloadU32Quads, 0, header, kHeaderWords);
}

// first and last are both included, and words needs room for eight words per channel: 0 to 3 fills
// 32.
int16_t read_channels(LibHandle* h, uint32_t first, uint32_t last, uint32_t* words) {
    const uint32_t n = (last - first + 1) * kChannelWords;
    std::fill(words, words + n, 0u);
    return request(h, 0, kCmdReadChannels, first, last, 0, frame::kPayloadU32Quads, 0, words, n);
}

// The unit grows with the sampling length, and a signal channel starts at 8: a length of 15000
// gives 4 for a waveform and 8 for a signal. Beyond 40000 both give 16. The length is signed, so a
// negative one falls into the smallest step.
uint32_t sampling_unit(int32_t length, bool signal) {
    if (signal) return length <= 40000 ? 8 : 16;
    return length <= 10000 ? 2 : length <= 20000 ? 4 : length <= 40000 ? 8 : 16;
}

// Each of the six words is cut to 16 bits, and stamp is written on success alone.
int16_t read_stamp(LibHandle* h, uint32_t which, uint16_t stamp[6]) {
    uint32_t words[6] = {};
    const int16_t r = request(h, 0, kCmdStamp, which, 0, 0, 0, 0, words, 6);
    if (r == frame::kOk)
        for (int i = 0; i < 6; ++i) stamp[i] = static_cast<uint16_t>(words[i]);
    return r;
}

// Batches of at most 128 samples. `limit_start`: the first form stops past
// start 5000. Statuses 5 and 6 and a short answer end the reading; with
// nothing delivered they give 5 or 10.
int16_t read_sample_batches(LibHandle* h, uint16_t command, uint32_t selector, int32_t bit, uint32_t start,
                            uint32_t* count, uint16_t* samples, bool limit_start) {
    // *count is the number wanted on entry and the number delivered on return, and it is written
    // on failures too. A wanted 300 goes out as requests for 128, 128 and 44.
    const uint32_t wanted = *count;
    uint32_t delivered = 0;
    int16_t result = frame::kOk;
    uint32_t words[kBatch];
    while (delivered < wanted) {
        const uint32_t n = std::min(wanted - delivered, kBatch);
        uint32_t got = 0;
        uint16_t status = 0;
        const int16_t r = request(h, 0, command, selector, start, n, 0, 0, words, kBatch, &got, &status);
        got = std::min(got, n);  // never more than asked: the caller's room
        // A negative bit takes the low 16 bits of the word as the sample. Otherwise one bit is
        // picked out: word 8 with bit 3 gives 1, with bit 2 gives 0.
        for (uint32_t i = 0; i < got; ++i)
            samples[delivered + i] = bit < 0 ? static_cast<uint16_t>(words[i]) : static_cast<uint16_t>((words[i] >> bit) & 1u);
        // The batch is added before the status is examined, so samples that arrive together with
        // an ending status still count.
        delivered += got;
        start += got;
        if (status == kStatusNoMore) {
            result = delivered == 0 ? frame::kBadData : frame::kOk;
            break;
        }
        if (status == kStatusNoData || (r == frame::kOk && got < n)) {
            result = delivered == 0 ? kCallAgain : frame::kOk;
            break;
        }
        // Checked after the two statuses, because an answer carrying 5 or 6 is an end of data and
        // not this failure. Samples of earlier batches stay counted.
        if (r != frame::kOk) {
            result = r;
            break;
        }
        // start has already moved past this batch: from 4990 a full batch leads to 5118, so the
        // reading stops with 128 samples and kOk even if more were wanted.
        if (limit_start && start > kWaveMaxStart) break;
    }
    *count = delivered;
    return result;
}

struct TriggerRow {
    uint16_t code;
    uint8_t kind, flag, selector;
};
// Used for the way from code to fields; trigger_code_of calculates the other way. A row changed
// here must still give its own code there: {101, 2, 0, 0} comes back as 100 + (0 + 1) % 4 = 101.
constexpr TriggerRow kTriggers[] = {
    {0, 0, 1, 3},   {1, 1, 1, 0},   {2, 1, 1, 1},   {3, 1, 1, 2},   {10, 1, 0, 3},  {11, 1, 0, 0},
    {12, 1, 0, 1},  {13, 1, 0, 2},  {20, 1, 1, 3},  {100, 2, 0, 3}, {101, 2, 0, 0}, {102, 2, 0, 1},
    {103, 2, 0, 2}, {111, 2, 1, 0}, {112, 2, 1, 1}, {113, 2, 1, 2}, {120, 2, 1, 3},
};

bool waveform_channel(uint16_t c) { return c <= 3; }
// Channels 8 to 11 are the signal halves of descriptions 0 to 3, matching their places in
// WaveParamSet::Entries.
bool signal_channel(uint16_t c) { return c >= 8 && c <= 11; }

}  // namespace

uint16_t trigger_code_of(uint32_t kind, uint32_t flag, uint32_t selector) {
    if (kind == 1) {
        // Needs its own case: the formula would give (3 + 1) % 4 = 0, which is the code of kind 0.
        if (flag == 1 && selector == 3) return 20;
        // Selector 3 comes first in the numbering and 0 to 2 follow: with flag 0 they give 10,
        // then 11 to 13. Here flag 0 adds the ten, while for kind 2 a flag other than 0 does.
        return static_cast<uint16_t>((selector + 1) % 4 + (flag == 0 ? 10 : 0));
    }
    if (kind == 2) {
        // Without this case the formula would give 110, a code that kTriggers does not have.
        if (flag == 1 && selector == 3) return 120;
        return static_cast<uint16_t>(100 + (selector + 1) % 4 + (flag != 0 ? 10 : 0));
    }
    return 0;
}

// Returns false for a code outside the table and then leaves the three outputs unwritten.
bool trigger_fields_of(uint16_t code, uint32_t* kind, uint32_t* flag, uint32_t* selector) {
    for (const TriggerRow& t : kTriggers) {
        if (t.code != code) continue;
        *kind = t.kind;
        *flag = t.flag;
        *selector = t.selector;
        return true;
    }
    return false;
}

// Three blocks with gaps between them. The middle one, 64 to 95, holds the channels that
// read_wave_data2_samples reads as single bits. Negative numbers fail every range.
bool wave_channel2_valid(int32_t c) { return (c >= 0 && c <= 47) || (c >= 64 && c <= 95) || (c >= 128 && c <= 131); }

// Reads the header and all four channel descriptions before it writes to out, so a failed exchange
// leaves the caller's set unchanged.
int16_t read_wave_params(LibHandle* h, WaveParamSet* out) {
    frame::reset_call_context(h);
    if (out == nullptr) return frame::kBadData;
    uint32_t header[kHeaderWords];
    int16_t r = read_header(h, header);
    if (r != frame::kOk) return r;
    uint32_t ch[4 * kChannelWords];
    r = read_channels(h, 0, 3, ch);
    if (r != frame::kOk) return r;
    out->wTrigger = trigger_code_of(header[kType], header[kCondition], header[kEdge]);
    out->cLetter = letter_code(header[kLetter]);
    out->cBit = static_cast<uint8_t>(header[kBit]);
    out->dwAddress = header[kNumber];
    out->dwSecond = header[kSecond];
    out->dwLength = header[kLength];
    out->dwChannelCount = 12;
    // One controller description feeds three entries: its waveform half goes to i, its signal half
    // to i + 8, and i + 4 is marked empty. Description 2 therefore fills entries 2, 6 and 10.
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t* c = ch + i * kChannelWords;
        out->Entries[i] = {api_kind(c[kDataKind]), 0, 0, 0, axis_mask(c[kAxis])};
        out->Entries[i + 4] = {kWaveEmpty, 0, 0, 0, 0};
        out->Entries[i + 8] = c[kSigLetter] != 0 ? WaveChannelEntry{kWaveSignalKind, letter_code(c[kSigLetter]),
                                                                    static_cast<uint8_t>(c[kSigBit]), c[kSigNumber], 0}
                                                 : WaveChannelEntry{kWaveEmpty, 0, 0, 0, 0};
    }
    return frame::kOk;
}

// Writes the header first and then the channels one at a time. There is no rollback: when channel
// 2 is refused, the header and the channels before it have already been written.
int16_t write_wave_params(LibHandle* h, const WaveParamSet* in) {
    frame::reset_call_context(h);
    h->DetailError = {};
    if (in == nullptr) return frame::kBadData;
    uint32_t header[kHeaderWords] = {};
    // The trigger fields go straight into their header words. An unknown code is refused with
    // detail number 1 before anything is sent.
    if (!trigger_fields_of(in->wTrigger, &header[kType], &header[kCondition], &header[kEdge])) {
        h->DetailError = {1, 65535};
        return frame::kBadData;
    }
    header[kLetter] = letter_of(in->cLetter);
    header[kNumber] = in->dwAddress;
    header[kBit] = in->cBit;
    header[kLength] = in->dwLength;
    header[kSecond] = in->dwSecond;
    int16_t r = request(h, 1, kCmdWriteHeader, 0, 0, 0, frame::kPayloadU32Quads, 3, header, kHeaderWords);
    if (r != frame::kOk) return r;
    const uint16_t max_axes = frame::get_max_axes(h);
    for (uint32_t c = 0; c < 4; ++c) {
        const WaveChannelEntry& wave = in->Entries[c];
        const WaveChannelEntry& sig = in->Entries[c + 8];
        // Both halves empty means the controller's description stays as it is. Entries 4 to 7 are
        // not looked at in this loop.
        if (wave.wKind == kWaveEmpty && sig.wKind == kWaveEmpty) continue;
        uint32_t ch[kChannelWords];
        // The write below sends all eight words, so the present ones are read first. This keeps
        // the words not named here and the half whose entry is empty.
        r = read_channels(h, c, c, ch);
        if (r != frame::kOk) return r;
        if (wave.wKind != kWaveEmpty) {
            // An empty mask switches the waveform off by data kind 0, which reads back as
            // kWaveEmpty. wKind is not checked in this case, and the axis word keeps its old
            // value.
            if (wave.dwAxisMask == 0) {
                ch[kDataKind] = 0;
            } else {
                if (!controller_kind(wave.wKind, &ch[kDataKind])) {
                    h->DetailError = {7, static_cast<uint16_t>(c)};
                    return frame::kBadData;
                }
                uint32_t axis = 0;
                // A description holds one axis, so the lowest set bit wins: mask 6 gives axis 2.
                // Bits from max_axes upwards are ignored, and a mask with no other bits gives axis
                // 0. The bound of 32 keeps the shift within the mask.
                for (uint32_t b = 0; b < max_axes && b < 32; ++b) {
                    if (wave.dwAxisMask & (1u << b)) {
                        axis = b + 1;
                        break;
                    }
                }
                ch[kAxis] = axis;
            }
        }
        if (sig.wKind != kWaveEmpty) {
            if (sig.wKind != kWaveSignalKind) {
                // The detail's second value is the index in Entries, so a signal refused for
                // description 1 reports 9.
                h->DetailError = {7, static_cast<uint16_t>(c + 8)};
                return frame::kBadData;
            }
            ch[kSigLetter] = letter_of(sig.cLetter);
            ch[kSigNumber] = sig.dwAddress;
            ch[kSigBit] = sig.cBit;
        }
        r = request(h, 1, kCmdWriteChannel, c, c, 0, frame::kPayloadU32Quads, 2, ch, kChannelWords);
        if (r != frame::kOk) return r;
    }
    return frame::kOk;
}

// Start and stop share one command and differ in its first argument, 1 here and 0 in
// stop_wave_sampling.
int16_t start_wave_sampling(LibHandle* h) {
    frame::reset_call_context(h);
    return request(h, 1, kCmdStartStop, 1, 0, 0, 0, 0, nullptr, 0);
}

int16_t stop_wave_sampling(LibHandle* h) {
    frame::reset_call_context(h);
    return request(h, 1, kCmdStartStop, 0, 0, 0, 0, 0, nullptr, 0);
}

int16_t read_wave_status(LibHandle* h, uint16_t* state) {
    frame::reset_call_context(h);
    if (state == nullptr) return frame::kBadData;
    uint32_t word[1] = {};
    const int16_t r = request(h, 0, kCmdStatus, 0, 0, 0, 0, 0, word, 1);
    if (r == frame::kOk) *state = static_cast<uint16_t>(word[0]);
    return r;
}

// A channel outside the valid blocks is refused before any exchange, and *count is written on
// success alone.
int16_t read_wave_count(LibHandle* h, int16_t channel, uint32_t* count) {
    frame::reset_call_context(h);
    if (count == nullptr) return frame::kBadData;
    if (!wave_channel2_valid(channel)) return frame::kBadNumber;
    uint32_t word[1] = {};
    const int16_t r = request(h, 0, kCmdCount, static_cast<uint32_t>(channel), 0, 0, 0, 0, word, 1);
    if (r == frame::kOk) *count = word[0];
    return r;
}

// Collects the description from three exchanges: the recording header, the time stamp and the
// channel. The unnamed argument is ignored. out can be partly filled when a later exchange fails,
// so it counts only with kOk.
int16_t read_wave_data_header(LibHandle* h, uint16_t channel, uint16_t, WaveDataHeader* out) {
    frame::reset_call_context(h);
    if (out == nullptr) return frame::kBadData;
    const bool signal = signal_channel(channel);
    if (!signal && !waveform_channel(channel)) return frame::kBadNumber;
    uint32_t header[kHeaderWords];
    int16_t r = read_header(h, header);
    if (r != frame::kOk) return r;
    out->dwUnit = sampling_unit(static_cast<int32_t>(header[kLength]), signal);
    // The trigger type picks the stamp: types 0 and 1 read stamp 0, types from 2 upwards read
    // stamp 1.
    r = read_stamp(h, header[kType] >= 2 ? 1 : 0, out->wStamp);
    if (r != frame::kOk) return r;
    // A signal channel uses the same description as the waveform channel eight below it: 10 reads
    // description 2.
    const uint32_t n = signal ? channel - 8u : channel;
    uint32_t ch[kChannelWords];
    r = read_channels(h, n, n, ch);
    if (r != frame::kOk) return r;
    // Fills the fields of one kind and leaves the others alone, so the caller clears the structure
    // beforehand.
    if (signal) {
        out->wKind = kWaveSignalKind;
        out->cLetter = letter_code(ch[kSigLetter]);
        out->cBit = static_cast<uint8_t>(ch[kSigBit]);
        out->dwAddress = ch[kSigNumber];
    } else {
        out->wKind = api_kind(ch[kDataKind]);
        out->dwAxis = ch[kAxis];
    }
    return frame::kOk;
}

int16_t read_wave_data_samples(LibHandle* h, uint16_t channel, uint16_t, uint32_t start, uint32_t* count,
                               uint16_t* samples) {
    frame::reset_call_context(h);
    if (count == nullptr || samples == nullptr) return frame::kBadData;
    if (*count == 0) return frame::kBadLength;
    const bool signal = signal_channel(channel);
    if (!signal && !waveform_channel(channel)) return frame::kBadNumber;
    if (start > kWaveMaxStart) return frame::kBadData;
    // The four signals share selector 4 and are told apart by a bit of each word: channel 9 reads
    // selector 4, bit 1. A waveform channel is its own selector and takes whole samples.
    return read_sample_batches(h, kCmdSamples, signal ? 4u : channel, signal ? channel - 8 : -1, start, count,
                               samples, true);
}

// Packs both stamps, six 16-bit words each, into a byte record at fixed offsets. The second is
// read after the first is stored, so a failure in between leaves the record half filled.
int16_t read_wave_data2_header(LibHandle* h, uint8_t* record) {
    frame::reset_call_context(h);
    if (record == nullptr) return frame::kBadData;
    uint16_t stamp[6];
    int16_t r = read_stamp(h, 0, stamp);
    if (r != frame::kOk) return r;
    std::memcpy(record + kWaveData2Stamp1, stamp, sizeof stamp);
    r = read_stamp(h, 1, stamp);
    if (r != frame::kOk) return r;
    std::memcpy(record + kWaveData2Stamp2, stamp, sizeof stamp);
    return frame::kOk;
}

int16_t read_wave_data2_samples(LibHandle* h, int16_t channel, uint32_t start, uint32_t* count, uint16_t* samples) {
    frame::reset_call_context(h);
    if (count == nullptr || samples == nullptr) return frame::kBadData;
    if (!wave_channel2_valid(channel)) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    // Channels 64 to 95 deliver one bit per sample: channel 70 takes bit 70 % 32 = 6. The selector
    // remains the full channel number, and the stop past start 5000 does not apply here.
    const bool bits = channel >= 64 && channel <= 95;
    return read_sample_batches(h, kCmdSamples2, static_cast<uint32_t>(channel), bits ? channel % 32 : -1, start,
                               count, samples, false);
}

}  // namespace sampling

namespace {

using frame::guarded;
using sampling::WaveChannelEntry;
using sampling::WaveParamSet;

// The caller's letters: characters both ways, upper and lower case.
constexpr char kApiLetters[6] = {'X', 'G', 'Y', 'F', 'M', 'N'};
// Gives the position in kApiLetters plus one, after folding to upper case: 'g' gives 2 and 'M'
// gives 5. A zero character means no letter and gives 0, while an unknown one gives 255 so that
// the two stay distinct.
uint8_t ascii_to_letter(char c) {
    if (c == 0) return 0;
    const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (uint8_t i = 0; i < 6; ++i)
        if (kApiLetters[i] == u) return static_cast<uint8_t>(i + 1);
    return 255;
}
char letter_to_ascii(uint8_t code) { return code >= 1 && code <= 6 ? kApiLetters[code - 1] : 0; }

// Keeps the low 16 bits and reads them as signed: 65535 gives -1 and 70000 gives 4464.
int32_t signed_low16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
using frame::sign_extend16;

template <typename Entry>
void entry_from_set(const WaveChannelEntry& e, Entry* out) {
    out->wKind = e.wKind;
    // wKind decides which union member is valid, and entry_to_set makes the same test on the way
    // back; the two must agree.
    if (e.wKind == sampling::kWaveSignalKind) {
        out->u.sig.cLetter = letter_to_ascii(e.cLetter);
        out->u.sig.cBit = e.cBit;
        out->u.sig.wAddress = static_cast<uint16_t>(e.dwAddress);
    } else {
        // Axes above 16 drop out of the mask here. Bit 15 makes the value negative, but its lowest
        // set bit is unchanged, so writing the mask back still selects axis 16.
        out->u.iAxisMask = signed_low16(e.dwAxisMask);
    }
}

template <typename Entry>
WaveChannelEntry entry_to_set(const Entry& in) {
    if (in.wKind == sampling::kWaveSignalKind)
        return {in.wKind, ascii_to_letter(in.u.sig.cLetter), in.u.sig.cBit, in.u.sig.wAddress, 0};
    return {in.wKind, 0, 0, 0, static_cast<uint32_t>(in.u.iAxisMask)};
}

// Fills the part that both record forms share. The second value and the sampling length have
// different fields in each form, so the exports add them afterwards.
template <typename Record>
void head_from_set(const WaveParamSet& s, Record* out) {
    out->wTrigger = s.wTrigger;
    out->cTriggerLetter = letter_to_ascii(s.cLetter);
    out->cTriggerBit = s.cBit;
    out->wTriggerAddress = static_cast<int16_t>(signed_low16(s.dwAddress));
    for (int i = 0; i < NCL_WAVE_ENTRIES; ++i) entry_from_set(s.Entries[i], &out->Channels[i]);
}

template <typename Record>
void head_to_set(const Record& in, WaveParamSet* s) {
    *s = WaveParamSet{};
    // Follows a full reset of the set, which the write exports rely on: they declare it without
    // initial values.
    s->wTrigger = in.wTrigger;
    s->cLetter = ascii_to_letter(in.cTriggerLetter);
    s->cBit = in.cTriggerBit;
    s->dwAddress = sign_extend16(in.wTriggerAddress);
    s->dwChannelCount = NCL_WAVE_ENTRIES;
    for (int i = 0; i < NCL_WAVE_ENTRIES; ++i) s->Entries[i] = entry_to_set(in.Channels[i]);
}

void stamp_from(const uint16_t* words, WaveTimeStamp* out) {
    // The first word keeps its last two digits so that it fits a byte: 2024 gives 24.
    out->cValues[0] = static_cast<uint8_t>(words[0] % 100);
    for (int i = 1; i < 6; ++i) out->cValues[i] = static_cast<uint8_t>(words[i]);
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdwaveprm(uint16_t handle, WaveParamRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdwaveprm), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        WaveParamSet s{};
        const int16_t r = sampling::read_wave_params(h, &s);
        if (r != frame::kOk) return r;
        head_from_set(s, record);
        record->wSecondValue = static_cast<int16_t>(signed_low16(s.dwSecond));
        record->wSamplingLength = static_cast<int16_t>(signed_low16(s.dwLength));
        return r;
    });
}

NCL_API int16_t cnc_wrwaveprm(uint16_t handle, const WaveParamRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrwaveprm), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        WaveParamSet s;
        head_to_set(*record, &s);
        s.dwSecond = sign_extend16(record->wSecondValue);
        s.dwLength = sign_extend16(record->wSamplingLength);
        return sampling::write_wave_params(h, &s);
    });
}

NCL_API int16_t cnc_rdwaveprm2(uint16_t handle, WaveParamRecord2* record) {
    return guarded(handle, NCL_GUARD(cnc_rdwaveprm2), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        WaveParamSet s{};
        const int16_t r = sampling::read_wave_params(h, &s);
        if (r != frame::kOk) return r;
        head_from_set(s, record);
        record->iSecondValue = signed_low16(s.dwSecond);
        record->iSamplingLength = signed_low16(s.dwLength);
        return r;
    });
}

NCL_API int16_t cnc_wrwaveprm2(uint16_t handle, const WaveParamRecord2* record) {
    return guarded(handle, NCL_GUARD(cnc_wrwaveprm2), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        WaveParamSet s;
        head_to_set(*record, &s);
        // Here both values go out with their full 32 bits, whereas cnc_wrwaveprm has to extend
        // them from 16-bit fields.
        s.dwSecond = static_cast<uint32_t>(record->iSecondValue);
        s.dwLength = static_cast<uint32_t>(record->iSamplingLength);
        return sampling::write_wave_params(h, &s);
    });
}

NCL_API int16_t cnc_wavestart(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_wavestart), [&](LibHandle* h) { return sampling::start_wave_sampling(h); });
}

NCL_API int16_t cnc_wavestop(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_wavestop), [&](LibHandle* h) { return sampling::stop_wave_sampling(h); });
}

NCL_API int16_t cnc_wavestat(uint16_t handle, uint16_t* state) {
    return guarded(handle, NCL_GUARD(cnc_wavestat), [&](LibHandle* h) -> int16_t {
        if (state == nullptr) return frame::kBadData;
        return sampling::read_wave_status(h, state);
    });
}

NCL_API int16_t cnc_rdwavedata(uint16_t handle, uint16_t channel, uint16_t reserved, int32_t start, int32_t* count,
                               WaveDataRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdwavedata), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || record == nullptr) return frame::kBadData;
        // Must be refused before the cast below, which would turn a negative start into a very
        // large one.
        if (start < 0) return frame::kBadData;
        if (*count < 1) return frame::kBadLength;
        sampling::WaveDataHeader head{};
        int16_t r = sampling::read_wave_data_header(h, channel, reserved, &head);
        if (r != frame::kOk) return r;
        record->wChannel = channel;
        record->wKind = head.wKind;
        if (head.wKind == sampling::kWaveSignalKind) {
            record->u.sig.cLetter = letter_to_ascii(head.cLetter);
            record->u.sig.cBit = head.cBit;
            record->u.sig.wAddress = static_cast<uint16_t>(head.dwAddress);
        } else {
            record->u.axis.wAxis = static_cast<uint16_t>(head.dwAxis);
        }
        stamp_from(head.wStamp, &record->Stamp);
        record->wUnit = static_cast<uint16_t>(head.dwUnit);
        uint32_t n = static_cast<uint32_t>(*count);
        // wSamples needs room for the *count values asked for. The description is already in the
        // record at this point, and *count is replaced by the number delivered even when the
        // reading fails.
        r = sampling::read_wave_data_samples(h, channel, reserved, static_cast<uint32_t>(start), &n, record->wSamples);
        *count = static_cast<int32_t>(n);
        return r;
    });
}

NCL_API int16_t cnc_rdwavecount(uint16_t handle, int16_t channel, uint32_t* count) {
    return guarded(handle, NCL_GUARD(cnc_rdwavecount), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return sampling::read_wave_count(h, channel, count);
    });
}

NCL_API int16_t cnc_rdwavedata2(uint16_t handle, int16_t channel, int32_t start, int32_t* count,
                                WaveDataRecord2* record) {
    return guarded(handle, NCL_GUARD(cnc_rdwavedata2), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || record == nullptr) return frame::kBadData;
        // Checked here as well as in read_wave_data2_samples, because the header exchanges and the
        // writes to the record come before that call.
        if (!sampling::wave_channel2_valid(channel)) return frame::kBadNumber;
        if (start < 0) return frame::kBadData;
        if (*count < 1) return frame::kBadLength;
        uint8_t head[sampling::kWaveData2HeaderBytes] = {};
        int16_t r = sampling::read_wave_data2_header(h, head);
        if (r != frame::kOk) return r;
        uint16_t words[6];
        record->wChannel = static_cast<uint16_t>(channel);
        // The stamps pass through a local word array, since the byte buffer gives no alignment for
        // reading 16-bit words in place.
        std::memcpy(words, head + sampling::kWaveData2Stamp1, sizeof words);
        stamp_from(words, &record->Stamp1);
        std::memcpy(words, head + sampling::kWaveData2Stamp2, sizeof words);
        stamp_from(words, &record->Stamp2);
        uint32_t n = static_cast<uint32_t>(*count);
        r = sampling::read_wave_data2_samples(h, channel, static_cast<uint32_t>(start), &n, record->wSamples);
        *count = static_cast<int32_t>(n);
        return r;
    });
}

}  // extern "C"
