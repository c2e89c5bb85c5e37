// The controller's clock, the key-history ring with the two writes that
// serve it, and other single items: slave-controller manager words, sampling
// channels, the tool-search table, learning-control transfer data, the
// nochange-check words and a few per-path pairs.
#include <cstdint>

#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/node_context.h"

namespace dt {
namespace {

constexpr uint32_t kClock = 70;
constexpr uint32_t kLrnTransfer = 146;
constexpr uint32_t kKeyRing = 147;
constexpr uint32_t kWvtBlock = 97;
constexpr uint32_t kSampling = 171;
constexpr uint32_t kToolSearchOne = 190;
constexpr uint32_t kToolSearchTable = 210;
constexpr uint32_t kNochange = 189;
constexpr uint32_t kHdnxt = 81;
constexpr uint32_t kOfsLength = 128;
constexpr uint32_t kIpltp = 99;
constexpr uint32_t kIpltpBg = 118;

// Clock: the block address and the offsets of its fields.
constexpr uint32_t kClockBlock = 28;
constexpr uint32_t kClockYear = 4;
constexpr uint32_t kClockMonth = 8;
constexpr uint32_t kClockDay = 12;
constexpr uint32_t kClockHour = 16;
constexpr uint32_t kClockMinute = 20;
constexpr uint32_t kClockSecond = 24;
constexpr int32_t kYearBase = 2000;

constexpr uint32_t kRingRead = 0;
constexpr uint32_t kRingWrite = 2;
constexpr uint32_t kRingData = 4;

// Slave-controller manager block: block offset = record offset + 4.
constexpr uint32_t kWvtAlarm = 0;
constexpr uint32_t kWvtMirror = 4;
constexpr int32_t kWvtKindWords = 1;     // kinds 0 and 1
constexpr int32_t kWvtKindArrays = 2;
constexpr int32_t kWvtKindBytes = 3;

constexpr uint32_t kSamplingStride = 40;
constexpr uint32_t kSamplingPresent = 0;
constexpr uint32_t kSamplingWidth = 2;   // + slot
constexpr uint32_t kSamplingByte4 = 4;   // + slot
constexpr uint32_t kSamplingArea = 24;   // + 4 * slot
constexpr uint32_t kSamplingStore = 32;  // + 4 * slot
constexpr uint8_t kWidthCodeMask = 0x03;
constexpr uint8_t kWidths[] = {8, 16, 32, 32};

constexpr uint32_t kToolSearchBytes = 16;
constexpr uint32_t kToolSearchWords = 8;

constexpr uint32_t kLrnStride = 8;
constexpr int16_t kLrnKindAxis = 2;

constexpr uint32_t kNochangeWords = 4;
constexpr int32_t kAllPaths = -1;

constexpr uint32_t kPairStride = 8;  // tables 81 and 128
constexpr uint32_t kIpltpStride = 4;

template <typename T>
uint32_t member(const WvtData& d, const T& field) {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&field) - reinterpret_cast<const uint8_t*>(&d));
}

int32_t read_clock(uint32_t first_offset, int32_t* a, int32_t* b, int32_t* c, int32_t base_a, LibHandle* h) {
    const uint32_t t = locate_data_table(kClock, h);
    if (t == 0) return kAbsent;
    const uint32_t block = fetch_one_u32(t + kClockBlock, h);
    uint32_t offsets[3];
    for (uint32_t i = 0; i < 3; ++i) offsets[i] = fetch_one_u32(t + first_offset + 4 * i, h);
    int32_t* out[3] = {a, b, c};
    for (uint32_t i = 0; i < 3; ++i) {
        *out[i] = static_cast<int16_t>(fetch_one_u16(block + offsets[i], h));
    }
    *a += base_a;
    return kDone;
}

int32_t read_pair_u32(uint32_t table, uint32_t* a, uint32_t* b, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + kPairStride * static_cast<uint32_t>(path);
    *a = fetch_one_u32(r, h);
    *b = fetch_one_u32(r + 4, h);
    return kDone;
}

int32_t read_pair_bytes(uint32_t table, uint8_t* a, uint8_t* b, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + kIpltpStride * static_cast<uint32_t>(path);
    fetch_bytes(r, a, 1, h);
    fetch_bytes(r + 1, b, 1, h);
    return kDone;
}

bool valid_slot(int32_t slot) { return slot == 0 || slot == 1; }

}  // namespace

int32_t read_dt_date(int32_t* year, int32_t* month, int32_t* day, LibHandle* h) {
    static_assert(kClockMonth == kClockYear + 4 && kClockDay == kClockYear + 8);
    return read_clock(kClockYear, year, month, day, kYearBase, h);
}

int32_t read_dt_time(int32_t* hour, int32_t* minute, int32_t* second, LibHandle* h) {
    static_assert(kClockMinute == kClockHour + 4 && kClockSecond == kClockHour + 8);
    return read_clock(kClockHour, hour, minute, second, 0, h);
}

int32_t read_dt_keyhist_ring(KeyHistoryRing* ring, LibHandle* h) {
    const uint32_t t = locate_data_table(kKeyRing, h);
    if (t == 0) return kAbsent;
    ring->wRead = fetch_one_u16(t + kRingRead, h);
    ring->wWrite = fetch_one_u16(t + kRingWrite, h);
    ring->dwDataAddress = t + kRingData;
    ring->dwSize = kKeyRingSize;
    if (ring->wRead >= kKeyRingSize || ring->wWrite >= kKeyRingSize) return kPastEnd;
    return kDone;
}

int32_t write_link_byte(uint32_t address, uint8_t value, LibHandle* h) {
    store_bytes(&value, address, 1, h);
    return kDone;
}

int32_t write_dt_keyhist_index(uint16_t write_index, LibHandle* h) {
    const uint32_t t = locate_data_table(kKeyRing, h);
    if (t == 0) return kAbsent;
    if (write_index >= kKeyRingSize) return kPastEnd;
    store_u16(&write_index, t + kRingWrite, 1, h);
    return kDone;
}

int32_t read_dt_wvt_alarm(uint32_t* word, LibHandle* h) {
    const uint32_t t = locate_data_table(kWvtBlock, h);
    if (t == 0) return kAbsent;
    *word = fetch_one_u32(t + kWvtAlarm, h);
    return kDone;
}

int32_t read_dt_wvt_data(int32_t kind, WvtData* d, LibHandle* h) {
    const uint32_t t = locate_data_table(kWvtBlock, h);
    if (t == 0) return kAbsent;
    // Every item by its own transfer, into the place it has in the block.
    const auto block = [&](const auto& field) { return t + kWvtMirror + member(*d, field); };
    fetch_u32(block(d->dwWord372), &d->dwWord372, 1, h);
    fetch_u32(block(d->dwWord376), &d->dwWord376, 1, h);
    if (kind == 0 || kind == kWvtKindWords) {
        fetch_u32(block(d->dwWord4), &d->dwWord4, 1, h);
        fetch_u32(block(d->dwWord8), &d->dwWord8, 1, h);
    } else if (kind == kWvtKindArrays) {
        fetch_u32(block(d->dwWords12), d->dwWords12, 20, h);
        fetch_u32(block(d->dwWords92), d->dwWords92, 20, h);
        fetch_u16(block(d->wWords172), d->wWords172, 20, h);
        fetch_u16(block(d->wWords212), d->wWords212, 20, h);
    } else if (kind == kWvtKindBytes) {
        fetch_bytes(block(d->cBytes252), d->cBytes252, 40, h);
        fetch_u16(block(d->wWords292), d->wWords292, 40, h);
    }
    return kDone;
}

int32_t read_dt_ftrq_info(int32_t slot, uint8_t* present, uint8_t* width, uint8_t* byte4, LibHandle* h,
                          int32_t path) {
    if (!valid_slot(slot)) return kPastEnd;
    const uint32_t t = locate_data_table(kSampling, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + kSamplingStride * static_cast<uint32_t>(path);
    const uint32_t s = static_cast<uint32_t>(slot);
    uint8_t first = 0;
    fetch_bytes(r + kSamplingPresent, &first, 1, h);
    if (slot == 1 && first == 0) return kPastEnd;
    uint8_t code = 0;
    fetch_bytes(r + kSamplingWidth + s, &code, 1, h);
    *present = first;
    *width = kWidths[code & kWidthCodeMask];
    fetch_bytes(r + kSamplingByte4 + s, byte4, 1, h);
    return kDone;
}

int32_t read_dt_ftrq_store(int32_t slot, uint32_t* area, uint32_t* store_count, LibHandle* h, int32_t path) {
    if (!valid_slot(slot)) return kPastEnd;
    const uint32_t t = locate_data_table(kSampling, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + kSamplingStride * static_cast<uint32_t>(path);
    const uint32_t s = static_cast<uint32_t>(slot);
    // Slot 1 exists only with the presence byte set: no count of a slot
    // that is not there.
    uint8_t first = 0;
    if (slot == 1) fetch_bytes(r + kSamplingPresent, &first, 1, h);
    if (slot == 1 && first == 0) return kPastEnd;
    *area = fetch_one_u32(r + kSamplingArea + 4 * s, h);
    const uint32_t store = fetch_one_u32(r + kSamplingStore + 4 * s, h);
    *store_count = store != 0 ? fetch_one_u32(store, h) : 0;
    return kDone;
}

int32_t read_dt_tool_srh_free(ToolSearchRecord* record, int16_t number, uint8_t selector, LibHandle* h) {
    uint32_t r = 0;
    if (selector != 0) {
        const uint32_t t = locate_data_table(kToolSearchTable, h);
        if (t == 0) return kAbsent;
        if (number < 0) return kPastEnd;
        r = t + kToolSearchBytes * static_cast<uint32_t>(number);
    } else {
        r = locate_data_table(kToolSearchOne, h);
        if (r == 0) return kAbsent;
    }
    for (uint32_t i = 0; i < kToolSearchWords; ++i) record->wWords[i] = fetch_one_u16(r + 2 * i, h);
    return kDone;
}

int32_t read_dt_lrn_trans_data(int16_t kind, int32_t axis, uint16_t* a, uint16_t* b, uint16_t* c, LibHandle* h) {
    const uint32_t t = locate_data_table(kLrnTransfer, h);
    if (t == 0) return kAbsent;
    int64_t entry = 0;
    if (kind == 0 || kind == 1) entry = kind;
    else if (kind == kLrnKindAxis) entry = static_cast<int64_t>(axis) + 1;
    if (entry < 0) return kPastEnd;
    const uint32_t r = t + kLrnStride * static_cast<uint32_t>(entry);
    *a = fetch_one_u16(r, h);
    *b = fetch_one_u16(r + 2, h);
    *c = fetch_one_u16(r + 4, h);
    return kDone;
}

int32_t read_dt_hdck_nochange(uint32_t* words, uint32_t capacity, int32_t index, LibHandle* h) {
    if (capacity < 1) return kTooSmall;
    const uint32_t t = locate_data_table(kNochange, h);
    if (t == 0) return kAbsent;
    // The table holds one word per path.
    const uint32_t n = words[0];
    if (n > static_cast<uint32_t>(kMaxPaths)) return kPastEnd;
    if (index == kAllPaths) {
        if (n + 1 > capacity) return kTooSmall;
        fetch_u32(t + kNochangeWords, words + 1, n, h);
        return kDone;
    }
    if (index < 1 || static_cast<uint32_t>(index) > n) return kPastEnd;
    if (static_cast<uint32_t>(index) >= capacity) return kTooSmall;
    // Path index - 1, placed as in the all-paths form.
    const uint32_t i = static_cast<uint32_t>(index);
    words[i] = fetch_one_u32(t + kNochangeWords + 4 * (i - 1), h);
    return kDone;
}

int32_t read_dt_hdnxt(uint32_t* a, uint32_t* b, LibHandle* h, int32_t path) { return read_pair_u32(kHdnxt, a, b, h, path); }
int32_t read_dt_ofs_length(uint32_t* a, uint32_t* b, LibHandle* h, int32_t path) {
    return read_pair_u32(kOfsLength, a, b, h, path);
}
int32_t read_dt_ipltp(uint8_t* a, uint8_t* b, LibHandle* h, int32_t path) { return read_pair_bytes(kIpltp, a, b, h, path); }
int32_t read_dt_ipltp_bg(uint8_t* a, uint8_t* b, LibHandle* h, int32_t path) {
    return read_pair_bytes(kIpltpBg, a, b, h, path);
}

}  // namespace dt
