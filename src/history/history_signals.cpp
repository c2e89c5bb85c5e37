// Signal-history settings (which PMC signals the controller records) and
// the key-history ring the controller takes operator keys from.
#include <array>
#include <cstring>

#include "src/datatables/catalogue.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/history/history.h"
#include "src/history/history_common.h"
#include "src/frame/session.h"

namespace history {
namespace {

constexpr uint16_t kCmdReadSignals = 0x1047;
constexpr uint16_t kCmdWriteSignals = 0x2043;
constexpr uint16_t kParamKeyHistory = 3195;
constexpr uint8_t kKeyHistoryOffBit = 0x20;
constexpr uint32_t kWireEntryWords = 4;
constexpr uint32_t kMaxEntries = NCL_SIGNAL_HISTORY_ENTRIES3;

// Address letters by kind (0 none, 1 X, 2 G, 3 Y, 4 F, 5 R).
constexpr uint32_t kLetters[6] = {0, 'X', 'G', 'Y', 'F', 'R'};
constexpr uint32_t kBadKindLetter = 0xFFFFFFFF;

uint16_t kind_of_letter(uint32_t letter) {
    for (uint16_t k = 1; k < 6; ++k)
        if (kLetters[k] == letter) return k;
    return 0;
}

template <typename Entry>
int16_t read_settings(LibHandle* h, uint32_t* count, Entry* entries, uint32_t n) {
    frame::reset_call_context(h);
    if (*count < n) return frame::kBadLength;
    *count = n;
    uint32_t wire[kMaxEntries * kWireEntryWords] = {};
    uint32_t bytes = 0;
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdReadSignals, 0, n - 1, 0, kTypeNone, 0, wire,
                                         n * kWireEntryWords * 4, &bytes);
    if (r != frame::kOk) return r;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t* v = wire + i * kWireEntryWords;
        Entry& e = entries[i];
        e.lNumber = static_cast<int32_t>(i + 1);
        if constexpr (requires { e.lExtra; }) e.lExtra = static_cast<int32_t>(v[3]);
        e.lAddress = static_cast<int32_t>(v[1]);
        e.cBit = static_cast<uint8_t>(v[2]);
        e.wKind = kind_of_letter(v[0]);
    }
    return frame::kOk;
}

template <typename Entry>
int16_t write_settings(LibHandle* h, uint32_t count, const Entry* entries, uint32_t n) {
    frame::reset_call_context(h);
    if (count == 0 || count > n) return frame::kBadAttribute;
    uint32_t i = 0;
    while (i < count) {
        // A run goes on while the numbers rise by one (counted wide: the
        // caller's numbers can be anything, the largest one included).
        uint32_t j = i + 1;
        while (j < count && int64_t{entries[j].lNumber} == int64_t{entries[j - 1].lNumber} + 1) ++j;
        uint32_t wire[kMaxEntries * kWireEntryWords] = {};
        for (uint32_t k = i; k < j; ++k) {
            uint32_t* v = wire + (k - i) * kWireEntryWords;
            const uint16_t kind = entries[k].wKind;
            v[0] = kind < 6 ? kLetters[kind] : kBadKindLetter;
            v[1] = static_cast<uint32_t>(entries[k].lAddress);
            v[2] = entries[k].cBit;
            if constexpr (requires { entries[k].lExtra; }) v[3] = static_cast<uint32_t>(entries[k].lExtra);
        }
        const uint32_t first = static_cast<uint32_t>(entries[i].lNumber) - 1;
        const uint32_t last = static_cast<uint32_t>(entries[j - 1].lNumber) - 1;
        const int16_t r = exchange_in_buffer(h, kClass1, kCmdWriteSignals, first, last, 0, kTypeQuads,
                                             static_cast<int32_t>(j - i), wire, (j - i) * kWireEntryWords * 4, nullptr);
        if (r != frame::kOk) return r;
        i = j;
    }
    return frame::kOk;
}

constexpr std::array<uint16_t, 256> make_key_filter() {
    std::array<uint16_t, 256> t{};
    constexpr uint8_t kRefused[][2] = {{0x00, 0x08}, {0x0B, 0x0F}, {0x61, 0x7A}, {0x7F, 0x83}, {0x85, 0x85},
                                       {0x87, 0x87}, {0x8C, 0x8D}, {0x91, 0x93}, {0x9D, 0x9F}, {0xA9, 0xCF},
                                       {0xE0, 0xE3}, {0xE5, 0xE7}, {0xFA, 0xFD}};
    for (const auto& range : kRefused)
        for (uint32_t c = range[0]; c <= range[1]; ++c) t[c] = frame::kBadData;
    return t;
}

}  // namespace

const std::array<uint16_t, 256> kKeyCodeFilter = make_key_filter();

int16_t read_signal_history_settings(LibHandle* h, uint32_t* count, SignalHistoryEntry* entries) {
    return read_settings(h, count, entries, NCL_SIGNAL_HISTORY_ENTRIES);
}
int16_t read_signal_history_settings3(LibHandle* h, uint32_t* count, SignalHistoryEntry3* entries) {
    return read_settings(h, count, entries, NCL_SIGNAL_HISTORY_ENTRIES3);
}
int16_t write_signal_history_settings(LibHandle* h, uint32_t count, const SignalHistoryEntry* entries) {
    return write_settings(h, count, entries, NCL_SIGNAL_HISTORY_ENTRIES);
}
int16_t write_signal_history_settings3(LibHandle* h, uint32_t count, const SignalHistoryEntry3* entries) {
    return write_settings(h, count, entries, NCL_SIGNAL_HISTORY_ENTRIES3);
}

int16_t write_key_history(LibHandle* h, uint8_t key) {
    frame::reset_call_context(h);
    uint8_t off = 1;
    dt::test_prm_bit(h, kParamKeyHistory, kKeyHistoryOffBit, &off);
    if (off != 0) return kNotInUse;
    dt::KeyHistoryRing ring{};
    // The reader refuses indexes outside the ring: a key stored there would
    // land in other controller memory.
    if (dt::read_dt_keyhist_ring(&ring, h) != 0) return frame::kNotAvailable;
    if (kKeyCodeFilter[key] != 0) return static_cast<int16_t>(kKeyCodeFilter[key]);
    if (dt::key_ring_free_space(ring) < 1) return kRingFull;
    // The key byte before the index: the controller takes what the index shows.
    if (dt::write_link_byte(ring.dwDataAddress + ring.wWrite, key, h) != 0) return frame::kNotAvailable;
    if (dt::write_dt_keyhist_index(dt::key_ring_next_index(ring.wWrite), h) != 0) return frame::kNotAvailable;
    return frame::kOk;
}

}  // namespace history
