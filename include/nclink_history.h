/* Histories: stopping, starting and clearing the controller's history
 * recording and reading its counts, the operation history (variable-length
 * records), the alarm and operator-message histories, the signal-history
 * settings and the key-history ring. Histories are read while the recording
 * is stopped; the counts are those the controller gave at the stop. */
#ifndef NCLINK_HISTORY_H
#define NCLINK_HISTORY_H

#include "nclink_common.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Entries of the signal-history settings. */
#define NCL_SIGNAL_HISTORY_ENTRIES 20
#define NCL_SIGNAL_HISTORY_ENTRIES3 60

/* Address kinds of a signal-history entry. */
#define NCL_SIGNAL_KIND_NONE 0
#define NCL_SIGNAL_KIND_X 1
#define NCL_SIGNAL_KIND_G 2
#define NCL_SIGNAL_KIND_Y 3
#define NCL_SIGNAL_KIND_F 4
#define NCL_SIGNAL_KIND_R 5

/* ---- Operation history records (cnc_rdophistry4) ----
 * Records stand back to back in the caller's buffer; each begins with its
 * length in bytes (the offset to the next record) and its type. A type the
 * library does not know is a 4-byte record of type 0xFFFF. */
typedef struct OpHistoryHeader {
    uint16_t wLength;
    uint16_t wType;
} OpHistoryHeader;

typedef struct OpHistoryType0 {
    uint16_t wLength, wType;
    uint8_t cWord1, cWord2;
    uint16_t wWords[5];
} OpHistoryType0;

typedef struct OpHistoryType1 {
    uint16_t wLength, wType;
    uint16_t wWord1, wWord2;
    uint8_t cByte1, cByte2;
    uint16_t wWord3;
    uint16_t wWords[3];
    uint16_t wReserved;
} OpHistoryType1;

/* An alarm: type, number (low 16 bits), axis, date and time, a word. */
typedef struct OpHistoryType2 {
    uint16_t wLength, wType;
    uint16_t wAlarmType, wAlarmNumber, wAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wWord;
} OpHistoryType2;

/* A time stamp: a word, then date and time. */
typedef struct OpHistoryType3 {
    uint16_t wLength, wType;
    uint16_t wWord;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wReserved;
} OpHistoryType3;

typedef struct OpHistoryType4 {
    uint16_t wLength, wType;
    uint16_t wWords[5];
    uint16_t wPad;
    uint32_t dwValue1, dwValue2;
    uint16_t wLast1, wLast2;
} OpHistoryType4;

typedef struct OpHistoryType5 {
    uint16_t wLength, wType;
    uint16_t wWords[6];
    uint32_t dwValues[3];
    uint16_t wLast1, wLast2; /* 0xFFFF where the controller has 255 */
} OpHistoryType5;

/* A message: two words, date and time, 256 bytes of text. */
typedef struct OpHistoryType6 {
    uint16_t wLength, wType;
    uint16_t wWord1, wWord2;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    char cText[256];
} OpHistoryType6;

typedef struct OpHistoryType7 {
    uint16_t wLength, wType;
    uint16_t wWord1, wWord2;
    uint16_t wWords[4];
    uint32_t dwValue1, dwValue2;
    uint16_t wLast1, wLast2; /* 0xFFFF where the controller has 255 */
} OpHistoryType7;

typedef struct OpHistoryType8 {
    uint16_t wLength, wType;
    uint16_t wWord1, wWord2;
    uint16_t wWords[5];
    uint16_t wPad;
    uint32_t dwValue1, dwValue2;
    uint16_t wLast1, wLast2; /* 0xFFFF where the controller has 255 */
} OpHistoryType8;

/* The value tables of the extended alarm records, each value with a byte. */
typedef struct HistoryValueTables {
    int32_t lValues1[10];
    uint8_t cPartners1[10];
    uint8_t cPad1[2];
    int32_t lValues2[10];
    uint8_t cPartners2[10];
    uint8_t cPad2[2];
    int32_t lValues3[32];
    uint8_t cPartners3[32];
    int32_t lValues4[32];
    uint8_t cPartners4[32];
} HistoryValueTables;

/* An extended alarm: the alarm fields, four words and the value tables. */
typedef struct OpHistoryType9 {
    uint16_t wLength, wType;
    uint16_t wAlarmType, wAlarmNumber, wAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wWords[4];
    uint16_t wReserved;
    HistoryValueTables Tables;
} OpHistoryType9;

/* An extended alarm with a 64-byte message. */
typedef struct OpHistoryType10 {
    uint16_t wLength, wType;
    uint16_t wAlarmType, wAlarmNumber, wAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wWords[4];
    uint16_t wReserved;
    char cMessage[64];
    HistoryValueTables Tables;
} OpHistoryType10;

/* ---- Operation history records (cnc_rdophistry3) ---- */
typedef struct OpHistory3Type0 {
    uint16_t wLength, wType;
    uint8_t cByte1, cByte2;
    uint16_t wWord;
} OpHistory3Type0;

typedef struct OpHistory3Type1 {
    uint16_t wLength, wType;
    uint16_t wWord1, wWord2;
    uint8_t cByte1, cByte2;
    uint16_t wWord3;
} OpHistory3Type1;

typedef struct OpHistory3Type2 {
    uint16_t wLength, wType;
    uint16_t wAlarmType, wAlarmNumber, wAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wWord;
} OpHistory3Type2;

typedef struct OpHistory3Type3 {
    uint16_t wLength, wType;
    uint16_t wWord;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wReserved;
} OpHistory3Type3;

/* ---- Alarm and operator-message histories ----
 * The caller's buffer begins with the first and last numbers, then the
 * records. */
typedef struct HistoryListHeader {
    uint16_t wFirst;
    uint16_t wLast;
} HistoryListHeader;

/* cnc_rdalmhistry3: a 32-byte message. */
typedef struct AlarmHistoryRecord {
    uint16_t wAlarmType, wAlarmNumber, wAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wMessageLength;
    uint16_t wWord;
    uint16_t wReserved;
    char cMessage[32];
} AlarmHistoryRecord;

/* cnc_rdalmhistry4: a 64-byte message. */
typedef struct AlarmHistoryRecord64 {
    uint16_t wAlarmType, wAlarmNumber, wAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wMessageLength;
    uint16_t wWord;
    uint16_t wReserved;
    char cMessage[64];
} AlarmHistoryRecord64;

/* cnc_rdalmhistry5: four words and the value tables. */
typedef struct AlarmHistoryRecord5 {
    uint16_t wAlarmType, wAlarmNumber, wAxis;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    uint16_t wMessageLength;
    uint16_t wWords[4];
    char cMessage[64];
    HistoryValueTables Tables;
} AlarmHistoryRecord5;

/* cnc_rdomhistry2. */
typedef struct OmHistoryRecord {
    uint16_t wWord1, wWord2;
    uint16_t wYear, wMonth, wDay, wHour, wMinute, wSecond;
    char cMessage[256];
} OmHistoryRecord;

/* ---- Signal-history settings ---- */
typedef struct SignalHistoryItem {
    int16_t wNumber;   /* 1-based place in the controller's table */
    int16_t wAddress;
    int8_t cKind;      /* NCL_SIGNAL_KIND_* */
    uint8_t cBit;
} SignalHistoryItem;

typedef struct SignalHistorySettings {
    uint16_t wReserved;
    int16_t wCount;    /* entries to write; reads leave it */
    SignalHistoryItem Items[NCL_SIGNAL_HISTORY_ENTRIES];
} SignalHistorySettings;

typedef struct SignalHistoryItem3 {
    int16_t wNumber;
    int16_t wExtra;
    int16_t wAddress;
    int8_t cKind;
    uint8_t cBit;
} SignalHistoryItem3;

typedef struct SignalHistorySettings3 {
    uint16_t wReserved;
    int16_t wCount;
    SignalHistoryItem3 Items[NCL_SIGNAL_HISTORY_ENTRIES3];
} SignalHistorySettings3;

#ifdef __cplusplus
static_assert(sizeof(OpHistoryType0) == 16 && offsetof(OpHistoryType0, wWords) == 6, "OpHistoryType0");
static_assert(sizeof(OpHistoryType1) == 20 && offsetof(OpHistoryType1, cByte1) == 8 &&
                  offsetof(OpHistoryType1, wWord3) == 10 && offsetof(OpHistoryType1, wWords) == 12,
              "OpHistoryType1");
static_assert(sizeof(OpHistoryType2) == 24 && offsetof(OpHistoryType2, wWord) == 22, "OpHistoryType2");
static_assert(sizeof(OpHistoryType3) == 20 && offsetof(OpHistoryType3, wSecond) == 16, "OpHistoryType3");
static_assert(sizeof(OpHistoryType4) == 28 && offsetof(OpHistoryType4, dwValue1) == 16 &&
                  offsetof(OpHistoryType4, wLast1) == 24,
              "OpHistoryType4");
static_assert(sizeof(OpHistoryType5) == 32 && offsetof(OpHistoryType5, dwValues) == 16 &&
                  offsetof(OpHistoryType5, wLast1) == 28,
              "OpHistoryType5");
static_assert(sizeof(OpHistoryType6) == 276 && offsetof(OpHistoryType6, cText) == 20, "OpHistoryType6");
static_assert(sizeof(OpHistoryType7) == 28 && offsetof(OpHistoryType7, dwValue1) == 16 &&
                  offsetof(OpHistoryType7, wLast1) == 24,
              "OpHistoryType7");
static_assert(sizeof(OpHistoryType8) == 32 && offsetof(OpHistoryType8, dwValue1) == 20 &&
                  offsetof(OpHistoryType8, wLast1) == 28,
              "OpHistoryType8");
static_assert(sizeof(HistoryValueTables) == 424 && offsetof(HistoryValueTables, cPartners1) == 40 &&
                  offsetof(HistoryValueTables, lValues2) == 52 && offsetof(HistoryValueTables, cPartners2) == 92 &&
                  offsetof(HistoryValueTables, lValues3) == 104 && offsetof(HistoryValueTables, cPartners3) == 232 &&
                  offsetof(HistoryValueTables, lValues4) == 264 && offsetof(HistoryValueTables, cPartners4) == 392,
              "HistoryValueTables");
static_assert(sizeof(OpHistoryType9) == 456 && offsetof(OpHistoryType9, Tables) == 32, "OpHistoryType9");
static_assert(sizeof(OpHistoryType10) == 520 && offsetof(OpHistoryType10, cMessage) == 32 &&
                  offsetof(OpHistoryType10, Tables) == 96,
              "OpHistoryType10");
static_assert(sizeof(OpHistory3Type0) == 8 && sizeof(OpHistory3Type1) == 12 && sizeof(OpHistory3Type2) == 24 &&
                  sizeof(OpHistory3Type3) == 20,
              "OpHistory3 records");
static_assert(sizeof(AlarmHistoryRecord) == 56 && offsetof(AlarmHistoryRecord, wMessageLength) == 18 &&
                  offsetof(AlarmHistoryRecord, cMessage) == 24,
              "AlarmHistoryRecord");
static_assert(sizeof(AlarmHistoryRecord64) == 88 && offsetof(AlarmHistoryRecord64, cMessage) == 24,
              "AlarmHistoryRecord64");
static_assert(sizeof(AlarmHistoryRecord5) == 516 && offsetof(AlarmHistoryRecord5, wWords) == 20 &&
                  offsetof(AlarmHistoryRecord5, cMessage) == 28 && offsetof(AlarmHistoryRecord5, Tables) == 92,
              "AlarmHistoryRecord5");
static_assert(sizeof(OmHistoryRecord) == 272 && offsetof(OmHistoryRecord, cMessage) == 16, "OmHistoryRecord");
static_assert(sizeof(SignalHistoryItem) == 6 && sizeof(SignalHistorySettings) == 124 &&
                  offsetof(SignalHistorySettings, Items) == 4,
              "SignalHistorySettings");
static_assert(sizeof(SignalHistoryItem3) == 8 && sizeof(SignalHistorySettings3) == 484 &&
                  offsetof(SignalHistorySettings3, Items) == 4,
              "SignalHistorySettings3");
#endif

/* Recording control and counts. The counts are those of the last stop or
 * clear of this handle; they read 1 while the recording runs. */
NCL_API int16_t cnc_stopophis(uint16_t handle);
NCL_API int16_t cnc_stopomhis(uint16_t handle);
NCL_API int16_t cnc_startophis(uint16_t handle);
NCL_API int16_t cnc_startomhis(uint16_t handle);
NCL_API int16_t cnc_clearophis(uint16_t handle, int16_t selector);
NCL_API int16_t cnc_clearomhis(uint16_t handle);
NCL_API int16_t cnc_rdophisno(uint16_t handle, uint16_t* count);
NCL_API int16_t cnc_rdophisno3(uint16_t handle, uint16_t* count);
NCL_API int16_t cnc_rdalmhisno(uint16_t handle, uint16_t* count);
NCL_API int16_t cnc_rdalmhisno3(uint16_t handle, uint16_t* count);
NCL_API int16_t cnc_rdomhisno(uint16_t handle, uint16_t* count);
/* No information record is defined: 1 for every input. */
NCL_API int16_t cnc_rdomhisinfo(uint16_t handle, void* info);

/* Operation history: records start..*end into `length` bytes of `buffer`;
 * *end and *length come back as the last record placed and the bytes used.
 * cnc_rdophistry and cnc_rdophistry2 always give 1. */
NCL_API int16_t cnc_rdophistry(uint16_t handle, uint16_t start, uint16_t end, uint16_t length);
NCL_API int16_t cnc_rdophistry2(uint16_t handle, uint16_t start, uint16_t* end, uint16_t* length, void* buffer);
NCL_API int16_t cnc_rdophistry3(uint16_t handle, uint16_t start, uint16_t* end, uint16_t* length, void* buffer);
NCL_API int16_t cnc_rdophistry4(uint16_t handle, uint16_t start, uint16_t* end, uint16_t* length, void* buffer);

/* Alarm and operator-message histories: a HistoryListHeader and records in
 * `length` bytes of `buffer`. cnc_rdalmhistry, cnc_rdalmhistry2 and
 * cnc_rdomhistry always give 1. */
NCL_API int16_t cnc_rdalmhistry(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer);
NCL_API int16_t cnc_rdalmhistry2(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer);
NCL_API int16_t cnc_rdalmhistry3(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer);
NCL_API int16_t cnc_rdalmhistry4(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer);
NCL_API int16_t cnc_rdalmhistry5(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer);
NCL_API int16_t cnc_rdomhistry2(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer);
NCL_API int16_t cnc_rdomhistry(uint16_t handle, uint16_t value, void* first, void* second);

/* Signal-history settings and the key-history ring. */
NCL_API int16_t cnc_rdhissgnl(uint16_t handle, SignalHistorySettings* settings);
NCL_API int16_t cnc_rdhissgnl3(uint16_t handle, SignalHistorySettings3* settings);
NCL_API int16_t cnc_wrhissgnl(uint16_t handle, const SignalHistorySettings* settings);
NCL_API int16_t cnc_wrhissgnl3(uint16_t handle, const SignalHistorySettings3* settings);
NCL_API int16_t cnc_wrkeyhistry(uint16_t handle, uint8_t key);

NCL_EXTERN_C_END

#endif
