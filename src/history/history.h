// Histories: the implementations behind the exports of include/nclink_history.h.
// The remote executor calls them without the exports' fronts, so each checks
// its own ranges and the room it is given.
#pragma once

#include <array>
#include <cstdint>

#include "nclink_history.h"
#include "src/frame/libhandle.h"

namespace history {

// --- Recording control and counts -------------------------------------------
// The handle's cache: dwHistoryCounters[5] in the order of the five count
// requests, cHistoryState the history-stopped flag.
enum CountField : uint32_t { kOpCount3 = 0, kAlarmCount3 = 1, kOpCount = 2, kAlarmCount = 3, kOmCount = 4 };

int16_t stop_operation_history(LibHandle* h);
int16_t start_operation_history(LibHandle* h);
int16_t clear_operation_history(LibHandle* h, int16_t selector);
int16_t refresh_history_counts(LibHandle* h);
int16_t read_ophis_count(LibHandle* h, uint32_t* count);
int16_t read_ophis_count3(LibHandle* h, uint32_t* count);
int16_t read_almhis_count(LibHandle* h, uint32_t* count);
int16_t read_almhis_count3(LibHandle* h, uint32_t* count);
int16_t read_om_history_count(LibHandle* h, uint32_t* count);
// The exports that have no reader and no guard: 1 whatever they are given.
int16_t history_not_available(LibHandle* h);

// --- Operation history ---------------------------------------------------------
// Decoded records (HistoryRecord): host order, the first four bytes the type
// code, placed back to back by the length of their type (4 for an unknown
// kind). The longest is 520 bytes.
constexpr uint32_t kHistoryRecordMax = 520;
constexpr int32_t kTypeOther = -1;
// The length of a decoded record of `type` (4 for the unknown type).
uint32_t history_record_length(int32_t type);

// *capacity: the bytes of `buffer`; no record is placed past it.
int16_t read_op_history4(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* capacity, uint8_t* buffer);
int16_t read_op_history_new(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* capacity, uint8_t* buffer);
int16_t read_op_history_old(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* length, uint8_t* buffer,
                            uint32_t capacity);
int16_t read_op_history2(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* length, void* buffer);

// The third form: one OpHistoryEntry3 record (8 to 24 bytes) per item.
struct OpHistory3Item {
    uint8_t cRecord[24];  // begins with its length and type
};
int16_t read_op_history3(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* count, OpHistory3Item* items);

// Writes one OpHistoryEntry from the decoded record at `record`: 2 when
// `room` is smaller than the entry, else 0 with *written its length.
int16_t make_op_entry(const uint8_t* record, uint8_t* out, uint32_t room, uint32_t* written);

// The value tables of the extended records from 32-bit values (168 of
// them) into the HistoryValueTables layout at `tables`.
void decode_word_tables(const uint32_t* words, uint8_t* tables);

// Texts.
void convert_history_text(const LibHandle* h, const uint8_t* source, uint8_t* destination, uint32_t n);
uint32_t convert_word_history_text(const LibHandle* h, uint32_t* source, uint8_t* destination, uint32_t n);

// --- Alarm and operator-message histories --------------------------------------
struct AlarmHistoryItem {
    uint32_t dwNumber;
    uint32_t dwType;
    uint32_t dwAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint32_t dwMessageLength;
    uint16_t wWord;
    uint16_t wReserved;
    uint8_t cMessage[64];  // 32 or 64 bytes of it, by the reader
};

struct AlarmHistoryItem5 {
    uint32_t dwNumber;
    uint32_t dwType;
    uint32_t dwAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint32_t dwMessageLength;
    uint16_t wWords[4];
    uint8_t cMessage[64];
    HistoryValueTables Tables;
    uint32_t dwReserved;
};

// (start, message flag, end in/out, record count in/out, records): the count
// is the room of `records` on entry and the records read on success.
int16_t read_alarm_history(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                           void* records);
int16_t read_alarm_history3(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                            AlarmHistoryItem* records);
int16_t read_alarm_history4(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                            AlarmHistoryItem* records);
int16_t read_alarm_history5(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                            AlarmHistoryItem5* records);
int16_t read_om_history2(LibHandle* h, uint32_t start, uint16_t flag, uint32_t* end, uint32_t* count,
                         OmHistoryRecord* records);
int16_t format_axis_prefix(LibHandle* h, uint32_t axis, uint8_t out[4]);

// --- Signal and key histories ----------------------------------------------------
// The first form's entry (12 bytes) and the third form's, with its extra word.
struct SignalHistoryEntry {
    int32_t lNumber;
    int32_t lAddress;
    uint16_t wKind;
    uint8_t cBit;
};
struct SignalHistoryEntry3 {
    int32_t lNumber;
    int32_t lExtra;
    int32_t lAddress;
    uint16_t wKind;
    uint8_t cBit;
};
static_assert(sizeof(SignalHistoryEntry) == 12 && sizeof(SignalHistoryEntry3) == 16, "signal-history entries");
int16_t read_signal_history_settings(LibHandle* h, uint32_t* count, SignalHistoryEntry* entries);
int16_t read_signal_history_settings3(LibHandle* h, uint32_t* count, SignalHistoryEntry3* entries);
int16_t write_signal_history_settings(LibHandle* h, uint32_t count, const SignalHistoryEntry* entries);
int16_t write_signal_history_settings3(LibHandle* h, uint32_t count, const SignalHistoryEntry3* entries);
int16_t write_key_history(LibHandle* h, uint8_t key);

// 0 accepts a key code, 5 refuses it.
extern const std::array<uint16_t, 256> kKeyCodeFilter;

}  // namespace history
